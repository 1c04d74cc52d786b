#!/usr/bin/env python3
"""End to end: only the remover's user starts a removal. Another program posts the button's
command and timer messages with an address under the question and the result box, floods the
window during a removal, sends it the system commands that start the system's own loops, and a
second purger.exe is started meanwhile, under the result box, and beside a name that another
program holds; the person drags the window by its caption while the engine works and reads its
caption; Esc closes both programs when they are idle."""

import re
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import command_line  # noqa: E402
import remover_machine  # noqa: E402
import templates  # noqa: E402
import window_harness  # noqa: E402
from remover_window import remove_through_window, remover_result_text  # noqa: E402
from templates import REMOVER_BUTTON, REMOVER_LIST  # noqa: E402
from titles import BEGINNER, MAIL, REMOVER_ALONE  # noqa: E402
from window_harness import IDOK, IDYES, WAIT_MS  # noqa: E402
from winehost import WinCtlError  # noqa: E402

WM_COMMAND, WM_SYSCOMMAND, WM_TIMER = 0x111, 0x112, 0x113
# The system commands whose default handling runs a loop of the system's own until the person
# ends it: moving, sizing, the menu from the keyboard and from the mouse.
LOOP_COMMANDS = {"SC_MOVE": 0xF010, "SC_SIZE": 0xF000, "SC_KEYMENU": 0xF100,
                 "SC_MOUSEMENU": 0xF090}
RUNNING_REMOVER_NAME = "LuVarenoDesinstalleur"
# An address in the remover's code: a timer message naming it, dispatched, would jump there.
CODE_ADDRESS = 0x401000
SUBFOLDERS = 40
# The caption while the engine works: the count first, in the result's words.
PROGRESS = re.compile(
    "^([0-9]+) composant\\(s\\) d\xe9sinstall\xe9\\(s\\) \u2013 D\xe9sinstalleur$")


def shown_count(caption):
    """The count the caption shows while the engine works, or None for another caption."""
    match = PROGRESS.match(caption)
    return int(match.group(1)) if match else None


