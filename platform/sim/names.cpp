// Names as the platform holds them: Unicode underneath, rendered for the ANSI calls through
// the code page and its best-fit look-alikes; folding without case, for files and keys alike;
// short names, in Wine's form and in Windows'; and the rewriting Win32 applies to a path before
// it uses it.
//
// Leaves out: a limit on a path's length (paths past MAX_PATH are read like any other, where the
// ANSI calls refuse them); the code page and flags that MultiByteToWideChar and
// WideCharToMultiByte are given, which convert as Windows-1252 whatever they ask.
#include "platform/sim/internal.h"
#include "platform/sim/names.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

// Windows-1252's bytes 0x80 to 0x9F; the five it leaves undefined stand for the C1 controls.
const char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct BestFit {
    char16_t codePoint;
    unsigned char byte;
};

// Characters outside the code page that the ANSI calls render as a look-alike rather than
// "?", sorted by code point.
const BestFit kBestFit[] = {
#include "platform/sim/best_fit_1252.inc"
};

char AnsiByte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    const BestFit *end = kBestFit + sizeof kBestFit / sizeof kBestFit[0];
    const BestFit *found =
        std::lower_bound(kBestFit, end, c, [](const BestFit &entry, char16_t value) {
            return entry.codePoint < value;
        });
    return found != end && found->codePoint == c ? static_cast<char>(found->byte) : '?';
}

char16_t FoldChar(char16_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
        (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F) ||
        (c >= 0xFF41 && c <= 0xFF5A)) {
        return static_cast<char16_t>(c - 0x20);
    }
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x17F) {
        // Latin Extended-A pairs capital and small letters side by side; the two runs around
        // 0x138 and 0x149 are shifted by one.
        bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        bool small = oddCapitals ? (c % 2 == 0) : (c % 2 == 1);
        return small ? static_cast<char16_t>(c - 1) : c;
    }
    if (c == 0xFF) {
        return 0x178;
    }
    return c;
}

// Characters Windows never lets into a short name.
bool IsShortNameCharacter(char16_t c) {
    if (c <= 0x20 || c >= 0x7F) {
        return false;
    }
    const std::u16string invalid = u"\"*+,/:;<=>?[\\]|.~";
    return invalid.find(c) == std::u16string::npos;
}

} // namespace

std::u16string FromWide(LPCWSTR text) {
    std::u16string wide;
    for (; text != nullptr && *text != 0; ++text) {
        wide += static_cast<char16_t>(*text);
    }
    return wide;
}

std::u16string WidenAnsi(const std::string &ansi) {
    std::u16string wide;
    for (char byte : ansi) {
        unsigned char b = static_cast<unsigned char>(byte);
        wide += (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
    }
    return wide;
}

std::string NarrowAnsi(const std::u16string &wide) {
    std::string ansi;
    for (char16_t c : wide) {
        // Each half of a surrogate pair renders as its own "?".
        ansi += AnsiByte(c);
    }
    return ansi;
}

std::u16string FoldWide(const std::u16string &name) {
    std::u16string folded = name;
    for (char16_t &c : folded) {
        c = FoldChar(c);
    }
    return folded;
}

// Unit by unit, as FoldWide folds them: names are compared on every lookup, so no copies.
bool SameWideName(const std::u16string &a, const std::u16string &b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && FoldChar(a[i]) != FoldChar(b[i])) {
            return false;
        }
    }
    return true;
}

// The registry's keys and the call log's paths, as Windows-1252 bytes.
std::string FoldName(const std::string &name) {
    std::string folded = name;
    for (char &c : folded) {
        unsigned char byte = static_cast<unsigned char>(c);
        // A-Z, and the Windows-1252 capitals 0xC0-0xDE other than the multiplication sign.
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
            c = static_cast<char>(byte + 0x20);
        }
    }
    return folded;
}

bool SameName(const std::string &a, const std::string &b) {
    return FoldName(a) == FoldName(b);
}

