// Texture-cell animations: the frame and corner tables, playback in every
// mode, and the cache's loads and releases of ".uva" files.
#include "Tools/TextureWriter/TexWriter.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_File.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Corner i lies at c[2 * i] (u) and c[2 * i + 1] (v).
struct Corners {
    float c[8];
};

Corners Frame(const UVAnimation& a, uint32_t f)
{
    Corners out{};
    a.GetFrameUVs(f, out.c);
    return out;
}

void ExpectCorner(const Corners& got, int i, float u, float v)
{
    EXPECT_FLOAT_EQ(got.c[2 * i], u) << "corner " << i;
    EXPECT_FLOAT_EQ(got.c[2 * i + 1], v) << "corner " << i;
}

// Four columns put frame 5 at row 1, column 1, hence u = 1 * 0.25 and v = 1 * 0.5. The expected
// size is the cell less its gap, 0.25 - 0.05 = 0.2 by 0.5 - 0.1 = 0.4, measured from the top left.
TEST(UVFramesTest, CellsRowsAndOrientations)
{
    UVAnimation a;
    a.m_Columns = 4;
    a.m_CellWidth = 0.25f;
    a.m_CellHeight = 0.5f;
    a.m_GapU = 0.05f;
    a.m_GapV = 0.1f;
    a.m_FirstU = 0.0f;
    a.m_FirstV = 0.0f;
    // Frame 5 with four columns: the second row's second cell.
    const float u = 0.25f, v = 0.5f, iw = 0.2f, ih = 0.4f;
    const float bl[2] = {u, v + ih}, br[2] = {u + iw, v + ih}, tl[2] = {u, v}, tr[2] = {u + iw, v};
    // Corner order is bottom left, bottom right, top left, top right. Each further row walks the
    // corners one step round the cell, so corner 0 goes bl, br, tr, tl over the four orientations.
    const float* table[4][4] = {{bl, br, tl, tr}, {br, tr, bl, tl}, {tr, tl, br, bl}, {tl, bl, tr, br}};
    for (uint32_t o = 0; o < 4; ++o) {
        a.m_Orientation = o;
        const Corners got = Frame(a, 5);
        for (int i = 0; i < 4; ++i)
            ExpectCorner(got, i, table[o][i][0], table[o][i][1]);
    }
}

// With triangles a cell holds two frames, so a row of two columns covers frames 0 to 3 and frame 4
// opens the next row. Three corners make a triangle; the fourth is not checked.
TEST(UVFramesTest, TriangleLayout)
{
    UVAnimation a;
    a.m_Columns = 2;
    a.m_Triangles = 1;
    a.m_CellWidth = 0.5f;
    a.m_CellHeight = 0.25f;
    a.m_Orientation = 2;  // ignored
    // Frames 0 and 1: lower-left triangles of cells 0 and 1.
    Corners f0 = Frame(a, 0), f1 = Frame(a, 1);
    ExpectCorner(f0, 0, 0.0f, 0.25f);
    ExpectCorner(f0, 1, 0.5f, 0.25f);
    ExpectCorner(f0, 2, 0.0f, 0.0f);
    ExpectCorner(f1, 0, 0.5f, 0.25f);
    // Frames 2 and 3: their upper-right triangles.
    Corners f2 = Frame(a, 2), f3 = Frame(a, 3);
    // The upper-right triangle is the lower-left one turned half way round, so it starts at the
    // top right corner.
    ExpectCorner(f2, 0, 0.5f, 0.0f);
    ExpectCorner(f2, 1, 0.0f, 0.0f);
    ExpectCorner(f2, 2, 0.5f, 0.25f);
    ExpectCorner(f3, 0, 1.0f, 0.0f);
    // Frame 4: the next row's first cell, lower-left.
    Corners f4 = Frame(a, 4);
    ExpectCorner(f4, 0, 0.0f, 0.5f);
    ExpectCorner(f4, 2, 0.0f, 0.25f);
}

