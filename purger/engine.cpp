// The removal engine's steps: for one catalogue row, each folder with its tree and parent walks,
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
void RemoveFolderStep(BaseFolder base, const char *publisher, const char *folder, int &count) {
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
        DeleteTree(path, length, count);
    }
    ReleaseChain(chain);
    if (usable) {
        PruneEmptyParents(path, base, baseLength, count);
        return;
    }
    // What the step cannot reach stays where a link or a folder that refused to be held hides it.
    NoteIfStillThere(path, WhyNotHeld(chain.blockedBy));
}

// A step and then its twin, the same below the base's twin.
void RemoveFolderSteps(BaseFolder base, const char *publisher, const char *folder, int &count) {
    RemoveFolderStep(base, publisher, folder, count);
    RemoveFolderStep(static_cast<BaseFolder>(base + 1), publisher, folder, count);
}

void RemoveShortcut(BaseFolder base, const char *shortcutName, int &count) {
    char path[MAX_PATH];
    int length = GetBaseFolder(base, path);
    if (length == 0 || !AppendIfFits(path, length, shortcutName) ||
        !AppendIfFits(path, length, kShortcutExtension)) {
        return;
    }
    StayReason why;
    if (IsLink(path)) {
        NoteLeftInPlace(path, "", kLinkLeft);
    } else if (ForceDeleteFile(path, why)) {
        ++count;
    } else {
        NoteIfStillThere(path, why);
    }
}

// The row's steps in their order, each followed by its twin; each runs when its field is not
// empty, whatever the others did.
int RemoveProduct(int index) {
    int count = 0;
    if (index < 0 || index >= kProductCount) {
        return 0;
    }
    const ProductRecord &product = ProductCatalogue[index];
    if (product.installFolder[0] != '\0') {
        RemoveFolderSteps(kProgramFilesBase, kAccentedPublisher, product.installFolder, count);
        if (product.alsoUnaccented != 0) {
            RemoveFolderSteps(kProgramFilesBase, kUnaccentedPublisher, product.installFolder,
                              count);
        }
    }
    if (product.menuGroup[0] != '\0') {
        RemoveFolderSteps(kProgramsBase, kAccentedPublisher, product.menuGroup, count);
    }
    if (product.shortcutName[0] != '\0') {
        RemoveShortcut(kDesktopBase, product.shortcutName, count);
        RemoveShortcut(kCommonDesktopBase, product.shortcutName, count);
    }
    if (product.registryKey[0] != '\0') {
        DeleteTitleKey(HKEY_CURRENT_USER, kPublisherKey, product.registryKey, false, count);
        // The publisher's key too, once no title and nothing else is left in it.
        DeleteTitleKey(HKEY_CURRENT_USER, kPublisherKey, "", true, count);
        DeleteTitleKey(HKEY_LOCAL_MACHINE, kUninstallKey, product.registryKey, false, count);
    }
    return count;
}

} // namespace

int UninstallProduct(int index, WaitProcedure wait, WhatStayed *stayed) {
    WaitWith(wait);
    KeepNoteIn(stayed);
    int count = RemoveProduct(index);
    KeepNoteIn(nullptr);
    WaitWith(nullptr);
    return count;
}
