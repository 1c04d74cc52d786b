// The conformance cases' scratch key and folder.
#include "scratch.h"

#include <vector>

const char kScratchKey[] = "Software\\ConformanceScratch";

::testing::AssertionResult ErrorIs(const char *got_text, const char *expected_text, DWORD got,
                                   DWORD expected) {
    if (got == expected) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << got_text << ": got " << got << ", expected " << expected << " (" << expected_text
            << ")";
    if (got == kErrorSentinel) {
        failure << "; the sentinel: the call set no error";
    }
    return failure;
}

void Scratch::SetUp() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kScratchKey);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    root_ = std::string(temp) + "conformance_scratch\\";
    RemoveFolder(root_);
    ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr));
}

void Scratch::TearDown() {
    if (key_ != nullptr) {
        // Subkeys first: a key with subkeys is not deleted on the NT line.
        char name[MAX_PATH];
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            DWORD length = MAX_PATH;
            if (RegEnumKeyExA(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            names.push_back(name);
        }
        for (const std::string &sub : names) {
            RegDeleteKeyA(key_, sub.c_str());
        }
        RegCloseKey(key_);
        RegDeleteKeyA(HKEY_CURRENT_USER, kScratchKey);
    }
    RemoveFolder(root_);
}

void Scratch::SetString(const char *name, const std::string &text) {
    SetBytes(name, REG_SZ, text + std::string(1, '\0'));
}

void Scratch::SetBytes(const char *name, DWORD type, const std::string &data) {
    ASSERT_EQ(RegSetValueExA(key_, name, 0, type, reinterpret_cast<const BYTE *>(data.data()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

void Scratch::MakeSubkey(const char *name) {
    HKEY sub;
    ASSERT_EQ(RegCreateKeyExA(key_, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
}

std::string Scratch::Folder(const std::string &relative) {
    std::string path = root_ + relative;
    EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
    return path + "\\";
}

std::string Scratch::File(const std::string &relative, DWORD attributes) {
    std::string path = root_ + relative;
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return path;
}

void Scratch::RemoveFolder(const std::string &path) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((path + "*.*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            std::string full = path + name;
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                RemoveFolder(full + "\\");
            } else {
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}
