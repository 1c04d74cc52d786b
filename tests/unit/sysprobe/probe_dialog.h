// The probe's dialog template as the simulation builds it: its controls with their classes
// and styles, in z-order.
#pragma once

#include "platform/sim/sim.h"
#include "sysprobe/resource.h"

inline void DefineProbeDialog() {
    const DWORD field = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
    const DWORD list = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT |
                       LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL;
    sim::DefineDialog(IDD_PROBE, {
                                     {IDC_VERSION, "EDIT", field, ""},
                                     {IDC_PROCESSOR, "EDIT", field, ""},
                                     {IDC_MEMORY, "EDIT", field, ""},
                                     {IDC_SOUND, "EDIT", field, ""},
                                     {IDC_DISPLAY_MODE, "EDIT", field, ""},
                                     {IDC_CAPTURE_CODEC, "EDIT", field, ""},
                                     {IDC_TITLE_KEYS, "LISTBOX", list, ""},
                                     {IDC_FREE_DISK, "EDIT", field, ""},
                                 });
}
