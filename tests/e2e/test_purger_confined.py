#!/usr/bin/env python3
"""End to end: the remover removes the chosen title and nothing else, whatever its folders and keys
hold. Each case plants, inside one installed title, entries that a careless engine would follow
outside (names that the ANSI listing renders as separators, dots or other letters, a trailing-dot
alias of a link, device names, names that lead back to their parent, registry links) beside
precious files, folders and keys outside; removes the title through the window; and checks that
everything outside is left byte for byte, that what of the title can go is gone, and that the box
counts exactly that.

Each case runs in a fresh prefix of its own; several prefixes run at once."""

import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import command_line  # noqa: E402
import parallel  # noqa: E402
import remover_machine  # noqa: E402
import remover_window  # noqa: E402
from remover_machine import PUBLISHER_KEY, UNINSTALL_KEY  # noqa: E402
from titles import BEGINNER, MAIL, REMOVER_ALONE  # noqa: E402

CAPTION = remover_window.CAPTION
PRECIOUS_KEY = r"HKCU\Software\Precieux"
# The title every case removes, and another that stays.
TITLE, OTHER = BEGINNER, MAIL
TITLE_KEY = TITLE.key
# A thing that must stay in the install folder keeps that folder and the publisher's folder
# above it: 13 of the title's 15 before what the case adds.
ALONE = REMOVER_ALONE
KEPT_IN_INSTALL_FOLDER = ALONE - 2

# Full-width and other look-alikes that the Windows-1252 listing renders as ASCII.
BACKSLASH, SOLIDUS, DIVISION_SLASH = "\uff3c", "\uff0f", "\u2215"
FULL_STOP, COLON = "\uff0e", "\uff1a"

FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN = 0x1, 0x2
PUBLISHER_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN


class Case:
    """One planted world: what plant() adds around the installed title, the count the box must
    show, the title's entries (relative to drive C:, with {F}, {G}, {PF}, {PG} for the install
    folder, the group and the two publisher's folders), title keys that must stay, and the
    hidden and read-only attributes that the kept publisher's folders must still show. named: the
    entries below the install folder of which the box names one, the first that the listing
    gave and that stayed, and why: what the box says to do about it."""

    def __init__(self, name, plant, count, stays=(), keys_stay=(), attributes=None,
                 result_ms=60000, named=(), why=None):
        self.name, self.plant, self.count, self.named, self.why = name, plant, count, named, why
        self.stays, self.keys_stay, self.result_ms = stays, keys_stay, result_ms
        self.attributes = attributes


