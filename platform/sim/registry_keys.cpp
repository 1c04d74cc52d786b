// The simulated registry's keys: three hives of keys with typed values and links, how a path
// reaches a key through the links on its way, and the handles open on keys.
//
// Leaves out: security (no key refuses anyone, and a handle's access is looked at only by
// NtDeleteKey, for DELETE); the 32-bit and 64-bit views (KEY_WOW64_32KEY and KEY_WOW64_64KEY
// change nothing, and nothing is redirected); hives other than HKLM, HKCU and HKEY_USERS (whose
// hives are loaded by the test side, never by the program); limits on names, depth and value
// sizes. A path through more than eight links reaches nothing, and keys made below a link are
// made in the link key itself, not in its target.
#include "platform/sim/registry_keys.h"
#include "platform/sim/names.h"

#include <algorithm>

namespace sim {
namespace reg {

std::shared_ptr<Key> localMachine = std::make_shared<Key>();
std::shared_ptr<Key> users = std::make_shared<Key>();
std::shared_ptr<Key> currentUser = std::make_shared<Key>();
bool creationOrder = false;
std::map<uintptr_t, Handle> handles;
uintptr_t nextHandle = 0x1000;

Key *Root(HKEY hive) {
    if (hive == HKEY_LOCAL_MACHINE) {
        return localMachine.get();
    }
    if (hive == HKEY_CURRENT_USER) {
        return currentUser.get();
    }
    if (hive == HKEY_USERS) {
        return users.get();
    }
    return nullptr;
}

std::vector<std::string> SplitPath(const std::string &path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

std::string JoinPath(const std::string &base, const std::string &sub) {
    std::string joined;
    for (const std::string &part : SplitPath(base + "\\" + sub)) {
        joined += (joined.empty() ? "" : "\\") + part;
    }
    return joined;
}

Key *Child(Key *key, const std::string &name) {
    for (auto &sub : key->subkeys) {
        if (SameName(sub->name, name)) {
            return sub.get();
        }
    }
    return nullptr;
}

Key *LocateFrom(HKEY hive, Key *start, const std::string &startPath, const std::string &path,
                bool followLast, HKEY *realHive, std::string *realPath, int depthLeft) {
    if (start == Root(hive)) {
        start = nullptr;
    }
    Key *key = start != nullptr ? start : Root(hive);
    if (key == nullptr) {
        return nullptr;
    }
    std::vector<std::string> parts = SplitPath(path);
    std::string walked = start != nullptr ? startPath : std::string();
    for (size_t i = 0; i < parts.size(); ++i) {
        Key *next = Child(key, parts[i]);
        if (next == nullptr) {
            return nullptr;
        }
        walked += (walked.empty() ? "" : "\\") + next->name;
        if (next->isLink && (i + 1 < parts.size() || followLast)) {
            if (depthLeft == 0) {
                return nullptr;
            }
            std::string rest = next->targetPath;
            for (size_t j = i + 1; j < parts.size(); ++j) {
                rest += "\\" + parts[j];
            }
            return LocateFrom(next->targetHive, nullptr, "", rest, followLast, realHive, realPath,
                              depthLeft - 1);
        }
        key = next;
    }
    *realHive = hive;
    *realPath = walked;
    return key;
}

Key *FindFrom(HKEY hive, Key *start, const std::string &path, bool create) {
    HKEY realHive;
    std::string realPath;
    Key *found = LocateFrom(hive, start, "", path, false, &realHive, &realPath);
    if (found != nullptr || !create) {
        return found;
    }
    Key *key = start != nullptr ? start : Root(hive);
    if (key == nullptr) {
        return nullptr;
    }
    for (const std::string &part : SplitPath(path)) {
        Key *next = Child(key, part);
        if (next == nullptr) {
            key->subkeys.push_back(std::make_shared<Key>());
            next = key->subkeys.back().get();
            next->name = part;
            next->parent = key;
        }
        key = next;
    }
    return key;
}

Key *Find(HKEY hive, const std::string &path, bool create) {
    return FindFrom(hive, nullptr, path, create);
}

bool IsHive(Key *key) {
    return key->parent == nullptr || key->parent == users.get();
}

void Unlink(Key *key) {
    auto &siblings = key->parent->subkeys;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [key](const std::shared_ptr<Key> &k) { return k.get() == key; }),
                   siblings.end());
}

std::vector<Key *> Ordered(Key *key) {
    std::vector<Key *> ordered;
    for (auto &sub : key->subkeys) {
        ordered.push_back(sub.get());
    }
    if (!creationOrder) {
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](Key *a, Key *b) { return FoldName(a->name) < FoldName(b->name); });
    }
    return ordered;
}

Value *FindValue(Key *key, const std::string &name) {
    for (Value &value : key->values) {
        if (SameName(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

void StoreValue(Key *node, const std::string &value, DWORD type, const std::string &data) {
    Value *existing = FindValue(node, value);
    if (existing != nullptr) {
        *existing = {existing->name, type, data};
    } else {
        node->values.push_back({value, type, data});
    }
}

void StoreWideValue(Key *node, const std::string &value, DWORD type, const std::u16string &units) {
    StoreValue(node, value, type, NarrowAnsi(units));
    Value *stored = FindValue(node, value);
    stored->isWide = true;
    stored->wide = units;
}

Key *UserHive(const std::string &account, bool create) {
    Key *hive = Child(users.get(), account);
    if (hive == nullptr && create) {
        users->subkeys.push_back(std::make_shared<Key>());
        hive = users->subkeys.back().get();
        hive->name = account;
        hive->parent = users.get();
    }
    return hive;
}

bool Resolve(HKEY key, HKEY *hive, std::string *path, REGSAM *access) {
    REGSAM granted = KEY_ALL_ACCESS;
    if (Root(key) != nullptr) {
        *hive = key;
        path->clear();
    } else {
        auto handle = handles.find(reinterpret_cast<uintptr_t>(key));
        if (handle == handles.end()) {
            return false;
        }
        *hive = handle->second.hive;
        *path = handle->second.path;
        granted = handle->second.access;
    }
    if (access != nullptr) {
        *access = granted;
    }
    return true;
}

Key *NodeOf(HKEY key) {
    Key *root = Root(key);
    if (root != nullptr) {
        return root;
    }
    auto handle = handles.find(reinterpret_cast<uintptr_t>(key));
    return handle == handles.end() ? nullptr : handle->second.key.lock().get();
}

HKEY NewHandle(HKEY hive, const std::string &path, Key *key, REGSAM access) {
    uintptr_t value = nextHandle;
    nextHandle += 4;
    // The hives' roots are shared like any key, so a handle on one holds that very root.
    handles[value] = {hive, path, key->shared_from_this(), access};
    return reinterpret_cast<HKEY>(value);
}

} // namespace reg
} // namespace sim
