// The peasants' economy played on the farm level through the harness: rice
// and water gathered for ten game minutes and credited to the owner, one
// construction site for two builders, a ghost for a placement in the fog.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Buildings/Building.h"
#include "Buildings/BuildingManager.h"
#include "Buildings/VisualBuildingManager.h"
#include "Shell/Player.h"
#include "Shell/PlayerManager.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Units/Unit.h"
#include "Units/UnitKindData.h"
#include "Units/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"

namespace {

HeadlessOptions FarmGame()
{
    HeadlessOptions o;
    o.seed = 41;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Peasant Fields (2).kdk";
    o.players = 2;
    return o;
}

bool StartFarm(HeadlessGame& game, const std::string& text)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    if (!ParseHeadlessRecords(text, &records, &error) || !game.Start(FarmGame(), records, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return true;
}

// The slots of the player's peasants, in its list order.
std::vector<float> PeasantSlots(int32_t player)
{
    std::vector<float> slots;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(player, &cursor))
        if (IsPeasantKind(u->m_Kind))
            slots.push_back(static_cast<float>(u->GetPoolIndex()));
    return slots;
}

// Runs the harness action with the numbers, then the peasants' slots
// first..last - 1.
void Act(HeadlessGame& game, const char* name, std::vector<float> values, const std::vector<float>& slots, size_t first,
         size_t last)
{
    const HeadlessActionSpec* action = FindHeadlessAction(name);
    ASSERT_NE(action, nullptr);
    ASSERT_LE(last, slots.size());
    values.insert(values.end(), slots.begin() + static_cast<std::ptrdiff_t>(first),
                  slots.begin() + static_cast<std::ptrdiff_t>(last));
    ASSERT_TRUE(action->checkArguments == nullptr || action->checkArguments(values));
    action->apply(game, values, 0);
}

int64_t PaddyAmounts()
{
    int64_t sum = 0;
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node))
        if (o->IsRicePaddy())
            sum += o->GetAmount();
    return sum;
}

// Player 0: a hut, a well, eight peasants: five go on rice and three on
// water; the paddies do not grow back, so every harvest tick shows
// in their amounts.
const char kEconomyRecords[] = R"(0 place_building 6 0 20 40 1
0 place_building 14 0 24 48 1
0 create_unit 5 0 24 36
0 create_unit 5 0 25 36
0 create_unit 5 0 26 36
0 create_unit 5 0 27 36
0 create_unit 5 0 28 36
0 create_unit 5 0 24 44
0 create_unit 5 0 25 44
0 create_unit 5 0 26 44
)";

TEST(PeasantEconomyTest, TenMinutesOfRiceAndWaterAreCreditedAtTheHarvestRate)
{
    HeadlessGame game;
    ASSERT_TRUE(StartFarm(game, kEconomyRecords));
    ObjectManager::SetGrowthEnabled(0);
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    const std::vector<float> slots = PeasantSlots(0);
    ASSERT_EQ(slots.size(), 8u);
    Act(game, "order_gather", {0, 0}, slots, 0, 5);
    Act(game, "order_gather", {0, 1}, slots, 5, 8);
    Player* p = PlayerManager::GetPlayer(0);
    ASSERT_NE(p, nullptr);
    // Room for everything the ten minutes bring.
    p->AddRiceLimit(3000);
    p->AddWaterLimit(3000);
    const uint32_t rice0 = p->GetRice(), water0 = p->GetWater();
    const int64_t paddies0 = PaddyAmounts();
    for (uint32_t turn = 1; turn < 6000; ++turn)
        ASSERT_TRUE(game.RunTurn(&report)) << turn;
    const uint32_t rice = p->GetRice() - rice0, water = p->GetWater() - water0;
    // Each harvest tick takes r / 100 of a unit from a paddy and gives the
    // peasant r x 10 thousandths; r is the clan's rate.
    const int32_t r = UnitKindData::GetHarvestRate(UnitKindData::GetClanRow(0));
    ASSERT_GT(r, 0);
    const int64_t perTick = (static_cast<int64_t>(r) << 16) / 100;
    const int64_t lost = paddies0 - PaddyAmounts();
    ASSERT_EQ(lost % perTick, 0);
    const int64_t ticks = lost / perTick;
    int64_t carried = 0, carriedWater = 0;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(0, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(0, &cursor)) {
        carried += u->m_Rice;
        carriedWater += u->m_Water;
    }
    EXPECT_EQ(static_cast<int64_t>(rice) * 1000 + carried, ticks * r * 10);
    EXPECT_GE(rice, 100u);
    // Water comes a full load (whole units) at a time.
    const uint32_t load = UnitKindData::GetWaterCapacity(UnitKindData::GetClanRow(0)) / 1000;
    ASSERT_GT(load, 0u);
    EXPECT_EQ(water % load, 0u);
    EXPECT_GE(water, 3 * load);
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_RICE_COLLECTED), static_cast<int32_t>(rice));
    (void)carriedWater;
}

