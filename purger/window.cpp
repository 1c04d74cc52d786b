// The remover's window: the list of titles, the confirmation, the removal and its count.
#include "purger/window.h"

#include "common/dialog.h"
#include "purger/catalogue.h"
#include "purger/engine.h"
#include "purger/paths.h"
#include "purger/resource.h"
#include "purger/result_box.h"
#include "purger/what_stayed.h"
#include "purger/window_wait.h"

namespace {

const int kNoTitle = -1;

// From the click until the result box closes, nothing the window is asked starts anything else:
// not another click, nor a command or a close that another program posts and a box's own loop
// dispatches. While the engine works, the window also takes no input, shows the wait cursor
// and shows its progress in the caption. The phase is the program's own, not kept in the
// window's data, which another program may write (SetWindowLong works on other processes'
// windows) to make the window idle again under a box.
enum Phase { kIdle, kAsking, kRemoving };
Phase phase;

const char kCaption[] = "D\xE9sinstalleur";
// The dialog class, "#32770", by its atom.
const LPCSTR kDialogClass = MAKEINTRESOURCE(32770);
const int kControls[] = {IDC_TITLES, IDC_REMOVE};
// A system command's low four bits are the system's own (the part of the frame pressed).
const WPARAM kSystemCommandMask = 0xFFF0;

LRESULT SendToList(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageA(dialog, IDC_TITLES, message, wParam, lParam);
}

void FillTitleList(HWND dialog) {
    for (int title = 0; title < kTitleCount; ++title) {
        SendToList(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Catalogue[title].displayName));
        SendToList(dialog, LB_SETCURSEL, 0, 0);
    }
}

HCURSOR ShowWaitCursor() {
    return SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

// Only the controls are disabled while the engine works, so that the window can still be moved
// and minimised; a close does nothing meanwhile, and the close box and menu item say so.
void TakeInput(HWND dialog, BOOL take) {
    for (int id : kControls) {
        EnableWindow(GetDlgItem(dialog, id), take);
    }
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE,
                   MF_BYCOMMAND | (take ? MF_ENABLED : MF_GRAYED));
}

// The system commands whose default handling runs a loop of the system's own (moving, sizing,
// a menu) until the person ends it with a key or a click: run inside the engine's wait, such a
// loop would hold the removal.
const WPARAM kLoopCommands[] = {SC_SIZE, SC_MOVE, SC_MOUSEMENU, SC_KEYMENU};

// While the engine works, such a loop starts only as the system's answer to the person's own
// press on the frame: with the left button really down, and not sent by another program.
bool RefusesSystemCommand(WPARAM command) {
    if (phase != kRemoving) {
        return false;
    }
    for (WPARAM loop : kLoopCommands) {
        if ((command & kSystemCommandMask) == loop) {
            return InSendMessage() || GetKeyState(VK_LBUTTON) >= 0;
        }
    }
    return false;
}

// Asks, removes the selected title and shows how many components went, and what stayed; the
// title is the one selected at the click.
void RemoveSelectedTitle(HWND dialog) {
    int line = static_cast<int>(SendToList(dialog, LB_GETCURSEL, 0, 0));
    int title = FindTitle(dialog, line);
    if (title == kNoTitle) {
        return;
    }
    if (MessageBoxA(dialog, "D\xE9sinstaller ?", "Question", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    // Nothing done to the window meanwhile is kept for later: input that is still queued when
    // the engine returns is dropped before the window takes input again.
    TakeInput(dialog, FALSE);
    phase = kRemoving;
    HCURSOR previous = ShowWaitCursor();
    WindowWait wait;
    ServeWhileRemoving(wait, dialog);
    WhatStayed stayed;
    int count = RemoveTitle(title, WaitServingWindow, &stayed, &wait);
    ServeWindow(wait);
    phase = kAsking;
    SetCursor(previous);
    SetWindowTextA(dialog, kCaption);
    TakeInput(dialog, TRUE);
    char text[kResultLength];
    WriteResult(text, count, stayed);
    MessageBoxA(dialog, text, "Confirmation", MB_OK | MB_ICONEXCLAMATION);
}

// While the engine works, the cursor stays the wait cursor over the window and over each of its
// controls, which ask the dialog first.
bool KeepWaitCursor(HWND dialog) {
    ShowWaitCursor();
    SetWindowLongA(dialog, DWL_MSGRESULT, TRUE);
    return true;
}

// The running copy's dialog, found by its mark among the top-level dialogs, or null.
HWND FindRunningCopy() {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, kDialogClass, nullptr)) != nullptr) {
        if (GetWindowLongA(window, GWL_USERDATA) == kRemoverMark) {
            return window;
        }
    }
    return nullptr;
}

