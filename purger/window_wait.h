// The remover's window while the engine works: the engine's waits spent serving it.
#pragma once

#include "platform/win32.h"

// Serves what has arrived for the thread's windows: messages sent by other processes and by the
// system are answered, paint and the other messages go to their windows, and keyboard and mouse
// input is taken away and dropped.
void ServeWindow();

// The engine's wait: a pause of the given length spent serving the window (its full length,
// whatever arrives meanwhile); for 0, between two entries, serves it when it has waited long
// enough.
void WaitServingWindow(DWORD milliseconds);
