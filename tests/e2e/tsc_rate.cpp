// The host's time-stamp-counter rate in MHz, measured natively against the monotonic clock: the
// truth that the probe's processor line is checked against. Usage: tsc_rate [MILLISECONDS]
#include <x86intrin.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char **argv) {
    long ms = argc > 1 ? std::atol(argv[1]) : 1000;
    timespec start, end, pause = {ms / 1000, (ms % 1000) * 1000000};
    clock_gettime(CLOCK_MONOTONIC_RAW, &start);
    unsigned long long before = __rdtsc();
    nanosleep(&pause, nullptr); // the counter runs at a constant rate, asleep or not
    unsigned long long after = __rdtsc();
    clock_gettime(CLOCK_MONOTONIC_RAW, &end);
    double microseconds = (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
    std::printf("%.3f\n", (after - before) / microseconds);
    return 0;
}
