// What the parts of the simulated registry share: the key tree with its values and links, the
// open handles, and the look-ups that the Win32 entry points and the test side go through.
#pragma once

#include "platform/sim/internal.h"

#include <map>
#include <memory>

namespace sim {
namespace reg {

// A value's data as the ANSI calls read it. A text stored in UTF-16 (RegSetValueExW,
// sim::SetRegStringW) keeps its units exactly in `wide` and its ANSI rendering in `data`; any
// other value's text is widened through the code page when a wide call reads it.
struct Value {
    std::string name;
    DWORD type;
    std::string data;
    bool isWide = false;
    std::u16string wide = {};
};

// A key is its node: a handle keeps the very key it opened, whatever later takes its name.
struct Key : std::enable_shared_from_this<Key> {
    std::string name;
    Key *parent = nullptr;
    // A link key leads to its target; it keeps its own values and has no subkeys.
    bool isLink = false;
    HKEY targetHive = nullptr;
    std::string targetPath;
    std::vector<Value> values;
    std::vector<std::shared_ptr<Key>> subkeys; // in creation order
};

// Open handles: each holds its key (gone once the key is deleted) with the hive and full path it
// was opened by, for the call log, and the access it was opened with.
struct Handle {
    HKEY hive;
    std::string path;
    std::weak_ptr<Key> key;
    REGSAM access;
};

// ---- State ----
extern std::shared_ptr<Key> localMachine;
// HKEY_USERS holds every loaded hive under its account's identifier (".DEFAULT" among them);
// HKEY_CURRENT_USER is the program's account's hive, one of them.
extern std::shared_ptr<Key> users;
extern std::shared_ptr<Key> currentUser;
extern bool creationOrder;
extern std::map<uintptr_t, Handle> handles;
extern uintptr_t nextHandle;

// ntdll's NtDeleteKey, which the registry's reset puts in ntdll.dll.
FARPROC NtDeleteKeyEntry();

// ---- The key tree ----
Key *Root(HKEY hive);
std::vector<std::string> SplitPath(const std::string &path);
std::string JoinPath(const std::string &base, const std::string &sub);
Key *Child(Key *key, const std::string &name);
// The key at the path below start (the hive's root when null, whose own path is startPath),
// its real hive and path written out. Links on the way are followed, and so is the last one
// when followLast is set.
Key *LocateFrom(HKEY hive, Key *start, const std::string &startPath, const std::string &path,
                bool followLast, HKEY *realHive, std::string *realPath, int depthLeft = 8);
// The key at the path below start (the hive's root when null) itself: a link is not followed;
// with create, the missing keys are made.
Key *FindFrom(HKEY hive, Key *start, const std::string &path, bool create);
Key *Find(HKEY hive, const std::string &path, bool create);
// A hive's root, or a user's hive below HKEY_USERS: never deleted.
bool IsHive(Key *key);
// Takes the key out of its parent, with all it holds; the handles open on it see it deleted.
void Unlink(Key *key);
// The subkeys in enumeration order.
std::vector<Key *> Ordered(Key *key);
Value *FindValue(Key *key, const std::string &name);
void StoreValue(Key *node, const std::string &value, DWORD type, const std::string &data);
// A text value in UTF-16, as given (its terminator among the units when it has one).
void StoreWideValue(Key *node, const std::string &value, DWORD type, const std::u16string &units);
// The hive of an account below HKEY_USERS; made (empty) when missing and asked to.
Key *UserHive(const std::string &account, bool create);

// ---- Handles ----
// The hive and full path behind a handle or a predefined key, and the access it was opened
// with; false for a bad handle.
bool Resolve(HKEY key, HKEY *hive, std::string *path, REGSAM *access = nullptr);
// The key behind a handle or a predefined key; null once it is deleted. Asked after the call
// is logged, since what a test does between calls may delete it.
Key *NodeOf(HKEY key);
HKEY NewHandle(HKEY hive, const std::string &path, Key *key, REGSAM access);

} // namespace reg
} // namespace sim
