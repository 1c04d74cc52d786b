// The life of both programs' one modeless dialog, once created.
#include "common/dialog.h"

namespace {

// Not in the system's headers: the timer message of the system's own timers (the caret's).
const UINT kSystemTimer = 0x0118;

// The thread's only message filter, which the loop below also asks: it takes a queued WM_TIMER
// or WM_SYSTIMER that names a procedure in its lParam, which dispatching would call, and lets
// the rest go on (nothing else hooks this thread, so there is no chain to pass on to). Neither
// program has timers: whoever posted it is ignored.
LRESULT CALLBACK DropTimerCalls(int code, WPARAM, LPARAM lParam) {
    const MSG &message = *reinterpret_cast<const MSG *>(lParam);
    return code >= 0 && (message.message == WM_TIMER || message.message == kSystemTimer) &&
           message.lParam != 0;
}

} // namespace

void LoadThemedControls() {
    const DWORD kWindows95Family = 0x80000000; // GetVersion's high bit
    // GetVersion's low byte is the major version, the next one the minor: 5.1 is XP, 5.2
    // Server 2003 (and XP's 64-bit edition).
    const DWORD kXpMajor = 5;
    const DWORD kXpMinor = 1;
    DWORD version = GetVersion();
    if ((version & kWindows95Family) == 0 && (version & 0xFF) == kXpMajor &&
        ((version >> 8) & 0xFF) >= kXpMinor) {
        LoadLibraryA("comctl32.dll");
    }
}

int ShowDialogUntilQuit(HINSTANCE instance, HWND dialog, int iconId, int showCommand,
                        MessageFilter filter) {
    HICON icon = LoadIconA(instance, MAKEINTRESOURCE(iconId));
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    // It lives as long as the thread, which ends with the program.
    SetWindowsHookExA(WH_MSGFILTER, DropTimerCalls, nullptr, GetCurrentThreadId());
    ShowWindow(dialog, showCommand);
    UpdateWindow(dialog);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        if (DropTimerCalls(MSGF_DIALOGBOX, 0, reinterpret_cast<LPARAM>(&message)) ||
            (filter != nullptr && filter(dialog, message))) {
            continue;
        }
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

bool HandleDialogClosing(HWND dialog, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL) {
            return false;
        }
        [[fallthrough]];
    case WM_CLOSE:
        DestroyWindow(dialog);
        return true;
    case WM_DESTROY:
        PostQuitMessage(0);
        return true;
    default:
        return false;
    }
}
