// The base folders the remover's paths are built on, read from the registry. Another program
// can write anything there: a value that is not an absolute folder path yields no base, and
// with no base nothing is built on it.
#include "purger/base_folders.h"

#include "purger/links.h"
#include "purger/paths.h"

namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// The user's and the machine's both (key names ignore case).
const char kShellFoldersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders";
const char kVirtualStore[] = "VirtualStore\\";

const DWORD kMajorVersion = 0xFF;  // GetVersion's low byte
const DWORD kFirstRedirecting = 6; // NT 6.0 redirects a title's writes to its VirtualStore

// Each base's value, in the order of BaseFolder; all but Program Files's lie in a Shell Folders
// key, the all-users ones in the machine's.
const char *const kBaseValues[] = {"ProgramFilesDir", "Local AppData", "Programs",
                                   "Common Programs", "Desktop",       "Common Desktop"};

// A drive path (C:\...) or a network one (\\server\...): anything else would be taken
// relative to the current folder.
bool IsAbsolutePath(const char *path) {
    char letter = path[0];
    bool isLetter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
    if (isLetter && path[1] == ':' && path[2] == '\\') {
        return true;
    }
    return path[0] == '\\' && path[1] == '\\' && path[2] != '\\' && path[2] != '\0';
}

// Reads the value into the buffer and gives it its trailing backslash; returns its length, or
// 0 when the value is missing, not text, or cannot serve as a base (the buffer then holds
// anything).
int ReadBaseValue(HKEY hive, const char *key, const char *value, char *buffer) {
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
    // The value's bytes up to its first zero; a value stored without one ends at its size.
    int length = 0;
    while (static_cast<DWORD>(length) < size && length < MAX_PATH && buffer[length] != '\0') {
        ++length;
    }
    if (length == 0 || length == MAX_PATH) {
        return 0;
    }
    buffer[length] = '\0';
    if (buffer[length - 1] != '\\' && !AppendIfFits(buffer, length, "\\")) {
        return 0;
    }
    return IsAbsolutePath(buffer) ? length : 0;
}

// The base as ReadBaseValue gives it. The twins are the NT family's; the VirtualStore, from NT
// 6.0 on, mirrors a drive's Program Files only (a network one is never redirected): its
// Program Files path without the drive, below <Local AppData>\VirtualStore\.
int ReadBase(BaseFolder base, char *buffer) {
    bool twin = (base & 1) != 0;
    if (twin && !IsNtFamily()) {
        return 0;
    }
    char programFiles[MAX_PATH];
    bool virtualStore = base == kVirtualStoreBase;
    if (virtualStore &&
        ((GetVersion() & kMajorVersion) < kFirstRedirecting ||
         ReadBase(kProgramFilesBase, programFiles) == 0 || programFiles[1] != ':')) {
        return 0;
    }
    HKEY hive = base == kProgramFilesBase || (twin && !virtualStore) ? HKEY_LOCAL_MACHINE
                                                                     : HKEY_CURRENT_USER;
    const char *key = base == kProgramFilesBase ? kCurrentVersionKey : kShellFoldersKey;
    int length = ReadBaseValue(hive, key, kBaseValues[base], buffer);
    if (virtualStore && length != 0 &&
        (!AppendIfFits(buffer, length, kVirtualStore) ||
         !AppendIfFits(buffer, length, programFiles + 3))) {
        return 0;
    }
    return length;
}

} // namespace

int GetBaseFolder(BaseFolder base, char *buffer) {
    int length = ReadBase(base, buffer);
    if (length == 0) {
        buffer[0] = '\0';
    }
    return length;
}
