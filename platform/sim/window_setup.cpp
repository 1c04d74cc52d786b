// The simulated user interface's test side: defining dialogs, posting keys, clicks and messages
// from elsewhere, scheduling what comes from outside, scripting message boxes, and looking at
// the windows, their controls and what reached them.
#include "platform/sim/window_system.h"

namespace sim {

using namespace ui;

namespace {

const int kArrowCursor = 32512;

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
    answeringSent = false;
    systemLoops.clear();
    openBoxes.clear();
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
void OnEachMessage(void (*hook)(void *, HWND), void *context) {
    messageHook = hook;
    messageHookContext = context;
}
void OnIdle(void (*hook)(void *, HWND), void *context) {
    idleHook = hook;
    idleHookContext = context;
}

void SendFromElsewhereAt(DWORD at, UINT message, WPARAM wParam, LPARAM lParam) {
    Schedule({at, false, message, wParam, lParam});
}
const std::vector<SentMessage> &SentFromElsewhere() {
    return sent;
}
void UncoverAt(DWORD at) {
    Schedule({at, true, WM_PAINT, 0, 0});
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
void PressOnFrame(HWND dialog, int hitTest, bool letGo) {
    postingKeysDown.insert(VK_LBUTTON);
    Post(dialog, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hitTest), 0);
    if (letGo) {
        postingKeysDown.erase(VK_LBUTTON);
        Post(dialog, WM_NCLBUTTONUP, static_cast<WPARAM>(hitTest), 0);
    }
}
const std::vector<FrameAct> &FrameActs() {
    return frameActs;
}
const std::vector<SystemLoop> &SystemLoops() {
    return systemLoops;
}
UINT SystemMenuItemState(HWND handle, UINT item) {
    Window *window = FindWindow(handle);
    if (window == nullptr || item != SC_CLOSE) {
        return static_cast<UINT>(-1);
    }
    return window->closeGreyed ? MF_GRAYED : MF_ENABLED;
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
void HangElsewhere(HWND handle) {
    Window *window = FindWindow(handle);
    if (window != nullptr && window->elsewhere) {
        window->hung = true;
    }
}
HWND OpenBoxElsewhere(HWND owner) {
    Window *window = FindWindow(owner);
    if (window == nullptr || !window->elsewhere) {
        return nullptr;
    }
    window->popup = NewHandle();
    return window->popup;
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
