// The local heap: fixed blocks from the host allocator, each recorded so that
// LocalFree can refuse what it did not hand out.
#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_set>

#include "handset/faults.h"
#include "handset/heap.h"
#include "kernel_object.h"

namespace {

struct Heap {
    std::mutex lock;
    std::unordered_set<void*> blocks;
};

Heap& TheHeap() {
    // Never destroyed: blocks may be freed by threads still running at exit.
    static Heap* heap = new Heap;
    return *heap;
}

} // namespace

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    if ((flags & ~static_cast<UINT>(LMEM_ZEROINIT)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (auto fault = handset::faults::CheckQualified("LocalAlloc",
                                                     [bytes] { return std::to_string(bytes); })) {
        handset::kernel::SetFaultError(*fault, ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A block of 0 bytes is still a distinct live block.
    size_t size = bytes == 0 ? 1 : bytes;
    void* block = (flags & LMEM_ZEROINIT) != 0 ? std::calloc(1, size) : std::malloc(size);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Heap& heap = TheHeap();
    std::lock_guard guard(heap.lock);
    heap.blocks.insert(block);
    return block;
}

HLOCAL WINAPI LocalFree(HLOCAL block) {
    if (block == nullptr) {
        return nullptr;
    }
    Heap& heap = TheHeap();
    {
        std::lock_guard guard(heap.lock);
        if (heap.blocks.erase(block) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return block;
        }
    }
    std::free(block);
    return nullptr;
}

namespace handset::heap {

size_t LiveBlocks() {
    Heap& heap = TheHeap();
    std::lock_guard guard(heap.lock);
    return heap.blocks.size();
}

} // namespace handset::heap
