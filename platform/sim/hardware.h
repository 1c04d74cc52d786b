// The simulated machine behind the probes, test side: power service, priorities, clocks,
// memory, sound, disks, display modes, libraries.
#pragma once

#include "platform/win32.h"

namespace sim {

} // namespace sim
