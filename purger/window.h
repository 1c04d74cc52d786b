// The remover's window: entry point, dialog procedure and the mapping of a list line to a row.
#pragma once

#include "platform/win32.h"

// The exit code when the window could not be created: there is nothing to wait for.
const int kNoWindowExitCode = 1;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
INT_PTR CALLBACK RemoverDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The catalogue row whose display name the list's line shows, or -1 (also for LB_ERR).
int FindCatalogueIndex(int line);
