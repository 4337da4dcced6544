/*
 * Takes units through training, docking, watchtowers, tower teleports and falls, and checks both
 * the unit's order stack and what the building holds. The fixture adds the data rows and two
 * players; a test then places a building, usually finds its door through hardpoint 15, and pushes
 * or adds an order whose step it runs by hand. Unit steps are given their time directly, while
 * docking follows gGameClock through DockingTurn. The docking, battle gear and magic object
 * managers are shared by all tests, so the fixture resets docking and a test that starts one of
 * the others shuts it down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ActorUnitFixture.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "models/Model.h"

namespace {

// Building kinds of the fixture: a training hall (soldier 3 -> archer 4), a
// clan-0 watchtower, two clan-2 towers and a docking building of four.
constexpr int32_t kHall = 2, kTower = 13, kMagicTower = 53, kDock = 3;

class UnitBuildingOrderTest : public ActorUnitFixture
{
protected:
    void AddSources(std::map<std::string, std::string>& sources) override
    {
        // C71 is how many units a dock holds: 4 in row 3, 3 in row 9 and 2 in rows 7, 44 and 8.
        // C14 is the clan, C72 the magic kind a dock summons and C86 the effect given to a unit
        // the building makes. Row 2 turns C29 into C30.
        sources["Data_Buildings"] +=
            "row 2 C29=3 C30=4 C31=0 C32=10 C86=357\nrow 3 C70=3 C71=4 C73=1 C74=4 C76=4 C75=30\n"
            "row 7 C70=3 C71=2 C74=2 C76=-1\n"
            // Docks three, though its batch is two and it has a batch
            // output: without the queue flag it summons.
            "row 9 C14=2 C70=3 C71=3 C74=2 C76=4 C72=5\n"
            // A clan-2 dock of two that summons magic kind 5; a clan-0 dock
            // of two with a model of its own (two looks, stone bones).
            "row 44 C14=2 C70=3 C71=2 C74=2 C76=-1 C75=30 C72=5\nrow 8 C2=2 C70=3 C71=2 C74=2 C76=-1\n";
        sources["Data_MagicObjects"] += "default C2=-1 C12=-1 C13=-1 C15=-1\nrow 5 C4=100\nrow 29 C4=400\n";
        // Building row 8 points here through C2=2. The model file itself is written by the test
        // that places that kind, just before it does so.
        sources["Data_Models"] += "row 2 C1=\"dockfill.mdl\"\n";
        sources["Data_Effects"] += TestEffectRows({357});
    }
    void SetUp() override
    {
        ActorUnitFixture::SetUp();
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        // Each player gets a team of its own. Both slots must be in the level before CreatePlayers
        // is called.
        for (int32_t p = 0; p < 2; ++p) {
            LevelPlayerSlot slot{};
            slot.m_Player = p;
            slot.m_Team = p;
            gLevel.m_PlayerSlots.push_back(slot);
        }
        PlayerManager::CreatePlayers();
        DockingManager::Init();
    }
    void TearDown() override
    {
        // Docking is reset before the base class takes its world down, so no docked record is left
        // over for the next test.
        DockingManager::Init();
        ActorUnitFixture::TearDown();
    }

    static Order BuildingOrder(int32_t kind, const Building* b)
    {
        Order o = Make(kind);
        o.SetInt(20, b->GetHandle());
        return o;
    }
    // The check is an EXPECT because a fatal gtest assertion cannot be used in a function that
    // returns a value. On failure the vector is still returned and the test goes on.
    static Z_Vector Door(const Building* b)
    {
        Z_Vector door;
        EXPECT_EQ(b->GetHardpointPosition(15, door), 1);
        return door;
    }
    // One 100 ms game turn of the docking manager (real: the fake clock).
    static void DockingTurn(uint32_t& real)
    {
        // The caller's time is advanced by reference, so successive turns carry on from one
        // another. Docking is given the game time the clock arrives at, not the real time passed
        // in.
        real += 100;
        gGameClock.Tick(real, 100);
        DockingManager::Update(gGameClock.GetGameTime());
    }
    // Runs the current order's step of the unit turn by turn (100 ms) until
    // the stack no longer holds the kind or the turns run out.
    static uint32_t RunWhile(Unit* u, int32_t kind, uint32_t from, uint32_t turns)
    {
        // The first step falls 100 ms after the given time and the last time used is returned, so
        // a following phase can carry on from it. From 100 with 60 turns the last possible step is
        // at 6100. Running out of turns is not reported; callers check the resulting order
        // themselves.
        uint32_t now = from;
        for (uint32_t i = 0; i < turns && u->GetOrderCount() > 0 && u->HasOrder(kind); ++i) {
            now += 100;
            UnitModel::SetClock(now);
            u->UpdateModel(now);
            if (GetUnitOrderStep(u->GetCurrentOrderKind()) != nullptr)
                Step(u, now);
        }
        return now;
    }
};

TEST_F(UnitBuildingOrderTest, ATraineeWalksToTheDoorThenGoesInOrWaits)
{
    Building* hall = Place(kHall, 60, 60);
    const Z_Vector door = Door(hall);

    // Far away: a long walk of priority 2 is pushed over the order.
    Unit* far = Spawn(kActorSoldier, 20, 20);
    // One step is enough to see the choice: the walk covers the training order, and the unit
    // already remembers the hall as its target.
    ASSERT_EQ(far->PushOrder(BuildingOrder(ORDER_TRAIN_AT_BUILDING, hall), 1), 1);
    Step(far, 100);
    ASSERT_EQ(far->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(far->GetCurrentOrder()->m_Priority, 2);
    EXPECT_EQ(far->m_TargetBuilding, hall->GetHandle());

    // Near, but short of the door: the final approach may enter the
    // building's footprint (the door callback, priority 1).
    Unit* near = Spawn(kActorSoldier, door.x + 3.0f, door.y - 3.0f);
    ASSERT_EQ(near->PushOrder(BuildingOrder(ORDER_TRAIN_AT_BUILDING, hall), 1), 1);
    Step(near, 100);
    ASSERT_EQ(near->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(near->GetCurrentOrder()->m_Priority, 1);
    EXPECT_EQ(near->GetCurrentOrder()->GetDoneCallback(), &BuildingDoorApproach);

    // At the door: the hall takes it in and its stack ends.
    Unit* at = Spawn(kActorSoldier, door.x, door.y);
    ASSERT_EQ(at->PushOrder(BuildingOrder(ORDER_TRAIN_AT_BUILDING, hall), 1), 1);
    hall->ClearTrainee();  // the walker above reserved it first
    Step(at, 100);
    // Going in leaves nothing on the unit's stack, while the hall keeps the kind of its occupant.
    // That occupant is what makes the hall busy for the next unit.
    EXPECT_EQ(at->GetOrderCount(), 0);
    EXPECT_EQ(hall->GetOccupantKind(), kActorSoldier);

    // A second unit at the busy hall waits in its standing state.
    Unit* second = Spawn(kActorSoldier, door.x + 0.5f, door.y);
    ASSERT_EQ(second->PushOrder(BuildingOrder(ORDER_TRAIN_AT_BUILDING, hall), 1), 1);
    Step(second, 200);
    // Waiting keeps the training order current, so a later step can try the hall again.
    EXPECT_EQ(second->GetCurrentOrderKind(), ORDER_TRAIN_AT_BUILDING);
    EXPECT_EQ(second->GetAnimation(), 10);
}

TEST_F(UnitBuildingOrderTest, AMissingOrDestroyedBuildingEndsTheOrder)
{
    Building* hall = Place(kHall, 60, 60);
    Unit* u = Spawn(kActorSoldier, 50, 50);
    for (int32_t kind : {ORDER_TRAIN_AT_BUILDING, ORDER_ACQUIRE_AT_BUILDING, ORDER_DOCK}) {
        SCOPED_TRACE(kind);
        Order o = BuildingOrder(kind, hall);
        // The order is first built with a real handle and then overwritten, so the bad handle is
        // the only thing wrong with it. One unit serves all three kinds.
        o.SetInt(20, 0x7FFF);  // no building has this handle
        ASSERT_EQ(u->PushOrder(o, 1), 1);
        Step(u, 100);
        EXPECT_NE(u->GetCurrentOrderKind(), kind);
    }
    hall->Destroy();
    ASSERT_EQ(u->PushOrder(BuildingOrder(ORDER_TRAIN_AT_BUILDING, hall), 1), 1);
    // Set by hand so that the 0xFFFF below, the value for no target building, is known to come
    // from the step. The destroyed hall still has a handle here, unlike the number used in the
    // loop above.
    u->m_TargetBuilding = hall->GetHandle();
    Step(u, 200);
    EXPECT_NE(u->GetCurrentOrderKind(), ORDER_TRAIN_AT_BUILDING);
    EXPECT_EQ(u->m_TargetBuilding, 0xFFFF);
}

TEST_F(UnitBuildingOrderTest, FourUnitsDockIntoACapacityOfFourAndTheFifthIsRefused)
{
    Building* dock = Place(kDock, 60, 60);
    const Z_Vector door = Door(dock);
    ASSERT_EQ(BattleGearManager::Init(), 1);
    for (int32_t i = 0; i < 4; ++i) {
        Unit* u = Spawn(kActorSoldier, door.x, door.y);
        // Healths of 40 to 43, and gear on the second unit alone, let the records be told apart
        // after docking.
        u->SetHealth((40 + i) << 16);
        if (i == 1) {
            u->EquipBattleGear(2);
            ASSERT_NE(u->m_pBattleGear, nullptr);
        }
        ASSERT_EQ(u->PushOrder(BuildingOrder(ORDER_DOCK, dock), 1), 1);
        Step(u, 100);
        EXPECT_EQ(u->GetOrderCount(), 0) << "unit " << i << " docks and leaves the world";
    }
    EXPECT_EQ(DockingManager::CountDocked(dock), 4u);
    EXPECT_EQ(DockingManager::IsAtCapacity(dock), 1);
    for (uint32_t n = 0; n < 4; ++n)
        EXPECT_EQ(DockingManager::GetDockedRecord(dock, n).slot, static_cast<int32_t>(n));
    // Asking for a record past the last one gives kind -1, which callers can test for.
    EXPECT_EQ(DockingManager::GetDockedRecord(dock, 4).kind, -1);

    Unit* fifth = Spawn(kActorSoldier, door.x, door.y);
    // The refusal is tried twice: a direct call returns 0, and the order keeps the unit standing
    // outside. Neither may change the count of four.
    EXPECT_EQ(DockingManager::Dock(dock, fifth), 0);
    ASSERT_EQ(fifth->PushOrder(BuildingOrder(ORDER_DOCK, dock), 1), 1);
    Step(fifth, 200);
    EXPECT_EQ(fifth->GetCurrentOrderKind(), ORDER_DOCK);  // it waits at the full building
    EXPECT_EQ(DockingManager::CountDocked(dock), 4u);

    // Undocking the second comes back with its recorded health and gear.
    Unit* back = DockingManager::UndockUnit(dock, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetHealth(), 41 << 16);
    ASSERT_NE(back->m_pBattleGear, nullptr);
    EXPECT_EQ(back->m_pBattleGear->m_GearId, 2);
    EXPECT_EQ(DockingManager::CountDocked(dock), 3u);
    EXPECT_EQ(DockingManager::GetDockedRecord(dock, 1).health, 42 << 16);
    BattleGearManager::Shutdown();
}

TEST_F(UnitBuildingOrderTest, AUnitTheHallMakesCarriesTheHallsProducedUnitEffect)
{
    // Hall kind 2 names effect 357; the dock kind 3 none.
    Building* hall = Place(kHall, 60, 60);
    Building* dock = Place(kDock, 30, 30);
    // The count is taken after both buildings are placed, so only effects that come with the new
    // units show in the difference.
    const uint32_t effects = EffectManager::GetActiveCount();
    Unit* u = hall->SpawnUnit(kActorSoldier, hall->GetOwner());
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(EffectManager::GetActiveCount(), effects + 1);
    bool found = false;
    // The count alone does not say which effect was added, so the slots are searched for kind 357
    // attached to this very unit. Unused slots give null.
    for (uint32_t i = 0; i < 4000 && !found; ++i) {
        const Effect* e = EffectManager::GetEffect(i);
        found = e != nullptr && e->m_Kind == 357 && e->m_AttachedUnit == u->GetHandle();
    }
    EXPECT_TRUE(found);
    ASSERT_NE(dock->SpawnUnit(kActorSoldier, dock->GetOwner()), nullptr);
    // The dock's unit adds nothing, so the total is still one above the start.
    EXPECT_EQ(EffectManager::GetActiveCount(), effects + 1);
}

TEST_F(UnitBuildingOrderTest, ADestroyedDockLetsItsUnitsOutAndTheNextBuildingInItsSlotHoldsNone)
{
    Building* dock = Place(kDock, 60, 60);
    const Z_Vector door = Door(dock);
    const int32_t owner = dock->GetOwner();
    for (int32_t i = 0; i < 4; ++i) {
        Unit* u = Spawn(kActorSoldier, door.x, door.y, owner);
        u->SetHealth((40 + i) << 16);
        ASSERT_EQ(u->PushOrder(BuildingOrder(ORDER_DOCK, dock), 1), 1);
        Step(u, 100);
        ASSERT_EQ(u->GetOrderCount(), 0);
    }
    ASSERT_EQ(DockingManager::CountDocked(dock), 4u);
    // The owner's living units are noted before the dock falls. Whatever living unit turns up
    // afterwards and is not in this list must have come out of the dock.
    std::vector<Unit*> before;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(owner, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(owner, &cursor))
        if (!u->IsDead())
            before.push_back(u);

    // Destroyed, the dock lets every unit out at its door with its health.
    const uint16_t oldHandle = dock->GetHandle();
    // Hit points are 16.16 fixed point too: the whole maximum is shifted and taken away, which is
    // enough to bring the dock down in one call.
    dock->ChangeHitPoints(-(dock->GetMaxHitPoints() << 16));
    ASSERT_TRUE(dock->IsDead());
    EXPECT_EQ(DockingManager::CountDocked(dock), 0u);
    EXPECT_EQ(DockingManager::GetRecordCount(), 0u);
    std::vector<int32_t> healths;
    cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(owner, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(owner, &cursor))
        if (!u->IsDead() && std::find(before.begin(), before.end(), u) == before.end()) {
            EXPECT_EQ(u->GetKindId(), kActorSoldier);
            // The height is set to 0 so that only the distance along the ground counts.
            EXPECT_LT(Z_Vector(u->m_Position.x - door.x, u->m_Position.y - door.y, 0.0f).Length(), 4.0f);
            healths.push_back(u->GetHealth() >> 16);
        }
    // Sorting makes the check independent of the order in which the player's units are walked.
    std::sort(healths.begin(), healths.end());
    EXPECT_EQ(healths, (std::vector<int32_t>{40, 41, 42, 43}));

    // The next building in the same pool slot starts empty, and a record
    // naming the old building (as a saved game may) is not the new one's:
    // the next docking turn drops it.
    const uint32_t index = dock->GetPoolIndex();
    BuildingManager::DestroyBuilding(dock);
    Building* next = BuildingManager::CreateBuilding(kDock, owner, static_cast<int32_t>(index), 1);
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->GetPoolIndex(), index);
    // Slot and handle differ in this way: the slot is reused, the handle is not. Records name
    // their building by handle, which is what keeps the old dock's units out of the new one.
    ASSERT_NE(next->GetHandle(), oldHandle);
    EXPECT_EQ(DockingManager::CountDocked(next), 0u);
    DockedRecord stale;
    stale.building = oldHandle;
    stale.kind = kActorSoldier;
    DockingManager::AppendRecord(stale);
    // The stale record is in the list at this point, yet it counts neither towards the new
    // building's units nor towards its capacity.
    EXPECT_EQ(DockingManager::CountDocked(next), 0u);
    EXPECT_EQ(DockingManager::IsAtCapacity(next), 0);
    uint32_t real = 1000;
    DockingTurn(real);
    EXPECT_EQ(DockingManager::GetRecordCount(), 0u);
}

TEST_F(UnitBuildingOrderTest, TheDockingCapacityAndTheQueueFlagAreTheRowsOwnNotItsBatch)
{
    Building* dock = Place(9, 60, 60);
    const Z_Vector door = Door(dock);
    // The 3 comes from C71. Taking the batch size in C74 instead would give 2 and refuse the third
    // unit in the loop below.
    EXPECT_EQ(DockingManager::GetCapacity(dock), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(DockingManager::IsAtCapacity(dock), 0) << i;
        // Units are docked by direct call, without an order, so walking to the door plays no part
        // in the count.
        ASSERT_EQ(DockingManager::Dock(dock, Spawn(kActorSoldier, door.x, door.y)), 1) << i;
    }
    EXPECT_EQ(DockingManager::IsFull(dock), 1);
    EXPECT_EQ(DockingManager::Dock(dock, Spawn(kActorSoldier, door.x, door.y)), 0);
    // Full, it summons its magic kind instead of starting its batch.
    ASSERT_EQ(MagicObjectManager::Init(), 1);
    // A result of 1 means the dock let its units go. The idle queue, the empty dock and the single
    // magic object together show that it summoned and did not train.
    ASSERT_EQ(DockingManager::TryRelease(dock, nullptr), 1);
    EXPECT_EQ(dock->IsQueueRunning(), 0);
    EXPECT_EQ(DockingManager::CountDocked(dock), 0u);
    EXPECT_EQ(MagicObjectManager::GetPlayerObjectCount(dock->GetOwner()), 1u);
    MagicObjectManager::Shutdown();
}

TEST_F(UnitBuildingOrderTest, AFullClan0DockReleasesAtOnceItsSummonComesDueAfter1700MsAndItsDebrisOverTwoSeconds)
{
    // Kind 7: a clan-0 dock of two that summons instead of training.
    gGameClock.Reset();
    uint32_t real = 1000;
    auto turn = [&] { DockingTurn(real); };
    turn();
    Building* dock = Place(7, 60, 60);
    const Z_Vector door = Door(dock);
    Unit* first = Spawn(kActorSoldier, door.x, door.y);
    ASSERT_EQ(DockingManager::Dock(dock, first), 1);
    turn();
    EXPECT_EQ(DockingManager::CountDocked(dock), 1u);  // not full: kept
    ASSERT_EQ(DockingManager::Dock(dock, Spawn(kActorSoldier, door.x, door.y)), 1);
    turn();  // full: released on this turn
    const uint32_t released = gGameClock.GetGameTime();
    EXPECT_EQ(DockingManager::CountDocked(dock), 0u);
    // The release turn is time 0. The loop makes 16 turns, at 100 to 1600 ms, and the summon must
    // still be pending after each; the turn after the loop is the one at 1700, which makes it come
    // due.
    while (gGameClock.GetGameTime() < released + 1600) {
        turn();
        ASSERT_EQ(DockingManager::GetPendingSummonCount(), 1u) << gGameClock.GetGameTime() - released;
    }
    turn();
    EXPECT_EQ(gGameClock.GetGameTime() - released, 1700u);
    EXPECT_EQ(DockingManager::GetPendingSummonCount(), 0u);
    // Its debris waits for the frames (none ran: the creature came anyway)
    // and is thrown up over the two seconds after the release.
    EXPECT_EQ(DockingManager::GetPendingDebrisCount(), 32u);
    // The debris is driven by frames and not by docking turns, so the test passes the times in
    // itself. After 1000 ms between 1 and 31 of the 32 pieces must be left, after 2000 ms none.
    DockingManager::UpdateFrame(released + 1000);
    EXPECT_GT(DockingManager::GetPendingDebrisCount(), 0u);
    EXPECT_LT(DockingManager::GetPendingDebrisCount(), 32u);
    DockingManager::UpdateFrame(released + 2000);
    EXPECT_EQ(DockingManager::GetPendingDebrisCount(), 0u);
    gGameClock.Reset();
}

TEST_F(UnitBuildingOrderTest, AReleaseSummonsItsClansKindAtTheDoorFacingAwayFromTheBuilding)
{
    // A clan-0 dock's creature is kind 29 and comes 1.7 s after the release;
    // another clan's is the kind its row names, at once.
    struct Case
    {
        int32_t dockKind, summoned;
        uint32_t delay;
    };
    // Kind 7 has no C14 and is the clan-0 dock with the fixed creature. Kind 44 has C14=2 and
    // takes its creature from C72=5.
    const Case cases[] = {{7, 29, 1700}, {44, 5, 0}};
    ASSERT_EQ(MagicObjectManager::Init(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dockKind);
        // Both cases count the objects of player 0 and measure game time, so the manager and the
        // clock start afresh for each.
        MagicObjectManager::Reset();
        gGameClock.Reset();
        uint32_t real = 1000;
        auto turn = [&] { DockingTurn(real); };
        turn();
        Building* dock = Place(c.dockKind, 60, 60);
        EXPECT_EQ(DockingManager::GetSummonedKind(dock), c.summoned);
        const Z_Vector door = Door(dock);
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(DockingManager::Dock(dock, Spawn(kActorSoldier, door.x, door.y)), 1);
        turn();
        const uint32_t released = gGameClock.GetGameTime();
        ASSERT_EQ(DockingManager::CountDocked(dock), 0u);
        // With no delay the creature is there after the release turn and the loop does not run at
        // all. The limit of 3000 ms keeps a creature that never comes from hanging the test; the
        // delay check below fails instead.
        while (MagicObjectManager::GetPlayerObjectCount(0) == 0 && gGameClock.GetGameTime() < released + 3000)
            turn();
        EXPECT_EQ(gGameClock.GetGameTime() - released, c.delay);
        ASSERT_EQ(MagicObjectManager::GetPlayerObjectCount(0), 1u);
        const auto* m = static_cast<MagicObject*>(MagicObjectManager::GetPlayerObject(0, 0));
        EXPECT_EQ(m->GetKind(), c.summoned);
        EXPECT_NEAR(m->m_Position.x, door.x, 0.01f);
        EXPECT_NEAR(m->m_Position.y, door.y, 0.01f);
        // Both vectors begin as the local forward direction and are turned by the building's and
        // the creature's orientation. Their dot product on the ground is -1 when they are opposed,
        // as with (0, 1) and (0, -1).
        Z_Vector ahead(0.0f, 1.0f, 0.0f), away(0.0f, 1.0f, 0.0f);
        dock->m_Orientation.Rotate(ahead);
        m->m_Orientation.Rotate(away);
        EXPECT_NEAR(ahead.x * away.x + ahead.y * away.y, -1.0f, 0.01f);
        // The next case places its dock on the same spot.
        BuildingManager::DestroyBuilding(dock);
    }
    MagicObjectManager::Shutdown();
    gGameClock.Reset();
}

TEST_F(UnitBuildingOrderTest, AClan0DockThatFillsShowsItsFullLookAndRaisesDustFromItsStoneBones)
{
    // Four of the six stone bones exist; child 0 is the waiting look (part
    // group 2), child 1 the full look (group 1).
    const char* const kDockModel = "model dockfill version 302 group 7\n"
                                   "bone Root - 0 0 0\nbone Door Root 0 -3 0 flags 0x8000\n"
                                   "bone Dock0 Root -1 -2 0 flags 0x80\nbone Dock1 Root 1 -2 0 flags 0x80\n"
                                   "bone Bone_Emmiter_StoneParticle00 Root 1 1 2\n"
                                   "bone Bone_Emmiter_StoneParticle02 Root -1 1 2\n"
                                   "bone Bone_Emmiter_StoneParticle03 Root -1 -1 2\n"
                                   "bone Bone_Emmiter_StoneParticle05 Root 1 -1 2\n"
                                   "clip Hold 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                                   "mesh dockfill\nbox -2 -2 0 2 2 2 bone Root\n"
                                   "state Construction\nentry clip Hold children 0\n"
                                   "state Standing\nentry clip Hold children 0\n"
                                   "state Ruin\nentry clip Hold children\n"
                                   "child actor.mdl bone Root groups 2\nchild actor.mdl bone Root groups 1\n";
    ModelProject project;
    std::string error;
    // The files have to be written before the dock is placed, as the model is looked for then.
    // Writing is skipped when parsing fails, so the error printed belongs to the step that failed.
    ASSERT_TRUE(ParseModelText(kDockModel, project, error) && WriteModelFiles(project, ModelFolder(), error)) << error;
    Building* dock = Place(8, 60, 60);
    ASSERT_NE(dock->m_pModel, nullptr);
    const Model* m = dock->m_pModel;
    const Z_Vector door = Door(dock);
    ASSERT_EQ(DockingManager::Dock(dock, Spawn(kActorSoldier, door.x, door.y)), 1);
    EXPECT_FALSE(m->IsPartVisible(1));  // one of two: not full yet
    // Counted after the first unit is in, so the difference below belongs to the second one, which
    // fills the dock. It is 4 because the model has stone bones 00, 02, 03 and 05 but not 01 or
    // 04.
    const uint32_t effects = EffectManager::GetActiveCount();
    ASSERT_EQ(DockingManager::Dock(dock, Spawn(kActorSoldier, door.x, door.y)), 1);
    EXPECT_FALSE(m->IsPartVisible(0));
    EXPECT_TRUE(m->IsPartVisible(1));
    EXPECT_EQ(EffectManager::GetActiveCount(), effects + 4);  // one at each stone bone there is
    // Let out again: the waiting look comes back.
    ASSERT_NE(DockingManager::UndockUnit(dock, 0), nullptr);
    EXPECT_TRUE(m->IsPartVisible(0));
    EXPECT_FALSE(m->IsPartVisible(1));
}

TEST_F(UnitBuildingOrderTest, AUnitClimbsATowerWhichThenSeesFromItsRangeAndComesDownAgain)
{
    Building* tower = Place(kTower, 60, 60);
    // Sight starts at zero, so the radius checked below has to be set by the unit's arrival on
    // top.
    tower->SetSightRadius(0.0f);
    const Z_Vector door = Door(tower);
    Unit* u = Spawn(kActorArcher, door.x, door.y);
    ASSERT_EQ(u->PushOrder(BuildingOrder(ORDER_ENTER_WATCHTOWER, tower), 1), 1);
    Step(u, 100);
    // The tower counts the unit as its garrison from the first step, while it is still walking in,
    // so the place is taken before the climb begins.
    EXPECT_EQ(u->m_InBuilding, 1);
    EXPECT_EQ(tower->GetGarrison(), u);
    EXPECT_EQ(u->GetAnimation(), 12);  // walking in
    uint32_t now = RunWhile(u, ORDER_ENTER_WATCHTOWER, 100, 60);
    ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_STAY_IN_BUILDING);
    EXPECT_EQ(u->m_TowerOnTop, 1);
    Z_Vector top;
    ASSERT_EQ(tower->GetHardpointPosition(8, top), 1);
    // Hardpoint 8 gives the platform. The unit's own ground offset is added to it, just as it is
    // when standing on the ground.
    EXPECT_NEAR(u->m_Position.z, top.z + u->GetGroundOffset(), 1e-4f);
    EXPECT_FLOAT_EQ(tower->m_SightRadius, static_cast<float>(tower->GetRange()));

    // Leaving reverses it: climb down, walk out, stand on the ground.
    Order leave = BuildingOrder(ORDER_LEAVE_WATCHTOWER, tower);
    ASSERT_EQ(u->AddOrder(leave), 1);
    // The time returned by the way up is passed on, so the clock does not jump back between the
    // two orders.
    now = RunWhile(u, ORDER_LEAVE_WATCHTOWER, now, 80);
    EXPECT_FALSE(u->HasOrder(ORDER_LEAVE_WATCHTOWER));
    EXPECT_EQ(u->m_InBuilding, 0);
    EXPECT_EQ(tower->GetGarrison(), nullptr);
    // The ground is at height 0 here, so the offset alone remains.
    EXPECT_NEAR(u->m_Position.z, u->GetGroundOffset(), 1e-4f);
}

TEST_F(UnitBuildingOrderTest, AUnitWhoseWalkInDoesNotLiftItToTheFootStillClimbs)
{
    // The unit stands a little below the entrance foot (lower ground) and
    // its walk-in clip has no rise: it climbs once its height stops rising.
    Building* tower = Place(kTower, 60, 60);
    const Z_Vector door = Door(tower);
    Unit* u = Spawn(kActorArcher, door.x, door.y);
    ASSERT_EQ(u->PushOrder(BuildingOrder(ORDER_ENTER_WATCHTOWER, tower), 1), 1);
    Step(u, 100);
    ASSERT_EQ(u->GetAnimation(), 12);
    Z_Vector foot;
    ASSERT_EQ(tower->GetHardpointPosition(7, foot), 1);
    // Moved after the first step, when the walk-in is already playing, to 0.011 under hardpoint 7.
    // If the climb waited for the exact height of the foot, the unit would stay in its walk-in
    // until the 60 turns ran out and the next check would fail.
    u->m_Position.z = foot.z - 0.011f;
    RunWhile(u, ORDER_ENTER_WATCHTOWER, 100, 60);
    ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_STAY_IN_BUILDING);
    EXPECT_EQ(u->m_TowerOnTop, 1);
}

TEST_F(UnitBuildingOrderTest, AnOccupiedTowerMakesAClan2VisitorWaitAndSendsOthersAway)
{
    for (int32_t kind : {kMagicTower, kTower}) {
        SCOPED_TRACE(kind);
        Building* tower = Place(kind, 60, 60);
        Unit* keeper = Spawn(kActorArcher, 10, 10);
        // Puts the keeper on the tower without an order or a walk, so it does not matter that it
        // was spawned far away.
        keeper->PutInTowerAtOnce(tower);
        Unit* u = Spawn(kActorArcher, 50, 50);
        ASSERT_EQ(u->PushOrder(BuildingOrder(ORDER_ENTER_WATCHTOWER, tower), 1), 1);
        // The visitor is still about 14 away from the tower, so whether it waits or gives up is
        // settled at a distance, on the first step.
        Step(u, 100);
        if (kind == kMagicTower) {
            EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_ENTER_WATCHTOWER);
            EXPECT_EQ(u->GetAnimation(), 10);
        } else {
            EXPECT_FALSE(u->HasOrder(ORDER_ENTER_WATCHTOWER));
        }
        EXPECT_EQ(tower->GetGarrison(), keeper);
    }
}

TEST_F(UnitBuildingOrderTest, ATeleportTakesTwoStepsAndADestroyedDestinationSendsTheUnitBack)
{
    Building* from = Place(kMagicTower, 40, 40);
    Building* to = Place(kMagicTower, 80, 80);
    Z_Vector fromTop, toTop;
    ASSERT_EQ(from->GetHardpointPosition(8, fromTop), 1);
    ASSERT_EQ(to->GetHardpointPosition(8, toTop), 1);
    // The run that destroys the destination comes last, because both runs use the same two towers
    // and the other run needs both standing.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        Unit* u = Spawn(kActorArcher, 10, 10);
        u->PutInTowerAtOnce(from);
        Order teleport = Make(ORDER_TOWER_TELEPORT);
        teleport.SetInt(20, to->GetHandle());
        teleport.SetInt(24, from->GetHandle());
        // Offset 28 holds the stage of the teleport: 48 when given, 49 while the unit waits at the
        // old tower and 50 once it is at the new one.
        teleport.SetInt(28, 48);
        ASSERT_EQ(u->AddOrder(teleport), 1);
        Step(u, 1000);
        EXPECT_EQ(u->GetCurrentOrder()->GetInt(28), 49);
        // The destination is reserved from the first step, before the unit arrives there.
        EXPECT_EQ(to->m_TeleportReserved, 1);
        Step(u, 1900);  // still the first second
        EXPECT_EQ(u->GetCurrentOrder()->GetInt(28), 49);
        if (destroy) {
            to->Destroy();
            // Only 950 ms of the first second have passed. The loss is noticed on the next step,
            // without waiting for the second to end, and the unit keeps its old tower.
            Step(u, 1950);
            EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_STAY_IN_BUILDING);
            EXPECT_EQ(from->GetGarrison(), u);
            EXPECT_EQ(u->m_pBuilding, from);
            u->ClearOrders();
            u->Kill();
            // The garrison pointer is cleared by hand so that the tower does not go on naming the
            // killed unit.
            from->SetGarrison(nullptr);
            continue;
        }
        // Exactly 1000 ms after the first step the unit changes towers. In this one step the old
        // garrison is cleared, the new one set and the reservation lifted.
        Step(u, 2000);
        EXPECT_EQ(u->GetCurrentOrder()->GetInt(28), 50);
        EXPECT_EQ(from->GetGarrison(), nullptr);
        EXPECT_EQ(to->GetGarrison(), u);
        EXPECT_EQ(to->m_TeleportReserved, 0);
        EXPECT_NEAR(u->m_Position.x, toTop.x, 1e-4f);
        Step(u, 2900);
        EXPECT_EQ(u->GetCurrentOrder()->GetInt(28), 50);
        // The second stage is timed from 2000, so 2900 is 900 ms in and still too early, while
        // 3000 completes it.
        Step(u, 3000);
        EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_STAY_IN_BUILDING);
        EXPECT_EQ(u->m_TowerOnTop, 1);
        u->ClearOrders();
        u->Kill();
        to->SetGarrison(nullptr);
    }
}

TEST_F(UnitBuildingOrderTest, AFallFromAFallenTowerKillsOnlyAtTheThreshold)
{
    const struct
    {
        float health;
        // A fall of 5.0 leaves 5.5 with 0.5, which is under one whole point and kills; 6.0 leaves
        // exactly 1.0 and the unit lives. The pair 5.5 and 6.0 therefore pins the threshold, and
        // 4.5 covers damage greater than the health.
        bool dies;
    } cases[] = {{4.5f, true}, {5.5f, true}, {6.0f, false}, {9.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        Unit* u = Spawn(kActorSoldier, 30, 30);
        // Height and the inside flag are set by hand, so the fall can be tested without placing a
        // tower.
        u->m_Position.z = 6.0f;
        u->m_InBuilding = 1;
        // Fractions of a point matter here, so the float is scaled by 65536 where other tests
        // shift whole points: 5.5 becomes 360448.
        u->SetHealth(static_cast<int32_t>(c.health * 65536.0f));
        Order fall = Make(ORDER_FALL_FROM_TOWER);
        fall.SetFloat(20, 5.0f);  // 5.0 damage
        fall.SetInt(24, 51);
        ASSERT_EQ(u->AddOrder(fall), 1);
        Step(u, 100);
        EXPECT_EQ(u->IsDead() != 0, c.dies);
        EXPECT_EQ(u->GetAnimation(), c.dies ? 26 : 27);
        EXPECT_FLOAT_EQ(u->m_Position.z, 6.0f);  // the height is kept
        if (!c.dies) {
            // A survivor's order moves from stage 51 to 52 and stays on the stack while the unit
            // recovers. Only when the order ends is the unit no longer counted as inside.
            EXPECT_EQ(u->GetCurrentOrder()->GetInt(24), 52);
            RunWhile(u, ORDER_FALL_FROM_TOWER, 100, 100);
            EXPECT_FALSE(u->HasOrder(ORDER_FALL_FROM_TOWER));
            EXPECT_EQ(u->m_InBuilding, 0);
        }
        u->Kill();
    }
}

TEST_F(UnitBuildingOrderTest, AUnitInsideWithOnlyItsBaseOrderStaysInTheBuilding)
{
    Building* tower = Place(kTower, 60, 60);
    Unit* u = Spawn(kActorArcher, 10, 10);
    u->PutInTowerAtOnce(tower);
    // Clears the order stack directly, which takes away the stay order but leaves the unit inside
    // its tower. The assert makes sure that the order seen at the end is a new one.
    u->m_Orders.ClearOrders();
    ASSERT_FALSE(u->HasOrder(ORDER_STAY_IN_BUILDING));
    // Update is called here and not Step, because putting the stay order back is part of the
    // unit's own turn and not of an order's step.
    u->Update(100);
    EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_STAY_IN_BUILDING);
    EXPECT_EQ(u->GetCurrentOrder()->m_Priority, 1);
}

}  // namespace
