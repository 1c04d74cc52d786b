// The remover's window: the list of titles, the confirmation, the removal and its count.
#include "purger/window.h"

#include "common/dialog.h"
#include "purger/catalogue.h"
#include "purger/engine.h"
#include "purger/paths.h"
#include "purger/resource.h"
#include "purger/what_stayed.h"
#include "purger/window_wait.h"

namespace {

// Written only by WinMain, once the dialog exists.
HWND removerDialog;

const int kNoRow = -1;

// While the engine works, the window takes no input and shows the wait cursor.
bool removing;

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

HCURSOR ShowWaitCursor() {
    return SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

// Asks, removes the selected title and shows how many components went, and what stayed.
void RemoveSelectedProduct(HWND dialog) {
    int line = static_cast<int>(SendToList(dialog, LB_GETCURSEL, 0, 0));
    int row = FindCatalogueIndex(line);
    if (row == kNoRow) {
        return;
    }
    if (MessageBoxA(dialog, "D\xE9sinstaller ?", "Question", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    // Nothing done to the window meanwhile is kept for later: input that is still queued when
    // the engine returns is dropped before the window takes input again.
    EnableWindow(dialog, FALSE);
    removing = true;
    HCURSOR previous = ShowWaitCursor();
    WhatStayed stayed;
    int count = UninstallProduct(row, WaitServingWindow, &stayed);
    ServeWindow();
    removing = false;
    SetCursor(previous);
    EnableWindow(dialog, TRUE);
    char text[kResultLength];
    WriteResult(text, count, stayed);
    MessageBoxA(dialog, text, "Confirmation", MB_OK | MB_ICONEXCLAMATION);
}

// Over the window, and over each of its controls, which ask it first, the cursor stays the
// wait cursor while the engine works.
bool KeepWaitCursor(HWND dialog) {
    ShowWaitCursor();
    SetWindowLongA(dialog, DWL_MSGRESULT, TRUE);
    return true;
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
        // The button of a window that works already does nothing.
        if (LOWORD(wParam) == IDC_REMOVE && !removing) {
            RemoveSelectedProduct(dialog);
        }
        return TRUE;
    case WM_SETCURSOR:
        return removing && KeepWaitCursor(dialog) ? TRUE : FALSE;
    default:
        // A close asked from elsewhere while the engine works does nothing, as the close box.
        if (removing && message == WM_CLOSE) {
            return TRUE;
        }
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
