// How a name from a folder listing becomes a path that reaches exactly the listed entry. The
// ANSI listing renders characters outside the code page through look-alikes (a full-width
// reverse solidus comes back as "\"), and Windows rewrites what a path says before using it
// (trailing dots and spaces dropped, "." and ".." collapsed, "/" taken as "\", device names):
// a listed name is used only when it is one plain component, and only when a fresh look-up of
// the path built from it gives back the very record that was listed.
#include "purger/entry_names.h"

#include "purger/links.h"
#include "purger/paths.h"

namespace {

// The first count bytes of text equal word (in small letters), ASCII letters folded.
bool StartsWithFolded(const char *text, const char *word, int count) {
    for (int i = 0; i < count; ++i) {
        if (FoldAscii(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// The digits Windows accepts after COM and LPT: 1 to 9 and the superscripts 1, 2 and 3.
bool IsDeviceDigit(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (c >= '1' && c <= '9') || u == 0xB9 || u == 0xB2 || u == 0xB3;
}

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ and CONOUT$, alone or before an
// extension, with any spaces before the dot: Windows opens the device, not the file. Windows'
// list on every system, so stricter than Wine, which takes COM and LPT with a superscript digit
// for plain names; and the superscripts are read as Windows-1252's bytes whatever the code page.
bool IsDeviceName(const char *name) {
    int stem = 0;
    while (name[stem] != '\0' && name[stem] != '.') {
        ++stem;
    }
    while (stem > 0 && name[stem - 1] == ' ') {
        --stem;
    }
    if (stem == 3) {
        return StartsWithFolded(name, "con", 3) || StartsWithFolded(name, "prn", 3) ||
               StartsWithFolded(name, "aux", 3) || StartsWithFolded(name, "nul", 3);
    }
    if (stem == 4) {
        return (StartsWithFolded(name, "com", 3) || StartsWithFolded(name, "lpt", 3)) &&
               IsDeviceDigit(name[3]);
    }
    return (stem == 6 && StartsWithFolded(name, "conin$", 6)) ||
           (stem == 7 && StartsWithFolded(name, "conout$", 7));
}

bool SameTime(const FILETIME &a, const FILETIME &b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The path names the listed entry itself: a fresh look-up of it gives back the same record
// (names, attributes, size, times), and neither that record nor the path is a link. The path's
// attributes are written out, INVALID_FILE_ATTRIBUTES when they cannot be read.
bool ReachesEntry(const char *path, const WIN32_FIND_DATAA &listed, DWORD *attributes) {
    WIN32_FIND_DATAA found;
    found.dwReserved0 = 0;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    bool same = found.dwFileAttributes == listed.dwFileAttributes &&
                found.nFileSizeHigh == listed.nFileSizeHigh &&
                found.nFileSizeLow == listed.nFileSizeLow &&
                SameTime(found.ftCreationTime, listed.ftCreationTime) &&
                SameTime(found.ftLastWriteTime, listed.ftLastWriteTime) &&
                SameText(found.cFileName, listed.cFileName) &&
                SameText(found.cAlternateFileName, listed.cAlternateFileName);
    if (!same) {
        return false;
    }
    // A reparse point by its path only when its fresh record, tag and all, says it is no link.
    *attributes = GetFileAttributesA(path);
    return *attributes == INVALID_FILE_ATTRIBUTES ||
           (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !IsLinkRecord(found);
}

} // namespace

bool IsPlainName(const char *name) {
    int length = 0;
    for (; name[length] != '\0'; ++length) {
        unsigned char c = static_cast<unsigned char>(name[length]);
        if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|') {
            return false;
        }
    }
    // "." and ".." end with a dot too.
    return length > 0 && name[length - 1] != '.' && name[length - 1] != ' ' && !IsDeviceName(name);
}

int AppendReachingName(char *buffer, int length, const WIN32_FIND_DATAA &entry, DWORD *attributes) {
    // A link's own record says what it is, even where its attributes cannot be read.
    if (IsLinkRecord(entry)) {
        return 0;
    }
    int entryLength = length;
    if (IsPlainName(entry.cFileName)) {
        // A name that does not fit is left alone: no other name stands in for it.
        if (!AppendIfFits(buffer, entryLength, entry.cFileName)) {
            return 0;
        }
        if (ReachesEntry(buffer, entry, attributes)) {
            return entryLength;
        }
        CutBack(buffer, length);
        entryLength = length;
    }
    // Otherwise the short name, which every such entry has, under the same rules.
    if (IsPlainName(entry.cAlternateFileName) &&
        AppendIfFits(buffer, entryLength, entry.cAlternateFileName)) {
        if (ReachesEntry(buffer, entry, attributes)) {
            return entryLength;
        }
        CutBack(buffer, length);
    }
    return 0;
}
