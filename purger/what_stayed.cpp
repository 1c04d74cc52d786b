// What stayed of a removal: the note of the first of the title's own entries that could not be
// removed, and a text shortened to fit.
#include "purger/what_stayed.h"

#include "common/text.h"
#include "purger/paths.h"

namespace {

const char kEllipsis[] = "...";
const int kEllipsisLength = 3;

// The publisher's folder, as the file system and the registry name it: the component after it
// is the title's own folder.
const char *const kPublisherFolders[] = {"Lu Var\xE9no", "Lu Vareno"};

bool IsPublisherFolder(const char *component, int length) {
    for (const char *name : kPublisherFolders) {
        if (lstrlenA(name) == length && SameTextFoldingAscii(component, name, length)) {
            return true;
        }
    }
    return false;
}

// The bytes from start up to end are left out, "..." in their place; none when end is start.
struct Cut {
    int start;
    int end;
};

int ShortenedLength(int length, const Cut &first, const Cut &second) {
    int shortened = length;
    const Cut *cuts[] = {&first, &second};
    for (const Cut *cut : cuts) {
        if (cut->end > cut->start) {
            shortened += kEllipsisLength - (cut->end - cut->start);
        }
    }
    return shortened;
}

void WriteCut(char *destination, const char *text, int length, const Cut &first,
              const Cut &second) {
    const Cut *cuts[] = {&first, &second};
    int written = 0;
    for (int i = 0; i < length; ++i) {
        bool kept = true;
        for (const Cut *cut : cuts) {
            if (cut->end > cut->start && i == cut->start) {
                written += AppendText(destination + written, kEllipsis);
            }
            kept = kept && (i < cut->start || i >= cut->end);
        }
        if (kept) {
            destination[written++] = text[i];
        }
    }
    destination[written] = '\0';
}

// The first backslash at or after from (a character's start), or length.
int NextBackslash(const char *text, int from, int length) {
    while (from < length && text[from] != '\\') {
        from = static_cast<int>(CharNextA(text + from) - text);
    }
    return from;
}

// The end of a cut that starts at start and grows a folder at a time up to limit: the next
// backslash after end, or -1 past limit.
int GrowCut(const char *text, int start, int end, int limit, int length) {
    int next = NextBackslash(text, end == start && text[end] != '\\' ? end : end + 1, length);
    return next <= limit ? next : -1;
}

// Where a path is cut at folders: the backslash that ends its first folder, the backslash
// before the publisher's folder and the one after the title's own folder (-1 when the path
// has no such pair, or the title's folder is its last name), and its last backslash.
struct Folders {
    int first;
    int publisher;
    int title;
    int last;
};

Folders FindFolders(const char *text, int length) {
    // Set one by one: an initialiser list would be copied from a writable section of its own.
    Folders found;
    found.first = found.publisher = found.title = found.last = -1;
    int publisherEnd = -1;
    for (int i = 0, previous = -1; i < length; i = static_cast<int>(CharNextA(text + i) - text)) {
        // A backslash that opens a path ("\\\\server") ends no folder.
        if (text[i] != '\\' || (found.first < 0 && i <= 1)) {
            continue;
        }
        if (found.first < 0) {
            found.first = i;
        } else if (found.publisher < 0 &&
                   IsPublisherFolder(text + previous + 1, i - previous - 1)) {
            found.publisher = previous;
            publisherEnd = i;
        } else if (found.publisher >= 0 && found.title < 0 && previous == publisherEnd) {
            found.title = i;
        }
        found.last = i;
        previous = i;
    }
    if (found.title < 0) {
        found.publisher = -1;
    }
    return found;
}

// Keeps the first folder, the title's own folder and the last name whole, leaving out whole
// folders between the first and the title's folder, then between it and the last name, each
// from its start; without the title's folder, between the first folder and the last name.
// False when even then the path does not fit.
bool CopyAtFolders(char *destination, int limit, const char *text, int length,
                   const Folders &folders) {
    if (folders.first < 0 || folders.last <= folders.first) {
        return false;
    }
    bool titled = folders.publisher >= 0;
    Cut first = {folders.first + 1, folders.first + 1};
    Cut second = {titled ? folders.title + 1 : length, titled ? folders.title + 1 : length};
    int firstLimit = titled ? folders.publisher : folders.last;
    for (int end = first.end; end >= 0; end = GrowCut(text, first.start, end, firstLimit, length)) {
        first.end = end;
        if (ShortenedLength(length, first, second) <= limit) {
            WriteCut(destination, text, length, first, second);
            return true;
        }
    }
    for (int end = second.end; titled && end >= 0;
         end = GrowCut(text, second.start, end, folders.last, length)) {
        second.end = end;
        if (ShortenedLength(length, first, second) <= limit) {
            WriteCut(destination, text, length, first, second);
            return true;
        }
    }
    return false;
}

} // namespace

void CopyShortened(char *destination, int limit, const char *text, bool atFolders) {
    int length = lstrlenA(text);
    Cut none = {length, length};
    if (length <= limit) {
        WriteCut(destination, text, length, none, none);
        return;
    }
    if (atFolders) {
        Folders folders = FindFolders(text, length);
        if (CopyAtFolders(destination, limit, text, length, folders)) {
            return;
        }
        folders.publisher = -1;
        if (CopyAtFolders(destination, limit, text, length, folders)) {
            return;
        }
    }
    // Half the room at each end, walked a character at a time: a double-byte character's trail
    // byte may be a backslash, and no cut may part its two bytes.
    int room = limit - kEllipsisLength;
    Cut middle = {0, length};
    for (int i = 0, next; i < length; i = next) {
        next = static_cast<int>(CharNextA(text + i) - text);
        if (next <= room / 2) {
            middle.start = next;
        } else if (length - i <= room - middle.start) {
            middle.end = i;
            break;
        }
    }
    WriteCut(destination, text, length, middle, none);
}