bool IsLegalShortName(const std::u16string &name) {
    if (name == u"." || name == u"..") {
        return true;
    }
    size_t dot = name.find(u'.');
    std::u16string stem = name.substr(0, dot);
    std::u16string extension = dot == std::u16string::npos ? u"" : name.substr(dot + 1);
    if (stem.empty() || stem.size() > 8 || extension.size() > 3 ||
        (dot != std::u16string::npos && extension.empty())) {
        return false;
    }
    for (char16_t c : stem + extension) {
        if (!IsShortNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::u16string MakeShortName(const std::u16string &name, int serial) {
    size_t dot = name.find_last_of(u'.');
    std::u16string stem = dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
    std::u16string extension = dot == std::u16string::npos || dot == 0 ? u"" : name.substr(dot + 1);
    std::u16string prefix;
    for (char16_t c : stem) {
        if (prefix.size() < 5) {
            char16_t upper = FoldChar(c);
            prefix += IsShortNameCharacter(upper) ? upper : u'_';
        }
    }
    if (prefix.empty()) {
        prefix = u"_";
    }
    std::string number = std::to_string(serial);
    std::u16string shortName = prefix.substr(0, 7 - number.size()) + u"~";
    for (char digit : number) {
        shortName += static_cast<char16_t>(digit);
    }
    std::u16string shortExtension;
    for (char16_t c : extension) {
        char16_t upper = FoldChar(c);
        if (shortExtension.size() < 3 && IsShortNameCharacter(upper)) {
            shortExtension += upper;
        }
    }
    return shortExtension.empty() ? shortName : shortName + u"." + shortExtension;
}

std::u16string MakeNumberedShortName(const std::u16string &name, int serial) {
    // Spaces and every period but the last go; what may not stand in a short name becomes "_".
    size_t dot = name.find_last_of(u'.');
    bool extended = dot != std::u16string::npos && dot + 1 < name.size();
    std::u16string stem = extended ? name.substr(0, dot) : name;
    std::u16string extension = extended ? name.substr(dot + 1) : u"";
    auto shorten = [](const std::u16string &part, size_t room) {
        std::u16string kept;
        for (char16_t c : part) {
            if (c == u' ' || c == u'.' || kept.size() == room) {
                continue;
            }
            char16_t upper = FoldChar(c);
            kept += IsShortNameCharacter(upper) ? upper : u'_';
        }
        return kept;
    };
    std::string number = std::to_string(serial);
    std::u16string shortName = shorten(stem, 7 - number.size());
    if (shortName.empty()) {
        shortName = u"_";
    }
    shortName += u"~";
    for (char digit : number) {
        shortName += static_cast<char16_t>(digit);
    }
    std::u16string shortExtension = shorten(extension, 3);
    return shortExtension.empty() ? shortName : shortName + u"." + shortExtension;
}

bool IsDosDeviceName(const std::u16string &component) {
    size_t end = 0;
    while (end < component.size() && component[end] != u'.' && component[end] != u':') {
        ++end;
    }
    while (end > 0 && component[end - 1] == u' ') {
        --end;
    }
    std::u16string stem = FoldWide(component.substr(0, end));
    if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL" || stem == u"CONIN$" ||
        stem == u"CONOUT$") {
        return true;
    }
    if (stem.size() != 4 || (stem.compare(0, 3, u"COM") != 0 && stem.compare(0, 3, u"LPT") != 0)) {
        return false;
    }
    char16_t digit = stem[3];
    bool superscript = digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
    return (digit >= u'1' && digit <= u'9') ||
           (superscript && CurrentPlatform() == Platform::kWindows);
}

std::vector<std::u16string> SplitAtBackslashes(const std::u16string &text) {
    std::vector<std::u16string> parts;
    std::u16string part;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\\') {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += text[i];
        }
    }
    return parts;
}

