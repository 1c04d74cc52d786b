// Shared by the simulation's own files: each part keeps its state to itself and is reset
// through the hook it declares here.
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
// Called by ResetHardware: the libraries first, then the processor and its clocks.
void ResetLibraries();
// ntdll's NtDeleteKey, which ResetHardware puts in the NT family's ntdll.dll.
FARPROC NtDeleteKeyEntry();
// An entry point that GetProcAddress finds only while the system is one that has it.
void DefineEntryPointWhere(const std::string &file, const std::string &name, FARPROC function,
                           bool (*present)());
// The entry points of advapi32, user32 and kernel32 that the programs look up at run time
// because older systems lack them (accounts.cpp).
void DefineAccountEntryPoints();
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
// The UTF-16 units a name in the current ANSI code page holds, as the system counts lengths.
DWORD Utf16Units(const std::string &ansi);

// Case folding for names: ASCII letters and the Windows-1252 accented letters, as the
// registry and the file system compare names.
std::string FoldName(const std::string &name);
bool SameName(const std::string &a, const std::string &b);

// Names: Windows-1252 to Unicode exactly, Unicode to the ANSI rendering that the "A" calls
// give (best-fit look-alikes, "?" for the rest), folding without case, short names.
std::u16string WidenAnsi(const std::string &ansi);
std::string NarrowAnsi(const std::u16string &wide);
// A "W" call's zero-terminated text (null as empty).
std::u16string FromWide(LPCWSTR text);
std::u16string FoldWide(const std::u16string &name);
bool SameWideName(const std::u16string &a, const std::u16string &b);
bool IsLegalShortName(const std::u16string &name);
// A short name for the name, numbered by serial: Wine's form ("ORBED~1.TXT"), and Windows'
// ("ORBEDE~1.TXT", six characters of the name, three of the extension).
std::u16string MakeShortName(const std::u16string &name, int serial);
std::u16string MakeNumberedShortName(const std::u16string &name, int serial);
bool IsDosDeviceName(const std::u16string &component);
// The non-empty pieces of a text between its backslashes, nothing else rewritten.
std::vector<std::u16string> SplitAtBackslashes(const std::u16string &text);

// A path as Win32 reads it: "/" taken as "\", relative paths joined to the current folder,
// "." and ".." collapsed, trailing dots and spaces dropped, device names recognised.
struct Win32Path {
    bool valid = false;
    bool device = false; // the last component names a device such as NUL or COM1
    bool trailingSeparator = false;
    bool literal = false; // given as \\?\C:\...: taken as it stands
    char16_t drive = 0;   // upper case
    std::vector<std::u16string> parts;
};
Win32Path ParseWin32Path(const std::u16string &path, const std::u16string &currentDirectory);

// Called by LogCall before each logged call, so scheduled events can happen between calls.
void BeforeFileCall(const std::string &name);

// Text for the call log.
std::string Hex(uint64_t value);
std::string HiveName(HKEY hive);
std::string Quote(const char *text);

} // namespace sim
