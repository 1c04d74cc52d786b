// The memory, sound, free disk, display mode and codec probes over the simulated machine.
#include "sysprobe/hardware.h"

#include "sim_test.h"

#include <cstring>

namespace {

const char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const ULONGLONG kGigabyte = 1ull << 30;

class HardwareTest : public SimTest {};

TEST_F(HardwareTest, MemoryIsTheExtendedTotalInUnitsOf1024000Bytes) {
    struct {
        ULONGLONG bytes;
        DWORD expected;
    } cases[] = {
        {536870912, 524},
        {134217728, 131},
        {0xFFFFFFFFull, 4194},
        {24 * kGigabyte, 25165},
        {1023999, 0},
        {0x7FFFFFFFull * 1024000, 0x7FFFFFFF},
        {0x80000000ull * 1024000, 0x7FFFFFFF}, // the largest count "%d" shows as positive
        {~0ull, 0x7FFFFFFF},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.bytes);
        sim::Reset();
        sim::SetPhysicalMemory(c.bytes);
        EXPECT_EQ(GetInstalledMemoryMb(), c.expected);
        EXPECT_EQ(
            sim::CallSequence({"GetModuleHandleA", "GlobalMemoryStatusEx", "GlobalMemoryStatus"}),
            (std::vector<std::string>{"GetModuleHandleA \"kernel32.dll\"",
                                      "GlobalMemoryStatusEx 64"}));
    }
}

TEST_F(HardwareTest, WithoutTheExtendedCallMemoryIsThePlainTotal) {
    struct {
        const char *name;
        void (*machine)();
        DWORD expected;
    } cases[] = {
        {"512 MB", [] { sim::SetPhysicalMemory(536870912); }, 524},
        {"128 MB", [] { sim::SetPhysicalMemory(134217728); }, 131},
        {"a full 32-bit figure", [] { sim::SetPlainPhysicalMemory(0xFFFFFFFF); }, 4194},
        {"24 GB seen as 2 GB", [] { sim::SetPhysicalMemory(24 * kGigabyte); }, 2097},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::RemoveEntryPoint("kernel32.dll", "GlobalMemoryStatusEx");
        c.machine();
        EXPECT_EQ(GetInstalledMemoryMb(), c.expected);
        EXPECT_EQ(sim::CallSequence({"GlobalMemoryStatus"}),
                  std::vector<std::string>{"GlobalMemoryStatus 32"});
    }
}

TEST_F(HardwareTest, NoKernelHandleCountsAsAMissingExtendedCall) {
    sim::RemoveLibrary("kernel32.dll");
    EXPECT_EQ(GetInstalledMemoryMb(), 524u);
    EXPECT_EQ(sim::CountCalls("GetProcAddress"), 0);
}

TEST_F(HardwareTest, AFailingExtendedCallFallsBackToThePlainOne) {
    sim::FailMemoryStatusEx(true);
    EXPECT_EQ(GetInstalledMemoryMb(), 524u);
    EXPECT_EQ(sim::CallSequence({"GlobalMemoryStatusEx", "GlobalMemoryStatus"}),
              (std::vector<std::string>{"GlobalMemoryStatusEx 64", "GlobalMemoryStatus 32"}));
}

TEST_F(HardwareTest, ASoundDeviceIsAnyWaveOutputDevice) {
    struct {
        UINT devices;
        bool expected;
    } cases[] = {{0, false}, {1, true}, {3, true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.devices);
        sim::SetWaveOutDevices(c.devices);
        EXPECT_EQ(HasSoundDevice(), c.expected);
    }
}

struct DiskCase {
    const char *name;
    const char *programFiles;
    char drive;
    ULONGLONG freeBytes;
    int expected;
    const char *root;
};

const DiskCase kDiskCases[] = {
    {"1,999,999 bytes", "C:\\Program Files", 'C', 1999999, 1, "C:\\"},
    {"999,999 bytes", "C:\\Program Files", 'C', 999999, 0, "C:\\"},
    {"2,000,000 bytes", "C:\\Program Files", 'C', 2000000, 2, "C:\\"},
    {"a drive of its own", "D:\\Apps", 'D', 7000000, 7, "D:\\"},
    {"two characters stay whole", "E:", 'E', 3000000, 3, "E:"},
    {"the largest count", "C:\\Program Files", 'C', 2147483647000000ull, 2147483647, "C:\\"},
    {"just below 2^31 units", "C:\\Program Files", 'C', 2147483647999999ull, 2147483647, "C:\\"},
    {"2^31 units does not fit", "C:\\Program Files", 'C', 2147483648000000ull, 0x7FFFFFFF, "C:\\"},
    {"the most bytes there are", "C:\\Program Files", 'C', ~0ull, 0x7FFFFFFF, "C:\\"},
};

