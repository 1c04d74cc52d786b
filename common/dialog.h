// The life of both programs' one modeless dialog, once created: shown, then served until it
// is closed.
#pragma once

#include "platform/win32.h"

// The closing both dialogs share: WM_CLOSE destroys the dialog and WM_DESTROY posts the quit
// message with code 0. True when the message was one of these two.
bool HandleDialogClosing(HWND dialog, UINT message);

// Gives the dialog its large icon, shows it with the start-up show command, paints it, and
// serves the thread's messages, offering each to the dialog first, until WM_QUIT. Returns the
// quit message's code.
int ShowDialogUntilQuit(HINSTANCE instance, HWND dialog, int iconId, int showCommand);
