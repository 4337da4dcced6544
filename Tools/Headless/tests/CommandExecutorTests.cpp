// The in-game command executors on a running skirmish: what each record does
// to the sender's units and buildings, the records that are refused (another
// player's objects, slots outside the pools, numbers out of range), the
// queueing of Shift, and the boulder pushed by one unit per record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/DamagePackage.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/ToolScriptCombatCommands.h"
#include "UnitsAndBuildings/VisualBuilding.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Data/DatLoader.h"
#include "Data/ToolScriptExecutor.h"
#include "Game/FeedbackRecorder.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/TurnClock.h"
#include "GameFlow/CommandExecutors.h"
#include "Interface/Console.h"
#include "FrontEnd/PresentationFeedback.h"
#include "Interface/MiniMap.h"
#include "Interface/SelectionManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Random.h"

namespace {

// A record assembled field by field.
struct Rec
{
    std::vector<uint8_t> bytes;
    explicit Rec(uint16_t id) { U16(id); }
    Rec& U16(uint32_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Rec& U32(uint32_t v) { return U16(v & 0xFFFFu).U16(v >> 16); }
    Rec& F32(float f)
    {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        return U32(bits);
    }
};

class CommandExecutorTest : public ::testing::Test
{
protected:
    void SetUp() override { StartOn(OT_GAME_DIR "/Levels/Test Crossing (4).kdk"); }
    void StartOn(const char* level)
    {
        // The markers and selections the commands make reach the interface.
        static PresentationFeedback sInterfaceDoor;
        HeadlessOptions o;
        o.levelPath = level;
        o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
        o.players = 2;
        // No computer player: slot 1's units only do what the records say
        // (slot 7's bit names no slot of the game).
        o.computerSlots = 1u << 7;
        // The records decide who fights.
        o.keepTruce = true;
        o.seed = 40;
        std::string error;
        o.feedback = &sInterfaceDoor;
        ASSERT_TRUE(m_Game.Start(o, {}, &error)) << error;
        HeadlessTurnReport report;
        ASSERT_TRUE(m_Game.RunTurn(&report));
        // The two players are enemies.
        PlayerManager::GetPlayer(0)->ClearAlly(1);
        PlayerManager::GetPlayer(1)->ClearAlly(0);
        CommandExecutors_ResetBadRecords();
    }
    void TearDown() override { m_Game.Stop(); }

    Unit* MakeUnit(int32_t kind, int32_t owner, float x, float y)
    {
        Unit* u = UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
        EXPECT_NE(u, nullptr);
        return u;
    }
    Building* MakeBuilding(int32_t kind, int32_t owner, float x, float y, int32_t complete)
    {
        Building* b = BuildingManager::CreateBuilding(kind, owner, -1, complete);
        EXPECT_NE(b, nullptr);
        if (b == nullptr)
            return nullptr;
        BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 0.0f), 0.0f);
        if (complete)
            b->SetHealthPct(100 << 16);
        return b;
    }
    // Executes one record as the sender's, as the turn-packet parser does.
    static int32_t Run(int32_t sender, const Rec& r)
    {
        const uint16_t word = static_cast<uint16_t>(r.bytes[0] | (r.bytes[1] << 8));
        const uint32_t id = word & 0x7FFFu;
        EXPECT_EQ(r.bytes.size(), NetCommandSize(id)) << id;
        const uint32_t queue = (id == 6 || id == 9 || id == 18) ? (word >> 15) : 0u;
        NetCommandExecutor e = NetCommandBuffer::GetExecutor(id);
        EXPECT_NE(e, nullptr) << id;
        const int32_t previous = gNetCommandBuffer.GetSender();
        gNetCommandBuffer.SetSender(sender);
        const int32_t result =
            e != nullptr ? e(gNetCommandBuffer, r.bytes.data(), static_cast<uint32_t>(r.bytes.size()), queue) : -1;
        gNetCommandBuffer.SetSender(previous);
        return result;
    }
    static void Select(int32_t sender, const std::vector<Unit*>& units)
    {
        PlayerSelections::ClearPlayerSelection(sender);
        for (Unit* u : units)
            PlayerSelections::AddToPlayerSelection(sender, u);
    }

    HeadlessGame m_Game;
};

TEST_F(CommandExecutorTest, RecordsNamingAnotherPlayersObjectsOrSlotsOutsideThePoolsAreIgnoredAndCounted)
{
    Unit* mine = MakeUnit(10, 0, 20.0f, 20.0f);
    Unit* theirs = MakeUnit(10, 1, 24.0f, 20.0f);
    Building* their = MakeBuilding(6, 1, 30.0f, 30.0f, 1);
    ASSERT_TRUE(mine && theirs && their);
    Select(0, {mine});
    const int32_t hitPoints = their->GetHitPoints();
    const int32_t theirOrders = theirs->GetOrderCount();
    const struct
    {
        const char* what;
        Rec record;
    } cases[] = {
        {"destroy another's building", Rec(NETCMD_DESTROY_BUILDING).U16(their->GetHandle()).U32(0)},
        {"toggle another's unit's ability", Rec(NETCMD_TOGGLE_ABILITY).U16(theirs->GetHandle())},
        {"cancel another's training", Rec(NETCMD_CANCEL_TRAINING).U16(0).U16(their->GetHandle())},
        {"eject from another's tower", Rec(NETCMD_EJECT_WATCHTOWER).U16(their->GetHandle())},
        {"another's designated switch", Rec(NETCMD_TOGGLE_DESIGNATED).U16(their->GetHandle())},
        {"cast with another's unit", Rec(NETCMD_CAST_ABILITY)
                                         .U16(theirs->GetHandle())
                                         .U32(3)
                                         .U16(0xFFFF)
                                         .U16(0xFFFF)
                                         .U16(0xFFFF)
                                         .F32(1.0f)
                                         .F32(1.0f)},
        {"unit slot 2000", Rec(NETCMD_SELECT_UNIT).U16(2000)},
        {"building slot 500", Rec(NETCMD_SELECT_BUILDING).U16(500)},
        {"target unit slot 3000", Rec(NETCMD_TARGET_UNIT).U16(0).F32(1.0f).F32(1.0f).U16(3000)},
        {"world object slot 4000", Rec(NETCMD_TARGET_WORLD_OBJECT).U16(0).U16(0).F32(1.0f).F32(1.0f).U16(4000)},
        {"a move to no number", Rec(NETCMD_MOVE).U16(0).F32(NAN).F32(5.0f)},
        {"an infinite guard point", Rec(NETCMD_GUARD_POSITION).U16(0).F32(5.0f).F32(INFINITY)},
        {"group 10", Rec(NETCMD_SET_GROUP).U16(10)},
        {"hero slot 6", Rec(NETCMD_START_HERO).U16(6).U16(0xFFFF)},
        {"crypt kind 3", Rec(NETCMD_SUMMON_CRYPT_UNIT).U16(3)},
        {"building kind 84",
         Rec(NETCMD_PLACE_BUILDING).U16(84).F32(1).F32(1).F32(2).F32(2).F32(0).F32(1).F32(0).F32(0).F32(0).U16(0)},
        {"technique 9999", Rec(NETCMD_START_TECHNIQUE).U16(9999).U16(0xFFFF)},
        {"guard category 2", Rec(NETCMD_GUARD_OBJECT).U16(0).U16(0).U16(2)},
        {"cast target type 4", Rec(NETCMD_CAST_ABILITY)
                                   .U16(mine->GetHandle())
                                   .U32(4)
                                   .U16(0xFFFF)
                                   .U16(0xFFFF)
                                   .U16(0xFFFF)
                                   .F32(1.0f)
                                   .F32(1.0f)},
    };
    uint32_t expected = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(Run(0, c.record), 1) << c.what;  // the sender stays in the game
        EXPECT_EQ(CommandExecutors_GetBadRecordCount(), ++expected) << c.what;
        EXPECT_NE(CommandExecutors_GetLastBadRecord().find("from player 0"), std::string::npos) << c.what;
    }
    EXPECT_EQ(their->GetHitPoints(), hitPoints);
    EXPECT_FALSE(their->IsDead());
    EXPECT_EQ(theirs->GetOrderCount(), theirOrders);
    EXPECT_NE(mine->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_NE(mine->GetCurrentOrderKind(), ORDER_GUARD);
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 1u);
    EXPECT_EQ(KeepManager::CountPresentHeroes(1), 0);
    EXPECT_EQ(CrypManager::CountLiveUnits(1), 0);
}

TEST_F(CommandExecutorTest, AMoveOrdersOnlyTheSendersOwnUnitsAndShiftQueuesIt)
{
    Unit* mine = MakeUnit(10, 0, 20.0f, 20.0f);
    Unit* theirs = MakeUnit(10, 1, 22.0f, 20.0f);
    ASSERT_TRUE(mine && theirs);
    ASSERT_EQ(Run(0, Rec(NETCMD_SELECT_UNIT).U16(mine->GetHandle())), 1);
    ASSERT_EQ(Run(0, Rec(NETCMD_SELECT_UNIT).U16(theirs->GetHandle())), 1);
    ASSERT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 2u);
    const int32_t theirKind = theirs->GetCurrentOrderKind(), theirCount = theirs->GetOrderCount();

    ASSERT_EQ(Run(0, Rec(NETCMD_MOVE).U16(0).F32(30.0f).F32(20.0f)), 1);
    // The two selected stand close: they walk as a group, from the next turn.
    HeadlessTurnReport report;
    ASSERT_TRUE(m_Game.RunTurn(&report));
    ASSERT_EQ(mine->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_FLOAT_EQ(mine->GetCurrentOrder()->GetFloat(20), 30.0f);
    EXPECT_EQ(theirs->GetCurrentOrderKind(), theirKind);
    EXPECT_EQ(theirs->GetOrderCount(), theirCount);
    EXPECT_EQ(CommandExecutors_GetBadRecordCount(), 0u);  // another's unit in the selection is no fault

    // Shift: the second move waits behind the first.
    const int32_t count = mine->GetOrderCount();
    ASSERT_EQ(Run(0, Rec(NETCMD_MOVE).U16(NETKEY_LSHIFT).F32(30.0f).F32(30.0f)), 1);
    EXPECT_EQ(mine->GetOrderCount(), count + 1);
    EXPECT_FLOAT_EQ(mine->GetCurrentOrder()->GetFloat(24), 20.0f);
    EXPECT_EQ(theirs->GetOrderCount(), theirCount);

    // A guard ignores Shift and replaces the orders.
    ASSERT_EQ(Run(0, Rec(NETCMD_GUARD_OBJECT).U16(NETKEY_RSHIFT).U16(mine->GetHandle()).U16(0)), 1);
    EXPECT_EQ(mine->GetCurrentOrderKind(), ORDER_GUARD);
    EXPECT_EQ(mine->GetCurrentOrder()->m_Priority, 3);
    EXPECT_EQ(theirs->GetCurrentOrderKind(), theirKind);
}

