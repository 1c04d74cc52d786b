// winctl: drives another program's windows from outside, as a person would, for end-to-end tests.
//
//   winctl.exe COMMAND...   runs each argument as one command, stops at the first failure (exit 1)
//   winctl.exe -            reads commands from stdin, one per line, and goes on after failures
//
// Every command answers with one JSON object on one line (UTF-8), with "ok" and, on failure,
// "error". Words are separated by blanks; "double quotes" keep blanks (\" and \\ inside). A caption
// is UTF-8, or "hex:" followed by its Windows-1252 bytes. A control is named by its ID (decimal or
// 0x hex) or by "#N", its 1-based position in z-order.
//
//   wait CAPTION [MS]      waits for a visible top-level window with exactly this caption, which
//                          becomes the target of the commands that follow (default 10000 ms)
//   msgbox CAPTION [MS]    the same for a message box (#32770) of the target's process; prints its
//                          text, its icon (hand, question, exclamation, asterisk, unknown or null)
//                          and its buttons
//   font FACE POINTS [WEIGHT [ITALIC [CHARSET]]]
//                          the target's dialog font, from which dialog units are computed
//   info                   class, caption, styles, process; "window": its screen rectangle (left,
//                          top, right, bottom); "client": its client size in pixels, "client_dlu"
//                          in dialog units; whether it is "foreground" and "iconic"
//   controls               the target's child windows in z-order: id, class, styles, text, and
//                          "px" and "dlu": x, y, width, height in the target's client area
//   text CONTROL           a control's text (WM_GETTEXT)
//   items CONTROL          a list box's lines and its selected line
//   select CONTROL INDEX   selects a list box line (LB_SETCURSEL)
//   focus                  the control that has the keyboard focus in the target's thread
//   click CONTROL          presses a button (posted BM_CLICK, so a box it opens cannot block us)
//   key NAME               posts a key press (enter, escape, tab, space or a virtual-key number) to
//                          the focused control, where the target's dialog loop sees it
//   close                  posts WM_CLOSE to the target
//   selecttext CONTROL START END
//                          selects characters START to END of an edit control (EM_SETSEL; END -1:
//                          to the end), as a drag of the mouse would
//   clipboard              what the clipboard holds as text: "text_hex", the CF_TEXT bytes before
//                          their terminator in hex, and "unicode", the CF_UNICODETEXT that Windows
//                          derives (UTF-8); null where the format is missing
//   emptyclipboard         empties the clipboard
//   move X Y               moves the target's top-left corner to this screen position (pixels)
//   exists                 whether the target window still exists
//   gone [MS]              waits until the target window has been destroyed
//   sleep MS               waits
//   ping EVERY CAPTION MS  as another program checking that the target answers: every EVERY ms
//                          sends it WM_NULL (SendMessageTimeout, waiting up to 5 s) and asks
//                          IsHungAppWindow, until a message box of the target's process with
//                          this caption shows or MS have passed; prints each answer's delay in
//                          ms ("delays", -1 for none), "hung" (how often the system called it
//                          hung) and "box" (whether the box came)
//   post CONTROL MSG WPARAM LPARAM
//                          as another program, posts the message to a control of the target (0:
//                          the target itself); numbers decimal or 0x hex
//   send CONTROL MSG WPARAM LPARAM MS
//                          as another program, sends the message to a control of the target (0:
//                          the target itself) with SendMessageTimeout, waiting up to MS ms;
//                          prints whether it was "answered" and after how many "ms"
//   holdname NAME KIND     creates a named object of KIND (mutex or event) and keeps it until
//                          "releasename" (or the end of winctl), as another program would
//   releasename            closes the object that "holdname" made
//   flood THREADS MS       as another program, THREADS threads post WM_NULL to the target as fast
//                          as they can for MS ms; prints how many were posted
//   hold PATH              opens the file for reading without delete sharing and keeps it open
//                          until "release" (or the end of winctl), as a program using it would
//   release                closes the file that "hold" opened
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const DWORD kDefaultWaitMs = 10000;
const DWORD kPollMs = 20;
const UINT kMessageTimeoutMs = 2000;

using Words = std::vector<std::wstring>;

std::string Utf8(const std::wstring &text) {
    if (text.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string &bytes, UINT codePage) {
    if (bytes.empty())
        return std::wstring();
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), &out[0], n);
    return out;
}

