// What stayed of a removal: the note of the first of the title's own entries that could not be
// removed, and a text shortened to fit.
#pragma once

#include "platform/win32.h"

// Why the first of the title's own entries stayed.
enum StayReason {
    kNothingStayed,
    kInUse,          // another program holds it or runs it, or it was reported removed and stays
    kRemovalRefused, // refused for lack of rights, or protected
    kNameNotUsable,  // no plain name reaches it
    kLinkLeft,       // a link, left in place with its target
    kPathTooLong,    // its path, or the paths of its entries, would not fit
    kKeyLeft,        // a registry key: refused at opening or deletion, or kept by a subkey
    kBehindLink,     // a folder of the title's path or of its base is a link: named, it stays
    kKeyLink,        // a registry key that is a link, left in place with its target
    kSecondName,     // a read-only file with another name elsewhere, whose attributes it shares
    kNoBase,         // a base folder that cannot serve: nothing was done below it
    kUserNotReached, // the desktop's user, whose per-user steps could not act for that user
};

// The first of the title's own files, folders, shortcut and keys that the removal found and
// could not remove, and why; its path names the entry (a folder without a trailing backslash,
// a key after its hive's name), and one longer than a path may be is kept with "..." in its
// middle.
// Folders of the publisher that stay because another title lives there are not the title's.
struct WhatStayed {
    StayReason reason;
    char path[MAX_PATH];
};

// Writes text in at most limit bytes and its terminator; a longer text keeps its start and its
// end around "...", never parting a double-byte character. At folders, a path leaves out whole
// folders: it keeps its first folder (a drive, a hive), the title's own folder (the one below
// the publisher's, "Lu Var\xE9no\<title>") and its last name, and leaves out what lies
// between them first, from the first folder's side; then, without the title's folder, as many
// of its last components as fit; where not even the last one fits, it is cut as any text.
// limit is at least 5.
void CopyShortened(char *destination, int limit, const char *text, bool atFolders);
