// An empty dialog program, the start-up benchmark's yardstick: built and started like the probe,
// shown at once with nothing to fill.
#include "common/dialog.h"

namespace {

const int kEmptyDialog = 101;
const int kEmptyIcon = 106; // none: LoadIconA answers null, as for a probe without its icon

INT_PTR CALLBACK EmptyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    default:
        return HandleDialogClosing(dialog, message, wParam) ? TRUE : FALSE;
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    HWND dialog =
        CreateDialogParamA(instance, MAKEINTRESOURCE(kEmptyDialog), nullptr, EmptyDialogProc, 0);
    if (dialog == nullptr) {
        return 0;
    }
    return ShowDialogUntilQuit(instance, dialog, kEmptyIcon, showCommand);
}
