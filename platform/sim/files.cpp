// The simulated file system's Win32 entry points that take a path: attributes, deletion, folder
// creation and removal, moves, short paths. Listing is in file_search.cpp, handles in
// file_handles.cpp.
//
// Leaves out: volumes as borders: a move or a second name crosses drives as within one (Windows
// moves a folder and makes a hard link only within its volume); GetShortPathNameW on network and
// "\\?\" paths (they reach nothing).
//
// Where Wine and Windows answer differently, the platform a test chose (sim::SetPlatform, Wine
// by default) decides. Each row: the rule; Wine's answer and the conformance case that pins it
// under Wine; Windows' answer, the documentation it follows (titles as published), and the case
// of tests/conformance/windows_answers_test.cpp that checks it against the simulation and on a
// Windows machine. The registry's rows (R1, R2...) are at the top of registry.cpp.
//
// clang-format off
//
// 1. CreateFileA with FILE_FLAG_OPEN_REPARSE_POINT on a link
//    Wine     opens the target: the handle shows the target's attributes and file index.
//             Links.FolderLinkListsAsReparsePointAndOpensAsItsTarget
//    Windows  opens the link itself: the handle shows FILE_ATTRIBUTE_REPARSE_POINT.
//             "Symbolic Link Effects on File Systems Functions" (CreateFile); "FILE_FLAG_OPEN_
//             REPARSE_POINT": "CreateFile will attempt to open the reparse point".
//             WindowsAnswers.LinkOpenedAsItselfShowsItsReparseBit
// 2. RemoveDirectoryA on a folder link
//    Wine     acts on the target: an empty one goes, and the link is left dangling.
//             Links.RemovingALinkToAnEmptyFolderRemovesTheTarget
//    Windows  removes the link, whatever the target holds.
//             "RemoveDirectoryA function (fileapi.h)", Remarks: removes the specified link
//             "regardless of whether the target directory is empty or not".
//             WindowsAnswers.RemovingAFolderLinkRemovesTheLinkAlone
// 3. A link to a file, listed and asked for its attributes
//    Wine     a plain file with the target's attributes, size and times; dwReserved0 unwritten.
//             Links.FileLinkIsAPlainFileWhoseRemovalTakesTheTarget
//    Windows  FILE_ATTRIBUTE_REPARSE_POINT, and the tag in dwReserved0: IO_REPARSE_TAG_SYMLINK
//             (a folder link here is a junction: IO_REPARSE_TAG_MOUNT_POINT).
//             "Reparse Point Tags": "If the dwFileAttributes member includes the FILE_ATTRIBUTE_
//             REPARSE_POINT attribute, then the dwReserved0 member specifies the reparse point";
//             "Symbolic Link Effects on File Systems Functions" (FindFirstFile, GetFileAttributes).
//             WindowsAnswers.FileLinkListsAsALinkAndGoesAlone
// 4. DeleteFileA (and MoveFileA) on a link to a file
//    Wine     deletes (moves) the target; the link is left dangling.
//             Links.FileLinkIsAPlainFileWhoseRemovalTakesTheTarget,
//             Links.RenamingAFileLinkMovesTheTarget
//    Windows  deletes the link. "DeleteFile function", Symbolic link behavior: "the symbolic
//             link is deleted, not the target". WindowsAnswers.FileLinkListsAsALinkAndGoesAlone
// 5. A link whose target is gone, or that loops
//    Wine     neither listed nor found: every call fails.
//             Links.DanglingAndLoopingLinksAreInvisible
//    Windows  listed and found as itself, removable; an open through it fails with
//             ERROR_FILE_NOT_FOUND. "Symbolic Links: Programming Considerations": "Symbolic links
//             can point to a non-existent target". WindowsAnswers.DanglingLinkIsStillItself
// 6. Short names
//    Wine     every entry whose name is not 8.3 has one that reaches it (here: five letters of
//             the name, "~" and a number). Names.ShortNamesReachTheirEntry
//    Windows  NAME~N.EXT: the name's first six characters (spaces and periods dropped, what may
//             not stand in one as "_"), "~" and a number counting up, three of the extension,
//             in upper case. KB Q101601, "Converting Filenames from NTFS to FAT (8.3)
//             Convention". None at all on a volume where their creation is off
//             (sim::SetShortNameCreation): "WIN32_FIND_DATA", cAlternateFileName: "Otherwise,
//             cAlternateFileName is empty"; NtfsDisable8dot3NameCreation, per volume since
//             Windows Server 2003 and Vista.
//             WindowsAnswers.ShortNamesAreNumberedFromTheNameOrAbsent
// 7. Removal of an entry that another handle holds open with FILE_SHARE_DELETE
//    Wine     reported done; the entry stays with its attributes and record, and opens again,
//             until that handle closes. Removals.SuccessIsReportedBeforeTheEntryGoes
//    Windows  reported done, deletion pending: listed until the last handle closes, while
//             opening it and asking its attributes fail with ERROR_ACCESS_DENIED. "DeleteFile
//             function": "marks a file for deletion on close ... Subsequent calls to CreateFile
//             to open the file fail with ERROR_ACCESS_DENIED"; "RemoveDirectoryA function": "marks
//             a directory for deletion on close". As a second choice (sim::UsePosixDeletion), a
//             POSIX-style removal takes the name away at once: "FILE_DISPOSITION_INFORMATION_EX
//             structure": "the link is removed from the visible namespace"; "RemoveDirectoryA
//             function": "The use of POSIX delete causes the directory to be deleted while
//             handles remain open". WindowsAnswers.HeldFileIsPendingOrGoneAtOnce
// 8. A removal that cannot happen (an immutable entry, or one in an immutable folder)
//    Wine     reported done; nothing happens. Removals.SuccessIsReportedBeforeTheEntryGoes
//    Windows  fails: ERROR_ACCESS_DENIED. "DeleteFile function": "If the function fails, the
//             return value is zero".
// 9. Attributes that SetFileAttributesA stores
//    Wine     a folder keeps hidden and system, never read-only; a file always reads as
//             archived. Removals.SetAttributesKeepsWhatThePlatformStores. A folder shows
//             read-only only from its Unix mode (Removals.ModeWithoutWriteBitIsReadOnly), and
//             the bit does not keep RemoveDirectoryA from taking it.
//    Windows  a folder's read-only bit is kept, and RemoveDirectoryA fails on such a folder with
//             ERROR_ACCESS_DENIED: "WIN32_FIND_DATA", FILE_ATTRIBUTE_READONLY: "In the case of a
//             directory, applications cannot delete it". A file keeps what is set, and with
//             nothing set reads FILE_ATTRIBUTE_NORMAL: "SetFileAttributesA function".
//             WindowsAnswers.ReadOnlyFolderIsKeptUntilItsBitIsCleared
// 10. dwReserved0 of a listing's or a look-up's record, where a reparse point's tag goes
//    Wine     never written, for any entry, links included: it keeps what the caller left there.
//             Links.RecordsKeepWhatTheCallerLeftWhereTheTagGoes
//    Windows  the tag of each entry whose attributes have FILE_ATTRIBUTE_REPARSE_POINT: a
//             link's has the name-surrogate bit (IO_REPARSE_TAG_SYMLINK, _MOUNT_POINT); that of
//             a placeholder of a synced folder (IO_REPARSE_TAG_CLOUD_n) or of a deduplicated
//             file (IO_REPARSE_TAG_DEDUP) has not, and such a file is a file like any other
//             (sim::SetReparseTag). "WIN32_FIND_DATAA structure", dwReserved0: "If the
//             dwFileAttributes member includes the FILE_ATTRIBUTE_REPARSE_POINT attribute, this
//             member specifies the reparse point tag"; "IsReparseTagNameSurrogate macro
//             (winnt.h)": "If the surrogacy bit is set, the file or directory represents another
//             named entity"; "Reparse Point Tags" (IO_REPARSE_TAG_RESERVED_ZERO is 0, no tag).
//             WindowsAnswers.FileLinkListsAsALinkAndGoesAlone
// 11. COM and LPT followed by a superscript digit (\u00B9, \u00B2, \u00B3), as a path's last name
//    Wine     plain names, reached as themselves. Names.PathsAreRewrittenBeforeUse
//    Windows  devices, as COM1 to COM9 and LPT1 to LPT9 are: "Naming Files, Paths, and
//             Namespaces", Naming Conventions: "Do not use the following reserved names for the
//             name of a file: CON, PRN, AUX, NUL, COM1, ... COM9, COM\u00B9, COM\u00B2, COM\u00B3, LPT1,
//             ... LPT9, LPT\u00B9, LPT\u00B2, and LPT\u00B3. Also avoid these names followed immediately
//             by an extension". (The page's later editions add COM0 and LPT0, which no release
//             of Windows is documented to open as a device: plain names here on both.)
//             WindowsAnswers.SuperscriptPortNamesAreDevices
// 12. GetShellWindow on a desktop whose user is logged on
//    Wine     null: Wine 8's explorer sets no shell window (the case makes one of its own, with a
//             second process). Accounts.ShellWindowLeadsToItsProcessAndItsAccount
//    Windows  the shell's desktop window, of the user's explorer: "GetShellWindow function":
//             "Retrieves a handle to the Shell's desktop window". The simulation gives a shell of
//             the program's account under both answers (accounts.cpp): the remover's work is
//             with whoever runs it, and a test chooses Wine's empty desktop with
//             sim::SetShell(.., kNoShell), as the conformance cases' native side does.
// 13. ProfileList\<account>\ProfileImagePath
//    Wine     REG_SZ, the Unix user's folder: C:\users\<name>.
//             Accounts.ProfileListNamesTheProfileFolderAsPlainText
//    Windows  REG_EXPAND_SZ, %SystemDrive%\Users\<name> (no page of the documentation gives the
//             value; the profile list's key is named in "User Profiles" only). The simulation
//             writes Wine's at Reset; the unit tests plant Windows' form.
//
// clang-format on
#include "platform/sim/file_system.h"
#include "platform/sim/names.h"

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
        ShareFile(node);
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
    ShareFile(node);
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
    // A running program's image cannot be deleted, read-only or not, under Wine
    // (Removals.RunningImageIsNeitherDeletedNorWritten) as under Windows ("DeleteFile function",
    // Remarks: it fails on a file open "as a memory-mapped file").
    if ((node->attributes & FILE_ATTRIBUTE_READONLY) != 0 || node->attributesUnreadable ||
        node->runningImage) {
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

// A new entry can take the name: its folder exists and nothing has the name yet; otherwise
// the error is set.
bool IsFreeName(const Resolved &target) {
    if (target.parent == nullptr || target.path.parts.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (target.node != nullptr) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    return true;
}

BOOL CreateDirectoryAt(const std::u16string &text) {
    Resolved resolved = Resolve(text);
    if (!IsFreeName(resolved)) {
        return FALSE;
    }
    AddChild(resolved.parent, resolved.path.parts.back(), FILE_ATTRIBUTE_DIRECTORY);
    return TRUE;
}

// Under both: a new name of an existing file, never of a folder.
BOOL HardLinkAt(const std::u16string &name, const std::u16string &existing) {
    Resolved source = Resolve(existing);
    Resolved target = Resolve(name);
    Node *node = source.node;
    if (node == nullptr) {
        SetLastError(MissingError(source));
        return FALSE;
    }
    if (node->IsFolder() || node->parent == nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!IsFreeName(target)) {
        return FALSE;
    }
    Node *added = AddChild(target.parent, target.path.parts.back(), node->attributes);
    added->file = node->file;
    added->content = node->content;
    added->linkTarget = node->linkTarget;
    added->reparseTag = node->reparseTag;
    added->runningImage = node->runningImage;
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
    if (!IsFreeName(target)) {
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

// Each component of the path that has a short name and is not one itself becomes that short
// name; every other character stays as written, "." and ".." too (Wine). Fails with the error
// when an entry on the way is missing.
DWORD ShortPathOf(const std::u16string &text, std::u16string *shortPath) {
    Node *node = nullptr;
    size_t at = 0;
    if (text.size() >= 2 && text[1] == u':') {
        node = DriveRoot(FoldWide(text.substr(0, 1))[0], false);
        *shortPath = text.substr(0, 2);
        at = 2;
    } else if (text.compare(0, 2, u"\\\\") != 0 && text.compare(0, 2, u"//") != 0) {
        node = LookupLiteral(currentDirectory);
    }
    if (node == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    while (at < text.size()) {
        if (text[at] == u'\\' || text[at] == u'/') {
            *shortPath += text[at++];
            continue;
        }
        size_t end = text.find_first_of(u"\\/", at);
        std::u16string part = text.substr(at, end == std::u16string::npos ? end : end - at);
        at = end == std::u16string::npos ? text.size() : end;
        if (part == u"..") {
            node = node->parent != nullptr ? node->parent : node;
        } else if (part != u".") {
            Node *folder = Through(node);
            if (folder == nullptr || !folder->IsFolder()) {
                return ERROR_FILE_NOT_FOUND;
            }
            if (folder->attributesUnreadable) {
                return ERROR_ACCESS_DENIED;
            }
            node = Child(folder, part);
            if (node == nullptr) {
                return ERROR_FILE_NOT_FOUND;
            }
            if (!node->shortName.empty() && !IsLegalShortName(part)) {
                part = node->shortName;
            }
        }
        *shortPath += part;
    }
    return ERROR_SUCCESS;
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

BOOL WINAPI CreateHardLinkA(LPCSTR name, LPCSTR existing, LPSECURITY_ATTRIBUTES) {
    Call call{"CreateHardLinkA", Quote(name) + " " + Quote(existing), Text(name), Text(existing)};
    if (DWORD failure = EnterCall(call)) {
        SetLastError(failure);
        return FALSE;
    }
    return HardLinkAt(FromAnsi(name), FromAnsi(existing));
}

BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) {
    Call call{"MoveFileA", Quote(from) + " " + Quote(to), Text(from), Text(to)};
    if (DWORD failure = EnterCall(call)) {
        SetLastError(failure);
        return FALSE;
    }
    return MoveAt(FromAnsi(from), FromAnsi(to));
}

DWORD WINAPI GetShortPathNameW(LPCWSTR path, LPWSTR buffer, DWORD size) {
    if (Failed("GetShortPathNameW", path, " " + std::to_string(size))) {
        return 0;
    }
    if (!IsNtVersion()) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED); // the 95 family's stub
        return 0;
    }
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string shortPath;
    if (DWORD error = ShortPathOf(FromWide(path), &shortPath)) {
        SetLastError(error);
        return 0;
    }
    // The length without the terminator when it fits; with it, and nothing written, when not.
    DWORD length = static_cast<DWORD>(shortPath.size());
    if (buffer == nullptr || size <= length) {
        return length + 1;
    }
    for (DWORD i = 0; i < length; ++i) {
        buffer[i] = static_cast<WCHAR>(shortPath[i]);
    }
    buffer[length] = 0;
    return length;
}
