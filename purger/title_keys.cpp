// A title's registry keys: the key and its subkeys, deepest first, never through a link. A
// user can make a key of his own hive a link to any other key, or swap a key for one at any
// moment, and the remover runs elevated. So each key is opened as itself below the key before
// it, and on the NT family deleted through that very handle, never again by its name.
#include "purger/title_keys.h"

#include "purger/links.h"
#include "purger/paths.h"

namespace {

const DWORD kOpenLink = 0x00000008; // REG_OPTION_OPEN_LINK: the link itself, not its target
const DWORD kLinkType = 6;          // REG_LINK
const char kLinkValue[] = "SymbolicLinkValue";
const REGSAM kKeyAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
const LONG kStatusSuccess = 0;

// ntdll's NtDeleteKey: deletes the key its handle opened. Only the NT family has it.
typedef LONG(WINAPI *DeleteOpenKeyProcedure)(HKEY key);

// A key's full name in the result box: its hive's name, then its path.
const char *HiveName(HKEY hive) {
    return hive == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\";
}

// The open key's subkeys, and its values in values; one of each when it cannot tell.
DWORD SubkeysOf(HKEY key, DWORD &values) {
    DWORD subkeys = 1;
    values = 1;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    return subkeys;
}

// Opens the key whose name ends the path, from nameStart on, below the open key parent, as
// itself, and with deletion so that its handle can delete it; false when it cannot be opened
// or is a link, which stays and is noted.
bool OpenPlainKey(Removal &removal, HKEY hive, HKEY parent, const char *path, int nameStart,
                  bool deletion, HKEY *key) {
    DWORD options = IsNtFamily() ? kOpenLink : 0; // the 95 family has no links
    if (RegOpenKeyExA(parent, path + nameStart, options,
                      deletion ? kKeyAccess | DELETE : kKeyAccess, key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = REG_NONE;
    if (RegQueryValueExA(*key, kLinkValue, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
        type == kLinkType) {
        RegCloseKey(*key);
        NoteLeftInPlace(removal, HiveName(hive), path, kKeyLeft);
        return false;
    }
    return true;
}

// Deletes the open key, opened as itself as name below parent. On the NT family through its
// own handle: the key checked is the key deleted, whatever has its name by now. The 95 family
// has no links, and there a deletion by name takes every subkey with it: the key goes only
// when none is left, so that a subkey that had to stay keeps it, as on the NT family.
bool DeleteOpenKey(HKEY parent, const char *name, HKEY key) {
    if (IsNtFamily()) {
        HMODULE ntdll = GetModuleHandleA("ntdll");
        DeleteOpenKeyProcedure deleteKey =
            ntdll == nullptr
                ? nullptr
                : reinterpret_cast<DeleteOpenKeyProcedure>(
                      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtDeleteKey")));
        return deleteKey != nullptr && deleteKey(key) == kStatusSuccess;
    }
    DWORD values;
    return SubkeysOf(key, values) == 0 && RegDeleteKeyA(parent, name) == ERROR_SUCCESS;
}

void DeleteSubkeys(Removal &removal, HKEY hive, HKEY key, char *path, int length);

// The key named by the path from nameStart on (a trailing backslash ends it too), below the
// open key parent: each name is opened as itself below the one before, so that no key on the
// way is or becomes a link, and the last one is deleted after its subkeys; or, with ifEmpty,
// only when it holds no values (nor subkeys, which neither family's deletion through here takes
// with it).
void DeleteKeyPath(Removal &removal, HKEY hive, HKEY parent, char *path, int nameStart,
                   bool ifEmpty) {
    int end = nameStart;
    while (path[end] != '\\' && path[end] != '\0') {
        ++end;
    }
    char kept = path[end];
    bool last = kept == '\0' || path[end + 1] == '\0';
    CutBack(path, end);
    HKEY key;
    if (OpenPlainKey(removal, hive, parent, path, nameStart, last, &key)) {
        if (!last) {
            path[end] = kept;
            DeleteKeyPath(removal, hive, key, path, end + 1, ifEmpty);
        } else {
            DWORD values = 0;
            if (ifEmpty) {
                SubkeysOf(key, values);
            } else {
                DeleteSubkeys(removal, hive, key, path, end);
            }
            if (values == 0 && DeleteOpenKey(parent, path + nameStart, key)) {
                ++removal.count;
            } else if (!ifEmpty) {
                // A subkey that had to stay keeps it, or it was refused.
                NoteLeftInPlace(removal, HiveName(hive), path, kKeyLeft);
            }
        }
        RegCloseKey(key);
    }
    path[end] = kept;
}

// Deletes the subkeys of the open key whose path is length characters long, deepest first,
// building their paths in the same buffer; a subkey whose name does not fit, cannot be one
// name (its listing rendered a look-alike backslash) or is a link stays, and so does its
// parent.
void DeleteSubkeys(Removal &removal, HKEY hive, HKEY key, char *path, int length) {
    if (length + 2 > kMaxPathLength) {
        return;
    }
    int nameStart = length + 1;
    DWORD values;
    // From the last one down, so that a deletion moves no subkey still to come.
    for (DWORD index = SubkeysOf(key, values); index-- > 0;) {
        path[length] = '\\';
        char *name = path + nameStart;
        DWORD size = MAX_PATH - nameStart;
        if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS) {
            bool plain = name[0] != '\0';
            for (int i = 0; name[i] != '\0'; ++i) {
                plain = plain && name[i] != '\\';
            }
            if (plain) {
                DeleteKeyPath(removal, hive, key, path, nameStart, false);
            }
        }
        CutBack(path, length);
    }
}

} // namespace

void DeleteTitleKey(Removal &removal, HKEY hive, const char *parent, const char *name,
                    bool ifEmpty) {
    char path[MAX_PATH];
    int length = 0;
    if (AppendIfFits(path, length, parent) && AppendIfFits(path, length, name)) {
        DeleteKeyPath(removal, hive, hive, path, 0, ifEmpty);
    }
}