TEST_F(CommandExecutorTest, RecordsWrittenByTheBuildersRunThroughTheLockstepAsTheSendersOwn)
{
    Unit* mine = MakeUnit(10, 0, 20.0f, 20.0f);
    Unit* theirs = MakeUnit(10, 1, 22.0f, 20.0f);
    ASSERT_TRUE(mine && theirs);
    const Z_Vector theirStart = theirs->m_Position;
    gNetCommandBuffer.SendSelectUnit(mine->GetHandle());
    gNetCommandBuffer.SendSelectUnit(theirs->GetHandle());
    gNetCommandBuffer.SendMove(NETKEY_LCTRL, 34.0f, 20.0f);
    HeadlessTurnReport report;
    uint32_t turns = 0;
    while (mine->GetCurrentOrderKind() != ORDER_MOVE && turns < 20) {
        ASSERT_TRUE(m_Game.RunTurn(&report));
        ++turns;
    }
    ASSERT_EQ(mine->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_GT(turns, 1u);  // a net turn of latency
    EXPECT_FLOAT_EQ(mine->GetCurrentOrder()->GetFloat(20), 34.0f);
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 2u);
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    EXPECT_NE(theirs->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_FLOAT_EQ(theirs->m_Position.x, theirStart.x);
    EXPECT_GT(mine->m_Position.x, 20.5f);
}

TEST_F(CommandExecutorTest, ABoulderRecordGivesThePushToTheFirstEligibleUnitOnly)
{
    WorldObject* boulder =
        ObjectManager::CreateObject(WORLD_KIND_BOULDER, -1, Z_Matrix(Z_Vector(30.0f, 16.0f, 0.0f), Z_Quaternion()), -1);
    ASSERT_NE(boulder, nullptr);
    std::vector<Unit*> units;
    for (int32_t i = 0; i < 5; ++i)
        units.push_back(MakeUnit(10, 0, 20.0f + 2.0f * static_cast<float>(i), 20.0f));
    Select(0, units);
    const Rec push = Rec(NETCMD_TARGET_WORLD_OBJECT).U16(0).U16(0).F32(30.0f).F32(16.0f).U16(boulder->GetHandle());
    ASSERT_EQ(Run(0, push), 1);
    EXPECT_EQ(units[0]->GetCurrentOrderKind(), ORDER_PUSH_BOULDER);
    EXPECT_EQ(units[0]->GetCurrentOrder()->GetInt(20), boulder->GetHandle());
    for (size_t i = 1; i < units.size(); ++i)
        EXPECT_EQ(units[i]->GetCurrentOrderKind(), ORDER_MOVE) << i;
}

TEST_F(CommandExecutorTest, OwnBuildingSelectedTakesTheRallyPointInsteadOfTheUnitsMove)
{
    Unit* mine = MakeUnit(10, 0, 20.0f, 20.0f);
    Building* hut = MakeBuilding(6, 0, 30.0f, 30.0f, 1);
    ASSERT_TRUE(mine && hut);
    Select(0, {mine});
    ASSERT_EQ(Run(0, Rec(NETCMD_SELECT_BUILDING).U16(hut->GetHandle())), 1);
    ASSERT_EQ(PlayerSelections::GetPlayerBuilding(0), hut);
    ASSERT_EQ(Run(0, Rec(NETCMD_MOVE).U16(0).F32(40.0f).F32(12.0f)), 1);
    EXPECT_TRUE(hut->HasRallyPoint());
    float x = 0.0f, y = 0.0f;
    hut->GetRallyPoint(&x, &y);
    EXPECT_FLOAT_EQ(x, 40.0f);
    EXPECT_FLOAT_EQ(y, 12.0f);
    EXPECT_NE(mine->GetCurrentOrderKind(), ORDER_MOVE);
    // Deselected, the move reaches the unit.
    ASSERT_EQ(Run(0, Rec(NETCMD_DESELECT_BUILDING)), 1);
    ASSERT_EQ(Run(0, Rec(NETCMD_MOVE).U16(0).F32(40.0f).F32(12.0f)), 1);
    EXPECT_EQ(mine->GetCurrentOrderKind(), ORDER_MOVE);
}

TEST_F(CommandExecutorTest, TheLocalPlayersSelectedOrTargetedBuildingBlinks)
{
    // Blinking is drawing: the visual buildings run as in a windowed game.
    ASSERT_EQ(VisualBuildingManager::Init(), 1);
    Building* hut = MakeBuilding(6, 0, 30.0f, 30.0f, 1);
    Building* theirs = MakeBuilding(6, 1, 60.0f, 30.0f, 1);
    ASSERT_TRUE(hut && theirs && hut->m_pVisual && theirs->m_pVisual);
    ASSERT_EQ(PlayerManager::GetLocalPlayer(), 0);
    ASSERT_EQ(Run(1, Rec(NETCMD_SELECT_BUILDING).U16(theirs->GetHandle())), 1);
    EXPECT_FALSE(theirs->m_pVisual->IsHighlighted());
    EXPECT_FALSE(hut->m_pVisual->IsHighlighted());
    ASSERT_EQ(Run(0, Rec(NETCMD_SELECT_BUILDING).U16(hut->GetHandle())), 1);
    EXPECT_TRUE(hut->m_pVisual->IsHighlighted());
    EXPECT_EQ(VisualBuildingManager::GetHighlightCount(), 1u);
    // The own building a selected building's gather point is set on (at its
    // door) blinks as the order's target; another player's such order
    // leaves this machine's buildings alone.
    Building* hall = MakeBuilding(2, 0, 30.0f, 50.0f, 1);
    Building* theirHall = MakeBuilding(2, 1, 60.0f, 50.0f, 1);
    ASSERT_TRUE(hall && theirHall && hall->m_pVisual && theirHall->m_pVisual);
    float hx = 0.0f, hy = 0.0f;
    ASSERT_TRUE(hall->GetHardpointXY(15, &hx, &hy));
    ASSERT_EQ(Run(1, Rec(NETCMD_TARGET_BUILDING).U16(0).U16(0).F32(60.0f).F32(50.0f).U16(theirHall->GetHandle())), 1);
    EXPECT_FALSE(theirHall->m_pVisual->IsHighlighted());
    EXPECT_FALSE(hall->m_pVisual->IsHighlighted());
    ASSERT_EQ(Run(0, Rec(NETCMD_TARGET_BUILDING).U16(0).U16(0).F32(30.0f).F32(50.0f).U16(hall->GetHandle())), 1);
    EXPECT_TRUE(hall->m_pVisual->IsHighlighted());
    float rx = 0.0f, ry = 0.0f;
    hut->GetRallyPoint(&rx, &ry);
    EXPECT_FLOAT_EQ(rx, hx);
    EXPECT_FLOAT_EQ(ry, hy);
    VisualBuildingManager::Shutdown();
}

// This machine's building blinks when units are sent to work there (a site
// to build, a hall to train at), an ally's helpers included; one they only
// walk to does not.
TEST_F(CommandExecutorTest, AnOwnBuildingBlinksWhenUnitsAreSentToWorkThereNotWhenTheyOnlyWalkToIt)
{
    ASSERT_EQ(VisualBuildingManager::Init(), 1);
    Unit* peasant = MakeUnit(5, 0, 20.0f, 20.0f);
    Unit* soldier = MakeUnit(7, 0, 22.0f, 20.0f);
    Unit* theirPeasant = MakeUnit(5, 1, 90.0f, 20.0f);
    Building* site = MakeBuilding(2, 0, 30.0f, 40.0f, 0);
    Building* hall = MakeBuilding(2, 0, 60.0f, 40.0f, 1);
    Building* housing = MakeBuilding(12, 0, 30.0f, 70.0f, 1);  // nothing to do there
    ASSERT_TRUE(peasant && soldier && theirPeasant && site && hall && housing);
    // Allies, so that the other player's peasant may help.
    PlayerManager::GetPlayer(1)->SetAlly(0);
    PlayerManager::GetPlayer(0)->SetAlly(1);
    const struct
    {
        int32_t sender;
        Unit* unit;
        Building* building;
        int32_t order;  // the order the unit gets
        bool blinks;
    } cases[] = {
        {0, peasant, site, ORDER_BUILD, true},      {0, soldier, hall, ORDER_TRAIN_AT_BUILDING, true},
        {0, peasant, housing, ORDER_MOVE, false},   {0, soldier, housing, ORDER_MOVE, false},
        {1, theirPeasant, site, ORDER_BUILD, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.unit->GetKindId()) + " of player " + std::to_string(c.sender) +
                     " to building kind " + std::to_string(c.building->GetKind()));
        VisualBuildingManager::Unhighlight(c.building->m_pVisual);
        PlayerSelections::ClearPlayerBuilding(c.sender);
        Select(c.sender, {c.unit});
        ASSERT_EQ(Run(c.sender, Rec(NETCMD_TARGET_BUILDING)
                                    .U16(0)
                                    .U16(0)
                                    .F32(c.building->m_Position.x)
                                    .F32(c.building->m_Position.y)
                                    .U16(c.building->GetHandle())),
                  1);
        EXPECT_EQ(c.unit->GetCurrentOrderKind(), c.order);
        EXPECT_EQ(c.building->m_pVisual->IsHighlighted() != 0, c.blinks);
    }
    PlayerManager::GetPlayer(1)->ClearAlly(0);
    PlayerManager::GetPlayer(0)->ClearAlly(1);
    VisualBuildingManager::Shutdown();
}