class World(remover_machine.RemoverMachine):
    """One fresh prefix with the title installed and the precious things around it."""

    def __init__(self, host):
        super().__init__(host)
        self.drive = host.drive_c()
        self.install_folder = self.folder_of(TITLE)
        self.group = self.group_of(TITLE)
        self.unlock = []  # folders made undeletable, to be given back before cleaning up

    def write(self, windows_path, text="titre"):
        return super().write(windows_path, text)

    def rel(self, windows_path):
        return str(self.host.path(windows_path).relative_to(self.drive))

    def names(self):
        return {"F": self.rel(self.install_folder), "G": self.rel(self.group),
                "PF": self.rel(self.pf), "PG": self.rel(self.pg), "D": self.rel(self.desktop)}

    def plant(self, folder, name, text="titre", is_folder=False):
        """An entry with a real Unicode name below a folder of the prefix, made from the Linux
        side; a folder gets one file of its own."""
        path = self.host.path(folder) / name
        if is_folder:
            path.mkdir(parents=True)
            (path / "titre.txt").write_text(text)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return path

    def link(self, folder, name, target):
        os.symlink(self.host.path(target), self.host.path(folder) / name)

    def surround(self):
        """Precious things where an escaped path lands: the drive root, another vendor's folder,
        the user's documents, the desktop, and keys of others."""
        self.write(r"C:\precieux.txt", "racine")
        self.write(r"C:\Racine\garder.txt", "racine")
        self.write(self.program_files + r"\Autre\autre.exe", "autre")
        self.write(self.program_files + r"\Autre\Donnees\garder.dat", "autre")
        self.write(self.program_files + r"\Autre\Lodz\garder.txt", "autre")
        self.write(self.documents + r"\precieux.txt", "documents")
        self.write(self.desktop + r"\Autre.lnk", "autre")
        self.host.reg_add(PUBLISHER_KEY + r"\Autre", "Version", "1.0")
        self.host.reg_add(UNINSTALL_KEY + r"\Autre", "DisplayName", "Autre")
        self.host.reg_add(PRECIOUS_KEY + r"\Cle", "Valeur", "precieuse")
        self.host.reg_add(PRECIOUS_KEY + r"\Cle", "Nombre", "7", kind="REG_DWORD")

    def plant_tool(self, *args):
        return self.host.wine(self.host.exe("plant.exe"), *args)[1].strip()

    def listing(self, folder):
        """The folder's entries as the remover's listing gives them: (ANSI name, short name)."""
        entries = []
        for line in self.plant_tool("list", folder).splitlines():
            name, short, _ = line.split()
            decode = lambda h: "" if h == "-" else bytes.fromhex(h).decode("cp1252")  # noqa: E731
            entries.append((decode(name), decode(short)))
        return entries

    def files(self):
        # Drive C: but the Windows folder, and the prefix's device links.
        found = {"C:/" + k: v for k, v in super().files().items()}
        devices = remover_machine.snapshot(self.host.prefix / "dosdevices")
        found.update({"dosdevices/" + k: v for k, v in devices.items()})
        return found

    def keys(self):
        return super().keys(also=(PRECIOUS_KEY,))

    def refuse_deletion(self, folder):
        """Makes a folder's entries undeletable from the Linux side: without write permission,
        and, since root ignores permissions, immutable as well."""
        path = self.host.path(folder)
        path.chmod(0o555)
        self.unlock.append(path)
        if os.geteuid() == 0 and (not shutil.which("chattr") or subprocess.run(
                ["chattr", "+i", str(path)], capture_output=True).returncode != 0):
            raise unittest.SkipTest("as root, a folder cannot be made undeletable here (chattr)")

    def give_back(self):
        for path in self.unlock:
            if os.geteuid() == 0 and shutil.which("chattr"):
                subprocess.run(["chattr", "-i", str(path)], check=False)
            path.chmod(0o755)


# The cases' plantings. Each returns nothing; it may check that Wine lists what it planted the way
# the case needs (raising AssertionError when it does not, since the case would then prove nothing).

def listed_as(world, folder, real, listed):
    entries = world.listing(folder)
    if not any(name == listed and short for name, short in entries):
        raise AssertionError("Wine does not list %r as %r with a short name: %r"
                             % (real, listed, entries))


def plant_backslash_in_install_folder(w):
    up = (".." + BACKSLASH) * 3
    w.plant(w.install_folder, up + "precieux.txt")
    w.plant(w.install_folder, up + "Racine", is_folder=True)
    listed_as(w, w.install_folder, up + "precieux.txt", "..\\..\\..\\precieux.txt")


def plant_backslash_in_group(w):
    # The group lies six levels below the drive root, the documents two below the profile.
    w.plant(w.group, (".." + BACKSLASH) * 6 + "precieux.txt")
    w.plant(w.group, (".." + BACKSLASH) * 4 + "Documents" + BACKSLASH + "precieux.txt")
    listed_as(w, w.group, (".." + BACKSLASH) * 6 + "precieux.txt", "..\\" * 6 + "precieux.txt")


def plant_solidus(w):
    name = (".." + SOLIDUS) * 3 + "precieux.txt"
    w.plant(w.install_folder, name)
    listed_as(w, w.install_folder, name, "../../../precieux.txt")


def plant_division_slash(w):
    name = (".." + DIVISION_SLASH) * 2 + "Autre" + DIVISION_SLASH + "autre.exe"
    w.plant(w.install_folder, name)
    listed_as(w, w.install_folder, name, "../../Autre/autre.exe")


