// The remover's window while the engine works: the engine's waits spent serving it, and its
// caption saying how far the removal got.
#pragma once

#include "platform/win32.h"

// From now on the waits serve this window and show the count in its caption, which says at
// once that the removal has started.
void ServeWhileRemoving(HWND dialog);

// Serves a bounded share of what has arrived, so that no flood holds the engine: messages sent
// by other processes and by the system are answered, the windows are painted, and the window
// can be moved and minimised with the mouse on its frame; every other queued message (keys,
// clicks, commands, timers, whatever another program posted) is taken away and dropped.
void ServeWindow();

// The engine's wait: a pause of the given length spent serving the window (its full length,
// whatever arrives meanwhile); for 0, between two entries, serves it when it has waited long
// enough. Either shows the count removed so far, at most a few times a second.
void WaitServingWindow(DWORD milliseconds, int removed);
