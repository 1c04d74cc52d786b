// What stayed of a removal: the note of the first of the title's own entries that could not be
// removed, a text shortened in its middle to fit, and the result box's text.
#include "purger/what_stayed.h"

#include "common/text.h"
#include "purger/paths.h"

namespace {

const char kEllipsis[] = "...";
const int kEllipsisLength = 3;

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

namespace {

// The publisher's folder, as the file system and the registry name it: the component after it
// is the title's own folder.
const char *const kPublisherFolders[] = {"Lu Var\xE9no", "Lu Vareno"};

bool IsPublisherFolder(const char *component, int length) {
    for (const char *name : kPublisherFolders) {
        if (lstrlenA(name) == length && SameTextFoldingAscii(component, name, length)) {
            return true;
        }
    }
    return false;
}

// The bytes from start up to end are left out, "..." in their place; none when end is start.
struct Cut {
    int start;
    int end;
};

int ShortenedLength(int length, const Cut &first, const Cut &second) {
    int shortened = length;
    const Cut *cuts[] = {&first, &second};
    for (const Cut *cut : cuts) {
        if (cut->end > cut->start) {
            shortened += kEllipsisLength - (cut->end - cut->start);
        }
    }
    return shortened;
}

void WriteCut(char *destination, const char *text, int length, const Cut &first,
              const Cut &second) {
    const Cut *cuts[] = {&first, &second};
    int written = 0;
    for (int i = 0; i < length; ++i) {
        bool kept = true;
        for (const Cut *cut : cuts) {
            if (cut->end > cut->start && i == cut->start) {
                written += AppendText(destination + written, kEllipsis);
            }
            kept = kept && (i < cut->start || i >= cut->end);
        }
        if (kept) {
            destination[written++] = text[i];
        }
    }
    destination[written] = '\0';
}

// The first backslash at or after from (a character's start), or length.
int NextBackslash(const char *text, int from, int length) {
    while (from < length && text[from] != '\\') {
        from = static_cast<int>(CharNextA(text + from) - text);
    }
    return from;
}

// The end of a cut that starts at start and grows a folder at a time up to limit: the next
// backslash after end, or -1 past limit.
int GrowCut(const char *text, int start, int end, int limit, int length) {
    int next = NextBackslash(text, end == start && text[end] != '\\' ? end : end + 1, length);
    return next <= limit ? next : -1;
}

// Where a path is cut at folders: the backslash that ends its first folder, the backslash
// before the publisher's folder and the one after the title's own folder (-1 when the path
// has no such pair, or the title's folder is its last name), and its last backslash.
struct Folders {
    int first;
    int publisher;
    int title;
    int last;
};

Folders FindFolders(const char *text, int length) {
    // Set one by one: an initialiser list would be copied from a writable section of its own.
    Folders found;
    found.first = found.publisher = found.title = found.last = -1;
    int publisherEnd = -1;
    for (int i = 0, previous = -1; i < length; i = static_cast<int>(CharNextA(text + i) - text)) {
        // A backslash that opens a path ("\\\\server") ends no folder.
        if (text[i] != '\\' || (found.first < 0 && i <= 1)) {
            continue;
        }
        if (found.first < 0) {
            found.first = i;
        } else if (found.publisher < 0 &&
                   IsPublisherFolder(text + previous + 1, i - previous - 1)) {
            found.publisher = previous;
            publisherEnd = i;
        } else if (found.publisher >= 0 && found.title < 0 && previous == publisherEnd) {
            found.title = i;
        }
        found.last = i;
        previous = i;
    }
    if (found.title < 0) {
        found.publisher = -1;
    }
    return found;
}

// Keeps the first folder, the title's own folder and the last name whole, leaving out whole
// folders between the first and the title's folder, then between it and the last name, each
// from its start; without the title's folder, between the first folder and the last name.
// False when even then the path does not fit.
bool CopyAtFolders(char *destination, int limit, const char *text, int length,
                   const Folders &folders) {
    if (folders.first < 0 || folders.last <= folders.first) {
        return false;
    }
    bool titled = folders.publisher >= 0;
    Cut first = {folders.first + 1, folders.first + 1};
    Cut second = {titled ? folders.title + 1 : length, titled ? folders.title + 1 : length};
    int firstLimit = titled ? folders.publisher : folders.last;
    for (int end = first.end; end >= 0; end = GrowCut(text, first.start, end, firstLimit, length)) {
        first.end = end;
        if (ShortenedLength(length, first, second) <= limit) {
            WriteCut(destination, text, length, first, second);
            return true;
        }
    }
    for (int end = second.end; titled && end >= 0;
         end = GrowCut(text, second.start, end, folders.last, length)) {
        second.end = end;
        if (ShortenedLength(length, first, second) <= limit) {
            WriteCut(destination, text, length, first, second);
            return true;
        }
    }
    return false;
}

} // namespace

void CopyShortened(char *destination, int limit, const char *text, bool atFolders) {
    int length = lstrlenA(text);
    Cut none = {length, length};
    if (length <= limit) {
        WriteCut(destination, text, length, none, none);
        return;
    }
    if (atFolders) {
        Folders folders = FindFolders(text, length);
        if (CopyAtFolders(destination, limit, text, length, folders)) {
            return;
        }
        folders.publisher = -1;
        if (CopyAtFolders(destination, limit, text, length, folders)) {
            return;
        }
    }
    // Half the room at each end, walked a character at a time: a double-byte character's trail
    // byte may be a backslash, and no cut may part its two bytes.
    int room = limit - kEllipsisLength;
    Cut middle = {0, length};
    for (int i = 0, next; i < length; i = next) {
        next = static_cast<int>(CharNextA(text + i) - text);
        if (next <= room / 2) {
            middle.start = next;
        } else if (length - i <= room - middle.start) {
            middle.end = i;
            break;
        }
    }
    WriteCut(destination, text, length, middle, none);
}

void WriteResult(char *text, int count, const WhatStayed &stayed) {
    int length = wsprintfA(text, kCountLine, count);
    if (stayed.reason != kNothingStayed) {
        char shown[kShownPathLength + 1];
        CopyShortened(shown, kShownPathLength, stayed.path, true);
        wsprintfA(text + length, kStayed, shown, kWhatToDo[stayed.reason - kInUse]);
    }
}
