// What every piece of the remover's engine stands on: the path built in a MAX_PATH buffer with
// its running length, and the one ASCII fold.
#pragma once

#include "platform/win32.h"

// Characters a path may hold beside its terminator.
const int kMaxPathLength = MAX_PATH - 1;

// Appends text at length when the result still fits in MAX_PATH with its terminator, and
// moves length on; otherwise leaves buffer and length as they were and returns false.
bool AppendIfFits(char *buffer, int &length, const char *text);

// Cuts the path back to its first length characters.
inline void CutBack(char *buffer, int length) {
    buffer[length] = '\0';
}

// Copies a path of at most kMaxPathLength characters without its one trailing backslash, so
// that a folder that is a link answers for itself and not for its target; returns the length
// copied.
int CopyWithoutTrailingBackslash(char *destination, const char *path);

// The letters A to Z as a to z, every other byte as it is, whatever the locale.
inline char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equality of the first count bytes of two texts (less when both end sooner), with only the
// letters A to Z folded to a to z: accented letters match only themselves.
bool SameTextFoldingAscii(const char *a, const char *b, int count);

// Equality of two texts, byte for byte.
inline bool SameText(const char *a, const char *b) {
    for (int i = 0;; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
        if (a[i] == '\0') {
            return true;
        }
    }
}
