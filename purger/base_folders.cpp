// The base folders the remover's paths are built on, read from the registry. Another program
// can write anything there, and a user's own values are the user's to write: a value that is
// not an absolute path of plain folder names yields no base, and on the NT family so does a
// user's folder outside that user's profile, and one whose name the ANSI calls would render
// into another folder's (a profile name outside the code page). With no base nothing is built
// on it.
#include "purger/base_folders.h"

#include "common/text.h"
#include "purger/entry_names.h"
#include "purger/late_bound.h"
#include "purger/links.h"
#include "purger/paths.h"

namespace {

typedef LONG(WINAPI *WideValueProcedure)(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                         LPBYTE data, LPDWORD size);
typedef DWORD(WINAPI *WidePathProcedure)(LPCWSTR from, LPWSTR to, DWORD room);

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// The user's and the machine's both (key names ignore case).
const char kShellFoldersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders";
// What Shell Folders caches: Windows does not promise to fill the cache.
const char kUserShellFoldersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\User Shell Folders";
const char kProfileListKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
const char kProfileValue[] = "ProfileImagePath";
const char kVirtualStore[] = "VirtualStore\\";

const DWORD kFirstRedirecting = 6; // NT 6.0 redirects a title's writes to its VirtualStore

enum Owner { kMachine, kUser };
enum Kind { kPlainBase, kVirtualStoreCopy, kAllUsers };

// One row a base, in the order of BaseFolder: where its value lies, whose it is, and the base
// it twins. The twins are the NT family's.
const struct {
    const char *key;
    const char *value;
    Owner owner;
    Kind kind;
    BaseFolder twin;
} kBaseRows[] = {
    {kCurrentVersionKey, "ProgramFilesDir", kMachine, kPlainBase, kVirtualStoreBase},
    {kShellFoldersKey, "Local AppData", kUser, kVirtualStoreCopy, kNoTwin},
    {kShellFoldersKey, "Programs", kUser, kPlainBase, kCommonProgramsBase},
    {kShellFoldersKey, "Common Programs", kMachine, kAllUsers, kNoTwin},
    {kShellFoldersKey, "Desktop", kUser, kPlainBase, kCommonDesktopBase},
    {kShellFoldersKey, "Common Desktop", kMachine, kAllUsers, kNoTwin},
};

bool IsTwin(BaseFolder base) {
    return kBaseRows[base].kind != kPlainBase;
}

bool IsDrivePath(const char *path) {
    char letter = path[0];
    bool isLetter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
    return isLetter && path[1] == ':' && path[2] == '\\';
}

// A drive path (C:\...) or a network one (\\server\share\...), with its trailing backslash,
// whose every folder name is plain: Windows would rewrite the rest (".." climbs, "/" separates,
// trailing dots and spaces go, device names), and the path would not name what it says;
// anything else would be taken relative to the current folder. A network path's share is its
// first folder: shareEnd is the position of the backslash that ends it.
bool IsPlainFolderPath(char *path, int length, int *shareEnd) {
    bool network = path[0] == '\\' && path[1] == '\\';
    if (!IsDrivePath(path) && !network) {
        return false;
    }
    int names = 0;
    *shareEnd = 0;
    for (int i = network ? 2 : 3, from = i; i < length; ++i) {
        if (path[i] != '\\') {
            continue;
        }
        path[i] = '\0';
        bool plain = IsPlainName(path + from);
        path[i] = '\\';
        if (!plain) {
            return false;
        }
        if (++names == 2) {
            *shareEnd = i;
        }
        from = i + 1;
    }
    return !network || *shareEnd != 0;
}

// The 95 family's reading: the value's bytes up to its first zero (a value stored without one
// ends at its size), text only; returns the length, or 0.
int ReadAnsiValue(HKEY hive, const char *key, const char *value, char *buffer) {
    HKEY opened;
    if (RegOpenKeyExA(hive, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD type = REG_NONE;
    DWORD size = MAX_PATH;
    LONG result =
        RegQueryValueExA(opened, value, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        return 0;
    }
    int length = 0;
    while (static_cast<DWORD>(length) < size && length < MAX_PATH && buffer[length] != '\0') {
        ++length;
    }
    if (length == MAX_PATH) {
        return 0;
    }
    buffer[length] = '\0';
    return length;
}

// The NT family's reading: the value as the registry holds it, in Unicode; with expandable, a
// REG_EXPAND_SZ value too, expanded. True with the text in MAX_PATH characters.
bool ReadWideValue(HKEY hive, const char *key, const char *value, bool expandable, WCHAR *text) {
    WideValueProcedure query = LateBoundAs<WideValueProcedure>("advapi32", "RegQueryValueExW");
    WidePathProcedure expand =
        LateBoundAs<WidePathProcedure>("kernel32", "ExpandEnvironmentStringsW");
    HKEY opened;
    if (query == nullptr ||
        RegOpenKeyExA(hive, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
        return false;
    }
    // The value names are ASCII.
    WCHAR name[32];
    int i = 0;
    for (; value[i] != '\0'; ++i) {
        name[i] = static_cast<WCHAR>(value[i]);
    }
    name[i] = 0;
    WCHAR data[MAX_PATH];
    DWORD type = REG_NONE;
    DWORD size = sizeof data;
    LONG result = query(opened, name, nullptr, &type, reinterpret_cast<BYTE *>(data), &size);
    RegCloseKey(opened);
    bool expanded = expandable && type == REG_EXPAND_SZ;
    if (result != ERROR_SUCCESS || (type != REG_SZ && !expanded)) {
        return false;
    }
    DWORD length = 0;
    while (length < size / sizeof(WCHAR) && length < MAX_PATH && data[length] != 0) {
        ++length;
    }
    if (length == MAX_PATH) {
        return false;
    }
    data[length] = 0;
    if (!expanded) {
        for (DWORD c = 0; c <= length; ++c) {
            text[c] = data[c];
        }
        return true;
    }
    DWORD needed = expand == nullptr ? 0 : expand(data, text, MAX_PATH);
    return needed != 0 && needed <= MAX_PATH;
}

// The ANSI form of a Unicode text, when the ANSI calls take it back to exactly that text: no
// best-fit look-alike, no default character. Returns its length, or 0.
int ExactAnsi(const WCHAR *wide, char *ansi) {
    int written = WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, MAX_PATH, nullptr, nullptr);
    WCHAR back[MAX_PATH];
    if (written <= 1 || MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, MAX_PATH) == 0) {
        return 0;
    }
    for (int i = 0;; ++i) {
        if (back[i] != wide[i]) {
            return 0;
        }
        if (wide[i] == 0) {
            return written - 1;
        }
    }
}

// A folder's path as ANSI that reaches exactly the folder the Unicode text names: the text
// itself, or with shortForm (or when the text is not exact) its short path, under the same
// rule. Returns its length, or 0 with the text's ANSI rendering in ansi for the box, and missing
// set when there is no such folder.
int ReachingAnsiPath(const WCHAR *wide, char *ansi, bool shortForm, bool *shortened,
                     bool *missing) {
    *shortened = false;
    *missing = false;
    int length = shortForm ? 0 : ExactAnsi(wide, ansi);
    if (length != 0) {
        return length;
    }
    WidePathProcedure shorten = LateBoundAs<WidePathProcedure>("kernel32", "GetShortPathNameW");
    WCHAR shortPath[MAX_PATH];
    DWORD shortLength = shorten == nullptr ? 0 : shorten(wide, shortPath, MAX_PATH);
    if (shortLength != 0 && shortLength < MAX_PATH) {
        length = ExactAnsi(shortPath, ansi);
        *shortened = length != 0;
    } else if (shorten != nullptr &&
               (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
        // Nothing is there to reach.
        *missing = true;
    }
    if (length == 0) {
        WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, MAX_PATH, nullptr, nullptr);
        ansi[kMaxPathLength] = '\0';
    }
    return length;
}

// Gives the folder path its trailing backslash; its length, or 0 when there is no room.
int EndWithBackslash(char *path, int length) {
    if (length > 0 && path[length - 1] != '\\' && !AppendIfFits(path, length, "\\")) {
        return 0;
    }
    return length;
}

// The account's profile folder, from the list that only administrators write, as an ANSI path
// with its trailing backslash (its short form with shortForm); its length, or 0.
int ReadProfileFolder(const char *account, char *profile, bool shortForm) {
    char key[MAX_PATH];
    int keyLength = 0;
    WCHAR wide[MAX_PATH];
    bool shortened, missing;
    if (account[0] == '\0' || !AppendIfFits(key, keyLength, kProfileListKey) ||
        !AppendIfFits(key, keyLength, account) ||
        !ReadWideValue(HKEY_LOCAL_MACHINE, key, kProfileValue, true, wide)) {
        return 0;
    }
    int length = ReachingAnsiPath(wide, profile, shortForm, &shortened, &missing);
    length = length == 0 ? 0 : EndWithBackslash(profile, length);
    int shareEnd;
    return length != 0 && IsPlainFolderPath(profile, length, &shareEnd) ? length : 0;
}

// The value of the base's row as an ANSI path with its trailing backslash, and where its held
// folders begin; returns its length, or 0 with found.refused set when it cannot serve.
int ReadRow(const Desk &desk, BaseFolder base, Base &found) {
    const auto &row = kBaseRows[base];
    HKEY hive = row.owner == kUser ? desk.hive : HKEY_LOCAL_MACHINE;
    int length;
    bool shortened = false;
    if (!IsNtFamily()) {
        // The 95 family is ANSI throughout, and has neither accounts nor profiles to check.
        length = ReadAnsiValue(hive, row.key, row.value, found.path);
        if (length == 0) {
            return 0;
        }
    } else {
        WCHAR wide[MAX_PATH];
        if (!ReadWideValue(hive, row.key, row.value, false, wide) &&
            (row.kind != kAllUsers ||
             !ReadWideValue(HKEY_LOCAL_MACHINE, kUserShellFoldersKey, row.value, true, wide))) {
            return 0;
        }
        if (wide[0] == 0) {
            return 0;
        }
        bool missing;
        length = ReachingAnsiPath(wide, found.path, false, &shortened, &missing);
        if (missing) {
            return 0;
        }
    }
    found.refused = kNoBase;
    length = length == 0 ? 0 : EndWithBackslash(found.path, length);
    int shareEnd;
    if (length == 0 || !IsPlainFolderPath(found.path, length, &shareEnd)) {
        return 0;
    }
    found.heldFrom = length;
    if (row.owner == kUser && IsNtFamily()) {
        if (found.path[0] == '\\') {
            // A folder redirected to the network: held from its share down.
            found.heldFrom = shareEnd;
        } else {
            // Inside the user's profile, held from the profile folder itself down; a base
            // reached through its short form is compared with the profile's short form too.
            char profile[MAX_PATH];
            int profileLength = ReadProfileFolder(desk.account, profile, shortened);
            if (profileLength == 0 || length < profileLength ||
                !SameTextFoldingAscii(found.path, profile, profileLength)) {
                return 0;
            }
            found.heldFrom = profileLength - 1;
        }
    }
    found.refused = kNothingStayed;
    return length;
}

// The base as its row gives it. The VirtualStore, from NT 6.0 on, mirrors a drive's Program
// Files only (a network one is never redirected): its Program Files path without the drive,
// below <Local AppData>\VirtualStore\.
int ReadBase(const Desk &desk, BaseFolder base, Base &found) {
    if (IsTwin(base) && !IsNtFamily()) {
        return 0;
    }
    Base programFiles;
    bool virtualStore = kBaseRows[base].kind == kVirtualStoreCopy;
    if (virtualStore &&
        (!IsNtFrom(kFirstRedirecting) || ReadRow(desk, kProgramFilesBase, programFiles) == 0 ||
         programFiles.path[1] != ':')) {
        return 0;
    }
    int length = ReadRow(desk, base, found);
    if (virtualStore && length != 0) {
        int whole = length + AppendText(found.path + length, kVirtualStore);
        whole += AppendText(found.path + whole, programFiles.path + 3);
        if (whole > kMaxPathLength) {
            found.refused = kPathTooLong;
            return 0;
        }
        length = whole;
    }
    return length;
}

} // namespace

BaseFolder TwinOf(BaseFolder base) {
    return kBaseRows[base].twin;
}

int GetBaseFolder(const Desk &desk, BaseFolder base, Base &found) {
    found.refused = kNothingStayed;
    found.path[0] = '\0';
    // kNoTwin, a twin's twin, is no base.
    found.length = base >= kProgramFilesBase && base < kNoTwin ? ReadBase(desk, base, found) : 0;
    if (found.length == 0) {
        found.heldFrom = 0;
        if (found.refused == kNothingStayed) {
            found.path[0] = '\0';
        }
    }
    return found.length;
}
