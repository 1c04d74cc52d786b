#!/usr/bin/env python3
"""End to end: the remover in the user's own folders as Windows 10 really hands them over. A
folder above the VirtualStore base is a link to somebody else's files; the profile's name has
letters that the ANSI calls can only render as another user's; the desktop lies outside the
profile; the title's program is running.
Each case lays its machine out in a fresh prefix, removes the title through the window, and is
judged on a snapshot of the whole prefix (every entry of drive C: and the drives, every key of
the registry) taken before the title was installed and again after its removal: whatever
differs must be what the case expects to stay of the title, and nothing else.

Each case runs in a fresh prefix of its own; several prefixes run at once."""

import os
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import command_line  # noqa: E402
import parallel  # noqa: E402
import remover_machine  # noqa: E402
import remover_window  # noqa: E402
from remover_machine import SHELL_FOLDERS  # noqa: E402
from titles import ACCENTED, BEGINNER, INSTALLED_FILES, REMOVER_ALONE  # noqa: E402

TITLE = BEGINNER
USER_SHELL_FOLDERS = SHELL_FOLDERS.replace("Shell Folders", "User Shell Folders")
PROFILE_LIST = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\ProfileList"
# A 64-bit prefix's Program Files for its 64-bit programs.
NATIVE_PROGRAM_FILES = r"C:\Program Files"
# The title's saved files, as the system redirected them to the VirtualStore.
SAVED_FILES = ("progres.sav", r"Notes\lecon1.txt")
# The removal of the title alone: its fifteen and the publisher's key, left empty.
ALONE = REMOVER_ALONE + 1
# Below the VirtualStore: the two files, Notes, the title's folder and the publisher's.
STORE_COMPONENTS = 5
# A profile name outside Windows-1252 (a Polish city), and the folder that its best-fit ANSI
# rendering names: another user's profile.
FOREIGN_PROFILE = "\u0141\u00f3d\u017a"
BEST_FIT_PROFILE = "L\xf3dz"
# A desktop that the Shell Folders value puts outside the user's profile.
OUTSIDE_DESKTOP = r"C:\Partage\Bureau"
# The title's program: a small dialog of the build, "Vide" its caption.
PROGRAM, PROGRAM_CAPTION = "empty_dialog.exe", "Vide"
ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION = 5, 32
FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_REPARSE_POINT = 0x10, 0x400
LINKED_FOLDER = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT
# Volatile keys that Wine writes for a session, not the remover's doing: the session's unsaved
# system parameters, made when the first window program starts, and the display adapters, which
# Wine in a 64-bit prefix records again under new names as window programs start.
WINE_SESSION_KEYS = (r"\Software\Wine\Temporary System Parameters",
                     r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Video")


class Desk(remover_machine.RemoverMachine):
    """One fresh Windows 10 prefix, laid out as the remover finds it, and snapshots of all of it."""

    def __init__(self, host):
        host.set_version("win10")
        super().__init__(host)
        self.profile = "C:\\users\\" + host.user_folder().name
        self.local = self.profile + r"\AppData\Local"
        for value, path in (("Programs", self.programs), ("Desktop", self.desktop),
                            ("Local AppData", self.local)):
            self.set_folder(value, path)
        self.sid = next(key.rpartition("\\")[2] for key, values in
                        host.reg_export(PROFILE_LIST).items()
                        if values.get("ProfileImagePath", "").lower() == self.profile.lower())

    def set_folder(self, value, path):
        """Names a folder of the user's where Windows names it: in User Shell Folders, and in its
        cache, Shell Folders, which the remover reads. The shell rewrites the cache from the
        first: Wine's explorer does so for the desktop when its desktop starts, with the first
        window program, sometimes only after the remover has read it."""
        self.host.reg_add(USER_SHELL_FOLDERS, value, path, kind="REG_EXPAND_SZ")
        self.host.reg_add(SHELL_FOLDERS, value, path)

    def store(self, local=None):
        """The VirtualStore's Program Files below a Local AppData (by default the user's)."""
        return "%s\\VirtualStore%s" % (local or self.local, self.program_files[2:])

    def link(self, windows_path, target):
        """A link in the prefix, as Wine shows a Unix symbolic link: a reparse point."""
        path = self.host.path(windows_path)
        path.parent.mkdir(parents=True, exist_ok=True)
        os.symlink(self.host.path(target), path)
        # Else the case would prove nothing.
        shown = int(self.plant_tool("attrib", windows_path), 16)
        if shown & LINKED_FOLDER != LINKED_FOLDER:
            raise AssertionError("Wine shows the link %s with attributes %x"
                                 % (windows_path, shown))

    def plant_tool(self, *args):
        return self.host.wine(self.host.exe("plant.exe"), *args)[1].strip()

    def snapshot(self):
        """Every entry below drive C: and the prefix's drives, and every key of the registry (in a
        64-bit prefix, both views): {name: entry}."""
        found = {"C:/" + k: v for k, v in remover_machine.snapshot(self.host.drive_c()).items()}
        devices = remover_machine.snapshot(self.host.prefix / "dosdevices")
        found.update({"dosdevices/" + k: v for k, v in devices.items()})
        view = 64 if self.host.arch == "win64" else None
        for hive in ("HKLM", "HKU"):
            for key, values in self.host.reg_export(hive, view).items():
                if not any(part.lower() in key.lower() for part in WINE_SESSION_KEYS):
                    found[key] = ("key", values)
        return found

    def rel(self, windows_path):
        return "C:/" + str(self.host.path(windows_path).relative_to(self.host.drive_c()))


class Case:
    """One machine: lay_out(desk) plants it before the title is installed and returns what the
    judge needs ("copies": VirtualStore Program Files folders that get the title's saved files);
    start(desk) runs between the installation and the removal and returns the program it started
    and a winctl session on its window; judge(test, outcome) checks the outcome."""

    def __init__(self, name, judge, lay_out=None, start=None, arches=("win32", "win64")):
        self.name, self.judge, self.start, self.arches = name, judge, start, arches
        self.lay_out = lay_out or (lambda desk: None)


def run_case(case):
    """Lays the case out in a fresh prefix, snapshots it, installs the title, removes it through
    the window and snapshots again."""
    with command_line.new_host() as host:
        desk = Desk(host)
        outcome = {"planted": case.lay_out(desk) or {}}
        outcome["bare"] = desk.snapshot()
        desk.install(TITLE)
        for name in SAVED_FILES:
            for copy in outcome["planted"].get("copies", ()):
                desk.write("%s\\%s\\%s\\%s" % (copy, ACCENTED, TITLE.folder, name), "sauvegarde")
        outcome["names"] = {"F": desk.rel(desk.folder_of(TITLE)), "PF": desk.rel(desk.pf),
                            "G": desk.rel(desk.group_of(TITLE)), "PG": desk.rel(desk.pg),
                            "D": desk.rel(desk.shortcut_of(TITLE))}
        outcome["folder"] = desk.folder_of(TITLE)
        program = case.start(desk) if case.start else None
        outcome["installed"] = remover_machine.snapshot(host.drive_c())
        outcome["program"] = {}
        try:
            outcome["text"] = desk.remove(host.winctl(), TITLE.line)
            outcome["after"] = desk.snapshot()
            if program:
                # What Wine answers for the running program's file, the remover's own calls.
                path = outcome["folder"] + r"\cours.exe"
                outcome["program"]["answers"] = {
                    "delete": desk.plant_tool("delete", path),
                    "open for writing": desk.plant_tool("openwrite", path)}
        finally:
            if program:
                outcome["program"].update(end_program(host, *program))
        return outcome


# A link above the VirtualStore base. The folders below Local AppData are the user's own, and a
# junction needs no privilege: the user can make VirtualStore, or its Program Files, a link to
# any folder that holds "Lu Var\xe9no\Orbe D\xe9butant\".

def somebody_elses_work(desk, folder):
    """Another user's saved work in a folder of the title's name, below folder."""
    inside = "%s\\%s\\%s" % (folder, ACCENTED, TITLE.folder)
    for name in SAVED_FILES + ("travail.doc",):
        desk.write(inside + "\\" + name, "travail")
    desk.write(folder + "\\autre.txt", "travail")


def store_program_files_links_to(target):
    """VirtualStore\\Program Files (Program Files (x86) in a 64-bit prefix) a link to target."""

    def lay_out(desk):
        if target != NATIVE_PROGRAM_FILES:
            somebody_elses_work(desk, target)
        else:
            # The 64-bit edition of the title, which the 32-bit remover must not touch.
            for name in INSTALLED_FILES:
                desk.write("%s\\%s\\%s\\%s" % (target, ACCENTED, TITLE.folder, name), "64 bits")
        desk.host.path(desk.local + r"\VirtualStore").mkdir(parents=True, exist_ok=True)
        desk.link(desk.store(), target)
        return {"link": desk.store()}
    return lay_out


def store_links_to(target):
    """VirtualStore itself a link to a folder that holds the Program Files path."""

    def lay_out(desk):
        somebody_elses_work(desk, target + desk.program_files[2:])
        desk.link(desk.local + r"\VirtualStore", target)
        return {"link": desk.local + r"\VirtualStore"}
    return lay_out


def judge_link_above_store(test, outcome):
    # Nothing differs: the title went as usual, and the link and everything behind it stayed.
    test.assert_same_prefix(outcome)
    link = outcome["planted"]["link"]
    test.assertEqual(outcome["text"], remover_window.remover_result_text(ALONE, link,
                                                                         "behind link"))


# A profile name outside the code page: the value read as ANSI names another user's folder.

def foreign_profile(desk):
    """The user's profile made C:\\users\\\u0141\u00f3d\u017a, with Programs, Desktop and Local
    AppData below it; the folder of its best-fit rendering holds the same group, shortcut and
    VirtualStore copy of the title."""
    host = desk.host
    profile = "C:\\users\\" + FOREIGN_PROFILE
    decoy = "C:\\users\\" + BEST_FIT_PROFILE
    # As Windows writes it.
    host.reg_add(PROFILE_LIST + "\\" + desk.sid, "ProfileImagePath",
                 profile.replace("C:", "%SystemDrive%", 1), kind="REG_EXPAND_SZ")
    desk.programs, desk.desktop = profile + r"\Start Menu\Programs", profile + r"\Desktop"
    desk.local = profile + r"\AppData\Local"
    desk.pg = "%s\\%s" % (desk.programs, ACCENTED)
    for value, path in (("Programs", desk.programs), ("Desktop", desk.desktop),
                        ("Local AppData", desk.local)):
        desk.set_folder(value, path)
        host.path(path).mkdir(parents=True)
    # The VirtualStore as the system made it, with the title's saved files to come.
    host.path(desk.store()).mkdir(parents=True)
    ansi = desk.plant_tool("ansivalue", SHELL_FOLDERS, "Desktop")
    answers = {"ansi": bytes.fromhex(ansi).decode("cp1252"),
               "short": desk.plant_tool("short", profile)}
    # The decoy: the group, the shortcut and the VirtualStore copy of the title, as the user's.
    for name in ("Cours.lnk", "Lisez-moi.lnk"):
        desk.write("%s\\%s\\%s" % (desk.pg.replace(profile, decoy), TITLE.group, name), "autre")
    desk.write(desk.shortcut_of(TITLE).replace(profile, decoy), "autre")
    for name in SAVED_FILES:
        desk.write("%s\\%s\\%s\\%s" % (desk.store(desk.local.replace(profile, decoy)), ACCENTED,
                                       TITLE.folder, name), "autre")
    return dict(answers, copies=(desk.store(),))


def judge_foreign_profile(test, outcome):
    answers = outcome["planted"]
    # Wine renders the value by best fit, as Windows does: the decoy is what the ANSI read names.
    test.assertEqual(answers["ansi"], "C:\\users\\%s\\Desktop" % BEST_FIT_PROFILE)
    # Wine gives the folder a short name of ASCII letters (non-ASCII letters become "_"), which
    # the ANSI calls reach: the remover works in the real profile through it. The decoy is left
    # alone, and the title's group, shortcut and VirtualStore copy below the profile go.
    short = answers["short"]
    test.assertTrue(short.isascii() and short.startswith("C:\\users\\") and "~" in short, short)
    test.assert_same_prefix(outcome)
    test.assertEqual(outcome["text"], remover_window.remover_result_text(ALONE +
                                                                         STORE_COMPONENTS))


# A desktop outside the profile: no base, and the title's shortcut there stays.

def desktop_outside_the_profile(desk):
    desk.desktop = OUTSIDE_DESKTOP
    desk.set_folder("Desktop", desk.desktop)
    desk.host.path(desk.desktop).mkdir(parents=True)


def judge_desktop_outside_the_profile(test, outcome):
    test.assert_same_prefix(outcome, [outcome["names"]["D"]])
    test.assertEqual(outcome["text"], remover_window.remover_result_text(
        ALONE - 1, OUTSIDE_DESKTOP, "no base"))


# The title's program running while it is removed.

def start_program(desk):
    """The title's program, a small dialog of the build, started from the title's folder."""
    path = desk.folder_of(TITLE) + r"\cours.exe"
    shutil.copyfile(desk.host.exe(PROGRAM), desk.host.path(path))
    proc = desk.host.start_program(path)
    ctl = desk.host.winctl()
    ctl("wait", PROGRAM_CAPTION, 30000)
    return proc, ctl


def end_program(host, proc, ctl):
    """Ends the title's program: closed through its window, else by its own process id."""
    running = proc.poll() is None
    try:
        ctl("close")
        ctl("gone", 10000)
        proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return {"running": running}


def judge_running_program(test, outcome):
    # Wine refuses to delete a running program's file as Windows does (access denied), and
    # refuses to open it for writing, as a file in use (sharing violation): it stays, with its
    # folder and the publisher's folder above it, and the box says it is in use.
    program = outcome["program"]
    test.assertTrue(program["running"], "the program ended during the removal")
    test.assertEqual(program["answers"],
                     {"delete": "failed %d" % ERROR_ACCESS_DENIED,
                      "open for writing": "failed %d" % ERROR_SHARING_VIOLATION})
    names = outcome["names"]
    stays = [names["F"] + "/cours.exe", names["F"], names["PF"]]
    test.assert_same_prefix(outcome, stays)
    test.assertEqual(outcome["text"], remover_window.remover_result_text(
        ALONE - 3, outcome["folder"] + r"\cours.exe", "in use"))


CASES = [
    Case("link_from_store_program_files_to_another_folder", judge_link_above_store,
         store_program_files_links_to(r"C:\users\Public\Documents\Travaux")),
    Case("link_from_store_program_files_to_native_program_files", judge_link_above_store,
         store_program_files_links_to(NATIVE_PROGRAM_FILES), arches=("win64",)),
    Case("link_from_virtualstore_to_another_folder", judge_link_above_store,
         store_links_to(r"C:\users\Public\Documents\Magasin")),
    Case("profile_name_outside_the_code_page", judge_foreign_profile, foreign_profile),
    Case("desktop_outside_the_profile", judge_desktop_outside_the_profile,
         desktop_outside_the_profile),
    Case("running_title_program", judge_running_program, start=start_program),
]


class DeskTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.outcomes = parallel.run_in_parallel(
            run_case, {c.name: c for c in CASES if command_line.ARCH in c.arches})

    def assert_same_prefix(self, outcome, stays=()):
        """After the removal the prefix is as before the title was installed, but for the entries
        of the title in stays, each as installed."""
        bare, installed, after = outcome["bare"], outcome["installed"], outcome["after"]
        names = outcome["names"]
        # The title was there, all of it, before the removal.
        for part in ("F", "PF", "G", "PG", "D"):
            self.assertIn(names[part][3:], installed, "the title was not installed")
        appeared, went, changed = remover_machine.differences(bare, after)
        self.assertEqual(appeared, sorted(stays), "what is left of the title")
        self.assertEqual(went, [], "what went that was not the title's")
        self.assertEqual(changed, [], "what changed")
        for path in stays:
            self.assertEqual(after[path], installed[path[3:]], "%s changed but stayed" % path)


def add_tests():
    for case in CASES:
        def test(self, case=case):
            if command_line.ARCH not in case.arches:
                self.skipTest("a case of 64-bit Windows")
            outcome = self.outcomes[case.name]
            if isinstance(outcome, BaseException):
                raise outcome
            case.judge(self, outcome)
        test.__name__ = "test_" + case.name
        setattr(DeskTest, test.__name__, test)


add_tests()

if __name__ == "__main__":
    command_line.main("the win32 build folder (purger.exe, winctl.exe, plant.exe, "
                      "empty_dialog.exe)")
