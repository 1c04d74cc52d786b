// The simulated file system's node tree: drives of folders and files with Unicode names and
// short names, links and how look-ups go through them, handles with share modes, and removal.
//
// Leaves out: security (an entry denies access only when a test makes it so); volumes that
// fill; times that change (an entry's are fixed from its id). A look-up through more than eight
// links finds nothing.
#include "platform/sim/file_system.h"
#include "platform/sim/names.h"

#include <algorithm>
#include <utility>

namespace sim {
namespace fs {

std::map<char16_t, std::unique_ptr<Node>> drives;
std::map<uint32_t, Node *> nodesById;
std::map<uintptr_t, FileHandle> fileHandles;
std::map<uintptr_t, std::string> mutexNames;
std::map<std::string, bool> namesHeldElsewhere;
std::u16string currentDirectory = u"C:\\";
bool creationOrder = false;
std::map<char16_t, bool> shortNamesOff;
bool posixDeletion = false;
bool tooManyLinks = false;

namespace {

uint32_t nextId = 1;
uintptr_t nextHandle = 0x50000;

void Register(Node *node) {
    node->id = nextId++;
    node->file = node->id;
    nodesById[node->id] = node;
}

void Forget(Node *node) {
    for (auto &child : node->children) {
        Forget(child.get());
    }
    nodesById.erase(node->id);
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

char16_t DriveOf(const Node *node) {
    while (node->parent != nullptr) {
        node = node->parent;
    }
    return node->name.empty() ? u'C' : node->name[0];
}

} // namespace

bool OnWindows() {
    return CurrentPlatform() == Platform::kWindows;
}

void ResetNodes() {
    drives.clear();
    nodesById.clear();
    fileHandles.clear();
    mutexNames.clear();
    namesHeldElsewhere.clear();
    nextId = 1;
    nextHandle = 0x50000;
    currentDirectory = u"C:\\";
    creationOrder = false;
    shortNamesOff.clear();
    posixDeletion = false;
    DriveRoot(u'C', true);
}

DWORD WithDotHidden(const std::u16string &name, DWORD attributes) {
    bool dotted = !name.empty() && name[0] == u'.' && name != u"." && name != u"..";
    return dotted ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes;
}

uintptr_t NewHandle() {
    uintptr_t handle = nextHandle;
    nextHandle += 4;
    return handle;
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

Node *Child(Node *folder, const std::u16string &name) {
    for (auto &child : folder->children) {
        if (SameWideName(child->name, name) ||
            (!child->shortName.empty() && SameWideName(child->shortName, name))) {
            return child.get();
        }
    }
    return nullptr;
}

std::u16string FreshShortName(Node *folder, const std::u16string &name) {
    if (IsLegalShortName(name)) {
        return u"";
    }
    bool windows = OnWindows();
    if (windows && shortNamesOff[DriveOf(folder)]) {
        return u""; // the volume makes none: the long name is the only one
    }
    for (int serial = 1;; ++serial) {
        std::u16string candidate =
            windows ? MakeNumberedShortName(name, serial) : MakeShortName(name, serial);
        if (Child(folder, candidate) == nullptr) {
            return candidate;
        }
    }
}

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

void Unlink(Node *node) {
    Forget(node);
    Detach(node);
}

void MoveNode(Node *node, Node *folder, const std::u16string &name) {
    std::unique_ptr<Node> moved = Detach(node);
    moved->name = name;
    moved->parent = folder;
    moved->shortName = u"";
    moved->shortName = FreshShortName(folder, name);
    folder->children.push_back(std::move(moved));
}

std::vector<Node *> Ordered(Node *folder) {
    std::vector<Node *> ordered;
    for (auto &child : folder->children) {
        ordered.push_back(child.get());
    }
    if (!creationOrder) {
        // Each name folded once, not at every comparison.
        std::vector<std::pair<std::u16string, Node *>> keyed;
        for (Node *node : ordered) {
            keyed.emplace_back(FoldWide(node->name), node);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) {
            ordered[i] = keyed[i].second;
        }
    }
    return ordered;
}

void ShareFile(const Node *node) {
    for (auto &entry : nodesById) {
        Node *name = entry.second;
        if (name != node && name->file == node->file) {
            name->attributes = node->attributes;
            name->content = node->content;
            name->reparseTag = node->reparseTag;
        }
    }
}

int LinkCount(const Node *node) {
    int count = 0;
    for (auto &entry : nodesById) {
        count += entry.second->file == node->file ? 1 : 0;
    }
    return count;
}

Node *Through(Node *node, int depthLeft) {
    while (node != nullptr && node->IsLink()) {
        if (depthLeft-- == 0) {
            tooManyLinks = true;
            return nullptr;
        }
        node = LookupLiteral(node->linkTarget, depthLeft);
    }
    return node;
}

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

Node *LookupLiteral(const std::u16string &path, int depthLeft) {
    Literal literal = ParseLiteral(path);
    if (!literal.valid) {
        return nullptr;
    }
    return Walk(DriveRoot(literal.drive, false), literal.parts, literal.parts.size(), depthLeft);
}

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
        // Under Wine a link whose target is gone is nowhere: no call finds it. Windows keeps
        // it, a reparse point like any other, and fails only the opens that go through it.
        tooManyLinks = false;
        if (resolved.node != nullptr && Through(resolved.node) == nullptr) {
            resolved.loop = tooManyLinks;
            if (!OnWindows()) {
                resolved.node = nullptr;
            }
        }
    }
    return resolved;
}

DWORD MissingError(const Resolved &resolved) {
    if (resolved.loop) {
        return ERROR_CANT_RESOLVE_FILENAME;
    }
    return resolved.parent != nullptr || resolved.path.parts.size() <= 1 ? ERROR_FILE_NOT_FOUND
                                                                         : ERROR_PATH_NOT_FOUND;
}

bool HasHandles(const Node *node) {
    for (const auto &entry : fileHandles) {
        if (entry.second.node == node->id) {
            return true;
        }
    }
    return false;
}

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

bool CanOpenForDeletion(const Node *node) {
    return SharingAllows(node, kDeleteAccess,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

bool Remove(Node *node) {
    bool immutable = node->immutable || (node->parent != nullptr && node->parent->immutable);
    if (immutable) {
        // Wine reports the removal of an immutable Unix entry done; nothing on Windows is
        // immutable past its owner, who refuses.
        if (OnWindows()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        return true;
    }
    bool held = HasHandles(node) || node->heldElsewhere;
    if (held && !(OnWindows() && posixDeletion)) {
        node->deletePending = true;
        return true;
    }
    Unlink(node);
    return true;
}

} // namespace fs
} // namespace sim
