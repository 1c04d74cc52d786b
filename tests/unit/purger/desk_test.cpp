// The person at the desk: the per-user steps act in the desktop user's hive and profile, whoever
// runs the remover; and a user's base serves only from inside that user's profile, through
// plain folders held from the profile down, by a name that reaches exactly that folder.
#include "purger/base_folders.h"
#include "purger/desk.h"
#include "purger/what_stayed.h"

#include "purger_test.h"

#include <functional>

namespace {

// The administrator whose password was typed at the elevation prompt.
const char kAdministrator[] = "S-1-5-21-7-8-9-500";
const char kAdminProfileValue[] = "C:\\Users\\Admin";
const std::string kAdminPrograms = "C:\\Users\\Admin\\Menu D\xE9marrer\\Programmes\\";
const std::string kAdminDesktop = "C:\\Users\\Admin\\Bureau\\";
const std::string kDeskHive = std::string(sim::kUserAccount) + "\\";

const char kLocalAppDataValue[] = "C:\\Users\\Lea\\AppData\\Local";
const std::string kStore = std::string(kLocalAppDataValue) + "\\VirtualStore\\Program Files\\";

class DeskTest : public PurgerTest {
  protected:
    static void NoWait(void *, DWORD, int) {}

    static WhatStayed Remove(int title, int *count = nullptr) {
        WhatStayed stayed;
        int removed = RemoveTitle(title, NoWait, &stayed);
        if (count != nullptr) {
            *count = removed;
        }
        return stayed;
    }

    // Windows 10, where the VirtualStore copy is removed too.
    static void UseWindows10() {
        OSVERSIONINFOEXA record = {};
        record.dwOSVersionInfoSize = sizeof record;
        record.dwMajorVersion = 10;
        record.dwBuildNumber = 19045;
        record.dwPlatformId = VER_PLATFORM_WIN32_NT;
        sim::SetVersion(record, true);
    }

    static std::string Group(const std::string &programs) {
        return programs + kAccented + kBeginner + "\\";
    }
    static std::string Shortcut(const std::string &desktop) {
        return desktop + Catalogue[0].shortcutName + ".lnk";
    }

    // Lea is at the desk; the remover runs as the administrator, whose own hive and profile
    // hold a copy of Lea's per-user pieces of title 0.
    static void RunAsAdministrator() {
        sim::RunProgramAs(kAdministrator);
        SetProfileValue(kAdministrator, u"C:\\Users\\Admin");
        sim::SetRegString(HKEY_CURRENT_USER, kShellFoldersKey, "Programs",
                          kAdminPrograms.substr(0, kAdminPrograms.size() - 1));
        sim::SetRegString(HKEY_CURRENT_USER, kShellFoldersKey, "Desktop",
                          kAdminDesktop.substr(0, kAdminDesktop.size() - 1));
        sim::MakeFile(Group(kAdminPrograms) + "Orbe.lnk");
        sim::MakeFile(Shortcut(kAdminDesktop));
        sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey + "LuVareno1");
    }

    // Lea's pieces in her own hive, which the fixture laid out as the program's current one.
    static void LoadDeskUsersHive() {
        sim::LoadUserHive(sim::kUserAccount);
        const std::string shellFolders = kDeskHive + kShellFoldersKey;
        sim::SetRegString(HKEY_USERS, shellFolders, "Programs", kProgramsValue);
        sim::SetRegString(HKEY_USERS, shellFolders, "Desktop", kDesktopValue);
        sim::SetRegString(HKEY_USERS, shellFolders, "Local AppData", kLocalAppDataValue);
        sim::CreateRegKey(HKEY_USERS, kDeskHive + kPublisherKey + "LuVareno1");
    }
};

TEST_F(DeskTest, PerUserStepsActForTheDesktopsUserAndLeaveTheAdministratorsOwn) {
    UseWindows10();
    InstallFirstTitle();
    sim::MakeFile(kStore + kAccented + kBeginner + "\\progres.sav");
    RunAsAdministrator();
    LoadDeskUsersHive();
    int count;
    WhatStayed stayed = Remove(0, &count);
    // Lea's group, shortcut, keys and VirtualStore copy went with the machine's folder.
    EXPECT_FALSE(sim::Exists(Group(kPrograms)));
    EXPECT_FALSE(sim::Exists(ShortcutPath(0)));
    EXPECT_FALSE(sim::RegKeyExists(HKEY_USERS, kDeskHive + kPublisherKey + "LuVareno1"));
    EXPECT_FALSE(sim::RegKeyExists(HKEY_USERS, kDeskHive + "Software\\Lu Vareno"));
    EXPECT_FALSE(sim::Exists(kStore + kAccented));
    EXPECT_FALSE(sim::Exists(InstallFolder(0)));
    EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + "LuVareno1"));
    // The administrator's own copies are his, not Lea's.
    EXPECT_TRUE(sim::Exists(Group(kAdminPrograms) + "Orbe.lnk"));
    EXPECT_TRUE(sim::Exists(Shortcut(kAdminDesktop)));
    EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, kPublisherKey + "LuVareno1"));
    // Six in the install tree, the folder and its publisher's; two shortcuts, the group and its
    // publisher's; the shortcut; three keys; the saved file, its folder and its publisher's.
    EXPECT_EQ(count, 19);
    EXPECT_EQ(stayed.reason, kNothingStayed);
}

