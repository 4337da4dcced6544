// Animation data files and skeleton playback, with fixtures from the writer.
#include "Tools/ModelWriter/ModelFiles.h"
#include "models/AnimationData.h"
#include "models/ModelRenderHooks.h"
#include "models/Skeleton.h"
#include "support/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

AnimTrackDesc Positions(std::vector<float> times, std::vector<Z_Vector> positions)
{
    AnimTrackDesc t;
    t.times = std::move(times);
    t.positions = std::move(positions);
    return t;
}

// Bone 0 "Root" at the origin, bone 1 "Upper" one unit above it.
//   clip 0 Walk: the root moves (0, 2, 0) per one-second pass.
//   clip 1 Low / clip 2 High: bone 1 held at z 1 / z 3.
//   clip 3 Still: no keys at all.
AnimDataDesc ArmDesc()
{
    AnimDataDesc d;
    d.ids = {7, 8};
    d.bones.resize(2);
    d.bones[0].name = "Root";
    d.bones[0].flags = 0x10;
    d.bones[1].name = "Upper";
    d.bones[1].parent = 0;
    d.bones[1].basePosition = Z_Vector(0, 0, 1);
    d.bones[1].markerWord = 1;
    AnimClipDesc walk{"Walk", 1.0f, {Positions({0.0f, 1.0f}, {Z_Vector(0, 0, 0), Z_Vector(0, 2, 0)})}};
    AnimClipDesc low{"Low", 1.0f, {{}, Positions({0.0f, 1.0f}, {Z_Vector(0, 0, 1), Z_Vector(0, 0, 1)})}};
    AnimClipDesc high{"High", 1.0f, {{}, Positions({0.0f, 1.0f}, {Z_Vector(0, 0, 3), Z_Vector(0, 0, 3)})}};
    AnimClipDesc still{"Still", 1.0f, {}};
    d.clips = {walk, low, high, still};
    return d;
}

class SkeletonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cache.files["arm.ani"] = WriteAnimationData(ArmDesc());
        SkeletonBinding b;
        b.animationName = "arm.ani";
        b.cache = &cache;
        ASSERT_EQ(skeleton.Bind(b), 1);
    }
    Z_Vector BoneOrigin(uint32_t bone) const { return skeleton.GetBoneMatrices()[bone].GetTranslation(); }

    MemoryAnimationCache cache;
    Skeleton skeleton;
};

