// A list of text pointers, each element in a heap cell of its own reached through an index
// array.
#include "sysprobe/string_list.h"

void *NewBlock(SIZE_T bytes) {
    return HeapAlloc(GetProcessHeap(), 0, bytes);
}
void FreeBlock(void *block) {
    HeapFree(GetProcessHeap(), 0, block);
}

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
    if (n > kLargestListCount) {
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
