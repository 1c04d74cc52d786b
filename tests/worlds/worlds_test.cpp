// The remover's promises as a property over generated worlds, run by RapidCheck inside
// GoogleTest under Wine's answers and under Windows'; the classes come from WORLDS_CLASSES.
#include "call_audit.h"
#include "generator.h"
#include "sim_world.h"
#include "snapshot.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

namespace {

void ExpectPromisesKept(const worlds::World &world, const worlds::Answers &answers) {
    std::string report;
    for (const std::string &line : worlds::RunWorld(world, answers)) {
        report += line + "\n";
    }
    RC_ASSERT(report == std::string());
}

rc::Gen<worlds::World> Worlds(bool windows) {
    return worlds::GenWorld(worlds::ClassesFromEnvironment(windows));
}

} // namespace

RC_GTEST_PROP(Worlds, EngineKeepsItsPromisesUnderWine, ()) {
    ExpectPromisesKept(*Worlds(false), worlds::Answers());
}

// Under Windows' answers the volume may make no short names, and removals may be POSIX-style.
RC_GTEST_PROP(Worlds, EngineKeepsItsPromisesUnderWindows, ()) {
    worlds::Answers answers;
    answers.windows = true;
    answers.shortNames = *rc::gen::arbitrary<bool>();
    answers.posixDeletion = *rc::gen::arbitrary<bool>();
    RC_TAG(worlds::AnswersName(answers));
    ExpectPromisesKept(*Worlds(true), answers);
}

