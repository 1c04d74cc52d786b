// The small probes of the report: memory, sound, free disk, display mode, capture codec.
#include "sysprobe/hardware.h"

#include "common/text.h"

namespace {

// Newer kernel32 calls, looked up at run time: GetDiskFreeSpaceExA came with Windows 95 OSR2
// and NT 4.0, GlobalMemoryStatusEx with Windows 2000.
typedef BOOL(WINAPI *GlobalMemoryStatusExFunction)(LPMEMORYSTATUSEX status);
typedef BOOL(WINAPI *GetDiskFreeSpaceExFunction)(LPCSTR directory,
                                                 PULARGE_INTEGER freeBytesAvailableToCaller,
                                                 PULARGE_INTEGER totalNumberOfBytes,
                                                 PULARGE_INTEGER totalNumberOfFreeBytes);

const char kKernelLibrary[] = "kernel32.dll";
const char kMemoryStatusExEntryPoint[] = "GlobalMemoryStatusEx";
const char kDiskFreeSpaceExEntryPoint[] = "GetDiskFreeSpaceExA";

const DWORD kMemoryUnit = 1024000;            // bytes in one "Mb" of the report
const double kDiskUnit = 1000000.0;           // bytes in one "Mo" of the report
const DWORD kLargestMemoryCount = 0x7FFFFFFF; // the largest count "%d" shows as positive
const int kLargestDiskCount = 0x7FFFFFFF;
const double kDiskCountLimit = 2147483648.0; // 2^31: the first count an int cannot hold

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kProgramFilesValue[] = "ProgramFilesDir";
const int kDriveRootLength = 3; // "C:\"

const DWORD kDevModeSize = 156;
static_assert(sizeof(DEVMODEA) == kDevModeSize, "the display mode record with its panning fields");

// TestDisplayMode's codes; 0 means the mode is available.
const int kModeAvailable = 0;
const int kModeBadDualView = 1;
const int kModeBadMode = 2;
const int kModeFailed = 3;
const int kModeNeedsRestart = 4;

const char kCodecFile[] = "tsccvid.dll";

// A newer kernel32 call, or null where the system lacks it.
FARPROC FindKernelEntryPoint(HMODULE kernel, const char *name) {
    return kernel == nullptr ? nullptr : GetProcAddress(kernel, name);
}

} // namespace

DWORD GetInstalledMemoryMb() {
    // GlobalMemoryStatus reports at most 2 GB to a program that is not large-address aware, so
    // the extended record comes first.
    GlobalMemoryStatusExFunction memoryStatusEx =
        reinterpret_cast<GlobalMemoryStatusExFunction>(reinterpret_cast<void (*)()>(
            FindKernelEntryPoint(GetModuleHandleA(kKernelLibrary), kMemoryStatusExEntryPoint)));
    if (memoryStatusEx != nullptr) {
        MEMORYSTATUSEX status = {};
        status.dwLength = sizeof status;
        // A failing extended call says nothing about the memory: the plain one still knows.
        if (memoryStatusEx(&status)) {
            ULONGLONG units = status.ullTotalPhys / kMemoryUnit;
            return units > kLargestMemoryCount ? kLargestMemoryCount : static_cast<DWORD>(units);
        }
    }
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status.dwTotalPhys / kMemoryUnit;
}

bool HasSoundDevice() {
    return waveOutGetNumDevs() != 0;
}

int GetFreeDiskMb() {
    char root[MAX_PATH] = {};
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return 0;
    }
    DWORD size = MAX_PATH;
    LONG read = RegQueryValueExA(key, kProgramFilesValue, nullptr, nullptr,
                                 reinterpret_cast<LPBYTE>(root), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS) {
        return 0;
    }
    root[kDriveRootLength] = '\0';

    HMODULE kernel = GetModuleHandleA(kKernelLibrary);
    if (kernel == nullptr) {
        return 0;
    }
    GetDiskFreeSpaceExFunction freeSpaceEx = reinterpret_cast<GetDiskFreeSpaceExFunction>(
        reinterpret_cast<void (*)()>(FindKernelEntryPoint(kernel, kDiskFreeSpaceExEntryPoint)));
    double units;
    if (freeSpaceEx != nullptr) {
        ULARGE_INTEGER availableToCaller, totalBytes, totalFreeBytes;
        if (!freeSpaceEx(root, &availableToCaller, &totalBytes, &totalFreeBytes)) {
            return 0; // the older call is not tried
        }
        units = static_cast<double>(totalFreeBytes.QuadPart) / kDiskUnit;
    } else {
        DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
        if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                               &totalClusters)) {
            return 0;
        }
        units = static_cast<double>(freeClusters) * static_cast<double>(sectorsPerCluster);
        units = units * static_cast<double>(bytesPerSector) / kDiskUnit;
    }
    // 2^31 units and more do not fit: the largest count that does.
    if (units >= kDiskCountLimit) {
        return kLargestDiskCount;
    }
    return static_cast<int>(units);
}

int TestDisplayMode(int width, int height, int bitsPerPixel) {
    DEVMODEA mode = {};
    mode.dmSize = kDevModeSize;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
    switch (ChangeDisplaySettingsA(&mode, CDS_TEST)) {
    case DISP_CHANGE_SUCCESSFUL:
        return kModeAvailable;
    case DISP_CHANGE_BADDUALVIEW:
        return kModeBadDualView;
    case DISP_CHANGE_BADMODE:
        return kModeBadMode;
    case DISP_CHANGE_FAILED:
        return kModeFailed;
    case DISP_CHANGE_RESTART:
        return kModeNeedsRestart;
    default:
        return kModeAvailable; // every other answer counts as success
    }
}

bool HasCaptureCodec() {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    // 0 is a failure; MAX_PATH or more is the size a longer path would need.
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    UINT separator = path[length - 1] == '\\' ? 0 : 1;
    if (length + separator + sizeof kCodecFile > MAX_PATH) {
        return false; // the full path would not fit: left alone, never shortened
    }
    if (separator != 0) {
        path[length++] = '\\';
        path[length] = '\0';
    }
    AppendText(path + length, kCodecFile);

    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return true;
}
