// The simulated file system: drives of folders and files with attributes, links, entries that
// refuse deletion or hide their attributes, and searches that list like Windows.
#include "platform/sim/internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace sim {
namespace {

const DWORD ERROR_DIRECTORY_NAME = 267; // ERROR_DIRECTORY: the name is not a folder

struct Node {
    std::string name;
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    std::string content;
    std::string linkTarget; // a link's target path; empty for ordinary entries
    bool refusesDeletion = false;
    bool attributesUnreadable = false;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children; // in creation order

    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

std::map<char, std::unique_ptr<Node>> drives; // by lower-case drive letter
std::string currentDirectory = "C:\\";
bool creationOrder = false;

struct Search {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};
std::map<uintptr_t, Search> searches;
std::map<uintptr_t, std::string> fileHandles;
uintptr_t nextHandle = 0x50000;

struct Parsed {
    bool valid = false;
    char drive = 0;
    std::vector<std::string> parts;
};

// An absolute path as drive and components; a relative one is taken from the current folder.
Parsed Parse(const std::string &path) {
    std::string full = path;
    if (!(full.size() >= 2 && full[1] == ':')) {
        full = currentDirectory + "\\" + full;
    }
    Parsed parsed;
    if (full.size() < 2 || full[1] != ':') {
        return parsed;
    }
    parsed.drive = static_cast<char>(FoldName(full.substr(0, 1))[0]);
    std::string part;
    for (size_t i = 2; i <= full.size(); ++i) {
        char c = i < full.size() ? full[i] : '\\';
        if (c == '\\' || c == '/') {
            if (part == "..") {
                if (!parsed.parts.empty()) {
                    parsed.parts.pop_back();
                }
            } else if (!part.empty() && part != ".") {
                parsed.parts.push_back(part);
            }
            part.clear();
        } else {
            part += c;
        }
    }
    parsed.valid = true;
    return parsed;
}

Node *DriveRoot(char drive, bool create) {
    auto found = drives.find(drive);
    if (found != drives.end()) {
        return found->second.get();
    }
    if (!create) {
        return nullptr;
    }
    auto root = std::make_unique<Node>();
    root->name = std::string(1, static_cast<char>(drive - 'a' + 'A')) + ":";
    root->attributes = FILE_ATTRIBUTE_DIRECTORY;
    Node *raw = root.get();
    drives[drive] = std::move(root);
    return raw;
}

Node *Child(Node *folder, const std::string &name) {
    for (auto &child : folder->children) {
        if (SameName(child->name, name)) {
            return child.get();
        }
    }
    return nullptr;
}

// The attributes a program can set; the folder and link bits are the entry's nature.
const DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

Node *AddChild(Node *folder, const std::string &name, DWORD attributes) {
    auto child = std::make_unique<Node>();
    child->name = name;
    child->attributes = attributes;
    child->parent = folder;
    Node *raw = child.get();
    folder->children.push_back(std::move(child));
    return raw;
}

Node *Lookup(const std::string &path, int depthLeft = 8);

// A link leads to its target's entries.
Node *Through(Node *node, int depthLeft) {
    if (node != nullptr && !node->linkTarget.empty()) {
        return depthLeft > 0 ? Lookup(node->linkTarget, depthLeft - 1) : nullptr;
    }
    return node;
}

// The entry at the path; links on the way are followed, the last one is not.
Node *Lookup(const std::string &path, int depthLeft) {
    Parsed parsed = Parse(path);
    if (!parsed.valid) {
        return nullptr;
    }
    Node *node = DriveRoot(parsed.drive, false);
    for (size_t i = 0; node != nullptr && i < parsed.parts.size(); ++i) {
        Node *folder = Through(node, depthLeft);
        if (folder == nullptr || !folder->IsFolder()) {
            return nullptr;
        }
        node = Child(folder, parsed.parts[i]);
    }
    return node;
}

Node *ParentOf(const std::string &path, std::string *leaf) {
    Parsed parsed = Parse(path);
    if (!parsed.valid || parsed.parts.empty()) {
        return nullptr;
    }
    *leaf = parsed.parts.back();
    Node *node = DriveRoot(parsed.drive, false);
    for (size_t i = 0; node != nullptr && i + 1 < parsed.parts.size(); ++i) {
        Node *folder = Through(node, 8);
        if (folder == nullptr || !folder->IsFolder()) {
            return nullptr;
        }
        node = Child(folder, parsed.parts[i]);
    }
    node = Through(node, 8);
    return node != nullptr && node->IsFolder() ? node : nullptr;
}

Node *Make(const std::string &path, bool folder) {
    Parsed parsed = Parse(path);
    if (!parsed.valid) {
        Fault("a test made an entry with an invalid path: " + path);
        return nullptr;
    }
    Node *node = DriveRoot(parsed.drive, true);
    for (size_t i = 0; i < parsed.parts.size(); ++i) {
        Node *next = Child(node, parsed.parts[i]);
        if (next == nullptr) {
            bool last = i + 1 == parsed.parts.size();
            next = AddChild(node, parsed.parts[i],
                            (last && !folder) ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_DIRECTORY);
        }
        node = next;
    }
    return node;
}

void Unlink(Node *node) {
    auto &siblings = node->parent->children;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(),
                       [node](const std::unique_ptr<Node> &n) { return n.get() == node; }),
        siblings.end());
}