class FreeDiskTest : public HardwareTest {
  protected:
    void SetProgramFiles(const char *path) {
        sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", path);
    }
};

TEST_F(FreeDiskTest, TheExtendedCallCountsTheVolumesFreeBytesOnTheDriveRoot) {
    for (const DiskCase &c : kDiskCases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        SetProgramFiles(c.programFiles);
        sim::SetDiskFreeBytes(c.drive, c.freeBytes);
        EXPECT_EQ(GetFreeDiskMb(), c.expected);
        EXPECT_EQ(sim::CallSequence({"RegOpenKeyExA", "RegQueryValueExA", "RegCloseKey",
                                     "GetModuleHandleA", "GetProcAddress", "GetDiskFreeSpaceExA",
                                     "GetDiskFreeSpaceA"}),
                  (std::vector<std::string>{
                      "RegOpenKeyExA HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion 0x1",
                      "RegQueryValueExA \"ProgramFilesDir\" 260", "RegCloseKey",
                      "GetModuleHandleA \"kernel32.dll\"",
                      "GetProcAddress kernel32.dll \"GetDiskFreeSpaceExA\"",
                      std::string("GetDiskFreeSpaceExA \"") + c.root + "\""}));
    }
}

TEST_F(FreeDiskTest, WithoutTheExtendedCallTheOlderOneMultipliesItsClusters) {
    struct {
        DWORD sectorsPerCluster, bytesPerSector, freeClusters;
        int expected;
    } cases[] = {{8, 512, 1000, 4}, {8, 512, 488, 1}, {64, 512, 65535, 2147}, {1, 512, 1953, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.freeClusters);
        sim::Reset();
        SetProgramFiles("C:\\Program Files");
        sim::RemoveEntryPoint("kernel32.dll", "GetDiskFreeSpaceExA");
        sim::SetDiskClusters('C', c.sectorsPerCluster, c.bytesPerSector, c.freeClusters, 100000);
        EXPECT_EQ(GetFreeDiskMb(), c.expected);
        EXPECT_EQ(sim::CallSequence({"GetDiskFreeSpaceA"}),
                  std::vector<std::string>{"GetDiskFreeSpaceA \"C:\\\""});
    }
}

TEST_F(FreeDiskTest, EveryFailureGivesZero) {
    struct {
        const char *name;
        void (*machine)();
        int diskCalls;
    } cases[] = {
        {"no CurrentVersion key", [] {}, 0},
        {"the key cannot be opened",
         [] {
             sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\P");
             sim::FailCall("RegOpenKeyExA", sim::KeyName(HKEY_LOCAL_MACHINE, kCurrentVersion),
                           ERROR_ACCESS_DENIED);
         },
         0},
        {"no ProgramFilesDir", [] { sim::CreateRegKey(HKEY_LOCAL_MACHINE, kCurrentVersion); }, 0},
        {"a value longer than 260 bytes",
         [] {
             sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir",
                               "C:\\" + std::string(300, 'x'));
         },
         0},
        {"no kernel32 handle",
         [] {
             sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\P");
             sim::RemoveLibrary("kernel32.dll");
         },
         0},
        {"the extended call fails: the older one is not tried",
         [] {
             sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\P");
             sim::FailDiskFreeSpaceEx('C', ERROR_ACCESS_DENIED);
         },
         1},
        {"no such drive",
         [] { sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "Q:\\P"); },
         1},
        {"the older call fails",
         [] {
             sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\P");
             sim::RemoveEntryPoint("kernel32.dll", "GetDiskFreeSpaceExA");
             sim::FailDiskFreeSpace('C', ERROR_ACCESS_DENIED);
         },
         1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        c.machine();
        EXPECT_EQ(GetFreeDiskMb(), 0);
        EXPECT_EQ(sim::CountCalls("GetDiskFreeSpaceExA") + sim::CountCalls("GetDiskFreeSpaceA"),
                  c.diskCalls);
        EXPECT_EQ(sim::OpenRegKeys(), 0);
    }
}

