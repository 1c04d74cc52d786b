// The publisher's registry subkeys.
#pragma once

#include "platform/win32.h"
#include "sysprobe/string_list.h"

// Reads the names of the subkeys of HKEY_CURRENT_USER\Software\Lu Vareno into the list, one
// heap text each, which the caller then owns.
bool ListPublisherKeys(StringList &list);
