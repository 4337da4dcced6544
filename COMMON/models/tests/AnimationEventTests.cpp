/*
 * Checks the two decisions behind animation events and states: whether an event's time was passed
 * between two playback positions, and which entry a random draw selects. Both are tested on
 * hand-built records, without a file or a skeleton.
 */
#include "models/AnimationEvent.h"
#include "models/AnimationState.h"

#include <gtest/gtest.h>

namespace {

AnimationEvent At(float time)
{
    AnimationEvent e;
    e.time = time;
    return e;
}

TEST(AnimationEventTest, WindowTestFollowsDirectionAndWrap)
{
    struct Case
    {
        // Here a is the position reached and b the one before it. With wrap set, the window is the
        // two outer pieces: going forward from 0.9 to 0.1 covers 0.9 to 1 and 0 to 0.1.
        float time, a, b, speed;
        uint32_t wrap;
        int fires;
    } cases[] = {
        // Forward, no wrap: b <= time <= a, both ends inclusive.
        {0.5f, 0.6f, 0.4f, 1.0f, 0, 1},
        {0.4f, 0.6f, 0.4f, 1.0f, 0, 1},
        {0.6f, 0.6f, 0.4f, 1.0f, 0, 1},
        {0.7f, 0.6f, 0.4f, 1.0f, 0, 0},
        // Forward wrap from 0.9 to 0.1.
        {0.95f, 0.1f, 0.9f, 1.0f, 1, 1},
        {0.05f, 0.1f, 0.9f, 1.0f, 1, 1},
        {0.5f, 0.1f, 0.9f, 1.0f, 1, 0},
        {0.95f, 0.1f, 0.9f, 1.0f, 0, 0},
        // Reverse play from 0.8 to 0.2, and wrapped past the start (0.2 -> 0.8).
        {0.5f, 0.2f, 0.8f, -1.0f, 0, 1},
        {0.1f, 0.8f, 0.2f, -1.0f, 1, 1},
        {0.9f, 0.8f, 0.2f, -1.0f, 1, 1},
        {0.5f, 0.8f, 0.2f, -1.0f, 1, 0},
        {0.1f, 0.8f, 0.2f, -1.0f, 0, 0},
        // Positions outside 0..1 are clamped first.
        {1.0f, 1.2f, 0.9f, 1.0f, 0, 1},
        {0.0f, -0.5f, 0.3f, -1.0f, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(At(c.time).IsInWindow(c.a, c.b, c.speed, c.wrap), c.fires)
            << c.time << " in " << c.b << " -> " << c.a << " speed " << c.speed << " wrap " << c.wrap;
    }
}

TEST(AnimationStateTest, WeightedChoiceTakesTheFirstEntryReachingTheDraw)
{
    AnimationState s;
    s.entries.resize(3);
    s.entries[0].weight = 2;
    s.entries[1].weight = 0;
    s.entries[2].weight = 5;
    // The running sums of the weights are 2, 2 and 7. Draws 0 and 2 are reached by the first
    // entry; draw 3 passes the zero-weight entry, whose sum is still 2, and lands on the third.
    EXPECT_EQ(s.ChooseEntry(0), 0u);
    EXPECT_EQ(s.ChooseEntry(2), 0u);
    EXPECT_EQ(s.ChooseEntry(3), 2u);
    EXPECT_EQ(s.ChooseEntry(6), 2u);
    AnimationState one;
    one.flags = AnimationState::kRandomEntry;
    one.entries.resize(1);
    // A lone entry is taken for any draw, however far beyond its weight.
    for (uint32_t r : {0u, 1u, 100u})
        EXPECT_EQ(one.ChooseEntry(r), 0u);
}

}  // namespace
