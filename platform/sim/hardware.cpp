// The simulated machine behind the probes: memory, sound, disks, display modes and the
// system directory, with the kernel32 entry points the probes look up.
//
// Leaves out: changing the display (ChangeDisplaySettingsA answers CDS_TEST only; anything else
// is a fault); disks that the file system's files fill (free space is what a test sets).
#include "platform/sim/internal.h"
#include "platform/sim/names.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace sim {
namespace {

const DWORD kLargestPlainMemory = 0x7FFFFFFF; // what a program that is not large-address aware sees
const DWORD kPlainClusterSectors = 8;
const DWORD kPlainSectorBytes = 512;
const ULONGLONG kPlainLimit = 0x7FFFFFFF; // the old call's 2 GB

ULONGLONG physicalMemory;
bool plainMemoryScripted;
DWORD plainMemory;
bool memoryStatusExFails;

UINT waveOutDevices;

struct Disk {
    ULONGLONG freeBytes = 0;
    bool clustersScripted = false;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    DWORD exError = 0;
    DWORD plainError = 0;
};
std::map<char, Disk> disks; // by lower-case letter

std::map<std::tuple<DWORD, DWORD, DWORD>, LONG> displayAnswers;
std::vector<DisplayTest> displayTests;

std::string systemDirectory;
bool systemDirectoryFails;

char DriveKey(char drive) {
    return static_cast<char>(FoldName(std::string(1, drive))[0]);
}

// The disk that a root or directory path names, or null.
Disk *DiskOf(LPCSTR path) {
    std::string text = path == nullptr ? "C:\\" : path;
    if (text.size() < 2 || text[1] != ':') {
        return nullptr;
    }
    auto found = disks.find(DriveKey(text[0]));
    return found == disks.end() ? nullptr : &found->second;
}

BOOL WINAPI GlobalMemoryStatusExSim(LPMEMORYSTATUSEX status) {
    LogCall("GlobalMemoryStatusEx", std::to_string(status->dwLength));
    if (status->dwLength != sizeof(MEMORYSTATUSEX) || memoryStatusExFails) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    status->dwMemoryLoad = 50;
    status->ullTotalPhys = physicalMemory;
    status->ullAvailPhys = physicalMemory / 2;
    status->ullTotalPageFile = physicalMemory * 2;
    status->ullAvailPageFile = physicalMemory;
    status->ullTotalVirtual = 0x7FFE0000;
    status->ullAvailVirtual = 0x7F000000;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

BOOL WINAPI GetDiskFreeSpaceExASim(LPCSTR directory, PULARGE_INTEGER availableToCaller,
                                   PULARGE_INTEGER totalBytes, PULARGE_INTEGER totalFreeBytes) {
    LogCall("GetDiskFreeSpaceExA", Quote(directory));
    Disk *disk = DiskOf(directory);
    if (disk == nullptr || disk->exError != 0) {
        SetLastError(disk == nullptr ? ERROR_PATH_NOT_FOUND : disk->exError);
        return FALSE;
    }
    if (availableToCaller != nullptr) {
        availableToCaller->QuadPart = disk->freeBytes;
    }
    if (totalBytes != nullptr) {
        totalBytes->QuadPart = disk->freeBytes * 2;
    }
    if (totalFreeBytes != nullptr) {
        totalFreeBytes->QuadPart = disk->freeBytes;
    }
    return TRUE;
}

FARPROC AsEntryPoint(void (*function)()) {
    return reinterpret_cast<FARPROC>(function);
}

} // namespace

void ResetHardware() {
    DefineEntryPoint("kernel32.dll", "GlobalMemoryStatusEx",
                     AsEntryPoint(reinterpret_cast<void (*)()>(&GlobalMemoryStatusExSim)));
    DefineEntryPoint("kernel32.dll", "GetDiskFreeSpaceExA",
                     AsEntryPoint(reinterpret_cast<void (*)()>(&GetDiskFreeSpaceExASim)));

    physicalMemory = 536870912;
    plainMemoryScripted = false;
    plainMemory = 0;
    memoryStatusExFails = false;
    waveOutDevices = 1;
    disks.clear();
    SetDiskFreeBytes('C', 5000000000ull);
    displayAnswers.clear();
    displayTests.clear();
    ScriptDisplayModeAnswer(1024, 768, 32, DISP_CHANGE_SUCCESSFUL);
    ScriptDisplayModeAnswer(1024, 768, 16, DISP_CHANGE_SUCCESSFUL);
    systemDirectory = "C:\\WINDOWS\\System32";
    systemDirectoryFails = false;
}

void SetPhysicalMemory(ULONGLONG bytes) {
    physicalMemory = bytes;
}
void SetPlainPhysicalMemory(DWORD bytes) {
    plainMemoryScripted = true;
    plainMemory = bytes;
}
void FailMemoryStatusEx(bool on) {
    memoryStatusExFails = on;
}

void SetWaveOutDevices(UINT count) {
    waveOutDevices = count;
}

void SetDiskFreeBytes(char drive, ULONGLONG freeBytes) {
    Disk &disk = disks[DriveKey(drive)];
    disk.freeBytes = freeBytes;
}

void SetDiskClusters(char drive, DWORD sectorsPerCluster, DWORD bytesPerSector, DWORD freeClusters,
                     DWORD totalClusters) {
    Disk &disk = disks[DriveKey(drive)];
    disk.clustersScripted = true;
    disk.sectorsPerCluster = sectorsPerCluster;
    disk.bytesPerSector = bytesPerSector;
    disk.freeClusters = freeClusters;
    disk.totalClusters = totalClusters;
}

void FailDiskFreeSpaceEx(char drive, DWORD error) {
    disks[DriveKey(drive)].exError = error;
}
void FailDiskFreeSpace(char drive, DWORD error) {
    disks[DriveKey(drive)].plainError = error;
}

void ScriptDisplayModeAnswer(DWORD width, DWORD height, DWORD bitsPerPixel, LONG answer) {
    displayAnswers[std::make_tuple(width, height, bitsPerPixel)] = answer;
}
const std::vector<DisplayTest> &DisplayTests() {
    return displayTests;
}

void SetSystemDirectory(const std::string &path) {
    systemDirectory = path;
}
void FailSystemDirectory(bool on) {
    systemDirectoryFails = on;
}

} // namespace sim

