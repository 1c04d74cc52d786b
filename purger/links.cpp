// Links in the file system: which systems have them, and how an entry shows that it is one.
#include "purger/links.h"

namespace {

const DWORD kWindows95Family = 0x80000000; // GetVersion's high bit: not the NT family
const DWORD kMajorVersion = 0xFF;          // GetVersion's low byte
const DWORD kNameSurrogate = 0x20000000;   // the tag's bit of the reparse points that are links
const DWORD kFolderReparsePoint = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

} // namespace

bool IsNtFamily() {
    return (GetVersion() & kWindows95Family) == 0;
}

bool IsNtFrom(DWORD major) {
    return IsNtFamily() && (GetVersion() & kMajorVersion) >= major;
}

bool IsLinkRecord(const WIN32_FIND_DATAA &record) {
    DWORD reparse = record.dwFileAttributes & kFolderReparsePoint;
    DWORD tag = record.dwReserved0;
    return reparse == kFolderReparsePoint ||
           (reparse == FILE_ATTRIBUTE_REPARSE_POINT && (tag == 0 || (tag & kNameSurrogate) != 0));
}

bool IsLink(const char *path) {
    WIN32_FIND_DATAA record;
    record.dwFileAttributes = GetFileAttributesA(path);
    record.dwReserved0 = 0;
    if (record.dwFileAttributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    // Only the entry's own listing shows a file's tag; one that cannot be listed stays a link.
    if ((record.dwFileAttributes & kFolderReparsePoint) == FILE_ATTRIBUTE_REPARSE_POINT) {
        HANDLE search = FindFirstFileA(path, &record);
        if (search == INVALID_HANDLE_VALUE) {
            return true;
        }
        FindClose(search);
    }
    return IsLinkRecord(record);
}
