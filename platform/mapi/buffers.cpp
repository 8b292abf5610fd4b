#include "buffers.h"

#include <cemapi.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "fault.h"
#include "kept_blocks.h"

namespace handset::mapi {
namespace buffers {
namespace {

// Room kept in every root for its blocks: a row of a listing or a property read with
// its texts fits.
constexpr size_t kSpare = 448;

// Counted only while fault injection watches, as tests make it: the program pays nothing
// for the count.
std::atomic<size_t> liveBuffers{0};

BlockHeader* HeaderOf(void* buffer) {
    return static_cast<BlockHeader*>(buffer) - 1;
}

constexpr size_t kLargest = SIZE_MAX - sizeof(BlockHeader) - kSpare - alignof(BlockHeader);

} // namespace

bool CountBorn() {
    if (!faults::Watching()) {
        return false;
    }
    liveBuffers.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void CountGone(const BlockHeader* header) {
    if (header->counted) {
        liveBuffers.fetch_sub(1, std::memory_order_relaxed);
    }
}

void* AllocateRoot(size_t size) {
    if (size > kLargest) {
        return nullptr;
    }
    size_t used = sizeof(BlockHeader) + Aligned(size);
    bool standard = used + kSpare / 4 <= kStandardSize;
    auto* header =
        static_cast<BlockHeader*>(standard ? StandardBlocks::Take() : std::malloc(used + kSpare));
    if (header == nullptr) {
        return nullptr;
    }
    header->standard = standard;
    header->magic = kRootMagic;
    header->nextMore = nullptr;
    header->spare = reinterpret_cast<unsigned char*>(header) + used;
    header->spareLeft = standard ? kStandardSize - used : kSpare;
    std::memset(header + 1, 0, size);
    header->counted = CountBorn();
    return header + 1;
}

void* AllocateMoreElsewhere(size_t size, void* parent) {
    if (parent == nullptr || size > kLargest) {
        return nullptr;
    }
    BlockHeader* parentHeader = HeaderOf(parent);
    if (parentHeader->magic != kRootMagic && parentHeader->magic != kMoreMagic) {
        return nullptr;
    }
    BlockHeader* root = parentHeader->magic == kRootMagic ? parentHeader : parentHeader->root;
    size_t needed = sizeof(BlockHeader) + Aligned(size);
    BlockHeader* header;
    if (needed <= root->spareLeft) {
        header = reinterpret_cast<BlockHeader*>(root->spare);
        root->spare += needed;
        root->spareLeft -= needed; // goes with the root's own allocation, in no chain
    } else {
        header = static_cast<BlockHeader*>(std::malloc(needed));
        if (header == nullptr) {
            return nullptr;
        }
        header->nextMore = root->nextMore;
        root->nextMore = header;
    }
    // Of a block allocated "more", only these are read.
    header->magic = kMoreMagic;
    header->root = root;
    return header + 1;
}

bool FreeRoot(BlockHeader* header) {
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
    CountGone(header);
    if (header->standard) {
        StandardBlocks::Give(header);
    } else {
        std::free(header);
    }
    return true;
}

} // namespace buffers

void* AllocateMore(size_t size, void* parent) {
    void* block = AllocateMoreUnfilled(size, parent);
    if (block != nullptr) {
        std::memset(block, 0, size);
    }
    return block;
}

size_t LiveBufferCount() {
    return buffers::liveBuffers.load(std::memory_order_relaxed);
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
