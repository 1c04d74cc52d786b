// The three base folders the remover's paths are built on, read from the registry.
#pragma once

#include "platform/win32.h"

// The base folder a step is built on and its parent walk stops at.
enum BaseFolder { kProgramFilesBase, kProgramsBase };

// Each writes its base folder, with a trailing backslash, into a buffer of MAX_PATH bytes and
// returns its length; an empty text and 0 when the value is missing, not text, empty, too long
// or not an absolute path.
int GetProgramFilesDir(char *buffer);
int GetProgramsFolder(char *buffer);
int GetDesktopFolder(char *buffer);
