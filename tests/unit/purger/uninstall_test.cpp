// Removing one catalogue title: its steps in order, what each counts, and what stays.
#include "purger_test.h"

#include <algorithm>

namespace {

class UninstallTest : public PurgerTest {};

TEST_F(UninstallTest, FirstTitleFullyInstalledCountsFifteen) {
    InstallFirstTitle();
    sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey + "LuVareno2");
    EXPECT_EQ(RemoveTitle(0), 15);
    EXPECT_FALSE(sim::Exists(kProgramFiles + kAccented));
    EXPECT_FALSE(sim::Exists(kPrograms + kAccented));
    EXPECT_FALSE(sim::Exists(ShortcutPath(0)));
    EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, kPublisherKey + "LuVareno1"));
    EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + "LuVareno1"));
    EXPECT_EQ(sim::Tree("C:\\"),
              (std::vector<std::string>{"C:\\", kProgramFiles, kProgramFiles + "Other\\",
                                        kBystander, "C:\\Users\\", kProfile, kDesktop,
                                        kProfile + "Menu D\xE9marrer\\", kPrograms}));
    EXPECT_EQ(sim::RegSubkeys(HKEY_CURRENT_USER, "Software\\Lu Vareno"),
              std::vector<std::string>{"LuVareno2"});
    // One subfolder in the tree, two attempts in each parent walk.
    EXPECT_EQ(Pauses(), 5);
}

TEST_F(UninstallTest, StepsRunInOrderEachWithItsOwnLookup) {
    InstallFirstTitle();
    RemoveTitle(0);
    std::vector<std::string> steps;
    for (std::string call :
         sim::CallSequence({"RegQueryValueExW", "FindFirstFileA", "DeleteFileA", "NtDeleteKey"})) {
        // The tree walk's own searches and look-ups of single entries are not steps.
        bool search = call.rfind("FindFirstFileA", 0) == 0;
        if (search &&
            (call.find("Cours") != std::string::npos || call.find("*.*") == std::string::npos)) {
            continue;
        }
        // Nor are the look-ups of the user's profile, which each user's base makes.
        if (call.find("SymbolicLinkValue") != std::string::npos ||
            call.find("ProfileImagePath") != std::string::npos) {
            continue;
        }
        if (call.rfind("DeleteFileA", 0) == 0 && call.find(kDesktop) == std::string::npos) {
            continue;
        }
        // A key as it is stored: the simulation keeps "SOFTWARE" as the bases made it.
        if (call.rfind("NtDeleteKey", 0) == 0) {
            std::transform(call.begin(), call.end(), call.begin(), ::tolower);
        }
        steps.push_back(call);
    }
    EXPECT_EQ(
        steps,
        (std::vector<std::string>{
            "RegQueryValueExW \"ProgramFilesDir\" " + kWideValueRoom,
            "FindFirstFileA \"" + InstallFolder(0) + "*.*\"",
            "RegQueryValueExW \"ProgramFilesDir\" " + kWideValueRoom,
            "RegQueryValueExW \"Programs\" " + kWideValueRoom,
            "FindFirstFileA \"" + kPrograms + kAccented + kBeginner + "\\*.*\"",
            "RegQueryValueExW \"Programs\" " + kWideValueRoom,
            "RegQueryValueExW \"Desktop\" " + kWideValueRoom,
            "DeleteFileA \"" + ShortcutPath(0) + "\"",
            "ntdeletekey hkcu\\software\\lu vareno\\luvareno1",
            "ntdeletekey hkcu\\software\\lu vareno",
            "ntdeletekey hklm\\software\\microsoft\\windows\\currentversion\\uninstall\\luvareno1",
        }));
    // Each key goes through the handle that opened it, never by its name again.
    EXPECT_EQ(sim::CountCalls("RegDeleteKeyA"), 0);
}

TEST_F(UninstallTest, DownloadTitleGoesBelowBothSpellingsAndTouchesNoGroupOrKey) {
    struct {
        const char *name;
        std::vector<std::string> publishers;
        int count;
    } cases[] = {
        {"both spellings", {kAccented, kUnaccented}, 9},
        {"accented only", {kAccented}, 5},
        {"unaccented only", {kUnaccented}, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        for (const std::string &publisher : c.publishers) {
            sim::MakeFile(InstallFolder(1, publisher) + "demo.exe");
        }
        sim::MakeFile(ShortcutPath(1));
        sim::MakeDir(kPrograms + kAccented + "Telechargement\\orbe1");
        InstallKeys(0);
        EXPECT_EQ(RemoveTitle(1), c.count);
        EXPECT_FALSE(sim::Exists(kProgramFiles + kAccented));
        EXPECT_FALSE(sim::Exists(kProgramFiles + kUnaccented));
        EXPECT_FALSE(sim::Exists(ShortcutPath(1)));
        EXPECT_TRUE(sim::Exists(kPrograms + kAccented + "Telechargement\\orbe1"));
        EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, kPublisherKey + "LuVareno1"));
        EXPECT_EQ(sim::CountCalls("RegDeleteKeyA"), 0);
        EXPECT_TRUE(sim::Exists(kBystander));
        // Three attempts in each walk: orbe1, Telechargement, the publisher's folder.
        EXPECT_EQ(Pauses(), 6);
    }
}

