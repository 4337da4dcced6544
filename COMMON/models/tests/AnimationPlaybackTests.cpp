/*
 * Drives a playback clock by hand and checks the position it reaches, from 0 to 1 over the clip,
 * with its wrap count, its stop conditions and the key pair around it. Each test sets up a clip,
 * places and starts it, then advances to an absolute time in milliseconds; the playback moves by
 * the time since its last one. Speed scales the step and its sign gives the direction.
 */
#include "models/AnimationPlayback.h"

#include <gtest/gtest.h>

namespace {

AnimationPlayback Clip(float duration, float speed, const float* keys = nullptr, uint32_t keyCount = 2)
{
    // Static, so a pointer to these keys stays valid after the helper returns.
    static const float kDefaultKeys[] = {0.0f, 1.0f};
    AnimationPlayback p;
    // Speed may be set before Setup because Setup leaves it alone.
    p.SetSpeed(speed);
    p.Setup(keyCount, duration, keys ? keys : kDefaultKeys);
    return p;
}

TEST(AnimationPlaybackTest, LoopingAdvanceWrapsForwardAndBackward)
{
    struct Case
    {
        float speed;
        float start;
        uint32_t ms;
        float position;
        int32_t wraps;
    } cases[] = {
        {2.0f, 0.9f, 100, 0.1f, 1},    // 0.9 + 0.2 passes the end once
        {-1.0f, 0.1f, 300, 0.8f, -1},  // 0.1 - 0.3 passes the start once
        {1.0f, 0.25f, 250, 0.5f, 0},
        {1.0f, 0.5f, 2500, 0.0f, 3},  // 3.0 exactly: whole passes, position 0
    };
    for (const Case& c : cases) {
        AnimationPlayback p = Clip(1.0f, c.speed);
        p.SetPosition(c.start, 0);
        p.Start(1000, 1);
        // The step is elapsed seconds x speed / duration, here with a duration of 1. Starting at
        // 1000 shows that only the difference counts.
        p.Advance(1000 + c.ms);
        EXPECT_NEAR(p.position, c.position, 1e-5f) << c.speed << " " << c.start;
        // Wraps are signed: passes over the end count up, passes over the start count down.
        EXPECT_EQ(p.wraps, c.wraps) << c.speed << " " << c.start;
        EXPECT_TRUE(p.IsPlaying());
    }
}

TEST(AnimationPlaybackTest, NonLoopingStopsExactlyAtTheEnds)
{
    AnimationPlayback p = Clip(1.0f, 1.0f);
    p.SetPosition(0.8f, 0);
    p.Start(0, 0);
    p.Advance(500);
    // 0.8 + 0.5 would be 1.3. The position is set to the end itself, so an exact comparison holds.
    EXPECT_EQ(p.position, 1.0f);
    EXPECT_FALSE(p.IsPlaying());
    // Once stopped, further time must not move it.
    p.Advance(900);
    EXPECT_EQ(p.position, 1.0f);

    AnimationPlayback back = Clip(1.0f, -1.0f);
    back.SetPosition(0.2f, 0);
    back.Start(0, 0);
    back.Advance(400);
    EXPECT_EQ(back.position, 0.0f);
    EXPECT_FALSE(back.IsPlaying());
}

TEST(AnimationPlaybackTest, PlayToTurnsTheSpeedAndStopsOnTheTarget)
{
    AnimationPlayback p = Clip(1.0f, 1.5f);
    p.SetPosition(0.9f, 0);
    p.PlayTo(0, 0.3f, 1);
    // The target lies behind the position, so the speed changes sign but keeps its size.
    EXPECT_EQ(p.speed, -1.5f);
    p.Advance(200);  // 0.9 - 0.3
    EXPECT_NEAR(p.position, 0.6f, 1e-6f);
    // Another 800 ms would carry it 1.2 back, past the target and the start. It must stop on 0.3
    // instead of wrapping.
    p.Advance(1000);
    EXPECT_EQ(p.position, 0.3f);
    EXPECT_FALSE(p.IsPlaying());
    // Forward again towards a target ahead.
    p.PlayTo(1000, 2.0f, 1);  // clamped to 1
    EXPECT_EQ(p.speed, 1.5f);
    EXPECT_EQ(p.target, 1.0f);
}

TEST(AnimationPlaybackTest, ClockRunningBackwardsMovesNothing)
{
    AnimationPlayback p = Clip(1.0f, 1.0f);
    p.Start(5000, 1);
    p.Advance(4000);
    EXPECT_EQ(p.position, 0.0f);
    // The earlier time becomes the new reference, so 4100 counts as 100 ms. Keeping 5000 would
    // freeze the clip until the clock caught up.
    EXPECT_EQ(p.lastTime, 4000u);
    p.Advance(4100);
    EXPECT_NEAR(p.position, 0.1f, 1e-6f);
}

TEST(AnimationPlaybackTest, PausedStoppedAndZeroDurationClipsDoNotMove)
{
    AnimationPlayback paused = Clip(1.0f, 1.0f);
    paused.Start(0, 1);
    paused.Pause();
    paused.Advance(300);
    EXPECT_EQ(paused.position, 0.0f);
    // Time is still consumed while paused; otherwise resuming would jump over the whole pause.
    EXPECT_EQ(paused.lastTime, 300u);

    AnimationPlayback empty = Clip(0.0f, 1.0f);
    empty.Start(0, 1);
    empty.Advance(300);
    // With no duration there is no length to scale the step by, so the position stays put.
    EXPECT_EQ(empty.position, 0.0f);

    // Advance needs two keys; AdvanceNoLookup does not.
    AnimationPlayback keyless = Clip(1.0f, 1.0f, nullptr, 0);
    keyless.Start(0, 1);
    keyless.Advance(300);
    EXPECT_EQ(keyless.position, 0.0f);
    keyless.AdvanceNoLookup(600);
    // The refused Advance had already moved the reference time to 300, so only the last 300 ms
    // count, giving 0.3 and not 0.6.
    EXPECT_NEAR(keyless.position, 0.3f, 1e-6f);
}

TEST(AnimationPlaybackTest, PeekPositionChangesNothingButLastTime)
{
    AnimationPlayback p = Clip(2.0f, 1.0f);
    p.SetPosition(0.9f, 0);
    p.Start(1000, 1);
    EXPECT_NEAR(p.PeekPosition(1400), 0.1f, 1e-5f);  // 0.9 + 0.2 wraps
    EXPECT_NEAR(p.position, 0.9f, 1e-7f);
    EXPECT_EQ(p.lastTime, 1000u);
    EXPECT_EQ(p.PeekPosition(500), 0.9f);
    // A forward peek leaves the reference time alone, but a peek before it moves it back.
    EXPECT_EQ(p.lastTime, 500u);
    p.SetLoop(0);
    // From 500 to 2000 is 0.75 of the clip; 0.9 + 0.75 passes the end and is held at 1 without
    // looping.
    EXPECT_EQ(p.PeekPosition(2000), 1.0f);
}

TEST(AnimationPlaybackTest, KeyLookupFindsTheSurroundingKeys)
{
    static const float even[] = {0.0f, 0.5f, 1.0f};
    static const float uneven[] = {0.0f, 0.1f, 0.2f, 0.9f, 1.0f};
    struct Case
    {
        const float* keys;
        uint32_t count;
        float position;
        uint32_t before;
        uint32_t after;
        float fraction;
    } cases[] = {
        {even, 3, 0.75f, 1, 2, 0.5f},   {even, 3, 0.5f, 1, 1, 0.0f},    {even, 3, 1.0f, 2, 2, 0.0f},
        {even, 3, 0.0f, 0, 0, 0.0f},    {uneven, 5, 0.55f, 2, 3, 0.5f},  // first guess 2 walks up
        {uneven, 5, 0.15f, 1, 2, 0.5f}, {uneven, 5, 0.95f, 3, 4, 0.5f},  // first guess 3 walks down
    };
    for (const Case& c : cases) {
        AnimationPlayback p = Clip(1.0f, 1.0f, c.keys, c.count);
        p.SetPosition(c.position, 1);
        EXPECT_EQ(p.keyBefore, c.before) << c.position;
        EXPECT_EQ(p.keyAfter, c.after) << c.position;
        EXPECT_NEAR(p.keyFraction, c.fraction, 1e-5f) << c.position;
    }
}

TEST(AnimationPlaybackTest, SetupKeepsSpeedAndResetKeepsClip)
{
    AnimationPlayback p = Clip(2.0f, -2.0f);
    p.SetPosition(0.5f, 0);
    p.Start(10, 1);
    // Reset rewinds and stops but keeps the clip and its speed; Clear, below, drops the speed too.
    p.Reset();
    EXPECT_EQ(p.position, 0.0f);
    EXPECT_EQ(p.playing, 0u);
    EXPECT_EQ(p.speed, -2.0f);
    EXPECT_EQ(p.duration, 2.0f);
    p.Setup(0, 4.0f, nullptr);
    EXPECT_EQ(p.speed, -2.0f);
    EXPECT_EQ(p.inverseDuration, 0.25f);
    p.Clear();
    EXPECT_EQ(p.speed, 0.0f);
}

TEST(AnimationPlaybackTest, HugeTimeStepsStayInRange)
{
    AnimationPlayback p = Clip(0.001f, 1000.0f);
    p.Start(0, 1);
    // About 4.29 million seconds at speed 1000 over a 0.001 s clip is some 4.29e12 passes, far
    // beyond a 32-bit count, yet wraps must stay positive.
    p.Advance(0xFFFFFFF0u);
    EXPECT_GE(p.position, 0.0f);
    EXPECT_LE(p.position, 1.0f);
    EXPECT_GT(p.wraps, 0);
}

}  // namespace
