// Folders held open while the engine works in them, so that nobody can rename or replace them
// with a link between two calls.
#pragma once

#include "platform/win32.h"
#include "purger/what_stayed.h"

// The folder whose path, with its trailing backslash, fills length bytes, opened so that
// nobody can rename, replace or remove it while the handle lives. The path is the same again
// on return. A folder that another program holds open without sharing is held elsewhere.
enum HoldResult { kHeld, kMissing, kRefused, kHeldElsewhere, kLinkInPlace };
HoldResult HoldFolder(char *path, int length, HANDLE *hold);
// Why a folder that is there and could not be held stays.
StayReason WhyNotHeld(HoldResult result);
void ReleaseFolder(HANDLE &hold);

// The folders of a path below its base, each held in turn, outermost first: ends[i] is the
// length of the i-th folder's path, trailing backslash included. Below a folder that is missing
// nothing is held (nothing is there); from a folder that exists but cannot be held (a link, or
// a folder that refuses to be opened) on, nothing may be touched.
const int kMaxLevels = MAX_PATH / 2;
struct FolderChain {
    int levels;
    int held;             // levels held, from the outermost
    int blocked;          // the first level that cannot be held, or levels
    HoldResult blockedBy; // what the blocked level answered, when there is one
    int ends[kMaxLevels];
    HANDLE holds[kMaxLevels];
};
void HoldChain(char *path, int from, int length, FolderChain &chain);
void ReleaseChain(FolderChain &chain);
