"""What the end-to-end tests share: the build folder from the command line, one host and winctl
session for a test class, and a program of the build run with its window as winctl's target."""

import argparse
import concurrent.futures
import hashlib
import os
import sys
import unittest
from pathlib import Path

from winehost import WineHost

BUILD = None  # set by main() from --build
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
        cls.host = WineHost(BUILD)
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


def main(build_help):
    """Runs the calling script's tests on the build folder given with --build."""
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help=build_help)
    args, rest = parser.parse_known_args()
    BUILD = Path(args.build).resolve()
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)


# The remover's window: its controls, the buttons of its boxes, and one removal driven through it.
REMOVER_LIST, REMOVER_BUTTON = 1001, 1002
IDOK, IDYES, IDNO = 1, 6, 7


# The longest path the result box shows; a longer one keeps its start and end around "...".
REMOVER_SHOWN_PATH = 72


def remover_result_text(count, stayed=None):
    """The result box's text: the count line and, when something of the title stayed, the path
    of the first entry that stayed and what to do."""
    text = "%d composant(s) d\xe9sinstall\xe9(s)." % count
    if stayed is not None:
        if len(stayed) > REMOVER_SHOWN_PATH:
            front = (REMOVER_SHOWN_PATH - 3) // 2
            stayed = stayed[:front] + "..." + stayed[len(stayed) - (REMOVER_SHOWN_PATH - 3 - front):]
        text += ("\n\nCertains \xe9l\xe9ments n'ont pas pu \xeatre supprim\xe9s, dont :\n%s\n\n"
                 "Fermez les programmes qui l'utilisent, puis d\xe9sinstallez \xe0 nouveau."
                 % stayed)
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
