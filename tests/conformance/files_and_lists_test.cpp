// What the remover relies on: how searches list a folder, how deletion treats read-only files
// and non-empty folders, how keys with subkeys go, and how a sorted list box orders its lines.
#include "scratch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class FileSystem : public Scratch {
  protected:
    // The names a "*.*" search of the folder gives, in order; empty when it cannot search.
    std::vector<std::string> List(const std::string &folder) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            names.push_back(entry.cFileName);
            ArmLastError();
        } while (FindNextFileA(search, &entry));
        EXPECT_LAST_ERROR(ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(search));
        return names;
    }
};

TEST_F(FileSystem, SearchListsTheDotEntriesAndEveryEntryOnce) {
    File("b.txt");
    Folder("Sous");
    File("a.txt", FILE_ATTRIBUTE_READONLY);
    File("Sous\\c.txt");
    std::vector<std::string> names = List(root_);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{".", "..", "Sous", "a.txt", "b.txt"}));
    EXPECT_EQ(List(Path("Sous\\")), (std::vector<std::string>{".", "..", "c.txt"}));
}

TEST_F(FileSystem, SearchRecordsCarryEachEntrysAttributes) {
    File("lecture.txt", FILE_ATTRIBUTE_READONLY);
    Folder("Sous");
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((root_ + "*.*").c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int seen = 0;
    do {
        std::string name = entry.cFileName;
        DWORD attributes = entry.dwFileAttributes;
        if (name == "." || name == ".." || name == "Sous") {
            EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << name;
            EXPECT_EQ(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << name;
        } else {
            EXPECT_EQ(name, "lecture.txt");
            EXPECT_EQ(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY),
                      static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        }
        ++seen;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    EXPECT_EQ(seen, 4);
}

TEST_F(FileSystem, SearchOfAFolderThatCannotBeSearchedFails) {
    const std::string file = File("fichier.txt");
    for (const std::string &pattern :
         {Path("Absent\\*.*"), Path("Absent\\Plus\\*.*"), file + "\\*.*"}) {
        SCOPED_TRACE(pattern);
        WIN32_FIND_DATAA entry;
        EXPECT_EQ(FindFirstFileA(pattern.c_str(), &entry), INVALID_HANDLE_VALUE);
    }
}

TEST_F(FileSystem, ReadOnlyFileIsDeletedOnceItsAttributesAreCleared) {
    const std::string file = File("lecture.txt", FILE_ATTRIBUTE_READONLY);
    ArmLastError();
    EXPECT_FALSE(DeleteFileA(file.c_str()));
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(DeleteFileA(file.c_str()));
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(DeleteFileA(file.c_str())) << "a missing file";
}

// The count of names of the file at a path, from a handle opened on the name itself; 0 when it
// cannot be read.
DWORD NamesOf(const std::string &path) {
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION information;
    DWORD names = 0;
    if (file != INVALID_HANDLE_VALUE) {
        names = GetFileInformationByHandle(file, &information) ? information.nNumberOfLinks : 0;
        CloseHandle(file);
    }
    return names;
}

// The names of one file (hard links) share its attributes and its count of names: a read-only
// bit set or cleared through one name is the other's too, and deleting one name leaves the
// other. A folder gets no second name, nor does a missing file, nor a name that is taken.
TEST_F(FileSystem, NamesOfOneFileShareItsAttributesAndCount) {
    const std::string first = File("un.txt");
    Folder("Sous");
    const std::string second = Path("Sous\\deux.txt");
    ASSERT_TRUE(CreateHardLinkA(second.c_str(), first.c_str(), nullptr));
    EXPECT_EQ(NamesOf(first), 2u);
    EXPECT_EQ(NamesOf(second), 2u);
    const DWORD bits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(SetFileAttributesA(first.c_str(), bits));
    EXPECT_EQ(GetFileAttributesA(second.c_str()) & bits, bits);
    ArmLastError();
    EXPECT_FALSE(DeleteFileA(second.c_str()));
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(SetFileAttributesA(second.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(first.c_str()) & bits, 0u);
    EXPECT_TRUE(DeleteFileA(second.c_str()));
    EXPECT_EQ(GetFileAttributesA(second.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(first.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(NamesOf(first), 1u);

    const struct {
        const char *label;
        std::string name, existing;
        DWORD error;
    } refused[] = {
        {"a folder", Path("dossier"), Path("Sous"), ERROR_ACCESS_DENIED},
        {"a missing file", Path("trois.txt"), Path("absent.txt"), ERROR_FILE_NOT_FOUND},
        {"a name that is taken", first, first, ERROR_ALREADY_EXISTS},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.label);
        ArmLastError();
        EXPECT_FALSE(CreateHardLinkA(c.name.c_str(), c.existing.c_str(), nullptr));
        EXPECT_LAST_ERROR(c.error);
    }
    EXPECT_EQ(GetFileAttributesA(Path("dossier").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(NamesOf(first), 1u);
}

TEST_F(FileSystem, FolderGoesOnlyWhenEmptyWithOrWithoutItsTrailingBackslash) {
    const std::string full = Folder("Plein");
    const std::string file = File("Plein\\f.txt");
    const std::string empty = Folder("Vide");
    const std::string other = Folder("Autre");
    ArmLastError();
    EXPECT_FALSE(RemoveDirectoryA(full.c_str()));
    EXPECT_LAST_ERROR(ERROR_DIR_NOT_EMPTY);
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(RemoveDirectoryA(empty.c_str())) << "with the backslash";
    EXPECT_TRUE(RemoveDirectoryA(other.substr(0, other.size() - 1).c_str()));
    EXPECT_FALSE(RemoveDirectoryA(empty.c_str())) << "a missing folder";
    EXPECT_FALSE(RemoveDirectoryA(file.c_str())) << "a file";
    EXPECT_FALSE(DeleteFileA(full.substr(0, full.size() - 1).c_str())) << "a folder";
    EXPECT_NE(GetFileAttributesA(full.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileSystem, AttributesOfFoldersFilesAndMissingEntries) {
    const std::string folder = Folder("Sous");
    const std::string file = File("f.txt");
    EXPECT_NE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(GetFileAttributesA(folder.substr(0, folder.size() - 1).c_str()) &
                  FILE_ATTRIBUTE_DIRECTORY,
              0u);
    EXPECT_EQ(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesA(Path("Absent").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(Path("Absent\\Plus").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileSystem, NamesCompareWithoutCaseButKeepTheirAccents) {
    Folder("Lu Var\xE9no");
    EXPECT_NE(GetFileAttributesA(Path("LU VAR\xC9NO").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(Path("lu var\xE9no").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(Path("Lu Vareno").c_str()), INVALID_FILE_ATTRIBUTES);
    Folder("Lu Vareno");
    EXPECT_EQ(List(root_).size(), 4u) << "two folders besides the dot entries";
}

class KeyDeletion : public Scratch {};

TEST_F(KeyDeletion, KeyGoesOnlyWithoutSubkeysAndAMissingKeyIsNotFound) {
    MakeSubkey("Titre");
    MakeSubkey("Titre\\Options");
    MakeSubkey("Seul");
    const std::string parent = std::string(kScratchKey) + "\\";
    EXPECT_NE(RegDeleteKeyA(HKEY_CURRENT_USER, (parent + "Titre").c_str()), ERROR_SUCCESS);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (parent + "Titre\\Options").c_str(), 0,
                            KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS)
        << "the key and its subkey stay";
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, (parent + "Seul").c_str()), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (parent + "Seul").c_str(), 0, KEY_QUERY_VALUE, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, (parent + "Seul").c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, (parent + "Absent\\Plus").c_str()),
              ERROR_FILE_NOT_FOUND);
}

// A list box of its own, without a parent, destroyed afterwards.
class SortedList : public ::testing::Test {
  protected:
    void SetUp() override {
        list_ = CreateWindowExA(0, "LISTBOX", "", LBS_SORT, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override { DestroyWindow(list_); }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
        return SendMessageA(list_, message, wParam, lParam);
    }
    LRESULT Add(const char *text) { return Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (LRESULT i = 0; i < Send(LB_GETCOUNT, 0, 0); ++i) {
            char text[MAX_PATH];
            EXPECT_LT(Send(LB_GETTEXTLEN, static_cast<WPARAM>(i), 0), MAX_PATH);
            Send(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            lines.push_back(text);
        }
        return lines;
    }
    HWND list_ = nullptr;
};

TEST_F(SortedList, SortsTheRemoversTitles) {
    // Added in the catalogue's order.
    // clang-format off
    const char *titles[] = {
        "Orbe D\xE9" "butant",
        "Orbe D\xE9" "butant (t\xE9l\xE9" "chargement)",
        "Le Courrier et la Toile",
        "Le Courrier et la Toile (t\xE9l\xE9" "chargement)",
        "Orbe Interm\xE9" "diaire",
        "Orbe Interm\xE9" "diaire (t\xE9l\xE9" "chargement)",
        "Dessin et la Retouche de Photos",
        "Dessin et la Retouche de Photos (t\xE9l\xE9" "chargement)",
        "Tableur",
        "Version d'Essai",
        "Version Portable",
    };
    const std::vector<std::string> sorted = {
        "Dessin et la Retouche de Photos",
        "Dessin et la Retouche de Photos (t\xE9l\xE9" "chargement)",
        "Le Courrier et la Toile",
        "Le Courrier et la Toile (t\xE9l\xE9" "chargement)",
        "Orbe D\xE9" "butant",
        "Orbe D\xE9" "butant (t\xE9l\xE9" "chargement)",
        "Orbe Interm\xE9" "diaire",
        "Orbe Interm\xE9" "diaire (t\xE9l\xE9" "chargement)",
        "Tableur",
        "Version d'Essai",
        "Version Portable",
    };
    // clang-format on
    for (const char *title : titles) {
        EXPECT_GE(Add(title), 0);
    }
    EXPECT_EQ(Lines(), sorted);
}

TEST_F(SortedList, AdditionAnswersThePositionOfTheNewLine) {
    EXPECT_EQ(Add("Tableur"), 0);
    EXPECT_EQ(Add("Orbe"), 0);
    EXPECT_EQ(Add("version"), 2);
    EXPECT_EQ(Add((std::string("ORBE D\xC9") + "BUTANT").c_str()), 1);
}

TEST_F(SortedList, SelectionAndOutOfRangeLinesAnswerLbErr) {
    EXPECT_EQ(Send(LB_GETCURSEL, 0, 0), LB_ERR) << "empty list";
    Add("Tableur");
    Add("Orbe");
    EXPECT_EQ(Send(LB_GETCURSEL, 0, 0), LB_ERR) << "nothing selected yet";
    EXPECT_EQ(Send(LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(Send(LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Send(LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR) << "clears the selection";
    EXPECT_EQ(Send(LB_GETCURSEL, 0, 0), LB_ERR);
    char text[MAX_PATH] = "inchang\xE9";
    for (WPARAM line :
         {static_cast<WPARAM>(2), static_cast<WPARAM>(-1), static_cast<WPARAM>(100)}) {
        SCOPED_TRACE(static_cast<int>(line));
        EXPECT_EQ(Send(LB_GETTEXT, line, reinterpret_cast<LPARAM>(text)), LB_ERR);
        EXPECT_EQ(Send(LB_GETTEXTLEN, line, 0), LB_ERR);
    }
    EXPECT_STREQ(text, "inchang\xE9");
    EXPECT_EQ(Send(LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 4);
    EXPECT_STREQ(text, "Orbe");
}

} // namespace
