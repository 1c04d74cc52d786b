#!/usr/bin/env python3
"""End to end: the remover's window while it works, and what its result box says of what stayed.
During a long removal another program pings the window and the person presses keys through the X
server; a file of the title held open by another program is named in the result box, and goes
with a second removal once released."""

import threading
import time

import command_line  # noqa: E402
import remover_machine  # noqa: E402
from remover_window import remove_through_window, remover_result_text  # noqa: E402
import shared_modules  # noqa: F401 (makes templates importable)
from templates import REMOVER_LIST  # noqa: E402
from titles import BEGINNER, REMOVER_ALONE  # noqa: E402
from window_harness import IDOK, IDYES, WAIT_MS  # noqa: E402
from winehost import WinCtlError  # noqa: E402

# A long removal: each subfolder costs a pause of 100 ms.
SUBFOLDERS, FILES_EACH = 120, 2
PING_EVERY_MS, LONGEST_ANSWER_MS = 250, 1000


class PurgerAliveTest(remover_machine.RemoverTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Another program beside the remover: it pings the window, or holds a file open.
        cls.other = cls.host.winctl()

    def setUp(self):
        self.machine.uninstall_everything((BEGINNER,))
        self.host.reg_delete(remover_machine.PUBLISHER_KEY)

    def folder(self):
        return self.machine.folder_of(BEGINNER)

    def gone(self):
        machine = self.machine
        return not any(self.host.path(p).exists()
                       for p in (machine.pf, machine.pg, machine.shortcut_of(BEGINNER)))

    def keys(self, *names):
        """Key presses through the X server, to whichever window has the keyboard focus."""
        self.host.xdotool("key", *names)

    def test_window_answers_and_takes_no_input_during_a_long_removal(self):
        self.machine.install(BEGINNER)
        for n in range(SUBFOLDERS):
            for f in range(FILES_EACH):
                self.machine.write("%s\\Chapitre%03d\\page%d.dat" % (self.folder(), n, f))
        # The publisher's key goes too, left empty.
        count = REMOVER_ALONE + 1 + SUBFOLDERS * (FILES_EACH + 1)
        with self.window() as remover:
            lines = self.ctl("items", REMOVER_LIST)["items"]
            self.ctl("select", REMOVER_LIST, lines.index(BEGINNER.line))
            # Keys through the X server reach the window: Space presses the focused button.
            self.keys("space")
            self.ctl("msgbox", "Question", WAIT_MS)
            self.other("wait", self.CAPTION, WAIT_MS)
            pings = {}
            pinger = threading.Thread(target=lambda: pings.update(
                self.other("ping", PING_EVERY_MS, "Confirmation", 120000)))
            pinger.start()
            started = time.monotonic()
            self.ctl("click", IDYES)
            # What an impatient person presses at a window that seems to do nothing.
            for _ in range(4):
                time.sleep(1)
                self.keys("space", "Return", "Escape")
            result = self.ctl("msgbox", "Confirmation", 120000)
            took = time.monotonic() - started
            pinger.join()
            # Keys kept for later would have closed the box by now.
            time.sleep(1.5)
            self.assertTrue(self.ctl("exists")["exists"], "the result box closed by itself")
            self.ctl("click", IDOK)
            self.ctl("wait", self.CAPTION, WAIT_MS)
            with self.assertRaises(WinCtlError, msg="a second removal was asked for"):
                self.ctl("msgbox", "Question", 2000)
            remover.close()
        self.assertEqual(result["text"], remover_result_text(count))
        self.assertTrue(self.gone())
        self.assertTrue(pings["box"])
        delays = pings["delays"]
        # The removal takes its pauses, at least 12 s: about four pings a second.
        self.assertGreaterEqual(took, SUBFOLDERS * 0.1)
        self.assertGreaterEqual(len(delays), int(took * 1000 / PING_EVERY_MS) // 2)
        late = [d for d in delays if d < 0 or d > LONGEST_ANSWER_MS]
        self.assertEqual(late, [], "pings not answered within a second")
        self.assertEqual(pings["hung"], 0, "the system called the window hung")

    def test_on_windows_98_the_window_answers_and_takes_no_input_as_well(self):
        # The 95 family: no folder holds, and the same waits.
        if self.host.arch != "win32":
            self.skipTest(command_line.NO_95_FAMILY_IN_64_BITS)
        self.host.set_version("win98")
        try:
            self.test_window_answers_and_takes_no_input_during_a_long_removal()
        finally:
            self.host.set_version("win10")

    def test_file_held_open_is_named_and_goes_with_a_second_removal(self):
        self.machine.install(BEGINNER)
        held = self.folder() + "\\cours.exe"
        self.other("hold", held)
        try:
            with self.window() as remover:
                first = remove_through_window(self.ctl, self.CAPTION, BEGINNER.line)
                self.other("release")
                second = remove_through_window(self.ctl, self.CAPTION, BEGINNER.line)
                remover.close()
        finally:
            self.other("release", check=False)
        # The held file keeps its folder and the publisher's folder above it; the publisher's
        # key goes, left empty.
        self.assertEqual(first, remover_result_text(REMOVER_ALONE - 3 + 1, held, "in use"))
        self.assertEqual(second, remover_result_text(3))
        self.assertTrue(self.gone())

    def test_removal_of_nothing_says_only_the_count(self):
        self.assertEqual(self.machine.remove(self.ctl, BEGINNER.line), remover_result_text(0))


if __name__ == "__main__":
    command_line.main("the win32 build folder (purger.exe, winctl.exe)")
