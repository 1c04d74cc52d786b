#!/usr/bin/env python3
"""End to end: every title the remover lists, laid out as its installer lays it out beside another
title that stays, removed through the window. The box counts exactly what the title installed and
its emptied publisher's folders, nothing of the title remains, and everything else, the other
title included, is as it was before the title was installed.

The titles' layouts are written by hand from what their installers make (titles.py): a wrong
letter in the remover's idea of a folder, group, shortcut or key leaves that part behind and fails
its title's test. Each title runs in a fresh prefix of its own; several prefixes run at once."""

import re
import unicodedata
import unittest

import command_line  # noqa: E402
import parallel  # noqa: E402
import remover_machine  # noqa: E402
import remover_window  # noqa: E402
from remover_machine import PUBLISHER_KEY, UNINSTALL_KEY  # noqa: E402
from titles import (BEGINNER, BEGINNER_DOWNLOAD, INTERMEDIATE, INTERMEDIATE_DOWNLOAD,  # noqa: E402
                    MAIL, MAIL_DOWNLOAD, PHOTOS, PHOTOS_DOWNLOAD, PORTABLE, SPREADSHEET, TITLES,
                    TRIAL)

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


def surround(machine):
    """Another vendor's things beside the titles."""
    machine.write(machine.program_files + r"\Autre\autre.exe", "autre")
    machine.write(machine.programs + r"\Autre\Autre.lnk", "autre")
    machine.write(machine.desktop + r"\Autre.lnk", "autre")
    machine.host.reg_add(PUBLISHER_KEY + r"\Autre", "Version", "1.0")
    machine.host.reg_add(UNINSTALL_KEY + r"\Autre", "DisplayName", "Autre")


def run_case(case):
    """Installs the other title, notes the machine, installs the title and removes it through
    the window; returns the box's text and the machine before and after."""
    title, other, _ = case
    with command_line.new_host() as host:
        machine = remover_machine.RemoverMachine(host)
        surround(machine)
        # Each file holds its title's line.
        machine.install(other, text=other.line)
        before = (machine.files(), machine.keys())
        machine.install(title, text=title.line)
        installed = machine.files()
        text = machine.remove(host.winctl(), title.line)
        return {"text": text, "before": before, "installed": installed,
                "after": (machine.files(), machine.keys())}


class EveryTitleTest(unittest.TestCase):
    """One test per title; the titles are installed and removed in parallel prefixes first."""

    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.outcomes = parallel.run_in_parallel(run_case, {case[0].line: case for case in CASES})

    def check(self, case):
        title, _, count = case
        outcome = self.outcomes[title.line]
        if isinstance(outcome, BaseException):
            raise outcome
        before_files, before_keys = outcome["before"]
        after_files, after_keys = outcome["after"]
        self.assertGreater(len(outcome["installed"]), len(before_files), "nothing was installed")
        appeared, went, changed = remover_machine.differences(before_files, after_files)
        self.assertEqual(appeared, [], "what is left of the title")
        self.assertEqual(went, [], "what went that was not the title's")
        self.assertEqual(changed, [], "what changed")
        self.assertEqual(after_keys, before_keys)
        self.assertEqual(outcome["text"], remover_window.remover_result_text(count))

    def test_every_title_of_the_catalogue_is_removed_once(self):
        self.assertEqual([case[0] for case in CASES], list(TITLES))


def add_tests():
    for number, case in enumerate(CASES):
        def test(self, case=case):
            self.check(case)
        folder = unicodedata.normalize("NFKD", case[0].folder).encode("ascii", "ignore").decode()
        test.__name__ = "test_%02d_%s" % (number, re.sub(r"[^A-Za-z0-9]", "_", folder))
        setattr(EveryTitleTest, test.__name__, test)


add_tests()

if __name__ == "__main__":
    command_line.main("the win32 build folder (purger.exe, winctl.exe)")
