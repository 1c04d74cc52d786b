// The removal engine alone under Wine, for bench_purger.py: times one RemoveTitle call, or
// one child command, with the performance counter, and prints the result as one JSON line.
//
//   bench_engine.exe engine TITLE     removes the title, sleeping through each pause as the engine
//                                     does on its own; prints its count, the seconds taken, and
//                                     the pauses with the seconds spent in them
//   bench_engine.exe window TITLE     the same, each wait spent serving a window as the remover's
//                                     window does
//   bench_engine.exe pause MS N       times N pauses of MS milliseconds; prints the mean
//   bench_engine.exe command LINE...  runs the command line to its end; prints the seconds taken
#include "purger/catalogue.h"
#include "purger/engine.h"
#include "purger/window_wait.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double TickSeconds(LONGLONG ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) / frequency.QuadPart;
}

double Seconds(const LARGE_INTEGER &from, const LARGE_INTEGER &to) {
    return TickSeconds(to.QuadPart - from.QuadPart);
}

// The wait being timed, with its own context, and what its pauses took.
struct Timing {
    WaitProcedure wait;
    void *context;
    int pauses;
    LONGLONG pauseTicks;
};

void SleepThroughPauses(void *, DWORD milliseconds, int) {
    if (milliseconds != 0) {
        Sleep(milliseconds);
    }
}

void TimedWait(void *context, DWORD milliseconds, int removed) {
    Timing &timing = *static_cast<Timing *>(context);
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    timing.wait(timing.context, milliseconds, removed);
    QueryPerformanceCounter(&end);
    if (milliseconds != 0) {
        ++timing.pauses;
        timing.pauseTicks += end.QuadPart - start.QuadPart;
    }
}

int TimeEngine(int title, WaitProcedure wait, void *context) {
    LoadCatalogue();
    Timing timing = {wait, context, 0, 0};
    WhatStayed stayed;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    int count = RemoveTitle(title, TimedWait, &stayed, &timing);
    QueryPerformanceCounter(&end);
    std::printf("{\"count\": %d, \"seconds\": %.6f, \"pauses\": %d, \"pause_seconds\": %.6f, "
                "\"stayed\": %d}\n",
                count, Seconds(start, end), timing.pauses, TickSeconds(timing.pauseTicks),
                static_cast<int>(stayed.reason));
    return 0;
}

// A window on the thread, as the remover has, for the waits to serve.
int TimeEngineServingWindow(int title) {
    HWND window = CreateWindowExA(0, "STATIC", "bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    WindowWait served;
    ServeWhileRemoving(served, window);
    int code = TimeEngine(title, WaitServingWindow, &served);
    DestroyWindow(window);
    return code;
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
        return TimeEngine(std::atoi(argv[2]), SleepThroughPauses, nullptr);
    }
    if (argc == 3 && std::strcmp(argv[1], "window") == 0) {
        return TimeEngineServingWindow(std::atoi(argv[2]));
    }
    if (argc == 4 && std::strcmp(argv[1], "pause") == 0) {
        return TimePauses(static_cast<DWORD>(std::atoi(argv[2])), std::atoi(argv[3]));
    }
    if (argc >= 3 && std::strcmp(argv[1], "command") == 0) {
        return TimeCommand(argc - 2, argv + 2);
    }
    std::fprintf(
        stderr,
        "usage: bench_engine.exe engine TITLE | window TITLE | pause MS N | command LINE...\n");
    return 2;
}
