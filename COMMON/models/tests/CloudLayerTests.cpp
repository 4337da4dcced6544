// The cloud layer without a renderer (as in game turns): modes, grey values,
// the rebuild rhythm and the octave timers.
#include "models/CloudLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

uint8_t ExpectedGrey(uint32_t sum, float sharpness)
{
    float t = 1.0f;
    for (uint32_t i = 0; i < sum; ++i)
        t *= sharpness;
    return (uint8_t)(uint32_t)((1.0f - t) * 159.0f + 96.0f);
}

TEST(CloudLayerTest, ModesAndSizes)
{
    CloudLayer c;
    ASSERT_EQ(c.Init(Z_String("clouds"), 7, 5, 0.99f), 1);  // five octaves count as four
    EXPECT_EQ(c.GetMode(), 3);
    EXPECT_EQ(c.GetSize(), 128u);
    EXPECT_EQ(c.GetOctavePeriod(0), 15000);
    EXPECT_EQ(c.GetOctavePeriod(3), 60000);
    ASSERT_EQ(c.Init(Z_String("clouds"), 7, 0, 2.0f), 1);
    EXPECT_EQ(c.GetMode(), -1);
    EXPECT_EQ(c.GetSize(), 64u);
    EXPECT_EQ(c.GetSharpness(), 1.0f);
    // No base image: every static texel is grey 96.
    c.Update(100, 0.0f);
    ASSERT_NE(c.GetPixels(), nullptr);
    for (uint32_t i = 0; i < 64 * 64; ++i)
        ASSERT_EQ(c.GetPixels()[i], 0x606060FFu) << i;
}

TEST(CloudLayerTest, GreyValues)
{
    CloudLayer c;
    ASSERT_EQ(c.Init(Z_String("clouds"), 1, 2, 0.99f), 1);
    EXPECT_EQ(c.GreyOf(0, 0.0f), 96);
    EXPECT_EQ(c.GreyOf(255, 0.0f), ExpectedGrey(255, 0.99f));
    EXPECT_EQ(c.GreyOf(128, 0.0f), ExpectedGrey(128, 0.99f));
    // Partial cover shifts the sum down by cover x 255 and scales the light
    // above 96 by 159 - 158 x cover. Worked by hand with sharpness 0.99:
    // sum 200 at cover 0.5 reads entry 72, (1 - 0.99^72) x 80 + 96 = 137.2.
    const struct
    {
        uint32_t sum;
        float cover;
        uint8_t grey;
    } partial[] = {{200, 0.5f, 137}, {100, 0.2f, 145}, {150, 0.4f, 132}, {40, 0.5f, 96}};
    for (const auto& p : partial)
        EXPECT_EQ(c.GreyOf(p.sum, p.cover), p.grey) << p.sum << " at " << p.cover;
    // Full cover: grey 96 everywhere.
    c.Update(0, 1.0f);
    for (uint32_t i = 0; i < c.GetSize() * c.GetSize(); ++i)
        ASSERT_EQ(c.GetPixels()[i], 0x606060FFu);
    // Each octave word holds both fields, the blend and 0xFF.
    const uint32_t* o = c.GetOctave(1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o[0] & 0xFFu, 0xFFu);
    EXPECT_EQ(c.GetOctave(2), nullptr);
}

TEST(CloudLayerTest, RebuildsEverySixthUpdateAndTimersFlipAtZero)
{
    CloudLayer c;
    ASSERT_EQ(c.Init(Z_String("clouds"), 3, 1, 0.99f), 1);
    EXPECT_EQ(c.GetCountdown(), 0u);
    c.Update(10, 0.0f);  // rebuilds at once
    EXPECT_EQ(c.GetCountdown(), 5u);
    std::vector<uint32_t> first(c.GetPixels(), c.GetPixels() + 16 * 16);
    for (int i = 0; i < 5; ++i)
        c.Update(20 + i, 0.5f);
    EXPECT_EQ(c.GetCountdown(), 0u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), c.GetPixels()));  // not rebuilt
    c.Update(30, 0.5f);
    EXPECT_EQ(c.GetCountdown(), 5u);
    EXPECT_FALSE(std::equal(first.begin(), first.end(), c.GetPixels()));
    // One octave, period 60 s: the timer reaching exactly 0 ends the period.
    ASSERT_EQ(c.Init(Z_String("clouds"), 3, 1, 0.99f), 1);
    c.Update(59999, 0.0f);
    EXPECT_EQ(c.GetOctaveTimer(0), 1);
    EXPECT_EQ(c.GetOctaveDirection(0), 0u);
    c.Update(60000, 0.0f);
    EXPECT_EQ(c.GetOctaveTimer(0), 60000);
    EXPECT_EQ(c.GetOctaveDirection(0), 1u);
}

