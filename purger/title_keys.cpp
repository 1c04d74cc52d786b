// A title's registry keys: the key and its subkeys, deepest first, never through a link. A
// user can make a key of his own hive a link to any other key, and the remover runs elevated.
#include "purger/title_keys.h"

#include "purger/links.h"
#include "purger/paths.h"
#include "purger/what_stayed.h"

namespace {

const DWORD kOpenLink = 0x00000008; // REG_OPTION_OPEN_LINK: the link itself, not its target
const DWORD kLinkType = 6;          // REG_LINK
const char kLinkValue[] = "SymbolicLinkValue";
const REGSAM kKeyAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;

// Opens the subkey as itself; false when it cannot be opened or is a link.
bool OpenPlainKey(HKEY parent, const char *name, HKEY *key) {
    DWORD options = IsNtFamily() ? kOpenLink : 0; // the 95 family has no links
    if (RegOpenKeyExA(parent, name, options, kKeyAccess, key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = REG_NONE;
    if (RegQueryValueExA(*key, kLinkValue, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
        type == kLinkType) {
        RegCloseKey(*key);
        return false;
    }
    return true;
}

// Deletes the subkeys of the open key whose path is length characters long, deepest first;
// a subkey whose name does not fit, cannot be one name (its listing rendered a look-alike
// backslash) or is a link stays, and so does its parent.
void DeleteSubkeys(HKEY key, int length, int &count) {
    DWORD subkeys = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return;
    }
    // From the last one down, so that a deletion moves no subkey still to come.
    for (DWORD index = subkeys; index-- > 0;) {
        char name[MAX_PATH];
        DWORD size = MAX_PATH;
        if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            continue;
        }
        int nameLength = lstrlenA(name);
        bool plain = nameLength > 0;
        for (int i = 0; i < nameLength; ++i) {
            plain = plain && name[i] != '\\';
        }
        HKEY subkey;
        if (!plain || length + 1 + nameLength > kMaxPathLength ||
            !OpenPlainKey(key, name, &subkey)) {
            continue;
        }
        DeleteSubkeys(subkey, length + 1 + nameLength, count);
        RegCloseKey(subkey);
        if (RegDeleteKeyA(key, name) == ERROR_SUCCESS) {
            ++count;
        }
    }
}

} // namespace

void DeleteTitleKey(HKEY hive, const char *parent, const char *name, int &count) {
    char path[MAX_PATH];
    int length = 0;
    if (!AppendIfFits(path, length, parent) || !AppendIfFits(path, length, name)) {
        return;
    }
    // No key on the way may be a link: each is checked as itself.
    for (int i = 0; i <= length; ++i) {
        if (path[i] == '\\' || path[i] == '\0') {
            char kept = path[i];
            path[i] = '\0';
            HKEY key;
            bool plain = OpenPlainKey(hive, path, &key);
            path[i] = kept;
            if (!plain) {
                return;
            }
            if (kept == '\0') {
                DeleteSubkeys(key, length, count);
            }
            RegCloseKey(key);
        }
    }
    // The title key was there and stays: a subkey that had to stay keeps it, or it was refused.
    if (RegDeleteKeyA(hive, path) == ERROR_SUCCESS) {
        ++count;
    } else {
        NoteLeftInPlace(hive == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\",
                        path, kKeyLeft);
    }
}
