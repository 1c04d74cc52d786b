// The simulated controls: edit controls with their selection and copy keys, list boxes that
// sort, buttons that notify their dialog, each control's enabled state, and a lone control in a
// window of its own.
//
// Leaves out: messages of other kinds, which answer 0 (no LB_DELETESTRING, BM_GETCHECK,
// EM_LIMITTEXT...); typing into an edit control (no WM_CHAR) and any limit on its text (the 95
// family's holds about 64 KB); list boxes with more than one selection, or a limit on their lines
// (the 95 family's stop at 32,767); the disabled state keeping clicks away: a disabled button
// still notifies its dialog.
#include "platform/sim/window_system.h"
#include "platform/sim/names.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace ui {
namespace {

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

} // namespace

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

} // namespace ui
} // namespace sim

using namespace sim;
using namespace sim::ui;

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

HWND WINAPI CreateWindowExA(DWORD, LPCSTR className, LPCSTR text, DWORD style, int, int, int, int,
                            HWND, HMENU, HINSTANCE, LPVOID) {
    LogCall("CreateWindowExA", Quote(className));
    // A lone control in a window of its own, reachable through SendMessageA.
    auto window = std::make_unique<Window>();
    window->handle = NewHandle();
    window->procedure = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
    window->className = className == nullptr ? "" : className;
    window->lone = true;
    window->systemMenu = (style & WS_SYSMENU) != 0;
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

BOOL WINAPI IsChild(HWND parent, HWND child) {
    Window *owner = nullptr;
    Control *control = FindControlByHandle(child, &owner);
    return control != nullptr && owner->handle == parent ? TRUE : FALSE;
}
