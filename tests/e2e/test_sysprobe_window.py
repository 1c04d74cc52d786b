#!/usr/bin/env python3
"""End to end: the probe's window under Wine, read from outside through winctl as a user sees it."""

import argparse
import contextlib
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from winehost import WineHost  # noqa: E402

BUILD = None  # set from --build

CAPTION = "Testeur"
FONT = ("MS Shell Dlg", 8, 400, 0, 1)  # face, points, weight, italic, character set
CLIENT_DLU = (239, 209)
SCREEN = (1024, 768)
WAIT_MS = 20000

WS_VISIBLE = 0x10000000
WS_CLIPSIBLINGS = 0x04000000
WS_BORDER = 0x00800000
DS_3DLOOK = 0x00000004
WS_EX_DLGMODALFRAME = 0x00000001
WS_EX_NOPARENTNOTIFY = 0x00000004
WS_EX_WINDOWEDGE = 0x00000100
WS_EX_CLIENTEDGE = 0x00000200
WS_EX_CONTROLPARENT = 0x00010000
WS_EX_STATICEDGE = 0x00020000
WS_EX_APPWINDOW = 0x00040000

# The template's dialog styles.
DIALOG_STYLE = 0x80CA08C8
DIALOG_EXSTYLE = WS_EX_APPWINDOW
# As Wine shows them: the window is visible, every top-level window clips its siblings, and the
# dialog manager gives every Win32 dialog the 3D look. DS_MODALFRAME brings the modal frame and its
# window edge, and the dialog manager marks the dialog as a control parent for keyboard navigation.
SHOWN_STYLE = DIALOG_STYLE | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK
SHOWN_EXSTYLE = DIALOG_EXSTYLE | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT

FIELD = 0x50800880  # WS_BORDER, ES_READONLY, ES_AUTOHSCROLL, ES_LEFT
LABEL = 0x50020000  # SS_LEFT, WS_GROUP
GROUP = 0x50000007  # BS_GROUPBOX
# WS_BORDER, WS_VSCROLL, LBS_NOTIFY, LBS_SORT, LBS_NOINTEGRALHEIGHT, LBS_DISABLENOSCROLL
LIST = 0x50A01103
FOOTER = 0x50020001  # SS_CENTER, WS_GROUP

# Template items in z-order: id, class, text (None: a report field, filled at run time), x, y, w, h,
# style, extended style.
CONTROLS = [
    (1001, "Edit", None, 47, 18, 176, 12, FIELD, 0),
    (-1, "Button", "Windows", 7, 7, 223, 31, GROUP, 0),
    (-1, "Static", "Version:", 20, 19, 26, 8, LABEL, 0),
    (1002, "Edit", None, 60, 53, 30, 12, FIELD, 0),
    (-1, "Button", "Matériel", 7, 42, 223, 74, GROUP, 0),
    (-1, "Static", "Processeur:", 21, 55, 38, 8, LABEL, 0),
    (-1, "Static", "MHz", 92, 55, 14, 8, LABEL, 0),
    (-1, "Static", "Mémoire vive:", 21, 68, 45, 8, LABEL, 0),
    (1003, "Edit", None, 67, 67, 30, 12, FIELD, 0),
    (-1, "Static", "Mb", 99, 69, 10, 8, LABEL, 0),
    (-1, "Static", "Carte de son:", 21, 83, 44, 8, LABEL, 0),
    (1005, "Edit", None, 67, 81, 30, 12, FIELD, 0),
    (-1, "Button", "Autre", 7, 120, 223, 70, GROUP, 0),
    (-1, "Static", "Mode d'affichage:", 21, 133, 58, 8, LABEL, 0),
    (-1, "Static", "Codec TechSmith:", 21, 147, 57, 8, LABEL, 0),
    (1007, "Edit", None, 79, 131, 144, 12, FIELD, 0),
    (-1, "Static", "Clés Lu Varéno:", 21, 166, 58, 8, LABEL, 0),
    (1009, "Edit", None, 79, 145, 30, 12, FIELD, 0),
    (1011, "ListBox", None, 80, 159, 110, 24, LIST, 0),
    (-1, "Static", "Les Productions Lu Varéno Inc.", 0, 198, 239, 11, FOOTER, WS_EX_STATICEDGE),
    (-1, "Static", "Espace Disponible:", 21, 97, 60, 8, LABEL, 0),
    (1006, "Edit", None, 82, 96, 45, 12, FIELD, 0),
    (-1, "Static", "Mo", 129, 98, 10, 8, LABEL, 0),
]


def shown_control_styles(cls, style, exstyle):
    """A template item's styles as Wine shows them: the dialog manager adds WS_EX_NOPARENTNOTIFY
    to every control, and edit and list boxes turn WS_BORDER into a sunken client edge."""
    exstyle |= WS_EX_NOPARENTNOTIFY
    if cls in ("Edit", "ListBox") and style & WS_BORDER:
        style, exstyle = style & ~WS_BORDER, exstyle | WS_EX_CLIENTEDGE
    return style, exstyle


