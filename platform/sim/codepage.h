// The simulated ANSI code page (codepage.cpp): what the "A" calls' bytes are in.
#pragma once

#include "platform/sim/sim.h"

#include <string>

namespace sim {

// The UTF-16 units a name in the current ANSI code page holds, as the system counts lengths.
DWORD Utf16Units(const std::string &ansi);

} // namespace sim
