// The removal engine: deletes what one catalogue row names and counts what it removed.
#pragma once

#include "platform/win32.h"

// The base folder a parent walk stops at.
enum BaseFolder { kProgramFilesBase, kProgramsBase };

// The pause that paces every folder removal.
const DWORD kPauseMilliseconds = 100;

// How a removal waits: for kPauseMilliseconds at each pause, and for 0 between two entries of
// a folder, a moment in which the caller may do its own work.
typedef void (*WaitProcedure)(DWORD milliseconds);

// Why the first of the title's own entries stayed.
enum StayReason {
    kNothingStayed,
    kRemovalRefused, // in use, refused, or reported removed and still there
    kNameNotUsable,  // no plain name reaches it
    kLinkLeft,       // a link, left in place with its target
    kPathTooLong,    // its path, or the paths of its entries, would not fit
};

// The first of the title's own files, folders and shortcut that the removal found and could
// not remove, and why; its path names the entry (a folder without a trailing backslash), and
// one longer than a path may be is kept with "..." in its middle.
// Folders of the publisher that stay because another title lives there are not the title's.
struct WhatStayed {
    StayReason reason;
    char path[MAX_PATH];
};

// Removes the row's folders, group, shortcut and keys, waiting with wait, and writes what
// stayed; returns the number of components removed, 0 for an index outside the catalogue.
int UninstallProduct(int index, WaitProcedure wait, WhatStayed &stayed);
// The same, sleeping through each pause and keeping no note of what stayed.
int UninstallProduct(int index);

// Each writes its base folder, with a trailing backslash, into a buffer of MAX_PATH bytes and
// returns its length; an empty text and 0 when the value is missing, not text, empty, too long
// or not an absolute path.
int GetProgramFilesDir(char *buffer);
int GetProgramsFolder(char *buffer);
int GetDesktopFolder(char *buffer);

// Deletion with one retry after clearing the attributes (read-only, for instance), which are
// put back when the entry stays; true only when the entry is then really gone.
bool ForceDeleteFile(const char *path);
bool ForceRemoveFolder(const char *path);

// True for a folder, and for an entry whose attributes cannot be read.
bool IsFolder(const char *path);

// Deletes everything inside the folder whose path, ending with a backslash, fills the first
// length bytes of a MAX_PATH buffer, adding each removal to count. Links inside are left in
// place, and so is every entry that no plain name reaches; the caller holds the folder itself
// and makes sure it is reached through no link. On return the buffer holds the folder path
// again.
void DeleteTree(char *buffer, int length, int &count);

// Removes the folder, then each parent that is empty, up to but never including the base;
// each attempt is counted when it succeeds and followed by a pause.
void PruneEmptyParents(const char *folder, BaseFolder base, int &count);