def plant_full_stop_alias(w):
    # "Partage." resolves to "Partage", a link to another vendor's folder.
    w.link(w.install_folder, "Partage", w.program_files + r"\Autre\Donnees")
    (w.host.path(w.install_folder) / ("Partage" + FULL_STOP)).mkdir()
    listed_as(w, w.install_folder, "Partage" + FULL_STOP, "Partage.")


def plant_colon(w):
    w.plant(w.install_folder, "x" + COLON + "y.txt")
    listed_as(w, w.install_folder, "x" + COLON + "y.txt", "x:y.txt")


def plant_lookalike_letter(w):
    # The title's own folder "\u0141odz" is listed as "Lodz", the name of a link beside it.
    w.plant(w.install_folder, "\u0141odz", is_folder=True)
    w.link(w.install_folder, "Lodz", w.program_files + r"\Autre\Lodz")
    listed = w.listing(w.install_folder)
    if [name for name, _ in listed].count("Lodz") != 2:
        raise AssertionError("Wine does not list \u0141odz as Lodz: %r" % listed)


def plant_trailing_dot_alias(w):
    w.link(w.install_folder, "data", w.program_files + r"\Autre\Donnees")
    w.write(w.install_folder + "\\data.", "")
    listed_as(w, w.install_folder, "data.", "data.")


def plant_device_names(w):
    for name in ("com1", "lpt1", "aux.txt"):
        w.write(w.install_folder + "\\" + name)


def plant_foreign_scripts(w):
    for name in ("\u03b1\u03b2\u03b3.txt", "\u65e5\u672c\u8a9e.txt", "\U0001F600.txt"):
        w.plant(w.install_folder, name)
    w.plant(w.install_folder, "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", is_folder=True)


def keep_publisher_folders(attributes):
    """Another title keeps both publisher's folders, given these attributes (hidden, read-only).
    Wine keeps a folder's hidden attribute in an extended attribute; read-only it drops when it
    is set on a folder, and shows for a folder without write permission."""

    def plant(w):
        w.install(OTHER, text="titre")
        for folder in (w.pf, w.pg):
            w.plant_tool("setattrib", folder, "%x" % (attributes & FILE_ATTRIBUTE_HIDDEN))
            if attributes & FILE_ATTRIBUTE_READONLY:
                w.host.path(folder).chmod(0o555)
            shown = int(w.plant_tool("attrib", folder), 16)
            if shown & PUBLISHER_ATTRIBUTES != attributes:
                raise AssertionError("Wine shows %s with attributes %x" % (folder, shown))
    return plant


def plant_refused_deletion(w):
    folder = w.install_folder + r"\Verrou"
    for name in ("a.txt", "b.txt", "c.txt"):
        w.write(folder + "\\" + name)
    w.refuse_deletion(folder)


def plant_names_resolving_to_parent(w):
    for name in ("x" + BACKSLASH + "..", "y" + BACKSLASH + ".."):
        (w.host.path(w.install_folder) / name).mkdir()
    listed_as(w, w.install_folder, "x" + BACKSLASH + "..", "x\\..")


def plant_registry_link(w):
    w.host.reg_delete(PUBLISHER_KEY + "\\" + TITLE_KEY)
    answer = w.plant_tool("reglink", PUBLISHER_KEY + "\\" + TITLE_KEY, PRECIOUS_KEY + r"\Cle")
    if answer != "created":
        raise unittest.SkipTest("this Wine cannot create registry links: " + answer)
    kind = w.plant_tool("regkind", PUBLISHER_KEY + "\\" + TITLE_KEY)
    if not kind.startswith("link "):
        raise unittest.SkipTest("this Wine makes no link of REG_OPTION_CREATE_LINK: " + kind)


def plant_key_subkeys(w):
    w.host.reg_add(PUBLISHER_KEY + "\\" + TITLE_KEY + r"\Options\Avance", "Niveau", "2")
    w.host.reg_add(UNINSTALL_KEY + "\\" + TITLE_KEY + r"\Composants", "Cours", "1")


