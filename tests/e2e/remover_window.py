"""The remover's window: its program and controls as its dialog template has them, one removal
driven through it, and the result box's text."""

import sys
from pathlib import Path

from window_harness import IDNO, IDOK, IDYES, WAIT_MS, Window, winctl_font

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import templates  # noqa: E402

EXE = "purger.exe"
CAPTION = templates.REMOVER["title"]
FONT = winctl_font(templates.REMOVER)
REMOVER_LIST, REMOVER_BUTTON = templates.REMOVER_LIST, templates.REMOVER_BUTTON


def window(host, ctl):
    """The remover of the build in the host, as a Window (not started)."""
    return Window(host, ctl, EXE, CAPTION, FONT)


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
    "behind link": "Ce dossier est un lien vers un autre emplacement\xa0: rien n'a \xe9t\xe9 "
                   "supprim\xe9 au-del\xe0.",
    "no base": "Dossier non s\xfbr (lien, nom inexact ou hors du profil)\xa0: rien n'y a "
               "\xe9t\xe9 touch\xe9.",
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
