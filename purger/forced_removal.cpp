// Deletion with one retry after clearing the attributes, which are put back when the entry
// stays; an entry counts as removed only when it is really gone.
#include "purger/engine.h"
#include "purger/removal.h"

#include "common/text.h"

namespace {

// Some systems report a removal as done before it fails: only an entry that can no longer be
// found is gone.
bool IsGone(const char *path) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool ForceRemove(const char *path, BOOL(WINAPI *remove)(LPCSTR)) {
    if (!remove(path)) {
        // Clearing the attributes cannot empty a folder, and some systems cannot put every
        // attribute of a folder back: one that is not empty keeps them untouched.
        if (GetLastError() == ERROR_DIR_NOT_EMPTY) {
            return false;
        }
        DWORD attributes = GetFileAttributesA(path);
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        if (!remove(path)) {
            // What stays keeps its hidden, system and read-only bits.
            if (attributes != INVALID_FILE_ATTRIBUTES) {
                SetFileAttributesA(path, attributes);
            }
            return false;
        }
    }
    return IsGone(path);
}

} // namespace

bool ForceDeleteFile(const char *path) {
    return ForceRemove(path, DeleteFileA);
}

bool ForceRemoveFolder(const char *path) {
    // Some systems remove a link's empty target instead of the link: a folder that has become
    // a link since it was checked is left alone. Asked without the trailing backslash, so that
    // a link answers for itself.
    char folder[MAX_PATH];
    int length = lstrlenA(path);
    if (length == 0 || length > kMaxPathLength) {
        return false;
    }
    AppendText(folder, path);
    if (folder[length - 1] == '\\') {
        folder[length - 1] = '\0';
    }
    return !IsLink(folder) && ForceRemove(path, RemoveDirectoryA);
}

bool IsFolder(const char *path) {
    return (GetFileAttributesA(path) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
