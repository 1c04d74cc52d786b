// The simulation's scripted failures, which the remover's tests lean on: each call that can take
// one fails as scripted and does nothing else, and a call that cannot is refused at once.
#include "sim_test.h"

#include <algorithm>
#include <cstring>

namespace {

const DWORD kScripted = ERROR_LOCK_VIOLATION; // an error none of these calls gives by itself
const NTSTATUS kStatusScripted = static_cast<NTSTATUS>(0xC0000054); // STATUS_FILE_LOCK_CONFLICT

const char kFixture[] = "Fixture";
const char kSub[] = "Fixture\\Sub";

// The error a failed Win32 file call left, or 0 when it did not fail.
DWORD LastErrorIf(bool failed) {
    return failed ? GetLastError() : 0;
}

// Runs a registry call on the fixture key opened with all access, and closes it again.
template <typename Call> DWORD OnFixture(const char *key, Call call) {
    HKEY open = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &open) != ERROR_SUCCESS) {
        return 0xFFFFFFFF;
    }
    DWORD error = static_cast<DWORD>(call(open));
    RegCloseKey(open);
    return error;
}

DWORD DeleteThroughNtdll(HKEY key) {
    using NtDeleteKeyFunction = NTSTATUS(WINAPI *)(HANDLE);
    auto entry = reinterpret_cast<NtDeleteKeyFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
    return static_cast<DWORD>(entry(key));
}

struct FailableCase {
    const char *name;
    std::string path; // as FailCall names it
    DWORD error;
    DWORD (*call)(); // the error the program sees
};