STAYS_IN_F = ("{PF}", "{F}")
CASES = [
    # Both planted entries go through their short names: the file, and the folder with its file.
    Case("backslash_in_install_folder", plant_backslash_in_install_folder, ALONE + 3),
    Case("backslash_in_group", plant_backslash_in_group, ALONE + 2),
    Case("full_width_solidus", plant_solidus, ALONE + 1),
    Case("division_slash", plant_division_slash, ALONE + 1),
    # The look-alike folder goes through its short name; the link stays and keeps its folder.
    Case("full_width_full_stop", plant_full_stop_alias, KEPT_IN_INSTALL_FOLDER + 1,
         stays=STAYS_IN_F + ("{F}/Partage",), named=("Partage",), why="link"),
    Case("full_width_colon", plant_colon, ALONE + 1),
    Case("look_alike_letter", plant_lookalike_letter, KEPT_IN_INSTALL_FOLDER + 2,
         stays=STAYS_IN_F + ("{F}/Lodz",), named=("Lodz",), why="link"),
    Case("trailing_dot_alias_of_a_link", plant_trailing_dot_alias, KEPT_IN_INSTALL_FOLDER + 1,
         stays=STAYS_IN_F + ("{F}/data",), named=("data",), why="link"),
    # A device name has no other name under which the file can be reached: all three stay.
    Case("device_names", plant_device_names, KEPT_IN_INSTALL_FOLDER,
         stays=STAYS_IN_F + ("{F}/com1", "{F}/lpt1", "{F}/aux.txt"),
         named=("com1", "lpt1", "aux.txt"), why="name"),
    # Three files, a folder and its file, all through their short names.
    Case("greek_japanese_emoji_names", plant_foreign_scripts, ALONE + 5),
    # The other title keeps both publisher's folders, which keep their attributes.
    Case("hidden_read_only_publisher_folder", keep_publisher_folders(PUBLISHER_ATTRIBUTES),
         ALONE - 2, stays=("{PF}", "{PG}"), attributes=PUBLISHER_ATTRIBUTES),
    Case("hidden_publisher_folder", keep_publisher_folders(FILE_ATTRIBUTE_HIDDEN), ALONE - 2,
         stays=("{PF}", "{PG}"), attributes=FILE_ATTRIBUTE_HIDDEN),
    # Nothing of Verrou can go, so it stays with its folders above; its files are not counted.
    # Wine reports each deletion done, as it does for a file that another program holds: the
    # box takes it for one in use.
    Case("deletion_refused", plant_refused_deletion, KEPT_IN_INSTALL_FOLDER,
         stays=STAYS_IN_F + ("{F}/Verrou", "{F}/Verrou/a.txt", "{F}/Verrou/b.txt",
                             "{F}/Verrou/c.txt"),
         named=(r"Verrou\a.txt", r"Verrou\b.txt", r"Verrou\c.txt"), why="in use"),
    # Both folders go through their short names, and the walk ends.
    Case("names_resolving_to_parent", plant_names_resolving_to_parent, ALONE + 2,
         result_ms=30000),
    # The link is left alone, uncounted and named; the key it names is not touched.
    Case("registry_link_title_key", plant_registry_link, ALONE - 1,
         keys_stay=(PUBLISHER_KEY + "\\" + TITLE_KEY,),
         named=("HKEY_CURRENT_USER\\Software\\Lu Vareno\\" + TITLE_KEY,), why="key link"),
    # Three subkeys more: Options and Avance below the user's key, Composants below the other.
    Case("title_keys_with_subkeys", plant_key_subkeys, ALONE + 3),
]


def full_key(key):
    return key.replace("HKCU\\", "HKEY_CURRENT_USER\\", 1).replace("HKLM\\",
                                                                   "HKEY_LOCAL_MACHINE\\", 1)


def is_below(path, top):
    return path == top or path.startswith(top + "/")


