// The simulated processor: the power service's records, process and thread priorities, and
// the performance and time-stamp counters on virtual time.
//
// Leaves out: processes and threads other than the current ones; power information other than
// ProcessorInformation; counters that run by themselves (they move with virtual time, with their
// own reads, and with the preemptions a test scripts).
#include "platform/machine.h"
#include "platform/sim/internal.h"

#include <cstring>
#include <deque>

namespace sim {
namespace {

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
const LONG kStatusSuccess = 0;
const LONG kStatusInvalidParameter = static_cast<LONG>(0xC000000D);
const ULONGLONG kMicrosecondsPerMs = 1000;
const ULONGLONG kMicrosecondsPerSecond = 1000000;
const ULONGLONG kMsPerSecond = 1000;

int processors;
ULONG processorMaxMhz;
bool powerScripted;
LONG powerStatus;

DWORD priorityClass;
int threadPriority;
bool getClassFails, getThreadFails, setClassFails, setThreadFails;

LONGLONG frequency;
LONGLONG countsPerRead;
ULONGLONG countsFromReads; // how far reads have moved the counter beyond virtual time
int counterReads;
// Time the thread spent off the processor: both counters run on through it.
ULONGLONG preemptedMs;
std::vector<std::pair<int, DWORD>> preemptions; // before which read, for how long

bool hasTimeStampCounter;
ULONGLONG processorMhz;
bool tscScripted;
std::deque<ULONGLONG> tscScript;
std::vector<TimeStampRead> tscReads;

// The counter's value: virtual milliseconds and the counts reads added.
ULONGLONG Elapsed() {
    return Now() + preemptedMs;
}

ULONGLONG Counts() {
    unsigned __int128 fromTime =
        static_cast<unsigned __int128>(Elapsed()) * frequency / kMsPerSecond;
    return static_cast<ULONGLONG>(fromTime) + countsFromReads;
}

// The time-stamp counter running at processorMhz from time zero.
ULONGLONG Cycles() {
    unsigned __int128 microseconds = static_cast<unsigned __int128>(Elapsed()) * kMicrosecondsPerMs;
    unsigned __int128 cycles = microseconds * processorMhz;
    if (frequency > 0) {
        cycles += static_cast<unsigned __int128>(countsFromReads) * kMicrosecondsPerSecond *
                  processorMhz / static_cast<ULONGLONG>(frequency);
    }
    return static_cast<ULONGLONG>(cycles);
}

bool ValidClass(DWORD value) {
    switch (value) {
    case IDLE_PRIORITY_CLASS:
    case NORMAL_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS:
    case 0x00004000: // BELOW_NORMAL_PRIORITY_CLASS
    case 0x00008000: // ABOVE_NORMAL_PRIORITY_CLASS
        return true;
    default:
        return false;
    }
}

bool ValidThreadPriority(int value) {
    if (value == -15 || value == 15 || (value >= -2 && value <= 2)) {
        return true;
    }
    // The levels between are only for threads of a real-time process.
    return priorityClass == REALTIME_PRIORITY_CLASS && value >= -7 && value <= 6;
}

LONG WINAPI CallNtPowerInformationSim(POWER_INFORMATION_LEVEL level, PVOID input, ULONG inputLength,
                                      PVOID output, ULONG outputLength) {
    LogCall("CallNtPowerInformation", std::to_string(static_cast<int>(level)) + " " +
                                          std::to_string(inputLength) + " " +
                                          std::to_string(outputLength));
    if (powerScripted && powerStatus != kStatusSuccess) {
        return powerStatus;
    }
    if (level != ProcessorInformation || input != nullptr || inputLength != 0) {
        return kStatusInvalidParameter;
    }
    ULONG needed = static_cast<ULONG>(processors * sizeof(PROCESSOR_POWER_INFORMATION));
    if (output == nullptr || outputLength < needed) {
        return kStatusBufferTooSmall;
    }
    auto *records = static_cast<PROCESSOR_POWER_INFORMATION *>(output);
    for (int i = 0; i < processors; ++i) {
        records[i] = PROCESSOR_POWER_INFORMATION{
            static_cast<ULONG>(i), processorMaxMhz, processorMaxMhz, processorMaxMhz, 0, 0};
    }
    return kStatusSuccess;
}

} // namespace

void ResetMachine() {
    processors = 1;
    processorMaxMhz = 2000;
    powerScripted = false;
    powerStatus = kStatusSuccess;
    priorityClass = NORMAL_PRIORITY_CLASS;
    threadPriority = THREAD_PRIORITY_NORMAL;
    getClassFails = getThreadFails = setClassFails = setThreadFails = false;
    frequency = 3579545;
    countsPerRead = 36;
    countsFromReads = 0;
    counterReads = 0;
    preemptedMs = 0;
    preemptions.clear();
    hasTimeStampCounter = true;
    processorMhz = 2000;
    tscScripted = false;
    tscScript.clear();
    tscReads.clear();
    DefineLibrary("powrprof.dll", false);
    DefineEntryPoint(
        "powrprof.dll", "CallNtPowerInformation",
        reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CallNtPowerInformationSim)));
}

