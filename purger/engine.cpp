// The removal engine's steps: for one title, each folder with its tree and parent walks,
// the desktop shortcut, the two keys, and the count.
//
// The remover runs elevated and deletes, below folders that any program of the user's can
// write: whatever the system hands it (base folders from the registry, names from listings,
// folders that another program swaps for a link while it works, registry links) must never
// widen what it touches. So every path is built whole or not at all, only from plain names that
// reach exactly the listed entry, through folders held open so that nobody can swap them, and
// never above its base or through a link; whatever cannot be reached that way stays.
#include "purger/engine.h"

#include "common/text.h"
#include "purger/base_folders.h"
#include "purger/catalogue.h"
#include "purger/desk.h"
#include "purger/folder_holds.h"
#include "purger/forced_removal.h"
#include "purger/links.h"
#include "purger/paths.h"
#include "purger/title_keys.h"
#include "purger/walks.h"

namespace {

const char kAccentedPublisher[] = "Lu Var\xE9no\\";
const char kUnaccentedPublisher[] = "Lu Vareno\\";
const char kShortcutExtension[] = ".lnk";
const char kPublisherKey[] = "Software\\Lu Vareno\\";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kMachineHiveName[] = "HKEY_LOCAL_MACHINE\\";

// A path too long for the system, with what would have followed, noted when the part of it
// that fits, cut at a folder, exists: something may be there that no path reaches.
void NoteTooLong(Removal &removal, const char *whole) {
    char fits[MAX_PATH];
    int end = 0;
    for (int i = 0; i < kMaxPathLength && whole[i] != '\0'; ++i) {
        fits[i] = whole[i];
        end = whole[i] == '\\' ? i + 1 : end;
    }
    CutBack(fits, end);
    if (end != 0 && GetFileAttributesA(fits) != INVALID_FILE_ATTRIBUTES) {
        NoteLeftInPlace(removal, whole, "", kPathTooLong);
    }
}

// The base a step is built on, or nothing; a base that the system has and that cannot serve
// is noted, without its trailing backslash.
bool UsableBase(Removal &removal, BaseFolder base, Base &found) {
    if (GetBaseFolder(*removal.desk, base, found) != 0) {
        return true;
    }
    int length = lstrlenA(found.path);
    if (length > 0 && found.path[length - 1] == '\\') {
        CutBack(found.path, length - 1);
    }
    if (found.refused == kPathTooLong) {
        NoteTooLong(removal, found.path);
    } else if (found.refused != kNothingStayed) {
        NoteLeftInPlace(removal, found.path, "", found.refused);
    }
    return false;
}

// A step's path, the base's followed by the parts, built whole or not at all; one too long is
// noted as NoteTooLong says. The base fits a path and the catalogue's names are short, so the
// whole text fits twice a path's room.
bool BuildStepPath(Removal &removal, const Base &base, const char *first, const char *second,
                   const char *last, char *path, int &length) {
    char whole[2 * MAX_PATH];
    length = AppendText(whole, base.path);
    length += AppendText(whole + length, first);
    length += AppendText(whole + length, second);
    length += AppendText(whole + length, last);
    if (length > kMaxPathLength) {
        NoteTooLong(removal, whole);
        return false;
    }
    AppendText(path, whole);
    return true;
}

// The level of the chain that is a link or could not be held, named by its own path: a link
// answers for itself, and what lies behind it is not the title's.
void NoteBlocked(Removal &removal, char *path, const FolderChain &chain) {
    int end = chain.ends[chain.blocked];
    char kept = path[end];
    CutBack(path, end);
    NoteIfStillThere(removal, path,
                     chain.blockedBy == kLinkInPlace ? kBehindLink : WhyNotHeld(chain.blockedBy));
    path[end] = kept;
}

// Holds the base's own folders, from where its owner's place begins (a user's profile folder,
// a network share) down to the base itself, for as long as the step works below it. False when
// one is missing (nothing can be below it) or cannot be held, which is noted.
bool HoldBase(Removal &removal, char *path, const Base &base, FolderChain &held) {
    HoldChain(path, base.heldFrom, base.length, held);
    if (held.blocked < held.levels) {
        NoteBlocked(removal, path, held);
        return false;
    }
    return held.held == held.levels;
}

// One folder step: <base> + publisher + folder + "\", its tree and then its parent walk. The
// step's own folders below the base are held while the tree is emptied, and the base's own
// from its owner's place down for the whole step; when one of them is a link or cannot be
// held, the step touches nothing.
void RemoveFolderStep(Removal &removal, BaseFolder base, const char *publisher,
                      const char *folder) {
    Base found;
    char path[MAX_PATH];
    int length;
    if (!UsableBase(removal, base, found) ||
        !BuildStepPath(removal, found, publisher, folder, "\\", path, length)) {
        return;
    }
    FolderChain baseFolders;
    if (HoldBase(removal, path, found, baseFolders)) {
        FolderChain chain;
        HoldChain(path, found.length, length, chain);
        bool usable = chain.blocked == chain.levels;
        if (usable && chain.held == chain.levels) {
            DeleteTree(removal, path, length);
        }
        ReleaseChain(chain);
        if (usable) {
            PruneEmptyParents(removal, path, base, found.length);
        } else {
            NoteBlocked(removal, path, chain);
        }
    }
    ReleaseChain(baseFolders);
}

// A step and then its twin, the same below the base's twin.
void RemoveFolderSteps(Removal &removal, BaseFolder base, const char *publisher,
                       const char *folder) {
    RemoveFolderStep(removal, base, publisher, folder);
    RemoveFolderStep(removal, TwinOf(base), publisher, folder);
}

void RemoveShortcut(Removal &removal, BaseFolder base, const char *shortcutName) {
    Base found;
    char path[MAX_PATH];
    int length;
    if (!UsableBase(removal, base, found) ||
        !BuildStepPath(removal, found, shortcutName, kShortcutExtension, "", path, length)) {
        return;
    }
    FolderChain baseFolders;
    StayReason why;
    if (!HoldBase(removal, path, found, baseFolders)) {
        // Nothing of the title can be reached there.
    } else if (IsLink(path)) {
        NoteLeftInPlace(removal, path, "", kLinkLeft);
    } else if (ForceDeleteFile(path, why)) {
        ++removal.count;
    } else {
        NoteIfStillThere(removal, path, why);
    }
    ReleaseChain(baseFolders);
}

} // namespace

