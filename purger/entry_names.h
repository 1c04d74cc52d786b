// How a name from a folder listing becomes a path that reaches exactly the listed entry.
#pragma once

#include "platform/win32.h"

// A name from a folder listing that can stand as one path component as it is: nothing that
// Windows would split, rewrite or take for a device.
bool IsPlainName(const char *name);

// Appends to the folder path in buffer (length bytes) a plain name that reaches exactly the
// listed entry: its listed name, or else its short name. Returns the entry path's length and
// writes what GetFileAttributesA answers for it, or returns 0 with the buffer as it was when
// neither fits, is plain or reaches the entry.
int AppendReachingName(char *buffer, int length, const WIN32_FIND_DATAA &entry, DWORD *attributes);
