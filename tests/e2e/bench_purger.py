#!/usr/bin/env python3
"""Benchmark, not a test: the removal engine under Wine on a tree of 10,000 files in 100 folders
below Program Files, beside `cmd /c rd /s /q` on an identical tree, in one prefix and one run.

The engine's time is counted without its pauses, which it must take: 100 ms for each subfolder
and for each attempt of a parent walk. Each pause is charged at what a 100 ms Sleep really costs
under this Wine, measured in the same run. The start of cmd.exe is measured apart and taken off.

    python3 tests/e2e/bench_purger.py --build build/win32 [--folders 100] [--files 100]
"""

import argparse
import json
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from winehost import WineHost  # noqa: E402

SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
CURRENT_VERSION = r"HKLM\Software\Microsoft\Windows\CurrentVersion"
ROW = 0  # its install folder and its group lie two levels below their bases
INSTALL = r"Lu Varéno\Orbe Débutant"
WALK_LEVELS = 2  # the folder itself and the publisher's folder, below each base
PAUSE_MS = 100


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

        make_tree(host.path(program_files + "\\" + INSTALL), args.folders, args.files)
        make_tree(host.path(r"C:\bench\rd"), args.folders, args.files)
        entries = args.folders * (args.files + 1)

        pause = run_json(host, "pause", PAUSE_MS, 20)["mean_seconds"]
        start = statistics.median(run_json(host, "command", "cmd", "/c", "rem")["seconds"]
                                  for _ in range(5))
        rd = run_json(host, "command", "cmd", "/c", "rd", "/s", "/q", r"C:\bench\rd")
        engine = run_json(host, "engine", ROW)

        pauses = args.folders + 2 * WALK_LEVELS
        engine_work = engine["seconds"] - pauses * pause
        rd_work = rd["seconds"] - start
        left = [p for p in (host.path(program_files + "\\Lu Varéno"), host.path(r"C:\bench\rd"))
                if p.exists()]

        print("tree: %d files in %d folders (%d entries), twice" % (args.folders * args.files,
                                                                  args.folders, entries))
        print("engine: %.3f s for %d components, of which %d pauses at %.1f ms: %.3f s of work"
              % (engine["seconds"], engine["count"], pauses, pause * 1000, engine_work))
        print("rd /s /q: %.3f s, of which %.3f s to start cmd: %.3f s of work"
              % (rd["seconds"], start, rd_work))
        print("ratio engine / rd (work only): %.2f" % (engine_work / rd_work))
        if left or engine["count"] != entries + WALK_LEVELS or rd["exit_code"] != 0:
            print("warning: not everything was removed: %s" % [str(p) for p in left])
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
