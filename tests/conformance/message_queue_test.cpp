// What the remover relies on while its engine works: how its waits and peeks see the queue, how
// a window is disabled and enabled again, how the wait cursor is put up and taken down, what a
// posted timer message and a posted press do, how the thread's message filter sees a message
// box's own loop, and how a named mutex answers a second copy.
#include "scratch.h"

#include <vector>

namespace {

// Every kind of message as the oldest systems know them (QS_ALLINPUT without QS_RAWINPUT).
const DWORD kAnyMessage = 0x00FF;
const DWORD kShortWait = 40;

// Windows of the case's own, with nothing queued for this thread before or after the case.
class MessageQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = Make(0);
        ASSERT_NE(window_, nullptr);
        Drain();
    }
    void TearDown() override {
        for (HWND window : made_) {
            DestroyWindow(window);
        }
        Drain();
    }
    HWND Make(DWORD style) {
        HWND window = CreateWindowExA(0, "STATIC", "", style, 0, 0, 100, 100, nullptr, nullptr,
                                      nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        made_.push_back(window);
        return window;
    }
    // Takes every message still queued, in order, without handing any to a window.
    std::vector<UINT> Drain() {
        std::vector<UINT> taken;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(msg.message);
        }
        return taken;
    }
    void Post(const std::vector<UINT> &messages) {
        for (UINT message : messages) {
            EXPECT_TRUE(PostMessageA(window_, message, 0, 0)) << message;
        }
    }
    HWND window_ = nullptr;
    std::vector<HWND> made_;
};

// Posted in this order before each peek.
const std::vector<UINT> kPosted = {WM_USER,        WM_KEYDOWN, WM_MOUSEMOVE, WM_CHAR,
                                   WM_LBUTTONDOWN, WM_KEYUP,   WM_USER + 1};

struct PeekCase {
    const char *name;
    UINT first;
    UINT last;
    UINT remove;
    std::vector<UINT> answered; // what peeks in a row answer until the first FALSE (two at most
                                // for those that leave the message)
    std::vector<UINT> left;     // what is queued afterwards, in order
};

TEST_F(MessageQueue, PeekOverARangeTakesOnlyThatRange) {
    const PeekCase cases[] = {
        {"keys, removed",
         WM_KEYFIRST,
         WM_KEYLAST,
         PM_REMOVE,
         {WM_KEYDOWN, WM_CHAR, WM_KEYUP},
         {WM_USER, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_USER + 1}},
        {"mouse, removed",
         WM_MOUSEFIRST,
         WM_MOUSELAST,
         PM_REMOVE,
         {WM_MOUSEMOVE, WM_LBUTTONDOWN},
         {WM_USER, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_USER + 1}},
        {"keys, left", WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE, {WM_KEYDOWN, WM_KEYDOWN}, kPosted},
        {"one message",
         WM_USER + 1,
         WM_USER + 1,
         PM_REMOVE,
         {WM_USER + 1},
         {WM_USER, WM_KEYDOWN, WM_MOUSEMOVE, WM_CHAR, WM_LBUTTONDOWN, WM_KEYUP}},
        {"nothing of the range", WM_USER + 2, WM_USER + 9, PM_REMOVE, {}, kPosted},
        {"everything, removed", 0, 0, PM_REMOVE, kPosted, {}},
    };
    for (const PeekCase &c : cases) {
        SCOPED_TRACE(c.name);
        Post(kPosted);
        const size_t most = c.remove == PM_REMOVE ? kPosted.size() + 1 : 2;
        std::vector<UINT> answered;
        MSG msg;
        while (answered.size() < most && PeekMessageA(&msg, nullptr, c.first, c.last, c.remove)) {
            EXPECT_EQ(msg.hwnd, window_);
            answered.push_back(msg.message);
        }
        if (c.remove == PM_REMOVE) {
            EXPECT_FALSE(PeekMessageA(&msg, nullptr, c.first, c.last, PM_REMOVE));
        }
        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(Drain(), c.left);
    }
}

TEST_F(MessageQueue, PeekOfAnEmptyQueueAnswersFalse) {
    const struct {
        UINT first;
        UINT last;
        UINT remove;
    } cases[] = {
        {0, 0, PM_REMOVE},
        {0, 0, PM_NOREMOVE},
        {WM_KEYFIRST, WM_KEYLAST, PM_REMOVE},
        {WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last << " " << c.remove);
        MSG msg;
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, c.first, c.last, c.remove));
    }
}

