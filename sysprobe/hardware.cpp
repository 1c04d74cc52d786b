// The small probes of the report.
#include "sysprobe/hardware.h"

DWORD GetInstalledMemoryMb() { return 0; }
bool HasSoundDevice() { return false; }
int GetFreeDiskMb() { return 0; }
int TestDisplayMode(int, int, int) { return 3; }
bool HasCaptureCodec() { return false; }
