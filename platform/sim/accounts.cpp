// The simulated accounts: the program's token and the user it names, the processes the program
// can name (its own, the desktop's shell, the owner of another program's window), the shell's
// window, and the entry points that older systems lack.
//
// Leaves out: every token class but TokenUser (no groups, privileges or elevation); access checks
// but the shell's refusals, the rights a handle was opened with, and PROCESS_QUERY_LIMITED_
// INFORMATION being unknown before Vista; process handles doing anything but lead to a token;
// threads (each process has one). The desktop has a shell at Reset, as on Windows, whatever the
// platform chosen: row 12 of the table atop files.cpp.
#include "platform/sim/file_system.h"
#include "platform/sim/window_system.h"

#include <cstring>

namespace sim {

const char kUserAccount[] = "S-1-5-21-0-0-0-1000";

namespace {

const DWORD kProgramProcess = 0x01A4;
const DWORD kProgramThread = 0x01A8;
const DWORD kShellProcess = 0x02B8;
const DWORD kShellThread = 0x02BC;
// The process of the windows that MakeWindowElsewhere makes: another program of the same user.
const DWORD kOtherProcess = 0x03C0;
const DWORD kOtherThread = 0x03C4;
// Outside the range the dialogs' handles are drawn from.
const HWND kShellWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x00010014));
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const DWORD kVista = 6;

std::string programAccount;
std::string shellAccount;
ShellAccess shellAccess;

// What a process or token handle leads to; the handle itself is one of the file handles, so
// that CloseHandle closes it and the clean-machine check counts it.
struct Opened {
    bool token;
    DWORD process;
    DWORD access;
};
std::map<uintptr_t, Opened> opened;

// An account's identifier in its binary layout: revision 1, the count of sub-authorities, the
// identifier authority in six bytes, most significant first, then each sub-authority as a
// little-endian DWORD. Empty when the text is no identifier.
std::string SidBytes(const std::string &account) {
    std::vector<unsigned long long> numbers;
    size_t at = 2;
    if (account.size() < 2 || (account[0] != 'S' && account[0] != 's') || account[1] != '-') {
        return std::string();
    }
    while (at <= account.size()) {
        size_t end = account.find('-', at);
        std::string part = account.substr(at, end == std::string::npos ? end : end - at);
        if (part.empty() || part.size() > 15 ||
            part.find_first_not_of("0123456789") != std::string::npos) {
            return std::string();
        }
        numbers.push_back(std::stoull(part));
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    const size_t kMostSubAuthorities = 15;
    if (numbers.size() < 3 || numbers.size() - 2 > kMostSubAuthorities || numbers[0] != 1 ||
        numbers[1] >= (1ull << 48)) {
        return std::string();
    }
    std::string sid;
    sid += static_cast<char>(1);
    sid += static_cast<char>(numbers.size() - 2);
    for (int shift = 40; shift >= 0; shift -= 8) {
        sid += static_cast<char>((numbers[1] >> shift) & 0xFF);
    }
    for (size_t i = 2; i < numbers.size(); ++i) {
        if (numbers[i] > 0xFFFFFFFFull) {
            return std::string();
        }
        for (int shift = 0; shift < 32; shift += 8) {
            sid += static_cast<char>((numbers[i] >> shift) & 0xFF);
        }
    }
    return sid;
}

bool IsAccount(const std::string &account, const char *what) {
    if (SidBytes(account).empty()) {
        Fault(std::string(what) + " named an account that is no identifier: " + account);
        return false;
    }
    return true;
}

// The account a process runs as, or false for a process that does not exist.
bool ProcessAccount(DWORD process, std::string *account) {
    if (process == kProgramProcess || process == kOtherProcess) {
        *account = programAccount;
        return true;
    }
    if (process == kShellProcess && shellAccess != ShellAccess::kNoShell) {
        *account = shellAccount;
        return true;
    }
    return false;
}

// An open process or token handle of the program, or null.
Opened *Lookup(HANDLE handle, bool token) {
    uintptr_t key = reinterpret_cast<uintptr_t>(handle);
    auto found = opened.find(key);
    if (found == opened.end() || fs::fileHandles.count(key) == 0 || found->second.token != token) {
        return nullptr;
    }
    return &found->second;
}

HANDLE Open(bool token, DWORD process, DWORD access) {
    uintptr_t handle = fs::NewHandle();
    fs::fileHandles[handle] = {0, access, 0};
    opened[handle] = {token, process, access};
    return reinterpret_cast<HANDLE>(handle);
}

FARPROC Entry(void (*function)()) {
    return reinterpret_cast<FARPROC>(function);
}

bool FromWindows2000() {
    return IsNtVersionFrom(5);
}

// The 95 family has no working form of these (where it has the name at all, the call fails with
// ERROR_CALL_NOT_IMPLEMENTED, as they do here when called there), so GetProcAddress finds none of
// them there; GetShellWindow is documented from Windows 2000 on, so NT 4 lacks it too. OpenProcess,
// GetCurrentProcessId and GetWindowThreadProcessId are on every system and imported as they are.
void DefineAccountEntryPoints() {
    DefineEntryPointWhere("advapi32.dll", "OpenProcessToken",
                          Entry(reinterpret_cast<void (*)()>(&OpenProcessToken)), &IsNtVersion);
    DefineEntryPointWhere("advapi32.dll", "GetTokenInformation",
                          Entry(reinterpret_cast<void (*)()>(&GetTokenInformation)), &IsNtVersion);
    DefineEntryPointWhere("advapi32.dll", "RegQueryValueExW",
                          Entry(reinterpret_cast<void (*)()>(&RegQueryValueExW)), &IsNtVersion);
    DefineEntryPointWhere("user32.dll", "GetShellWindow",
                          Entry(reinterpret_cast<void (*)()>(&GetShellWindow)), &FromWindows2000);
    DefineEntryPointWhere("kernel32.dll", "GetShortPathNameW",
                          Entry(reinterpret_cast<void (*)()>(&GetShortPathNameW)), &IsNtVersion);
    DefineEntryPointWhere("kernel32.dll", "ExpandEnvironmentStringsW",
                          Entry(reinterpret_cast<void (*)()>(&ExpandEnvironmentStringsW)),
                          &IsNtVersion);
}

} // namespace

