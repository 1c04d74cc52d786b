// The simulated message queue and time: posted messages and input with the keys down when it
// was posted, messages sent from elsewhere and paint as virtual time brings them, the thread's
// message filter, dispatch, the default handling of system commands and of presses on a
// dialog's frame with the system's own loops they start, and the loop's calls that wait and let
// virtual time pass.
//
// Leaves out: threads (what another process sends is an event at a virtual time, answered when
// the program serves its queue); the person's part in a system loop (one that waits for a key or
// a click ends once the queue is empty, and nothing is moved or sized); time that passes on its own
// (only Sleep and the waits here move it); timers (WM_TIMER comes only when posted); WM_CHAR, which
// TranslateMessage never makes; GetMessageA's window and range filters, which it ignores; waits on
// handles (MsgWaitForMultipleObjects with any fails); a limit on the queue (NT's is 10,000 posted
// messages); hooks other than the thread's own message filter.
#include "platform/sim/window_system.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace ui {

std::deque<Queued> queue;
DWORD arrivedKinds = 0;
std::set<WPARAM> postingKeysDown; // as Post records them
std::set<WPARAM> keysDown;        // as GetKeyState reports them, for the message being handled
bool quitPosted = false;
int quitCode = 0;
void (*messageHook)(void *, HWND) = nullptr;
void *messageHookContext = nullptr;
void (*idleHook)(void *, HWND) = nullptr;
void *idleHookContext = nullptr;
std::vector<Event> events; // in the order of their times
std::deque<ArrivedSend> arrivedSends;
bool answeringSent = false;
std::vector<SystemLoop> systemLoops;
std::vector<SentMessage> sent;
std::vector<DWORD> paints;
std::vector<UINT> inputDelivered;
std::vector<FrameAct> frameActs;
HOOKPROC messageFilter = nullptr;

