#!/usr/bin/env python3
"""End to end: every line of the probe's report under Wine, against the truth of this machine
(memory, free disk, processor clock) and of the prefix (display, sound, codec, publisher's keys)."""

import contextlib
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import command_line  # noqa: E402
import shared_modules  # noqa: F401 (makes templates importable)
import templates  # noqa: E402
import window_harness  # noqa: E402

HERE = Path(__file__).resolve().parent

CAPTION = templates.PROBE["title"]
PROCESSOR, MEMORY, SOUND, FREE_DISK, DISPLAY, CODEC = (templates.report_field(label) for label in (
    "Processeur:", "M\xe9moire vive:", "Carte de son:", "Espace Disponible:", "Mode d'affichage:",
    "Codec TechSmith:"))
PUBLISHER_KEYS = templates.PROBE_REPORT_KEYS[0]

MEMORY_UNIT = 1024000
DISK_UNIT = 1000000
# Wine counts the memory from the kernel's page total, a page or so off MemTotal.
MEMORY_SLACK = 1
# Other programs write to the disk while the probe runs.
DISK_SLACK = 200
CLOCK_SLACK = 0.10  # the clock is measured over 50 ms spins on a busy machine

PUBLISHER_KEY = r"HKCU\Software\Lu Vareno"
DRIVERS_KEY = r"HKCU\Software\Wine\Drivers"
# ALSA's null device as the default: a sound device on a machine without a card.
NULL_SOUND = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"
# In the system folder as the probe sees it (syswow64 under WOW64).
CODEC_NAME = "tsccvid.dll"
NATIVE_SYSTEM_FOLDER = r"C:\windows\system32"  # a 64-bit prefix's, for its 64-bit programs


def memory_units():
    """The host's memory (MemTotal) in the report's unit."""
    with open("/proc/meminfo") as meminfo:
        for line in meminfo:
            if line.startswith("MemTotal:"):
                return int(line.split()[1]) * 1024 // MEMORY_UNIT
    raise AssertionError("no MemTotal in /proc/meminfo")


def free_disk_units(path):
    """The free space of the file system that holds path, as Wine counts it (the blocks free to
    an ordinary user), in the report's unit."""
    stat = os.statvfs(path)
    return stat.f_bavail * stat.f_frsize // DISK_UNIT


def tsc_mhz(ms=250):
    """The host's time-stamp-counter rate, measured natively by a helper built on the fly."""
    with tempfile.TemporaryDirectory() as work:
        helper = Path(work) / "tsc_rate"
        subprocess.run(["c++", "-O2", "-o", str(helper), str(HERE / "tsc_rate.cpp")], check=True)
        return float(subprocess.run([str(helper), str(ms)], capture_output=True, text=True,
                                    check=True).stdout)


class Report:
    """The probe started in a host: its lines read through winctl, then closed."""

    def __init__(self, host, ctl):
        self.host, self.ctl = host, ctl

    @contextlib.contextmanager
    def shown(self):
        with window_harness.Window(self.host, self.ctl, "sysprobe.exe", CAPTION) as probe:
            yield self.ctl
            probe.close()

    def lines(self, *ids):
        with self.shown() as ctl:
            return [ctl("text", i)["text"] for i in ids]

    def publisher_keys(self):
        with self.shown() as ctl:
            return ctl("items", PUBLISHER_KEYS)["items"]


