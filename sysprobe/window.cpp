// The probe's window: it fills its report while the dialog is created, then only shows it.
#include "sysprobe/window.h"

#include "common/dialog.h"
#include "sysprobe/clock.h"
#include "sysprobe/hardware.h"
#include "sysprobe/report_copy.h"
#include "sysprobe/resource.h"
#include "sysprobe/publisher_keys.h"
#include "sysprobe/version.h"

namespace {

const int kReportBufferSize = MAX_PATH;
const int kDisplayWidth = 1024;
const int kDisplayHeight = 768;
const int kTrueColourBits = 32;
const int kHighColourBits = 16;

const int kTextFields[] = {IDC_VERSION,   IDC_PROCESSOR,    IDC_MEMORY,       IDC_SOUND,
                           IDC_FREE_DISK, IDC_DISPLAY_MODE, IDC_CAPTURE_CODEC};

void SetField(HWND dialog, int id, const char *text) {
    SendDlgItemMessageA(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void SetNumberField(HWND dialog, int id, char *buffer, int value) {
    wsprintfA(buffer, "%d", value);
    SetField(dialog, id, buffer);
}

void SetYesNoField(HWND dialog, int id, bool yes) {
    SetField(dialog, id, yes ? "Oui" : "Non");
}

} // namespace

void FillProbeReport(HWND dialog) {
    StringList publisherKeys;
    char buffer[kReportBufferSize];
    WindowsVersionCode code;

    for (int id : kTextFields) {
        SetField(dialog, id, "");
    }

    DescribeWindowsVersion(buffer, &code);
    SetField(dialog, IDC_VERSION, buffer);
    SendDlgItemMessageA(dialog, IDC_VERSION, EM_SETSEL, 0, 0);

    SetNumberField(dialog, IDC_PROCESSOR, buffer, MeasureProcessorMhz());
    SetNumberField(dialog, IDC_MEMORY, buffer, static_cast<int>(GetInstalledMemoryMb()));
    SetYesNoField(dialog, IDC_SOUND, HasSoundDevice());
    SetNumberField(dialog, IDC_FREE_DISK, buffer, GetFreeDiskMb());

    if (TestDisplayMode(kDisplayWidth, kDisplayHeight, kTrueColourBits) == 0) {
        SetField(dialog, IDC_DISPLAY_MODE, "1024 X 768 X 32 disponible");
    } else if (TestDisplayMode(kDisplayWidth, kDisplayHeight, kHighColourBits) == 0) {
        SetField(dialog, IDC_DISPLAY_MODE, "1024 X 768 X 16 disponible");
    }

    SetYesNoField(dialog, IDC_CAPTURE_CODEC, HasCaptureCodec());

    ListPublisherKeys(publisherKeys);
    for (int i = 0; i < publisherKeys.Count(); ++i) {
        SendDlgItemMessageA(dialog, IDC_PUBLISHER_KEYS, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(publisherKeys.At(i)));
        FreeBlock(publisherKeys.At(i));
    }
}

INT_PTR CALLBACK ProbeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        FillProbeReport(dialog);
        return TRUE;
    default:
        return HandleDialogClosing(dialog, message, wParam) ? TRUE : FALSE;
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    LoadThemedControls();
    HWND dialog =
        CreateDialogParamA(instance, MAKEINTRESOURCE(IDD_PROBE), nullptr, ProbeDialogProc, 0);
    if (dialog == nullptr) {
        return 0;
    }
    return ShowDialogUntilQuit(instance, dialog, IDI_PROBE, showCommand, HandleCopyKey);
}
