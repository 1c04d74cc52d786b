// The simulated registry's test side: planting keys, values and links, choosing the order of
// enumeration, and looking at what is there.
#include "platform/sim/registry_keys.h"

namespace sim {

using namespace reg;

namespace {

void Collect(Key *key, const std::string &prefix, std::vector<std::string> *out) {
    for (Key *sub : Ordered(key)) {
        std::string path = prefix.empty() ? sub->name : prefix + "\\" + sub->name;
        out->push_back(path);
        Collect(sub, path, out);
    }
}

// Where a test plants below a hive: below HKEY_USERS only in a loaded hive.
Key *ToPlant(HKEY hive, const std::string &key) {
    std::vector<std::string> parts = SplitPath(key);
    if (hive == HKEY_USERS && (parts.empty() || UserHive(parts[0], false) == nullptr)) {
        Fault("a test planted below HKEY_USERS\\" + key +
              " outside a loaded hive (sim::LoadUserHive loads one)");
        return nullptr;
    }
    return Find(hive, key, true);
}

} // namespace

const char kProfileListKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

void ResetRegistry() {
    localMachine = std::make_shared<Key>();
    users = std::make_shared<Key>();
    UserHive(".DEFAULT", true);
    UseUserHive(kUserAccount);
    handles.clear();
    nextHandle = 0x1000;
    creationOrder = false;
    // The program's account has its profile, as Wine writes it: a REG_SZ path.
    SetRegString(HKEY_LOCAL_MACHINE, std::string(kProfileListKey) + "\\" + kUserAccount,
                 "ProfileImagePath", "C:\\users\\user");
    DefineEntryPoint("ntdll.dll", "NtDeleteKey", NtDeleteKeyEntry());
}

void UseUserHive(const std::string &account) {
    Key *hive = UserHive(account, true);
    for (auto &loaded : users->subkeys) {
        if (loaded.get() == hive) {
            currentUser = loaded;
        }
    }
}

void LoadUserHive(const std::string &account) {
    UserHive(account, true);
}

void CreateRegKey(HKEY hive, const std::string &key) {
    ToPlant(hive, key);
}

void MakeRegLink(HKEY hive, const std::string &key, HKEY targetHive, const std::string &targetKey) {
    // A key becomes no link: what had the name is deleted, and a new key takes its place.
    Key *old = Find(hive, key, false);
    if (old != nullptr && old->parent != nullptr) {
        Unlink(old);
    }
    Key *link = Find(hive, key, true);
    link->isLink = true;
    link->targetHive = targetHive;
    link->targetPath = targetKey;
    // The value names the target as the native registry does, in UTF-16.
    std::string target = targetHive == HKEY_LOCAL_MACHINE ? "\\Registry\\Machine\\"
                         : targetHive == HKEY_USERS
                             ? "\\Registry\\User\\"
                             : "\\Registry\\User\\" + currentUser->name + "\\";
    target += targetKey;
    std::string data;
    for (char c : target) {
        data += c;
        data += '\0';
    }
    link->values.clear();
    link->values.push_back({"SymbolicLinkValue", REG_LINK, data});
}

void SetRegValue(HKEY hive, const std::string &key, const std::string &value, DWORD type,
                 const std::string &data) {
    Key *node = ToPlant(hive, key);
    if (node != nullptr) {
        StoreValue(node, value, type, data);
    }
}

void SetRegStringW(HKEY hive, const std::string &key, const std::string &value,
                   const std::u16string &text, DWORD type) {
    Key *node = ToPlant(hive, key);
    if (node != nullptr) {
        StoreWideValue(node, value, type, text + u'\0');
    }
}

void SetRegString(HKEY hive, const std::string &key, const std::string &value,
                  const std::string &text) {
    SetRegValue(hive, key, value, REG_SZ, text + std::string(1, '\0'));
}

bool RegKeyExists(HKEY hive, const std::string &key) {
    return Find(hive, key, false) != nullptr;
}

std::string RegValueData(HKEY hive, const std::string &key, const std::string &value) {
    Key *node = Find(hive, key, false);
    Value *found = node == nullptr ? nullptr : FindValue(node, value);
    return found == nullptr ? std::string() : found->data;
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

std::string KeyName(HKEY hive, const std::string &key) {
    return HiveName(hive) + "\\" + key;
}
void EnumerateRegKeysInCreationOrder(bool on) {
    creationOrder = on;
}
int OpenRegKeys() {
    return static_cast<int>(handles.size());
}

} // namespace sim