std::string Quote(const std::string &utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

std::string Number(double value) {
    char text[32];
    if (value == (long long)value)
        snprintf(text, sizeof text, "%lld", (long long)value);
    else
        snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// One JSON object, built field by field.
class Json {
  public:
    Json &Raw(const char *key, const std::string &json) {
        body_ += (body_.empty() ? "" : ",") + Quote(key) + ":" + json;
        return *this;
    }
    Json &Str(const char *key, const std::wstring &text) { return Raw(key, Quote(Utf8(text))); }
    Json &Int(const char *key, long long value) { return Raw(key, Number((double)value)); }
    Json &Bool(const char *key, bool value) { return Raw(key, value ? "true" : "false"); }
    Json &Merge(const Json &other) {
        body_ += (body_.empty() || other.body_.empty() ? "" : ",") + other.body_;
        return *this;
    }
    std::string Text() const { return "{" + body_ + "}"; }

  private:
    std::string body_;
};

std::string List(const std::vector<std::string> &items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + "]";
}

std::string Numbers(std::initializer_list<double> values) {
    std::vector<std::string> items;
    for (double v : values)
        items.push_back(Number(v));
    return List(items);
}

std::string Handle(HWND window) {
    char text[16];
    snprintf(text, sizeof text, "\"0x%08lx\"", (unsigned long)(ULONG_PTR)window);
    return text;
}

void WriteLine(const std::string &line) {
    std::string out = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), (DWORD)out.size(), &written, nullptr);
}

// Splits a command line into words: blanks separate, double quotes group, backslash escapes.
Words Split(const std::wstring &line) {
    Words words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && iswspace(line[i]))
            ++i;
        if (i == line.size())
            break;
        std::wstring word;
        bool quoted = false;
        for (; i < line.size() && (quoted || !iswspace(line[i])); ++i) {
            if (line[i] == L'"') {
                quoted = !quoted;
            } else if (quoted && line[i] == L'\\' && i + 1 < line.size()) {
                word += line[++i];
            } else {
                word += line[i];
            }
        }
        words.push_back(word);
    }
    return words;
}

bool ParseInt(const std::wstring &word, long *value) {
    if (word.empty())
        return false;
    wchar_t *end = nullptr;
    *value = wcstol(word.c_str(), &end, 0);
    return *end == 0;
}

// A caption word: UTF-8 text, or "hex:" and its Windows-1252 bytes.
bool ParseCaption(const std::wstring &word, std::wstring *caption) {
    if (word.compare(0, 4, L"hex:") != 0) {
        *caption = word;
        return true;
    }
    if (word.size() % 2)
        return false;
    std::string bytes;
    for (size_t i = 4; i < word.size(); i += 2) {
        wchar_t pair[3] = {word[i], word[i + 1], 0};
        wchar_t *end = nullptr;
        long b = wcstol(pair, &end, 16);
        if (*end)
            return false;
        bytes += (char)b;
    }
    *caption = Wide(bytes, 1252);
    return true;
}

std::wstring WindowClass(HWND window) {
    wchar_t name[256] = {0};
    GetClassNameW(window, name, 256);
    return name;
}

std::wstring Caption(HWND window) {
    wchar_t text[1024] = {0};
    GetWindowTextW(window, text, 1024);
    return text;
}

// WM_GETTEXT works across processes (GetWindowText does not, for child windows).
std::wstring ControlText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                             &length))
        return std::wstring();
    std::vector<wchar_t> text(length + 64, 0);
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), (LPARAM)text.data(), SMTO_ABORTIFHUNG,
                        kMessageTimeoutMs, &copied);
    return std::wstring(text.data());
}

LONG ControlId(HWND window) {
    return GetWindowLongW(window, GWL_ID);
}

struct Search {
    std::wstring caption;
    const wchar_t *className; // null: any
    DWORD processId;          // 0: any
    HWND exclude;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    Search *search = (Search *)param;
    if (window == search->exclude || !IsWindowVisible(window))
        return TRUE;
    if (search->className && lstrcmpiW(WindowClass(window).c_str(), search->className) != 0)
        return TRUE;
    if (search->processId) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid != search->processId)
            return TRUE;
    }
    if (Caption(window) != search->caption)
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND WaitForWindow(Search search, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        search.found = nullptr;
        EnumWindows(MatchWindow, (LPARAM)&search);
        if (search.found || GetTickCount() - start >= timeoutMs)
            return search.found;
        Sleep(kPollMs);
    }
}

// MulDiv as the dialog manager uses it to turn dialog units into pixels.
int DluToPixels(int dlu, int base, int divisor) {
    return MulDiv(dlu, base, divisor);
}

