// An empty dialog program, the start-up benchmark's yardstick: built and started like the probe,
// shown at once with nothing to fill.
#include "platform/win32.h"

namespace {

const int kEmptyDialog = 101;

INT_PTR CALLBACK EmptyDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    HWND dialog =
        CreateDialogParamA(instance, MAKEINTRESOURCE(kEmptyDialog), nullptr, EmptyDialogProc, 0);
    if (dialog == nullptr) {
        return 0;
    }
    ShowWindow(dialog, showCommand);
    UpdateWindow(dialog);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
