// The simulated folder listing: FindFirstFile, FindNextFile and FindClose, and the records they
// fill, each name rendered for the A or the W call.
//
// Leaves out: matching a pattern against short names (Windows does, so "*.htm" also lists
// "a.html"); a search sees its folder as it was when it began, not the entries made or removed
// since.
#include "platform/sim/file_system.h"
#include "platform/sim/names.h"

#include <cstring>

namespace sim {
namespace fs {
namespace {

// A listed entry as the platform holds it; the A and W calls each render it their way.
struct Record {
    std::u16string name, shortName;
    DWORD attributes;
    DWORD reparseTag;
    FILETIME created, accessed, written;
    DWORD size;
};
struct Search {
    std::vector<Record> entries;
    size_t next = 0;
};
std::map<uintptr_t, Search> searches;

FILETIME TimeOf(const Node *node, DWORD offset) {
    FILETIME time;
    time.dwLowDateTime = node->file * 16 + offset;
    time.dwHighDateTime = 0x01D9A000;
    return time;
}

Record Describe(const std::u16string &name, const Node *node, bool withShortName) {
    // Under Wine a file link that looks plain shows its target's attributes, size and times
    // under its own name.
    if (node->looksPlain && !OnWindows()) {
        const Node *target = Through(const_cast<Node *>(node), 8);
        Record record = Describe(name, target != nullptr ? target : node, false);
        record.shortName = withShortName ? node->shortName : u"";
        return record;
    }
    // Windows gives a reparse point's tag beside its attributes; Wine leaves it unwritten.
    DWORD tag = node->reparseTag;
    if (tag == 0 && (node->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        tag = node->IsFolder() ? kReparseTagMountPoint : kReparseTagSymlink;
    }
    return {name,
            withShortName ? node->shortName : u"",
            WithDotHidden(name, node->attributes),
            tag,
            TimeOf(node, 0),
            TimeOf(node, 1),
            TimeOf(node, 2),
            static_cast<DWORD>(node->content.size())};
}

// Wine leaves dwReserved0 as the caller had it, for every entry; Windows writes the tag there.
template <typename Data> void FillTimes(Data *data, const Record &record, DWORD unwritten) {
    data->dwFileAttributes = record.attributes;
    data->dwReserved0 = OnWindows() ? record.reparseTag : unwritten;
    data->ftCreationTime = record.created;
    data->ftLastAccessTime = record.accessed;
    data->ftLastWriteTime = record.written;
    data->nFileSizeLow = record.size;
}

void CopyAnsi(char *to, size_t room, const std::u16string &name) {
    std::string ansi = NarrowAnsi(name);
    std::strncpy(to, ansi.c_str(), room - 1);
    to[room - 1] = '\0';
}

void Fill(WIN32_FIND_DATAA *data, const Record &record) {
    DWORD unwritten = data->dwReserved0;
    std::memset(data, 0, sizeof *data);
    FillTimes(data, record, unwritten);
    CopyAnsi(data->cFileName, sizeof data->cFileName, record.name);
    CopyAnsi(data->cAlternateFileName, sizeof data->cAlternateFileName, record.shortName);
}

void CopyWide(WCHAR *to, size_t room, const std::u16string &name) {
    size_t i = 0;
    for (; i + 1 < room && i < name.size(); ++i) {
        to[i] = static_cast<WCHAR>(name[i]);
    }
    to[i] = 0;
}

void Fill(WIN32_FIND_DATAW *data, const Record &record) {
    DWORD unwritten = data->dwReserved0;
    std::memset(data, 0, sizeof *data);
    FillTimes(data, record, unwritten);
    CopyWide(data->cFileName, MAX_PATH, record.name);
    CopyWide(data->cAlternateFileName, 14, record.shortName);
}

// Windows wild cards: "*" any run, "?" any one character; "*.*" matches every name.
bool Matches(const std::u16string &pattern, const std::u16string &name) {
    if (pattern == u"*.*" || pattern == u"*") {
        return true;
    }
    std::u16string p = FoldWide(pattern);
    std::u16string n = FoldWide(name);
    size_t pi = 0, ni = 0, star = std::u16string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::u16string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*') {
        ++pi;
    }
    return pi == p.size();
}

bool HasWildcard(const std::u16string &text) {
    return text.find_first_of(u"*?") != std::u16string::npos;
}

// Under Wine a link whose target is gone is not listed; Windows lists it as itself.
bool Listed(Node *child) {
    return OnWindows() || Through(child) != nullptr;
}

HANDLE FindFirst(const std::u16string &pattern, Record *first) {
    Win32Path path = ParseWin32Path(pattern, currentDirectory);
    Search search;
    if (path.device) {
        // As under Wine: the device's record, named by its bare name, whatever is on disk.
        std::u16string name = path.parts.back();
        name = name.substr(0, name.find_first_of(u".:"));
        while (!name.empty() && name.back() == u' ') {
            name.pop_back();
        }
        Node device;
        search.entries.push_back(Describe(name, &device, false));
    } else {
        if (!path.valid || path.parts.empty() || path.trailingSeparator) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        const std::u16string &leaf = path.parts.back();
        Node *named = Walk(DriveRoot(path.drive, false), path.parts, path.parts.size() - 1, 8);
        if (named != nullptr && named->attributesUnreadable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        Node *folder = Through(named);
        if (folder == nullptr || !folder->IsFolder()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        if (HasWildcard(leaf)) {
            // Every folder but a drive's root lists "." and ".." first.
            if (folder->parent != nullptr) {
                for (const char16_t *dots : {u".", u".."}) {
                    if (Matches(leaf, dots)) {
                        search.entries.push_back(Describe(dots, folder, false));
                    }
                }
            }
            for (Node *child : Ordered(folder)) {
                if (Matches(leaf, child->name) && Listed(child)) {
                    search.entries.push_back(Describe(child->name, child, true));
                }
            }
        } else if (Node *child = Child(folder, leaf)) {
            if (Listed(child)) {
                search.entries.push_back(Describe(child->name, child, true));
            }
        }
    }
    if (search.entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *first = search.entries[0];
    search.next = 1;
    uintptr_t handle = NewHandle();
    searches[handle] = search;
    return reinterpret_cast<HANDLE>(handle);
}

bool FindNext(HANDLE handle, Record *next) {
    auto found = searches.find(reinterpret_cast<uintptr_t>(handle));
    if (found == searches.end()) {
        Fault("FindNextFile on a search that is not open");
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    Search &search = found->second;
    if (search.next >= search.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    *next = search.entries[search.next++];
    return true;
}

} // namespace

void ResetSearches() {
    searches.clear();
}

int OpenSearches() {
    return static_cast<int>(searches.size());
}

} // namespace fs

int OpenFindHandles() {
    return fs::OpenSearches();
}

} // namespace sim

using namespace sim;
using namespace sim::fs;

namespace {

// A search's start and each next entry, into the caller's record, ANSI or wide: the call
// logged with the pattern as the log shows it (text), the search made on its real names.
template <typename Data>
HANDLE FindFirstInto(const char *call, const std::string &text, const std::u16string &pattern,
                     Data *data) {
    if (DWORD failure = EnterCall({call, Quote(text.c_str()), text})) {
        SetLastError(failure);
        return INVALID_HANDLE_VALUE;
    }
    Record first;
    HANDLE search = FindFirst(pattern, &first);
    if (search != INVALID_HANDLE_VALUE) {
        Fill(data, first);
    }
    return search;
}

template <typename Data> BOOL FindNextInto(const char *call, HANDLE handle, Data *data) {
    LogCall(call);
    Record next;
    if (!FindNext(handle, &next)) {
        return FALSE;
    }
    Fill(data, next);
    return TRUE;
}

} // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    std::string text = pattern == nullptr ? std::string() : std::string(pattern);
    return FindFirstInto("FindFirstFileA", text, WidenAnsi(text), data);
}

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    return FindFirstInto("FindFirstFileW", NarrowAnsi(FromWide(pattern)), FromWide(pattern), data);
}

BOOL WINAPI FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    return FindNextInto("FindNextFileA", handle, data);
}

BOOL WINAPI FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    return FindNextInto("FindNextFileW", handle, data);
}

BOOL WINAPI FindClose(HANDLE handle) {
    LogCall("FindClose");
    auto found = searches.find(reinterpret_cast<uintptr_t>(handle));
    if (found == searches.end()) {
        Fault("FindClose on a search that is not open");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    searches.erase(found);
    return TRUE;
}
