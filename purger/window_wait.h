// The remover's window while the engine works: the engine's waits spent serving it, and its
// caption saying how far the removal got.
#pragma once

#include "platform/win32.h"

// The window's side of one removal: the dialog its waits serve, when they last served it, and
// what its caption last showed.
struct WindowWait {
    HWND dialog;
    DWORD lastServed;
    DWORD captionShown;
    int countShown;
};

// The waits serve this dialog from now on and show the count in its caption, which says at
// once that the removal has started.
void ServeWhileRemoving(WindowWait &wait, HWND dialog);

// Serves a bounded share of what has arrived, so that no flood holds the engine: messages sent
// by other processes and by the system are answered, the windows are painted, and the window
// can be moved and minimised with the mouse on its frame; every other queued message (keys,
// clicks, commands, timers, whatever another program posted) is taken away and dropped.
void ServeWindow(WindowWait &wait);

// The engine's wait, its context a WindowWait: a pause of the given length spent serving the
// window (its full length, whatever arrives meanwhile); for 0, between two entries, serves it
// when it has waited long enough. Either shows the count removed so far, at most a few times a
// second.
void WaitServingWindow(void *context, DWORD milliseconds, int removed);
