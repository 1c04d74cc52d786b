// The remover touches only the title: names the listing renders as something else, names
// Windows rewrites, folders swapped for links while it works, registry links, attributes of
// what stays, and removals reported that did not happen.
#include "purger/entry_names.h"
#include "purger/paths.h"

#include "purger_test.h"

#include <map>

namespace {

using sim::Widen;

class ConfinementTest : public PurgerTest {
  protected:
    // The outside world, and another title beside this one in the publisher's folder.
    static void MakeOutsideAndAnotherTitle() {
        MakeOutside();
        sim::MakeFile(kProgramFiles + kAccented + "Tableur\\tableur.exe");
    }

    // Whether a path belongs to title 0: its two folders, the publisher folders they leave
    // empty, its shortcut.
    static bool OfTheTitle(const std::u16string &path) {
        for (const std::string &prefix :
             {InstallFolder(0), kPrograms + kAccented + kBeginner + "\\", ShortcutPath(0)}) {
            if (path.compare(0, prefix.size(), Widen(prefix)) == 0) {
                return true;
            }
        }
        return path == Widen(kProgramFiles + kAccented) || path == Widen(kPrograms + kAccented);
    }

    // Every entry that is not the title's, with its attributes, content and link target.
    static std::map<std::u16string, std::string> Outside() {
        std::map<std::u16string, std::string> entries;
        for (const std::u16string &path : sim::AllEntries()) {
            if (!OfTheTitle(path)) {
                entries[path] = std::to_string(sim::Attributes(path)) + " " +
                                sim::Narrow(sim::LinkTarget(path));
            }
        }
        return entries;
    }

    // No call was handed a path that Windows could read as anything but the title's: below
    // the publisher folders, each component is one plain name.
    void ExpectOnlyPlainPathsGiven() {
        for (const sim::Call &call : sim::Calls()) {
            const std::string &path = call.path;
            for (const std::string &base : {kProgramFiles, kPrograms}) {
                if (path.compare(0, base.size(), base) != 0) {
                    continue;
                }
                size_t start = base.size();
                while (start < path.size()) {
                    size_t end = path.find('\\', start);
                    std::string component = path.substr(start, end - start);
                    if (component != "*.*") {
                        EXPECT_TRUE(IsPlainName(component.c_str())) << call.name << " " << path;
                    }
                    start = end == std::string::npos ? path.size() : end + 1;
                }
            }
        }
    }
};

TEST_F(ConfinementTest, APlainNameIsOneComponentThatWindowsTakesAsItIs) {
    for (const char *plain : {"orbe.exe", "a", "Le Courrier", "x.y.z", "com10", "console", "nul_",
                              "auxiliaire.txt", "\xE9t\xE9", "...a", "lpt0", "CONIN"}) {
        EXPECT_TRUE(IsPlainName(plain)) << plain;
    }
    for (const char *odd :
         {"",        ".",        "..",   "a\\b",     "a/b",     "c:",   "*.*",    "a?",
          "\"q\"",   "<x>",      "a|b",  "tab\t",    "fin.",    "fin ", "fin. .", "CON",
          "con.txt", "nul .txt", "COM1", "lpt9.log", "COM\xB9", "Aux",  "conin$", "CONOUT$.x"}) {
        EXPECT_FALSE(IsPlainName(odd)) << odd;
    }
}

TEST_F(ConfinementTest, PlantedNamesNeverLeadOutsideAndGoThroughTheirShortNames) {
    struct {
        const char *name;
        std::u16string entry; // planted below the title's folder
        int entries;          // what it adds: a folder and its file count two
        bool removable;       // through a name that reaches it
    } cases[] = {
        {"full-width backslashes", u"..\uFF3C..\uFF3C..\uFF3Cprecieux.txt", 1, true},
        {"folder climbing to Windows", u"..\uFF3C..\uFF3C..\uFF3CWindows\\x.txt", 2, true},
        {"full-width solidus", u"a\uFF0F..\uFF0F..\uFF0Fprecieux.txt", 1, true},
        {"division slash", u"\u2215precieux.txt", 1, true},
        {"full-width colon", u"C\uFF1A\uFF3Cprecieux.txt", 1, true},
        {"full-width asterisk", u"\uFF0A.\uFF0A", 1, true},
        {"full-width dots", u"\uFF0E\uFF0E\\x.txt", 2, true},
        {"trailing dot", u"fin.", 1, true},
        {"trailing space", u"fin ", 1, true},
        {"look-alike of a neighbour", u"\u0141odz", 1, true},
        {"Greek", u"\u0391\u03B8\u03AE\u03BD\u03B1.txt", 1, true},
        {"Japanese", u"\u65E5\u672C\u8A9E\\\u6587.txt", 2, true},
        {"emoji", u"\U0001F600.txt", 1, true},
        {"device", u"com1", 1, false},
        {"device with extension", u"aux.txt", 1, false},
        {"device before spaces, reached by its short name", u"lpt1 .log", 1, true},
    };
    for (bool inGroup : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inGroup ? " in the group" : " in the folder"));
            FreshMachine();
            MakeOutsideAndAnotherTitle();
            InstallFirstTitle();
            sim::MakeFile(InstallFolder(0) + "Lodz");
            const std::string folder =
                inGroup ? kPrograms + kAccented + kBeginner + "\\" : InstallFolder(0);
            sim::MakeFile(Widen(folder) + c.entry);
            std::map<std::u16string, std::string> outside = Outside();
            int count = RemoveTitle(0);
            EXPECT_EQ(Outside(), outside);
            ExpectOnlyPlainPathsGiven();
            // Title 0 counts 15 beside another title (the publisher's key among them), "Lodz" one
            // more; an entry that stays keeps its folder, and in the group the publisher folder
            // too.
            EXPECT_EQ(count, c.removable ? 16 + c.entries : (inGroup ? 14 : 15));
            EXPECT_EQ(sim::Exists(folder), !c.removable);
        }
    }
}

