// The weather's turn step without a renderer: what follows from a humidity,
// the drift and its random re-rolls, forced humidities, lightning timing,
// flashes, fades and the saved record.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Game/GameClock.h"
#include "World/Weather.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"

namespace {

class WeatherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Z_SeedRandomStreams(4242);
        gGameClock.Start(0, 100);
        m_Now = 0;
        Weather::Init(4);
    }

    void Turn(uint32_t ms = 100)
    {
        m_Now += ms;
        gGameClock.Tick(m_Now, ms);
        Weather::Update();
    }

    // Holds the humidity at the value for the next turn: no drift, no re-roll.
    static void Hold(float humidity)
    {
        Weather::SetHumidity(humidity);
        Weather::SetDesiredHumidity(humidity, 1);
    }

    uint32_t m_Now = 0;
};

TEST_F(WeatherTest, WhatFollowsFromTheHumidity)
{
    const struct {
        float humidity;
        float rain;
        int32_t lightning;
        float cover;
        float ambient;
        int32_t raining;
    } cases[] = {
        {75.0f, 0.0f, 0, 0.6f, 0.2025f, 1},     // the thresholds: rain starts, nothing falls yet
        {100.0f, 200.0f, 10, 1.0f, 0.12f, 1},   // a flash every 6 to 18 seconds
        {95.0f, 160.0f, 8, 0.92f, 0.1365f, 1},  // trunc(10 x 0.8)
        {74.9f, 0.0f, 0, 0.5984f, 0.202830f, 0},
        {30.0f, 0.0f, 0, 0.0f, 0.351f, 0},      // below half the threshold: clear sky
    };
    for (const auto& c : cases) {
        Hold(c.humidity);
        Turn();
        EXPECT_FLOAT_EQ(Weather::GetActualHumidity(), c.humidity);
        EXPECT_FLOAT_EQ(Weather::GetRainAmount(), c.rain) << c.humidity;
        EXPECT_FLOAT_EQ(Weather::GetWetness(), c.rain / 200.0f) << c.humidity;
        EXPECT_EQ(Weather::GetLightningCount(), c.lightning) << c.humidity;
        EXPECT_NEAR(Weather::GetCloudCover(), c.cover, 1e-5f) << c.humidity;
        EXPECT_NEAR(Weather::GetAmbientIntensity(), c.ambient, 1e-6f) << c.humidity;
        EXPECT_FLOAT_EQ(Z_LightMgr::sAmbientIntensity, Weather::GetAmbientIntensity());
        EXPECT_EQ(Weather::IsRaining(), c.raining) << c.humidity;
    }
    // A lower detail setting lowers the rain: 200 / (5 - detail).
    Weather::Init(2);
    EXPECT_EQ(Weather::GetMaxRainAmount(), 66u);
    Weather::Init(9);
    EXPECT_EQ(Weather::GetMaxRainAmount(), 200u);
}

TEST_F(WeatherTest, RangesAndForcedHumidities)
{
    // A range whose maximum lies below its minimum collapses to the minimum.
    Weather::SetMinHumidity(20);
    Weather::SetMaxHumidity(10);
    EXPECT_EQ(Weather::GetMaxHumidity(), 20u);

    Weather::SetMinHumidity(0);
    Weather::SetMaxHumidity(60);
    Weather::SetHumidity(50.0f);
    Weather::SetDesiredHumidity(90.0f, 0);
    EXPECT_FLOAT_EQ(Weather::GetDesiredHumidity(), 60.0f);
    EXPECT_GE(Weather::GetRerollTimer(), 23000);  // a fifth of 115000..124999
    EXPECT_LE(Weather::GetRerollTimer(), 24999);
    Weather::SetDesiredHumidity(90.0f, 1);
    EXPECT_FLOAT_EQ(Weather::GetDesiredHumidity(), 90.0f);
    // The mark is compared with the humidity as a number: it stays until the
    // humidity falls within 3 of 1.
    for (int i = 0; i < 50; ++i)
        Turn();
    EXPECT_EQ(Weather::GetOverrideMark(), 1);
    Hold(3.5f);
    Turn();
    EXPECT_EQ(Weather::GetOverrideMark(), 0);

    // SetHumidity keeps the desired value in the range without a mark.
    Weather::SetHumidity(150.0f);
    EXPECT_FLOAT_EQ(Weather::GetActualHumidity(), 100.0f);
    EXPECT_FLOAT_EQ(Weather::GetDesiredHumidity(), 60.0f);

    // A crypt's strike and a storm's end push the weather drier.
    Weather::SetHumidity(40.0f);
    Weather::LowerAfterStrike();
    EXPECT_FLOAT_EQ(Weather::GetActualHumidity(), 39.65f);
    EXPECT_FLOAT_EQ(Weather::GetDesiredHumidity(), 39.0f);
    Weather::BeginClearing();
    EXPECT_FLOAT_EQ(Weather::GetDesiredHumidity(), 0.0f);  // 39.65 - 50, kept in the range
}

