// The processor clock line: the power service's rated clock, or a measurement of our own.
#include "sysprobe/clock.h"

#include "platform/machine.h"

namespace {

// The power service's entry point, looked up at run time: systems before 2000 lack it.
typedef LONG(WINAPI *CallNtPowerInformationFunction)(POWER_INFORMATION_LEVEL level, PVOID input,
                                                     ULONG inputLength, PVOID output,
                                                     ULONG outputLength);

const char kPowerLibrary[] = "Powrprof";
const char kPowerEntryPoint[] = "CallNtPowerInformation";
const LONG kPowerSuccess = 0;

const int kMeasurements = 3;
const DWORD kPauseMilliseconds = 50;
const DWORD kPassCount = 1;
const DWORD kWaitMs = 50;
const int kMeasureThreadPriority = THREAD_PRIORITY_TIME_CRITICAL;
const DWORD kMeasurePriorityClass = REALTIME_PRIORITY_CLASS;

const LONGLONG kMsPerSecond = 1000;
const LONGLONG kMicrosecondsPerMs = 1000;
const int kHalfShift = 32;

// The preparation both waits share: the counts that ms milliseconds cover and the start
// reading. False where there is no performance counter.
bool StartSpin(DWORD ms, LONGLONG *target, LARGE_INTEGER *start) {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency)) {
        return false;
    }
    // Divided first, so 3,579,545 Hz gives 3,579 counts a millisecond.
    LONGLONG countsPerMs = frequency.QuadPart / kMsPerSecond;
    *target = static_cast<LONGLONG>(static_cast<ULONGLONG>(countsPerMs) * ms);
    QueryPerformanceCounter(start);
    return true;
}

LONGLONG ElapsedSince(const LARGE_INTEGER &start) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<LONGLONG>(static_cast<ULONGLONG>(now.QuadPart) -
                                 static_cast<ULONGLONG>(start.QuadPart));
}

ULONGLONG ReadCycles() {
    DWORD high, low;
    ReadTimeStampCounter(&high, &low);
    return (static_cast<ULONGLONG>(high) << kHalfShift) | low;
}

// The performance counter, or 0 where there is none.
LONGLONG ReadCounter() {
    LARGE_INTEGER now;
    now.QuadPart = 0;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

const double kHertzPerMhz = 1000000.0;
const double kIntLimit = 2147483648.0; // 2^31

// cycles over the time that counts of a counter running at frequency cover, in MHz, truncated
// toward zero and held within an int.
int CyclesPerMicrosecond(LONGLONG cycles, LONGLONG counts, LONGLONG frequency) {
    double mhz = static_cast<double>(cycles) * static_cast<double>(frequency) /
                 (static_cast<double>(counts) * kHertzPerMhz);
    if (mhz >= kIntLimit) {
        return 0x7FFFFFFF;
    }
    if (mhz <= -kIntLimit) {
        return -0x7FFFFFFF - 1;
    }
    return static_cast<int>(mhz);
}

} // namespace

void SpinWaitMs(DWORD ms) {
    LONGLONG target;
    LARGE_INTEGER start;
    if (!StartSpin(ms, &target, &start)) {
        return;
    }
    while (ElapsedSince(start) < target) {
    }
}

void SpinWaitBaseline(DWORD ms) {
    LONGLONG target;
    LARGE_INTEGER start;
    if (!StartSpin(ms, &target, &start)) {
        return;
    }
    // The wait's preparation and one read of the counter, without the wait: the loop ends at
    // once unless the elapsed count happens to equal the target, which costs one more read.
    while (ElapsedSince(start) == target) {
    }
}

ULONGLONG CountCycles(WaitCallback wait, DWORD ms, LONGLONG *counts) {
    // The counter's span holds the cycles' span, preemptions included: a preemption between a
    // counter reading and a cycle reading can make the figure low, never high.
    LONGLONG start = ReadCounter();
    ULONGLONG earlier = ReadCycles();
    wait(ms);
    ULONGLONG later = ReadCycles();
    LONGLONG end = ReadCounter();
    *counts = static_cast<LONGLONG>(static_cast<ULONGLONG>(end) - static_cast<ULONGLONG>(start));
    return later - earlier;
}

