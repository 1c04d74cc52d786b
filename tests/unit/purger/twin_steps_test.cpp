// The steps' twins: the VirtualStore copy of each Program Files folder (NT 6.0 and later) and
// the all-users group and shortcut (the NT family), each right after the step it twins.
#include "purger/base_folders.h"
#include "purger/walks.h"

#include "purger_test.h"

#include <algorithm>
#include <cstring>

namespace {

// Checks the second places a title can leave things in: the per-user VirtualStore copy of its
// Program Files folder, and the group and shortcut shared by all users. The fixture simulates
// Windows 10 with the three registry values these bases come from, and puts another program's
// files beside the title's so that a removal reaching too far shows. Tests then change the system,
// a value or a file, run RemoveTitle, GetBaseFolder or PruneEmptyParents, and compare the count,
// the tree that is left and the log of calls. The values here have no final backslash, as the
// registry holds them; the strings built from them have one, so names can be appended directly.
const char kLocalAppDataValue[] = "C:\\Users\\Lea\\AppData\\Local";
const std::string kLocalAppData = std::string(kLocalAppDataValue) + "\\";
// Built from the string above it. Globals of one file are initialised in the order they are
// defined, so that order must be kept.
const std::string kStore = kLocalAppData + "VirtualStore\\Program Files\\";
const char kCommonProgramsValue[] = "C:\\ProgramData\\Start Menu\\Programs";
const char kCommonDesktopValue[] = "C:\\Users\\Public\\Desktop";
const std::string kCommonPrograms = std::string(kCommonProgramsValue) + "\\";
const std::string kCommonDesktop = std::string(kCommonDesktopValue) + "\\";

// Another program's saved file beside the title's, and another's all-users shortcut.
const std::string kStoreBystander = kStore + "Autre Editeur\\app.ini";
const std::string kCommonBystander = kCommonPrograms + "Accessoires\\Calculatrice.lnk";

// A Windows version as the simulation should report it. The platform tells the 95 family from the
// NT family; the major and minor numbers matter for the VirtualStore, which begins with 6.0.
struct System {
    const char *name;
    DWORD platform, major, minor;
};
const System kWindows98 = {"Windows 98", VER_PLATFORM_WIN32_WINDOWS, 4, 10};
// The case that separates the two rules: of the NT family, so it has the all-users folders, but
// before 6.0, so it has no VirtualStore.
const System kWindowsXp = {"Windows XP", VER_PLATFORM_WIN32_NT, 5, 1};
const System kWindowsVista = {"Windows Vista", VER_PLATFORM_WIN32_NT, 6, 0};
const System kWindows10 = {"Windows 10", VER_PLATFORM_WIN32_NT, 10, 0};

class TwinStepsTest : public PurgerTest {
  protected:
    // FreshMachine runs this again for each case of a table, so whatever a case wants different,
    // such as another system or another Local AppData, has to be set after that call.
    void SetUp() override {
        PurgerTest::SetUp();
        UseSystem(kWindows10);
        SetTwinValues();
        sim::MakeDir(kStore);
        sim::MakeDir(kCommonPrograms);
        sim::MakeDir(kCommonDesktop);
        sim::MakeFile(kStoreBystander);
        sim::MakeFile(kCommonBystander);
    }

    // For the cases of a table: the machine as SetUp leaves it.
    void FreshMachine() { TwinStepsTest::SetUp(); }

    // Replaces the version set before. The record is zeroed first, so the fields not filled in
    // here read as zero.
    static void UseSystem(const System &system) {
        OSVERSIONINFOEXA record = {};
        record.dwOSVersionInfoSize = sizeof record;
        record.dwMajorVersion = system.major;
        record.dwMinorVersion = system.minor;
        record.dwBuildNumber = 1000;
        record.dwPlatformId = system.platform;
        sim::SetVersion(record, system.platform == VER_PLATFORM_WIN32_NT);
    }

    // The same key path is used in two hives: Local AppData belongs to the user, the two common
    // folders to the machine. A value put in the wrong hive would not be the one under test.
    static void SetTwinValues() {
        sim::SetRegString(HKEY_CURRENT_USER, kShellFoldersKey, "Local AppData", kLocalAppDataValue);
        sim::SetRegString(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Programs",
                          kCommonProgramsValue);
        sim::SetRegString(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Desktop",
                          kCommonDesktopValue);
    }

