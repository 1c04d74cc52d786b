// A list of text pointers, each element in a heap cell of its own reached through an index
// array, and the process heap's blocks that it and its users take.
#pragma once

#include "platform/win32.h"

// A block of the process heap, and its release.
void *NewBlock(SIZE_T bytes);
void FreeBlock(void *block);

// The largest block a 32-bit process can hold: an index array must fit in it, and so must its
// byte count in SIZE_T.
const SIZE_T kLargestBlock = 0x7FFFFFFF;
const int kLargestListCount = static_cast<int>(kLargestBlock / sizeof(char **));

// A list of text pointers, each element in a heap cell of its own reached through an index
// array. It owns its cells and index array, never the texts.
class StringList {
  public:
    StringList();
    ~StringList();
    StringList(const StringList &) = delete;
    StringList &operator=(const StringList &) = delete;

    void Clear();
    int Count() const { return count_; }
    void Allocate(int n);
    void Resize(int n);
    char *&At(int i) { return *index_[i]; }

  private:
    void ShrinkInPlace(int n);

    char ***index_;
    int count_;
};
