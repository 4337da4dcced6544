// The message pool: fixed and growing pools, chains, and the guards against
// writes past a block and handles released twice.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Z_Network/NetBufferPool.h"

namespace {

// Tests the pool through Lock, Write, Append and Release, checking its counters after each step.
// Init takes the block size, the number of buffers and how many to add when none is left, where 0
// means a fixed pool that answers null once empty. A chain is handled through its first buffer,
// which stands for the whole message when reading, measuring or releasing.
TEST(NetBufferPoolTest, FixedPoolRunsDryAndRecoversAfterARelease)
{
    NetBufferPool pool;
    pool.Init(1024, 256, 0);
    std::vector<NetBufferHandle> held;
    for (int i = 0; i < 256; ++i) {
        NetBufferHandle h = pool.Lock(100);
        ASSERT_NE(h, nullptr) << i;
        held.push_back(h);
    }
    EXPECT_EQ(pool.FreeCount(), 0u);
    EXPECT_EQ(pool.Lock(1), nullptr);
    pool.Release(held.back());
    held.pop_back();
    EXPECT_NE(pool.Lock(1), nullptr);
    // The peak stays at 256 because the last Lock only replaces the buffer that was released.
    EXPECT_EQ(pool.HighWater(), 256u);
}

TEST(NetBufferPoolTest, GrowingPoolAddsBuffersAndReportsNoFreeCount)
{
    NetBufferPool pool;
    pool.Init(64, 2, 3);
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(pool.Lock(64), nullptr);
    // The third Lock grows the pool from 2 to 5 and the sixth from 5 to 8.
    EXPECT_EQ(pool.Count(), 8u);
    EXPECT_EQ(pool.FreeCount(), 0xFFFFFFFFu);
}

TEST(NetBufferPoolTest, LockRefusesMoreThanABlockEvenWithFreeBuffers)
{
    NetBufferPool pool;
    pool.Init(128, 4, 0);
    EXPECT_NE(pool.Lock(128), nullptr);
    EXPECT_EQ(pool.Lock(129), nullptr);
    EXPECT_EQ(pool.FreeCount(), 3u);
}

TEST(NetBufferPoolTest, WriteStopsAtTheBlockAndAdvanceTrimStayInsideTheData)
{
    NetBufferPool pool;
    pool.Init(8, 1, 0);
    NetBufferHandle h = pool.Lock(8);
    const uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(pool.Write(h, bytes, 6, true));
    // Six bytes plus three would pass the block of 8, so nothing is written; the two bytes after
    // it still fit and bring the length to 8.
    EXPECT_FALSE(pool.Write(h, bytes, 3, true));
    EXPECT_TRUE(pool.Write(h, bytes, 2, false));
    EXPECT_EQ(pool.GetLength(h), 8u);
    // From 1 to 8, Advance drops 1 and 2 in front and Trim drops 8 at the back, leaving the five
    // bytes 3 to 7.
    pool.Advance(h, 2);
    pool.Trim(h, 1);
    uint32_t size = 0;
    const uint8_t* data = pool.GetData(h, &size);
    ASSERT_EQ(size, 5u);
    EXPECT_EQ(data[0], 3);
    // Amounts beyond the data are cut to what is there, so the length ends at 0 and does not wrap.
    pool.Advance(h, 100);
    pool.Trim(h, 100);
    EXPECT_EQ(pool.GetLength(h), 0u);
}

TEST(NetBufferPoolTest, ChainsReadInOrderAndReleaseTogether)
{
    NetBufferPool pool;
    pool.Init(16, 3, 0);
    NetBufferHandle a = pool.Lock(4), b = pool.Lock(4), c = pool.Lock(4);
    pool.Write(a, "abc", 3, true);
    pool.Write(b, "de", 2, true);
    pool.Write(c, "fgh", 3, true);
    pool.Append(a, b);
    // Appending to the head again puts c after b, at the end of the chain.
    pool.Append(a, c);
    EXPECT_EQ(pool.GetLength(a), 8u);
    char out[8] = {};
    EXPECT_EQ(pool.Read(a, out, 7), 0u);  // one byte short: nothing copied
    EXPECT_EQ(out[0], 0);
    ASSERT_EQ(pool.Read(a, out, 8), 8u);
    EXPECT_EQ(memcmp(out, "abcdefgh", 8), 0);

    pool.Release(a);
    EXPECT_EQ(pool.FreeCount(), 3u);
    // Released twice (by a stale holder): ignored, the pool stays consistent.
    pool.Release(b);
    EXPECT_EQ(pool.FreeCount(), 3u);
    EXPECT_EQ(pool.UsedCount(), 0u);
}

TEST(NetBufferPoolTest, AReleasedBufferComesBackEmptyWithNoAddress)
{
    NetBufferPool pool;
    // With a single buffer, the second Lock can only return the same block, so leftovers of its
    // first use would show.
    pool.Init(32, 1, 0);
    NetBufferHandle h = pool.Lock(10);
    pool.Write(h, "0123456789", 10, true);
    NetAddress address;
    address.SetIP(2, Z_String(u"10.0.0.1"), 7175);
    pool.SetAddress(h, address);
    pool.Release(h);
    NetBufferHandle again = pool.Lock(10);
    ASSERT_EQ(again, h);
    EXPECT_EQ(again->start, 0u);
    EXPECT_EQ(again->end, 0u);
    EXPECT_EQ(again->length, 0u);
    NetAddress out;
    pool.GetAddress(again, &out);
    EXPECT_FALSE(out.IsSet());
}

}  // namespace
