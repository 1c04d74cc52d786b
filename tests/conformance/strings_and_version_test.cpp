// What the version line relies on: the version query's record sizes and the string functions;
// and where a character ends, which the remover's shortened paths rely on.
#include "scratch.h"

#include <cstring>

namespace {

TEST(VersionQuery, AcceptsThePlainAndTheExtendedRecordAndRefusesOtherSizes) {
    struct {
        DWORD size;
        bool accepted;
    } cases[] = {{148, true}, {156, true}, {0, false}, {147, false}, {152, false}, {157, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.size);
        OSVERSIONINFOEXA record;
        std::memset(&record, 0, sizeof record);
        record.dwOSVersionInfoSize = c.size;
        EXPECT_EQ(GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&record)) != FALSE, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(record.dwOSVersionInfoSize, c.size) << "the size field is left as given";
            EXPECT_NE(record.dwMajorVersion, 0u);
            EXPECT_LT(std::strlen(record.szCSDVersion), sizeof record.szCSDVersion);
        }
    }
}

TEST(VersionQuery, BothRecordsAgree) {
    OSVERSIONINFOEXA extended, plain;
    std::memset(&extended, 0, sizeof extended);
    std::memset(&plain, 0, sizeof plain);
    extended.dwOSVersionInfoSize = 156;
    plain.dwOSVersionInfoSize = 148;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&extended)));
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&plain)));
    EXPECT_EQ(std::memcmp(&extended.dwMajorVersion, &plain.dwMajorVersion, 148 - 4), 0);
    EXPECT_EQ(plain.wSuiteMask, 0) << "the plain query writes nothing past its 148 bytes";
    EXPECT_EQ(plain.wProductType, 0);
}

// The remover tells the systems apart by the plain answer alone: its high bit for the 95
// family, its low bytes for the major and minor version.
TEST(VersionQuery, PlainAnswerAgreesWithTheRecord) {
    OSVERSIONINFOA record;
    std::memset(&record, 0, sizeof record);
    record.dwOSVersionInfoSize = sizeof record;
    ASSERT_TRUE(GetVersionExA(&record));
    DWORD version = GetVersion();
    EXPECT_EQ(version & 0xFF, record.dwMajorVersion);
    EXPECT_EQ((version >> 8) & 0xFF, record.dwMinorVersion);
    EXPECT_EQ((version & 0x80000000) != 0, record.dwPlatformId != VER_PLATFORM_WIN32_NT);
}

TEST(Wsprintf, ReturnsTheCharactersWrittenWithoutTheTerminator) {
    struct {
        const char *format;
        int number;
        const char *text;
        const char *expected;
    } cases[] = {
        {"%d", 0, "", "0"},
        {"%d", -42, "", "-42"},
        {"%d", 2147483647, "", "2147483647"},
        {"%d", static_cast<int>(0x80000000u), "", "-2147483648"},
        {"%s (Build %d) ", 2600, "Service Pack 3", "Service Pack 3 (Build 2600) "},
        {"%s (Build %d) ", 1381, "", " (Build 1381) "},
        {"%d composant(s) d\xE9sinstall\xE9(s).", 15, "", "15 composant(s) d\xE9sinstall\xE9(s)."},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.expected);
        char buffer[MAX_PATH];
        std::memset(buffer, 'x', sizeof buffer);
        int written = std::strchr(c.format, 's') != nullptr && c.format[1] == 's'
                          ? wsprintfA(buffer, c.format, c.text, c.number)
                          : wsprintfA(buffer, c.format, c.number);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(written, static_cast<int>(std::strlen(c.expected)));
    }
}

// A lead byte of code page 932 and the byte after it are one character, whatever that byte is
// (a backslash too), unless the string ends there; in 1252 every byte is one. CharNextA steps
// as CharNextExA does in the machine's code page.
TEST(Characters, StepOverADoubleByteCharacterWhole) {
    struct {
        WORD codePage;
        const char *text;
        int step;
    } cases[] = {
        {932, "a\x93", 1},    {932, "\x93\xFA!", 2}, {932, "\x95\\a", 2}, {932, "\x81 ", 2},
        {932, "\xE0\x40", 2}, {932, "\xFC\x40", 2},  {932, "\x93", 1},    {932, "\x80\x40", 1},
        {932, "\xA0\x40", 1}, {932, "\xDF\x40", 1},  {932, "", 0},        {1252, "\x93\xFA", 1},
        {1252, "\x95\\", 1},  {1252, "", 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << testing::PrintToString(c.text));
        EXPECT_EQ(CharNextExA(c.codePage, c.text, 0) - c.text, c.step);
        if (c.codePage == GetACP()) {
            EXPECT_EQ(CharNextA(c.text) - c.text, c.step);
        }
    }
}

