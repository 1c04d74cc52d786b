"""The two programs' dialog templates as a person designed them, written out by hand: what the
resource checks compare the built files with, what the end-to-end tests compare the live windows
with, and what the simulation's tests build their dialogs from (templates_header.py writes them
as C++)."""

WS_CHILD_VISIBLE = 0x50000000
FIELD = 0x50800880   # read-only edit field
LABEL = 0x50020000   # left-aligned static with WS_GROUP
GROUP = 0x50000007   # group box
WS_EX_STATICEDGE = 0x00020000

# (id, class, text, x, y, width, height, style, extended style), in z-order.
PROBE_ITEMS = [
    (1001, "EDIT", "", 47, 18, 176, 12, FIELD, 0),
    (-1, "BUTTON", "Windows", 7, 7, 223, 31, GROUP, 0),
    (-1, "STATIC", "Version:", 20, 19, 26, 8, LABEL, 0),
    (1002, "EDIT", "", 60, 53, 30, 12, FIELD, 0),
    (-1, "BUTTON", "Mat\xe9riel", 7, 42, 223, 74, GROUP, 0),
    (-1, "STATIC", "Processeur:", 21, 55, 38, 8, LABEL, 0),
    (-1, "STATIC", "MHz", 92, 55, 14, 8, LABEL, 0),
    (-1, "STATIC", "M\xe9moire vive:", 21, 68, 45, 8, LABEL, 0),
    (1003, "EDIT", "", 67, 67, 30, 12, FIELD, 0),
    (-1, "STATIC", "Mb", 99, 69, 10, 8, LABEL, 0),
    (-1, "STATIC", "Carte de son:", 21, 83, 44, 8, LABEL, 0),
    (1005, "EDIT", "", 67, 81, 30, 12, FIELD, 0),
    (-1, "BUTTON", "Autre", 7, 120, 223, 70, GROUP, 0),
    (-1, "STATIC", "Mode d'affichage:", 21, 133, 58, 8, LABEL, 0),
    (-1, "STATIC", "Codec TechSmith:", 21, 147, 57, 8, LABEL, 0),
    (1007, "EDIT", "", 79, 131, 144, 12, FIELD, 0),
    (-1, "STATIC", "Cl\xe9s Lu Var\xe9no:", 21, 166, 58, 8, LABEL, 0),
    (1009, "EDIT", "", 79, 145, 30, 12, FIELD, 0),
    (1011, "LISTBOX", "", 80, 159, 110, 24, 0x50A01103, 0),
    (-1, "STATIC", "Les Productions Lu Var\xe9no Inc.", 0, 198, 239, 11, 0x50020001,
     WS_EX_STATICEDGE),
    (-1, "STATIC", "Espace Disponible:", 21, 97, 60, 8, LABEL, 0),
    (1006, "EDIT", "", 82, 96, 45, 12, FIELD, 0),
    (-1, "STATIC", "Mo", 129, 98, 10, 8, LABEL, 0),
]

PROBE = dict(
    language=0x0C0C, title="Testeur", style=0x80CA08C8, ex_style=0x00040000,
    x=0, y=0, cx=239, cy=209, font=(8, 400, 0, 1, "MS Shell Dlg"), items=PROBE_ITEMS,
    icon=106, icon_images=[(48, 48, 8)],
)

# The probe's report as its copy writes it, after the caption: a line a field (the field's id, the
# label before its text, the unit after it), then the publisher's keys' label and a line a key.
PROBE_REPORT_LINES = [
    (1001, "Version:", None),
    (1002, "Processeur:", "MHz"),
    (1003, "M\xe9moire vive:", "Mb"),
    (1005, "Carte de son:", None),
    (1006, "Espace Disponible:", "Mo"),
    (1007, "Mode d'affichage:", None),
    (1009, "Codec TechSmith:", None),
]
PROBE_REPORT_KEYS = (1011, "Cl\xe9s Lu Var\xe9no:")

REMOVER_ITEMS = [
    (1002, "BUTTON", "D\xe9sinstaller", 66, 104, 69, 12, 0x50010000, 0),
    (1001, "LISTBOX", "", 11, 7, 179, 93, 0x50A11103, 0),
    (-1, "STATIC", "Les Productions Lu Var\xe9no Inc.", 0, 121, 201, 10, 0x50020001,
     WS_EX_STATICEDGE),
]

REMOVER = dict(
    language=0x040C, title="D\xe9sinstalleur", style=0x80CA08C0, ex_style=0,
    x=0, y=0, cx=201, cy=130, font=(12, 400, 0, 0, "Arial"), items=REMOVER_ITEMS,
    icon=103, icon_images=[(16, 16, 4), (16, 16, 24), (16, 16, 32), (32, 32, 4), (32, 32, 8),
                           (48, 48, 8)],
)


def control_id(template, cls, text=""):
    """The id of the template's one control of that class and text; the tests that drive a window
    find its controls by what they are, as a person does, and not by a number of their own."""
    ids = [item[0] for item in template["items"] if item[1] == cls and item[2] == text]
    if len(ids) != 1 or ids[0] < 0:
        raise KeyError("no one control %s %r with an id in the template: %r" % (cls, text, ids))
    return ids[0]


def report_field(label):
    """The id of the probe's field that the report line with that label shows."""
    ids = [cid for cid, line_label, _ in PROBE_REPORT_LINES if line_label == label]
    if len(ids) != 1:
        raise KeyError("no report line labelled %r" % label)
    return ids[0]


# The remover's list of titles and its button.
REMOVER_LIST = control_id(REMOVER, "LISTBOX")
REMOVER_BUTTON = control_id(REMOVER, "BUTTON", "D\xe9sinstaller")