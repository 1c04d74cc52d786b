// The simulated file system: drives of folders and files whose names are Unicode, with short
// names, attributes, links, handles with share modes, entries that refuse deletion, hide their
// attributes or report a removal that does not happen, and folders another process swaps for
// links. The ANSI calls see names through the code page and paths through Win32's rewriting.
#include "platform/sim/internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace sim {
namespace {

const DWORD ERROR_DIRECTORY_NAME = 267; // ERROR_DIRECTORY: the name is not a folder
const DWORD kDeleteAccess = 0x00010000; // DELETE
const DWORD kReadAccess = GENERIC_READ | 0x0001 | 0x10000000; // and FILE_READ_DATA, GENERIC_ALL
const DWORD kWriteAccess = GENERIC_WRITE | 0x0002 | 0x0004 | 0x10000000;
const DWORD kVolumeSerial = 0x5EED1252;

struct Node {
    std::u16string name;
    std::u16string shortName; // empty when the name is a short name itself
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    std::string content;
    std::u16string linkTarget; // a link's target path; empty for ordinary entries
    bool refusesDeletion = false;
    bool attributesUnreadable = false;
    bool removalLies = false;
    bool immutable = false;     // the entries in it cannot go either
    bool deletePending = false; // removed when its last handle closes
    bool looksPlain = false;    // a link to a file that shows as the file itself (see below)
    uint32_t id = 0;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children; // in creation order

    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

std::map<char16_t, std::unique_ptr<Node>> drives; // by upper-case drive letter
std::map<uint32_t, Node *> nodesById;
uint32_t nextId = 1;
std::u16string currentDirectory = u"C:\\";
bool creationOrder = false;

// A listed entry as the platform holds it; the A and W calls each render it their way.
struct Record {
    std::u16string name, shortName;
    DWORD attributes;
    FILETIME created, accessed, written;
    DWORD size;
};
struct Search {
    std::vector<Record> entries;
    size_t next = 0;
};
std::map<uintptr_t, Search> searches;

struct FileHandle {
    uint32_t node; // 0 for a device
    DWORD access;
    DWORD share;
};
std::map<uintptr_t, FileHandle> fileHandles;
uintptr_t nextHandle = 0x50000;

struct Swap {
    std::string call;
    int callsLeft;
    std::u16string folder, target;
};
std::vector<Swap> swaps;
int swapsDone = 0;
int swapsRefused = 0;

// ---- Nodes ----

void Register(Node *node) {
    node->id = nextId++;
    nodesById[node->id] = node;
}

void Forget(Node *node) {
    for (auto &child : node->children) {
        Forget(child.get());
    }
    nodesById.erase(node->id);
}

Node *DriveRoot(char16_t drive, bool create) {
    auto found = drives.find(drive);
    if (found != drives.end()) {
        return found->second.get();
    }
    if (!create) {
        return nullptr;
    }
    auto root = std::make_unique<Node>();
    root->name = std::u16string(1, drive) + u":";
    root->attributes = FILE_ATTRIBUTE_DIRECTORY;
    Node *raw = root.get();
    Register(raw);
    drives[drive] = std::move(root);
    return raw;
}

// A child by its name or by its short name.
Node *Child(Node *folder, const std::u16string &name) {
    for (auto &child : folder->children) {
        if (SameWideName(child->name, name) ||
            (!child->shortName.empty() && SameWideName(child->shortName, name))) {
            return child.get();
        }
    }
    return nullptr;
}

// A short name no sibling has.
std::u16string FreshShortName(Node *folder, const std::u16string &name) {
    if (IsLegalShortName(name)) {
        return u"";
    }
    for (int serial = 1;; ++serial) {
        std::u16string candidate = MakeShortName(name, serial);
        if (Child(folder, candidate) == nullptr) {
            return candidate;
        }
    }
}

// The attributes a program can set; the folder and link bits are the entry's nature.
const DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

Node *AddChild(Node *folder, const std::u16string &name, DWORD attributes) {
    auto child = std::make_unique<Node>();
    child->name = name;
    child->shortName = FreshShortName(folder, name);
    child->attributes = attributes;
    child->parent = folder;
    Node *raw = child.get();
    Register(raw);
    folder->children.push_back(std::move(child));
    return raw;
}

// Takes the entry out of its folder, handing it to the caller.
std::unique_ptr<Node> Detach(Node *node) {
    auto &siblings = node->parent->children;
    auto owned = std::find_if(siblings.begin(), siblings.end(),
                              [node](const std::unique_ptr<Node> &n) { return n.get() == node; });
    std::unique_ptr<Node> detached = std::move(*owned);
    siblings.erase(owned);
    return detached;
}

void Unlink(Node *node) {
    Forget(node);
    Detach(node);
}

// Renames the entry into the folder, where it gets a short name of its own.
void MoveNode(Node *node, Node *folder, const std::u16string &name) {
    std::unique_ptr<Node> moved = Detach(node);
    moved->name = name;
    moved->parent = folder;
    moved->shortName = u"";
    moved->shortName = FreshShortName(folder, name);
    folder->children.push_back(std::move(moved));
}

// ---- Test-side paths: taken literally, split at backslashes only ----

struct Literal {
    bool valid = false;
    char16_t drive = 0;
    std::vector<std::u16string> parts;
};

Literal ParseLiteral(const std::u16string &path) {
    Literal literal;
    if (path.size() < 2 || path[1] != u':') {
        return literal;
    }
    literal.drive = FoldWide(path.substr(0, 1))[0];
    literal.parts = SplitAtBackslashes(path.substr(2));
    literal.valid = true;
    return literal;
}

Node *LookupLiteral(const std::u16string &path, int depthLeft = 8);

// Set when a look-up went through too many links (a loop, or a link below itself), as Unix
// says ELOOP; Resolve clears it.
bool tooManyLinks = false;

// A link leads to its target's entries, through every link on the way; null for a link that
// leads nowhere, and *loop set when it goes round in circles.
Node *Through(Node *node, int depthLeft = 8, bool *loop = nullptr) {
    while (node != nullptr && !node->linkTarget.empty()) {
        if (depthLeft-- == 0) {
            tooManyLinks = true;
            if (loop != nullptr) {
                *loop = true;
            }
            return nullptr;
        }
        node = LookupLiteral(node->linkTarget, depthLeft);
    }
    return node;
}

// The entry at the path; links on the way are followed, the last one is not.
Node *Walk(Node *node, const std::vector<std::u16string> &parts, size_t count, int depthLeft) {
    for (size_t i = 0; node != nullptr && i < count; ++i) {
        Node *folder = Through(node, depthLeft);
        if (folder == nullptr || !folder->IsFolder()) {
            return nullptr;
        }
        node = Child(folder, parts[i]);
    }
    return node;
}

Node *LookupLiteral(const std::u16string &path, int depthLeft) {
    Literal literal = ParseLiteral(path);
    if (!literal.valid) {
        return nullptr;
    }
    return Walk(DriveRoot(literal.drive, false), literal.parts, literal.parts.size(), depthLeft);
}

Node *Make(const std::u16string &path, bool folder) {
    Literal literal = ParseLiteral(path);
    if (!literal.valid) {
        Fault("a test made an entry with an invalid path: " + NarrowAnsi(path));
        return nullptr;
    }
    Node *node = DriveRoot(literal.drive, true);
    for (size_t i = 0; i < literal.parts.size(); ++i) {
        Node *container = Through(node);
        if (container == nullptr) {
            Fault("a test made an entry below a dangling link: " + NarrowAnsi(path));
            return nullptr;
        }
        Node *next = nullptr;
        for (auto &child : container->children) {
            if (SameWideName(child->name, literal.parts[i])) {
                next = child.get();
            }
        }
        if (next == nullptr) {
            bool last = i + 1 == literal.parts.size();
            next = AddChild(container, literal.parts[i],
                            (last && !folder) ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_DIRECTORY);
        }
        node = next;
    }
    return node;
}

// The entry a test means to change; a missing one is the test's mistake.
Node *EntryToChange(const std::u16string &path, const char *change) {
    Node *node = LookupLiteral(path);
    if (node == nullptr) {
        Fault(std::string("a test changed a missing entry (") + change + "): " + NarrowAnsi(path));
    }
    return node;
}

// ---- Program-side paths: Win32's rewriting first ----

struct Resolved {
    Win32Path path;
    bool loop = false;      // the last component is a link that goes round in circles
    Node *parent = nullptr; // the folder holding the last component, links followed
    Node *node = nullptr;   // the last component itself, not followed
};

Resolved Resolve(const std::u16string &text) {
    Resolved resolved;
    resolved.path = ParseWin32Path(text, currentDirectory);
    const Win32Path &path = resolved.path;
    if (!path.valid || path.device) {
        return resolved;
    }
    Node *root = DriveRoot(path.drive, false);
    if (path.parts.empty()) {
        resolved.node = root;
        return resolved;
    }
    Node *holder = Through(Walk(root, path.parts, path.parts.size() - 1, 8));
    if (holder != nullptr && holder->IsFolder()) {
        resolved.parent = holder;
        resolved.node = Child(holder, path.parts.back());
        // As under Wine, a link whose target is gone is nowhere: no call finds it.
        tooManyLinks = false;
        if (resolved.node != nullptr && Through(resolved.node) == nullptr) {
            resolved.node = nullptr;
            resolved.loop = tooManyLinks;
        }
    }
    return resolved;
}

bool HasHandles(const Node *node) {
    for (const auto &entry : fileHandles) {
        if (entry.second.node == node->id) {
            return true;
        }
    }
    return false;
}

// A removal that passed every check: at once, or, while someone still holds the entry (with
// delete sharing), when the last handle closes; until then it is still there.
void Remove(Node *node) {
    if (node->removalLies || (node->parent != nullptr && node->parent->immutable)) {
        return;
    }
    if (HasHandles(node)) {
        node->deletePending = true;
        return;
    }
    Unlink(node);
}

DWORD MissingError(const Resolved &resolved) {
    if (resolved.loop) {
        return ERROR_CANT_RESOLVE_FILENAME;
    }
    return resolved.parent != nullptr || resolved.path.parts.size() <= 1 ? ERROR_FILE_NOT_FOUND
                                                                         : ERROR_PATH_NOT_FOUND;
}

// An open of the node with this access and sharing meets every handle already open on it.
bool SharingAllows(const Node *node, DWORD access, DWORD share) {
    const DWORD shared = kReadAccess | kWriteAccess | kDeleteAccess;
    if ((access & shared) == 0) {
        return true; // asking for attributes alone takes no part in sharing
    }
    for (const auto &entry : fileHandles) {
        const FileHandle &open = entry.second;
        if (open.node != node->id || (open.access & shared) == 0) {
            continue;
        }
        bool conflict = ((access & kReadAccess) && !(open.share & FILE_SHARE_READ)) ||
                        ((access & kWriteAccess) && !(open.share & FILE_SHARE_WRITE)) ||
                        ((access & kDeleteAccess) && !(open.share & FILE_SHARE_DELETE)) ||
                        ((open.access & kReadAccess) && !(share & FILE_SHARE_READ)) ||
                        ((open.access & kWriteAccess) && !(share & FILE_SHARE_WRITE)) ||
                        ((open.access & kDeleteAccess) && !(share & FILE_SHARE_DELETE));
        if (conflict) {
            return false;
        }
    }
    return true;
}

// Removal opens the entry for deletion, sharing everything.
bool CanOpenForDeletion(const Node *node) {
    return SharingAllows(node, kDeleteAccess,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

std::vector<Node *> Ordered(Node *folder) {
    std::vector<Node *> ordered;
    for (auto &child : folder->children) {
        ordered.push_back(child.get());
    }
    if (!creationOrder) {
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](Node *a, Node *b) { return FoldWide(a->name) < FoldWide(b->name); });
    }
    return ordered;
}

// Windows wild cards: "*" any run, "?" any one character; "*.*" matches every name.
bool Matches(const std::u16string &pattern, const std::u16string &name) {
    if (pattern == u"*.*" || pattern == u"*") {
        return true;
    }
    std::u16string p = FoldWide(pattern);
    std::u16string n = FoldWide(name);
    size_t pi = 0, ni = 0, star = std::u16string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::u16string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*') {
        ++pi;
    }
    return pi == p.size();
}

bool HasWildcard(const std::u16string &text) {
    return text.find_first_of(u"*?") != std::u16string::npos;
}

FILETIME TimeOf(const Node *node, DWORD offset) {
    FILETIME time;
    time.dwLowDateTime = node->id * 16 + offset;
    time.dwHighDateTime = 0x01D9A000;
    return time;
}

void CopyAnsi(char *to, size_t room, const std::u16string &name) {
    std::string ansi = NarrowAnsi(name);
    std::strncpy(to, ansi.c_str(), room - 1);
    to[room - 1] = '\0';
}

// As under Wine, where such names are Unix dot-files: a name that starts with a dot is hidden
// when it is the name looked for or listed.
DWORD WithDotHidden(const std::u16string &name, DWORD attributes) {
    bool dotted = !name.empty() && name[0] == u'.' && name != u"." && name != u"..";
    return dotted ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes;
}

Record Describe(const std::u16string &name, const Node *node, bool withShortName) {
    // A link that looks plain shows its target's attributes, size and times under its own name.
    if (node->looksPlain) {
        const Node *target = Through(const_cast<Node *>(node), 8);
        Record record = Describe(name, target != nullptr ? target : node, false);
        record.shortName = withShortName ? node->shortName : u"";
        return record;
    }
    return {name,
            withShortName ? node->shortName : u"",
            WithDotHidden(name, node->attributes),
            TimeOf(node, 0),
            TimeOf(node, 1),
            TimeOf(node, 2),
            static_cast<DWORD>(node->content.size())};
}

template <typename Data> void FillTimes(Data *data, const Record &record) {
    data->dwFileAttributes = record.attributes;
    data->ftCreationTime = record.created;
    data->ftLastAccessTime = record.accessed;
    data->ftLastWriteTime = record.written;
    data->nFileSizeLow = record.size;
}

void Fill(WIN32_FIND_DATAA *data, const Record &record) {
    std::memset(data, 0, sizeof *data);
    FillTimes(data, record);
    CopyAnsi(data->cFileName, sizeof data->cFileName, record.name);
    CopyAnsi(data->cAlternateFileName, sizeof data->cAlternateFileName, record.shortName);
}

void CopyWide(WCHAR *to, size_t room, const std::u16string &name) {
    size_t i = 0;
    for (; i + 1 < room && i < name.size(); ++i) {
        to[i] = static_cast<WCHAR>(name[i]);
    }
    to[i] = 0;
}

void Fill(WIN32_FIND_DATAW *data, const Record &record) {
    std::memset(data, 0, sizeof *data);
    FillTimes(data, record);
    CopyWide(data->cFileName, MAX_PATH, record.name);
    CopyWide(data->cAlternateFileName, 14, record.shortName);
}

void Collect(Node *node, const std::u16string &path, std::vector<std::u16string> *out) {
    bool folder = node->IsFolder() && node->linkTarget.empty();
    out->push_back(folder ? path + u"\\" : path);
    if (folder) {
        for (Node *child : Ordered(node)) {
            Collect(child, path + u"\\" + child->name, out);
        }
    }
}

// Another process renames the folder away and puts a link in its place, as it can unless a
// handle open without delete sharing stops it.
void PerformSwap(const Swap &swap) {
    Node *folder = LookupLiteral(swap.folder);
    if (folder == nullptr || folder->parent == nullptr || !CanOpenForDeletion(folder)) {
        ++swapsRefused;
        return;
    }
    Node *parent = folder->parent;
    std::u16string original = folder->name;
    std::u16string moved = original + u".old";
    while (Child(parent, moved) != nullptr) {
        moved += u"~";
    }
    folder->name = moved;
    folder->shortName = FreshShortName(parent, moved);
    Node *link =
        AddChild(parent, original, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    link->linkTarget = swap.target;
    ++swapsDone;
}

std::u16string Wide(const std::string &ansi) {
    return WidenAnsi(ansi);
}

} // namespace

void BeforeFileCall(const std::string &name) {
    for (size_t i = 0; i < swaps.size();) {
        if (swaps[i].call == name && --swaps[i].callsLeft == 0) {
            Swap swap = swaps[i];
            swaps.erase(swaps.begin() + static_cast<long>(i));
            PerformSwap(swap);
        } else {
            ++i;
        }
    }
}

void ResetFiles() {
    drives.clear();
    nodesById.clear();
    nextId = 1;
    searches.clear();
    fileHandles.clear();
    nextHandle = 0x50000;
    currentDirectory = u"C:\\";
    creationOrder = false;
    swaps.clear();
    swapsDone = 0;
    swapsRefused = 0;
    DriveRoot(u'C', true);
}

void MakeDir(const std::u16string &path) {
    Make(path, true);
}
void MakeDir(const std::string &path) {
    MakeDir(Wide(path));
}

void MakeFile(const std::u16string &path, DWORD attributes, const std::string &content) {
    Node *node = Make(path, false);
    if (node != nullptr) {
        node->attributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
        node->content = content;
    }
}
void MakeFile(const std::string &path, DWORD attributes, const std::string &content) {
    MakeFile(Wide(path), attributes, content);
}

void MakeLink(const std::u16string &path, const std::u16string &target) {
    Node *targetNode = LookupLiteral(target);
    bool folder = targetNode == nullptr || targetNode->IsFolder();
    Node *node = Make(path, folder);
    if (node != nullptr) {
        node->attributes = (folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE) |
                           FILE_ATTRIBUTE_REPARSE_POINT;
        node->linkTarget = target;
    }
}
void MakeLink(const std::string &path, const std::string &target) {
    MakeLink(Wide(path), Wide(target));
}

void MakeFileLinkSeenAsFile(const std::u16string &path, const std::u16string &target) {
    Node *node = Make(path, false);
    if (node != nullptr) {
        node->attributes = FILE_ATTRIBUTE_ARCHIVE;
        node->linkTarget = target;
        node->looksPlain = true;
    }
}

void SetAttributes(const std::u16string &path, DWORD attributes) {
    if (Node *node = EntryToChange(path, "its attributes")) {
        node->attributes = attributes;
    }
}
void SetAttributes(const std::string &path, DWORD attributes) {
    SetAttributes(Wide(path), attributes);
}

void RefuseDeletion(const std::u16string &path) {
    if (Node *node = EntryToChange(path, "refusing deletion")) {
        node->refusesDeletion = true;
    }
}
void RefuseDeletion(const std::string &path) {
    RefuseDeletion(Wide(path));
}

void MakeAttributesUnreadable(const std::u16string &path) {
    if (Node *node = EntryToChange(path, "unreadable attributes")) {
        node->attributesUnreadable = true;
    }
}
void MakeAttributesUnreadable(const std::string &path) {
    MakeAttributesUnreadable(Wide(path));
}

void ReportRemovalWithoutRemoving(const std::u16string &path) {
    if (Node *node = EntryToChange(path, "a removal that does not happen")) {
        node->removalLies = true;
    }
}
void ReportRemovalWithoutRemoving(const std::string &path) {
    ReportRemovalWithoutRemoving(Wide(path));
}

bool Exists(const std::u16string &path) {
    return LookupLiteral(path) != nullptr;
}
bool Exists(const std::string &path) {
    return Exists(Wide(path));
}

DWORD Attributes(const std::u16string &path) {
    Node *node = LookupLiteral(path);
    return node == nullptr ? INVALID_FILE_ATTRIBUTES : node->attributes;
}
DWORD Attributes(const std::string &path) {
    return Attributes(Wide(path));
}

std::u16string ShortName(const std::u16string &path) {
    Node *node = LookupLiteral(path);
    return node == nullptr ? u"" : node->shortName;
}

std::u16string LinkTarget(const std::u16string &path) {
    Node *node = LookupLiteral(path);
    return node == nullptr ? u"" : node->linkTarget;
}

std::vector<std::u16string> TreeW(const std::u16string &root) {
    std::vector<std::u16string> paths;
    Node *node = LookupLiteral(root);
    if (node != nullptr) {
        std::u16string base = root;
        while (base.size() > 3 && base.back() == u'\\') {
            base.pop_back();
        }
        if (base.size() == 3 && base.back() == u'\\') {
            base.pop_back();
        }
        Collect(node, base, &paths);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> Tree(const std::string &root) {
    std::vector<std::string> paths;
    for (const std::u16string &path : TreeW(Wide(root))) {
        paths.push_back(NarrowAnsi(path));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::u16string> AllEntries() {
    std::vector<std::u16string> paths;
    for (auto &drive : drives) {
        std::vector<std::u16string> tree = TreeW(drive.second->name + u"\\");
        paths.insert(paths.end(), tree.begin(), tree.end());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

void RenameEntry(const std::u16string &from, const std::u16string &to) {
    Node *node = EntryToChange(from, "renaming");
    Literal target = ParseLiteral(to);
    if (node == nullptr || !target.valid || target.parts.empty()) {
        return;
    }
    Node *parent =
        Through(Walk(DriveRoot(target.drive, false), target.parts, target.parts.size() - 1, 8));
    if (parent == nullptr || Child(parent, target.parts.back()) != nullptr) {
        Fault("a test renamed an entry onto a missing folder or an existing entry");
        return;
    }
    MoveNode(node, parent, target.parts.back());
}

void RemoveEntry(const std::u16string &path) {
    if (Node *node = EntryToChange(path, "removing")) {
        Unlink(node);
    }
}

void MakeImmutable(const std::u16string &path) {
    if (Node *node = EntryToChange(path, "immutable")) {
        node->removalLies = true;
        node->immutable = node->IsFolder();
    }
}

void ScheduleSwap(const std::string &call, int nth, const std::u16string &folder,
                  const std::u16string &target) {
    swaps.push_back({call, nth, folder, target});
}
int SwapsDone() {
    return swapsDone;
}
int SwapsRefused() {
    return swapsRefused;
}

void SetCurrentDirectory(const std::string &path) {
    currentDirectory = Wide(path);
}
void ListFilesInCreationOrder(bool on) {
    creationOrder = on;
}
int OpenFindHandles() {
    return static_cast<int>(searches.size());
}
int OpenFileHandles() {
    return static_cast<int>(fileHandles.size());
}

} // namespace sim

namespace sim {
namespace {

std::u16string FromWide(LPCWSTR text) {
    std::u16string wide;
    for (; text != nullptr && *text != 0; ++text) {
        wide += static_cast<char16_t>(*text);
    }
    return wide;
}

std::u16string FromAnsi(LPCSTR text) {
    return WidenAnsi(text == nullptr ? "" : text);
}

uintptr_t NewHandle() {
    uintptr_t handle = nextHandle;
    nextHandle += 4;
    return handle;
}

HANDLE FindFirst(const std::u16string &pattern, Record *first) {
    Win32Path path = ParseWin32Path(pattern, currentDirectory);
    Search search;
    if (path.device) {
        // As under Wine: the device's record, named by its bare name, whatever is on disk.
        std::u16string name = path.parts.back();
        name = name.substr(0, name.find_first_of(u".:"));
        while (!name.empty() && name.back() == u' ') {
            name.pop_back();
        }
        Node device;
        search.entries.push_back(Describe(name, &device, false));
    } else {
        if (!path.valid || path.parts.empty() || path.trailingSeparator) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        const std::u16string &leaf = path.parts.back();
        Node *named = Walk(DriveRoot(path.drive, false), path.parts, path.parts.size() - 1, 8);
        if (named != nullptr && named->attributesUnreadable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        Node *folder = Through(named);
        if (folder == nullptr || !folder->IsFolder()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        if (HasWildcard(leaf)) {
            // Every folder but a drive's root lists "." and ".." first.
            if (folder->parent != nullptr) {
                for (const char16_t *dots : {u".", u".."}) {
                    if (Matches(leaf, dots)) {
                        search.entries.push_back(Describe(dots, folder, false));
                    }
                }
            }
            // A link whose target is gone is not listed, as under Wine.
            for (Node *child : Ordered(folder)) {
                if (Matches(leaf, child->name) && Through(child) != nullptr) {
                    search.entries.push_back(Describe(child->name, child, true));
                }
            }
        } else if (Node *child = Child(folder, leaf)) {
            if (Through(child) != nullptr) {
                search.entries.push_back(Describe(child->name, child, true));
            }
        }
    }
    if (search.entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *first = search.entries[0];
    search.next = 1;
    uintptr_t handle = NewHandle();
    searches[handle] = search;
    return reinterpret_cast<HANDLE>(handle);
}

bool FindNext(HANDLE handle, Record *next) {
    auto found = searches.find(reinterpret_cast<uintptr_t>(handle));
    if (found == searches.end()) {
        Fault("FindNextFile on a search that is not open");
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    Search &search = found->second;
    if (search.next >= search.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    *next = search.entries[search.next++];
    return true;
}

DWORD GetAttributes(const std::u16string &text) {
    Resolved resolved = Resolve(text);
    if (resolved.path.device) {
        return FILE_ATTRIBUTE_ARCHIVE;
    }
    Node *node = resolved.node;
    // As under Wine: with a trailing backslash, a link to a folder answers for its target.
    if (resolved.path.trailingSeparator || (node != nullptr && node->looksPlain)) {
        node = Through(node);
    }
    if (node == nullptr) {
        SetLastError(MissingError(resolved));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (resolved.path.trailingSeparator && !node->IsFolder()) {
        SetLastError(ERROR_PATH_NOT_FOUND); // a file named as a folder
        return INVALID_FILE_ATTRIBUTES;
    }
    if (node->attributesUnreadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::vector<std::u16string> &parts = resolved.path.parts;
    return parts.empty() ? node->attributes : WithDotHidden(parts.back(), node->attributes);
}

BOOL SetAttributesOf(const std::u16string &text, DWORD attributes) {
    Resolved resolved = Resolve(text);
    Node *node = resolved.node;
    if (node == nullptr || node->parent == nullptr) {
        SetLastError(resolved.path.device ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (node->attributesUnreadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // As under Wine: the folder and link bits are the entry's nature; a file always reads as
    // archived; a folder keeps hidden and system, never read-only (its write bit comes back).
    DWORD kept = node->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    DWORD stored = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (node->IsFolder()) {
        node->attributes = kept | (attributes & stored);
    } else {
        node->attributes =
            kept | FILE_ATTRIBUTE_ARCHIVE | (attributes & (stored | FILE_ATTRIBUTE_READONLY));
    }
    return TRUE;
}

BOOL DeleteFileAt(const std::u16string &text) {
    Resolved resolved = Resolve(text);
    Node *node = resolved.node;
    if (resolved.path.device) {
        SetLastError(ERROR_INVALID_PARAMETER); // a device is not deleted
        return FALSE;
    }
    if (node == nullptr) {
        SetLastError(MissingError(resolved));
        return FALSE;
    }
    if (resolved.path.trailingSeparator) {
        SetLastError(node->IsFolder() ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
        return FALSE;
    }
    if (node->looksPlain) {
        // As under Wine: the link's target goes, and the link stays, dangling.
        node = Through(node);
    }
    if (node->IsFolder() || node->parent == nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (node->refusesDeletion || !CanOpenForDeletion(node)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if ((node->attributes & FILE_ATTRIBUTE_READONLY) != 0 || node->attributesUnreadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Remove(node);
    return TRUE;
}

BOOL RemoveDirectoryAt(const std::u16string &text) {
    Resolved resolved = Resolve(text);
    Node *node = resolved.node;
    if (node == nullptr) {
        SetLastError(resolved.path.device ? ERROR_INVALID_HANDLE : MissingError(resolved));
        return FALSE;
    }
    // As under Wine: a link to a folder is removed through, and its target goes when empty,
    // leaving the link dangling.
    node = Through(node);
    if (node == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!node->IsFolder()) {
        SetLastError(ERROR_DIRECTORY_NAME);
        return FALSE;
    }
    // As under Wine, a folder's read-only bit does not keep it from going.
    if (node->parent == nullptr || node->attributesUnreadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (node->refusesDeletion || !CanOpenForDeletion(node)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (!node->children.empty()) {
        SetLastError(ERROR_DIR_NOT_EMPTY);
        return FALSE;
    }
    Remove(node);
    return TRUE;
}

BOOL CreateDirectoryAt(const std::u16string &text) {
    Resolved resolved = Resolve(text);
    if (resolved.parent == nullptr || resolved.path.parts.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (resolved.node != nullptr) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    AddChild(resolved.parent, resolved.path.parts.back(), FILE_ATTRIBUTE_DIRECTORY);
    return TRUE;
}

HANDLE CreateFileAt(const std::u16string &text, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags) {
    Resolved resolved = Resolve(text);
    Node *node = resolved.node;
    if (resolved.path.device) {
        uintptr_t handle = NewHandle();
        fileHandles[handle] = {0, access, share};
        return reinterpret_cast<HANDLE>(handle);
    }
    if (resolved.parent == nullptr && node == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (resolved.path.trailingSeparator && node != nullptr && Through(node) != nullptr &&
        !Through(node)->IsFolder()) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // As under Wine: a link is opened through to its target, even with
    // FILE_FLAG_OPEN_REPARSE_POINT.
    if (node != nullptr && !node->linkTarget.empty()) {
        node = Through(node);
        if (node == nullptr) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (node != nullptr) {
        if (node->attributesUnreadable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (node->IsFolder() && ((flags & FILE_FLAG_BACKUP_SEMANTICS) == 0 ||
                                 (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (disposition == CREATE_NEW) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        if (!SharingAllows(node, access, share)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        if (disposition == CREATE_ALWAYS && !node->IsFolder()) {
            node->content.clear();
        }
    } else {
        if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
            SetLastError(MissingError(resolved));
            return INVALID_HANDLE_VALUE;
        }
        if (resolved.loop) {
            SetLastError(ERROR_CANT_RESOLVE_FILENAME);
            return INVALID_HANDLE_VALUE;
        }
        DWORD settable = flags & kSettableAttributes;
        node = AddChild(resolved.parent, resolved.path.parts.back(),
                        settable == 0 ? FILE_ATTRIBUTE_ARCHIVE : settable);
    }
    uintptr_t handle = NewHandle();
    fileHandles[handle] = {node->id, access, share};
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace
} // namespace sim

using namespace sim;

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    LogCall("FindFirstFileA", Quote(pattern));
    Record first;
    HANDLE search = FindFirst(FromAnsi(pattern), &first);
    if (search != INVALID_HANDLE_VALUE) {
        Fill(data, first);
    }
    return search;
}

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    LogCall("FindFirstFileW", Quote(NarrowAnsi(FromWide(pattern)).c_str()));
    Record first;
    HANDLE search = FindFirst(FromWide(pattern), &first);
    if (search != INVALID_HANDLE_VALUE) {
        Fill(data, first);
    }
    return search;
}

BOOL WINAPI FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    LogCall("FindNextFileA");
    Record next;
    if (!FindNext(handle, &next)) {
        return FALSE;
    }
    Fill(data, next);
    return TRUE;
}

BOOL WINAPI FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    LogCall("FindNextFileW");
    Record next;
    if (!FindNext(handle, &next)) {
        return FALSE;
    }
    Fill(data, next);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE handle) {
    LogCall("FindClose");
    auto found = searches.find(reinterpret_cast<uintptr_t>(handle));
    if (found == searches.end()) {
        Fault("FindClose on a search that is not open");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    searches.erase(found);
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR path) {
    LogCall("GetFileAttributesA", Quote(path));
    return GetAttributes(FromAnsi(path));
}

DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
    LogCall("GetFileAttributesW", Quote(NarrowAnsi(FromWide(path)).c_str()));
    return GetAttributes(FromWide(path));
}

BOOL WINAPI SetFileAttributesA(LPCSTR path, DWORD attributes) {
    LogCall("SetFileAttributesA", Quote(path) + " " + Hex(attributes));
    return SetAttributesOf(FromAnsi(path), attributes);
}

BOOL WINAPI SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    LogCall("SetFileAttributesW",
            Quote(NarrowAnsi(FromWide(path)).c_str()) + " " + Hex(attributes));
    return SetAttributesOf(FromWide(path), attributes);
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
    LogCall("DeleteFileA", Quote(path));
    return DeleteFileAt(FromAnsi(path));
}

BOOL WINAPI DeleteFileW(LPCWSTR path) {
    LogCall("DeleteFileW", Quote(NarrowAnsi(FromWide(path)).c_str()));
    return DeleteFileAt(FromWide(path));
}

BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
    LogCall("RemoveDirectoryA", Quote(path));
    return RemoveDirectoryAt(FromAnsi(path));
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR path) {
    LogCall("RemoveDirectoryW", Quote(NarrowAnsi(FromWide(path)).c_str()));
    return RemoveDirectoryAt(FromWide(path));
}

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    LogCall("CreateDirectoryA", Quote(path));
    return CreateDirectoryAt(FromAnsi(path));
}

BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    LogCall("CreateDirectoryW", Quote(NarrowAnsi(FromWide(path)).c_str()));
    return CreateDirectoryAt(FromWide(path));
}

HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                          DWORD disposition, DWORD flags, HANDLE) {
    LogCall("CreateFileA", Quote(path) + " " + Hex(access) + " " + Hex(share) + " " + Hex(flags));
    return CreateFileAt(FromAnsi(path), access, share, disposition, flags);
}

HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                          DWORD disposition, DWORD flags, HANDLE) {
    LogCall("CreateFileW", Quote(NarrowAnsi(FromWide(path)).c_str()) + " " + Hex(access));
    return CreateFileAt(FromWide(path), access, share, disposition, flags);
}

BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) {
    LogCall("MoveFileA", Quote(from) + " " + Quote(to));
    Resolved source = Resolve(FromAnsi(from));
    Resolved target = Resolve(FromAnsi(to));
    Node *node = source.node;
    if (node != nullptr && node->looksPlain) {
        node = Through(node); // as under Wine: the target moves, the link stays dangling
    }
    if (node == nullptr || node->parent == nullptr) {
        SetLastError(node == nullptr ? MissingError(source) : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (target.parent == nullptr || target.path.parts.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (target.node != nullptr) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Renaming opens the entry for deletion: a handle without delete sharing stops it.
    if (!CanOpenForDeletion(node)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    for (Node *up = target.parent; up != nullptr; up = up->parent) {
        if (up == node) {
            SetLastError(ERROR_ACCESS_DENIED); // into itself
            return FALSE;
        }
    }
    MoveNode(node, target.parent, target.path.parts.back());
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID data, DWORD size, LPDWORD written, LPVOID) {
    LogCall("WriteFile", std::to_string(size));
    auto found = fileHandles.find(reinterpret_cast<uintptr_t>(handle));
    if (found == fileHandles.end()) {
        Fault("WriteFile on a handle that is not open");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto node = nodesById.find(found->second.node);
    if (node != nodesById.end()) {
        node->second->content.append(static_cast<const char *>(data), size);
    }
    if (written != nullptr) {
        *written = size;
    }
    return TRUE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
    LogCall("GetFileInformationByHandle");
    auto found = fileHandles.find(reinterpret_cast<uintptr_t>(handle));
    if (found == fileHandles.end()) {
        Fault("GetFileInformationByHandle on a handle that is not open");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto node = nodesById.find(found->second.node);
    if (node == nodesById.end()) {
        SetLastError(ERROR_INVALID_HANDLE); // a device, or an entry deleted while open
        return FALSE;
    }
    const Node *entry = node->second;
    std::memset(information, 0, sizeof *information);
    information->dwFileAttributes = entry->attributes;
    information->ftCreationTime = TimeOf(entry, 0);
    information->ftLastAccessTime = TimeOf(entry, 1);
    information->ftLastWriteTime = TimeOf(entry, 2);
    information->dwVolumeSerialNumber = kVolumeSerial;
    information->nFileSizeLow = static_cast<DWORD>(entry->content.size());
    information->nNumberOfLinks = 1;
    information->nFileIndexLow = entry->id;
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    LogCall("CloseHandle");
    auto found = fileHandles.find(reinterpret_cast<uintptr_t>(handle));
    if (found == fileHandles.end()) {
        Fault("CloseHandle on a handle that is not open");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    uint32_t id = found->second.node;
    fileHandles.erase(found);
    auto node = nodesById.find(id);
    if (node != nodesById.end() && node->second->deletePending && !HasHandles(node->second)) {
        Unlink(node->second);
    }
    return TRUE;
}

DWORD WINAPI GetTempPathA(DWORD length, LPSTR buffer) {
    LogCall("GetTempPathA");
    const char temp[] = "C:\\TEMP\\";
    MakeDir(std::string(temp));
    if (length < sizeof temp) {
        return sizeof temp;
    }
    std::memcpy(buffer, temp, sizeof temp);
    return sizeof temp - 1;
}