TEST_F(CommandExecutorTest, AUnitSentToItsTrainingBuildingTrainsOnlyWhileTheKindMayTrain)
{
    // Building kind 2 turns a peasant (kind 5) into kind 7.
    Building* school = MakeBuilding(2, 0, 30.0f, 30.0f, 1);
    Unit* peasant = MakeUnit(5, 0, 20.0f, 20.0f);
    ASSERT_TRUE(school && peasant);
    ASSERT_NE(school->GetTrainingResult(5), -1);
    const Rec target = Rec(NETCMD_TARGET_BUILDING).U16(0).U16(0).F32(30.0f).F32(30.0f).U16(school->GetHandle());
    Select(0, {peasant});
    BuildingManager::SetKindCanTrain(2, 0);
    ASSERT_EQ(Run(0, target), 1);
    EXPECT_NE(peasant->GetCurrentOrderKind(), ORDER_TRAIN_AT_BUILDING);
    BuildingManager::SetKindCanTrain(2, 1);
    ASSERT_EQ(Run(0, target), 1);
    EXPECT_EQ(peasant->GetCurrentOrderKind(), ORDER_TRAIN_AT_BUILDING);
}

TEST_F(CommandExecutorTest, DestroyWithTheCancelFlagRefundsOnlyABuildingUnderConstruction)
{
    // A peasant places a storehouse (extra housing, kind 12, priced in rice and
    // water): the site is paid for as the placement charges it.
    Unit* peasant = MakeUnit(5, 0, 22.0f, 20.0f);
    ASSERT_NE(peasant, nullptr);
    Player* p = PlayerManager::GetPlayer(0);
    ASSERT_NE(PlayerManager::GetBuildChecks(), 0);
    p->m_RiceLimit = std::max(p->m_RiceLimit, 1000u);
    p->m_WaterLimit = std::max(p->m_WaterLimit, 1000u);
    p->m_Rice = 500;
    p->m_Water = 500;
    const uint32_t sites = BuildingManager::CountKindUnderConstruction(0, 12);
    // The peasant's placement order makes the site and charges its price.
    const float z = gLevel.GetTerrain()->GetHeight(30.0f, 30.0f);
    const float h = BUILDING_DEFAULT_HALF_EXTENT;
    ASSERT_EQ(
        peasant->PushOrder(MakePlaceBuildingOrder(12, 30.0f - h, 30.0f - h, 30.0f + h, 30.0f + h, z, Z_Quaternion()), 1),
        1);
    HeadlessTurnReport report;
    for (int32_t turn = 0; turn < 400 && BuildingManager::CountKindUnderConstruction(0, 12) == sites; ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    Building* site = nullptr;
    for (uint32_t i = 0; i < BuildingManager::GetPlayerBuildingCount(0); ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(0, i);
        if (b != nullptr && b->GetKind() == 12 && b->IsUnderConstruction())
            site = b;
    }
    ASSERT_NE(site, nullptr);
    peasant->ClearOrders();
    const uint32_t paidRice = 500 - p->m_Rice, paidWater = 500 - p->m_Water;
    // The storehouse's price is rice and water both, and not what the row's next
    // columns hold.
    ASSERT_GT(paidRice, 0u);
    ASSERT_GT(paidWater, 0u);
    ASSERT_NE(static_cast<int32_t>(paidRice), site->GetRow()->c27);

    Building* done = MakeBuilding(12, 0, 16.0f, 34.0f, 1);
    ASSERT_NE(done, nullptr);
    // A finished building is not refunded nor destroyed by the cancel.
    const uint32_t rice = p->m_Rice, water = p->m_Water;
    ASSERT_EQ(Run(0, Rec(NETCMD_DESTROY_BUILDING).U16(done->GetHandle()).U32(1)), 1);
    EXPECT_FALSE(done->IsDead());
    EXPECT_EQ(p->m_Rice, rice);
    // The cancelled site gives back exactly what it cost.
    ASSERT_EQ(Run(0, Rec(NETCMD_DESTROY_BUILDING).U16(site->GetHandle()).U32(1)), 1);
    EXPECT_TRUE(site->IsDead());
    EXPECT_EQ(p->m_Rice, rice + paidRice);
    EXPECT_EQ(p->m_Water, water + paidWater);
    // Without the flag a finished building is destroyed and nothing comes back.
    ASSERT_EQ(Run(0, Rec(NETCMD_DESTROY_BUILDING).U16(done->GetHandle()).U32(0)), 1);
    EXPECT_TRUE(done->IsDead());
    EXPECT_EQ(p->m_Rice, rice + paidRice);
}

TEST_F(CommandExecutorTest, EachCommandIdChangesTheGameAsItSays)
{
    Unit* soldier = MakeUnit(10, 0, 20.0f, 20.0f);
    Unit* peasant = MakeUnit(5, 0, 22.0f, 20.0f);
    Unit* enemy = MakeUnit(10, 1, 26.0f, 20.0f);
    Building* site = MakeBuilding(6, 0, 30.0f, 30.0f, 0);
    ASSERT_TRUE(soldier && peasant && enemy && site);
    const uint16_t s = soldier->GetHandle(), e = enemy->GetHandle();

    // Selections and groups.
    ASSERT_EQ(Run(0, Rec(NETCMD_SELECT_UNIT).U16(s)), 1);
    ASSERT_EQ(Run(0, Rec(NETCMD_SELECT_UNIT).U16(peasant->GetHandle())), 1);
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 2u);
    ASSERT_EQ(Run(0, Rec(NETCMD_SET_GROUP).U16(3)), 1);
    EXPECT_EQ(soldier->m_GroupLabel2, 3);  // the replicated side's label
    ASSERT_EQ(Run(0, Rec(NETCMD_DESELECT_UNIT).U16(peasant->GetHandle())), 1);
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 1u);
    ASSERT_EQ(Run(0, Rec(NETCMD_DESELECT_ALL_UNITS)), 1);
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 0u);
    ASSERT_EQ(Run(0, Rec(NETCMD_SELECT_GROUP).U16(3)), 1);
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 2u);

    // Orders to the selection.
    ASSERT_EQ(Run(0, Rec(NETCMD_HOLD)), 1);
    EXPECT_EQ(soldier->GetCurrentOrderKind(), ORDER_HOLD);
    EXPECT_EQ(soldier->GetCurrentOrder()->m_Priority, 2);
    ASSERT_EQ(Run(0, Rec(NETCMD_STOP)), 1);
    EXPECT_NE(soldier->GetCurrentOrderKind(), ORDER_HOLD);
    ASSERT_EQ(Run(0, Rec(NETCMD_TARGET_UNIT).U16(0).F32(26.0f).F32(20.0f).U16(e)), 1);
    EXPECT_TRUE(soldier->IsDoingOrder(ORDER_ATTACK));
    ASSERT_EQ(Run(0, Rec(NETCMD_GUARD_OBJECT).U16(0).U16(s).U16(0)), 1);
    EXPECT_EQ(peasant->GetCurrentOrderKind(), ORDER_GUARD);
    EXPECT_EQ(peasant->GetCurrentOrder()->GetInt(32), s);
    ASSERT_EQ(Run(0, Rec(NETCMD_STOP_AND_SCAN)), 1);
    EXPECT_NE(peasant->GetCurrentOrderKind(), ORDER_GUARD);
    // A unit without a second weapon walks to the attacked point.
    ASSERT_EQ(soldier->GetWeaponId(1), -1);
    ASSERT_EQ(Run(0, Rec(NETCMD_ATTACK_POSITION).U16(0).F32(24.0f).F32(24.0f)), 1);
    ASSERT_EQ(soldier->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_FLOAT_EQ(soldier->GetCurrentOrder()->GetFloat(20), 24.0f);

    // A peasant builds the site it is sent to, and repairs by the record.
    ASSERT_EQ(Run(0, Rec(NETCMD_TARGET_BUILDING).U16(0).U16(0).F32(30.0f).F32(30.0f).U16(site->GetHandle())), 1);
    EXPECT_EQ(peasant->GetCurrentOrderKind(), ORDER_BUILD);
    ASSERT_EQ(Run(0, Rec(NETCMD_REPAIR | NETCMD_QUEUE_FLAG).U16(0).U16(site->GetHandle())), 1);
    EXPECT_EQ(peasant->GetCurrentOrderKind(), ORDER_BUILD);  // queued behind
    EXPECT_GE(peasant->FindOrder(ORDER_REPAIR, 1), 0);
    // A repair naming no building refuses the record (the sender is dropped).
    EXPECT_EQ(Run(0, Rec(NETCMD_REPAIR).U16(0).U16(0x0123)), 0);

    // Only peasants get the placement.
    ASSERT_EQ(Run(0, Rec(NETCMD_PLACE_BUILDING)
                         .U16(6)
                         .F32(40)
                         .F32(40)
                         .F32(44)
                         .F32(44)
                         .F32(0)
                         .F32(1)
                         .F32(0)
                         .F32(0)
                         .F32(0)
                         .U16(0)),
              1);
    EXPECT_EQ(peasant->GetCurrentOrderKind(), ORDER_PLACE_BUILDING);
    EXPECT_EQ(peasant->GetCurrentOrder()->GetInt(20), 6);
    EXPECT_FLOAT_EQ(peasant->GetCurrentOrder()->GetFloat(40), 40.0f);
    EXPECT_NE(soldier->GetCurrentOrderKind(), ORDER_PLACE_BUILDING);

    // The keep, the crypt and the markers reach their managers: without a
    // keep or a crypt the records are sound but make nothing; with them, a
    // keep unit and a crypt unit come.
    Player* p0 = PlayerManager::GetPlayer(0);
    p0->m_RiceLimit = std::max(p0->m_RiceLimit, 5000u);
    p0->m_WaterLimit = std::max(p0->m_WaterLimit, 5000u);
    p0->m_Rice = p0->m_Water = 4000;
    p0->AddToYangPoints(20);
    p0->AddToYinPoints(20);
    ASSERT_EQ(Run(0, Rec(NETCMD_KEEP_UNIT).U16(0)), 1);
    EXPECT_EQ(KeepManager::GetKeepUnitCount(0), 0);
    ASSERT_EQ(Run(0, Rec(NETCMD_SUMMON_CRYPT_UNIT).U16(2)), 1);
    EXPECT_EQ(CrypManager::CountLiveUnits(0), 0);
    Building* keep = MakeBuilding(5, 0, 50.0f, 20.0f, 1);
    ASSERT_NE(keep, nullptr);
    ASSERT_EQ(KeepManager::GetKeep(0), keep);
    ASSERT_EQ(Run(0, Rec(NETCMD_KEEP_UNIT).U16(0)), 1);
    EXPECT_EQ(KeepManager::GetKeepUnitCount(0), 1);
    p0->SetClan(2);
    Building* crypt = MakeBuilding(43, 0, 50.0f, 44.0f, 1);
    ASSERT_NE(crypt, nullptr);
    ASSERT_EQ(CrypManager::GetCryp(0), crypt);
    ASSERT_EQ(Run(0, Rec(NETCMD_SUMMON_CRYPT_UNIT).U16(1)), 1);
    EXPECT_EQ(CrypManager::CountLiveUnits(0), 1);
    p0->SetClan(0);
    // A marker shows on this machine's minimap (as its newest event point)
    // only from an ally.
    ASSERT_TRUE(MiniMap::Build(Z_String("Executors"), 128, gLevel.GetTerrain()));
    Console::ResetMinimapArea();
    ASSERT_EQ(Run(0, Rec(NETCMD_LOOK_HERE).F32(0.25f).F32(0.5f)), 1);
    float mx = 0, my = 0;
    ASSERT_TRUE(MiniMap::MapToWorld(0.25f, 0.5f, &mx, &my));
    ASSERT_EQ(Console::GetJumpPointCount(), 1u);
    EXPECT_EQ(Console::GetJumpPoint(0).x, mx);
    EXPECT_EQ(Console::GetJumpPoint(0).y, my);
    ASSERT_EQ(Run(1, Rec(NETCMD_FIGHT_HERE).F32(0.25f).F32(0.5f)), 1);
    EXPECT_EQ(Console::GetJumpPointCount(), 1u);  // not an ally of the local player
    MiniMap::Reset();
    Console::ResetMinimapArea();

    EXPECT_EQ(CommandExecutors_GetBadRecordCount(), 0u);
    EXPECT_EQ(enemy->GetCurrentOrderKind() == ORDER_ATTACK, false);
}