TEST(Wsprintf, VersionClosingWithFourArguments) {
    char buffer[MAX_PATH];
    int written = wsprintfA(buffer, "Version %d.%d %s (Build %d) ", 4, 0, "Service Pack 6", 1381);
    EXPECT_STREQ(buffer, "Version 4.0 Service Pack 6 (Build 1381) ");
    EXPECT_EQ(written, 40);
}

TEST(Lstrcmpi, EqualIgnoringTheCaseOfTheProductWords) {
    struct {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"LANMANNT", "LanManNt", true}, {"WINNT", "winnt", true},
        {"SERVERNT", "ServerNT", true}, {"WINNT", "WINNT ", false},
        {"WINNT", "LANMANNT", false},   {"", "", true},
        {"WINNT", "", false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(lstrcmpiA(c.a, c.b) == 0, c.equal);
    }
}

class RegistryQuery : public Scratch {};

TEST_F(RegistryQuery, SizeRulesOfValueQueries) {
    SetString("Text", "LANMANNT");  // 9 bytes with the terminator
    SetBytes("Raw", REG_SZ, "ABC"); // stored without a terminator
    struct {
        const char *name;
        DWORD offered;
        LONG result;
        DWORD size;
        const char *data; // null: not checked
    } cases[] = {
        {"Text", 260, ERROR_SUCCESS, 9, "LANMANNT"},
        {"Text", 9, ERROR_SUCCESS, 9, "LANMANNT"},
        {"Text", 8, ERROR_MORE_DATA, 9, nullptr},
        {"Text", 1, ERROR_MORE_DATA, 9, nullptr},
        {"Raw", 260, ERROR_SUCCESS, 4, "ABC"}, // the terminator is added
        {"Missing", 260, ERROR_FILE_NOT_FOUND, 260, nullptr},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.name) + " offered " + std::to_string(c.offered));
        char buffer[MAX_PATH];
        std::memset(buffer, 0, sizeof buffer);
        DWORD size = c.offered;
        LONG result = RegQueryValueExA(key_, c.name, nullptr, nullptr,
                                       reinterpret_cast<BYTE *>(buffer), &size);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(size, c.size);
        if (c.data != nullptr) {
            EXPECT_STREQ(buffer, c.data);
        }
    }
}

TEST_F(RegistryQuery, ValueOfExactlyTheOfferedSizeFits) {
    SetString("Long", std::string(259, 'W'));
    char buffer[MAX_PATH];
    DWORD size = MAX_PATH;
    EXPECT_EQ(
        RegQueryValueExA(key_, "Long", nullptr, nullptr, reinterpret_cast<BYTE *>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(size, 260u);
    SetString("TooLong", std::string(260, 'W'));
    size = MAX_PATH;
    EXPECT_EQ(RegQueryValueExA(key_, "TooLong", nullptr, nullptr, reinterpret_cast<BYTE *>(buffer),
                               &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 261u);
}

TEST_F(RegistryQuery, OpeningAMissingKeyFailsAndCreatesNothing) {
    HKEY sub;
    EXPECT_EQ(RegOpenKeyExA(key_, "Missing", 0, KEY_QUERY_VALUE, &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ConformanceScratch\\Missing", 0,
                            KEY_QUERY_VALUE, &sub),
              ERROR_FILE_NOT_FOUND);
    MakeSubkey("Present");
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\conformancescratch\\PRESENT", 0,
                            KEY_QUERY_VALUE, &sub),
              ERROR_SUCCESS)
        << "key names compare without case";
    EXPECT_EQ(RegCloseKey(sub), ERROR_SUCCESS);
}

} // namespace
