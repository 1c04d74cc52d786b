// The simulated clipboard and the movable memory it takes: every block is tracked, so tests can
// prove that the block was handed over to the clipboard or freed, and left unlocked.
//
// Leaves out: the formats the system makes from CF_TEXT (CF_UNICODETEXT, CF_OEMTEXT, CF_LOCALE);
// delayed rendering (a null block is a fault); clipboard viewers; GlobalReAlloc and GlobalSize.
#include "platform/sim/internal.h"

#include <cstring>
#include <map>
#include <memory>

namespace sim {
namespace {

struct Block {
    std::vector<char> bytes;
    int locks = 0;
    bool clipboards = false; // handed over: the system owns it now
};

std::map<uintptr_t, std::unique_ptr<Block>> blocks;
uintptr_t nextBlock = 0x00500000;
bool allocationFails = false;

bool open = false;
HWND openedBy = nullptr;
HWND owner = nullptr;
bool heldElsewhere = false;
bool setDataFails = false;
std::map<UINT, std::string> formats; // what the clipboard holds, by format

Block *FindBlock(HGLOBAL handle) {
    auto found = blocks.find(reinterpret_cast<uintptr_t>(handle));
    return found == blocks.end() ? nullptr : found->second.get();
}

// The system frees the data it owns when the clipboard is emptied.
void DropClipboardData() {
    for (auto it = blocks.begin(); it != blocks.end();) {
        it = it->second->clipboards ? blocks.erase(it) : std::next(it);
    }
    formats.clear();
}

} // namespace

void ResetClipboard() {
    blocks.clear();
    nextBlock = 0x00500000;
    allocationFails = false;
    open = false;
    openedBy = nullptr;
    owner = nullptr;
    heldElsewhere = false;
    setDataFails = false;
    formats.clear();
}

void PutSystemClipboardText(HWND window, const std::string &text) {
    DropClipboardData();
    owner = window;
    formats[CF_TEXT] = text;
}

bool HasClipboardText() {
    return formats.count(CF_TEXT) != 0;
}
std::string ClipboardText() {
    auto found = formats.find(CF_TEXT);
    if (found == formats.end()) {
        return std::string();
    }
    const std::string &data = found->second;
    return data.substr(0, data.find('\0'));
}
std::string ClipboardBytes() {
    auto found = formats.find(CF_TEXT);
    return found == formats.end() ? std::string() : found->second;
}
HWND ClipboardOwner() {
    return owner;
}
bool IsClipboardOpen() {
    return open;
}
void HoldClipboardElsewhere(bool on) {
    heldElsewhere = on;
}
void FailSetClipboardData(bool on) {
    setDataFails = on;
}
void FailGlobalAllocation(bool on) {
    allocationFails = on;
}
int LiveGlobalBlocks() {
    int live = 0;
    for (auto &block : blocks) {
        live += block.second->clipboards ? 0 : 1;
    }
    return live;
}
int LockedGlobalBlocks() {
    int locked = 0;
    for (auto &block : blocks) {
        locked += block.second->locks > 0 ? 1 : 0;
    }
    return locked;
}

} // namespace sim

using namespace sim;

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    LogCall("GlobalAlloc", Hex(flags) + " " + std::to_string(bytes));
    if (allocationFails) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & GMEM_MOVEABLE) == 0) {
        Fault("GlobalAlloc of fixed memory: the clipboard takes only movable blocks");
    }
    auto block = std::make_unique<Block>();
    // Fresh memory is not zero unless asked: reading it unwritten is a bug.
    block->bytes.assign(bytes == 0 ? 1 : bytes, (flags & GMEM_ZEROINIT) != 0 ? '\0' : '\xCD');
    uintptr_t handle = nextBlock;
    nextBlock += 0x10;
    blocks[handle] = std::move(block);
    return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID WINAPI GlobalLock(HGLOBAL handle) {
    LogCall("GlobalLock");
    Block *block = FindBlock(handle);
    if (block == nullptr) {
        Fault("GlobalLock of a block that does not exist");
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (block->clipboards) {
        Fault("GlobalLock of a block the clipboard owns");
    }
    ++block->locks;
    return block->bytes.data();
}

BOOL WINAPI GlobalUnlock(HGLOBAL handle) {
    LogCall("GlobalUnlock");
    Block *block = FindBlock(handle);
    if (block == nullptr || block->locks == 0) {
        Fault("GlobalUnlock of a block that is not locked");
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    --block->locks;
    SetLastError(NO_ERROR);
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL handle) {
    LogCall("GlobalFree");
    Block *block = FindBlock(handle);
    if (block == nullptr) {
        Fault("GlobalFree of a block that is not live (freed twice or never allocated)");
        return handle;
    }
    if (block->clipboards) {
        Fault("GlobalFree of a block handed over to the clipboard");
        return handle;
    }
    blocks.erase(reinterpret_cast<uintptr_t>(handle));
    return nullptr;
}

BOOL WINAPI OpenClipboard(HWND window) {
    LogCall("OpenClipboard");
    if (open || heldElsewhere) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    open = true;
    openedBy = window;
    return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
    LogCall("EmptyClipboard");
    if (!open) {
        Fault("EmptyClipboard without the clipboard open");
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    DropClipboardData();
    owner = openedBy;
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE handle) {
    LogCall("SetClipboardData", std::to_string(format));
    if (!open) {
        Fault("SetClipboardData without the clipboard open");
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    Block *block = FindBlock(handle);
    if (block == nullptr || block->clipboards) {
        Fault("SetClipboardData with a block the program does not own");
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (block->locks != 0) {
        Fault("SetClipboardData with a block still locked");
    }
    if (setDataFails) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->clipboards = true;
    formats[format] = std::string(block->bytes.begin(), block->bytes.end());
    return handle;
}

BOOL WINAPI CloseClipboard(void) {
    LogCall("CloseClipboard");
    if (!open) {
        Fault("CloseClipboard without the clipboard open");
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    open = false;
    openedBy = nullptr;
    return TRUE;
}
