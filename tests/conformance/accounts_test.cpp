// Accounts as the remover meets them on the NT family: the user its token names, that user's
// hive below HKEY_USERS and profile folder in ProfileList, and the desktop's shell, whose
// window, process and token tell who sits at the desk.
#include "desktop_side.h"

#include <string>
#include <vector>

namespace {

const DWORD kSidRevision = 1;
const BYTE kNtAuthority[6] = {0, 0, 0, 0, 0, 5};
const DWORD kNonUniqueAuthority = 21; // S-1-5-21-...: an account of a machine or a domain
const DWORD kSidHeader = 8;           // revision, count, identifier authority

// An identifier in its binary layout read back as text, "S-1-5-21-...".
std::string SidText(const BYTE *sid) {
    ULONGLONG authority = 0;
    for (int i = 0; i < 6; ++i) {
        authority = (authority << 8) | sid[2 + i];
    }
    std::string text = "S-" + std::to_string(sid[0]) + "-" + std::to_string(authority);
    for (int i = 0; i < sid[1]; ++i) {
        const BYTE *sub = sid + kSidHeader + 4 * i;
        DWORD value = sub[0] | (sub[1] << 8) | (sub[2] << 16) | (static_cast<DWORD>(sub[3]) << 24);
        text += "-" + std::to_string(value);
    }
    return text;
}

// The text of the user a token names, or empty when it cannot be read.
std::string TokenUserText(HANDLE token) {
    BYTE buffer[256];
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        return std::string();
    }
    return SidText(static_cast<const BYTE *>(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid));
}

std::string OwnAccount() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return std::string();
    }
    std::string text = TokenUserText(token);
    CloseHandle(token);
    return text;
}

std::wstring Widened(const std::string &text) {
    return std::wstring(text.begin(), text.end());
}

class Accounts : public Scratch {};

// The record comes first and its identifier right after it, in the caller's buffer, in the
// documented layout; a buffer too small (none at all included) gets ERROR_INSUFFICIENT_BUFFER
// and the size needed, and nothing else.
TEST_F(Accounts, TokenUserIsTheRecordAndItsIdentifierInTheCallersBuffer) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    ArmLastError();
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(needed, sizeof(TOKEN_USER) + kSidHeader);

    std::vector<BYTE> buffer(needed + 16, 0xAB);
    DWORD size = 0;
    ArmLastError();
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, buffer.data(), needed - 1, &size));
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(buffer[0], 0xAB);

    size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), needed, &size));
    EXPECT_EQ(size, needed);
    const TOKEN_USER *user = reinterpret_cast<const TOKEN_USER *>(buffer.data());
    const BYTE *sid = static_cast<const BYTE *>(user->User.Sid);
    EXPECT_EQ(sid, buffer.data() + sizeof(TOKEN_USER));
    EXPECT_EQ(user->User.Attributes, 0u);
    EXPECT_EQ(sid[0], kSidRevision);
    EXPECT_EQ(needed, sizeof(TOKEN_USER) + kSidHeader + 4 * sid[1]);
    EXPECT_EQ(std::vector<BYTE>(sid + 2, sid + 8),
              std::vector<BYTE>(kNtAuthority, kNtAuthority + 6));
    ASSERT_GE(sid[1], 1);
    EXPECT_EQ(sid[kSidHeader], kNonUniqueAuthority); // little-endian: the low byte first
    EXPECT_EQ(buffer[needed], 0xAB);
    EXPECT_EQ(SidText(sid).compare(0, 9, "S-1-5-21-"), 0) << SidText(sid);
    CloseHandle(token);

    ArmLastError();
    EXPECT_FALSE(GetTokenInformation(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234)),
                                     TokenUser, buffer.data(), needed, &size));
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
}

