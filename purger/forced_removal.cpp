// Deletion with one retry after clearing the attributes, which are put back when the entry
// stays; an entry counts as removed only when it is really gone.
#include "purger/forced_removal.h"

#include "purger/links.h"
#include "purger/paths.h"

// A removal reported done may not have happened: Windows and Wine report done the removal of
// an entry that another handle holds open, which stays until that handle closes, and Wine one
// that cannot happen at all (rows 7 and 8 of the table of answers atop platform/sim/files.cpp).
// Only an entry that can no longer be found is gone.
bool IsGone(const char *path) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

StayReason WhyRefused(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? kInUse
                                                                             : kRemovalRefused;
}

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether the file has names besides this one (hard links), which share its attributes:
// kSecondName when it has, kRemovalRefused when they cannot be counted, else kNothingStayed. The
// 95 family has no such files.
StayReason OtherNames(const char *path) {
    if (!IsNtFamily()) {
        return kNothingStayed;
    }
    HANDLE file = CreateFileA(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION information;
    StayReason names = kRemovalRefused;
    if (file != INVALID_HANDLE_VALUE) {
        if (GetFileInformationByHandle(file, &information)) {
            names = information.nNumberOfLinks != 1 ? kSecondName : kNothingStayed;
        }
        CloseHandle(file);
    }
    return names;
}

// Windows refuses to delete the image of a running program as it refuses a file it may not
// touch (ERROR_ACCESS_DENIED); opening it for writing tells them apart, failing with a sharing
// violation. The open changes nothing in the file.
bool IsRunning(const char *path) {
    if (!IsNtFamily()) {
        return false;
    }
    HANDLE file = CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool ForceRemove(const char *path, BOOL(WINAPI *remove)(LPCSTR), bool file, StayReason &why) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    for (int tries = 0;; ++tries) {
        // A removal reported done while the entry is still there: another handle holds it.
        if (remove(path)) {
            why = IsGone(path) ? kNothingStayed : kInUse;
            break;
        }
        DWORD error = GetLastError();
        why = WhyRefused(error);
        // Clearing the attributes helps only where they refused the removal (read-only): an
        // entry in use or a folder that is not empty keeps them untouched, since Wine cannot put
        // a folder's read-only bit back (row 9 of the table atop platform/sim/files.cpp). Nor are
        // they cleared for a file with other names, whose attributes are theirs too: it stays.
        // A running program's file, read-only or not, is in use.
        if (file && error == ERROR_ACCESS_DENIED && IsRunning(path)) {
            why = kInUse;
            break;
        }
        if (tries != 0 || error != ERROR_ACCESS_DENIED) {
            break;
        }
        StayReason names = file ? OtherNames(path) : kNothingStayed;
        if (names != kNothingStayed) {
            // Only the read-only bit, which the other names share, keeps a second name here.
            bool readOnly = (GetFileAttributesA(path) & FILE_ATTRIBUTE_READONLY) != 0;
            why = names == kSecondName && readOnly ? kSecondName : kRemovalRefused;
            break;
        }
        attributes = GetFileAttributesA(path);
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    }
    // What stays, even after a removal reported done, keeps its hidden, system and read-only
    // bits.
    if (why != kNothingStayed && attributes != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesA(path, attributes);
    }
    return why == kNothingStayed;
}

} // namespace

bool ForceDeleteFile(const char *path, StayReason &why) {
    return ForceRemove(path, DeleteFileA, true, why);
}

bool ForceRemoveFolder(const char *path, StayReason &why) {
    // Wine removes a link's empty target instead of the link (row 2 of the table atop
    // platform/sim/files.cpp): a folder that has become a link since it was checked is left
    // alone. Asked without the trailing backslash, so that a link answers for itself.
    char folder[MAX_PATH];
    int length = lstrlenA(path);
    // Only a link is refused here: callers build no path longer than a path may be.
    why = kLinkLeft;
    if (length == 0 || length > kMaxPathLength) {
        return false;
    }
    CopyWithoutTrailingBackslash(folder, path);
    if (IsLink(folder)) {
        return false;
    }
    return ForceRemove(path, RemoveDirectoryA, false, why);
}
