// The processor clock line over the simulated power service, priorities and counters.
#include "sysprobe/clock.h"

#include "sim_test.h"

namespace {

const LONG kStatusUnsuccessful = static_cast<LONG>(0xC0000001);
const DWORD kPriorityClassAtStart = HIGH_PRIORITY_CLASS;

// The four time-stamp readings of one pass: around the wait, then around the baseline.
std::vector<ULONGLONG> Pass(ULONGLONG waitCycles, ULONGLONG baselineCycles) {
    const ULONGLONG start = 0x123456789ull;
    return {start, start + waitCycles, start + 2 * waitCycles,
            start + 2 * waitCycles + baselineCycles};
}

std::vector<ULONGLONG> Joined(const std::vector<std::vector<ULONGLONG>> &passes) {
    std::vector<ULONGLONG> all;
    for (const auto &pass : passes) {
        all.insert(all.end(), pass.begin(), pass.end());
    }
    return all;
}

// A performance counter of one count a microsecond that moves one count a read. A wait of
// ms then spans ms x 1000 + 2 counts from the reading before it to the one after it: its
// target, its start reading and the one after the cycles.
void UseMicrosecondCounter() {
    sim::SetPerformanceCounter(1000000, 1);
}
const ULONGLONG kWaitMicroseconds = 50002; // for 50 ms

// One measurement of 50 ms over that counter that comes out at exactly mhz.
std::vector<ULONGLONG> MeasurementOf(int mhz) {
    return Pass(static_cast<ULONGLONG>(mhz) * kWaitMicroseconds, 0);
}

// One measurement of 50 ms without a performance counter that comes out at exactly mhz,
// positive or negative: the baseline's cycles are subtracted, the rest divided by 50,000.
std::vector<ULONGLONG> NominalMeasurementOf(int mhz) {
    const ULONGLONG cycles = static_cast<ULONGLONG>(mhz < 0 ? -mhz : mhz) * 50000;
    return mhz < 0 ? Pass(0, cycles) : Pass(cycles, 0);
}

class ClockTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        UseMicrosecondCounter();
        // A class other than the default, so that restoring it is seen.
        SetPriorityClass(GetCurrentProcess(), kPriorityClassAtStart);
        sim::ClearCalls();
    }
    std::vector<std::string> PriorityCalls() {
        return sim::CallSequence(
            {"GetPriorityClass", "SetPriorityClass", "GetThreadPriority", "SetThreadPriority"});
    }
};

TEST_F(ClockTest, ThePowerServiceAnswerIsTheResultWithNoMeasurement) {
    sim::SetProcessors(1, 800);
    EXPECT_EQ(MeasureProcessorMhz(), 800);
    EXPECT_EQ(
        sim::CallSequence(
            {"LoadLibraryA", "GetProcAddress", "CallNtPowerInformation", "FreeLibrary"}),
        (std::vector<std::string>{"LoadLibraryA \"Powrprof\"",
                                  "GetProcAddress powrprof.dll \"CallNtPowerInformation\"",
                                  "CallNtPowerInformation 11 0 24", "FreeLibrary powrprof.dll"}));
    EXPECT_EQ(PriorityCalls(), std::vector<std::string>());
    EXPECT_TRUE(sim::Sleeps().empty());
    EXPECT_TRUE(sim::TimeStampReads().empty());
}

TEST_F(ClockTest, WithoutAnAnswerTheClockIsMeasuredAndTheLibraryFreedFirst) {
    struct {
        const char *name;
        void (*machine)();
        int loads;
    } cases[] = {
        {"failure status", [] { sim::ScriptPowerStatus(kStatusUnsuccessful); }, 1},
        {"several processors, one record", [] { sim::SetProcessors(4, 800); }, 1},
        {"no library", [] { sim::RemoveLibrary("powrprof.dll"); }, 0},
        {"no entry point", [] { sim::RemoveEntryPoint("powrprof.dll", "CallNtPowerInformation"); },
         1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        UseMicrosecondCounter();
        c.machine();
        sim::ScriptTimeStampReadings(
            Joined({MeasurementOf(1500), MeasurementOf(1500), MeasurementOf(1500)}));
        EXPECT_EQ(MeasureProcessorMhz(), 1500);
        EXPECT_EQ(sim::LibraryLoads("powrprof.dll"), c.loads);
        EXPECT_EQ(sim::LibraryFrees("powrprof.dll"), c.loads);
        std::vector<std::string> order = sim::CallSequence({"FreeLibrary", "GetPriorityClass"});
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.front(), c.loads == 1 ? "FreeLibrary powrprof.dll" : "GetPriorityClass");
        EXPECT_EQ(sim::Sleeps(), (std::vector<DWORD>{50, 50}));
    }
}

