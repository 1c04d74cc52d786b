// The catalogue's rows, byte for byte in Windows-1252.
#include "purger/catalogue.h"

#include "common/text.h"

namespace {

// One row as the program file stores it: the texts only, without their padding.
struct CompactRow {
    const char *displayName;
    const char *installFolder;
    const char *menuGroup;
    const char *shortcutName;
    const char *registryKey;
    BYTE alsoUnaccented;
};

// clang-format off
const CompactRow kRows[kProductCount] = {
    {"Orbe D\xE9" "butant", "Orbe D\xE9" "butant", "Orbe D\xE9" "butant",
     "Lu Var\xE9no Orbe\xAE D\xE9" "butant", "LuVareno1", 0},
    {"Orbe D\xE9" "butant (t\xE9l\xE9" "chargement)", "Telechargement\\orbe1", "",
     "D\xE9monstration de Lu Var\xE9no Vitrail\xAE Orbe\xAE D\xE9" "butant", "", 1},
    {"Le Courrier et la Toile", "Le Courrier et la Toile", "Le Courrier et la Toile",
     "Lu Var\xE9no Le Courrier et la Toile", "LuVareno2", 0},
    {"Le Courrier et la Toile (t\xE9l\xE9" "chargement)", "Telechargement\\Courrier", "",
     "D\xE9monstration de Lu Var\xE9no Le Courrier et la toile", "", 1},
    {"Orbe Interm\xE9" "diaire", "Orbe Interm\xE9" "diaire", "Orbe Interm\xE9" "diaire",
     "Lu Var\xE9no Orbe\xAE Interm\xE9" "diaire", "LuVareno3", 0},
    {"Orbe Interm\xE9" "diaire (t\xE9l\xE9" "chargement)", "Telechargement\\orbe2", "",
     "D\xE9monstration de Lu Var\xE9no Vitrail\xAE Orbe\xAE Interm\xE9" "diaire", "", 1},
    {"Dessin et la Retouche de Photos", "Retouche", "Retouche",
     "Lu Var\xE9no le dessin et la retouche de photos", "LuVareno4", 0},
    {"Dessin et la Retouche de Photos (t\xE9l\xE9" "chargement)", "Telechargement\\Retouche", "",
     "D\xE9monstration de Lu Var\xE9no la Retouche et le dessin de photos", "", 1},
    {"Tableur", "Vitrail Tableur", "Vitrail Tableur", "Vitrail\xAE Tableur", "LuVareno5", 0},
    {"Version d'Essai", "Essai", "Essai", "Lu Var\xE9no -  Version d'essai", "LuVarenoDemo2", 0},
    {"Version Portable", "Nomade", "Nomade", "Lu Var\xE9no -  Version Portable",
     "LuVarenoNomade", 0},
};
// clang-format on

// Zero-initialised, so every field keeps zero bytes behind its text.
ProductRecord catalogueRows[kProductCount];

} // namespace

const ProductRecord (&ProductCatalogue)[kProductCount] = catalogueRows;

void LoadProductCatalogue() {
    for (int i = 0; i < kProductCount; ++i) {
        const CompactRow &from = kRows[i];
        ProductRecord &to = catalogueRows[i];
        AppendText(to.displayName, from.displayName);
        AppendText(to.installFolder, from.installFolder);
        AppendText(to.menuGroup, from.menuGroup);
        AppendText(to.shortcutName, from.shortcutName);
        AppendText(to.registryKey, from.registryKey);
        to.alsoUnaccented = from.alsoUnaccented;
    }
}