struct WaitCase {
    const char *name;
    std::vector<UINT> posted;
    bool peekedFirst; // a peek that leaves them queued, between posting and the wait
    DWORD mask;
    DWORD timeout;
    DWORD expected;
};

TEST_F(MessageQueue, WaitEndsOnlyForANewMessageOfItsMask) {
    const WaitCase cases[] = {
        {"empty queue", {}, false, kAnyMessage, kShortWait, WAIT_TIMEOUT},
        {"empty queue, no wait", {}, false, kAnyMessage, 0, WAIT_TIMEOUT},
        {"posted", {WM_USER}, false, kAnyMessage, kShortWait, WAIT_OBJECT_0},
        {"posted, no wait", {WM_USER}, false, kAnyMessage, 0, WAIT_OBJECT_0},
        {"posted, the posted kind", {WM_USER}, false, QS_POSTMESSAGE, kShortWait, WAIT_OBJECT_0},
        {"posted, only input asked", {WM_USER}, false, QS_KEY | QS_MOUSE, kShortWait, WAIT_TIMEOUT},
        // A key that is posted is a posted message, not input from the keyboard.
        {"posted key, only keys asked", {WM_KEYDOWN}, false, QS_KEY, kShortWait, WAIT_TIMEOUT},
        {"posted key", {WM_KEYDOWN}, false, kAnyMessage, kShortWait, WAIT_OBJECT_0},
        // What a peek has seen is no longer new, though it is still queued.
        {"posted and peeked", {WM_USER}, true, kAnyMessage, kShortWait, WAIT_TIMEOUT},
    };
    for (const WaitCase &c : cases) {
        SCOPED_TRACE(c.name);
        Post(c.posted);
        MSG msg;
        if (c.peekedFirst) {
            EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
        }
        DWORD start = GetTickCount();
        ArmLastError();
        DWORD got = MsgWaitForMultipleObjects(0, nullptr, FALSE, c.timeout, c.mask);
        DWORD waited = GetTickCount() - start;
        EXPECT_EQ(got, c.expected);
        EXPECT_LAST_ERROR(kErrorSentinel);
        if (got == WAIT_TIMEOUT) {
            // The tick count moves in steps of a few milliseconds.
            EXPECT_GE(waited + 16, c.timeout);
        } else {
            EXPECT_LT(waited, kShortWait);
        }
        EXPECT_EQ(Drain(), c.posted);
    }
}

TEST_F(MessageQueue, WaitAfterTheQueueWasEmptiedTimesOut) {
    Post({WM_USER, WM_KEYDOWN});
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER, WM_KEYDOWN}));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kShortWait, kAnyMessage), WAIT_TIMEOUT);
}

class Enabling : public MessageQueue {};

TEST_F(Enabling, EnableWindowAnswersWhetherTheWindowWasDisabled) {
    const struct {
        const char *name;
        DWORD style;
        BOOL enable;
        bool wasDisabled;
        bool enabledAfter;
    } cases[] = {
        {"enabled, disabled", 0, FALSE, false, false},
        {"enabled, enabled", 0, TRUE, false, true},
        {"disabled, enabled", WS_DISABLED, TRUE, true, true},
        {"disabled, disabled", WS_DISABLED, FALSE, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = Make(c.style);
        EXPECT_EQ(IsWindowEnabled(window) != FALSE, c.style == 0);
        EXPECT_EQ(EnableWindow(window, c.enable) != FALSE, c.wasDisabled);
        EXPECT_EQ(IsWindowEnabled(window) != FALSE, c.enabledAfter);
    }
}

TEST_F(Enabling, DisablingAndEnablingAgainRestoresTheWindow) {
    HWND window = Make(0);
    EXPECT_FALSE(EnableWindow(window, FALSE));
    EXPECT_TRUE(EnableWindow(window, FALSE)) << "already disabled";
    EXPECT_FALSE(IsWindowEnabled(window));
    EXPECT_TRUE(EnableWindow(window, TRUE));
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_FALSE(EnableWindow(window, TRUE)) << "already enabled";
}

TEST(Cursor, SystemCursorsAreSharedHandles) {
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_NE(wait, nullptr);
    EXPECT_NE(arrow, nullptr);
    EXPECT_NE(wait, arrow);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), wait);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
}

