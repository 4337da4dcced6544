// The peasants' economy played on the farm level through the harness: rice
// and water gathered for ten game minutes and credited to the owner, one
// construction site for two builders, a ghost for a placement in the fog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "SaveGame/SaveGameSections.h"
#include "SaveGame/SavedGameFiles.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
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
    // No computer player: the farm's peasants only do what the records say
    // (slot 7's bit names no slot of the game).
    o.computerSlots = 1u << 7;
    // The two farms keep their starting truce: no one fights over the fields.
    o.keepTruce = true;
    return o;
}

// With drawn set, the game's drawing side runs too (the visual buildings that
// show ghosts).
bool StartFarm(HeadlessGame& game, const std::string& text, bool drawn = false)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    HeadlessOptions o = FarmGame();
    if (drawn) {
        o.hasView = 1;
        o.viewX = o.viewY = 64.0f;
        o.viewHalf = 64.0f;
    }
    if (!ParseHeadlessRecords(text, &records, &error) || !game.Start(o, records, &error)) {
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
    // peasant r x 10 thousandths (r is the clan's rate); the tick that fills
    // a load takes only the part that fits. What the peasants delivered and
    // carry is what the paddies lost, to the paddies' 16.16 rounding of such
    // a part (under a thousandth a load).
    const int32_t r = UnitKindData::GetHarvestRate(UnitKindData::GetClanRow(0));
    ASSERT_GT(r, 0);
    const int64_t lost = paddies0 - PaddyAmounts();
    int64_t carried = 0, carriedWater = 0;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(0, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(0, &cursor)) {
        carried += u->m_Rice;
        carriedWater += u->m_Water;
    }
    const double taken = static_cast<double>(lost) * 1000.0 / 65536.0;
    EXPECT_NEAR(taken, static_cast<double>(static_cast<int64_t>(rice) * 1000 + carried), 1.0 + rice / 10.0);
    EXPECT_GE(rice, 100u);
    // The harvest rate bounds what came in: one tick a second for each of
    // the five gatherers at most; a load takes capacity / (r x 10) ticks,
    // and the walks to the hut and back (and the animations around the
    // harvest) take no more than seven times that.
    const int64_t harvested = static_cast<int64_t>(rice) * 1000 + carried;
    const int64_t ceiling = 5LL * 600 * r * 10;
    EXPECT_LE(harvested, ceiling);
    EXPECT_GE(harvested, ceiling / 8) << "of " << ceiling;
    // Rice too is credited a full load at a time.
    const uint32_t riceLoad = UnitKindData::GetRiceCapacity(UnitKindData::GetClanRow(0));
    ASSERT_GT(riceLoad, 0u);
    EXPECT_EQ((static_cast<uint64_t>(rice) * 1000) % riceLoad, 0u) << rice << " of loads of " << riceLoad;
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

// A hut of player 0 far from the peasant that is sent to build in the fog.
const char kGhostRecords[] = "0 place_building 6 0 10 10 1\n"
                             "0 create_unit 5 0 12 14\n";

TEST(PeasantEconomyTest, APlacementInTheFogShowsAGhostAndIsPlacedWhenACornerIsSeen)
{
    HeadlessGame game;
    ASSERT_TRUE(StartFarm(game, kGhostRecords, true));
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
    // Placed only once the builder had walked close enough to see a corner.
    EXPECT_GT(turn, 100u);
    // The site appears before the builder reaches the centre.
    uint32_t cursor = 0;
    Unit* builder = UnitManager::FirstPlayerUnit(0, &cursor);
    ASSERT_NE(builder, nullptr);
    const float dx = builder->m_Position.x - 70.0f, dy = builder->m_Position.y - 70.0f;
    EXPECT_GT(dx * dx + dy * dy, 4.0f);
}

// A ghost is drawing alone: drawn or not, shown to its local owner or
// looked on by another player, the game runs alike turn by turn.
TEST(PeasantEconomyTest, AGhostChangesNothingInTheGameWhoeverLooksOnAndWhetherDrawnOrNot)
{
    struct Case
    {
        bool drawn;
        int32_t local;
        uint32_t ghosts;
    };
    const Case cases[] = {{true, 0, 1}, {true, 1, 0}, {false, 0, 0}, {false, 1, 0}};
    std::vector<uint32_t> firstChecksums;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drawn ? "drawn" : "not drawn") + ", local player " + std::to_string(c.local));
        HeadlessGame game;
        ASSERT_TRUE(StartFarm(game, kGhostRecords, c.drawn));
        PlayerManager::SetLocalPlayer(c.local);
        HeadlessTurnReport report;
        ASSERT_TRUE(game.RunTurn(&report));
        const uint32_t ghosts0 = VisualBuildingManager::GetGhostCount();
        Act(game, "order_build", {0, 2, 70, 70}, PeasantSlots(0), 0, 1);
        std::vector<uint32_t> checksums;
        for (uint32_t turn = 0; turn < 5; ++turn) {
            ASSERT_TRUE(game.RunTurn(&report));
            checksums.push_back(report.checksum);
        }
        EXPECT_EQ(VisualBuildingManager::GetGhostCount(), ghosts0 + c.ghosts);
        // On to the site's placement and its first work.
        const uint32_t before = BuildingManager::GetPlayerBuildingCount(0);
        for (uint32_t turn = 0; turn < 700; ++turn) {
            ASSERT_TRUE(game.RunTurn(&report));
            checksums.push_back(report.checksum);
        }
        EXPECT_EQ(BuildingManager::GetPlayerBuildingCount(0), before + 1);
        if (firstChecksums.empty())
            firstChecksums = checksums;
        else
            EXPECT_EQ(checksums, firstChecksums);
        game.Stop();
    }
}

