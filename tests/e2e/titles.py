"""The eleven titles the remover lists, each as its installer lays it out, in the catalogue's
order (TITLES), and what an installer puts in each of a title's folders."""

ACCENTED, UNACCENTED = "Lu Var\xe9no", "Lu Vareno"
# What each title's installer lays out in each of its install folders and in its group.
INSTALLED_FILES = ("cours.exe", "cours.hlp", "lisezmoi.txt", r"Lecons\un.dat", r"Lecons\deux.dat")
GROUP_FILES = ("Cours.lnk", "Lisez-moi.lnk")
# Installed alone, a full edition counts 15: five files and Lecons, its folder and the
# publisher's folder below Program Files; two shortcuts, the group and the publisher's folder
# below Programs; the desktop shortcut; two keys.
REMOVER_ALONE = 15


class Title:
    """One title as its installer lays it out: the line the remover lists it by, its folder below
    the publisher's folder in Program Files (a download edition's also below the publisher's name
    without its accent), its Start-menu group, its desktop shortcut and its two keys ("" where the
    title has none). Written by hand from what the installers make: a wrong letter in the
    remover's idea of a folder, group, shortcut or key leaves that part behind."""

    def __init__(self, line, folder, group, shortcut, key, unaccented_too=False):
        self.line, self.folder, self.group = line, folder, group
        self.shortcut, self.key, self.unaccented_too = shortcut, key, unaccented_too


BEGINNER = Title("Orbe D\xe9butant", "Orbe D\xe9butant", "Orbe D\xe9butant",
                 "Lu Var\xe9no Orbe\xae D\xe9butant", "LuVareno1")
BEGINNER_DOWNLOAD = Title("Orbe D\xe9butant (t\xe9l\xe9chargement)", r"Telechargement\orbe1", "",
                          "D\xe9monstration de Lu Var\xe9no Vitrail\xae Orbe\xae D\xe9butant", "",
                          True)
MAIL = Title("Le Courrier et la Toile", "Le Courrier et la Toile", "Le Courrier et la Toile",
             "Lu Var\xe9no Le Courrier et la Toile", "LuVareno2")
MAIL_DOWNLOAD = Title("Le Courrier et la Toile (t\xe9l\xe9chargement)", r"Telechargement\Courrier",
                      "", "D\xe9monstration de Lu Var\xe9no Le Courrier et la toile", "", True)
INTERMEDIATE = Title("Orbe Interm\xe9diaire", "Orbe Interm\xe9diaire", "Orbe Interm\xe9diaire",
                     "Lu Var\xe9no Orbe\xae Interm\xe9diaire", "LuVareno3")
INTERMEDIATE_DOWNLOAD = Title("Orbe Interm\xe9diaire (t\xe9l\xe9chargement)",
                              r"Telechargement\orbe2", "",
                              "D\xe9monstration de Lu Var\xe9no Vitrail\xae Orbe\xae "
                              "Interm\xe9diaire", "", True)
PHOTOS = Title("Dessin et la Retouche de Photos", "Retouche", "Retouche",
               "Lu Var\xe9no le dessin et la retouche de photos", "LuVareno4")
PHOTOS_DOWNLOAD = Title("Dessin et la Retouche de Photos (t\xe9l\xe9chargement)",
                        r"Telechargement\Retouche", "",
                        "D\xe9monstration de Lu Var\xe9no la Retouche et le dessin de photos", "",
                        True)
SPREADSHEET = Title("Tableur", "Vitrail Tableur", "Vitrail Tableur", "Vitrail\xae Tableur",
                    "LuVareno5")
TRIAL = Title("Version d'Essai", "Essai", "Essai", "Lu Var\xe9no -  Version d'essai",
              "LuVarenoDemo2")
PORTABLE = Title("Version Portable", "Nomade", "Nomade", "Lu Var\xe9no -  Version Portable",
                 "LuVarenoNomade")

# A title's place here is its number in the remover's catalogue.
TITLES = (BEGINNER, BEGINNER_DOWNLOAD, MAIL, MAIL_DOWNLOAD, INTERMEDIATE, INTERMEDIATE_DOWNLOAD,
          PHOTOS, PHOTOS_DOWNLOAD, SPREADSHEET, TRIAL, PORTABLE)