using namespace sim;

static_assert(sizeof(MEMORYSTATUS) == 32, "the plain memory record");
static_assert(sizeof(MEMORYSTATUSEX) == 64, "the extended memory record");
static_assert(sizeof(DEVMODEA) == 156, "the display mode record");
static_assert(sizeof(PROCESSOR_POWER_INFORMATION) == 24, "the power record");

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status) {
    LogCall("GlobalMemoryStatus", std::to_string(status->dwLength));
    DWORD total =
        plainMemoryScripted
            ? plainMemory
            : static_cast<DWORD>(std::min<ULONGLONG>(physicalMemory, kLargestPlainMemory));
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwMemoryLoad = 50;
    status->dwTotalPhys = total;
    status->dwAvailPhys = total / 2;
    status->dwTotalPageFile = total;
    status->dwAvailPageFile = total / 2;
    status->dwTotalVirtual = 0x7FFE0000;
    status->dwAvailVirtual = 0x7F000000;
}

UINT WINAPI waveOutGetNumDevs(void) {
    LogCall("waveOutGetNumDevs");
    return waveOutDevices;
}

BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                              LPDWORD freeClusters, LPDWORD totalClusters) {
    LogCall("GetDiskFreeSpaceA", Quote(root));
    Disk *disk = DiskOf(root);
    if (disk == nullptr || disk->plainError != 0) {
        SetLastError(disk == nullptr ? ERROR_PATH_NOT_FOUND : disk->plainError);
        return FALSE;
    }
    DWORD clusterBytes = kPlainClusterSectors * kPlainSectorBytes;
    DWORD spc = kPlainClusterSectors, bps = kPlainSectorBytes;
    DWORD free = static_cast<DWORD>(std::min(disk->freeBytes, kPlainLimit) / clusterBytes);
    DWORD total = static_cast<DWORD>(std::min(disk->freeBytes * 2, kPlainLimit) / clusterBytes);
    if (disk->clustersScripted) {
        spc = disk->sectorsPerCluster;
        bps = disk->bytesPerSector;
        free = disk->freeClusters;
        total = disk->totalClusters;
    }
    *sectorsPerCluster = spc;
    *bytesPerSector = bps;
    *freeClusters = free;
    *totalClusters = total;
    return TRUE;
}

LONG WINAPI ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD flags) {
    if (mode == nullptr) {
        LogCall("ChangeDisplaySettingsA", "(null) " + Hex(flags));
        Fault("ChangeDisplaySettingsA without a mode: the display is changed, not tested");
        return DISP_CHANGE_FAILED;
    }
    LogCall("ChangeDisplaySettingsA", std::to_string(mode->dmPelsWidth) + "x" +
                                          std::to_string(mode->dmPelsHeight) + "x" +
                                          std::to_string(mode->dmBitsPerPel) + " " + Hex(flags));
    DisplayTest test;
    std::memcpy(&test.mode, mode, sizeof test.mode);
    test.flags = flags;
    displayTests.push_back(test);
    if ((flags & CDS_TEST) == 0) {
        Fault("ChangeDisplaySettingsA without CDS_TEST: the display is changed, not tested");
        return DISP_CHANGE_FAILED;
    }
    auto found = displayAnswers.find(
        std::make_tuple(mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel));
    return found == displayAnswers.end() ? DISP_CHANGE_BADMODE : found->second;
}

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
    LogCall("GetSystemDirectoryA", std::to_string(size));
    if (systemDirectoryFails) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    UINT length = static_cast<UINT>(systemDirectory.size());
    if (size < length + 1) {
        return length + 1; // the room it needs, terminator included; the buffer is untouched
    }
    std::memcpy(buffer, systemDirectory.c_str(), length + 1);
    return length;
}
