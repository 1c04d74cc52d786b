// Win32's reading of a path, as the oracle takes it: devices, plain components, case folding
// and normalisation.
#include "win32_paths.h"

#include <vector>

namespace worlds {

// The device names the worlds draw: CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9. Written
// apart from the simulation's description (platform/sim/names.h) so that the oracle does not
// share its mistakes; it leaves out the console's CONIN$ and CONOUT$ and the superscript port
// names, which no world draws.
bool IsDevice(const Name &name) {
    Name stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && stem.back() == u' ') {
        stem.pop_back();
    }
    std::string upper;
    for (char16_t unit : stem) {
        upper += static_cast<char>(unit >= u'a' && unit <= u'z' ? unit - 32
                                   : unit < 0x80                ? unit
                                                                : '?');
    }
    for (const char *device : {"CON", "PRN", "AUX", "NUL"}) {
        if (upper == device) {
            return true;
        }
    }
    return upper.size() == 4 &&
           (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

// One plain component that Win32 takes as it is written.
bool IsPlain(const Name &name) {
    if (name.empty() || name == u"." || name == u".." || name.back() == u'.' ||
        name.back() == u' ' || IsDevice(name)) {
        return false;
    }
    for (char16_t unit : name) {
        if (unit < 0x20 || Name(u"\\/:*?\"<>|").find(unit) != Name::npos) {
            return false;
        }
    }
    return true;
}

std::string FoldAnsi(const std::string &text) {
    std::string folded = text;
    for (char &c : folded) {
        unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
            c = static_cast<char>(byte + 0x20);
        }
    }
    return folded;
}

std::string NormalPath(const std::string &ansi, bool *device) {
    *device = false;
    std::string drive;
    std::string rest = ansi;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = rest.substr(0, 2);
        rest = rest.substr(2);
    }
    std::vector<std::string> parts;
    std::string part;
    bool folder = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
    for (char c : rest + "\\") {
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (part != "." && !part.empty()) {
            while (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
                part.pop_back();
            }
            if (IsDevice(FromAnsi(part))) {
                *device = true;
            }
            if (!part.empty()) {
                parts.push_back(part);
            }
        }
        part.clear();
    }
    std::string out = drive;
    for (const std::string &piece : parts) {
        out += "\\" + piece;
    }
    if (folder || parts.empty()) {
        out += "\\";
    }
    return FoldAnsi(out);
}

} // namespace worlds
