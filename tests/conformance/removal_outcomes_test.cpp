// When a removal that reports success has really removed the entry, and what entries whose Unix
// modes or flags refuse changes look like: what "really gone" can be checked by.
#include "desktop_side.h"
#include "unix_side.h"

#include <cstdio>
#include <string>

namespace {

class Removals : public UnixScratch {
  protected:
    bool Exists(const std::string &path, DWORD *error) {
        ArmLastError();
        DWORD attributes = GetFileAttributesA(path.c_str());
        *error = GetLastError();
        WIN32_FIND_DATAA exact;
        ArmLastError();
        HANDLE search = FindFirstFileA(path.c_str(), &exact);
        DWORD search_error = GetLastError();
        bool found = search != INVALID_HANDLE_VALUE;
        if (found) {
            FindClose(search);
        } else {
            EXPECT_ERROR(search_error, ERROR_FILE_NOT_FOUND);
        }
        EXPECT_EQ(found, attributes != INVALID_FILE_ATTRIBUTES);
        return found;
    }
};

// Wine deletes on close and does not report a deletion that then fails: the call succeeds and
// the entry stays, with its attributes and record, until the handle elsewhere is closed or for
// good. Only a failed look-up with ERROR_FILE_NOT_FOUND afterwards tells that it went.
// Pins Wine's answer; Windows answers otherwise (see the table in platform/sim/files.cpp).
TEST_F(Removals, SuccessIsReportedBeforeTheEntryGoes) {
    enum Setup { kPlain, kHeldWithShareDelete, kInImmutableFolder, kImmutable };
    const struct {
        const char *label;
        Setup setup;
        bool is_folder;
        bool stays;
    } cases[] = {
        {"plain file", kPlain, false, false},
        {"plain folder", kPlain, true, false},
        {"file held elsewhere, delete shared", kHeldWithShareDelete, false, true},
        {"folder held elsewhere, delete shared", kHeldWithShareDelete, true, true},
        {"file in an immutable folder", kInImmutableFolder, false, true},
        {"folder in an immutable folder", kInImmutableFolder, true, true},
        {"immutable file", kImmutable, false, true},
    };
    const bool root = UnixRoot();
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        if (!root && (c.setup == kInImmutableFolder || c.setup == kImmutable)) {
            std::printf("skipped, needs root: %s\n", c.label);
            continue;
        }
        const std::string parent = "r" + std::to_string(number++);
        Folder(parent);
        const std::string relative = parent + "\\entry";
        const std::string path = c.is_folder ? Folder(relative) : File(relative);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.setup == kHeldWithShareDelete) {
            held = CreateFileA(Path(relative).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        } else if (c.setup == kInImmutableFolder) {
            UnixImmutable(parent);
        } else if (c.setup == kImmutable) {
            UnixImmutable(relative);
        }
        const std::string target = Path(relative);
        const DWORD attributes = GetFileAttributesA(target.c_str());
        EXPECT_TRUE(c.is_folder ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str()));
        DWORD error = 0;
        EXPECT_EQ(Exists(target, &error), c.stays);
        if (c.stays) {
            EXPECT_EQ(GetFileAttributesA(target.c_str()), attributes);
        } else {
            EXPECT_ERROR(error, ERROR_FILE_NOT_FOUND);
        }
        if (held != INVALID_HANDLE_VALUE) {
            // Still there and even opened again (Windows refuses a file whose deletion is
            // pending); gone once the last handle is closed.
            HANDLE again = CreateFileA(target.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            EXPECT_NE(again, INVALID_HANDLE_VALUE);
            if (again != INVALID_HANDLE_VALUE) {
                CloseHandle(again);
            }
            CloseHandle(held);
            EXPECT_FALSE(Exists(target, &error));
            EXPECT_ERROR(error, ERROR_FILE_NOT_FOUND);
        }
    }
}

