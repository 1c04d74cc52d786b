// Text outside the code page as the remover meets it on the NT family: a registry value read
// whole through RegQueryValueExW and rendered by RegQueryValueExA, an environment expanded by
// ExpandEnvironmentStringsW, and the short path that lets the ANSI calls reach a folder whose
// name they cannot spell.
#include "scratch.h"

#include <string>
#include <vector>

namespace {

// A profile folder whose name is L with stroke, o with acute, d and z with acute: the first and
// the last are outside Windows-1252.
const wchar_t kProfileText[] = L"C:\\users\\\x0141\x00F3"
                               L"d\x017A";
const char kProfileRendered[] = "C:\\users\\L\xF3"
                                "dz"; // best fit: L and z

std::wstring Wide(const std::string &text) {
    wchar_t wide[MAX_PATH * 2];
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, MAX_PATH * 2);
    return length > 0 ? std::wstring(wide) : std::wstring();
}

std::string Narrow(const std::wstring &text) {
    char narrow[MAX_PATH * 2];
    int length =
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
    return length > 0 ? std::string(narrow) : std::string();
}

class UnicodeText : public Scratch {
  protected:
    void SetWide(const wchar_t *name, const wchar_t *text) {
        ASSERT_EQ(
            RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                           static_cast<DWORD>((std::wstring(text).size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
    }
};

// The wide read gives the text as stored, its size in bytes with the terminator; the ANSI read
// renders it through the code page by best fit and sizes it as rendered. Each keeps the
// ERROR_MORE_DATA protocol.
TEST_F(UnicodeText, WideReadIsExactWhereTheAnsiReadRendersByBestFit) {
    SetWide(L"profile", kProfileText);
    const DWORD units = static_cast<DWORD>(std::wstring(kProfileText).size() + 1);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key_, L"profile", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, units * sizeof(wchar_t));
    wchar_t wide[MAX_PATH] = {};
    size = 4 * sizeof(wchar_t);
    EXPECT_EQ(
        RegQueryValueExW(key_, L"profile", nullptr, nullptr, reinterpret_cast<BYTE *>(wide), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, units * sizeof(wchar_t));
    size = sizeof wide;
    EXPECT_EQ(
        RegQueryValueExW(key_, L"profile", nullptr, nullptr, reinterpret_cast<BYTE *>(wide), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(size, units * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(wide), std::wstring(kProfileText));

    size = 0;
    EXPECT_EQ(RegQueryValueExA(key_, "profile", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof kProfileRendered);
    char ansi[MAX_PATH] = {};
    size = 4;
    EXPECT_EQ(
        RegQueryValueExA(key_, "profile", nullptr, nullptr, reinterpret_cast<BYTE *>(ansi), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof kProfileRendered);
    size = sizeof ansi;
    EXPECT_EQ(
        RegQueryValueExA(key_, "profile", nullptr, nullptr, reinterpret_cast<BYTE *>(ansi), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof kProfileRendered);
    EXPECT_STREQ(ansi, kProfileRendered);
}

// What the ANSI calls stored reads back wide through the code page, as stored: a terminator
// only where it was written, and data that is no text as its bytes.
TEST_F(UnicodeText, AnsiValuesReadWideThroughTheCodePage) {
    const struct {
        const char *name;
        DWORD type;
        std::string data;
        std::vector<wchar_t> wide; // for text; else the data itself
    } cases[] = {
        {"text",
         REG_SZ,
         std::string("D\xE9"
                     "butant",
                     9),
         {L'D', 0xE9, L'b', L'u', L't', L'a', L'n', L't', 0}},
        {"expandable",
         REG_EXPAND_SZ,
         std::string("%PUBLIC%\0", 9),
         {L'%', L'P', L'U', L'B', L'L', L'I', L'C', L'%', 0}},
        {"number", REG_DWORD, std::string("\x01\x02\x03\x04", 4), {}},
    };
    // Stored without a terminator: the byte after the data is no zero, which the ANSI call
    // would otherwise count in.
    ASSERT_EQ(
        RegSetValueExA(key_, "unterminated", 0, REG_SZ, reinterpret_cast<const BYTE *>("abcX"), 3),
        ERROR_SUCCESS);
    WCHAR unterminated[8] = {};
    DWORD unterminatedSize = sizeof unterminated;
    EXPECT_EQ(RegQueryValueExW(key_, L"unterminated", nullptr, nullptr,
                               reinterpret_cast<BYTE *>(unterminated), &unterminatedSize),
              ERROR_SUCCESS);
    EXPECT_EQ(unterminatedSize, 3 * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(unterminated, 3), L"abc");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetBytes(c.name, c.type, c.data);
        std::wstring name = Wide(c.name);
        BYTE data[MAX_PATH * sizeof(wchar_t)] = {};
        DWORD type = 0, size = sizeof data;
        ASSERT_EQ(RegQueryValueExW(key_, name.c_str(), nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        if (c.wide.empty()) {
            EXPECT_EQ(std::string(reinterpret_cast<char *>(data), size), c.data);
            continue;
        }
        ASSERT_EQ(size, c.wide.size() * sizeof(wchar_t));
        std::vector<wchar_t> got(c.wide.size());
        for (size_t i = 0; i < got.size(); ++i) {
            got[i] = reinterpret_cast<wchar_t *>(data)[i];
        }
        EXPECT_EQ(got, c.wide);
    }
}

// The size counts characters with the terminator, fitting or not; a buffer too small gets
// ERROR_INSUFFICIENT_BUFFER and the size. Names are compared without case; a name that is no
// variable stays with both its signs, and so does a lone sign.
TEST_F(UnicodeText, ExpansionSizesAndKeepsWhatItCannotExpand) {
    WCHAR drive[8] = {};
    ASSERT_EQ(ExpandEnvironmentStringsW(L"%SystemDrive%", drive, 8), 3u);
    const std::wstring expected = std::wstring(drive) + L"\\x";
    const DWORD needed = static_cast<DWORD>(expected.size() + 1);
    for (DWORD room : {DWORD{0}, DWORD{1}, needed - 1}) {
        SCOPED_TRACE(room);
        WCHAR out[16];
        ArmLastError();
        EXPECT_EQ(ExpandEnvironmentStringsW(L"%SystemDrive%\\x", room == 0 ? nullptr : out, room),
                  needed);
        EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    }
    const struct {
        const wchar_t *source;
        std::wstring expanded;
    } cases[] = {
        {L"%SystemDrive%\\x", expected},
        {L"%sYSTEMdRIVE%\\x", expected},
        {L"%NoSuchVariable%\\x", L"%NoSuchVariable%\\x"},
        {L"%%SystemDrive%", L"%%SystemDrive%"},
        {L"%SystemDrive%%", std::wstring(drive) + L"%"},
        {L"100%", L"100%"},
        {L"", L""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.source));
        WCHAR out[MAX_PATH] = {};
        EXPECT_EQ(ExpandEnvironmentStringsW(c.source, out, MAX_PATH), c.expanded.size() + 1);
        EXPECT_EQ(std::wstring(out), c.expanded);
    }
}

// Each component that is not a short name itself becomes its short name, which Wine spells in
// ASCII alone, so the ANSI calls reach a folder whose name they cannot spell; a component that
// is a short name stays as written. The buffer protocol: the length without the terminator when
// it fits, else the size with it and nothing written.
TEST_F(UnicodeText, ShortPathReachesWhatTheAnsiCallsCannotSpell) {
    const std::wstring folder = Wide(root_) + L"\x0141\x00F3"
                                              L"d\x017A";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"\\inside.txt";
    HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);

    WCHAR shortPath[MAX_PATH] = {};
    DWORD length = GetShortPathNameW(folder.c_str(), shortPath, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring got(shortPath);
    EXPECT_EQ(got.size(), length);
    for (wchar_t c : got) {
        EXPECT_LT(static_cast<unsigned>(c), 0x80u) << Narrow(got);
    }
    std::string ansi = Narrow(got);
    EXPECT_EQ(GetFileAttributesA(ansi.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY))
        << ansi;
    EXPECT_NE(GetFileAttributesA((ansi + "\\inside.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    // The long name's ANSI rendering reaches nothing.
    EXPECT_EQ(GetFileAttributesA(Narrow(folder).c_str()), INVALID_FILE_ATTRIBUTES);

    // Short components stay as written; a trailing backslash too.
    WCHAR again[MAX_PATH] = {};
    EXPECT_EQ(GetShortPathNameW((got + L"\\inside.txt").c_str(), again, MAX_PATH), got.size() + 11);
    EXPECT_EQ(std::wstring(again), got + L"\\inside.txt");
    EXPECT_EQ(GetShortPathNameW((folder + L"\\").c_str(), again, MAX_PATH), got.size() + 1);
    EXPECT_EQ(std::wstring(again), got + L"\\");

    for (DWORD room : {DWORD{0}, DWORD{1}, length}) {
        SCOPED_TRACE(room);
        WCHAR small[MAX_PATH];
        small[0] = L'#';
        ArmLastError();
        EXPECT_EQ(GetShortPathNameW(folder.c_str(), room == 0 ? nullptr : small, room), length + 1);
        EXPECT_LAST_ERROR(kErrorSentinel);
        EXPECT_EQ(small[0], L'#');
    }
    for (const std::wstring &missing : {folder + L"\\missing", folder + L"\\missing\\below"}) {
        ArmLastError();
        EXPECT_EQ(GetShortPathNameW(missing.c_str(), shortPath, MAX_PATH), 0u);
        EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
    }
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace
