// Entry points that the 95 family or NT 4 lack, looked up by name in a module the remover
// imports already.
#include "purger/late_bound.h"

FARPROC LateBound(const char *module, const char *name) {
    HMODULE loaded = GetModuleHandleA(module);
    return loaded == nullptr ? nullptr : GetProcAddress(loaded, name);
}
