// A soldier thrown out of its destroyed watchtower lands, stands on the
// ground outside the tower and can be fought and killed like any other unit.
// The soldier's model repeats its climb and its fall, so both end at the wrap
// of the animation rather than at its end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

std::string ReadTowerFallRecords()
{
    std::ifstream in(OT_HEADLESS_TESTDATA "/tower_fall_records.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TowerFallTest, AGarrisonThrownOutOfItsDestroyedTowerLandsAndCanBeKilled)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords(ReadTowerFallRecords(), &records, &error)) << error;
    HeadlessOptions o;
    o.seed = 43;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.horseSetting = 0;  // no wild horses: the records name the players' units by their slots
    o.players = 2;
    o.computerSlots = 1u << 7;  // both players human: only the records move their units
    HeadlessGame game;
    ASSERT_TRUE(game.Start(o, records, &error)) << error;
    HeadlessTurnReport report;
    report.gameTurn = 0;
    auto runTo = [&](uint32_t turn) {
        while (report.gameTurn < turn)
            if (!game.RunTurn(&report))
                return false;
        return true;
    };
    ASSERT_TRUE(runTo(300));
    Building* tower = BuildingManager::GetBuilding(0);
    Unit* soldier = UnitManager::GetUnit(4);
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(soldier, nullptr);
    ASSERT_EQ(tower->GetGarrison(), soldier);
    ASSERT_EQ(soldier->GetCurrentOrderKind(), ORDER_STAY_IN_BUILDING);
    const uint16_t handle = soldier->GetHandle();

    tower->Destroy();
    ASSERT_TRUE(tower->IsDead());
    ASSERT_EQ(soldier->GetCurrentOrderKind(), ORDER_FALL_FROM_TOWER);
    ASSERT_TRUE(runTo(330));  // three seconds: a fall takes about one
    ASSERT_TRUE(soldier->IsInUse() && soldier->GetHandle() == handle);
    ASSERT_FALSE(soldier->IsDead()) << "the fall from this tower is not deadly";
    EXPECT_FALSE(soldier->HasOrder(ORDER_FALL_FROM_TOWER));
    EXPECT_EQ(soldier->m_InBuilding, 0);
    EXPECT_EQ(soldier->m_pBuilding, nullptr);

    // Sent at it at turn 400, the three swordsmen kill it.
    bool killed = false;
    while (!killed && report.gameTurn < 2400) {
        ASSERT_TRUE(game.RunTurn(&report));
        killed = !soldier->IsInUse() || soldier->GetHandle() != handle || soldier->IsDead();
    }
    EXPECT_TRUE(killed) << "the fallen soldier still stands at turn " << report.gameTurn;
    game.Stop();
}

}  // namespace
