// Windows' answers where Wine answers otherwise: what the simulation gives when a test chooses
// Windows, checked natively against it and, built for Windows, on a Windows machine (NTFS, with
// the right to make symbolic links: an elevated prompt or developer mode). Under Wine these
// cases are skipped: Wine's own answers are pinned by the other cases.
#include "scratch.h"

#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/sim/sim.h"
#endif

namespace {

const DWORD kSentinel = 0xdeadbeef;
const DWORD kTagMountPoint = 0xA0000003; // IO_REPARSE_TAG_MOUNT_POINT: a junction
const DWORD kTagSymlink = 0xA000000C;    // IO_REPARSE_TAG_SYMLINK
const DWORD kLinkFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

#ifdef _WIN32
bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Runs a command of cmd.exe to its end; true when it exits with 0.
bool Command(const std::string &line) {
    std::string command = "cmd.exe /c " + line + " >nul";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}
#endif

// The ways a volume can be that a case runs under: natively each of them in turn, chosen in the
// simulation; on Windows the machine's own, whichever it is.
struct Way {
    const char *label;
    bool on;
};
std::vector<Way> Ways(const char *on, const char *off) {
#ifdef _WIN32
    (void)on;
    (void)off;
    return {{"as this machine's volume is", true}};
#else
    return {{on, true}, {off, false}};
#endif
}

class WindowsAnswers : public Scratch {
  protected:
    void SetUp() override {
#ifdef _WIN32
        if (UnderWine()) {
            GTEST_SKIP() << "Windows' answers; Wine answers otherwise";
        }
#else
        sim::SetPlatform(sim::Platform::kWindows);
#endif
        Scratch::SetUp();
        Folder("in");
        Folder("out");
        File("out\\precious.txt");
    }
    void TearDown() override {
        if (IsSkipped()) {
            return;
        }
        for (const std::string &link : links_) {
            RemoveDirectoryA(link.c_str());
            DeleteFileA(link.c_str());
        }
        Scratch::TearDown();
#ifndef _WIN32
        sim::SetPlatform(sim::Platform::kWine);
        sim::SetShortNameCreation(u'C', true);
        sim::UsePosixDeletion(false);
#endif
    }

    // A junction to a folder, or a symbolic link to a file, both by their relative paths.
    void FolderLink(const std::string &link, const std::string &target) {
        links_.push_back(Path(link));
#ifdef _WIN32
        ASSERT_TRUE(Command("mklink /J \"" + Path(link) + "\" \"" + Path(target) + "\""));
#else
        sim::MakeLink(Path(link), Path(target));
#endif
    }
    void FileLink(const std::string &link, const std::string &target) {
        links_.push_back(Path(link));
#ifdef _WIN32
        ASSERT_TRUE(Command("mklink \"" + Path(link) + "\" \"" + Path(target) + "\""))
            << "making a symbolic link needs an elevated prompt or developer mode";
#else
        sim::MakeFileLinkSeenAsFile(sim::Widen(Path(link)), sim::Widen(Path(target)));
#endif
    }

    // The record of the one entry of a folder besides "." and "..".
    WIN32_FIND_DATAA OnlyEntry(const std::string &relative) {
        std::vector<WIN32_FIND_DATAA> entries;
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA(Path(relative + "*.*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (std::string(entry.cFileName) != "." && std::string(entry.cFileName) != "..") {
                    entries.push_back(entry);
                }
            } while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        EXPECT_EQ(entries.size(), 1u);
        return entries.empty() ? WIN32_FIND_DATAA() : entries[0];
    }

    // What GetFileInformationByHandle says of the path opened with these flags.
    bool Information(const std::string &path, DWORD flags, BY_HANDLE_FILE_INFORMATION *out) {
        HANDLE handle =
            CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, flags, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return false;
        }
        bool ok = GetFileInformationByHandle(handle, out) != FALSE;
        CloseHandle(handle);
        return ok;
    }

    std::vector<std::string> links_;
};

