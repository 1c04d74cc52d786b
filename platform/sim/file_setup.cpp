// The simulated file system's test side: planting folders, files and links at literal paths,
// marking entries, choosing the volumes' ways, and looking at what is there.
#include "platform/sim/file_system.h"
#include "platform/sim/names.h"

#include <algorithm>

namespace sim {

using namespace fs;

namespace {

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

void Collect(Node *node, const std::u16string &path, std::vector<std::u16string> *out) {
    bool folder = node->IsFolder() && !node->IsLink();
    out->push_back(folder ? path + u"\\" : path);
    if (folder) {
        for (Node *child : Ordered(node)) {
            Collect(child, path + u"\\" + child->name, out);
        }
    }
}

void CollectStates(Node *folder, const std::u16string &path, std::vector<EntryState> *out) {
    for (Node *child : Ordered(folder)) {
        std::u16string full = path + u"\\" + child->name;
        out->push_back({full, child->attributes, child->linkTarget, child->deletePending});
        if (child->IsFolder() && !child->IsLink()) {
            CollectStates(child, full, out);
        }
    }
}

std::u16string Wide(const std::string &ansi) {
    return WidenAnsi(ansi);
}

} // namespace

namespace fs {

Node *EntryToChange(const std::u16string &path, const char *change) {
    Node *node = LookupLiteral(path);
    if (node == nullptr) {
        Fault(std::string("a test changed a missing entry (") + change + "): " + NarrowAnsi(path));
    }
    return node;
}

} // namespace fs

void ResetFiles() {
    ResetNodes();
    ResetSearches();
    ResetOtherProcess();
}

void SetShortNameCreation(char16_t drive, bool on) {
    shortNamesOff[FoldWide(std::u16string(1, drive))[0]] = !on;
}

void UsePosixDeletion(bool on) {
    posixDeletion = on;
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
        // Its own attributes are a link's; Wine shows its target's instead.
        node->attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
        node->linkTarget = target;
        node->looksPlain = true;
    }
}

void MakeHardLink(const std::u16string &path, const std::u16string &existing) {
    Node *file = EntryToChange(existing, "a new name");
    Literal literal = ParseLiteral(path);
    if (file == nullptr || file->IsFolder() || !literal.valid || literal.parts.empty()) {
        Fault("a test made a hard link of a folder or at an invalid path: " + NarrowAnsi(path));
        return;
    }
    std::u16string folder = path.substr(0, path.find_last_of(u'\\'));
    MakeDir(folder);
    Node *added = AddChild(LookupLiteral(folder), literal.parts.back(), file->attributes);
    added->file = file->file;
    added->content = file->content;
    added->reparseTag = file->reparseTag;
}
void MakeHardLink(const std::string &path, const std::string &existing) {
    MakeHardLink(Wide(path), Wide(existing));
}

void SetReparseTag(const std::u16string &path, DWORD tag) {
    if (Node *node = EntryToChange(path, "its reparse tag")) {
        node->reparseTag = tag;
        node->attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        ShareFile(node);
    }
}
void SetReparseTag(const std::string &path, DWORD tag) {
    SetReparseTag(Wide(path), tag);
}

void SetAttributes(const std::u16string &path, DWORD attributes) {
    if (Node *node = EntryToChange(path, "its attributes")) {
        node->attributes = attributes;
        ShareFile(node);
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

namespace {

// The flag is the file's, so every name of it carries it.
void SetRunningImage(const std::u16string &path, bool running, const char *change) {
    Node *node = EntryToChange(path, change);
    if (node == nullptr) {
        return;
    }
    if (node->IsFolder()) {
        Fault(std::string("a test made a folder a running image: ") + NarrowAnsi(path));
        return;
    }
    for (auto &entry : nodesById) {
        if (entry.second->file == node->file) {
            entry.second->runningImage = running;
        }
    }
}

} // namespace

void MakeRunningImage(const std::u16string &path) {
    SetRunningImage(path, true, "running image");
}
void MakeRunningImage(const std::string &path) {
    MakeRunningImage(Wide(path));
}
void EndRunningImage(const std::u16string &path) {
    SetRunningImage(path, false, "running image ended");
}

void MakeAttributesUnreadable(const std::u16string &path) {
    if (Node *node = EntryToChange(path, "unreadable attributes")) {
        node->attributesUnreadable = true;
    }
}
void MakeAttributesUnreadable(const std::string &path) {
    MakeAttributesUnreadable(Wide(path));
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

bool DeletionPending(const std::u16string &path) {
    Node *node = LookupLiteral(path);
    return node != nullptr && node->deletePending;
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

std::vector<EntryState> AllEntryStates() {
    std::vector<EntryState> states;
    for (auto &drive : drives) {
        CollectStates(drive.second.get(), drive.second->name, &states);
    }
    return states;
}

void SetCurrentDirectory(const std::string &path) {
    currentDirectory = Wide(path);
}
void ListFilesInCreationOrder(bool on) {
    creationOrder = on;
}

} // namespace sim