class DefaultScreenTest(window_harness.ProgramTest):
    """One prefix at the harness's screen, 1024 x 768 at 24 bits."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.report = Report(cls.host, cls.ctl)

    def test_the_machine_lines_tell_the_truth(self):
        disk_before = free_disk_units(self.host.prefix)
        clock = tsc_mhz()
        processor, memory, free_disk, display = self.report.lines(PROCESSOR, MEMORY, FREE_DISK,
                                                                  DISPLAY)
        disk_after = free_disk_units(self.host.prefix)
        with self.subTest(line="processor"):
            self.assertAlmostEqual(int(processor), clock, delta=clock * CLOCK_SLACK)
        with self.subTest(line="memory"):
            self.assertAlmostEqual(int(memory), memory_units(), delta=MEMORY_SLACK)
            self.assertGreater(int(memory), 2097, "more than GlobalMemoryStatus could tell")
        with self.subTest(line="free disk"):
            self.assertGreaterEqual(int(free_disk), min(disk_before, disk_after) - DISK_SLACK)
            self.assertLessEqual(int(free_disk), max(disk_before, disk_after) + DISK_SLACK)
        with self.subTest(line="display"):
            self.assertEqual(display, "1024 X 768 X 32 disponible")

    def test_the_codec_is_a_file_or_a_folder_of_its_name(self):
        codec = self.host.path(self.host.system_folder() + "\\" + CODEC_NAME)
        self.assertEqual(self.report.lines(CODEC), ["Non"])
        try:
            codec.write_bytes(b"")  # a dummy of that name: the probe only looks for it
            with self.subTest(entry="file"):
                self.assertEqual(self.report.lines(CODEC), ["Oui"])
            codec.unlink()
            codec.mkdir()
            with self.subTest(entry="folder"):
                self.assertEqual(self.report.lines(CODEC), ["Oui"])
        finally:
            if codec.is_dir():
                codec.rmdir()
            elif codec.exists():
                codec.unlink()
        self.assertEqual(self.report.lines(CODEC), ["Non"])

    def test_a_codec_only_in_the_64_bit_system_folder_is_not_seen(self):
        # Under WOW64 the probe's system folder is syswow64; a 64-bit codec serves no 32-bit
        # program.
        if self.host.arch != "win64":
            self.skipTest("a 32-bit prefix has one system folder")
        codec = self.host.path(NATIVE_SYSTEM_FOLDER + "\\" + CODEC_NAME)
        codec.write_bytes(b"")
        try:
            self.assertEqual(self.report.lines(CODEC), ["Non"])
        finally:
            codec.unlink()

    def test_a_sound_device_is_one_that_wines_driver_reports(self):
        asoundrc = self.host.home / ".asoundrc"
        with self.subTest(setting="no audio driver"):
            self.assertEqual(self.report.lines(SOUND), ["Non"])
        try:
            self.host.reg_add(DRIVERS_KEY, "Audio", "alsa")
            with self.subTest(setting="ALSA without a card"):
                self.assertEqual(self.report.lines(SOUND), ["Non"])
            asoundrc.write_text(NULL_SOUND)
            with self.subTest(setting="ALSA's null device"):
                self.assertEqual(self.report.lines(SOUND), ["Oui"])
        finally:
            if asoundrc.exists():
                asoundrc.unlink()
            self.host.reg_add(DRIVERS_KEY, "Audio", "")

    def test_the_publisher_keys_are_listed_sorted(self):
        names = ["orbe Expert", "Zeta", "Orbe Débutant", "Atlas 2"]
        try:
            with self.subTest(keys="none"):
                self.assertEqual(self.report.publisher_keys(), [])
            self.host.reg_add(PUBLISHER_KEY)
            with self.subTest(keys="the key without subkeys"):
                self.assertEqual(self.report.publisher_keys(), [])
            for name in names:
                self.host.reg_add(PUBLISHER_KEY + "\\" + name)
            self.host.reg_add(PUBLISHER_KEY + "\\Zeta\\Options")  # only direct subkeys count
            with self.subTest(keys="four"):
                self.assertEqual(self.report.publisher_keys(), sorted(names, key=str.casefold))
        finally:
            self.host.reg_delete(PUBLISHER_KEY)


class OtherScreenTest(unittest.TestCase):
    """The display line on screens of another depth or size: Wine accepts only the screen's own
    mode in a test."""

    def test_the_display_line_follows_the_screen(self):
        for screen, line in [("1024x768x16", "1024 X 768 X 16 disponible"), ("800x600x24", "")]:
            with self.subTest(screen=screen):
                with command_line.new_host(screen=screen) as host:
                    self.assertEqual(Report(host, host.winctl()).lines(DISPLAY), [line])


if __name__ == "__main__":
    command_line.main("the win32 build folder, with sysprobe.exe and winctl.exe")
