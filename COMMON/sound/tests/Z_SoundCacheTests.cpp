// The sound data cache with a small pool: hits, eviction of the oldest run,
// the heap fallback and the refusals while anything is held.
#include "z_standard/tests/support/ScratchFolderTest.h"

#include "sound/Z_SoundCache.h"

namespace {

// The file sizes are chosen around the pool of 100 bytes: two of the 40-byte files fit with 20
// bytes over, whole.wav fills it exactly, and big.wav cannot fit.
class SoundCacheTest : public ScratchFolderTest
{
protected:
    SoundCacheTest() : ScratchFolderTest("soundcache") {}
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // checked for here.
        if (HasFatalFailure())
            return;
        for (const char* name : {"a", "b", "c", "d"})
            Put(std::string(name) + ".wav", std::string(40, name[0]));
        Put("whole.wav", std::string(100, 'w'));
        Put("big.wav", std::string(150, 'g'));
        ASSERT_EQ(m_Cache.Reset(100), 1);
    }
    void TearDown() override
    {
        // Both calls are refused while an entry is held, so a test has to release whatever it
        // acquired.
        m_Cache.Reset(0);
        m_Cache.Clear();
        ScratchFolderTest::TearDown();
    }

    // Each call takes one hold on the entry, which needs its own Release.
    const uint8_t* Get(Z_SoundCacheEntry* e)
    {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(m_Cache.Acquire(e, &data, &size), 1);
        EXPECT_EQ(size, e->size);
        return data;
    }

    Z_SoundCache m_Cache;
};

TEST_F(SoundCacheTest, RegistersOncePerPathAndHitsAfterRelease)
{
    Z_SoundCacheEntry* a = m_Cache.Register(Z_String("a.wav"));
    ASSERT_NE(a, nullptr);
    // The same path in other letter case finds the existing entry.
    EXPECT_EQ(m_Cache.Register(Z_String("A.WAV")), a);
    EXPECT_NE(m_Cache.Register(Z_String("b.wav")), a);
    EXPECT_EQ(m_Cache.Register(Z_String("missing.wav")), nullptr);
    const uint8_t* first = Get(a);
    EXPECT_EQ(first[0], 'a');
    EXPECT_EQ(m_Cache.Release(a), 1);
    EXPECT_EQ(a->inUse, 0);
    // The same pointer shows that the bytes stayed in the pool after the release, so this is the
    // one hit after the one miss.
    EXPECT_EQ(Get(a), first);
    EXPECT_EQ(m_Cache.GetStatistics().hits, 1u);
    EXPECT_EQ(m_Cache.GetStatistics().misses, 1u);
    // Refused while held.
    EXPECT_EQ(m_Cache.Reset(100), 0);
    EXPECT_EQ(m_Cache.Clear(), 0);
    EXPECT_EQ(m_Cache.Release(a), 1);
    // There is no hold left to give back, so the extra release is refused.
    EXPECT_EQ(m_Cache.Release(a), 0);
}

TEST_F(SoundCacheTest, ReusesTheOldestRunAndReloadsWhatItEvicted)
{
    Z_SoundCacheEntry* a = m_Cache.Register(Z_String("a.wav"));
    Z_SoundCacheEntry* b = m_Cache.Register(Z_String("b.wav"));
    Z_SoundCacheEntry* c = m_Cache.Register(Z_String("c.wav"));
    Get(a);
    Get(b);
    m_Cache.Release(a);
    m_Cache.Release(b);
    // 20 bytes are left free and never used: too small for c, so the run of
    // a's segment (oldest image) is taken.
    EXPECT_EQ(Get(c)[0], 'c');
    // Only the evicted entry loses its segment; b, loaded later, keeps its data.
    EXPECT_EQ(a->segment, nullptr);
    EXPECT_NE(b->segment, nullptr);
    m_Cache.Release(c);
    EXPECT_EQ(Get(a)[0], 'a');
    // The loads of a, b and c count as three misses, and reloading the evicted a is the fourth.
    EXPECT_EQ(m_Cache.GetStatistics().misses, 4u);
    m_Cache.Release(a);
    // A file of exactly the pool's size takes all of it with no remainder.
    Z_SoundCacheEntry* whole = m_Cache.Register(Z_String("whole.wav"));
    EXPECT_EQ(Get(whole)[99], 'w');
    // The earlier segments were joined into one run of 100 bytes, which also pushed b out.
    EXPECT_EQ(m_Cache.GetSegments().size(), 1u);
    EXPECT_EQ(m_Cache.GetSegments().front().size, 100u);
    EXPECT_EQ(b->segment, nullptr);
    m_Cache.Release(whole);
}

TEST_F(SoundCacheTest, FilesLargerThanThePoolLiveOnTheHeapWhileHeld)
{
    Z_SoundCacheEntry* big = m_Cache.Register(Z_String("big.wav"));
    const uint8_t* p = Get(big);
    EXPECT_EQ(p[149], 'g');
    // A second hold on a heap entry shares the block already loaded, so heapLoads stays at 1.
    EXPECT_EQ(Get(big), p);
    EXPECT_EQ(m_Cache.GetStatistics().heapLoads, 1u);
    EXPECT_EQ(m_Cache.GetStatistics().heapBytesInUse, 150u);
    m_Cache.Release(big);
    m_Cache.Release(big);
    // Two holds needed two releases; after the second the heap bytes are given back, while the
    // peak stays at 150.
    EXPECT_EQ(m_Cache.GetStatistics().heapBytesInUse, 0u);
    EXPECT_EQ(m_Cache.GetStatistics().heapBytesPeak, 150u);
    EXPECT_EQ(big->inUse, 0);
    EXPECT_EQ(m_Cache.Clear(), 1);
    EXPECT_EQ(m_Cache.GetEntryCount(), 0u);
}

}  // namespace