TEST_F(CommandExecutorTest, TheOtherCommandIdsChangeTheGameAsTheySay)
{
    Unit* soldier = MakeUnit(10, 0, 20.0f, 20.0f);
    Unit* peasant = MakeUnit(5, 0, 22.0f, 20.0f);
    Building* hall = MakeBuilding(2, 0, 34.0f, 20.0f, 1);
    ASSERT_TRUE(soldier && peasant && hall);
    Player* p = PlayerManager::GetPlayer(0);
    p->m_RiceLimit = std::max(p->m_RiceLimit, 5000u);
    p->m_WaterLimit = std::max(p->m_WaterLimit, 5000u);
    p->m_Rice = p->m_Water = 4000;

    // 10: a unit the building trains goes in to train; another walks there.
    ASSERT_NE(hall->GetTrainingResult(5), -1);
    ASSERT_EQ(hall->GetTrainingResult(10), -1);
    Select(0, {soldier, peasant});
    ASSERT_EQ(Run(0, Rec(NETCMD_ENTER_BUILDING).U16(0).F32(30.0f).F32(26.0f).U16(hall->GetHandle()).U32(0)), 1);
    EXPECT_EQ(peasant->GetCurrentOrderKind(), ORDER_TRAIN_AT_BUILDING);
    ASSERT_EQ(soldier->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_FLOAT_EQ(soldier->GetCurrentOrder()->GetFloat(20), 30.0f);

    // 19: the trainee inside comes out again as it went in, and what it
    // paid comes back.
    Unit* trainee = MakeUnit(3, 0, 34.0f, 16.0f);
    ASSERT_NE(trainee, nullptr);
    const uint32_t rice = p->m_Rice, water = p->m_Water;
    ASSERT_EQ(hall->AcceptTrainee(trainee), 1);
    UnitManager::DestroyUnit(trainee);
    const uint32_t walkers = UnitManager::CountUnitsOfKind(0, 3);
    ASSERT_EQ(Run(0, Rec(NETCMD_CANCEL_TRAINING).U16(0).U16(hall->GetHandle())), 1);
    EXPECT_EQ(hall->HasOccupant(), 0);
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 3), walkers + 1);
    EXPECT_EQ(p->m_Rice, rice);
    EXPECT_EQ(p->m_Water, water);

    // 29: a point bought at the world's price in rice; not without the rice.
    const auto* world = static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
    ASSERT_NE(world, nullptr);
    const uint32_t price = static_cast<uint32_t>(world->c16);
    const uint32_t points = p->GetYin() + p->GetYang(), before = p->m_Rice;
    ASSERT_EQ(Run(0, Rec(NETCMD_BUY_POINT)), 1);
    EXPECT_EQ(p->GetYin() + p->GetYang(), points + 1);
    EXPECT_EQ(p->m_Rice, before - price);
    if (price > 0) {
        p->m_Rice = price - 1;
        ASSERT_EQ(Run(0, Rec(NETCMD_BUY_POINT)), 1);
        EXPECT_EQ(p->GetYin() + p->GetYang(), points + 1);
        p->m_Rice = before;
    }

    // 41 and 42 (7 alike): the selection attacks the world object or the
    // static object; rice is never attacked.
    WorldObject* pile =
        ObjectManager::CreateObject(WORLD_KIND_RICE, -1, Z_Matrix(Z_Vector(26.0f, 26.0f, 0.0f), Z_Quaternion()), -1);
    WorldObject* target =
        ObjectManager::CreateObject(WORLD_KIND_TIMED_A, -1, Z_Matrix(Z_Vector(26.0f, 28.0f, 0.0f), Z_Quaternion()), -1);
    ASSERT_TRUE(pile && target);
    Select(0, {soldier});
    ASSERT_EQ(Run(0, Rec(NETCMD_ATTACK_WORLD_OBJECT).U16(0).F32(26.0f).F32(26.0f).U16(pile->GetHandle())), 1);
    EXPECT_FALSE(soldier->IsDoingOrder(ORDER_ATTACK));
    ASSERT_EQ(Run(0, Rec(NETCMD_ATTACK_WORLD_OBJECT).U16(0).F32(26.0f).F32(28.0f).U16(target->GetHandle())), 1);
    ASSERT_TRUE(soldier->IsDoingOrder(ORDER_ATTACK));
    EXPECT_EQ(soldier->GetOrderAt(soldier->FindOrder(ORDER_ATTACK, 1))->GetInt(ATTACK_HANDLE), target->GetHandle());
    StaticObject* rock = StaticObjectManager::GetObject(0);
    ASSERT_NE(rock, nullptr);
    for (const uint16_t id : {NETCMD_ATTACK_STATIC_OBJECT, NETCMD_TARGET_STATIC_OBJECT}) {
        SCOPED_TRACE(id);
        soldier->ClearOrders();
        ASSERT_EQ(Run(0, Rec(id).U16(0).F32(0.0f).F32(0.0f).U16(rock->GetHandle())), 1);
        ASSERT_TRUE(soldier->IsDoingOrder(ORDER_ATTACK));
        EXPECT_EQ(soldier->GetOrderAt(soldier->FindOrder(ORDER_ATTACK, 1))->GetInt(ATTACK_HANDLE), rock->GetHandle());
    }
    EXPECT_EQ(CommandExecutors_GetBadRecordCount(), 0u);
}