const FailableCase kFailable[] = {
    {"CreateDirectoryA", "C:\\T\\new", kScripted,
     [] { return LastErrorIf(!CreateDirectoryA("C:\\T\\new", nullptr)); }},
    {"CreateDirectoryW", "C:\\T\\new", kScripted,
     [] { return LastErrorIf(!CreateDirectoryW(L"C:\\T\\new", nullptr)); }},
    {"CreateFileA", "C:\\T\\file.txt", kScripted,
     [] {
         HANDLE file = CreateFileA("C:\\T\\file.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
         return LastErrorIf(file == INVALID_HANDLE_VALUE);
     }},
    {"CreateFileW", "C:\\T\\file.txt", kScripted,
     [] {
         HANDLE file = CreateFileW(L"C:\\T\\file.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
         return LastErrorIf(file == INVALID_HANDLE_VALUE);
     }},
    {"CreateHardLinkA", "C:\\T\\second.txt", kScripted,
     [] { return LastErrorIf(!CreateHardLinkA("C:\\T\\second.txt", "C:\\T\\file.txt", nullptr)); }},
    {"DeleteFileA", "C:\\T\\file.txt", kScripted,
     [] { return LastErrorIf(!DeleteFileA("C:\\T\\file.txt")); }},
    {"DeleteFileW", "C:\\T\\file.txt", kScripted,
     [] { return LastErrorIf(!DeleteFileW(L"C:\\T\\file.txt")); }},
    {"FindFirstFileA", "C:\\T\\*", kScripted,
     [] {
         WIN32_FIND_DATAA found;
         return LastErrorIf(FindFirstFileA("C:\\T\\*", &found) == INVALID_HANDLE_VALUE);
     }},
    {"FindFirstFileW", "C:\\T\\*", kScripted,
     [] {
         WIN32_FIND_DATAW found;
         return LastErrorIf(FindFirstFileW(L"C:\\T\\*", &found) == INVALID_HANDLE_VALUE);
     }},
    {"GetFileAttributesA", "C:\\T\\file.txt", kScripted,
     [] { return LastErrorIf(GetFileAttributesA("C:\\T\\file.txt") == INVALID_FILE_ATTRIBUTES); }},
    {"GetFileAttributesW", "C:\\T\\file.txt", kScripted,
     [] { return LastErrorIf(GetFileAttributesW(L"C:\\T\\file.txt") == INVALID_FILE_ATTRIBUTES); }},
    {"GetShortPathNameW", "C:\\T\\file.txt", kScripted,
     [] {
         WCHAR shortPath[MAX_PATH];
         return LastErrorIf(GetShortPathNameW(L"C:\\T\\file.txt", shortPath, MAX_PATH) == 0);
     }},
    {"MoveFileA", "C:\\T\\file.txt", kScripted,
     [] { return LastErrorIf(!MoveFileA("C:\\T\\file.txt", "C:\\T\\moved.txt")); }},
    {"NtDeleteKey", sim::KeyName(HKEY_LOCAL_MACHINE, kSub), static_cast<DWORD>(kStatusScripted),
     [] { return OnFixture(kSub, DeleteThroughNtdll); }},
    {"RegCreateKeyExA", sim::KeyName(HKEY_LOCAL_MACHINE, "Fixture\\New"), kScripted,
     [] {
         HKEY made = nullptr;
         return static_cast<DWORD>(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Fixture\\New", 0, nullptr,
                                                   0, KEY_ALL_ACCESS, nullptr, &made, nullptr));
     }},
    {"RegCreateKeyExW", sim::KeyName(HKEY_LOCAL_MACHINE, "Fixture\\New"), kScripted,
     [] {
         HKEY made = nullptr;
         return static_cast<DWORD>(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Fixture\\New", 0, nullptr,
                                                   0, KEY_ALL_ACCESS, nullptr, &made, nullptr));
     }},
    {"RegDeleteKeyA", sim::KeyName(HKEY_LOCAL_MACHINE, kSub), kScripted,
     [] { return static_cast<DWORD>(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSub)); }},
    {"RegEnumKeyExA", sim::KeyName(HKEY_LOCAL_MACHINE, kFixture), kScripted,
     [] {
         return OnFixture(kFixture, [](HKEY key) {
             char name[MAX_PATH];
             DWORD length = sizeof name;
             return RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
         });
     }},
    {"RegOpenKeyExA", sim::KeyName(HKEY_LOCAL_MACHINE, kFixture), kScripted,
     [] {
         HKEY open = nullptr;
         return static_cast<DWORD>(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFixture, 0, KEY_READ, &open));
     }},
    {"RegQueryInfoKeyA", sim::KeyName(HKEY_LOCAL_MACHINE, kFixture), kScripted,
     [] {
         return OnFixture(kFixture, [](HKEY key) {
             DWORD subkeys = 0;
             return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr);
         });
     }},
    {"RegQueryValueExA", sim::KeyName(HKEY_LOCAL_MACHINE, kFixture), kScripted,
     [] {
         return OnFixture(kFixture, [](HKEY key) {
             char data[16];
             DWORD size = sizeof data;
             return RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE *>(data),
                                     &size);
         });
     }},
    {"RegQueryValueExW", sim::KeyName(HKEY_LOCAL_MACHINE, kFixture), kScripted,
     [] {
         return OnFixture(kFixture, [](HKEY key) {
             WCHAR data[16];
             DWORD size = sizeof data;
             return RegQueryValueExW(key, L"v", nullptr, nullptr, reinterpret_cast<BYTE *>(data),
                                     &size);
         });
     }},
    {"RegSetValueExA", sim::KeyName(HKEY_LOCAL_MACHINE, kFixture), kScripted,
     [] {
         return OnFixture(kFixture, [](HKEY key) {
             return RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE *>("new"), 4);
         });
     }},
    {"RegSetValueExW", sim::KeyName(HKEY_LOCAL_MACHINE, kFixture), kScripted,
     [] {
         return OnFixture(kFixture, [](HKEY key) {
             const WCHAR text[] = L"new";
             return RegSetValueExW(key, L"v", 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                                   sizeof text);
         });
     }},
    {"RemoveDirectoryA", "C:\\T\\dir", kScripted,
     [] { return LastErrorIf(!RemoveDirectoryA("C:\\T\\dir")); }},
    {"RemoveDirectoryW", "C:\\T\\dir", kScripted,
     [] { return LastErrorIf(!RemoveDirectoryW(L"C:\\T\\dir")); }},
    {"SetFileAttributesA", "C:\\T\\file.txt", kScripted,
     [] { return LastErrorIf(!SetFileAttributesA("C:\\T\\file.txt", FILE_ATTRIBUTE_READONLY)); }},
    {"SetFileAttributesW", "C:\\T\\file.txt", kScripted,
     [] { return LastErrorIf(!SetFileAttributesW(L"C:\\T\\file.txt", FILE_ATTRIBUTE_READONLY)); }},
};

