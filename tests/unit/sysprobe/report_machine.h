// The machine the probe's report is filled on, for the unit tests and the fuzzers of the whole
// report: the probe's dialog as designed, Program Files on drive C:, and the dialog made.
#pragma once

#include "dialog_templates.h"
#include "platform/sim/sim.h"
#include "sysprobe/resource.h"
#include "sysprobe/window.h"

inline HINSTANCE const kProbeInstance = reinterpret_cast<HINSTANCE>(0x400000);
inline const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline const char kPublisherKey[] = "Software\\Lu Vareno";

// What CreateDialogParamA makes of the probe's template, and nothing else on the machine.
inline void DefineProbeDialog() {
    sim::DefineDialog(IDD_PROBE, kProbeControls);
}

// The machine of a report: the dialog, and the Program Files folder whose drive the free-space
// line measures.
inline void SetUpReportMachine() {
    DefineProbeDialog();
    sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir",
                      "C:\\Program Files");
}

// Creates the probe's dialog, which fills its report before the call returns.
inline HWND OpenReport() {
    return CreateDialogParamA(kProbeInstance, MAKEINTRESOURCE(IDD_PROBE), nullptr, ProbeDialogProc,
                              0);
}