    // The publisher's string brings its own backslash, so none is added between it and the install
    // folder. The result ends in one, which a caller must cut off to name the folder as a link.
    static std::string StoreFolder(int title, const std::string &publisher = kAccented) {
        return kStore + publisher + Catalogue[title].installFolder + "\\";
    }
    static std::string CommonGroup(int title) {
        return kCommonPrograms + kAccented + Catalogue[title].menuGroup + "\\";
    }
    // The shortcut lies directly on the common desktop, with no publisher's folder around it, so
    // there is no parent to prune after it.
    static std::string CommonShortcut(int title) {
        return kCommonDesktop + Catalogue[title].shortcutName + ".lnk";
    }

    // What the title saved in its folder, as the system redirected it: a file and a subfolder
    // with a file, five components with the folder and its publisher's.
    static void SaveInStore(int title, const std::string &publisher = kAccented) {
        sim::MakeFile(StoreFolder(title, publisher) + "progres.sav");
        sim::MakeFile(StoreFolder(title, publisher) + "Cours\\notes.txt");
    }
    // Title 0 installed for all users: a group of one shortcut and the shortcut, four components
    // with the group's folder and its publisher's.
    static void InstallForAllUsers() {
        // The file in the group, the group, the publisher's folder and the desktop shortcut make
        // the four.
        sim::MakeFile(CommonGroup(0) + "Orbe.lnk");
        sim::MakeFile(CommonShortcut(0));
    }
};

TEST_F(TwinStepsTest, VirtualStoreCopyIsRemovedAndCountedDownToItsBase) {
    struct {
        const char *name;
        int title;
        std::vector<std::string> publishers;
        int count; // the title's own components and its copies' five per spelling
    } cases[] = {
        {"full title", 0, {kAccented}, 16 + 5}, // the publisher key goes too
        {"download title, both spellings", 1, {kAccented, kUnaccented}, 9 + 2 * 6},
        {"download title, unaccented copy only", 1, {kUnaccented}, 9 + 6},
    };
    // Title 1 has no keys. Its own 9 are a file, "orbe1", "Telechargement" and the publisher's
    // folder in each of two spellings, and one shortcut. Its copy counts 6, not 5, because
    // "Telechargement" is one folder more. So both spellings give 9 + 12 = 21, and one alone 9 + 6
    // = 15.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        if (c.title == 0) {
            InstallFirstTitle();
        } else {
            sim::MakeFile(InstallFolder(1) + "demo.exe");
            sim::MakeFile(InstallFolder(1, kUnaccented) + "demo.exe");
            sim::MakeFile(ShortcutPath(1));
        }
        for (const std::string &publisher : c.publishers) {
            SaveInStore(c.title, publisher);
        }
        EXPECT_EQ(RemoveTitle(c.title), c.count);
        // The publisher's folders (and "Telechargement") went; the base and its neighbour stay.
        EXPECT_EQ(sim::Tree(kStore),
                  (std::vector<std::string>{kStore, kStore + "Autre Editeur\\", kStoreBystander}));
        EXPECT_TRUE(sim::Exists(kBystander));
    }
}

TEST_F(TwinStepsTest, VirtualStoreBaseIsTheProgramFilesPathWithoutItsDriveBelowLocalAppData) {
    struct {
        const char *name;
        std::string programFiles, localAppData, base;
    } cases[] = {
        {"usual", kProgramFilesValue, kLocalAppDataValue, kStore},
        {"final backslashes", "C:\\Program Files (x86)\\", kLocalAppData,
         kLocalAppData + "VirtualStore\\Program Files (x86)\\"},
        {"deeper, another drive", "D:\\Apps\\Programmes", kLocalAppDataValue,
         kLocalAppData + "VirtualStore\\Apps\\Programmes\\"},
        // A user's folder serves only inside the user's profile.
        {"Local AppData outside the profile", kProgramFilesValue, "E:\\Profils\\Lea", ""},
        {"Program Files at a drive root", "D:\\", kLocalAppDataValue,
         kLocalAppData + "VirtualStore\\"},
        {"network Local AppData", kProgramFilesValue, "\\\\serveur\\profils\\lea",
         "\\\\serveur\\profils\\lea\\VirtualStore\\Program Files\\"},
        // A network Program Files is never redirected.
        {"network Program Files", "\\\\serveur\\logiciels", kLocalAppDataValue, ""},
        {"no Program Files", "Program Files", kLocalAppDataValue, ""},
        {"259 characters fit", kProgramFilesValue,
         kProfile + std::string(259 - kProfile.size() - 13 - 14 - 1, 'l'),
         kProfile + std::string(259 - kProfile.size() - 13 - 14 - 1, 'l') +
             "\\VirtualStore\\Program Files\\"},
        {"260 do not", kProgramFilesValue,
         kProfile + std::string(259 - kProfile.size() - 13 - 14, 'l'), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetProgramFilesValue(c.programFiles);
        sim::SetRegString(HKEY_CURRENT_USER, kShellFoldersKey, "Local AppData", c.localAppData);
        char buffer[MAX_PATH];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LookUpBase(kVirtualStoreBase, buffer), static_cast<int>(c.base.size()));
        EXPECT_EQ(std::string(buffer), c.base);
    }
}