std::vector<Node *> Ordered(Node *folder) {
    std::vector<Node *> ordered;
    for (auto &child : folder->children) {
        ordered.push_back(child.get());
    }
    if (!creationOrder) {
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](Node *a, Node *b) { return FoldName(a->name) < FoldName(b->name); });
    }
    return ordered;
}

// Windows wild cards: "*" any run, "?" any one character; "*.*" matches every name.
bool Matches(const std::string &pattern, const std::string &name) {
    if (pattern == "*.*" || pattern == "*") {
        return true;
    }
    std::string p = FoldName(pattern);
    std::string n = FoldName(name);
    size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') {
        ++pi;
    }
    return pi == p.size();
}

WIN32_FIND_DATAA Describe(const std::string &name, const Node *node) {
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = node->attributes;
    data.nFileSizeLow = static_cast<DWORD>(node->content.size());
    std::strncpy(data.cFileName, name.c_str(), MAX_PATH - 1);
    return data;
}

void Collect(Node *node, const std::string &path, std::vector<std::string> *out) {
    bool folder = node->IsFolder() && node->linkTarget.empty();
    out->push_back(folder ? path + "\\" : path);
    if (folder) {
        for (Node *child : Ordered(node)) {
            Collect(child, path + "\\" + child->name, out);
        }
    }
}

bool HasWildcard(const std::string &text) {
    return text.find_first_of("*?") != std::string::npos;
}

// The entry a test means to change; a missing one is the test's mistake.
Node *EntryToChange(const std::string &path, const char *change) {
    Node *node = Lookup(path);
    if (node == nullptr) {
        Fault(std::string("a test changed a missing entry (") + change + "): " + path);
    }
    return node;
}

} // namespace

void ResetFiles() {
    drives.clear();
    searches.clear();
    fileHandles.clear();
    nextHandle = 0x50000;
    currentDirectory = "C:\\";
    creationOrder = false;
    DriveRoot('c', true);
}

void MakeDir(const std::string &path) {
    Make(path, true);
}

void MakeFile(const std::string &path, DWORD attributes, const std::string &content) {
    Node *node = Make(path, false);
    if (node != nullptr) {
        node->attributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
        node->content = content;
    }
}

void MakeLink(const std::string &path, const std::string &target) {
    Node *targetNode = Lookup(target);
    bool folder = targetNode == nullptr || targetNode->IsFolder();
    Node *node = Make(path, folder);
    if (node != nullptr) {
        node->attributes = (folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE) |
                           FILE_ATTRIBUTE_REPARSE_POINT;
        node->linkTarget = target;
    }
}

void SetAttributes(const std::string &path, DWORD attributes) {
    if (Node *node = EntryToChange(path, "its attributes")) {
        node->attributes = attributes;
    }
}

void RefuseDeletion(const std::string &path) {
    if (Node *node = EntryToChange(path, "refusing deletion")) {
        node->refusesDeletion = true;
    }
}

void MakeAttributesUnreadable(const std::string &path) {
    if (Node *node = EntryToChange(path, "unreadable attributes")) {
        node->attributesUnreadable = true;
    }
}

bool Exists(const std::string &path) {
    return Lookup(path) != nullptr;
}

DWORD Attributes(const std::string &path) {
    Node *node = Lookup(path);
    return node == nullptr ? INVALID_FILE_ATTRIBUTES : node->attributes;
}