namespace {

const DWORD kThreadId = 0x2A;
const UINT kSystemTimer = 0x0118;
const int kHandOutsWithoutPainting = 1000; // a program that never dispatches WM_PAINT spins

// What has happened by now: sent messages wait to be answered, an uncovered dialog needs paint.
void ArriveDue() {
    while (!events.empty() && events.front().at <= Now()) {
        Event event = events.front();
        events.erase(events.begin());
        Window *dialog = FindWindow(LastDialog());
        if (event.uncover) {
            if (dialog != nullptr) {
                dialog->needsPaint = true;
                arrivedKinds |= QS_PAINT;
            }
        } else {
            arrivedKinds |= QS_SENDMESSAGE;
            sent.push_back({event.at, kNotAnswered});
            arrivedSends.push_back({sent.size() - 1, event.message, event.wParam, event.lParam});
        }
    }
}

Window *WindowToPaint() {
    for (auto &window : windows) {
        if (window->alive && window->needsPaint) {
            return window.get();
        }
    }
    return nullptr;
}

bool AnythingWaiting() {
    ArriveDue();
    return !queue.empty() || !arrivedSends.empty() || WindowToPaint() != nullptr;
}

// Whether a message is in a peek's range; 0 to 0 is every message.
bool InRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// The next message for the program in the range: posted and input messages in order, then
// WM_PAINT, which stays due until it is delivered. What lies outside the range stays queued.
bool TakeMessage(MSG *msg, bool remove, UINT first = 0, UINT last = 0) {
    for (auto queued = queue.begin(); queued != queue.end(); ++queued) {
        if (!InRange(queued->msg.message, first, last)) {
            continue;
        }
        *msg = queued->msg;
        keysDown = queued->keysDown;
        if (remove) {
            queue.erase(queued);
        }
        return true;
    }
    Window *window = WindowToPaint();
    if (window == nullptr || !InRange(WM_PAINT, first, last)) {
        return false;
    }
    if (++window->paintHandOuts > kHandOutsWithoutPainting) {
        Fault("WM_PAINT handed out again and again and never delivered");
        window->needsPaint = false;
    }
    std::memset(msg, 0, sizeof *msg);
    msg->hwnd = window->handle;
    msg->message = WM_PAINT;
    return true;
}

// Not in the system's headers: the code the system's move and size loops give the thread's
// message filter (Wine's; menus give MSGF_MENU).
const int kMessageFilterSize = 4;
const int kMessageFilterMenu = 2;

// A system loop (moving, sizing, a menu) runs until the person ends it: one started by a press
// of the left button ends when the button is let go; meanwhile the loop answers what is sent
// and takes what is queued, swallowing input and dispatching the rest (after the thread's
// message filter). One that no press started, or whose button is held on, waits for a key or
// click that the simulation never gives: it ends once the queue is empty.
void RunSystemLoop(Window *window, WPARAM command) {
    bool pressed = IsKeyDown(VK_LBUTTON);
    bool menu = (command & 0xFFF0) == SC_MOUSEMENU || (command & 0xFFF0) == SC_KEYMENU;
    systemLoops.push_back({Now(), window->handle, command, pressed});
    for (AnswerSent(); !queue.empty(); AnswerSent()) {
        MSG msg = queue.front().msg;
        keysDown = queue.front().keysDown;
        queue.pop_front();
        if (Filtered(msg, menu ? kMessageFilterMenu : kMessageFilterSize)) {
            continue;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
            if (pressed) {
                return;
            }
        } else if (!IsInputMessage(msg.message)) {
            Route(msg);
        }
    }
}

void DefaultSystemCommand(Window *window, WPARAM command) {
    switch (command & 0xFFF0) {
    case SC_SIZE:
    case SC_MOVE:
    case SC_MOUSEMENU:
    case SC_KEYMENU:
        RunSystemLoop(window, command);
        break;
    case SC_MINIMIZE:
        window->minimised = true;
        break;
    case SC_CLOSE:
        DialogMessage(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// A dialog's default handling of the left button pressed on its frame: the caption starts the
// system's move loop and the system menu's icon its menu, the minimise box minimises it, and
// the close box closes it unless the system menu's close item is greyed.
void PressedOnFrame(Window *window, WPARAM hitTest) {
    if (hitTest == HTCAPTION || hitTest == HTMINBUTTON) {
        frameActs.push_back({Now(), window->handle, static_cast<int>(hitTest)});
    }
    switch (hitTest) {
    case HTCAPTION:
        DialogMessage(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        break;
    case HTSYSMENU:
        DialogMessage(window, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, 0);
        break;
    case HTMINBUTTON:
        DialogMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    case HTCLOSE:
        if (!window->closeGreyed) {
            DialogMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        break;
    default:
        break;
    }
}

// A message reaches the window's procedure, with the default handling of what it leaves;
// WM_PAINT, which the procedure leaves to the default handling, paints it.
INT_PTR Deliver(Window *window, const MSG &msg) {
    INT_PTR result = DialogMessage(window, msg.message, msg.wParam, msg.lParam);
    if (msg.message == WM_PAINT && window->needsPaint) {
        window->needsPaint = false;
        window->paintHandOuts = 0;
        paints.push_back(Now());
    }
    return result;
}

} // namespace

void Schedule(const Event &event) {
    events.insert(std::upper_bound(events.begin(), events.end(), event,
                                   [](const Event &a, const Event &b) { return a.at < b.at; }),
                  event);
}

bool IsKeyDown(WPARAM key) {
    return keysDown.count(key) != 0;
}

bool IsInputMessage(UINT message) {
    return (message >= WM_KEYDOWN && message <= 0x0109) ||
           (message >= WM_MOUSEMOVE && message <= 0x020E) ||
           (message >= 0x00A0 && message <= 0x00AD);
}

INT_PTR CallProcedure(Window *window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsInputMessage(message)) {
        inputDelivered.push_back(message);
    }
    return window->procedure(window->handle, message, wParam, lParam);
}

void Queue(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD kind) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    queue.push_back({msg, postingKeysDown});
    arrivedKinds |= kind;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD kind = QS_POSTMESSAGE;
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        kind = QS_KEY;
    } else if (message == WM_MOUSEMOVE || message == 0x00A0) { // WM_NCMOUSEMOVE
        kind = QS_MOUSEMOVE;
    } else if (IsInputMessage(message)) {
        kind = QS_MOUSEBUTTON;
    }
    Queue(window, message, wParam, lParam, kind);
}

INT_PTR DialogMessage(Window *window, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = CallProcedure(window, message, wParam, lParam);
    if (result == FALSE && message == WM_SYSCOMMAND) {
        DefaultSystemCommand(window, wParam);
    } else if (result == FALSE && message == WM_NCLBUTTONDOWN) {
        PressedOnFrame(window, wParam);
    }
    return result;
}

void AnswerSent() {
    ArriveDue();
    while (!arrivedSends.empty()) {
        ArrivedSend arrived = arrivedSends.front();
        arrivedSends.pop_front();
        Window *dialog = FindWindow(LastDialog());
        if (dialog != nullptr && dialog->alive) {
            bool answering = answeringSent;
            answeringSent = true;
            DialogMessage(dialog, arrived.message, arrived.wParam, arrived.lParam);
            answeringSent = answering;
        }
        sent[arrived.index].answered = Now();
    }
}

bool Filtered(MSG &msg, int code) {
    return messageFilter != nullptr && messageFilter(code, 0, reinterpret_cast<LPARAM>(&msg)) != 0;
}

LRESULT Route(const MSG &msg) {
    if ((msg.message == WM_TIMER || msg.message == kSystemTimer) && msg.lParam != 0) {
        auto procedure =
            reinterpret_cast<void(CALLBACK *)(HWND, UINT, UINT_PTR, DWORD)>(msg.lParam);
        procedure(msg.hwnd, msg.message, msg.wParam, Now());
        return 0;
    }
    Window *window = FindWindow(msg.hwnd);
    if (window != nullptr && window->alive) {
        return Deliver(window, msg);
    }
    Window *owner = nullptr;
    Control *control = FindControlByHandle(msg.hwnd, &owner);
    if (control != nullptr && owner->alive) {
        return ControlMessage(owner, *control, msg.message, msg.wParam, msg.lParam);
    }
    return 0;
}

} // namespace ui
} // namespace sim

