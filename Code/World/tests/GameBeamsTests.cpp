#include "World/GameBeams.h"

#include <gtest/gtest.h>

#include <bit>

#include "Data/DatRows.h"

TEST(GameBeamsTest, KindsComeFromTheRowsWordsWithTheFlagsInverted)
{
    DatBeamsRow row{};
    row.id = 7;
    row.c1 = 0;       // style flag: stored 0 gives 1
    row.c6 = 3;       // word 11: age of key 1
    row.c7 = 5;       // word 12: age of key 2
    row.c8 = 2.5f;    // word 13: width of key 0
    row.c12 = 0.25f;  // word 17: red of key 0
    row.c27 = 0.75f;  // word 32: alpha of the end
    row.c28 = 6;      // word 33: sides
    row.c29 = 12;     // word 34: the longest chain
    row.c30 = 1;      // word 35: additive flag, stored 1 gives 0
    row.c31 = 1.5f;   // word 36: default life
    const BeamKind k = GameBeams::KindFromRow(row);
    EXPECT_EQ(k.id, 7u);
    EXPECT_EQ(k.style, 1u);
    EXPECT_EQ(k.k1, 3);
    EXPECT_EQ(k.k2, 5);
    EXPECT_FLOAT_EQ(k.key0.width, 2.5f);
    EXPECT_FLOAT_EQ(k.key0.red, 0.25f);
    EXPECT_FLOAT_EQ(k.end.alpha, 0.75f);
    EXPECT_EQ(k.sides, 6u);
    EXPECT_EQ(k.maxSegments, 12u);
    EXPECT_EQ(k.additive, 0u);
    EXPECT_FLOAT_EQ(k.defaultLife, 1.5f);
    row.c1 = 1;
    row.c30 = 0;
    const BeamKind flipped = GameBeams::KindFromRow(row);
    EXPECT_EQ(flipped.style, 0u);
    EXPECT_EQ(flipped.additive, 1u);
}

TEST(GameBeamsTest, SpawnedBeamsAgeWithTheTurnAndGoAtTheLevelEnd)
{
    ASSERT_EQ(GameBeams::Init(), 1);
    BeamSegment* b = GameBeams::Spawn(3, Z_Vector(10, 10, 1), nullptr, 42, 0, -1.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->userValue, 42u);
    EXPECT_EQ(GameBeams::Spawn(GAME_BEAM_KINDS, Z_Vector(10, 10, 1), nullptr, 0, 0, -1.0f), nullptr) << "no such kind";
    const uint32_t updates = GameBeams::GetUpdateCount();
    GameBeams::Update(500);
    EXPECT_EQ(GameBeams::GetUpdateCount(), updates + 1);
    EXPECT_EQ(GameBeams::GetStepTime(), 500u);
    EXPECT_EQ(GameBeams::GetManager().GetActiveCount(), 1u);
    GameBeams::Reset();
    EXPECT_EQ(GameBeams::GetManager().GetActiveCount(), 0u);
    GameBeams::Shutdown();
}