// Opened with FILE_FLAG_OPEN_REPARSE_POINT a junction is itself: its handle shows the reparse
// bit and its own file index; opened without, it is its target.
TEST_F(WindowsAnswers, LinkOpenedAsItselfShowsItsReparseBit) {
    FolderLink("in\\link", "out");
    BY_HANDLE_FILE_INFORMATION itself, through, target;
    ASSERT_TRUE(Information(Path("in\\link"), kLinkFlags, &itself));
    ASSERT_TRUE(Information(Path("in\\link"), FILE_FLAG_BACKUP_SEMANTICS, &through));
    ASSERT_TRUE(Information(Path("out"), kLinkFlags, &target));
    EXPECT_EQ(itself.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_NE(itself.nFileIndexLow, target.nFileIndexLow);
    EXPECT_EQ(through.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(through.nFileIndexLow, target.nFileIndexLow);
}

// A junction lists with its tag; RemoveDirectoryA takes the junction, never its target, which
// keeps what it holds.
TEST_F(WindowsAnswers, RemovingAFolderLinkRemovesTheLinkAlone) {
    FolderLink("in\\link", "out");
    WIN32_FIND_DATAA listed = OnlyEntry("in\\");
    EXPECT_NE(listed.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(listed.dwReserved0, kTagMountPoint);
    SetLastError(kSentinel);
    EXPECT_TRUE(RemoveDirectoryA(Path("in\\link").c_str()));
    EXPECT_EQ(GetFileAttributesA(Path("in\\link").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(Path("out\\precious.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A symbolic link to a file lists as a link, with its tag; DeleteFileA takes the link and
// leaves the target.
TEST_F(WindowsAnswers, FileLinkListsAsALinkAndGoesAlone) {
    FileLink("in\\link.txt", "out\\precious.txt");
    WIN32_FIND_DATAA listed = OnlyEntry("in\\");
    EXPECT_NE(listed.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(listed.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(listed.dwReserved0, kTagSymlink);
    EXPECT_NE(GetFileAttributesA(Path("in\\link.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    SetLastError(kSentinel);
    EXPECT_TRUE(DeleteFileA(Path("in\\link.txt").c_str()));
    EXPECT_EQ(GetFileAttributesA(Path("in\\link.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(Path("out\\precious.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A link whose target is gone is still there as itself: listed, with its attributes, and
// removable; only an open through it fails.
TEST_F(WindowsAnswers, DanglingLinkIsStillItself) {
    File("out\\gone.txt");
    FileLink("in\\link.txt", "out\\gone.txt");
    ASSERT_TRUE(DeleteFileA(Path("out\\gone.txt").c_str()));
    WIN32_FIND_DATAA listed = OnlyEntry("in\\");
    EXPECT_STREQ(listed.cFileName, "link.txt");
    EXPECT_NE(GetFileAttributesA(Path("in\\link.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    SetLastError(kSentinel);
    HANDLE through = CreateFileA(Path("in\\link.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(through, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(DeleteFileA(Path("in\\link.txt").c_str()));
}

// Where the volume makes short names they are the name's first six characters, "~" and a
// number, then three of the extension, in upper case; where it makes none, there are none.
TEST_F(WindowsAnswers, ShortNamesAreNumberedFromTheNameOrAbsent) {
    int number = 0;
    for (const Way &way : Ways("short names made", "no short names")) {
        SCOPED_TRACE(way.label);
#ifndef _WIN32
        sim::SetShortNameCreation(u'C', way.on);
#endif
        const std::string folder = "v" + std::to_string(number++) + "\\";
        Folder(folder.substr(0, folder.size() - 1));
        File(folder + "LongFileName.txt");
        std::string first = OnlyEntry(folder).cAlternateFileName;
        File(folder + "LongFileNameToo.txt");
        SCOPED_TRACE(first.empty() ? "the volume makes no short names" : first);
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA(Path(folder + "LongFileNameToo.txt").c_str(), &entry);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        FindClose(search);
        if (first.empty()) {
            EXPECT_STREQ(entry.cAlternateFileName, "");
        } else {
            EXPECT_EQ(first, "LONGFI~1.TXT");
            EXPECT_STREQ(entry.cAlternateFileName, "LONGFI~2.TXT");
            EXPECT_NE(GetFileAttributesA(Path(folder + "LONGFI~2.TXT").c_str()),
                      INVALID_FILE_ATTRIBUTES);
        }
    }
}

// A file deleted while another handle with delete sharing is open: either its deletion is
// pending (listed, but opened and asked for attributes only to be refused) until that handle
// closes, or, POSIX-style, it is gone at once.
TEST_F(WindowsAnswers, HeldFileIsPendingOrGoneAtOnce) {
    int number = 0;
    for (const Way &way : Ways("POSIX-style deletion", "deletion on close")) {
        SCOPED_TRACE(way.label);
#ifndef _WIN32
        sim::UsePosixDeletion(way.on);
#endif
        const std::string path = File("in\\held" + std::to_string(number++) + ".txt");
        const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        HANDLE held =
            CreateFileA(path.c_str(), GENERIC_READ, all, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        SetLastError(kSentinel);
        EXPECT_TRUE(DeleteFileA(path.c_str()));
        SetLastError(kSentinel);
        DWORD attributes = GetFileAttributesA(path.c_str());
        DWORD error = GetLastError();
        EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA(path.c_str(), &entry);
        bool listed = search != INVALID_HANDLE_VALUE;
        if (listed) {
            FindClose(search);
        }
        if (error == ERROR_ACCESS_DENIED) {
            SCOPED_TRACE("pending");
            EXPECT_TRUE(listed);
            SetLastError(kSentinel);
            HANDLE again =
                CreateFileA(path.c_str(), GENERIC_READ, all, nullptr, OPEN_EXISTING, 0, nullptr);
            EXPECT_EQ(again, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        } else {
            SCOPED_TRACE("POSIX-style");
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
            EXPECT_FALSE(listed);
        }
        CloseHandle(held);
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
}

// A folder's read-only bit is kept, and keeps RemoveDirectoryA from taking the folder until it is
// cleared; a file whose attributes are all cleared reads FILE_ATTRIBUTE_NORMAL.
TEST_F(WindowsAnswers, ReadOnlyFolderIsKeptUntilItsBitIsCleared) {
    const std::string folder = Folder("in\\locked");
    ASSERT_TRUE(SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(folder.c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    SetLastError(kSentinel);
    EXPECT_FALSE(RemoveDirectoryA(folder.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));

    const std::string file = File("in\\plain.txt", FILE_ATTRIBUTE_ARCHIVE);
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(file.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
}

} // namespace

namespace {

typedef LONG(WINAPI *DeleteOpenKey)(HKEY key); // ntdll's NtDeleteKey

// A key deleted through its handle: one with subkeys is refused with STATUS_CANNOT_DELETE, and a
// handle whose key is gone answers STATUS_KEY_DELETED.
TEST_F(WindowsAnswers, KeyWithSubkeysIsNotDeletedThroughItsHandle) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    ASSERT_NE(ntdll, nullptr);
    DeleteOpenKey deleteKey = reinterpret_cast<DeleteOpenKey>(GetProcAddress(ntdll, "NtDeleteKey"));
    ASSERT_NE(deleteKey, nullptr);
    MakeSubkey("Cle");
    MakeSubkey("Cle\\Sous");
    const REGSAM access = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | DELETE;
    HKEY key, subkey;
    ASSERT_EQ(RegOpenKeyExA(key_, "Cle", 0, access, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(key_, "Cle\\Sous", 0, access, &subkey), ERROR_SUCCESS);
    EXPECT_EQ(deleteKey(key), static_cast<LONG>(0xC0000121)); // STATUS_CANNOT_DELETE
    EXPECT_EQ(deleteKey(subkey), 0);
    EXPECT_EQ(deleteKey(subkey), static_cast<LONG>(0xC000017C)); // STATUS_KEY_DELETED
    EXPECT_EQ(deleteKey(key), 0);
    RegCloseKey(subkey);
    RegCloseKey(key);
}

// COM and LPT with a superscript digit are devices, in any folder, as COM1 is.
TEST_F(WindowsAnswers, SuperscriptPortNamesAreDevices) {
    WCHAR folder[MAX_PATH];
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, Path("in\\").c_str(), -1, folder, MAX_PATH), 0);
    for (const wchar_t *name : {L"COM\xB9", L"com\xB2.txt", L"LPT\xB3"}) {
        const std::wstring path = std::wstring(folder) + name;
        SCOPED_TRACE(static_cast<int>(name[3]));
        // Made with its own name, it would be the device: nothing of that name is made.
        HANDLE made = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_ARCHIVE, nullptr);
        if (made != INVALID_HANDLE_VALUE) {
            CloseHandle(made);
        }
        WIN32_FIND_DATAA listed;
        HANDLE search = FindFirstFileA(Path("in\\*.*").c_str(), &listed);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        bool found = false;
        do {
            found = found ||
                    (std::string(listed.cFileName) != "." && std::string(listed.cFileName) != "..");
        } while (FindNextFileA(search, &listed));
        FindClose(search);
        EXPECT_FALSE(found) << "a file took the device's name";
    }
}

} // namespace