class PurgerGuardTest(remover_machine.RemoverTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.other = cls.host.winctl()

    def setUp(self):
        self.machine.uninstall_everything((BEGINNER, MAIL))

    def install_long(self):
        """The first title with SUBFOLDERS more folders, each a pause; returns its count, the
        publisher's key included, which the removal leaves empty."""
        self.machine.install(BEGINNER)
        folder = self.machine.folder_of(BEGINNER)
        for n in range(SUBFOLDERS):
            self.machine.write("%s\\Chapitre%03d\\page.dat" % (folder, n))
        return REMOVER_ALONE + 1 + 2 * SUBFOLDERS

    def press_and_confirm(self):
        lines = self.ctl("items", REMOVER_LIST)["items"]
        self.ctl("select", REMOVER_LIST, lines.index(BEGINNER.line))
        self.ctl("click", REMOVER_BUTTON)
        self.ctl("msgbox", "Question", WAIT_MS)
        self.other("wait", self.CAPTION, WAIT_MS)

    def intrude(self):
        """Another program asks the dialog for a removal of another line, and posts timer
        messages naming the remover's code."""
        lines = self.ctl_lines
        self.other("post", REMOVER_LIST, 0x186, lines.index(MAIL.line), 0)  # LB_SETCURSEL
        self.other("post", 0, WM_COMMAND, REMOVER_BUTTON, 0)
        self.other("post", 0, WM_COMMAND, IDOK, 0)
        self.other("post", 0, WM_TIMER, 1, CODE_ADDRESS)
        self.other("post", 0, 0x118, 1, CODE_ADDRESS)

    def test_posts_under_both_boxes_start_nothing_and_call_nothing(self):
        self.machine.install(BEGINNER)
        self.machine.install(MAIL)
        with self.window() as remover:
            self.ctl_lines = self.ctl("items", REMOVER_LIST)["items"]
            self.press_and_confirm()
            self.intrude()
            time.sleep(0.5)
            self.ctl("click", IDYES)
            result = self.ctl("msgbox", "Confirmation", 60000)
            self.intrude()
            time.sleep(0.5)
            self.ctl("click", IDOK)
            self.ctl("wait", self.CAPTION, WAIT_MS)
            with self.assertRaises(WinCtlError, msg="a second removal was asked for"):
                self.ctl("msgbox", "Question", 2000)
            self.assertIsNone(remover.proc.poll(), "the remover ended")
            remover.close()
        # The other title keeps the publisher's folders.
        self.assertEqual(result["text"], remover_result_text(REMOVER_ALONE - 2))
        self.assertTrue(self.host.path(self.machine.folder_of(MAIL)).exists())

    def timed_removal(self, flood_ms=0):
        count = self.install_long()
        with self.window() as remover:
            self.press_and_confirm()
            flooding = {}
            if flood_ms:
                # Two threads of another program post for the whole removal and beyond.
                flooder = threading.Thread(
                    target=lambda: flooding.update(self.other("flood", 2, flood_ms)))
                flooder.start()
                time.sleep(0.5)
            started = time.monotonic()
            self.ctl("click", IDYES)
            result = self.ctl("msgbox", "Confirmation", 120000)
            took = time.monotonic() - started
            self.ctl("click", IDOK)
            if flood_ms:
                flooder.join()
            self.ctl("wait", self.CAPTION, WAIT_MS)
            # What the flood left queued is served first, WM_CLOSE after it.
            self.ctl("close")
            self.ctl("gone", 240000)
            self.assertEqual(remover.proc.wait(timeout=30), 0)
        self.assertEqual(result["text"], remover_result_text(count))
        return took, flooding.get("posted", 0)

    def test_a_flood_of_posted_messages_at_most_doubles_a_removal(self):
        # A busy machine only ever adds time: when the first pair of removals breaks the bound,
        # a second pair is timed, and the fastest of each kind is judged.
        quiet, flooded = [], []
        for _ in range(2):
            took, _ = self.timed_removal()
            quiet.append(took)
            took, posted = self.timed_removal(int(took * 1000) + 3000)
            flooded.append(took)
            print("removal of %d folders: %.2f s in quiet, %.2f s under a flood of %d posted "
                  "messages" % (SUBFOLDERS, quiet[-1], flooded[-1], posted), file=sys.stderr)
            self.assertGreater(posted, 1000)
            if min(flooded) <= 2 * min(quiet):
                break
        self.assertLessEqual(min(flooded), 2 * min(quiet))

    def test_a_second_copy_brings_the_first_forward_and_ends(self):
        count = self.install_long()
        with self.window() as remover:
            self.press_and_confirm()
            self.ctl("click", IDYES)
            time.sleep(1)
            second = self.host.start_program(self.host.exe("purger.exe"))
            self.assertEqual(second.wait(timeout=60), 0)
            info = self.other("info")
            self.assertIsNotNone(shown_count(info["caption"]), info["caption"])
            self.assertTrue(info["foreground"], "the first copy is not in front")
            result = self.ctl("msgbox", "Confirmation", 120000)
            self.ctl("click", IDOK)
            self.ctl("wait", self.CAPTION, WAIT_MS)
            remover.close()
        self.assertEqual(result["text"], remover_result_text(count))

    def test_system_commands_another_program_sends_during_a_removal_hold_nothing(self):
        count = self.install_long()
        with self.window() as remover:
            self.press_and_confirm()
            self.ctl("click", IDYES)
            time.sleep(1)
            for name, command in LOOP_COMMANDS.items():
                with self.subTest(command=name):
                    sent = self.other("send", 0, WM_SYSCOMMAND, command, 0, 5000)
                    # A loop started would hold the answer until a key or a click.
                    self.assertTrue(sent["answered"], sent)
                    self.assertLess(sent["ms"], 2000, sent)
            result = self.ctl("msgbox", "Confirmation", 120000)
            self.ctl("click", IDOK)
            self.ctl("wait", self.CAPTION, WAIT_MS)
            remover.close()
        self.assertEqual(result["text"], remover_result_text(count))

    def test_a_second_copy_under_the_result_box_brings_the_box_forward(self):
        self.machine.install(BEGINNER)
        probe = window_harness.Window(self.host, self.other, "sysprobe.exe",
                                      templates.PROBE["title"])
        with self.window() as remover:
            self.press_and_confirm()
            self.ctl("click", IDYES)
            result = self.ctl("msgbox", "Confirmation", 60000)
            # Another window comes in front of the remover's, then the person starts it again.
            with probe:
                self.assertTrue(self.other("info")["foreground"], "the probe is not in front")
                second = self.host.start_program(self.host.exe("purger.exe"))
                self.assertEqual(second.wait(timeout=60), 0)
                # The box, not the dialog it disables. (Without a window manager the X server
                # keeps its keyboard focus where it was, so no key is pressed here.)
                self.assertTrue(self.ctl("info")["foreground"], "the result box is not in front")
                self.ctl("click", IDOK)
                self.ctl("wait", self.CAPTION, WAIT_MS)
                probe.close()
            remover.close()
        # With the publisher's key, which the removal leaves empty.
        self.assertEqual(result["text"], remover_result_text(REMOVER_ALONE + 1))

    def test_a_name_another_program_holds_does_not_keep_the_remover_from_starting(self):
        holder = self.host.winctl()
        for kind in ("mutex", "event"):
            with self.subTest(kind=kind):
                holder("holdname", RUNNING_REMOVER_NAME, kind)
                try:
                    started = time.monotonic()
                    with self.window() as remover:
                        # The remover looks for a running copy for about a second first.
                        self.assertLess(time.monotonic() - started, 15)
                        remover.close()
                finally:
                    holder("releasename")

    def test_the_window_is_dragged_during_a_removal_and_its_caption_says_how_far_it_got(self):
        count = self.install_long()
        with self.window() as remover:
            self.press_and_confirm()
            self.ctl("click", IDYES)
            time.sleep(1)
            info = self.other("info")
            self.assertIsNotNone(shown_count(info["caption"]), info["caption"])
            left, top, right, _ = info["window"]
            # The caption bar, just below the top edge, away from the buttons.
            x, y = (left + right) // 2, top + 8
            self.host.xdotool("mousemove", str(x), str(y), "mousedown", "1")
            for step in range(1, 6):
                self.host.xdotool("mousemove", str(x + 20 * step), str(y + 10 * step))
                time.sleep(0.1)
            # Meanwhile the move loop's own loop meets a posted timer call.
            self.other("post", 0, WM_TIMER, 1, CODE_ADDRESS)
            time.sleep(0.3)
            self.host.xdotool("mouseup", "1")
            # The move loop holds the engine while the button is down; it goes on once released.
            time.sleep(1)
            moved = self.other("info")
            self.assertEqual((moved["window"][0], moved["window"][1]), (left + 100, top + 50))
            later = moved["caption"]
            shown = [shown_count(c) for c in (info["caption"], later)]
            self.assertLess(shown[0], shown[1], "the count did not move on")
            result = self.ctl("msgbox", "Confirmation", 120000)
            self.assertEqual(self.other("info")["caption"], self.CAPTION)
            self.ctl("click", IDOK)
            self.ctl("wait", self.CAPTION, WAIT_MS)
            self.assertIsNone(remover.proc.poll())
            remover.close()
        self.assertEqual(result["text"], remover_result_text(count))

    def test_escape_closes_the_idle_remover_as_its_close_box_does(self):
        with self.window() as remover:
            self.ctl("key", "escape")
            self.ctl("gone", WAIT_MS)
            self.assertEqual(remover.proc.wait(timeout=30), 0)

    def test_escape_typed_after_a_removal_closes_the_remover(self):
        self.machine.install(BEGINNER)
        with self.window() as remover:
            remove_through_window(self.ctl, self.CAPTION, BEGINNER.line)
            self.host.xdotool("key", "Escape")
            self.ctl("gone", WAIT_MS)
            self.assertEqual(remover.proc.wait(timeout=30), 0)

    def test_escape_closes_the_idle_probe(self):
        probe = window_harness.Window(self.host, self.ctl, "sysprobe.exe", templates.PROBE["title"])
        with probe:
            self.ctl("key", "escape")
            self.ctl("gone", WAIT_MS)
            self.assertEqual(probe.proc.wait(timeout=30), 0)


if __name__ == "__main__":
    command_line.main("the win32 build folder (purger.exe, sysprobe.exe, winctl.exe)")
