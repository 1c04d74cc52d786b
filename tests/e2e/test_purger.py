#!/usr/bin/env python3
"""End to end: the remover under Wine, driven through winctl as a person would, on titles that the
test installs into drive C: and the registry, and checked afterwards on disk and in the registry."""

import os
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import command_line  # noqa: E402
import remover_machine  # noqa: E402
import remover_window  # noqa: E402
import templates  # noqa: E402
from remover_machine import PUBLISHER_KEY, UNINSTALL_KEY  # noqa: E402
from titles import ACCENTED, BEGINNER, BEGINNER_DOWNLOAD, MAIL  # noqa: E402
from window_harness import IDNO, IDYES, WAIT_MS  # noqa: E402

TEMPLATE = templates.REMOVER
LIST, BUTTON = templates.REMOVER_LIST, templates.REMOVER_BUTTON

# A 64-bit prefix's Program Files for its 64-bit programs, and the remover's Uninstall key as its
# 64-bit view shows it.
NATIVE_PROGRAM_FILES = r"C:\Program Files"
WOW64_UNINSTALL_KEY = UNINSTALL_KEY.replace(r"HKLM\Software", r"HKLM\Software\Wow6432Node", 1)

# The list's lines in its sorted order.
SORTED_LINES = [
    "Dessin et la Retouche de Photos",
    "Dessin et la Retouche de Photos (téléchargement)",
    "Le Courrier et la Toile",
    "Le Courrier et la Toile (téléchargement)",
    "Orbe Débutant",
    "Orbe Débutant (téléchargement)",
    "Orbe Intermédiaire",
    "Orbe Intermédiaire (téléchargement)",
    "Tableur",
    "Version d'Essai",
    "Version Portable",
]

result_text = remover_window.remover_result_text


def tree(root):
    """Every file, folder and link below root as relative paths; links are not followed."""
    root = Path(root)
    found = set()
    for folder, dirs, names in os.walk(root):
        found.update(str((Path(folder) / name).relative_to(root)) for name in dirs + names)
    return found


