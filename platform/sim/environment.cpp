// The program's simulated environment and its expansion, as ExpandEnvironmentStringsW does it.
//
// Leaves out: reading or changing the environment otherwise (GetEnvironmentVariable and the
// like); the ANSI form of the expansion; a limit on the expanded text's length.
#include "platform/sim/internal.h"
#include "platform/sim/names.h"

#include <map>

namespace sim {
namespace {

// By name folded, with the name as set.
std::map<std::u16string, std::pair<std::u16string, std::u16string>> variables;

const std::u16string *Variable(const std::u16string &name) {
    auto found = variables.find(FoldWide(name));
    return found == variables.end() ? nullptr : &found->second.second;
}

} // namespace

void ResetEnvironment() {
    variables.clear();
    SetEnvironment("SystemDrive", u"C:");
    SetEnvironment("SystemRoot", u"C:\\Windows");
    SetEnvironment("ProgramData", u"C:\\ProgramData");
    SetEnvironment("ALLUSERSPROFILE", u"C:\\ProgramData");
    SetEnvironment("USERPROFILE", u"C:\\users\\user");
    SetEnvironment("PUBLIC", u"C:\\users\\Public");
}

void SetEnvironment(const std::string &name, const std::u16string &value) {
    std::u16string wide = WidenAnsi(name);
    variables[FoldWide(wide)] = {wide, value};
}

} // namespace sim

using namespace sim;

// As Wine and Windows expand: a %NAME% that names a variable becomes its value; one that names
// none stays as it is, both signs kept, and the text goes on after it; a lone "%" stays.
DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
    std::u16string text = FromWide(source);
    LogCall("ExpandEnvironmentStringsW",
            Quote(NarrowAnsi(text).c_str()) + " " + std::to_string(size));
    if (!IsNtVersion()) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED); // the 95 family's stub
        return 0;
    }
    std::u16string expanded;
    size_t at = 0;
    while (at < text.size()) {
        size_t sign = text.find(u'%', at);
        if (sign == std::u16string::npos) {
            expanded += text.substr(at);
            break;
        }
        expanded += text.substr(at, sign - at);
        size_t closing = text.find(u'%', sign + 1);
        if (closing == std::u16string::npos) {
            expanded += text.substr(sign);
            break;
        }
        const std::u16string *value = Variable(text.substr(sign + 1, closing - sign - 1));
        expanded += value != nullptr ? *value : text.substr(sign, closing - sign + 1);
        at = closing + 1;
    }
    // The size counts characters with the terminator, whether the text fits or not; a buffer
    // too small gets only a terminator (Wine), and the size.
    DWORD needed = static_cast<DWORD>(expanded.size() + 1);
    if (destination == nullptr || size < needed) {
        if (destination != nullptr && size > 0) {
            destination[0] = 0;
        }
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return needed;
    }
    for (size_t i = 0; i < expanded.size(); ++i) {
        destination[i] = static_cast<WCHAR>(expanded[i]);
    }
    destination[expanded.size()] = 0;
    return needed;
}
