// Shared by the simulation's own files: each part keeps its state to itself and is reset
// through the hook it declares here.
#pragma once

#include "platform/sim/sim.h"

#include <string>

namespace sim {

void ResetHeap();
void ResetVersion();
void ResetRegistry();
void ResetFiles();
void ResetClock();
void ResetWindows();
void ResetHardware();
// Called by ResetHardware: the libraries first, then the processor and its clocks.
void ResetLibraries();
void ResetMachine();
void ResetLastError();

// ---- Clipboard and keyboard ----
void ResetClipboard();
// The clipboard's text as a control of the system puts it there (an edit control copying its
// selection): the data is the system's own, not a block of the program.
void PutSystemClipboardText(HWND window, const std::string &text);

// ---- ANSI code page ----
void ResetCodePage();
// The UTF-16 units a name in the current ANSI code page holds, as the system counts lengths.
DWORD Utf16Units(const std::string &ansi);

// Case folding for names: ASCII letters and the Windows-1252 accented letters, as the
// registry and the file system compare names.
std::string FoldName(const std::string &name);
bool SameName(const std::string &a, const std::string &b);

// Text for the call log.
std::string Hex(uint64_t value);
std::string HiveName(HKEY hive);
std::string Quote(const char *text);

} // namespace sim
