// Names as the simulated platform holds them (names.cpp): Unicode underneath, rendered for the
// ANSI calls; folding without case; short names; device names; Win32's reading of a path.
#pragma once

#include "platform/sim/sim.h"

#include <string>
#include <vector>

namespace sim {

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
// Windows' device names, which Win32 opens as the device in any folder, in any case, alone or
// before an extension, with any spaces before the dot: CON, PRN, AUX, NUL; COM and LPT followed
// by a digit 1 to 9; the console's CONIN$ and CONOUT$ ("CreateFile", Consoles); and, under
// Windows' answers only, COM and LPT followed by a superscript 1, 2 or 3 (row 11 of the table
// atop files.cpp). Wine's answers are pinned by Names.PathsAreRewrittenBeforeUse.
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

} // namespace sim