// A twin's base that cannot serve: nothing below where it would lead is touched, nor counted.
TEST_F(TwinStepsTest, TwinBaseThatCannotServeTouchesNothing) {
    const std::string relative = "Users\\Lea\\AppData\\Local";
    // The value alone, 233 characters, would fit. With "\VirtualStore\Program Files\", 28 more,
    // the base comes to 261 and does not.
    const std::string tooLong = "C:\\" + std::string(230, 'l');
    struct {
        const char *name;
        HKEY hive;
        const char *value;
        std::string data; // nothing: the value is missing
        // REG_NONE stands for a value that is not written at all. The expandable and binary cases
        // hold a perfectly good path, so it is the type alone that must get them refused.
        DWORD type;
    } cases[] = {
        {"Local AppData missing", HKEY_CURRENT_USER, "Local AppData", "", REG_NONE},
        {"Local AppData relative", HKEY_CURRENT_USER, "Local AppData", relative, REG_SZ},
        {"Local AppData expandable", HKEY_CURRENT_USER, "Local AppData", kLocalAppDataValue,
         REG_EXPAND_SZ},
        {"Local AppData leaves no room", HKEY_CURRENT_USER, "Local AppData", tooLong, REG_SZ},
        {"Common Programs relative", HKEY_LOCAL_MACHINE, "Common Programs",
         "ProgramData\\Start Menu\\Programs", REG_SZ},
        {"Common Programs binary", HKEY_LOCAL_MACHINE, "Common Programs", kCommonProgramsValue,
         REG_BINARY},
        {"Common Desktop missing", HKEY_LOCAL_MACHINE, "Common Desktop", "", REG_NONE},
        {"Common Desktop relative", HKEY_LOCAL_MACHINE, "Common Desktop", "Users\\Public\\Desktop",
         REG_SZ},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty simulation, not from FreshMachine, which would supply the other
        // twins' values. Program Files has to be set again: the VirtualStore base is made from it,
        // and without it the Local AppData cases would pass whatever their value.
        sim::Reset();
        sim::SetPlatform(ChosenPlatform());
        UseSystem(kWindows10);
        SetProgramFilesValue(kProgramFilesValue);
        // Only the value under test: where it would lead if taken as it is.
        std::string taken = c.data;
        // Registry strings are stored with their closing null, so it is added to the raw data by
        // hand.
        if (c.type != REG_NONE) {
            sim::SetRegValue(c.hive, kShellFoldersKey, c.value, c.type,
                             c.data + std::string(1, '\0'));
        }
        // Finds where the value would lead if it were believed: a relative path is resolved from
        // "C:\", made the current folder just below. The test for empty comes first, so that the
        // second character is read only where there is text.
        if (taken.empty() || taken[1] != ':') {
            taken = "C:\\" + (taken.empty() ? std::string("Vide") : taken);
        }
        sim::SetCurrentDirectory("C:\\");
        std::string below = taken + "\\";
        if (std::strcmp(c.value, "Local AppData") == 0) {
            below += "VirtualStore\\Program Files\\";
        }
        below += kAccented + kBeginner + "\\";
        if (std::strcmp(c.value, "Common Desktop") == 0) {
            // The desktop twin is a single file, the others are folders, so the bait differs. For
            // the value that leaves no room the folder's path would have 285 characters; no bait
            // is planted, and the comparison of the trees and the check of the calls do the work.
            sim::MakeFile(taken + "\\" + Catalogue[0].shortcutName + ".lnk");
        } else if (below.size() < MAX_PATH) {
            sim::MakeFile(below + "garder.txt");
        }
        const std::vector<std::string> before = sim::Tree("C:\\");
        EXPECT_EQ(RemoveTitle(0), 0);
        EXPECT_EQ(sim::Tree("C:\\"), before);
        for (const sim::Call &call : sim::Calls()) {
            // The Program Files step itself may still run, so file and directory calls are allowed
            // below that folder and nowhere else. Searching backwards from position 0 only tests
            // whether the path starts with it.
            bool fileCall = call.name.find("File") != std::string::npos ||
                            call.name.find("Directory") != std::string::npos;
            EXPECT_FALSE(fileCall && call.path.rfind("C:\\Program Files\\", 0) != 0)
                << call.name << " " << call.args;
        }
    }
}

