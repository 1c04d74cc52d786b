#!/usr/bin/env python3
"""End to end: a title installed for all users, whose saved files the system redirected to the
user's VirtualStore, removed through the window. Wine redirects nothing, but the folders and
the Shell Folders values can be laid out by hand as Windows leaves them.

As Windows 10, the remover takes the title's copy below the VirtualStore, its group below the
common Programs and its shortcut on the common desktop too, each counted; as Windows 98, whose
family has none of them, it leaves them where they are. Nothing else changes either way. Each
system runs in a fresh prefix of its own, both at once; a 64-bit prefix runs Windows 10 alone."""

import unittest

import command_line  # noqa: E402
import parallel  # noqa: E402
import remover_machine  # noqa: E402
import remover_window  # noqa: E402
from remover_machine import PUBLISHER_KEY, SHELL_FOLDERS  # noqa: E402
from titles import ACCENTED, BEGINNER, REMOVER_ALONE  # noqa: E402

COMMON_FOLDERS = SHELL_FOLDERS.replace("HKCU", "HKLM", 1)
COMMON_PROGRAMS = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs"
COMMON_DESKTOP = r"C:\users\Public\Desktop"
# What the title saved in its folder and found redirected: two files and a subfolder.
SAVED_FILES = ("progres.sav", r"Notes\lecon1.txt")
# Below the VirtualStore: the files, Notes, the title's folder and the publisher's; below the
# common folders: the group's shortcut, the group, the publisher's folder and the shortcut.
STORE_COMPONENTS, COMMON_COMPONENTS = 5, 4


def lay_out(host):
    """The remover's machine with the title installed for all users and its saved files in the
    VirtualStore, other programs' entries beside them; returns the machine, the twins' paths and
    the files and keys before the title was installed."""
    machine = remover_machine.RemoverMachine(host)
    local = "C:\\users\\%s\\AppData\\Local" % host.user_folder().name
    host.reg_add(SHELL_FOLDERS, "Local AppData", local)
    host.reg_add(COMMON_FOLDERS, "Common Programs", COMMON_PROGRAMS)
    host.reg_add(COMMON_FOLDERS, "Common Desktop", COMMON_DESKTOP)
    # The Program Files path without its drive, below the VirtualStore.
    store = local + "\\VirtualStore" + machine.program_files[2:]
    machine.write(store + r"\Autre\reglages.ini", "autre")
    machine.write(COMMON_PROGRAMS + r"\Autre\Autre.lnk", "autre")
    machine.write(COMMON_DESKTOP + r"\Autre.lnk", "autre")
    host.reg_add(PUBLISHER_KEY + r"\Autre", "Version", "1.0")
    before = machine.files(), machine.keys()
    machine.install(BEGINNER)
    twins = {"copy": "%s\\%s\\%s" % (store, ACCENTED, BEGINNER.folder),
             "group": "%s\\%s\\%s" % (COMMON_PROGRAMS, ACCENTED, BEGINNER.group),
             "shortcut": "%s\\%s.lnk" % (COMMON_DESKTOP, BEGINNER.shortcut)}
    for name in SAVED_FILES:
        machine.write(twins["copy"] + "\\" + name, "sauvegarde")
    machine.write(twins["group"] + r"\Cours.lnk")
    machine.write(twins["shortcut"])
    return machine, twins, before


def run_case(version):
    """Lays the machine out as the version and removes the title through the window."""
    with command_line.new_host() as host:
        host.set_version(version)
        machine, twins, before = lay_out(host)
        installed = machine.files()
        text = machine.remove(host.winctl(), BEGINNER.line)
        return {"text": text, "before": before, "installed": installed,
                "after": (machine.files(), machine.keys()),
                "twins": {name: host.path(path).exists() for name, path in twins.items()}}


class TwinsTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        versions = {"win10": "win10"}
        if command_line.ARCH == "win32":
            versions["win98"] = "win98"
        cls.outcomes = parallel.run_in_parallel(run_case, versions)

    def outcome(self, version):
        outcome = self.outcomes[version]
        if isinstance(outcome, BaseException):
            raise outcome
        return outcome

    def test_windows_10_removes_the_virtualstore_copy_and_the_all_users_entries(self):
        outcome = self.outcome("win10")
        self.assertEqual(outcome["twins"], {"copy": False, "group": False, "shortcut": False})
        (before, before_keys), (after, after_keys) = outcome["before"], outcome["after"]
        appeared, went, changed = remover_machine.differences(before, after)
        self.assertEqual(appeared, [], "what is left of the title")
        self.assertEqual(went, [], "what went that was not the title's")
        self.assertEqual(changed, [], "what changed")
        self.assertEqual(after_keys, before_keys)
        self.assertEqual(outcome["text"], remover_window.remover_result_text(
            REMOVER_ALONE + STORE_COMPONENTS + COMMON_COMPONENTS))

    def test_windows_98_leaves_them_alone(self):
        if command_line.ARCH != "win32":
            self.skipTest(command_line.NO_95_FAMILY_IN_64_BITS)
        outcome = self.outcome("win98")
        self.assertEqual(outcome["twins"], {"copy": True, "group": True, "shortcut": True})
        installed, after = outcome["installed"], outcome["after"][0]
        gone = set(installed) - set(after)
        self.assertEqual(sorted(p for p in gone if "VirtualStore" in p or "ProgramData" in p or
                                "Public" in p), [])
        self.assertEqual(sorted(p for p in after if installed[p] != after[p]), [], "what changed")
        self.assertEqual(outcome["text"], remover_window.remover_result_text(REMOVER_ALONE))


if __name__ == "__main__":
    command_line.main("the win32 build folder (purger.exe, winctl.exe)")
