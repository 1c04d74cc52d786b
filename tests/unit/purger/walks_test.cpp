// The engine's operations one by one: forced deletion, the folder test, the tree walk and the
// parent walk, with their counts and pauses.
#include "purger/forced_removal.h"
#include "purger/walks.h"

#include "purger_test.h"

#include <cstring>

namespace {

class WalkTest : public PurgerTest {
  protected:
    // Runs DeleteTree on a folder path in a fresh working buffer; returns the count.
    int DeleteTreeAt(const std::string &folder) {
        char buffer[MAX_PATH];
        std::memset(buffer, 'x', sizeof buffer);
        std::memcpy(buffer, folder.c_str(), folder.size() + 1);
        TestRemoval made;
        Removal &removal = made.removal;
        DeleteTree(removal, buffer, static_cast<int>(folder.size()));
        EXPECT_STREQ(buffer, folder.c_str()) << "the buffer holds the folder path again";
        return removal.count;
    }
};

TEST_F(WalkTest, ForcedDeletionRetriesOnceAfterClearingTheAttributesThatRefusedIt) {
    const std::string normal = "C:\\T\\normal.txt", readOnly = "C:\\T\\lecture.txt";
    const std::string refused = "C:\\T\\ouvert.txt", hidden = "C:\\T\\cache.txt";
    const std::string pretended = "C:\\T\\immuable.txt";
    // Refused whatever its attributes, and locked by another program.
    const std::string denied = "C:\\T\\protege.txt", locked = "C:\\T\\verrou.txt";
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    sim::MakeFile(normal);
    sim::MakeFile(readOnly, FILE_ATTRIBUTE_READONLY);
    sim::MakeFile(refused);
    sim::RefuseDeletion(refused);
    sim::MakeFile(hidden, kept);
    sim::RefuseDeletion(hidden);
    sim::MakeFile(pretended, kept);
    sim::ReportRemovalWithoutRemoving(pretended);
    sim::MakeFile(denied);
    sim::FailCall("DeleteFileA", denied, ERROR_ACCESS_DENIED);
    sim::MakeFile(locked);
    sim::FailCall("DeleteFileA", locked, ERROR_LOCK_VIOLATION);
    struct {
        std::string path;
        bool deleted;
        StayReason why;
        int tries;            // a file in use is not retried: its attributes did not refuse it
        const char *restored; // the attributes put back on an entry that stays
    } cases[] = {{normal, true, kNothingStayed, 1, nullptr},
                 {readOnly, true, kNothingStayed, 2, nullptr},
                 {refused, false, kInUse, 1, nullptr},
                 {hidden, false, kInUse, 1, nullptr},
                 {pretended, false, kInUse, 2, "0x23"},
                 {denied, false, kRemovalRefused, 2, "0x20"},
                 {locked, false, kInUse, 1, nullptr},
                 {"C:\\T\\absent", false, kRemovalRefused, 1, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        sim::ClearCalls();
        StayReason why = kKeyLeft;
        EXPECT_EQ(ForceDeleteFile(c.path.c_str(), why), c.deleted);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(sim::Exists(c.path), !c.deleted && c.path != "C:\\T\\absent");
        std::vector<std::string> expected{"DeleteFileA \"" + c.path + "\""};
        if (c.tries == 2) {
            expected.push_back("SetFileAttributesA \"" + c.path + "\" 0x80");
            expected.push_back(expected[0]);
        }
        if (c.restored != nullptr) {
            expected.push_back("SetFileAttributesA \"" + c.path + "\" " + c.restored);
        }
        EXPECT_EQ(sim::CallSequence({"DeleteFileA", "SetFileAttributesA", "Sleep"}), expected);
    }
    EXPECT_EQ(sim::Attributes(hidden), kept);
    // Both delete it once its holder lets go. Until then Wine shows it as it was; Windows no
    // longer lets its attributes be put back.
    bool windows = sim::CurrentPlatform() == sim::Platform::kWindows;
    EXPECT_TRUE(sim::DeletionPending(sim::Widen(pretended)));
    EXPECT_EQ(sim::Attributes(pretended), windows ? FILE_ATTRIBUTE_NORMAL : kept);
}

TEST_F(WalkTest, ForcedRemovalOfAFolderTakesOnlyAnEmptyOne) {
    sim::MakeDir("C:\\T\\vide");
    sim::MakeDir("C:\\T\\protege");
    sim::SetAttributes("C:\\T\\protege", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
    sim::MakeFile("C:\\T\\plein\\f.txt");
    sim::MakeDir("C:\\T\\occupe");
    sim::RefuseDeletion("C:\\T\\occupe");
    sim::MakeDir("C:\\Ailleurs");
    sim::MakeLink("C:\\T\\lien", "C:\\Ailleurs");
    // What is not removed stays, whatever the reason; an absent folder is no removal.
    struct {
        const char *path;
        bool removed;
        StayReason why;
        bool stays;
    } cases[] = {{"C:\\T\\vide\\", true, kNothingStayed, false},
                 {"C:\\T\\protege\\", true, kNothingStayed, false},
                 {"C:\\T\\plein\\", false, kRemovalRefused, true},
                 {"C:\\T\\occupe\\", false, kInUse, true},
                 {"C:\\T\\lien\\", false, kLinkLeft, true},
                 {"C:\\T\\absent\\", false, kRemovalRefused, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.path);
        StayReason why = kKeyLeft;
        EXPECT_EQ(ForceRemoveFolder(c.path, why), c.removed);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(sim::Exists(c.path), c.stays);
    }
    EXPECT_TRUE(sim::Exists("C:\\Ailleurs")) << "the link's target stays";
    EXPECT_EQ(Pauses(), 0) << "no pause between the tries";
}

TEST_F(WalkTest, AnEntryCountsAsAFolderByItsBitOrWhenItsAttributesCannotBeRead) {
    // On the 95 family, where no folder is held, every entry taken for a folder is searched.
    UseWindows95Family();
    const std::string root = "C:\\T\\";
    sim::MakeFile(root + "dossier\\f.txt");
    sim::MakeFile(root + "fichier.txt");
    sim::MakeFile(root + "cache.txt");
    sim::MakeAttributesUnreadable(root + "cache.txt");
    sim::MakeFile(root + "parti.txt");
    // Another program removes an entry after the listing gave it, before it is looked at.
    sim::OnCall([](void *, const sim::Call &call) {
        if (call.name == "FindFirstFileA" && call.path == "C:\\T\\parti.txt") {
            sim::RemoveEntry(u"C:\\T\\parti.txt");
        }
    });
    EXPECT_EQ(DeleteTreeAt(root), 3);
    EXPECT_EQ(Searches(), (std::vector<std::string>{root + "*.*", root + "cache.txt\\*.*",
                                                    root + "dossier\\*.*"}));
    EXPECT_EQ(sim::PathsGivenTo("DeleteFileA"),
              (std::vector<std::string>{root + "dossier\\f.txt", root + "fichier.txt"}));
    EXPECT_EQ(sim::PathsGivenTo("RemoveDirectoryA"),
              (std::vector<std::string>{root + "cache.txt\\", root + "dossier\\"}));
}

TEST_F(WalkTest, TreeWalkEmptiesTheFolderButLeavesItAndPausesOncePerSubfolder) {
    const std::string root = "C:\\T\\Racine\\";
    for (const char *file :
         {"a.txt", "b.txt", "Un\\c.txt", "Un\\Deux\\d.txt", "Un\\Deux\\e.txt", "Trois\\f.txt"}) {
        sim::MakeFile(root + file);
    }
    sim::MakeDir(root + "Un\\Vide");
    EXPECT_EQ(DeleteTreeAt(root), 6 + 4);
    EXPECT_EQ(sim::Tree(root), std::vector<std::string>{root});
    EXPECT_EQ(Pauses(), 4);
    // Each subfolder's pause comes after its contents went and before it is removed.
    std::vector<std::string> order =
        sim::CallSequence({"Sleep", "RemoveDirectoryA", "DeleteFileA"});
    std::vector<std::string> expected;
    for (const std::string &line : order) {
        if (line.rfind("DeleteFileA", 0) != 0) {
            expected.push_back(line);
        }
    }
    EXPECT_EQ(expected,
              (std::vector<std::string>{"Sleep 100", "RemoveDirectoryA \"" + root + "Trois\\\"",
                                        "Sleep 100", "RemoveDirectoryA \"" + root + "Un\\Deux\\\"",
                                        "Sleep 100", "RemoveDirectoryA \"" + root + "Un\\Vide\\\"",
                                        "Sleep 100", "RemoveDirectoryA \"" + root + "Un\\\""}));
}

TEST_F(WalkTest, TreeWalkHandlesEntriesInThePlatformsOrderWithoutRestarting) {
    sim::ListFilesInCreationOrder(true);
    const std::string root = "C:\\T\\R\\";
    for (const char *file : {"z.txt", "a.txt", "m.txt"}) {
        sim::MakeFile(root + file);
    }
    EXPECT_EQ(DeleteTreeAt(root), 3);
    EXPECT_EQ(sim::PathsGivenTo("DeleteFileA"),
              (std::vector<std::string>{root + "z.txt", root + "a.txt", root + "m.txt"}));
    EXPECT_EQ(Searches(), std::vector<std::string>{root + "*.*"});
}

TEST_F(WalkTest, TreeWalkOfAMissingFolderFindsNothing) {
    EXPECT_EQ(DeleteTreeAt("C:\\T\\Absent\\"), 0);
    EXPECT_EQ(sim::CountCalls("FindClose"), 0);
    EXPECT_EQ(Pauses(), 0);
}

TEST_F(WalkTest, EntryWhoseAttributesCannotBeReadIsPausedForAndLeft) {
    // Where folders are held, one that cannot be opened is not searched; elsewhere it is
    // searched (finding nothing) and its removal fails.
    for (bool ntFamily : {true, false}) {
        SCOPED_TRACE(ntFamily ? "NT family" : "95 family");
        FreshMachine();
        if (!ntFamily) {
            UseWindows95Family();
        }
        const std::string root = "C:\\T\\R\\";
        sim::MakeFile(root + "cache.dat");
        sim::MakeAttributesUnreadable(root + "cache.dat");
        sim::MakeFile(root + "libre.dat");
        EXPECT_EQ(DeleteTreeAt(root), 1);
        EXPECT_TRUE(sim::Exists(root + "cache.dat"));
        EXPECT_FALSE(sim::Exists(root + "libre.dat"));
        EXPECT_EQ(Pauses(), 1);
        std::vector<std::string> searches{root + "*.*"};
        std::vector<std::string> removals;
        if (!ntFamily) {
            searches.push_back(root + "cache.dat\\*.*");
            removals = {root + "cache.dat\\"}; // a file: not a folder, so not retried
        }
        EXPECT_EQ(Searches(), searches);
        EXPECT_EQ(sim::PathsGivenTo("RemoveDirectoryA"), removals);
    }
}

TEST_F(WalkTest, ParentWalkClimbsToTheBaseAndPausesAfterEveryAttempt) {
    struct {
        const char *name;
        std::vector<std::string> made; // below Program Files
        std::vector<std::string> removed;
        int pauses;
    } cases[] = {
        {"all empty",
         {"Lu Var\xE9no\\Telechargement\\orbe1\\"},
         {"Lu Var\xE9no\\Telechargement\\orbe1\\", "Lu Var\xE9no\\Telechargement\\",
          "Lu Var\xE9no\\"},
         3},
        {"a parent holds another title",
         {"Lu Var\xE9no\\Telechargement\\orbe1\\", "Lu Var\xE9no\\Telechargement\\orbe2\\"},
         {"Lu Var\xE9no\\Telechargement\\orbe1\\"},
         3},
        {"the folder itself is gone already", {"Lu Var\xE9no\\"}, {"Lu Var\xE9no\\"}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        SetProgramFilesValue(kProgramFilesValue);
        sim::MakeFile(kBystander);
        for (const std::string &folder : c.made) {
            sim::MakeDir(kProgramFiles + folder);
        }
        TestRemoval made;
        Removal &removal = made.removal;
        PruneEmptyParents(removal,
                          (kProgramFiles + "Lu Var\xE9no\\Telechargement\\orbe1\\").c_str(),
                          kProgramFilesBase, 0);
        EXPECT_EQ(removal.count, static_cast<int>(c.removed.size()));
        for (const std::string &folder : c.removed) {
            EXPECT_FALSE(sim::Exists(kProgramFiles + folder)) << folder;
        }
        EXPECT_TRUE(sim::Exists(kBystander));
        EXPECT_EQ(Pauses(), c.pauses);
    }
}

TEST_F(WalkTest, ParentWalkStopsAtTheBaseComparedFoldingOnlyAscii) {
    // The path as the user's registry spells it in another case: the walk still stops at it.
    sim::MakeDir(kProgramFiles + kAccented + "Orbe\\");
    TestRemoval made;
    Removal &removal = made.removal;
    PruneEmptyParents(removal, ("c:\\PROGRAM FILES\\" + kAccented + "Orbe\\").c_str(),
                      kProgramFilesBase, 0);
    EXPECT_EQ(removal.count, 2);
    EXPECT_TRUE(sim::Exists(kProgramFiles));
    EXPECT_EQ(sim::PathsGivenTo("RemoveDirectoryA"),
              (std::vector<std::string>{"c:\\PROGRAM FILES\\" + kAccented + "Orbe\\",
                                        "c:\\PROGRAM FILES\\" + kAccented}));
}

TEST_F(WalkTest, ParentWalkStopsWhereTheBaseDiffersInAnAccentedLetter) {
    // The file system holds these as one folder; folding only ASCII, the base is not a prefix
    // of the path, and nothing that might be the base or above it is touched.
    const std::string base = std::string("C:\\\xC9") + "diteurs";
    const std::string other = std::string("C:\\\xE9") + "diteurs\\";
    SetProgramFilesValue(base);
    sim::MakeDir(base + "\\" + kAccented + "Orbe\\");
    TestRemoval made;
    Removal &removal = made.removal;
    PruneEmptyParents(removal, (other + kAccented + "Orbe\\").c_str(), kProgramFilesBase, 0);
    EXPECT_EQ(removal.count, 0);
    EXPECT_EQ(sim::CountCalls("RemoveDirectoryA"), 0);
    EXPECT_TRUE(sim::Exists(base + "\\" + kAccented + "Orbe\\"));
}

TEST_F(WalkTest, ParentWalkNeverRemovesTheBaseOrADriveRoot) {
    struct {
        const char *name;
        const char *baseValue;
        std::string folder;
        std::vector<std::string> attempted;
    } cases[] = {
        {"base is a drive root",
         "C:\\",
         "C:\\" + kAccented + "Orbe\\",
         {"C:\\" + kAccented + "Orbe\\", "C:\\" + kAccented}},
        {"empty base folder below the drive",
         "C:\\Program Files",
         kProgramFiles + kAccented,
         {kProgramFiles + kAccented}},
        {"deep base",
         "D:\\Apps\\Program Files",
         "D:\\Apps\\Program Files\\" + kAccented + "X\\",
         {"D:\\Apps\\Program Files\\" + kAccented + "X\\",
          "D:\\Apps\\Program Files\\" + kAccented}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        SetProgramFilesValue(c.baseValue);
        sim::MakeDir(c.folder);
        TestRemoval made;
        Removal &removal = made.removal;
        PruneEmptyParents(removal, c.folder.c_str(), kProgramFilesBase, 0);
        std::vector<std::string> attempted;
        for (const std::string &path : sim::PathsGivenTo("RemoveDirectoryA")) {
            if (attempted.empty() || attempted.back() != path) {
                attempted.push_back(path);
            }
        }
        EXPECT_EQ(attempted, c.attempted);
        EXPECT_EQ(removal.count, static_cast<int>(c.attempted.size()));
        EXPECT_EQ(Pauses(), static_cast<int>(c.attempted.size()));
    }
}

TEST_F(WalkTest, ParentWalkStopsAtTheProgramsBaseWhenAskedFor) {
    const std::string group = kPrograms + kAccented + "Orbe\\";
    sim::MakeDir(group);
    sim::MakeDir(kProgramFiles + kAccented);
    TestRemoval made;
    Removal &removal = made.removal;
    PruneEmptyParents(removal, group.c_str(), kProgramsBase, 0);
    EXPECT_EQ(removal.count, 2);
    EXPECT_TRUE(sim::Exists(kPrograms));
    EXPECT_TRUE(sim::Exists(kProgramFiles + kAccented)) << "not below this base";
}

TEST_F(WalkTest, ParentWalkWithoutItsBaseRemovesNothing) {
    struct {
        const char *name;
        const char *baseValue; // null: no value at all
    } cases[] = {
        {"no value", nullptr},
        {"empty value", ""},
        {"relative value", "Program Files"},
        {"another folder", "D:\\Programmes"},
        {"a folder below the path", "C:\\Program Files\\Lu Var\xE9no\\Orbe\\Cours"},
        {"the path itself", "C:\\Program Files\\Lu Var\xE9no\\Orbe"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        if (c.baseValue != nullptr) {
            SetProgramFilesValue(c.baseValue);
        }
        sim::MakeDir(kProgramFiles + kAccented + "Orbe\\");
        TestRemoval made;
        Removal &removal = made.removal;
        PruneEmptyParents(removal, (kProgramFiles + kAccented + "Orbe\\").c_str(),
                          kProgramFilesBase, 0);
        EXPECT_EQ(removal.count, 0);
        EXPECT_EQ(sim::CountCalls("RemoveDirectoryA"), 0);
        EXPECT_TRUE(sim::Exists(kProgramFiles + kAccented + "Orbe\\"));
    }
}

} // namespace
