// The publisher's registry subkeys.
#include "sysprobe/title_keys.h"

StringList::StringList() : index_(nullptr), count_(0) {}
StringList::~StringList() { Clear(); }
void StringList::Clear() {}
int StringList::Count() const { return count_; }
void StringList::Allocate(int) {}
void StringList::Resize(int) {}
char *&StringList::At(int i) { return *index_[i]; }

bool ListTitleKeys(StringList &list) {
    list.Clear();
    return false;
}
