#!/usr/bin/env python3
"""End to end: Ctrl+C and Ctrl+Insert in the probe's window under Wine, pressed through the X
server as a person would, put the whole report on the clipboard; a program under the same Wine
reads it back."""

import shutil
import time

import command_line  # noqa: E402
import shared_modules  # noqa: F401 (makes templates importable)
import templates  # noqa: E402
import window_harness  # noqa: E402

CAPTION = templates.PROBE["title"]
PUBLISHER_KEY = r"HKCU\Software\Lu Vareno"
KEY_NAMES = ["Orbe D\u00e9butant", "Atlas", "orbe Expert"]

PUBLISHER_KEYS, PUBLISHER_KEYS_LABEL = templates.PROBE_REPORT_KEYS
VERSION = templates.report_field("Version:")
CLIPBOARD_WAIT_S = 10


class ProbeCopyTest(window_harness.ProgramTest):
    EXE = "sysprobe.exe"
    CAPTION = CAPTION

    @classmethod
    def setUpClass(cls):
        if not shutil.which("xdotool"):
            raise AssertionError("xdotool is not installed (scripts/setup.sh installs it)")
        super().setUpClass()
        for name in KEY_NAMES:
            cls.host.reg_add(PUBLISHER_KEY + "\\" + name)

    def xdotool(self, *args, check=True):
        result = self.host.xdotool(*args, check=False)
        if check:
            self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def probe_window(self):
        """The probe's X window. A search walks every window of the display and fails when one
        goes away meanwhile (Wine makes and destroys windows of its own), so it is tried again."""
        for _ in range(20):
            result = self.xdotool("search", "--name", "^%s$" % CAPTION, check=False)
            windows = result.stdout.split()
            if result.returncode == 0 and len(windows) == 1:
                return windows[0]
            time.sleep(0.25)
        self.fail("no single X window named %r: %s" % (CAPTION, result.stderr))

    def press(self, keys):
        """Focuses the probe's X window and presses the keys there, through the X server."""
        windows = [self.probe_window()]
        self.xdotool("windowfocus", "--sync", windows[0])
        self.xdotool("key", "--clearmodifiers", keys)

    def expected_report(self):
        """The report as the window shows it, in the copy's format, as Windows-1252 bytes."""
        lines = [CAPTION]
        for cid, label, unit in templates.PROBE_REPORT_LINES:
            value = self.ctl("text", cid)["text"]
            line = label + (" " + value if value else "") + (" " + unit if unit else "")
            lines.append(line)
        lines.append(PUBLISHER_KEYS_LABEL)
        lines += ["  " + item for item in self.ctl("items", PUBLISHER_KEYS)["items"]]
        return "".join(line + "\r\n" for line in lines).encode("cp1252")

    def clipboard(self):
        """The clipboard's text once something is there (waits for the copy)."""
        deadline = time.monotonic() + CLIPBOARD_WAIT_S
        while True:
            answer = self.ctl("clipboard")
            if answer["text_hex"] is not None or time.monotonic() > deadline:
                return answer
            time.sleep(0.1)

    def test_ctrl_c_and_ctrl_insert_copy_the_whole_report(self):
        for keys in ("ctrl+c", "ctrl+Insert"):
            with self.subTest(keys=keys):
                with self.window() as probe:
                    self.ctl("emptyclipboard")
                    self.press(keys)
                    answer = self.clipboard()
                    expected = self.expected_report()
                    probe.close()
                self.assertIsNotNone(answer["text_hex"], "nothing was copied")
                self.assertEqual(bytes.fromhex(answer["text_hex"]), expected)
                # Windows derives the Unicode text from the ANSI code page, Windows-1252 here.
                self.assertEqual(answer["unicode"], expected.decode("cp1252"))
                for name in KEY_NAMES:
                    self.assertIn(("  " + name + "\r\n").encode("cp1252"), expected)

    def test_the_report_is_copied_from_a_field_whose_text_is_selected(self):
        # The dialog manager gives the version field the first focus with its whole text
        # selected; a selection of another field's text changes nothing either.
        with self.window() as probe:
            self.assertEqual(self.ctl("focus")["id"], VERSION)
            self.ctl("selecttext", VERSION, 0, -1)
            self.ctl("emptyclipboard")
            self.press("ctrl+c")
            answer = self.clipboard()
            expected = self.expected_report()
            probe.close()
        self.assertEqual(bytes.fromhex(answer["text_hex"] or ""), expected)

    def test_other_keys_copy_nothing(self):
        with self.window() as probe:
            self.ctl("emptyclipboard")
            for keys in ("c", "ctrl+v", "shift+Insert"):
                self.press(keys)
            self.ctl("sleep", 500)
            answer = self.ctl("clipboard")
            self.assertTrue(self.ctl("exists")["exists"])
            probe.close()
        self.assertIsNone(answer["text_hex"])


if __name__ == "__main__":
    command_line.main("the win32 build folder, with sysprobe.exe and winctl.exe")
