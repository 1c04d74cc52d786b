// A title's registry keys: the key and its subkeys, deepest first, never through a link.
#pragma once

#include "platform/win32.h"

// Deletes the title key parent + name and its subkeys in the hive; adds each key deleted to
// count.
void DeleteTitleKey(HKEY hive, const char *parent, const char *name, int &count);