TEST(AnimationDataTest, RoundTripKeepsEveryField)
{
    const std::vector<uint8_t> bytes = WriteAnimationData(ArmDesc());
    AnimationData a;
    ASSERT_EQ(a.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    EXPECT_EQ(a.version, 101u);
    ASSERT_EQ(a.boneCount, 2u);
    EXPECT_EQ(a.ids, (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(a.bones[0].flags, 0x10u);
    EXPECT_EQ(a.bones[1].parent, 0);
    EXPECT_EQ(a.bones[1].markerWord, 1u);
    EXPECT_EQ(a.basePositions[1], Z_Vector(0, 0, 1));
    ASSERT_EQ(a.clipCount, 4u);
    EXPECT_EQ(a.FindBone("upper"), 1);  // case-insensitive by default
    EXPECT_EQ(a.FindBone("Lower"), -1);
    bool x, y, z;
    EXPECT_EQ(a.GetRootMovementAxes(0, x, y, z), 1u);
    EXPECT_TRUE(!x && y && !z);
    EXPECT_EQ(a.clips[0].clipMotion.GetTranslation(), Z_Vector(0, 2, 0));
    // Root track with equal first and last keys: no movement, identity motion.
    EXPECT_EQ(a.clips[1].hasRootMovement, 0u);
    EXPECT_EQ(a.clips[1].clipMotion, Z_Matrix());
    EXPECT_EQ(a.clips[3].tracks[1].keyCount, 0u);
}

TEST(AnimationDataTest, ReadsNarrowStringRecordsAsWell)
{
    AnimDataDesc d = ArmDesc();
    d.narrowStrings = true;
    const std::vector<uint8_t> bytes = WriteAnimationData(d);
    AnimationData a;
    ASSERT_EQ(a.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    EXPECT_EQ(a.FindBone("UPPER"), 1);
    EXPECT_EQ(a.clips[3].name, "Still");
}

TEST(AnimationDataTest, RefusesBadHeadersHierarchiesAndKeyTimes)
{
    struct Case
    {
        const char* what;
        void (*damage)(AnimDataDesc&);
    } cases[] = {
        {"root bone 1", [](AnimDataDesc& d) { d.rootBone = 1; }},
        {"version 100", [](AnimDataDesc& d) { d.version = 100; }},
        {"child before parent", [](AnimDataDesc& d) { d.bones[0].parent = 1; }},
        {"parent out of range", [](AnimDataDesc& d) { d.bones[1].parent = 5; }},
        {"descending key times",
         [](AnimDataDesc& d) {
             d.clips[0].tracks[0].times = {0.6f, 0.5f};
         }},
        {"key time above 1",
         [](AnimDataDesc& d) {
             d.clips[0].tracks[0].times = {0.0f, 1.5f};
         }},
    };
    for (const Case& c : cases) {
        AnimDataDesc d = ArmDesc();
        c.damage(d);
        const std::vector<uint8_t> bytes = WriteAnimationData(d);
        AnimationData a;
        EXPECT_EQ(a.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 0) << c.what;
        EXPECT_EQ(a.boneCount, 0u) << c.what;
        EXPECT_TRUE(a.clips.empty()) << c.what;
    }
}

TEST_F(SkeletonTest, BindSelectsClipZeroStopped)
{
    EXPECT_EQ(skeleton.GetPrimaryClip(), 0);
    EXPECT_EQ(skeleton.GetDisplayClip(), 0);
    EXPECT_EQ(skeleton.GetPosition(), 0.0f);
    EXPECT_EQ(BoneOrigin(1), Z_Vector(0, 0, 1));
    skeleton.Unbind();
    EXPECT_EQ(cache.released, 1);
    EXPECT_FALSE(skeleton.IsBound());
}

TEST_F(SkeletonTest, RootMotionAcrossALoopWrapIsThePerLoopDisplacement)
{
    skeleton.Start(0, 1);
    skeleton.UpdatePrimary(900);
    EXPECT_NEAR(skeleton.GetMotionOffset().y, 1.8f, 1e-5f);
    // Crossing the end: the rest of the pass plus the start of the next one.
    skeleton.UpdatePrimary(1100);
    EXPECT_TRUE(skeleton.HasWrapped());
    EXPECT_NEAR(skeleton.GetMotionOffset().y, 0.4f, 1e-5f);
    EXPECT_NEAR(skeleton.GetAccumulatedOffset().y, 2.2f, 1e-5f);
    // A whole pass in one update moves exactly one displacement.
    skeleton.UpdatePrimary(2100);
    EXPECT_NEAR(skeleton.GetMotionOffset().y, 2.0f, 1e-5f);
    EXPECT_NEAR(skeleton.GetMotionOffset().x, 0.0f, 1e-6f);
    // Three passes at once.
    skeleton.UpdatePrimary(5100);
    EXPECT_NEAR(skeleton.GetMotionOffset().y, 6.0f, 1e-4f);
    // The display layer follows the primary one.
    EXPECT_EQ(skeleton.GetDisplayPosition(), skeleton.GetPosition());
    EXPECT_EQ(skeleton.GetDisplayMotionOffset(), skeleton.GetMotionOffset());
}

// A root that turns a quarter about z and walks along y in each one-second
// pass, played by two skeletons over the same span of game time: one updated
// at every step, one that also holds still in between (updates at a time it
// already reached), has its display layer run ahead and its clip changed
// away and back. Wherever both advance alike, their root motion must be the
// same to the bit: nothing worked out for a root that stayed put may leak
// into the next step's motion.
TEST(SkeletonRootMotionTest, HoldingStillBetweenStepsChangesNoMotion)
{
    AnimDataDesc d = ArmDesc();
    AnimTrackDesc turn;
    turn.times = {0.0f, 0.5f, 1.0f};
    turn.positions = {Z_Vector(0, 0, 0), Z_Vector(0.5f, 1, 0), Z_Vector(0, 2, 0)};
    turn.rotations = {Z_Quaternion(0, 0, 1, 0.0f), Z_Quaternion(0, 0, 1, 0.7853982f),
                      Z_Quaternion(0, 0, 1, 1.5707964f)};
    d.clips.push_back({"Turn", 1.0f, {turn}});
    MemoryAnimationCache cache;
    cache.files["turn.ani"] = WriteAnimationData(d);
    SkeletonBinding b;
    b.animationName = "turn.ani";
    b.cache = &cache;
    Skeleton steady, halting;
    ASSERT_EQ(steady.Bind(b), 1);
    ASSERT_EQ(halting.Bind(b), 1);
    for (Skeleton* s : {&steady, &halting}) {
        s->SetAnimation(4, 0, 0, 0, 0);
        s->Start(0, 1);
    }
    auto same = [](const Skeleton& a, const Skeleton& b) {
        return std::memcmp(&a.GetMotionOffset(), &b.GetMotionOffset(), sizeof(Z_Vector)) == 0 &&
               std::memcmp(&a.GetMotionRotation(), &b.GetMotionRotation(), sizeof(Z_Quaternion)) == 0;
    };
    bool turned = false;
    for (uint32_t t = 70; t <= 3000; t += 70) {
        steady.UpdateRoots(t);
        halting.UpdateRoots(t);
        ASSERT_TRUE(same(steady, halting)) << "at " << t;
        turned = turned || std::fabs(steady.GetMotionRotation().z) > 0.01f;
        halting.UpdateRoots(t);  // the same moment again: no motion
        EXPECT_EQ(halting.GetMotionOffset(), Z_Vector(0, 0, 0)) << "at " << t;
        EXPECT_NEAR(halting.GetMotionRotation().w, 1.0f, 1e-6f) << "at " << t;
        if (t % 490 == 0)
            halting.UpdateDisplay(t + 35);
    }
    EXPECT_TRUE(turned);
    // A clip change away and back, at a held moment, starts both alike again.
    for (Skeleton* s : {&steady, &halting}) {
        s->SetAnimation(0, 3000, 0, 0, 0);
        s->SetAnimation(4, 3000, 0, 0, 0);
        s->Start(3000, 1);
    }
    halting.UpdateRoots(3000);
    for (uint32_t t = 3100; t <= 4000; t += 100) {
        steady.UpdateRoots(t);
        halting.UpdateRoots(t);
        EXPECT_TRUE(same(steady, halting)) << "at " << t;
    }
}

TEST_F(SkeletonTest, RootLockedKeepsTheRootInPlaceButReportsMotion)
{
    skeleton.SetRootLocked(1);
    skeleton.Start(0, 1);
    skeleton.UpdatePrimary(500);
    EXPECT_EQ(BoneOrigin(0), Z_Vector(0, 0, 0));
    EXPECT_EQ(BoneOrigin(1), Z_Vector(0, 0, 1));
    EXPECT_NEAR(skeleton.GetMotionOffset().y, 1.0f, 1e-5f);
}

TEST_F(SkeletonTest, ChangingToTheCurrentClipDoesNothing)
{
    skeleton.Start(0, 1);
    skeleton.UpdatePrimary(500);
    const Z_Vector accumulated = skeleton.GetAccumulatedOffset();
    skeleton.SetBlending(1);
    skeleton.SetBlendTime(0.3f, 0);
    skeleton.SetAnimation(0, 700, 0, 0, 0);
    EXPECT_EQ(skeleton.GetAccumulatedOffset(), accumulated);
    EXPECT_EQ(skeleton.GetBlendRemaining(), 0.0f);
    EXPECT_NEAR(skeleton.GetPosition(), 0.5f, 1e-6f);
}

TEST_F(SkeletonTest, BlendIsHalfwayHalfwayThroughTheBlendTime)
{
    for (float speed : {1.0f, 2.0f}) {
        skeleton.SetSpeed(speed);
        skeleton.SetBlending(1);
        skeleton.SetBlendTime(0.3f, 0);
        skeleton.SetAnimation(1, 0, 0, 0, 0);  // Low: bone 1 at z 1
        skeleton.Start(0, 1);
        skeleton.UpdatePrimary(1000);
        ASSERT_EQ(skeleton.GetBlendRemaining(), 0.0f);
        EXPECT_NEAR(BoneOrigin(1).z, 1.0f, 1e-6f);
        skeleton.SetAnimation(2, 1000, 0, 0, 0);  // High: bone 1 at z 3
        skeleton.Start(1000, 1);
        EXPECT_NEAR(BoneOrigin(1).z, 1.0f, 1e-6f) << "the change starts from the snapshot";
        const uint32_t half = static_cast<uint32_t>(150.0f / speed);
        skeleton.UpdatePrimary(1000 + half);
        EXPECT_NEAR(skeleton.GetBlendFactor(), 0.5f, 1e-5f) << speed;
        EXPECT_NEAR(BoneOrigin(1).z, 2.0f, 1e-5f) << speed;
        skeleton.UpdatePrimary(1000 + 2 * half);
        EXPECT_NEAR(BoneOrigin(1).z, 3.0f, 1e-5f) << speed;
        skeleton.SetAnimation(3, 2000, 0, 0, 0);  // park on another clip for the next round
        skeleton.SetBlending(0);
        skeleton.SetAnimation(0, 2000, 0, 0, 0);
    }
}

TEST_F(SkeletonTest, WithoutBlendingTheNewPoseShowsAtOnce)
{
    skeleton.SetAnimation(2, 0, 0, 0, 0);
    EXPECT_EQ(BoneOrigin(1), Z_Vector(0, 0, 3));
    // A clip without keys keeps the base position and identity rotation.
    skeleton.SetAnimation(3, 0, 0, 0, 0);
    EXPECT_EQ(BoneOrigin(1), Z_Vector(0, 0, 1));
    EXPECT_EQ(skeleton.GetBoneMatrices()[1].m[0], 1.0f);
}

TEST_F(SkeletonTest, KeepPositionContinuesTheClipPosition)
{
    skeleton.SetAnimation(1, 0, 0, 0, 0);
    skeleton.Start(0, 1);
    skeleton.UpdatePrimary(400);
    skeleton.SetAnimation(2, 400, 0, 1, 0);
    EXPECT_NEAR(skeleton.GetPosition(), 0.4f, 1e-6f);
    EXPECT_NEAR(skeleton.GetDisplayPosition(), 0.4f, 1e-6f);
}

TEST_F(SkeletonTest, OneKeyTrackAppliesEverywhereAndQueriesClamp)
{
    AnimDataDesc d = ArmDesc();
    d.clips[1].tracks[1] = Positions({0.5f}, {Z_Vector(0, 0, 5)});
    cache.files["one.ani"] = WriteAnimationData(d);
    SkeletonBinding b{"one.ani", &cache};
    ASSERT_EQ(skeleton.Bind(b), 1);
    EXPECT_EQ(cache.released, 1) << "binding again returns the old data";
    for (float x : {0.0f, 0.3f, 1.0f, 7.0f})
        EXPECT_EQ(skeleton.GetBonePositionAt(1, 1, x), Z_Vector(0, 0, 5)) << x;
    EXPECT_NEAR(skeleton.GetBonePositionAt(0, 0, 2.0f).y, 2.0f, 1e-6f);
    Z_Matrix m;
    EXPECT_EQ(skeleton.GetRootBoneMatrixAt(1, 0.5f, m), 0);
    ASSERT_EQ(skeleton.GetRootBoneMatrixAt(0, 0.5f, m), 1);
    EXPECT_NEAR(m.GetTranslation().y, 1.0f, 1e-6f);
}

TEST_F(SkeletonTest, BackwardPlayAcrossTheStartReportsThePartialMovements)
{
    skeleton.SetSpeed(-1.0f);
    skeleton.SetPosition(0.2f, 1);
    skeleton.Start(0, 1);
    skeleton.UpdatePrimary(100);  // 0.2 -> 0.1
    EXPECT_NEAR(skeleton.GetMotionOffset().y, -0.2f, 1e-5f);
    skeleton.UpdatePrimary(300);  // 0.1 -> 0.9, wrapped past the start
    EXPECT_TRUE(skeleton.HasWrapped());
    EXPECT_NEAR(skeleton.GetPosition(), 0.9f, 1e-5f);
    // Down to the start and on from the end: -0.2 - 0.2, the same direction
    // as the steps around the wrap (not a jump forward by a whole pass).
    EXPECT_NEAR(skeleton.GetMotionOffset().y, -0.4f, 1e-5f);
    skeleton.UpdatePrimary(400);
    EXPECT_NEAR(skeleton.GetMotionOffset().y, -0.2f, 1e-5f);
}

TEST_F(SkeletonTest, DisplayLayerRunsAheadAndIsResynchronised)
{
    skeleton.Start(0, 1);
    skeleton.UpdatePrimary(200);
    skeleton.UpdateDisplay(250);
    EXPECT_NEAR(skeleton.GetDisplayPosition(), 0.25f, 1e-6f);
    EXPECT_NEAR(skeleton.GetPosition(), 0.2f, 1e-6f);
    EXPECT_NEAR(skeleton.GetDisplayMotionOffset().y, 0.1f, 1e-5f);
    EXPECT_NEAR(skeleton.GetMotionOffset().y, 0.4f, 1e-5f) << "the primary layer keeps its own motion";
    EXPECT_NEAR(BoneOrigin(0).y, 0.5f, 1e-5f) << "the matrices show the display pose";
    skeleton.UpdatePrimary(300);
    EXPECT_NEAR(skeleton.GetDisplayPosition(), 0.3f, 1e-6f);
    // A display-only clip change leaves the primary layer alone.
    skeleton.SetDisplayAnimation(2, 300, 0, 0, 0);
    EXPECT_EQ(skeleton.GetDisplayClip(), 2);
    EXPECT_EQ(skeleton.GetPrimaryClip(), 0);
    EXPECT_EQ(BoneOrigin(1), Z_Vector(0, 0, 3));
    skeleton.UpdatePrimary(400);
    EXPECT_EQ(skeleton.GetDisplayClip(), 0);
}

TEST_F(SkeletonTest, SetPositionCanEvaluateTheRoot)
{
    skeleton.SetPosition(0.5f, 0);
    EXPECT_EQ(skeleton.GetPrimaryLayer().rootOffset, Z_Vector(0, 0, 0));
    skeleton.SetPosition(0.75f, 1);
    EXPECT_NEAR(skeleton.GetPrimaryLayer().rootOffset.y, 1.5f, 1e-6f);
    EXPECT_EQ(skeleton.GetDisplayLayer().rootOffset, skeleton.GetPrimaryLayer().rootOffset);
    EXPECT_NEAR(skeleton.GetDisplayPosition(), 0.75f, 1e-6f);
    skeleton.Rewind();
    EXPECT_EQ(skeleton.GetPosition(), 0.0f);
}

TEST_F(SkeletonTest, BlendDoesNotPullTheRootBackAlongTheOldClipsTravel)
{
    skeleton.Start(0, 1);
    skeleton.UpdatePrimary(500);  // Walk: root at y 1
    skeleton.SetBlending(1);
    skeleton.SetBlendTime(0.3f, 0);
    skeleton.SetAnimation(1, 500, 0, 0, 0);  // Low: root keeps no track, base (0, 0, 0)
    skeleton.Start(500, 1);
    skeleton.UpdatePrimary(650);
    // Along y (the axis Walk travels) the root takes the new clip's value at once.
    EXPECT_NEAR(BoneOrigin(0).y, 0.0f, 1e-6f);
    EXPECT_NEAR(skeleton.GetBlendFactor(), 0.5f, 1e-5f);
}

TEST_F(SkeletonTest, DebugDrawingGoesThroughTheHooks)
{
    static int bones, joints, axes;
    bones = joints = axes = 0;
    skeleton.DrawDebug(0.1f, 1);  // no hooks: nothing
    ModelRenderHooks hooks;
    hooks.drawBone = [](void*, const Z_Matrix&, const Z_Matrix&, float, float r, float g, float b, bool solid) {
        EXPECT_TRUE(r == 1.0f && g == 1.0f && b == 0.0f && !solid);
        ++bones;
    };
    hooks.drawBoneAt = [](void*, const Z_Matrix&, float, bool) { ++joints; };
    hooks.getWorldMatrix = [](void*, Z_Matrix& m) { m.SetIdentity(); };
    hooks.setWorldMatrix = [](void*, const Z_Matrix&) {};
    hooks.drawAxes = [](void*, float length) {
        EXPECT_EQ(length, 0.2f);
        ++axes;
    };
    ModelSetRenderHooks(&hooks);
    skeleton.DrawDebug(0.1f, 1);
    ModelSetRenderHooks(nullptr);
    EXPECT_EQ(bones, 1) << "one bone with a parent";
    EXPECT_EQ(joints, 1) << "one bone with marker word 0";
    EXPECT_EQ(axes, 2);
}

TEST(SkeletonBindTest, FailsWithoutCacheDataBonesOrClips)
{
    MemoryAnimationCache cache;
    AnimDataDesc noClips = ArmDesc();
    noClips.clips.clear();
    cache.files["empty.ani"] = WriteAnimationData(noClips);
    Skeleton s;
    EXPECT_EQ(s.Bind(SkeletonBinding{"arm.ani", nullptr}), 0);
    EXPECT_EQ(s.Bind(SkeletonBinding{"missing.ani", &cache}), 0);
    EXPECT_EQ(s.Bind(SkeletonBinding{"empty.ani", &cache}), 0);
    EXPECT_EQ(cache.acquired, cache.released);
    EXPECT_FALSE(s.IsBound());
    // An unbound skeleton answers queries without crashing.
    s.UpdatePrimary(100);
    EXPECT_EQ(s.GetBoneMatrices(), nullptr);
}

}  // namespace
