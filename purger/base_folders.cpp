// The three base folders the remover's paths are built on, read from the registry. Another
// program can write anything there: a value that is not an absolute folder path yields no base,
// and with no base nothing is built on it.
#include "purger/base_folders.h"

#include "purger/paths.h"

namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kShellFoldersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders";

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

int LookUpBaseFolder(HKEY hive, const char *key, const char *value, char *buffer) {
    int length = ReadBaseValue(hive, key, value, buffer);
    if (length == 0) {
        buffer[0] = '\0';
    }
    return length;
}

} // namespace

int GetProgramFilesDir(char *buffer) {
    return LookUpBaseFolder(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", buffer);
}

int GetProgramsFolder(char *buffer) {
    return LookUpBaseFolder(HKEY_CURRENT_USER, kShellFoldersKey, "Programs", buffer);
}

int GetDesktopFolder(char *buffer) {
    return LookUpBaseFolder(HKEY_CURRENT_USER, kShellFoldersKey, "Desktop", buffer);
}
