// The report as text on the clipboard: Ctrl+C or Ctrl+Insert in the window, as in a message box.
#include "sysprobe/report_copy.h"

#include "sysprobe/resource.h"

namespace {

const char kWindowLine[] = "Testeur";
const char kLineEnd[] = "\r\n";
const char kKeyIndent[] = "  ";
const char kPublisherKeysLabel[] = "Cl\xE9s Lu Var\xE9no:";

// The text lines in report order: the field, its label and its unit (none: null).
struct ReportLine {
    int id;
    const char *label;
    const char *unit;
};
const ReportLine kReportLines[] = {
    {IDC_VERSION, "Version:", nullptr},
    {IDC_PROCESSOR, "Processeur:", "MHz"},
    {IDC_MEMORY, "M\xE9moire vive:", "Mb"},
    {IDC_SOUND, "Carte de son:", nullptr},
    {IDC_FREE_DISK, "Espace Disponible:", "Mo"},
    {IDC_DISPLAY_MODE, "Mode d'affichage:", nullptr},
    {IDC_CAPTURE_CODEC, "Codec TechSmith:", nullptr},
};

// Builds the text at text, or only counts its bytes when text is null. It never writes more
// than room bytes, terminator included, whatever the window answers.
struct ReportText {
    char *text;
    SIZE_T length;
    SIZE_T room;
};

bool Fits(const ReportText &out, SIZE_T bytes) {
    return out.text == nullptr || bytes < out.room - out.length;
}

void Put(ReportText &out, const char *piece) {
    SIZE_T bytes = 0;
    while (piece[bytes] != '\0') {
        ++bytes;
    }
    if (!Fits(out, bytes)) {
        return;
    }
    if (out.text != nullptr) {
        for (SIZE_T i = 0; i < bytes; ++i) {
            out.text[out.length + i] = piece[i];
        }
    }
    out.length += bytes;
}

// A line break inside a value (a key name may hold one) would split its line: a blank instead.
void KeepOnOneLine(char *text, SIZE_T bytes) {
    for (SIZE_T i = 0; i < bytes; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            text[i] = ' ';
        }
    }
}

// The value of one line as the window shows it, after a blank when there is one.
void PutField(ReportText &out, HWND dialog, int id) {
    SIZE_T bytes = static_cast<SIZE_T>(SendDlgItemMessageA(dialog, id, WM_GETTEXTLENGTH, 0, 0));
    if (bytes == 0 || !Fits(out, bytes + 1)) {
        return;
    }
    Put(out, " ");
    if (out.text != nullptr) {
        bytes = static_cast<SIZE_T>(SendDlgItemMessageA(
            dialog, id, WM_GETTEXT, bytes + 1, reinterpret_cast<LPARAM>(out.text + out.length)));
        KeepOnOneLine(out.text + out.length, bytes);
    }
    out.length += bytes;
}

void PutTitleKey(ReportText &out, HWND dialog, int index) {
    LRESULT bytes = SendDlgItemMessageA(dialog, IDC_PUBLISHER_KEYS, LB_GETTEXTLEN, index, 0);
    SIZE_T needed = bytes < 0 ? 0 : static_cast<SIZE_T>(bytes);
    if (bytes < 0 || !Fits(out, sizeof kKeyIndent - 1 + needed + sizeof kLineEnd - 1)) {
        return;
    }
    Put(out, kKeyIndent);
    if (out.text != nullptr) {
        bytes = SendDlgItemMessageA(dialog, IDC_PUBLISHER_KEYS, LB_GETTEXT, index,
                                    reinterpret_cast<LPARAM>(out.text + out.length));
        // The list box writes the text and its terminator; a text cut at a zero ends there.
        needed = 0;
        while (static_cast<LRESULT>(needed) < bytes && out.text[out.length + needed] != '\0') {
            ++needed;
        }
        KeepOnOneLine(out.text + out.length, needed);
    }
    out.length += needed;
    Put(out, kLineEnd);
}

void PutReport(ReportText &out, HWND dialog) {
    Put(out, kWindowLine);
    Put(out, kLineEnd);
    for (const ReportLine &line : kReportLines) {
        Put(out, line.label);
        PutField(out, dialog, line.id);
        if (line.unit != nullptr) {
            Put(out, " ");
            Put(out, line.unit);
        }
        Put(out, kLineEnd);
    }
    Put(out, kPublisherKeysLabel);
    Put(out, kLineEnd);
    LRESULT keys = SendDlgItemMessageA(dialog, IDC_PUBLISHER_KEYS, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < keys; ++i) {
        PutTitleKey(out, dialog, i);
    }
}

// True when the keys are a copy gesture: C or Insert with Ctrl and without Alt (Ctrl+Alt is
// AltGr on many keyboards).
bool IsCopyKey(const MSG &message) {
    if (message.message != WM_KEYDOWN || (message.wParam != 'C' && message.wParam != VK_INSERT)) {
        return false;
    }
    return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
}

} // namespace

void CopyProbeReport(HWND dialog) {
    ReportText count = {nullptr, 0, 0};
    PutReport(count, dialog);
    SIZE_T bytes = count.length + 1;

    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return;
    }
    char *text = static_cast<char *>(GlobalLock(memory));
    if (text == nullptr) {
        GlobalFree(memory);
        return;
    }
    ReportText out = {text, 0, bytes};
    PutReport(out, dialog);
    text[out.length] = '\0';
    GlobalUnlock(memory);

    if (!OpenClipboard(dialog)) {
        GlobalFree(memory); // another program holds the clipboard
        return;
    }
    EmptyClipboard();
    // Once set, the block is the system's; only a refusal leaves it ours to free.
    if (SetClipboardData(CF_TEXT, memory) == nullptr) {
        GlobalFree(memory);
    }
    CloseClipboard();
}

bool HandleCopyKey(HWND dialog, const MSG &message) {
    if (!IsCopyKey(message)) {
        return false;
    }
    if (message.hwnd != dialog && !IsChild(dialog, message.hwnd)) {
        return false;
    }
    CopyProbeReport(dialog);
    return true;
}
