// Links in the file system: which systems have them, and how an entry shows that it is one.
#include "purger/links.h"

namespace {

const DWORD kWindows95Family = 0x80000000; // GetVersion's high bit: not the NT family

} // namespace

bool IsNtFamily() {
    return (GetVersion() & kWindows95Family) == 0;
}

bool IsLink(const char *path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
