// What a removal notes of what stayed: the first of the title's own entries that could not be
// removed, why, and its path; and how the removal waits.
#include "purger/what_stayed.h"

#include "purger_test.h"

#include <functional>

namespace {

class WhatStayedTest : public PurgerTest {
  protected:
    static void NoWait(void *, DWORD, int) {}

    // Returns the note by value. Its path is deliberately not set here: a removal in which nothing
    // stays must itself leave an empty string, as a later test checks.
    static WhatStayed Remove(int title) {
        WhatStayed stayed;
        stayed.reason = kPathTooLong; // overwritten: every removal starts its note afresh
        RemoveTitle(title, NoWait, &stayed);
        return stayed;
    }
};

// A folder opened as another program may open it, sharing nothing.
HANDLE HoldWithoutSharing(const std::string &folder) {
    // A share mode of 0 refuses other opens while the handle lasts. Windows opens a folder this
    // way only with FILE_FLAG_BACKUP_SEMANTICS. The caller owns the handle and must close it after
    // the removal.
    HANDLE held = CreateFileA(folder.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE) << folder;
    return held;
}

// A base of the given length, a real folder whose name pads it out.
std::string BaseOfLength(int length) {
    // The drive takes three characters and the closing backslash one, so 100 gives 96 letters B.
    // The length must be at least 4: a smaller one would turn negative and become a huge size_t.
    return "C:\\" + std::string(static_cast<size_t>(length - 4), 'B') + "\\";
}

TEST_F(WhatStayedTest, TheFirstOfTheTitlesEntriesThatStayedIsNotedWithWhy) {
    const std::string folder = InstallFolder(0);
    // In an install folder of 124 characters below a base of 100: an entry name of 140 makes a
    // path of 264; a folder name of 132 leaves no room for its entries' paths.
    const std::string deepFolder = BaseOfLength(100) + kAccented + kBeginner + "\\";
    const std::string longName = std::string(70, 'a') + std::string(70, 'z');
    const std::string longPath = deepFolder + longName;
    HANDLE held;
    struct {
        const char *name;
        std::function<void()> plant;
        StayReason reason;
        std::string path;
    } cases[] = {
        {"file in use", [&] { sim::RefuseDeletion(folder + "orbe.exe"); }, kInUse,
         folder + "orbe.exe"},
        // Refused as if for lack of rights: it reads as in use, not as refused.
        {"the title's program running", [&] { sim::MakeRunningImage(folder + "orbe.exe"); }, kInUse,
         folder + "orbe.exe"},
        {"the title's program running, read-only",
         [&] {
             sim::SetAttributes(folder + "orbe.exe", FILE_ATTRIBUTE_READONLY);
             sim::MakeRunningImage(folder + "orbe.exe");
         },
         kInUse, folder + "orbe.exe"},
        // Another handle keeps it.
        {"file reported removed that stays",
         [&] { sim::ReportRemovalWithoutRemoving(folder + "Cours\\lecon2.dat"); }, kInUse,
         folder + "Cours\\lecon2.dat"},
        {"read-only file that stays read-only",
         [&] {
             sim::SetAttributes(folder + "orbe.hlp", FILE_ATTRIBUTE_READONLY);
             sim::FailCall("SetFileAttributesA", folder + "orbe.hlp", ERROR_ACCESS_DENIED);
         },
         kRemovalRefused, folder + "orbe.hlp"},
        // Taken for a folder that refuses to be opened.
        {"entry that refuses access", [&] { sim::MakeAttributesUnreadable(folder + "orbe.hlp"); },
         kRemovalRefused, folder + "orbe.hlp"},
        {"subfolder reported removed that stays",
         [&] { sim::ReportRemovalWithoutRemoving(folder + "Cours"); }, kInUse, folder + "Cours"},
        {"subfolder that another program holds without sharing",
         [&] { held = HoldWithoutSharing(folder + "Cours"); }, kInUse, folder + "Cours"},
        {"install folder reported removed that stays",
         [&] { sim::ReportRemovalWithoutRemoving(folder.substr(0, folder.size() - 1)); }, kInUse,
         folder.substr(0, folder.size() - 1)},
        {"install folder that another program holds without sharing",
         [&] { held = HoldWithoutSharing(folder.substr(0, folder.size() - 1)); }, kInUse,
         folder.substr(0, folder.size() - 1)},
        {"name that is a device", [&] { sim::MakeFile(folder + "aux.txt"); }, kNameNotUsable,
         folder + "aux.txt"},
        {"link inside",
         [&] {
             MakeOutside();
             sim::MakeLink(folder + "Jonction", kOutside);
         },
         kLinkLeft, folder + "Jonction"},
        {"install folder that is a link",
         [&] {
             sim::RemoveEntry(sim::Widen(folder.substr(0, folder.size() - 1)));
             MakeOutside();
             sim::MakeLink(folder.substr(0, folder.size() - 1), kOutside);
         },
         kBehindLink, folder.substr(0, folder.size() - 1)},
        // The link itself is named, not a folder of what it leads to.
        {"publisher folder that is a link",
         [&] {
             sim::RemoveEntry(sim::Widen(kProgramFiles + "Lu Var\xE9no"));
             MakeOutside();
             sim::MakeFile(kOutside + kBeginner + "\\orbe.exe");
             sim::MakeLink(kProgramFiles + "Lu Var\xE9no", kOutside);
         },
         kBehindLink, kProgramFiles + "Lu Var\xE9no"},
        // Its attributes are its other name's too.
        {"read-only file with a second name",
         [&] {
             sim::SetAttributes(folder + "orbe.hlp", FILE_ATTRIBUTE_READONLY);
             sim::MakeHardLink(kOutside + "aide.hlp", folder + "orbe.hlp");
         },
         kSecondName, folder + "orbe.hlp"},
        {"title key refused at its opening",
         [&] {
             sim::FailCall("RegOpenKeyExA",
                           sim::KeyName(HKEY_CURRENT_USER, kPublisherKey + "LuVareno1"),
                           ERROR_ACCESS_DENIED);
         },
         kKeyLeft, "HKEY_CURRENT_USER\\" + kPublisherKey + "LuVareno1"},
        {"shortcut that is a link",
         [&] {
             sim::RemoveEntry(sim::Widen(ShortcutPath(0)));
             MakeOutside();
             sim::MakeLink(ShortcutPath(0), kOutside + "precieux.txt");
         },
         kLinkLeft, ShortcutPath(0)},
        {"shortcut in use", [&] { sim::RefuseDeletion(ShortcutPath(0)); }, kInUse, ShortcutPath(0)},
        // A key stays when it is a link (and so does the title key that holds it), or when it
        // is refused.
        {"title key holding a link",
         [&] {
             sim::CreateRegKey(HKEY_CURRENT_USER, "Software\\Precieux");
             sim::MakeRegLink(HKEY_CURRENT_USER, kPublisherKey + "LuVareno1\\Lien",
                              HKEY_CURRENT_USER, "Software\\Precieux");
         },
         kKeyLink, "HKEY_CURRENT_USER\\" + kPublisherKey + "LuVareno1\\Lien"},
        {"uninstall key refused",
         [&] {
             sim::FailCall("NtDeleteKey",
                           sim::KeyName(HKEY_LOCAL_MACHINE, kUninstallKey + "LuVareno1"),
                           0xC0000022); // STATUS_ACCESS_DENIED
         },
         kKeyLeft, "HKEY_LOCAL_MACHINE\\" + kUninstallKey + "LuVareno1"},
        {"entry whose path would not fit",
         [&] {
             SetProgramFilesValue(BaseOfLength(100));
             sim::MakeFile(longPath);
         },
         kPathTooLong, longPath.substr(0, 128) + "..." + longPath.substr(longPath.size() - 128)},
        {"folder whose entries' paths would not fit",
         [&] {
             SetProgramFilesValue(BaseOfLength(100));
             sim::MakeFile(deepFolder + std::string(132, 'd') + "\\f.txt");
         },
         kPathTooLong, deepFolder + std::string(132, 'd')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        InstallFirstTitle();
        held = INVALID_HANDLE_VALUE;
        c.plant();
        WhatStayed stayed = Remove(0);
        EXPECT_EQ(stayed.reason, c.reason);
        EXPECT_EQ(std::string(stayed.path), c.path);
        if (held != INVALID_HANDLE_VALUE) {
            CloseHandle(held);
        }
    }
}

// A folder that stays because another title still uses it is no failure of this removal, so the
// note must remain empty even though something is left on the disk.
TEST_F(WhatStayedTest, NothingIsNotedWhenOnlyWhatIsNotTheTitlesStays) {
    struct {
        const char *name;
        int title;
        std::function<void()> plant;
    } cases[] = {
        {"everything went", 0, [] { InstallFirstTitle(); }},
        {"nothing was installed", 0, [] {}},
        {"publisher folders kept by another title", 0,
         [] {
             InstallFirstTitle();
             // Title 2 keeps a file in the publisher's folder under the program files, and the
             // next line keeps one in its Start menu folder, so neither shared folder becomes
             // empty.
             sim::MakeFile(InstallFolder(2) + "courrier.exe");
             sim::MakeFile(kPrograms + kAccented + "Le Courrier et la Toile\\Courrier.lnk");
         }},
        {"download folder kept by another download title", 1,
         [] {
             sim::MakeFile(InstallFolder(1) + "orbe.exe");
             sim::MakeFile(InstallFolder(3) + "courrier.exe");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        c.plant();
        WhatStayed stayed = Remove(c.title);
        EXPECT_EQ(stayed.reason, kNothingStayed);
        EXPECT_EQ(std::string(stayed.path), "");
    }
}

// Several things stay here: the refused file, the folders that hold it and the shortcut. The note
// must keep the one met first and not be overwritten by the later ones.
TEST_F(WhatStayedTest, OnlyTheFirstIsKept) {
    InstallFirstTitle();
    sim::RefuseDeletion(InstallFolder(0) + "Cours\\lecon1.dat");
    sim::RefuseDeletion(ShortcutPath(0));
    WhatStayed stayed = Remove(0);
    // Neither Cours nor the install folder can go while this file is there, yet the note names the
    // file, which is the cause, and not the folders, which are the consequence.
    EXPECT_EQ(std::string(stayed.path), InstallFolder(0) + "Cours\\lecon1.dat");
    // A removal that keeps no note asks nothing more than before.
    FreshMachine();
    InstallFirstTitle();
    sim::RefuseDeletion(InstallFolder(0) + "Cours\\lecon1.dat");
    RemoveTitle(0);
    // Read before the next fresh machine. The second run plants the same title and the same
    // refusal, so that what differs is the note and the wait passed with it.
    int plain = sim::CountCalls("GetFileAttributesA");
    FreshMachine();
    InstallFirstTitle();
    sim::RefuseDeletion(InstallFolder(0) + "Cours\\lecon1.dat");
    Remove(0);
    EXPECT_GT(sim::CountCalls("GetFileAttributesA"), plain) << "the note asks whether it stayed";
}

TEST_F(WhatStayedTest, WaitsKeepThePausesAndComeBetweenEntries) {
    // The same title twice: with Sleep, and with a wait that records what it is asked.
    InstallFirstTitle();
    sim::MakeFile(InstallFolder(0) + "Images\\a.bmp");
    sim::MakeFile(InstallFolder(0) + "Images\\b.bmp");
    int count = RemoveTitle(0);
    const std::vector<DWORD> sleeps = sim::Sleeps();
    ASSERT_EQ(Pauses(), 6);
    FreshMachine();
    InstallFirstTitle();
    sim::MakeFile(InstallFolder(0) + "Images\\a.bmp");
    sim::MakeFile(InstallFolder(0) + "Images\\b.bmp");
    std::vector<DWORD> waits;
    WhatStayed stayed;
    auto record = [](void *context, DWORD milliseconds, int) {
        static_cast<std::vector<DWORD> *>(context)->push_back(milliseconds);
    };
    EXPECT_EQ(RemoveTitle(0, record, &stayed, &waits), count);
    EXPECT_TRUE(sim::Sleeps().empty());
    std::vector<DWORD> pauses, moments;
    for (DWORD wait : waits) {
        (wait == 0 ? moments : pauses).push_back(wait);
    }
    EXPECT_EQ(pauses, sleeps);
    // One moment for each entry the tree walks list, "." and ".." among them: the install
    // folder's seven, four in each of its subfolders, four in the group.
    EXPECT_EQ(moments.size(), 7u + 4 + 4 + 4);
}

// The limit counts characters without the ending null, and the three dots count towards it. A
// limit of 13 leaves 10, five for each end. When the rest is odd the end gets the extra one: a
// limit of 8 leaves 5, two in front and three behind.
TEST(CopyShortened, KeepsTheStartAndTheEndAroundAnEllipsis) {
    struct {
        const char *head;
        const char *tail;
        int limit;
        const char *shown;
    } cases[] = {
        {"C:\\abc\\", "def.txt", 14, "C:\\abc\\def.txt"},
        {"C:\\abc\\", "def.txt", 13, "C:\\ab...f.txt"},
        {"C:\\abc\\", "def.txt", 5, "C...t"},
        {"0123456789", "", 9, "012...789"},
        {"", "0123456789", 8, "01...789"},
        {"01234", "56789", 9, "012...789"},
        {"", "", 5, ""},
    };
    for (const auto &c : cases) {
        char shown[MAX_PATH];
        // Head and tail are joined before the call, so where a case splits its text has no effect:
        // the ten digits with a limit of 9 give the same result both ways.
        CopyShortened(shown, c.limit, (std::string(c.head) + c.tail).c_str(), false);
        EXPECT_EQ(std::string(shown), c.shown) << c.head << c.tail << " in " << c.limit;
    }
}

TEST(CopyShortened, AtFoldersLeavesOutWholeFoldersFromTheMiddle) {
    const std::string menu = "C:\\users\\l\xE9"
                             "a\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\"
                             "Programs\\Lu Var\xE9no\\Orbe D\xE9"
                             "butant\\Cours.lnk";
    const std::string atLimit = "C:\\" + std::string(59, 'f') + "\\Cours.lnk"; // 72
    const std::string longName = "C:\\Cours\\" + std::string(70, 'n') + ".txt";
    const std::string noBackslash = std::string(40, 'a') + std::string(40, 'z');
    const std::string title = "Lu Var\xE9no\\Orbe D\xE9"
                              "butant\\";
    const std::string lesson = std::string(26, 'n') + ".dat";
    const std::string deep = "C:\\Program Files\\" + title + "Cours\\Chapitre un\\" + lesson; // 89
    const std::string key = "HKEY_CURRENT_USER\\Software\\Lu Vareno\\LuVareno1\\Options\\"
                            "Affichage\\Fenetre"; // 72
    struct {
        const char *name;
        std::string text;
        int limit;
        std::string shown;
    } cases[] = {
        {"the drive and the last components that fit", menu, 72,
         "C:\\...\\Windows\\Start Menu\\Programs\\Lu Var\xE9no\\Orbe D\xE9"
         "butant\\Cours.lnk"},
        {"the entry's own name whole", menu, 16, "C:\\...\\Cours.lnk"},
        // The title's own folder says where to look: what lies on either side of it goes first.
        {"a long name below the title's folder", deep, 72, "C:\\...\\" + title + "...\\" + lesson},
        {"room for the folders below the title's", deep, 80,
         "C:\\...\\" + title + "Cours\\Chapitre un\\" + lesson},
        {"a key below the title's", key, 56,
         "HKEY_CURRENT_USER\\...\\Lu Vareno\\LuVareno1\\...\\Fenetre"},
        // Where the three do not fit together, the last components that fit.
        {"no room for the title's folder", key, 50,
         "HKEY_CURRENT_USER\\...\\Options\\Affichage\\Fenetre"},
        {"a path exactly at the limit", atLimit, 72, atLimit},
        {"a path one past it", atLimit + "x", 72, "C:\\...\\Cours.lnkx"},
        {"a hive", "HKEY_CURRENT_USER\\Software\\Lu Vareno\\LuVareno1", 40,
         "HKEY_CURRENT_USER\\...\\LuVareno1"},
        {"a network share's server", "\\\\serveur\\partage\\Lu Var\xE9no\\Cours.lnk", 25,
         "\\\\serveur\\...\\Cours.lnk"},
        // Where not even the last name fits, the path keeps its start and its end.
        {"a last name too long", longName, 30,
         longName.substr(0, 13) + "..." + std::string(10, 'n') + ".txt"},
        {"no backslash to cut at", noBackslash, 20,
         std::string(8, 'a') + "..." + std::string(9, 'z')},
        {"no folder after the drive", "C:\\" + noBackslash, 20,
         "C:\\aaaaa..." + std::string(9, 'z')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char shown[MAX_PATH];
        CopyShortened(shown, c.limit, c.text.c_str(), true);
        EXPECT_EQ(std::string(shown), c.shown);
        EXPECT_LE(std::string(shown).size(), static_cast<size_t>(c.limit));
    }
}

// Under a double-byte code page a cut never parts a lead byte from its trail byte, and a trail
// byte that is a backslash ends no folder.
using CodePageTest = SimTest;

TEST_F(CodePageTest, ShorteningNeverPartsADoubleByteCharacter) {
    // Code page 932 mixes one-byte and two-byte characters, so a cut counted in bytes can fall
    // inside a character.
    sim::SetAnsiCodePage(932);
    // Ten bytes. A limit of 9 leaves six, and a front of three would split the second character.
    // The front gives way to two bytes and the end takes four, so the limit is still filled.
    const std::string kanji = "\x93\xFA\x96\x7B\x8C\xEA\x93\xFA\x96\x7B"; // five characters
    // Taken for a separator, this trail byte would let "C:\...\yyyy\f.txt" through, 17 characters
    // within the limit of 20. The expected result without yyyy shows that it was not.
    const std::string table = "\x95\\";                                   // its trail is "\"
    struct {
        const char *name;
        std::string text;
        int limit;
        bool atFolders;
        std::string shown;
    } cases[] = {
        {"a lead byte at the front's cut", kanji, 9, false, "\x93\xFA...\x93\xFA\x96\x7B"},
        {"a lead byte at the back's cut", "a" + kanji, 9, false, "a\x93\xFA...\x96\x7B"},
        {"a trail byte that is a backslash", "C:\\" + std::string(20, 'x') + table + "yyyy\\f.txt",
         20, true, "C:\\...\\f.txt"},
        {"a long name of double-byte characters", "C:\\D\\" + kanji + kanji, 12, true,
         "C:\\D...\x93\xFA\x96\x7B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char shown[MAX_PATH];
        CopyShortened(shown, c.limit, c.text.c_str(), c.atFolders);
        EXPECT_EQ(std::string(shown), c.shown);
    }
}

} // namespace
