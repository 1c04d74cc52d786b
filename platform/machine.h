// What the programs need from the processor itself rather than from Windows: the
// time-stamp counter. Defined once for each build (platform/win32/, platform/sim/).
#pragma once

#include "platform/win32.h"

// True when the processor has a time-stamp counter that rdtsc may read.
bool HasTimeStampCounter();

// Reads the time-stamp counter as its two 32-bit halves.
void ReadTimeStampCounter(DWORD *high, DWORD *low);
