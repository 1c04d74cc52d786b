// The removal engine: deletes what one catalogue row names and counts what it removed.
#pragma once

#include "platform/win32.h"

// The base folder a parent walk stops at.
enum BaseFolder { kProgramFilesBase, kProgramsBase };

// Removes the row's folders, group, shortcut and keys; returns the number of components
// removed, 0 for an index outside the catalogue.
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
