// The life of both programs' one modeless dialog, once created: shown, then served until it
// is closed.
#pragma once

#include "platform/win32.h"

// The closing both dialogs share: WM_CLOSE, and IDCANCEL (which the dialog manager sends for
// Esc), destroy the dialog, and WM_DESTROY posts the quit message with code 0. True when the
// message was one of these.
bool HandleDialogClosing(HWND dialog, UINT message, WPARAM wParam);

// A program's own look at a message before the dialog's: true when it handled the message.
typedef bool (*MessageFilter)(HWND dialog, const MSG &message);

// Gives the dialog its large icon, shows it with the start-up show command, paints it, and
// serves the thread's messages, offering each to the filter (if any), then to the dialog,
// until WM_QUIT; no timer call is dispatched there, nor in the system's own loops that the
// thread's message filter reaches (message boxes, menus). Returns the quit message's code.
int ShowDialogUntilQuit(HINSTANCE instance, HWND dialog, int iconId, int showCommand,
                        MessageFilter filter = nullptr);

// Windows XP and Server 2003 make the themed controls that the manifest asks for only from a
// library that is loaded already; on them this loads it by name, which the manifest's
// activation context resolves to the system's own copy. Nothing is loaded elsewhere: later
// systems load it themselves when a control is made, earlier ones ignore manifests. Called
// before the first window is made.
void LoadThemedControls();
