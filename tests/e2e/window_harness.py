"""A program of the build started under Wine with its window as winctl's target, and the test base
that keeps one host and winctl session for a test class."""

import unittest

import command_line

WAIT_MS = 20000
# The buttons of the message boxes.
IDOK, IDYES, IDNO = 1, 6, 7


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
        cls.host = command_line.new_host()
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
