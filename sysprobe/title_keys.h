// The publisher's registry subkeys, and the list that carries their names.
#pragma once

#include "platform/win32.h"

// A list of text pointers, each element in a heap cell of its own reached through an index
// array. It owns its cells and index array, never the texts.
class StringList {
  public:
    StringList();
    ~StringList();
    StringList(const StringList &) = delete;
    StringList &operator=(const StringList &) = delete;

    void Clear();
    int Count() const;
    void Allocate(int n);
    void Resize(int n);
    char *&At(int i);

  private:
    void ShrinkInPlace(int n);

    char ***index_;
    int count_;
};

// Reads the names of the subkeys of HKEY_CURRENT_USER\Software\Lu Vareno into the list, one
// heap text each, which the caller then owns.
bool ListTitleKeys(StringList &list);