// The dialog-unit value that the dialog manager maps to these pixels; a fraction when none does.
double PixelsToDlu(int pixels, int base, int divisor) {
    int guess = (int)((long long)pixels * divisor / base);
    for (int d = guess - 2; d <= guess + 2; ++d)
        if (DluToPixels(d, base, divisor) == pixels)
            return d;
    return (double)pixels * divisor / base;
}

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// Base units of a dialog font, measured on a hidden dialog of our own with that font: the dialog
// manager's MapDialogRect does not work on another process's window.
bool MeasureBaseUnits(const std::wstring &face, WORD points, WORD weight, BYTE italic, BYTE charset,
                      DWORD style, POINT *base) {
    std::vector<WORD> t;
    auto dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    t.push_back(1);      // dlgVer
    t.push_back(0xFFFF); // signature of an extended template
    dword(0);            // help ID
    dword(0);            // extended style
    dword(WS_POPUP | DS_SETFONT | (style & DS_FIXEDSYS));
    t.push_back(0); // items
    for (int i = 0; i < 4; ++i)
        t.push_back(i < 2 ? 0 : 100);
    t.push_back(0); // menu
    t.push_back(0); // class
    t.push_back(0); // title
    t.push_back(points);
    t.push_back(weight);
    t.push_back((WORD)(italic | (charset << 8)));
    for (wchar_t c : face)
        t.push_back(c);
    t.push_back(0);
    t.resize(t.size() + 2, 0);
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), (LPCDLGTEMPLATEW)t.data(),
                                             nullptr, QuietDialog, 0);
    if (!dialog)
        return false;
    RECT r = {0, 0, 4, 8};
    bool ok = MapDialogRect(dialog, &r) != 0;
    DestroyWindow(dialog);
    base->x = r.right;
    base->y = r.bottom;
    return ok;
}

