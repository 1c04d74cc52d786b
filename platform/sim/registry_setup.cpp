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

} // namespace

void ResetRegistry() {
    localMachine = std::make_shared<Key>();
    currentUser = std::make_shared<Key>();
    users = std::make_shared<Key>();
    users->subkeys.push_back(std::make_shared<Key>());
    users->subkeys.back()->name = kUserSid;
    users->subkeys.back()->parent = users.get();
    handles.clear();
    nextHandle = 0x1000;
    creationOrder = false;
}

void CreateRegKey(HKEY hive, const std::string &key) {
    Find(hive, key, true);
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
    std::string target =
        std::string(targetHive == HKEY_LOCAL_MACHINE ? "\\Registry\\Machine\\"
                                                     : "\\Registry\\User\\S-1-5-21\\") +
        targetKey;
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
    StoreValue(Find(hive, key, true), value, type, data);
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
