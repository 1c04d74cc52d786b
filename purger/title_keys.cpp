// A title's registry keys: the key and its subkeys, deepest first, never through a link. A
// user can make a key of his own hive a link to any other key, or swap a key for one at any
// moment, and the remover runs elevated. So each key is opened as itself below the key before
// it, and on the NT family deleted through that very handle, never again by its name.
#include "purger/title_keys.h"

#include "purger/late_bound.h"
#include "purger/links.h"
#include "purger/paths.h"

namespace {

const DWORD kOpenLink = 0x00000008; // REG_OPTION_OPEN_LINK: the link itself, not its target
const DWORD kLinkType = 6;          // REG_LINK
const char kLinkValue[] = "SymbolicLinkValue";
const REGSAM kKeyAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
const LONG kStatusSuccess = 0;
// What Windows answers for a key that another program deleted since it was opened.
const LONG kStatusKeyDeleted = static_cast<LONG>(0xC000017C);

// ntdll's NtDeleteKey: deletes the key its handle opened. Only the NT family has it.
typedef LONG(WINAPI *DeleteOpenKeyProcedure)(HKEY key);

// One walk over a title's key: the removal it counts and notes for, the hive and its name in
// the box, the path of the key at hand, and how an open key is deleted (null off the NT family).
struct KeyWalk {
    Removal &removal;
    HKEY hive;
    const char *hiveName;
    DeleteOpenKeyProcedure deleteKey;
    char path[MAX_PATH];
};

// The open key's subkeys, and its values in values; one of each when it cannot tell.
DWORD SubkeysOf(HKEY key, DWORD &values) {
    DWORD subkeys = 1;
    values = 1;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    return subkeys;
}

void NoteKey(KeyWalk &walk, StayReason reason) {
    NoteLeftInPlace(walk.removal, walk.hiveName, walk.path, reason);
}

// Opens the key whose name ends the walk's path, from nameStart on, below the open key parent,
// as itself, and with deletion so that its handle can delete it; false when it cannot be opened
// (noted when refused: one that is not there is nothing) or is a link, which stays and is noted.
bool OpenPlainKey(KeyWalk &walk, HKEY parent, int nameStart, bool deletion, HKEY *key) {
    DWORD options = IsNtFamily() ? kOpenLink : 0; // the 95 family has no links
    LONG opened = RegOpenKeyExA(parent, walk.path + nameStart, options,
                                deletion ? kKeyAccess | DELETE : kKeyAccess, key);
    if (opened != ERROR_SUCCESS) {
        if (opened == ERROR_ACCESS_DENIED) {
            NoteKey(walk, kKeyLeft);
        }
        return false;
    }
    DWORD type = REG_NONE;
    if (RegQueryValueExA(*key, kLinkValue, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
        type == kLinkType) {
        RegCloseKey(*key);
        NoteKey(walk, kKeyLink);
        return false;
    }
    return true;
}

enum Deletion { kDeleted, kAlreadyGone, kNotDeleted };

// Deletes the open key, opened as itself as name below parent. On the NT family through its
// own handle: the key checked is the key deleted, whatever has its name by now. The 95 family
// has no links, and there a deletion by name takes every subkey with it: the key goes only
// when none is left, so that a subkey that had to stay keeps it, as on the NT family.
Deletion DeleteOpenKey(const KeyWalk &walk, HKEY parent, const char *name, HKEY key) {
    if (walk.deleteKey != nullptr) {
        LONG status = walk.deleteKey(key);
        return status == kStatusSuccess      ? kDeleted
               : status == kStatusKeyDeleted ? kAlreadyGone
                                             : kNotDeleted;
    }
    if (IsNtFamily()) {
        return kNotDeleted; // ntdll without NtDeleteKey: nothing is deleted by name
    }
    DWORD values;
    return SubkeysOf(key, values) == 0 && RegDeleteKeyA(parent, name) == ERROR_SUCCESS
               ? kDeleted
               : kNotDeleted;
}

void DeleteSubkeys(KeyWalk &walk, HKEY key, int length);

// The key named by the walk's path from nameStart on (a trailing backslash ends it too), below
// the open key parent: each name is opened as itself below the one before, so that no key on
// the way is or becomes a link, and the last one is deleted after its subkeys; or, with
// ifEmpty, only when it holds no values (nor subkeys, which neither family's deletion through
// here takes with it).
void DeleteKeyPath(KeyWalk &walk, HKEY parent, int nameStart, bool ifEmpty) {
    char *path = walk.path;
    int end = nameStart;
    while (path[end] != '\\' && path[end] != '\0') {
        ++end;
    }
    char kept = path[end];
    bool last = kept == '\0' || path[end + 1] == '\0';
    CutBack(path, end);
    HKEY key;
    if (OpenPlainKey(walk, parent, nameStart, last, &key)) {
        if (!last) {
            path[end] = kept;
            DeleteKeyPath(walk, key, end + 1, ifEmpty);
        } else {
            DWORD values = 0;
            if (ifEmpty) {
                SubkeysOf(key, values);
            } else {
                DeleteSubkeys(walk, key, end);
            }
            Deletion deletion =
                values == 0 ? DeleteOpenKey(walk, parent, path + nameStart, key) : kNotDeleted;
            if (deletion == kDeleted) {
                ++walk.removal.count;
            } else if (deletion == kNotDeleted && !ifEmpty) {
                // A subkey that had to stay keeps it, or it was refused.
                NoteKey(walk, kKeyLeft);
            }
        }
        RegCloseKey(key);
    }
    path[end] = kept;
}

// Deletes the subkeys of the open key whose path is length characters long, deepest first,
// building their paths in the walk's path; a subkey whose name does not fit, cannot be one
// name (its listing rendered a look-alike backslash) or is a link stays, and so does its
// parent.
void DeleteSubkeys(KeyWalk &walk, HKEY key, int length) {
    if (length + 2 > kMaxPathLength) {
        return;
    }
    char *path = walk.path;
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
                DeleteKeyPath(walk, key, nameStart, false);
            }
        }
        CutBack(path, length);
    }
}

} // namespace

void DeleteTitleKey(Removal &removal, HKEY hive, const char *hiveName, const char *parent,
                    const char *name, bool ifEmpty) {
    KeyWalk walk = {removal,
                    hive,
                    hiveName,
                    IsNtFamily() ? LateBoundAs<DeleteOpenKeyProcedure>("ntdll", "NtDeleteKey")
                                 : nullptr,
                    {}};
    int length = 0;
    if (AppendIfFits(walk.path, length, parent) && AppendIfFits(walk.path, length, name)) {
        DeleteKeyPath(walk, hive, 0, ifEmpty);
    }
}
