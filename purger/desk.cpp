// The person at the desk: the account of the desktop shell's process, and that account's hive.
// Each answer comes from another process or from the system and is checked before it is used:
// an identifier is read only from within what the token query wrote, and written out by the
// remover itself, so that it can name nothing but a hive.
#include "purger/desk.h"

#include "common/text.h"
#include "purger/late_bound.h"
#include "purger/links.h"
#include "purger/paths.h"

namespace {

typedef BOOL(WINAPI *OpenTokenProcedure)(HANDLE process, DWORD access, HANDLE *token);
typedef BOOL(WINAPI *TokenInformationProcedure)(HANDLE token, TOKEN_INFORMATION_CLASS kind,
                                                LPVOID buffer, DWORD size, LPDWORD written);
typedef HWND(WINAPI *ShellWindowProcedure)();

const char kCurrentUserName[] = "HKEY_CURRENT_USER\\";
const char kUsersName[] = "HKEY_USERS";
const DWORD kFirstLimitedQuery = 6; // PROCESS_QUERY_LIMITED_INFORMATION from NT 6.0 on
const int kMaxSubAuthorities = 15;  // SID_MAX_SUB_AUTHORITIES
const DWORD kSidHeader = 8;         // revision, count, six bytes of identifier authority
const DWORD kSubAuthoritySize = 4;

// A SID in its documented layout, as "S-1-5-21-...": the revision, the identifier authority (in
// hexadecimal when it needs more than 32 bits, as Windows writes it), then each sub-authority.
bool WriteAccount(const BYTE *sid, DWORD room, char *account) {
    DWORD count = room < kSidHeader ? 0 : sid[1];
    if (room < kSidHeader || count > kMaxSubAuthorities ||
        room < kSidHeader + kSubAuthoritySize * count) {
        return false;
    }
    int length;
    if (sid[2] == 0 && sid[3] == 0) {
        DWORD authority = static_cast<DWORD>(sid[4]) << 24 | static_cast<DWORD>(sid[5]) << 16 |
                          static_cast<DWORD>(sid[6]) << 8 | sid[7];
        length = wsprintfA(account, "S-%u-%lu", sid[0], authority);
    } else {
        length = wsprintfA(account, "S-%u-0x%02X%02X%02X%02X%02X%02X", sid[0], sid[2], sid[3],
                           sid[4], sid[5], sid[6], sid[7]);
    }
    for (DWORD i = 0; i < count; ++i) {
        const BYTE *part = sid + kSidHeader + kSubAuthoritySize * i;
        DWORD value = part[0] | static_cast<DWORD>(part[1]) << 8 |
                      static_cast<DWORD>(part[2]) << 16 | static_cast<DWORD>(part[3]) << 24;
        length += wsprintfA(account + length, "-%lu", value);
    }
    return true;
}

void NoteUnreached(Desk &desk, const char *account) {
    desk.unreached = kUserNotReached;
    int length = AppendText(desk.unreachedName, kUsersName);
    if (account[0] != '\0') {
        AppendText(desk.unreachedName + length + AppendText(desk.unreachedName + length, "\\"),
                   account);
    }
}

} // namespace

bool ReadAccount(HANDLE process, char *account) {
    account[0] = '\0';
    OpenTokenProcedure openToken = LateBoundAs<OpenTokenProcedure>("advapi32", "OpenProcessToken");
    TokenInformationProcedure information =
        LateBoundAs<TokenInformationProcedure>("advapi32", "GetTokenInformation");
    HANDLE token;
    if (openToken == nullptr || information == nullptr ||
        !openToken(process, TOKEN_QUERY, &token)) {
        return false;
    }
    // Room for the record and the largest SID, aligned for the record's pointer.
    DWORD buffer[64];
    DWORD written = 0;
    bool read = information(token, TokenUser, buffer, sizeof buffer, &written) != FALSE;
    CloseHandle(token);
    if (!read || written > sizeof buffer || written < sizeof(TOKEN_USER)) {
        return false;
    }
    // The SID must lie within what the call wrote, after the record.
    uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
    uintptr_t sid = reinterpret_cast<uintptr_t>(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid);
    if (sid < start + sizeof(TOKEN_USER) || sid >= start + written) {
        return false;
    }
    return WriteAccount(reinterpret_cast<const BYTE *>(buffer) + (sid - start),
                        static_cast<DWORD>(start + written - sid), account);
}

void FindDesk(Desk &desk) {
    desk.hive = HKEY_CURRENT_USER;
    desk.ownHive = false;
    AppendText(desk.hiveName, kCurrentUserName);
    desk.account[0] = '\0';
    desk.unreached = kNothingStayed;
    desk.unreachedName[0] = '\0';
    if (!IsNtFamily()) {
        return;
    }
    ReadAccount(GetCurrentProcess(), desk.account);
    // Without a shell there is nobody else to act for.
    ShellWindowProcedure shellWindow =
        LateBoundAs<ShellWindowProcedure>("user32", "GetShellWindow");
    HWND shell = shellWindow == nullptr ? nullptr : shellWindow();
    DWORD processId = 0;
    if (shell == nullptr || GetWindowThreadProcessId(shell, &processId) == 0 ||
        processId == GetCurrentProcessId()) {
        return;
    }
    DWORD access = IsNtFrom(kFirstLimitedQuery) ? PROCESS_QUERY_LIMITED_INFORMATION
                                                : PROCESS_QUERY_INFORMATION;
    HANDLE process = OpenProcess(access, FALSE, processId);
    char account[kAccountLength];
    bool known = process != nullptr && ReadAccount(process, account);
    if (process != nullptr) {
        CloseHandle(process);
    }
    if (!known) {
        NoteUnreached(desk, "");
        return;
    }
    if (SameText(account, desk.account)) {
        return;
    }
    HKEY hive;
    if (RegOpenKeyExA(HKEY_USERS, account, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &hive) !=
        ERROR_SUCCESS) {
        NoteUnreached(desk, account);
        return;
    }
    desk.hive = hive;
    desk.ownHive = true;
    AppendText(desk.account, account);
    int length = AppendText(desk.hiveName, kUsersName);
    length += AppendText(desk.hiveName + length, "\\");
    length += AppendText(desk.hiveName + length, account);
    AppendText(desk.hiveName + length, "\\");
}

void LeaveDesk(Desk &desk) {
    if (desk.ownHive) {
        RegCloseKey(desk.hive);
        desk.ownHive = false;
    }
    desk.hive = HKEY_CURRENT_USER;
}