// The pixels of a screen area, 32-bit BGRX, top row first.
std::vector<DWORD> Capture(HDC source, int x, int y, int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    GdiFlush();
    std::vector<DWORD> pixels((DWORD *)bits, (DWORD *)bits + width * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

long long Distance(const std::vector<DWORD> &a, const std::vector<DWORD> &b) {
    long long sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs((int)((a[i] >> shift) & 0xFF) - (int)((b[i] >> shift) & 0xFF));
    return sum;
}

// Which system icon a message box shows. Icon handles mean nothing in another process, so the
// icon's pixels on the screen are compared with each system icon drawn on the same background;
// "unknown" when none matches exactly, even after the box has had time to paint.
const wchar_t *RecogniseIcon(HWND control) {
    static const struct {
        const wchar_t *name;
        LPCWSTR id;
    } kIcons[] = {{L"hand", IDI_HAND},
                  {L"question", IDI_QUESTION},
                  {L"exclamation", IDI_EXCLAMATION},
                  {L"asterisk", IDI_ASTERISK}};
    const int kAttempts = 25;
    RECT r;
    GetWindowRect(control, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    const wchar_t *found = L"unknown";
    for (int attempt = 0; attempt < kAttempts && lstrcmpW(found, L"unknown") == 0; ++attempt) {
        if (attempt)
            Sleep(2 * kPollMs);
        std::vector<DWORD> shown = Capture(screen, r.left, r.top, width, height);
        for (const auto &icon : kIcons) {
            HDC memory = CreateCompatibleDC(screen);
            HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
            HGDIOBJ old = SelectObject(memory, bitmap);
            HBRUSH background = CreateSolidBrush(
                RGB((shown[0] >> 16) & 0xFF, (shown[0] >> 8) & 0xFF, shown[0] & 0xFF));
            RECT all = {0, 0, width, height};
            FillRect(memory, &all, background);
            DeleteObject(background);
            DrawIconEx(memory, 0, 0, LoadIconW(nullptr, icon.id), 0, 0, 0, nullptr, DI_NORMAL);
            if (Distance(shown, Capture(memory, 0, 0, width, height)) == 0)
                found = icon.name;
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
        }
    }
    ReleaseDC(nullptr, screen);
    return found;
}

class Session {
  public:
    bool Run(const Words &words);

  private:
    using Handler = bool (Session::*)(const Words &, Json *);
    struct Command {
        const wchar_t *name;
        size_t minArgs;
        size_t maxArgs;
        bool needsTarget;
        Handler handler;
    };
    static const Command kCommands[];

    static bool Fail(Json *out, const char *error) {
        out->Str("error", Wide(error, CP_UTF8));
        return false;
    }
    HWND Control(const std::wstring &word);
    void AddRect(HWND child, Json *out);
    bool SetTarget(HWND window, Json *out);

    bool Wait(const Words &a, Json *out);
    bool Box(const Words &a, Json *out);
    bool Font(const Words &a, Json *out);
    bool Info(const Words &a, Json *out);
    bool Controls(const Words &a, Json *out);
    bool Text(const Words &a, Json *out);
    bool Items(const Words &a, Json *out);
    bool Select(const Words &a, Json *out);
    bool Focus(const Words &a, Json *out);
    bool Click(const Words &a, Json *out);
    bool Key(const Words &a, Json *out);
    bool Close(const Words &a, Json *out);
    bool SelectText(const Words &a, Json *out);
    bool Clipboard(const Words &a, Json *out);
    bool EmptyTheClipboard(const Words &a, Json *out);
    bool Move(const Words &a, Json *out);
    bool Exists(const Words &a, Json *out);
    bool Gone(const Words &a, Json *out);
    bool Pause(const Words &a, Json *out);
    bool Ping(const Words &a, Json *out);
    bool Hold(const Words &a, Json *out);
    bool Post(const Words &a, Json *out);
    bool Flood(const Words &a, Json *out);
    bool Release(const Words &a, Json *out);
    bool Send(const Words &a, Json *out);
    bool HoldName(const Words &a, Json *out);
    bool ReleaseName(const Words &a, Json *out);

    HWND target_ = nullptr;
    HANDLE held_ = INVALID_HANDLE_VALUE;
    HANDLE heldName_ = nullptr;
    DWORD pid_ = 0;
    DWORD tid_ = 0;
    // Dialog base units; until "font", those of the system font.
    POINT base_ = {LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits())};
};

const Session::Command Session::kCommands[] = {
    {L"wait", 1, 2, false, &Session::Wait},
    {L"msgbox", 1, 2, true, &Session::Box},
    {L"font", 2, 5, false, &Session::Font},
    {L"info", 0, 0, true, &Session::Info},
    {L"controls", 0, 0, true, &Session::Controls},
    {L"text", 1, 1, true, &Session::Text},
    {L"items", 1, 1, true, &Session::Items},
    {L"select", 2, 2, true, &Session::Select},
    {L"focus", 0, 0, true, &Session::Focus},
    {L"click", 1, 1, true, &Session::Click},
    {L"key", 1, 1, true, &Session::Key},
    {L"close", 0, 0, true, &Session::Close},
    {L"exists", 0, 0, true, &Session::Exists},
    {L"gone", 0, 1, true, &Session::Gone},
    {L"sleep", 1, 1, false, &Session::Pause},
    {L"ping", 3, 3, true, &Session::Ping},
    {L"hold", 1, 1, false, &Session::Hold},
    {L"post", 4, 4, true, &Session::Post},
    {L"send", 5, 5, true, &Session::Send},
    {L"holdname", 2, 2, false, &Session::HoldName},
    {L"releasename", 0, 0, false, &Session::ReleaseName},
    {L"flood", 2, 2, true, &Session::Flood},
    {L"release", 0, 0, false, &Session::Release},
    {L"move", 2, 2, true, &Session::Move},
    {L"selecttext", 3, 3, true, &Session::SelectText},
    {L"clipboard", 0, 0, false, &Session::Clipboard},
    {L"emptyclipboard", 0, 0, false, &Session::EmptyTheClipboard},
};

bool Session::Run(const Words &words) {
    if (words.empty())
        return true;
    const Command *command = nullptr;
    for (const Command &c : kCommands)
        if (words[0] == c.name)
            command = &c;
    Words args(words.begin() + 1, words.end());
    Json result;
    bool ok;
    if (!command)
        ok = Fail(&result, "unknown command");
    else if (args.size() < command->minArgs || args.size() > command->maxArgs)
        ok = Fail(&result, "wrong number of arguments");
    else if (command->needsTarget && !target_)
        ok = Fail(&result, "no target window: use wait first");
    else
        ok = (this->*command->handler)(args, &result);
    WriteLine(Json().Str("cmd", words[0]).Bool("ok", ok).Merge(result).Text());
    return ok;
}

bool Session::SetTarget(HWND window, Json *out) {
    target_ = window;
    tid_ = GetWindowThreadProcessId(window, &pid_);
    out->Raw("hwnd", Handle(window))
        .Int("pid", pid_)
        .Int("tid", tid_)
        .Str("class", WindowClass(window));
    return true;
}

HWND Session::Control(const std::wstring &word) {
    long value = 0;
    if (!word.empty() && word[0] == L'#') {
        if (!ParseInt(word.substr(1), &value) || value < 1)
            return nullptr;
        HWND child = GetWindow(target_, GW_CHILD);
        while (child && --value)
            child = GetWindow(child, GW_HWNDNEXT);
        return child;
    }
    if (!ParseInt(word, &value))
        return nullptr;
    for (HWND child = GetWindow(target_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ControlId(child) == value)
            return child;
    return nullptr;
}

// A child's rectangle in its parent's client area, x, y, width, height: in pixels, and in dialog
// units.
void Session::AddRect(HWND child, Json *out) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), (POINT *)&r, 2);
    int w = r.right - r.left, h = r.bottom - r.top;
    out->Raw("px", Numbers({(double)r.left, (double)r.top, (double)w, (double)h}))
        .Raw("dlu", Numbers({PixelsToDlu(r.left, base_.x, 4), PixelsToDlu(r.top, base_.y, 8),
                             PixelsToDlu(w, base_.x, 4), PixelsToDlu(h, base_.y, 8)}));
}

