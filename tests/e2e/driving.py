"""What the end-to-end tests share: the build folder from the command line, one host and winctl
session for a test class, a program of the build run with its window as winctl's target, and the
remover's machine: its titles as their installers lay them out, and one removal through its
window."""

import argparse
import concurrent.futures
import hashlib
import os
import shutil
import sys
import unittest
from pathlib import Path

import winehost
from winehost import WineHost

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import templates  # noqa: E402

BUILD = None  # set by main() from --build
ARCH = "win32"  # the kind of prefix, set by main() from --arch
WAIT_MS = 20000

# The registry keys the remover reads and removes below.
CURRENT_VERSION = r"HKLM\Software\Microsoft\Windows\CurrentVersion"
SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
PUBLISHER_KEY = r"HKCU\Software\Lu Vareno"
UNINSTALL_KEY = CURRENT_VERSION + r"\Uninstall"


def winctl_font(template):
    """A dialog template's font in winctl's order: face, points, weight, italic, character set."""
    points, weight, italic, charset, face = template["font"]
    return face, points, weight, italic, charset


class Window:
    """A program of the build under Wine, its window winctl's target once it shows (with the
    dialog font set, when given, for sizes in dialog units). Use as a context manager: the
    program is ended by its PID if the test did not close it."""

    def __init__(self, host, ctl, exe, caption, font=None):
        self.host, self.ctl = host, ctl
        self.exe, self.caption, self.font = exe, caption, font
        self.proc = None

    def __enter__(self):
        exe = self.host.exe(self.exe)
        if not exe.exists():
            raise AssertionError("%s is not built" % exe)
        self.proc = self.host.start_program(exe)
        try:
            self.ctl("wait", self.caption, WAIT_MS)
            if self.font:
                self.ctl("font", *self.font)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        """WM_CLOSE ends the program with exit code 0."""
        self.ctl("close")
        self.ctl("gone", WAIT_MS)
        code = self.proc.wait(timeout=30)
        if code != 0:
            raise AssertionError("%s ended with code %d" % (self.exe, code))


class ProgramTest(unittest.TestCase):
    """Tests of one program: a host and a winctl session for the whole class. EXE, CAPTION and
    FONT name the program and its window."""

    EXE = CAPTION = FONT = None

    @classmethod
    def setUpClass(cls):
        cls.host = new_host()
        cls.host.start()
        cls.ctl = cls.host.winctl()

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()

    def window(self):
        return Window(self.host, self.ctl, self.EXE, self.CAPTION, self.FONT)

    def assert_keys_leave_window_open(self, window, keys):
        for key in keys:
            with self.subTest(key=key):
                self.ctl("key", key)
                self.ctl("sleep", 500)
                self.assertTrue(self.ctl("exists")["exists"])
                self.assertIsNone(window.proc.poll())


class RemoverTest(ProgramTest):
    """Tests of the remover's window, with the remover's machine (self.machine) in the class's
    prefix."""

    EXE = "purger.exe"
    CAPTION = templates.REMOVER["title"]
    FONT = winctl_font(templates.REMOVER)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.machine = RemoverMachine(cls.host)


def new_host(**options):
    """A host on the build folder, in a prefix of the kind the tests run in; not started."""
    return WineHost(BUILD, arch=ARCH, **options)


def main(build_help):
    """Runs the calling script's tests on the build folder given with --build, in prefixes of the
    kind given with --arch."""
    global BUILD, ARCH
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help=build_help)
    parser.add_argument("--arch", choices=winehost.ARCHES, default=winehost.default_arch(),
                        help="32-bit or 64-bit Windows prefixes (default %(default)s)")
    args, rest = parser.parse_known_args()
    BUILD = Path(args.build).resolve()
    ARCH = args.arch
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)


# Why a case of the 95 family does not run in a 64-bit prefix.
NO_95_FAMILY_IN_64_BITS = "64-bit Windows is of the NT family alone"


# The remover's window: its controls, the buttons of its boxes, and one removal driven through it.
REMOVER_LIST, REMOVER_BUTTON = 1001, 1002
IDOK, IDYES, IDNO = 1, 6, 7


# The longest path the result box shows; a longer one leaves out whole folders from its middle,
# keeping its drive and the last components that fit, or else its start and end around "...".
REMOVER_SHOWN_PATH = 72

# What the result box says to do, by why the entry it names stayed.
REMOVER_WHAT_TO_DO = {
    "in use": "Fermez les programmes qui l'utilisent, puis recommencez.",
    "refused": "Acc\xe8s refus\xe9\xa0: d\xe9sinstallez en administrateur ou supprimez-le \xe0 la "
               "main.",
    "link": "Les liens ne sont ni suivis ni supprim\xe9s\xa0: s'il vient de ce cours, supprimez-le "
            "\xe0 la main.",
    "name": "Nom ou chemin inutilisable\xa0: supprimez-le \xe0 la main dans l'Explorateur.",
    "key": "Supprimez cette cl\xe9 avec l'\xc9diteur du Registre.",
}


