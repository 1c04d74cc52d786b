// The simulated dialogs and top-level windows: dialogs made from the templates a test defines,
// their procedures and the default handling of Enter and Escape, show state, icons, captions,
// user data, the system menu's close item, finding windows (another process's too, hung or
// showing a box), asking them with a timeout, and the cursor.
//
// Leaves out: geometry, fonts and drawing (a template is the test's list of controls, not a
// resource); the messages a dialog gets besides WM_INITDIALOG and WM_DESTROY (no WM_SETFONT,
// WM_ACTIVATE, WM_SHOWWINDOW or WM_SIZE); keyboard navigation (Tab, arrows, mnemonics); owned and
// child windows; window longs other than DWL_MSGRESULT and GWL_USERDATA; the system menu's
// other items; any cursor but the system's.
#include "platform/sim/window_system.h"
#include "platform/sim/names.h"

#include <cstring>

namespace sim {
namespace ui {

std::map<int, std::vector<ControlSpec>> templates;
std::vector<std::unique_ptr<Window>> windows;
uintptr_t nextWindow = 0x20000;
bool dialogCreationFails = false;
bool iconLoadFails = false;
std::vector<CaptionSet> captionsSet;
HWND foreground = nullptr;
HCURSOR cursor = nullptr;

namespace {

const DWORD kDefaultPushButton = 0x1; // BS_DEFPUSHBUTTON

} // namespace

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

Window *FindTopLevel(HWND handle) {
    Window *window = FindWindow(handle);
    Window *owner = nullptr;
    if (window == nullptr && FindControlByHandle(handle, &owner) != nullptr && owner->lone) {
        window = owner;
    }
    return window;
}

void Destroy(Window *window) {
    if (!window->alive) {
        return;
    }
    CallProcedure(window, WM_DESTROY, 0, 0);
    window->alive = false;
    window->visible = false;
}

} // namespace ui
} // namespace sim

using namespace sim;
using namespace sim::ui;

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

BOOL WINAPI ShowWindow(HWND handle, int show) {
    LogCall("ShowWindow", std::to_string(show));
    Window *window = FindWindow(handle);
    if (window == nullptr) {
        return FALSE;
    }
    if (window->hung) {
        Fault("ShowWindow on another process's hung window, which waits for its thread for ever");
        return FALSE;
    }
    bool wasVisible = window->visible;
    window->visible = show != SW_HIDE;
    window->shownWith = show;
    window->minimised = show == SW_SHOWMINIMIZED ||
                        (window->minimised && show != SW_RESTORE && show != SW_SHOWNORMAL);
    return wasVisible ? TRUE : FALSE;
}

// As ShowWindow, without waiting for the window's thread.
BOOL WINAPI ShowWindowAsync(HWND handle, int show) {
    LogCall("ShowWindowAsync", std::to_string(show));
    Window *window = FindWindow(handle);
    if (window == nullptr) {
        return FALSE;
    }
    window->minimised = show == SW_SHOWMINIMIZED ||
                        (window->minimised && show != SW_RESTORE && show != SW_SHOWNORMAL);
    return TRUE;
}

// A window of the program answers at once, another process's unless it is hung: then the call
// fails at once with SMTO_ABORTIFHUNG, or after the timeout without it.
LRESULT WINAPI SendMessageTimeoutA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT flags, UINT timeout, PDWORD_PTR result) {
    LogCall("SendMessageTimeoutA", Hex(message) + " " + Hex(flags) + " " + std::to_string(timeout));
    Window *window = FindWindow(handle);
    Window *owner = nullptr;
    Control *control = window == nullptr ? FindControlByHandle(handle, &owner) : nullptr;
    if (control != nullptr) {
        LRESULT answer = ControlMessage(owner, *control, message, wParam, lParam);
        if (result != nullptr) {
            *result = static_cast<DWORD_PTR>(answer);
        }
        return 1;
    }
    if (window == nullptr || !window->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (window->hung) {
        if ((flags & SMTO_ABORTIFHUNG) == 0) {
            AdvanceClock(timeout);
        }
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    LRESULT answer = window->elsewhere ? 0 : CallProcedure(window, message, wParam, lParam);
    if (result != nullptr) {
        *result = static_cast<DWORD_PTR>(answer);
    }
    return 1;
}

// The box another process shows over its window, or the program's own box that the window
// owns, or else the window itself.
HWND WINAPI GetLastActivePopup(HWND handle) {
    LogCall("GetLastActivePopup");
    Window *window = FindTopLevel(handle);
    if (window == nullptr) {
        return nullptr;
    }
    if (window->popup != nullptr) {
        return window->popup;
    }
    for (auto box = openBoxes.rbegin(); box != openBoxes.rend(); ++box) {
        if (box->owner == handle) {
            return box->box;
        }
    }
    return handle;
}

// A window's system menu, which a dialog has and a lone window has with WS_SYSMENU: its handle
// is the window's own, one past.
HMENU WINAPI GetSystemMenu(HWND handle, BOOL revert) {
    LogCall("GetSystemMenu", std::to_string(revert));
    Window *window = FindTopLevel(handle);
    if (window == nullptr || window->elsewhere || revert != FALSE) {
        Fault("GetSystemMenu as the simulation does not model it");
        return nullptr;
    }
    if (!window->systemMenu) {
        return nullptr;
    }
    return reinterpret_cast<HMENU>(reinterpret_cast<uintptr_t>(handle) + 1);
}

// Only the close item, by command, is modelled; answers its state before, as the real call.
BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    LogCall("EnableMenuItem", Hex(item) + " " + Hex(flags));
    Window *window = FindTopLevel(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(menu) - 1));
    if (window == nullptr || item != SC_CLOSE || (flags & ~MF_GRAYED) != MF_BYCOMMAND) {
        Fault("EnableMenuItem as the simulation does not model it");
        return -1;
    }
    BOOL previous = window->closeGreyed ? MF_GRAYED : MF_ENABLED;
    window->closeGreyed = (flags & MF_GRAYED) != 0;
    return previous;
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
    bool box = false;
    for (const OpenBox &open : openBoxes) {
        box = box || open.box == handle;
    }
    for (auto &window : windows) {
        box = box || window->popup == handle;
    }
    if (FindWindow(handle) == nullptr && !box) {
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
