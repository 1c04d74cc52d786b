// What every piece of the remover's engine stands on: the path built in a MAX_PATH buffer with
// its running length, and the one ASCII fold.
#include "purger/paths.h"

#include "common/text.h"

bool AppendIfFits(char *buffer, int &length, const char *text) {
    if (length + lstrlenA(text) > kMaxPathLength) {
        return false;
    }
    length += AppendText(buffer + length, text);
    return true;
}

int CopyWithoutTrailingBackslash(char *destination, const char *path) {
    int length = AppendText(destination, path);
    if (length > 0 && destination[length - 1] == '\\') {
        CutBack(destination, --length);
    }
    return length;
}

bool SameTextFoldingAscii(const char *a, const char *b, int count) {
    for (int i = 0; i < count; ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
        if (a[i] == '\0') {
            return true;
        }
    }
    return true;
}
