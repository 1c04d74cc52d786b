// The Windows version line of the report.
#pragma once

#include "platform/win32.h"

// The family the description names: 0 when unrecognised or on failure.
typedef int WindowsVersionCode;
const WindowsVersionCode kVersionUnknown = 0;
const WindowsVersionCode kVersionWin32s = 1;
const WindowsVersionCode kVersionWindows95 = 2;
const WindowsVersionCode kVersionWindows98 = 3;
const WindowsVersionCode kVersionWindowsMe = 4;
const WindowsVersionCode kVersionNt351 = 5;
const WindowsVersionCode kVersionNt40 = 6;
const WindowsVersionCode kVersionWindows2000 = 7;
const WindowsVersionCode kVersionWindowsXp = 8;
const WindowsVersionCode kVersionWindowsNet = 9;

// The longest description is 189 characters: the text buffer must hold at least this much.
const int kVersionTextSize = 190;

// Describes the running Windows into text (at least kVersionTextSize bytes) and its family
// into code. False, with an empty text and code 0, when the system cannot be asked.
bool DescribeWindowsVersion(char *text, WindowsVersionCode *code);