// What SetFileAttributesA keeps, so what can be put back after a failed forced removal: a file
// always reads as archived; a folder keeps hidden and system but not read-only or archive
// (Windows keeps read-only on a folder).
// Pins Wine's answer; Windows answers otherwise (see the table in platform/sim/files.cpp).
TEST_F(Removals, SetAttributesKeepsWhatThePlatformStores) {
    const DWORD kHidden = FILE_ATTRIBUTE_HIDDEN, kReadOnly = FILE_ATTRIBUTE_READONLY,
                kSystem = FILE_ATTRIBUTE_SYSTEM, kArchive = FILE_ATTRIBUTE_ARCHIVE,
                kFolder = FILE_ATTRIBUTE_DIRECTORY;
    const struct {
        bool is_folder;
        DWORD set;
        DWORD reads;
    } cases[] = {
        {false, kReadOnly, kArchive | kReadOnly},
        {false, kHidden, kArchive | kHidden},
        {false, kHidden | kReadOnly | kSystem, kArchive | kHidden | kReadOnly | kSystem},
        {false, FILE_ATTRIBUTE_NORMAL, kArchive},
        {true, kReadOnly, kFolder},
        {true, kHidden, kFolder | kHidden},
        {true, kHidden | kReadOnly | kSystem | kArchive, kFolder | kHidden | kSystem},
        {true, FILE_ATTRIBUTE_NORMAL, kFolder},
    };
    File("file");
    Folder("folder");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.is_folder ? "folder " : "file ") << c.set);
        const std::string path = Path(c.is_folder ? "folder" : "file");
        EXPECT_TRUE(SetFileAttributesA(path.c_str(), c.set));
        EXPECT_EQ(GetFileAttributesA(path.c_str()), c.reads);
        WIN32_FIND_DATAA exact;
        HANDLE search = FindFirstFileA(path.c_str(), &exact);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        FindClose(search);
        EXPECT_EQ(exact.dwFileAttributes, c.reads);
    }
}

// An entry whose Unix mode has no write bit lists as read-only; a file so is not deleted until
// its attributes are cleared, which restores the write bit.
// Pins Wine's answer; Windows answers otherwise (see the table in platform/sim/files.cpp).
TEST_F(Removals, ModeWithoutWriteBitIsReadOnly) {
    File("locked.txt");
    Folder("locked");
    File("locked\\inside.txt");
    UnixMode("locked.txt", "000");
    UnixMode("locked", "000");
    EXPECT_EQ(GetFileAttributesA(Path("locked.txt").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(Path("locked").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    WIN32_FIND_DATAA exact;
    HANDLE search = FindFirstFileA(Path("locked").c_str(), &exact);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(exact.dwFileAttributes,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));

    ArmLastError();
    EXPECT_FALSE(DeleteFileA(Path("locked.txt").c_str()));
    EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(SetFileAttributesA(Path("locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(Path("locked.txt").c_str()));
    EXPECT_EQ(GetFileAttributesA(Path("locked.txt").c_str()), INVALID_FILE_ATTRIBUTES);

    ArmLastError();
    EXPECT_FALSE(RemoveDirectoryA(Path("locked").c_str()));
    EXPECT_LAST_ERROR(ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(SetFileAttributesA(Path("locked").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(Path("locked").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

// The image of a running program (here a copy of this program mapped as an image) is not
// deleted, read-only or not, and not opened for writing; it is read, opened for deletion and
// given attributes like any file, and deleted once the program has ended. As Windows answers.
TEST_F(Removals, RunningImageIsNeitherDeletedNorWritten) {
    const std::string image = Path("running.exe");
    StartRunningImage(image);
    for (DWORD access : {static_cast<DWORD>(GENERIC_WRITE), static_cast<DWORD>(0x0002)}) {
        SCOPED_TRACE(access); // GENERIC_WRITE, FILE_WRITE_DATA
        ArmLastError();
        EXPECT_EQ(CreateFileA(image.c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_LAST_ERROR(ERROR_SHARING_VIOLATION);
    }
    for (DWORD access : {static_cast<DWORD>(GENERIC_READ), static_cast<DWORD>(DELETE)}) {
        SCOPED_TRACE(access);
        HANDLE opened = CreateFileA(image.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(opened, INVALID_HANDLE_VALUE) << GetLastError();
        if (opened != INVALID_HANDLE_VALUE) {
            CloseHandle(opened);
        }
    }
    for (DWORD attributes :
         {static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)}) {
        SCOPED_TRACE(attributes);
        EXPECT_TRUE(SetFileAttributesA(image.c_str(), attributes));
        ArmLastError();
        EXPECT_FALSE(DeleteFileA(image.c_str()));
        EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
        ArmLastError();
        EXPECT_FALSE(DeleteFileW(std::wstring(image.begin(), image.end()).c_str()));
        EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
    }
    // Read-only too, it refuses writing for its image, not for its bit.
    EXPECT_TRUE(SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_READONLY));
    ArmLastError();
    EXPECT_EQ(CreateFileA(image.c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_LAST_ERROR(ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_NORMAL));
    DWORD error = 0;
    EXPECT_TRUE(Exists(image, &error));
    EndRunningImage(image);
    EXPECT_TRUE(DeleteFileA(image.c_str())) << GetLastError();
    EXPECT_FALSE(Exists(image, &error));
    EXPECT_ERROR(error, ERROR_FILE_NOT_FOUND);
}

} // namespace