using namespace sim;
using namespace sim::ui;

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    LogCall("PostMessageA", Hex(message));
    Queue(handle, message, wParam, lParam, QS_POSTMESSAGE);
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND, UINT, UINT) {
    if (messageHook != nullptr && WindowExists(LastDialog())) {
        messageHook(messageHookContext, LastDialog());
    }
    AnswerSent();
    arrivedKinds = 0;
    // A quit message comes only once nothing else is queued; before it, the person acts, and
    // acts again when what came of it was only a message sent from elsewhere, now answered.
    if (!AnythingWaiting() && !quitPosted && idleHook != nullptr && LastDialog() != nullptr) {
        size_t answered;
        do {
            answered = sent.size();
            idleHook(idleHookContext, LastDialog());
            AnswerSent();
        } while (!AnythingWaiting() && !quitPosted && sent.size() != answered &&
                 LastDialog() != nullptr);
    }
    // Otherwise the program waits for what comes from outside.
    while (!AnythingWaiting() && !quitPosted && !events.empty()) {
        AdvanceClock(events.front().at - Now());
        AnswerSent();
    }
    if (TakeMessage(msg, true)) {
        LogCall("GetMessageA", Hex(msg->message));
        return TRUE;
    }
    std::memset(msg, 0, sizeof *msg);
    msg->message = WM_QUIT;
    if (quitPosted) {
        msg->wParam = static_cast<WPARAM>(quitCode);
    } else {
        Fault("the message loop waits for a message that never comes");
        msg->wParam = kQueueRanDry;
    }
    LogCall("GetMessageA", Hex(WM_QUIT));
    return FALSE;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    LogCall("PeekMessageA", Hex(first) + " " + Hex(last) + " " + Hex(remove));
    if (window != nullptr) {
        Fault("PeekMessageA for one window, which the simulation does not model");
    }
    // Sent messages are answered whatever the range; what was there is no longer new.
    AnswerSent();
    arrivedKinds = 0;
    if (TakeMessage(msg, (remove & PM_REMOVE) != 0, first, last)) {
        return TRUE;
    }
    // With nothing else waiting, a posted quit comes out once.
    if (quitPosted && (remove & PM_REMOVE) != 0 && InRange(WM_QUIT, first, last)) {
        std::memset(msg, 0, sizeof *msg);
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(quitCode);
        quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

// Ends only for what arrived since the program last looked at its queue and is of a kind its
// mask names: a message the program posts itself counts as posted, even a key, and what a peek
// saw and left queued no longer ends a wait.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE *, BOOL, DWORD milliseconds,
                                       DWORD mask) {
    LogCall("MsgWaitForMultipleObjects", std::to_string(milliseconds) + " " + Hex(mask));
    // The 95 family and NT 4 refuse QS_RAWINPUT (0x400), which later headers put in QS_ALLINPUT.
    if (count != 0 || (mask & ~0xFFu) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Only what arrived since the program last looked at its queue ends the wait, and only if
    // the mask names its kind.
    ArriveDue();
    if ((arrivedKinds & mask) != 0) {
        return WAIT_OBJECT_0;
    }
    DWORD end = Now() + milliseconds;
    while (!events.empty() && events.front().at < end) {
        AdvanceClock(events.front().at - Now());
        ArriveDue();
        if ((arrivedKinds & mask) != 0) {
            return WAIT_OBJECT_0;
        }
    }
    AdvanceClock(end - Now());
    return WAIT_TIMEOUT;
}

// Only a filter of the thread's own is modelled.
HHOOK WINAPI SetWindowsHookExA(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread) {
    LogCall("SetWindowsHookExA", std::to_string(kind));
    if (kind != WH_MSGFILTER || module != nullptr || thread != kThreadId ||
        messageFilter != nullptr) {
        Fault("SetWindowsHookExA as the simulation does not model it");
        return nullptr;
    }
    messageFilter = procedure;
    return reinterpret_cast<HHOOK>(static_cast<uintptr_t>(0x70000));
}

DWORD WINAPI GetCurrentThreadId() {
    return kThreadId;
}

BOOL WINAPI TranslateMessage(const MSG *msg) {
    LogCall("TranslateMessage", Hex(msg->message));
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG *msg) {
    LogCall("DispatchMessageA", Hex(msg->message));
    return Route(*msg);
}

void WINAPI PostQuitMessage(int code) {
    LogCall("PostQuitMessage", std::to_string(code));
    quitPosted = true;
    quitCode = code;
}

BOOL WINAPI InSendMessage() {
    LogCall("InSendMessage");
    return answeringSent ? TRUE : FALSE;
}

SHORT WINAPI GetKeyState(int key) {
    LogCall("GetKeyState", Hex(static_cast<unsigned>(key)));
    return IsKeyDown(static_cast<WPARAM>(key)) ? static_cast<SHORT>(-0x8000) : 0;
}
