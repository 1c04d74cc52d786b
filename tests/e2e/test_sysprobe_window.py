#!/usr/bin/env python3
"""End to end: the probe's window under Wine, read from outside through winctl as a user sees it."""


import command_line  # noqa: E402
import shared_modules  # noqa: F401 (makes templates importable)
import templates  # noqa: E402
import window_harness  # noqa: E402

TEMPLATE = templates.PROBE
VERSION = templates.report_field("Version:")
SCREEN = (1024, 768)

WS_VISIBLE = 0x10000000
WS_CLIPSIBLINGS = 0x04000000
WS_BORDER = 0x00800000
DS_3DLOOK = 0x00000004
WS_EX_DLGMODALFRAME = 0x00000001
WS_EX_NOPARENTNOTIFY = 0x00000004
WS_EX_WINDOWEDGE = 0x00000100
WS_EX_CLIENTEDGE = 0x00000200
WS_EX_CONTROLPARENT = 0x00010000

# The template's dialog styles as Wine shows them: the window is visible, every top-level window
# clips its siblings, and the dialog manager gives every Win32 dialog the 3D look. DS_MODALFRAME
# brings the modal frame and its window edge, and the dialog manager marks the dialog as a control
# parent for keyboard navigation.
SHOWN_STYLE = TEMPLATE["style"] | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK
SHOWN_EXSTYLE = (TEMPLATE["ex_style"] | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE
                 | WS_EX_CONTROLPARENT)

# The report's fields: their texts are filled at run time.
REPORT_CLASSES = ("EDIT", "LISTBOX")


def shown_control_styles(cls, style, exstyle):
    """A template item's styles as Wine shows them: the dialog manager adds WS_EX_NOPARENTNOTIFY
    to every control, and edit and list boxes turn WS_BORDER into a sunken client edge."""
    exstyle |= WS_EX_NOPARENTNOTIFY
    if cls.upper() in ("EDIT", "LISTBOX") and style & WS_BORDER:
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
#   winxp64  2        5.2        3790         "Service Pack 2"   0      1
#   win2003  2        5.2        3790         "Service Pack 2"   0      3 (server)
#   vista    2        6.0        6002         "Service Pack 2"   0      1
#   win10    2        10.0       18362        ""                 0      1
# (Wine answers win10 with 6.2.9200 to a program that declares no newer system in its manifest;
# the probe's manifest declares them, so it gets the real version and build.) Each setting names
# the prefixes that have it: a 64-bit prefix only the systems that exist in 64 bits, from the
# 64-bit edition of XP (a 5.2 workstation, which the line does not name) on.
IN_32, IN_64, IN_BOTH = ("win32",), ("win64",), ("win32", "win64")
VERSION_LINES = [
    ("win31", "Windows 3.1", IN_32),
    ("win95", "Windows 95 ", IN_32),
    ("win98", "Windows 98 SE ", IN_32),
    ("winme", "Windows ME ", IN_32),
    ("nt351", "Windows Nt 3.51 Professional Version 3.51 Service Pack 5 (Build 1057) ", IN_32),
    ("nt40", "Windows Nt 4.0 Professional Version 4.0 Service Pack 6a (Build 1381) ", IN_32),
    ("win2k", "Windows 2000 Professional Service Pack 4 (Build 2195) ", IN_32),
    ("winxp", "Windows Xp Professional Service Pack 3 (Build 2600) ", IN_32),
    ("winxp64", "Professional Service Pack 2 (Build 3790) ", IN_64),
    ("win2003", "Windows .Net Server Service Pack 2 (Build 3790) ", IN_BOTH),
    ("vista", "Professional Service Pack 2 (Build 6002) ", IN_BOTH),
    ("win10", "Professional  (Build 18362) ", IN_BOTH),
]


class ProbeWindowTest(window_harness.ProgramTest):
    EXE = "sysprobe.exe"
    CAPTION = TEMPLATE["title"]
    FONT = window_harness.winctl_font(TEMPLATE)

    def test_window_and_controls_follow_the_template(self):
        with self.window() as probe:
            info = self.ctl("info")
            controls = self.ctl("controls")["controls"]
            probe.close()

        left, top, right, bottom = info["window"]
        for name, seen, expected in [
            ("class", info["class"], "#32770"),
            ("caption", info["caption"], TEMPLATE["title"]),
            ("style", hex(info["style"]), hex(SHOWN_STYLE)),
            ("exstyle", hex(info["exstyle"]), hex(SHOWN_EXSTYLE)),
            ("client size", tuple(info["client_dlu"]), (TEMPLATE["cx"], TEMPLATE["cy"])),
            # DS_CENTER: centred on the screen.
            ("position", (left, top), ((SCREEN[0] - (right - left)) // 2,
                                       (SCREEN[1] - (bottom - top)) // 2)),
        ]:
            with self.subTest(window=name):
                self.assertEqual(seen, expected)

        items = TEMPLATE["items"]
        self.assertEqual(len(controls), len(items))
        for n, (expected, seen) in enumerate(zip(items, controls), 1):
            cid, cls, text, x, y, w, h, style, exstyle = expected
            if cls in REPORT_CLASSES:
                text = None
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
        for setting, line, prefixes in VERSION_LINES:
            if self.host.arch not in prefixes:
                continue
            with self.subTest(setting=setting):
                self.host.set_version(setting)
                with self.window() as probe:
                    text = self.ctl("text", VERSION)["text"]
                    probe.close()
                self.assertEqual(text, line)

    def test_enter_leaves_the_window_open(self):
        # Esc closes it (test_purger_guard.py).
        with self.window() as probe:
            self.assert_keys_leave_window_open(probe, ("enter",))
            probe.close()


if __name__ == "__main__":
    command_line.main("the win32 build folder, with sysprobe.exe and winctl.exe")
