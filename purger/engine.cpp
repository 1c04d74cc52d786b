// The removal engine's steps: base folders from the registry, each folder step with its tree
// and parent walks, the shortcut, the keys, and the count.
#include "purger/engine.h"
#include "purger/removal.h"

#include "common/text.h"
#include "purger/catalogue.h"
#include "purger/what_stayed.h"

namespace {

// How the removal under way waits, set for the length of one UninstallProduct call; without
// one, each pause is a Sleep.
WaitProcedure removalWait = nullptr;

void Wait(DWORD milliseconds) {
    if (removalWait != nullptr) {
        removalWait(milliseconds);
    } else if (milliseconds != 0) {
        Sleep(milliseconds);
    }
}

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kShellFoldersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders";
const char kAccentedPublisher[] = "Lu Var\xE9no\\";
const char kUnaccentedPublisher[] = "Lu Vareno\\";
const char kShortcutExtension[] = ".lnk";
const char kPublisherKey[] = "Software\\Lu Vareno\\";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A drive path (C:\...) or a network one (\\server\...): anything else would be taken
// relative to the current folder.
bool IsAbsolutePath(const char *path) {
    char letter = path[0];
    bool isLetter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
    if (isLetter && path[1] == ':' && path[2] == '\\') {
        return true;
    }
    return path[0] == '\\' && path[1] == '\\' && path[2] != '\\' && path[2] != '\0';
}

// Reads the value into the buffer and gives it its trailing backslash; returns its length, or
// 0 when the value is missing, not text, or cannot serve as a base (the buffer then holds
// anything).
int ReadBaseValue(HKEY hive, const char *key, const char *value, char *buffer) {
    HKEY opened;
    if (RegOpenKeyExA(hive, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD type = REG_NONE;
    DWORD size = MAX_PATH;
    LONG result =
        RegQueryValueExA(opened, value, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        return 0;
    }
    // The value's bytes up to its first zero; a value stored without one ends at its size.
    int length = 0;
    while (static_cast<DWORD>(length) < size && length < MAX_PATH && buffer[length] != '\0') {
        ++length;
    }
    if (length == 0 || length == MAX_PATH) {
        return 0;
    }
    buffer[length] = '\0';
    if (buffer[length - 1] != '\\' && !AppendIfFits(buffer, length, "\\")) {
        return 0;
    }
    return IsAbsolutePath(buffer) ? length : 0;
}

int LookUpBaseFolder(HKEY hive, const char *key, const char *value, char *buffer) {
    int length = ReadBaseValue(hive, key, value, buffer);
    if (length == 0) {
        buffer[0] = '\0';
    }
    return length;
}

// One folder step: <base> + publisher + folder + "\", its tree and then its parent walk. The
// step's own folders below the base are held while the tree is emptied; when one of them is a
// link or cannot be held, the step touches nothing.
void RemoveFolderStep(BaseFolder base, const char *publisher, const char *folder, int &count) {
    char path[MAX_PATH];
    int baseLength = base == kProgramFilesBase ? GetProgramFilesDir(path) : GetProgramsFolder(path);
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
        PruneEmptyParentsBelow(path, base, baseLength, count);
        return;
    }
    // What the step cannot reach stays where a link or a folder that refused to be held hides it.
    int blocked = chain.ends[chain.blocked] - 1;
    path[blocked] = '\0';
    StayReason reason = IsLink(path) ? kLinkLeft : kRemovalRefused;
    path[blocked] = '\\';
    NoteIfStillThere(path, reason);
}

void RemoveShortcut(const char *shortcutName, int &count) {
    char path[MAX_PATH];
    int length = GetDesktopFolder(path);
    if (length == 0 || !AppendIfFits(path, length, shortcutName) ||
        !AppendIfFits(path, length, kShortcutExtension)) {
        return;
    }
    if (IsLink(path)) {
        NoteLeftInPlace(path, "", kLinkLeft);
    } else if (ForceDeleteFile(path)) {
        ++count;
    } else {
        NoteIfStillThere(path, kRemovalRefused);
    }
}

int RemoveProduct(int index) {
    int count = 0;
    if (index < 0 || index >= kProductCount) {
        return 0;
    }
    const ProductRecord &product = ProductCatalogue[index];
    if (product.installFolder[0] != '\0') {
        RemoveFolderStep(kProgramFilesBase, kAccentedPublisher, product.installFolder, count);
        if (product.alsoUnaccented != 0) {
            RemoveFolderStep(kProgramFilesBase, kUnaccentedPublisher, product.installFolder, count);
        }
    }
    if (product.menuGroup[0] != '\0') {
        RemoveFolderStep(kProgramsBase, kAccentedPublisher, product.menuGroup, count);
    }
    if (product.shortcutName[0] != '\0') {
        RemoveShortcut(product.shortcutName, count);
    }
    if (product.registryKey[0] != '\0') {
        DeleteTitleKey(HKEY_CURRENT_USER, kPublisherKey, product.registryKey, count);
        DeleteTitleKey(HKEY_LOCAL_MACHINE, kUninstallKey, product.registryKey, count);
    }
    return count;
}

} // namespace

bool AppendIfFits(char *buffer, int &length, const char *text) {
    if (length + lstrlenA(text) > kMaxPathLength) {
        return false;
    }
    length += AppendText(buffer + length, text);
    return true;
}

void Pause() {
    Wait(kPauseMilliseconds);
}

void Breathe() {
    Wait(0);
}

int GetProgramFilesDir(char *buffer) {
    return LookUpBaseFolder(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", buffer);
}

int GetProgramsFolder(char *buffer) {
    return LookUpBaseFolder(HKEY_CURRENT_USER, kShellFoldersKey, "Programs", buffer);
}

int GetDesktopFolder(char *buffer) {
    return LookUpBaseFolder(HKEY_CURRENT_USER, kShellFoldersKey, "Desktop", buffer);
}

int UninstallProduct(int index, WaitProcedure wait, WhatStayed &stayed) {
    removalWait = wait;
    KeepNoteIn(&stayed);
    int count = RemoveProduct(index);
    KeepNoteIn(nullptr);
    removalWait = nullptr;
    return count;
}

int UninstallProduct(int index) {
    return RemoveProduct(index);
}
