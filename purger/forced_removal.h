// Deletion with one retry after clearing the attributes, which are put back when the entry
// stays; an entry counts as removed only when it is really gone.
#pragma once

#include "platform/win32.h"
#include "purger/what_stayed.h"

// Deletion with one retry after clearing the attributes (read-only, for instance), which are
// put back when the entry stays; true only when the entry is then really gone, else why tells
// why it stays. A folder that is a link is not removed.
bool ForceDeleteFile(const char *path, StayReason &why);
bool ForceRemoveFolder(const char *path, StayReason &why);

// Why an entry stays whose removal or opening failed with error: another program holds it, or
// it was refused.
StayReason WhyRefused(DWORD error);

// After a removal that failed: true when the entry can no longer be found all the same.
bool IsGone(const char *path);
