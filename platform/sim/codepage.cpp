// The simulated ANSI code page: what the "A" calls' bytes are in, how many UTF-16 units a name
// of those bytes holds underneath, where the system counts in units, and where its characters
// start.
//
// Leaves out: code pages other than 1252, 932 and 65001; under 932 and 65001 only lengths and
// character steps change, not how names are rendered (names.cpp renders Windows-1252).
#include "platform/sim/internal.h"
#include "platform/sim/codepage.h"

namespace sim {
namespace {

const UINT kWesternCodePage = 1252;
const UINT kJapaneseCodePage = 932;
const UINT kUtf8CodePage = 65001;

UINT ansiCodePage = kWesternCodePage;

bool IsShiftJisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The length of the UTF-8 sequence a lead byte opens, or 0 for a byte that opens none.
size_t Utf8SequenceLength(unsigned char byte) {
    if (byte < 0x80) {
        return 1;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        return 2;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return 3;
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return 4;
    }
    return 0;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

void ResetCodePage() {
    ansiCodePage = kWesternCodePage;
}

void SetAnsiCodePage(UINT codePage) {
    if (codePage != kWesternCodePage && codePage != kJapaneseCodePage &&
        codePage != kUtf8CodePage) {
        Fault("a code page the simulation does not know: " + std::to_string(codePage));
        return;
    }
    ansiCodePage = codePage;
}

DWORD Utf16Units(const std::string &ansi) {
    DWORD units = 0;
    size_t i = 0;
    while (i < ansi.size()) {
        unsigned char byte = static_cast<unsigned char>(ansi[i]);
        size_t bytes = 1;
        DWORD width = 1;
        if (ansiCodePage == kJapaneseCodePage && IsShiftJisLeadByte(byte) && i + 1 < ansi.size()) {
            bytes = 2;
        } else if (ansiCodePage == kUtf8CodePage) {
            size_t sequence = Utf8SequenceLength(byte);
            bool whole = sequence > 1 && i + sequence <= ansi.size();
            for (size_t k = 1; whole && k < sequence; ++k) {
                whole = IsContinuation(static_cast<unsigned char>(ansi[i + k]));
            }
            if (whole) {
                bytes = sequence;
                width = sequence == 4 ? 2 : 1; // beyond the BMP: a surrogate pair
            }
        }
        i += bytes;
        units += width;
    }
    return units;
}

} // namespace sim

namespace {

// A lead byte and the byte after it are one character, unless that byte ends the string. The
// other code pages step a byte at a time, UTF-8 too, as Wine does (Windows documents no more).
LPSTR NextCharacter(UINT codePage, LPCSTR at) {
    if (*at == '\0') {
        return const_cast<LPSTR>(at);
    }
    bool lead = codePage == sim::kJapaneseCodePage &&
                sim::IsShiftJisLeadByte(static_cast<unsigned char>(*at)) && at[1] != '\0';
    return const_cast<LPSTR>(at + (lead ? 2 : 1));
}

} // namespace

LPSTR WINAPI CharNextA(LPCSTR lpsz) {
    return NextCharacter(sim::ansiCodePage, lpsz);
}

LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD) {
    return NextCharacter(CodePage == CP_ACP ? sim::ansiCodePage : CodePage, lpCurrentChar);
}

UINT WINAPI GetACP(void) {
    sim::LogCall("GetACP");
    return sim::ansiCodePage;
}
