// What the parts of the simulated user interface share: the windows and their controls, the
// message queue with what is still to come from outside, and the delivery that dialogs,
// controls, message boxes and the test side all go through.
#pragma once

#include "platform/sim/internal.h"

#include <deque>
#include <map>
#include <memory>
#include <set>

namespace sim {
namespace ui {

struct Control {
    ControlSpec layout;
    HWND window;
    std::string text;
    std::vector<std::string> items;
    int selection = LB_ERR;
    std::pair<int, int> editSelection{-1, -1};
    bool enabled = true;
};

struct Window {
    HWND handle;
    DLGPROC procedure;
    std::vector<Control> controls;
    bool alive = true;
    bool visible = false;
    int shownWith = -1;
    bool updated = false;
    bool bigIconSet = false;
    bool smallIconSet = false;
    HICON bigIcon = nullptr;
    int focus = 0;
    bool enabled = true;
    bool needsPaint = false;
    int paintHandOuts = 0;  // WM_PAINT handed out since the last painting
    LONG messageResult = 0; // DWL_MSGRESULT
    LONG userData = 0;      // GWL_USERDATA
    std::string className = "#32770";
    std::string caption;
    bool elsewhere = false; // another process's top-level window
    bool minimised = false;
    bool hung = false;        // another process's window whose thread answers nothing
    HWND popup = nullptr;     // another process's box over it, which GetLastActivePopup names
    bool closeGreyed = false; // SC_CLOSE in its system menu
    bool systemMenu = true;   // a dialog's template has one; a lone window's style says
    bool lone = false;        // a window of one control, made by CreateWindowExA
};

// What happens at a virtual time, from outside the program.
struct Event {
    DWORD at;
    bool uncover; // else a message sent
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A message sent from elsewhere that has arrived, to be answered.
struct ArrivedSend {
    size_t index; // in sent
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A message box open now, and its owner.
struct OpenBox {
    HWND box;
    HWND owner;
};

// Each queued message with the keys that were down when it was posted.
struct Queued {
    MSG msg;
    std::set<WPARAM> keysDown;
};

// ---- State ----
extern std::map<int, std::vector<ControlSpec>> templates;
extern std::vector<std::unique_ptr<Window>> windows;
extern uintptr_t nextWindow;
extern bool dialogCreationFails;
extern bool iconLoadFails;
extern std::vector<CaptionSet> captionsSet;
extern HWND foreground;
extern HCURSOR cursor;
extern std::deque<Queued> queue;
// The kinds (as a wait's mask names them) of what arrived since the program last looked at its
// queue: a wait ends only for those, not for what a peek has already seen and left queued. A
// message the program posts is QS_POSTMESSAGE whatever it is; input from the keyboard or the
// mouse is QS_KEY, QS_MOUSEMOVE or QS_MOUSEBUTTON.
extern DWORD arrivedKinds;
extern std::set<WPARAM> postingKeysDown; // as Post records them
extern std::set<WPARAM> keysDown; // as GetKeyState reports them, for the message being handled
extern bool quitPosted;
extern int quitCode;
extern void (*messageHook)(void *, HWND);
extern void *messageHookContext;
extern void (*idleHook)(void *, HWND);
extern void *idleHookContext;
extern std::vector<Event> events; // in the order of their times
extern std::deque<ArrivedSend> arrivedSends;
extern bool answeringSent; // InSendMessage's answer
extern std::vector<SystemLoop> systemLoops;
extern std::vector<OpenBox> openBoxes;
extern std::vector<SentMessage> sent;
extern std::vector<DWORD> paints;
extern std::vector<UINT> inputDelivered;
extern std::vector<FrameAct> frameActs;
extern HOOKPROC messageFilter;
extern std::deque<int> answers;
extern std::vector<MessageBoxCall> boxes;

// ---- Windows ----
HWND NewHandle();
Window *FindWindow(HWND handle);
// A top-level window by its handle: a dialog, another process's window, or a lone control made
// by CreateWindowExA, whose handle is the control's.
Window *FindTopLevel(HWND handle);
// WM_DESTROY to its procedure, and the window is gone.
void Destroy(Window *window);

// ---- Controls ----
Control *FindControl(HWND dialog, int id);
// The control behind a child window handle, with its dialog.
Control *FindControlByHandle(HWND handle, Window **owner);
bool IsClass(const Control &control, const char *name);
// What a control does with a message sent or dispatched to it.
LRESULT ControlMessage(Window *owner, Control &control, UINT message, WPARAM wParam, LPARAM lParam);

// ---- The queue and delivery ----
// Keeps events in the order of their times; one due at the same time as another comes after it.
void Schedule(const Event &event);
bool IsKeyDown(WPARAM key);
bool IsInputMessage(UINT message);
// A message to the window's procedure, recorded when it is input.
INT_PTR CallProcedure(Window *window, UINT message, WPARAM wParam, LPARAM lParam);
void Queue(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD kind);
// What the test side posts: keys and clicks as the keyboard and the mouse give them, and any
// other message as one posted from elsewhere.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The program serves its queue: the messages sent to it are answered first, by its procedure.
void AnswerSent();
// What the system's own loops do before they hand a message on: the thread's message filter
// may take it (a nonzero answer).
bool Filtered(MSG &msg, int code);
// A message to a dialog's procedure, and the default handling of what it leaves (answers
// FALSE): a system command, a press on the frame.
INT_PTR DialogMessage(Window *window, UINT message, WPARAM wParam, LPARAM lParam);
// What DispatchMessageA does: the message goes to its window's procedure, or to its control. A
// timer message with an address in its lParam calls that address instead, as Wine and the
// older systems do whoever posted it.
LRESULT Route(const MSG &msg);

} // namespace ui
} // namespace sim