bool Session::Wait(const Words &a, Json *out) {
    long timeout = kDefaultWaitMs;
    Search search = {};
    if (!ParseCaption(a[0], &search.caption))
        return Fail(out, "bad caption");
    if (a.size() > 1 && !ParseInt(a[1], &timeout))
        return Fail(out, "bad timeout");
    HWND window = WaitForWindow(search, (DWORD)timeout);
    if (!window)
        return Fail(out, "no such window");
    return SetTarget(window, out);
}

bool Session::Box(const Words &a, Json *out) {
    long timeout = kDefaultWaitMs;
    Search search = {};
    search.className = L"#32770";
    search.processId = pid_;
    search.exclude = target_;
    if (!ParseCaption(a[0], &search.caption))
        return Fail(out, "bad caption");
    if (a.size() > 1 && !ParseInt(a[1], &timeout))
        return Fail(out, "bad timeout");
    HWND box = WaitForWindow(search, (DWORD)timeout);
    if (!box)
        return Fail(out, "no such message box");
    SetTarget(box, out);
    std::wstring text;
    const wchar_t *icon = nullptr;
    std::vector<std::string> buttons;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        std::wstring cls = WindowClass(child);
        LONG style = GetWindowLongW(child, GWL_STYLE);
        if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
            if ((style & SS_TYPEMASK) == SS_ICON) {
                DWORD_PTR handle = 0;
                SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                                    &handle);
                if (handle != 0 && IsWindowVisible(child))
                    icon = RecogniseIcon(child);
            } else if (LOWORD(ControlId(child)) == 0xFFFF) {
                text = ControlText(child);
            }
        } else if (lstrcmpiW(cls.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
            buttons.push_back(
                Json().Int("id", ControlId(child)).Str("text", ControlText(child)).Text());
        }
    }
    out->Str("text", text)
        .Raw("icon", icon ? Quote(Utf8(icon)) : "null")
        .Raw("buttons", List(buttons));
    return true;
}

bool Session::Font(const Words &a, Json *out) {
    long points = 0, weight = FW_NORMAL, italic = 0, charset = DEFAULT_CHARSET;
    if (!ParseInt(a[1], &points) || (a.size() > 2 && !ParseInt(a[2], &weight)) ||
        (a.size() > 3 && !ParseInt(a[3], &italic)) || (a.size() > 4 && !ParseInt(a[4], &charset)))
        return Fail(out, "bad font");
    DWORD style = target_ ? GetWindowLongW(target_, GWL_STYLE) : 0;
    if (!MeasureBaseUnits(a[0], (WORD)points, (WORD)weight, (BYTE)italic, (BYTE)charset, style,
                          &base_))
        return Fail(out, "cannot measure the font");
    out->Raw("base", Numbers({(double)base_.x, (double)base_.y}));
    return true;
}

bool Session::Info(const Words &, Json *out) {
    RECT w, c;
    GetWindowRect(target_, &w);
    GetClientRect(target_, &c);
    out->Raw("hwnd", Handle(target_))
        .Str("class", WindowClass(target_))
        .Str("caption", Caption(target_))
        .Int("style", (DWORD)GetWindowLongW(target_, GWL_STYLE))
        .Int("exstyle", (DWORD)GetWindowLongW(target_, GWL_EXSTYLE))
        .Int("pid", pid_)
        .Int("tid", tid_)
        .Bool("visible", IsWindowVisible(target_) != 0)
        .Bool("foreground", GetForegroundWindow() == target_)
        .Bool("iconic", IsIconic(target_) != 0)
        .Raw("window", Numbers({(double)w.left, (double)w.top, (double)w.right, (double)w.bottom}))
        .Raw("client", Numbers({(double)c.right, (double)c.bottom}))
        .Raw("base", Numbers({(double)base_.x, (double)base_.y}))
        .Raw("client_dlu",
             Numbers({PixelsToDlu(c.right, base_.x, 4), PixelsToDlu(c.bottom, base_.y, 8)}));
    return true;
}

