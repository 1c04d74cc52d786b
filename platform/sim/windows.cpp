// The simulated user interface: dialogs from defined templates, their controls, the message
// queue and loop, and message boxes with scripted answers.
#include "platform/sim/internal.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>

namespace sim {
namespace {

struct Control {
    ControlSpec layout;
    HWND window;
    std::string text;
    std::vector<std::string> items;
    int selection = LB_ERR;
    std::pair<int, int> editSelection{-1, -1};
    bool enabled = true;
};

struct Window {
    HWND handle;
    DLGPROC procedure;
    std::vector<Control> controls;
    bool alive = true;
    bool visible = false;
    int shownWith = -1;
    bool updated = false;
    bool bigIconSet = false;
    bool smallIconSet = false;
    HICON bigIcon = nullptr;
    int focus = 0;
    bool enabled = true;
    bool needsPaint = false;
    int paintHandOuts = 0;  // WM_PAINT handed out since the last painting
    LONG messageResult = 0; // DWL_MSGRESULT
    LONG userData = 0;      // GWL_USERDATA
    std::string className = "#32770";
    std::string caption;
    bool elsewhere = false; // another process's top-level window
    bool minimised = false;
};

// What happens at a virtual time, from outside the program.
struct Event {
    DWORD at;
    bool uncover; // else a message sent
    UINT message;
};

std::map<int, std::vector<ControlSpec>> templates;
std::vector<std::unique_ptr<Window>> windows;
// Each queued message with the keys that were down when it was posted.
struct Queued {
    MSG msg;
    std::set<WPARAM> keysDown;
};
std::deque<Queued> queue;
// The kinds (as a wait's mask names them) of what arrived since the program last looked at its
// queue: a wait ends only for those, not for what a peek has already seen and left queued. A
// message the program posts is QS_POSTMESSAGE whatever it is; input from the keyboard or the
// mouse is QS_KEY, QS_MOUSEMOVE or QS_MOUSEBUTTON.
DWORD arrivedKinds = 0;
std::set<WPARAM> postingKeysDown; // as Post records them
std::set<WPARAM> keysDown;        // as GetKeyState reports them, for the message being handled
bool quitPosted = false;
int quitCode = 0;
bool dialogCreationFails = false;
bool iconLoadFails = false;
void (*messageHook)(HWND) = nullptr;
void (*idleHook)(HWND) = nullptr;
std::deque<int> answers;
std::vector<MessageBoxCall> boxes;
std::vector<Event> events;                        // in the order of their times
std::deque<std::pair<size_t, UINT>> arrivedSends; // index in sent, message
std::vector<SentMessage> sent;
std::vector<DWORD> paints;
std::vector<UINT> inputDelivered;
std::vector<CaptionSet> captionsSet;
std::vector<FrameAct> frameActs;
HOOKPROC messageFilter = nullptr;
HWND foreground = nullptr;
const DWORD kThreadId = 0x2A;
const UINT kSystemTimer = 0x0118;
HCURSOR cursor = nullptr;
const int kArrowCursor = 32512;
const int kHandOutsWithoutPainting = 1000; // a program that never dispatches WM_PAINT spins
uintptr_t nextWindow = 0x20000;
const DWORD kDefaultPushButton = 0x1; // BS_DEFPUSHBUTTON

// Keeps events in the order of their times; one due at the same time as another comes after it.
void Schedule(const Event &event) {
    events.insert(std::upper_bound(events.begin(), events.end(), event,
                                   [](const Event &a, const Event &b) { return a.at < b.at; }),
                  event);
}

HWND NewHandle() {
    nextWindow += 0x10;
    return reinterpret_cast<HWND>(nextWindow);
}

Window *FindWindow(HWND handle) {
    for (auto &window : windows) {
        if (window->handle == handle) {
            return window.get();
        }
    }
    return nullptr;
}

Control *FindControl(HWND dialog, int id) {
    Window *window = FindWindow(dialog);
    if (window == nullptr) {
        return nullptr;
    }
    for (Control &control : window->controls) {
        if (control.layout.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// The control behind a child window handle, with its dialog.
Control *FindControlByHandle(HWND handle, Window **owner) {
    for (auto &window : windows) {
        for (Control &control : window->controls) {
            if (control.window == handle) {
                *owner = window.get();
                return &control;
            }
        }
    }
    return nullptr;
}

bool IsClass(const Control &control, const char *name) {
    return SameName(control.layout.className, name);
}

bool IsKeyDown(WPARAM key) {
    return keysDown.count(key) != 0;
}

// An edit control's selection as start and end, in order and within its text.
std::pair<int, int> Selection(const Control &control) {
    int length = static_cast<int>(control.text.size());
    int start = control.editSelection.first;
    int end = control.editSelection.second;
    if (start < 0) {
        return {length, length}; // no selection: the caret at the end
    }
    if (end < 0 || end > length) {
        end = length;
    }
    start = std::min(start, length);
    return start <= end ? std::make_pair(start, end) : std::make_pair(end, start);
}

// The edit control's own copy gesture: Ctrl+C or Ctrl+Insert puts its selection, if any, on
// the clipboard, and with no selection does nothing.
void EditKeyDown(Control &control, WPARAM key) {
    bool copy = IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_MENU) && (key == 'C' || key == VK_INSERT);
    if (!copy) {
        return;
    }
    std::pair<int, int> selection = Selection(control);
    if (selection.first == selection.second) {
        return;
    }
    PutSystemClipboardText(
        control.window, control.text.substr(selection.first, selection.second - selection.first) +
                            std::string(1, '\0'));
}

// A list box with LBS_SORT places a new line before the first line that sorts after it,
// comparing without case.
int InsertSorted(std::vector<std::string> &items, const std::string &text) {
    std::string key = FoldName(text);
    auto at = std::upper_bound(
        items.begin(), items.end(), key,
        [](const std::string &k, const std::string &item) { return k < FoldName(item); });
    int index = static_cast<int>(at - items.begin());
    items.insert(at, text);
    return index;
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

LRESULT ControlMessage(Window *owner, Control &control, UINT message, WPARAM wParam,
                       LPARAM lParam) {
    if (IsInputMessage(message)) {
        inputDelivered.push_back(message);
    }
    switch (message) {
    case WM_SETTEXT:
        control.text = lParam == 0 ? "" : reinterpret_cast<const char *>(lParam);
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0) {
            return 0;
        }
        size_t count = std::min<size_t>(control.text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char *>(lParam), control.text.data(), count);
        reinterpret_cast<char *>(lParam)[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(control.text.size());
    case EM_SETSEL:
        if (IsClass(control, "EDIT")) {
            control.editSelection = {static_cast<int>(wParam), static_cast<int>(lParam)};
        }
        return 0;
    case EM_GETSEL: {
        if (!IsClass(control, "EDIT")) {
            return 0;
        }
        std::pair<int, int> selection = Selection(control);
        if (wParam != 0) {
            *reinterpret_cast<DWORD *>(wParam) = static_cast<DWORD>(selection.first);
        }
        if (lParam != 0) {
            *reinterpret_cast<DWORD *>(lParam) = static_cast<DWORD>(selection.second);
        }
        return static_cast<LRESULT>(static_cast<DWORD>(selection.first) |
                                    (static_cast<DWORD>(selection.second) << 16));
    }
    case WM_KEYDOWN:
        if (IsClass(control, "EDIT")) {
            EditKeyDown(control, wParam);
        }
        return 0;
    case LB_ADDSTRING: {
        if (!IsClass(control, "LISTBOX")) {
            return 0;
        }
        std::string text = reinterpret_cast<const char *>(lParam);
        if ((control.layout.style & LBS_SORT) != 0) {
            return InsertSorted(control.items, text);
        }
        control.items.push_back(text);
        return static_cast<LRESULT>(control.items.size() - 1);
    }
    case LB_GETCOUNT:
        return static_cast<LRESULT>(control.items.size());
    case LB_SETCURSEL: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(control.items.size())) {
            control.selection = LB_ERR;
            return LB_ERR;
        }
        control.selection = index;
        return index;
    }
    case LB_GETCURSEL:
        return control.selection;
    case LB_GETTEXTLEN:
    case LB_GETTEXT: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(control.items.size())) {
            return LB_ERR;
        }
        const std::string &item = control.items[index];
        if (message == LB_GETTEXT) {
            std::memcpy(reinterpret_cast<char *>(lParam), item.c_str(), item.size() + 1);
        }
        return static_cast<LRESULT>(item.size());
    }
    case WM_LBUTTONUP:
    case BM_CLICK:
        if (IsClass(control, "BUTTON")) {
            CallProcedure(owner, WM_COMMAND, static_cast<WPARAM>(control.layout.id & 0xFFFF),
                          reinterpret_cast<LPARAM>(control.window));
        }
        return 0;
    default:
        return 0;
    }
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

// What the test side posts: keys and clicks as the keyboard and the mouse give them, and any
// other message as one posted from elsewhere.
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
            arrivedSends.push_back({sent.size() - 1, event.message});
        }
    }
}

