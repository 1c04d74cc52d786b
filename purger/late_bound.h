// Entry points that the 95 family or NT 4 lack, looked up by name in a module the remover
// imports already, so that nothing is loaded.
#pragma once

#include "platform/win32.h"

// The entry point, or null where the system has none.
FARPROC LateBound(const char *module, const char *name);

template <typename Procedure> Procedure LateBoundAs(const char *module, const char *name) {
    return reinterpret_cast<Procedure>(reinterpret_cast<void (*)()>(LateBound(module, name)));
}
