// The report as text on the clipboard: Ctrl+C or Ctrl+Insert in the window, as in a message box.
#pragma once

#include "platform/win32.h"

// Puts the whole report, as the window shows it, on the clipboard as CF_TEXT: a line naming
// the window, then one line a report line ("Processeur: 2000 MHz"), the title keys one a line
// indented by two blanks, every line ending in CR LF.
void CopyProbeReport(HWND dialog);

// The message loop's look at each message: Ctrl+C or Ctrl+Insert for the dialog or one of its
// controls copies the report, unless a field holds a selection, which it copies itself. True
// when the message was handled.
bool HandleCopyKey(HWND dialog, const MSG &message);