TEST_F(WeatherTest, TheFirstTurnDrawsADesiredHumidityInsideTheRangeAndDriftsTowardIt)
{
    Weather::SetMinHumidity(30);
    Weather::SetMaxHumidity(40);
    Weather::SetHumidity(80.0f);  // outside the range: the desired value is not
    Turn();
    const float desired = Weather::GetDesiredHumidity();
    EXPECT_GE(desired, 30.0f);
    EXPECT_LE(desired, 40.0f);
    EXPECT_EQ(desired, static_cast<float>(static_cast<int32_t>(desired)));
    EXPECT_GE(Weather::GetRerollTimer(), 115000);
    EXPECT_LE(Weather::GetRerollTimer(), 124999);
    EXPECT_LE(Weather::GetRate(), -0.005f);
    EXPECT_GE(Weather::GetRate(), -0.01f);
    float previous = Weather::GetActualHumidity();
    for (int i = 0; i < 20000 && Weather::GetActualHumidity() != desired; ++i) {
        Turn();
        EXPECT_LE(Weather::GetActualHumidity(), previous);
        previous = Weather::GetActualHumidity();
    }
    EXPECT_FLOAT_EQ(Weather::GetActualHumidity(), desired);  // lands on it, never past
}

TEST_F(WeatherTest, LightningStartsFourSecondsAfterTheCountRisesAndThenFollowsTheWindow)
{
    Hold(100.0f);
    Turn();
    EXPECT_EQ(Weather::GetLightningCount(), 10);
    EXPECT_EQ(Weather::GetLightningTimer(), 4000);
    EXPECT_EQ(Weather::IsFlashRequested(), 0);
    for (int i = 0; i < 39; ++i)
        Turn();
    EXPECT_EQ(Weather::IsFlashRequested(), 0);
    Turn();  // 4000 ms
    EXPECT_EQ(Weather::IsFlashRequested(), 1);
    EXPECT_GE(Weather::GetLightningTimer(), 6000);  // F = 12000: F/2 .. 3F/2
    EXPECT_LT(Weather::GetLightningTimer(), 18000);

    // The first frame after the turn starts the flash and its thunder delay;
    // the light then shows four single frames.
    Weather::DrawFrame(1000, Z_Vector(0, 0, 0));
    EXPECT_EQ(Weather::IsFlashRunning(), 1);
    EXPECT_EQ(Weather::IsThunderPending(), 1);
    EXPECT_LT(Weather::GetFlashDistance(), 100u);
    Weather::DrawFrame(1016, Z_Vector(0, 0, 0));
    EXPECT_EQ(Weather::IsThunderPending(), 0);  // in the rain the thunder comes with the next frame
}

TEST_F(WeatherTest, FlashPhasesAndPositionedFlashesOutOfSight)
{
    // A flash at a position behind the camera and farther than 30 units
    // shows no light (the fog of war is off, so the point itself counts as
    // seen), but its thunder still comes.
    Hold(10.0f);  // dry: the thunder waits for its delay
    const Z_Vector point(100.0f, 0.0f, 0.0f);
    Weather::FlashLightning(1, &point);
    Weather::DrawFrame(1000, Z_Vector(0, 0, 0));
    EXPECT_LT(Weather::GetFlashDistance(), 10u);
    float grey = 0.0f;
    EXPECT_EQ(Weather::DrawFlash(Z_Vector(0, 0, 0), 0, &grey), 0);
    EXPECT_EQ(Weather::IsThunderPending(), 1);
    Weather::DrawFrame(1000 + 500, Z_Vector(0, 0, 0));
    EXPECT_EQ(Weather::IsThunderPending(), 0);  // at most 450 ms for a close flash

    // Seen on screen: bright, dim after 40 ms, bright after 120 more, dim
    // after 40 more; then the flash is over.
    Weather::FlashLightning(1, &point);
    uint32_t t = 2000;
    Weather::DrawFrame(t, Z_Vector(0, 0, 0));
    const float bright = 0.4f, dim = 0.2f;
    std::vector<float> lit;
    for (int frame = 0; frame < 40 && Weather::IsFlashRequested(); ++frame) {
        if (Weather::DrawFlash(Z_Vector(0, 0, 0), 1, &grey))
            lit.push_back(grey);
        t += 10;
        Weather::DrawFrame(t, Z_Vector(0, 0, 0));
    }
    EXPECT_EQ(lit, (std::vector<float>{bright, dim, bright, dim}));
}