bool Session::Controls(const Words &, Json *out) {
    std::vector<std::string> items;
    for (HWND child = GetWindow(target_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        Json item;
        item.Raw("hwnd", Handle(child))
            .Int("id", ControlId(child))
            .Str("class", WindowClass(child))
            .Int("style", (DWORD)GetWindowLongW(child, GWL_STYLE))
            .Int("exstyle", (DWORD)GetWindowLongW(child, GWL_EXSTYLE))
            .Str("text", ControlText(child));
        AddRect(child, &item);
        items.push_back(item.Text());
    }
    out->Raw("controls", List(items));
    return true;
}

bool Session::Text(const Words &a, Json *out) {
    HWND control = Control(a[0]);
    if (!control)
        return Fail(out, "no such control");
    out->Int("id", ControlId(control)).Str("text", ControlText(control));
    return true;
}

bool Session::Items(const Words &a, Json *out) {
    HWND list = Control(a[0]);
    if (!list)
        return Fail(out, "no such control");
    DWORD_PTR count = 0, selected = 0;
    if (!SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                             &count) ||
        (LRESULT)count == LB_ERR)
        return Fail(out, "not a list box");
    std::vector<std::string> lines;
    for (DWORD_PTR i = 0; i < count; ++i) {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(list, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                            &length);
        std::vector<wchar_t> text(length + 64, 0);
        // The "W" form: across processes the "A" form answers in UTF-16 all the same.
        SendMessageTimeoutW(list, LB_GETTEXT, i, (LPARAM)text.data(), SMTO_ABORTIFHUNG,
                            kMessageTimeoutMs, &length);
        lines.push_back(Quote(Utf8(text.data())));
    }
    SendMessageTimeoutW(list, LB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &selected);
    out->Int("id", ControlId(list))
        .Raw("items", List(lines))
        .Int("selected", (int)(LRESULT)selected);
    return true;
}

bool Session::Select(const Words &a, Json *out) {
    HWND list = Control(a[0]);
    long index = 0;
    if (!list)
        return Fail(out, "no such control");
    if (!ParseInt(a[1], &index))
        return Fail(out, "bad index");
    DWORD_PTR result = 0, selected = 0;
    SendMessageTimeoutW(list, LB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result);
    SendMessageTimeoutW(list, LB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &selected);
    if ((LRESULT)result == LB_ERR && index != -1)
        return Fail(out, "index out of range");
    out->Int("id", ControlId(list)).Int("selected", (int)(LRESULT)selected);
    return true;
}

bool Session::Focus(const Words &, Json *out) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(tid_, &info))
        return Fail(out, "no thread information");
    out->Raw("active", Handle(info.hwndActive)).Raw("hwnd", Handle(info.hwndFocus));
    if (info.hwndFocus)
        out->Int("id", ControlId(info.hwndFocus))
            .Str("class", WindowClass(info.hwndFocus))
            .Str("text", ControlText(info.hwndFocus));
    return true;
}

bool Session::Click(const Words &a, Json *out) {
    HWND button = Control(a[0]);
    if (!button)
        return Fail(out, "no such control");
    if (!PostMessageW(button, BM_CLICK, 0, 0))
        return Fail(out, "cannot post");
    out->Int("id", ControlId(button));
    return true;
}

bool Session::Key(const Words &a, Json *out) {
    static const struct {
        const wchar_t *name;
        UINT key;
    } kKeys[] = {
        {L"enter", VK_RETURN}, {L"escape", VK_ESCAPE}, {L"tab", VK_TAB}, {L"space", VK_SPACE}};
    long key = 0;
    for (const auto &k : kKeys)
        if (a[0] == k.name)
            key = k.key;
    if (!key && !ParseInt(a[0], &key))
        return Fail(out, "bad key");
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(tid_, &info);
    HWND to = info.hwndFocus ? info.hwndFocus : target_;
    LPARAM scan = (LPARAM)MapVirtualKeyW((UINT)key, MAPVK_VK_TO_VSC) << 16;
    if (!PostMessageW(to, WM_KEYDOWN, key, scan | 1) ||
        !PostMessageW(to, WM_KEYUP, key, scan | 1 | (1u << 30) | (1u << 31)))
        return Fail(out, "cannot post");
    out->Raw("to", Handle(to)).Int("id", ControlId(to)).Int("vk", key);
    return true;
}

bool Session::Close(const Words &, Json *out) {
    if (!PostMessageW(target_, WM_CLOSE, 0, 0))
        return Fail(out, "cannot post");
    out->Raw("hwnd", Handle(target_));
    return true;
}

bool Session::SelectText(const Words &a, Json *out) {
    HWND edit = Control(a[0]);
    long start = 0, end = 0;
    if (!edit)
        return Fail(out, "no such control");
    if (!ParseInt(a[1], &start) || !ParseInt(a[2], &end))
        return Fail(out, "bad selection");
    DWORD_PTR result = 0;
    SendMessageTimeoutW(edit, EM_SETSEL, (WPARAM)start, (LPARAM)end, SMTO_ABORTIFHUNG,
                        kMessageTimeoutMs, &result);
    DWORD from = 0, to = 0;
    SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result);
    from = LOWORD(result);
    to = HIWORD(result);
    out->Int("id", ControlId(edit)).Int("start", from).Int("end", to);
    return true;
}