// The program serves its queue: the messages sent to it are answered first, by its procedure.
void AnswerSent() {
    ArriveDue();
    while (!arrivedSends.empty()) {
        auto arrived = arrivedSends.front();
        arrivedSends.pop_front();
        Window *dialog = FindWindow(LastDialog());
        if (dialog != nullptr && dialog->alive) {
            CallProcedure(dialog, arrived.second, 0, 0);
        }
        sent[arrived.first].answered = Now();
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

// A dialog's default handling of the left button pressed on its frame: the caption starts the
// system's move loop, the minimise box minimises it.
void PressedOnFrame(Window *window, const MSG &msg) {
    if (msg.wParam == HTCAPTION || msg.wParam == HTMINBUTTON) {
        frameActs.push_back({Now(), window->handle, static_cast<int>(msg.wParam)});
        window->minimised = window->minimised || msg.wParam == HTMINBUTTON;
    }
}

// A message reaches the window's procedure; WM_PAINT, which the procedure leaves to the
// default handling, paints it, and so does a press on the frame that it leaves.
INT_PTR Deliver(Window *window, const MSG &msg) {
    INT_PTR result = CallProcedure(window, msg.message, msg.wParam, msg.lParam);
    if (msg.message == WM_NCLBUTTONDOWN && result == FALSE) {
        PressedOnFrame(window, msg);
    }
    if (msg.message == WM_PAINT && window->needsPaint) {
        window->needsPaint = false;
        window->paintHandOuts = 0;
        paints.push_back(Now());
    }
    return result;
}

// What the system's own loops do before they hand a message on: the thread's message filter
// may take it (a nonzero answer).
bool Filtered(MSG &msg, int code) {
    return messageFilter != nullptr &&
           messageFilter(code, 0, reinterpret_cast<LPARAM>(&msg)) != 0;
}

// What DispatchMessageA does: the message goes to its window's procedure, or to its control. A
// timer message with an address in its lParam calls that address instead, as Wine and the
// older systems do whoever posted it.
LRESULT Route(const MSG &msg) {
    if ((msg.message == WM_TIMER || msg.message == kSystemTimer) && msg.lParam != 0) {
        auto procedure = reinterpret_cast<void(CALLBACK *)(HWND, UINT, UINT_PTR, DWORD)>(msg.lParam);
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

// A box's own loop takes what is queued before its scripted answer: Enter and Space press its
// default button, Escape closes a box that has only OK; other input is swallowed, and every
// other message is dispatched. Returns the answer, or 0 when the queue ran dry first.
int AnswerFromQueue(UINT flags) {
    AnswerSent();
    while (!queue.empty()) {
        MSG msg = queue.front().msg;
        keysDown = queue.front().keysDown;
        queue.pop_front();
        if (Filtered(msg, MSGF_DIALOGBOX)) {
            continue;
        }
        if (msg.message == WM_KEYDOWN) {
            bool onlyOk = (flags & 0x0F) == MB_OK;
            if (msg.wParam == VK_RETURN || msg.wParam == VK_SPACE ||
                (msg.wParam == VK_ESCAPE && onlyOk)) {
                return onlyOk ? IDOK : IDYES;
            }
        } else if (!IsInputMessage(msg.message)) {
            Route(msg);
        }
    }
    return 0;
}

void Destroy(Window *window) {
    if (!window->alive) {
        return;
    }
    CallProcedure(window, WM_DESTROY, 0, 0);
    window->alive = false;
    window->visible = false;
}

} // namespace

void ResetWindows() {
    templates.clear();
    windows.clear();
    queue.clear();
    arrivedKinds = 0;
    postingKeysDown.clear();
    keysDown.clear();
    quitPosted = false;
    quitCode = 0;
    dialogCreationFails = false;
    iconLoadFails = false;
    messageHook = nullptr;
    idleHook = nullptr;
    answers.clear();
    boxes.clear();
    events.clear();
    arrivedSends.clear();
    sent.clear();
    paints.clear();
    inputDelivered.clear();
    captionsSet.clear();
    frameActs.clear();
    messageFilter = nullptr;
    foreground = nullptr;
    cursor = CursorHandle(kArrowCursor);
    nextWindow = 0x20000;
}

void DefineDialog(int templateId, const std::vector<ControlSpec> &controls) {
    templates[templateId] = controls;
}
void FailDialogCreation(bool on) {
    dialogCreationFails = on;
}
void FailIconLoad(bool on) {
    iconLoadFails = on;
}

HWND LastDialog() {
    return windows.empty() ? nullptr : windows.back()->handle;
}
bool WindowExists(HWND handle) {
    Window *window = FindWindow(handle);
    return window != nullptr && window->alive;
}
bool IsVisible(HWND handle) {
    Window *window = FindWindow(handle);
    return window != nullptr && window->visible;
}
int ShownWith(HWND handle) {
    Window *window = FindWindow(handle);
    return window == nullptr ? -1 : window->shownWith;
}
bool WasUpdated(HWND handle) {
    Window *window = FindWindow(handle);
    return window != nullptr && window->updated;
}
HICON BigIcon(HWND handle) {
    Window *window = FindWindow(handle);
    return window == nullptr ? nullptr : window->bigIcon;
}
bool BigIconSet(HWND handle) {
    Window *window = FindWindow(handle);
    return window != nullptr && window->bigIconSet;
}
bool SmallIconSet(HWND handle) {
    Window *window = FindWindow(handle);
    return window != nullptr && window->smallIconSet;
}
HICON IconHandle(int resourceId) {
    return reinterpret_cast<HICON>(0x30000 + resourceId);
}

std::string ControlText(HWND dialog, int id) {
    Control *control = FindControl(dialog, id);
    return control == nullptr ? std::string() : control->text;
}
std::pair<int, int> EditSelection(HWND dialog, int id) {
    Control *control = FindControl(dialog, id);
    return control == nullptr ? std::make_pair(-1, -1) : control->editSelection;
}
std::vector<std::string> ListItems(HWND dialog, int id) {
    Control *control = FindControl(dialog, id);
    return control == nullptr ? std::vector<std::string>() : control->items;
}
int ListSelection(HWND dialog, int id) {
    Control *control = FindControl(dialog, id);
    return control == nullptr ? LB_ERR : control->selection;
}
int FocusedControl(HWND dialog) {
    Window *window = FindWindow(dialog);
    return window == nullptr ? 0 : window->focus;
}

void PostKey(HWND window, WPARAM key) {
    Post(window, WM_KEYDOWN, key, 0);
    Post(window, WM_KEYUP, key, 0);
}
void PostKeyChord(HWND window, const std::vector<WPARAM> &held, WPARAM key) {
    for (WPARAM down : held) {
        postingKeysDown.insert(down);
        Post(window, WM_KEYDOWN, down, 0);
    }
    postingKeysDown.insert(key);
    Post(window, WM_KEYDOWN, key, 0);
    postingKeysDown.erase(key);
    Post(window, WM_KEYUP, key, 0);
    for (auto up = held.rbegin(); up != held.rend(); ++up) {
        postingKeysDown.erase(*up);
        Post(window, WM_KEYUP, *up, 0);
    }
}
void PostClose(HWND window) {
    Post(window, WM_CLOSE, 0, 0);
}
void PostCommand(HWND window, int id) {
    Post(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
}
void OnEachMessage(void (*hook)(HWND)) {
    messageHook = hook;
}
void OnIdle(void (*hook)(HWND)) {
    idleHook = hook;
}

void SendFromElsewhereAt(DWORD at, UINT message) {
    Schedule({at, false, message});
}
const std::vector<SentMessage> &SentFromElsewhere() {
    return sent;
}
void UncoverAt(DWORD at) {
    Schedule({at, true, WM_PAINT});
}
const std::vector<DWORD> &Paints() {
    return paints;
}
bool IsEnabled(HWND handle) {
    return IsWindowEnabled(handle) != FALSE;
}
void PostClick(HWND dialog, int id) {
    Control *control = FindControl(dialog, id);
    HWND target = control == nullptr ? dialog : control->window;
    Post(target, WM_LBUTTONDOWN, 0, 0);
    Post(target, WM_LBUTTONUP, 0, 0);
}
HCURSOR CurrentCursor() {
    return cursor;
}
const std::vector<UINT> &InputDelivered() {
    return inputDelivered;
}
HCURSOR CursorHandle(int resourceId) {
    return reinterpret_cast<HCURSOR>(0x40000 + resourceId);
}
void HoverOver(HWND dialog, int id) {
    Window *window = FindWindow(dialog);
    Control *control = FindControl(dialog, id);
    if (window == nullptr || !window->alive) {
        return;
    }
    HWND under = control == nullptr ? dialog : control->window;
    window->messageResult = 0;
    INT_PTR handled = CallProcedure(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                                    HTCLIENT | (WM_MOUSEMOVE << 16));
    // A control's default handling goes on unless its dialog's answer was TRUE.
    bool answered = handled != FALSE && (control == nullptr || window->messageResult != 0);
    if (!answered) {
        cursor = CursorHandle(kArrowCursor);
    }
}

std::string Caption(HWND handle) {
    Window *window = FindWindow(handle);
    return window == nullptr ? std::string() : window->caption;
}
const std::vector<CaptionSet> &CaptionsSet() {
    return captionsSet;
}
void PressOnFrame(HWND dialog, int hitTest) {
    postingKeysDown.insert(VK_LBUTTON);
    Post(dialog, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hitTest), 0);
    postingKeysDown.erase(VK_LBUTTON);
    Post(dialog, WM_NCLBUTTONUP, static_cast<WPARAM>(hitTest), 0);
}
const std::vector<FrameAct> &FrameActs() {
    return frameActs;
}
bool IsMinimised(HWND handle) {
    Window *window = FindWindow(handle);
    return window != nullptr && window->minimised;
}
HWND MakeWindowElsewhere(const std::string &className, LONG userData, bool minimised) {
    auto window = std::make_unique<Window>();
    window->handle = NewHandle();
    window->procedure = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
    window->className = className;
    window->userData = userData;
    window->elsewhere = true;
    window->visible = true;
    window->minimised = minimised;
    HWND handle = window->handle;
    // Made before the program's own, so that LastDialog stays the program's.
    windows.insert(windows.begin(), std::move(window));
    return handle;
}
HWND ForegroundWindow() {
    return foreground;
}
void PostElsewhere(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue(window, message, wParam, lParam, QS_POSTMESSAGE);
}

void ScriptMessageBoxAnswer(int answer) {
    answers.push_back(answer);
}
const std::vector<MessageBoxCall> &MessageBoxes() {
    return boxes;
}

} // namespace sim

using namespace sim;

HWND WINAPI CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC procedure,
                               LPARAM initParam) {
    int templateId = static_cast<int>(reinterpret_cast<uintptr_t>(templateName));
    LogCall("CreateDialogParamA", std::to_string(templateId) + " " +
                                      Hex(reinterpret_cast<uintptr_t>(parent)) + " " +
                                      std::to_string(initParam));
    auto found = templates.find(templateId);
    if (dialogCreationFails || found == templates.end()) {
        return nullptr;
    }
    auto window = std::make_unique<Window>();
    window->handle = NewHandle();
    window->procedure = procedure;
    for (const ControlSpec &layout : found->second) {
        Control control;
        control.layout = layout;
        control.window = NewHandle();
        control.text = layout.text;
        control.enabled = (layout.style & WS_DISABLED) == 0;
        window->controls.push_back(control);
    }
    windows.push_back(std::move(window));
    Window *dialog = windows.back().get();
    // WM_INITDIALOG arrives before the call returns; TRUE lets the system give the focus to
    // the first control that takes it.
    INT_PTR result = CallProcedure(dialog, WM_INITDIALOG, 0, initParam);
    if (result != FALSE) {
        for (const Control &control : dialog->controls) {
            if ((control.layout.style & WS_TABSTOP) != 0) {
                dialog->focus = control.layout.id;
                break;
            }
        }
    }
    return dialog->handle;
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR name) {
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    LogCall("LoadIconA", std::to_string(id));
    return iconLoadFails ? nullptr : IconHandle(id);
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    LogCall("SendMessageA", Hex(message) + " " + Hex(wParam));
    Window *window = FindWindow(handle);
    if (window != nullptr) {
        if (!window->alive) {
            return 0;
        }
        if (message == WM_SETICON) {
            HICON previous = wParam == ICON_BIG ? window->bigIcon : nullptr;
            if (wParam == ICON_BIG) {
                window->bigIcon = reinterpret_cast<HICON>(lParam);
                window->bigIconSet = true;
            } else {
                window->smallIconSet = true;
            }
            return reinterpret_cast<LRESULT>(previous);
        }
        return CallProcedure(window, message, wParam, lParam);
    }
    Window *owner = nullptr;
    Control *control = FindControlByHandle(handle, &owner);
    if (control == nullptr) {
        Fault("SendMessageA to a window that does not exist");
        return 0;
    }
    return ControlMessage(owner, *control, message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    LogCall("PostMessageA", Hex(message));
    Queue(handle, message, wParam, lParam, QS_POSTMESSAGE);
    return TRUE;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
    LogCall("SendDlgItemMessageA", std::to_string(id) + " " + Hex(message) + " " + Hex(wParam));
    Window *window = FindWindow(dialog);
    Control *control = FindControl(dialog, id);
    if (window == nullptr || !window->alive || control == nullptr) {
        Fault("SendDlgItemMessageA to control " + std::to_string(id) + " that does not exist");
        return 0;
    }
    return ControlMessage(window, *control, message, wParam, lParam);
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    Control *control = FindControl(dialog, id);
    return control == nullptr ? nullptr : control->window;
}

BOOL WINAPI ShowWindow(HWND handle, int show) {
    LogCall("ShowWindow", std::to_string(show));
    Window *window = FindWindow(handle);
    if (window == nullptr) {
        return FALSE;
    }
    bool wasVisible = window->visible;
    window->visible = show != SW_HIDE;
    window->shownWith = show;
    window->minimised = show == SW_SHOWMINIMIZED || (window->minimised && show != SW_RESTORE &&
                                                     show != SW_SHOWNORMAL);
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND handle) {
    LogCall("UpdateWindow");
    Window *window = FindWindow(handle);
    if (window == nullptr) {
        return FALSE;
    }
    window->updated = true;
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND, UINT, UINT) {
    if (messageHook != nullptr && WindowExists(LastDialog())) {
        messageHook(LastDialog());
    }
    AnswerSent();
    arrivedKinds = 0;
    // A quit message comes only once nothing else is queued; before it, the person acts.
    if (!AnythingWaiting() && !quitPosted && idleHook != nullptr && LastDialog() != nullptr) {
        idleHook(LastDialog());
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

// A dialog's or a control's own state: answers whether it was disabled before.
BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    LogCall("EnableWindow", std::to_string(enable));
    Window *window = FindWindow(handle);
    Window *owner = nullptr;
    Control *control = window == nullptr ? FindControlByHandle(handle, &owner) : nullptr;
    bool *enabled = window != nullptr    ? &window->enabled
                    : control != nullptr ? &control->enabled
                                         : nullptr;
    if (enabled == nullptr) {
        return FALSE;
    }
    bool wasDisabled = !*enabled;
    *enabled = enable != FALSE;
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND handle) {
    Window *window = FindWindow(handle);
    if (window != nullptr) {
        return window->enabled ? TRUE : FALSE;
    }
    Window *owner = nullptr;
    Control *control = FindControlByHandle(handle, &owner);
    return control != nullptr && control->enabled ? TRUE : FALSE;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    LogCall("LoadCursorA", std::to_string(id));
    if (instance != nullptr) {
        Fault("LoadCursorA for a cursor of the program, which has none");
        return nullptr;
    }
    return CursorHandle(id);
}

HCURSOR WINAPI SetCursor(HCURSOR handle) {
    LogCall("SetCursor", Hex(reinterpret_cast<uintptr_t>(handle)));
    HCURSOR previous = cursor;
    cursor = handle;
    return previous;
}

LONG WINAPI SetWindowLongA(HWND handle, int index, LONG value) {
    LogCall("SetWindowLongA", std::to_string(index) + " " + std::to_string(value));
    Window *window = FindWindow(handle);
    if (window == nullptr || window->elsewhere ||
        (index != DWL_MSGRESULT && index != GWL_USERDATA)) {
        Fault("SetWindowLongA on what the simulation does not model");
        return 0;
    }
    LONG &slot = index == DWL_MSGRESULT ? window->messageResult : window->userData;
    LONG previous = slot;
    slot = value;
    return previous;
}

// Any top-level window's user data, another process's too.
LONG WINAPI GetWindowLongA(HWND handle, int index) {
    LogCall("GetWindowLongA", std::to_string(index));
    Window *window = FindWindow(handle);
    if (window == nullptr || index != GWL_USERDATA) {
        Fault("GetWindowLongA on what the simulation does not model");
        return 0;
    }
    return window->userData;
}

// The top-level windows of a class after the one given, whatever their captions; a dialog's
// class is "#32770".
HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR className, LPCSTR caption) {
    // A class given by its atom: the dialog class's is 32770.
    uintptr_t atom = reinterpret_cast<uintptr_t>(className);
    std::string name = atom == 32770 ? "#32770" : atom < 0x10000 ? "" : className;
    LogCall("FindWindowExA", Quote(name.c_str()));
    if (parent != nullptr || name.empty() || caption != nullptr ||
        (atom < 0x10000 && atom != 32770)) {
        Fault("FindWindowExA as the simulation does not model it");
        return nullptr;
    }
    bool past = after == nullptr;
    for (auto &window : windows) {
        if (past && window->alive && SameName(window->className, name)) {
            return window->handle;
        }
        past = past || window->handle == after;
    }
    return nullptr;
}

BOOL WINAPI IsIconic(HWND handle) {
    LogCall("IsIconic");
    Window *window = FindWindow(handle);
    return window != nullptr && window->minimised ? TRUE : FALSE;
}

BOOL WINAPI SetForegroundWindow(HWND handle) {
    LogCall("SetForegroundWindow");
    if (FindWindow(handle) == nullptr) {
        return FALSE;
    }
    foreground = handle;
    return TRUE;
}

BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text) {
    LogCall("SetWindowTextA", Quote(text));
    Window *window = FindWindow(handle);
    if (window == nullptr || !window->alive) {
        return FALSE;
    }
    window->caption = text == nullptr ? "" : text;
    captionsSet.push_back({Now(), handle, window->caption});
    return TRUE;
}

// Only a filter of the thread's own is modelled.
HHOOK WINAPI SetWindowsHookExA(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread) {
    LogCall("SetWindowsHookExA", std::to_string(kind));
    if (kind != WH_MSGFILTER || module != nullptr || thread != kThreadId || messageFilter != nullptr) {
        Fault("SetWindowsHookExA as the simulation does not model it");
        return nullptr;
    }
    messageFilter = procedure;
    return reinterpret_cast<HHOOK>(static_cast<uintptr_t>(0x70000));
}

DWORD WINAPI GetCurrentThreadId() {
    return kThreadId;
}

// Enter and Escape become WM_COMMAND for the dialog, as its default handling sends them: Escape
// IDCANCEL, Enter the id of the template's default push button or else IDOK (a push button that
// merely has the focus is not pressed). Every other message for the dialog or its controls is
// delivered to it.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    LogCall("IsDialogMessageA", Hex(msg->message));
    Window *window = FindWindow(dialog);
    if (window == nullptr || !window->alive) {
        return FALSE;
    }
    Window *owner = nullptr;
    Control *control = FindControlByHandle(msg->hwnd, &owner);
    if (msg->hwnd != dialog && (control == nullptr || owner != window)) {
        return FALSE;
    }
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        int command = msg->wParam == VK_ESCAPE ? IDCANCEL : IDOK;
        if (msg->wParam == VK_RETURN) {
            for (const Control &candidate : window->controls) {
                if (IsClass(candidate, "BUTTON") &&
                    (candidate.layout.style & 0x0F) == kDefaultPushButton) {
                    command = candidate.layout.id;
                    break;
                }
            }
        }
        CallProcedure(window, WM_COMMAND, static_cast<WPARAM>(command & 0xFFFF), 0);
        return TRUE;
    }
    if (msg->message == WM_KEYUP) {
        return TRUE;
    }
    // What is not a key it dispatches, a timer call included.
    Route(*msg);
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG *msg) {
    LogCall("TranslateMessage", Hex(msg->message));
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG *msg) {
    LogCall("DispatchMessageA", Hex(msg->message));
    return Route(*msg);
}

