// The catalogue's titles, byte for byte in Windows-1252.
#include "purger/catalogue.h"

#include "common/text.h"

namespace {

// The titles as the program file stores them: each title's five texts and its flag, each ended
// by a zero byte, one title after the other. A text that is only kSameAsBefore repeats the
// title's text before it; the flag is "" for 0 and "1" for 1. Stored as full records, the
// zero-padded fields would make up most of the program file; stored as pointers, each would cost a
// relocation.
#define SAME "\x01\0"
const char kSameAsBefore = '\x01';
// clang-format off
const char kTitles[] =
    "Orbe D\xE9" "butant\0" SAME SAME "Lu Var\xE9no Orbe\xAE D\xE9" "butant\0" "LuVareno1\0" "\0"
    "Orbe D\xE9" "butant (t\xE9l\xE9" "chargement)\0" "Telechargement\\orbe1\0" "\0"
    "D\xE9monstration de Lu Var\xE9no Vitrail\xAE Orbe\xAE D\xE9" "butant\0" "\0" "1\0"
    "Le Courrier et la Toile\0" SAME SAME "Lu Var\xE9no Le Courrier et la Toile\0" "LuVareno2\0" "\0"
    "Le Courrier et la Toile (t\xE9l\xE9" "chargement)\0" "Telechargement\\Courrier\0" "\0"
    "D\xE9monstration de Lu Var\xE9no Le Courrier et la toile\0" "\0" "1\0"
    "Orbe Interm\xE9" "diaire\0" SAME SAME "Lu Var\xE9no Orbe\xAE Interm\xE9" "diaire\0" "LuVareno3\0" "\0"
    "Orbe Interm\xE9" "diaire (t\xE9l\xE9" "chargement)\0" "Telechargement\\orbe2\0" "\0"
    "D\xE9monstration de Lu Var\xE9no Vitrail\xAE Orbe\xAE Interm\xE9" "diaire\0" "\0" "1\0"
    "Dessin et la Retouche de Photos\0" "Retouche\0" SAME
    "Lu Var\xE9no le dessin et la retouche de photos\0" "LuVareno4\0" "\0"
    "Dessin et la Retouche de Photos (t\xE9l\xE9" "chargement)\0" "Telechargement\\Retouche\0" "\0"
    "D\xE9monstration de Lu Var\xE9no la Retouche et le dessin de photos\0" "\0" "1\0"
    "Tableur\0" "Vitrail Tableur\0" SAME "Vitrail\xAE Tableur\0" "LuVareno5\0" "\0"
    "Version d'Essai\0" "Essai\0" SAME "Lu Var\xE9no -  Version d'essai\0" "LuVarenoDemo2\0" "\0"
    "Version Portable\0" "Nomade\0" SAME "Lu Var\xE9no -  Version Portable\0" "LuVarenoNomade\0" "\0";
// clang-format on
#undef SAME

// Zero-initialised, so every field keeps zero bytes behind its text.
TitleRecord catalogueTitles[kTitleCount];

} // namespace

const TitleRecord (&Catalogue)[kTitleCount] = catalogueTitles;

void LoadCatalogue() {
    const char *text = kTitles;
    for (int i = 0; i < kTitleCount; ++i) {
        TitleRecord &to = catalogueTitles[i];
        char *fields[] = {to.displayName, to.installFolder, to.menuGroup, to.shortcutName,
                          to.registryKey};
        for (int field = 0; field < 5; ++field) {
            bool same = text[0] == kSameAsBefore && text[1] == '\0';
            AppendText(fields[field], same ? fields[field - 1] : text);
            text += lstrlenA(text) + 1;
        }
        to.alsoUnaccented = text[0] == '1' ? 1 : 0;
        text += lstrlenA(text) + 1;
    }
}
