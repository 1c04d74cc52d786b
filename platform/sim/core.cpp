// The simulation's machine-wide parts: reset, the platform it answers as, faults, the call log
// with its scripted failures, the last error.
//
// Leaves out: threads (one last error for the whole process).
#include "platform/sim/internal.h"
#include "platform/sim/names.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

std::vector<std::string> faults;
std::vector<Call> calls;
DWORD lastError = 0;
void (*callHook)(void *, const Call &) = nullptr;
void *callHookContext = nullptr;
bool inCallHook = false;
Platform platform = Platform::kWine;

struct ScriptedFailure {
    std::string name, path, second;
    DWORD error;
};
std::vector<ScriptedFailure> failures;

// The entry points that answer the error EnterCall hands them and then do nothing else. The
// others only log: a failure scripted on one of them would never happen, and a test that counts
// on it would prove nothing.
const std::vector<std::string> kFailableCalls = {
    "CreateDirectoryA", "CreateDirectoryW",   "CreateFileA",        "CreateFileW",
    "CreateHardLinkA",  "DeleteFileA",        "DeleteFileW",        "FindFirstFileA",
    "FindFirstFileW",   "GetFileAttributesA", "GetFileAttributesW", "GetShortPathNameW",
    "MoveFileA",        "NtDeleteKey",        "RegCreateKeyExA",    "RegCreateKeyExW",
    "RegDeleteKeyA",    "RegEnumKeyExA",      "RegOpenKeyExA",      "RegQueryInfoKeyA",
    "RegQueryValueExA", "RegQueryValueExW",   "RegSetValueExA",     "RegSetValueExW",
    "RemoveDirectoryA", "RemoveDirectoryW",   "SetFileAttributesA", "SetFileAttributesW",
};

} // namespace

void Reset() {
    faults.clear();
    calls.clear();
    failures.clear();
    callHook = nullptr;
    callHookContext = nullptr;
    platform = Platform::kWine;
    // Each part resets itself, and only itself. The system's modules come before the parts
    // that put entry points in them: the registry (NtDeleteKey), the accounts (the calls older
    // systems lack), the hardware and the machine (memory, disk, the power library).
    ResetLastError();
    ResetHeap();
    ResetVersion();
    ResetLibraries();
    ResetRegistry();
    ResetAccounts();
    ResetEnvironment();
    ResetFiles();
    ResetClock();
    ResetWindows();
    ResetHardware();
    ResetMachine();
    ResetCodePage();
    ResetClipboard();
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
// The hook acts before the call does its work; calls the hook makes do not call it again.
void LogCall(const std::string &name, const std::string &args) {
    EnterCall({name, args, ""});
}
DWORD EnterCall(const Call &call) {
    BeforeFileCall(call.name);
    calls.push_back(call);
    if (callHook != nullptr && !inCallHook) {
        inCallHook = true;
        callHook(callHookContext, calls.back());
        inCallHook = false;
    }
    for (const ScriptedFailure &failure : failures) {
        if (failure.name == call.name && SameName(failure.path, call.path) &&
            (failure.second.empty() || SameName(failure.second, call.second))) {
            return failure.error;
        }
    }
    return 0;
}

void FailCall(const std::string &name, const std::string &path, DWORD error,
              const std::string &second) {
    if (std::find(kFailableCalls.begin(), kFailableCalls.end(), name) == kFailableCalls.end()) {
        Fault("FailCall on " + name + ", which the simulation cannot fail");
        return;
    }
    failures.push_back({name, path, second, error});
}
const std::vector<std::string> &FailableCalls() {
    return kFailableCalls;
}

void SetPlatform(Platform chosen) {
    platform = chosen;
}
Platform CurrentPlatform() {
    return platform;
}
const char *PlatformName(Platform which) {
    return which == Platform::kWindows ? "Windows" : "Wine";
}

void OnCall(void (*hook)(void *context, const Call &call), void *context) {
    callHook = hook;
    callHookContext = context;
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

std::vector<std::string> PathsGivenTo(const std::string &name) {
    std::vector<std::string> paths;
    for (const Call &call : calls) {
        if (call.name == name) {
            paths.push_back(call.path);
        }
    }
    return paths;
}

void ResetLastError() {
    lastError = 0;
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
    if (hive == HKEY_USERS) {
        return "HKU";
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
