// The memory, sound, free disk, display mode and codec probes from any answers: figures at
// their extremes, calls missing or failing, ProgramFilesDir of any type and size, system
// directories of any length and display-mode answers of any value.
#include "sysprobe/hardware.h"

#include "fuzz_machine.h"

namespace {

const char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

const std::vector<ULONGLONG> kByteCounts = {0,
                                            1,
                                            999999,
                                            1000000,
                                            1023999,
                                            0x7FFFFFFFull,
                                            0xFFFFFFFFull,
                                            2147483647ull * 1000000,
                                            2147483648ull * 1000000,
                                            1ull << 53,
                                            (1ull << 53) + 1,
                                            ~0ull};
const std::vector<LONG> kDisplayAnswers = {
    DISP_CHANGE_SUCCESSFUL, DISP_CHANGE_RESTART,  DISP_CHANGE_FAILED,   DISP_CHANGE_BADMODE,
    DISP_CHANGE_NOTUPDATED, DISP_CHANGE_BADFLAGS, DISP_CHANGE_BADPARAM, DISP_CHANGE_BADDUALVIEW};

int ExpectedModeCode(LONG answer) {
    switch (answer) {
    case DISP_CHANGE_BADDUALVIEW:
        return 1;
    case DISP_CHANGE_BADMODE:
        return 2;
    case DISP_CHANGE_FAILED:
        return 3;
    case DISP_CHANGE_RESTART:
        return 4;
    default:
        return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    sim::Reset();

    // Memory.
    sim::SetPhysicalMemory(Pick<ULONGLONG>(in, kByteCounts));
    if (in.ConsumeBool()) {
        sim::SetPlainPhysicalMemory(static_cast<DWORD>(Pick<ULONGLONG>(in, kByteCounts)));
    }
    sim::FailMemoryStatusEx(in.ConsumeBool());
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        sim::RemoveEntryPoint("kernel32.dll", "GlobalMemoryStatusEx");
    }
    // Sound.
    sim::SetWaveOutDevices(in.ConsumeIntegral<UINT>());
    // Disk: the install root from any value, the drive's figures and failures.
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        break;
    case 1:
        sim::SetRegString(
            HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir",
            PickText(in, {"C:\\Program Files", "D:\\Apps", "E:", "C", "", "\\\\server\\share\\x"}));
        break;
    default:
        SetAnyValue(in, HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
        break;
    }
    for (char drive : {'C', 'D', 'E'}) {
        sim::SetDiskFreeBytes(drive, Pick<ULONGLONG>(in, kByteCounts));
        if (in.ConsumeBool()) {
            sim::SetDiskClusters(drive, in.ConsumeIntegral<DWORD>(), in.ConsumeIntegral<DWORD>(),
                                 in.ConsumeIntegral<DWORD>(), in.ConsumeIntegral<DWORD>());
        }
        if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
            sim::FailDiskFreeSpaceEx(drive, ERROR_ACCESS_DENIED);
        }
        if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
            sim::FailDiskFreeSpace(drive, ERROR_ACCESS_DENIED);
        }
    }
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        sim::RemoveEntryPoint("kernel32.dll", "GetDiskFreeSpaceExA");
    }
    // Display modes.
    LONG answer32 = Pick<LONG>(in, kDisplayAnswers);
    LONG answer16 = Pick<LONG>(in, kDisplayAnswers);
    sim::ScriptDisplayModeAnswer(1024, 768, 32, answer32);
    sim::ScriptDisplayModeAnswer(1024, 768, 16, answer16);
    // The codec: a system directory of any length, the file there or not.
    std::string directory =
        PickText(in, {"C:\\WINDOWS\\System32", "C:\\", "C:\\WINDOWS\\System32\\",
                      std::string(255, 'd'), std::string(259, 'd'), std::string(300, 'd')});
    sim::SetSystemDirectory(directory);
    sim::FailSystemDirectory(in.ConsumeIntegralInRange<int>(0, 7) == 0);
    if (in.ConsumeBool()) {
        sim::MakeFile("C:\\WINDOWS\\System32\\tsccvid.dll");
    }
    // The kernel itself may not answer by name.
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
        sim::RemoveLibrary("kernel32.dll");
    }

    DWORD memory = GetInstalledMemoryMb();
    REQUIRE(memory <= 0x7FFFFFFF); // shown with "%d": never negative
    HasSoundDevice();
    int disk = GetFreeDiskMb();
    REQUIRE(disk >= 0);
    REQUIRE(TestDisplayMode(1024, 768, 32) == ExpectedModeCode(answer32));
    REQUIRE(TestDisplayMode(1024, 768, 16) == ExpectedModeCode(answer16));
    HasCaptureCodec();
    for (const sim::Call &call : sim::Calls()) {
        if (call.name == "FindFirstFileA") {
            // Never longer than MAX_PATH less its terminator.
            REQUIRE(call.path.size() < MAX_PATH);
        }
    }
    RequireClean();
    return 0;
}
