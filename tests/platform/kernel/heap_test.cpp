/*
 * Checks LocalAlloc and LocalFree by their return values, the last error and the number of live
 * blocks. LocalFree gives null on success and hands the pointer back when it refuses, so both
 * outcomes can be told apart. The live count is compared with an earlier reading, not with a fixed
 * number.
 */
#include <windows.h>

#include <cstring>

#include <gtest/gtest.h>

#include "handset/heap.h"

namespace {

TEST(KernelHeap, LptrBlocksAreZeroFilledAndCounted) {
    size_t live = handset::heap::LiveBlocks();
    // Fill and free a block first so that a reused block would show old bytes.
    auto* dirty = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, 5072));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xA5, 5072);
    EXPECT_EQ(LocalFree(dirty), nullptr);

    auto* block = static_cast<unsigned char*>(LocalAlloc(LPTR, 5072));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(handset::heap::LiveBlocks(), live + 1);
    for (size_t i = 0; i < 5072; ++i) {
        ASSERT_EQ(block[i], 0) << i;
    }
    EXPECT_EQ(LocalFree(block), nullptr);
    EXPECT_EQ(handset::heap::LiveBlocks(), live);
}

// A request for zero bytes still gives a block with an address of its own, which has to be freed
// like others.
TEST(KernelHeap, ZeroByteBlocksAreDistinct) {
    HLOCAL a = LocalAlloc(LPTR, 0);
    HLOCAL b = LocalAlloc(LPTR, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(LocalFree(a), nullptr);
    EXPECT_EQ(LocalFree(b), nullptr);
}

TEST(KernelHeap, LocalFreeRefusesWhatItDidNotHandOut) {
    int notABlock = 0;
    EXPECT_EQ(LocalFree(&notABlock), &notABlock);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    HLOCAL block = LocalAlloc(LPTR, 16);
    ASSERT_EQ(LocalFree(block), nullptr);
    // Read after the first free, so a second free that lowered the count again would show.
    size_t live = handset::heap::LiveBlocks();
    EXPECT_EQ(LocalFree(block), block); // a second free
    EXPECT_EQ(handset::heap::LiveBlocks(), live);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(KernelHeap, MoveableBlocksAreNotOffered) {
    const UINT kMoveable = 0x0002;
    EXPECT_EQ(LocalAlloc(kMoveable, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
