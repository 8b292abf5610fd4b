// The local heap seen from the host: tests use it to find blocks that were never freed.
#pragma once

#include <cstddef>

namespace handset::heap {

// Blocks from LocalAlloc not yet given to LocalFree, in the whole process.
size_t LiveBlocks();

}  // namespace handset::heap
