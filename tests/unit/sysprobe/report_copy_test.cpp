// The report copied to the clipboard from the running window, over the simulation.
#include "sysprobe/report_copy.h"
#include "sysprobe/window.h"

#include "report_machine.h"
#include "sim_test.h"

#include <cstdio>
#include <functional>

namespace {

// The report of the machine that SetUp builds, as the clipboard must hold it.
const std::string kReport = "Testeur\r\n"
                            "Version: Windows Xp Professional Service Pack 3 (Build 2600) \r\n"
                            "Processeur: 2596 MHz\r\n"
                            "M\xE9moire vive: 1048 Mb\r\n"
                            "Carte de son: Oui\r\n"
                            "Espace Disponible: 12345 Mo\r\n"
                            "Mode d'affichage: 1024 X 768 X 32 disponible\r\n"
                            "Codec TechSmith: Non\r\n"
                            "Cl\xE9s Lu Var\xE9no:\r\n"
                            "  Atlas\r\n"
                            "  Orbe D\xE9"
                            "butant\r\n"
                            "  orbe Expert\r\n";

class ReportCopyTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        SetUpReportMachine();
        sim::SetProcessors(1, 2596);
        sim::SetPhysicalMemory(1ull << 30);
        sim::SetDiskFreeBytes('C', 12345678901ull);
        for (const char *name : {"orbe Expert", "Atlas",
                                 "Orbe D\xE9"
                                 "butant"}) {
            sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kPublisherKey) + "\\" + name);
        }
    }
    // Runs the probe: once it is idle, the gesture, then once idle again, the close.
    void Run(std::function<void(HWND)> act) {
        gesture_ = act;
        sim::OnIdle(
            [](void *context, HWND dialog) {
                auto &gesture = *static_cast<std::function<void(HWND)> *>(context);
                if (gesture) {
                    auto act = gesture;
                    gesture = nullptr;
                    act(dialog);
                } else {
                    sim::PostClose(dialog);
                }
            },
            &gesture_);
        EXPECT_EQ(WinMain(kProbeInstance, nullptr, nullptr, SW_SHOWNORMAL), 0);
    }

    std::function<void(HWND)> gesture_; // what the person does once the window is up
};

TEST_F(ReportCopyTest, CtrlCOrCtrlInsertAnywhereInTheWindowCopiesTheWholeReport) {
    struct {
        const char *name;
        int target; // 0: the dialog itself
        WPARAM key;
        std::vector<WPARAM> held;
    } cases[] = {
        {"Ctrl+C on the dialog", 0, 'C', {VK_CONTROL}},
        {"Ctrl+Insert on the dialog", 0, VK_INSERT, {VK_CONTROL}},
        {"Ctrl+C in the list of keys", IDC_PUBLISHER_KEYS, 'C', {VK_CONTROL}},
        {"Ctrl+C in a field without a selection", IDC_VERSION, 'C', {VK_CONTROL}},
        {"Ctrl+Insert in a field without a selection", IDC_FREE_DISK, VK_INSERT, {VK_CONTROL}},
        {"Ctrl+Shift+C", IDC_MEMORY, 'C', {VK_CONTROL, VK_SHIFT}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Run([&c](HWND dialog) {
            sim::PostKeyChord(c.target == 0 ? dialog : GetDlgItem(dialog, c.target), c.held, c.key);
        });
        EXPECT_EQ(sim::ClipboardBytes(), kReport + std::string(1, '\0'));
        EXPECT_EQ(sim::ClipboardOwner(), sim::LastDialog());
        EXPECT_EQ(sim::CallSequence({"OpenClipboard", "EmptyClipboard", "SetClipboardData",
                                     "CloseClipboard", "GlobalFree"}),
                  (std::vector<std::string>{"OpenClipboard", "EmptyClipboard", "SetClipboardData 1",
                                            "CloseClipboard"}));
        TearDown();
    }
}

TEST_F(ReportCopyTest, OtherKeysCopyNothing) {
    struct {
        const char *name;
        WPARAM key;
        std::vector<WPARAM> held;
    } cases[] = {
        {"C alone", 'C', {}},
        {"Ctrl+Alt+C (AltGr+C)", 'C', {VK_CONTROL, VK_MENU}},
        {"Ctrl+V", 'V', {VK_CONTROL}},
        {"Shift+Insert", VK_INSERT, {VK_SHIFT}},
        {"Insert alone", VK_INSERT, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Run([&c](HWND dialog) { sim::PostKeyChord(dialog, c.held, c.key); });
        EXPECT_FALSE(sim::HasClipboardText());
        EXPECT_EQ(sim::CountCalls("OpenClipboard"), 0);
        TearDown();
    }
}

TEST_F(ReportCopyTest, AFieldThatHoldsASelectionStillGivesTheWholeReport) {
    // As the dialog manager leaves the version field when it gives it the first focus; without
    // the probe's look at the key first, the field would copy that line alone.
    Run([](HWND dialog) {
        SendDlgItemMessageA(dialog, IDC_VERSION, EM_SETSEL, 0, -1);
        sim::PostKeyChord(GetDlgItem(dialog, IDC_VERSION), {VK_CONTROL}, 'C');
    });
    EXPECT_EQ(sim::ClipboardText(), kReport);
    EXPECT_EQ(sim::ClipboardOwner(), sim::LastDialog());
}

TEST_F(ReportCopyTest, EmptyLinesAndOddKeyNamesAreCopiedOneALine) {
    sim::Reset();
    DefineProbeDialog();
    sim::FailVersionQueries();
    sim::RemoveLibrary("powrprof.dll");
    sim::SetTimeStampCounter(false, 0);
    sim::SetWaveOutDevices(0);
    sim::ScriptDisplayModeAnswer(1024, 768, 32, DISP_CHANGE_BADMODE);
    sim::ScriptDisplayModeAnswer(1024, 768, 16, DISP_CHANGE_BADMODE);
    std::string longName(255, 'k');
    for (const std::string &name :
         {std::string("\0hidden", 7), longName, std::string("Two\r\nlines")}) {
        sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kPublisherKey) + "\\" + name);
    }
    Run([](HWND dialog) { sim::PostKeyChord(dialog, {VK_CONTROL}, 'C'); });
    EXPECT_EQ(sim::ClipboardText(), "Testeur\r\n"
                                    "Version:\r\n"
                                    "Processeur: 0 MHz\r\n"
                                    "M\xE9moire vive: 524 Mb\r\n"
                                    "Carte de son: Non\r\n"
                                    "Espace Disponible: 0 Mo\r\n"
                                    "Mode d'affichage:\r\n"
                                    "Codec TechSmith: Non\r\n"
                                    "Cl\xE9s Lu Var\xE9no:\r\n"
                                    "  \r\n"
                                    "  " +
                                        longName +
                                        "\r\n"
                                        "  Two  lines\r\n"); // each key on a line of its own
}