// Nothing of a game outlives it: the same game played twice in one process
// (the first one the process's first, when the test runs alone) runs alike
// turn by turn, through its site's placement and the peasants it brings
// (whose pool slots held units of the game before); what the first game's
// script switched for the buildings is as new in the second (the computer
// players' building limits are set when the building pool is made).
TEST(PeasantEconomyTest, AGamePlayedAgainInTheSameProcessRunsAlike)
{
    std::vector<uint32_t> runs[2];
    for (std::vector<uint32_t>& checksums : runs) {
        HeadlessGame game;
        ASSERT_TRUE(StartFarm(game, kGhostRecords));
        EXPECT_EQ(BuildingManager::IsKindDisabled(2), 0);
        EXPECT_EQ(BuildingManager::CanKindTrain(2), 1);
        HeadlessTurnReport report;
        ASSERT_TRUE(game.RunTurn(&report));
        Act(game, "order_build", {0, 2, 70, 70}, PeasantSlots(0), 0, 1);
        for (uint32_t turn = 0; turn < 400; ++turn) {
            ASSERT_TRUE(game.RunTurn(&report));
            checksums.push_back(report.checksum);
        }
        BuildingManager::SetKindDisabled(2);
        BuildingManager::SetKindCanTrain(2, 0);
        game.Stop();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t t = 0; t < runs[0].size(); ++t)
        ASSERT_EQ(runs[0][t], runs[1][t]) << "first difference " << t + 1 << " turns after the order";
}

// A saved game keeps the ghost: loaded, it stands again, and the visual
// buildings section is written back as it was read.
TEST(PeasantEconomyTest, ASavedGameKeepsTheGhostOfAPlacementInTheFog)
{
    std::vector<uint8_t> saved;
    SavedGameLayout layout;
    uint32_t ghosts = 0;
    {
        HeadlessGame game;
        ASSERT_TRUE(StartFarm(game, kGhostRecords, true));
        PlayerManager::SetLocalPlayer(0);
        HeadlessTurnReport report;
        ASSERT_TRUE(game.RunTurn(&report));
        Act(game, "order_build", {0, 2, 70, 70}, PeasantSlots(0), 0, 1);
        for (uint32_t turn = 0; turn < 5; ++turn)
            ASSERT_TRUE(game.RunTurn(&report));
        ghosts = VisualBuildingManager::GetGhostCount();
        ASSERT_GT(ghosts, 0u);
        ASSERT_TRUE(SaveGameToBytes(saved, &layout));
        game.Stop();
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ot_ghost_" + std::to_string(getpid()) + ".ot1")).string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
    }
    HeadlessOptions o = FarmGame();
    o.hasView = 1;
    o.viewX = o.viewY = 64.0f;
    o.viewHalf = 64.0f;
    o.savedGamePath = path;
    HeadlessGame loaded;
    std::string error;
    const bool started = loaded.Start(o, {}, &error);
    std::filesystem::remove(path);
    ASSERT_TRUE(started) << error;
    EXPECT_EQ(VisualBuildingManager::GetGhostCount(), ghosts);
    std::vector<uint8_t> again;
    SavedGameLayout againLayout;
    ASSERT_TRUE(SaveGameToBytes(again, &againLayout));
    const int32_t n = SAVE_SECTION_VISUAL_BUILDINGS;
    EXPECT_TRUE(std::vector<uint8_t>(saved.begin() + static_cast<long>(layout.sectionStart[n]),
                                     saved.begin() + static_cast<long>(layout.sectionEnd[n])) ==
                std::vector<uint8_t>(again.begin() + static_cast<long>(againLayout.sectionStart[n]),
                                     again.begin() + static_cast<long>(againLayout.sectionEnd[n])));
    loaded.Stop();
}

