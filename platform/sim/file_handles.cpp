// The simulated file handles: CreateFile with its share modes and link flag, what a handle
// tells of its entry, writing, closing (which ends a pending deletion), and the temporary folder.
//
// Leaves out: reading and the file pointer (WriteFile appends); truncation by TRUNCATE_EXISTING;
// the read-only attribute keeping writers out; flags other than FILE_FLAG_OPEN_REPARSE_POINT and
// FILE_FLAG_BACKUP_SEMANTICS (no FILE_FLAG_DELETE_ON_CLOSE); a mutex's ownership and waits: a
// named mutex is only its name.
#include "platform/sim/file_system.h"
#include "platform/sim/names.h"

#include <cstring>

namespace sim {
namespace fs {
namespace {

const DWORD kVolumeSerial = 0x5EED1252;

HANDLE Open(const std::u16string &text, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    Resolved resolved = Resolve(text);
    Node *node = resolved.node;
    if (resolved.path.device) {
        uintptr_t handle = NewHandle();
        fileHandles[handle] = {0, access, share};
        return reinterpret_cast<HANDLE>(handle);
    }
    if (resolved.parent == nullptr && node == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (resolved.path.trailingSeparator && node != nullptr && Through(node) != nullptr &&
        !Through(node)->IsFolder()) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // Windows opens a link itself when asked with FILE_FLAG_OPEN_REPARSE_POINT; Wine opens its
    // target whatever the flags.
    bool itself = OnWindows() && (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
    if (node != nullptr && node->IsLink() && !itself) {
        node = Through(node);
        if (node == nullptr) {
            SetLastError(resolved.loop ? ERROR_CANT_RESOLVE_FILENAME : ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (node != nullptr) {
        if (node->attributesUnreadable || (node->deletePending && OnWindows())) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (node->IsFolder() && ((flags & FILE_FLAG_BACKUP_SEMANTICS) == 0 ||
                                 (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (disposition == CREATE_NEW) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        // A running program's image is mapped as a section that shares reading and deletion,
        // never writing.
        if (!SharingAllows(node, access, share) ||
            (node->runningImage && (access & kWriteAccess) != 0)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        if (disposition == CREATE_ALWAYS && !node->IsFolder()) {
            node->content.clear();
            ShareFile(node);
        }
    } else {
        if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
            SetLastError(MissingError(resolved));
            return INVALID_HANDLE_VALUE;
        }
        if (resolved.loop) {
            SetLastError(ERROR_CANT_RESOLVE_FILENAME);
            return INVALID_HANDLE_VALUE;
        }
        DWORD settable = flags & kSettableAttributes;
        node = AddChild(resolved.parent, resolved.path.parts.back(),
                        settable == 0 ? FILE_ATTRIBUTE_ARCHIVE : settable);
    }
    uintptr_t handle = NewHandle();
    fileHandles[handle] = {node->id, access, share};
    return reinterpret_cast<HANDLE>(handle);
}

FileHandle *OpenHandle(HANDLE handle, const char *call) {
    auto found = fileHandles.find(reinterpret_cast<uintptr_t>(handle));
    if (found == fileHandles.end()) {
        Fault(std::string(call) + " on a handle that is not open");
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &found->second;
}

} // namespace
} // namespace fs

int OpenFileHandles() {
    return static_cast<int>(fs::fileHandles.size());
}

void HoldNameElsewhere(const std::string &name, bool asMutex) {
    fs::namesHeldElsewhere[FoldName(name)] = asMutex;
}

} // namespace sim

using namespace sim;
using namespace sim::fs;

namespace {

// Both opens once the path is read: the call logged as given, then the entry opened.
HANDLE EnterOpen(const char *name, const std::string &args, const std::string &text,
                 const std::u16string &path, DWORD access, DWORD share, DWORD disposition,
                 DWORD flags) {
    if (DWORD failure = EnterCall({name, args, text, "", {access, share, disposition, flags}})) {
        SetLastError(failure);
        return INVALID_HANDLE_VALUE;
    }
    return Open(path, access, share, disposition, flags);
}

} // namespace

HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                          DWORD disposition, DWORD flags, HANDLE) {
    std::string text = path == nullptr ? std::string() : std::string(path);
    return EnterOpen("CreateFileA",
                     Quote(path) + " " + Hex(access) + " " + Hex(share) + " " + Hex(flags), text,
                     WidenAnsi(text), access, share, disposition, flags);
}

HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                          DWORD disposition, DWORD flags, HANDLE) {
    std::string text = NarrowAnsi(FromWide(path));
    return EnterOpen("CreateFileW", Quote(text.c_str()) + " " + Hex(access), text, FromWide(path),
                     access, share, disposition, flags);
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID data, DWORD size, LPDWORD written, LPVOID) {
    LogCall("WriteFile", std::to_string(size));
    FileHandle *open = OpenHandle(handle, "WriteFile");
    if (open == nullptr) {
        return FALSE;
    }
    auto node = nodesById.find(open->node);
    if (node != nodesById.end()) {
        node->second->content.append(static_cast<const char *>(data), size);
        ShareFile(node->second);
    }
    if (written != nullptr) {
        *written = size;
    }
    return TRUE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
    LogCall("GetFileInformationByHandle");
    FileHandle *open = OpenHandle(handle, "GetFileInformationByHandle");
    if (open == nullptr) {
        return FALSE;
    }
    auto node = nodesById.find(open->node);
    if (node == nodesById.end()) {
        SetLastError(ERROR_INVALID_HANDLE); // a device, or an entry deleted while open
        return FALSE;
    }
    const Node *entry = node->second;
    std::memset(information, 0, sizeof *information);
    information->dwFileAttributes = entry->attributes;
    information->ftCreationTime.dwLowDateTime = entry->file * 16;
    information->ftCreationTime.dwHighDateTime = 0x01D9A000;
    information->ftLastAccessTime.dwLowDateTime = entry->file * 16 + 1;
    information->ftLastAccessTime.dwHighDateTime = 0x01D9A000;
    information->ftLastWriteTime.dwLowDateTime = entry->file * 16 + 2;
    information->ftLastWriteTime.dwHighDateTime = 0x01D9A000;
    information->dwVolumeSerialNumber = kVolumeSerial;
    information->nFileSizeLow = static_cast<DWORD>(entry->content.size());
    information->nNumberOfLinks = static_cast<DWORD>(LinkCount(entry));
    information->nFileIndexLow = entry->file;
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    LogCall("CloseHandle");
    if (OpenHandle(handle, "CloseHandle") == nullptr) {
        return FALSE;
    }
    auto found = fileHandles.find(reinterpret_cast<uintptr_t>(handle));
    uint32_t id = found->second.node;
    fileHandles.erase(found);
    mutexNames.erase(reinterpret_cast<uintptr_t>(handle));
    auto node = nodesById.find(id);
    if (node != nodesById.end() && node->second->deletePending && !HasHandles(node->second) &&
        !node->second->heldElsewhere) {
        Unlink(node->second);
    }
    return TRUE;
}

// A named mutex is a handle like a device's; its name lives while a handle is open on it, or for
// as long as another process holds it.
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL owned, LPCSTR name) {
    std::string text = name == nullptr ? std::string() : std::string(name);
    LogCall("CreateMutexA", Quote(name) + " " + std::to_string(owned));
    if (text.empty() || text.find('\\') != std::string::npos) {
        Fault("CreateMutexA with a name the simulation does not model");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto held = namesHeldElsewhere.find(FoldName(text));
    if (held != namesHeldElsewhere.end() && !held->second) {
        SetLastError(ERROR_INVALID_HANDLE); // another kind of object has the name
        return nullptr;
    }
    bool existed = held != namesHeldElsewhere.end();
    for (const auto &open : mutexNames) {
        existed = existed || SameName(open.second, text);
    }
    uintptr_t handle = NewHandle();
    fileHandles[handle] = {0, 0, 0};
    mutexNames[handle] = text;
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(handle);
}

DWORD WINAPI GetTempPathA(DWORD length, LPSTR buffer) {
    LogCall("GetTempPathA");
    const char temp[] = "C:\\TEMP\\";
    MakeDir(std::string(temp));
    if (length < sizeof temp) {
        return sizeof temp;
    }
    std::memcpy(buffer, temp, sizeof temp);
    return sizeof temp - 1;
}