TEST(Cursor, SetCursorAnswersTheCursorItReplaces) {
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR before = SetCursor(wait);
    EXPECT_EQ(SetCursor(arrow), wait);
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(SetCursor(wait), nullptr);
    EXPECT_EQ(SetCursor(before), wait);
}

// A posted timer message with an address: dispatching it calls the address, whoever posted it.
int timerCalls = 0;
void CALLBACK CountTimerCall(HWND, UINT, UINT_PTR, DWORD) {
    ++timerCalls;
}

TEST_F(MessageQueue, DispatchingAPostedTimerMessageCallsItsAddress) {
    timerCalls = 0;
    ASSERT_TRUE(PostMessageA(window_, WM_TIMER, 7, reinterpret_cast<LPARAM>(CountTimerCall)));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    DispatchMessageA(&msg);
    EXPECT_EQ(timerCalls, 1);
}

TEST_F(MessageQueue, APostedPressLeavesTheButtonUp) {
    ASSERT_TRUE(PostMessageA(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE));
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

// The thread's message filter, as a case installs it: it records what a message box's own loop
// shows it, takes the timer messages when asked to, and closes the box at the marker.
const UINT kMarker = WM_USER + 5;
bool takeTimers = false;
std::vector<UINT> filtered;
LRESULT CALLBACK RecordingFilter(int code, WPARAM, LPARAM lParam) {
    MSG &msg = *reinterpret_cast<MSG *>(lParam);
    if (code < 0) {
        return 0;
    }
    filtered.push_back(msg.message);
    if (msg.message == kMarker) {
        PostMessageA(FindWindowExA(nullptr, nullptr, MAKEINTRESOURCE(32770), nullptr), WM_COMMAND,
                     IDOK, 0);
    }
    return takeTimers && msg.message == WM_TIMER ? TRUE : FALSE;
}

TEST_F(MessageQueue, AMessageBoxsLoopAsksTheThreadsFilterAndDropsWhatItTakes) {
    ASSERT_NE(SetWindowsHookExA(WH_MSGFILTER, RecordingFilter, nullptr, GetCurrentThreadId()),
              nullptr);
    for (bool take : {false, true}) {
        SCOPED_TRACE(take ? "taken" : "left");
        takeTimers = take;
        filtered.clear();
        timerCalls = 0;
        PostMessageA(window_, WM_TIMER, 7, reinterpret_cast<LPARAM>(CountTimerCall));
        PostMessageA(window_, kMarker, 0, 0);
        EXPECT_EQ(MessageBoxA(nullptr, "case", "Conformance", MB_OK), IDOK);
        ASSERT_GE(filtered.size(), 2u);
        EXPECT_EQ(filtered[0], static_cast<UINT>(WM_TIMER));
        EXPECT_EQ(filtered[1], kMarker);
        EXPECT_EQ(timerCalls, take ? 0 : 1);
    }
    takeTimers = false;
}

// What a second copy of the remover asks of the first one's window, and how the remover greys its
// close box: asked from the window's own thread here.
TEST_F(MessageQueue, AWindowAnswersASendWithATimeoutAndItsCloseItemGreysAndComesBack) {
    HWND framed = Make(WS_CAPTION | WS_SYSMENU);
    DWORD_PTR answer = 1;
    EXPECT_NE(SendMessageTimeoutA(framed, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer), 0);
    EXPECT_EQ(answer, 0u);
    EXPECT_FALSE(InSendMessage());
    // Without a box of its own, a window is its own last active popup.
    EXPECT_EQ(GetLastActivePopup(framed), framed);
    HMENU menu = GetSystemMenu(framed, FALSE);
    ASSERT_NE(menu, nullptr);
    // Each answer is the state before.
    EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED), MF_ENABLED);
    // A window without WS_SYSMENU has none.
    EXPECT_EQ(GetSystemMenu(window_, FALSE), nullptr);
}

TEST(NamedMutex, ASecondCreationOpensTheFirstAndSaysSo) {
    const char name[] = "LuVarenoConformanceMutex";
    HANDLE first = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ArmLastError();
    HANDLE second = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(second, nullptr);
    EXPECT_LAST_ERROR(ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(first));
    // Once the last handle is closed, the name is free again.
    ArmLastError();
    HANDLE again = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(CloseHandle(again));
}

} // namespace
