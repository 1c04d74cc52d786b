// The base folders the remover's paths are built on, read from the registry.
#pragma once

#include "platform/win32.h"

// The base folder a step is built on and its parent walk stops at. Each base is followed by
// its twin, where the same entries may also lie: the user's VirtualStore copy of Program Files
// (NT 6.0 and later), the all-users Programs and Desktop folders (the NT family).
enum BaseFolder {
    kProgramFilesBase,
    kVirtualStoreBase,
    kProgramsBase,
    kCommonProgramsBase,
    kDesktopBase,
    kCommonDesktopBase,
};

// The base's folder, with a trailing backslash, in a buffer of MAX_PATH bytes, and its length;
// an empty text and 0 where the system has no such folder or its value cannot serve: the value
// is missing, not text, empty, too long or not an absolute path.
int GetBaseFolder(BaseFolder base, char *buffer);
