#include "buffers.h"

#include <cemapi.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "fault.h"
#include "kept_blocks.h"

namespace handset::mapi {
namespace {

constexpr uint64_t kRootMagic = 0x5654'4D41'5049'0001; // "VTMAPI" root
constexpr uint64_t kMoreMagic = 0x5654'4D41'5049'0002; // a block owned by a root

struct alignas(std::max_align_t) BlockHeader {
    uint64_t magic;
    BlockHeader* root;     // the root buffer this block belongs to (itself for a root)
    BlockHeader* nextMore; // roots: the chain of their blocks allocated on their own
    // Roots: the room left at the end of the root's own allocation, where the blocks
    // allocated on it are placed while they fit (the strings of a property array, the
    // entry id of a row), so that most buffers are one allocation and one free.
    unsigned char* spare;
    size_t spareLeft;
    bool standard; // roots: an allocation of kStandardSize, which can be kept for reuse
    bool counted;  // roots: counted as live (only while fault injection watches: tests)
};

// Room kept in every root for its blocks: a row of a listing or a property read with
// its texts fits.
constexpr size_t kSpare = 448;

// Most roots (a row, a property read with its text) fit one allocation of this size. A
// thread keeps a few of them once freed and hands them out again: a folder's listing
// frees and allocates one for every property it reads.
constexpr size_t kStandardSize = 1024;

using StandardBlocks = KeptBlocks<kStandardSize, 16>;

// Roots of at most this many bytes take the short road.
constexpr size_t kSmall = 32;

// Counted only while fault injection watches, as tests make it: the program pays nothing
// for the count.
std::atomic<size_t> liveBuffers{0};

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

BlockHeader* HeaderOf(void* buffer) {
    return static_cast<BlockHeader*>(buffer) - 1;
}

// `size` rounded up so that what follows it stays aligned as a header is.
constexpr size_t Aligned(size_t size) {
    return (size + alignof(BlockHeader) - 1) & ~(alignof(BlockHeader) - 1);
}

constexpr size_t kLargest = SIZE_MAX - sizeof(BlockHeader) - kSpare - alignof(BlockHeader);

} // namespace

void* AllocateBuffer(size_t size) {
    if (size <= kSmall) {
        // A property value or two, a row set of one row: a kept block, zeroed by words.
        auto* header = static_cast<BlockHeader*>(StandardBlocks::Take());
        if (header == nullptr) {
            return nullptr;
        }
        header->magic = kRootMagic;
        header->root = header;
        header->nextMore = nullptr;
        header->spare = reinterpret_cast<unsigned char*>(header + 1) + kSmall;
        header->spareLeft = kStandardSize - sizeof(BlockHeader) - kSmall;
        header->standard = true;
        auto* words = reinterpret_cast<uint64_t*>(header + 1);
        for (size_t i = 0; i < kSmall / sizeof(uint64_t); ++i) {
            words[i] = 0;
        }
        header->counted = CountBorn();
        return header + 1;
    }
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
    header->root = header;
    header->nextMore = nullptr;
    header->spare = reinterpret_cast<unsigned char*>(header) + used;
    header->spareLeft = standard ? kStandardSize - used : kSpare;
    std::memset(header + 1, 0, size);
    header->counted = CountBorn();
    return header + 1;
}

void* AllocateMore(size_t size, void* parent) {
    void* block = AllocateMoreUnfilled(size, parent);
    if (block != nullptr) {
        std::memset(block, 0, size);
    }
    return block;
}

void* AllocateMoreUnfilled(size_t size, void* parent) {
    if (parent == nullptr || size > kLargest) {
        return nullptr;
    }
    BlockHeader* parentHeader = HeaderOf(parent);
    if (parentHeader->magic != kRootMagic && parentHeader->magic != kMoreMagic) {
        return nullptr;
    }
    BlockHeader* root = parentHeader->root;
    size_t needed = sizeof(BlockHeader) + Aligned(size);
    BlockHeader* header;
    if (needed <= root->spareLeft) {
        header = reinterpret_cast<BlockHeader*>(root->spare);
        root->spare += needed;
        root->spareLeft -= needed;
        header->nextMore = nullptr; // goes with the root's own allocation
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

bool FreeBuffer(void* buffer) {
    BlockHeader* header = HeaderOf(buffer);
    if (header->magic != kRootMagic) {
        return false;
    }
    // Blocks placed in the root's room are not in the chain.
    BlockHeader* more = header->nextMore;
    if (more == nullptr && header->standard) [[likely]] {
        header->magic = 0;
        CountGone(header);
        StandardBlocks::Give(header);
        return true;
    }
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
