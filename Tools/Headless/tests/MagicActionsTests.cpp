// The magic's records: cast, its checks, and what a cast does in the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessGame.h"
#include "support/ShippedLevels.h"
#include "UnitsAndBuildings/Unit.h"
#include "z_standard/Z_Random.h"

namespace {

HeadlessOptions MagicSkirmish()
{
    return CrossingTruceOptions(44);
}

TEST(HeadlessMagicTest, CastRecordsAreCheckedByTheirNumbersAndTheGame)
{
    const struct
    {
        const char* text;
        const char* message;
        bool parses;
    } cases[] = {
        {"5 cast 0 0 196 10 10", "records line 1: cast takes a player", false},
        {"5 cast 0 0.5 1 10 10", "records line 1: cast takes a player", false},
        {"5 cast 0 0 1 10", "records line 1: cast", false},
        {"5 cast 7 0 1 10 10", "records line 1: player 7 is not in this game", true},
        {"5 cast 0 0 1 10 -5", "records line 1: the point 10 -5 is off the map", true},
    };
    for (const auto& c : cases) {
        std::vector<HeadlessRecord> records;
        std::string error;
        if (!c.parses) {
            EXPECT_FALSE(ParseHeadlessRecords(c.text, &records, &error)) << c.text;
            EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
            continue;
        }
        ASSERT_TRUE(ParseHeadlessRecords(c.text, &records, &error)) << error;
        HeadlessGame game;
        EXPECT_FALSE(game.Start(MagicSkirmish(), records, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

// A fiery square cast by player 3's first unit burns player 2's unit in it
// turn after turn and spares the caster's side; a unit index the player
// does not have casts nothing; a chance ability draws the magic stream.
TEST(HeadlessMagicTest, ACastAbilityActsOnTheUnitsAtItsPoint)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords("0 create_unit 10 3 40 40\n0 create_unit 10 3 47 40\n"
                                     "0 create_unit 10 2 50 40\n"
                                     "5 cast 3 0 2 49 40\n5 cast 3 9 2 40 40\n6 cast 3 1 5 50 40\n",
                                     &records, &error))
        << error;
    HeadlessGame game;
    ASSERT_TRUE(game.Start(MagicSkirmish(), records, &error)) << error;
    HeadlessTurnReport report;
    for (uint32_t turn = 0; turn < 30; ++turn)
        ASSERT_TRUE(game.RunTurn(&report));
    const std::vector<Unit*> casters = HeadlessPlayerUnits(3), targets = HeadlessPlayerUnits(2);
    ASSERT_EQ(casters.size(), 2u);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_LT(targets[0]->GetHealth(), targets[0]->GetMaxHealth() << 16);
    EXPECT_EQ(casters[1]->GetHealth(), casters[1]->GetMaxHealth() << 16);
    EXPECT_EQ(casters[0]->m_Abilities.GetCount(), 1u);
    // The chance of ability 5 (25 %) is rolled on the magic stream.
    EXPECT_GE(gMagicRand.m_Count, 1);
    game.Stop();
}

}  // namespace
