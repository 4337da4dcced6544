#include "World/DecalManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Game/GameClock.h"

namespace {

class DecalManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(DecalManager::Init(), 1); }
    void TearDown() override { DecalManager::Shutdown(); }

    // A decal with a timeline: fade-in 0.5 s, lifetime 3 s of which the last
    // 1 s fades out, started at 1000.
    static Decal* Timed()
    {
        Decal* d = DecalManager::SpawnDecal(0, 0);
        d->m_StartTime = 1000;
        d->m_BaseAlpha = 0.8f;
        d->m_FadeIn = 500;
        d->m_HoldEnd = 2000;
        d->m_FadeOut = 1000;
        return d;
    }
};

}  // namespace

TEST_F(DecalManagerTest, TimelineFadesInHoldsFadesOutAndDies)
{
    Decal* d = Timed();
    struct Case
    {
        uint32_t after;
        float alpha;  // of the base alpha
        bool dead;
    } cases[] = {{0, 0.0f, false},    {250, 0.5f, false},    {500, 1.0f, false}, {2000, 1.0f, false},
                 {2500, 0.5f, false}, {2999, 0.001f, false}, {3000, 0.0f, true}};
    for (const Case& c : cases) {
        d->Advance(1000 + c.after);
        EXPECT_EQ(d->m_Dead != 0, c.dead) << c.after;
        if (!c.dead) {
            EXPECT_NEAR(d->m_Alpha, 0.8f * c.alpha, 1e-4f) << c.after;
        }
    }
    // The manager returns a dead decal to the pool.
    EXPECT_EQ(DecalManager::GetActiveCount(), 1u);
    DecalManager::Update(5000);
    EXPECT_EQ(DecalManager::GetActiveCount(), 0u);
}

TEST_F(DecalManagerTest, GrowsBetweenSizeStartAndEnd)
{
    Decal* d = Timed();
    d->m_StartWidth = 2.0f;
    d->m_StartHeight = 1.0f;
    d->m_EndWidth = 6.0f;
    d->m_EndHeight = 3.0f;
    d->m_SizeStart = 1000;
    d->m_SizeEnd = 2000;
    const struct
    {
        uint32_t after;
        float w, h;
    } cases[] = {{500, 2, 1}, {1000, 2, 1}, {1500, 4, 2}, {2500, 6, 3}};
    for (const auto& c : cases) {
        d->Advance(1000 + c.after);
        EXPECT_FLOAT_EQ(d->m_Width, c.w) << c.after;
        EXPECT_FLOAT_EQ(d->m_Height, c.h) << c.after;
    }
}

TEST_F(DecalManagerTest, MaterialDecalIsPermanentUntilRemoved)
{
    Decal* d = DecalManager::SpawnDecal(0, 0);
    ASSERT_NE(d, nullptr);
    d->SetSize(3.0f, -2.0f);
    EXPECT_FLOAT_EQ(d->m_Height, 0.0f) << "clamped";
    EXPECT_FLOAT_EQ(d->m_EndWidth, 3.0f) << "without a timeline the end size follows";
    DecalManager::Update(100000000u);
    EXPECT_EQ(DecalManager::GetActiveCount(), 1u);
    EXPECT_FLOAT_EQ(d->m_Alpha, 1.0f);
    const uint16_t handle = d->GetHandle();
    DecalManager::RemoveDecal(d);
    EXPECT_EQ(DecalManager::GetActiveCount(), 0u);
    // A removed decal goes to the end of the free list and comes back with a
    // new generation once the others are taken.
    for (uint32_t i = 1; i < DECAL_POOL_SIZE; ++i)
        ASSERT_NE(DecalManager::SpawnDecal(0, 0), d) << i;
    Decal* again = DecalManager::SpawnDecal(0, 0);
    EXPECT_EQ(again, d);
    EXPECT_NE(again->GetHandle(), handle);
}

TEST_F(DecalManagerTest, PoolOf300RefusesTheNext)
{
    for (uint32_t i = 0; i < DECAL_POOL_SIZE; ++i)
        ASSERT_NE(DecalManager::SpawnDecal(0, 0), nullptr) << i;
    EXPECT_EQ(DecalManager::SpawnDecal(0, 0), nullptr);
    DecalManager::Reset();
    EXPECT_EQ(DecalManager::GetActiveCount(), 0u);
    EXPECT_EQ(DecalManager::SpawnDecal(0, 0), DecalManager::GetDecal(0)) << "free list in index order again";
}

TEST_F(DecalManagerTest, LoweringTheDetailFadesEarlyKindsThatNeedMore)
{
    // Three decals in their hold: an early-fading kind needing 50, one
    // needing 30, and one needing 50 that does not fade early.
    Decal* needs50 = Timed();
    Decal* needs30 = Timed();
    Decal* keeps = Timed();
    needs50->m_EarlyFade = needs30->m_EarlyFade = 1;
    needs50->m_DetailLevel = keeps->m_DetailLevel = 50;
    needs30->m_DetailLevel = 30;
    const uint32_t now = gGameClock.GetGameTime();
    for (Decal* d : {needs50, needs30, keeps})
        d->m_StartTime = now;
    DecalManager::SetDetail(100);
    DecalManager::SetDetail(40);
    EXPECT_EQ(DecalManager::GetDetail(), 40u);
    // The forced decal's hold ends now: it starts fading.
    EXPECT_EQ(needs50->m_StartTime + needs50->m_HoldEnd, now);
    EXPECT_EQ(needs30->m_StartTime, now);
    EXPECT_EQ(keeps->m_StartTime, now);
}

TEST(DecalTest, AlignedAngleFollowsTheForwardAxis)
{
    const struct
    {
        float x, y, angle;
    } cases[] = {{-1, 0, 1.5707964f}, {1, 0, -1.5707964f}, {0, 1, -0.0f}, {0, -1, -3.1415927f}, {-3, -3, 2.3561945f}};
    for (const auto& c : cases)
        EXPECT_NEAR(Decal::AngleFromForward(c.x, c.y), c.angle, 1e-5f) << c.x << ", " << c.y;
}
