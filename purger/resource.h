// Resource and control numbers of the remover, shared by the code and the resource script.
#pragma once

#define IDD_REMOVER 101
#define IDI_REMOVER 103

#define IDC_TITLES 1001
#define IDC_REMOVE 1002
