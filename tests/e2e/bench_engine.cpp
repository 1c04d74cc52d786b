// The removal engine alone under Wine, for bench_purger.py: times one UninstallProduct call, or
// one child command, with the performance counter, and prints the result as one JSON line.
//
//   bench_engine.exe engine ROW       removes the row; prints its count and the seconds taken
//   bench_engine.exe pause MS N       times N pauses of MS milliseconds; prints the mean
//   bench_engine.exe command LINE...  runs the command line to its end; prints the seconds taken
#include "purger/catalogue.h"
#include "purger/engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double Seconds(const LARGE_INTEGER &from, const LARGE_INTEGER &to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / frequency.QuadPart;
}

int TimeEngine(int row) {
    LoadProductCatalogue();
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    int count = UninstallProduct(row);
    QueryPerformanceCounter(&end);
    std::printf("{\"count\": %d, \"seconds\": %.6f}\n", count, Seconds(start, end));
    return 0;
}

int TimePauses(DWORD milliseconds, int times) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < times; ++i) {
        Sleep(milliseconds);
    }
    QueryPerformanceCounter(&end);
    std::printf("{\"mean_seconds\": %.6f}\n", Seconds(start, end) / times);
    return 0;
}

int TimeCommand(int argc, char **argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        line += (i ? " " : "") + std::string(argv[i]);
    }
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::printf("{\"error\": %lu}\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    QueryPerformanceCounter(&end);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("{\"exit_code\": %lu, \"seconds\": %.6f}\n", code, Seconds(start, end));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "engine") == 0) {
        return TimeEngine(std::atoi(argv[2]));
    }
    if (argc == 4 && std::strcmp(argv[1], "pause") == 0) {
        return TimePauses(static_cast<DWORD>(std::atoi(argv[2])), std::atoi(argv[3]));
    }
    if (argc >= 3 && std::strcmp(argv[1], "command") == 0) {
        return TimeCommand(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "usage: bench_engine.exe engine ROW | pause MS N | command LINE...\n");
    return 2;
}