// HKEY_USERS holds the program's own hive under its account: the same keys as
// HKEY_CURRENT_USER, written through either. An account whose hive is not loaded is not there.
TEST_F(Accounts, OwnHiveBelowHkeyUsersIsHkeyCurrentUser) {
    std::string own = OwnAccount();
    ASSERT_FALSE(own.empty());
    SetString("seen", "through HKCU");
    HKEY mine = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_USERS, (own + "\\" + kScratchKey).c_str(), 0, KEY_ALL_ACCESS, &mine),
        ERROR_SUCCESS);
    char data[32] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(
        RegQueryValueExA(mine, "seen", nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size),
        ERROR_SUCCESS);
    EXPECT_STREQ(data, "through HKCU");
    EXPECT_EQ(RegSetValueExA(mine, "back", 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 2),
              ERROR_SUCCESS);
    RegCloseKey(mine);
    size = sizeof data;
    EXPECT_EQ(
        RegQueryValueExA(key_, "back", nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size),
        ERROR_SUCCESS);

    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, "S-1-5-21-1-2-3-1001", 0, KEY_READ, &other),
              ERROR_FILE_NOT_FOUND);
}

// ProfileList names the account's profile folder: under Wine a REG_SZ path, the folder that
// USERPROFILE names.
TEST_F(Accounts, ProfileListNamesTheProfileFolderAsPlainText) {
    std::string own = OwnAccount();
    ASSERT_FALSE(own.empty());
    std::wstring key =
        L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + Widened(own);
    HKEY profile = nullptr;
    std::string narrow(key.begin(), key.end());
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, narrow.c_str(), 0, KEY_READ, &profile),
              ERROR_SUCCESS);
    WCHAR path[MAX_PATH] = {};
    DWORD type = 0, size = sizeof path;
    EXPECT_EQ(RegQueryValueExW(profile, L"ProfileImagePath", nullptr, &type,
                               reinterpret_cast<BYTE *>(path), &size),
              ERROR_SUCCESS);
    RegCloseKey(profile);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    WCHAR expected[MAX_PATH] = {};
    ASSERT_GT(ExpandEnvironmentStringsW(L"%USERPROFILE%", expected, MAX_PATH), 1u);
    EXPECT_EQ(std::wstring(path), std::wstring(expected));
    EXPECT_EQ(size, (std::wstring(expected).size() + 1) * sizeof(WCHAR));
}

// Wine's desktop sets no shell window. Once a program of the same account makes its window the
// shell window, that window leads to its process, other than this one, which opens for a query
// and whose token names the same account; when it ends there is no shell window again.
TEST_F(Accounts, ShellWindowLeadsToItsProcessAndItsAccount) {
    EXPECT_EQ(GetShellWindow(), nullptr);
    std::string own = OwnAccount();
    {
        ShellElsewhere shell;
        ASSERT_TRUE(shell.Started());
        HWND window = GetShellWindow();
        ASSERT_NE(window, nullptr);
        DWORD process = 0;
        EXPECT_NE(GetWindowThreadProcessId(window, &process), 0u);
        EXPECT_NE(process, 0u);
        EXPECT_NE(process, GetCurrentProcessId());
        HANDLE opened = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, process);
        ASSERT_NE(opened, nullptr) << GetLastError();
        HANDLE token = nullptr;
        ASSERT_TRUE(OpenProcessToken(opened, TOKEN_QUERY, &token)) << GetLastError();
        EXPECT_EQ(TokenUserText(token), own);
        CloseHandle(token);
        CloseHandle(opened);
    }
    EXPECT_EQ(GetShellWindow(), nullptr);
}

// What the calls answer for what is not there: a window that is none, a process that no one
// runs.
TEST_F(Accounts, NoWindowAndNoProcessAreRefused) {
    DWORD process = 0x77;
    ArmLastError();
    EXPECT_EQ(GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x12345678)),
                                       &process),
              0u);
    EXPECT_LAST_ERROR(ERROR_INVALID_WINDOW_HANDLE);
    ArmLastError();
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0x7FFFFFF0), nullptr);
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
}

} // namespace
