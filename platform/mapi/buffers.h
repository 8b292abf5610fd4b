// MAPI memory: root buffers that own the blocks allocated "more" on them. The common
// cases (a property value or a row set of one row, a text placed in its root's room, a
// root freed without blocks of its own) are inline: a folder read makes several of each
// for every message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "handset/faults.h"
#include "kept_blocks.h"

namespace handset::mapi {

// Zero-filled; null when out of memory. These do not consult fault injection: the
// platform's own allocations fail only when the host is out of memory.
void* AllocateBuffer(size_t size);
void* AllocateMore(size_t size, void* parent);
// As AllocateMore, left unfilled: for a block its caller writes whole (a property's text).
void* AllocateMoreUnfilled(size_t size, void* parent);
// Frees a root buffer with every block allocated on it; false for anything else.
bool FreeBuffer(void* buffer);

size_t LiveBufferCount();

namespace buffers {

inline constexpr uint64_t kRootMagic = 0x5654'4D41'5049'0001; // "VTMAPI" root
inline constexpr uint64_t kMoreMagic = 0x5654'4D41'5049'0002; // a block owned by a root

struct alignas(std::max_align_t) BlockHeader {
    uint64_t magic;
    BlockHeader* root;     // blocks allocated "more": the root buffer they belong to
    BlockHeader* nextMore; // roots: the chain of their blocks allocated on their own
    // Roots: the room left at the end of the root's own allocation, where the blocks
    // allocated on it are placed while they fit (the strings of a property array, the
    // entry id of a row), so that most buffers are one allocation and one free.
    unsigned char* spare;
    size_t spareLeft;
    bool standard; // roots: an allocation of kStandardSize, which can be kept for reuse
    bool counted;  // roots: counted as live (only while fault injection watches: tests)
};

// Most roots (a row, a property read with its text) fit one allocation of this size. A
// thread keeps a few of them once freed and hands them out again: a folder's listing
// frees and allocates one for every property it reads.
inline constexpr size_t kStandardSize = 1024;
using StandardBlocks = KeptBlocks<kStandardSize, 16>;

// Roots of at most this many bytes take the short road.
inline constexpr size_t kSmall = 32;

// `size` rounded up so that what follows it stays aligned as a header is.
constexpr size_t Aligned(size_t size) {
    return (size + alignof(BlockHeader) - 1) & ~(alignof(BlockHeader) - 1);
}

[[gnu::noinline]] void* AllocateRoot(size_t size);
[[gnu::noinline]] void* AllocateMoreElsewhere(size_t size, void* parent);
[[gnu::noinline]] bool FreeRoot(BlockHeader* header);
bool CountBorn();
void CountGone(const BlockHeader* header);

} // namespace buffers

inline void* AllocateBuffer(size_t size) {
    using namespace buffers;
    if (size > kSmall) {
        return AllocateRoot(size);
    }
    // A property value or two, a row set of one row: a kept block, zeroed by words.
    auto* header = static_cast<BlockHeader*>(StandardBlocks::Take());
    if (header == nullptr) {
        return nullptr;
    }
    header->magic = kRootMagic;
    header->nextMore = nullptr;
    header->spare = reinterpret_cast<unsigned char*>(header + 1) + kSmall;
    header->spareLeft = kStandardSize - sizeof(BlockHeader) - kSmall;
    header->standard = true;
    header->counted = faults::Watching() && CountBorn();
    auto* words = reinterpret_cast<uint64_t*>(header + 1);
    for (size_t i = 0; i < kSmall / sizeof(uint64_t); ++i) {
        words[i] = 0;
    }
    return header + 1;
}

inline void* AllocateMoreUnfilled(size_t size, void* parent) {
    using namespace buffers;
    if (parent != nullptr) {
        auto* root = static_cast<BlockHeader*>(parent) - 1;
        // On a root, in its room: a text or an entry id of a property read.
        if (root->magic == kRootMagic && size < root->spareLeft &&
            sizeof(BlockHeader) + Aligned(size) <= root->spareLeft) {
            auto* header = reinterpret_cast<BlockHeader*>(root->spare);
            const size_t needed = sizeof(BlockHeader) + Aligned(size);
            root->spare += needed;
            root->spareLeft -= needed;
            // Of a block allocated "more" in its root's room, only these are read.
            header->magic = kMoreMagic;
            header->root = root;
            return header + 1;
        }
    }
    return AllocateMoreElsewhere(size, parent);
}

inline bool FreeBuffer(void* buffer) {
    using namespace buffers;
    auto* header = static_cast<BlockHeader*>(buffer) - 1;
    // Blocks placed in the root's room are not in the chain.
    if (header->magic == kRootMagic && header->nextMore == nullptr && header->standard) [[likely]] {
        header->magic = 0;
        if (header->counted) {
            CountGone(header);
        }
        StandardBlocks::Give(header);
        return true;
    }
    return FreeRoot(header);
}

} // namespace handset::mapi