TEST(PeasantEconomyTest, TwoBuildersOfOnePlacementMakeOneSiteAndPayOnce)
{
    HeadlessGame game;
    ASSERT_TRUE(StartFarm(game, "0 place_building 6 0 20 40 1\n"
                                "0 create_unit 5 0 24 36\n"
                                "0 create_unit 5 0 25 36\n"));
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    Act(game, "order_build", {0, 2, 30, 46}, PeasantSlots(0), 0, 2);
    const uint32_t rice0 = PlayerManager::GetPlayer(0)->GetRice();
    const uint32_t before = BuildingManager::GetPlayerBuildingCount(0);
    for (uint32_t turn = 0; turn < 300; ++turn)
        ASSERT_TRUE(game.RunTurn(&report));
    EXPECT_EQ(BuildingManager::GetPlayerBuildingCount(0), before + 1);
    const int32_t price = 100;  // the training hall's rice price
    EXPECT_EQ(PlayerManager::GetPlayer(0)->GetRice(), rice0 - price);
    // Both work on it until it stands complete (30 s of build time).
    for (uint32_t turn = 0; turn < 600; ++turn)
        ASSERT_TRUE(game.RunTurn(&report));
    Building* hall = BuildingManager::GetPlayerBuilding(0, before);
    ASSERT_NE(hall, nullptr);
    EXPECT_TRUE(hall->IsComplete());
}

TEST(PeasantEconomyTest, APlacementInTheFogShowsAGhostAndIsPlacedWhenACornerIsSeen)
{
    HeadlessGame game;
    ASSERT_TRUE(StartFarm(game, "0 place_building 6 0 10 10 1\n"
                                "0 create_unit 5 0 12 14\n"));
    PlayerManager::SetLocalPlayer(0);
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    const uint32_t ghosts0 = VisualBuildingManager::GetGhostCount();
    Act(game, "order_build", {0, 2, 70, 70}, PeasantSlots(0), 0, 1);
    const uint32_t before = BuildingManager::GetPlayerBuildingCount(0);
    for (uint32_t turn = 0; turn < 5; ++turn)
        ASSERT_TRUE(game.RunTurn(&report));
    EXPECT_EQ(VisualBuildingManager::GetGhostCount(), ghosts0 + 1);
    EXPECT_EQ(BuildingManager::GetPlayerBuildingCount(0), before);
    uint32_t turn = 0;
    for (; turn < 1200 && BuildingManager::GetPlayerBuildingCount(0) == before; ++turn)
        ASSERT_TRUE(game.RunTurn(&report));
    ASSERT_EQ(BuildingManager::GetPlayerBuildingCount(0), before + 1);
    // The site appears before the builder reaches the centre.
    uint32_t cursor = 0;
    Unit* builder = UnitManager::FirstPlayerUnit(0, &cursor);
    ASSERT_NE(builder, nullptr);
    const float dx = builder->m_Position.x - 70.0f, dy = builder->m_Position.y - 70.0f;
    EXPECT_GT(dx * dx + dy * dy, 4.0f);
}

}  // namespace
