// What the probes rely on: subkey counts and names, file searches, the system directory, run-time
// lookups, the power service, memory and disk queries, display tests, priorities and counters.
#include "scratch.h"

#include <algorithm>
#include <cstring>

namespace {

typedef LONG(WINAPI *PowerFunction)(POWER_INFORMATION_LEVEL, PVOID, ULONG, PVOID, ULONG);
typedef BOOL(WINAPI *MemoryStatusExFunction)(LPMEMORYSTATUSEX);
typedef BOOL(WINAPI *DiskFreeSpaceExFunction)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER,
                                              PULARGE_INTEGER);

const LONG kStatusBufferTooSmall = static_cast<LONG>(0xC0000023);
const int kMostProcessors = 256;

template <typename Function> Function EntryPoint(HMODULE module, const char *name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Keys of the cases' own below the scratch key, each with its subkeys, removed afterwards.
class SubkeyTest : public Scratch {
  protected:
    HKEY MakeKey(const std::string &name, const std::vector<const char *> &subkeys) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(key_, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        for (const char *subkey : subkeys) {
            HKEY made;
            EXPECT_EQ(RegCreateKeyExA(key, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ALL_ACCESS, nullptr, &made, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(made);
        }
        made_.push_back({name, key, subkeys});
        return key;
    }
    void TearDown() override {
        for (const Made &made : made_) {
            for (const char *subkey : made.subkeys) {
                RegDeleteKeyA(made.key, subkey);
            }
            RegCloseKey(made.key);
            RegDeleteKeyA(key_, made.name.c_str());
        }
        Scratch::TearDown();
    }

  private:
    struct Made {
        std::string name;
        HKEY key;
        std::vector<const char *> subkeys;
    };
    std::vector<Made> made_;
};

TEST_F(SubkeyTest, InfoCountsTheSubkeysAndTheLongestNameInCharactersWithoutTerminator) {
    struct {
        std::vector<const char *> names;
        DWORD count, longest;
    } cases[] = {{{}, 0, 0},
                 {{"x"}, 1, 1},
                 {{"ab",
                   "Orbe D\xE9"
                   "butant",
                   "xyz"},
                  3,
                  13}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        HKEY key = MakeKey("info" + std::to_string(c.count), c.names);
        DWORD count = 99, longest = 99;
        ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, &longest, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(longest, c.longest);
    }
}

TEST_F(SubkeyTest, EnumerationLengthsCountCharactersAndTheTerminatorOnlyOnTheWayIn) {
    HKEY key = MakeKey("lengths", {"abcdef"});
    struct {
        DWORD lengthIn;
        LONG result;
        DWORD lengthOut;
    } cases[] = {{8, ERROR_SUCCESS, 6},
                 {7, ERROR_SUCCESS, 6},
                 {6, ERROR_MORE_DATA, 6},
                 {1, ERROR_MORE_DATA, 1}};
    for (auto c : cases) {
        SCOPED_TRACE(c.lengthIn);
        char name[16];
        std::memset(name, 'z', sizeof name);
        name[sizeof name - 1] = '\0';
        DWORD length = c.lengthIn;
        FILETIME lastWrite;
        EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, &lastWrite),
                  c.result);
        EXPECT_EQ(length, c.lengthOut);
        if (c.result == ERROR_SUCCESS) {
            EXPECT_STREQ(name, "abcdef");
        } else {
            EXPECT_STREQ(name, "zzzzzzzzzzzzzzz") << "a name that does not fit is not written";
        }
    }
}

TEST_F(SubkeyTest, EnumerationPastTheEndIsNoMoreItemsAndLeavesTheBuffer) {
    HKEY key = MakeKey("end", {"Orbe", "Atlas"});
    char name[16] = "untouched";
    DWORD length = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(length, sizeof name);
}

TEST_F(SubkeyTest, EnumerationListsEachSubkeyOnce) {
    HKEY key = MakeKey("each", {"Orbe", "Atlas", "Zeta"});
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[16];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Atlas", "Orbe", "Zeta"}));
}

class FileSearchTest : public Scratch {};

TEST_F(FileSearchTest, AnExactNameFindsAFileOrAFolderAndNothingElse) {
    File("codec.dll");
    Folder("codec folder.dll");
    struct {
        const char *name;
        bool found;
        DWORD directory;
    } cases[] = {{"codec.dll", true, 0},
                 {"codec folder.dll", true, FILE_ATTRIBUTE_DIRECTORY},
                 {"missing.dll", false, 0},
                 {"missing\\codec.dll", false, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA(Path(c.name).c_str(), &entry);
        EXPECT_EQ(search != INVALID_HANDLE_VALUE, c.found);
        if (search != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, c.directory);
            EXPECT_TRUE(FindClose(search));
        }
    }
}

TEST(SystemDirectory, ReturnsItsLengthOrTheRoomItNeeds) {
    char directory[MAX_PATH];
    UINT length = GetSystemDirectoryA(directory, MAX_PATH);
    ASSERT_GT(length, 3u);
    ASSERT_LT(length, static_cast<UINT>(MAX_PATH));
    EXPECT_EQ(length, std::strlen(directory));
    EXPECT_NE(directory[length - 1], '\\') << "not a drive root: no trailing backslash";
    EXPECT_EQ(directory[1], ':');
    char tooSmall[4] = "abc";
    EXPECT_EQ(GetSystemDirectoryA(tooSmall, sizeof tooSmall), length + 1);
    EXPECT_EQ(GetSystemDirectoryA(directory, length), length + 1);
    EXPECT_EQ(GetSystemDirectoryA(directory, length + 1), length);
}

TEST(Libraries, KernelHasTheNewerCallsAndNoBogusOne) {
    for (const char *name : {"kernel32.dll", "KERNEL32.DLL", "kernel32"}) {
        SCOPED_TRACE(name);
        HMODULE kernel = GetModuleHandleA(name);
        ASSERT_NE(kernel, nullptr);
        EXPECT_NE(GetProcAddress(kernel, "GetDiskFreeSpaceExA"), nullptr);
        EXPECT_NE(GetProcAddress(kernel, "GlobalMemoryStatusEx"), nullptr);
        EXPECT_EQ(GetProcAddress(kernel, "GetDiskFreeSpaceExZ"), nullptr);
        EXPECT_EQ(GetProcAddress(kernel, "getdiskfreespaceexa"), nullptr) << "names match exactly";
    }
}

TEST(Libraries, AMissingLibraryDoesNotLoad) {
    EXPECT_EQ(LoadLibraryA("NoSuchLibraryAnywhere"), nullptr);
    EXPECT_EQ(GetModuleHandleA("NoSuchLibraryAnywhere.dll"), nullptr);
}

TEST(PowerService, WantsOneRecordForEachProcessor) {
    HMODULE library = LoadLibraryA("Powrprof");
    ASSERT_NE(library, nullptr);
    PowerFunction power = EntryPoint<PowerFunction>(library, "CallNtPowerInformation");
    ASSERT_NE(power, nullptr);
    static PROCESSOR_POWER_INFORMATION records[kMostProcessors];
    ULONG recordSize = sizeof records[0];
    ASSERT_EQ(recordSize, 24u);
    int processors = 0;
    for (int n = 1; n <= kMostProcessors && processors == 0; ++n) {
        LONG status = power(ProcessorInformation, nullptr, 0, records, n * recordSize);
        if (status == 0) {
            processors = n;
        } else {
            EXPECT_EQ(status, kStatusBufferTooSmall) << n << " records";
        }
    }
    ASSERT_GT(processors, 0);
    for (int i = 0; i < processors; ++i) {
        EXPECT_EQ(records[i].Number, static_cast<ULONG>(i));
        EXPECT_GT(records[i].MaxMhz, 0u);
    }
    EXPECT_EQ(power(ProcessorInformation, nullptr, 0, records, processors * recordSize - 1),
              kStatusBufferTooSmall);
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(MemoryStatus, TheExtendedRecordWantsItsSizeAndThePlainOneStopsBelow2Gb) {
    MemoryStatusExFunction statusEx = EntryPoint<MemoryStatusExFunction>(
        GetModuleHandleA("kernel32.dll"), "GlobalMemoryStatusEx");
    ASSERT_NE(statusEx, nullptr);
    MEMORYSTATUSEX extended;
    std::memset(&extended, 0, sizeof extended);
    extended.dwLength = 32;
    EXPECT_FALSE(statusEx(&extended));
    extended.dwLength = sizeof extended;
    ASSERT_EQ(extended.dwLength, 64u);
    ASSERT_TRUE(statusEx(&extended));
    EXPECT_GT(extended.ullTotalPhys, 0u);

    MEMORYSTATUS plain;
    std::memset(&plain, 0, sizeof plain);
    plain.dwLength = sizeof plain;
    GlobalMemoryStatus(&plain);
    ULONGLONG capped = extended.ullTotalPhys < 0x7FFFFFFF ? extended.ullTotalPhys : 0x7FFFFFFF;
    EXPECT_EQ(plain.dwTotalPhys, capped);
}

TEST(DiskFreeSpace, BothCallsAnswerForTheSystemDriveAndFailForAMissingOne) {
    DiskFreeSpaceExFunction freeSpaceEx = EntryPoint<DiskFreeSpaceExFunction>(
        GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA");
    ASSERT_NE(freeSpaceEx, nullptr);
    ULARGE_INTEGER caller, total, totalFree;
    EXPECT_TRUE(freeSpaceEx("C:\\", &caller, &total, &totalFree));
    EXPECT_GT(totalFree.QuadPart, 0u);
    EXPECT_LE(totalFree.QuadPart, total.QuadPart);
    EXPECT_FALSE(freeSpaceEx("Q:\\", &caller, &total, &totalFree));

    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA("C:\\", &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                  &totalClusters));
    EXPECT_GT(sectorsPerCluster, 0u);
    EXPECT_GT(bytesPerSector, 0u);
    EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                   &totalClusters));
}

