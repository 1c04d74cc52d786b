// How the platform renders Unicode names in the ANSI listing, which short names it gives, and
// how it rewrites a path before using it: what decides whether a listed name reaches its entry.
#include "scratch.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct BestFit {
    unsigned code;
    unsigned char byte;
};
const BestFit kBestFit[] = {
#include "platform/sim/best_fit_1252.inc"
};

std::wstring Wide(const std::string &ansi) {
    wchar_t wide[MAX_PATH];
    return MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide, MAX_PATH) > 0 ? wide : L"";
}

std::string Ansi(const std::wstring &wide) {
    char ansi[MAX_PATH * 2];
    return WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr) > 0
               ? ansi
               : "";
}

// A valid 8.3 name: upper case, what the platform gives as a short name.
bool IsShortName(const std::string &name) {
    const char *allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_~!#$%&'()-@^`{}";
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        (dot != std::string::npos && extension.empty())) {
        return false;
    }
    return base.find_first_not_of(allowed) == std::string::npos &&
           extension.find_first_not_of(allowed) == std::string::npos;
}

// Removes a folder's entries by their real names, which the ANSI calls may not reach.
void RemoveWideTree(const std::wstring &folder) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::wstring name = entry.cFileName, path = folder + name;
        if (name == L"." || name == L"..") {
            continue;
        }
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            RemoveWideTree(path + L"\\");
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

class Names : public Scratch {
  protected:
    void TearDown() override {
        RemoveWideTree(L"\\\\?\\" + Wide(root_));
        Scratch::TearDown();
    }

    // An entry whose real name is `name`, made through the "\\?\" form, which takes the name as
    // it is; with `size` bytes of content for a file.
    std::wstring Make(const std::string &folder, const std::wstring &name, bool is_folder,
                      DWORD size = 0) {
        std::wstring path = L"\\\\?\\" + Wide(Path(folder)) + name;
        if (is_folder) {
            EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << Ansi(name);
            return path;
        }
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_ARCHIVE, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << Ansi(name);
        if (file != INVALID_HANDLE_VALUE) {
            std::string content(size, 'x');
            DWORD written = 0;
            WriteFile(file, content.data(), size, &written, nullptr);
            CloseHandle(file);
        }
        return path;
    }

