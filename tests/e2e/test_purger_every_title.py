#!/usr/bin/env python3
"""End to end: every title the remover lists, laid out as its installer lays it out beside another
title that stays, removed through the window. The box counts exactly what the title installed and
its emptied publisher's folders, nothing of the title remains, and everything else, the other
title included, is as it was before the title was installed.

The titles' layouts are written here from what their installers make, by hand: a wrong letter in
the remover's idea of a folder, group, shortcut or key leaves that part behind and fails its row.
Each row runs in a fresh prefix of its own; several prefixes run at once."""

import re
import sys
import unicodedata
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import driving  # noqa: E402
import templates  # noqa: E402
from winehost import WineHost  # noqa: E402

CAPTION = templates.REMOVER["title"]
FONT = driving.winctl_font(templates.REMOVER)

from driving import CURRENT_VERSION, PUBLISHER_KEY, SHELL_FOLDERS, UNINSTALL_KEY  # noqa: E402
ACCENTED, UNACCENTED = "Lu Var\xe9no", "Lu Vareno"


class Title:
    """One title as its installer lays it out: the line the remover lists it by, its folder below
    the publisher's folder in Program Files (a download edition's also below the publisher's name
    without its accent), its Start-menu group, its desktop shortcut and its two keys ("" where the
    title has none)."""

    def __init__(self, line, folder, group, shortcut, key, unaccented_too=False):
        self.line, self.folder, self.group = line, folder, group
        self.shortcut, self.key, self.unaccented_too = shortcut, key, unaccented_too


BEGINNER = Title("Orbe D\xe9butant", "Orbe D\xe9butant", "Orbe D\xe9butant",
                 "Lu Var\xe9no Orbe\xae D\xe9butant", "LuVareno1")
BEGINNER_DOWNLOAD = Title("Orbe D\xe9butant (t\xe9l\xe9chargement)", r"Telechargement\orbe1", "",
                          "D\xe9monstration de Lu Var\xe9no Vitrail\xae Orbe\xae D\xe9butant", "",
                          True)
MAIL = Title("Le Courrier et la Toile", "Le Courrier et la Toile", "Le Courrier et la Toile",
             "Lu Var\xe9no Le Courrier et la Toile", "LuVareno2")
MAIL_DOWNLOAD = Title("Le Courrier et la Toile (t\xe9l\xe9chargement)", r"Telechargement\Courrier",
                      "", "D\xe9monstration de Lu Var\xe9no Le Courrier et la toile", "", True)
INTERMEDIATE = Title("Orbe Interm\xe9diaire", "Orbe Interm\xe9diaire", "Orbe Interm\xe9diaire",
                     "Lu Var\xe9no Orbe\xae Interm\xe9diaire", "LuVareno3")
INTERMEDIATE_DOWNLOAD = Title("Orbe Interm\xe9diaire (t\xe9l\xe9chargement)",
                              r"Telechargement\orbe2", "",
                              "D\xe9monstration de Lu Var\xe9no Vitrail\xae Orbe\xae "
                              "Interm\xe9diaire", "", True)
PHOTOS = Title("Dessin et la Retouche de Photos", "Retouche", "Retouche",
               "Lu Var\xe9no le dessin et la retouche de photos", "LuVareno4")
PHOTOS_DOWNLOAD = Title("Dessin et la Retouche de Photos (t\xe9l\xe9chargement)",
                        r"Telechargement\Retouche", "",
                        "D\xe9monstration de Lu Var\xe9no la Retouche et le dessin de photos", "",
                        True)
SPREADSHEET = Title("Tableur", "Vitrail Tableur", "Vitrail Tableur", "Vitrail\xae Tableur",
                    "LuVareno5")
TRIAL = Title("Version d'Essai", "Essai", "Essai", "Lu Var\xe9no -  Version d'essai",
              "LuVarenoDemo2")
PORTABLE = Title("Version Portable", "Nomade", "Nomade", "Lu Var\xe9no -  Version Portable",
                 "LuVarenoNomade")

INSTALLED_FILES = ("cours.exe", "cours.hlp", "lisezmoi.txt", r"Lecons\un.dat", r"Lecons\deux.dat")
GROUP_FILES = ("Cours.lnk", "Lisez-moi.lnk")

# Each title removed beside another that stays, and what the box must count:
# - a full edition beside its download edition: six entries of its install tree and its folder
#   (the publisher's folder below Program Files still holds Telechargement), two shortcuts, the
#   group and the then empty publisher's folder below Programs, the desktop shortcut, two keys: 14;
# - a download edition beside its full edition: below the accented publisher's folder six
#   entries, its folder and Telechargement (the publisher's folder holds the full edition); below
#   the unaccented one the same and that publisher's folder too; the desktop shortcut: 18;
# - a full edition beside another full edition: both publisher's folders stay: 6 + 1 + 3 + 1 + 2.
CASES = [
    (BEGINNER, BEGINNER_DOWNLOAD, 14),
    (BEGINNER_DOWNLOAD, BEGINNER, 18),
    (MAIL, MAIL_DOWNLOAD, 14),
    (MAIL_DOWNLOAD, MAIL, 18),
    (INTERMEDIATE, INTERMEDIATE_DOWNLOAD, 14),
    (INTERMEDIATE_DOWNLOAD, INTERMEDIATE, 18),
    (PHOTOS, PHOTOS_DOWNLOAD, 14),
    (PHOTOS_DOWNLOAD, PHOTOS, 18),
    (SPREADSHEET, TRIAL, 13),
    (TRIAL, PORTABLE, 13),
    (PORTABLE, SPREADSHEET, 13),
]


