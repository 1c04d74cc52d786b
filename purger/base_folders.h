// The base folders the remover's paths are built on: which value of the registry each comes
// from, whose it is, and whether it can serve.
#pragma once

#include "platform/win32.h"
#include "purger/desk.h"
#include "purger/what_stayed.h"

// The base folder a step is built on and its parent walk stops at.
enum BaseFolder {
    kProgramFilesBase,
    kVirtualStoreBase,
    kProgramsBase,
    kCommonProgramsBase,
    kDesktopBase,
    kCommonDesktopBase,
    kNoTwin,
};

// The base where the same entries may also lie: the user's VirtualStore copy of Program Files
// (NT 6.0 and later), the all-users Programs and Desktop folders (the NT family); kNoTwin for
// the twins themselves.
BaseFolder TwinOf(BaseFolder base);

struct Base {
    // The folder with its trailing backslash; when the base cannot serve, what the box names.
    char path[3 * MAX_PATH];
    int length; // 0: no base
    // Each folder whose path ends at a backslash from here on is held while a step works and
    // must be plain: for the user's bases from the profile folder (or the network share) down,
    // for the machine's only those below the base.
    int heldFrom;
    // Why a base that the system has cannot serve (kNoBase, kPathTooLong), or kNothingStayed.
    StayReason refused;
};

// Reads the base for the desk's user; returns its length. 0 where the system has no such
// folder (the value is missing or not text), and then also where it has one that cannot serve:
// not an absolute path of plain folder names, too long, not reached exactly by an ANSI name,
// or a user's folder outside that user's profile.
int GetBaseFolder(const Desk &desk, BaseFolder base, Base &found);
