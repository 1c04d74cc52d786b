// Under Wine, the desktop's other programs: a shell is this test program started again, which
// makes a window of its own the shell window and keeps it until told to end; a running image is
// a copy of this program mapped as an image.
#include "desktop_side.h"

#include <cstring>
#include <map>

namespace {

const char kShellSwitch[] = "--conformance-shell|";

// When this program is started as the shell: its window becomes the shell window, it says so,
// serves its messages until told to end, and exits.
struct ShellProcess {
    ShellProcess() {
        const char *found = std::strstr(GetCommandLineA(), kShellSwitch);
        if (found == nullptr) {
            return;
        }
        // The two events, inherited: "ready" to set, "quit" to wait for.
        char *rest = nullptr;
        HANDLE ready = reinterpret_cast<HANDLE>(
            static_cast<uintptr_t>(std::strtoul(found + sizeof kShellSwitch - 1, &rest, 10)));
        HANDLE quit =
            reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoul(rest + 1, nullptr, 10)));
        HWND window = CreateWindowExA(0, "STATIC", "conformance shell", WS_POPUP, 0, 0, 10, 10,
                                      nullptr, nullptr, nullptr, nullptr);
        // Not in the toolchain's headers; Wine's user32 has it.
        using SetShellWindowFunction = BOOL(WINAPI *)(HWND);
        auto setShell = reinterpret_cast<SetShellWindowFunction>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleA("user32"), "SetShellWindow")));
        // The exit code says which step failed.
        if (ready == nullptr || quit == nullptr) {
            ExitProcess(2);
        }
        if (window == nullptr || setShell == nullptr) {
            ExitProcess(3);
        }
        if (!setShell(window)) {
            ExitProcess(4);
        }
        SetEvent(ready);
        while (WaitForSingleObject(quit, 20) == WAIT_TIMEOUT) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageA(&message);
            }
        }
        DestroyWindow(window);
        ExitProcess(0);
    }
} shell_process;

std::map<std::string, HMODULE> images;

} // namespace

ShellElsewhere::ShellElsewhere() {
    // Unnamed events that the shell inherits: after other cases have run, Wine fails to make a
    // named one (ERROR_PATH_NOT_FOUND).
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE ready = CreateEventA(&inherited, TRUE, FALSE, nullptr);
    quit_ = CreateEventA(&inherited, TRUE, FALSE, nullptr);
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string command = std::string("\"") + program + "\" " + kShellSwitch +
                          std::to_string(reinterpret_cast<uintptr_t>(ready)) + "|" +
                          std::to_string(reinterpret_cast<uintptr_t>(quit_));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "cannot start the shell: " << GetLastError();
        CloseHandle(ready);
        return;
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    HANDLE either[] = {ready, process_};
    started_ = WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0;
    if (!started_) {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        ADD_FAILURE() << "the shell did not make its window the shell window: code " << code
                      << " (2: no events, 3: no window, 4: SetShellWindow failed)";
    }
    CloseHandle(ready);
}

ShellElsewhere::~ShellElsewhere() {
    if (process_ != nullptr) {
        SetEvent(quit_);
        if (WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the shell did not end";
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
    }
    CloseHandle(quit_);
}

void StartRunningImage(const std::string &path) {
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    ASSERT_TRUE(CopyFileA(program, path.c_str(), FALSE)) << GetLastError();
    HMODULE image = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(image, nullptr) << GetLastError();
    images[path] = image;
}

void EndRunningImage(const std::string &path) {
    auto found = images.find(path);
    if (found != images.end()) {
        FreeLibrary(found->second);
        images.erase(found);
    }
}