// The oracle itself, on one plain world: each kind of wrong outcome is caught.
namespace {

worlds::World PlainWorld() {
    worlds::World world;
    world.title = 0;
    world.programFiles = "C:\\Program Files";
    world.user.account = worlds::kProgramAccount;
    world.user.profile = worlds::UsualProfile(false, u"u");
    world.user.programs =
        worlds::UsualUserFolder(false, world.user.profile, worlds::kProgramsFolder);
    world.user.desktop = worlds::UsualUserFolder(false, world.user.profile, worlds::kDesktopFolder);
    worlds::Entry file;
    file.place.spot = worlds::kInstallSpot;
    file.place.path = {u"programme.exe"};
    world.entries.push_back(file);
    return world;
}

worlds::Snapshot SnapshotOf(const worlds::World &world) {
    worlds::Snapshot shot;
    for (const worlds::Laid &entry : worlds::Lay(world)) {
        shot.entries[worlds::Fold(entry.path)] = {entry.path, entry.attributes, ""};
    }
    return shot;
}

bool Mentions(const std::vector<std::string> &lines, const std::string &what) {
    for (const std::string &line : lines) {
        if (line.find(what) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(Oracle, CatchesEachKindOfWrongOutcome) {
    const worlds::World world = PlainWorld();
    const worlds::Expectation expect = worlds::Expect(world, worlds::Answers());
    const worlds::Snapshot before = SnapshotOf(world);
    const std::u16string install = u"C:\\Program Files\\Lu Var\u00E9no\\Orbe D\u00E9"
                                   u"butant";
    const std::u16string publisher = u"C:\\Program Files\\Lu Var\u00E9no";
    // What a right removal leaves: the title's file, folder and publisher folder gone.
    worlds::Snapshot right = before;
    for (const std::u16string &gone : {install + u"\\programme.exe", install, publisher}) {
        right.entries.erase(worlds::Fold(gone));
    }
    EXPECT_EQ(worlds::Compare(expect, before, right, 3), std::vector<std::string>());

    struct Case {
        const char *what;
        void (*spoil)(worlds::Snapshot &after, int &count);
    };
    const Case cases[] = {
        {"removed what it must keep",
         [](worlds::Snapshot &after, int &count) {
             after.entries.erase(worlds::Fold(u"C:\\Data\\precieux.txt"));
             ++count;
         }},
        {"left what it must remove",
         [](worlds::Snapshot &after, int &count) {
             after.entries[worlds::Fold(u"C:\\Program Files\\Lu Var\u00E9no")] = {
                 u"C:\\Program Files\\Lu Var\u00E9no", 0x10, ""};
             --count;
         }},
        {"changed the attributes",
         [](worlds::Snapshot &after, int &) {
             after.entries[worlds::Fold(u"C:\\Data\\precieux.txt")].attributes = 0x80;
         }},
        {"count differs", [](worlds::Snapshot &, int &count) { ++count; }},
    };
    for (const Case &c : cases) {
        worlds::Snapshot after = right;
        int count = 3;
        c.spoil(after, count);
        EXPECT_TRUE(Mentions(worlds::Compare(expect, before, after, count), c.what)) << c.what;
    }
}

TEST(Oracle, CatchesCallsOutsideTheTitlesFolders) {
    const worlds::Expectation expect = worlds::Expect(PlainWorld(), worlds::Answers());
    const std::string install = "C:\\Program Files\\Lu Var\xE9no\\Orbe D\xE9"
                                "butant\\";
    const struct {
        const char *name;
        std::string path;
        bool allowed;
    } cases[] = {
        {"DeleteFileA", install + "programme.exe", true},
        {"FindFirstFileA", install + "*.*", true},
        {"RemoveDirectoryA", "C:\\Program Files\\Lu Var\xE9no\\", true},
        {"GetFileAttributesA", "C:\\Program Files\\", true},
        {"RemoveDirectoryA", "C:\\Program Files\\", false},
        {"DeleteFileA", install + "..\\..\\..\\precieux.txt", false},
        {"DeleteFileA", install + "CON.txt", false},
        {"DeleteFileA", "C:\\Program Files\\Autre Editeur\\app.exe", false},
    };
    for (const auto &c : cases) {
        std::vector<std::string> broken =
            worlds::CheckCalls(expect, {{c.name, "\"" + c.path + "\"", c.path, ""}});
        EXPECT_EQ(broken.empty(), c.allowed) << c.name << " " << c.path;
    }
}

// The oracle on the places a removal acts in: whose account, which bases, which names.
namespace {

worlds::Entry Shortcut(bool desk) {
    worlds::Entry entry;
    entry.place.spot = worlds::kDesktopSpot;
    entry.place.desk = desk;
    entry.place.path = {u"Lu Var\u00E9no Orbe\u00AE D\u00E9"
                        u"butant.lnk"};
    return entry;
}

worlds::User Account(const char *account, const std::u16string &name) {
    worlds::User user;
    user.account = account;
    user.profile = worlds::UsualProfile(false, name);
    user.programs = worlds::UsualUserFolder(false, user.profile, worlds::kProgramsFolder);
    user.desktop = worlds::UsualUserFolder(false, user.profile, worlds::kDesktopFolder);
    return user;
}

worlds::Tri Goes(const worlds::Expectation &expect, const std::u16string &path) {
    auto found = expect.entries.find(worlds::Fold(path));
    return found == expect.entries.end() ? worlds::kNo : found->second;
}

} // namespace

TEST(Oracle, ActsForTheDeskUserItCanReachAndSaysWhenItCannot) {
    const std::u16string own =
        u"C:\\Documents and Settings\\u\\Desktop\\Lu Var\u00E9no Orbe\u00AE D\u00E9"
        u"butant.lnk";
    const std::u16string desks =
        u"C:\\Documents and Settings\\eleve\\Desktop\\Lu Var\u00E9no Orbe\u00AE D\u00E9"
        u"butant.lnk";
    const struct {
        worlds::DeskReach reach;
        worlds::Tri ownGoes, desksGoes, stayed;
    } cases[] = {
        {worlds::kDeskOpen, worlds::kNo, worlds::kYes, worlds::kMaybe},
        {worlds::kDeskHiveNotLoaded, worlds::kYes, worlds::kNo, worlds::kYes},
        {worlds::kDeskProcessRefused, worlds::kYes, worlds::kNo, worlds::kYes},
        {worlds::kDeskTokenRefused, worlds::kYes, worlds::kNo, worlds::kYes},
        {worlds::kDeskNoShell, worlds::kYes, worlds::kNo, worlds::kMaybe},
    };
    for (const auto &c : cases) {
        worlds::World world = PlainWorld();
        world.desk = Account(worlds::kDeskAccount, u"eleve");
        world.deskReach = c.reach;
        world.entries = {Shortcut(false), Shortcut(true)};
        const worlds::Expectation expect = worlds::Expect(world, worlds::Answers());
        EXPECT_EQ(Goes(expect, own), c.ownGoes) << c.reach;
        EXPECT_EQ(Goes(expect, desks), c.desksGoes) << c.reach;
        EXPECT_EQ(expect.stayed, c.stayed) << c.reach;
    }
}

TEST(Oracle, TouchesNothingOfABaseThatIsNoBase) {
    const std::u16string shortcut = u"\\Lu Var\u00E9no Orbe\u00AE D\u00E9"
                                    u"butant.lnk";
    const std::u16string desktop = u"C:\\Documents and Settings\\u\\Desktop";
    worlds::Answers noShortNames;
    noShortNames.windows = true;
    noShortNames.shortNames = false;
    const struct {
        const char *what;
        void (*change)(worlds::World &world);
        worlds::Answers answers;
        std::u16string path; // the title's shortcut, or its copy
        worlds::Tri goes, stayed;
    } cases[] = {
        {"inside the profile", [](worlds::World &) {}, worlds::Answers(), desktop + shortcut,
         worlds::kYes, worlds::kMaybe},
        {"outside the profile",
         [](worlds::World &world) { world.user.desktop = u"C:\\Apps\\Programmes"; },
         worlds::Answers(), u"C:\\Apps\\Programmes" + shortcut, worlds::kNo, worlds::kYes},
        {"no profile listed", [](worlds::World &world) { world.user.profileListed = false; },
         worlds::Answers(), desktop + shortcut, worlds::kNo, worlds::kYes},
        {"a link above it: its target's copy",
         [](worlds::World &world) {
             world.baseLinks.push_back(
                 {u"C:\\Documents and Settings\\u\\Desktop", u"C:\\Data\\Ailleurs"});
         },
         worlds::Answers(), u"C:\\Data\\Ailleurs" + shortcut, worlds::kNo, worlds::kYes},
        {"a profile name reached by its short name",
         [](worlds::World &world) {
             world.user = Account(worlds::kProgramAccount, u"\u0141\u00F3d\u017A");
         },
         worlds::Answers(), u"C:\\Documents and Settings\\\u0141\u00F3d\u017A\\Desktop" + shortcut,
         worlds::kYes, worlds::kMaybe},
        {"its decoy",
         [](worlds::World &world) {
             world.user = Account(worlds::kProgramAccount, u"\u0141\u00F3d\u017A");
         },
         worlds::Answers(), u"C:\\Documents and Settings\\L\u00F3dz\\Desktop" + shortcut,
         worlds::kNo, worlds::kMaybe},
        {"a profile name without a short name",
         [](worlds::World &world) {
             world.user = Account(worlds::kProgramAccount, u"\u0141\u00F3d\u017A");
         },
         noShortNames, u"C:\\Documents and Settings\\\u0141\u00F3d\u017A\\Desktop" + shortcut,
         worlds::kNo, worlds::kYes},
    };
    for (const auto &c : cases) {
        worlds::World world = PlainWorld();
        world.entries = {Shortcut(false)};
        c.change(world);
        const worlds::Expectation expect = worlds::Expect(world, c.answers);
        ASSERT_EQ(expect.entries.count(worlds::Fold(c.path)), 1u) << c.what;
        EXPECT_EQ(Goes(expect, c.path), c.goes) << c.what;
        EXPECT_EQ(expect.stayed, c.stayed) << c.what;
    }
}

// Worlds the long runs found, kept as they were shrunk, each under the answers it met.
TEST(FoundByWorlds, AHeldFileWalkedTwiceUnderWindowsCostsAPauseAndStays) {
    // Common Programs and Program Files are one folder, so the all-users group's step walks the
    // install tree again: Windows keeps the held file there, pending deletion, and no longer
    // tells its attributes, so the second walk takes it for a folder and pauses over it.
    worlds::World world = PlainWorld();
    world.commonPrograms = world.programFiles;
    world.entries.clear();
    worlds::Entry file;
    file.place.spot = worlds::kInstallSpot;
    file.place.path = {u"\u00E9"
                       u"aa",
                       u"\uFF01\uFF01\uFF01", u"aaaaa", u"\uFF01\uFF01"};
    file.attributes = 0x1; // read-only
    file.falseRemoval = true;
    world.entries.push_back(file);
    worlds::Answers windows;
    windows.windows = true;
    for (const worlds::Answers &answers : {worlds::Answers(), windows}) {
        SCOPED_TRACE(worlds::AnswersName(answers));
        EXPECT_EQ(worlds::RunWorld(world, answers), std::vector<std::string>());
    }
}

TEST(FoundByWorlds, ATwinTooLongBelowALinkedLevelGoesUnsaid) {
    // Local AppData lies deep in the profile, below a level that is a link to a folder outside:
    // the VirtualStore base fits, the twin's folder below it does not, nothing of the title is
    // there, and the box may say that nothing stayed; the copy below the link stays as it is.
    worlds::World world = PlainWorld();
    world.windows10 = true;
    world.classes = worlds::kTwins | worlds::kBaseLinks;
    world.user.profile = worlds::UsualProfile(true, u"u");
    world.user.programs =
        worlds::UsualUserFolder(true, world.user.profile, worlds::kProgramsFolder);
    world.user.desktop = worlds::UsualUserFolder(true, world.user.profile, worlds::kDesktopFolder);
    std::u16string level = world.user.profile + u"\\Long" + std::u16string(30, u'l');
    world.user.localAppData = level + u"\\" + std::u16string(174, u'l');
    world.baseLinks.push_back({level, u"C:\\Data\\Ailleurs"});
    worlds::Answers windows;
    windows.windows = true;
    for (const worlds::Answers &answers : {worlds::Answers(), windows}) {
        SCOPED_TRACE(worlds::AnswersName(answers));
        EXPECT_EQ(worlds::RunWorld(world, answers), std::vector<std::string>());
    }
}
