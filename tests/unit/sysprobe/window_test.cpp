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
    static bool closedOnce;
    closedOnce = false;
    sim::OnEachMessage([](HWND dialog) {
        if (!closedOnce) {
            closedOnce = true;
            // The report is complete before the window is first shown.
            EXPECT_TRUE(sim::IsVisible(dialog));
            EXPECT_NE(sim::ControlText(dialog, IDC_VERSION), "");
            sim::PostClose(dialog);
        }
    });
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

TEST_F(ProbeWindowTest, EnterEscapeAndCommandsLeaveTheWindowOpen) {
    static int step;
    step = 0;
    sim::OnEachMessage([](HWND dialog) {
        if (step == 0) {
            sim::PostKey(dialog, VK_RETURN);
            sim::PostKey(dialog, VK_ESCAPE);
            sim::PostCommand(dialog, IDOK);
            sim::PostCommand(dialog, IDCANCEL);
        }
        if (step == 6) { // the six messages above have all been handled
            EXPECT_TRUE(sim::WindowExists(dialog));
            sim::PostClose(dialog);
        }
        ++step;
    });
    EXPECT_EQ(WinMain(kProbeInstance, nullptr, nullptr, SW_SHOWNORMAL), 0);
    EXPECT_EQ(sim::CountCalls("DestroyWindow"), 1);
}

TEST_F(ProbeWindowTest, WithoutADialogReturnsZeroAndShowsNothing) {
    sim::FailDialogCreation(true);
    EXPECT_EQ(WinMain(kProbeInstance, nullptr, nullptr, SW_SHOWNORMAL), 0);
    EXPECT_EQ(sim::CountCalls("ShowWindow"), 0);
    EXPECT_EQ(sim::CountCalls("GetMessageA"), 0);
    EXPECT_TRUE(sim::MessageBoxes().empty());
}

TEST_F(ProbeWindowTest, AMissingIconIsSentAllTheSame) {
    sim::FailIconLoad(true);
    sim::OnEachMessage([](HWND dialog) { sim::PostClose(dialog); }); // until it is closed
    EXPECT_EQ(WinMain(kProbeInstance, nullptr, nullptr, SW_SHOWNORMAL), 0);
    EXPECT_TRUE(sim::BigIconSet(sim::LastDialog()));
    EXPECT_EQ(sim::BigIcon(sim::LastDialog()), nullptr);
}

TEST_F(ProbeWindowTest, DialogProcedureHandlesOnlyItsThreeMessages) {
    struct {
        UINT message;
        INT_PTR result;
    } cases[] = {{WM_COMMAND, FALSE}, {WM_KEYDOWN, FALSE}, {WM_SETTEXT, FALSE}, {WM_DESTROY, TRUE}};
    for (auto c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ProbeDialogProc(nullptr, c.message, IDCANCEL, 0), c.result);
    }
    EXPECT_EQ(sim::CountCalls("PostQuitMessage"), 1);
}

} // namespace