// Gives each test its own temporary folder and cache. The animators made here are handed the
// address of that cache, so they must not outlive the fixture.
class UVPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/uva.XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override
    {
        cache.ReleaseAll();
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }
    Z_String Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(TexWriteFile(dir + "/" + name, bytes));
        return Z_String((dir + "/" + name).c_str());
    }
    // Writes a one-row animation to a new file and returns an animator set on it. The counter n
    // makes each file name new: a repeated path would give back the record already cached, with
    // the old mode and duration.
    UVAnimator Animator(uint8_t mode, uint32_t frames, float duration, uint32_t start = 0)
    {
        UvaDescription d;
        d.version = 1;
        d.frames = frames;
        d.columns = frames;
        d.duration = duration;
        d.playMode = mode;
        d.startMode = start;
        const std::string name = "p" + std::to_string(n++) + ".uva";
        UVAnimationHandle h = UVAnimation::Load(cache, Write(name, UvaEncode(d)));
        EXPECT_NE(h, nullptr);
        UVAnimator a;
        a.SetAnimation(&cache, h);
        return a;
    }

    UVAnimationCache cache;
    std::string dir;
    int n = 0;
};

// The duration of 0.1 is the time of one frame, so four frames make a cycle of 0.4 seconds.
// Looping for 0.45 therefore ends 0.05 into the next cycle, at frame 0.
TEST_F(UVPlaybackTest, ModesStepAsSpecified)
{
    // One frame, or no duration: the frame never changes.
    UVAnimator still = Animator(UVA_LOOP, 1, 0.1f);
    still.Advance(5.0f);
    EXPECT_EQ(still.GetFrame(), 0u);
    UVAnimator timeless = Animator(UVA_LOOP, 4, 0.0f);
    timeless.Advance(5.0f);
    EXPECT_EQ(timeless.GetFrame(), 0u);

    UVAnimator loop = Animator(UVA_LOOP, 4, 0.1f);
    loop.Advance(0.45f);
    EXPECT_EQ(loop.GetFrame(), 0u);
    EXPECT_NEAR(loop.GetPosition(), 0.05f, 1e-5);

    UVAnimator once = Animator(UVA_ONCE, 4, 0.1f);
    once.Advance(0.35f);
    EXPECT_EQ(once.GetFrame(), 3u);
    once.Advance(0.3f);
    EXPECT_EQ(once.GetFrame(), 3u);

    UVAnimator ping = Animator(UVA_PINGPONG, 4, 0.1f);
    // Past the end the position is reflected: 0.45 becomes 0.4 - 0.05 = 0.35, now running
    // backward. The next 0.4 uses 0.35 to reach 0 and the remaining 0.05 going forward.
    ping.Advance(0.45f);
    EXPECT_NEAR(ping.GetPosition(), 0.35f, 1e-5);
    EXPECT_TRUE(ping.IsBackward());
    EXPECT_EQ(ping.GetFrame(), 3u);
    ping.Advance(0.4f);
    EXPECT_NEAR(ping.GetPosition(), 0.05f, 1e-5);
    EXPECT_FALSE(ping.IsBackward());
    EXPECT_EQ(ping.GetFrame(), 0u);

    UVAnimator back = Animator(UVA_LOOP_BACKWARDS, 4, 0.1f);
    // 0.15 is in the second step, and counting down from frame 3 that shows frame 2.
    back.Advance(0.15f);
    EXPECT_EQ(back.GetFrame(), 2u);

    // Start modes: the last frame at position 0; a given frame.
    UVAnimator last = Animator(UVA_ONCE_BACKWARDS, 4, 0.1f, UVA_START_LAST);
    EXPECT_EQ(last.GetFrame(), 3u);
    EXPECT_EQ(last.GetPosition(), 0.0f);
    UVAnimator given = Animator(UVA_LOOP, 4, 0.1f, UVA_START_GIVEN);
    given.SetStartFrame(2);
    // Start frame 2 means position 2 * 0.1 = 0.2 after the restart.
    given.Restart();
    EXPECT_EQ(given.GetFrame(), 2u);
    EXPECT_NEAR(given.GetPosition(), 0.2f, 1e-6);
    // Updates advance by the time since the last one.
    UVAnimator timed = Animator(UVA_LOOP, 4, 0.1f);
    // Times are milliseconds: 150 ms is 0.15 s, frame 1, and 100 ms more makes 0.25 s, frame 2.
    timed.Start(1000);
    timed.Update(1150);
    EXPECT_EQ(timed.GetFrame(), 1u);
    timed.Update(1250);
    EXPECT_EQ(timed.GetFrame(), 2u);
    // Without an animation the corners are the whole texture.
    UVAnimator none;
    float u = -1, v = -1;
    none.GetCornerUV(3, &u, &v);
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(v, 0.0f);
    // Corner 4 is out of range and gives u = 0; u still held 1 from the call before, so the 0 must
    // have been written.
    none.GetCornerUV(4, &u, &v);
    EXPECT_EQ(u, 0.0f);
}

