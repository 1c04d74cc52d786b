// The remover's window while the engine works: the engine's waits spent serving it.
#include "purger/window_wait.h"

namespace {

// Between two entries the window is served at most this often; during a pause all the time.
const DWORD kServeEveryMilliseconds = 50;

// What ends a pause early: every kind of message as the 95 family and NT 4 know them (later
// headers put QS_RAWINPUT in QS_ALLINPUT, and with it these systems refuse the wait) but the
// posted ones, which are all dropped anyway: a flood of them would keep the pause spinning.
const DWORD kServedKinds = 0x00FF & ~QS_POSTMESSAGE;

// A serve takes at most this many messages of each range; the rest waits for the next serve.
const int kServedAtOnce = 16;

// The ranges a serve takes in turn: paint, which comes out only when nothing else is queued,
// then input and commands, which a flood of other messages would keep back, then the rest.
const struct {
    UINT first;
    UINT last;
} kServedRanges[] = {{WM_PAINT, WM_PAINT}, {WM_NCMOUSEMOVE, WM_MOUSELAST}, {0, 0}};

const DWORD kCaptionEveryMilliseconds = 250;

// Paint for any of the thread's windows, and the left button on the dialog's frame: pressing it
// starts the system's move loop or its minimise box, which hold the engine until the button is
// released, so a press counts only when the button really is down, as it is for the mouse's own.
bool IsServed(const WindowWait &wait, const MSG &message) {
    if (message.message == WM_PAINT) {
        return true;
    }
    return message.hwnd == wait.dialog && message.message >= WM_NCMOUSEMOVE &&
           message.message <= WM_NCLBUTTONUP &&
           (message.message != WM_NCLBUTTONDOWN || GetKeyState(VK_LBUTTON) < 0);
}

void ShowCount(WindowWait &wait, int removed) {
    DWORD now = GetTickCount();
    if (removed == wait.countShown || now - wait.captionShown < kCaptionEveryMilliseconds) {
        return;
    }
    char caption[64];
    // The figure first, which a taskbar button cut short still shows, in the result's words.
    wsprintfA(caption, "%d composant(s) d\xE9sinstall\xE9(s) \x96 D\xE9sinstalleur", removed);
    SetWindowTextA(wait.dialog, caption);
    wait.countShown = removed;
    wait.captionShown = now;
}

} // namespace

void ServeWhileRemoving(WindowWait &wait, HWND dialog) {
    wait.dialog = dialog;
    wait.countShown = -1;
    wait.captionShown = GetTickCount() - kCaptionEveryMilliseconds;
    wait.lastServed = GetTickCount();
    ShowCount(wait, 0);
}

// Sent messages are answered inside PeekMessageA, before it returns what was posted.
void ServeWindow(WindowWait &wait) {
    MSG message;
    for (const auto &range : kServedRanges) {
        for (int i = 0; i < kServedAtOnce &&
                        PeekMessageA(&message, nullptr, range.first, range.last, PM_REMOVE);
             ++i) {
            if (IsServed(wait, message)) {
                DispatchMessageA(&message);
            }
        }
    }
    wait.lastServed = GetTickCount();
}

void WaitServingWindow(void *context, DWORD milliseconds, int removed) {
    WindowWait &wait = *static_cast<WindowWait *>(context);
    ShowCount(wait, removed);
    DWORD start = GetTickCount();
    if (milliseconds == 0) {
        if (start - wait.lastServed >= kServeEveryMilliseconds) {
            ServeWindow(wait);
        }
        return;
    }
    // Each wait ends when a message arrives; the pause goes on for what is left of it.
    DWORD waited = 0;
    while (waited < milliseconds) {
        ServeWindow(wait);
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - waited, kServedKinds) ==
            WAIT_TIMEOUT) {
            return;
        }
        waited = GetTickCount() - start;
    }
}
