// The simulation's accounts where no conformance case reaches them, as the remover's tests lean
// on them: another account at the program or at the shell, a shell that refuses, hives loaded
// below HKEY_USERS, and what older systems lack.
#include "sim_test.h"

#include <vector>

namespace {

const char kAdministrator[] = "S-1-5-21-1-2-3-500";
const char kOtherUser[] = "S-1-5-21-1-2-3-1001";

// The user a token of the process names, as text; empty when it cannot be read.
std::string UserOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return std::string();
    }
    BYTE buffer[128];
    DWORD size = 0;
    BOOL read = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    if (!read) {
        return std::string();
    }
    const BYTE *sid = static_cast<const BYTE *>(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid);
    std::string text = "S-" + std::to_string(sid[0]) + "-" + std::to_string(sid[7]);
    for (int i = 0; i < sid[1]; ++i) {
        const BYTE *sub = sid + 8 + 4 * i;
        text += "-" + std::to_string(sub[0] | (sub[1] << 8) | (sub[2] << 16) |
                                     (static_cast<DWORD>(sub[3]) << 24));
    }
    return text;
}

// The shell's process opened for a query, or null with the error left.
HANDLE OpenShell(DWORD access = PROCESS_QUERY_INFORMATION) {
    HWND window = GetShellWindow();
    DWORD process = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &process) == 0) {
        return nullptr;
    }
    return OpenProcess(access, FALSE, process);
}

std::string HkuValue(const std::string &key, const char *value) {
    HKEY open = nullptr;
    if (RegOpenKeyExA(HKEY_USERS, key.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) {
        return "(no key)";
    }
    char data[64] = {};
    DWORD size = sizeof data - 1;
    LONG read =
        RegQueryValueExA(open, value, nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size);
    RegCloseKey(open);
    return read == ERROR_SUCCESS ? std::string(data) : "(no value)";
}

class SimAccountsTest : public SimTest {};

// The identifier's binary layout, byte for byte.
TEST_F(SimAccountsTest, TokenUserHoldsTheIdentifierInItsBinaryLayout) {
    sim::RunProgramAs(kOtherUser);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE buffer[128];
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    CloseHandle(token);
    const std::vector<BYTE> expected = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0,    0, 1, 0,
                                        0, 0, 2, 0, 0, 0, 3, 0, 0,  0, 0xE9, 3, 0, 0};
    EXPECT_EQ(size, sizeof(TOKEN_USER) + expected.size());
    const BYTE *sid = static_cast<const BYTE *>(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid);
    EXPECT_EQ(std::vector<BYTE>(sid, sid + expected.size()), expected);
}

// An administrator's password typed for the person at the desk: the program's token and
// HKEY_CURRENT_USER are the administrator's, while the shell and the person's hive, still
// loaded below HKEY_USERS, are the person's.
TEST_F(SimAccountsTest, ProgramRunAsAnotherAccountKeepsThePersonsHiveAndShell) {
    sim::SetRegString(HKEY_CURRENT_USER, "Software\\Mine", "who", "person");
    sim::RunProgramAs(kAdministrator);
    sim::SetRegString(HKEY_CURRENT_USER, "Software\\Mine", "who", "administrator");

    EXPECT_EQ(UserOf(GetCurrentProcess()), kAdministrator);
    HANDLE shell = OpenShell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(UserOf(shell), sim::kUserAccount);
    CloseHandle(shell);
    EXPECT_EQ(HkuValue(std::string(sim::kUserAccount) + "\\Software\\Mine", "who"), "person");
    EXPECT_EQ(HkuValue(std::string(kAdministrator) + "\\Software\\Mine", "who"), "administrator");
    EXPECT_EQ(sim::RegValueData(HKEY_CURRENT_USER, "Software\\Mine", "who"),
              std::string("administrator", 14));
}

