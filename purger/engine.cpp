// The removal engine: base folders from the registry, tree and parent walks, keys, the count.
#include "purger/engine.h"

#include "common/text.h"
#include "purger/catalogue.h"

namespace {

// Characters a path may hold beside its terminator.
const int kMaxPathLength = MAX_PATH - 1;
const DWORD kPauseMilliseconds = 100;
// The backslash of a drive root such as C:\ stands at position 2: the walk stops below 4.
const int kFirstRemovableBackslash = 4;

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kShellFoldersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders";
const char kAccentedPublisher[] = "Lu Var\xE9no\\";
const char kUnaccentedPublisher[] = "Lu Vareno\\";
const char kShortcutExtension[] = ".lnk";
const char kSearchPattern[] = "*.*";
const char kPublisherKey[] = "Software\\Lu Vareno\\";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Appends text at length when the result still fits in MAX_PATH with its terminator, and
// moves length on; otherwise leaves buffer and length as they were and returns false.
bool AppendIfFits(char *buffer, int &length, const char *text) {
    if (length + lstrlenA(text) > kMaxPathLength) {
        return false;
    }
    length += AppendText(buffer + length, text);
    return true;
}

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
// 0 when the value is missing or cannot serve as a base (the buffer then holds anything).
int ReadBaseValue(HKEY hive, const char *key, const char *value, char *buffer) {
    HKEY opened;
    if (RegOpenKeyExA(hive, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD size = MAX_PATH;
    LONG result =
        RegQueryValueExA(opened, value, nullptr, nullptr, reinterpret_cast<BYTE *>(buffer), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) {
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

int LookUpBase(BaseFolder base, char *buffer) {
    return base == kProgramFilesBase ? GetProgramFilesDir(buffer) : GetProgramsFolder(buffer);
}

// True for a junction, symbolic link or mount point: an entry the engine never descends into
// and never deletes. An entry whose attributes cannot be read is not taken for one.
bool IsLink(const char *path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The same for the folder whose path, with its trailing backslash, fills length bytes: asked
// without the backslash, so that the answer is the link's own and not its target's.
bool IsLinkedFolder(char *path, int length) {
    path[length - 1] = '\0';
    bool link = IsLink(path);
    path[length - 1] = '\\';
    return link;
}

// True when any folder of the path below the first from bytes is a link.
bool HasLinkBelow(char *path, int from, int length) {
    for (int i = from; i < length; ++i) {
        if (path[i] == '\\' && IsLinkedFolder(path, i + 1)) {
            return true;
        }
    }
    return false;
}

bool IsDotEntry(const char *name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void Pause() {
    Sleep(kPauseMilliseconds);
}

// One folder step: <base> + publisher + folder + "\", its tree and then its parent walk.
void RemoveFolderStep(BaseFolder base, const char *publisher, const char *folder, int &count) {
    char path[MAX_PATH];
    int baseLength = LookUpBase(base, path);
    int length = baseLength;
    if (length == 0 || !AppendIfFits(path, length, publisher) ||
        !AppendIfFits(path, length, folder) || !AppendIfFits(path, length, "\\")) {
        return;
    }
    if (HasLinkBelow(path, baseLength, length)) {
        return;
    }
    DeleteTree(path, length, count);
    PruneEmptyParents(path, base, count);
}

void RemoveShortcut(const char *shortcutName, int &count) {
    char path[MAX_PATH];
    int length = GetDesktopFolder(path);
    if (length == 0 || !AppendIfFits(path, length, shortcutName) ||
        !AppendIfFits(path, length, kShortcutExtension) || IsLink(path)) {
        return;
    }
    if (ForceDeleteFile(path)) {
        ++count;
    }
}

void DeleteKey(HKEY hive, const char *parent, const char *name, int &count) {
    char path[MAX_PATH];
    int length = 0;
    if (!AppendIfFits(path, length, parent) || !AppendIfFits(path, length, name)) {
        return;
    }
    if (RegDeleteKeyA(hive, path) == ERROR_SUCCESS) {
        ++count;
    }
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

bool ForceDeleteFile(const char *path) {
    if (DeleteFileA(path)) {
        return true;
    }
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path) != FALSE;
}

bool ForceRemoveFolder(const char *path) {
    if (RemoveDirectoryA(path)) {
        return true;
    }
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryA(path) != FALSE;
}

bool IsFolder(const char *path) {
    return (GetFileAttributesA(path) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void DeleteTree(char *buffer, int length, int &count) {
    int patternLength = length;
    if (!AppendIfFits(buffer, patternLength, kSearchPattern)) {
        return;
    }
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(buffer, &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            buffer[length] = '\0';
            // A link's own record says what it is, even where its attributes cannot be read.
            if (IsDotEntry(entry.cFileName) ||
                (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                continue;
            }
            int entryLength = length;
            if (!AppendIfFits(buffer, entryLength, entry.cFileName)) {
                continue;
            }
            if (IsFolder(buffer)) {
                // A folder whose entries' paths could not be built is left whole: its path
                // needs room for the backslash and the search pattern.
                if (entryLength + 1 + lstrlenA(kSearchPattern) > kMaxPathLength) {
                    continue;
                }
                entryLength += AppendText(buffer + entryLength, "\\");
                DeleteTree(buffer, entryLength, count);
                Pause();
                if (ForceRemoveFolder(buffer)) {
                    ++count;
                }
            } else if (ForceDeleteFile(buffer)) {
                ++count;
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    buffer[length] = '\0';
}

void PruneEmptyParents(const char *folder, BaseFolder base, int &count) {
    char path[MAX_PATH];
    int length = lstrlenA(folder);
    if (length > kMaxPathLength) {
        return;
    }
    AppendText(path, folder);
    char basePath[MAX_PATH];
    int baseLength = LookUpBase(base, basePath);
    // Only folders strictly below the base go: without a base, or when the fresh lookup no
    // longer names a prefix of the path, nothing does.
    if (baseLength == 0 || length <= baseLength ||
        !SameTextFoldingAscii(path, basePath, baseLength) || path[length - 1] != '\\') {
        return;
    }
    // A level is attempted only when neither it nor a folder between it and the base is a
    // link; the attempt's pause is paid either way.
    if (!HasLinkBelow(path, baseLength, length) && ForceRemoveFolder(path)) {
        ++count;
    }
    Pause();
    for (int scan = length - 2;; --scan) {
        while (scan >= 0 && path[scan] != '\\') {
            --scan;
        }
        if (scan < kFirstRemovableBackslash) {
            return;
        }
        path[scan + 1] = '\0';
        if (SameTextFoldingAscii(path, basePath, MAX_PATH)) {
            return;
        }
        if (!HasLinkBelow(path, baseLength, scan + 1) && ForceRemoveFolder(path)) {
            ++count;
        }
        Pause();
    }
}

int UninstallProduct(int index) {
    int count = 0;
    if (index < 0 || index >= kProductCount) {
        return 0;
    }
    const ProductRecord &product = ProductCatalogue[index];
    if (product.installFolder[0] != '\0') {
        RemoveFolderStep(kProgramFilesBase, kAccentedPublisher, product.installFolder, count);
        if (product.alsoUnaccented != 0) {
            RemoveFolderStep(kProgramFilesBase, kUnaccentedPublisher, product.installFolder, count);
        }
    }
    if (product.menuGroup[0] != '\0') {
        RemoveFolderStep(kProgramsBase, kAccentedPublisher, product.menuGroup, count);
    }
    if (product.shortcutName[0] != '\0') {
        RemoveShortcut(product.shortcutName, count);
    }
    if (product.registryKey[0] != '\0') {
        DeleteKey(HKEY_CURRENT_USER, kPublisherKey, product.registryKey, count);
        DeleteKey(HKEY_LOCAL_MACHINE, kUninstallKey, product.registryKey, count);
    }
    return count;
}
