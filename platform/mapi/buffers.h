// MAPI memory: root buffers that own the blocks allocated "more" on them.
#pragma once

#include <cstddef>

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

} // namespace handset::mapi