class PurgerTest(remover_machine.RemoverTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.program_files = cls.machine.program_files
        # Outside the prefix: what a link inside an install folder points at.
        cls.outside = cls.host.root / "outside"

    def setUp(self):
        host, machine = self.host, self.machine
        machine.uninstall_everything((BEGINNER, BEGINNER_DOWNLOAD, MAIL))
        shutil.rmtree(self.outside, ignore_errors=True)
        host.reg_delete(PUBLISHER_KEY)
        for shortcut in host.path(machine.desktop).glob("*.lnk"):
            shortcut.unlink()
        # Bystanders: another publisher's program, shortcut and key.
        machine.write(self.program_files + r"\Autre\autre.exe")
        machine.write(machine.desktop + r"\Autre.lnk")
        host.reg_add(UNINSTALL_KEY + r"\Autre", "DisplayName", "Autre")
        host.reg_add(PUBLISHER_KEY + r"\Autre", "Version", "1.0")

    def install_folder(self, title):
        return self.host.path(self.machine.folder_of(title))

    def files(self):
        return self.machine.files()

    def keys(self):
        return self.machine.keys()

    def key_exists(self, key):
        return self.host.reg_values(key) is not None

    def press_remove(self, line, answer):
        return remover_window.remove_through_window(self.ctl, self.CAPTION, line, answer)

    def remove(self, line, answer=IDYES):
        return self.machine.remove(self.ctl, line, answer)

    # The tests

    def test_window_lists_the_eleven_titles_sorted_with_the_first_selected(self):
        with self.window() as remover:
            info = self.ctl("info")
            controls = self.ctl("controls")["controls"]
            items = self.ctl("items", LIST)
            focus = self.ctl("focus")
            remover.close()
        self.assertEqual(info["caption"], self.CAPTION)
        self.assertEqual(info["class"], "#32770")
        self.assertEqual(items["items"], SORTED_LINES)
        self.assertEqual(items["selected"], 0)
        self.assertEqual(focus.get("id"), BUTTON)
        self.assertEqual(tuple(info["client_dlu"]), (TEMPLATE["cx"], TEMPLATE["cy"]))
        seen = [(c["id"], c["class"].upper(), c["text"], c["dlu"]) for c in controls]
        designed = [(i, cls, text if cls != "LISTBOX" else "", [x, y, w, h])
                    for i, cls, text, x, y, w, h, _, _ in TEMPLATE["items"]]
        self.assertEqual(seen, designed)

    def test_removing_the_first_title_counts_fifteen_and_leaves_the_rest(self):
        before_files, before_keys = self.files(), self.keys()
        # Where a 32-bit installer puts it: below Program Files (x86) under WOW64.
        self.assertEqual(self.machine.program_files, self.host.program_files())
        self.machine.install(BEGINNER)
        self.assertEqual(self.remove("Orbe Débutant"), result_text(15))
        self.assertEqual(self.files(), before_files)
        self.assertEqual(self.keys(), before_keys)
        self.assertFalse(self.key_exists(PUBLISHER_KEY + r"\LuVareno1"))
        self.assertFalse(self.key_exists(UNINSTALL_KEY + r"\LuVareno1"))

    def test_title_goes_as_its_32_bit_installer_left_it_and_the_64_bit_side_stays(self):
        # Under WOW64 a 32-bit installer writes into the 32-bit view of HKEY_LOCAL_MACHINE
        # (Wow6432Node); the same names below the 64-bit Program Files and in the 64-bit view are
        # another program's.
        host, machine = self.host, self.machine
        if host.arch != "win64":
            self.skipTest("a 32-bit prefix has one side")
        title_key = UNINSTALL_KEY + r"\LuVareno1"
        native_publisher = NATIVE_PROGRAM_FILES + "\\" + ACCENTED
        machine.write("%s\\%s\\cours.exe" % (native_publisher, BEGINNER.folder), "64")
        host.reg_add(title_key, "DisplayName", "64", view=64)
        try:
            before_files, before_keys = self.files(), self.keys()
            machine.install(BEGINNER)
            self.assertIsNotNone(host.reg_values(WOW64_UNINSTALL_KEY + r"\LuVareno1", view=64))
            self.assertEqual(self.remove(BEGINNER.line), result_text(15))
            self.assertEqual(self.files(), before_files)
            self.assertEqual(self.keys(), before_keys)
            self.assertEqual(host.reg_values(title_key, view=64), {"DisplayName": "64"})
        finally:
            host.reg_delete(title_key, view=64)
            shutil.rmtree(host.path(native_publisher))

    def test_the_last_title_takes_the_publisher_key_with_it(self):
        self.host.reg_delete(PUBLISHER_KEY + r"\Autre")
        self.machine.install(BEGINNER)
        self.assertEqual(self.remove("Orbe Débutant"), result_text(16))
        self.assertIsNone(self.host.reg_values(PUBLISHER_KEY))
        self.assertTrue(self.key_exists(UNINSTALL_KEY + r"\Autre"))

    def test_on_windows_98_a_key_that_keeps_a_subkey_stays_with_it(self):
        # There a deletion by name takes every subkey: a subkey whose name does not fit in a
        # path keeps the title key, and the count is what went.
        if self.host.arch != "win32":
            self.skipTest(command_line.NO_95_FAMILY_IN_64_BITS)
        long_name = PUBLISHER_KEY + r"\LuVareno1" + "\\" + "n" * 255
        self.machine.install(BEGINNER)
        self.host.reg_add(long_name, "Niveau", "2")
        self.host.set_version("win98")
        try:
            text = self.remove("Orbe Débutant")
        finally:
            self.host.set_version("win10")
        self.assertEqual(text, result_text(14, r"HKEY_CURRENT_USER\Software\Lu Vareno\LuVareno1",
                                           "key"))
        self.assertIsNotNone(self.host.reg_values(long_name))
        self.assertFalse(self.key_exists(UNINSTALL_KEY + r"\LuVareno1"))

    def test_another_title_stays_and_the_publisher_folders_with_it(self):
        self.machine.install(MAIL)
        before_files, before_keys = self.files(), self.keys()
        self.machine.install(BEGINNER)
        # The publisher's folders still hold the other title: two fewer than alone.
        self.assertEqual(self.remove("Orbe Débutant"), result_text(13))
        self.assertEqual(self.files(), before_files)
        self.assertEqual(self.keys(), before_keys)

    def test_answering_no_changes_nothing(self):
        self.machine.install(BEGINNER)
        before_files, before_keys = self.files(), self.keys()
        self.assertIsNone(self.remove("Orbe Débutant", IDNO))
        self.assertEqual(self.files(), before_files)
        self.assertEqual(self.keys(), before_keys)

    def test_download_title_goes_below_both_spellings_of_the_publisher(self):
        before_files, before_keys = self.files(), self.keys()
        self.machine.install(BEGINNER_DOWNLOAD)
        # In each spelling: five files, the subfolder, orbe1, Telechargement and the publisher's
        # folder; and the desktop shortcut.
        self.assertEqual(self.remove("Orbe Débutant (téléchargement)"), result_text(2 * 9 + 1))
        self.assertEqual(self.files(), before_files)
        self.assertEqual(self.keys(), before_keys)

    def test_links_inside_an_install_folder_are_left_with_their_targets(self):
        outside = self.outside
        (outside / "Sous").mkdir(parents=True)
        for name in ("precieux.txt", "Sous/aussi.txt"):
            (outside / name).write_text("garder")
        (outside / "Vide").mkdir()
        self.machine.install(BEGINNER)
        folder = self.install_folder(BEGINNER)
        os.symlink(outside, folder / "Partage")
        os.symlink(outside / "Vide", folder / "Lecons" / "Vide")
        before = tree(outside)
        # The links stay, and so do the folders that hold them: of the fifteen, the subfolder,
        # the install folder and the publisher's folder below Program Files. The box names the
        # link that the listing gave first.
        windows_folder = self.machine.folder_of(BEGINNER)
        self.assertIn(self.remove("Orbe Débutant"),
                      [result_text(15 - 3, windows_folder + name, "link")
                       for name in (r"\Partage", r"\Lecons\Vide")])
        self.assertEqual(tree(outside), before)
        self.assertEqual((outside / "precieux.txt").read_text(), "garder")
        self.assertTrue((folder / "Partage").is_symlink())
        self.assertTrue((folder / "Lecons" / "Vide").is_symlink())
        self.assertEqual(tree(folder), {"Lecons", "Partage", os.path.join("Lecons", "Vide")})

    def test_on_windows_98_links_are_told_by_their_attributes_alone(self):
        # The 95 family cannot hold folders open: the remover works there without holds.
        if self.host.arch != "win32":
            self.skipTest(command_line.NO_95_FAMILY_IN_64_BITS)
        self.host.set_version("win98")
        try:
            self.test_links_inside_an_install_folder_are_left_with_their_targets()
        finally:
            self.host.set_version("win10")

    def test_install_folder_that_is_a_link_is_left_whole(self):
        self.outside.mkdir(parents=True)
        (self.outside / "cours.exe").write_text("garder")
        (self.outside / "Lecons").mkdir()
        (self.outside / "Lecons" / "un.dat").write_text("garder")
        self.machine.install(BEGINNER)
        folder = self.install_folder(BEGINNER)
        shutil.rmtree(folder)
        os.symlink(self.outside, folder)
        before = tree(self.outside)
        # Only the group's two shortcuts, its folders, the desktop shortcut and the two keys; the
        # link stays, named.
        self.assertEqual(self.remove("Orbe Débutant"),
                         result_text(4 + 1 + 2, self.machine.folder_of(BEGINNER), "behind link"))
        self.assertEqual(tree(self.outside), before)
        self.assertTrue(folder.is_symlink())

    def test_enter_leaves_the_window_open(self):
        # Esc closes it (test_purger_guard.py).
        with self.window() as remover:
            self.assert_keys_leave_window_open(remover, ("enter",))
            # Space presses the focused button, which asks; No leaves the window as it was.
            self.ctl("key", "space")
            self.ctl("msgbox", "Question", WAIT_MS)
            self.ctl("click", IDNO)
            self.ctl("wait", self.CAPTION, WAIT_MS)
            self.assertTrue(self.ctl("exists")["exists"])
            remover.close()

    def test_title_can_be_removed_again_and_counts_what_is_left(self):
        with self.window() as remover:
            self.assertEqual(self.press_remove("Tableur", IDYES), result_text(0))
            self.machine.install(MAIL)
            self.assertEqual(self.press_remove("Le Courrier et la Toile", IDYES), result_text(15))
            self.assertEqual(self.ctl("items", LIST)["items"], SORTED_LINES)
            remover.close()


if __name__ == "__main__":
    command_line.main("the win32 build folder (purger.exe, winctl.exe)")