// The frames of a flash (its start, light and thunder) leave every named
// stream where it was: a machine that draws them plays the same turns as one
// that does not.
TEST_F(WeatherTest, FlashFramesDrawFromNoNamedStream)
{
    std::vector<int32_t> before;
    for (int i = 0; i < Z_RANDOM_STREAM_COUNT; ++i)
        before.push_back(Z_RandomStreams()[i].stream->m_Count);
    uint32_t t = 1000;
    for (int32_t kind : {0, 1}) {
        Weather::FlashLightning(kind, nullptr);
        float grey = 0.0f;
        for (int frame = 0; frame < 600 && (Weather::IsFlashRequested() || Weather::IsThunderPending()); ++frame) {
            t += 10;
            Weather::DrawFrame(t, Z_Vector(0, 0, 0));
            Weather::DrawFlash(Z_Vector(0, 0, 0), 1, &grey);
        }
        EXPECT_EQ(Weather::IsThunderPending(), 0) << kind;
    }
    for (int i = 0; i < Z_RANDOM_STREAM_COUNT; ++i)
        EXPECT_EQ(Z_RandomStreams()[i].stream->m_Count, before[static_cast<size_t>(i)]) << Z_RandomStreams()[i].name;
}

TEST_F(WeatherTest, AFadeToClearFromOpaqueBlackThinsOutAndThenDrawsNothing)
{
    Weather::StartFade(0.0f, 0.0f, 0.0f, 1.0f, 0, 1000);  // opaque black at once
    Z_Color c;
    ASSERT_EQ(Weather::DrawFade(1500, &c), 1);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    Weather::StartFade(0.0f, 0.0f, 0.0f, 0.0f, 2000, 2000);
    float previous = 2.0f;
    for (uint32_t t = 2000; t <= 4000; t += 250) {
        ASSERT_EQ(Weather::DrawFade(t, &c), 1);
        EXPECT_LT(c.a, previous);
        previous = c.a;
    }
    EXPECT_FLOAT_EQ(previous, 0.0f);
    EXPECT_EQ(Weather::DrawFade(4001, &c), 0);
    // A new fade during a fade starts from the colour shown.
    Weather::StartFade(1.0f, 1.0f, 1.0f, 1.0f, 1000, 5000);
    Weather::StartFade(0.0f, 0.0f, 0.0f, 1.0f, 1000, 5500);
    ASSERT_EQ(Weather::DrawFade(5500, &c), 1);
    EXPECT_NEAR(c.r, 0.5f, 1e-6f);
}

TEST_F(WeatherTest, TheSavedRecordRoundTripsAndOtherVersionsAreRefused)
{
    Weather::SetDesiredHumidity(90.0f, 1);
    Weather::SetHumidity(83.5f);
    Turn();
    const std::string path = ::testing::TempDir() + "weather_record.bin";
    Z_File out;
    ASSERT_TRUE(out.OpenWrite(Z_String(path.c_str())));
    ASSERT_EQ(Weather::Save(out), 1);
    out.Close();
    uint8_t buffer[64] = {};
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fread(buffer, 1, sizeof buffer, f), 24u);
    fclose(f);
    const float humidity = Weather::GetActualHumidity(), desired = Weather::GetDesiredHumidity();
    const float rain = Weather::GetRainAmount();
    Weather::Init(4);
    Z_File in;
    ASSERT_TRUE(in.OpenBlock(buffer, 24));
    ASSERT_EQ(Weather::Load(in), 1);
    EXPECT_EQ(Weather::GetActualHumidity(), humidity);
    EXPECT_EQ(Weather::GetDesiredHumidity(), desired);
    EXPECT_EQ(Weather::GetRainAmount(), rain);
    EXPECT_EQ(Weather::GetOverrideMark(), 1);

    buffer[0] = 101;
    Weather::SetHumidity(10.0f);
    ASSERT_TRUE(in.OpenBlock(buffer, 24));
    EXPECT_EQ(Weather::Load(in), 0);
    buffer[0] = 100;
    ASSERT_TRUE(in.OpenBlock(buffer, 20));  // cut short
    EXPECT_EQ(Weather::Load(in), 0);
    EXPECT_FLOAT_EQ(Weather::GetActualHumidity(), 10.0f);
}

}  // namespace