TEST(CloudLayerTest, TheSeedMakesTheCloudsAndCoverDarkensThem)
{
    CloudLayer a, b, other;
    ASSERT_EQ(a.Init(Z_String("a"), 42, 4, 0.99f), 1);
    ASSERT_EQ(b.Init(Z_String("b"), 42, 4, 0.99f), 1);
    ASSERT_EQ(other.Init(Z_String("other"), 43, 4, 0.99f), 1);
    for (uint32_t t = 0; t < 12; ++t) {
        a.Update(t * 150, 0.0f);
        b.Update(t * 150, 0.0f);
        other.Update(t * 150, 0.0f);
    }
    EXPECT_EQ(memcmp(a.GetPixels(), b.GetPixels(), 128 * 128 * 4), 0);
    EXPECT_NE(memcmp(a.GetPixels(), other.GetPixels(), 128 * 128 * 4), 0);
    // Without cover the clouds span light and dark texels; half cover caps
    // every texel at (1 - 0.99^127) x 80 + 96 = 153.7, and the same clouds
    // under it are darker.
    uint32_t light = 0;
    for (uint32_t i = 0; i < 128 * 128; ++i)
        light += (a.GetPixels()[i] >> 24) > 153;
    EXPECT_GT(light, 0u);
    for (uint32_t t = 12; t < 18; ++t)
        b.Update(t * 150, 0.5f);
    for (uint32_t t = 12; t < 18; ++t)
        a.Update(t * 150, 0.0f);
    uint32_t darker = 0;
    for (uint32_t i = 0; i < 128 * 128; ++i) {
        ASSERT_LE(b.GetPixels()[i] >> 24, 153u) << i;
        darker += (b.GetPixels()[i] >> 24) < (a.GetPixels()[i] >> 24);
    }
    EXPECT_GT(darker, 0u);
}

// A layer whose texture is read only now and then shows, at each read, the
// texture of one read after every update: the last rebuild before the read
// is the one seen, with the blends, directions and cover of its own update
// (the cover and the octave timers move on after it).
TEST(CloudLayerTest, AReadShowsTheLastRebuildHoweverSeldomItIsRead)
{
    CloudLayer every, seldom;
    ASSERT_EQ(every.Init(Z_String("every"), 11, 3, 0.99f), 1);
    ASSERT_EQ(seldom.Init(Z_String("seldom"), 11, 3, 0.99f), 1);
    const uint32_t side = every.GetSize();
    const size_t texels = (size_t)side * side;
    // Steps of 7.5 s flip the fastest octave's direction every other
    // update; the cover climbs so that every rebuild composes anew.
    for (uint32_t t = 0; t < 40; ++t) {
        const uint32_t now = t * 7500;
        const float cover = 0.01f * (float)(t % 20);
        every.Update(now, cover);
        seldom.Update(now, cover);
        (void)every.GetPixels();
        if (t % 9 != 4 && t != 39)
            continue;
        ASSERT_EQ(memcmp(every.GetPixels(), seldom.GetPixels(), texels * 4), 0) << "turn " << t;
        for (uint32_t i = 0; i < 3; ++i) {
            const size_t words = (size_t)(16u << i) * (16u << i);
            ASSERT_EQ(memcmp(every.GetOctave(i), seldom.GetOctave(i), words * 4), 0) << "octave " << i << " turn " << t;
        }
    }
    // A refresh composes at once from the present state: a rebuild still
    // waiting (turn 42's) is not composed over it later.
    for (uint32_t t = 40; t < 44; ++t) {
        every.Update(t * 7500, 0.1f + 0.01f * (float)(t - 40));
        seldom.Update(t * 7500, 0.1f + 0.01f * (float)(t - 40));
        (void)every.GetPixels();
    }
    every.Refresh();
    seldom.Refresh();
    EXPECT_EQ(memcmp(every.GetPixels(), seldom.GetTexture().GetPixels(), texels * 4), 0);
}

}  // namespace
