#include "buffers.h"

#include <cemapi.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "fault.h"

namespace handset::mapi {
namespace {

constexpr uint64_t kRootMagic = 0x5654'4D41'5049'0001; // "VTMAPI" root
constexpr uint64_t kMoreMagic = 0x5654'4D41'5049'0002; // a block owned by a root

struct alignas(std::max_align_t) BlockHeader {
    uint64_t magic;
    BlockHeader* root;     // the root buffer this block belongs to (itself for a root)
    BlockHeader* nextMore; // roots: the chain of their blocks
};

std::atomic<size_t> liveBuffers{0};

BlockHeader* HeaderOf(void* buffer) {
    return static_cast<BlockHeader*>(buffer) - 1;
}

BlockHeader* NewBlock(size_t size, uint64_t magic) {
    if (size > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    void* memory = std::calloc(1, sizeof(BlockHeader) + size);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(memory);
    header->magic = magic;
    return header;
}

} // namespace

void* AllocateBuffer(size_t size) {
    BlockHeader* header = NewBlock(size, kRootMagic);
    if (header == nullptr) {
        return nullptr;
    }
    header->root = header;
    header->nextMore = nullptr;
    liveBuffers.fetch_add(1, std::memory_order_relaxed);
    return header + 1;
}

void* AllocateMore(size_t size, void* parent) {
    if (parent == nullptr) {
        return nullptr;
    }
    BlockHeader* parentHeader = HeaderOf(parent);
    if (parentHeader->magic != kRootMagic && parentHeader->magic != kMoreMagic) {
        return nullptr;
    }
    BlockHeader* root = parentHeader->root;
    BlockHeader* header = NewBlock(size, kMoreMagic);
    if (header == nullptr) {
        return nullptr;
    }
    header->root = root;
    header->nextMore = root->nextMore;
    root->nextMore = header;
    return header + 1;
}

bool FreeBuffer(void* buffer) {
    BlockHeader* header = HeaderOf(buffer);
    if (header->magic != kRootMagic) {
        return false;
    }
    BlockHeader* more = header->nextMore;
    while (more != nullptr) {
        BlockHeader* next = more->nextMore;
        more->magic = 0;
        std::free(more);
        more = next;
    }
    header->magic = 0;
    std::free(header);
    liveBuffers.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

size_t LiveBufferCount() {
    return liveBuffers.load(std::memory_order_relaxed);
}

} // namespace handset::mapi

using namespace handset::mapi;

namespace {

// The size qualifier lets a test fail one kind of block ("MAPIAllocateBuffer@48").
HRESULT AllocationFault(const char* name, ULONG size) {
    if (!handset::faults::Watching()) {
        return S_OK;
    }
    char qualifier[16];
    auto end = std::to_chars(qualifier, qualifier + sizeof qualifier, size).ptr;
    return FaultResult(name, std::string_view(qualifier, end - qualifier),
                       MAPI_E_NOT_ENOUGH_MEMORY);
}

} // namespace

SCODE MAPIAllocateBuffer(ULONG size, LPVOID* buffer) {
    if (buffer == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    *buffer = nullptr;
    if (HRESULT fault = AllocationFault("MAPIAllocateBuffer", size); FAILED(fault)) {
        return fault;
    }
    *buffer = AllocateBuffer(size);
    return *buffer != nullptr ? S_OK : MAPI_E_NOT_ENOUGH_MEMORY;
}

SCODE MAPIAllocateMore(ULONG size, LPVOID parent, LPVOID* buffer) {
    if (buffer == nullptr || parent == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    *buffer = nullptr;
    if (HRESULT fault = AllocationFault("MAPIAllocateMore", size); FAILED(fault)) {
        return fault;
    }
    *buffer = AllocateMore(size, parent);
    return *buffer != nullptr ? S_OK : MAPI_E_NOT_ENOUGH_MEMORY;
}

ULONG MAPIFreeBuffer(LPVOID buffer) {
    if (buffer == nullptr) {
        return S_OK;
    }
    return FreeBuffer(buffer) ? S_OK : static_cast<ULONG>(MAPI_E_INVALID_PARAMETER);
}

void FreeProws(LPSRowSet rows) {
    if (rows == nullptr) {
        return;
    }
    for (ULONG i = 0; i < rows->cRows; ++i) {
        MAPIFreeBuffer(rows->aRow[i].lpProps);
    }
    MAPIFreeBuffer(rows);
}