TEST_F(ClockTest, ThreeMeasurementsArePausedBetweenAtTheStartingPriorities) {
    sim::SetProcessors(2, 800);
    sim::ScriptTimeStampReadings(Joined({MeasurementOf(10), MeasurementOf(10), MeasurementOf(10)}));
    MeasureProcessorMhz();
    std::vector<std::string> raised = {"SetPriorityClass 0x100", "SetThreadPriority 15",
                                       "SetThreadPriority 0", "SetPriorityClass 0x80"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            expected.push_back("Sleep 50");
        }
        expected.insert(expected.end(), raised.begin(), raised.end());
    }
    EXPECT_EQ(sim::CallSequence({"SetPriorityClass", "SetThreadPriority", "Sleep"}), expected);
}

TEST_F(ClockTest, TheAverageIsASignedSumDividedByThreeTowardZero) {
    struct {
        int m1, m2, m3, expected;
    } cases[] = {
        {99, 100, 100, 99}, {100, 100, 101, 100}, {1500, 1500, 1500, 1500},
        {-1, -1, 0, 0},     {-2, -2, -1, -1},     {0, 0, 0, 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.m1) + " " + std::to_string(c.m2) + " " +
                     std::to_string(c.m3));
        sim::Reset();
        sim::SetPerformanceCounter(0, 1);
        sim::RemoveLibrary("powrprof.dll");
        sim::ScriptTimeStampReadings(Joined(
            {NominalMeasurementOf(c.m1), NominalMeasurementOf(c.m2), NominalMeasurementOf(c.m3)}));
        EXPECT_EQ(MeasureProcessorMhz(), c.expected);
    }
}

