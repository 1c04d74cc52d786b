// The remover's window: the list of titles, the confirmation, the removal and its count.
#include "purger/window.h"

#include "common/dialog.h"
#include "purger/catalogue.h"
#include "purger/engine.h"
#include "purger/resource.h"

namespace {

// Written only by WinMain, once the dialog exists.
HWND removerDialog;

const int kNoRow = -1;

LRESULT SendToList(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageA(dialog, IDC_PRODUCTS, message, wParam, lParam);
}

void FillProductList(HWND dialog) {
    for (int i = 0; i < kProductCount; ++i) {
        SendToList(dialog, LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(ProductCatalogue[i].displayName));
        SendToList(dialog, LB_SETCURSEL, 0, 0);
    }
}

// Asks, removes the selected title and shows how many components went.
void RemoveSelectedProduct(HWND dialog) {
    int line = static_cast<int>(SendToList(dialog, LB_GETCURSEL, 0, 0));
    int row = FindCatalogueIndex(line);
    if (row == kNoRow) {
        return;
    }
    if (MessageBoxA(dialog, "D\xE9sinstaller ?", "Question", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    int count = UninstallProduct(row);
    char text[MAX_PATH];
    wsprintfA(text, "%d composant(s) d\xE9sinstall\xE9(s).", count);
    MessageBoxA(dialog, text, "Confirmation", MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

int FindCatalogueIndex(int line) {
    if (line == LB_ERR) {
        return kNoRow;
    }
    // LB_GETTEXT writes the whole line: measure it first.
    LRESULT length = SendToList(removerDialog, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
    if (length == LB_ERR || length >= MAX_PATH) {
        return kNoRow;
    }
    char text[MAX_PATH];
    if (SendToList(removerDialog, LB_GETTEXT, static_cast<WPARAM>(line),
                   reinterpret_cast<LPARAM>(text)) == LB_ERR) {
        return kNoRow;
    }
    for (int i = 0; i < kProductCount; ++i) {
        if (SameTextFoldingAscii(text, ProductCatalogue[i].displayName, MAX_PATH)) {
            return i;
        }
    }
    return kNoRow;
}

INT_PTR CALLBACK RemoverDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        FillProductList(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_REMOVE) {
            RemoveSelectedProduct(dialog);
        }
        return TRUE;
    default:
        return HandleDialogClosing(dialog, message) ? TRUE : FALSE;
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    LoadProductCatalogue();
    removerDialog =
        CreateDialogParamA(instance, MAKEINTRESOURCE(IDD_REMOVER), nullptr, RemoverDialogProc, 0);
    if (removerDialog == nullptr) {
        return kNoWindowExitCode;
    }
    ShowDialogUntilQuit(instance, removerDialog, IDI_REMOVER, showCommand);
    return 0;
}