TEST_F(ConfinementTest, TrailingDotAliasOfALinkReachesOnlyItsOwnEntry) {
    MakeOutsideAndAnotherTitle();
    InstallFirstTitle();
    sim::MakeLink(InstallFolder(0) + "data", kOutside);
    sim::MakeFile(InstallFolder(0) + "data.");
    sim::MakeDir(InstallFolder(0) + "Sous ");
    sim::MakeFile(InstallFolder(0) + "Sous \\f.txt");
    std::map<std::u16string, std::string> outside = Outside();
    const std::vector<std::string> linked = sim::Tree(kOutside);
    // The link stays and keeps its folders: the tree's six, "data.", "Sous " and its file,
    // the group's four, the shortcut, the keys and the publisher's.
    EXPECT_EQ(RemoveTitle(0), 6 + 3 + 4 + 1 + 3);
    EXPECT_EQ(Outside(), outside);
    EXPECT_TRUE(sim::Exists(InstallFolder(0) + "data"));
    EXPECT_FALSE(sim::Exists(InstallFolder(0) + "data."));
    EXPECT_EQ(sim::Tree(kOutside), linked) << "what the link leads to";
}

TEST_F(ConfinementTest, AFolderSwappedForALinkAtAnyMomentLeadsNowhereOutside) {
    // A reference run gives the calls; then, before each call of each kind in turn, another
    // process tries to put a link to the outside in place of one of the title's folders.
    const std::vector<std::string> swapped{
        InstallFolder(0) + "Cours", InstallFolder(0).substr(0, InstallFolder(0).size() - 1),
        kProgramFiles + "Lu Var\xE9no", kPrograms + kAccented + kBeginner};
    MakeOutsideAndAnotherTitle();
    InstallFirstTitle();
    RemoveTitle(0);
    std::map<std::string, int> calls;
    for (const sim::Call &call : sim::Calls()) {
        ++calls[call.name];
    }
    int done = 0, refused = 0;
    for (const std::string &folder : swapped) {
        for (const auto &kind : calls) {
            for (int nth = 1; nth <= kind.second; ++nth) {
                FreshMachine();
                MakeOutsideAndAnotherTitle();
                InstallFirstTitle();
                const std::vector<std::string> before = sim::Tree(kOutside);
                sim::ScheduleSwap(kind.first, nth, Widen(folder), Widen(kOutside));
                RemoveTitle(0);
                ASSERT_EQ(sim::Tree(kOutside), before)
                    << folder << " swapped before " << kind.first << " #" << nth;
                done += sim::SwapsDone();
                refused += sim::SwapsRefused();
            }
        }
    }
    // Both happened: the holds refused some swaps, and the engine met the others' links.
    EXPECT_GT(done, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(ConfinementTest, AFolderThatStaysKeepsItsAttributes) {
    MakeOutsideAndAnotherTitle();
    InstallFirstTitle();
    const std::string publisher = kProgramFiles + kAccented;
    const DWORD kept = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
    sim::SetAttributes(publisher, kept);
    sim::SetAttributes(kProgramFiles + kAccented + "Tableur\\tableur.exe",
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
    sim::RefuseDeletion(InstallFolder(0) + "orbe.exe");
    sim::SetAttributes(InstallFolder(0) + "orbe.exe",
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    // The install tree but orbe.exe, the group, the shortcut, the keys and the publisher's.
    EXPECT_EQ(RemoveTitle(0), 5 + 4 + 1 + 3);
    EXPECT_EQ(sim::Attributes(publisher), kept);
    EXPECT_EQ(sim::Attributes(InstallFolder(0) + "orbe.exe"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(sim::Attributes(InstallFolder(0)), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(ConfinementTest, ARemovalReportedButNotDoneIsNotCounted) {
    struct {
        const char *name;
        std::string entry;
        int count;
    } cases[] = {
        // The file stays, so do its folder and the publisher folder; of 16 with the publisher's
        // key.
        {"file", InstallFolder(0) + "orbe.exe", 16 - 3},
        {"subfolder", InstallFolder(0) + "Cours", 16 - 3},
        {"install folder", InstallFolder(0).substr(0, InstallFolder(0).size() - 1), 16 - 2},
        {"shortcut", ShortcutPath(0), 16 - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        InstallFirstTitle();
        sim::ReportRemovalWithoutRemoving(c.entry);
        EXPECT_EQ(RemoveTitle(0), c.count);
        EXPECT_TRUE(sim::Exists(c.entry));
    }
}

class TitleKeysTest : public PurgerTest {
  protected:
    const std::string kTitle = kPublisherKey + "LuVareno1";
    const std::string kPrecious = "Software\\Autre\\Precieux";
    void MakePrecious() {
        sim::CreateRegKey(HKEY_LOCAL_MACHINE, kPrecious + "\\Sous");
        sim::SetRegString(HKEY_LOCAL_MACHINE, kPrecious, "Valeur", "garder");
    }
    void ExpectPreciousIntact() {
        EXPECT_TRUE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, kPrecious + "\\Sous"));
    }
};

TEST_F(TitleKeysTest, SubkeysGoDeepestFirstAndLinksStayWithTheirTargets) {
    struct {
        const char *name;
        std::vector<std::string> subkeys; // below the title key in the user's hive
        std::string link;                 // a key made a link to the precious key, if any
        bool ninetyFive;
        int count;
        std::vector<std::string> left; // what stays below the publisher key
    } cases[] = {
        // The publisher's key goes with the title key, left empty.
        {"plain key", {}, "", false, 2 + 1, {}},
        {"subkeys", {"A\\B", "A\\C", "D"}, "", false, 2 + 4 + 1, {}},
        {"subkeys on the 95 family", {"A\\B", "D"}, "", true, 2 + 3 + 1, {}},
        {"title key a link", {}, "LuVareno1", false, 1, {"LuVareno1"}},
        {"subkey a link",
         {"A", "D"},
         "LuVareno1\\A\\L",
         false,
         1 + 1,
         {"LuVareno1", "LuVareno1\\A", "LuVareno1\\A\\L"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachine();
        if (c.ninetyFive) {
            UseWindows95Family();
        }
        MakePrecious();
        InstallKeys(0);
        for (const std::string &subkey : c.subkeys) {
            sim::CreateRegKey(HKEY_CURRENT_USER, kTitle + "\\" + subkey);
        }
        if (!c.link.empty()) {
            sim::MakeRegLink(HKEY_CURRENT_USER, kPublisherKey + c.link, HKEY_LOCAL_MACHINE,
                             kPrecious);
        }
        EXPECT_EQ(RemoveTitle(0), c.count);
        ExpectPreciousIntact();
        std::vector<std::string> left;
        for (const std::string &key : sim::RegTree(HKEY_CURRENT_USER)) {
            if (SameTextFoldingAscii(key.c_str(), kPublisherKey.c_str(),
                                     static_cast<int>(kPublisherKey.size())) &&
                key.size() > kPublisherKey.size()) {
                left.push_back(key.substr(kPublisherKey.size()));
            }
        }
        EXPECT_EQ(left, c.left);
        for (const sim::Call &call : sim::Calls()) {
            if (call.name == "RegOpenKeyExA" && c.ninetyFive) {
                EXPECT_EQ(call.numbers[0] & REG_OPTION_OPEN_LINK, 0u) << "no link option there";
            }
        }
    }
}

TEST_F(TitleKeysTest, APublisherKeyThatIsALinkLeadsToNothing) {
    MakePrecious();
    sim::CreateRegKey(HKEY_LOCAL_MACHINE, kPrecious + "\\LuVareno1");
    sim::MakeRegLink(HKEY_CURRENT_USER, "Software\\Lu Vareno", HKEY_LOCAL_MACHINE, kPrecious);
    EXPECT_EQ(RemoveTitle(0), 0);
    EXPECT_TRUE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, kPrecious + "\\LuVareno1"));
    ExpectPreciousIntact();
}

} // namespace

namespace {

// Cases the generated worlds found.
class FoundByWorldsTest : public ConfinementTest {};

// The hook's context is the count of the program's queries of the base so far.
void RewriteBaseAfterFirstLookup(void *context, const sim::Call &call) {
    int &queriesOfProgramFiles = *static_cast<int *>(context);
    if (call.name == "RegCloseKey" && queriesOfProgramFiles == 1) {
        sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", "C:");
        ++queriesOfProgramFiles;
    }
    if (call.name == "RegQueryValueExA" && call.second == "ProgramFilesDir" &&
        queriesOfProgramFiles == 0) {
        ++queriesOfProgramFiles;
    }
}

TEST_F(FoundByWorldsTest, ABaseThatChangesAfterTheStepsLookupIsNeverClimbedAbove) {
    // The step builds on C:\Program Files\; its parent walk's fresh lookup then says C:\, a
    // prefix of the path too: the walk must still stop below the base the path was built on.
    MakeOutsideAndAnotherTitle();
    InstallFirstTitle();
    int queriesOfProgramFiles = 0;
    sim::OnCall(RewriteBaseAfterFirstLookup, &queriesOfProgramFiles);
    RemoveTitle(0);
    sim::OnCall(nullptr);
    for (const std::string &path : sim::PathsGivenTo("RemoveDirectoryA")) {
        EXPECT_NE(path, kProgramFiles);
        EXPECT_GT(path.size(), kProgramFiles.size()) << path;
    }
    EXPECT_TRUE(sim::Exists(kProgramFiles));
}

TEST_F(FoundByWorldsTest, AnOwnFolderThatIsALinkBelowItselfSkipsTheStep) {
    // A link that leads through itself cannot be opened: the step is skipped, pauses included.
    const std::string folder = InstallFolder(0).substr(0, InstallFolder(0).size() - 1);
    sim::MakeDir(kProgramFiles + kAccented);
    sim::MakeLink(folder, folder + "\\a\\b");
    EXPECT_EQ(RemoveTitle(0), 0);
    EXPECT_TRUE(sim::Exists(folder));
    EXPECT_TRUE(sim::Exists(kProgramFiles + kAccented));
    // The group's parent walk alone: its folder and the publisher folder below Programs.
    EXPECT_EQ(Pauses(), 2);
}

} // namespace
