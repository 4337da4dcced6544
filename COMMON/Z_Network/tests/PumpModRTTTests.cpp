// The round-trip estimator's arithmetic and the traffic meter.
#include <gtest/gtest.h>

#include "Z_Network/PumpModRTT.h"
#include "Z_Network/PumpRateLimiter.h"
#include "Z_Network/PumpSysBandwidth.h"

namespace {

// Feeds hand-computed figures to three small calculators: the round-trip estimator, the bandwidth
// meter and the credit limiter. None of them is given a clock; time comes in as an argument or as
// elapsed milliseconds, so the results are exact. Divisions are in integers and round down, which
// the expected values depend on.
TEST(PumpModRTTTest, FirstSampleGivesTheWorkedFigures)
{
    PumpModRTT rtt;
    rtt.Init(400, 8, 5000, 0);
    rtt.AddSample(100);
    // Smoothed is (7*400+100)/8 = 362, the deviation |362-100|/8 = 32, the time-out 362+4*32 =
    // 490, the acknowledgement delay 2*32 = 64 and the latency 362/2 = 181.
    EXPECT_EQ(rtt.Smoothed(), 362u);
    EXPECT_EQ(rtt.Deviation(), 32u);
    EXPECT_EQ(rtt.Timeout(), 490u);
    EXPECT_EQ(rtt.AckDelay(), 64u);
    EXPECT_EQ(rtt.Latency(), 181u);
}

TEST(PumpModRTTTest, EdgeWeightsAndSamples)
{
    struct Case
    {
        uint32_t initial, weight, maxTimeout, minAck, sample;
        // Expected results, in the order in which they are checked below. With a deviation of 0
        // the acknowledgement delay falls back to minAck.
        uint32_t smoothed, deviation, timeout, ackDelay;
    } cases[] = {
        {400, 1, 5000, 7, 120, 120, 0, 120, 7},  // weight 1: the last sample
        {400, 0, 5000, 7, 120, 120, 0, 120, 7},  // weight 0 is taken as 1
        {400, 1, 100, 3, 250, 250, 0, 100, 3},   // time-out held at its ceiling
        {0, 8, 5000, 9, 0, 0, 0, 0, 9},          // nothing measured
        {100, 4, 5000, 0, 61, 90, 7, 118, 14},   // (3*100+61)/4 = 90, |90-61|/4 = 7
    };
    for (const Case& c : cases) {
        PumpModRTT rtt;
        rtt.Init(c.initial, c.weight, c.maxTimeout, c.minAck);
        rtt.AddSample(c.sample);
        EXPECT_EQ(rtt.Smoothed(), c.smoothed) << c.weight << " " << c.sample;
        EXPECT_EQ(rtt.Deviation(), c.deviation);
        EXPECT_EQ(rtt.Timeout(), c.timeout);
        EXPECT_EQ(rtt.AckDelay(), c.ackDelay);
    }
}

TEST(PumpModRTTTest, BackoffDoublesUpToTheCeiling)
{
    PumpModRTT rtt;
    rtt.Init(300, 8, 1000, 0);
    rtt.Backoff();
    EXPECT_EQ(rtt.Timeout(), 600u);
    // Doubling 300 this often would overflow 32 bits, so the ceiling has to be applied at each
    // step.
    for (int i = 0; i < 40; ++i)
        rtt.Backoff();
    EXPECT_EQ(rtt.Timeout(), 1000u);
}

TEST(PumpSysBandwidthTest, SilentUntilStartedThenEstimatesOverItsWindow)
{
    PumpSysBandwidth meter;
    // Traffic recorded before Start must not count.
    meter.Record(100, 5000);
    EXPECT_EQ(meter.Estimate(), 0u);
    meter.Start(0, 1000);
    meter.Record(500, 1000);  // 2000 bytes/s measured, estimate (2000 + 0) / 8
    EXPECT_EQ(meter.Estimate(), 250u);
    meter.Record(2000, 1000);  // elapsed 2000 > window: bytes scaled to 1000 over 1000 ms
    EXPECT_EQ(meter.Estimate(), (1000u + 7u * 250u) / 8u);
}

TEST(PumpRateLimiterTest, GrantsEverythingWhileOffAndOnlyCreditWhenOn)
{
    PumpRateLimiter limiter;
    EXPECT_TRUE(limiter.Request(1000000));
    limiter.Enable(0, 1000, 500);
    EXPECT_TRUE(limiter.Request(400));
    // After 400 of the 500 bytes of credit, 100 remain. The refused request takes nothing, so the
    // refill below gives 250, enough for 200.
    EXPECT_FALSE(limiter.Request(200));
    limiter.Refill(150);  // +150 bytes
    EXPECT_TRUE(limiter.Request(200));
}

}  // namespace