TEST_F(CommandExecutorTest, TheLastCommandIdsChangeTheGameAsTheySay)
{
    Unit* soldier = MakeUnit(10, 0, 20.0f, 20.0f);
    Unit* peasant = MakeUnit(5, 0, 22.0f, 20.0f);
    Unit* healer = MakeUnit(13, 0, 20.0f, 24.0f);
    Unit* hurt = MakeUnit(10, 0, 24.0f, 26.0f);
    ASSERT_TRUE(soldier && peasant && healer && hurt);
    Player* p = PlayerManager::GetPlayer(0);
    p->m_RiceLimit = std::max(p->m_RiceLimit, 5000u);
    p->m_WaterLimit = std::max(p->m_WaterLimit, 5000u);
    p->m_Rice = p->m_Water = 4000;

    // 8: peasants water the paddy, only while the game waters rice.
    WorldObject* paddy = nullptr;
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* w = ObjectManager::GetFirst(&node); w != nullptr && paddy == nullptr;
         w = ObjectManager::GetNext(&node))
        if (w->IsRicePaddy())
            paddy = w;
    ASSERT_NE(paddy, nullptr);
    const Rec water = Rec(NETCMD_WATER_RICE).U16(0).F32(0.0f).F32(0.0f).U16(paddy->GetHandle()).U32(0);
    const uint16_t watering = gGameSetup.m_RiceWatering;
    Select(0, {soldier, peasant});
    gGameSetup.m_RiceWatering = 0;
    ASSERT_EQ(Run(0, water), 1);
    EXPECT_FALSE(peasant->IsDoingOrder(ORDER_WATER_RICE));
    gGameSetup.m_RiceWatering = 1;
    ASSERT_EQ(Run(0, water), 1);
    ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_WATER_RICE);
    EXPECT_EQ(peasant->GetCurrentOrder()->GetInt(20), paddy->GetHandle());
    EXPECT_FALSE(soldier->IsDoingOrder(ORDER_WATER_RICE));
    gGameSetup.m_RiceWatering = watering;

    // 40: a unit other than a peasant walks to the clicked point of the
    // water.
    uint32_t body = 0;
    ASSERT_TRUE(gLevel.GetTerrain()->GetWaterBodyAt(64.0f, 64.0f, &body));
    Select(0, {soldier});
    ASSERT_EQ(Run(0, Rec(NETCMD_GATHER_WATER_AT).U16(0).F32(64.0f).F32(64.0f).U16(body)), 1);
    ASSERT_EQ(soldier->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_FLOAT_EQ(soldier->GetCurrentOrder()->GetFloat(20), 64.0f);

    // 15: a unit with the ability casts it on the target; one without walks
    // to the target.
    ASSERT_EQ(healer->HasCommand(4), 1);
    ASSERT_EQ(soldier->HasCommand(4), 0);
    Select(0, {healer, soldier});
    ASSERT_EQ(Run(0, Rec(NETCMD_USE_ABILITY_ON).U16(0).U16(4).U16(hurt->GetHandle()).U16(0).F32(24.0f).F32(26.0f)),
              1);
    ASSERT_EQ(healer->GetCurrentOrderKind(), ORDER_CAST_SPELL);
    EXPECT_EQ(healer->GetCurrentOrder()->GetInt(20), 4);
    EXPECT_EQ(healer->GetCurrentOrder()->GetInt(24), hurt->GetHandle());
    EXPECT_EQ(healer->GetCurrentOrder()->GetInt(28), 0);
    ASSERT_EQ(soldier->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_FLOAT_EQ(soldier->GetCurrentOrder()->GetFloat(20), 24.0f);

    // 9: a rider gets off with the priority of its current order; a unit on
    // foot is not touched.
    Unit* horse = MakeUnit(KIND_WARHORSE, 0, 30.0f, 40.0f);
    Unit* rider = MakeUnit(8, 0, 30.0f, 40.0f);
    ASSERT_TRUE(horse && rider);
    rider->MountAtOnce(horse->GetHandle());
    ASSERT_EQ(rider->m_pMount, horse);
    const int32_t priority = rider->GetOrderPriority();
    Select(0, {rider, soldier});
    ASSERT_EQ(Run(0, Rec(NETCMD_DISMOUNT)), 1);
    ASSERT_EQ(rider->GetCurrentOrderKind(), ORDER_DISMOUNT);
    EXPECT_EQ(rider->GetCurrentOrder()->m_Priority, priority);
    EXPECT_NE(soldier->GetCurrentOrderKind(), ORDER_DISMOUNT);

    // 17: the gear button of a unit whose gear is ready switches it on.
    Unit* geared = MakeUnit(10, 0, 18.0f, 30.0f);
    ASSERT_NE(geared, nullptr);
    geared->SetBattleGear(1);
    ASSERT_EQ(geared->IsAbilityReady(), 1);
    ASSERT_EQ(Run(0, Rec(NETCMD_TOGGLE_ABILITY).U16(geared->GetHandle())), 1);
    EXPECT_EQ(geared->GetCurrentOrderKind(), ORDER_USE_ABILITY);

    // 16 and 20: research starts at the hall and is paid for; the cancel
    // gives the points back.
    Building* hall = MakeBuilding(2, 0, 34.0f, 20.0f, 1);
    ASSERT_NE(hall, nullptr);
    p->AddToYangPoints(20);
    p->AddToYinPoints(20);
    const uint32_t yang = p->GetYang(), yin = p->GetYin();
    ASSERT_EQ(Run(0, Rec(NETCMD_START_TECHNIQUE).U16(0).U16(hall->GetHandle())), 1);
    EXPECT_EQ(hall->IsResearching(), 1);
    EXPECT_TRUE(p->IsTechniqueResearching(0));
    EXPECT_LT(p->GetYang() + p->GetYin(), yang + yin);
    ASSERT_EQ(Run(0, Rec(NETCMD_CANCEL_TECHNIQUE).U16(0).U16(hall->GetHandle())), 1);
    EXPECT_EQ(hall->IsResearching(), 0);
    EXPECT_FALSE(p->IsTechniqueResearching(0));
    EXPECT_EQ(p->GetYang(), yang);
    EXPECT_EQ(p->GetYin(), yin);

    // 26: the keep calls the hero of the slot, once.
    Building* keep = MakeBuilding(5, 0, 50.0f, 20.0f, 1);
    ASSERT_NE(keep, nullptr);
    const int32_t hero = KeepManager::GetHeroSlotType(0, 0);
    ASSERT_GE(hero, 0);
    ASSERT_EQ(UnitManager::CountUnitsOfKind(0, hero), 0u);
    ASSERT_EQ(Run(0, Rec(NETCMD_START_HERO).U16(0).U16(keep->GetHandle())), 1);
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, hero), 1u);
    EXPECT_EQ(KeepManager::IsHeroPresent(0, 0), 1);
    ASSERT_EQ(Run(0, Rec(NETCMD_START_HERO).U16(0).U16(keep->GetHandle())), 1);
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, hero), 1u);

    // 32: a finished tower of clan 0 spends its power on its special; a
    // site does nothing.
    Building* tower = MakeBuilding(13, 0, 16.0f, 44.0f, 1);
    Building* towerSite = MakeBuilding(13, 0, 30.0f, 50.0f, 0);
    ASSERT_TRUE(tower && towerSite);
    tower->SetTowerPower(1 << 16);
    towerSite->SetTowerPower(1 << 16);
    ASSERT_EQ(tower->CanAffordSpecial(), 1);
    ASSERT_EQ(Run(0, Rec(NETCMD_TOWER_POWER).U16(tower->GetHandle())), 1);
    EXPECT_LT(tower->GetTowerPower(), 1 << 16);
    ASSERT_EQ(Run(0, Rec(NETCMD_TOWER_POWER).U16(towerSite->GetHandle())), 1);
    EXPECT_EQ(towerSite->GetTowerPower(), 1 << 16);
    EXPECT_EQ(CommandExecutors_GetBadRecordCount(), 0u);
}

// On the level of the first drill, whose pond has its water point on the
// shore (the crossing's lie out in its pond, where no one walks).
class CommandExecutorPondTest : public CommandExecutorTest
{
protected:
    void SetUp() override { StartOn(OT_GAME_DIR "/Levels/Drill 1.kdk"); }
};

