#!/usr/bin/env python3
"""Generated worlds on real files under Wine.

The native generator (worlds_run --wine) writes each world as plain data with the oracle's
expectation; this driver lays it out on a drive of its own in a private prefix (real UTF-8 names,
real symbolic links, entries made undeletable with chattr +i, folders made unreadable with chmod),
writes its registry through a .reg import, runs the real engine on it (worlds_engine.exe TITLE), and
compares a snapshot of the drive and the registry before and after.

    wine_worlds.py --build BUILD_WIN32 --generator WORLDS_RUN [--worlds N] [--seed S]
                   [--classes LIST]

Prints each world that broke a promise (its seed, the world, what broke), then how many held;
exits 1 when any broke one.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import winehost  # noqa: E402

DRIVE = "w"
CURRENT_VERSION = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion"
SHELL_FOLDERS = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
COMMON_FOLDERS = SHELL_FOLDERS.replace("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE")
# The profile of Wine's one account, which the per-user bases must lie in.
PROFILE = (r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\ProfileList"
           r"\S-1-5-21-0-0-0-1000")
# Keys a world may write: removed before the next world is laid out.
WORLD_KEYS = [r"HKEY_CURRENT_USER\Software\Lu Vareno", r"HKEY_CURRENT_USER\Software\Autre Editeur"]
UNINSTALL = CURRENT_VERSION + r"\Uninstall"
HIVES = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}
READ_ONLY, HIDDEN, SYSTEM = 0x1, 0x2, 0x4


def unix_path(root, windows_path):
    """The file below root that a path of drive W: names."""
    parts = [p for p in windows_path[2:].split("\\") if p]
    return Path(root).joinpath(*parts) if parts else Path(root)


def reg_text(value):
    return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')


def registry_file(world, title_keys):
    """A .reg file that clears what the last world left and writes this world's keys and bases."""
    lines = ["Windows Registry Editor Version 5.00", ""]
    for key in WORLD_KEYS + [UNINSTALL + "\\" + name for name in title_keys]:
        lines += ["[-%s]" % key, ""]
    for key in world["keys"]:
        hive, _, path = key["key"].partition("\\")
        lines += ["[%s\\%s]" % (HIVES[hive], path), ""]
    for key, name, value in ((CURRENT_VERSION, "ProgramFilesDir", world["programFiles"]),
                             (SHELL_FOLDERS, "Programs", world["programs"]),
                             (SHELL_FOLDERS, "Desktop", world["desktop"]),
                             # The twins' bases (without them, none: not the prefix's own).
                             (SHELL_FOLDERS, "Local AppData", world["localAppData"]),
                             (COMMON_FOLDERS, "Common Programs", world["commonPrograms"]),
                             (COMMON_FOLDERS, "Common Desktop", world["commonDesktop"]),
                             (PROFILE, "ProfileImagePath", world["profile"])):
        lines += ["[%s]" % key, '"%s"=%s' % (name, "-" if value is None else reg_text(value)), ""]
    return "\r\n".join(lines) + "\r\n"


