#!/usr/bin/env python3
"""Benchmark, not a test: the probe's processor line under Wine against the host's time-stamp-
counter rate, and the probe's start-up beside an empty dialog program's, in one prefix and one run.

Each of the runs starts sysprobe.exe while a native helper measures the host's counter rate over
one second; the line's figure is compared with that rate. Wine's power service wants one record
per processor, so on a machine with several the probe measures the clock itself: three 50 ms
spins and two 50 ms pauses. The runs are made twice: on a quiet machine, then with the probe
pinned to one processor beside busy loops pinned to the same one (four by default), which take
the processor from it in the middle of its spins. The start-up is the time from starting the
program to its window being shown (quiet runs), for the probe and for empty_dialog.exe, which
shows the same frame with nothing to fill.

    python3 tests/e2e/bench_clock.py --build build/win32 [--runs 10] [--busy-loops 4] [--cpu N]
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import shared_modules  # noqa: F401 (makes templates importable)
import templates  # noqa: E402
from winehost import WineHost  # noqa: E402

HERE = Path(__file__).resolve().parent
CAPTION = templates.PROBE["title"]
PROCESSOR = templates.report_field("Processeur:")
WAIT_MS = 20000


def start_pinned(host, exe, cpu):
    """Starts a program under Wine pinned to one processor (the affinity passes to its process)."""
    return subprocess.Popen(["taskset", "-c", str(cpu), "wine", str(exe)], env=host.env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def shown(host, ctl, exe, caption, read=None, cpu=None):
    """Starts the program, waits for its window; returns (seconds to the window, text of read)."""
    start = time.monotonic()
    proc = host.start_program(exe) if cpu is None else start_pinned(host, exe, cpu)
    try:
        ctl("wait", caption, WAIT_MS)
        seconds = time.monotonic() - start
        text = ctl("text", read)["text"] if read else None
        ctl("close")
        ctl("gone", WAIT_MS)
        proc.wait(timeout=30)
        return seconds, text
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def measure(host, ctl, helper, probe, runs, cpu=None):
    """The processor line of each run against the host's rate; returns the relative errors and
    the start-up times."""
    errors, times = [], []
    print("run  processor line  host counter  error")
    for run in range(1, runs + 1):
        rate = subprocess.Popen([str(helper), "1000"], stdout=subprocess.PIPE, text=True)
        seconds, line = shown(host, ctl, probe, CAPTION, PROCESSOR, cpu)
        truth = float(rate.communicate()[0])
        error = abs(int(line) - truth) / truth
        errors.append(error)
        times.append(seconds)
        print("%3d  %10s MHz  %8.1f MHz  %5.2f %%" % (run, line, truth, 100 * error))
    return errors, times


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawTextHelpFormatter)
    parser.add_argument("--build", required=True,
                        help="the win32 build folder (sysprobe.exe, empty_dialog.exe, winctl.exe)")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--busy-loops", type=int, default=4,
                        help="busy loops beside the probe in the second series (0: none)")
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)),
                        help="the processor the probe and the busy loops share")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work, WineHost(Path(args.build).resolve()) as host:
        helper = Path(work) / "tsc_rate"
        subprocess.run(["c++", "-O2", "-o", str(helper), str(HERE / "tsc_rate.cpp")], check=True)
        ctl = host.winctl()
        probe, empty = host.exe("sysprobe.exe"), host.exe("empty_dialog.exe")
        shown(host, ctl, probe, CAPTION)  # the first start of a prefix loads more
        shown(host, ctl, empty, "Vide")

        print("quiet machine")
        errors, probe_times = measure(host, ctl, helper, probe, args.runs)
        empty_times = [shown(host, ctl, empty, "Vide")[0] for _ in range(args.runs)]
        print("largest relative error of the processor line: %.2f %%" % (100 * max(errors)))

        if args.busy_loops > 0:
            print("beside %d busy loops on processor %d" % (args.busy_loops, args.cpu))
            loops = [subprocess.Popen(["taskset", "-c", str(args.cpu), "sh", "-c",
                                       "while :; do :; done"]) for _ in range(args.busy_loops)]
            try:
                busy_errors, _ = measure(host, ctl, helper, probe, args.runs, args.cpu)
            finally:
                for loop in loops:
                    loop.kill()
                    loop.wait()
            print("largest relative error of the processor line beside busy loops: %.2f %%"
                  % (100 * max(busy_errors)))

        print("start to window shown, median of %d (min - max):" % args.runs)
        for name, times in (("sysprobe.exe", probe_times), ("empty_dialog.exe", empty_times)):
            print("  %-16s %4.0f ms (%.0f - %.0f)" % (name, 1000 * statistics.median(times),
                                                      1000 * min(times), 1000 * max(times)))
        print("  difference       %4.0f ms" % (1000 * (statistics.median(probe_times) -
                                                      statistics.median(empty_times))))


if __name__ == "__main__":
    main()