// 40 for a peasant: he is sent to the pond's water point he can walk to and
// fills his bucket there; a soldier sent along walks to the point
// clicked.
TEST_F(CommandExecutorPondTest, APeasantSentToTheWaterFetchesItFromItsWaterPoint)
{
    const float pondX = 16.0f, pondY = 118.0f;
    uint32_t body = 0;
    ASSERT_TRUE(gLevel.GetTerrain()->GetWaterBodyAt(pondX, pondY, &body));
    Unit* peasant = MakeUnit(5, 0, 30.0f, 96.0f);
    Unit* soldier = MakeUnit(10, 0, 32.0f, 96.0f);
    ASSERT_TRUE(peasant && soldier);
    ASSERT_EQ(peasant->GetWater(), 0u);
    Select(0, {peasant, soldier});
    ASSERT_EQ(Run(0, Rec(NETCMD_GATHER_WATER_AT).U16(0).F32(pondX).F32(pondY).U16(body)), 1);
    ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_GATHER_WATER);
    const Order* order = peasant->GetCurrentOrder();
    EXPECT_EQ(order->GetInt(28), 7);  // a water point, not a well
    const StaticObject* point = nullptr;
    for (uint32_t i = 0; i < STATIC_OBJECT_CAPACITY && point == nullptr; ++i)
        if (const StaticObject* o = StaticObjectManager::GetObject(i);
            o != nullptr && o->IsKind70() && (o->GetHandle() & 0xFFFFu) == (order->GetInt(20) & 0xFFFFu))
            point = o;
    ASSERT_NE(point, nullptr) << "the order names no water point";
    EXPECT_EQ(point->m_WaterBody, static_cast<int32_t>(body));
    ASSERT_EQ(soldier->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_FLOAT_EQ(soldier->GetCurrentOrder()->GetFloat(20), pondX);
    EXPECT_EQ(CommandExecutors_GetBadRecordCount(), 0u);

    // He walks there and fills his bucket.
    HeadlessTurnReport report;
    for (int turn = 0; turn < 1200 && peasant->GetWater() == 0; ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    EXPECT_GT(peasant->GetWater(), 0u);
    EXPECT_LT(std::hypot(peasant->m_Position.x - point->m_Position.x, peasant->m_Position.y - point->m_Position.y),
              4.0f);
}

// Units sent off together walk as a group: each command given to a member
// waits in its pending slot and the group starts them all at the start of
// the next game turn; a stop drops what waits.
TEST_F(CommandExecutorTest, UnitsInAPathingGroupGetTheirCommandsThroughThePendingSlot)
{
    Unit* first = MakeUnit(10, 0, 20.0f, 20.0f);
    Unit* second = MakeUnit(10, 0, 24.0f, 20.0f);
    Unit* enemy = MakeUnit(10, 1, 60.0f, 24.0f);
    ASSERT_TRUE(first && second && enemy);
    Select(0, {first, second});
    HeadlessTurnReport report;
    ASSERT_EQ(Run(0, Rec(NETCMD_MOVE).U16(0).F32(60.0f).F32(60.0f)), 1);
    for (Unit* u : {first, second}) {
        ASSERT_NE(u->m_pPathingGroup, nullptr);
        EXPECT_EQ(u->m_pPathingGroup, first->m_pPathingGroup);
        EXPECT_NE(u->GetCurrentOrderKind(), ORDER_MOVE);  // not at once
        ASSERT_EQ(u->HasPendingOrder(), 1);
        EXPECT_EQ(u->GetPendingOrder().m_Kind, ORDER_MOVE);
    }
    ASSERT_TRUE(m_Game.RunTurn(&report));
    for (Unit* u : {first, second}) {
        EXPECT_EQ(u->HasPendingOrder(), 0);
        ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
        EXPECT_FLOAT_EQ(u->GetCurrentOrder()->GetFloat(20), 60.0f);
        EXPECT_NE(u->m_pPathingGroup, nullptr);  // still walking together
    }

    // An attack on a unit and a repair's order record wait the same way.
    ASSERT_EQ(Run(0, Rec(NETCMD_TARGET_UNIT).U16(0).F32(60.0f).F32(24.0f).U16(enemy->GetHandle())), 1);
    for (Unit* u : {first, second}) {
        EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
        ASSERT_EQ(u->HasPendingOrder(), 1);
        EXPECT_EQ(u->GetPendingOrder().m_Kind, ORDER_ATTACK);
    }
    // The pathing groups' step of the next turn, which comes before the units'.
    PathingGroupManager::Update();
    for (Unit* u : {first, second}) {
        EXPECT_EQ(u->HasPendingOrder(), 0);
        EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_ATTACK);
    }

    // Shift still queues behind the current orders at once.
    UnitManager::DestroyUnit(enemy);
    ASSERT_EQ(Run(0, Rec(NETCMD_MOVE).U16(0).F32(20.0f).F32(60.0f)), 1);
    ASSERT_EQ(first->HasPendingOrder(), 1);
    const int32_t orders = first->GetOrderCount();
    ASSERT_EQ(Run(0, Rec(NETCMD_MOVE).U16(NETKEY_LSHIFT).F32(30.0f).F32(60.0f)), 1);
    EXPECT_EQ(first->GetOrderCount(), orders + 1);
    EXPECT_EQ(first->HasPendingOrder(), 1);
    EXPECT_FLOAT_EQ(first->GetPendingOrder().GetFloat(20), 20.0f);
    // A stop takes back what waits: no move starts.
    ASSERT_EQ(Run(0, Rec(NETCMD_STOP)), 1);
    EXPECT_EQ(first->HasPendingOrder(), 0);
    EXPECT_EQ(second->HasPendingOrder(), 0);
    ASSERT_TRUE(m_Game.RunTurn(&report));
    EXPECT_NE(first->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_NE(second->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(CommandExecutors_GetBadRecordCount(), 0u);
}

TEST_F(CommandExecutorTest, ARepeatedCommandOnlyMarksTheOrderItRepeats)
{
    Unit* peasant = MakeUnit(5, 0, 22.0f, 20.0f);
    Building* hut = MakeBuilding(6, 0, 30.0f, 30.0f, 1);
    ASSERT_TRUE(peasant && hut);
    hut->ChangeHitPoints(-(10 << 16));
    ASSERT_TRUE(hut->IsDamaged());
    Select(0, {peasant});
    const Rec repair = Rec(NETCMD_TARGET_BUILDING).U16(0).U16(1).F32(30.0f).F32(30.0f).U16(hut->GetHandle());
    ASSERT_EQ(Run(0, repair), 1);
    ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_REPAIR);
    EXPECT_EQ(peasant->GetCurrentOrder()->m_Modifier, 0);
    const int32_t count = peasant->GetOrderCount();
    ASSERT_EQ(Run(0, repair), 1);
    EXPECT_EQ(peasant->GetOrderCount(), count);
    EXPECT_EQ(peasant->GetCurrentOrderKind(), ORDER_REPAIR);
    EXPECT_EQ(peasant->GetCurrentOrder()->m_Modifier, 1);  // commanded again
}

TEST_F(CommandExecutorTest, ThePlayerKeepsOneDesignatedHut)
{
    Building* first = MakeBuilding(6, 0, 16.0f, 30.0f, 1);
    Building* second = MakeBuilding(6, 0, 30.0f, 30.0f, 1);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->m_ProducesPeasants, 1);
    ASSERT_EQ(second->m_ProducesPeasants, 1);
    ASSERT_EQ(Run(0, Rec(NETCMD_TOGGLE_DESIGNATED).U16(first->GetHandle())), 1);
    EXPECT_EQ(first->m_ProducesPeasants, 0);
    EXPECT_EQ(second->m_ProducesPeasants, 1);
    // The last designated hut switched off: one of the player's list is
    // designated again.
    ASSERT_EQ(Run(0, Rec(NETCMD_TOGGLE_DESIGNATED).U16(second->GetHandle())), 1);
    EXPECT_EQ(first->m_ProducesPeasants + second->m_ProducesPeasants, 1);
    ASSERT_EQ(Run(0, Rec(NETCMD_TOGGLE_DESIGNATED).U16(first->GetHandle())), 1);
    EXPECT_EQ(CommandExecutors_GetBadRecordCount(), 0u);
}

TEST_F(CommandExecutorTest, TheExecutorsDrawNoRandomNumbers)
{
    std::vector<Unit*> units;
    for (int32_t i = 0; i < 6; ++i)
        units.push_back(MakeUnit(i % 2 ? 5 : 10, 0, 20.0f + 2.0f * static_cast<float>(i), 20.0f));
    Unit* enemy = MakeUnit(10, 1, 30.0f, 24.0f);
    Select(0, units);
    Z_Random* const streams[] = {&gInitRand,   &gAIRand,         &gBuildingRand, &gMiscRand,    &gHorseRand,
                                 &gObjectRand, &gProjectileRand, &gUnitRand,     &gWeatherRand, &gMagicRand,
                                 &gModelRand,  &gModelRand2,     &gRand};
    std::vector<int64_t> before;
    for (Z_Random* r : streams)
        before.push_back(static_cast<int64_t>(r->m_Count));
    Run(0, Rec(NETCMD_MOVE).U16(0).F32(40.0f).F32(20.0f));
    Run(0, Rec(NETCMD_TARGET_UNIT).U16(NETKEY_LSHIFT).F32(30.0f).F32(24.0f).U16(enemy->GetHandle()));
    Run(0, Rec(NETCMD_ATTACK_POSITION).U16(0).F32(30.0f).F32(30.0f));
    Run(0, Rec(NETCMD_GUARD_POSITION).U16(0).F32(30.0f).F32(30.0f));
    Run(0, Rec(NETCMD_STOP));
    Run(0, Rec(NETCMD_HOLD));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(static_cast<int64_t>(streams[i]->m_Count), before[i]) << i;
}

// Targets units find by themselves on a running skirmish.
using TargetAcquisitionTest = CommandExecutorTest;