class Machine:
    """A fresh prefix with the user's shell folders named, and another vendor's things."""

    def __init__(self, host):
        self.host = host
        user = "C:\\users\\" + host.user_folder().name
        self.programs = user + r"\Start Menu\Programs"
        self.desktop = user + r"\Desktop"
        host.reg_add(SHELL_FOLDERS, "Programs", self.programs)
        host.reg_add(SHELL_FOLDERS, "Desktop", self.desktop)
        self.program_files = host.reg_query(CURRENT_VERSION, "ProgramFilesDir")
        self.write(self.program_files + r"\Autre\autre.exe", "autre")
        self.write(self.programs + r"\Autre\Autre.lnk", "autre")
        self.write(self.desktop + r"\Autre.lnk", "autre")
        host.reg_add(PUBLISHER_KEY + r"\Autre", "Version", "1.0")
        host.reg_add(UNINSTALL_KEY + r"\Autre", "DisplayName", "Autre")

    def write(self, windows_path, text):
        path = self.host.path(windows_path)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def install(self, title):
        """Three files and a subfolder of two in each install folder, two shortcuts in the group,
        the desktop shortcut and a key in each hive; each file holds its title's line."""
        publishers = (ACCENTED, UNACCENTED) if title.unaccented_too else (ACCENTED,)
        for publisher in publishers:
            for name in INSTALLED_FILES:
                self.write("%s\\%s\\%s\\%s" % (self.program_files, publisher, title.folder, name),
                           title.line)
        if title.group:
            for name in GROUP_FILES:
                self.write("%s\\%s\\%s\\%s" % (self.programs, ACCENTED, title.group, name),
                           title.line)
        self.write("%s\\%s.lnk" % (self.desktop, title.shortcut), title.line)
        if title.key:
            self.host.reg_add(PUBLISHER_KEY + "\\" + title.key, "Version", "1.0")
            self.host.reg_add(UNINSTALL_KEY + "\\" + title.key, "DisplayName", title.line)

    def files(self):
        return driving.snapshot(self.host.drive_c(), ("windows",))

    def keys(self):
        tree = {}
        for key in (PUBLISHER_KEY, UNINSTALL_KEY):
            tree.update(self.host.reg_export(key))
        return tree


def run_case(case):
    """Installs the other title, notes the machine, installs the title and removes it through
    the window; returns the box's text and the machine before and after."""
    title, other, _ = case
    with WineHost(driving.BUILD) as host:
        machine = Machine(host)
        machine.install(other)
        before = (machine.files(), machine.keys())
        machine.install(title)
        installed = machine.files()
        ctl = host.winctl()
        with driving.Window(host, ctl, "purger.exe", CAPTION, FONT) as remover:
            text = driving.remove_through_window(ctl, CAPTION, title.line)
            remover.close()
        return {"text": text, "before": before, "installed": installed,
                "after": (machine.files(), machine.keys())}


class EveryTitleTest(unittest.TestCase):
    """One test per title; the titles are installed and removed in parallel prefixes first."""

    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.outcomes = driving.run_in_parallel(run_case, {case[0].line: case for case in CASES})

    def check(self, case):
        title, _, count = case
        outcome = self.outcomes[title.line]
        if isinstance(outcome, BaseException):
            raise outcome
        before_files, before_keys = outcome["before"]
        after_files, after_keys = outcome["after"]
        self.assertGreater(len(outcome["installed"]), len(before_files), "nothing was installed")
        self.assertEqual(sorted(set(after_files) - set(before_files)), [],
                         "what is left of the title")
        self.assertEqual(sorted(set(before_files) - set(after_files)), [],
                         "what went that was not the title's")
        changed = sorted(p for p in before_files if before_files[p] != after_files[p])
        self.assertEqual(changed, [], "what changed")
        self.assertEqual(after_keys, before_keys)
        self.assertEqual(outcome["text"], driving.remover_result_text(count))


def add_tests():
    for number, case in enumerate(CASES):
        def test(self, case=case):
            self.check(case)
        folder = unicodedata.normalize("NFKD", case[0].folder).encode("ascii", "ignore").decode()
        test.__name__ = "test_%02d_%s" % (number, re.sub(r"[^A-Za-z0-9]", "_", folder))
        setattr(EveryTitleTest, test.__name__, test)


add_tests()

if __name__ == "__main__":
    driving.main("the win32 build folder (purger.exe, winctl.exe)")
