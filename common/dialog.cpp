// The life of both programs' one modeless dialog, once created.
#include "common/dialog.h"

int ShowDialogUntilQuit(HINSTANCE instance, HWND dialog, int iconId, int showCommand,
                        MessageFilter filter) {
    HICON icon = LoadIconA(instance, MAKEINTRESOURCE(iconId));
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ShowWindow(dialog, showCommand);
    UpdateWindow(dialog);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        if (filter != nullptr && filter(dialog, message)) {
            continue;
        }
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

bool HandleDialogClosing(HWND dialog, UINT message) {
    switch (message) {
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
