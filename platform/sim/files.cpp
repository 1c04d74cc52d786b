// The simulated file system's Win32 entry points that take a path: attributes, deletion, folder
// creation and removal, moves. Listing is in file_search.cpp, handles in file_handles.cpp.
//
// Where Wine and Windows answer differently, the platform a test chose (sim::SetPlatform, Wine
// by default) decides. Wine's answers are pinned by the conformance cases named below (run under
// Wine); Windows' follow the documentation named, and are checked on a Windows machine by the
// cases in tests/conformance/windows_answers_test.cpp.
//
// | rule                       | Wine, and the case that pins it   | Windows, and its source |
// |----------------------------|-----------------------------------|---------------------------------|
// | CreateFileA with           | opens the link's target: the      | opens the link itself: the |
// | FILE_FLAG_OPEN_REPARSE_    | handle shows the target's         | handle shows FILE_ATTRIBUTE_ |
// | POINT on a link            | attributes and file index         | REPARSE_POINT. "Symbolic Link
// | |                            | (Links.FolderLinkListsAsReparse-  | Effects on File Systems | |
// | PointAndOpensAsItsTarget)         | Functions" (CreateFile);        | | | |
// FILE_FLAG_OPEN_REPARSE_POINT:   | |                            | | "CreateFile will attempt to |
// |                            |                                   | open the reparse point" | |
// RemoveDirectoryA on a      | acts on the target: an empty one  | removes the link, whatever the |
// | folder link                | goes and the link dangles         | target holds.
// "RemoveDirectoryA | |                            | (Links.RemovingALinkToAnEmpty-    | function
// (fileapi.h)", Remarks  | |                            | FolderRemovesTheTarget)           | on
// junctions                    | | a link to a file, listed   | a plain file with the target's    |
// FILE_ATTRIBUTE_REPARSE_POINT,   | | and asked for attributes   | attributes, size and times; |
// and the tag in dwReserved0      | |                            | dwReserved0 unwritten |
// (symbolic link; a folder link   | |                            | (Links.FileLinkIsAPlainFile- |
// is a junction, mount point).    | |                            | WhoseRemovalTakesTheTarget) |
// "Reparse Point Tags"; "Symbolic | |                            | | Link Effects..." (GetFile- |
// |                            |                                   | Attributes, FindFirstFile) |
// | DeleteFileA on a file link | deletes the target, the link      | deletes the link. "DeleteFile
// | |                            | dangles (same case); MoveFileA    | function", Symbolic link |
// |                            | moves the target (Links.Renaming- | behavior: "the symbolic link
// is | |                            | AFileLinkMovesTheTarget)          | deleted, not the target"
// | | a link whose target is     | neither listed nor found: every   | listed and found as itself;
// | | gone, or a loop            | call fails (Links.DanglingAnd-    | opens through it fail.
// "Symbolic| |                            | LoopingLinksAreInvisible)         | Links: Programming
// | |                            |                                   | Considerations" | | short
// names                | every name that is not 8.3 gets   | NAME~N.EXT: six characters of   | | |
// one that reaches its entry        | the name, "~" and a number,     | | |
// (Names.ShortNamesReachTheir-      | three of the extension, upper   | | | Entry); this form: five
// letters   | case. KB Q101601 "Converting    | |                            | and ~N | Filenames
// from NTFS to FAT      | |                            |                                   | (8.3)
// Convention". None on a    | |                            |                                   |
// volume where creation is off    | |                            | | (SetShortNameCreation): WIN32_
// | |                            |                                   | FIND_DATA
// "cAlternateFileName   | |                            |                                   | is
// empty"; NtfsDisable8dot3-    | |                            |                                   |
// NameCreation, per volume        | | removal of an entry held   | reported done; the entry stays
// | reported done; delete pending:  | | open elsewhere with        | with its attributes and
// record,   | listed until the last handle    | | FILE_SHARE_DELETE          | and opens again,
// until the        | closes, opens and attribute     | |                            | handle closes
// (Removals.Success-  | queries fail ERROR_ACCESS_      | |                            |
// IsReportedBeforeTheEntryGoes)     | DENIED. "DeleteFile function":  | | | | "marks a file for
// deletion on   | |                            |                                   | close";
// "RemoveDirectoryA       | |                            |                                   |
// function" likewise. POSIX-style | |                            | | (UsePosixDeletion): gone from
// | |                            |                                   | its folder at once. FILE_ |
// |                            |                                   | DISPOSITION_INFORMATION_EX, |
// |                            |                                   | "removed from the visible | |
// |                                   | namespace"; RemoveDirectoryA,   | | | | "The use of POSIX
// delete..."    | | removal that cannot happen | reported done, nothing happens    | fails with
// ERROR_ACCESS_DENIED. | | (an immutable entry)       | (same case)                       |
// "DeleteFile function": "If the  | |                            | | function fails, the return |
// |                            |                                   | value is zero" | | a folder's
// read-only bit   | cannot be set; a folder keeps     | set and kept; RemoveDirectoryA  | | |
// hidden and system, a file always  | on such a folder fails with     | | | reads as archived
// (Removals.Set-  | ERROR_ACCESS_DENIED. WIN32_     | |                            |
// AttributesKeepsWhatThePlatform-   | FIND_DATA, FILE_ATTRIBUTE_      | | | Stores); a read-only
// folder goes  | READONLY: "In the case of a     | |                            |
// (Removals.ModeWithoutWriteBitIs-  | directory, applications cannot  | | | ReadOnly) | delete it".
// A file keeps what   | |                            |                                   | is set;
// none reads FILE_        | |                            |                                   |
// ATTRIBUTE_NORMAL. "SetFile-     | |                            | | AttributesA function" |
#include "platform/sim/file_system.h"