TEST_F(DeskTest, ADesktopUserOutOfReachLeavesTheProgramsOwnPlacesAndIsNamed) {
    struct {
        const char *name;
        std::function<void()> plant;
        std::string named; // "" when nothing is said
    } cases[] = {
        {"shell's process refused",
         [] { sim::SetShell(sim::kUserAccount, sim::ShellAccess::kProcessRefused); }, "HKEY_USERS"},
        {"shell's token refused",
         [] { sim::SetShell(sim::kUserAccount, sim::ShellAccess::kTokenRefused); }, "HKEY_USERS"},
        {"desk user's hive not loaded", [] { sim::SetShell("S-1-5-21-4-5-6-1001"); },
         "HKEY_USERS\\S-1-5-21-4-5-6-1001"},
        // Nobody else is known to be there.
        {"no shell", [] { sim::SetShell("", sim::ShellAccess::kNoShell); }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        RunAsAdministrator();
        c.plant();
        WhatStayed stayed = Remove(0);
        // As before: the program's own account's places.
        EXPECT_FALSE(sim::Exists(Group(kAdminPrograms)));
        EXPECT_FALSE(sim::Exists(Shortcut(kAdminDesktop)));
        EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, kPublisherKey + "LuVareno1"));
        EXPECT_EQ(stayed.reason, c.named.empty() ? kNothingStayed : kUserNotReached);
        EXPECT_EQ(std::string(stayed.path), c.named);
    }
}

TEST_F(DeskTest, TheDesksAccountIsReadWhollyFromWithinTheTokensAnswer) {
    // Each handle the desk opened is closed, its hive included (the clean-machine check).
    RunAsAdministrator();
    LoadDeskUsersHive();
    Desk desk;
    FindDesk(desk);
    EXPECT_EQ(desk.hive == HKEY_CURRENT_USER, false);
    EXPECT_EQ(std::string(desk.account), sim::kUserAccount);
    EXPECT_EQ(std::string(desk.hiveName), "HKEY_USERS\\" + kDeskHive);
    LeaveDesk(desk);
    char account[kAccountLength];
    EXPECT_TRUE(ReadAccount(GetCurrentProcess(), account));
    EXPECT_EQ(std::string(account), kAdministrator);
    // The 95 family has no accounts: the program's own hive, nothing asked.
    UseWindows95Family();
    sim::ClearCalls();
    FindDesk(desk);
    EXPECT_EQ(desk.hive, HKEY_CURRENT_USER);
    EXPECT_EQ(std::string(desk.account), "");
    EXPECT_EQ(sim::CountCalls("OpenProcess") + sim::CountCalls("GetProcAddress"), 0);
    LeaveDesk(desk);
}