def remover_shown_path(path):
    """The path as the result box shows it."""
    if len(path) <= REMOVER_SHOWN_PATH:
        return path
    room = REMOVER_SHOWN_PATH - 3
    first = next((i + 1 for i, c in enumerate(path) if c == "\\" and i > 1), 0)
    for i in range(first, len(path)):
        if first and path[i] == "\\" and len(path) - i <= room - first:
            return path[:first] + "..." + path[i:]
    front = room // 2
    return path[:front] + "..." + path[len(path) - (room - front):]


def remover_result_text(count, stayed=None, why=None):
    """The result box's text: the count line and, when something of the title stayed, the path
    of the first entry that stayed and what to do, by why it stayed (a key of
    REMOVER_WHAT_TO_DO)."""
    text = "%d composant(s) d\xe9sinstall\xe9(s)." % count
    if stayed is not None:
        text += "\n\nIl reste notamment\xa0:\n%s\n\n%s" % (remover_shown_path(stayed),
                                                          REMOVER_WHAT_TO_DO[why])
    return text


def remove_through_window(ctl, caption, line, answer=IDYES, result_ms=60000):
    """In the remover's window (winctl's target): selects the line by its text, presses the
    button and answers the question; with Yes, waits at most result_ms for the result box and
    returns its text after pressing OK (None with No). Raises AssertionError when a box is not
    the one expected or does not come."""
    lines = ctl("items", REMOVER_LIST)["items"]
    if line not in lines:
        raise AssertionError("no line %r in the list" % line)
    ctl("select", REMOVER_LIST, lines.index(line))
    ctl("click", REMOVER_BUTTON)
    question = ctl("msgbox", "Question", WAIT_MS)
    if (question["text"], question["icon"]) != ("D\xe9sinstaller ?", "question") or sorted(
            b["id"] for b in question["buttons"]) != [IDYES, IDNO]:
        raise AssertionError("unexpected question box: %r" % question)
    ctl("click", answer)
    text = None
    if answer == IDYES:
        result = ctl("msgbox", "Confirmation", result_ms)
        if result["icon"] != "exclamation" or [b["id"] for b in result["buttons"]] != [IDOK]:
            raise AssertionError("unexpected result box: %r" % result)
        text = result["text"]
        ctl("click", IDOK)
    ctl("wait", caption, WAIT_MS)
    return text


# The remover's machine: a prefix with the user's shell folders named, and titles installed.

ACCENTED, UNACCENTED = "Lu Var\xe9no", "Lu Vareno"
# What each title's installer lays out in each of its install folders and in its group.
INSTALLED_FILES = ("cours.exe", "cours.hlp", "lisezmoi.txt", r"Lecons\un.dat", r"Lecons\deux.dat")
GROUP_FILES = ("Cours.lnk", "Lisez-moi.lnk")
# Installed alone, a full edition counts 15: five files and Lecons, its folder and the
# publisher's folder below Program Files; two shortcuts, the group and the publisher's folder
# below Programs; the desktop shortcut; two keys.
REMOVER_ALONE = 15


class Title:
    """One title as its installer lays it out: the line the remover lists it by, its folder below
    the publisher's folder in Program Files (a download edition's also below the publisher's name
    without its accent), its Start-menu group, its desktop shortcut and its two keys ("" where the
    title has none). Written by hand from what the installers make: a wrong letter in the
    remover's idea of a folder, group, shortcut or key leaves that part behind."""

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


