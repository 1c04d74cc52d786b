// What links look like through Win32 under Wine, where they can only be Unix symbolic links made
// from the Linux side, and what a folder held open stops others from doing to it.
#include "unix_side.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const DWORD kFolderLinkAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
const DWORD kHoldFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

class Links : public UnixScratch {
  protected:
    void SetUp() override {
        UnixScratch::SetUp();
        Folder("in");
        Folder("out");
        File("out\\precious.txt");
        WriteFile("out\\target.txt", "content");
    }

    void WriteFile(const std::string &relative, const std::string &content) {
        HANDLE file = CreateFileA(Path(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_ARCHIVE, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
    }

    // The records of a folder's entries besides "." and "..".
    std::vector<WIN32_FIND_DATAA> List(const std::string &relative) {
        std::vector<WIN32_FIND_DATAA> entries;
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA(Path(relative + "*.*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) {
            return entries;
        }
        do {
            if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..")) {
                entries.push_back(entry);
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
        return entries;
    }

    // What GetFileInformationByHandle says of a handle opened as the remover holds a folder.
    bool Information(const std::string &path, BY_HANDLE_FILE_INFORMATION *information) {
        HANDLE handle =
            CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, kHoldFlags, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return false;
        }
        bool ok = GetFileInformationByHandle(handle, information) != FALSE;
        CloseHandle(handle);
        return ok;
    }
};

// A link to a folder lists as a folder with the reparse-point bit, and the path without a
// trailing backslash answers the same; with one it answers for the target. (Wine leaves the
// record's dwReserved0, where Windows gives the reparse tag, unwritten.) A handle opened with
// FILE_FLAG_OPEN_REPARSE_POINT is the target's under Wine (Windows opens the link itself): it
// shows no reparse-point bit and the target's file index. Removal calls act on the target.
// Pins Wine's answer; Windows answers otherwise (see the table in platform/sim/files.cpp).
TEST_F(Links, FolderLinkListsAsReparsePointAndOpensAsItsTarget) {
    for (const char *target : {"../out", "$(pwd)/out"}) {
        SCOPED_TRACE(target);
        UnixLink("in\\link", target);
        const std::string link = Path("in\\link");
        std::vector<WIN32_FIND_DATAA> listed = List("in\\");
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_STREQ(listed[0].cFileName, "link");
        EXPECT_EQ(listed[0].dwFileAttributes, kFolderLinkAttributes);
        EXPECT_EQ(GetFileAttributesA(link.c_str()), kFolderLinkAttributes);
        EXPECT_EQ(GetFileAttributesA((link + "\\").c_str()),
                  static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

        BY_HANDLE_FILE_INFORMATION through_link, of_target;
        ASSERT_TRUE(Information(link, &through_link));
        ASSERT_TRUE(Information(Path("out"), &of_target));
        EXPECT_EQ(through_link.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
        EXPECT_EQ(through_link.nFileIndexLow, of_target.nFileIndexLow);
        EXPECT_EQ(through_link.nFileIndexHigh, of_target.nFileIndexHigh);
        EXPECT_EQ(List("in\\link\\").size(), 2u); // the target's entries

        ArmLastError();
        EXPECT_FALSE(RemoveDirectoryA(link.c_str()));
        EXPECT_LAST_ERROR(ERROR_DIR_NOT_EMPTY);
        ArmLastError();
        EXPECT_FALSE(DeleteFileA(link.c_str()));
        EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
        EXPECT_EQ(GetFileAttributesA(link.c_str()), kFolderLinkAttributes);
        EXPECT_EQ(List("out\\").size(), 2u);
        UnixRemove("in\\link");
    }
}

// A file "data." beside a link "data": the path built from the listed name loses its dot and
// lands on the link, and through it on the outside folder; the short name reaches the file.
TEST_F(Links, TrailingDotNameLeadsToTheLinkBesideIt) {
    UnixLink("in\\data", "../out");
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, Path("in\\data.").c_str(), -1, wide, MAX_PATH);
    HANDLE file = CreateFileW((std::wstring(L"\\\\?\\") + wide).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    std::string alternate;
    for (const WIN32_FIND_DATAA &entry : List("in\\")) {
        if (std::strcmp(entry.cFileName, "data.") == 0) {
            EXPECT_EQ(entry.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
            alternate = entry.cAlternateFileName;
        }
    }
    ASSERT_FALSE(alternate.empty());
    const std::string dotted = Path("in\\data.");
    EXPECT_EQ(GetFileAttributesA(dotted.c_str()), kFolderLinkAttributes);
    EXPECT_EQ(List("in\\data.\\").size(), 2u); // the outside folder's entries
    EXPECT_FALSE(DeleteFileA(dotted.c_str()));
    EXPECT_TRUE(DeleteFileA(Path("in\\" + alternate).c_str()));
    EXPECT_EQ(List("in\\").size(), 1u);
    EXPECT_EQ(List("out\\").size(), 2u);
}

// RemoveDirectoryA on a link to an empty folder removes the target folder, not the link.
// Pins Wine's answer; Windows answers otherwise (see the table in platform/sim/files.cpp).
TEST_F(Links, RemovingALinkToAnEmptyFolderRemovesTheTarget) {
    Folder("out\\empty");
    UnixLink("in\\link", "../out/empty");
    const std::string link = Path("in\\link");
    ArmLastError();
    BOOL removed = RemoveDirectoryA(link.c_str());
    DWORD error = GetLastError();
    DWORD target = GetFileAttributesA(Path("out\\empty").c_str());
    std::vector<WIN32_FIND_DATAA> listed = List("in\\");
    SCOPED_TRACE(testing::Message() << "removed " << removed << " error " << error << " target "
                                    << target << " listed " << listed.size());
    EXPECT_TRUE(removed);
    EXPECT_EQ(target, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(listed.empty()); // the link is left dangling, and so unlisted
}

// A link to a file is a plain file to every call: listed without the reparse-point bit, with the
// target's size, and its handle is the target's. Deleting it deletes the target and leaves the
// link dangling, which no call lists or sees; renaming it moves the target.
// Pins Wine's answer; Windows answers otherwise (see the table in platform/sim/files.cpp).
TEST_F(Links, FileLinkIsAPlainFileWhoseRemovalTakesTheTarget) {
    UnixLink("in\\link.txt", "../out/target.txt");
    const std::string link = Path("in\\link.txt");
    std::vector<WIN32_FIND_DATAA> listed = List("in\\");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(listed[0].nFileSizeLow, 7u);
    EXPECT_EQ(GetFileAttributesA(link.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA((link + "\\").c_str()), INVALID_FILE_ATTRIBUTES);
    WIN32_FIND_DATAA exact;
    HANDLE search = FindFirstFileA(link.c_str(), &exact);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(exact.dwFileAttributes, listed[0].dwFileAttributes);
    EXPECT_EQ(exact.nFileSizeLow, listed[0].nFileSizeLow);

    BY_HANDLE_FILE_INFORMATION through_link, of_target;
    ASSERT_TRUE(Information(link, &through_link));
    ASSERT_TRUE(Information(Path("out\\target.txt"), &of_target));
    EXPECT_EQ(through_link.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(through_link.nNumberOfLinks, 1u);
    EXPECT_EQ(through_link.nFileIndexLow, of_target.nFileIndexLow);
    EXPECT_EQ(through_link.nFileIndexHigh, of_target.nFileIndexHigh);

    EXPECT_TRUE(DeleteFileA(link.c_str()));
    EXPECT_EQ(GetFileAttributesA(Path("out\\target.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    ArmLastError();
    EXPECT_EQ(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(List("in\\").empty());
    EXPECT_TRUE(UnixIsDanglingLink("in\\link.txt"));
}

// Pins Wine's answer; Windows answers otherwise (see the table in platform/sim/files.cpp).
TEST_F(Links, RenamingAFileLinkMovesTheTarget) {
    UnixLink("in\\link.txt", "../out/target.txt");
    EXPECT_TRUE(MoveFileA(Path("in\\link.txt").c_str(), Path("in\\moved.txt").c_str()));
    EXPECT_EQ(GetFileAttributesA(Path("out\\target.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    std::vector<WIN32_FIND_DATAA> listed = List("in\\");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_STREQ(listed[0].cFileName, "moved.txt");
    EXPECT_EQ(listed[0].nFileSizeLow, 7u);
    EXPECT_TRUE(UnixIsDanglingLink("in\\link.txt"));
    EXPECT_TRUE(UnixIsPlainFile("in\\moved.txt"));
}

// Links that lead nowhere are not listed and answer only errors.
// Pins Wine's answer; Windows answers otherwise (see the table in platform/sim/files.cpp).
TEST_F(Links, DanglingAndLoopingLinksAreInvisible) {
    const struct {
        const char *name;
        const char *target;
        DWORD error;
    } cases[] = {
        {"dangling", "nowhere", ERROR_FILE_NOT_FOUND},
        {"loop", "loop", ERROR_CANT_RESOLVE_FILENAME},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UnixLink(std::string("in\\") + c.name, c.target);
        const std::string path = Path(std::string("in\\") + c.name);
        EXPECT_TRUE(List("in\\").empty());
        ArmLastError();
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_LAST_ERROR(c.error);
        WIN32_FIND_DATAA exact;
        EXPECT_EQ(FindFirstFileA(path.c_str(), &exact), INVALID_HANDLE_VALUE);
        ArmLastError();
        EXPECT_FALSE(DeleteFileA(path.c_str()));
        EXPECT_LAST_ERROR(c.error);
        EXPECT_FALSE(RemoveDirectoryA(path.c_str()));
        EXPECT_TRUE(UnixIsLink(std::string("in\\") + c.name));
        UnixRemove(std::string("in\\") + c.name);
    }
}

// A folder held open without delete sharing cannot be renamed or removed, by this process or
// another, while its entries can still be deleted; a handle that shares delete, or whose access
// takes no part in sharing, stops nothing and defers a removal until it is closed.
TEST_F(Links, HeldFolderCannotBeRenamedOrRemoved) {
    const struct {
        const char *label;
        DWORD access;
        DWORD share;
        bool holds;
    } cases[] = {
        {"list", FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
         true},
        {"read", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"list, share delete", FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
        {"attributes only", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
    };
    const std::string parent = Path("in\\parent"), folder = parent + "\\held";
    const std::string moved = parent + "\\moved";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Folder("in\\parent");
        Folder("in\\parent\\held");
        File("in\\parent\\held\\inside.txt");
        HANDLE held = CreateFileA(folder.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                  kHoldFlags, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        BY_HANDLE_FILE_INFORMATION information;
        ASSERT_TRUE(GetFileInformationByHandle(held, &information));
        EXPECT_EQ(information.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

        ArmLastError();
        BOOL renamed = MoveFileA(folder.c_str(), moved.c_str());
        DWORD rename_error = GetLastError();
        EXPECT_EQ(renamed != FALSE, !c.holds);
        if (renamed) {
            EXPECT_TRUE(MoveFileA(moved.c_str(), folder.c_str()));
        } else {
            EXPECT_ERROR(rename_error, ERROR_SHARING_VIOLATION);
        }
        DWORD by_other = MoveFileByOtherProcess(folder, moved);
        EXPECT_EQ(by_other, c.holds ? static_cast<DWORD>(ERROR_SHARING_VIOLATION) : 0u);
        if (by_other == 0) {
            EXPECT_TRUE(MoveFileA(moved.c_str(), folder.c_str()));
        }
        // The parent can be renamed under Wine (Windows refuses while a handle below is open).
        EXPECT_TRUE(MoveFileA(parent.c_str(), Path("in\\parent2").c_str()));
        EXPECT_TRUE(MoveFileA(Path("in\\parent2").c_str(), parent.c_str()));
        EXPECT_EQ(MoveFileByOtherProcess(parent, Path("in\\parent2")), 0u);
        EXPECT_TRUE(MoveFileA(Path("in\\parent2").c_str(), parent.c_str()));

        EXPECT_TRUE(DeleteFileA((folder + "\\inside.txt").c_str()));
        EXPECT_EQ(GetFileAttributesA((folder + "\\inside.txt").c_str()), INVALID_FILE_ATTRIBUTES);
        ArmLastError();
        BOOL removed = RemoveDirectoryA(folder.c_str());
        DWORD remove_error = GetLastError();
        EXPECT_EQ(removed != FALSE, !c.holds);
        if (!removed) {
            EXPECT_ERROR(remove_error, ERROR_SHARING_VIOLATION);
        }
        // Removed or not, it is there as long as the handle is open.
        EXPECT_EQ(GetFileAttributesA(folder.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
        CloseHandle(held);
        EXPECT_EQ(RemoveDirectoryA(folder.c_str()) != FALSE, c.holds);
        EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(RemoveDirectoryA(parent.c_str()));
    }
}

// Sharing binds Windows programs only: the Linux side can still swap a held folder for a link.
// The handle keeps naming the folder it opened, while the path now leads through the link.
TEST_F(Links, HeldFolderIsNoBarrierToTheLinuxSide) {
    Folder("in\\held");
    File("in\\held\\mine.txt");
    const std::string folder = Path("in\\held");
    HANDLE held = CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              kHoldFlags, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION before, after, now;
    ASSERT_TRUE(GetFileInformationByHandle(held, &before));
    UnixRename("in\\held", "in\\gone");
    UnixLink("in\\held", "../out");
    ASSERT_TRUE(GetFileInformationByHandle(held, &after));
    EXPECT_EQ(after.nFileIndexLow, before.nFileIndexLow);
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), kFolderLinkAttributes);
    std::vector<WIN32_FIND_DATAA> listed = List("in\\held\\");
    ASSERT_EQ(listed.size(), 2u); // the outside folder's entries
    ASSERT_TRUE(Information(folder, &now));
    EXPECT_NE(now.nFileIndexLow, before.nFileIndexLow);
    CloseHandle(held);
}

// Wine writes no reparse tag: the records of a listing and of a look-up keep in dwReserved0 what
// the caller had there, for a link to a folder (listed with the reparse-point bit), a link to a
// file and a plain file alike. A record's tag there is only what the program wrote itself.
// Pins Wine's answer; Windows answers otherwise (see the table in platform/sim/files.cpp).
TEST_F(Links, RecordsKeepWhatTheCallerLeftWhereTheTagGoes) {
    UnixLink("in\\dossier", "../out");
    UnixLink("in\\lien.txt", "../out/target.txt");
    File("in\\simple.txt");
    for (DWORD left : {0u, 0x9000601Au, 0xA000000Cu}) {
        SCOPED_TRACE(left);
        WIN32_FIND_DATAA entry;
        entry.dwReserved0 = left;
        HANDLE search = FindFirstFileA(Path("in\\*.*").c_str(), &entry);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        int listed = 0;
        do {
            EXPECT_EQ(entry.dwReserved0, left) << entry.cFileName;
            ++listed;
        } while (FindNextFileA(search, &entry));
        FindClose(search);
        EXPECT_EQ(listed, 5);
        for (const char *name : {"dossier", "lien.txt", "simple.txt"}) {
            WIN32_FIND_DATAA exact;
            exact.dwReserved0 = left;
            search = FindFirstFileA(Path(std::string("in\\") + name).c_str(), &exact);
            ASSERT_NE(search, INVALID_HANDLE_VALUE) << name;
            FindClose(search);
            EXPECT_EQ(exact.dwReserved0, left) << name;
            EXPECT_EQ(exact.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT,
                      std::string(name) == "dossier" ? FILE_ATTRIBUTE_REPARSE_POINT : 0u)
                << name;
        }
    }
}

// A folder opens only with FILE_FLAG_BACKUP_SEMANTICS.
TEST_F(Links, FolderOpensOnlyWithBackupSemantics) {
    ArmLastError();
    HANDLE handle = CreateFileA(Path("out").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    DWORD error = GetLastError();
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_ERROR(error, ERROR_ACCESS_DENIED);
}

} // namespace