void ResetAccounts() {
    programAccount = kUserAccount;
    shellAccount = kUserAccount;
    shellAccess = ShellAccess::kOpen;
    opened.clear();
    DefineAccountEntryPoints();
}

void RunProgramAs(const std::string &account) {
    if (IsAccount(account, "RunProgramAs")) {
        programAccount = account;
        UseUserHive(account);
    }
}

void SetShell(const std::string &account, ShellAccess access) {
    if (access == ShellAccess::kNoShell || IsAccount(account, "SetShell")) {
        shellAccount = account;
        shellAccess = access;
    }
}

} // namespace sim

using namespace sim;

DWORD WINAPI GetCurrentProcessId(void) {
    return kProgramProcess;
}

HWND WINAPI GetShellWindow(void) {
    LogCall("GetShellWindow");
    return shellAccess == ShellAccess::kNoShell ? nullptr : kShellWindow;
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD process) {
    LogCall("GetWindowThreadProcessId", Hex(reinterpret_cast<uintptr_t>(window)));
    DWORD processId = 0, threadId = 0;
    ui::Window *owner = nullptr;
    ui::Window *found = ui::FindWindow(window);
    if (window == kShellWindow && shellAccess != ShellAccess::kNoShell) {
        processId = kShellProcess;
        threadId = kShellThread;
    } else if (found != nullptr && found->alive) {
        processId = found->elsewhere ? kOtherProcess : kProgramProcess;
        threadId = found->elsewhere ? kOtherThread : kProgramThread;
    } else if (window != nullptr && ui::FindControlByHandle(window, &owner) != nullptr &&
               owner->alive) {
        processId = kProgramProcess;
        threadId = kProgramThread;
    } else {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (process != nullptr) {
        *process = processId;
    }
    return threadId;
}

HANDLE WINAPI OpenProcess(DWORD access, BOOL, DWORD process) {
    LogCall("OpenProcess", Hex(access) + " " + Hex(process));
    std::string account;
    if (!ProcessAccount(process, &account)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The limited right is Vista's: earlier systems refuse it as an unknown right.
    bool limitedUnknown =
        (access & PROCESS_QUERY_LIMITED_INFORMATION) != 0 && !IsNtVersionFrom(kVista);
    bool refused = process == kShellProcess && shellAccess == ShellAccess::kProcessRefused;
    if (limitedUnknown || refused) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return Open(false, process, access);
}

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, HANDLE *token) {
    LogCall("OpenProcessToken", Hex(access));
    if (!IsNtVersion()) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    if (token == nullptr) {
        Fault("OpenProcessToken without a place for the token");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD id = kProgramProcess;
    if (process != kCurrentProcess) {
        Opened *handle = Lookup(process, false);
        if (handle == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The token is reached through a handle that may query the process.
        const DWORD query = PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION;
        if ((handle->access & query) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        id = handle->process;
    }
    if (id == kShellProcess && shellAccess == ShellAccess::kTokenRefused) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *token = Open(true, id, access);
    return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID information,
                                DWORD length, LPDWORD returned) {
    LogCall("GetTokenInformation", std::to_string(kind) + " " + std::to_string(length));
    if (!IsNtVersion()) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    Opened *handle = Lookup(token, true);
    std::string account;
    if (handle == nullptr || !ProcessAccount(handle->process, &account)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (kind != TokenUser || returned == nullptr) {
        Fault("GetTokenInformation asked for what the simulation does not model");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((handle->access & TOKEN_QUERY) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The record, then the identifier it points to, in the caller's buffer.
    std::string sid = SidBytes(account);
    DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER) + sid.size());
    *returned = needed;
    if (information == nullptr || length < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    BYTE *bytes = static_cast<BYTE *>(information);
    std::memcpy(bytes + sizeof(TOKEN_USER), sid.data(), sid.size());
    TOKEN_USER user;
    user.User.Sid = bytes + sizeof(TOKEN_USER);
    user.User.Attributes = 0;
    std::memcpy(bytes, &user, sizeof user);
    return TRUE;
}