void SetProcessors(int count, ULONG maxMhz) {
    processors = count;
    processorMaxMhz = maxMhz;
}

void ScriptPowerStatus(LONG status) {
    powerScripted = true;
    powerStatus = status;
}

DWORD ProcessPriorityClass() {
    return priorityClass;
}
int ThreadPriority() {
    return threadPriority;
}
void FailGetPriorityClass(bool on) {
    getClassFails = on;
}
void FailGetThreadPriority(bool on) {
    getThreadFails = on;
}
void FailSetPriorityClass(bool on) {
    setClassFails = on;
}
void FailSetThreadPriority(bool on) {
    setThreadFails = on;
}

void SetPerformanceCounter(LONGLONG counts, LONGLONG perRead) {
    if (counts < 0 || perRead < 1) {
        Fault("a performance counter that runs backwards or stands still");
        return;
    }
    frequency = counts;
    countsPerRead = perRead;
}

int PerformanceCounterReads() {
    return counterReads;
}

void PreemptBeforeCounterRead(int read, DWORD ms) {
    preemptions.push_back({read, ms});
}

void SetTimeStampCounter(bool present, ULONGLONG mhz) {
    hasTimeStampCounter = present;
    processorMhz = mhz;
}

void ScriptTimeStampReadings(const std::vector<ULONGLONG> &readings) {
    tscScripted = true;
    tscScript.assign(readings.begin(), readings.end());
}

const std::vector<TimeStampRead> &TimeStampReads() {
    return tscReads;
}

} // namespace sim

using namespace sim;

HANDLE WINAPI GetCurrentProcess(void) {
    return kCurrentProcess;
}
HANDLE WINAPI GetCurrentThread(void) {
    return kCurrentThread;
}

DWORD WINAPI GetPriorityClass(HANDLE process) {
    LogCall("GetPriorityClass");
    if (process != kCurrentProcess) {
        Fault("GetPriorityClass on a process other than the current one");
    }
    if (getClassFails) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return priorityClass;
}

namespace {

// A priority the program sets on itself: the call logged, any other process or thread a fault,
// then a scripted refusal, a value the system does not take, or the value kept.
template <typename Value>
BOOL SetOwnPriority(const char *call, const std::string &args, bool own, const char *other,
                    bool fails, bool valid, Value value, Value &kept) {
    LogCall(call, args);
    if (!own) {
        Fault(std::string(call) + " on " + other + " other than the current one");
    }
    if (fails) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    kept = value;
    return TRUE;
}

} // namespace

BOOL WINAPI SetPriorityClass(HANDLE process, DWORD value) {
    return SetOwnPriority("SetPriorityClass", Hex(value), process == kCurrentProcess, "a process",
                          setClassFails, ValidClass(value), value, priorityClass);
}

int WINAPI GetThreadPriority(HANDLE thread) {
    LogCall("GetThreadPriority");
    if (thread != kCurrentThread) {
        Fault("GetThreadPriority on a thread other than the current one");
    }
    if (getThreadFails) {
        SetLastError(ERROR_ACCESS_DENIED);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return threadPriority;
}

BOOL WINAPI SetThreadPriority(HANDLE thread, int value) {
    return SetOwnPriority("SetThreadPriority", std::to_string(value), thread == kCurrentThread,
                          "a thread", setThreadFails, ValidThreadPriority(value), value,
                          threadPriority);
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *value) {
    LogCall("QueryPerformanceFrequency");
    value->QuadPart = frequency;
    return frequency != 0 ? TRUE : FALSE;
}

// Not logged: a spin reads it thousands of times. PerformanceCounterReads counts them.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *value) {
    ++counterReads;
    for (const auto &preemption : preemptions) {
        if (preemption.first == counterReads) {
            preemptedMs += preemption.second;
        }
    }
    if (frequency == 0) {
        value->QuadPart = 0;
        return FALSE;
    }
    value->QuadPart = static_cast<LONGLONG>(Counts());
    countsFromReads += static_cast<ULONGLONG>(countsPerRead);
    return TRUE;
}

bool HasTimeStampCounter() {
    return hasTimeStampCounter;
}

void ReadTimeStampCounter(DWORD *high, DWORD *low) {
    LogCall("ReadTimeStampCounter");
    ULONGLONG value = 0;
    if (!hasTimeStampCounter) {
        Fault("rdtsc on a processor without a time-stamp counter");
    } else if (tscScripted) {
        if (tscScript.empty()) {
            Fault("the time-stamp counter was read more often than the test scripted");
        } else {
            value = tscScript.front();
            tscScript.pop_front();
        }
    } else {
        value = Cycles();
    }
    tscReads.push_back({value, priorityClass, threadPriority});
    *high = static_cast<DWORD>(value >> 32);
    *low = static_cast<DWORD>(value);
}
