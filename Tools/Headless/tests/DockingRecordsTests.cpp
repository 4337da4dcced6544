// The docking records file played through the harness: a full dock refuses
// a fifth unit, lets one out and takes the waiting one in, and its release
// summons the stone warden 1.7 s later; the storm hall's batch runs under its
// lightning and becomes a rider; a tower is climbed and left; battle gear is
// worn and switched.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/LightningManager.h"

namespace {

std::string ReadDockingRecords()
{
    std::ifstream in(OT_HEADLESS_TESTDATA "/docking_records.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

uint32_t CountLivingOfKind(int32_t player, int32_t kind)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = UnitManager::GetUnit(i);
        n += u != nullptr && u->IsInUse() && !u->IsDead() && u->GetOwner() == player && u->GetKindId() == kind;
    }
    return n;
}

uint32_t CountMagicObjects(int32_t kind)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < MAGIC_OBJECT_POOL_SIZE; ++i)
        if (MagicObject* m = MagicObjectManager::GetObject(i))
            n += m->GetKind() == kind ? 1u : 0u;
    return n;
}

TEST(DockingRecordsTest, DocksTowersAndGearPlayOutAsTheRecordsSay)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords(ReadDockingRecords(), &records, &error)) << error;
    HeadlessOptions o;
    o.seed = 43;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.horseSetting = 0;  // no wild horses: the records name the players' units by their slots
    o.players = 2;
    o.computerSlots = 1u << 7;  // both players human: no computer player takes their units
    HeadlessGame game;
    ASSERT_TRUE(game.Start(o, records, &error)) << error;
    HeadlessTurnReport report;
    report.gameTurn = 0;
    uint32_t bolts = 0;
    auto runTo = [&](uint32_t turn) {
        while (report.gameTurn < turn) {
            if (!game.RunTurn(&report))
                return false;
            bolts = LightningManager::GetActiveCount() > bolts ? LightningManager::GetActiveCount() : bolts;
        }
        return true;
    };
    ASSERT_TRUE(runTo(2));
    Building* dock = BuildingManager::GetBuilding(0);
    Building* tower = BuildingManager::GetBuilding(1);
    Building* hall = BuildingManager::GetBuilding(2);
    ASSERT_NE(dock, nullptr);
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(hall, nullptr);
    Unit* fifth = UnitManager::GetUnit(8);
    ASSERT_NE(fifth, nullptr);

    // Four soldiers dock; the fifth waits at the full dock.
    ASSERT_TRUE(runTo(290));
    EXPECT_EQ(DockingManager::CountDocked(dock), 4u);
    EXPECT_TRUE(fifth->IsInUse() && !fifth->IsDead());
    EXPECT_EQ(fifth->GetCurrentOrderKind(), ORDER_DOCK);
    // The archer holds the tower; the storm hall took its four into its
    // batch at once.
    EXPECT_NE(tower->GetGarrison(), nullptr);
    EXPECT_EQ(DockingManager::CountDocked(hall), 0u);
    EXPECT_EQ(hall->IsQueueRunning(), 1);

    // The second docked soldier comes out; the waiting one takes its place.
    ASSERT_TRUE(runTo(390));
    EXPECT_EQ(DockingManager::CountDocked(dock), 4u);
    EXPECT_EQ(CountLivingOfKind(0, 7), 2u);  // the undocked one and the gear soldier

    // Released with the Yang price paid: the warden rises 1.7 s later.
    ASSERT_TRUE(runTo(452));
    EXPECT_EQ(DockingManager::CountDocked(dock), 0u);
    EXPECT_EQ(DockingManager::GetPendingSummonCount(), 1u);
    EXPECT_EQ(CountMagicObjects(29), 0u);
    ASSERT_TRUE(runTo(470));
    EXPECT_EQ(DockingManager::GetPendingSummonCount(), 0u);
    EXPECT_EQ(CountMagicObjects(29), 1u);

    // The archer climbs down; the soldier wears its gear; the batch has run
    // its 30 s under lightning and made its rider.
    ASSERT_TRUE(runTo(700));
    EXPECT_GT(bolts, 0u);
    EXPECT_EQ(hall->IsQueueRunning(), 0);
    EXPECT_EQ(CountLivingOfKind(1, hall->GetRow()->batchOutput), 1u);
    EXPECT_EQ(tower->GetGarrison(), nullptr);
    Unit* geared = UnitManager::GetUnit(16);
    ASSERT_NE(geared, nullptr);
    EXPECT_NE(geared->GetBattleGear(), nullptr);
    game.Stop();
}

}  // namespace
