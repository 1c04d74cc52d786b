// The three base folders read from the registry, with their trailing backslash.
#include "purger/base_folders.h"

#include "purger_test.h"

#include <cstring>

namespace {

// Stores values in the simulated registry, calls GetBaseFolder and compares both the text left in
// the caller's buffer and the returned length. A usable value comes back ending in a backslash; a
// missing, unreadable, relative, overlong or wrongly typed one gives an empty text and 0. The last
// test reads the simulator's call log instead of the result alone, to pin the key and value behind
// each base.
class BaseFolderTest : public PurgerTest {};

// Cut down and put behind the 3 characters of "C:\", it gives lengths on both sides of the limit.
// substr(3) leaves 255, so 258 in all, and the added backslash and terminator fill the 260 bytes
// of MAX_PATH exactly. substr(2) makes 259, which would need 261.
const std::string k258(258, 'P');

TEST_F(BaseFolderTest, ValueBecomesAFolderPathOrAnEmptyText) {
    struct {
        const char *name;
        std::string data; // the value's bytes as stored
        DWORD type;
        std::string text;
    } cases[] = {
        {"backslash added", std::string("C:\\Program Files") + '\0', REG_SZ, "C:\\Program Files\\"},
        {"drive root kept", std::string("C:\\") + '\0', REG_SZ, "C:\\"},
        {"final backslash kept", std::string("D:\\Logiciels\\") + '\0', REG_SZ, "D:\\Logiciels\\"},
        {"lower-case drive", std::string("c:\\programmes") + '\0', REG_SZ, "c:\\programmes\\"},
        {"network folder", std::string("\\\\serveur\\partage") + '\0', REG_SZ,
         "\\\\serveur\\partage\\"},
        {"stored without terminator", "C:\\Apps", REG_SZ, "C:\\Apps\\"},
        {"ends at its first zero", std::string("C:\\A\0B", 6), REG_SZ, "C:\\A\\"},
        // Only plain text is a folder: other types are failed lookups, whatever their bytes.
        {"expandable text", std::string("C:\\Apps") + '\0', REG_EXPAND_SZ, ""},
        {"binary", std::string("C:\\Apps") + '\0', REG_BINARY, ""},
        {"number", std::string("C:\\\0", 4), REG_DWORD, ""},
        {"several texts", std::string("C:\\Apps\0\0", 9), 7 /* REG_MULTI_SZ */, ""},
        {"258 characters take the backslash", "C:\\" + k258.substr(3) + '\0', REG_SZ,
         "C:\\" + k258.substr(3) + "\\"},
        {"259 with the backslash fit", "C:\\" + k258.substr(3) + "\\" + '\0', REG_SZ,
         "C:\\" + k258.substr(3) + "\\"},
        {"259 without have no room for it", "C:\\" + k258.substr(2) + '\0', REG_SZ, ""},
        {"260 do not fit the buffer", "C:\\" + k258.substr(1) + '\0', REG_SZ, ""},
        {"260 without terminator", "C:\\" + k258.substr(1), REG_SZ, ""},
        {"empty", std::string(1, '\0'), REG_SZ, ""},
        {"no bytes", "", REG_SZ, ""},
        {"relative", std::string("Program Files") + '\0', REG_SZ, ""},
        {"relative to the drive's folder", std::string("C:Program Files") + '\0', REG_SZ, ""},
        {"rooted without drive", std::string("\\Program Files") + '\0', REG_SZ, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::SetRegValue(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", c.type, c.data);
        char buffer[MAX_PATH];
        std::memset(buffer, 'x', sizeof buffer);
        int length = LookUpBase(kProgramFilesBase, buffer);
        EXPECT_EQ(std::string(buffer), c.text);
        EXPECT_EQ(length, static_cast<int>(c.text.size()));
    }
}

TEST_F(BaseFolderTest, MissingKeyOrValueGivesAnEmptyText) {
    sim::Reset();
    sim::CreateRegKey(HKEY_CURRENT_USER, kShellFoldersKey);
    char buffer[MAX_PATH] = "x";
    EXPECT_EQ(LookUpBase(kProgramFilesBase, buffer), 0);
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'x';
    EXPECT_EQ(LookUpBase(kProgramsBase, buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(BaseFolderTest, FailedReadGivesAnEmptyText) {
    // The NT family reads the value as Unicode, the 95 family as ANSI.
    for (const char *call : {"RegQueryValueExW", "RegQueryValueExA"}) {
        SCOPED_TRACE(call);
        FreshMachine();
        if (std::strcmp(call, "RegQueryValueExA") == 0) {
            UseWindows95Family();
        }
        sim::FailCall(call, sim::KeyName(HKEY_CURRENT_USER, kShellFoldersKey), ERROR_ACCESS_DENIED,
                      "Desktop");
        char buffer[MAX_PATH] = "x";
        EXPECT_EQ(LookUpBase(kDesktopBase, buffer), 0);
        EXPECT_STREQ(buffer, "");
    }
}

TEST_F(BaseFolderTest, EachLooksUpItsOwnValueWithQueryAccessAndCloses) {
    SetProgramFilesValue("C:\\PF");
    SetProgramsValue(kProfile + "Menu\\Programmes");
    SetDesktopValue(kProfile + "Bureau");
    const std::string shellFolders = std::string("HKCU\\") + kShellFoldersKey + " 0x1";
    const std::string profileList =
        std::string("HKLM\\") + kProfileListKey + sim::kUserAccount + " 0x1";
    const std::string room = " " + kWideValueRoom;
    struct {
        BaseFolder base;
        std::string text;
        std::vector<std::string> calls; // the NT family's; the 95 family's without the profile
    } cases[] = {
        {kProgramFilesBase,
         "C:\\PF\\",
         {"RegOpenKeyExA HKLM\\" + std::string(kCurrentVersionKey) + " 0x1",
          "RegQueryValueExW \"ProgramFilesDir\"" + room, "RegCloseKey"}},
        // A user's folder, then that user's profile folder.
        {kProgramsBase,
         kProfile + "Menu\\Programmes\\",
         {"RegOpenKeyExA " + shellFolders, "RegQueryValueExW \"Programs\"" + room, "RegCloseKey",
          "RegOpenKeyExA " + profileList, "RegQueryValueExW \"ProfileImagePath\"" + room,
          "RegCloseKey"}},
        {kDesktopBase,
         kProfile + "Bureau\\",
         {"RegOpenKeyExA " + shellFolders, "RegQueryValueExW \"Desktop\"" + room, "RegCloseKey",
          "RegOpenKeyExA " + profileList, "RegQueryValueExW \"ProfileImagePath\"" + room,
          "RegCloseKey"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        sim::ClearCalls();
        char buffer[MAX_PATH];
        EXPECT_EQ(LookUpBase(c.base, buffer), static_cast<int>(c.text.size()));
        EXPECT_EQ(std::string(buffer), c.text);
        std::vector<std::string> calls = sim::CallSequence(
            {"RegOpenKeyExA", "RegQueryValueExA", "RegQueryValueExW", "RegCloseKey"});
        // The desk's own look-ups come first: none here, the desk's user being the program's.
        EXPECT_EQ(calls, c.calls);
    }
    UseWindows95Family();
    sim::ClearCalls();
    char buffer[MAX_PATH];
    EXPECT_EQ(LookUpBase(kProgramsBase, buffer), static_cast<int>(kProfile.size() + 16));
    EXPECT_EQ(
        sim::CallSequence({"RegOpenKeyExA", "RegQueryValueExA", "RegQueryValueExW", "RegCloseKey"}),
        (std::vector<std::string>{"RegOpenKeyExA " + shellFolders,
                                  "RegQueryValueExA \"Programs\" 260", "RegCloseKey"}));
}

} // namespace
