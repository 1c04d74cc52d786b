// Folders held open while the engine works in them, so that nobody can rename or replace them
// with a link between two calls. Where folders cannot be held (the 95 family, which has no
// links either), their attributes are all there is.
#include "purger/folder_holds.h"

#include "purger/forced_removal.h"
#include "purger/links.h"

namespace {

const DWORD kHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE; // and not FILE_SHARE_DELETE
const DWORD kHoldFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

} // namespace

HoldResult HoldFolder(char *path, int length, HANDLE *hold) {
    *hold = INVALID_HANDLE_VALUE;
    path[length - 1] = '\0';
    HoldResult result = kHeld;
    // The 95 family has no links and cannot open folders: the attributes are all there is.
    if (IsNtFamily()) {
        HANDLE opened = CreateFileA(path, GENERIC_READ, kHoldSharing, nullptr, OPEN_EXISTING,
                                    kHoldFlags, nullptr);
        DWORD error = GetLastError();
        BY_HANDLE_FILE_INFORMATION information;
        information.dwFileAttributes = 0; // what a failed query leaves
        if (opened == INVALID_HANDLE_VALUE) {
            bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            result = missing ? kMissing : WhyRefused(error) == kInUse ? kHeldElsewhere : kRefused;
        } else if (!GetFileInformationByHandle(opened, &information) ||
                   (information.dwFileAttributes &
                    (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                       FILE_ATTRIBUTE_DIRECTORY) {
            // Opened as itself, a link shows its own attributes: only a plain folder is held.
            CloseHandle(opened);
            result = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                         ? kLinkInPlace
                         : kRefused;
        } else {
            *hold = opened;
        }
    }
    // Wine opens a link's target even when asked for the link itself (row 1 of the table of
    // answers atop platform/sim/files.cpp): asked after the open, the name's own attributes tell
    // whether what is held is the folder that was named. Asked without the backslash, so that a
    // link answers for itself and not for its target.
    if (result == kHeld && IsLink(path)) {
        ReleaseFolder(*hold);
        result = kLinkInPlace;
    }
    path[length - 1] = '\\';
    return result;
}

StayReason WhyNotHeld(HoldResult result) {
    return result == kLinkInPlace ? kLinkLeft : result == kHeldElsewhere ? kInUse : kRemovalRefused;
}

void ReleaseFolder(HANDLE &hold) {
    if (hold != INVALID_HANDLE_VALUE) {
        CloseHandle(hold);
        hold = INVALID_HANDLE_VALUE;
    }
}

void HoldChain(char *path, int from, int length, FolderChain &chain) {
    chain.levels = 0;
    chain.held = 0;
    chain.blocked = -1;
    for (int i = from; i < length && chain.levels < kMaxLevels; ++i) {
        if (path[i] != '\\') {
            continue;
        }
        int level = chain.levels++;
        chain.ends[level] = i + 1;
        chain.holds[level] = INVALID_HANDLE_VALUE;
        if (chain.blocked < 0 && chain.held == level) {
            HoldResult result = HoldFolder(path, i + 1, &chain.holds[level]);
            if (result == kHeld) {
                ++chain.held;
            } else if (result != kMissing) {
                chain.blocked = level;
                chain.blockedBy = result;
            }
        }
    }
    if (chain.blocked < 0) {
        chain.blocked = chain.levels;
    }
}

void ReleaseChain(FolderChain &chain) {
    for (int level = chain.levels - 1; level >= 0; --level) {
        ReleaseFolder(chain.holds[level]);
    }
}
