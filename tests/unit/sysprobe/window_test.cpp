// The probe's window: start, message loop, keys and closing, over the simulation.
#include "sysprobe/window.h"

#include "report_machine.h"
#include "sim_test.h"

namespace {

class ProbeWindowTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        DefineProbeDialog();
    }
};

TEST_F(ProbeWindowTest, ShowsTheFilledReportWithItsIconAndEndsWithZeroOnClose) {
    // Close the window at the first chance, as a person would.
    bool closedOnce = false;
    sim::OnEachMessage(
        [](void *context, HWND dialog) {
            bool &closedOnce = *static_cast<bool *>(context);
            if (!closedOnce) {
                closedOnce = true;
                // The report is complete before the window is first shown.
                EXPECT_TRUE(sim::IsVisible(dialog));
                EXPECT_NE(sim::ControlText(dialog, IDC_VERSION), "");
                sim::PostClose(dialog);
            }
        },
        &closedOnce);
    EXPECT_EQ(WinMain(kProbeInstance, nullptr, nullptr, SW_SHOWMINIMIZED), 0);
    HWND dialog = sim::LastDialog();
    EXPECT_FALSE(sim::WindowExists(dialog));
    EXPECT_EQ(sim::ShownWith(dialog), SW_SHOWMINIMIZED);
    EXPECT_TRUE(sim::WasUpdated(dialog));
    EXPECT_EQ(sim::BigIcon(dialog), sim::IconHandle(IDI_PROBE));
    EXPECT_FALSE(sim::SmallIconSet(dialog));
    EXPECT_EQ(
        sim::CallSequence({"CreateDialogParamA", "LoadIconA", "ShowWindow", "UpdateWindow",
                           "DestroyWindow", "PostQuitMessage"}),
        (std::vector<std::string>{"CreateDialogParamA 101 0x0 0", "LoadIconA 106", "ShowWindow 2",
                                  "UpdateWindow", "DestroyWindow", "PostQuitMessage 0"}));
}

TEST_F(ProbeWindowTest, EscapeClosesTheWindowAsTheCloseBoxDoesAndEnterLeavesItOpen) {
    struct {
        const char *name;
        void (*act)(HWND);
        bool closes;
    } cases[] = {
        {"Escape", [](HWND d) { sim::PostKey(d, VK_ESCAPE); }, true},
        {"IDCANCEL", [](HWND d) { sim::PostCommand(d, IDCANCEL); }, true},
        {"Enter", [](HWND d) { sim::PostKey(d, VK_RETURN); }, false},
        {"IDOK", [](HWND d) { sim::PostCommand(d, IDOK); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        DefineProbeDialog();
        struct Keys {
            void (*act)(HWND);
            int step; // the idle moments so far
        } keys = {c.act, 0};
        // The key, then, once it has been handled, a check that the window is still there.
        sim::OnIdle(
            [](void *context, HWND dialog) {
                auto &keys = *static_cast<Keys *>(context);
                if (keys.step++ == 0) {
                    keys.act(dialog);
                } else {
                    sim::PostClose(dialog);
                }
            },
            &keys);
        EXPECT_EQ(WinMain(kProbeInstance, nullptr, nullptr, SW_SHOWNORMAL), 0);
        EXPECT_EQ(keys.step, c.closes ? 1 : 2);
        EXPECT_EQ(sim::CallSequence({"DestroyWindow", "PostQuitMessage"}),
                  (std::vector<std::string>{"DestroyWindow", "PostQuitMessage 0"}));
        EXPECT_TRUE(sim::Faults().empty());
    }
}

TEST_F(ProbeWindowTest, WithoutADialogReturnsZeroAndShowsNothing) {
    sim::FailDialogCreation(true);
    EXPECT_EQ(WinMain(kProbeInstance, nullptr, nullptr, SW_SHOWNORMAL), 0);
    EXPECT_EQ(sim::CountCalls("ShowWindow"), 0);
    EXPECT_EQ(sim::CountCalls("GetMessageA"), 0);
    EXPECT_TRUE(sim::MessageBoxes().empty());
}

// Windows XP (the simulation's system at Reset) makes the themed controls only from a library
// already loaded.
TEST_F(ProbeWindowTest, OnXpTheThemedControlsLibraryIsLoadedBeforeTheDialogIsMade) {
    sim::FailDialogCreation(true);
    EXPECT_EQ(WinMain(kProbeInstance, nullptr, nullptr, SW_SHOWNORMAL), 0);
    EXPECT_EQ(sim::CallSequence({"LoadLibraryA", "CreateDialogParamA"}),
              (std::vector<std::string>{"LoadLibraryA \"comctl32.dll\"",
                                        "CreateDialogParamA 101 0x0 0"}));
}

TEST_F(ProbeWindowTest, AMissingIconIsSentAllTheSame) {
    sim::FailIconLoad(true);
    sim::OnEachMessage([](void *, HWND dialog) { sim::PostClose(dialog); }); // until it is closed
    EXPECT_EQ(WinMain(kProbeInstance, nullptr, nullptr, SW_SHOWNORMAL), 0);
    EXPECT_TRUE(sim::BigIconSet(sim::LastDialog()));
    EXPECT_EQ(sim::BigIcon(sim::LastDialog()), nullptr);
}

TEST_F(ProbeWindowTest, DialogProcedureHandlesOnlyItsMessages) {
    struct {
        UINT message;
        WPARAM wParam;
        INT_PTR result;
    } cases[] = {{WM_COMMAND, IDOK, FALSE},
                 {WM_COMMAND, IDCANCEL, TRUE},
                 {WM_KEYDOWN, IDCANCEL, FALSE},
                 {WM_SETTEXT, IDCANCEL, FALSE},
                 {WM_DESTROY, 0, TRUE}};
    for (auto c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ProbeDialogProc(nullptr, c.message, c.wParam, 0), c.result);
    }
    EXPECT_EQ(sim::CountCalls("PostQuitMessage"), 1);
}

} // namespace
