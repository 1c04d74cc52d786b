// The probe's window: entry point, dialog procedure and the report it shows.
#pragma once

#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
INT_PTR CALLBACK ProbeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Fills every line of the report, once, before the window is first shown.
void FillProbeReport(HWND dialog);
