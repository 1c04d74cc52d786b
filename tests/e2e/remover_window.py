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


# The longest path the result box shows. A longer one keeps its first folder (its drive or hive),
# the title's own folder (the one below the publisher's) and its last name, leaving out whole
# folders between them, first those between the first folder and the title's; then its first
# folder and the last components that fit; or else its start and end around "...".
REMOVER_SHOWN_PATH = 72
PUBLISHER_FOLDERS = ("lu var\xe9no", "lu vareno")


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
    "key link": "Cette cl\xe9 est un lien vers une autre cl\xe9\xa0: ne la supprimez pas, "
                "l'\xc9diteur du Registre effacerait l'autre.",
    "second name": "Fichier en lecture seule qui a aussi un autre nom\xa0: laiss\xe9 tel quel "
                   "pour ne pas changer cet autre nom.",
    "no base": "Dossier non s\xfbr (lien, nom inexact ou hors du profil)\xa0: rien n'y a "
               "\xe9t\xe9 touch\xe9.",
    "user not reached": "Menu, Bureau et Registre de l'utilisateur de la session hors "
                        "d'atteinte\xa0: recommencez depuis sa session.",
}


def _cut(path, cuts):
    """The path with each (start, end) slice of it left out, "..." in its place."""
    shown, at = "", 0
    for start, end in cuts:
        shown += path[at:start] + ("..." if end > start else "")
        at = max(at, end)
    return shown + path[at:]


def remover_shown_path(path):
    """The path as the result box shows it."""
    limit = REMOVER_SHOWN_PATH
    if len(path) <= limit:
        return path
    slashes = [i for i, c in enumerate(path) if c == "\\" and i > 1]
    if len(slashes) >= 2:
        first, last = slashes[0], slashes[-1]
        publisher = title = None
        for before, after in zip(slashes, slashes[1:]):
            name = "".join(c.lower() if "A" <= c <= "Z" else c for c in path[before + 1:after])
            if publisher is None and name in PUBLISHER_FOLDERS:
                publisher = before
                publisher_end = after
            elif publisher is not None and title is None and before == publisher_end:
                title = after
        tries = []
        if title is not None:
            a = [first + 1] + [i for i in slashes if first < i <= publisher]
            b = [title + 1] + [i for i in slashes if title < i <= last]
            tries += [[(first + 1, end), (title + 1, title + 1)] for end in a]
            tries += [[(first + 1, publisher), (title + 1, end)] for end in b]
        tries += [[(first + 1, end)] for end in [first + 1] + [i for i in slashes if first < i]]
        for cuts in tries:
            shown = _cut(path, cuts)
            if len(shown) <= limit:
                return shown
    room = limit - 3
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
