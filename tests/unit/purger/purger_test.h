// The remover's test machine: the catalogue loaded, the three base folders in the registry,
// and the pieces a title installs.
#pragma once

#include "purger/base_folders.h"
#include "purger/catalogue.h"
#include "purger/desk.h"
#include "purger/engine.h"
#include "purger/removal.h"

#include "sim_test.h"

#include <cstdlib>
#include <string>
#include <vector>

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kShellFoldersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders";

// The room a wide read offers, as the call log shows it: MAX_PATH of the build's wide characters.
const std::string kWideValueRoom = std::to_string(MAX_PATH * sizeof(WCHAR));

const char kProfileListKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";

// The base folders as the registry gives them (no trailing backslash) and as paths; the user's
// lie in the user's profile folder, as the NT family has them.
const char kProgramFilesValue[] = "C:\\Program Files";
const char kProfileValue[] = "C:\\Users\\Lea";
const char kProgramsValue[] = "C:\\Users\\Lea\\Menu D\xE9marrer\\Programmes";
const char kDesktopValue[] = "C:\\Users\\Lea\\Bureau";
const std::string kProfile = std::string(kProfileValue) + "\\";
const std::string kProgramFiles = std::string(kProgramFilesValue) + "\\";
const std::string kPrograms = std::string(kProgramsValue) + "\\";
const std::string kDesktop = std::string(kDesktopValue) + "\\";

const std::string kAccented = "Lu Var\xE9no\\";
// Title 0's name, which is also its folder and its group.
const std::string kBeginner = std::string("Orbe D\xE9") + "butant";
const std::string kUnaccented = "Lu Vareno\\";
const std::string kPublisherKey = "Software\\Lu Vareno\\";
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Something that belongs to no title and must survive every removal.
const std::string kBystander = "C:\\Program Files\\Other\\keep.txt";

// Another drive's folder, where the links that tests plant in a title lead.
const std::string kOutside = "D:\\Donnees\\";

// The platform whose answers the suite runs under: Wine's unless SIM_PLATFORM says "windows"
// (the test command runs the suite once under each).
inline sim::Platform ChosenPlatform() {
    const char *chosen = std::getenv("SIM_PLATFORM");
    return chosen != nullptr && std::string(chosen) == "windows" ? sim::Platform::kWindows
                                                                 : sim::Platform::kWine;
}

// A removal as the engine starts one, for the desktop's user, counting from 0.
struct TestRemoval {
    Desk desk;
    Removal removal;
    TestRemoval() : removal{0, nullptr, nullptr, nullptr, &desk} { FindDesk(desk); }
    ~TestRemoval() { LeaveDesk(desk); }
    TestRemoval(const TestRemoval &) = delete;
    TestRemoval &operator=(const TestRemoval &) = delete;
};

// The base as a step of a removal would find it now, in a MAX_PATH buffer ("" when there is
// none); its length.
inline int LookUpBase(BaseFolder base, char *buffer) {
    TestRemoval made;
    Base found;
    int length = GetBaseFolder(made.desk, base, found);
    int i = 0;
    for (; length != 0 && found.path[i] != '\0'; ++i) {
        buffer[i] = found.path[i];
    }
    buffer[i] = '\0';
    return length;
}

class PurgerTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        sim::SetPlatform(ChosenPlatform());
        LoadCatalogue();
        SetProfileValue(sim::kUserAccount, u"%SystemDrive%\\Users\\Lea");
        SetProgramFilesValue(kProgramFilesValue);
        SetProgramsValue(kProgramsValue);
        SetDesktopValue(kDesktopValue);
        sim::MakeDir(kPrograms);
        sim::MakeDir(kDesktop);
        sim::MakeFile(kBystander);
    }

    // For the cases of a table: the machine as SetUp leaves it.
    void FreshMachine() { PurgerTest::SetUp(); }

    // What lies outside every title, where a wrong removal would land: a file at the drive
    // root and one in the Windows folder, and in kOutside a file, a subfolder with a file and
    // an empty folder.
    static void MakeOutside() {
        sim::MakeFile("C:\\precieux.txt", FILE_ATTRIBUTE_ARCHIVE, "racine");
        sim::MakeFile("C:\\Windows\\win.ini", FILE_ATTRIBUTE_ARCHIVE, "[windows]");
        sim::MakeFile(kOutside + "precieux.txt", FILE_ATTRIBUTE_ARCHIVE, "donnees");
        sim::MakeFile(kOutside + "Sous\\aussi.txt");
        sim::MakeDir(kOutside + "Vide");
    }

    // The account's profile folder, as the list that only administrators write gives it.
    static void SetProfileValue(const std::string &account, const std::u16string &text) {
        sim::SetRegStringW(HKEY_LOCAL_MACHINE, std::string(kProfileListKey) + account,
                           "ProfileImagePath", text, REG_EXPAND_SZ);
    }
    static void SetProgramFilesValue(const std::string &text) {
        sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", text);
    }
    static void SetProgramsValue(const std::string &text) {
        sim::SetRegString(HKEY_CURRENT_USER, kShellFoldersKey, "Programs", text);
    }
    static void SetDesktopValue(const std::string &text) {
        sim::SetRegString(HKEY_CURRENT_USER, kShellFoldersKey, "Desktop", text);
    }

    // Title 0 as it installs itself: three files and a subfolder with two files, a group of two
    // shortcuts, the desktop shortcut and both keys.
    static void InstallFirstTitle() {
        const std::string folder = InstallFolder(0);
        for (const char *name :
             {"orbe.exe", "orbe.hlp", "lisezmoi.txt", "Cours\\lecon1.dat", "Cours\\lecon2.dat"}) {
            sim::MakeFile(folder + name);
        }
        const std::string group = kPrograms + kAccented + Catalogue[0].menuGroup + "\\";
        sim::MakeFile(group + "Orbe.lnk");
        sim::MakeFile(group + "Lisez-moi.lnk");
        sim::MakeFile(ShortcutPath(0));
        InstallKeys(0);
    }

    static std::string InstallFolder(int title, const std::string &publisher = kAccented) {
        return kProgramFiles + publisher + Catalogue[title].installFolder + "\\";
    }
    static std::string ShortcutPath(int title) {
        return kDesktop + Catalogue[title].shortcutName + ".lnk";
    }
    static void InstallKeys(int title) {
        sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey + Catalogue[title].registryKey);
        sim::CreateRegKey(HKEY_LOCAL_MACHINE, kUninstallKey + Catalogue[title].registryKey);
    }

    // Windows 98: no links, no folder handles, no registry links.
    static void UseWindows95Family() {
        OSVERSIONINFOEXA record = {};
        record.dwOSVersionInfoSize = sizeof record;
        record.dwMajorVersion = 4;
        record.dwMinorVersion = 10;
        record.dwBuildNumber = 0x040A08AE;
        record.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
        sim::SetVersion(record, false);
    }

    // The pauses taken so far, all of which must be of 100 ms.
    static int Pauses() {
        for (size_t i = 0; i < sim::Sleeps().size(); ++i) {
            EXPECT_EQ(sim::Sleeps()[i], 100u) << "pause " << i + 1;
        }
        return static_cast<int>(sim::Sleeps().size());
    }

    // The folder searches made so far (not the look-ups of single entries).
    static std::vector<std::string> Searches() {
        std::vector<std::string> searches;
        for (const std::string &path : sim::PathsGivenTo("FindFirstFileA")) {
            if (path.size() > 3 && path.compare(path.size() - 3, 3, "*.*") == 0) {
                searches.push_back(path);
            }
        }
        return searches;
    }
};
