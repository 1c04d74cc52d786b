// The report as text on the clipboard: Ctrl+C or Ctrl+Insert in the window, as in a message box.
#pragma once

#include "platform/win32.h"

// Puts the whole report, as the window shows it, on the clipboard as CF_TEXT: a line naming
// the window, then one line a report line ("Processeur: 2000 MHz"), the publisher's keys one a line
// indented by two blanks, every line ending in CR LF.
void CopyProbeReport(HWND dialog);

// The message loop's look at each message: Ctrl+C or Ctrl+Insert for the dialog or any of its
// controls copies the report, before the focused field could copy its own selection. (The dialog
// manager selects the whole version field when it gives it the first focus, so the field's
// copy would hand over that line alone; its context menu still copies a selection.) True when
// the message was handled.
bool HandleCopyKey(HWND dialog, const MSG &message);
