// The simulated Windows, test side: set a machine up, run program code against the Win32
// functions that platform/sim/ defines, and look at what it did.
#pragma once

#include "platform/win32.h"

#include <string>
#include <vector>

namespace sim {

// ---- The whole machine ----

// A fresh machine: empty registry and disk, default version, no windows, clock at zero.
void Reset();

// Something the program did that real Windows would punish or that breaks a rule of the
// simulation (a wild free, a handle closed twice, an unscripted message box). Tests expect none.
void Fault(const std::string &what);
const std::vector<std::string> &Faults();

// Which system the simulation answers as where Wine and Windows differ (the table at the top
// of files.cpp): Wine at Reset, so that the cases pinned against Wine hold; a test that wants
// Windows' answers chooses them right after Reset, before it plants anything.
enum class Platform { kWine, kWindows };
void SetPlatform(Platform platform);
Platform CurrentPlatform();
const char *PlatformName(Platform platform);

// The log of Win32 calls made since Reset, one entry a call: the function's name, its arguments
// as text for reading, and as fields.
struct Call {
    std::string name;
    std::string args = {};
    std::string path = {};   // the path, pattern or key the call names (a key as "HKLM\\...")
    std::string second = {}; // a second one: a move's target, a value's name, an index
    std::vector<DWORD> numbers = {}; // its other arguments in order (access, share, ...)
};
const std::vector<Call> &Calls();
int CountCalls(const std::string &name);
// The names of the calls, in order, keeping only those in the given set.
std::vector<std::string> CallSequence(const std::vector<std::string> &names);
// The paths (or keys) that the calls of this function named, in order.
std::vector<std::string> PathsGivenTo(const std::string &name);
void ClearCalls();

// How each simulated call begins. LogCall only logs it; EnterCall logs it and answers the error
// that FailCall scripted for it, or 0 to go on.
void LogCall(const std::string &name, const std::string &args = std::string());
DWORD EnterCall(const Call &call);
// Every later call of the named function on that path or key (compared without case) fails with
// the error, and does nothing else; with `second`, only those whose second field matches too.
// Only the calls FailableCalls names answer such an error: FailCall on any other is a fault, as
// the failure would never happen.
void FailCall(const std::string &name, const std::string &path, DWORD error,
              const std::string &second = std::string());
const std::vector<std::string> &FailableCalls();

// ---- Heap ----
int LiveHeapBlocks();
int HeapAllocations();
int HeapFrees();

// ---- Version ----
// The record GetVersionExA reports. With extendedKnown false the system knows only the
// plain record and fails a query of size 156.
void SetVersion(const OSVERSIONINFOEXA &record, bool extendedKnown);
// Both queries fail.
void FailVersionQueries();

// ---- Registry ----
// Keys are paths below a hive ("SOFTWARE\\Microsoft"), compared without case.
void CreateRegKey(HKEY hive, const std::string &key);
// A REG_SZ value whose data is the text and its terminator.
void SetRegString(HKEY hive, const std::string &key, const std::string &value,
                  const std::string &text);
// A value with exactly these data bytes.
void SetRegValue(HKEY hive, const std::string &key, const std::string &value, DWORD type,
                 const std::string &data);
bool RegKeyExists(HKEY hive, const std::string &key);
// A value's data bytes; empty when the key or the value is missing.
std::string RegValueData(HKEY hive, const std::string &key, const std::string &value);
// The subkey names in enumeration order.
std::vector<std::string> RegSubkeys(HKEY hive, const std::string &key);
// Every key below the hive, as full paths, in enumeration order.
std::vector<std::string> RegTree(HKEY hive);
// A key as the call log and FailCall name it: "HKLM\\", "HKCU\\" or "HKU\\" and its path. A
// value's name (RegQueryValueExA, RegQueryValueExW) or an index (RegEnumKeyExA) is the call's
// second field.
std::string KeyName(HKEY hive, const std::string &key);
// Subkeys enumerate sorted without case, as Windows keeps them; tests that need another
// order can ask for creation order.
void EnumerateRegKeysInCreationOrder(bool on);
int OpenRegKeys();
// A link key: opening it, or a path through it, leads to the target key; opened with
// REG_OPTION_OPEN_LINK it is itself, with its REG_LINK value "SymbolicLinkValue". Made where a
// key is, it takes that key's place as another program would: that key is deleted with all it
// holds (a handle open on it then sees it deleted, and deletes nothing) and the link is new.
void MakeRegLink(HKEY hive, const std::string &key, HKEY targetHive, const std::string &targetKey);

// A text value stored as Windows stores every text, in UTF-16: RegQueryValueExW gives it
// exactly, RegQueryValueExA renders it through the code page (best-fit look-alikes, "?" for the
// rest), as for file names. Values set with SetRegString read back widened through the code page.
void SetRegStringW(HKEY hive, const std::string &key, const std::string &value,
                   const std::u16string &text, DWORD type = REG_SZ);

// ---- Accounts ----
// Accounts are named by their identifiers as text ("S-1-5-21-..."). At Reset the program runs as
// kUserAccount (Wine's "S-1-5-21-0-0-0-1000"): HKEY_CURRENT_USER is that account's hive, which
// HKEY_USERS also holds under its name (beside ".DEFAULT"), and the desktop's shell runs as the
// same account. The account's profile folder is in ProfileList as Wine writes it: the value
// ProfileImagePath of kProfileListKey\<account>, REG_SZ "C:\\users\\user"; other accounts' are
// what a test plants there (Windows writes REG_EXPAND_SZ).
extern const char kUserAccount[];
extern const char kProfileListKey[]; // below HKEY_LOCAL_MACHINE
// The account the program's own token names from now on. Its hive (made empty the first time)
// becomes HKEY_CURRENT_USER, and HKEY_USERS holds it under its name; the hive it had before stays
// loaded there.
void RunProgramAs(const std::string &account);
// Another account's hive, loaded under HKEY_USERS\<account> (empty the first time); the
// registry set-up above reaches it as hive HKEY_USERS, key "<account>\..." (planting below
// HKEY_USERS outside a loaded hive is a fault). An account not loaded is not there:
// RegOpenKeyExA(HKEY_USERS, "<account>") fails with ERROR_FILE_NOT_FOUND.
void LoadUserHive(const std::string &account);
// The desktop's shell (GetShellWindow's window, of a process other than the program's) and how
// far the program may look into it: none at all (GetShellWindow gives null), its process
// refused to OpenProcess (ERROR_ACCESS_DENIED), its token refused to OpenProcessToken
// (ERROR_ACCESS_DENIED), or open, its token naming the account. (Wine's own desktop sets no
// shell window at all: GetShellWindow gives null there unless a program makes one.) Before Vista
// OpenProcess refuses PROCESS_QUERY_LIMITED_INFORMATION, which those systems do not know.
enum class ShellAccess { kNoShell, kProcessRefused, kTokenRefused, kOpen };
void SetShell(const std::string &account, ShellAccess access = ShellAccess::kOpen);
// The program's environment, which ExpandEnvironmentStringsW expands (names without case). At
// Reset: SystemDrive "C:", SystemRoot "C:\\Windows", ProgramData and ALLUSERSPROFILE
// "C:\\ProgramData", USERPROFILE "C:\\users\\user", PUBLIC "C:\\users\\Public"; RunProgramAs
// changes none of it.
void SetEnvironment(const std::string &name, const std::u16string &value);

// ---- Names ----
// Windows-1252 text as Unicode, and Unicode as the ANSI calls render it (best-fit look-alikes,
// "?" for the rest).
std::u16string Widen(const std::string &ansi);
std::string Narrow(const std::u16string &wide);

// ---- Files ----
// Paths are absolute Windows paths ("C:\\Program Files\\x"), compared without case, and taken
// literally: split at backslashes, nothing rewritten. A std::string path is Windows-1252 text;
// a std::u16string one carries the entries' real Unicode names, which the ANSI calls render
// through the code page and its best-fit look-alikes. Every entry whose name is not a short
// name itself gets one that reaches it.
void MakeDir(const std::string &path); // with its missing parents
void MakeDir(const std::u16string &path);
void MakeFile(const std::string &path, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE,
              const std::string &content = std::string());
void MakeFile(const std::u16string &path, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE,
              const std::string &content = std::string());
// A link (a junction to a folder, a symbolic link to a file): its attributes carry
// FILE_ATTRIBUTE_REPARSE_POINT; listing through it shows the target's entries, and asking its
// attributes with a trailing backslash answers for the target.
void MakeLink(const std::string &path, const std::string &target);
void MakeLink(const std::u16string &path, const std::u16string &target);
// A link to a file as Wine shows a Unix symbolic link: a plain file with its target's
// attributes, size and times, which DeleteFileA deletes, leaving the link dangling. Windows
// shows it as the link it is.
void MakeFileLinkSeenAsFile(const std::u16string &path, const std::u16string &target);
// Another name of an existing file, in a folder made as needed: all its names share one set of
// attributes, one content and one count of names.
void MakeHardLink(const std::string &path, const std::string &existing);
void MakeHardLink(const std::u16string &path, const std::u16string &existing);
// The entry becomes a reparse point that is no link (a placeholder of a synced folder, a
// deduplicated file): FILE_ATTRIBUTE_REPARSE_POINT among its attributes, everything else as it
// was. Windows lists the tag in dwReserved0; Wine never writes that field.
void SetReparseTag(const std::string &path, DWORD tag);
void SetReparseTag(const std::u16string &path, DWORD tag);
void SetAttributes(const std::string &path, DWORD attributes);
void SetAttributes(const std::u16string &path, DWORD attributes);
// The entry refuses deletion (in use), whatever its attributes.
void RefuseDeletion(const std::string &path);
void RefuseDeletion(const std::u16string &path);
// The entry denies access: GetFileAttributesA on it fails, and so do searching inside it,
// opening it and deleting it; a search of its folder still lists it with its attributes.
void MakeAttributesUnreadable(const std::string &path);
void MakeAttributesUnreadable(const std::u16string &path);
// Another process holds the entry open, sharing everything, for the rest of the test:
// DeleteFileA and RemoveDirectoryA report it removed and it stays (Wine: as it was; Windows:
// pending deletion), or, with POSIX-style deletion, it goes at once.
void ReportRemovalWithoutRemoving(const std::string &path);
void ReportRemovalWithoutRemoving(const std::u16string &path);
// The file (with every name it has) is the image of a running program: deleting it fails with
// ERROR_ACCESS_DENIED whatever its attributes, under Wine as under Windows; opening it with write
// access fails with ERROR_SHARING_VIOLATION; it can still be read, opened for deletion, renamed
// and have its attributes set. EndRunningImage: the program has ended.
void MakeRunningImage(const std::string &path);
void MakeRunningImage(const std::u16string &path);
void EndRunningImage(const std::u16string &path);
bool Exists(const std::string &path);
bool Exists(const std::u16string &path);
DWORD Attributes(const std::string &path); // INVALID_FILE_ATTRIBUTES when missing
DWORD Attributes(const std::u16string &path);
std::u16string ShortName(const std::u16string &path);  // empty when the name is one itself
std::u16string LinkTarget(const std::u16string &path); // empty for a plain entry
bool DeletionPending(const std::u16string &path);
// Windows' volumes: whether a drive makes short names for new entries (on at Reset), and
// whether removals are POSIX-style, taking the name away at once even while handles are open.
void SetShortNameCreation(char16_t drive, bool on);
void UsePosixDeletion(bool on);
// Every entry at and below the path, as full paths with folders ending in "\\", sorted; links
// are not followed. Tree renders the names as the ANSI calls do.
std::vector<std::string> Tree(const std::string &root);
std::vector<std::u16string> TreeW(const std::u16string &root);
std::vector<std::u16string> AllEntries(); // every drive's
// Every entry of every drive but the roots, in one pass: its path (no trailing backslash), its
// own attributes, its link target, and whether its deletion is pending.
struct EntryState {
    std::u16string path;
    DWORD attributes;
    std::u16string linkTarget;
    bool pending;
};
std::vector<EntryState> AllEntryStates();
// What only the machine's owner can do, past every handle and attribute: rename an entry,
// remove one (a link, not its target), make one immutable (its removal, and that of the entries
// in it, cannot happen: Wine reports it done for such Unix entries, Windows refuses it).
void RenameEntry(const std::u16string &from, const std::u16string &to);
void RemoveEntry(const std::u16string &path);
void MakeImmutable(const std::u16string &path);

// Before the nth call (counted from now) of the named Win32 function, another process renames
// the folder away (to its name plus ".old") and puts a link to the target in its place; it
// cannot when a handle open on the folder does not share deletion.
void ScheduleSwap(const std::string &call, int nth, const std::u16string &folder,
                  const std::u16string &target);
int SwapsDone();
int SwapsRefused();
// Where relative paths lead.
void SetCurrentDirectory(const std::string &path);
// Entries list sorted without case, as on NTFS; tests can ask for creation order instead.
void ListFilesInCreationOrder(bool on);
int OpenFindHandles();
int OpenFileHandles(); // named mutexes, processes and tokens among them
// Another process holds a named object: a mutex (CreateMutexA then opens it, answering
// ERROR_ALREADY_EXISTS), or another kind of object (CreateMutexA fails, ERROR_INVALID_HANDLE).
void HoldNameElsewhere(const std::string &name, bool asMutex);

// ---- Time ----
// Virtual milliseconds since Reset; Sleep advances it at once.
DWORD Now();
// The pauses Sleep was asked for, in order.
const std::vector<DWORD> &Sleeps();

// ---- Windows and dialogs ----
struct ControlSpec {
    int id;
    std::string className; // "EDIT", "BUTTON", "STATIC", "LISTBOX"
    DWORD style;
    std::string text;
};
// What CreateDialogParamA makes of a template: its controls, in z-order.
void DefineDialog(int templateId, const std::vector<ControlSpec> &controls);
void FailDialogCreation(bool on);
void FailIconLoad(bool on);

// The dialog most recently created, or null.
HWND LastDialog();
bool WindowExists(HWND window);
bool IsVisible(HWND window);
int ShownWith(HWND window); // the show command, or -1 if never shown
bool WasUpdated(HWND window);
bool IsMinimised(HWND window);
HICON BigIcon(HWND window);
bool BigIconSet(HWND window);
bool SmallIconSet(HWND window);
HICON IconHandle(int resourceId); // the handle LoadIconA gives for a resource
std::string ControlText(HWND dialog, int id);
// The last selection EM_SETSEL set on an edit control: start, end; -1, -1 if never.
std::pair<int, int> EditSelection(HWND dialog, int id);
std::vector<std::string> ListItems(HWND dialog, int id);
int ListSelection(HWND dialog, int id);
int FocusedControl(HWND dialog); // the id of the control with the focus, or 0
// EnableWindow's state, a dialog's or a control's (WS_DISABLED at creation). A disabled dialog
// still finds queued in its queue what was typed or clicked before or while it was disabled; keys
// go on reaching its focused control.
bool IsEnabled(HWND window);

// The dialog's caption as SetWindowTextA set it last (empty before), and every caption set, in
// order, with its virtual time.
std::string Caption(HWND window);
struct CaptionSet {
    DWORD at;
    HWND window;
    std::string text;
};
const std::vector<CaptionSet> &CaptionsSet();

// Another process's top-level window of the class with this user data (GWL_USERDATA), visible,
// minimised or not; FindWindowExA finds it before the program's own.
HWND MakeWindowElsewhere(const std::string &className, LONG userData, bool minimised);
HWND ForegroundWindow(); // the last SetForegroundWindow's, or null
// Another process's window stops answering: SendMessageTimeoutA to it times out (at once with
// SMTO_ABORTIFHUNG), and ShowWindow on it, which would wait for ever, is a fault.
void HangElsewhere(HWND window);
// Another process shows a box over its window: GetLastActivePopup names the box.
HWND OpenBoxElsewhere(HWND owner);

// The state of an item of a dialog's system menu (SC_CLOSE...) as EnableMenuItem left it:
// MF_ENABLED or MF_GRAYED; the close box greyed with SC_CLOSE does nothing when pressed.
UINT SystemMenuItemState(HWND window, UINT item);

// The cursor the screen shows (LoadCursorA's handles for system cursors), and the mouse moved
// over a control of the dialog (0: over the dialog itself): the system sends WM_SETCURSOR,
// which a control passes to its dialog first; unless the dialog's procedure answers it (TRUE,
// and for a control also TRUE as DWL_MSGRESULT), the default handling shows the arrow.
HCURSOR CurrentCursor();
HCURSOR CursorHandle(int resourceId);
void HoverOver(HWND dialog, int id);

// ---- Input and the message queue ----
// The message queue that GetMessageA serves. When it runs dry without a quit message, the
// program would wait for ever: the simulation records a fault and ends the loop with
// WM_QUIT and code kQueueRanDry.
const int kQueueRanDry = 0x0BAD;
void PostKey(HWND window, WPARAM key); // WM_KEYDOWN then WM_KEYUP
// Keys pressed together as a person does: WM_KEYDOWN for each held key in order, then for the
// key, then WM_KEYUP in reverse. While each message is handled, GetKeyState reports the keys
// down at the time it was posted.
void PostKeyChord(HWND window, const std::vector<WPARAM> &held, WPARAM key);
void PostClose(HWND window);
void PostCommand(HWND window, int id);
// A click on a control, as the mouse gives it: WM_LBUTTONDOWN and WM_LBUTTONUP to it; a push
// button then notifies the dialog.
void PostClick(HWND dialog, int id);
// The person presses the left button on the dialog's frame (HTCAPTION, HTSYSMENU, HTMINBUTTON,
// HTCLOSE) and lets it go, unless told to hold it: WM_NCLBUTTONDOWN with the button down, then
// WM_NCLBUTTONUP. Delivered to the dialog and left to its default handling, the press on the
// caption sends it SC_MOVE, whose default handling starts the system's move loop, the one on
// the icon SC_MOUSEMENU (the menu's loop), the one on the minimise box SC_MINIMIZE (recorded
// with the caption's as acts on the frame) and the one on the close box SC_CLOSE, unless the
// system menu's close item is greyed.
void PressOnFrame(HWND dialog, int hitTest, bool letGo = true);
struct FrameAct {
    DWORD at;
    HWND window;
    int hitTest;
};
const std::vector<FrameAct> &FrameActs();
// A loop of the system's own (moving, sizing, a menu) that the default handling of a system
// command started: by a press on the frame with the left button down, or by a command another
// program sent. It takes what is queued, dispatching what is not input, and ends when the
// button is let go; one that no press started would wait for the person's key or click, and
// here ends once the queue is empty.
struct SystemLoop {
    DWORD at;
    HWND window;
    WPARAM command;
    bool buttonDown;
};
const std::vector<SystemLoop> &SystemLoops();
// Another process posts a message to a window of the program: the mouse's buttons are up. A
// timer message with an address in lParam, dispatched, calls that address (as Wine and the
// older systems do).
void PostElsewhere(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The keyboard and mouse messages that reached a window's procedure or a control, in order.
const std::vector<UINT> &InputDelivered();
// Called with the context given and the dialog before each message is handed out while the
// dialog exists, so a test can act between messages; null for none.
void OnEachMessage(void (*hook)(void *context, HWND dialog), void *context = nullptr);
// Called with the context given and the dialog when the program waits for a message and none
// is queued, as a person acts on a window that is idle; what it posts is served next. Null for
// none.
void OnIdle(void (*hook)(void *context, HWND dialog), void *context = nullptr);

// ---- The window while the program works ----
// At a virtual time, another process sends the dialog a message (as SendMessageTimeout does),
// which InSendMessage then says was sent:
// it is answered only when the program next serves its queue (GetMessageA or PeekMessageA; a
// message box's own loop), never while it sleeps or works. Also delivered while GetMessageA
// waits for a message.
void SendFromElsewhereAt(DWORD at, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
struct SentMessage {
    DWORD sent;
    DWORD answered; // kNotAnswered until then
};
const DWORD kNotAnswered = 0xFFFFFFFF;
const std::vector<SentMessage> &SentFromElsewhere();
// At a virtual time, another window stops covering the dialog, which must then be painted:
// WM_PAINT is handed out whenever nothing else is queued, again and again, until the dialog's
// default handling gets it through DispatchMessageA or IsDialogMessageA.
void UncoverAt(DWORD at);
const std::vector<DWORD> &Paints(); // when the dialog was painted

// ---- Message boxes ----
// Each answer scripted in order. An unscripted box with more than an OK button is a fault and
// answers IDNO. Before its answer, the box's own loop takes what is queued, calling the thread's
// message filter (WH_MSGFILTER) with MSGF_DIALOGBOX for each message; a nonzero answer keeps the
// message from it.
struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT flags;
    bool ownerEnabled; // when it opened
    // Closed by a key that was already queued when it opened (as a box's own message loop
    // takes input typed before it), not by its scripted answer.
    bool closedByQueuedKey;
    // Its window, which exists from the moment the call is made (so a test acting on the call
    // finds it) until it returns: GetLastActivePopup names it for its owner.
    HWND window = nullptr;
};
void ScriptMessageBoxAnswer(int answer);
const std::vector<MessageBoxCall> &MessageBoxes();

// ---- Acting between calls ----
// Called with the context given and each logged call as it is made, before it does its work, so
// that a test can change the machine between two calls of the program (another process at
// work); null for none. Calls that the hook itself makes do not call it again.
void OnCall(void (*hook)(void *context, const Call &call), void *context = nullptr);

// ---- Clipboard and movable memory ----
// What the clipboard holds as CF_TEXT: up to its first zero byte, or every byte of the block.
bool HasClipboardText();
std::string ClipboardText();
std::string ClipboardBytes();
HWND ClipboardOwner(); // the window that emptied it last
bool IsClipboardOpen();
// Another program has the clipboard open: OpenClipboard fails.
void HoldClipboardElsewhere(bool on);
void FailSetClipboardData(bool on);
void FailGlobalAllocation(bool on);
// GlobalAlloc blocks that are still the program's (neither freed nor handed to the clipboard),
// and blocks left locked.
int LiveGlobalBlocks();
int LockedGlobalBlocks();

// ---- ANSI code page ----
// The code page the "A" calls' bytes are in: 1252 (at Reset), 932 (Shift-JIS) or 65001
// (UTF-8). Names are stored as those bytes; where the system counts a name's length, as
// RegQueryInfoKeyA does for the longest subkey name, it counts UTF-16 units, not bytes.
void SetAnsiCodePage(UINT codePage);

} // namespace sim

#include "platform/sim/hardware.h"
