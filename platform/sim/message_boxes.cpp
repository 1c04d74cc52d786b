// The simulated message boxes: each answer scripted by the test, or taken from what was queued
// before the box opened, as the box's own loop takes it.
//
// Leaves out: the box's window beyond its handle (only GetLastActivePopup and
// SetForegroundWindow know it, and no time passes while it is open); its
// owner being disabled while it is open; a check that a scripted answer is one of the box's
// buttons.
#include "platform/sim/window_system.h"

namespace sim {
namespace ui {

std::deque<int> answers;
std::vector<MessageBoxCall> boxes;
std::vector<OpenBox> openBoxes;

namespace {

// A box's own loop takes what is queued before its scripted answer: Enter and Space press its
// default button, Escape closes a box that has only OK; other input is swallowed, and every
// other message is dispatched. Returns the answer, or 0 when the queue ran dry first.
int AnswerFromQueue(UINT flags) {
    AnswerSent();
    while (!queue.empty()) {
        MSG msg = queue.front().msg;
        keysDown = queue.front().keysDown;
        queue.pop_front();
        if (Filtered(msg, MSGF_DIALOGBOX)) {
            continue;
        }
        if (msg.message == WM_KEYDOWN) {
            bool onlyOk = (flags & 0x0F) == MB_OK;
            if (msg.wParam == VK_RETURN || msg.wParam == VK_SPACE ||
                (msg.wParam == VK_ESCAPE && onlyOk)) {
                return onlyOk ? IDOK : IDYES;
            }
        } else if (!IsInputMessage(msg.message)) {
            Route(msg);
        }
    }
    return 0;
}

} // namespace

} // namespace ui
} // namespace sim

using namespace sim;
using namespace sim::ui;

namespace {

int Answer(const char *text, UINT flags) {
    size_t box = boxes.size() - 1;
    if (int byKey = AnswerFromQueue(flags)) {
        boxes[box].closedByQueuedKey = true;
        return byKey;
    }
    if (!answers.empty()) {
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    if ((flags & 0x0F) == MB_OK) {
        return IDOK;
    }
    Fault(std::string("a message box that no test answers: ") + (text == nullptr ? "" : text));
    return IDNO;
}

} // namespace

// The box's window exists from the call on, so that a test acting on the call finds it.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
    HWND window = NewHandle();
    openBoxes.push_back({window, owner});
    LogCall("MessageBoxA", Quote(text) + " " + Quote(caption) + " " + Hex(flags));
    boxes.push_back({owner, text == nullptr ? "" : text, caption == nullptr ? "" : caption, flags,
                     IsEnabled(owner), false, window});
    int answer = Answer(text, flags);
    openBoxes.pop_back();
    return answer;
}
