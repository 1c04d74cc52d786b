// The life of both programs' one modeless dialog, once created: shown, then served until it
// is closed.
#pragma once

#include "platform/win32.h"

// Gives the dialog its large icon, shows it with the start-up show command, paints it, and
// serves the thread's messages, offering each to the dialog first, until WM_QUIT. Returns the
// quit message's code.
int ShowDialogUntilQuit(HINSTANCE instance, HWND dialog, int iconId, int showCommand);
