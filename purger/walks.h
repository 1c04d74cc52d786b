// The tree walk, which empties a folder, and the parent walk, which removes the folders left
// empty up to the base.
#pragma once

#include "platform/win32.h"
#include "purger/base_folders.h"
#include "purger/removal.h"

// Deletes everything inside the folder whose path, ending with a backslash, fills the first
// length bytes of a MAX_PATH buffer, adding each removal to the removal's count. Links inside are
// left in place, and so is every entry that no plain name reaches; the caller holds the folder
// itself and makes sure it is reached through no link. On return the buffer holds the folder path
// again.
void DeleteTree(Removal &removal, char *buffer, int length);

// Removes the folder, then each parent that is empty, up to but never including the base,
// looked up afresh; nor does it climb above the first builtOn characters, the base the folder's
// path was built on (0: no such limit). Each attempt is counted when it succeeds and followed by
// a pause.
void PruneEmptyParents(Removal &removal, const char *folder, BaseFolder base, int builtOn);
