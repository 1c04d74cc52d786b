// The simulated machine behind the probes.
#include "platform/sim/internal.h"

namespace sim {

void ResetHardware() {}

} // namespace sim