TEST_F(DeskTest, AUserBaseServesOnlyFromInsideTheProfileThroughPlainFolders) {
    const std::string outside = "D:\\Menus\\Programmes";
    const std::string climbing = "C:\\Users\\Lea\\..\\Admin\\Menu D\xE9marrer\\Programmes";
    const std::string linked = kOutside + "Programmes\\";
    struct {
        const char *name;
        std::function<void()> plant;
        std::string group; // the title's group where the base leads
        bool goes;
        StayReason reason;
        std::string named;
    } cases[] = {
        {"inside the profile", [] {}, Group(kPrograms), true, kNothingStayed, ""},
        {"outside the profile", [&] { SetProgramsValue(outside); }, Group(outside + "\\"), false,
         kNoBase, outside},
        {"climbing out of it", [&] { SetProgramsValue(climbing); }, Group(kAdminPrograms), false,
         kNoBase, climbing},
        {"no profile known",
         [] {
             sim::SetRegValue(HKEY_LOCAL_MACHINE, std::string(kProfileListKey) + sim::kUserAccount,
                              "ProfileImagePath", REG_DWORD, std::string(4, '\0'));
         },
         Group(kPrograms), false, kNoBase, kProgramsValue},
        {"a folder of the profile a link",
         [&] {
             MakeOutside();
             sim::MakeDir(linked);
             sim::RemoveEntry(sim::Widen(kProfile + "Menu D\xE9marrer\\Programmes\\" + kAccented +
                                         kBeginner + "\\Orbe.lnk"));
             sim::RemoveEntry(sim::Widen(kProfile + "Menu D\xE9marrer\\Programmes\\" + kAccented +
                                         kBeginner + "\\Lisez-moi.lnk"));
             sim::RenameEntry(sim::Widen(kProfile + "Menu D\xE9marrer"),
                              sim::Widen(kProfile + "Ancien"));
             sim::MakeLink(kProfile + "Menu D\xE9marrer", kOutside);
         },
         Group(linked), false, kBehindLink, kProfile + "Menu D\xE9marrer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        InstallFirstTitle();
        c.plant();
        sim::MakeFile(c.group + "Orbe.lnk");
        WhatStayed stayed = Remove(0);
        EXPECT_EQ(sim::Exists(c.group + "Orbe.lnk"), !c.goes);
        EXPECT_EQ(stayed.reason, c.reason);
        EXPECT_EQ(std::string(stayed.path), c.named);
    }
}

TEST_F(DeskTest, ARedirectedFolderIsHeldFromItsShareDown) {
    SetProgramsValue("\\\\serveur\\profils\\lea\\Programmes");
    Desk desk;
    FindDesk(desk);
    Base found;
    EXPECT_EQ(GetBaseFolder(desk, kProgramsBase, found), 33);
    EXPECT_EQ(std::string(found.path), "\\\\serveur\\profils\\lea\\Programmes\\");
    EXPECT_EQ(found.heldFrom, 17); // the backslash that ends \\serveur\profils
    // A network path needs a share.
    SetProgramsValue("\\\\serveur");
    EXPECT_EQ(GetBaseFolder(desk, kProgramsBase, found), 0);
    LeaveDesk(desk);
}

TEST_F(DeskTest, ALinkAboveTheVirtualStoreBaseKeepsWhatItLeadsTo) {
    UseWindows10();
    sim::SetRegString(HKEY_CURRENT_USER, kShellFoldersKey, "Local AppData", kLocalAppDataValue);
    InstallFirstTitle();
    // The user's VirtualStore\Program Files leads to the machine's Program Files.
    const std::string store = std::string(kLocalAppDataValue) + "\\VirtualStore\\Program Files";
    sim::MakeDir(std::string(kLocalAppDataValue) + "\\VirtualStore\\");
    sim::MakeLink(store, kProgramFiles + "Other");
    sim::MakeFile(kProgramFiles + "Other\\" + kAccented + kBeginner + "\\cours.dat");
    WhatStayed stayed = Remove(0);
    EXPECT_TRUE(sim::Exists(kProgramFiles + "Other\\" + kAccented + kBeginner + "\\cours.dat"));
    EXPECT_EQ(stayed.reason, kBehindLink);
    EXPECT_EQ(std::string(stayed.path), store);
}

TEST_F(DeskTest, AProfileNameOutsideTheCodePageIsReachedByItsShortNameOrNotAtAll) {
    const std::u16string profile = u"C:\\Users\\\u0141\u00F3d\u017A";
    const std::u16string programs = profile + u"\\Programmes";
    // Where the ANSI calls would take the rendered name: another user's profile.
    const std::string decoy = "C:\\Users\\L\xF3"
                              "dz\\Programmes\\";
    for (bool shortNames : {true, false}) {
        SCOPED_TRACE(shortNames ? "short names" : "no short names");
        FreshMachine();
        sim::SetPlatform(sim::Platform::kWindows);
        sim::SetShortNameCreation(u'C', shortNames);
        SetProfileValue(sim::kUserAccount, profile);
        sim::SetRegStringW(HKEY_CURRENT_USER, kShellFoldersKey, "Programs", programs);
        sim::SetRegStringW(HKEY_CURRENT_USER, kShellFoldersKey, "Desktop", profile + u"\\Bureau");
        const std::u16string group = programs + u"\\" + sim::Widen(kAccented + kBeginner);
        sim::MakeFile(group + u"\\Orbe.lnk");
        sim::MakeDir(profile + u"\\Bureau");
        sim::MakeFile(decoy + kAccented + kBeginner + "\\Orbe.lnk");
        WhatStayed stayed = Remove(0);
        EXPECT_TRUE(sim::Exists(decoy + kAccented + kBeginner + "\\Orbe.lnk"));
        EXPECT_EQ(sim::Exists(group + u"\\Orbe.lnk"), !shortNames);
        EXPECT_EQ(stayed.reason, shortNames ? kNothingStayed : kNoBase) << stayed.path;
    }
}

TEST_F(DeskTest, TheAllUsersFoldersFallBackToTheirExpandedUncachedValues) {
    const char kUserShellFoldersKey[] =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\User Shell Folders";
    sim::SetRegStringW(HKEY_LOCAL_MACHINE, kUserShellFoldersKey, "Common Programs",
                       u"%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs", REG_EXPAND_SZ);
    const std::string group = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" +
                              kAccented + kBeginner + "\\";
    sim::MakeFile(group + "Orbe.lnk");
    Desk desk;
    FindDesk(desk);
    Base found;
    EXPECT_EQ(GetBaseFolder(desk, kCommonProgramsBase, found), 53);
    LeaveDesk(desk);
    EXPECT_EQ(RemoveTitle(0), 3);
    EXPECT_FALSE(sim::Exists(group));
}

} // namespace
