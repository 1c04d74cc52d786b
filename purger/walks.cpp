// The tree walk, which empties a folder, and the parent walk, which removes the folders left
// empty up to the base. Every folder is held while the engine works in it or below it.
#include "purger/walks.h"

#include "common/text.h"
#include "purger/entry_names.h"
#include "purger/folder_holds.h"
#include "purger/forced_removal.h"
#include "purger/links.h"
#include "purger/paths.h"

namespace {

const char kSearchPattern[] = "*.*";
const char kBackslash[] = "\\";

// Why a listed entry that no name reaches stays in a folder of length characters; nothing for
// "." and "..", which are no entries.
StayReason WhyUnreached(int length, const WIN32_FIND_DATAA &entry) {
    const char *name = entry.cFileName;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
        return kNothingStayed;
    }
    if (IsLinkRecord(entry)) {
        return kLinkLeft;
    }
    return length + lstrlenA(name) > kMaxPathLength ? kPathTooLong : kNameNotUsable;
}

} // namespace

void DeleteTree(Removal &removal, char *buffer, int length) {
    int patternLength = length;
    if (!AppendIfFits(buffer, patternLength, kSearchPattern)) {
        return;
    }
    WIN32_FIND_DATAA entry;
    // Wine never writes the reparse tag (row 10 of the table atop platform/sim/files.cpp): then
    // there is none, for every entry.
    entry.dwReserved0 = 0;
    HANDLE search = FindFirstFileA(buffer, &entry);
    CutBack(buffer, length);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        Breathe(removal);
        DWORD attributes;
        int entryLength = AppendReachingName(buffer, length, entry, &attributes);
        if (entryLength == 0) {
            // Left in place: its folder then stays like any that cannot be emptied.
            NoteLeftInPlace(removal, buffer, entry.cFileName, WhyUnreached(length, entry));
            continue;
        }
        // The folder test on the attributes just read: those that cannot be read count as a
        // folder's, whose search then finds nothing.
        StayReason why;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            if (ForceDeleteFile(buffer, why)) {
                ++removal.count;
            } else {
                NoteIfStillThere(removal, buffer, why);
            }
        } else if (entryLength + 1 + lstrlenA(kSearchPattern) > kMaxPathLength) {
            // A folder whose entries' paths could not be built is left whole.
            NoteLeftInPlace(removal, buffer, "", kPathTooLong);
        } else {
            entryLength += AppendText(buffer + entryLength, kBackslash);
            HANDLE hold;
            HoldResult result = HoldFolder(buffer, entryLength, &hold);
            why = WhyNotHeld(result);
            if (result == kHeld) {
                DeleteTree(removal, buffer, entryLength);
            }
            Pause(removal);
            ReleaseFolder(hold);
            if (result == kHeld && ForceRemoveFolder(buffer, why)) {
                ++removal.count;
            } else {
                NoteIfStillThere(removal, buffer, why);
            }
        }
        CutBack(buffer, length);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

void PruneEmptyParents(Removal &removal, const char *folder, BaseFolder base, int builtOn) {
    char path[MAX_PATH];
    int length = lstrlenA(folder);
    if (length > kMaxPathLength) {
        return;
    }
    AppendText(path, folder);
    Base found;
    int baseLength = GetBaseFolder(*removal.desk, base, found);
    const char *basePath = found.path;
    // Only folders strictly below the base go: without a base, or when the fresh lookup no
    // longer names a prefix of the path, nothing does. The base is absolute, so a drive root
    // is never below it.
    if (baseLength == 0 || length <= baseLength ||
        !SameTextFoldingAscii(path, basePath, baseLength) || path[length - 1] != '\\') {
        return;
    }
    // Nor does the walk climb above the base the path was built on, should the base have
    // changed since. Every level from the folder itself up to the base costs its pause; a level
    // at or below one that is a link or cannot be held is not attempted.
    int from = baseLength > builtOn ? baseLength : builtOn;
    FolderChain chain;
    HoldChain(path, from, length, chain);
    for (int level = chain.levels - 1; level >= 0; --level) {
        CutBack(path, chain.ends[level]);
        ReleaseFolder(chain.holds[level]);
        StayReason why = kRemovalRefused;
        if (level < chain.blocked && ForceRemoveFolder(path, why)) {
            ++removal.count;
        } else if (level == chain.levels - 1) {
            // Only the step's own folder is the title's: a parent may hold another title.
            NoteIfStillThere(removal, path, why);
        }
        Pause(removal);
    }
}
