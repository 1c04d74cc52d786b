// The small probes of the report: memory, sound, free disk, display mode, capture codec.
#pragma once

#include "platform/win32.h"

DWORD GetInstalledMemoryMb();
bool HasSoundDevice();
int GetFreeDiskMb();
int TestDisplayMode(int width, int height, int bitsPerPixel);
bool HasCaptureCodec();
