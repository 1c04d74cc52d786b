// The catalogue's titles: the kinds of title, the bytes the machine's names need, the folding.
#include "purger/paths.h"

#include "purger_test.h"

#include <cstring>

namespace {

// Reads the global Catalogue and checks how the fields of a record depend on one another, then the
// exact bytes of selected names. A download title stands directly behind its full edition and
// extends its display name, so the order of the records is part of what is tested. Other tests
// treat the records as memory: zeros behind each text, and identical bytes after a second
// LoadCatalogue.
class CatalogueTest : public PurgerTest {};

// Joined from two pieces because the c of "chargement" is a hex digit and would be read as part of
// the \xE9 escape.
const std::string kDownloadSuffix = std::string(" (t\xE9l\xE9") + "chargement)";

bool IsDownloadTitle(int title) {
    return title == 1 || title == 3 || title == 5 || title == 7;
}

TEST_F(CatalogueTest, DownloadTitlesFollowTheirFullEditionAndAloneHaveTheFlag) {
    for (int title = 0; title < kTitleCount; ++title) {
        SCOPED_TRACE(title);
        const TitleRecord &record = Catalogue[title];
        EXPECT_NE(record.displayName[0], '\0');
        EXPECT_NE(record.installFolder[0], '\0');
        EXPECT_NE(record.shortcutName[0], '\0');
        if (IsDownloadTitle(title)) {
            // Download titles have odd numbers from 1 to 7, so the index before is valid and is
            // the full edition: title 5 extends title 4.
            const TitleRecord &full = Catalogue[title - 1];
            EXPECT_EQ(std::string(record.displayName),
                      std::string(full.displayName) + kDownloadSuffix);
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(std::string(record.installFolder).rfind("Telechargement\\", 0), 0u);
            EXPECT_EQ(std::string(record.shortcutName).rfind("D\xE9monstration de ", 0), 0u);
            EXPECT_STREQ(record.menuGroup, "");
            EXPECT_STREQ(record.registryKey, "");
            EXPECT_EQ(record.alsoUnaccented, 1);
        } else {
            EXPECT_STREQ(record.menuGroup, record.installFolder);
            EXPECT_NE(record.registryKey[0], '\0');
            EXPECT_EQ(record.alsoUnaccented, 0);
        }
    }
}

// The comparison is by byte: an accented letter must be the single byte E9, and the two spaces
// behind the dash in titles 9 and 10 count as well.
TEST_F(CatalogueTest, NamesTheMachineMustMatchAreStoredByteForByte) {
    struct {
        int title;
        const char *field;
        const char *bytes;
    } cases[] = {
        // clang-format off
        {0, "shortcut", "Lu Var\xE9no Orbe\xAE D\xE9" "butant"},
        {1, "folder", "Telechargement\\orbe1"},
        {1, "shortcut", "D\xE9monstration de Lu Var\xE9no Vitrail\xAE Orbe\xAE D\xE9" "butant"},
        {5, "folder", "Telechargement\\orbe2"},
        {6, "folder", "Retouche"},
        {8, "shortcut", "Vitrail\xAE Tableur"},
        {9, "shortcut", "Lu Var\xE9no -  Version d'essai"},
        {10, "shortcut", "Lu Var\xE9no -  Version Portable"},
        {9, "key", "LuVarenoDemo2"},
        {10, "key", "LuVarenoNomade"},
        // clang-format on
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.title) + " " + c.field);
        const TitleRecord &record = Catalogue[c.title];
        // A field label other than "folder" or "shortcut" selects the registry key.
        const char *field = std::strcmp(c.field, "folder") == 0     ? record.installFolder
                            : std::strcmp(c.field, "shortcut") == 0 ? record.shortcutName
                                                                    : record.registryKey;
        EXPECT_STREQ(field, c.bytes);
    }
}

TEST_F(CatalogueTest, EveryFieldIsZeroBehindItsText) {
    for (const TitleRecord &record : Catalogue) {
        for (const char *field : {record.displayName, record.installFolder, record.menuGroup,
                                  record.shortcutName, record.registryKey}) {
            SCOPED_TRACE(field);
            // Starts at the terminator itself: for "Retouche", indexes 8 to 259 must be zero.
            for (size_t i = std::strlen(field); i < MAX_PATH; ++i) {
                ASSERT_EQ(field[i], '\0');
            }
        }
    }
}

TEST_F(CatalogueTest, NoTwoDisplayNamesAreEqualEvenFoldingAscii) {
    for (int a = 0; a < kTitleCount; ++a) {
        // Starting behind a takes each pair once and never compares a title with itself.
        for (int b = a + 1; b < kTitleCount; ++b) {
            EXPECT_FALSE(
                SameTextFoldingAscii(Catalogue[a].displayName, Catalogue[b].displayName, MAX_PATH))
                << a << " " << b;
        }
    }
}

TEST_F(CatalogueTest, LoadingAgainWritesTheSameTitles) {
    // Copies the whole array, so the comparison after the reload also covers the bytes behind each
    // text, which a string comparison would miss.
    std::vector<char> before(reinterpret_cast<const char *>(Catalogue),
                             reinterpret_cast<const char *>(Catalogue + kTitleCount));
    LoadCatalogue();
    EXPECT_EQ(std::memcmp(before.data(), Catalogue, before.size()), 0);
}

} // namespace