// The title's steps in their order, each followed by its twin; each runs when its field is not
// empty, whatever the others did.
int RemoveTitle(int title, WaitProcedure wait, WhatStayed *stayed, void *waitContext) {
    Desk desk;
    Removal removal = {0, wait, waitContext, stayed, &desk};
    if (stayed != nullptr) {
        stayed->reason = kNothingStayed;
        stayed->path[0] = '\0';
    }
    if (title < 0 || title >= kTitleCount) {
        return 0;
    }
    // The per-user steps act for the desktop's user; one that cannot be reached is said first.
    FindDesk(desk);
    if (desk.unreached != kNothingStayed) {
        NoteLeftInPlace(removal, desk.unreachedName, "", desk.unreached);
    }
    const TitleRecord &record = Catalogue[title];
    if (record.installFolder[0] != '\0') {
        RemoveFolderSteps(removal, kProgramFilesBase, kAccentedPublisher, record.installFolder);
        if (record.alsoUnaccented != 0) {
            RemoveFolderSteps(removal, kProgramFilesBase, kUnaccentedPublisher,
                              record.installFolder);
        }
    }
    if (record.menuGroup[0] != '\0') {
        RemoveFolderSteps(removal, kProgramsBase, kAccentedPublisher, record.menuGroup);
    }
    if (record.shortcutName[0] != '\0') {
        RemoveShortcut(removal, kDesktopBase, record.shortcutName);
        RemoveShortcut(removal, kCommonDesktopBase, record.shortcutName);
    }
    if (record.registryKey[0] != '\0') {
        DeleteTitleKey(removal, desk.hive, desk.hiveName, kPublisherKey, record.registryKey, false);
        // The publisher's key too, once no title and nothing else is left in it.
        DeleteTitleKey(removal, desk.hive, desk.hiveName, kPublisherKey, "", true);
        DeleteTitleKey(removal, HKEY_LOCAL_MACHINE, kMachineHiveName, kUninstallKey,
                       record.registryKey, false);
    }
    LeaveDesk(desk);
    return removal.count;
}
