// One removal under way, handed to every step that pauses, notes what stayed or counts: how it
// waits, the note of what stayed, and the count of what went.
#pragma once

#include "platform/win32.h"
#include "purger/desk.h"
#include "purger/what_stayed.h"

// The pause that paces every folder removal.
const DWORD kPauseMilliseconds = 100;

// How a removal waits: for kPauseMilliseconds at each pause, and for 0 between two entries of
// a folder, a moment in which the caller may do its own work; removed is the count of
// components removed so far, and context the caller's own, as it gave it.
typedef void (*WaitProcedure)(void *context, DWORD milliseconds, int removed);

struct Removal {
    int count;          // the components removed so far
    WaitProcedure wait; // null: each pause is a Sleep, and the moments between entries nothing
    void *waitContext;  // handed to each wait
    WhatStayed *stayed; // where the note goes, cleared when the removal starts; null: nowhere
    const Desk *desk;   // whose per-user places the steps act in
};

// A pause, and the moment between two entries of a folder, with the count so far.
void Pause(const Removal &removal);
void Breathe(const Removal &removal);

// Only the first note of a removal is kept. An entry that the walk lists and leaves in place:
// its folder's path and its listed name, which together may be longer than a path may be (up
// to three paths' worth).
void NoteLeftInPlace(Removal &removal, const char *folder, const char *name, StayReason reason);
// An entry whose removal failed (a folder's path with its trailing backslash), noted without
// that backslash, and only when it is still there.
void NoteIfStillThere(Removal &removal, const char *path, StayReason reason);