BOOL WINAPI DestroyWindow(HWND handle) {
    LogCall("DestroyWindow");
    Window *window = FindWindow(handle);
    if (window == nullptr || !window->alive) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Destroy(window);
    return TRUE;
}

void WINAPI PostQuitMessage(int code) {
    LogCall("PostQuitMessage", std::to_string(code));
    quitPosted = true;
    quitCode = code;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
    LogCall("MessageBoxA", Quote(text) + " " + Quote(caption) + " " + Hex(flags));
    boxes.push_back({owner, text == nullptr ? "" : text, caption == nullptr ? "" : caption, flags,
                     IsEnabled(owner), false});
    size_t box = boxes.size() - 1;
    if (int byKey = AnswerFromQueue(flags)) {
        boxes[box].closedByQueuedKey = true;
        return byKey;
    }
    if (!answers.empty()) {
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    if ((flags & 0x0F) == MB_OK) {
        return IDOK;
    }
    Fault(std::string("a message box that no test answers: ") + (text == nullptr ? "" : text));
    return IDNO;
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR className, LPCSTR text, DWORD style, int, int, int, int,
                            HWND, HMENU, HINSTANCE, LPVOID) {
    LogCall("CreateWindowExA", Quote(className));
    // A lone control in a window of its own, reachable through SendMessageA.
    auto window = std::make_unique<Window>();
    window->handle = NewHandle();
    window->procedure = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
    window->className = className == nullptr ? "" : className;
    Control control;
    control.layout = {0, className == nullptr ? "" : className, style, text == nullptr ? "" : text};
    control.window = NewHandle();
    control.text = control.layout.text;
    control.enabled = (style & WS_DISABLED) == 0;
    window->controls.push_back(control);
    HWND handle = control.window;
    windows.push_back(std::move(window));
    return handle;
}

SHORT WINAPI GetKeyState(int key) {
    LogCall("GetKeyState", Hex(static_cast<unsigned>(key)));
    return IsKeyDown(static_cast<WPARAM>(key)) ? static_cast<SHORT>(-0x8000) : 0;
}

BOOL WINAPI IsChild(HWND parent, HWND child) {
    Window *owner = nullptr;
    Control *control = FindControlByHandle(child, &owner);
    return control != nullptr && owner->handle == parent ? TRUE : FALSE;
}