// A copy that is just starting may not have made its window yet: look for it this many times,
// this far apart; it must answer within this time.
const int kLooksForRunningCopy = 10;
const DWORD kBetweenLooks = 100;
const UINT kAnswerWithin = 1000;

// Brings the running copy's active window (its dialog, or the box it shows) to the front,
// restoring the dialog if minimised; true when a running copy answered. Never waits on its
// thread longer than the answer may take: if the copy is hung, or there is none, this one starts.
bool BroughtRunningCopyForward() {
    for (int look = 0; look < kLooksForRunningCopy; ++look) {
        HWND window = FindRunningCopy();
        if (window != nullptr) {
            DWORD_PTR answer;
            if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerWithin,
                                    &answer) == 0) {
                return false;
            }
            if (IsIconic(window)) {
                ShowWindowAsync(window, SW_RESTORE);
            }
            SetForegroundWindow(GetLastActivePopup(window));
            return true;
        }
        Sleep(kBetweenLooks);
    }
    return false;
}

} // namespace

int FindTitle(HWND dialog, int line) {
    if (line == LB_ERR) {
        return kNoTitle;
    }
    // LB_GETTEXT writes the whole line: measure it first.
    LRESULT length = SendToList(dialog, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
    if (length == LB_ERR || length >= MAX_PATH) {
        return kNoTitle;
    }
    char text[MAX_PATH];
    if (SendToList(dialog, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text)) ==
        LB_ERR) {
        return kNoTitle;
    }
    for (int title = 0; title < kTitleCount; ++title) {
        if (SameTextFoldingAscii(text, Catalogue[title].displayName, MAX_PATH)) {
            return title;
        }
    }
    return kNoTitle;
}

INT_PTR CALLBACK RemoverDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        FillTitleList(dialog);
        return TRUE;
    case WM_COMMAND:
        // While a removal is asked for or under way, the button and Esc do nothing.
        if (phase != kIdle) {
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_REMOVE) {
            phase = kAsking;
            RemoveSelectedTitle(dialog);
            phase = kIdle;
        } else {
            HandleDialogClosing(dialog, message, wParam);
        }
        return TRUE;
    case WM_SETCURSOR:
        return phase == kRemoving && KeepWaitCursor(dialog) ? TRUE : FALSE;
    case WM_SYSCOMMAND:
        return RefusesSystemCommand(wParam) ? TRUE : FALSE;
    default:
        // While the window works, a close that another program asks for does nothing, as the
        // close box does.
        if (message == WM_CLOSE && phase != kIdle) {
            return TRUE;
        }
        return HandleDialogClosing(dialog, message, wParam) ? TRUE : FALSE;
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    // The name may be held by a running copy or by another program (even as another kind of
    // object, which makes the call fail): only a running copy that answers stops this one.
    HANDLE running = CreateMutexA(nullptr, FALSE, kRunningRemoverName);
    bool held = running == nullptr || GetLastError() == ERROR_ALREADY_EXISTS;
    int code = 0;
    if (!held || !BroughtRunningCopyForward()) {
        LoadCatalogue();
        LoadThemedControls();
        HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCE(IDD_REMOVER), nullptr,
                                         RemoverDialogProc, 0);
        code = kNoWindowExitCode;
        if (dialog != nullptr) {
            SetWindowLongA(dialog, GWL_USERDATA, kRemoverMark);
            ShowDialogUntilQuit(instance, dialog, IDI_REMOVER, showCommand);
            code = 0;
        }
    }
    if (running != nullptr) {
        CloseHandle(running);
    }
    return code;
}
