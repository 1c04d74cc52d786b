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

#include "purger/base_folders.h"
#include "purger/catalogue.h"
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

// One folder step: <base> + publisher + folder + "\", its tree and then its parent walk. The
// step's own folders below the base are held while the tree is emptied; when one of them is a
// link or cannot be held, the step touches nothing.
void RemoveFolderStep(Removal &removal, BaseFolder base, const char *publisher,
                      const char *folder) {
    char path[MAX_PATH];
    int baseLength = GetBaseFolder(base, path);
    int length = baseLength;
    if (length == 0 || !AppendIfFits(path, length, publisher) ||
        !AppendIfFits(path, length, folder) || !AppendIfFits(path, length, "\\")) {
        return;
    }
    FolderChain chain;
    HoldChain(path, baseLength, length, chain);
    bool usable = chain.blocked == chain.levels;
    if (usable && chain.held == chain.levels) {
        DeleteTree(removal, path, length);
    }
    ReleaseChain(chain);
    if (usable) {
        PruneEmptyParents(removal, path, base, baseLength);
        return;
    }
    // What the step cannot reach stays where a link or a folder that refused to be held hides it.
    NoteIfStillThere(removal, path, WhyNotHeld(chain.blockedBy));
}

// A step and then its twin, the same below the base's twin.
void RemoveFolderSteps(Removal &removal, BaseFolder base, const char *publisher,
                       const char *folder) {
    RemoveFolderStep(removal, base, publisher, folder);
    RemoveFolderStep(removal, static_cast<BaseFolder>(base + 1), publisher, folder);
}

void RemoveShortcut(Removal &removal, BaseFolder base, const char *shortcutName) {
    char path[MAX_PATH];
    int length = GetBaseFolder(base, path);
    if (length == 0 || !AppendIfFits(path, length, shortcutName) ||
        !AppendIfFits(path, length, kShortcutExtension)) {
        return;
    }
    StayReason why;
    if (IsLink(path)) {
        NoteLeftInPlace(removal, path, "", kLinkLeft);
    } else if (ForceDeleteFile(path, why)) {
        ++removal.count;
    } else {
        NoteIfStillThere(removal, path, why);
    }
}

} // namespace

// The title's steps in their order, each followed by its twin; each runs when its field is not
// empty, whatever the others did.
int RemoveTitle(int title, WaitProcedure wait, WhatStayed *stayed) {
    Removal removal = {0, wait, stayed};
    if (stayed != nullptr) {
        stayed->reason = kNothingStayed;
        stayed->path[0] = '\0';
    }
    if (title < 0 || title >= kTitleCount) {
        return 0;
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
        DeleteTitleKey(removal, HKEY_CURRENT_USER, kPublisherKey, record.registryKey, false);
        // The publisher's key too, once no title and nothing else is left in it.
        DeleteTitleKey(removal, HKEY_CURRENT_USER, kPublisherKey, "", true);
        DeleteTitleKey(removal, HKEY_LOCAL_MACHINE, kUninstallKey, record.registryKey, false);
    }
    return removal.count;
}
