// The simulated string functions of user32 and kernel32.
//
// Leaves out: the user's locale in lstrcmpiA, which compares case-folded bytes (the real one
// sorts punctuation and accented letters by the locale's rules); in wsprintfA, precision ("%.5s"),
// the "#" flag and the %S and %p conversions.
#include "platform/sim/internal.h"
#include "platform/sim/names.h"

#include <cstdarg>
#include <cstring>

using namespace sim;

namespace {

// wsprintfA writes at most this many characters, terminator included.
const int kWsprintfLimit = 1024;

} // namespace

int WINAPI lstrcmpiA(LPCSTR left, LPCSTR right) {
    LogCall("lstrcmpiA", Quote(left) + " " + Quote(right));
    std::string a = FoldName(left == nullptr ? "" : left);
    std::string b = FoldName(right == nullptr ? "" : right);
    int order = std::strcmp(a.c_str(), b.c_str());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int lstrlenA(LPCSTR text) {
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

// The subset of wsprintfA's format that user32 offers: flags "-" and "0", a width, the "l"
// and "h" size prefixes, and the conversions d i u x X c s %.
int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    LogCall("wsprintfA", Quote(format));
    va_list args;
    va_start(args, format);
    std::string out;
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        bool left = false;
        bool zero = false;
        for (;; ++p) {
            if (*p == '-') {
                left = true;
            } else if (*p == '0') {
                zero = true;
            } else {
                break;
            }
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + (*p++ - '0');
        }
        while (*p == 'l' || *p == 'h') {
            ++p;
        }
        std::string piece;
        char number[32];
        switch (*p) {
        case 'd':
        case 'i':
            std::snprintf(number, sizeof number, "%d", va_arg(args, int));
            piece = number;
            break;
        case 'u':
        case 'x':
        case 'X': {
            const char unsignedFormat[] = {'%', *p, '\0'};
            std::snprintf(number, sizeof number, unsignedFormat, va_arg(args, unsigned));
            piece = number;
            break;
        }
        case 'c':
            piece = static_cast<char>(va_arg(args, int));
            break;
        case 's': {
            const char *text = va_arg(args, const char *);
            piece = text == nullptr ? "(null)" : text;
            break;
        }
        case '\0':
            --p;
            break;
        default:
            piece = *p;
            break;
        }
        while (static_cast<int>(piece.size()) < width) {
            if (left) {
                piece += ' ';
            } else {
                piece.insert(piece.begin(), zero ? '0' : ' ');
            }
        }
        out += piece;
    }
    va_end(args);
    if (static_cast<int>(out.size()) > kWsprintfLimit - 1) {
        out.resize(kWsprintfLimit - 1);
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}