// What a call could have changed: the entries with their attributes, the keys, and the value.
std::string MachineState() {
    std::string state;
    for (const sim::EntryState &entry : sim::AllEntryStates()) {
        state += sim::Narrow(entry.path) + " " + std::to_string(entry.attributes) + "\n";
    }
    for (const std::string &key : sim::RegTree(HKEY_LOCAL_MACHINE)) {
        state += key + "\n";
    }
    return state + "v=" + sim::RegValueData(HKEY_LOCAL_MACHINE, kFixture, "v");
}

class FailCallTest : public SimTest {
  protected:
    void Plant() {
        sim::MakeDir("C:\\T\\dir");
        sim::MakeFile("C:\\T\\file.txt", FILE_ATTRIBUTE_ARCHIVE, "x");
        sim::SetRegString(HKEY_LOCAL_MACHINE, kFixture, "v", "old");
        sim::CreateRegKey(HKEY_LOCAL_MACHINE, kSub);
    }
};

TEST_F(FailCallTest, EachCallThatTakesAFailureFailsAsScriptedAndDoesNothingElse) {
    for (const FailableCase &c : kFailable) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        Plant();
        std::string before = MachineState();
        sim::FailCall(c.name, c.path, c.error);
        SetLastError(0);
        EXPECT_EQ(c.call(), c.error);
        EXPECT_EQ(sim::CountCalls(c.name), 1);
        EXPECT_EQ(MachineState(), before);
        EXPECT_EQ(sim::Faults(), std::vector<std::string>());
    }
}

TEST_F(FailCallTest, TheTableAboveHoldsEveryCallThatTakesAFailure) {
    std::vector<std::string> tested;
    for (const FailableCase &c : kFailable) {
        tested.push_back(c.name);
    }
    std::vector<std::string> failable = sim::FailableCalls();
    std::sort(tested.begin(), tested.end());
    std::sort(failable.begin(), failable.end());
    EXPECT_EQ(tested, failable);
}

// Calls that only log (closing, listing on, writing, the window's calls), and a name no call has:
// a failure scripted on them would never happen.
TEST_F(FailCallTest, ACallThatCannotFailAsScriptedIsRefusedAtOnce) {
    const char *const refused[] = {"RegCloseKey", "CloseHandle", "FindNextFileA",
                                   "FindClose",   "WriteFile",   "HeapAlloc",
                                   "HeapFree",    "MessageBoxA", "RegCloseKeyA"};
    for (const char *name : refused) {
        SCOPED_TRACE(name);
        sim::Reset();
        sim::FailCall(name, "", kScripted);
        EXPECT_EQ(sim::Faults(), std::vector<std::string>{std::string("FailCall on ") + name +
                                                          ", which the simulation cannot fail"});
    }
    // Refused, the failure is not there either: the key closes.
    sim::Reset();
    sim::CreateRegKey(HKEY_LOCAL_MACHINE, kFixture);
    sim::FailCall("RegCloseKey", sim::KeyName(HKEY_LOCAL_MACHINE, kFixture), kScripted);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFixture, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(sim::OpenRegKeys(), 0);
    sim::Reset();
}

} // namespace
