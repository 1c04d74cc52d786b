// The simulated process heap: every block is tracked, so tests can prove each is freed once.
//
// Leaves out: heaps other than the process heap, HeapReAlloc and HeapSize; running out of
// memory other than when a test scripts it (FailHeapAllocationAfter), and raising on it
// (HEAP_GENERATE_EXCEPTIONS is ignored).
#include "platform/sim/internal.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace sim {
namespace {

const uintptr_t kProcessHeap = 0x00140000;
std::map<void *, SIZE_T> liveBlocks;
int allocations = 0;
int frees = 0;
int failAfter = -1; // allocations to go before one fails; -1: none fails

} // namespace

void ResetHeap() {
    for (auto &block : liveBlocks) {
        std::free(block.first);
    }
    liveBlocks.clear();
    allocations = 0;
    frees = 0;
    failAfter = -1;
}

void FailHeapAllocationAfter(int count) {
    failAfter = count;
}

int LiveHeapBlocks() {
    return static_cast<int>(liveBlocks.size());
}
int HeapAllocations() {
    return allocations;
}
int HeapFrees() {
    return frees;
}

} // namespace sim

using namespace sim;

HANDLE WINAPI GetProcessHeap(void) {
    return reinterpret_cast<HANDLE>(kProcessHeap);
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    EnterCall({"HeapAlloc", std::to_string(bytes), "", "", {static_cast<DWORD>(bytes)}});
    if (heap != GetProcessHeap()) {
        Fault("HeapAlloc on a heap that is not the process heap");
        return nullptr;
    }
    if (failAfter >= 0 && failAfter-- == 0) {
        return nullptr; // scripted: the heap is exhausted, once
    }
    void *block = std::malloc(bytes == 0 ? 1 : bytes);
    if ((flags & HEAP_ZERO_MEMORY) != 0) {
        std::memset(block, 0, bytes);
    } else {
        std::memset(block, 0xCD, bytes); // fresh memory is not zero: reading it is a bug
    }
    liveBlocks[block] = bytes;
    ++allocations;
    return block;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID block) {
    LogCall("HeapFree");
    if (heap != GetProcessHeap()) {
        Fault("HeapFree on a heap that is not the process heap");
        return FALSE;
    }
    if (block == nullptr) {
        return TRUE;
    }
    auto found = liveBlocks.find(block);
    if (found == liveBlocks.end()) {
        Fault("HeapFree of a block that is not live (freed twice or never allocated)");
        return FALSE;
    }
    std::free(block);
    liveBlocks.erase(found);
    ++frees;
    return TRUE;
}