TEST_F(HardwareTest, TheDisplayTestPassesAZeroedRecordWithTheModeOnly) {
    TestDisplayMode(1024, 768, 32);
    ASSERT_EQ(sim::DisplayTests().size(), 1u);
    const sim::DisplayTest &test = sim::DisplayTests()[0];
    EXPECT_EQ(test.flags, static_cast<DWORD>(CDS_TEST));
    DEVMODEA expected;
    std::memset(&expected, 0, sizeof expected);
    expected.dmSize = 156;
    expected.dmFields = 0x001C0000;
    expected.dmPelsWidth = 1024;
    expected.dmPelsHeight = 768;
    expected.dmBitsPerPel = 32;
    EXPECT_EQ(std::memcmp(&test.mode, &expected, sizeof expected), 0);
    EXPECT_EQ(test.mode.dmSize, 156);
    EXPECT_EQ(test.mode.dmDriverExtra, 0);
}

TEST_F(HardwareTest, TheDisplayAnswerMapsToItsCode) {
    struct {
        LONG answer;
        int expected;
    } cases[] = {
        {DISP_CHANGE_SUCCESSFUL, 0},
        {DISP_CHANGE_BADDUALVIEW, 1},
        {DISP_CHANGE_BADMODE, 2},
        {DISP_CHANGE_FAILED, 3},
        {DISP_CHANGE_RESTART, 4},
        {DISP_CHANGE_NOTUPDATED, 0},
        {DISP_CHANGE_BADFLAGS, 0},
        {DISP_CHANGE_BADPARAM, 0},
        {7, 0},
        {-7, 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.answer);
        sim::ScriptDisplayModeAnswer(800, 600, 24, c.answer);
        EXPECT_EQ(TestDisplayMode(800, 600, 24), c.expected);
    }
}

TEST_F(HardwareTest, TheCodecIsAnyEntryOfItsNameInTheSystemDirectory) {
    // 247 characters: with "\tsccvid.dll" and the terminator the path fills all 260 bytes.
    const std::string longest = "C:\\" + std::string(244, 'd');
    struct {
        const char *name;
        std::string systemDirectory;
        std::string entry; // made below the system directory's drive; "" for none
        bool folder;
        bool expected;
        std::string searched;
    } cases[] = {
        {"file", "C:\\WINDOWS\\System32", "C:\\WINDOWS\\System32\\tsccvid.dll", false, true,
         "C:\\WINDOWS\\System32\\tsccvid.dll"},
        {"no file", "C:\\WINDOWS\\System32", "", false, false,
         "C:\\WINDOWS\\System32\\tsccvid.dll"},
        {"a folder of that name", "C:\\WINDOWS\\System32", "C:\\WINDOWS\\System32\\tsccvid.dll",
         true, true, "C:\\WINDOWS\\System32\\tsccvid.dll"},
        {"a root keeps its one backslash", "C:\\", "C:\\tsccvid.dll", false, true,
         "C:\\tsccvid.dll"},
        {"the longest directory that fits", longest, longest + "\\tsccvid.dll", false, true,
         longest + "\\tsccvid.dll"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::SetSystemDirectory(c.systemDirectory);
        if (c.folder) {
            sim::MakeDir(c.entry);
        } else if (!c.entry.empty()) {
            sim::MakeFile(c.entry);
        }
        EXPECT_EQ(HasCaptureCodec(), c.expected);
        EXPECT_EQ(sim::CallSequence({"GetSystemDirectoryA", "FindFirstFileA", "FindClose"}),
                  c.expected ? (std::vector<std::string>{"GetSystemDirectoryA 260",
                                                         "FindFirstFileA \"" + c.searched + "\"",
                                                         "FindClose"})
                             : (std::vector<std::string>{"GetSystemDirectoryA 260",
                                                         "FindFirstFileA \"" + c.searched + "\""}));
    }
}

TEST_F(HardwareTest, ASystemDirectoryThatCannotBeHadOrDoesNotFitMeansNoCodec) {
    struct {
        const char *name;
        std::string systemDirectory;
        bool fails;
    } cases[] = {
        {"the call fails", "C:\\WINDOWS\\System32", true},
        {"longer than the buffer", "C:\\" + std::string(300, 's'), false},
        {"fills the buffer exactly", "C:\\" + std::string(MAX_PATH - 4, 's'), false},
        {"one character too long for the file name", "C:\\" + std::string(245, 's'), false},
        {"ends in a backslash, one too long", "C:\\" + std::string(245, 's') + "\\", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::SetSystemDirectory(c.systemDirectory);
        sim::FailSystemDirectory(c.fails);
        sim::MakeFile(c.systemDirectory + "\\tsccvid.dll");
        EXPECT_FALSE(HasCaptureCodec());
        EXPECT_EQ(sim::CountCalls("FindFirstFileA"), 0);
    }
}

} // namespace