// The clipboard may be held for a moment by its owner: a few tries before giving up.
bool OpenTheClipboard() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(kPollMs);
    }
    return false;
}

bool Session::Clipboard(const Words &, Json *out) {
    if (!OpenTheClipboard())
        return Fail(out, "cannot open the clipboard");
    HANDLE ansi = GetClipboardData(CF_TEXT);
    const char *bytes = ansi ? (const char *)GlobalLock(ansi) : nullptr;
    if (bytes) {
        std::string hex;
        SIZE_T size = GlobalSize(ansi);
        for (SIZE_T i = 0; i < size && bytes[i] != '\0'; ++i) {
            char pair[4];
            snprintf(pair, sizeof pair, "%02x", (unsigned char)bytes[i]);
            hex += pair;
        }
        out->Raw("text_hex", Quote(hex));
        GlobalUnlock(ansi);
    } else {
        out->Raw("text_hex", "null");
    }
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    const wchar_t *text = wide ? (const wchar_t *)GlobalLock(wide) : nullptr;
    if (text) {
        out->Str("unicode", text);
        GlobalUnlock(wide);
    } else {
        out->Raw("unicode", "null");
    }
    out->Raw("owner", Handle(GetClipboardOwner()));
    CloseClipboard();
    return true;
}

bool Session::EmptyTheClipboard(const Words &, Json *out) {
    if (!OpenTheClipboard())
        return Fail(out, "cannot open the clipboard");
    bool emptied = EmptyClipboard() != 0;
    CloseClipboard();
    return emptied || Fail(out, "cannot empty the clipboard");
}