def lay_out(root, world):
    """Writes the world's entries below root; returns the entries that were made immutable."""
    frozen, unreadable = [], []
    for entry in world["entries"]:
        path = unix_path(root, entry["path"])
        if entry["kind"] == "folder":
            path.mkdir(parents=True, exist_ok=True)
        elif entry["kind"] == "file":
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(b"x")
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            target = unix_path(root, entry["target"])
            os.symlink(os.path.relpath(target, path.parent), path)
            continue
        extra = entry["attributes"] & (HIDDEN | SYSTEM)
        if extra:
            os.setxattr(path, "user.DOSATTRIB", b"0x%x" % extra, follow_symlinks=False)
        if entry["refuses"]:
            frozen.append(path)
        if entry["unreadable"]:
            unreadable.append(path)
    for entry in world["entries"]:
        if entry["kind"] == "file" and entry["attributes"] & READ_ONLY:
            os.chmod(unix_path(root, entry["path"]), 0o444)
    for path in unreadable:
        os.chmod(path, 0)
    for path in frozen:
        subprocess.run(["chattr", "+i", str(path)], check=False, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return frozen


def snapshot(root):
    """Every entry below root, links not followed: {path below root: (kind, mode, extra)}."""
    found = {}
    for folder, dirs, names in os.walk(root):
        here = Path(folder)
        for name in dirs + names:
            path = here / name
            info = os.lstat(path)
            if path.is_symlink():
                found[str(path.relative_to(root))] = ("link", info.st_mode, os.readlink(path))
                continue
            try:
                attrib = os.getxattr(path, "user.DOSATTRIB", follow_symlinks=False)
            except OSError:
                attrib = b""
            kind = "folder" if path.is_dir() else "file"
            found[str(path.relative_to(root))] = (kind, info.st_mode, attrib)
    return found


def clear(root):
    subprocess.run(["chattr", "-R", "-i", str(root)], check=False, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    for folder, dirs, _ in os.walk(root):
        for name in dirs:
            path = Path(folder) / name
            if not path.is_symlink():
                os.chmod(path, 0o755)
    shutil.rmtree(root, ignore_errors=True)


def windows_of(root, relative):
    return "W:\\" + relative.replace("/", "\\")


def check_world(host, engine, work, world, title_keys):
    root = work / ("world-%d" % world["seed"])
    root.mkdir()
    drive = host.prefix / "dosdevices" / (DRIVE + ":")
    if drive.is_symlink() or drive.exists():
        drive.unlink()
    os.symlink(root, drive)
    broken = []
    try:
        lay_out(root, world)
        reg = work / "world.reg"
        reg.write_bytes(b"\xff\xfe" + registry_file(world, title_keys).encode("utf-16-le"))
        host.wine("reg", "import", "Z:" + str(reg).replace("/", "\\"))
        before = snapshot(root)
        code, out = host.wine(engine, world["title"], check=False)
        after = snapshot(root)
        if code != 0:
            return ["the engine ended with code %d: %s" % (code, out.strip())]
        result = json.loads(out.strip().splitlines()[-1])
        expected = {}
        for entry in world["entries"]:
            relative = entry["path"][3:].replace("\\", "/")
            expected[relative.lower()] = entry["goes"]
        gone = 0
        for path, state in before.items():
            goes = expected.get(path.lower(), 0)
            if path not in after:
                gone += 1
                if goes == 0:
                    broken.append("removed what it must keep: " + windows_of(root, path))
            elif after[path] != state:
                broken.append("changed: %s %r -> %r" % (windows_of(root, path), state, after[path]))
            elif goes == 2:
                broken.append("left what it must remove: " + windows_of(root, path))
        for path in after:
            if path not in before:
                broken.append("made a new entry: " + windows_of(root, path))
        key_goes = {k["key"].lower(): k["goes"] for k in world["keys"]}
        for key in result["keys_gone"]:
            if key_goes.get(key.lower(), 0) == 0:
                broken.append("deleted a key it must keep: " + key)
        for key, goes in key_goes.items():
            if goes == 2 and key not in (k.lower() for k in result["keys_gone"]):
                broken.append("left a key it must delete: " + key)
        for key in result["keys_new"]:
            broken.append("made a new key: " + key)
        # What the box says: something stayed, nothing stayed, or either (1).
        if world["stayed"] != 1 and result["stayed"] != (world["stayed"] == 2):
            broken.append("said nothing stayed" if world["stayed"] == 2 else
                          "said something stayed: %s (reason %d)" % (result["stayedPath"],
                                                                    result["stayedReason"]))
        disappeared = gone + len(result["keys_gone"])
        if result["count"] != disappeared:
            broken.append("count differs: counted %d, %d disappeared" % (result["count"],
                                                                         disappeared))
    finally:
        clear(root)
    return broken


def kind_of(line):
    return line.split(":", 1)[0]


def generate(args, listing, without, seed, count, steps=None):
    argv = [args.generator, "--wine", str(listing), "--worlds", str(count), "--seed", str(seed),
            "--classes", args.classes, "--drive", "W", "--without", ",".join(without)]
    if steps is not None:
        argv += ["--shrinks", ",".join(map(str, steps))]
    subprocess.run(argv, check=True)
    return [json.loads(line) for line in listing.read_text(encoding="utf-8").splitlines()]


def shrink(args, host, engine, scratch, without, world, kind, title_keys):
    """Greedy shrinking on Wine itself: the first smaller world that still breaks a promise of
    the same kind, until none does or the budget of Wine runs is spent."""
    steps, budget, broken = [], args.shrink_budget, None
    while budget > 0:
        candidates = generate(args, scratch / "shrinks.jsonl", without, world["seed"], 60, steps)
        for candidate in candidates[1:]:
            if budget <= 0:
                break
            budget -= 1
            found = check_world(host, engine, scratch, candidate, title_keys)
            if any(kind_of(line) == kind for line in found):
                steps.append(candidate["shrink"])
                world, broken = candidate, found
                break
        else:
            break
    return world, steps, broken


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the win32 build folder")
    parser.add_argument("--generator", required=True, help="the native worlds_run")
    parser.add_argument("--worlds", type=int, default=24)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--classes", default="handled")
    parser.add_argument("--shrink-budget", type=int, default=0,
                        help="Wine runs spent shrinking the first failing world of each kind")
    args = parser.parse_args(argv)
    build = Path(args.build).resolve()
    engine = build / "worlds_engine.exe"
    with tempfile.TemporaryDirectory(prefix="wine-worlds-") as scratch:
        scratch = Path(scratch)
        listing = scratch / "worlds.jsonl"
        # What the Wine side cannot lay out: key links and false removals (no way to make them
        # from outside), swaps of folders or keys and a base rewritten mid-run (no hook into the
        # running engine), and, for root, unreadable folders (permissions do not stop root).
        without = ["reglinks", "falseremovals", "swaps", "basechange", "keyswaps"]
        # Nor reparse points that are no links (Wine makes none), nor names of one file (laid
        # out by hand in the conformance cases, not here).
        without += ["placeholders", "hardlinks"]
        # Nor another account at the desk: Wine runs every process as its one account, with no
        # other account's shell or hive. Links above a base are Unix symbolic links; a profile
        # named outside the code page is a real UTF-8 name, its decoy beside it.
        without.append("accounts")
        # Wine shows a symbolic link to a file as the file itself, and the engine can still be led
        # to delete the target through one: "handled" leaves file links out here; ask for them
        # by name.
        if args.classes == "handled":
            without.append("filelinks")
        # On real files every link to a file shows as the file: the class is the same as
        # filelinks there.
        without.append("filelinksasfiles")
        if os.geteuid() == 0:
            without.append("unreadable")
        worlds = generate(args, listing, without, args.seed, args.worlds)
        title_keys = sorted({k["key"].rsplit("\\", 1)[-1] for w in worlds for k in w["keys"]
                             if "\\Uninstall\\" in k["key"]} |
                            {"LuVareno%d" % i for i in range(1, 6)} |
                            {"LuVarenoDemo2", "LuVarenoNomade"})
        held = 0
        kinds = set()
        with winehost.WineHost(build=build) as host:
            for world in worlds:
                broken = check_world(host, engine, scratch, world, title_keys)
                if not broken:
                    held += 1
                    continue
                print("---- world seed %d broke a promise under Wine (rerun: --seed %d --worlds 1)"
                      % (world["seed"], world["seed"]))
                for line in broken:
                    print("  " + line)
                print(world["world"], end="")
                kind = kind_of(broken[0])
                if args.shrink_budget > 0 and kind not in kinds:
                    kinds.add(kind)
                    small, steps, found = shrink(args, host, engine, scratch, without, world,
                                                 kind, title_keys)
                    if steps:
                        print("shrunk on Wine (worlds_run --wine FILE --seed %d --shrinks %s):"
                              % (world["seed"], ",".join(map(str, steps))))
                        for line in found:
                            print("  " + line)
                        print(small["world"], end="")
                sys.stdout.flush()
        print("%d worlds under Wine (classes %s, seeds %d to %d), %d held, %d broke a promise"
              % (len(worlds), args.classes, args.seed, args.seed + len(worlds) - 1, held,
                 len(worlds) - held))
    return 0 if held == len(worlds) else 1


if __name__ == "__main__":
    sys.exit(main())
