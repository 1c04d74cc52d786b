// The remover's window while the engine works: the engine's waits spent serving it.
#include "purger/window_wait.h"

namespace {

// Between two entries the window is served at most this often; during a pause all the time.
const DWORD kServeEveryMilliseconds = 50;
DWORD lastServed;

// Every kind of message as the 95 family and NT 4 know them: later headers put QS_RAWINPUT in
// QS_ALLINPUT, and with it these systems refuse the wait.
const DWORD kAnyMessage = 0x00FF;

// Keyboard and mouse input, over the client area and the frame.
bool IsInput(UINT message) {
    return (message >= 0x0100 && message <= 0x0109) || // WM_KEYDOWN to WM_UNICHAR
           (message >= 0x0200 && message <= 0x020E) || // WM_MOUSEMOVE to WM_MOUSEHWHEEL
           (message >= 0x00A0 && message <= 0x00AD);   // WM_NCMOUSEMOVE to WM_NCXBUTTONDBLCLK
}

} // namespace

// Sent messages are answered inside PeekMessageA, before it returns what was posted.
void ServeWindow() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsInput(message.message)) {
            DispatchMessageA(&message);
        }
    }
    lastServed = GetTickCount();
}

void WaitServingWindow(DWORD milliseconds) {
    DWORD start = GetTickCount();
    if (milliseconds == 0) {
        if (start - lastServed >= kServeEveryMilliseconds) {
            ServeWindow();
        }
        return;
    }
    // Each wait ends when a message arrives; the pause goes on for what is left of it.
    DWORD waited = 0;
    while (waited < milliseconds) {
        ServeWindow();
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - waited, kAnyMessage) ==
            WAIT_TIMEOUT) {
            return;
        }
        waited = GetTickCount() - start;
    }
}