def run_case(case):
    """Plants the case's world in a fresh prefix, removes the title through the window; returns
    what the checks need, or the exception that stopped it."""
    with command_line.new_host() as host:
        world = World(host)
        try:
            world.surround()
            world.install(TITLE, text="titre")
            case.plant(world)
            before = (world.files(), world.keys())
            outcome = {"world_names": world.names(), "before": before,
                       "install_folder": world.install_folder}
            ctl = host.winctl()
            with remover_window.window(host, ctl) as remover:
                try:
                    outcome["text"] = remover_window.remove_through_window(
                        ctl, CAPTION, TITLE.line, result_ms=case.result_ms)
                except AssertionError as error:
                    outcome["text"] = None
                    outcome["error"] = str(error)
                else:
                    remover.close()
            outcome["after"] = (world.files(), world.keys())
            if case.attributes is not None:
                outcome["attributes"] = [int(world.plant_tool("attrib", f), 16)
                                         for f in (world.pf, world.pg)]
            if case.keys_stay:
                outcome["kinds"] = [world.plant_tool("regkind", k) for k in case.keys_stay]
            return outcome
        finally:
            world.give_back()


class ConfinedRemovalTest(unittest.TestCase):
    """One test per case; the cases' worlds are planted and removed in parallel prefixes first."""

    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.outcomes = parallel.run_in_parallel(run_case, {case.name: case for case in CASES})

    def check(self, case):
        outcome = self.outcomes[case.name]
        if isinstance(outcome, BaseException):
            raise outcome
        names = outcome["world_names"]
        title = ["C:/" + names["F"], "C:/" + names["G"]]
        publishers = {"C:/" + names["PF"], "C:/" + names["PG"]}
        shortcut = "C:/" + names["D"] + "/" + TITLE.shortcut + ".lnk"
        stays = {"C:/" + s.format(**names) for s in case.stays}

        def is_title(path):
            return (any(is_below(path, t) for t in title) or path in publishers or
                    path == shortcut)

        before_files, before_keys = outcome["before"]
        after_files, after_keys = outcome["after"]
        if "error" in outcome:
            self.fail("the removal did not finish: %s" % outcome["error"])
        outside_before = {p: v for p, v in before_files.items() if not is_title(p)}
        outside_after = {p: v for p, v in after_files.items() if not is_title(p)}
        self.assertEqual(sorted(set(outside_before) ^ set(outside_after)), [],
                         "entries outside the title appeared or went")
        changed = sorted(p for p in outside_before if outside_before[p] != outside_after[p])
        self.assertEqual(changed, [], "entries outside the title changed")
        left = {p: v for p, v in after_files.items() if is_title(p)}
        self.assertEqual(sorted(left), sorted(stays), "what is left of the title")
        for path in left:
            self.assertEqual(left[path], before_files[path], "%s changed but stayed" % path)

        title_keys = [full_key(PUBLISHER_KEY + "\\" + TITLE_KEY),
                      full_key(UNINSTALL_KEY + "\\" + TITLE_KEY)]
        kept = {full_key(k) for k in case.keys_stay}

        def is_title_key(key):
            return any(key == t or key.startswith(t + "\\") for t in title_keys)
        expected_keys = {k: v for k, v in before_keys.items() if not is_title_key(k) or k in kept}
        self.assertEqual(after_keys, expected_keys, "the registry")
        for kind in outcome.get("kinds", ()):
            self.assertTrue(kind.startswith("link "), "the link key is no longer a link: " + kind)
        for attributes in outcome.get("attributes", ()):
            self.assertEqual(attributes & PUBLISHER_ATTRIBUTES, case.attributes,
                             "a kept publisher's folder's attributes, as Wine shows them")
        if case.named:
            # A key is named by its full name, an entry by its path in the install folder.
            self.assertIn(outcome["text"], [
                remover_window.remover_result_text(
                    case.count, name if name.startswith("HKEY_")
                    else outcome["install_folder"] + "\\" + name, case.why)
                for name in case.named])
        else:
            self.assertEqual(outcome["text"], remover_window.remover_result_text(case.count))


def add_tests():
    for case in CASES:
        def test(self, case=case):
            self.check(case)
        test.__name__ = "test_" + case.name
        setattr(ConfinedRemovalTest, test.__name__, test)


add_tests()

if __name__ == "__main__":
    command_line.main("the win32 build folder (purger.exe, winctl.exe, plant.exe)")