class RemoverMachine:
    """A prefix as the remover finds it: the user's Programs and Desktop folders named in the
    registry where Windows names them, Program Files where the prefix has it; titles installed
    into it, and what is on its disk and in the remover's keys."""

    def __init__(self, host):
        self.host = host
        user = "C:\\users\\" + host.user_folder().name
        self.programs = user + r"\Start Menu\Programs"
        self.desktop = user + r"\Desktop"
        self.documents = user + r"\Documents"
        host.reg_add(SHELL_FOLDERS, "Programs", self.programs)
        host.reg_add(SHELL_FOLDERS, "Desktop", self.desktop)
        self.program_files = host.reg_query(CURRENT_VERSION, "ProgramFilesDir")
        # The publisher's folders below Program Files and below Programs.
        self.pf = "%s\\%s" % (self.program_files, ACCENTED)
        self.pg = "%s\\%s" % (self.programs, ACCENTED)
        for folder in (self.programs, self.desktop):
            host.path(folder).mkdir(parents=True, exist_ok=True)

    def folder_of(self, title, publisher=ACCENTED):
        return "%s\\%s\\%s" % (self.program_files, publisher, title.folder)

    def group_of(self, title):
        return "%s\\%s" % (self.pg, title.group)

    def shortcut_of(self, title):
        return "%s\\%s.lnk" % (self.desktop, title.shortcut)

    def write(self, windows_path, text="x"):
        path = self.host.path(windows_path)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path

    def install(self, title, publishers=None, text="x", hkcu=True):
        """The title as its installer lays it out: three files and a subfolder of two in each
        install folder (by default below both publisher's names for a download edition), two
        shortcuts in its group, its desktop shortcut and its key in each hive (hkcu False: only
        in HKEY_LOCAL_MACHINE); each file holds text."""
        if publishers is None:
            publishers = (ACCENTED, UNACCENTED) if title.unaccented_too else (ACCENTED,)
        for publisher in publishers:
            for name in INSTALLED_FILES:
                self.write(self.folder_of(title, publisher) + "\\" + name, text)
        if title.group:
            for name in GROUP_FILES:
                self.write(self.group_of(title) + "\\" + name, text)
        self.write(self.shortcut_of(title), text)
        if title.key:
            if hkcu:
                self.host.reg_add(PUBLISHER_KEY + "\\" + title.key, "Version", "1.0")
            self.host.reg_add(UNINSTALL_KEY + "\\" + title.key, "DisplayName", title.line)

    def uninstall_everything(self, titles):
        """Takes away, from the Linux side, the publisher's folders, the titles' shortcuts and
        keys: the machine as before any title was installed."""
        for folder in (self.pf, "%s\\%s" % (self.program_files, UNACCENTED), self.pg):
            shutil.rmtree(self.host.path(folder), ignore_errors=True)
        for title in titles:
            self.host.path(self.shortcut_of(title)).unlink(missing_ok=True)
            if title.key:
                self.host.reg_delete(PUBLISHER_KEY + "\\" + title.key)
                self.host.reg_delete(UNINSTALL_KEY + "\\" + title.key)

    def files(self):
        """Everything on drive C: but the Windows folder, as snapshot() gives it."""
        return snapshot(self.host.drive_c(), ("windows",))

    def keys(self, also=()):
        """The keys below the remover's two parents (and those given): {key: {value: data}}."""
        tree = {}
        for key in (PUBLISHER_KEY, UNINSTALL_KEY) + tuple(also):
            tree.update(self.host.reg_export(key))
        return tree

    def remove(self, ctl, line, answer=IDYES, result_ms=60000):
        """Starts the remover, removes the line through its window and closes it; returns the
        result box's text (None with No). The remover is ended by its PID if it does not close."""
        template = templates.REMOVER
        caption = template["title"]
        with Window(self.host, ctl, "purger.exe", caption, winctl_font(template)) as remover:
            text = remove_through_window(ctl, caption, line, answer, result_ms)
            remover.close()
        return text


# Worlds planted in several prefixes at once, and what is on their disks.
PARALLEL_PREFIXES = 4


def run_in_parallel(function, items, workers=PARALLEL_PREFIXES):
    """Calls function on each value of items ({name: value}) in threads; returns {name: result,
    or the exception it raised}, for each test to report its own."""
    outcomes = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        futures = {name: pool.submit(function, item) for name, item in items.items()}
        for name, future in futures.items():
            try:
                outcomes[name] = future.result()
            except Exception as error:
                outcomes[name] = error
    return outcomes


def snapshot(root, skip=()):
    """Everything below root but the relative paths in skip, links not followed: relative path ->
    (kind, mode, extended attributes, digest of the content, or the link's target). Wine keeps
    DOS attributes in extended attributes and read-only in the mode, so both count."""
    root = Path(root)
    found = {}
    for folder, dirs, files in os.walk(root):
        here = Path(folder)
        rel_here = here.relative_to(root)
        dirs[:] = [d for d in dirs if str(rel_here / d) not in skip]
        for name in dirs + files:
            path = here / name
            rel = str(path.relative_to(root))
            if path.is_symlink():
                found[rel] = ("link", None, None, os.readlink(path))
                continue
            stat = path.lstat()
            xattrs = tuple(sorted((a, os.getxattr(path, a, follow_symlinks=False))
                                  for a in os.listxattr(path, follow_symlinks=False)))
            content = hashlib.sha256(path.read_bytes()).hexdigest() if name in files else None
            found[rel] = ("dir" if name in dirs else "file", stat.st_mode, xattrs, content)
    return found
