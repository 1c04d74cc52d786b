// The programs' own entry point: they link no C runtime, so that they start on every
// 32-bit Windows, including those that ship none.
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

extern "C" void ProgramEntry() {
    STARTUPINFOA startup;
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int showCommand =
        (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    // The programs read no command line.
    char emptyCommandLine[] = "";
    ExitProcess(WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, showCommand));
}
