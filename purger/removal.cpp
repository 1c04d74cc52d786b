// One removal under way: its waits and its note of what stayed.
#include "purger/removal.h"

#include "common/text.h"
#include "purger/forced_removal.h"
#include "purger/paths.h"

namespace {

void Wait(const Removal &removal, DWORD milliseconds) {
    if (removal.wait != nullptr) {
        removal.wait(removal.waitContext, milliseconds, removal.count);
    } else if (milliseconds != 0) {
        Sleep(milliseconds);
    }
}

bool Noting(const Removal &removal) {
    return removal.stayed != nullptr && removal.stayed->reason == kNothingStayed;
}

} // namespace

void Pause(const Removal &removal) {
    Wait(removal, kPauseMilliseconds);
}

void Breathe(const Removal &removal) {
    Wait(removal, 0);
}

void NoteLeftInPlace(Removal &removal, const char *folder, const char *name, StayReason reason) {
    if (Noting(removal) && reason != kNothingStayed) {
        removal.stayed->reason = reason;
        char whole[3 * MAX_PATH];
        AppendText(whole + AppendText(whole, folder), name);
        CopyShortened(removal.stayed->path, kMaxPathLength, whole, false);
    }
}

void NoteIfStillThere(Removal &removal, const char *path, StayReason reason) {
    if (!Noting(removal)) {
        return;
    }
    // The entry itself, a folder without its trailing backslash: a link answers for itself.
    char entry[MAX_PATH];
    CopyWithoutTrailingBackslash(entry, path);
    if (!IsGone(entry)) {
        NoteLeftInPlace(removal, entry, "", reason);
    }
}
