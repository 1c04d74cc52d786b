// The processor clock line.
#include "sysprobe/clock.h"

int MeasureProcessorMhz() { return 0; }