int MeasureTscMhz(DWORD count, DWORD ms, int threadPriority, DWORD priorityClass) {
    // Without a time-stamp counter rdtsc would fault: no measurement, like a zero length.
    if (count == 0 || ms == 0 || !HasTimeStampCounter()) {
        return 0;
    }

    HANDLE process = GetCurrentProcess();
    DWORD savedClass = 0;
    if (priorityClass != 0) {
        savedClass = GetPriorityClass(process);
        if (savedClass == 0) {
            priorityClass = 0; // unknown: neither changed nor restored
        } else {
            SetPriorityClass(process, priorityClass);
        }
    }
    HANDLE thread = GetCurrentThread();
    int savedPriority = THREAD_PRIORITY_ERROR_RETURN;
    if (threadPriority != THREAD_PRIORITY_ERROR_RETURN) {
        savedPriority = GetThreadPriority(thread);
        if (savedPriority == THREAD_PRIORITY_ERROR_RETURN) {
            threadPriority = THREAD_PRIORITY_ERROR_RETURN;
        } else {
            SetThreadPriority(thread, threadPriority);
        }
    }

    ULONGLONG waitTotal = 0;
    ULONGLONG baselineTotal = 0;
    ULONGLONG waitCounts = 0;
    for (DWORD pass = 0; pass < count; ++pass) {
        LONGLONG counts;
        waitTotal += CountCycles(SpinWaitMs, ms, &counts);
        waitCounts += static_cast<ULONGLONG>(counts);
        baselineTotal += CountCycles(SpinWaitBaseline, ms, &counts);
    }

    if (threadPriority != THREAD_PRIORITY_ERROR_RETURN) {
        SetThreadPriority(thread, savedPriority);
    }
    if (priorityClass != 0) {
        SetPriorityClass(process, savedClass);
    }

    // The wait ends at the first reading at or past its target, and a preemption can come just
    // before that reading: its cycles are divided by the time that really passed over the same
    // span, which holds the preparation too, so nothing is subtracted. (Subtracting the
    // baseline's span as well would let a preemption there shrink the divisor and read high.)
    LONGLONG counts = static_cast<LONGLONG>(waitCounts);
    LARGE_INTEGER frequency;
    if (counts > 0 && QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
        return CyclesPerMicrosecond(static_cast<LONGLONG>(waitTotal), counts, frequency.QuadPart);
    }
    // No counter to tell the time by: the nominal length, less the preparation's cycles.
    LONGLONG cycles = static_cast<LONGLONG>(waitTotal - baselineTotal);
    cycles /= static_cast<LONGLONG>(count);
    cycles /= static_cast<LONGLONG>(ms);
    cycles /= kMicrosecondsPerMs;
    return static_cast<int>(static_cast<DWORD>(static_cast<ULONGLONG>(cycles)));
}

int MeasureProcessorMhz() {
    HMODULE library = LoadLibraryA(kPowerLibrary);
    if (library != nullptr) {
        CallNtPowerInformationFunction callPower = reinterpret_cast<CallNtPowerInformationFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, kPowerEntryPoint)));
        if (callPower != nullptr) {
            // Room for one record: where the system wants one per processor it fails.
            PROCESSOR_POWER_INFORMATION record = {};
            LONG status = callPower(ProcessorInformation, nullptr, 0, &record, sizeof record);
            if (status == kPowerSuccess) {
                FreeLibrary(library);
                return static_cast<int>(record.MaxMhz);
            }
        }
        FreeLibrary(library);
    }

    // The signed 32-bit sum, kept unsigned so that it wraps instead of overflowing.
    DWORD sum = 0;
    for (int i = 0; i < kMeasurements; ++i) {
        if (i > 0) {
            Sleep(kPauseMilliseconds);
        }
        sum += static_cast<DWORD>(
            MeasureTscMhz(kPassCount, kWaitMs, kMeasureThreadPriority, kMeasurePriorityClass));
    }
    return static_cast<int>(sum) / kMeasurements;
}
