// Links in the file system: which systems have them, and how an entry shows that it is one.
#pragma once

#include "platform/win32.h"

// The NT family has links, folder handles and registry links; the 95 family and Win32s have
// none of them.
bool IsNtFamily();
// The NT family from this major version on (6: Vista).
bool IsNtFrom(DWORD major);

// True for a listed record of a junction, symbolic link or mount point: a folder that is a
// reparse point of any kind, or a file whose reparse tag is a name surrogate or is absent. A
// file with any other tag (a placeholder of a synced folder, a deduplicated file) is the file
// itself. The caller zeroes dwReserved0 before the listing, since Wine leaves it as it was (row
// 10 of the table atop platform/sim/files.cpp).
bool IsLinkRecord(const WIN32_FIND_DATAA &record);

// True for a junction, symbolic link or mount point: an entry the engine never descends into
// and never deletes. An entry whose attributes cannot be read is not taken for one. Asked
// with a folder's trailing backslash, a link answers for its target.
bool IsLink(const char *path);
