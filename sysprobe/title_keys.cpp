// The publisher's registry subkeys, and the list that carries their names.
#include "sysprobe/title_keys.h"

namespace {

const char kTitleKeysPath[] = "Software\\Lu Vareno";
const REGSAM kTitleKeysAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
// The largest block a 32-bit process can hold: an index array must fit in it, and so must its
// byte count in SIZE_T.
const SIZE_T kLargestBlock = 0x7FFFFFFF;
const int kLargestCount = static_cast<int>(kLargestBlock / sizeof(char **));

void *NewBlock(SIZE_T bytes) {
    return HeapAlloc(GetProcessHeap(), 0, bytes);
}
void FreeBlock(void *block) {
    HeapFree(GetProcessHeap(), 0, block);
}

// Names are read in the ANSI code page, but the registry gives the longest one in UTF-16
// units: one unit takes up to three bytes there (UTF-8; a double-byte code page needs two).
// A name holds at most 255 units, so no name needs more than kLargestNameBytes.
const DWORD kLongestNameUnits = 255;
const DWORD kBytesPerUnit = 3;
const DWORD kLargestNameBytes = kLongestNameUnits * kBytesPerUnit + 1;

// The bytes that any name of the given length in units takes, with its terminator.
DWORD NameBufferBytes(DWORD longestUnits) {
    if (longestUnits > kLongestNameUnits) {
        longestUnits = kLongestNameUnits;
    }
    return longestUnits * kBytesPerUnit + 1;
}

LONG ReadName(HKEY key, DWORD index, char *text, DWORD bytes) {
    DWORD length = bytes;
    FILETIME lastWrite;
    return RegEnumKeyExA(key, index, text, &length, nullptr, nullptr, nullptr, &lastWrite);
}

} // namespace

// A failed heap allocation ends the list where it happened: Allocate and a growing Resize
// keep the cells made so far, or the list as it was when the index array itself fails; a
// shrinking Resize that gets no new index array keeps the old one.

StringList::StringList() : index_(nullptr), count_(0) {}

StringList::~StringList() {
    Clear();
}

void StringList::Clear() {
    if (index_ == nullptr) {
        return;
    }
    for (int i = count_ - 1; i >= 0; --i) {
        FreeBlock(index_[i]);
    }
    FreeBlock(index_);
    index_ = nullptr;
    count_ = 0;
}

int StringList::Count() const {
    return count_;
}

// Fresh cells for n elements: from an empty list, a Resize makes exactly those.
void StringList::Allocate(int n) {
    Clear();
    Resize(n);
}

void StringList::Resize(int n) {
    if (n == count_) {
        return;
    }
    if (n <= 0) {
        Clear();
        return;
    }
    if (n > kLargestCount) {
        return; // its index array could not exist: the list stays as it is
    }
    char ***index = static_cast<char ***>(NewBlock(static_cast<SIZE_T>(n) * sizeof(char **)));
    if (index == nullptr) {
        if (n < count_) {
            ShrinkInPlace(n); // shrinking never fails
        }
        return;
    }
    int kept = n < count_ ? n : count_;
    for (int i = 0; i < kept; ++i) {
        index[i] = index_[i];
    }
    for (int i = n; i < count_; ++i) {
        FreeBlock(index_[i]);
    }
    if (index_ != nullptr) {
        FreeBlock(index_);
    }
    int made = kept;
    for (int i = kept; i < n; ++i) {
        char **cell = static_cast<char **>(NewBlock(sizeof(char *)));
        if (cell == nullptr) {
            break;
        }
        index[i] = cell;
        ++made;
    }
    if (made == 0) {
        FreeBlock(index);
        index = nullptr;
    }
    index_ = index;
    count_ = made;
}

void StringList::ShrinkInPlace(int n) {
    for (int i = count_ - 1; i >= n; --i) {
        FreeBlock(index_[i]);
    }
    count_ = n;
}

char *&StringList::At(int i) {
    return *index_[i];
}

bool ListTitleKeys(StringList &list) {
    list.Clear();
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kTitleKeysPath, 0, kTitleKeysAccess, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    DWORD subkeys = 0;
    DWORD longestName = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &longestName, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        subkeys == 0) {
        RegCloseKey(key);
        return false;
    }
    DWORD bufferLength = NameBufferBytes(longestName);

    list.Allocate(subkeys > static_cast<DWORD>(kLargestCount) ? kLargestCount
                                                              : static_cast<int>(subkeys));
    for (int i = 0; i < list.Count(); ++i) {
        char *text = static_cast<char *>(NewBlock(bufferLength));
        if (text == nullptr) {
            list.Resize(i);
            break;
        }
        text[0] = '\0';
        list.At(i) = text;
    }

    // One index an entry at most: subkeys added since the count are not listed. Each name read
    // goes to the next entry, so a name that cannot be read leaves no gap, and only the names
    // really read are kept, whatever bytes they hold (a counted name may begin with a zero).
    int entries = list.Count();
    int read = 0;
    DWORD entryLength = bufferLength;
    for (int index = 0; index < entries; ++index) {
        LONG result = ReadName(key, static_cast<DWORD>(index), list.At(read), entryLength);
        if (result == ERROR_MORE_DATA && entryLength < kLargestNameBytes) {
            char *larger = static_cast<char *>(NewBlock(kLargestNameBytes));
            if (larger != nullptr) {
                larger[0] = '\0';
                FreeBlock(list.At(read));
                list.At(read) = larger;
                entryLength = kLargestNameBytes;
                result = ReadName(key, static_cast<DWORD>(index), larger, entryLength);
            }
        }
        if (result == ERROR_SUCCESS) {
            ++read;
            entryLength = bufferLength;
        } else if (result != ERROR_MORE_DATA) {
            break; // no more subkeys, or the key itself is gone
        }
    }
    RegCloseKey(key);

    for (int i = read; i < entries; ++i) {
        FreeBlock(list.At(i));
    }
    list.Resize(read);
    return true;
}
