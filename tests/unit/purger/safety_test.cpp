// What the engine must never do: follow or delete a link, act through a path that would not
// fit, or delete through a base that failed.
#include "purger/walks.h"

#include "purger_test.h"

#include <cstring>

namespace {

class SafetyTest : public PurgerTest {
  protected:
    // The folders and files elsewhere that a link points at all survive.
    void ExpectOutsideIntact() {
        EXPECT_EQ(
            sim::Tree(kOutside),
            (std::vector<std::string>{kOutside, kOutside + "Sous\\", kOutside + "Sous\\aussi.txt",
                                      kOutside + "Vide\\", kOutside + "precieux.txt"}));
    }
    // No call was handed a path below the link.
    void ExpectNothingThrough(const std::string &link) {
        for (const sim::Call &call : sim::Calls()) {
            EXPECT_NE(call.path.compare(0, link.size() + 1, link + "\\"), 0)
                << call.name << call.args;
            EXPECT_NE(call.second.compare(0, link.size() + 1, link + "\\"), 0) << call.name;
        }
    }
};

TEST_F(SafetyTest, LinkInsideATreeIsLeftWithItsTargetAndKeepsItsFolders) {
    struct {
        const char *name;
        std::string link, target;
        int count; // the tree's files, the folders that could go, group, shortcut, three keys
    } cases[] = {
        {"to a folder", InstallFolder(0) + "Jonction", kOutside, 5 + 1 + 4 + 1 + 3},
        {"to an empty folder", InstallFolder(0) + "Cours\\Lien", kOutside + "Vide", 5 + 4 + 1 + 3},
        {"to a file", InstallFolder(0) + "lien.txt", kOutside + "precieux.txt", 5 + 1 + 4 + 1 + 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        MakeOutside();
        InstallFirstTitle();
        sim::MakeLink(c.link, c.target);
        EXPECT_EQ(RemoveTitle(0), c.count);
        EXPECT_NE(sim::Attributes(c.link) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
        EXPECT_TRUE(sim::Exists(InstallFolder(0)));
        EXPECT_TRUE(sim::Exists(kProgramFiles + kAccented));
        ExpectOutsideIntact();
        ExpectNothingThrough(c.link);
        for (const std::string &path : sim::PathsGivenTo("RemoveDirectoryA")) {
            EXPECT_NE(path, c.link + "\\");
        }
        for (const std::string &path : sim::PathsGivenTo("DeleteFileA")) {
            EXPECT_NE(path, c.link);
        }
    }
}

TEST_F(SafetyTest, LinkedStartFolderOrPublisherFolderSkipsItsWholeStep) {
    struct {
        const char *name;
        std::string link;
    } cases[] = {
        {"install folder", InstallFolder(0).substr(0, InstallFolder(0).size() - 1)},
        {"publisher folder", kProgramFiles + "Lu Var\xE9no"},
        {"download parent", kProgramFiles + "Lu Vareno\\Telechargement"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        MakeOutside();
        sim::MakeFile(kOutside + "orbe1\\demo.exe");
        sim::MakeFile(kOutside + kBeginner + "\\orbe.exe");
        sim::MakeFile(kOutside + "Telechargement\\orbe1\\demo.exe");
        sim::MakeLink(c.link, kOutside);
        RemoveTitle(0);
        RemoveTitle(1);
        EXPECT_TRUE(sim::Exists(c.link));
        EXPECT_TRUE(sim::Exists(kOutside + "orbe1\\demo.exe"));
        EXPECT_TRUE(sim::Exists(kOutside + kBeginner + "\\orbe.exe"));
        EXPECT_TRUE(sim::Exists(kOutside + "Telechargement\\orbe1\\demo.exe"));
        ExpectNothingThrough(c.link);
        for (const std::string &path : sim::PathsGivenTo("RemoveDirectoryA")) {
            EXPECT_NE(path, c.link + "\\");
        }
    }
}

TEST_F(SafetyTest, ParentWalkRemovesNothingAtOrBelowALinkedParent) {
    MakeOutside();
    sim::MakeDir(kOutside + "Vide\\Orbe");
    const std::string link = kPrograms + "Lu Var\xE9no";
    sim::MakeLink(link, kOutside + "Vide");
    TestRemoval made;
    Removal &removal = made.removal;
    PruneEmptyParents(removal, (link + "\\Orbe\\").c_str(), kProgramsBase, 0);
    EXPECT_EQ(removal.count, 0);
    EXPECT_TRUE(sim::Exists(link));
    EXPECT_TRUE(sim::Exists(kOutside + "Vide\\Orbe"));
    EXPECT_EQ(sim::CountCalls("RemoveDirectoryA"), 0);
    ExpectNothingThrough(link);
    EXPECT_EQ(Pauses(), 2) << "each level still costs its pause";
}

TEST_F(SafetyTest, DesktopShortcutThatIsALinkStays) {
    MakeOutside();
    sim::MakeLink(ShortcutPath(0), kOutside + "precieux.txt");
    EXPECT_EQ(RemoveTitle(0), 0);
    EXPECT_TRUE(sim::Exists(ShortcutPath(0)));
    EXPECT_EQ(sim::CountCalls("DeleteFileA"), 0);
    ExpectOutsideIntact();
}

// A base of the given length, a real folder whose name pads it out; a user's in the profile.
std::string BaseOfLength(int length) {
    return "C:\\" + std::string(static_cast<size_t>(length - 4), 'B') + "\\";
}
std::string ProfileBaseOfLength(int length) {
    return kProfile + std::string(static_cast<size_t>(length) - kProfile.size() - 1, 'B') + "\\";
}

TEST_F(SafetyTest, EntryWhosePathWouldNotFitIsLeftUncounted) {
    // In a folder path of 100 characters: a name of 159 makes a path of 259.
    const std::string root = BaseOfLength(100);
    ASSERT_EQ(root.size(), 100u);
    struct {
        const char *name;
        std::string entry;
        bool folder;
        bool removed;
    } cases[] = {
        {"file of 259", std::string(159, 'f'), false, true},
        {"file of 260", std::string(160, 'f'), false, false},
        {"folder whose pattern fits", std::string(155, 'd'), true, true},
        {"folder whose pattern does not fit", std::string(156, 'd'), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        const std::string path = root + c.entry;
        if (c.folder) {
            sim::MakeDir(path);
        } else {
            sim::MakeFile(path);
        }
        char buffer[MAX_PATH + 16];
        std::memset(buffer, '#', sizeof buffer);
        std::memcpy(buffer, root.c_str(), root.size() + 1);
        TestRemoval made;
        Removal &removal = made.removal;
        DeleteTree(removal, buffer, static_cast<int>(root.size()));
        EXPECT_EQ(removal.count, c.removed ? 1 : 0);
        EXPECT_EQ(sim::Exists(path), !c.removed);
        EXPECT_EQ(std::string(buffer + MAX_PATH, 16), std::string(16, '#'))
            << "nothing written past the buffer";
        EXPECT_EQ(Pauses(), c.folder && c.removed ? 1 : 0);
        for (const std::string &given : sim::PathsGivenTo("DeleteFileA")) {
            EXPECT_EQ(given, path) << "no shortened path";
        }
    }
}

TEST_F(SafetyTest, StepWhosePathWouldNotFitIsSkipped) {
    // <base>, the publisher's folder, the install folder and a backslash: base + 24 characters.
    struct {
        int baseLength;
        bool runs;
    } cases[] = {{235, true}, {236, false}, {259, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.baseLength);
        FreshMachine();
        const std::string base = BaseOfLength(c.baseLength);
        SetProgramFilesValue(base);
        SetProgramsValue(base);
        const std::string folder = base + kAccented + kBeginner + "\\";
        ASSERT_EQ(folder.size(), static_cast<size_t>(c.baseLength + 24));
        sim::MakeDir(folder);
        RemoveTitle(0);
        EXPECT_EQ(sim::Exists(folder), !c.runs);
        if (!c.runs) {
            EXPECT_EQ(sim::CountCalls("FindFirstFileA"), 0);
            EXPECT_EQ(sim::CountCalls("RemoveDirectoryA"), 0);
            EXPECT_EQ(Pauses(), 0);
        }
    }
}

TEST_F(SafetyTest, ShortcutWhosePathWouldNotFitIsLeft) {
    // The shortcut's name and ".lnk" are 28 characters.
    const std::string name = Catalogue[0].shortcutName;
    ASSERT_EQ(name.size() + 4, 28u);
    struct {
        int baseLength;
        bool deleted;
    } cases[] = {{231, true}, {232, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.baseLength);
        FreshMachine();
        const std::string desktop = ProfileBaseOfLength(c.baseLength);
        SetDesktopValue(desktop);
        sim::MakeFile(desktop + name + ".lnk");
        EXPECT_EQ(RemoveTitle(0), c.deleted ? 1 : 0);
        EXPECT_EQ(sim::Exists(desktop + name + ".lnk"), !c.deleted);
        if (!c.deleted) {
            EXPECT_EQ(sim::CountCalls("DeleteFileA"), 0);
        }
    }
}

TEST_F(SafetyTest, FailedBaseSkipsEveryStepBuiltOnIt) {
    // What paths built on an empty or relative base would name from the current folder.
    const std::string current = "C:\\Courant\\";
    struct {
        const char *name;
        const char *value; // null: no value
    } cases[] = {{"missing", nullptr}, {"empty", ""}, {"relative", "Programmes"}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::SetCurrentDirectory(current);
        for (const std::string &prefix : {current, current + "Programmes\\"}) {
            sim::MakeFile(prefix + kAccented + kBeginner + "\\orbe.exe");
            sim::MakeFile(prefix + Catalogue[0].shortcutName + ".lnk");
        }
        if (c.value != nullptr) {
            SetProgramFilesValue(c.value);
            SetProgramsValue(c.value);
            SetDesktopValue(c.value);
        }
        InstallKeys(0);
        EXPECT_EQ(RemoveTitle(0), 3) << "only the keys go, the publisher's among them";
        EXPECT_EQ(sim::CountCalls("FindFirstFileA"), 0);
        EXPECT_EQ(sim::CountCalls("RemoveDirectoryA"), 0);
        EXPECT_EQ(sim::CountCalls("DeleteFileA"), 0);
        EXPECT_EQ(Pauses(), 0);
    }
}

} // namespace
