// What the engine's pieces share: path building with a running length, the pause, links,
// the folder holds, and how a listed name becomes a path.
#pragma once

#include "platform/win32.h"
#include "purger/engine.h"

// Characters a path may hold beside its terminator.
const int kMaxPathLength = MAX_PATH - 1;

// Appends text at length when the result still fits in MAX_PATH with its terminator, and
// moves length on; otherwise leaves buffer and length as they were and returns false.
bool AppendIfFits(char *buffer, int &length, const char *text);

// The 100 ms pause that paces every folder removal, and the moment between two entries of a
// folder: both spent as the removal's caller asked.
void Pause();
void Breathe();

// After a removal that failed: true when the entry can no longer be found all the same.
bool IsGone(const char *path);

// The NT family has links, folder handles and registry links; the 95 family and Win32s have
// none of them.
bool IsNtFamily();

// True for a junction, symbolic link or mount point: an entry the engine never descends into
// and never deletes. An entry whose attributes cannot be read is not taken for one.
bool IsLink(const char *path);

// The folder whose path, with its trailing backslash, fills length bytes, opened so that
// nobody can rename, replace or remove it while the handle lives.
enum HoldResult { kHeld, kMissing, kRefused };
HoldResult HoldFolder(char *path, int length, HANDLE *hold);
void ReleaseFolder(HANDLE &hold);

// The folders of a path below its base, each held in turn, outermost first: levels[i] is the
// length of the i-th folder's path, trailing backslash included. Below a folder that is missing
// nothing is held (nothing is there); from a folder that exists but cannot be held (a link, or
// a folder that refuses to be opened) on, nothing may be touched.
const int kMaxLevels = MAX_PATH / 2;
struct FolderChain {
    int levels;
    int held;    // levels held, from the outermost
    int blocked; // the first level that cannot be held, or levels
    int ends[kMaxLevels];
    HANDLE holds[kMaxLevels];
};
void HoldChain(char *path, int from, int length, FolderChain &chain);
void ReleaseChain(FolderChain &chain);

// A name from a folder listing that can stand as one path component as it is: nothing that
// Windows would split, rewrite or take for a device.
bool IsPlainName(const char *name);

// Appends to the folder path in buffer (length bytes) a plain name that reaches exactly the
// listed entry: its listed name, or else its short name. Returns the entry path's length and
// writes what GetFileAttributesA answers for it, or returns 0 with the buffer as it was when
// neither fits, is plain or reaches the entry.
int AppendReachingName(char *buffer, int length, const WIN32_FIND_DATAA &entry, DWORD *attributes);

// The parent walk of a step whose path was built on a base of builtOn characters: it never
// climbs above that base, whatever the fresh lookup of the base says.
void PruneEmptyParentsBelow(const char *folder, BaseFolder base, int builtOn, int &count);

// Deletes the title key and its subkeys in the hive; adds each key deleted to count.
void DeleteTitleKey(HKEY hive, const char *parent, const char *name, int &count);
