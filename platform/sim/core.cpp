// The simulation's machine-wide parts: reset, faults, the call log, the last error, name folding.
#include "platform/sim/internal.h"

#include <cstdio>

namespace sim {
namespace {

std::vector<std::string> faults;
std::vector<Call> calls;
DWORD lastError = 0;

} // namespace

void Reset() {
    faults.clear();
    calls.clear();
    ResetLastError();
    ResetHeap();
    ResetVersion();
    ResetRegistry();
    ResetFiles();
    ResetClock();
    ResetWindows();
    ResetHardware();
}

void Fault(const std::string &what) {
    faults.push_back(what);
}
const std::vector<std::string> &Faults() {
    return faults;
}

const std::vector<Call> &Calls() {
    return calls;
}
void LogCall(const std::string &name, const std::string &args) {
    BeforeFileCall(name);
    calls.push_back({name, args});
}
void ClearCalls() {
    calls.clear();
}

int CountCalls(const std::string &name) {
    int count = 0;
    for (const Call &call : calls) {
        count += call.name == name ? 1 : 0;
    }
    return count;
}

std::vector<std::string> CallSequence(const std::vector<std::string> &names) {
    std::vector<std::string> sequence;
    for (const Call &call : calls) {
        for (const std::string &name : names) {
            if (call.name == name) {
                sequence.push_back(call.args.empty() ? call.name : call.name + " " + call.args);
                break;
            }
        }
    }
    return sequence;
}

void ResetLastError() {
    lastError = 0;
}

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

std::string Hex(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string HiveName(HKEY hive) {
    if (hive == HKEY_LOCAL_MACHINE) {
        return "HKLM";
    }
    if (hive == HKEY_CURRENT_USER) {
        return "HKCU";
    }
    return Hex(reinterpret_cast<uintptr_t>(hive));
}

std::string Quote(const char *text) {
    return text == nullptr ? std::string("(null)") : std::string("\"") + text + "\"";
}

} // namespace sim

using namespace sim;

DWORD WINAPI GetLastError(void) {
    return lastError;
}
void WINAPI SetLastError(DWORD code) {
    lastError = code;
}