TEST_F(TargetAcquisitionTest, AnEnemyBuildingIsPickedOnlyWhenItsKindIsAttackable)
{
    Unit* soldier = MakeUnit(10, 0, 25.0f, 30.0f);
    Building* hut = MakeBuilding(6, 1, 30.0f, 30.0f, 1);
    ASSERT_TRUE(soldier && hut);
    ASSERT_NE(hut->GetRow()->attackable, 0u);
    // No truce between the two either.
    PlayerManager::GetPlayer(0)->ClearTruce(1);
    PlayerManager::GetPlayer(1)->ClearTruce(0);
    ASSERT_TRUE(PlayerManager::AreEnemies(0, 1));
    const DatBuildingsRow* shipped = hut->m_pRow;
    DatBuildingsRow sheltered = *shipped;
    sheltered.attackable = 0;
    hut->m_pRow = &sheltered;
    HeadlessTurnReport report;
    for (int32_t turn = 0; turn < 10; ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    EXPECT_FALSE(soldier->IsDoingOrder(ORDER_ATTACK));
    hut->m_pRow = shipped;
    for (int32_t turn = 0; turn < 10 && !soldier->IsDoingOrder(ORDER_ATTACK); ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    ASSERT_TRUE(soldier->IsDoingOrder(ORDER_ATTACK));
    const Order* attack = soldier->GetOrderAt(soldier->FindOrder(ORDER_ATTACK, 1));
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetInt(ATTACK_HANDLE), hut->GetHandle());
}

TEST_F(TargetAcquisitionTest, AHealerIsOneKindForItsOwnScanAndForThePlayersRecord)
{
    // Kind 13 heals (its category); the soldier kind does not.
    Unit* healer = MakeUnit(13, 0, 20.0f, 20.0f);
    Unit* wounded = MakeUnit(10, 0, 22.0f, 20.0f);
    Unit* soldier = MakeUnit(10, 0, 20.0f, 22.0f);
    ASSERT_TRUE(healer && wounded && soldier);
    wounded->SetHealth((wounded->GetMaxHealth() / 4) << 16);
    // By itself the healer takes up the wounded ally.
    healer->AcquireTarget(1);
    ASSERT_EQ(healer->GetCurrentOrderKind(), ORDER_CAST_SPELL);
    EXPECT_EQ(healer->GetCurrentOrder()->GetInt(24), wounded->GetHandle());
    healer->ClearOrders();
    // Sent to the ally by the player's record, the healer casts and the
    // soldier only walks there.
    Select(0, {healer, soldier});
    ASSERT_EQ(Run(0, Rec(NETCMD_TARGET_UNIT).U16(0).F32(22.0f).F32(20.0f).U16(wounded->GetHandle())), 1);
    EXPECT_TRUE(healer->IsDoingOrder(ORDER_CAST_SPELL));
    EXPECT_FALSE(soldier->IsDoingOrder(ORDER_CAST_SPELL));
}

// The staff heroes of clans 0, 2 and 3 hold their clan's spell in their
// first command slot: by themselves they take up a hurt ally, and their
// cast makes it whole for the spell's stamina; a hero without a spell never
// casts.
TEST_F(TargetAcquisitionTest, AStaffHerosCommandSlotCastsItsSpellAndMakesAHurtAllyWhole)
{
    struct Case {
        int32_t hero, spell;
    };
    for (const Case k : {Case{88, 4}, Case{90, 11}, Case{95, 16}}) {
        SCOPED_TRACE(k.hero);
        Unit* hero = MakeUnit(k.hero, 0, 20.0f, 20.0f);
        Unit* wounded = MakeUnit(10, 0, 23.0f, 20.0f);
        ASSERT_TRUE(hero && wounded);
        ASSERT_EQ(hero->GetCommand(0), k.spell);
        const auto* spell = static_cast<const DatSpellsRow*>(gDatLoader.FindRow(DAT_Spells, k.spell));
        ASSERT_NE(spell, nullptr);
        ASSERT_GT(spell->c2, 0);
        // A new hero first puts on its own gear.
        HeadlessTurnReport report;
        for (int32_t turn = 0; turn < 200 && hero->IsDoingOrder(ORDER_USE_ABILITY); ++turn)
            ASSERT_TRUE(m_Game.RunTurn(&report));
        wounded->SetHealth((wounded->GetMaxHealth() / 4) << 16);
        const int32_t before = hero->GetStamina();
        hero->AcquireTarget(1);
        ASSERT_EQ(hero->GetCurrentOrderKind(), ORDER_CAST_SPELL);
        EXPECT_EQ(hero->GetCurrentOrder()->GetInt(20), k.spell);
        int32_t turns = 0;
        while ((wounded->GetHealth() >> 16) != wounded->GetMaxHealth() && turns < 200) {
            ASSERT_TRUE(m_Game.RunTurn(&report));
            ++turns;
        }
        ASSERT_EQ(wounded->GetHealth() >> 16, wounded->GetMaxHealth()) << "after " << turns << " turns";
        // The spell's price, less what the hero got back in the turn of the cast.
        const double paid = static_cast<double>(before - hero->GetStamina()) / 65536.0;
        EXPECT_GT(paid, spell->c2 - 1.0);
        EXPECT_LE(paid, spell->c2 + 0.01);
        hero->Die();
        wounded->Die();
    }
    // A hero without a spell in its slots never casts.
    Unit* fighter = MakeUnit(85, 0, 40.0f, 20.0f);
    Unit* wounded = MakeUnit(10, 0, 42.0f, 20.0f);
    ASSERT_TRUE(fighter && wounded);
    wounded->SetHealth((wounded->GetMaxHealth() / 4) << 16);
    fighter->AcquireTarget(1);
    EXPECT_NE(fighter->GetCurrentOrderKind(), ORDER_CAST_SPELL);
}

// The player's way: with the healing hero selected, a right click on a hurt
// ally casts the spell, one on an enemy attacks.
TEST_F(TargetAcquisitionTest, ARightClickSendsAHealingHeroToHealAnAllyAndToFightAnEnemy)
{
    Unit* hero = MakeUnit(95, 0, 20.0f, 20.0f);
    Unit* wounded = MakeUnit(10, 0, 23.0f, 20.0f);
    Unit* enemy = MakeUnit(10, 1, 20.0f, 24.0f);
    ASSERT_TRUE(hero && wounded && enemy);
    wounded->SetHealth((wounded->GetMaxHealth() / 2) << 16);
    Select(0, {hero});
    ASSERT_EQ(Run(0, Rec(NETCMD_TARGET_UNIT).U16(0).F32(23.0f).F32(20.0f).U16(wounded->GetHandle())), 1);
    ASSERT_TRUE(hero->IsDoingOrder(ORDER_CAST_SPELL));
    HeadlessTurnReport report;
    for (int32_t turn = 0; turn < 200 && (wounded->GetHealth() >> 16) != wounded->GetMaxHealth(); ++turn)
        ASSERT_TRUE(m_Game.RunTurn(&report));
    EXPECT_EQ(wounded->GetHealth() >> 16, wounded->GetMaxHealth());
    ASSERT_EQ(Run(0, Rec(NETCMD_TARGET_UNIT).U16(0).F32(20.0f).F32(24.0f).U16(enemy->GetHandle())), 1);
    EXPECT_TRUE(hero->IsDoingOrder(ORDER_ATTACK));
}

TEST_F(TargetAcquisitionTest, AHealerInsideABuildingReachesFurtherByItsClansBonus)
{
    Unit* healer = MakeUnit(13, 0, 20.0f, 20.0f);
    ASSERT_NE(healer, nullptr);
    const auto* spell = static_cast<const DatSpellsRow*>(gDatLoader.FindRow(DAT_Spells, healer->GetSpecialCommand()));
    ASSERT_NE(spell, nullptr);
    float spellRange = 0.0f;
    std::memcpy(&spellRange, &spell->c1, sizeof spellRange);
    const float radius =
        std::max(static_cast<float>(healer->GetSightRange()), spellRange) + healer->GetFootprintRadius();
    // Three beyond the healer's reach on foot.
    Unit* wounded = MakeUnit(10, 0, 20.0f + radius + 3.0f, 20.0f);
    ASSERT_NE(wounded, nullptr);
    wounded->SetHealth((wounded->GetMaxHealth() / 4) << 16);
    const DatClansRow* shipped = healer->m_pClanData;
    ASSERT_NE(shipped, nullptr);
    DatClansRow clan = *shipped;
    healer->m_pClanData = &clan;
    healer->m_InBuilding = 1;
    for (const float bonus : {0.0f, 6.0f}) {
        SCOPED_TRACE(bonus);
        clan.c45 = bonus;
        healer->ClearOrders();
        healer->AcquireTarget(1);
        EXPECT_EQ(healer->GetCurrentOrderKind() == ORDER_CAST_SPELL, bonus > 0.0f);
    }
    healer->m_InBuilding = 0;
    healer->m_pClanData = shipped;
}

// The push of a boulder: a unit within reach gives it an impulse of 12
// away from itself; the long-armed kind 54 reaches a stride further.
using BoulderPushTest = CommandExecutorTest;

TEST_F(BoulderPushTest, AUnitInReachPushesTheBoulderAwayWithAnImpulseOfTwelve)
{
    WorldObject* boulder =
        ObjectManager::CreateObject(WORLD_KIND_BOULDER, -1, Z_Matrix(Z_Vector(30.0f, 16.0f, 0.0f), Z_Quaternion()), -1);
    ASSERT_NE(boulder, nullptr);
    boulder->m_Pushable = 1;
    const auto push = [&](Unit* u) {
        Order o;
        o.m_Kind = ORDER_PUSH_BOULDER;
        o.m_Priority = 1;
        o.SetInt(20, boulder->GetHandle());
        EXPECT_EQ(u->PushOrder(o, 1), 1);
        GetUnitOrderStep(ORDER_PUSH_BOULDER)(u, gGameClock.GetGameTime());
    };
    const Z_Vector at = boulder->m_Position;
    Unit* pusher = MakeUnit(10, 0, 0.0f, 0.0f);
    ASSERT_NE(pusher, nullptr);
    const float reach = pusher->GetFootprintRadius() + boulder->m_Radius;
    // South-west of the boulder, just inside the reach.
    const float d = (reach - 0.05f) / std::sqrt(2.0f);
    pusher->SetPositionOnGround(Z_Vector(at.x - d, at.y - d, 0.0f));
    const Z_Vector before = boulder->m_BodyVelocity;
    push(pusher);
    EXPECT_NE(pusher->GetCurrentOrderKind(), ORDER_PUSH_BOULDER);
    const Z_Vector dv = boulder->m_BodyVelocity - before;
    EXPECT_NEAR(dv.x, 12.0f / std::sqrt(2.0f), 0.01f);
    EXPECT_NEAR(dv.y, 12.0f / std::sqrt(2.0f), 0.01f);
    EXPECT_FLOAT_EQ(dv.z, 0.0f);
}

TEST_F(BoulderPushTest, TheLongArmedKindReachesAStrideFurtherThanOthers)
{
    WorldObject* boulder =
        ObjectManager::CreateObject(WORLD_KIND_BOULDER, -1, Z_Matrix(Z_Vector(30.0f, 16.0f, 0.0f), Z_Quaternion()), -1);
    ASSERT_NE(boulder, nullptr);
    boulder->m_Pushable = 1;
    for (const int32_t kind : {10, 54}) {
        SCOPED_TRACE(kind);
        Unit* u = MakeUnit(kind, 0, 0.0f, 0.0f);
        ASSERT_NE(u, nullptr);
        ASSERT_LE(u->GetPlaybackRate(), 1.2f);  // walking pace, not a run
        const float stride = u->GetPlaybackRate() * UnitManager::GetRunSpeed(u) *
                             static_cast<float>(GameTurnClock().GetTurnLength()) * 0.001f;
        ASSERT_GT(stride, 0.2f);
        // West of the boulder, half a stride beyond the plain reach from its
        // box's edge (and so from its centre).
        const float plain = u->GetFootprintRadius() + boulder->m_Radius;
        const float edge = boulder->m_BoxHalfExtents.x;
        u->SetPositionOnGround(
            Z_Vector(boulder->m_Position.x - edge - plain - stride * 0.5f, boulder->m_Position.y, 0.0f));
        const Z_Vector before = boulder->m_BodyVelocity;
        Order o;
        o.m_Kind = ORDER_PUSH_BOULDER;
        o.m_Priority = 1;
        o.SetInt(20, boulder->GetHandle());
        ASSERT_EQ(u->PushOrder(o, 1), 1);
        GetUnitOrderStep(ORDER_PUSH_BOULDER)(u, gGameClock.GetGameTime());
        if (kind == 54) {
            EXPECT_NEAR(boulder->m_BodyVelocity.x - before.x, 12.0f, 0.01f);
        } else {
            EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);  // it walks up first
            EXPECT_EQ(boulder->m_BodyVelocity.x, before.x);
        }
        UnitManager::DestroyUnit(u);
    }
}