// How far the program sees into the shell, each refusal with its error at its own step.
TEST_F(SimAccountsTest, ShellRefusesAtTheStepItWasToldTo) {
    const struct {
        const char *label;
        sim::ShellAccess access;
        bool window;
        DWORD processError; // 0: opened
        DWORD tokenError;   // 0: read
    } cases[] = {
        {"no shell", sim::ShellAccess::kNoShell, false, 0, 0},
        {"process refused", sim::ShellAccess::kProcessRefused, true, ERROR_ACCESS_DENIED, 0},
        {"token refused", sim::ShellAccess::kTokenRefused, true, 0, ERROR_ACCESS_DENIED},
        {"open", sim::ShellAccess::kOpen, true, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        sim::SetShell(kOtherUser, c.access);
        EXPECT_EQ(GetShellWindow() != nullptr, c.window);
        if (!c.window) {
            continue;
        }
        SetLastError(0);
        HANDLE shell = OpenShell();
        EXPECT_EQ(shell == nullptr ? GetLastError() : 0, c.processError);
        if (shell == nullptr) {
            continue;
        }
        HANDLE token = nullptr;
        SetLastError(0);
        BOOL opened = OpenProcessToken(shell, TOKEN_QUERY, &token);
        EXPECT_EQ(opened ? 0 : GetLastError(), c.tokenError);
        if (opened) {
            CloseHandle(token);
            EXPECT_EQ(UserOf(shell), kOtherUser);
        }
        CloseHandle(shell);
    }
}

// Before Vista the limited query right is unknown and refused; the full one opens everywhere.
TEST_F(SimAccountsTest, LimitedQueryRightOpensFromVistaOn) {
    for (DWORD major : {5u, 6u, 10u}) {
        SCOPED_TRACE(major);
        OSVERSIONINFOEXA version = {};
        version.dwOSVersionInfoSize = sizeof version;
        version.dwMajorVersion = major;
        version.dwPlatformId = VER_PLATFORM_WIN32_NT;
        sim::SetVersion(version, true);
        HANDLE limited = OpenShell(PROCESS_QUERY_LIMITED_INFORMATION);
        EXPECT_EQ(limited != nullptr, major >= 6);
        if (limited != nullptr) {
            CloseHandle(limited);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
        HANDLE full = OpenShell(PROCESS_QUERY_INFORMATION);
        EXPECT_NE(full, nullptr);
        CloseHandle(full);
    }
}

// Each process and token handle is open until closed, and counted with the others.
TEST_F(SimAccountsTest, ProcessAndTokenHandlesStayOpenUntilClosed) {
    HANDLE shell = OpenShell();
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(shell, TOKEN_QUERY, &token));
    EXPECT_EQ(sim::OpenFileHandles(), 2);
    CloseHandle(shell);
    EXPECT_EQ(UserOf(shell), ""); // closed: no token through it
    EXPECT_EQ(sim::OpenFileHandles(), 1);
    CloseHandle(token);
    EXPECT_EQ(sim::OpenFileHandles(), 0);
}

// Another account's hive is below HKEY_USERS only once loaded, and the set-up plants in it.
TEST_F(SimAccountsTest, AnotherAccountsHiveIsThereOnceLoaded) {
    HKEY open = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, kOtherUser, 0, KEY_READ, &open), ERROR_FILE_NOT_FOUND);
    sim::LoadUserHive(kOtherUser);
    sim::SetRegString(HKEY_USERS, std::string(kOtherUser) + "\\Software\\Theirs", "who", "other");
    EXPECT_EQ(HkuValue(std::string(kOtherUser) + "\\Software\\Theirs", "who"), "other");
    EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, "Software\\Theirs"));
    // A program makes no hive of its own below HKEY_USERS.
    HKEY made = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_USERS, "S-1-5-21-9-9-9-9\\Software", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_ACCESS_DENIED);
}

// The entry points that older systems lack are found only where they exist.
TEST_F(SimAccountsTest, EntryPointsAreFoundOnlyOnTheSystemsThatHaveThem) {
    const struct {
        const char *library, *name;
        DWORD platform, major;
        bool found;
    } cases[] = {
        {"advapi32", "OpenProcessToken", VER_PLATFORM_WIN32_NT, 4, true},
        {"advapi32", "OpenProcessToken", VER_PLATFORM_WIN32_WINDOWS, 4, false},
        {"advapi32", "GetTokenInformation", VER_PLATFORM_WIN32_WINDOWS, 4, false},
        {"advapi32", "RegQueryValueExW", VER_PLATFORM_WIN32_NT, 4, true},
        {"advapi32", "RegQueryValueExW", VER_PLATFORM_WIN32_WINDOWS, 4, false},
        {"user32", "GetShellWindow", VER_PLATFORM_WIN32_NT, 4, false},
        {"user32", "GetShellWindow", VER_PLATFORM_WIN32_NT, 5, true},
        {"user32", "GetShellWindow", VER_PLATFORM_WIN32_WINDOWS, 4, false},
        {"kernel32", "GetShortPathNameW", VER_PLATFORM_WIN32_NT, 4, true},
        {"kernel32", "GetShortPathNameW", VER_PLATFORM_WIN32_WINDOWS, 4, false},
        {"kernel32", "ExpandEnvironmentStringsW", VER_PLATFORM_WIN32_NT, 4, true},
        {"kernel32", "ExpandEnvironmentStringsW", VER_PLATFORM_WIN32_WINDOWS, 4, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.platform) + "." +
                     std::to_string(c.major));
        OSVERSIONINFOEXA version = {};
        version.dwOSVersionInfoSize = sizeof version;
        version.dwMajorVersion = c.major;
        version.dwPlatformId = c.platform;
        sim::SetVersion(version, true);
        HMODULE library = GetModuleHandleA(c.library);
        ASSERT_NE(library, nullptr);
        SetLastError(0);
        FARPROC entry = GetProcAddress(library, c.name);
        EXPECT_EQ(entry != nullptr, c.found);
        if (entry == nullptr) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        }
    }
}

