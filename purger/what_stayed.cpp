// What stayed of a removal: the note of the first of the title's own entries that could not be
// removed, and a text shortened in its middle to fit.
#include "purger/what_stayed.h"

#include "common/text.h"
#include "purger/forced_removal.h"
#include "purger/paths.h"

namespace {

const char kEllipsis[] = "...";
const int kEllipsisLength = 3;

// The record of the removal under way, if it keeps one.
WhatStayed *note = nullptr;

bool Noting() {
    return note != nullptr && note->reason == kNothingStayed;
}

} // namespace

void KeepNoteIn(WhatStayed *stayed) {
    note = stayed;
    if (note != nullptr) {
        note->reason = kNothingStayed;
        note->path[0] = '\0';
    }
}

void NoteLeftInPlace(const char *folder, const char *name, StayReason reason) {
    if (Noting() && reason != kNothingStayed) {
        note->reason = reason;
        CopyShortened(note->path, kMaxPathLength, folder, name);
    }
}

void NoteIfStillThere(const char *path, StayReason reason) {
    if (!Noting()) {
        return;
    }
    // The entry itself, a folder without its trailing backslash: a link answers for itself.
    char entry[MAX_PATH];
    CopyWithoutTrailingBackslash(entry, path);
    if (!IsGone(entry)) {
        NoteLeftInPlace(entry, "", reason);
    }
}

void CopyShortened(char *destination, int limit, const char *head, const char *tail) {
    int headLength = lstrlenA(head);
    int length = headLength + lstrlenA(tail);
    // The text's characters before front and from back on are kept.
    int front = length;
    int back = length;
    if (length > limit) {
        front = (limit - kEllipsisLength) / 2;
        back = length - (limit - kEllipsisLength - front);
    }
    int written = 0;
    for (int i = 0; i < length; ++i) {
        if (i == front) {
            written += AppendText(destination + written, kEllipsis);
        }
        if (i < front || i >= back) {
            destination[written++] = i < headLength ? head[i] : tail[i - headLength];
        }
    }
    destination[written] = '\0';
}