// A pusher out of reach walks to the boulder; a walk that brought it nearer
// is followed by another, one that came back no nearer ends the push (a
// boulder it cannot reach on foot is not walked at for ever).
TEST_F(BoulderPushTest, APushEndsOnceAWalkBringsThePusherNoNearer)
{
    WorldObject* boulder =
        ObjectManager::CreateObject(WORLD_KIND_BOULDER, -1, Z_Matrix(Z_Vector(30.0f, 16.0f, 0.0f), Z_Quaternion()), -1);
    ASSERT_NE(boulder, nullptr);
    boulder->m_Pushable = 1;
    Unit* u = MakeUnit(10, 0, 0.0f, 0.0f);
    ASSERT_NE(u, nullptr);
    u->SetPositionOnGround(Z_Vector(boulder->m_Position.x - 20.0f, boulder->m_Position.y, 0.0f));
    Order o;
    o.m_Kind = ORDER_PUSH_BOULDER;
    o.m_Priority = 1;
    o.SetInt(20, boulder->GetHandle());
    ASSERT_EQ(u->PushOrder(o, 1), 1);
    const auto step = [&] { GetUnitOrderStep(ORDER_PUSH_BOULDER)(u, gGameClock.GetGameTime()); };
    // The walk ends where it stands: each step below takes it off unwalked.
    const auto walkEndsAt = [&](float west) {
        ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
        u->FinishOrder();
        u->SetPositionOnGround(Z_Vector(boulder->m_Position.x - west, boulder->m_Position.y, 0.0f));
        ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_PUSH_BOULDER);
    };
    step();
    walkEndsAt(12.0f);  // eight nearer: it walks again
    step();
    walkEndsAt(11.8f);  // not half a unit nearer: the push ends
    const Z_Vector before = boulder->m_BodyVelocity;
    step();
    EXPECT_FALSE(u->HasOrder(ORDER_PUSH_BOULDER));
    EXPECT_FALSE(u->HasOrder(ORDER_MOVE));
    EXPECT_EQ(boulder->m_BodyVelocity.x, before.x);
    UnitManager::DestroyUnit(u);
}

// The strike events of the attack animations: ToolScript commands 0 and 1
// run with the attacking unit as their owner.
class ToolScriptCombatTest : public CommandExecutorTest
{
protected:
    static std::vector<uint8_t> Strike(float amount, int32_t effect = -2)
    {
        Rec r(0);
        r.bytes.clear();
        if (effect == -2)
            r.U32(0).F32(amount).U32(0xFFFFFFFFu);
        else
            r.U32(1).U32(static_cast<uint32_t>(effect)).F32(amount).U32(0xFFFFFFFFu);
        return r.bytes;
    }
    static int32_t Lost(GameObject* owner, GameObject* target, const std::vector<uint8_t>& record)
    {
        int32_t before = 0, after = 0;
        Unit* u = target->GetClassId() == OBJECT_CLASS_UNIT ? static_cast<Unit*>(target) : nullptr;
        Building* b = u == nullptr ? static_cast<Building*>(target) : nullptr;
        before = u != nullptr ? u->GetHealth() : b->GetHitPoints();
        ExecuteToolScriptCommand(record.data(), static_cast<uint32_t>(record.size()), owner);
        after = u != nullptr ? u->GetHealth() : b->GetHitPoints();
        if (u != nullptr)
            u->SetHealth(before);
        else
            b->ChangeHitPoints(before - after);
        return before - after;
    }
};

TEST_F(ToolScriptCombatTest, AStrikeHitsTheTargetScaledByItsAmountAndTheWeaponsFactors)
{
    Unit* attacker = MakeUnit(10, 0, 20.0f, 20.0f);
    Unit* victim = MakeUnit(10, 1, 21.0f, 20.0f);
    Building* hut = MakeBuilding(6, 1, 30.0f, 30.0f, 1);
    ASSERT_TRUE(attacker && victim && hut);
    ASSERT_NE(ToolScriptExecutor_GetHandler(0), nullptr);
    ASSERT_NE(ToolScriptExecutor_GetHandler(1), nullptr);

    // Not engaged and no splash: nothing.
    attacker->m_EngageTargetHandle = victim->GetHandle();
    attacker->m_EngageTargetClass = OBJECT_CLASS_UNIT;
    EXPECT_EQ(Lost(attacker, victim, Strike(1.0f)), 0);

    attacker->m_MeleeEngaged = 1;
    DamagePackage source;
    attacker->ComputeDamagePackage(source, 0, victim->m_Position.z);
    ASSERT_GT(source.m_Health, 0.0f);
    const int32_t full = Lost(attacker, victim, Strike(1.0f));
    const int32_t half = Lost(attacker, victim, Strike(0.5f));
    const int32_t withEffect = Lost(attacker, victim, Strike(1.0f, 3));
    EXPECT_GT(full, 0);
    EXPECT_NEAR(static_cast<double>(half) * 2.0, static_cast<double>(full), 2.0);
    EXPECT_EQ(withEffect, full);
    // The health amount is the amount times the weapon's health factor, in
    // 16.16 (the victim's own factors then apply).
    EXPECT_EQ(ToolScriptFixed(1.0f), 65536);
    EXPECT_EQ(ToolScriptFixed(0.5f), 32768);
    EXPECT_EQ(ToolScriptFixed(-1.0f), -65535);  // plus 0.5, toward zero

    // A building takes the health amount scaled again by the world's
    // building factor.
    attacker->m_EngageTargetHandle = hut->GetHandle();
    attacker->m_EngageTargetClass = OBJECT_CLASS_BUILDING;
    const auto* world = static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
    ASSERT_NE(world, nullptr);
    const float v = attacker->GetWeaponFlag(0) ? world->c9 : world->c10;
    const int32_t health = Z_FixedMul(65536, ToolScriptFixed(source.m_Health));
    const int32_t expected = Z_FixedMul(health, ToolScriptFixed(v));
    ASSERT_GT(expected, 0);
    // Then the hut's own armour for the damage type (no rain, no slot
    // handicap, no Yin or Yang bonus of the attacker's kind here).
    ASSERT_EQ(PlayerManager::GetSlotFactor(1), 1.0f);
    const auto* attackerRow = static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, attacker->GetKindId()));
    ASSERT_NE(attackerRow, nullptr);
    ASSERT_EQ(attackerRow->c84, 0.0f);
    const int32_t scaled =
        BuildingData::ScaleHit(hut->GetRow(), expected, source.m_DamageType, Weather::GetWetness(), source.m_OverTime);
    ASSERT_GT(scaled, 0);
    const int32_t lost = Lost(attacker, hut, Strike(1.0f));
    EXPECT_EQ(lost, scaled);
    EXPECT_NEAR(static_cast<double>(Lost(attacker, hut, Strike(0.5f))) * 2.0, static_cast<double>(lost), 2.0);

    // A target that is gone: the hit lands at the attacker (splash only).
    attacker->m_EngageTargetHandle = 0xFFFF;
    EXPECT_EQ(Lost(attacker, victim, Strike(1.0f)), 0);
    // Only a unit strikes.
    attacker->m_EngageTargetHandle = victim->GetHandle();
    attacker->m_EngageTargetClass = OBJECT_CLASS_UNIT;
    EXPECT_EQ(Lost(hut, victim, Strike(1.0f)), 0);
    attacker->m_MeleeEngaged = 0;
}

// An allied player's look-here and fight-here markers reach the local
// player's console through the game's door, at the record's minimap point;
// an enemy's do not.
TEST_F(CommandExecutorTest, OnlyAnAllysMarkersReachTheLocalConsole)
{
    ASSERT_EQ(PlayerManager::GetLocalPlayer(), 0);
    FeedbackRecorder recorder;
    InstallFeedback(&recorder);
    EXPECT_EQ(Run(1, Rec(NETCMD_LOOK_HERE).F32(0.25f).F32(0.5f)), 1);
    EXPECT_EQ(Run(1, Rec(NETCMD_FIGHT_HERE).F32(0.25f).F32(0.5f)), 1);
    EXPECT_EQ(recorder.Count("LookHereMarker") + recorder.Count("FightHereMarker"), 0u);

    PlayerManager::GetPlayer(0)->SetAlly(1);
    PlayerManager::GetPlayer(1)->SetAlly(0);
    EXPECT_EQ(Run(1, Rec(NETCMD_LOOK_HERE).F32(0.25f).F32(0.5f)), 1);
    EXPECT_EQ(Run(1, Rec(NETCMD_FIGHT_HERE).F32(0.75f).F32(0.125f)), 1);
    InstallFeedback(nullptr);
    const std::vector<std::string> lines(recorder.Lines().begin(), recorder.Lines().end());
    EXPECT_EQ(lines, (std::vector<std::string>{"LookHereMarker 0.25 0.5", "FightHereMarker 0.75 0.125"}));
    EXPECT_EQ(CommandExecutors_GetBadRecordCount(), 0u);
}

}  // namespace