namespace sim {
namespace fs {
namespace {

// Under Wine a file link shows as its target; under Windows it is a link like any other.
Node *AsShown(Node *node) {
    return node != nullptr && node->looksPlain && !OnWindows() ? Through(node) : node;
}

} // namespace

DWORD AttributesOf(const std::u16string &text) {
    Resolved resolved = Resolve(text);
    if (resolved.path.device) {
        return FILE_ATTRIBUTE_ARCHIVE;
    }
    Node *node = resolved.node;
    // As under Wine: with a trailing backslash, a link to a folder answers for its target.
    node = resolved.path.trailingSeparator ? Through(node) : AsShown(node);
    if (node == nullptr) {
        SetLastError(MissingError(resolved));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (resolved.path.trailingSeparator && !node->IsFolder()) {
        SetLastError(ERROR_PATH_NOT_FOUND); // a file named as a folder
        return INVALID_FILE_ATTRIBUTES;
    }
    if (node->attributesUnreadable || (node->deletePending && OnWindows())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::vector<std::u16string> &parts = resolved.path.parts;
    return parts.empty() ? node->attributes : WithDotHidden(parts.back(), node->attributes);
}

BOOL SetAttributesOf(const std::u16string &text, DWORD attributes) {
    Resolved resolved = Resolve(text);
    Node *node = resolved.node;
    if (node == nullptr || node->parent == nullptr) {
        SetLastError(resolved.path.device ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (node->attributesUnreadable || (node->deletePending && OnWindows())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD kept = node->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    if (OnWindows()) {
        DWORD stored = kept | (attributes & kSettableAttributes);
        node->attributes = stored == 0 ? FILE_ATTRIBUTE_NORMAL : stored;
        return TRUE;
    }
    // Wine: a file always reads as archived; a folder keeps hidden and system, never read-only
    // (its write bit comes back).
    DWORD stored = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (node->IsFolder()) {
        node->attributes = kept | (attributes & stored);
    } else {
        node->attributes =
            kept | FILE_ATTRIBUTE_ARCHIVE | (attributes & (stored | FILE_ATTRIBUTE_READONLY));
    }
    return TRUE;
}

BOOL DeleteFileAt(const std::u16string &text) {
    Resolved resolved = Resolve(text);
    Node *node = resolved.node;
    if (resolved.path.device) {
        SetLastError(ERROR_INVALID_PARAMETER); // a device is not deleted
        return FALSE;
    }
    if (node == nullptr) {
        SetLastError(MissingError(resolved));
        return FALSE;
    }
    if (resolved.path.trailingSeparator) {
        SetLastError(node->IsFolder() ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
        return FALSE;
    }
    node = AsShown(node); // under Wine a file link's target goes, the link stays dangling
    if (node->IsFolder() || node->parent == nullptr || (node->deletePending && OnWindows())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (node->refusesDeletion || !CanOpenForDeletion(node)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if ((node->attributes & FILE_ATTRIBUTE_READONLY) != 0 || node->attributesUnreadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Remove(node) ? TRUE : FALSE;
}

BOOL RemoveDirectoryAt(const std::u16string &text) {
    Resolved resolved = Resolve(text);
    Node *node = resolved.node;
    if (node == nullptr) {
        SetLastError(resolved.path.device ? ERROR_INVALID_HANDLE : MissingError(resolved));
        return FALSE;
    }
    bool windows = OnWindows();
    bool link = node->IsLink();
    // Windows removes a folder link itself; Wine goes through it, and its target goes when
    // empty, leaving the link dangling.
    if (!windows || !link) {
        node = Through(node);
        link = false;
    }
    if (node == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!node->IsFolder()) {
        SetLastError(ERROR_DIRECTORY_NAME);
        return FALSE;
    }
    // Under Wine a folder's read-only bit does not keep it from going; under Windows it does.
    bool readOnly = windows && (node->attributes & FILE_ATTRIBUTE_READONLY) != 0;
    bool pending = windows && node->deletePending;
    if (node->parent == nullptr || node->attributesUnreadable || pending || readOnly) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (node->refusesDeletion || !CanOpenForDeletion(node)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (!link && !node->children.empty()) {
        SetLastError(ERROR_DIR_NOT_EMPTY);
        return FALSE;
    }
    return Remove(node) ? TRUE : FALSE;
}

BOOL CreateDirectoryAt(const std::u16string &text) {
    Resolved resolved = Resolve(text);
    if (resolved.parent == nullptr || resolved.path.parts.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (resolved.node != nullptr) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    AddChild(resolved.parent, resolved.path.parts.back(), FILE_ATTRIBUTE_DIRECTORY);
    return TRUE;
}

BOOL MoveAt(const std::u16string &from, const std::u16string &to) {
    Resolved source = Resolve(from);
    Resolved target = Resolve(to);
    Node *node = AsShown(source.node); // under Wine a file link's target moves
    if (node == nullptr || node->parent == nullptr) {
        SetLastError(node == nullptr ? MissingError(source) : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (target.parent == nullptr || target.path.parts.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (target.node != nullptr) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Renaming opens the entry for deletion: a handle without delete sharing stops it.
    if (!CanOpenForDeletion(node)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    for (Node *up = target.parent; up != nullptr; up = up->parent) {
        if (up == node) {
            SetLastError(ERROR_ACCESS_DENIED); // into itself
            return FALSE;
        }
    }
    MoveNode(node, target.parent, target.path.parts.back());
    return TRUE;
}

} // namespace fs
} // namespace sim

using namespace sim;
using namespace sim::fs;

namespace {

// A path argument: its text for the log, its Unicode form for the work.
std::u16string FromAnsi(LPCSTR text) {
    return WidenAnsi(text == nullptr ? "" : text);
}
std::u16string FromWide(LPCWSTR text) {
    std::u16string wide;
    for (; text != nullptr && *text != 0; ++text) {
        wide += static_cast<char16_t>(*text);
    }
    return wide;
}
std::string Text(LPCSTR text) {
    return text == nullptr ? std::string() : std::string(text);
}
std::string Text(LPCWSTR text) {
    return NarrowAnsi(FromWide(text));
}

// Logs a call that names one path; true when a test scripted it to fail (its error is set).
template <typename Char> bool Failed(const char *name, const Char *path, const std::string &more) {
    std::string text = Text(path);
    Call call{name, Quote(path == nullptr ? nullptr : text.c_str()) + more, text};
    DWORD failure = EnterCall(call);
    if (failure != 0) {
        SetLastError(failure);
    }
    return failure != 0;
}

} // namespace

DWORD WINAPI GetFileAttributesA(LPCSTR path) {
    return Failed("GetFileAttributesA", path, "") ? INVALID_FILE_ATTRIBUTES
                                                  : AttributesOf(FromAnsi(path));
}

DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
    return Failed("GetFileAttributesW", path, "") ? INVALID_FILE_ATTRIBUTES
                                                  : AttributesOf(FromWide(path));
}

BOOL WINAPI SetFileAttributesA(LPCSTR path, DWORD attributes) {
    return !Failed("SetFileAttributesA", path, " " + Hex(attributes)) &&
           SetAttributesOf(FromAnsi(path), attributes);
}

BOOL WINAPI SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    return !Failed("SetFileAttributesW", path, " " + Hex(attributes)) &&
           SetAttributesOf(FromWide(path), attributes);
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
    return !Failed("DeleteFileA", path, "") && DeleteFileAt(FromAnsi(path));
}

BOOL WINAPI DeleteFileW(LPCWSTR path) {
    return !Failed("DeleteFileW", path, "") && DeleteFileAt(FromWide(path));
}

BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
    return !Failed("RemoveDirectoryA", path, "") && RemoveDirectoryAt(FromAnsi(path));
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR path) {
    return !Failed("RemoveDirectoryW", path, "") && RemoveDirectoryAt(FromWide(path));
}

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    return !Failed("CreateDirectoryA", path, "") && CreateDirectoryAt(FromAnsi(path));
}

BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    return !Failed("CreateDirectoryW", path, "") && CreateDirectoryAt(FromWide(path));
}

BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) {
    Call call{"MoveFileA", Quote(from) + " " + Quote(to), Text(from), Text(to)};
    if (DWORD failure = EnterCall(call)) {
        SetLastError(failure);
        return FALSE;
    }
    return MoveAt(FromAnsi(from), FromAnsi(to));
}