// A running program's image stays under each of its names; once the program ends it goes.
TEST_F(SimAccountsTest, RunningImageRefusesDeletionUnderEveryName) {
    sim::MakeFile("C:\\App\\title.exe");
    sim::MakeHardLink("C:\\Other\\copy.exe", "C:\\App\\title.exe");
    sim::MakeRunningImage("C:\\App\\title.exe");
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA("C:\\Other\\copy.exe"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(MoveFileA("C:\\App\\title.exe", "C:\\App\\title.old"));
    EXPECT_FALSE(DeleteFileA("C:\\App\\title.old"));
    sim::EndRunningImage(u"C:\\App\\title.old");
    EXPECT_TRUE(DeleteFileA("C:\\App\\title.old"));
    EXPECT_TRUE(DeleteFileA("C:\\Other\\copy.exe"));
}

// A wide value reads exactly through the wide call and by best fit through the ANSI one.
TEST_F(SimAccountsTest, WideValueReadsExactlyOnlyThroughTheWideCall) {
    sim::SetRegStringW(HKEY_CURRENT_USER, "Software\\Mine", "path",
                       u"C:\\users\\\x0141\xF3"
                       u"d\x017A",
                       REG_EXPAND_SZ);
    EXPECT_EQ(sim::RegValueData(HKEY_CURRENT_USER, "Software\\Mine", "path"),
              std::string("C:\\users\\L\xF3"
                          "dz",
                          14));
    HKEY open = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Mine", 0, KEY_READ, &open),
              ERROR_SUCCESS);
    WCHAR wide[MAX_PATH] = {};
    DWORD type = 0, size = sizeof wide;
    EXPECT_EQ(
        RegQueryValueExW(open, L"path", nullptr, &type, reinterpret_cast<BYTE *>(wide), &size),
        ERROR_SUCCESS);
    RegCloseKey(open);
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(size, 14 * sizeof(WCHAR));
    EXPECT_EQ(std::wstring(wide), std::wstring(L"C:\\users\\\x0141\xF3"
                                               L"d\x017A"));
}

// The environment as set at Reset and by a test, its names without case.
TEST_F(SimAccountsTest, EnvironmentExpandsWhatTheTestSet) {
    sim::SetEnvironment("LocalAppData", u"C:\\users\\\x0141\xF3"
                                        u"d\x017A\\AppData\\Local");
    const struct {
        const wchar_t *source, *expanded;
    } cases[] = {
        {L"%USERPROFILE%\\Desktop", L"C:\\users\\user\\Desktop"},
        {L"%PUBLIC%|%ProgramData%|%ALLUSERSPROFILE%",
         L"C:\\users\\Public|C:\\ProgramData|C:\\ProgramData"},
        {L"%SystemRoot%|%systemdrive%", L"C:\\Windows|C:"},
        {L"%LOCALAPPDATA%\\Temp", L"C:\\users\\\x0141\xF3"
                                  L"d\x017A\\AppData\\Local\\Temp"},
        {L"%APPDATA%", L"%APPDATA%"},
    };
    for (const auto &c : cases) {
        WCHAR out[MAX_PATH] = {};
        std::wstring expected = c.expanded;
        EXPECT_EQ(ExpandEnvironmentStringsW(c.source, out, MAX_PATH), expected.size() + 1);
        EXPECT_EQ(std::wstring(out), expected);
    }
}

// Each component that has a short name is replaced by it, in the form the platform makes; where
// Windows makes none, the long name stays.
TEST_F(SimAccountsTest, ShortPathTakesEachComponentsShortNameWhereThereIsOne) {
    const struct {
        const char *label;
        bool windows, shortNames;
        std::wstring expected;
    } cases[] = {
        {"Wine", false, true, L"C:\\users\\__D_~1\\APPLI~1"},
        {"Windows", true, true, L"C:\\users\\__D_~1\\APPLIC~1"},
        {"Windows without short names", true, false,
         L"C:\\users\\\x0141\xF3"
         L"d\x017A\\Application Data"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        sim::Reset();
        if (c.windows) {
            sim::SetPlatform(sim::Platform::kWindows);
            sim::SetShortNameCreation(u'C', c.shortNames);
        }
        sim::MakeDir(u"C:\\users\\\x0141\xF3"
                     u"d\x017A\\Application Data");
        WCHAR out[MAX_PATH] = {};
        EXPECT_EQ(GetShortPathNameW(L"C:\\users\\\x0141\xF3"
                                    L"d\x017A\\Application Data",
                                    out, MAX_PATH),
                  c.expected.size());
        EXPECT_EQ(std::wstring(out), c.expected);
    }
}

} // namespace