TEST_F(ReportCopyTest, AReportLongerThanAnyFixedBufferIsCopiedWhole) {
    sim::Reset();
    DefineProbeDialog();
    std::string expectedKeys;
    for (int i = 0; i < 100; ++i) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%03d ", i);
        std::string name = prefix + std::string(200, 'x');
        sim::CreateRegKey(HKEY_CURRENT_USER, std::string(kPublisherKey) + "\\" + name);
        expectedKeys += "  " + name + "\r\n";
    }
    Run([](HWND dialog) { sim::PostKeyChord(dialog, {VK_CONTROL}, 'C'); });
    std::string text = sim::ClipboardText();
    ASSERT_GT(text.size(), expectedKeys.size());
    EXPECT_EQ(text.substr(text.size() - expectedKeys.size()), expectedKeys);
    EXPECT_EQ(sim::ClipboardBytes().size(), text.size() + 1) << "a block of exactly its size";
}

TEST_F(ReportCopyTest, WhenTheClipboardCannotTakeTheReportNothingLeaks) {
    struct {
        const char *name;
        void (*machine)();
        std::vector<std::string> calls;
    } cases[] = {
        {"another program holds the clipboard",
         [] { sim::HoldClipboardElsewhere(true); },
         {"GlobalAlloc", "GlobalLock", "GlobalUnlock", "OpenClipboard", "GlobalFree"}},
        {"the clipboard refuses the data",
         [] { sim::FailSetClipboardData(true); },
         {"GlobalAlloc", "GlobalLock", "GlobalUnlock", "OpenClipboard", "EmptyClipboard",
          "SetClipboardData", "GlobalFree", "CloseClipboard"}},
        {"no memory", [] { sim::FailGlobalAllocation(true); }, {"GlobalAlloc"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Run([&c](HWND dialog) {
            c.machine();
            sim::PostKeyChord(dialog, {VK_CONTROL}, 'C');
        });
        std::vector<std::string> calls;
        for (const std::string &call : sim::CallSequence(
                 {"GlobalAlloc", "GlobalLock", "GlobalUnlock", "GlobalFree", "OpenClipboard",
                  "EmptyClipboard", "SetClipboardData", "CloseClipboard"})) {
            calls.push_back(call.substr(0, call.find(' ')));
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(sim::HasClipboardText());
        TearDown();
    }
}

TEST_F(ReportCopyTest, CopyingAgainReplacesTheFirstCopy) {
    Run([](HWND dialog) {
        sim::PostKeyChord(dialog, {VK_CONTROL}, 'C');
        sim::PostKeyChord(dialog, {VK_CONTROL}, VK_INSERT);
    });
    EXPECT_EQ(sim::ClipboardText(), kReport);
    EXPECT_EQ(sim::CountCalls("SetClipboardData"), 2);
}

} // namespace
