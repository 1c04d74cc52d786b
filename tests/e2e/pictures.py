#!/usr/bin/env python3
"""Takes the README's pictures under Wine: the probe's report, the remover's list, and the
remover's result box, each as a person sees it with its caption drawn."""

import argparse
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import templates  # noqa: E402
from templates import REMOVER_BUTTON, REMOVER_LIST  # noqa: E402
from winehost import WineHost  # noqa: E402

PROBE = templates.PROBE["title"]
REMOVER = templates.REMOVER["title"]
INSTALLED = "Orbe D\xe9butant"
IDYES, IDOK = 6, 1
WAIT_MS = 30000
PAINT_MS = 700


# What Windows draws the dialogs' fonts with, by metrics: the probe's "MS Shell Dlg" is MS Sans
# Serif on the 95 family and NT 4 and Microsoft Sans Serif, of the same metrics, from 2000 on
# (Wine's own MS Sans Serif is made to those metrics; Wine maps the name to its Tahoma, which is
# wider); the remover's Arial, which Wine lacks, is drawn in Liberation Sans, made to Arial's.
FONT_SUBSTITUTES = {"MS Shell Dlg": "MS Sans Serif", "Arial": "Liberation Sans"}
SUBSTITUTES_KEY = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes"


def use_windows_fonts(host, fonts):
    """Puts the font files of the folder fonts into the prefix's Fonts folder and substitutes the
    dialogs' fonts by faces of Windows' metrics."""
    target = host.drive_c("windows", "Fonts")
    target.mkdir(parents=True, exist_ok=True)
    for font in sorted(fonts.glob("*.ttf")):
        shutil.copy(font, target / font.name)
    for face, substitute in FONT_SUBSTITUTES.items():
        host.reg_add(SUBSTITUTES_KEY, face, substitute)


def union(a, b):
    return [min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3])]


def take_probe(host, out):
    for title in ("LuVareno1", "LuVareno3", "LuVarenoDemo2"):
        host.reg_add(r"HKCU\Software\Lu Vareno\%s" % title)
    proc = host.start_program(host.exe("sysprobe.exe"))
    ctl = host.winctl()
    ctl("wait", PROBE, WAIT_MS)
    ctl("sleep", PAINT_MS)
    print(host.screenshot(out / "sysprobe.png", ctl("info")["window"]))
    ctl("close")
    ctl("gone", WAIT_MS)
    proc.wait(timeout=30)


def take_remover(host, out):
    # One title installed, so that the result box has something to count.
    folder = host.drive_c("Program Files", "Lu Var\xe9no", "Orbe D\xe9butant")
    folder.mkdir(parents=True, exist_ok=True)
    for name in ("orbe.exe", "lisezmoi.txt"):
        (folder / name).write_bytes(b"")
    host.reg_add(r"HKCU\Software\Lu Vareno\LuVareno1")

    proc = host.start_program(host.exe("purger.exe"))
    ctl = host.winctl()
    ctl("wait", REMOVER, WAIT_MS)
    ctl("sleep", PAINT_MS)
    window = ctl("info")["window"]
    print(host.screenshot(out / "purger.png", window))

    lines = ctl("items", REMOVER_LIST)["items"]
    ctl("select", REMOVER_LIST, lines.index(INSTALLED))
    ctl("click", REMOVER_BUTTON)
    ctl("msgbox", "Question", WAIT_MS)
    ctl("click", IDYES)
    ctl("msgbox", "Confirmation", WAIT_MS)
    box = ctl("info")["window"]
    # A box that lies wholly inside another window can stay black in a screenshot under Wine:
    # move it to straddle the window's right edge.
    width, height = box[2] - box[0], box[3] - box[1]
    left, top = window[2] - width // 2, window[1] + (window[3] - window[1] - height) // 2
    ctl("move", left, top)
    ctl("sleep", PAINT_MS)
    box = [left, top, left + width, top + height]
    print(host.screenshot(out / "purger-confirmation.png", union(window, box)))
    ctl("click", IDOK)
    ctl("wait", REMOVER, WAIT_MS)
    ctl("close")
    ctl("gone", WAIT_MS)
    proc.wait(timeout=30)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--fonts", required=True, type=Path,
                        help="a folder holding Liberation Sans (LiberationSans-*.ttf)")
    args = parser.parse_args()
    if not list(args.fonts.glob("LiberationSans-*.ttf")):
        parser.error("no Liberation Sans in %s" % args.fonts)
    args.out.mkdir(parents=True, exist_ok=True)
    with WineHost(build=args.build) as host:
        use_windows_fonts(host, args.fonts)
        take_probe(host, args.out)
    with WineHost(build=args.build) as host:
        use_windows_fonts(host, args.fonts)
        take_remover(host, args.out)


if __name__ == "__main__":
    main()
