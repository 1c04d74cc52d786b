// The processor line from any clocks: time-stamp and performance-counter rates, preemptions
// anywhere in the measurements, the power service answering or not, priorities that cannot be
// read or set. Whatever happens, the priorities come back and the figure is never above the
// processor's real clock.
#include "sysprobe/clock.h"

#include "fuzz_machine.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    sim::Reset();
    const DWORD classAtStart = Pick<DWORD>(in, {NORMAL_PRIORITY_CLASS, HIGH_PRIORITY_CLASS,
                                                IDLE_PRIORITY_CLASS}) == HIGH_PRIORITY_CLASS
                                   ? HIGH_PRIORITY_CLASS
                                   : NORMAL_PRIORITY_CLASS;
    SetPriorityClass(GetCurrentProcess(), classAtStart);

    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        sim::RemoveLibrary("powrprof.dll");
        break;
    case 1:
        sim::RemoveEntryPoint("powrprof.dll", "CallNtPowerInformation");
        break;
    case 2:
        sim::SetProcessors(in.ConsumeIntegralInRange<int>(1, 64), in.ConsumeIntegral<ULONG>());
        break;
    default:
        sim::ScriptPowerStatus(in.ConsumeIntegral<LONG>());
        break;
    }
    sim::FailGetPriorityClass(in.ConsumeIntegralInRange<int>(0, 7) == 0);
    sim::FailGetThreadPriority(in.ConsumeIntegralInRange<int>(0, 7) == 0);
    sim::FailSetPriorityClass(in.ConsumeIntegralInRange<int>(0, 7) == 0);
    sim::FailSetThreadPriority(in.ConsumeIntegralInRange<int>(0, 7) == 0);

    const ULONGLONG mhz = in.ConsumeIntegralInRange<ULONGLONG>(1, 1000000);
    sim::SetTimeStampCounter(true, mhz);
    const LONGLONG frequency =
        Pick<LONGLONG>(in, {0, 1000, 1193182, 3579545, 10000000, 14318180, 2596000000}) &
        0x7FFFFFFFFFFFll;
    // At most about a thousand readings a wait, so that an input runs quickly.
    const LONGLONG perRead =
        std::max<LONGLONG>(1, frequency / in.ConsumeIntegralInRange<LONGLONG>(20, 20000));
    sim::SetPerformanceCounter(frequency, perRead);
    int preemptions = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < preemptions; ++i) {
        int read = in.ConsumeIntegralInRange<int>(1, 3200);
        DWORD ms = in.ConsumeIntegralInRange<DWORD>(0, 200);
        sim::PreemptBeforeCounterRead(read, ms);
        if (std::getenv("FUZZ_VERBOSE") != nullptr) {
            std::fprintf(stderr, "preempt before read %d for %u ms\n", read, ms);
        }
    }

    int measured = MeasureProcessorMhz();
    if (std::getenv("FUZZ_VERBOSE") != nullptr) {
        std::fprintf(stderr, "mhz %llu frequency %lld per read %lld measured %d reads %d\n",
                     static_cast<unsigned long long>(mhz), static_cast<long long>(frequency),
                     static_cast<long long>(perRead), measured, sim::PerformanceCounterReads());
    }

    bool measuredItself = !sim::TimeStampReads().empty(); // not the power service's answer
    if (measuredItself && frequency >= 1000) {
        REQUIRE(measured >= 0);
        REQUIRE(static_cast<ULONGLONG>(measured) <= mhz);
    }
    REQUIRE(sim::ProcessPriorityClass() == classAtStart);
    REQUIRE(sim::ThreadPriority() == THREAD_PRIORITY_NORMAL);
    REQUIRE(sim::Sleeps().empty() || sim::Sleeps() == (std::vector<DWORD>{50, 50}));
    RequireClean();
    return 0;
}
