// What the engine meets where Windows answers otherwise than Wine: links opened as themselves,
// links to files shown as links, volumes without short names, read-only folders, and removals
// that wait for another process or happen at once. Each case chooses its platform.
#include "purger_test.h"

#include "purger/folder_holds.h"

#include <algorithm>
#include <cstring>

namespace {

using sim::Platform;
using sim::Widen;

class WindowsAnswersTest : public PurgerTest {
  protected:
    // A fresh machine under the platform, with title 0 installed, the outside world and a file
    // there named like one of the title's.
    void Machine(Platform platform) {
        FreshMachine();
        sim::SetPlatform(platform);
        MakeOutside();
        sim::MakeFile(kOutside + "orbe.exe");
        InstallFirstTitle();
        outsideBefore = sim::Tree(kOutside);
    }
    void ExpectOutsideIntact() { EXPECT_EQ(sim::Tree(kOutside), outsideBefore); }
    std::vector<std::string> outsideBefore;
    static bool OnWindows() { return sim::CurrentPlatform() == Platform::kWindows; }
};

// Opened as itself, a link shows its own attributes through the handle, and Windows opens it so:
// there the hold refuses it even when the name's own attributes cannot be read afterwards.
// Under Wine the open reaches the target, and only the name's attributes tell.
TEST_F(WindowsAnswersTest, AnOwnFolderThatIsALinkIsRefusedByWhatItsHoldShows) {
    const std::string link = InstallFolder(0).substr(0, InstallFolder(0).size() - 1);
    for (Platform platform : {Platform::kWine, Platform::kWindows}) {
        SCOPED_TRACE(sim::PlatformName(platform));
        FreshMachine();
        sim::SetPlatform(platform);
        sim::MakeFile(kOutside + "orbe.exe");
        sim::MakeLink(link, kOutside);
        char path[MAX_PATH];
        std::strcpy(path, InstallFolder(0).c_str());
        HANDLE hold;
        sim::ClearCalls();
        EXPECT_EQ(HoldFolder(path, lstrlenA(path), &hold), kLinkInPlace);
        EXPECT_EQ(hold, INVALID_HANDLE_VALUE);
        EXPECT_EQ(sim::PathsGivenTo("GetFileAttributesA").size(), OnWindows() ? 0u : 1u);

        // The name's attributes hidden: only the handle can tell, and only on Windows.
        sim::FailCall("GetFileAttributesA", link, ERROR_ACCESS_DENIED);
        HoldResult result = HoldFolder(path, lstrlenA(path), &hold);
        if (OnWindows()) {
            EXPECT_EQ(result, kLinkInPlace);
            EXPECT_EQ(RemoveTitle(0), 0);
            EXPECT_TRUE(sim::Exists(kOutside + "orbe.exe"));
        }
        ReleaseFolder(hold);
    }
}

// Windows shows a link to a file as a link, with its tag: the engine leaves it, and its target.
// (Under Wine it shows as the file itself, and nothing the engine may call tells them apart.)
TEST_F(WindowsAnswersTest, AFileLinkInATreeIsLeftWithItsTarget) {
    Machine(Platform::kWindows);
    const std::string link = InstallFolder(0) + "Cours\\lien.exe";
    sim::MakeFileLinkSeenAsFile(Widen(link), Widen(kOutside + "orbe.exe"));
    // Everything but Cours and the folders above it.
    EXPECT_EQ(RemoveTitle(0), 16 - 3);
    EXPECT_EQ(sim::LinkTarget(Widen(link)), Widen(kOutside + "orbe.exe"));
    ExpectOutsideIntact();
    std::vector<std::string> deleted = sim::PathsGivenTo("DeleteFileA");
    EXPECT_EQ(std::find(deleted.begin(), deleted.end(), link), deleted.end());
}

// On a volume that makes no short names, an entry whose listed name cannot be used as a path
// has no other name: it stays, and so does its folder; where the volume makes them, the short
// name reaches it.
TEST_F(WindowsAnswersTest, WithoutShortNamesAnEntryWhoseNameCannotBeUsedStays) {
    const std::string dotted = InstallFolder(0) + "lisez.";
    for (bool shortNames : {true, false}) {
        SCOPED_TRACE(shortNames ? "short names made" : "no short names");
        FreshMachine();
        sim::SetPlatform(Platform::kWindows);
        sim::SetShortNameCreation(u'C', shortNames);
        InstallFirstTitle();
        sim::MakeFile(Widen(InstallFolder(0)) + u"lisez.");
        EXPECT_EQ(sim::ShortName(Widen(dotted)), shortNames ? u"LISEZ~1" : u"");
        EXPECT_EQ(RemoveTitle(0), shortNames ? 17 : 16 - 2);
        EXPECT_EQ(sim::Exists(Widen(dotted)), !shortNames);
        // Nothing reached for the entry through a rewritten name: "lisez" is not "lisez.".
        for (const std::string &path : sim::PathsGivenTo("DeleteFileA")) {
            EXPECT_NE(path, InstallFolder(0) + "lisez");
        }
    }
}

// Windows keeps a folder's read-only bit and refuses to remove the folder while it is set: the
// second try, after clearing it, takes an empty one; one that stays gets its bit back. Wine
// removes either kind at once.
TEST_F(WindowsAnswersTest, AReadOnlyFolderGoesOnTheSecondTryOrKeepsItsBit) {
    const DWORD readOnly = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
    for (Platform platform : {Platform::kWine, Platform::kWindows}) {
        SCOPED_TRACE(sim::PlatformName(platform));
        Machine(platform);
        const std::string lessons = InstallFolder(0) + "Cours\\";
        const std::string kept = InstallFolder(0) + "Garde\\";
        sim::SetAttributes(lessons, readOnly);
        sim::MakeFile(kept + "ouvert.txt");
        sim::RefuseDeletion(kept + "ouvert.txt");
        sim::SetAttributes(kept, readOnly);
        // All but the refused file, its folder, the install folder and the publisher folder.
        EXPECT_EQ(RemoveTitle(0), 16 - 2);
        EXPECT_FALSE(sim::Exists(lessons));
        EXPECT_EQ(sim::Attributes(kept), readOnly);
        std::vector<std::string> cleared = sim::PathsGivenTo("SetFileAttributesA");
        EXPECT_EQ(std::count(cleared.begin(), cleared.end(), lessons), OnWindows() ? 1 : 0);
    }
}

// A file another process holds open, sharing deletion: Windows reports it deleted and keeps it,
// pending, until that process lets go; it is not counted and its folder stays. With POSIX-style
// deletion it is gone at once, and counted.
TEST_F(WindowsAnswersTest, AHeldFileWaitsForItsHolderOrGoesAtOnce) {
    const std::string held = InstallFolder(0) + "orbe.hlp";
    for (bool posix : {false, true}) {
        SCOPED_TRACE(posix ? "POSIX-style" : "pending");
        Machine(Platform::kWindows);
        sim::UsePosixDeletion(posix);
        sim::ReportRemovalWithoutRemoving(held);
        EXPECT_EQ(RemoveTitle(0), posix ? 16 : 16 - 3);
        EXPECT_EQ(sim::Exists(held), !posix);
        EXPECT_EQ(sim::DeletionPending(Widen(held)), !posix);
        EXPECT_EQ(GetFileAttributesA(held.c_str()), INVALID_FILE_ATTRIBUTES);
        // Once it is gone, so is its folder.
        EXPECT_EQ(GetLastError(),
                  static_cast<DWORD>(posix ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED));
    }
}

} // namespace