TEST_F(ClockTest, TheWaitsCyclesAreDividedByTheTimeThatReallyPassedTowardZero) {
    const ULONGLONG us = kWaitMicroseconds;
    struct {
        const char *name;
        DWORD count;
        std::vector<ULONGLONG> readings;
        int expected;
    } cases[] = {
        {"exactly 2,000 MHz: the baseline's span counts for nothing", 1, Pass(2000 * us, 4001),
         2000},
        {"one cycle short", 1, Pass(2000 * us - 1, 0), 1999},
        {"two passes: their cycles over their time", 2,
         Joined({Pass(1000 * us, 7), Pass(3000 * us, 9)}), 2000},
        {"no cycles", 1, Pass(0, 5), 0},
        {"too fast to show: the largest int", 1, Pass(1ull << 62, 0), 0x7FFFFFFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        UseMicrosecondCounter();
        sim::ScriptTimeStampReadings(c.readings);
        EXPECT_EQ(
            MeasureTscMhz(c.count, 50, THREAD_PRIORITY_TIME_CRITICAL, REALTIME_PRIORITY_CLASS),
            c.expected);
        ASSERT_EQ(sim::TimeStampReads().size(), c.readings.size());
        for (const sim::TimeStampRead &read : sim::TimeStampReads()) {
            EXPECT_EQ(read.priorityClass, static_cast<DWORD>(REALTIME_PRIORITY_CLASS));
            EXPECT_EQ(read.threadPriority, THREAD_PRIORITY_TIME_CRITICAL);
        }
    }
}

TEST_F(ClockTest, WithoutAPerformanceCounterCyclesAreDividedByCountThenMsThenAThousand) {
    struct {
        const char *name;
        DWORD count, ms;
        std::vector<ULONGLONG> readings;
        int expected;
    } cases[] = {
        {"149,999,999 cycles in 50 ms", 1, 50, Pass(150004000, 4001), 2999},
        {"exactly 3,000 MHz", 1, 50, Pass(150004000, 4000), 3000},
        {"two passes summed", 2, 50, Joined({Pass(100000000, 0), Pass(100000000, 0)}), 2000},
        {"10 ms", 1, 10, Pass(25000000, 0), 2500},
        {"baseline above the wait truncates to 0", 1, 50, Pass(0, 49999), 0},
        {"baseline above the wait by a whole MHz", 1, 50, Pass(0, 50000), -1},
        {"low 32 bits of the quotient", 1, 50, Pass((0x100000000ull + 5) * 50000, 0), 5},
        {"low 32 bits read as signed", 1, 50, Pass(0xFFFFFFFFull * 50000, 0), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::SetPerformanceCounter(0, 1);
        sim::ScriptTimeStampReadings(c.readings);
        EXPECT_EQ(
            MeasureTscMhz(c.count, c.ms, THREAD_PRIORITY_TIME_CRITICAL, REALTIME_PRIORITY_CLASS),
            c.expected);
    }
}

TEST_F(ClockTest, APreemptionIsNotCountedAsSpeed) {
    // At the reset counter (3,579,545 Hz, 36 counts a read) one measurement reads the counter
    // 4,978 times: before the wait, its start, 4,971 spins, after it; then four around the
    // baseline.
    struct {
        const char *name;
        int read;
        DWORD ms;
    } cases[] = {
        {"near the end of the first wait", 4500, 10},
        {"near the end of the second wait", 4978 + 4900, 40},
        {"at the last spin of the third wait", 2 * 4978 + 4973, 25},
        {"in the first baseline", 4976, 5},
        {"at the end of the first baseline", 4978, 45},
        {"before the first wait starts", 1, 20},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::RemoveLibrary("powrprof.dll");
        sim::SetTimeStampCounter(true, 2000);
        sim::PreemptBeforeCounterRead(c.read, c.ms);
        int measured = MeasureProcessorMhz();
        EXPECT_LE(measured, 2000);
        EXPECT_GE(measured, 1990);
    }
}

TEST_F(ClockTest, NoPassOrNoLengthOrNoTimeStampCounterMeasuresNothing) {
    struct {
        const char *name;
        DWORD count, ms;
        bool counter;
    } cases[] = {{"count 0", 0, 50, true}, {"ms 0", 1, 0, true}, {"no counter", 1, 50, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::SetTimeStampCounter(c.counter, 2000);
        EXPECT_EQ(
            MeasureTscMhz(c.count, c.ms, THREAD_PRIORITY_TIME_CRITICAL, REALTIME_PRIORITY_CLASS),
            0);
        EXPECT_EQ(PriorityCalls(), std::vector<std::string>());
        EXPECT_TRUE(sim::TimeStampReads().empty());
        EXPECT_EQ(sim::CountCalls("QueryPerformanceFrequency"), 0);
    }
}

TEST_F(ClockTest, WithoutATimeStampCounterTheLineShowsZero) {
    sim::RemoveLibrary("powrprof.dll");
    sim::SetTimeStampCounter(false, 0);
    EXPECT_EQ(MeasureProcessorMhz(), 0);
    EXPECT_EQ(sim::CountCalls("ReadTimeStampCounter"), 0);
}

TEST_F(ClockTest, PrioritiesAreRaisedClassFirstAndRestoredInReverse) {
    struct {
        const char *name;
        void (*machine)();
        std::vector<std::string> calls;
        DWORD classDuring;
        int threadDuring;
    } cases[] = {
        {"both known",
         [] {},
         {"GetPriorityClass", "SetPriorityClass 0x100", "GetThreadPriority", "SetThreadPriority 15",
          "SetThreadPriority 0", "SetPriorityClass 0x80"},
         REALTIME_PRIORITY_CLASS,
         15},
        {"class unknown",
         [] { sim::FailGetPriorityClass(true); },
         {"GetPriorityClass", "GetThreadPriority", "SetThreadPriority 15", "SetThreadPriority 0"},
         kPriorityClassAtStart,
         15},
        {"thread priority unknown",
         [] { sim::FailGetThreadPriority(true); },
         {"GetPriorityClass", "SetPriorityClass 0x100", "GetThreadPriority",
          "SetPriorityClass 0x80"},
         REALTIME_PRIORITY_CLASS,
         0},
        {"raising fails: restored all the same",
         [] {
             sim::FailSetPriorityClass(true);
             sim::FailSetThreadPriority(true);
         },
         {"GetPriorityClass", "SetPriorityClass 0x100", "GetThreadPriority", "SetThreadPriority 15",
          "SetThreadPriority 0", "SetPriorityClass 0x80"},
         kPriorityClassAtStart,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        UseMicrosecondCounter();
        SetPriorityClass(GetCurrentProcess(), kPriorityClassAtStart);
        sim::ClearCalls();
        c.machine();
        sim::ScriptTimeStampReadings(MeasurementOf(2000));
        EXPECT_EQ(MeasureTscMhz(1, 50, THREAD_PRIORITY_TIME_CRITICAL, REALTIME_PRIORITY_CLASS),
                  2000);
        EXPECT_EQ(PriorityCalls(), c.calls);
        for (const sim::TimeStampRead &read : sim::TimeStampReads()) {
            EXPECT_EQ(read.priorityClass, c.classDuring);
            EXPECT_EQ(read.threadPriority, c.threadDuring);
        }
        EXPECT_EQ(sim::ProcessPriorityClass(), kPriorityClassAtStart);
        EXPECT_EQ(sim::ThreadPriority(), THREAD_PRIORITY_NORMAL);
    }
}

TEST_F(ClockTest, LeftPrioritiesAreNotTouched) {
    sim::ScriptTimeStampReadings(MeasurementOf(2000));
    EXPECT_EQ(MeasureTscMhz(1, 50, THREAD_PRIORITY_ERROR_RETURN, 0), 2000);
    EXPECT_EQ(PriorityCalls(), std::vector<std::string>());
}

TEST_F(ClockTest, CountCyclesIsTheDifferenceAroundTheCallbackModulo64Bits) {
    // The probe's wait callbacks take the milliseconds alone, as its two spins are defined, so
    // what this one sees reaches the test through statics.
    static DWORD given;
    static size_t readsBefore;
    static int counterReadsBefore;
    struct {
        ULONGLONG earlier, later, expected;
    } cases[] = {{1000, 151000, 150000},
                 {0xFFFFFFFFFFFFFFF0ull, 0x10, 0x20},
                 {0x00000001FFFFFFFFull, 0x0000000200000000ull, 1},
                 {5, 5, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.earlier);
        sim::Reset();
        UseMicrosecondCounter();
        sim::ScriptTimeStampReadings({c.earlier, c.later});
        given = 0;
        readsBefore = 0;
        LONGLONG counts = -1;
        EXPECT_EQ(CountCycles(
                      [](DWORD ms) {
                          given = ms;
                          readsBefore = sim::TimeStampReads().size();
                          counterReadsBefore = sim::PerformanceCounterReads();
                          LARGE_INTEGER now;
                          QueryPerformanceCounter(&now); // the callback's own reading
                      },
                      7, &counts),
                  c.expected);
        EXPECT_EQ(given, 7u);
        EXPECT_EQ(readsBefore, 1u) << "the callback runs between the two readings";
        EXPECT_EQ(counterReadsBefore, 1) << "the counter is read around the cycles";
        EXPECT_EQ(counts, 2) << "the span from the first counter reading to the last";
    }
}

TEST_F(ClockTest, TheWaitCoversTheTargetOfFrequencyOverAThousandTimesMs) {
    struct {
        LONGLONG frequency;
        DWORD ms;
        int target;
    } cases[] = {
        {3579545, 50, 178950}, {10000000, 1, 10000}, {1000, 50, 50}, {1999, 3, 3}, {999, 50, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.frequency);
        sim::Reset();
        sim::SetPerformanceCounter(c.frequency, 1);
        SpinWaitMs(c.ms);
        // The start reading, then one a count until the target is reached (at least one).
        EXPECT_EQ(sim::PerformanceCounterReads(), 1 + (c.target == 0 ? 1 : c.target));
    }
}

TEST_F(ClockTest, TheBaselineReadsTwiceUnlessItLandsExactlyOnTheTarget) {
    struct {
        LONGLONG frequency, countsPerRead;
        DWORD ms;
        int reads;
    } cases[] = {{3579545, 36, 50, 2}, {1000, 1, 1, 3}, {1000, 2, 1, 2}, {2000, 1, 1, 2}};
    for (auto c : cases) {
        SCOPED_TRACE(c.frequency);
        sim::Reset();
        sim::SetPerformanceCounter(c.frequency, c.countsPerRead);
        SpinWaitBaseline(c.ms);
        EXPECT_EQ(sim::PerformanceCounterReads(), c.reads);
    }
}

TEST_F(ClockTest, WithoutAPerformanceCounterBothWaitsReturnAtOnce) {
    sim::SetPerformanceCounter(0, 1);
    SpinWaitMs(50);
    SpinWaitBaseline(50);
    EXPECT_EQ(sim::PerformanceCounterReads(), 0);
    EXPECT_EQ(sim::CountCalls("QueryPerformanceFrequency"), 2);
    // The measurement then divides whatever the two counts differ by.
    sim::ScriptTimeStampReadings(Pass(49999, 0));
    EXPECT_EQ(MeasureTscMhz(1, 50, THREAD_PRIORITY_TIME_CRITICAL, REALTIME_PRIORITY_CLASS), 0);
}

TEST_F(ClockTest, ARunningProcessorIsMeasuredCloseToItsClock) {
    struct {
        ULONGLONG mhz;
        LONGLONG frequency, countsPerRead;
    } cases[] = {{2000, 3579545, 36}, {450, 3579545, 1}, {3600, 10000000, 100}};
    for (auto c : cases) {
        SCOPED_TRACE(c.mhz);
        sim::Reset();
        sim::SetProcessors(8, 1);
        sim::SetTimeStampCounter(true, c.mhz);
        sim::SetPerformanceCounter(c.frequency, c.countsPerRead);
        int measured = MeasureProcessorMhz();
        EXPECT_LE(measured, static_cast<int>(c.mhz));
        EXPECT_GE(measured, static_cast<int>(c.mhz * 995 / 1000));
    }
}

} // namespace
