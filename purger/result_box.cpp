// The result box's text: the count line and, when something of the title stayed, its path and
// what to do about it, in French.
#include "purger/result_box.h"

namespace {

// The result text, and for each reason what the user can do about the entry shown: literals
// rather than arrays, which a build without -malign-data=abi would align on 32 bytes.
constexpr const char *kCountLine = "%d composant(s) d\xE9sinstall\xE9(s).";
constexpr const char *kStayed = "\n\nIl reste notamment\xA0:\n%s\n\n%s";
constexpr const char *kInTheExplorer =
    "Nom ou chemin inutilisable\xA0: supprimez-le \xE0 la main dans l'Explorateur.";
constexpr const char *kWhatToDo[] = {
    // kInUse
    "Fermez les programmes qui l'utilisent, puis recommencez.",
    // kRemovalRefused
    "Acc\xE8s refus\xE9\xA0: d\xE9sinstallez en administrateur ou supprimez-le \xE0 la main.",
    // kNameNotUsable
    kInTheExplorer,
    // kLinkLeft
    "Les liens ne sont ni suivis ni supprim\xE9s\xA0: s'il vient de ce cours, supprimez-le \xE0 la "
    "main.",
    // kPathTooLong
    kInTheExplorer,
    // kKeyLeft
    "Supprimez cette cl\xE9 avec l'\xC9"
    "diteur du Registre.",
    // kBehindLink
    "Ce dossier est un lien vers un autre emplacement\xA0: rien n'a \xE9t\xE9 supprim\xE9 "
    "au-del\xE0.",
    // kKeyLink
    "Cette cl\xE9 est un lien vers une autre cl\xE9\xA0: ne la supprimez pas, l'\xC9"
    "diteur du Registre effacerait l'autre.",
    // kSecondName
    "Fichier en lecture seule qui a aussi un autre nom\xA0: laiss\xE9 tel quel pour ne pas "
    "changer cet autre nom.",
    // kNoBase
    "Dossier non s\xFBr (lien, nom inexact ou hors du profil)\xA0: rien n'y a \xE9t\xE9 touch\xE9.",
    // kUserNotReached
    "Menu, Bureau et Registre de l'utilisateur de la session hors d'atteinte\xA0: recommencez "
    "depuis sa session.",
};
static_assert(sizeof kWhatToDo / sizeof kWhatToDo[0] == kUserNotReached - kNothingStayed,
              "a text for each reason");

constexpr int Length(const char *text) {
    int length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}
constexpr int LongestWhatToDo() {
    int longest = 0;
    for (const char *text : kWhatToDo) {
        longest = Length(text) > longest ? Length(text) : longest;
    }
    return longest;
}
const int kLongestCount = 11; // -2147483648 in place of %d
// Each "%s" and "%d" gives way to its text.
static_assert(Length(kCountLine) - 2 + kLongestCount + Length(kStayed) - 4 + kShownPathLength +
                      LongestWhatToDo() <
                  kResultLength,
              "the result text fits its buffer");

} // namespace

void WriteResult(char *text, int count, const WhatStayed &stayed) {
    int length = wsprintfA(text, kCountLine, count);
    if (stayed.reason != kNothingStayed) {
        char shown[kShownPathLength + 1];
        CopyShortened(shown, kShownPathLength, stayed.path, true);
        wsprintfA(text + length, kStayed, shown, kWhatToDo[stayed.reason - kInUse]);
    }
}
