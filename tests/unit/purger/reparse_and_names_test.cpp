// Reparse points that are no links (placeholders of a synced folder, deduplicated files) and
// files with several names, under the platform the suite runs with: Windows lists a reparse
// point's tag, Wine writes none, so there every reparse point stays a link.
#include "purger_test.h"

namespace {

const DWORD kCloudTag = 0x9000601A;       // a placeholder file of a synced folder
const DWORD kCloudFolderTag = 0x9000701A; // a placeholder folder
const DWORD kDedupTag = 0x80000013;       // a deduplicated file
const DWORD kSurrogateTag = 0xA000001D;   // a link of a kind the remover has never seen
const int kFullTitle = 16;                // title 0 installed, all of it removed, publisher key too

class ReparseAndNamesTest : public PurgerTest {
  protected:
    static bool TagsListed() { return sim::CurrentPlatform() == sim::Platform::kWindows; }

    static WhatStayed Remove(int *count) {
        WhatStayed stayed;
        *count = RemoveTitle(0, nullptr, &stayed);
        return stayed;
    }
};

// A file whose tag is no name surrogate is the file itself wherever the engine meets it: in a
// tree or as the desktop shortcut, it goes and is counted. Where no tag is listed (Wine), or
// the tag is a surrogate of any kind, it stays as a link, and so does its folder. A folder that
// is a reparse point stays whatever its tag.
TEST_F(ReparseAndNamesTest, OnlyAFileWhoseTagIsNoSurrogateGoesAsAFile) {
    const std::string folder = InstallFolder(0);
    const struct {
        const char *label;
        std::string path;
        DWORD tag;
        bool goesWhereTagsAreListed;
        int keptWithIt; // of the count: what stays because it stays
    } cases[] = {
        {"placeholder shortcut", ShortcutPath(0), kCloudTag, true, 1},
        {"placeholder in the tree", folder + "orbe.hlp", kCloudTag, true, 3},
        {"deduplicated file in a subfolder", folder + "Cours\\lecon1.dat", kDedupTag, true, 4},
        {"file with a surrogate tag", folder + "orbe.exe", kSurrogateTag, false, 3},
        {"shortcut with a surrogate tag", ShortcutPath(0), kSurrogateTag, false, 1},
        // Its two files, itself, the install folder and the publisher's folder.
        {"placeholder folder", folder + "Cours", kCloudFolderTag, false, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FreshMachine();
        InstallFirstTitle();
        sim::SetReparseTag(c.path, c.tag);
        int count = 0;
        WhatStayed stayed = Remove(&count);
        if (c.goesWhereTagsAreListed && TagsListed()) {
            EXPECT_EQ(count, kFullTitle);
            EXPECT_FALSE(sim::Exists(c.path));
            EXPECT_EQ(stayed.reason, kNothingStayed);
        } else {
            EXPECT_EQ(count, kFullTitle - c.keptWithIt);
            EXPECT_TRUE(sim::Exists(c.path));
            EXPECT_EQ(stayed.reason, kLinkLeft);
            EXPECT_EQ(stayed.path, c.path);
        }
    }
}

// A file of the title that has a name outside too shares its attributes with it: its name goes
// without their being touched when that works; a read-only one, which could only go by
// clearing the bit for both names, stays and is named, and so does one whose names cannot be
// counted. The outside name keeps its attributes and its content.
TEST_F(ReparseAndNamesTest, AFileWithANameOutsideNeverHasItsAttributesChanged) {
    const std::string folder = InstallFolder(0);
    const std::string outside = kOutside + "partage.dat";
    const DWORD readOnly = FILE_ATTRIBUTE_READONLY;
    const struct {
        const char *label;
        std::string title; // the title's name of the file
        DWORD attributes;
        bool countHidden; // a file of one name, which cannot be opened to count them
        bool goes;
        int keptWithIt;
    } cases[] = {
        {"plain file in the tree", folder + "Cours\\lecon2.dat", FILE_ATTRIBUTE_ARCHIVE, false,
         true, 0},
        {"plain shortcut", ShortcutPath(0), FILE_ATTRIBUTE_ARCHIVE, false, true, 0},
        {"read-only file in the tree", folder + "Cours\\lecon2.dat",
         readOnly | FILE_ATTRIBUTE_HIDDEN, false, false, 4},
        {"read-only shortcut", ShortcutPath(0), readOnly, false, false, 1},
        {"read-only file whose names cannot be counted", folder + "orbe.exe", readOnly, true, false,
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FreshMachine();
        InstallFirstTitle();
        sim::MakeFile(c.title, c.attributes, "contenu");
        if (c.countHidden) {
            sim::FailCall("CreateFileA", c.title, ERROR_ACCESS_DENIED);
        } else {
            sim::MakeHardLink(outside, c.title);
        }
        DWORD before = sim::Attributes(c.title);
        int count = 0;
        WhatStayed stayed = Remove(&count);
        EXPECT_EQ(count, kFullTitle - c.keptWithIt);
        EXPECT_EQ(sim::Exists(c.title), !c.goes);
        if (!c.countHidden) {
            EXPECT_EQ(sim::Attributes(outside), before);
            EXPECT_EQ(sim::Tree(kOutside), (std::vector<std::string>{kOutside, outside}));
        }
        if (c.goes) {
            EXPECT_EQ(stayed.reason, kNothingStayed);
            EXPECT_EQ(sim::CountCalls("SetFileAttributesA"), 0);
        } else {
            EXPECT_EQ(sim::Attributes(c.title), before);
            // Its other name would change with its attributes; one whose names cannot be
            // counted is refused.
            EXPECT_EQ(stayed.reason, c.countHidden ? kRemovalRefused : kSecondName);
            EXPECT_EQ(stayed.path, c.title);
        }
    }
}

// The 95 family has no files with several names and cannot open a file to count them: a
// read-only file goes after its bit is cleared, as it always has.
TEST_F(ReparseAndNamesTest, TheWindows95FamilyClearsTheBitWithoutCountingNames) {
    UseWindows95Family();
    InstallFirstTitle();
    sim::SetAttributes(InstallFolder(0) + "orbe.exe", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(RemoveTitle(0), kFullTitle);
    EXPECT_EQ(sim::CountCalls("CreateFileA"), 0);
}

} // namespace