// Moves the target window's top-left corner to the given screen position, in pixels.
bool Session::Move(const Words &a, Json *out) {
    long x, y;
    if (!ParseInt(a[0], &x) || !ParseInt(a[1], &y))
        return Fail(out, "bad position");
    if (!SetWindowPos(target_, nullptr, (int)x, (int)y, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
        return Fail(out, "cannot move");
    out->Raw("hwnd", Handle(target_));
    return true;
}

bool Session::Exists(const Words &, Json *out) {
    out->Bool("exists", IsWindow(target_) != 0).Bool("visible", IsWindowVisible(target_) != 0);
    return true;
}

bool Session::Gone(const Words &a, Json *out) {
    long timeout = kDefaultWaitMs;
    if (!a.empty() && !ParseInt(a[0], &timeout))
        return Fail(out, "bad timeout");
    DWORD start = GetTickCount();
    while (IsWindow(target_)) {
        if (GetTickCount() - start >= (DWORD)timeout)
            return Fail(out, "window still there");
        Sleep(kPollMs);
    }
    return true;
}

bool Session::Pause(const Words &a, Json *out) {
    long ms = 0;
    if (!ParseInt(a[0], &ms) || ms < 0)
        return Fail(out, "bad time");
    Sleep((DWORD)ms);
    return true;
}

bool Session::Ping(const Words &a, Json *out) {
    const UINT kPingTimeoutMs = 5000;
    long every = 0, timeout = 0;
    Search search = {};
    search.className = L"#32770";
    search.processId = pid_;
    search.exclude = target_;
    if (!ParseInt(a[0], &every) || every <= 0 || !ParseInt(a[2], &timeout))
        return Fail(out, "bad time");
    if (!ParseCaption(a[1], &search.caption))
        return Fail(out, "bad caption");
    std::vector<std::string> delays;
    int hung = 0;
    bool box = false;
    DWORD start = GetTickCount();
    for (DWORD next = start; GetTickCount() - start < (DWORD)timeout; next += every) {
        search.found = nullptr;
        EnumWindows(MatchWindow, (LPARAM)&search);
        if ((box = search.found != nullptr))
            break;
        DWORD sent = GetTickCount();
        DWORD_PTR result = 0;
        bool answered =
            SendMessageTimeoutW(target_, WM_NULL, 0, 0, SMTO_NORMAL, kPingTimeoutMs, &result) != 0;
        delays.push_back(Number(answered ? (double)(GetTickCount() - sent) : -1.0));
        hung += IsHungAppWindow(target_) ? 1 : 0;
        DWORD now = GetTickCount();
        if (next + every > now)
            Sleep(next + every - now);
    }
    out->Raw("delays", List(delays)).Int("hung", hung).Bool("box", box);
    return true;
}

bool Session::Post(const Words &a, Json *out) {
    long message = 0, wParam = 0, lParam = 0;
    HWND to = a[0] == L"0" ? target_ : Control(a[0]);
    if (!to)
        return Fail(out, "no such control");
    if (!ParseInt(a[1], &message) || !ParseInt(a[2], &wParam) || !ParseInt(a[3], &lParam))
        return Fail(out, "bad message");
    if (!PostMessageW(to, (UINT)message, (WPARAM)wParam, (LPARAM)lParam))
        return Fail(out, "cannot post");
    out->Raw("to", Handle(to));
    return true;
}

bool Session::Send(const Words &a, Json *out) {
    long message = 0, wParam = 0, lParam = 0, ms = 0;
    HWND to = a[0] == L"0" ? target_ : Control(a[0]);
    if (!to)
        return Fail(out, "no such control");
    if (!ParseInt(a[1], &message) || !ParseInt(a[2], &wParam) || !ParseInt(a[3], &lParam) ||
        !ParseInt(a[4], &ms))
        return Fail(out, "bad message");
    DWORD_PTR result = 0;
    DWORD start = GetTickCount();
    LRESULT answered = SendMessageTimeoutW(to, (UINT)message, (WPARAM)wParam, (LPARAM)lParam,
                                           SMTO_NORMAL, (UINT)ms, &result);
    out->Bool("answered", answered != 0);
    out->Int("ms", (long)(GetTickCount() - start));
    return true;
}

bool Session::HoldName(const Words &a, Json *out) {
    if (heldName_)
        return Fail(out, "a name is held already");
    if (a[1] == L"mutex")
        heldName_ = CreateMutexW(nullptr, FALSE, a[0].c_str());
    else if (a[1] == L"event")
        heldName_ = CreateEventW(nullptr, TRUE, FALSE, a[0].c_str());
    else
        return Fail(out, "unknown kind");
    if (!heldName_)
        return Fail(out, "cannot create the object");
    return true;
}

bool Session::ReleaseName(const Words &, Json *out) {
    if (!heldName_)
        return Fail(out, "no name is held");
    CloseHandle(heldName_);
    heldName_ = nullptr;
    return true;
}

struct FloodThread {
    HWND target;
    DWORD until;
    long posted;
};

DWORD WINAPI FloodPosts(LPVOID param) {
    FloodThread *flood = (FloodThread *)param;
    while ((LONG)(GetTickCount() - flood->until) < 0)
        for (int i = 0; i < 64; ++i)
            flood->posted += PostMessageW(flood->target, WM_NULL, 0, 0) ? 1 : 0;
    return 0;
}

bool Session::Flood(const Words &a, Json *out) {
    long threads = 0, ms = 0;
    if (!ParseInt(a[0], &threads) || threads < 1 || threads > 16 || !ParseInt(a[1], &ms))
        return Fail(out, "bad flood");
    std::vector<FloodThread> floods(threads, FloodThread{target_, GetTickCount() + (DWORD)ms, 0});
    std::vector<HANDLE> handles;
    for (FloodThread &flood : floods)
        handles.push_back(CreateThread(nullptr, 0, FloodPosts, &flood, 0, nullptr));
    WaitForMultipleObjects((DWORD)handles.size(), handles.data(), TRUE, INFINITE);
    long posted = 0;
    for (size_t i = 0; i < handles.size(); ++i) {
        CloseHandle(handles[i]);
        posted += floods[i].posted;
    }
    out->Int("posted", posted);
    return true;
}

bool Session::Hold(const Words &a, Json *out) {
    if (held_ != INVALID_HANDLE_VALUE)
        return Fail(out, "a file is held already");
    held_ = CreateFileW(a[0].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    if (held_ == INVALID_HANDLE_VALUE)
        return Fail(out, "cannot open the file");
    return true;
}

bool Session::Release(const Words &, Json *out) {
    if (held_ == INVALID_HANDLE_VALUE)
        return Fail(out, "no file is held");
    CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
    return true;
}

// Commands from stdin, one per line; the answer to each is written before the next is read.
int RunInput(Session *session) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    char chunk[4096];
    DWORD got = 0;
    for (;;) {
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            session->Run(Split(Wide(line, CP_UTF8)));
        }
        if (!ReadFile(input, chunk, sizeof chunk, &got, nullptr) || got == 0)
            break;
        pending.append(chunk, got);
    }
    if (!pending.empty())
        session->Run(Split(Wide(pending, CP_UTF8)));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    Session session;
    if (argc == 2 && std::wstring(argv[1]) == L"-")
        return RunInput(&session);
    for (int i = 1; i < argc; ++i)
        if (!session.Run(Split(argv[i])))
            return 1;
    return 0;
}
