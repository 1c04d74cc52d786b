// The simulated registry: two hives of keys with typed values, handles, and scripted failures.
#include "platform/sim/internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace sim {
namespace {

struct Value {
    std::string name;
    DWORD type;
    std::string data;
};

struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> subkeys; // in creation order
};

Key localMachine;
Key currentUser;
bool creationOrder = false;

// Open handles: each names its key by hive and full path, so a handle outlives nothing.
struct Handle {
    HKEY hive;
    std::string path;
};
std::map<uintptr_t, Handle> handles;
uintptr_t nextHandle = 0x1000;

// Scripted failures, keyed by hive and folded path (and value name or index).
std::map<std::string, LONG> openFailures, infoFailures, deleteFailures, queryFailures, enumFailures;

std::string FailureKey(HKEY hive, const std::string &path, const std::string &extra = "") {
    return HiveName(hive) + "\\" + FoldName(path) + "|" + FoldName(extra);
}

Key *Root(HKEY hive) {
    if (hive == HKEY_LOCAL_MACHINE) {
        return &localMachine;
    }
    if (hive == HKEY_CURRENT_USER) {
        return &currentUser;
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

Key *Find(HKEY hive, const std::string &path, bool create) {
    Key *key = Root(hive);
    if (key == nullptr) {
        return nullptr;
    }
    for (const std::string &part : SplitPath(path)) {
        Key *next = Child(key, part);
        if (next == nullptr) {
            if (!create) {
                return nullptr;
            }
            key->subkeys.push_back(std::make_unique<Key>());
            next = key->subkeys.back().get();
            next->name = part;
        }
        key = next;
    }
    return key;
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

// The hive and full path behind a handle or a predefined key; false for a bad handle.
bool Resolve(HKEY key, HKEY *hive, std::string *path) {
    if (Root(key) != nullptr) {
        *hive = key;
        path->clear();
        return true;
    }
    auto found = handles.find(reinterpret_cast<uintptr_t>(key));
    if (found == handles.end()) {
        return false;
    }
    *hive = found->second.hive;
    *path = found->second.path;
    return true;
}

HKEY NewHandle(HKEY hive, const std::string &path) {
    uintptr_t value = nextHandle;
    nextHandle += 4;
    handles[value] = {hive, path};
    return reinterpret_cast<HKEY>(value);
}

void Collect(Key *key, const std::string &prefix, std::vector<std::string> *out) {
    for (Key *sub : Ordered(key)) {
        std::string path = prefix.empty() ? sub->name : prefix + "\\" + sub->name;
        out->push_back(path);
        Collect(sub, path, out);
    }
}

} // namespace

void ResetRegistry() {
    localMachine.subkeys.clear();
    localMachine.values.clear();
    currentUser.subkeys.clear();
    currentUser.values.clear();
    handles.clear();
    nextHandle = 0x1000;
    openFailures.clear();
    infoFailures.clear();
    deleteFailures.clear();
    queryFailures.clear();
    enumFailures.clear();
    creationOrder = false;
}

void CreateRegKey(HKEY hive, const std::string &key) {
    Find(hive, key, true);
}

void SetRegValue(HKEY hive, const std::string &key, const std::string &value, DWORD type,
                 const std::string &data) {
    Key *node = Find(hive, key, true);
    Value *existing = FindValue(node, value);
    if (existing != nullptr) {
        existing->type = type;
        existing->data = data;
    } else {
        node->values.push_back({value, type, data});
    }
}

void SetRegString(HKEY hive, const std::string &key, const std::string &value,
                  const std::string &text) {
    SetRegValue(hive, key, value, REG_SZ, text + std::string(1, '\0'));
}

bool RegKeyExists(HKEY hive, const std::string &key) {
    return Find(hive, key, false) != nullptr;
}

std::vector<std::string> RegSubkeys(HKEY hive, const std::string &key) {
    std::vector<std::string> names;
    Key *node = Find(hive, key, false);
    if (node != nullptr) {
        for (Key *sub : Ordered(node)) {
            names.push_back(sub->name);
        }
    }
    return names;
}

std::vector<std::string> RegTree(HKEY hive) {
    std::vector<std::string> paths;
    Collect(Root(hive), "", &paths);
    return paths;
}

void FailRegOpen(HKEY hive, const std::string &key, LONG code) {
    openFailures[FailureKey(hive, key)] = code;
}
void FailRegInfo(HKEY hive, const std::string &key, LONG code) {
    infoFailures[FailureKey(hive, key)] = code;
}
void FailRegEnumAt(HKEY hive, const std::string &key, DWORD index, LONG code) {
    enumFailures[FailureKey(hive, key, std::to_string(index))] = code;
}
void FailRegQuery(HKEY hive, const std::string &key, const std::string &value, LONG code) {
    queryFailures[FailureKey(hive, key, value)] = code;
}
void FailRegDelete(HKEY hive, const std::string &key, LONG code) {
    deleteFailures[FailureKey(hive, key)] = code;
}
void EnumerateRegKeysInCreationOrder(bool on) {
    creationOrder = on;
}
int OpenRegKeys() {
    return static_cast<int>(handles.size());
}

} // namespace sim

using namespace sim;

namespace {

LONG Scripted(const std::map<std::string, LONG> &failures, const std::string &key) {
    auto found = failures.find(key);
    return found == failures.end() ? ERROR_SUCCESS : found->second;
}

} // namespace

LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    HKEY hive;
    std::string base;
    bool valid = Resolve(key, &hive, &base);
    std::string path = JoinPath(base, subKey == nullptr ? "" : subKey);
    LogCall("RegOpenKeyExA", HiveName(hive) + "\\" + path + " " + Hex(access));
    if (!valid) {
        return ERROR_INVALID_HANDLE;
    }
    LONG failure = Scripted(openFailures, FailureKey(hive, path));
    if (failure != ERROR_SUCCESS) {
        return failure;
    }
    if (Find(hive, path, false) == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(hive, path);
    return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access,
                            LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    HKEY hive;
    std::string base;
    bool valid = Resolve(key, &hive, &base);
    std::string path = JoinPath(base, subKey == nullptr ? "" : subKey);
    LogCall("RegCreateKeyExA", HiveName(hive) + "\\" + path + " " + Hex(access));
    if (!valid) {
        return ERROR_INVALID_HANDLE;
    }
    bool existed = Find(hive, path, false) != nullptr;
    Find(hive, path, true);
    if (disposition != nullptr) {
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    *result = NewHandle(hive, path);
    return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY key) {
    LogCall("RegCloseKey");
    if (Root(key) != nullptr) {
        return ERROR_SUCCESS;
    }
    auto found = handles.find(reinterpret_cast<uintptr_t>(key));
    if (found == handles.end()) {
        Fault("RegCloseKey on a key that is not open");
        return ERROR_INVALID_HANDLE;
    }
    handles.erase(found);
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE buffer, LPDWORD size) {
    HKEY hive;
    std::string path;
    bool valid = Resolve(key, &hive, &path);
    std::string name = valueName == nullptr ? "" : valueName;
    LogCall("RegQueryValueExA",
            Quote(valueName) + " " + (size == nullptr ? "(null)" : std::to_string(*size)));
    if (!valid) {
        return ERROR_INVALID_HANDLE;
    }
    if (reserved != nullptr || (buffer != nullptr && size == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    LONG failure = Scripted(queryFailures, FailureKey(hive, path, name));
    if (failure != ERROR_SUCCESS) {
        return failure;
    }
    Key *node = Find(hive, path, false);
    Value *value = node == nullptr ? nullptr : FindValue(node, name);
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type != nullptr) {
        *type = value->type;
    }
    // Text read through the ANSI call always comes with its terminator, even when it was
    // stored without one.
    std::string data = value->data;
    bool text = value->type == REG_SZ || value->type == REG_EXPAND_SZ;
    if (text && (data.empty() || data.back() != '\0')) {
        data += '\0';
    }
    DWORD needed = static_cast<DWORD>(data.size());
    if (size == nullptr) {
        return ERROR_SUCCESS;
    }
    if (buffer == nullptr) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE *data,
                           DWORD size) {
    HKEY hive;
    std::string path;
    bool valid = Resolve(key, &hive, &path);
    LogCall("RegSetValueExA", Quote(valueName));
    if (!valid) {
        return ERROR_INVALID_HANDLE;
    }
    SetRegValue(hive, path, valueName == nullptr ? "" : valueName, type,
                std::string(reinterpret_cast<const char *>(data), size));
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryInfoKeyA(HKEY key, LPSTR, LPDWORD, LPDWORD reserved, LPDWORD subKeys,
                             LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                             LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                             LPDWORD securityLength, PFILETIME lastWrite) {
    HKEY hive;
    std::string path;
    bool valid = Resolve(key, &hive, &path);
    LogCall("RegQueryInfoKeyA", HiveName(hive) + "\\" + path);
    if (!valid) {
        return ERROR_INVALID_HANDLE;
    }
    if (reserved != nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    LONG failure = Scripted(infoFailures, FailureKey(hive, path));
    if (failure != ERROR_SUCCESS) {
        return failure;
    }
    Key *node = Find(hive, path, false);
    if (node == nullptr) {
        return ERROR_FILE_NOT_FOUND; // deleted while open
    }
    DWORD longestName = 0;
    for (auto &sub : node->subkeys) {
        longestName = std::max<DWORD>(longestName, Utf16Units(sub->name)); // in UTF-16 units
    }
    DWORD longestValueName = 0;
    DWORD longestValue = 0;
    for (Value &value : node->values) {
        longestValueName = std::max<DWORD>(longestValueName, static_cast<DWORD>(value.name.size()));
        longestValue = std::max<DWORD>(longestValue, static_cast<DWORD>(value.data.size()));
    }
    if (subKeys != nullptr) {
        *subKeys = static_cast<DWORD>(node->subkeys.size());
    }
    if (maxSubKeyLength != nullptr) {
        *maxSubKeyLength = longestName;
    }
    if (maxClassLength != nullptr) {
        *maxClassLength = 0;
    }
    if (values != nullptr) {
        *values = static_cast<DWORD>(node->values.size());
    }
    if (maxValueNameLength != nullptr) {
        *maxValueNameLength = longestValueName;
    }
    if (maxValueLength != nullptr) {
        *maxValueLength = longestValue;
    }
    if (securityLength != nullptr) {
        *securityLength = 0;
    }
    if (lastWrite != nullptr) {
        lastWrite->dwLowDateTime = 0;
        lastWrite->dwHighDateTime = 0;
    }
    return ERROR_SUCCESS;
}

LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                          LPSTR, LPDWORD, PFILETIME lastWrite) {
    HKEY hive;
    std::string path;
    bool valid = Resolve(key, &hive, &path);
    LogCall("RegEnumKeyExA", std::to_string(index) + " " +
                                 (nameLength == nullptr ? "(null)" : std::to_string(*nameLength)));
    if (!valid) {
        return ERROR_INVALID_HANDLE;
    }
    if (reserved != nullptr || name == nullptr || nameLength == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    LONG failure = Scripted(enumFailures, FailureKey(hive, path, std::to_string(index)));
    if (failure != ERROR_SUCCESS) {
        return failure;
    }
    Key *node = Find(hive, path, false);
    if (node == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    std::vector<Key *> ordered = Ordered(node);
    if (index >= ordered.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const std::string &subName = ordered[index]->name;
    // The length counts characters and must leave room for the terminator.
    if (subName.size() >= *nameLength) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, subName.c_str(), subName.size() + 1);
    *nameLength = static_cast<DWORD>(subName.size());
    if (lastWrite != nullptr) {
        lastWrite->dwLowDateTime = 0;
        lastWrite->dwHighDateTime = 0;
    }
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    HKEY hive;
    std::string base;
    bool valid = Resolve(key, &hive, &base);
    std::string path = JoinPath(base, subKey == nullptr ? "" : subKey);
    LogCall("RegDeleteKeyA", HiveName(hive) + "\\" + path);
    if (!valid) {
        return ERROR_INVALID_HANDLE;
    }
    LONG failure = Scripted(deleteFailures, FailureKey(hive, path));
    if (failure != ERROR_SUCCESS) {
        return failure;
    }
    std::vector<std::string> parts = SplitPath(path);
    if (parts.empty()) {
        return ERROR_ACCESS_DENIED; // a hive's root is not deleted
    }
    Key *node = Find(hive, path, false);
    if (node == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (!node->subkeys.empty()) {
        return ERROR_ACCESS_DENIED; // as on the NT line: subkeys first
    }
    std::string parentPath;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        parentPath += (i == 0 ? "" : "\\") + parts[i];
    }
    Key *parent = Find(hive, parentPath, false);
    auto &siblings = parent->subkeys;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(),
                       [node](const std::unique_ptr<Key> &k) { return k.get() == node; }),
        siblings.end());
    return ERROR_SUCCESS;
}