std::vector<std::string> Tree(const std::string &root) {
    std::vector<std::string> paths;
    Node *node = Lookup(root);
    if (node != nullptr) {
        std::string base = root;
        while (base.size() > 3 && base.back() == '\\') {
            base.pop_back();
        }
        if (base.size() == 3 && base.back() == '\\') {
            base.pop_back();
        }
        Collect(node, base, &paths);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

void SetCurrentDirectory(const std::string &path) {
    currentDirectory = path;
}
void ListFilesInCreationOrder(bool on) {
    creationOrder = on;
}
int OpenFindHandles() {
    return static_cast<int>(searches.size());
}

} // namespace sim

using namespace sim;

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    LogCall("FindFirstFileA", Quote(pattern));
    std::string text = pattern == nullptr ? "" : pattern;
    size_t cut = text.find_last_of("\\/");
    std::string folderPath = cut == std::string::npos ? "" : text.substr(0, cut + 1);
    std::string leaf = cut == std::string::npos ? text : text.substr(cut + 1);
    if (leaf.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Node *named = Lookup(folderPath.empty() ? "." : folderPath);
    if (named != nullptr && named->attributesUnreadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    Node *folder = Through(named, 8);
    if (folder == nullptr || !folder->IsFolder()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Search search;
    // Every folder but a drive's root lists "." and ".." first.
    if (folder->parent != nullptr && HasWildcard(leaf)) {
        for (const char *dots : {".", ".."}) {
            if (Matches(leaf, dots)) {
                search.entries.push_back(Describe(dots, folder));
            }
        }
    }
    for (Node *child : Ordered(folder)) {
        if (Matches(leaf, child->name)) {
            search.entries.push_back(Describe(child->name, child));
        }
    }
    if (search.entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = search.entries[0];
    search.next = 1;
    uintptr_t handle = nextHandle;
    nextHandle += 4;
    searches[handle] = search;
    return reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    LogCall("FindNextFileA");
    auto found = searches.find(reinterpret_cast<uintptr_t>(handle));
    if (found == searches.end()) {
        Fault("FindNextFileA on a search that is not open");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Search &search = found->second;
    if (search.next >= search.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search.entries[search.next++];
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
    std::string text = path == nullptr ? "" : path;
    Node *node = Lookup(text);
    // As under Wine: with a trailing backslash, a link to a folder answers for its target.
    if (!text.empty() && (text.back() == '\\' || text.back() == '/')) {
        node = Through(node, 8);
    }
    if (node == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (node->attributesUnreadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    return node->attributes;
}

BOOL WINAPI SetFileAttributesA(LPCSTR path, DWORD attributes) {
    LogCall("SetFileAttributesA", Quote(path) + " " + Hex(attributes));
    Node *node = Lookup(path == nullptr ? "" : path);
    if (node == nullptr || node->parent == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (node->attributesUnreadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The folder and link bits are the entry's nature, not settable attributes; NORMAL alone
    // means none of the others.
    DWORD kept = node->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    node->attributes = kept | (attributes & kSettableAttributes);
    if (node->attributes == 0) {
        node->attributes = FILE_ATTRIBUTE_NORMAL;
    }
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
    LogCall("DeleteFileA", Quote(path));
    std::string text = path == nullptr ? "" : path;
    Node *node = Lookup(text);
    if (node == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (node->IsFolder() || node->parent == nullptr || text.back() == '\\') {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (node->refusesDeletion) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if ((node->attributes & FILE_ATTRIBUTE_READONLY) != 0 || node->attributesUnreadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Unlink(node);
    return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
    LogCall("RemoveDirectoryA", Quote(path));
    Node *node = Lookup(path == nullptr ? "" : path);
    if (node == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!node->IsFolder()) {
        SetLastError(ERROR_DIRECTORY_NAME);
        return FALSE;
    }
    if (node->parent == nullptr || node->refusesDeletion || node->attributesUnreadable ||
        (node->attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetLastError(node->refusesDeletion ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A link goes by itself, whatever its target holds; a folder only when it is empty.
    if (node->linkTarget.empty() && !node->children.empty()) {
        SetLastError(ERROR_DIR_NOT_EMPTY);
        return FALSE;
    }
    Unlink(node);
    return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    LogCall("CreateDirectoryA", Quote(path));
    std::string leaf;
    Node *parent = ParentOf(path == nullptr ? "" : path, &leaf);
    if (parent == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (Child(parent, leaf) != nullptr) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    AddChild(parent, leaf, FILE_ATTRIBUTE_DIRECTORY);
    return TRUE;
}

HANDLE WINAPI CreateFileA(LPCSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                          DWORD attributes, HANDLE) {
    LogCall("CreateFileA", Quote(path));
    std::string leaf;
    Node *parent = ParentOf(path == nullptr ? "" : path, &leaf);
    if (parent == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Node *existing = Child(parent, leaf);
    if (existing != nullptr && (disposition == CREATE_NEW || existing->IsFolder())) {
        SetLastError(existing->IsFolder() ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    if (existing == nullptr && disposition == OPEN_EXISTING) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (existing == nullptr) {
        DWORD settable = attributes & kSettableAttributes;
        AddChild(parent, leaf, settable == 0 ? FILE_ATTRIBUTE_ARCHIVE : settable);
    }
    uintptr_t handle = nextHandle;
    nextHandle += 4;
    fileHandles[handle] = path;
    return reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    LogCall("CloseHandle");
    if (fileHandles.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
        Fault("CloseHandle on a handle that is not open");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetTempPathA(DWORD length, LPSTR buffer) {
    LogCall("GetTempPathA");
    const char temp[] = "C:\\TEMP\\";
    MakeDir(temp);
    if (length < sizeof temp) {
        return sizeof temp;
    }
    std::memcpy(buffer, temp, sizeof temp);
    return sizeof temp - 1;
}
