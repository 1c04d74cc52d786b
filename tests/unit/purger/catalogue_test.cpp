// The catalogue's rows: the kinds of row, the bytes the machine's names need, the folding.
#include "purger/paths.h"

#include "purger_test.h"

#include <cstring>

namespace {

class CatalogueTest : public PurgerTest {};

const std::string kDownloadSuffix = std::string(" (t\xE9l\xE9") + "chargement)";

bool IsDownloadRow(int row) {
    return row == 1 || row == 3 || row == 5 || row == 7;
}

TEST_F(CatalogueTest, DownloadRowsFollowTheirFullEditionAndAloneHaveTheFlag) {
    for (int row = 0; row < kProductCount; ++row) {
        SCOPED_TRACE(row);
        const ProductRecord &product = ProductCatalogue[row];
        EXPECT_NE(product.displayName[0], '\0');
        EXPECT_NE(product.installFolder[0], '\0');
        EXPECT_NE(product.shortcutName[0], '\0');
        if (IsDownloadRow(row)) {
            const ProductRecord &full = ProductCatalogue[row - 1];
            EXPECT_EQ(std::string(product.displayName),
                      std::string(full.displayName) + kDownloadSuffix);
            EXPECT_EQ(std::string(product.installFolder).rfind("Telechargement\\", 0), 0u);
            EXPECT_EQ(std::string(product.shortcutName).rfind("D\xE9monstration de ", 0), 0u);
            EXPECT_STREQ(product.menuGroup, "");
            EXPECT_STREQ(product.registryKey, "");
            EXPECT_EQ(product.alsoUnaccented, 1);
        } else {
            EXPECT_STREQ(product.menuGroup, product.installFolder);
            EXPECT_NE(product.registryKey[0], '\0');
            EXPECT_EQ(product.alsoUnaccented, 0);
        }
    }
}

TEST_F(CatalogueTest, NamesTheMachineMustMatchAreStoredByteForByte) {
    struct {
        int row;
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
        SCOPED_TRACE(std::to_string(c.row) + " " + c.field);
        const ProductRecord &product = ProductCatalogue[c.row];
        const char *field = std::strcmp(c.field, "folder") == 0     ? product.installFolder
                            : std::strcmp(c.field, "shortcut") == 0 ? product.shortcutName
                                                                    : product.registryKey;
        EXPECT_STREQ(field, c.bytes);
    }
}

TEST_F(CatalogueTest, EveryFieldIsZeroBehindItsText) {
    for (const ProductRecord &product : ProductCatalogue) {
        for (const char *field : {product.displayName, product.installFolder, product.menuGroup,
                                  product.shortcutName, product.registryKey}) {
            SCOPED_TRACE(field);
            for (size_t i = std::strlen(field); i < MAX_PATH; ++i) {
                ASSERT_EQ(field[i], '\0');
            }
        }
    }
}

TEST_F(CatalogueTest, NoTwoDisplayNamesAreEqualEvenFoldingAscii) {
    for (int a = 0; a < kProductCount; ++a) {
        for (int b = a + 1; b < kProductCount; ++b) {
            EXPECT_FALSE(SameTextFoldingAscii(ProductCatalogue[a].displayName,
                                              ProductCatalogue[b].displayName, MAX_PATH))
                << a << " " << b;
        }
    }
}

TEST_F(CatalogueTest, LoadingAgainWritesTheSameRows) {
    std::vector<char> before(reinterpret_cast<const char *>(ProductCatalogue),
                             reinterpret_cast<const char *>(ProductCatalogue + kProductCount));
    LoadProductCatalogue();
    EXPECT_EQ(std::memcmp(before.data(), ProductCatalogue, before.size()), 0);
}

} // namespace
