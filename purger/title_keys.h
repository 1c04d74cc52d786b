// A title's registry keys: the key and its subkeys, deepest first, never through a link; and
// the publisher's key once it is left empty.
#pragma once

#include "platform/win32.h"
#include "purger/removal.h"

// Deletes the key parent + name (one that ends with a backslash names the key before it) and
// its subkeys in the hive, which the box names hiveName (its trailing backslash included); adds
// each key deleted to the removal's count. With ifEmpty, the key alone goes, and only when it
// holds neither subkeys nor values.
void DeleteTitleKey(Removal &removal, HKEY hive, const char *hiveName, const char *parent,
                    const char *name, bool ifEmpty);
