// The pacing of drawn frames to a display's rate.
#include "Shell/FramePacer.h"

#include <gtest/gtest.h>

namespace {

// Steps a millisecond at a time from `from` for `ms` milliseconds and
// counts the frames the pacer lets through.
uint32_t FramesIn(FramePacer& pacer, uint32_t from, uint32_t ms)
{
    uint32_t frames = 0;
    for (uint32_t t = from; t != from + ms; ++t)
        frames += pacer.TakeFrame(t) ? 1u : 0u;
    return frames;
}

TEST(FramePacerTest, ASecondHoldsOneFramePerRefreshOrSixtyWithoutARate)
{
    const struct
    {
        uint32_t rate;
        uint32_t frames;
    } cases[] = {{0, 60}, {60, 60}, {75, 75}, {144, 144}, {30, 30}, {5000, 1000}};
    for (const auto& c : cases) {
        FramePacer pacer;
        pacer.SetRate(c.rate);
        EXPECT_EQ(FramesIn(pacer, 5000, 1000), c.frames) << c.rate;
        EXPECT_EQ(FramesIn(pacer, 6000, 10000), c.frames * 10) << c.rate;  // no drift over time
    }
}

TEST(FramePacerTest, TheWaitEndsWhenTheNextFrameIsDue)
{
    FramePacer pacer;
    EXPECT_EQ(pacer.GetWait(100), 0u);
    ASSERT_TRUE(pacer.TakeFrame(100));
    EXPECT_FALSE(pacer.TakeFrame(101));
    EXPECT_EQ(pacer.GetWait(101), 16u);  // due at 116.67
    EXPECT_FALSE(pacer.TakeFrame(116));
    EXPECT_EQ(pacer.GetWait(116), 1u);
    EXPECT_TRUE(pacer.TakeFrame(117));
}

TEST(FramePacerTest, AStallIsNotFollowedByABurstNorAClockGoingBackByAFreeze)
{
    FramePacer pacer;
    ASSERT_TRUE(pacer.TakeFrame(1000));
    // Half a second without a step: one frame, then the pace again.
    EXPECT_TRUE(pacer.TakeFrame(1500));
    EXPECT_FALSE(pacer.TakeFrame(1501));
    EXPECT_EQ(FramesIn(pacer, 1502, 1000), 60u);
    // The 32-bit clock wraps: frames go on at once and at the same pace.
    FramePacer wrapping;
    ASSERT_TRUE(wrapping.TakeFrame(0xFFFFFFF0u));
    EXPECT_TRUE(wrapping.TakeFrame(5));
    EXPECT_EQ(wrapping.GetWait(6), 16u);
    EXPECT_EQ(FramesIn(wrapping, 6, 1000), 60u);
}

}  // namespace