TEST_F(UVPlaybackTest, LoadsAreCountedAndDamagedFilesRefused)
{
    UvaDescription d;
    d.version = 1;
    d.frames = 6;
    d.orientation = 3;  // not stored in version 1
    const Z_String path = Write("fire.uva", UvaEncode(d));
    UVAnimationHandle a = UVAnimation::Load(cache, path);
    ASSERT_NE(a, nullptr);
    // The same path gives the same handle and raises the use count, so it takes two releases to
    // drop the record.
    EXPECT_EQ(UVAnimation::Load(cache, path), a);
    UVAnimation* r = cache.Get(a);
    EXPECT_EQ(r->GetUseCount(), 2u);
    EXPECT_EQ(r->m_Orientation, 0u);
    EXPECT_EQ(r->GetTexture(), 0u);
    EXPECT_EQ(r->GetFrameCount(), 6u);
    cache.Release(a);
    EXPECT_EQ(cache.GetCount(), 1u);
    cache.Release(a);
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.Get(a), nullptr);

    // Version 3 with an empty texture name keeps its orientation.
    d.version = 3;
    const std::vector<uint8_t> v3 = UvaEncode(d);
    UVAnimationHandle b = UVAnimation::Load(cache, Write("v3.uva", v3));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(cache.Get(b)->m_Orientation, 3u);
    // Cut short anywhere: refused, nothing cached.
    const uint32_t before = cache.GetCount();
    for (size_t cut = 0; cut < v3.size(); ++cut) {
        std::vector<uint8_t> shorter(v3.begin(), v3.begin() + (long)cut);
        EXPECT_EQ(UVAnimation::Load(cache, Write("cut.uva", shorter)), nullptr) << cut;
    }
    // A texture name longer than the file.
    d.texture = "fire.tga";
    std::vector<uint8_t> bad = UvaEncode(d);
    bad[53] = 0xFF;
    EXPECT_EQ(UVAnimation::Load(cache, Write("name.uva", bad)), nullptr);
    EXPECT_EQ(UVAnimation::Load(cache, Z_String((dir + "/missing.uva").c_str())), nullptr);
    // Larger than the scratch buffer.
    cache.SetScratchSize(40);
    EXPECT_EQ(UVAnimation::Load(cache, Write("big.uva", v3)), nullptr);
    EXPECT_EQ(cache.GetCount(), before);
    // Tagged records go together.
    cache.SetScratchSize(6000);
    // The tag applies to records loaded while it is set, so the old one is put back right after
    // this load. Record b was loaded earlier and must survive ReleaseTagged(9).
    const int32_t previous = UVAnimationCache::SetResourceTag(9);
    UVAnimationHandle t = UVAnimation::Load(cache, Write("tagged.uva", v3));
    UVAnimationCache::SetResourceTag(previous);
    ASSERT_NE(t, nullptr);
    cache.ReleaseTagged(9);
    EXPECT_EQ(cache.Get(t), nullptr);
    EXPECT_NE(cache.Get(b), nullptr);
}

}  // namespace