TEST(PeasantEconomyTest, AnotherPlayersUnitBlocksAPlacementAndOwnUnitsStepAside)
{
    for (const bool enemy : {true, false}) {
        SCOPED_TRACE(enemy);
        HeadlessGame game;
        const std::string stander = std::string("0 create_unit 5 ") + (enemy ? "1" : "0") + " 30 46\n";
        ASSERT_TRUE(StartFarm(game, "0 place_building 6 0 20 40 1\n0 create_unit 5 0 24 36\n" + stander));
        HeadlessTurnReport report;
        ASSERT_TRUE(game.RunTurn(&report));
        const uint32_t rice0 = PlayerManager::GetPlayer(0)->GetRice();
        const uint32_t before = BuildingManager::GetPlayerBuildingCount(0);
        Act(game, "order_build", {0, 2, 30, 46}, PeasantSlots(0), 0, 1);
        for (uint32_t turn = 0; turn < 200; ++turn)
            ASSERT_TRUE(game.RunTurn(&report));
        EXPECT_EQ(BuildingManager::GetPlayerBuildingCount(0), before + (enemy ? 0u : 1u));
        EXPECT_EQ(PlayerManager::GetPlayer(0)->GetRice(), rice0 - (enemy ? 0u : 100u));
        if (!enemy) {
            // The own peasant that stood on the footprint has left it.
            const std::vector<float> slots = PeasantSlots(0);
            ASSERT_GE(slots.size(), 2u);
            const Unit* u = UnitManager::GetUnit(static_cast<uint32_t>(slots[1]));
            const bool inside = u->m_Position.x > 28.5f && u->m_Position.x < 31.5f && u->m_Position.y > 44.5f &&
                                u->m_Position.y < 47.5f;
            EXPECT_FALSE(inside) << u->m_Position.x << " " << u->m_Position.y;
        }
    }
}

TEST(PeasantEconomyTest, ABuilderWithNothingElseToDoGoesOnToTheNextSiteInSight)
{
    HeadlessGame game;
    ASSERT_TRUE(StartFarm(game, "0 place_building 6 0 20 40 1\n"
                                "0 place_building 2 0 36 46 0\n"
                                "0 create_unit 5 0 26 44\n"));
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    const uint32_t before = BuildingManager::GetPlayerBuildingCount(0);
    Act(game, "order_build", {0, 12, 28, 48}, PeasantSlots(0), 0, 1);
    for (uint32_t turn = 0; turn < 1500; ++turn)
        ASSERT_TRUE(game.RunTurn(&report));
    ASSERT_EQ(BuildingManager::GetPlayerBuildingCount(0), before + 1);
    uint32_t complete = 0;
    for (uint32_t i = 0; i < BuildingManager::GetPlayerBuildingCount(0); ++i)
        complete += BuildingManager::GetPlayerBuilding(0, i)->IsComplete() ? 1u : 0u;
    EXPECT_EQ(complete, before + 1);  // the hut, the extra housing and the hall
}

TEST(PeasantEconomyTest, ABucketOnTheWayToTheWellIsPickedUpFirst)
{
    HeadlessGame game;
    ASSERT_TRUE(StartFarm(game, "0 place_building 6 0 20 40 1\n"
                                "0 place_building 14 0 20 60 1\n"
                                "0 create_unit 5 0 20 44\n"
                                "0 drop 50 21 51\n"));
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    WorldObject* bucket = nullptr;
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node))
        if (o->IsKind50())
            bucket = o;
    ASSERT_NE(bucket, nullptr);
    const uint16_t handle = bucket->GetHandle();
    const uint32_t water0 = PlayerManager::GetPlayer(0)->GetWater();
    const std::vector<float> slots = PeasantSlots(0);
    Act(game, "order_gather", {0, 1}, slots, 0, 1);
    const Unit* u = UnitManager::GetUnit(static_cast<uint32_t>(slots[0]));
    float nearestToWell = 1.0e9f;
    uint32_t turn = 0;
    for (; turn < 600 && PlayerManager::GetPlayer(0)->GetWater() == water0; ++turn) {
        ASSERT_TRUE(game.RunTurn(&report));
        nearestToWell = std::min(nearestToWell, std::hypot(u->m_Position.x - 20.0f, u->m_Position.y - 60.0f));
    }
    // The bucket's water was delivered before the peasant ever reached the well.
    EXPECT_GT(PlayerManager::GetPlayer(0)->GetWater(), water0);
    EXPECT_GT(nearestToWell, 5.0f);
    EXPECT_TRUE(bucket->GetHandle() != handle || bucket->m_Removed);
}

}  // namespace