TEST(DisplayTest, AModeNoDisplayRunsIsABadMode) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    ASSERT_EQ(mode.dmSize, 156);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 1023;
    mode.dmPelsHeight = 767;
    mode.dmBitsPerPel = 31;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_BADMODE);
}

TEST(Priorities, RaisedAndRestoredToWhatWasRead) {
    HANDLE process = GetCurrentProcess();
    HANDLE thread = GetCurrentThread();
    DWORD savedClass = GetPriorityClass(process);
    int savedPriority = GetThreadPriority(thread);
    EXPECT_EQ(savedClass, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(savedPriority, THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetPriorityClass(process, REALTIME_PRIORITY_CLASS));
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_TRUE(SetThreadPriority(thread, savedPriority));
    EXPECT_TRUE(SetPriorityClass(process, savedClass));
    EXPECT_EQ(GetPriorityClass(process), savedClass);
    EXPECT_EQ(GetThreadPriority(thread), savedPriority);
}

TEST(Priorities, ThreadLevelsBetweenAreRefusedOutsideRealTime) {
    HANDLE thread = GetCurrentThread();
    EXPECT_FALSE(SetThreadPriority(thread, 7));
    EXPECT_FALSE(SetThreadPriority(thread, THREAD_PRIORITY_ERROR_RETURN));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
}

TEST(PerformanceCounter, RunsOnWhileReadAndWhileAsleep) {
    LARGE_INTEGER frequency, start, now;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_GT(frequency.QuadPart, 1000);
    ASSERT_TRUE(QueryPerformanceCounter(&start));
    // A spin of a millisecond ends.
    int reads = 0;
    do {
        ASSERT_TRUE(QueryPerformanceCounter(&now));
        ASSERT_GE(now.QuadPart, start.QuadPart);
        ASSERT_LT(++reads, 100000000);
    } while (now.QuadPart - start.QuadPart < frequency.QuadPart / 1000);
    // Sleep lets the counter run on by at least most of the pause.
    QueryPerformanceCounter(&start);
    Sleep(50);
    QueryPerformanceCounter(&now);
    EXPECT_GE(now.QuadPart - start.QuadPart, frequency.QuadPart * 40 / 1000);
}

} // namespace
