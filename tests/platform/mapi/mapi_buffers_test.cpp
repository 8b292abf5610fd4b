// MAPI buffers: blocks allocated "more" go with their parent; row sets go whole.
#include <cemapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mapi_test_device.h"

using handset::mapi::LiveBuffers;

// Live buffers are counted while fault injection watches, as it does once cleared.
class MapiBuffers : public ::testing::Test {
  protected:
    // Also keeps a fault left by an earlier test from failing an allocation here.
    void SetUp() override { handset::faults::Clear(); }
};

TEST_F(MapiBuffers, MoreBlocksAreFreedWithTheirParent) {
    LPVOID root = nullptr;
    ASSERT_EQ(MAPIAllocateBuffer(64, &root), S_OK);
    LPVOID more = nullptr;
    ASSERT_EQ(MAPIAllocateMore(32, root, &more), S_OK);
    LPVOID evenMore = nullptr;
    ASSERT_EQ(MAPIAllocateMore(16, more, &evenMore), S_OK); // on a block of the same root
    // Only roots are counted: three allocations, one live buffer.
    EXPECT_EQ(LiveBuffers(), 1u);
    std::memset(more, 0xAB, 32);
    std::memset(evenMore, 0xCD, 16);
    EXPECT_EQ(MAPIFreeBuffer(root), static_cast<ULONG>(S_OK));
    EXPECT_EQ(LiveBuffers(), 0u);
}

TEST_F(MapiBuffers, BuffersAreZeroFilledAndNullIsAccepted) {
    BYTE* block = nullptr;
    ASSERT_EQ(MAPIAllocateBuffer(100, reinterpret_cast<LPVOID*>(&block)), S_OK);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(block[i], 0) << i;
    }
    MAPIFreeBuffer(block);
    EXPECT_EQ(MAPIFreeBuffer(nullptr), static_cast<ULONG>(S_OK));
    EXPECT_EQ(LiveBuffers(), 0u);
}

TEST_F(MapiBuffers, ABufferHandedOutAgainIsZeroFilledAgain) {
    // Freed blocks are kept and reused: one written all over comes back as new, and so
    // do the blocks placed inside it.
    for (ULONG size : {16u, 100u, 600u, 4000u}) {
        BYTE* root = nullptr;
        ASSERT_EQ(MAPIAllocateBuffer(size, reinterpret_cast<LPVOID*>(&root)), S_OK);
        BYTE* more = nullptr;
        ASSERT_EQ(MAPIAllocateMore(64, root, reinterpret_cast<LPVOID*>(&more)), S_OK);
        // Both blocks are dirtied before the free, so memory handed out again without clearing
        // would show 0xEE below. The same size is asked for again to make reuse likely.
        std::memset(root, 0xEE, size);
        std::memset(more, 0xEE, 64);
        MAPIFreeBuffer(root);
        ASSERT_EQ(MAPIAllocateBuffer(size, reinterpret_cast<LPVOID*>(&root)), S_OK);
        ASSERT_EQ(MAPIAllocateMore(64, root, reinterpret_cast<LPVOID*>(&more)), S_OK);
        EXPECT_EQ(std::count(root, root + size, 0), static_cast<long>(size)) << size;
        EXPECT_EQ(std::count(more, more + 64, 0), 64) << size;
        MAPIFreeBuffer(root);
    }
    EXPECT_EQ(LiveBuffers(), 0u);
}

TEST_F(MapiBuffers, ManyMoreBlocksOutgrowTheirRootAndGoWithIt) {
    LPVOID root = nullptr;
    ASSERT_EQ(MAPIAllocateBuffer(32, &root), S_OK);
    std::vector<BYTE*> blocks;
    for (int i = 0; i < 40; ++i) {
        BYTE* block = nullptr;
        ASSERT_EQ(
            MAPIAllocateMore(100, i % 2 ? blocks.back() : root, reinterpret_cast<LPVOID*>(&block)),
            S_OK);
        std::memset(block, i, 100);
        blocks.push_back(block);
    }
    // Checked only when all 40 are filled, each with its own index, so blocks that overlap or move
    // would show.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(std::count(blocks[i], blocks[i] + 100, static_cast<BYTE>(i)), 100) << i;
    }
    // A block allocated with MAPIAllocateMore cannot be freed alone. The refusal must leave the
    // family whole, for the root is freed next.
    EXPECT_NE(MAPIFreeBuffer(blocks[3]), static_cast<ULONG>(S_OK)) << "not a root";
    EXPECT_EQ(MAPIFreeBuffer(root), static_cast<ULONG>(S_OK));
    EXPECT_EQ(LiveBuffers(), 0u);
}

TEST_F(MapiBuffers, FreeProwsFreesEveryRowAndTheSet) {
    LPSRowSet rows = nullptr;
    ASSERT_EQ(MAPIAllocateBuffer(CbNewSRowSet(2), reinterpret_cast<LPVOID*>(&rows)), S_OK);
    rows->cRows = 2;
    for (ULONG i = 0; i < 2; ++i) {
        // Each row's properties are a root buffer of their own, not a block of the set, because
        // FreeProws() frees them one by one. With the set that makes three.
        ASSERT_EQ(MAPIAllocateBuffer(sizeof(SPropValue),
                                     reinterpret_cast<LPVOID*>(&rows->aRow[i].lpProps)),
                  S_OK);
        rows->aRow[i].cValues = 1;
    }
    EXPECT_EQ(LiveBuffers(), 3u);
    FreeProws(rows);
    EXPECT_EQ(LiveBuffers(), 0u);
    FreeProws(nullptr);
}

TEST_F(MapiBuffers, AllocationFailsByFaultInjectionForOneSize) {
    handset::faults::Clear();
    // The size after the @ narrows the fault to requests of 48 bytes, so the one for 40 below
    // succeeds.
    handset::faults::Add({"MAPIAllocateBuffer@48", 0, 0});
    // Starts as a non-null value to show that a failed allocation sets the pointer to null.
    LPVOID block = reinterpret_cast<LPVOID>(1);
    EXPECT_EQ(MAPIAllocateBuffer(48, &block), MAPI_E_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(block, nullptr);
    ASSERT_EQ(MAPIAllocateBuffer(40, &block), S_OK);
    MAPIFreeBuffer(block);
    EXPECT_EQ(LiveBuffers(), 0u);
    handset::faults::Clear();
}