Win32Path ParseWin32Path(const std::u16string &path, const std::u16string &currentDirectory) {
    Win32Path parsed;
    if (path.compare(0, 4, u"\\\\?\\") == 0) {
        std::u16string rest = path.substr(4);
        if (rest.size() < 2 || rest[1] != u':') {
            return parsed;
        }
        parsed.drive = FoldChar(rest[0]);
        parsed.trailingSeparator = rest.size() > 2 && rest.back() == u'\\';
        parsed.parts = SplitAtBackslashes(rest.substr(2));
        parsed.literal = true;
        parsed.valid = true;
        return parsed;
    }
    std::u16string full = path;
    std::replace(full.begin(), full.end(), u'/', u'\\');
    if (full.size() >= 2 && full[0] == u'\\' && full[1] == u'\\') {
        return parsed; // network paths lead nowhere here
    }
    if (!(full.size() >= 2 && full[1] == u':')) {
        full = currentDirectory + u"\\" + full;
    }
    if (full.size() < 2 || full[1] != u':') {
        return parsed;
    }
    parsed.drive = FoldChar(full[0]);
    parsed.trailingSeparator = full.size() > 2 && full.back() == u'\\';
    std::vector<std::u16string> segments;
    std::u16string segment;
    for (size_t i = 2; i <= full.size(); ++i) {
        if (i < full.size() && full[i] != u'\\') {
            segment += full[i];
            continue;
        }
        bool last = i == full.size();
        if (segment == u"..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != u".") {
            if (last) {
                // The last component loses every trailing dot and space...
                while (!segment.empty() && (segment.back() == u'.' || segment.back() == u' ')) {
                    segment.pop_back();
                }
            } else if (segment.back() == u'.') {
                // ...one followed by a separator loses one trailing dot.
                segment.pop_back();
            }
            if (!segment.empty()) {
                segments.push_back(segment);
            }
        }
        segment.clear();
    }
    parsed.parts = segments;
    parsed.device =
        !parsed.parts.empty() && !parsed.trailingSeparator && IsDosDeviceName(parsed.parts.back());
    parsed.valid = true;
    return parsed;
}

std::u16string Widen(const std::string &ansi) {
    return WidenAnsi(ansi);
}

std::string Narrow(const std::u16string &wide) {
    return NarrowAnsi(wide);
}

} // namespace sim

using namespace sim;

namespace {

// The units of a wide text of the given length (-1: up to and with its terminator).
std::u16string WideUnits(LPCWSTR text, int length) {
    std::u16string units;
    for (int i = 0; text != nullptr && (length < 0 ? true : i < length); ++i) {
        units += static_cast<char16_t>(text[i]);
        if (length < 0 && text[i] == 0) {
            break;
        }
    }
    return units;
}

} // namespace

int WINAPI MultiByteToWideChar(UINT, DWORD, LPCSTR text, int length, LPWSTR out, int room) {
    LogCall("MultiByteToWideChar");
    std::string bytes = text == nullptr ? ""
                                        : (length < 0 ? std::string(text, std::strlen(text) + 1)
                                                      : std::string(text, length));
    std::u16string wide = WidenAnsi(bytes);
    if (room == 0) {
        return static_cast<int>(wide.size());
    }
    if (static_cast<int>(wide.size()) > room) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (size_t i = 0; i < wide.size(); ++i) {
        out[i] = static_cast<WCHAR>(wide[i]);
    }
    return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWSTR text, int length, LPSTR out, int room, LPCSTR,
                               LPBOOL usedDefault) {
    LogCall("WideCharToMultiByte");
    std::u16string wide = WideUnits(text, length);
    std::string ansi = NarrowAnsi(wide);
    if (usedDefault != nullptr) {
        *usedDefault = FALSE;
        for (size_t i = 0; i < wide.size(); ++i) {
            if (ansi[i] == '?' && wide[i] != u'?') {
                *usedDefault = TRUE;
            }
        }
    }
    if (room == 0) {
        return static_cast<int>(ansi.size());
    }
    if (static_cast<int>(ansi.size()) > room) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, ansi.data(), ansi.size());
    return static_cast<int>(ansi.size());
}