// The twins exist where the system has them: the VirtualStore from NT 6.0 on, the all-users
// folders on the NT family; elsewhere the values, even when present, are not even read.
TEST_F(TwinStepsTest, TwinsOnlyWhereTheSystemHasThem) {
    struct {
        System system;
        bool store, common;
    } cases[] = {
        {kWindows98, false, false},
        {kWindowsXp, false, true},
        {kWindowsVista, true, true},
        {kWindows10, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.system.name);
        FreshMachine();
        UseSystem(c.system);
        InstallFirstTitle();
        SaveInStore(0);
        InstallForAllUsers();
        EXPECT_EQ(RemoveTitle(0), 16 + (c.store ? 5 : 0) + (c.common ? 4 : 0));
        EXPECT_EQ(sim::Exists(StoreFolder(0)), !c.store);
        EXPECT_EQ(sim::Exists(kStore + kAccented), !c.store);
        EXPECT_EQ(sim::Exists(kCommonPrograms + kAccented), !c.common);
        EXPECT_EQ(sim::Exists(CommonShortcut(0)), !c.common);
        EXPECT_TRUE(sim::Exists(kStoreBystander));
        EXPECT_TRUE(sim::Exists(kCommonBystander));
        EXPECT_TRUE(sim::Exists(kCommonDesktop));
        // Read as Unicode on the NT family, as ANSI on the 95 family.
        const std::vector<std::string> queried =
            sim::CallSequence({"RegQueryValueExA", "RegQueryValueExW"});
        auto read = [&](const char *value) {
            const std::string quoted = "\"" + std::string(value) + "\" ";
            return std::count(queried.begin(), queried.end(),
                              "RegQueryValueExA " + quoted + "260") +
                       std::count(queried.begin(), queried.end(),
                                  "RegQueryValueExW " + quoted + kWideValueRoom) >
                   0;
        };
        EXPECT_EQ(read("Local AppData"), c.store);
        EXPECT_EQ(read("Common Programs"), c.common);
        EXPECT_EQ(read("Common Desktop"), c.common);
    }
}

// Each twin right after the step it twins, its parent walk before the next step.
TEST_F(TwinStepsTest, EachTwinRunsRightAfterItsStep) {
    InstallFirstTitle();
    SaveInStore(0);
    InstallForAllUsers();
    RemoveTitle(0);
    const std::string roots[] = {InstallFolder(0), StoreFolder(0),
                                 kPrograms + kAccented + kBeginner + "\\", CommonGroup(0)};
    std::vector<std::string> steps;
    for (const sim::Call &call : sim::Calls()) {
        for (const std::string &root : roots) {
            // Only the search of a step's own root is noted; those of subfolders such as "Cours"
            // have longer paths and do not match.
            if (call.name == "FindFirstFileA" && call.path == root + "*.*") {
                steps.push_back("tree " + root);
            }
            // Cuts the last folder's name and its backslash, which leaves the publisher's folder
            // with its own backslash, the form in which RemoveDirectoryA is given it. The four
            // roots lie under four different bases, so no removal is noted twice.
            std::string publisher = root.substr(0, root.size() - kBeginner.size() - 1);
            if (call.name == "RemoveDirectoryA" && call.path == publisher) {
                steps.push_back("pruned " + publisher);
            }
        }
        // The shortcuts inside the groups end in ".lnk" as well, but have the publisher's folder
        // in their path, and that leaves them out. The test of the size comes first because
        // subtracting 4 from a shorter length would wrap around.
        if (call.name == "DeleteFileA" && call.path.size() > 4 &&
            call.path.compare(call.path.size() - 4, 4, ".lnk") == 0 &&
            call.path.find("Lu Var\xE9no\\") == std::string::npos) {
            steps.push_back("shortcut " + call.path);
        }
    }
    // Three pairs in order: program folder, menu group, desktop shortcut, each with the title's
    // own place first and its twin second. Both trees of a pair are pruned up to the publisher's
    // folder before the next tree is searched.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "tree " + InstallFolder(0),
                         "pruned " + kProgramFiles + kAccented,
                         "tree " + StoreFolder(0),
                         "pruned " + kStore + kAccented,
                         "tree " + kPrograms + kAccented + kBeginner + "\\",
                         "pruned " + kPrograms + kAccented,
                         "tree " + CommonGroup(0),
                         "pruned " + kCommonPrograms + kAccented,
                         "shortcut " + ShortcutPath(0),
                         "shortcut " + CommonShortcut(0),
                     }));
}