TEST_F(UninstallTest, ReadOnlyFileGoesOnTheSecondTryAndCountsOnce) {
    InstallFirstTitle();
    sim::SetAttributes(InstallFolder(0) + "orbe.exe", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(RemoveTitle(0), 16); // the publisher's key among them
    EXPECT_FALSE(sim::Exists(InstallFolder(0)));
}

TEST_F(UninstallTest, FileThatCannotBeDeletedKeepsItsFoldersAndTheWalkStillPauses) {
    InstallFirstTitle();
    const std::string held = InstallFolder(0) + "Cours\\lecon2.dat";
    sim::RefuseDeletion(held);
    // Four files of the tree, the group's four, the shortcut, two keys and the publisher's.
    EXPECT_EQ(RemoveTitle(0), 4 + 4 + 1 + 3);
    EXPECT_EQ(sim::Tree(kProgramFiles + kAccented),
              (std::vector<std::string>{kProgramFiles + kAccented, InstallFolder(0),
                                        InstallFolder(0) + "Cours\\", held}));
    EXPECT_EQ(Pauses(), 5);
}

TEST_F(UninstallTest, TitleNotInstalledStillRemovesAnEmptyPublisherFolder) {
    sim::MakeDir(kProgramFiles + kAccented);
    EXPECT_EQ(RemoveTitle(2), 1);
    EXPECT_FALSE(sim::Exists(kProgramFiles + kAccented));
    EXPECT_TRUE(sim::Exists(kProgramFiles));
    EXPECT_TRUE(sim::Exists(kPrograms));
}

TEST_F(UninstallTest, EmptyBasesAreNeverRemoved) {
    sim::Reset();
    SetProgramFilesValue(kProgramFilesValue);
    SetProgramsValue(kProgramsValue);
    SetDesktopValue(kDesktopValue);
    sim::MakeDir(kProgramFiles);
    sim::MakeDir(kPrograms);
    for (int title = 0; title < kTitleCount; ++title) {
        EXPECT_EQ(RemoveTitle(title), 0) << title;
    }
    EXPECT_TRUE(sim::Exists(kProgramFiles));
    EXPECT_TRUE(sim::Exists(kPrograms));
    for (const std::string &path : sim::PathsGivenTo("RemoveDirectoryA")) {
        EXPECT_NE(path, kProgramFiles);
        EXPECT_NE(path, kPrograms);
        EXPECT_GT(path.size(), kProgramFiles.size()) << path;
    }
}

TEST_F(UninstallTest, RegistryStepCountsEachKeyThatWentInEitherHive) {
    // The publisher's key goes with the last title key in it.
    struct {
        bool user, machine, userHasSubkey;
        int count;
    } cases[] = {
        {false, false, false, 0},   {true, false, false, 1 + 1}, {false, true, false, 1},
        {true, true, false, 2 + 1}, {true, true, true, 3 + 1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.user) + std::to_string(c.machine) +
                     std::to_string(c.userHasSubkey));
        FreshMachine();
        if (c.user) {
            sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey + "LuVareno5");
        }
        if (c.userHasSubkey) {
            sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey + "LuVareno5\\Options");
        }
        if (c.machine) {
            sim::CreateRegKey(HKEY_LOCAL_MACHINE, kUninstallKey + "LuVareno5");
        }
        EXPECT_EQ(RemoveTitle(8), c.count);
        EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, kPublisherKey + "LuVareno5"));
        EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + "LuVareno5"));
    }
}

TEST_F(UninstallTest, TitleOutsideTheCatalogueTouchesNothing) {
    InstallFirstTitle();
    sim::ClearCalls();
    for (int title : {-1, 11, 1000, -2147483647 - 1}) {
        EXPECT_EQ(RemoveTitle(title), 0) << title;
    }
    EXPECT_TRUE(sim::Calls().empty());
}

TEST_F(UninstallTest, SecondRemovalCountsOnlyWhatTheFirstLeft) {
    InstallFirstTitle();
    sim::RefuseDeletion(ShortcutPath(0));
    EXPECT_EQ(RemoveTitle(0), 15);
    EXPECT_EQ(RemoveTitle(0), 0);
    sim::MakeFile(InstallFolder(0) + "nouveau.txt");
    EXPECT_EQ(RemoveTitle(0), 3);
}

TEST_F(UninstallTest, EveryTitleRemovesItsOwnPiecesAndNoOthers) {
    for (int title = 0; title < kTitleCount; ++title) {
        SCOPED_TRACE(title);
        FreshMachine();
        const TitleRecord &record = Catalogue[title];
        for (int other = 0; other < kTitleCount; ++other) {
            sim::MakeFile(InstallFolder(other) + "f.dat");
            sim::MakeFile(ShortcutPath(other));
            if (Catalogue[other].menuGroup[0] != '\0') {
                sim::MakeFile(kPrograms + kAccented + Catalogue[other].menuGroup + "\\g.lnk");
                InstallKeys(other);
            }
        }
        // File, folder and shortcut; for a full edition also the group's shortcut and folder
        // and two keys. The shared folders stay for the other titles.
        int expected = 3 + (record.menuGroup[0] != '\0' ? 4 : 0);
        EXPECT_EQ(RemoveTitle(title), expected);
        for (int other = 0; other < kTitleCount; ++other) {
            EXPECT_EQ(sim::Exists(InstallFolder(other)), other != title) << other;
            EXPECT_EQ(sim::Exists(ShortcutPath(other)), other != title) << other;
        }
        EXPECT_TRUE(sim::Exists(kProgramFiles + kAccented));
    }
}

} // namespace
