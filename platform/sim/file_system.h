// What the layers of the simulated file system share: the node tree and its state, the platform
// whose answers it gives, and the look-ups, removals and sharing checks that the Win32 entry
// points, the test-side set-up and the other process all go through.
#pragma once

#include "platform/sim/internal.h"
#include "platform/sim/names.h"

#include <map>
#include <memory>

namespace sim {
namespace fs {

const DWORD ERROR_DIRECTORY_NAME = 267; // ERROR_DIRECTORY: the name is not a folder
const DWORD kDeleteAccess = 0x00010000; // DELETE
const DWORD kReadAccess = GENERIC_READ | 0x0001 | 0x10000000; // and FILE_READ_DATA, GENERIC_ALL
const DWORD kWriteAccess = GENERIC_WRITE | 0x0002 | 0x0004 | 0x10000000;
const DWORD kReparseTagMountPoint = 0xA0000003; // a junction
const DWORD kReparseTagSymlink = 0xA000000C;
// The attributes a program can set; the folder and link bits are the entry's nature.
const DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

struct Node {
    std::u16string name;
    std::u16string shortName; // empty when the name is a short name itself, or none was made
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    std::string content;
    std::u16string linkTarget; // a link's target path; empty for ordinary entries
    bool refusesDeletion = false;
    bool attributesUnreadable = false;
    bool heldElsewhere = false; // another process holds it open, sharing everything
    bool immutable = false;     // its removal, and that of the entries in it, cannot happen
    bool deletePending = false; // removed when its last handle closes
    bool looksPlain = false;    // a file link that Wine shows as the file itself
    bool runningImage = false;  // the image of a running program: no writer, no deletion
    DWORD reparseTag = 0;       // a reparse point's tag; 0 for a link's, which its kind gives
    uint32_t id = 0;
    uint32_t file = 0; // the id of the file's first name, shared by all its names (hard links)
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children; // in creation order

    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsLink() const { return !linkTarget.empty(); }
};

struct FileHandle {
    uint32_t node; // 0 for a device
    DWORD access;
    DWORD share;
};

// ---- State ----
extern std::map<char16_t, std::unique_ptr<Node>> drives; // by upper-case drive letter
extern std::map<uint32_t, Node *> nodesById;
extern std::map<uintptr_t, FileHandle> fileHandles;
// The names of the program's open mutexes by handle, and the names another process holds (as a
// mutex, or as another kind of object), folded.
extern std::map<uintptr_t, std::string> mutexNames;
extern std::map<std::string, bool> namesHeldElsewhere;
extern std::u16string currentDirectory;
extern bool creationOrder;
// Windows' volumes: where short names are not made, and whether removals are POSIX-style.
extern std::map<char16_t, bool> shortNamesOff;
extern bool posixDeletion;
// Set when a look-up went through too many links; Resolve clears it.
extern bool tooManyLinks;

bool OnWindows();
void ResetNodes();
void ResetSearches();
void ResetOtherProcess();
int OpenSearches();
uintptr_t NewHandle();
// The entry a test means to change; a missing one is the test's mistake.
Node *EntryToChange(const std::u16string &path, const char *change);
// As under Wine, where such names are Unix dot-files: a name that starts with a dot is hidden
// when it is listed or looked for.
DWORD WithDotHidden(const std::u16string &name, DWORD attributes);

// ---- The node tree ----
Node *DriveRoot(char16_t drive, bool create);
// A child by its name or by its short name.
Node *Child(Node *folder, const std::u16string &name);
Node *AddChild(Node *folder, const std::u16string &name, DWORD attributes);
// Takes the entry and everything below it out of the tree.
void Unlink(Node *node);
// Renames the entry into the folder, where it gets a short name of its own.
void MoveNode(Node *node, Node *folder, const std::u16string &name);
// The short name the volume makes for a new entry of the folder, or none.
std::u16string FreshShortName(Node *folder, const std::u16string &name);
// The folder's entries in listing order.
std::vector<Node *> Ordered(Node *folder);
// A file's names share its attributes and content: after a change through one name, the others
// get it too. The count of its names still in the tree.
void ShareFile(const Node *node);
int LinkCount(const Node *node);

// ---- Look-ups ----
// A link leads to its target, through every link on the way; null for one that leads nowhere.
Node *Through(Node *node, int depthLeft = 8);
// The entry at the parts below node; links on the way are followed, the last one is not.
Node *Walk(Node *node, const std::vector<std::u16string> &parts, size_t count, int depthLeft);
// Test-side paths: "C:\\a\\b", split at backslashes, nothing rewritten.
struct Literal {
    bool valid = false;
    char16_t drive = 0;
    std::vector<std::u16string> parts;
};
Literal ParseLiteral(const std::u16string &path);
Node *LookupLiteral(const std::u16string &path, int depthLeft = 8);

// Program-side paths, after Win32's rewriting.
struct Resolved {
    Win32Path path;
    bool loop = false;      // the last component is a link that goes round in circles
    Node *parent = nullptr; // the folder holding the last component, links followed
    Node *node = nullptr;   // the last component itself, not followed
};
Resolved Resolve(const std::u16string &text);
DWORD MissingError(const Resolved &resolved);

// ---- Handles, sharing, removal ----
bool HasHandles(const Node *node);
// An open of the node with this access and sharing meets every handle already open on it.
bool SharingAllows(const Node *node, DWORD access, DWORD share);
// Removal opens the entry for deletion, sharing everything.
bool CanOpenForDeletion(const Node *node);
// A removal that passed every check; false when it cannot happen and the platform says so.
bool Remove(Node *node);

} // namespace fs
} // namespace sim
