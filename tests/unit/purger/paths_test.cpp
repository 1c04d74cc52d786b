// What the engine's pieces stand on: the one ASCII fold, the path helpers and the pause.
#include "purger/paths.h"

#include "purger_test.h"

#include <cstring>

namespace {

TEST(SameTextFoldingAscii, FoldsOnlyTheLettersAToZ) {
    struct {
        const char *a, *b;
        int count;
        bool same;
    } cases[] = {
        // clang-format off
        {"c:\\program files\\", "C:\\Program Files\\", MAX_PATH, true},
        {"ORBE D\xE9" "BUTANT", "Orbe D\xE9" "butant", MAX_PATH, true},
        {"Orbe D\xC9" "butant", "Orbe D\xE9" "butant", MAX_PATH, false},
        {"Orbe Debutant", "Orbe D\xE9" "butant", MAX_PATH, false},
        {"Tableur", "Tableur ", MAX_PATH, false},
        {"Tableur", "Tabl", MAX_PATH, false},
        {"", "", MAX_PATH, true},
        // '[' (0x5B) and '{' (0x7B) are 0x20 apart but are not letters.
        {"a[", "a{", MAX_PATH, false},
        {"@", "`", MAX_PATH, false},
        {"C:\\Program Files\\Lu Var\xE9no\\", "c:\\PROGRAM FILES\\", 17, true},
        {"C:\\Program Files\\", "C:\\Programmes\\", 17, false},
        // clang-format on
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(SameTextFoldingAscii(c.a, c.b, c.count), c.same);
    }
}

TEST(AppendIfFits, AppendsOnlyWhatLeavesRoomForTheTerminator) {
    struct {
        int length; // of the path already there
        int added;
        bool fits;
    } cases[] = {{0, kMaxPathLength, true},
                 {0, MAX_PATH, false},
                 {200, 59, true},
                 {200, 60, false},
                 {kMaxPathLength, 0, true}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " + " + std::to_string(c.added));
        char buffer[MAX_PATH + 16];
        std::memset(buffer, '#', sizeof buffer);
        std::memset(buffer, 'p', static_cast<size_t>(c.length));
        buffer[c.length] = '\0';
        const std::string text(static_cast<size_t>(c.added), 't');
        int length = c.length;
        EXPECT_EQ(AppendIfFits(buffer, length, text.c_str()), c.fits);
        EXPECT_EQ(length, c.fits ? c.length + c.added : c.length);
        EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(length));
        EXPECT_EQ(std::string(buffer + MAX_PATH, 16), std::string(16, '#'));
    }
}

TEST(CopyWithoutTrailingBackslash, DropsOneBackslashAtTheEnd) {
    struct {
        const char *path, *copy;
    } cases[] = {{"C:\\T\\Dossier\\", "C:\\T\\Dossier"},
                 {"C:\\T\\fichier.txt", "C:\\T\\fichier.txt"},
                 {"C:\\T\\\\", "C:\\T\\"},
                 {"", ""}};
    for (auto c : cases) {
        char copy[MAX_PATH];
        EXPECT_EQ(CopyWithoutTrailingBackslash(copy, c.path),
                  static_cast<int>(std::strlen(c.copy)));
        EXPECT_STREQ(copy, c.copy) << c.path;
    }
}

} // namespace