# The version line for each system Wine can pretend to be, written from what Wine 8 reports to
# GetVersionExA (the extended query succeeds for every setting) and the description rules:
#   setting  platform major.minor build       CSD                suite  product type
#   win31    0        3.10       0            "Win32s 1.3"       0      0
#   win95    1        4.0        0x040003B6   ""                 0      0
#   win98    1        4.10       0x040A08AE   " A "              0      0
#   winme    1        4.90       0x045A0BB8   " "                0      0
#   nt351    2        3.51       1057         "Service Pack 5"   0      1 (workstation)
#   nt40     2        4.0        1381         "Service Pack 6a"  0      1
#   win2k    2        5.0        2195         "Service Pack 4"   0      1
#   winxp    2        5.1        2600         "Service Pack 3"   0      1
#   win2003  2        5.2        3790         "Service Pack 2"   0      3 (server)
#   vista    2        6.0        6002         "Service Pack 2"   0      1
#   win10    2        10.0       18362        ""                 0      1
# (Wine answers win10 with 6.2.9200 to a program that declares no newer system in its manifest;
# the probe's manifest declares them, so it gets the real version and build.)
VERSION_LINES = [
    ("win31", "Windows 3.1"),
    ("win95", "Windows 95 "),
    ("win98", "Windows 98 SE "),
    ("winme", "Windows ME "),
    ("nt351", "Windows Nt 3.51 Professional Version 3.51 Service Pack 5 (Build 1057) "),
    ("nt40", "Windows Nt 4.0 Professional Version 4.0 Service Pack 6a (Build 1381) "),
    ("win2k", "Windows 2000 Professional Service Pack 4 (Build 2195) "),
    ("winxp", "Windows Xp Professional Service Pack 3 (Build 2600) "),
    ("win2003", "Windows .Net Server Service Pack 2 (Build 3790) "),
    ("vista", "Professional Service Pack 2 (Build 6002) "),
    ("win10", "Professional  (Build 18362) "),
]


class ProbeWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = WineHost(BUILD)
        cls.host.start()
        cls.ctl = cls.host.winctl()

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()

    @contextlib.contextmanager
    def probe(self):
        """Runs sysprobe.exe with its window as winctl's target; ends it by its PID if the test
        did not close it."""
        exe = self.host.exe("sysprobe.exe")
        self.assertTrue(exe.exists(), "%s is not built" % exe)
        proc = self.host.start_program(exe)
        try:
            self.ctl("wait", CAPTION, WAIT_MS)
            self.ctl("font", *FONT)
            yield proc
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    def close_probe(self, proc):
        """WM_CLOSE ends the program with exit code 0."""
        self.ctl("close")
        self.ctl("gone", WAIT_MS)
        self.assertEqual(proc.wait(timeout=30), 0)

    def test_window_and_controls_follow_the_template(self):
        with self.probe() as proc:
            info = self.ctl("info")
            controls = self.ctl("controls")["controls"]
            self.close_probe(proc)

        left, top, right, bottom = info["window"]
        for name, seen, expected in [
            ("class", info["class"], "#32770"),
            ("caption", info["caption"], CAPTION),
            ("style", hex(info["style"]), hex(SHOWN_STYLE)),
            ("exstyle", hex(info["exstyle"]), hex(SHOWN_EXSTYLE)),
            ("client size", tuple(info["client_dlu"]), CLIENT_DLU),
            # DS_CENTER: centred on the screen.
            ("position", (left, top), ((SCREEN[0] - (right - left)) // 2,
                                       (SCREEN[1] - (bottom - top)) // 2)),
        ]:
            with self.subTest(window=name):
                self.assertEqual(seen, expected)

        self.assertEqual(len(controls), len(CONTROLS))
        for n, (expected, seen) in enumerate(zip(CONTROLS, controls), 1):
            cid, cls, text, x, y, w, h, style, exstyle = expected
            with self.subTest(item=n, id=cid, text=text):
                self.assertEqual(seen["id"], cid)
                self.assertEqual(seen["class"].lower(), cls.lower())
                if text is not None:
                    self.assertEqual(seen["text"], text)
                self.assertEqual(seen["dlu"], [x, y, w, h])
                style, exstyle = shown_control_styles(cls, style, exstyle)
                self.assertEqual(hex(seen["style"]), hex(style))
                self.assertEqual(hex(seen["exstyle"]), hex(exstyle))

    def test_version_line_for_each_system(self):
        for setting, line in VERSION_LINES:
            with self.subTest(setting=setting):
                self.host.set_version(setting)
                with self.probe() as proc:
                    text = self.ctl("text", 1001)["text"]
                    self.close_probe(proc)
                self.assertEqual(text, line)

    def test_enter_and_escape_leave_the_window_open(self):
        with self.probe() as proc:
            for key in ("enter", "escape"):
                with self.subTest(key=key):
                    self.ctl("key", key)
                    self.ctl("sleep", 500)
                    self.assertTrue(self.ctl("exists")["exists"])
                    self.assertIsNone(proc.poll())
            self.close_probe(proc)


def main():
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True,
                        help="the win32 build folder, with sysprobe.exe and winctl.exe")
    args, rest = parser.parse_known_args()
    BUILD = Path(args.build).resolve()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
