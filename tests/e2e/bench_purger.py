#!/usr/bin/env python3
"""Benchmark, not a test: the removal engine under Wine on a tree of 10,000 files in 100 folders
below Program Files, beside `cmd /c rd /s /q` on an identical tree, in one prefix and one run.

The engine removes the tree twice: sleeping through its pauses as it does on its own (before),
and spending each wait serving a window as the remover's window does (after). Its time is told
apart into the pauses, which it must take (100 ms for each subfolder and for each attempt of a
parent walk), and the work; each pause is timed as it is taken. The start of cmd.exe is measured
apart and taken off.

    python3 tests/e2e/bench_purger.py --build build/win32 [--folders 100] [--files 100]
"""

import argparse
import json
import statistics
import sys
from pathlib import Path

from winehost import WineHost  # noqa: E402

SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
CURRENT_VERSION = r"HKLM\Software\Microsoft\Windows\CurrentVersion"
TITLE = 0  # the first title: its install folder and its group lie two levels below their bases
INSTALL = r"Lu Varéno\Orbe Débutant"
WALK_LEVELS = 2  # the folder itself and the publisher's folder, below each base


def make_tree(root, folders, files):
    for f in range(folders):
        folder = root / ("dossier%03d" % f)
        folder.mkdir(parents=True)
        for n in range(files):
            (folder / ("fichier%04d.txt" % n)).write_bytes(b"Lu Varen0 " * 8)


def run_json(host, *args):
    code, out = host.wine(host.exe("bench_engine.exe"), *args)
    return json.loads(out.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    parser.add_argument("--build", required=True, help="the win32 build folder (bench_engine.exe)")
    parser.add_argument("--folders", type=int, default=100)
    parser.add_argument("--files", type=int, default=100, help="files in each folder")
    args = parser.parse_args()

    with WineHost(Path(args.build).resolve()) as host:
        program_files = host.reg_query(CURRENT_VERSION, "ProgramFilesDir")
        programs = "C:\\users\\%s\\Start Menu\\Programs" % host.user_folder().name
        host.reg_add(SHELL_FOLDERS, "Programs", programs)
        host.path(programs).mkdir(parents=True, exist_ok=True)

        install = host.path(program_files + "\\" + INSTALL)
        make_tree(host.path(r"C:\bench\rd"), args.folders, args.files)
        entries = args.folders * (args.files + 1)

        start = statistics.median(run_json(host, "command", "cmd", "/c", "rem")["seconds"]
                                  for _ in range(5))
        rd = run_json(host, "command", "cmd", "/c", "rd", "/s", "/q", r"C:\bench\rd")
        runs, left = {}, []
        for mode in ("engine", "window"):
            make_tree(install, args.folders, args.files)
            runs[mode] = run_json(host, mode, TITLE)
            left += [str(p) for p in (host.path(program_files + "\\Lu Varéno"),) if p.exists()]
        rd_work = rd["seconds"] - start
        left += [str(p) for p in (host.path(r"C:\bench\rd"),) if p.exists()]

        before, after = runs["engine"], runs["window"]
        print("tree: %d files in %d folders (%d entries), three times"
              % (args.folders * args.files, args.folders, entries))
        print("%-28s %18s %18s" % ("engine", "before (Sleep)", "after (window)"))
        print("%-28s %16.3f s %16.3f s" % ("removal", before["seconds"], after["seconds"]))
        print("%-28s %16.3f s %16.3f s" % ("pauses (%d, then %d)" % (before["pauses"],
                                                                     after["pauses"]),
                                           before["pause_seconds"], after["pause_seconds"]))
        work = {mode: run["seconds"] - run["pause_seconds"] for mode, run in runs.items()}
        print("%-28s %16.3f s %16.3f s" % ("work", work["engine"], work["window"]))
        print("%-28s %18d %18d" % ("components", before["count"], after["count"]))
        print("removal after / before: %+.2f %%"
              % (100.0 * (after["seconds"] - before["seconds"]) / before["seconds"]))
        print("rd /s /q: %.3f s, of which %.3f s to start cmd: %.3f s of work"
              % (rd["seconds"], start, rd_work))
        print("ratio engine / rd (work only, before): %.2f" % (work["engine"] / rd_work))
        expected_pauses = args.folders + 2 * WALK_LEVELS
        if (left or rd["exit_code"] != 0 or
                any(run["count"] != entries + WALK_LEVELS or run["pauses"] != expected_pauses
                    for run in runs.values())):
            print("warning: not everything was removed, or not every pause taken: %s" % left)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
