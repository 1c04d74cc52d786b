// Resource and control numbers of the probe, shared by the code and the resource script.
#pragma once

#define IDD_PROBE 101
#define IDI_PROBE 106

#define IDC_VERSION 1001
#define IDC_PROCESSOR 1002
#define IDC_MEMORY 1003
#define IDC_SOUND 1005
#define IDC_FREE_DISK 1006
#define IDC_DISPLAY_MODE 1007
#define IDC_CAPTURE_CODEC 1009
#define IDC_PUBLISHER_KEYS 1011
