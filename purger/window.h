// The remover's window: entry point, dialog procedure and the mapping of a list line to a title.
#pragma once

#include "platform/win32.h"

// The exit code when the window could not be created: there is nothing to wait for.
const int kNoWindowExitCode = 1;

// What a running remover holds and carries, so that one started beside it finds it (whatever
// its caption, which changes while it works) and only brings it to the front: the name of a
// mutex that the 95 family and NT 4 accept (no "Local\" prefix), and the mark in its
// dialog's user data.
const char kRunningRemoverName[] = "LuVarenoDesinstalleur";
const LONG kRemoverMark = 0x4C566431;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
INT_PTR CALLBACK RemoverDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The title whose display name the dialog's list shows on the line, or -1 (also for LB_ERR).
int FindTitle(HWND dialog, int line);