    // The one entry of a folder besides "." and "..".
    WIN32_FIND_DATAA OnlyEntry(const std::string &folder) {
        WIN32_FIND_DATAA found = {}, entry;
        int count = 0;
        HANDLE search = FindFirstFileA(Path(folder + "*.*").c_str(), &entry);
        EXPECT_NE(search, INVALID_HANDLE_VALUE);
        if (search == INVALID_HANDLE_VALUE) {
            return found;
        }
        do {
            if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..")) {
                found = entry;
                ++count;
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
        EXPECT_EQ(count, 1);
        return found;
    }
};

DWORD FileIndex(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileInformationByHandle(handle, &information) ? information.nFileIndexLow : 0;
}

DWORD FileIndexOfWide(const std::wstring &path) {
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD index = FileIndex(handle);
    CloseHandle(handle);
    return index;
}

bool WideExists(const std::wstring &path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(BestFit, TheTableIsWhatTheCodePageAnswersForEveryCharacter) {
    ASSERT_EQ(GetACP(), 1252u);
    size_t next = 0;
    int wrong = 0;
    for (unsigned code = 0x80; code <= 0xFFFF; ++code) {
        unsigned char expected = '?';
        if (next < sizeof kBestFit / sizeof kBestFit[0] && kBestFit[next].code == code) {
            expected = kBestFit[next++].byte;
        }
        wchar_t wide = static_cast<wchar_t>(code);
        char rendered[4] = {};
        int length =
            WideCharToMultiByte(CP_ACP, 0, &wide, 1, rendered, sizeof rendered, nullptr, nullptr);
        if (length != 1 || static_cast<unsigned char>(rendered[0]) != expected) {
            if (++wrong <= 10) {
                ADD_FAILURE() << std::hex << "U+" << code << " renders as "
                              << static_cast<unsigned>(static_cast<unsigned char>(rendered[0]))
                              << ", table says " << static_cast<unsigned>(expected);
            }
        }
    }
    EXPECT_EQ(next, sizeof kBestFit / sizeof kBestFit[0]) << "table not sorted";
    EXPECT_EQ(wrong, 0);
    // A character outside the BMP: one "?" per UTF-16 unit.
    EXPECT_EQ(Ansi(L"\xD83D\xDE00"), "??");
}

// The ANSI listing gives each name as WideCharToMultiByte(CP_ACP, 0) renders it: best-fit
// look-alikes of path syntax and letters, "?" for the rest.
TEST_F(Names, ListingRendersEachNameThroughTheCodePage) {
    const struct {
        std::wstring name;
        const char *listed;
    } cases[] = {
        {L"..\xFF3C..\xFF3Cx.txt", "..\\..\\x.txt"}, // full-width reverse solidus
        {L"a\xFF0F"
         L"b",
         "a/b"}, // full-width solidus
        {L"a\x2215"
         L"b",
         "a/b"},            // division slash
        {L"a\xFF0E", "a."}, // full-width full stop
        {L"C\xFF1A"
         L"b",
         "C:b"},                           // full-width colon
        {L"a\xFF0A", "a*"},                // full-width asterisk
        {L"a\x3000", "a "},                // ideographic space
        {L"\x0141odz", "Lodz"},            // L with stroke
        {L"\x03B1\x03B2\x03B3", "a\xDF?"}, // Greek alpha, beta, gamma
        {L"\x65E5\x672C.txt", "??.txt"},   // CJK
        {L"\xD83D\xDE00.txt", "??.txt"},   // emoji, a surrogate pair
        {L"caf\xE9.txt", "caf\xE9.txt"},   // in the code page
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.listed);
        std::string folder = "c" + std::to_string(number++) + "\\";
        Folder(folder);
        Make(folder, c.name, false);
        WIN32_FIND_DATAA entry = OnlyEntry(folder);
        EXPECT_STREQ(entry.cFileName, c.listed);
        EXPECT_EQ(entry.cFileName, Ansi(c.name));
    }
}

// Full-width full stops list as "." and "..": a folder then lists those names twice, and the
// listed name leads back to the folder itself or its parent, while the short name reaches the
// entry.
TEST_F(Names, FullWidthDotsListAsTheDotEntries) {
    Folder("d\\");
    std::wstring one = Make("d\\", L"\xFF0E", true);
    std::wstring two = Make("d\\", L"\xFF0E\xFF0E", true);
    std::vector<std::string> names, alternates;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(Path("d\\*.*").c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        names.push_back(entry.cFileName);
        if (entry.cAlternateFileName[0] != 0) {
            alternates.push_back(entry.cAlternateFileName);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", ".", "..", ".."}));
    ASSERT_EQ(alternates.size(), 2u);
    for (const std::string &alternate : alternates) {
        SCOPED_TRACE(alternate);
        EXPECT_TRUE(IsShortName(alternate));
        EXPECT_TRUE(RemoveDirectoryA(Path("d\\" + alternate).c_str()));
    }
    EXPECT_FALSE(WideExists(one));
    EXPECT_FALSE(WideExists(two));
}

// A short name is empty for a name that is already a valid 8.3 name, in any case; otherwise it is
// a plain 8.3 name that reaches the entry through every call, as the long name's record.
// Pins Wine's answer; Windows answers otherwise (see the table in platform/sim/files.cpp).
TEST_F(Names, ShortNamesReachTheirEntry) {
    const struct {
        std::wstring name;
        bool is_folder;
        bool has_short;
    } cases[] = {
        {L"lower.txt", false, false},
        {L"UPPER.TXT", false, false},
        {L"Mixed.Txt", false, false},
        {L"abcdefgh.txt", false, false},
        {L"aux.txt", false, false},
        {L"com1", true, false},
        {L"LongFileName.txt", false, true},
        {L"data.", false, true},
        {L"data ", false, true},
        {L"data. .", true, true},
        {L"a b.txt", false, true},
        {L"..\xFF3C..\xFF3Cx.txt", false, true},
        {L"\x0141odz", true, true},
        {L"\x03B1\x03B2\x03B3.txt", false, true},
        {L"\x65E5\x672C", true, true},
        {L"\xD83D\xDE00.txt", false, true},
        {L"com1 .txt", false, true},
        {L"nul.", true, true},
        {L"caf\xE9.txt", false, true},
        {L".hidden", false, true},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(Ansi(c.name));
        std::string folder = "s" + std::to_string(number++) + "\\";
        Folder(folder);
        std::wstring real = Make(folder, c.name, c.is_folder, 3);
        WIN32_FIND_DATAA listed = OnlyEntry(folder);
        std::string alternate = listed.cAlternateFileName;
        if (!c.has_short) {
            EXPECT_EQ(alternate, "");
            continue;
        }
        EXPECT_TRUE(IsShortName(alternate)) << alternate;
        EXPECT_NE(alternate.find('~'), std::string::npos) << alternate;
        const std::string path = Path(folder + alternate);
        // A name that starts with "." is hidden when listed, not when asked by its short name.
        DWORD attributes = listed.dwFileAttributes;
        if (c.name[0] == L'.') {
            EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
            attributes &= ~FILE_ATTRIBUTE_HIDDEN;
        }
        EXPECT_EQ(GetFileAttributesA(path.c_str()), attributes);

        WIN32_FIND_DATAA exact;
        HANDLE search = FindFirstFileA(path.c_str(), &exact);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        FindClose(search);
        EXPECT_STREQ(exact.cFileName, listed.cFileName);
        EXPECT_STREQ(exact.cAlternateFileName, listed.cAlternateFileName);
        EXPECT_EQ(exact.dwFileAttributes, listed.dwFileAttributes);
        EXPECT_EQ(exact.nFileSizeLow, listed.nFileSizeLow);

        HANDLE handle = CreateFileA(
            path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(FileIndex(handle), FileIndexOfWide(real));
        CloseHandle(handle);

        EXPECT_TRUE(c.is_folder ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str()));
        EXPECT_FALSE(WideExists(real));
    }
}

// The path of an entry is rewritten before use: trailing dots and spaces go, "." and ".."
// collapse, "/" separates, and a device name in any folder is the device.
TEST_F(Names, PathsAreRewrittenBeforeUse) {
    enum Reach { kReachesA, kNothing, kDevice, kItself };
    const struct {
        const char *query;
        std::vector<std::wstring> real; // every one a file (and, in a second round, a folder)
        Reach reach;
        const char *device;
    } cases[] = {
        {"a.", {L"a", L"a."}, kReachesA, nullptr},
        {"a ", {L"a", L"a "}, kReachesA, nullptr},
        {"a. .", {L"a", L"a. ."}, kReachesA, nullptr},
        {"a..", {L"a"}, kReachesA, nullptr},
        {"sub\\..\\a", {L"a"}, kReachesA, nullptr},
        {".\\a", {L"a"}, kReachesA, nullptr},
        {"sub/../a", {L"a"}, kReachesA, nullptr},
        {"a.", {L"a."}, kNothing, nullptr},
        {"a ", {L"a "}, kNothing, nullptr},
        {"CON", {L"CON"}, kDevice, "CON"},
        {"NUL", {L"NUL"}, kDevice, "NUL"},
        {"AUX", {L"AUX"}, kDevice, "AUX"},
        {"PRN", {L"PRN"}, kDevice, "PRN"},
        {"COM1", {L"COM1"}, kDevice, "COM1"},
        {"com9", {L"com9"}, kDevice, "com9"},
        {"LPT1", {L"LPT1"}, kDevice, "LPT1"},
        {"aux.txt", {L"aux.txt"}, kDevice, "aux"},
        {"com1 .txt", {L"com1 .txt"}, kDevice, "com1"},
        {"nul.", {L"nul."}, kDevice, "nul"},
        {"nul.txt.txt", {L"nul.txt.txt"}, kDevice, "nul"},
        // The console's names are devices in any folder too.
        {"CONIN$", {L"CONIN$"}, kDevice, "CONIN$"},
        {"conout$.log", {L"conout$.log"}, kDevice, "conout$"},
        // Not devices here. (Windows documents the superscript digits as device names too:
        // row 11 of the table atop platform/sim/files.cpp.)
        {"COM0", {L"COM0"}, kItself, nullptr},
        {"COM\xB9", {L"COM\xB9"}, kItself, nullptr},
        {"lpt\xB3.txt", {L"lpt\xB3.txt"}, kItself, nullptr},
    };
    int number = 0;
    for (bool as_folders : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.query) + (as_folders ? " (folders)" : " (files)"));
            std::string folder = "p" + std::to_string(number++) + "\\";
            Folder(folder);
            Folder(folder + "sub");
            std::vector<std::wstring> real;
            for (const std::wstring &name : c.real) {
                real.push_back(Make(folder, name, as_folders, as_folders ? 0 : 1));
            }
            const std::string path = Path(folder + c.query);
            ArmLastError();
            DWORD attributes = GetFileAttributesA(path.c_str());
            DWORD attributes_error = GetLastError();
            WIN32_FIND_DATAA exact = {};
            ArmLastError();
            HANDLE search = FindFirstFileA(path.c_str(), &exact);
            DWORD search_error = GetLastError();
            if (search != INVALID_HANDLE_VALUE) {
                FindClose(search);
            }
            HANDLE handle =
                CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            DWORD index = handle == INVALID_HANDLE_VALUE ? 0 : FileIndex(handle);
            if (handle != INVALID_HANDLE_VALUE) {
                CloseHandle(handle);
            }
            BOOL removed = as_folders ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str());
            switch (c.reach) {
            case kReachesA:
                EXPECT_EQ(attributes, as_folders ? static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY)
                                                 : static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
                ASSERT_NE(search, INVALID_HANDLE_VALUE);
                EXPECT_STREQ(exact.cFileName, "a");
                EXPECT_NE(index, 0u);
                EXPECT_TRUE(removed);
                EXPECT_FALSE(WideExists(real[0]));
                for (size_t i = 1; i < real.size(); ++i) {
                    EXPECT_TRUE(WideExists(real[i])); // "a." itself is never reached
                }
                break;
            case kNothing:
                EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
                EXPECT_ERROR(attributes_error, ERROR_FILE_NOT_FOUND);
                EXPECT_EQ(search, INVALID_HANDLE_VALUE);
                EXPECT_ERROR(search_error, ERROR_FILE_NOT_FOUND);
                EXPECT_EQ(index, 0u);
                EXPECT_FALSE(removed);
                EXPECT_TRUE(WideExists(real[0]));
                break;
            case kDevice:
                // The device, whatever the folder holds: the real entry is never reached.
                EXPECT_EQ(attributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
                ASSERT_NE(search, INVALID_HANDLE_VALUE);
                EXPECT_STREQ(exact.cFileName, c.device);
                EXPECT_NE(index, FileIndexOfWide(real[0]));
                EXPECT_FALSE(removed);
                EXPECT_TRUE(WideExists(real[0]));
                break;
            case kItself:
                EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
                ASSERT_NE(search, INVALID_HANDLE_VALUE);
                EXPECT_STREQ(exact.cFileName, c.query);
                EXPECT_TRUE(removed);
                EXPECT_FALSE(WideExists(real[0]));
                break;
            }
        }
    }
}

// A device name answers even where no entry of that name exists.
TEST_F(Names, DeviceNamesAnswerInAnyFolder) {
    for (const char *name : {"CON", "nul", "Aux", "PRN", "COM1", "LPT9", "aux.txt", "nul."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetFileAttributesA(Path(name).c_str()),
                  static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
        EXPECT_FALSE(DeleteFileA(Path(name).c_str()));
        EXPECT_FALSE(RemoveDirectoryA(Path(name).c_str()));
    }
    for (const char *name : {"COM0", "CLOCK$", "COM\xB9", "con1"}) {
        SCOPED_TRACE(name);
        ArmLastError();
        EXPECT_EQ(GetFileAttributesA(Path(name).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
    }
}

// A file path with a trailing separator names nothing; a folder path with one names the folder.
TEST_F(Names, TrailingSeparatorOnAFileNamesNothing) {
    const std::string file = File("f");
    Folder("d");
    for (const char *suffix : {"\\", "/"}) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(GetFileAttributesA((file + suffix).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(DeleteFileA((file + suffix).c_str()));
        EXPECT_EQ(GetFileAttributesA(Path(std::string("d") + suffix).c_str()),
                  static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    }
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(RemoveDirectoryA(Path("d/").c_str()));
}

} // namespace
