// The simulated machine behind the probes, test side: power service, priorities, clocks,
// memory, sound, disks, display modes, libraries.
#pragma once

#include "platform/win32.h"

#include <string>
#include <vector>

namespace sim {

// ---- Libraries ----
// Libraries by file name, compared without case; LoadLibraryA adds ".dll" to a name without
// an extension. At Reset, kernel32.dll is loaded (GetModuleHandleA finds it) with the entry
// points GetDiskFreeSpaceExA and GlobalMemoryStatusEx, ntdll.dll with NtDeleteKey (on the NT
// family only: under a version of the 95 family it is not there), and powrprof.dll can be
// loaded, with CallNtPowerInformation.
void DefineLibrary(const std::string &file, bool loadedAtStart);
// Neither LoadLibraryA nor GetModuleHandleA finds it.
void RemoveLibrary(const std::string &file);
void DefineEntryPoint(const std::string &file, const std::string &name, FARPROC function);
void RemoveEntryPoint(const std::string &file, const std::string &name);
// Successful LoadLibraryA calls and FreeLibrary calls of the library since Reset.
int LibraryLoads(const std::string &file);
int LibraryFrees(const std::string &file);

// ---- Power service ----
const LONG kStatusBufferTooSmall = static_cast<LONG>(0xC0000023);
// The processors that CallNtPowerInformation (ProcessorInformation) describes, one record
// each: a buffer shorter than count records fails with kStatusBufferTooSmall, as on a
// machine with several processors. At Reset: one processor of 2,000 MHz.
void SetProcessors(int count, ULONG maxMhz);
// Every call answers this status instead (0: the records as above).
void ScriptPowerStatus(LONG status);

// ---- Priorities ----
// The current process's class and thread's priority; at Reset NORMAL_PRIORITY_CLASS and
// THREAD_PRIORITY_NORMAL.
DWORD ProcessPriorityClass();
int ThreadPriority();
// GetPriorityClass answers 0, GetThreadPriority THREAD_PRIORITY_ERROR_RETURN, or a Set call
// fails and changes nothing.
void FailGetPriorityClass(bool on);
void FailGetThreadPriority(bool on);
void FailSetPriorityClass(bool on);
void FailSetThreadPriority(bool on);

// ---- Clocks ----
// The performance counter runs with virtual time (Sleep moves it) and moves countsPerRead
// more on every read, so that a spin on it ends. Frequency 0: the machine has none. At Reset:
// 3,579,545 counts a second, 36 a read.
void SetPerformanceCounter(LONGLONG frequency, LONGLONG countsPerRead);
int PerformanceCounterReads();
// The thread is preempted for ms just before the read-th reading of the performance counter
// since Reset (from 1), as on a busy machine: virtual time stands still, but both counters run
// on through the preemption. Preemptions add up.
void PreemptBeforeCounterRead(int read, DWORD ms);
// The time-stamp counter: whether the processor has one, and the clock it runs at with
// virtual time (at Reset: present, 2,000 MHz). Reading a missing one is a fault.
void SetTimeStampCounter(bool present, ULONGLONG mhz);
// Readings returned in order, one a read, instead of the running counter; reading past the
// end is a fault.
void ScriptTimeStampReadings(const std::vector<ULONGLONG> &readings);
// Every reading of the time-stamp counter, with the priorities in force at the time.
struct TimeStampRead {
    ULONGLONG value;
    DWORD priorityClass;
    int threadPriority;
};
const std::vector<TimeStampRead> &TimeStampReads();

// ---- Memory ----
// What GlobalMemoryStatusEx reports; GlobalMemoryStatus shows it capped at 0x7FFFFFFF, as to a
// program that is not large-address aware. At Reset: 512 MB.
void SetPhysicalMemory(ULONGLONG bytes);
// What GlobalMemoryStatus shows, whatever the extended figure.
void SetPlainPhysicalMemory(DWORD bytes);
void FailMemoryStatusEx(bool on);

// ---- Sound ----
void SetWaveOutDevices(UINT count); // at Reset: 1

// ---- Disks ----
// Drives by letter; both calls answer for any path on the drive. GetDiskFreeSpaceExA reports
// freeBytes (also to the caller); GetDiskFreeSpaceA reports 8 sectors of 512 bytes a cluster
// and the free clusters, capped at 2 GB as Windows does. At Reset: C: with 5,000,000,000 bytes.
void SetDiskFreeBytes(char drive, ULONGLONG freeBytes);
// What GetDiskFreeSpaceA reports for the drive instead.
void SetDiskClusters(char drive, DWORD sectorsPerCluster, DWORD bytesPerSector, DWORD freeClusters,
                     DWORD totalClusters);
// The call fails on that drive with the error (0: answers again).
void FailDiskFreeSpaceEx(char drive, DWORD error);
void FailDiskFreeSpace(char drive, DWORD error);

// ---- Display ----
// What ChangeDisplaySettingsA with CDS_TEST answers for a mode; at Reset 1024 x 768 at 32 and
// at 16 bits answer DISP_CHANGE_SUCCESSFUL and every other mode DISP_CHANGE_BADMODE.
void ScriptDisplayModeAnswer(DWORD width, DWORD height, DWORD bitsPerPixel, LONG answer);
struct DisplayTest {
    DEVMODEA mode; // the record as passed
    DWORD flags;
};
const std::vector<DisplayTest> &DisplayTests();

// ---- System directory ----
// What GetSystemDirectoryA writes (at Reset C:\WINDOWS\System32); with fail on it answers 0.
void SetSystemDirectory(const std::string &path);
void FailSystemDirectory(bool on);

// ---- Heap ----
// The allocation that many HeapAlloc calls from now (0: the next) returns null, once.
void FailHeapAllocationAfter(int allocations);

} // namespace sim
