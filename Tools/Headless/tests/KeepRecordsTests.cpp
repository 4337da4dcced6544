// The keep's records file played through the harness: heroes are called
// once per kind and paid for, the crypt's units are summoned with their
// kept stamina, a raven grows its ravens, a raiser raises two bodies, and
// when the crypt burns down its units die and their stamina is lost.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

std::string ReadKeepRecords()
{
    std::ifstream in(OT_HEADLESS_TESTDATA "/keep_records.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

uint32_t CountLiving(int32_t player, int32_t kind)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = UnitManager::GetUnit(i);
        n +=
            u != nullptr && u->IsInUse() && !u->IsDead() && u->GetOwner() == player && u->GetKindId() == kind ? 1u : 0u;
    }
    return n;
}

TEST(KeepRecordsTest, HeroesSummonsRavensAndALostCryptPlayOutAsTheRecordsSay)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords(ReadKeepRecords(), &records, &error)) << error;
    HeadlessOptions o;
    o.seed = 44;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.horseSetting = 0;  // no wild horses: the records name the players' units by their slots
    o.players = 2;
    HeadlessGame game;
    ASSERT_TRUE(game.Start(o, records, &error)) << error;
    HeadlessTurnReport report;
    auto runTo = [&](uint32_t turn) {
        while (report.gameTurn < turn)
            if (!game.RunTurn(&report))
                return false;
        return true;
    };
    report.gameTurn = 0;
    ASSERT_TRUE(runTo(4));
    ASSERT_NE(KeepManager::GetKeep(0), nullptr);
    const uint32_t rice = PlayerManager::GetPlayer(0)->GetRice();
    // Hero 85 (400 rice) is called once; the second call is refused.
    ASSERT_TRUE(runTo(8));
    EXPECT_EQ(CountLiving(0, 85), 1u);
    EXPECT_EQ(PlayerManager::GetPlayer(0)->GetRice(), rice - 400);
    EXPECT_EQ(KeepManager::IsHeroPresent(0, 0), 1);
    // Two keep units, hero 86, player 1's hero and its three crypt units.
    ASSERT_TRUE(runTo(25));
    EXPECT_EQ(CountLiving(0, 86), 1u);
    EXPECT_EQ(KeepManager::GetKeepUnitCount(0), 2);
    EXPECT_EQ(CountLiving(1, 89), 1u);
    EXPECT_EQ(CrypManager::CountLiveUnits(1), 3);
    for (int32_t k = 0; k < 3; ++k) {
        ASSERT_NE(CrypManager::GetLiveUnit(1, k), nullptr) << k;
        EXPECT_LE(CrypManager::GetLiveUnit(1, k)->GetStamina(), 51 << 16) << k;
    }
    // The raven made at turn 20 has its three ravens within a minute.
    ASSERT_TRUE(runTo(700));
    EXPECT_EQ(CrypManager::GetRavenCount(), 1u);
    uint32_t ravens = 0;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = UnitManager::GetUnit(i);
        if (u != nullptr && u->IsInUse() && u->GetKindId() == CRYP_RAVEN_UNIT)
            ravens = static_cast<uint32_t>(CrypManager::FindTrackedValue(u));
    }
    EXPECT_EQ(ravens, 3u);
    // The crypt set on fire at turn 1200 is gone by turn 2000, with its
    // units and their stamina; the summon after it brings nothing.
    ASSERT_TRUE(runTo(2010));
    EXPECT_EQ(CrypManager::GetCryp(1), nullptr);
    EXPECT_EQ(CrypManager::CountLiveUnits(1), 0);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(CrypManager::GetKeptStamina(1, k), 0) << k;
    EXPECT_EQ(CountLiving(1, 31) + CountLiving(1, 32) + CountLiving(1, 33), 0u);
    // The raiser raised both bodies, one a turn, paying 25 stamina each.
    EXPECT_EQ(SerpentManager::GetRaiseCount(), 2u);
    game.Stop();
}

}  // namespace
