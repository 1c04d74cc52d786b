// Shared by the simulation's own files: each part keeps its state to itself and is reset
// through the hook it declares here (core.cpp's Reset calls them, in their order). The names
// and the code page have headers of their own.
#pragma once

#include "platform/sim/sim.h"

#include <string>
#include <vector>

namespace sim {

void ResetHeap();
void ResetVersion();
// The version the simulation reports is of the NT family (not 95, 98 or ME), and from the
// given major version on (5: 2000, 6: Vista).
bool IsNtVersion();
bool IsNtVersionFrom(DWORD major);
void ResetRegistry();
// HKEY_CURRENT_USER becomes the account's hive, loaded below HKEY_USERS (empty the first time).
void UseUserHive(const std::string &account);
// The program's account, its processes and the desktop's shell (accounts.cpp); the program's
// environment (environment.cpp).
void ResetAccounts();
void ResetEnvironment();
void ResetFiles(); // the file system and the other processes
void ResetClock();
void ResetWindows();
void ResetHardware();
// The system's modules (kernel32, ntdll, advapi32, user32), before any part puts its entry
// points in them.
void ResetLibraries();
// An entry point that GetProcAddress finds only while the system is one that has it.
void DefineEntryPointWhere(const std::string &file, const std::string &name, FARPROC function,
                           bool (*present)());
// The processor, its clocks and the power library.
void ResetMachine();
void ResetLastError();

// Virtual time passing while the program waits for something other than Sleep.
void AdvanceClock(DWORD milliseconds);

// ---- Clipboard and keyboard ----
void ResetClipboard();
// The clipboard's text as a control of the system puts it there (an edit control copying its
// selection): the data is the system's own, not a block of the program.
void PutSystemClipboardText(HWND window, const std::string &text);

// ---- ANSI code page ----
void ResetCodePage();

// Called by LogCall before each logged call, so scheduled events can happen between calls.
void BeforeFileCall(const std::string &name);

// Text for the call log.
std::string Hex(uint64_t value);
std::string HiveName(HKEY hive);
std::string Quote(const char *text);

} // namespace sim
