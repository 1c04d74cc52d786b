// The person at the desk: whose hive and profile the per-user steps act in. An elevated remover
// may run as another account than the desktop's (an administrator's password typed at the
// prompt); the Start-menu group, the shortcut, the keys and the VirtualStore copy are the
// desktop user's.
#pragma once

#include "platform/win32.h"
#include "purger/what_stayed.h"

// An account's identifier as text: "S-1-" and up to 15 numbers.
const int kAccountLength = 192;

struct Desk {
    HKEY hive;    // the user's hive: HKEY_CURRENT_USER, or one below HKEY_USERS
    bool ownHive; // the hive is a key this desk opened and closes
    char hiveName[kAccountLength + 16]; // how the box names the hive, trailing backslash included
    char account[kAccountLength];       // the user's identifier; empty off the NT family or unknown
    // kUserNotReached when the desktop's user could not be told or reached, and what was not:
    // the per-user steps then act for the program's own account.
    StayReason unreached;
    char unreachedName[kAccountLength + 16];
};

// Finds the desktop's user (the account of the shell window's process) and opens that user's
// hive when it is not the program's own. LeaveDesk closes what FindDesk opened.
void FindDesk(Desk &desk);
void LeaveDesk(Desk &desk);

// The account a process runs as, as text, in kAccountLength bytes; false when it cannot be told.
bool ReadAccount(HANDLE process, char *account);