// The twins keep the steps' rules: a link among their folders stays with its target, a file
// that cannot go keeps its folders, and the box names the first of them.
TEST_F(TwinStepsTest, WhatStaysOfATwinIsNamed) {
    struct {
        const char *name;
        void (*plant)();
        StayReason reason;
        std::string path;
    } cases[] = {
        {"saved file in use",
         [] {
             SaveInStore(0);
             sim::RefuseDeletion(StoreFolder(0) + "progres.sav");
         },
         kInUse, StoreFolder(0) + "progres.sav"},
        {"copy that is a link",
         [] {
             sim::MakeDir(kStore + kAccented);
             sim::MakeLink(StoreFolder(0).substr(0, StoreFolder(0).size() - 1), kOutside);
         },
         kBehindLink, StoreFolder(0).substr(0, StoreFolder(0).size() - 1)},
        {"all-users shortcut in use", [] { sim::RefuseDeletion(CommonShortcut(0)); }, kInUse,
         CommonShortcut(0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        MakeOutside();
        InstallForAllUsers();
        c.plant();
        const std::vector<std::string> outside = sim::Tree(kOutside);
        WhatStayed stayed;
        RemoveTitle(0, nullptr, &stayed);
        EXPECT_EQ(stayed.reason, c.reason);
        EXPECT_EQ(std::string(stayed.path), c.path);
        EXPECT_EQ(sim::Tree(kOutside), outside);
    }
}

// A Local AppData of 218 characters leaves no room for the copy's folder (270 characters): it
// is named when the part of its path that fits is there, so that something of the title may be.
TEST_F(TwinStepsTest, ATwinWhosePathCannotBeBuiltIsNamedWhereSomethingMayBe) {
    const std::string local = kProfile + std::string(218 - kProfile.size(), 'l');
    const std::string store = local + "\\VirtualStore\\Program Files\\";
    for (bool publisherThere : {true, false}) {
        SCOPED_TRACE(publisherThere ? "publisher folder there" : "nothing there");
        FreshMachine();
        sim::SetRegString(HKEY_CURRENT_USER, kShellFoldersKey, "Local AppData", local);
        sim::MakeDir(publisherThere ? store + kAccented : store);
        WhatStayed stayed;
        RemoveTitle(0, nullptr, &stayed);
        EXPECT_EQ(stayed.reason, publisherThere ? kPathTooLong : kNothingStayed);
        if (publisherThere) {
            const std::string whole = store + kAccented + kBeginner + "\\";
            EXPECT_EQ(std::string(stayed.path),
                      whole.substr(0, 128) + "..." + whole.substr(whole.size() - 128));
        }
    }
}

// The parent walk of a twin looks its base up afresh and never climbs to or above it.
TEST_F(TwinStepsTest, TwinsParentWalkStopsBelowItsBaseLookedUpAfresh) {
    const std::string folder = kStore + kAccented + "Telechargement\\orbe1\\";
    struct {
        const char *name;
        std::string localAppData; // when the walk runs
        bool pruned;
    } cases[] = {
        {"same base", kLocalAppDataValue, true},
        {"base moved elsewhere", "C:\\Users\\Autre\\AppData\\Local", false},
        {"base moved above", "C:\\Users", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        sim::MakeDir(folder);
        sim::SetRegString(HKEY_CURRENT_USER, kShellFoldersKey, "Local AppData", c.localAppData);
        TestRemoval made;
        Removal &removal = made.removal;
        PruneEmptyParents(removal, folder.c_str(), kVirtualStoreBase, 0);
        EXPECT_EQ(removal.count, c.pruned ? 3 : 0);
        EXPECT_EQ(sim::Exists(kStore + kAccented), !c.pruned);
        EXPECT_TRUE(sim::Exists(kStore));
    }
}

} // namespace
