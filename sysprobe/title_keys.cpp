// The publisher's registry subkeys, and the list that carries their names.
#include "sysprobe/title_keys.h"

namespace {

const char kTitleKeysPath[] = "Software\\Lu Vareno";
const REGSAM kTitleKeysAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
// Room for the longest name, its terminator and one byte more.
const DWORD kNameSlack = 2;

void *NewBlock(SIZE_T bytes) {
    return HeapAlloc(GetProcessHeap(), 0, bytes);
}
void FreeBlock(void *block) {
    HeapFree(GetProcessHeap(), 0, block);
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
    DWORD bufferLength = longestName + kNameSlack;

    list.Allocate(static_cast<int>(subkeys));
    for (int i = 0; i < list.Count(); ++i) {
        char *text = static_cast<char *>(NewBlock(bufferLength));
        if (text == nullptr) {
            list.Resize(i);
            break;
        }
        text[0] = '\0';
        list.At(i) = text;
    }

    // At most one call per entry: subkeys added since the count are not listed.
    int entries = list.Count();
    for (int i = 0; i < entries; ++i) {
        DWORD length = bufferLength;
        FILETIME lastWrite;
        if (RegEnumKeyExA(key, static_cast<DWORD>(i), list.At(i), &length, nullptr, nullptr,
                          nullptr, &lastWrite) != ERROR_SUCCESS) {
            break;
        }
    }
    RegCloseKey(key);

    // Entries the enumeration never reached still hold the empty text.
    for (int first = 0; first < entries; ++first) {
        if (list.At(first)[0] == '\0') {
            for (int i = first; i < entries; ++i) {
                FreeBlock(list.At(i));
            }
            list.Resize(first);
            break;
        }
    }
    return true;
}
