#include <gtest/gtest.h>

#include <cstdint>

#include "z_standard/Z_PositionInterpolator.h"
#include "z_standard/Z_RunningAverage.h"

namespace {

TEST(Z_RunningAverageTest, FloatWindow) {
  struct Step {
    float x, average, sum;
  };
  const Step window3[] = {{3, 3, 3}, {6, 4.5f, 9}, {9, 6, 18}, {12, 8, 24}, {8, 8, 24}};
  Z_RunningAverage avg(3);
  for (const Step& s : window3) {
    avg.Add(s.x);
    EXPECT_EQ(avg.GetAverage(), s.average) << s.x;
    EXPECT_EQ(avg.m_Sum, s.sum) << s.x;
  }
  EXPECT_EQ(avg.m_Count, 5u);

  Z_RunningAverage last;  // window 0: the last sample
  for (float x : {5.0f, -2.0f, 7.5f}) {
    last.Add(x);
    EXPECT_EQ(last.GetAverage(), x);
  }

  // A counter that wraps to 0 starts over at the sample.
  Z_RunningAverage wrap(4);
  wrap.Add(10);
  wrap.m_Count = 0xFFFFFFFFu;
  wrap.Add(2);
  EXPECT_EQ(wrap.m_Count, 0u);
  EXPECT_EQ(wrap.GetAverage(), 2.0f);
  EXPECT_EQ(wrap.m_Sum, 2.0f);

  wrap.Clear();
  EXPECT_EQ(wrap.m_Window, 0u);
  EXPECT_EQ(wrap.m_Count, 0u);
  EXPECT_EQ(wrap.m_Sum, 0.0f);
}

TEST(Z_RunningAverageTest, IntegerWindowSwitchesOneSampleEarlier) {
  struct Step {
    uint32_t x, average, sum;
  };
  const Step window3[] = {{3, 3, 3}, {6, 4, 9}, {9, 4, 14}, {12, 7, 22}};
  Z_RunningAverageInt avg(3);
  for (const Step& s : window3) {
    avg.Add(s.x);
    EXPECT_EQ(avg.GetAverage(), s.average) << s.x;
    EXPECT_EQ(avg.m_Sum, s.sum) << s.x;
  }
  Z_RunningAverageInt last;
  for (uint32_t x : {5u, 0u, 70000u}) {
    last.Add(x);
    EXPECT_EQ(last.GetAverage(), x);
  }
  // A sample below the average subtracts in unsigned arithmetic.
  Z_RunningAverageInt one(1);
  one.Add(10);
  one.Add(4);
  EXPECT_EQ(one.GetAverage(), 4u);
}

TEST(Z_NextPowerOfTwoTest, Table) {
  const uint32_t cases[][2] = {{0, 1},    {1, 1},     {2, 2},           {3, 4},
                               {5, 8},    {256, 256}, {257, 512},       {1000, 1024},
                               {0x40000001u, 0x80000000u}, {0x80000000u, 0x80000000u},
                               {0x80000001u, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : cases) EXPECT_EQ(Z_NextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(PositionInterpolatorTest, HandsOutTheDisplacementOverTime) {
  PositionInterpolator p;
  Z_Vector piece(9, 9, 9);
  EXPECT_EQ(p.StepA(piece, 100), 0u);  // inactive
  EXPECT_EQ(piece, Z_Vector());

  p.Set(Z_Vector(10, 0, -20), 1000, 100, 0);
  EXPECT_EQ(p.StepA(piece, 1025), 1025u);
  EXPECT_EQ(piece, Z_Vector(2.5f, 0, -5));
  EXPECT_EQ(p.m_TimeLeftA, 75u);
  // Channel B follows channel A's state.
  EXPECT_EQ(p.m_TimeLeftB, 75u);
  EXPECT_EQ(p.m_RemainingB, Z_Vector(7.5f, 0, -15));
  EXPECT_EQ(p.m_StampB, 1025u);

  // More time than is left: the rest, and both channels are cleared.
  EXPECT_EQ(p.StepA(piece, 1125), 0u);
  EXPECT_EQ(piece, Z_Vector(7.5f, 0, -15));
  EXPECT_EQ(p.m_TimeLeftA, 0u);
  EXPECT_EQ(p.m_TimeLeftB, 0u);
  EXPECT_EQ(p.m_StampA, 0u);
  EXPECT_EQ(p.m_RemainingB, Z_Vector());
}

TEST(PositionInterpolatorTest, DelayIsWaitedOutFirst) {
  PositionInterpolator p;
  Z_Vector piece;
  p.Set(Z_Vector(10, 0, 0), 0, 100, 50);
  EXPECT_EQ(p.StepA(piece, 30), 30u);  // still waiting: the elapsed time
  EXPECT_EQ(piece, Z_Vector());
  EXPECT_EQ(p.m_DelayA, 20u);
  EXPECT_EQ(p.m_DelayB, 20u);
  // The delay runs out inside the next 40 ms, but all 40 ms count.
  EXPECT_EQ(p.StepA(piece, 70), 70u);
  EXPECT_EQ(piece, Z_Vector(4, 0, 0));
  EXPECT_EQ(p.m_DelayA, 0u);
  EXPECT_EQ(p.m_TimeLeftA, 60u);
}

TEST(PositionInterpolatorTest, ChannelBRunsOnItsOwn) {
  PositionInterpolator p;
  Z_Vector piece;
  p.Set(Z_Vector(0, 8, 0), 0, 80, 10);
  p.StepB(piece, 5);
  EXPECT_EQ(piece, Z_Vector());
  EXPECT_EQ(p.m_DelayB, 5u);
  EXPECT_EQ(p.m_DelayA, 10u);  // A untouched
  EXPECT_EQ(p.m_StampA, 0u);
  p.StepB(piece, 25);  // 20 ms: delay exhausted, all of it counts
  EXPECT_EQ(piece, Z_Vector(0, 2, 0));
  EXPECT_EQ(p.m_TimeLeftB, 60u);
  EXPECT_EQ(p.m_TimeLeftA, 80u);
  EXPECT_EQ(p.m_RemainingA, Z_Vector(0, 8, 0));
  p.StepB(piece, 1000);
  EXPECT_EQ(piece, Z_Vector(0, 6, 0));
  EXPECT_EQ(p.m_TimeLeftB, 0u);
  EXPECT_EQ(p.m_StampB, 0u);
  // A still has everything.
  EXPECT_EQ(p.StepA(piece, 40), 40u);  // 40 ms: 10 of delay left is exceeded
  EXPECT_EQ(piece, Z_Vector(0, 4, 0));
}

TEST(PositionInterpolatorTest, ClockWrap) {
  PositionInterpolator p;
  Z_Vector piece;
  p.Set(Z_Vector(100, 0, 0), 0xFFFFFFF0u, 100, 0);
  // The tick difference across the wrap: (0xFFFFFFFF - a) + b = 15 + 0x10.
  EXPECT_EQ(p.StepA(piece, 0x10u), 0x10u);
  EXPECT_FLOAT_EQ(piece.x, 31.0f);
}

}  // namespace
