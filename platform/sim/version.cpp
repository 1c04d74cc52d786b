// The simulated version query.
#include "platform/sim/internal.h"

#include <cstring>

namespace sim {
namespace {

const DWORD kPlainSize = sizeof(OSVERSIONINFOA);
const DWORD kExtendedSize = sizeof(OSVERSIONINFOEXA);
OSVERSIONINFOEXA version;
bool extendedKnown = true;
bool queriesFail = false;

} // namespace

void ResetVersion() {
    // Windows XP Professional, Service Pack 3.
    std::memset(&version, 0, sizeof version);
    version.dwMajorVersion = 5;
    version.dwMinorVersion = 1;
    version.dwBuildNumber = 2600;
    version.dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::strcpy(version.szCSDVersion, "Service Pack 3");
    version.wServicePackMajor = 3;
    version.wProductType = VER_NT_WORKSTATION;
    version.wSuiteMask = 0x0100;
    extendedKnown = true;
    queriesFail = false;
}

void SetVersion(const OSVERSIONINFOEXA &record, bool extended) {
    version = record;
    extendedKnown = extended;
    queriesFail = false;
}

void FailVersionQueries() {
    queriesFail = true;
}

bool IsNtVersion() {
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool IsNtVersionFrom(DWORD major) {
    return IsNtVersion() && version.dwMajorVersion >= major;
}

} // namespace sim

using namespace sim;

static_assert(sizeof(OSVERSIONINFOA) == 148, "plain version record");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "extended version record");

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA record) {
    DWORD size = record->dwOSVersionInfoSize;
    LogCall("GetVersionExA", std::to_string(size));
    if (size != kPlainSize && size != kExtendedSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (queriesFail || (size == kExtendedSize && !extendedKnown)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The size field is the caller's; the rest of the record up to that size is ours.
    const char *from = reinterpret_cast<const char *>(&version);
    char *to = reinterpret_cast<char *>(record);
    std::memcpy(to + sizeof(DWORD), from + sizeof(DWORD), size - sizeof(DWORD));
    return TRUE;
}

DWORD WINAPI GetVersion(void) {
    LogCall("GetVersion");
    // The plain answer is there even where the record query fails.
    DWORD value = (version.dwMajorVersion & 0xFF) | ((version.dwMinorVersion & 0xFF) << 8);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        return value | ((version.dwBuildNumber & 0x7FFF) << 16);
    }
    return value | 0x80000000;
}
