// The whole report, line by line, filled through the simulated dialog.
#include "sysprobe/window.h"

#include "report_machine.h"
#include "sim_test.h"

namespace {

const char kMode32[] = "1024 X 768 X 32 disponible";
const char kMode16[] = "1024 X 768 X 16 disponible";

class ReportTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        SetUpReportMachine();
    }
    // Creates the dialog, which fills its report before the call returns.
    HWND Fill() {
        HWND dialog = OpenReport();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // The fields' texts in the report's order.
    std::vector<std::string> Lines(HWND dialog) {
        std::vector<std::string> lines;
        for (const ReportLine &line : kReportLines) {
            lines.push_back(sim::ControlText(dialog, line.id));
        }
        return lines;
    }
};

TEST_F(ReportTest, EveryLineIsFilledFromItsProbe) {
    sim::SetProcessors(1, 1733);
    sim::SetPhysicalMemory(1ull << 30);
    sim::SetDiskFreeBytes('C', 12345678901ull);
    sim::MakeFile("C:\\WINDOWS\\System32\\tsccvid.dll");
    sim::EnumerateRegKeysInCreationOrder(true);
    for (const char *name : {"Orbe D\xE9"
                             "butant",
                             "Atlas", "orbe Expert"}) {
        sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kPublisherKey) + "\\" + name);
    }
    HWND dialog = Fill();
    EXPECT_EQ(Lines(dialog),
              (std::vector<std::string>{"Windows Xp Professional Service Pack 3 (Build 2600) ",
                                        "1733", "1048", "Oui", "12345", kMode32, "Oui"}));
    EXPECT_EQ(sim::ListItems(dialog, IDC_PUBLISHER_KEYS),
              (std::vector<std::string>{"Atlas",
                                        "Orbe D\xE9"
                                        "butant",
                                        "orbe Expert"}));
    EXPECT_EQ(sim::EditSelection(dialog, IDC_VERSION), std::make_pair(0, 0));
    EXPECT_EQ(sim::HeapFrees(), sim::HeapAllocations()) << "every text and cell freed once";
}

TEST_F(ReportTest, TheFieldsAreBlankedFirstThenTheProbesRunInReportOrder) {
    Fill();
    std::vector<std::string> first;
    for (const std::string &call : sim::CallSequence({"SendDlgItemMessageA"})) {
        first.push_back(call);
        if (first.size() == 7) {
            break;
        }
    }
    EXPECT_EQ(first, (std::vector<std::string>{
                         "SendDlgItemMessageA 1001 0xC 0x0", "SendDlgItemMessageA 1002 0xC 0x0",
                         "SendDlgItemMessageA 1003 0xC 0x0", "SendDlgItemMessageA 1005 0xC 0x0",
                         "SendDlgItemMessageA 1006 0xC 0x0", "SendDlgItemMessageA 1007 0xC 0x0",
                         "SendDlgItemMessageA 1009 0xC 0x0"}));
    // Each probe's first platform call, in the order the probes run.
    std::vector<std::string> order;
    for (const std::string &call :
         sim::CallSequence({"GetVersionExA", "CallNtPowerInformation", "GlobalMemoryStatusEx",
                            "waveOutGetNumDevs", "GetDiskFreeSpaceExA", "ChangeDisplaySettingsA",
                            "GetSystemDirectoryA", "RegQueryInfoKeyA"})) {
        std::string name = call.substr(0, call.find(' '));
        if (order.empty() || order.back() != name) {
            order.push_back(name);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"GetVersionExA", "CallNtPowerInformation",
                                               "GlobalMemoryStatusEx", "waveOutGetNumDevs",
                                               "GetDiskFreeSpaceExA", "ChangeDisplaySettingsA",
                                               "GetSystemDirectoryA"}))
        << "no title key: the key is never asked";
}

TEST_F(ReportTest, TheDisplayLineTriesSixteenBitsOnlyWhenThirtyTwoFail) {
    struct {
        LONG answer32, answer16;
        const char *expected;
        size_t tests;
    } cases[] = {
        {DISP_CHANGE_SUCCESSFUL, DISP_CHANGE_SUCCESSFUL, kMode32, 1},
        {DISP_CHANGE_BADPARAM, DISP_CHANGE_BADMODE, kMode32, 1},
        {DISP_CHANGE_RESTART, DISP_CHANGE_SUCCESSFUL, kMode16, 2},
        {DISP_CHANGE_BADMODE, DISP_CHANGE_NOTUPDATED, kMode16, 2},
        {DISP_CHANGE_BADMODE, DISP_CHANGE_BADMODE, "", 2},
        {DISP_CHANGE_FAILED, DISP_CHANGE_RESTART, "", 2},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.answer32) + " " + std::to_string(c.answer16));
        sim::Reset();
        DefineProbeDialog();
        sim::ScriptDisplayModeAnswer(1024, 768, 32, c.answer32);
        sim::ScriptDisplayModeAnswer(1024, 768, 16, c.answer16);
        HWND dialog = Fill();
        EXPECT_EQ(sim::ControlText(dialog, IDC_DISPLAY_MODE), c.expected);
        ASSERT_EQ(sim::DisplayTests().size(), c.tests);
        EXPECT_EQ(sim::DisplayTests().back().mode.dmBitsPerPel, c.tests == 1 ? 32u : 16u);
    }
}

TEST_F(ReportTest, AMachineThatAnswersNothingShowsTheNeutralValues) {
    sim::FailVersionQueries();
    sim::RemoveLibrary("powrprof.dll");
    sim::SetTimeStampCounter(false, 0);
    sim::RemoveEntryPoint("kernel32.dll", "GlobalMemoryStatusEx");
    sim::SetPlainPhysicalMemory(0);
    sim::SetWaveOutDevices(0);
    sim::FailDiskFreeSpaceEx('C', ERROR_ACCESS_DENIED);
    sim::ScriptDisplayModeAnswer(1024, 768, 32, DISP_CHANGE_BADMODE);
    sim::ScriptDisplayModeAnswer(1024, 768, 16, DISP_CHANGE_BADMODE);
    sim::FailSystemDirectory(true);
    sim::CreateRegKey(HKEY_CURRENT_USER, kPublisherKey);
    HWND dialog = Fill();
    EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"", "0", "0", "Non", "0", "", "Non"}));
    EXPECT_TRUE(sim::ListItems(dialog, IDC_PUBLISHER_KEYS).empty());
}

TEST_F(ReportTest, ANegativeClockShowsItsSign) {
    sim::RemoveLibrary("powrprof.dll");
    sim::SetPerformanceCounter(0, 1); // no counter: the nominal length, less the baseline
    // Each measurement counts 150,000 more cycles in its baseline than in its wait.
    std::vector<ULONGLONG> readings;
    for (int i = 0; i < 3; ++i) {
        readings.insert(readings.end(), {0, 0, 0, 150000});
    }
    sim::ScriptTimeStampReadings(readings);
    EXPECT_EQ(sim::ControlText(Fill(), IDC_PROCESSOR), "-3");
}

TEST_F(ReportTest, OnAMachineOfSeveralProcessorsTheClockIsMeasured) {
    sim::SetProcessors(8, 3000);
    sim::SetTimeStampCounter(true, 2400);
    int shown = std::stoi(sim::ControlText(Fill(), IDC_PROCESSOR));
    EXPECT_GE(shown, 2388);
    EXPECT_LE(shown, 2400);
    EXPECT_EQ(sim::Sleeps(), (std::vector<DWORD>{50, 50}));
}

} // namespace
