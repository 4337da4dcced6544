// The script events on a running skirmish: for every event code the record
// fires with its two values once its condition holds and not before, and a
// record whose object is gone (a stale handle) stays, is removed without an
// Event, or fires, as the code says. Codes that nothing registers never fire.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "FrontEnd/CampaignOvermap.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Interface/SelectionManager.h"
#include "ScriptApiGame.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitHorseOrders.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/GameObject.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Frustum.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_ViewProvider.h"

namespace {

// One call of the event function, with the code widened to a plain number so that it can be
// compared and printed like the two values.
struct Fired
{
    uint32_t code, a, b;
    bool operator==(const Fired& o) const { return code == o.code && a == o.a && b == o.b; }
};
// A global because the event function is a plain function that gets no pointer to the running
// test. It outlives a test, so SetUp and each Check empty it before use.
std::vector<Fired> gFired;

// Ignores which interface made the call, so Events from several interfaces would land in the same
// list in the order they were made.
void RecordEvent(BattleScriptInterface*, BSEvent code, unsigned int a, unsigned int b)
{
    gFired.push_back({static_cast<uint32_t>(code), a, b});
}

// The objects every case starts from: a soldier and a complete hut of
// player 0 near (20, 20); player 1 has nothing.
struct World
{
    Unit* unit = nullptr;
    Building* building = nullptr;
    // Handles noted while both objects live. The expected values use them after an object has
    // died, when asking the object itself would no longer do.
    uint32_t u = 0, b = 0;
    // Handles of another generation than the live ones, so that a gone object can be tried without
    // destroying the unit or the hut.
    uint32_t staleUnit = 0, staleBuilding = 0;
    // Borrowed from the fixture, which sets it in SetUp. Turn needs it set.
    HeadlessGame* game = nullptr;
    // One game turn (the building manager's and the fog's updates).
    void Turn() const
    {
        // The report is only there because RunTurn wants one; nothing reads it. Turn is const
        // since it changes the game and not this struct, which lets the registering functions call
        // it on their const World.
        HeadlessTurnReport report;
        game->RunTurn(&report);
    }
};

// A renderer's view straight down from 50 above a point, a quarter field
// of view each side, on a 640 x 480 screen.
Z_Vector gViewEye(20.0f, 20.0f, 50.0f);

// Hands out whatever gViewEye holds at the moment of the call, so moving the eye takes effect at
// the next frustum update. The eye travels apart from the matrix, which holds the rotation only.
int FakeView(void*, Z_RenderView* out)
{
    // Clears the twelve entries that are not set below; without it they would hold whatever the
    // caller's matrix had.
    out->view.Zero();
    out->view.m[0] = 1.0f;    // right (1, 0, 0)
    out->view.m[5] = 1.0f;    // up (0, 1, 0)
    out->view.m[10] = -1.0f;  // forward (0, 0, -1)
    out->view.m[15] = 1.0f;
    out->eye = gViewEye;
    // Half extents of 0.5 and 0.375 keep the 4 to 3 ratio of the 640 x 480 screen.
    out->halfWidth = 0.5f;
    out->halfHeight = 0.375f;
    out->nearDist = 1.0f;
    out->farDist = 200.0f;
    return 1;
}

// The horse of the befriending case.
Unit* gClaimedHorse = nullptr;

// Points the shared view frustum at a place on the ground. Both the provider and the frustum are
// global state, so TearDown has to put them back.
void LookDownAt(float x, float y)
{
    // The eye has to be moved before UpdateViewFrustum, which gets its view through FakeView.
    gViewEye.Set(x, y, 50.0f);
    const Z_ViewProvider view{nullptr, &FakeView, nullptr, nullptr, nullptr};
    Z_SetViewProvider(&view);
    UpdateViewFrustum(640, 480);
}

// What the second half of the parameterised test expects of a record that was registered with a
// stale handle.
enum class Missing {
    Stays,            // the record waits on
    RemovedSilently,  // removed without an Event
    Fires,            // the gone object counts as the condition holding
    // For codes that do not watch one given unit, building or object. The test ends before the
    // stale half, so these cases leave the stale flag unnamed.
    NotApplicable,
};

// One row of the table. The test calls reg, checks that nothing fires, calls makeTrue, checks for
// one Event and only then asks expected. A reg function therefore also has to bring the world into
// a state where its condition is false, and unless missing is NotApplicable it runs a second time,
// in the world makeTrue left behind.
struct EventCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    uint32_t code;
    // Registers with the world's objects (stale: with stale handles).
    std::function<void(BattleScriptInterface&, const World&, bool stale)> reg;
    // Makes the condition hold.
    std::function<void(World&)> makeTrue;
    // The Event values once it holds.
    std::function<Fired(const World&)> expected;
    Missing missing;
};

// Starts a new game for each test and puts back the global view afterwards, so that no case
// depends on what another has done.
class ScriptApiEventFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The seed-like second argument is the same for each test, so the cases all start from the
        // same call.
        StartScriptApiGame(m_Game, 55);
        // A fatal assertion inside a called function leaves only that function. SetUp has to look
        // for it itself and stop before it uses a game that did not start.
        if (HasFatalFailure())
            return;
        // Player 1 starts with nothing of its own.
        UnitManager::RemovePlayerUnits(1);
        // The line of sight cases rest on this: with a unit or building of player 1 still about,
        // the object might be seen before makeTrue has run.
        BuildingManager::DestroyAllOfPlayer(1);
        // Kind 10 is also what the cases about unit types register, and kind 6 below is what those
        // about building types register. Changing either here means changing them there too.
        m_World.unit = UnitManager::CreateUnit(10, 0, Z_Vector(20.0f, 20.0f, 0.0f), 0.0f);
        ASSERT_NE(m_World.unit, nullptr);
        // The last argument makes the building a finished one; the case about a building under
        // construction passes 0 instead.
        m_World.building = BuildingManager::CreateBuilding(6, 0, -1, 1);
        ASSERT_NE(m_World.building, nullptr);
        BuildingManager::PlaceBuilding(m_World.building, Z_Vector(30.0f, 30.0f, 0.0f), 0.0f);
        // The percentage is 16.16 fixed point, so 100 percent is 100 << 16, which is 6553600. The
        // cases that lower the health of the hut start from this full value.
        m_World.building->SetHealthPct(100 << 16);
        m_World.u = m_World.unit->GetHandle();
        m_World.b = m_World.building->GetHandle();
        // Built from the low 16 bits of the live handle. The live object stays in place, so a
        // record that wrongly accepted the old generation would find a real unit there and show it
        // in the test.
        m_World.staleUnit = NextHandleGeneration(static_cast<uint16_t>(m_World.u));
        m_World.staleBuilding = NextHandleGeneration(static_cast<uint16_t>(m_World.b));
        m_World.game = &m_Game;
        m_Script.Init();
        m_Script.SetEventFunction(RecordEvent);
        gFired.clear();
        // A copy of the frustum as it was before the test, for TearDown to write back.
        m_Frustum = GetViewFrustum();
    }
    // GoogleTest runs this after a failed SetUp too. The records and the scheduler go while the
    // game is still running, and the game is stopped after them.
    void TearDown() override
    {
        m_Script.ClearAllEvents();
        BattleScriptScheduler::Teardown();
        m_Game.Stop();
        // The view of the screen test goes.
        Z_SetViewProvider(nullptr);
        // GetViewFrustum gives read access only, and there is no view left from which to work the
        // old frustum out again. The cast writes the saved copy back, so that the view of the
        // screen case does not reach later tests in the same process.
        const_cast<Z_Frustum&>(GetViewFrustum()) = m_Frustum;
    }
    // One checking pass; the Events it made.
    std::vector<Fired> Check()
    {
        // Emptying the list first makes the result the Events of this pass alone. The list is
        // returned as a copy, so a later pass does not change a result the test still holds.
        gFired.clear();
        m_Script.Update();
        return gFired;
    }

    // Declared first and so destroyed last, after the script interface that works on it.
    HeadlessGame m_Game;
    BattleScriptInterface m_Script;
    World m_World;
    Z_Frustum m_Frustum;
};

// Adds the table row to the common fixture. The alias below gives the tests without a row a suite
// name of their own on the same fixture.
class ScriptApiEventTest : public ScriptApiEventFixture, public ::testing::WithParamInterface<EventCase>
{};
using ScriptApiEventEdgeTest = ScriptApiEventFixture;

// The first half follows a record through its life with live objects: waiting, firing once, gone.
// The second half registers the same record with stale handles and looks at one pass.
TEST_P(ScriptApiEventTest, FiresOnlyOnceItsConditionHoldsAndTreatsAGoneObjectAsItsCodeSays)
{
    const EventCase& c = GetParam();
    c.reg(m_Script, m_World, false);
    EXPECT_TRUE(Check().empty()) << "fired before its condition held";
    // No Event alone would not tell a waiting record from one that was dropped, so the count has
    // to be looked at as well.
    EXPECT_EQ(m_Script.GetEventCount(), 1u);
    c.makeTrue(m_World);
    const std::vector<Fired> fired = Check();
    // Has to be fatal, since the lines below read the first element.
    ASSERT_EQ(fired.size(), 1u);
    // Asked after the pass, so that values such as scores and distances are read from the world in
    // which the record fired.
    const Fired want = c.expected(m_World);
    // Compared with the code of the row itself; of the expected Fired only the two values are
    // used.
    EXPECT_EQ(fired[0].code, c.code);
    EXPECT_EQ(fired[0].a, want.a);
    EXPECT_EQ(fired[0].b, want.b);
    EXPECT_EQ(m_Script.GetEventCount(), 0u) << "a fired record is removed";

    if (c.missing == Missing::NotApplicable)
        return;
    // The checks above do not stop the test when they fail, so a record may still be there and
    // would spoil the counts of the second half.
    m_Script.ClearAllEvents();
    // The condition often still holds from makeTrue: in UnitSelected the unit is still selected. A
    // record that stays quiet now does so because its handle finds nothing, not because the
    // condition is false.
    c.reg(m_Script, m_World, true);
    const std::vector<Fired> gone = Check();
    switch (c.missing) {
    case Missing::Stays:
        EXPECT_TRUE(gone.empty());
        // This count is what separates a waiting record from a silently removed one, as neither
        // makes an Event.
        EXPECT_EQ(m_Script.GetEventCount(), 1u);
        break;
    case Missing::RemovedSilently:
        EXPECT_TRUE(gone.empty());
        EXPECT_EQ(m_Script.GetEventCount(), 0u);
        break;
    case Missing::Fires:
        // Only the number of Events matters here; the values made for a gone object are not
        // compared.
        EXPECT_EQ(gone.size(), 1u);
        EXPECT_EQ(m_Script.GetEventCount(), 0u);
        break;
    case Missing::NotApplicable:
        break;
    }
}

// Picks the live or the stale unit handle, so that one registering function serves both halves of
// the test. B does the same for the building.
uint32_t U(const World& w, bool stale)
{
    return stale ? w.staleUnit : w.u;
}
uint32_t B(const World& w, bool stale)
{
    return stale ? w.staleBuilding : w.b;
}

// Each row gives the name, the code, reg, makeTrue, expected and the treatment of a gone object,
// in that order. Many rows sit right on a limit, so that they also show whether reaching a value
// exactly is enough.
const EventCase kEventCases[] = {
    {"UnitArrived", BSE_UNIT_ARRIVED,
     [](BattleScriptInterface& s, const World& w, bool st) {
         // The order to walk is what keeps the record waiting. Its goal (60, 20) is not the
         // registered point: taking the orders away fires the record although the unit is nowhere
         // near either place.
         if (!st)
             w.unit->IssueMove(60.0f, 20.0f, 1, 0, 2, 0.0f, nullptr, 0);
         s.RegisterUnitArrived(U(w, st), 23.0f, 24.0f, 0.0f);
     },
     [](World& w) { w.unit->ClearOrders(); },
     [](const World& w) {
         // No turn runs in this case, so the unit still stands at (20, 20). That gives dx = -3 and
         // dy = -4, a distance of 5, and the Event carries it in thousandths: 5000.
         const float dx = w.unit->m_Position.x - 23.0f, dy = w.unit->m_Position.y - 24.0f;
         return Fired{BSE_UNIT_ARRIVED, w.u, static_cast<uint32_t>(std::sqrt(dx * dx + dy * dy) * 1000.0f)};
     },
     Missing::Stays},
    {"UnitSelected", BSE_UNIT_SELECTED,
     [](BattleScriptInterface& s, const World& w, bool st) { s.RegisterUnitSelected(U(w, st)); },
     [](World& w) { w.unit->m_Selected = 1; },
     [](const World& w) {
         return Fired{BSE_UNIT_SELECTED, w.u, 0};
     },
     Missing::Stays},
    {"UnitDeselected", BSE_UNIT_DESELECTED,
     [](BattleScriptInterface& s, const World& w, bool st) {
         // Starts the unit out selected, so that clearing the flag is the change the record waits
         // for.
         w.unit->m_Selected = 1;
         s.RegisterUnitDeselected(U(w, st));
     },
     [](World& w) { w.unit->m_Selected = 0; },
     [](const World& w) {
         return Fired{BSE_UNIT_DESELECTED, w.u, 0};
     },
     Missing::Stays},
    {"UnitKilled", BSE_UNIT_KILLED,
     [](BattleScriptInterface& s, const World& w, bool st) { s.RegisterUnitKilled(U(w, st)); },
     [](World& w) { w.unit->Die(); },
     [](const World& w) {
         // The killed record of a unit that was already gone ends without an Event, while the same
         // record for a building fires. A script cannot rely on the two behaving alike.
         return Fired{BSE_UNIT_KILLED, w.u, 0};
     },
     Missing::RemovedSilently},
    {"UnitHealthBelowIsStrict", BSE_UNIT_HEALTH_BELOW,
     [](BattleScriptInterface& s, const World& w, bool st) {
         // Health is 16.16 fixed point. makeTrue takes 655 of 65536 parts off, about 0.01, which
         // leaves roughly 39.99 and is enough to fire.
         w.unit->SetHealth(40 << 16);  // exactly 40 is not below 40
         s.RegisterUnitHealthBelow(U(w, st), 40);
     },
     [](World& w) { w.unit->SetHealth((40 << 16) - 655); },
     [](const World& w) {
         return Fired{BSE_UNIT_HEALTH_BELOW, w.u, 40};
     },
     Missing::Stays},
    {"UnitHealthAbove", BSE_UNIT_HEALTH_ABOVE,
     [](BattleScriptInterface& s, const World& w, bool st) {
         // The limit is strict on this side too: exactly 10 is not above 10, while 11 is.
         w.unit->SetHealth(10 << 16);
         s.RegisterUnitHealthAbove(U(w, st), 10);
     },
     [](World& w) { w.unit->SetHealth(11 << 16); },
     [](const World& w) {
         return Fired{BSE_UNIT_HEALTH_ABOVE, w.u, 10};
     },
     Missing::Stays},
    {"BuildingSelected", BSE_BUILDING_SELECTED,
     [](BattleScriptInterface& s, const World& w, bool st) { s.RegisterBuildingSelected(B(w, st)); },
     [](World& w) { w.building->m_Selected = 1; },
     [](const World& w) {
         return Fired{BSE_BUILDING_SELECTED, w.b, 0};
     },
     Missing::Stays},
    {"BuildingKilled", BSE_BUILDING_KILLED,
     [](BattleScriptInterface& s, const World& w, bool st) { s.RegisterBuildingKilled(B(w, st)); },
     [](World& w) { w.building->Destroy(); },
     [](const World& w) {
         return Fired{BSE_BUILDING_KILLED, w.b, 0};
     },
     Missing::Fires},
    {"BuildingHealthBelow", BSE_BUILDING_HEALTH_BELOW,
     [](BattleScriptInterface& s, const World& w, bool st) {
         // Current hit points are 16.16 fixed point and the maximum is a whole number, hence the
         // shift here and none in the expected value. Both give the same limit only because the
         // hut is at full health when the live record is registered; the drop to 25 percent then
         // goes below that half.
         s.RegisterBuildingHealthBelow(B(w, st), static_cast<uint32_t>(w.building->GetHitPoints() >> 16) / 2);
     },
     [](World& w) { w.building->SetHealthPct(25 << 16); },
     [](const World& w) {
         return Fired{BSE_BUILDING_HEALTH_BELOW, w.b, static_cast<uint32_t>(w.building->GetMaxHitPoints()) / 2};
     },
     Missing::Stays},
    {"AllUnitsDead", BSE_ALL_UNITS_DEAD,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterAllUnitsDead(0); },
     [](World&) { UnitManager::RemovePlayerUnits(0); },
     [](const World&) {
         return Fired{BSE_ALL_UNITS_DEAD, 0, 0};
     },
     Missing::NotApplicable},
    {"NumBuildingsBuiltOfAKind", BSE_NUM_BUILDINGS_BUILT,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterNumBuildingsBuilt(0, 2, 6); },
     [](World&) {
         // The hut from SetUp is the first of kind 6 and this one the second, which meets the
         // registered number of 2.
         Building* b = BuildingManager::CreateBuilding(6, 0, -1, 1);
         BuildingManager::PlaceBuilding(b, Z_Vector(40.0f, 30.0f, 0.0f), 0.0f);
     },
     [](const World&) {
         // The second value is the building kind that was registered, not the number reached.
         return Fired{BSE_NUM_BUILDINGS_BUILT, 0, 6};
     },
     Missing::NotApplicable},
    {"PlayerNearWaypoint", BSE_PLAYER_NEAR_WAYPOINT,
     [](BattleScriptInterface& s, const World&, bool) {
         uint32_t wp = 0;
         // The unit starts at (20, 20), far outside the radius of 3. makeTrue puts it at (81, 79),
         // one unit off on each axis and so about 1.41 away.
         s.WaypointCreate(80.0f, 80.0f, wp);
         s.RegisterPlayerNearWaypoint(0, wp, 3);
     },
     [](World& w) { w.unit->SetPositionOnGround(Z_Vector(81.0f, 79.0f, 0.0f)); },
     [](const World&) {
         return Fired{BSE_PLAYER_NEAR_WAYPOINT, 0, 0};
     },
     Missing::NotApplicable},
    {"UnitNearWaypoint", BSE_UNIT_NEAR_WAYPOINT,
     [](BattleScriptInterface& s, const World& w, bool st) {
         uint32_t wp = 0;
         s.WaypointCreate(80.0f, 80.0f, wp);
         s.RegisterUnitNearWaypoint(U(w, st), wp, 3);
     },
     [](World& w) { w.unit->SetPositionOnGround(Z_Vector(81.0f, 79.0f, 0.0f)); },
     [](const World& w) {
         return Fired{BSE_UNIT_NEAR_WAYPOINT, w.u, 0};
     },
     Missing::Stays},
    {"NumUnitsLostToOnePlayer", BSE_NUM_UNITS_LOST_AP,
     [](BattleScriptInterface& s, const World&, bool) {
         // The killer comes first and the player who lost the unit second. This loss happens
         // before the registration and still counts: only one more follows, yet the limit of 2 is
         // met.
         PlayerManager::CountUnitKilled(1, 0);
         s.RegisterNumUnitsLostAP(0, 2, BSE_GREATER_EQUAL, 1);
     },
     [](World&) { PlayerManager::CountUnitKilled(1, 0); },
     [](const World&) {
         // The second value is the player who did the killing, not the number of losses, which is
         // 2 by now.
         return Fired{BSE_NUM_UNITS_LOST_AP, 0, 1};
     },
     Missing::NotApplicable},
    {"TotalRiceStored", BSE_TOTAL_RICE_STORED,
     [](BattleScriptInterface& s, const World&, bool) {
         // Starts below the limit of 50; makeTrue then sets exactly 50, so reaching the amount is
         // enough.
         PlayerManager::GetPlayer(0)->SetRice(10);
         s.RegisterTotalRiceStored(0, 50);
     },
     [](World&) { PlayerManager::GetPlayer(0)->SetRice(50); },
     [](const World&) {
         return Fired{BSE_TOTAL_RICE_STORED, 0, 50};
     },
     Missing::NotApplicable},
    {"RiceCollectedCountsOnlyGathering", BSE_RICE_COLLECTED,
     [](BattleScriptInterface& s, const World&, bool) {
         PlayerManager::GetPlayer(0)->SetRice(0);
         s.RegisterRiceCollected(0, 5);
         s.ResourceAddRice(0, 3);  // given, not collected
     },
     [](World&) { PlayerManager::GetPlayer(0)->AddRice(5, 1); },
     [](const World&) {
         return Fired{BSE_RICE_COLLECTED, 0, 5};
     },
     Missing::NotApplicable},
    {"NumUnitsOnSideWithPopulationZero", BSE_NUM_UNITS_ON_SIDE,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterNumUnitsOnSide(0, 0, 5, BSE_EQUAL, -1); },
     [](World&) { UnitManager::RemovePlayerUnits(0); },
     [](const World&) {
         // The 5 is handed back as it was registered. It cannot be a count, as the player has no
         // units left when the record fires.
         return Fired{BSE_NUM_UNITS_ON_SIDE, 0, 5};
     },
     Missing::NotApplicable},
    {"FireAboveValueAtExactlyHalf", BSE_BUILDING_FIRE_ABOVE_VALUE,
     [](BattleScriptInterface& s, const World& w, bool st) {
         w.building->SetFireLevel(0.499f);  // 49 < 50
         s.RegisterBuildingFireAboveValue(B(w, st), 50);
     },
     [](World& w) { w.building->SetFireLevel(0.5f); },
     [](const World& w) {
         // A level of 0.5 gives 50, equal to the limit, and still fires. Unlike the health
         // records, this one counts the limit itself as above.
         return Fired{BSE_BUILDING_FIRE_ABOVE_VALUE, w.b, 50};
     },
     Missing::Stays},
    {"UnitStaminaBelow", BSE_UNIT_STAMINA_BELOW,
     [](BattleScriptInterface& s, const World& w, bool st) {
         // The maximum is a whole number and the current stamina 16.16 fixed point, hence the
         // shift. The limit is a fraction of the maximum: full stamina is over 0.5, and the
         // quarter set by makeTrue is under it.
         w.unit->SetStamina(w.unit->GetMaxStamina() << 16);
         s.RegisterUnitStaminaBelow(U(w, st), 0.5f);
     },
     [](World& w) { w.unit->SetStamina((w.unit->GetMaxStamina() << 16) / 4); },
     [](const World& w) {
         // The fraction that was registered is not handed back; the second value is 0.
         return Fired{BSE_UNIT_STAMINA_BELOW, w.u, 0};
     },
     Missing::Stays},
    {"BuildingPlacement", BSE_BUILDING_PLACEMENT,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterBuildingPlacement(0, 6); },
     [](World&) {
         // The hut from SetUp has the same kind and player but was placed before the registration,
         // and does not fire the record. Only this new placement does.
         Building* b = BuildingManager::CreateBuilding(6, 0, -1, 1);
         BuildingManager::PlaceBuilding(b, Z_Vector(40.0f, 30.0f, 0.0f), 0.0f);
     },
     [](const World&) {
         return Fired{BSE_BUILDING_PLACEMENT, 0, 6};
     },
     Missing::NotApplicable},
    {"BuildingDeselected", BSE_BUILDING_DESELECTED,
     [](BattleScriptInterface& s, const World& w, bool st) {
         w.building->m_Selected = 1;
         s.RegisterBuildingDeselected(B(w, st));
     },
     [](World& w) { w.building->m_Selected = 0; },
     [](const World& w) {
         return Fired{BSE_BUILDING_DESELECTED, w.b, 0};
     },
     Missing::Stays},
    {"BuildingHealthAbove", BSE_BUILDING_HEALTH_ABOVE,
     [](BattleScriptInterface& s, const World& w, bool st) {
         // 10 percent is well below the limit of half the maximum, so the record has to wait until
         // the hut is back at full health.
         w.building->SetHealthPct(10 << 16);
         s.RegisterBuildingHealthAbove(B(w, st), static_cast<uint32_t>(w.building->GetMaxHitPoints()) / 2);
     },
     [](World& w) { w.building->SetHealthPct(100 << 16); },
     [](const World& w) {
         return Fired{BSE_BUILDING_HEALTH_ABOVE, w.b, static_cast<uint32_t>(w.building->GetMaxHitPoints()) / 2};
     },
     Missing::Stays},
    {"OvermapSelection", BSE_OVERMAP_SELECTION,
     [](BattleScriptInterface& s, const World&, bool) {
         s.OvermapEnableAllProvinces();
         // The overmap is global, so a pick left over from earlier could otherwise fire the record
         // in its first pass. It is cleared before the new selection starts.
         gOvermap.ClearPick();
         gOvermap.StartSelection();
         s.RegisterOvermapSelection();
     },
     [](World&) {
         // The player clicks the fourth province.
         Z_Control province;
         // The click is made with a bare control that carries nothing but the province's id, so no
         // overmap screen has to be open.
         province.m_Id = Overmap::FIRST_PICKABLE + 3;
         gOvermap.OnClick(&province);
     },
     [](const World&) {
         return Fired{BSE_OVERMAP_SELECTION, 0, 0};
     },
     Missing::NotApplicable},
    {"UnitTypeSelected", BSE_UNIT_TYPE_SELECTED,
     [](BattleScriptInterface& s, const World&, bool) {
         // The record looks at the player's selection list and not at the flag on the unit, which
         // the UnitSelected case uses. The list is emptied first so that nothing of kind 10 is in
         // it.
         PlayerSelections::ClearPlayerSelection(0);
         s.RegisterUnitTypeSelected(10, 0);
     },
     [](World& w) { PlayerSelections::AddToPlayerSelection(0, w.unit); },
     [](const World&) {
         // The first value is the unit type and the second the player, the order in which they
         // were registered.
         return Fired{BSE_UNIT_TYPE_SELECTED, 10, 0};
     },
     Missing::NotApplicable},
    {"BuildingTypeSelected", BSE_BUILDING_TYPE_SELECTED,
     [](BattleScriptInterface& s, const World&, bool) {
         PlayerSelections::ClearPlayerBuilding(0);
         s.RegisterBuildingTypeSelected(6, 0);
     },
     [](World& w) { PlayerSelections::SetPlayerBuilding(0, w.building); },
     [](const World&) {
         return Fired{BSE_BUILDING_TYPE_SELECTED, 6, 0};
     },
     Missing::NotApplicable},
    {"AllBuildingsDead", BSE_ALL_BUILDINGS_DEAD,
     [](BattleScriptInterface& s, const World& w, bool) {
         w.Turn();  // the building update notes that player 0 has had a building
         s.RegisterAllBuildingsDead(0);
     },
     [](World& w) {
         // Destroying the buildings is followed by a turn, so that the building update can take
         // note that the player has none left before the record is checked.
         BuildingManager::DestroyAllOfPlayer(0);
         w.Turn();
     },
     [](const World&) {
         return Fired{BSE_ALL_BUILDINGS_DEAD, 0, 0};
     },
     Missing::NotApplicable},
    {"EverythingDead", BSE_EVERYTHING_DEAD,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterEverythingDead(0); },
     [](World& w) {
         UnitManager::RemovePlayerUnits(0);
         BuildingManager::DestroyAllOfPlayer(0);
         w.Turn();
     },
     [](const World&) {
         return Fired{BSE_EVERYTHING_DEAD, 0, 0};
     },
     Missing::NotApplicable},
    {"NumUnitsLostInAll", BSE_NUM_UNITS_LOST,
     [](BattleScriptInterface& s, const World&, bool) {
         // The limit is set relative to the present score, so the case does not depend on the
         // score starting at zero. From a score of 0 the limit is 3: the two losses below leave it
         // at 2, and the one in makeTrue reaches it. The -1 stands where the cases about one
         // opponent name a player.
         s.RegisterNumUnitsLost(0, PlayerManager::GetScore(0, SCORE_UNITS_LOST) + 3, BSE_GREATER_EQUAL, -1);
         PlayerManager::CountUnitLost(0);
         PlayerManager::CountUnitLost(0);
     },
     [](World&) { PlayerManager::CountUnitLost(0); },
     [](const World&) {
         // Read after the third loss, when the score and the registered limit are the same number.
         return Fired{BSE_NUM_UNITS_LOST, 0, static_cast<uint32_t>(PlayerManager::GetScore(0, SCORE_UNITS_LOST))};
     },
     Missing::NotApplicable},
    {"NumBuildingsLostToOnePlayer", BSE_NUM_BUILDINGS_LOST_AP,
     [](BattleScriptInterface& s, const World&, bool) {
         PlayerManager::CountBuildingDestroyed(2, 0);  // another destroyer does not count
         s.RegisterNumBuildingsLostAP(0, 1, BSE_GREATER_EQUAL, 1);
     },
     [](World&) { PlayerManager::CountBuildingDestroyed(1, 0); },
     [](const World&) {
         return Fired{BSE_NUM_BUILDINGS_LOST_AP, 0, 1};
     },
     Missing::NotApplicable},
    {"TotalWaterStored", BSE_TOTAL_WATER_STORED,
     [](BattleScriptInterface& s, const World&, bool) {
         PlayerManager::GetPlayer(0)->SetWater(0);
         s.RegisterTotalWaterStored(0, 20);
     },
     [](World&) { PlayerManager::GetPlayer(0)->SetWater(20); },
     [](const World&) {
         return Fired{BSE_TOTAL_WATER_STORED, 0, 20};
     },
     Missing::NotApplicable},
    {"UnitTypeNearWaypoint", BSE_UNIT_TYPE_NEAR_WAYPOINT,
     [](BattleScriptInterface& s, const World&, bool) {
         uint32_t wp = 0;
         s.WaypointCreate(80.0f, 80.0f, wp);
         s.RegisterUnitTypeNearWaypoint(10, 1, wp, 3);
     },
     [](World& w) { w.unit->SetPositionOnGround(Z_Vector(79.0f, 81.0f, 0.0f)); },
     [](const World&) {
         return Fired{BSE_UNIT_TYPE_NEAR_WAYPOINT, 10, 0};
     },
     Missing::NotApplicable},
    {"RiceWatered", BSE_RICE_WATERED,
     [](BattleScriptInterface& s, const World&, bool) {
         // Five more than the present score, which makeTrue then adds in one go to land exactly on
         // the limit.
         s.RegisterRiceWatered(0, static_cast<uint32_t>(PlayerManager::GetScore(0, SCORE_RICE_WATERED)) + 5);
     },
     [](World&) { PlayerManager::AddRiceWatered(0, 5); },
     [](const World&) {
         return Fired{BSE_RICE_WATERED, 0, static_cast<uint32_t>(PlayerManager::GetScore(0, SCORE_RICE_WATERED))};
     },
     Missing::NotApplicable},
    {"NumHorsesCaptured", BSE_NUM_HORSES_CAPTURED,
     [](BattleScriptInterface& s, const World&, bool) {
         s.RegisterNumHorsesCaptured(0, static_cast<uint32_t>(PlayerManager::GetScore(0, SCORE_HORSES_CAPTURED)) + 1);
     },
     [](World&) { PlayerManager::CountHorseCaptured(0); },
     [](const World&) {
         return Fired{BSE_NUM_HORSES_CAPTURED, 0,
                      static_cast<uint32_t>(PlayerManager::GetScore(0, SCORE_HORSES_CAPTURED))};
     },
     Missing::NotApplicable},
    {"BoulderRolled", BSE_BOULDER_ROLLED,
     [](BattleScriptInterface& s, const World& w, bool st) {
         WorldObject* o = ObjectManager::CreateObject(WORLD_KIND_BOULDER, -1,
                                                      Z_Matrix(Z_Vector(50.0f, 50.0f, 0.0f), Z_Quaternion()), -1);
         // The record gets only the handle, yet fires when the boulder has moved. It goes by the
         // place the boulder had at this call, so the object must already stand at its starting
         // point.
         s.RegisterBoulderRolled(st ? w.staleUnit : o->GetHandle());
     },
     [](World&) {
         // World keeps no pointer to the boulder, so it is looked up by its place: here at x = 50,
         // and in the expected value at x = 51, where this step has moved it.
         WorldObject* o = ObjectManager::FindObjectAt(50.0f, 50.0f);
         o->m_Position.x += 1.0f;  // exactly 1.0 away counts
     },
     [](const World&) {
         return Fired{BSE_BOULDER_ROLLED, ObjectManager::FindObjectAt(51.0f, 50.0f)->GetHandle(), 0};
     },
     Missing::Stays},
    {"FireBelowValue", BSE_BUILDING_FIRE_BELOW_VALUE,
     [](BattleScriptInterface& s, const World& w, bool st) {
         // 0.8 is over the limit of 20 hundredths. makeTrue sets 0.2, which is exactly the limit
         // and fires, so this record counts the limit itself as below.
         w.building->SetFireLevel(0.8f);
         s.RegisterBuildingFireBelowValue(B(w, st), 20);
     },
     [](World& w) { w.building->SetFireLevel(0.2f); },
     [](const World& w) {
         return Fired{BSE_BUILDING_FIRE_BELOW_VALUE, w.b, 20};
     },
     Missing::Stays},
    {"UnitStaminaAbove", BSE_UNIT_STAMINA_ABOVE,
     [](BattleScriptInterface& s, const World& w, bool st) {
         w.unit->SetStamina(0);
         s.RegisterUnitStaminaAbove(U(w, st), 0.5f);
     },
     [](World& w) { w.unit->SetStamina(w.unit->GetMaxStamina() << 16); },
     [](const World& w) {
         return Fired{BSE_UNIT_STAMINA_ABOVE, w.u, 0};
     },
     Missing::Stays},
    {"BuildingTypeIsConstructing", BSE_BUILDING_TYPE_IS_CONSTRUCTING,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterBuildingTypeIsConstructing(0, 6); },
     [](World&) {
         // The 0 leaves the building unfinished. The finished hut of the same kind from SetUp is
         // there all along and does not fire the record.
         Building* b = BuildingManager::CreateBuilding(6, 0, -1, 0);
         BuildingManager::PlaceBuilding(b, Z_Vector(40.0f, 30.0f, 0.0f), 0.0f);
     },
     [](const World&) {
         return Fired{BSE_BUILDING_TYPE_IS_CONSTRUCTING, 0, 6};
     },
     Missing::NotApplicable},
    {"NumBuildingsLostInAll", BSE_NUM_BUILDINGS_LOST,
     [](BattleScriptInterface& s, const World&, bool) {
         s.RegisterNumBuildingsLost(0, PlayerManager::GetScore(0, SCORE_BUILDINGS_LOST) + 1, BSE_GREATER_EQUAL, -1);
     },
     [](World&) { PlayerManager::CountBuildingLost(0); },
     [](const World&) {
         return Fired{BSE_NUM_BUILDINGS_LOST, 0,
                      static_cast<uint32_t>(PlayerManager::GetScore(0, SCORE_BUILDINGS_LOST))};
     },
     Missing::NotApplicable},
    {"WaterCollected", BSE_WATER_COLLECTED,
     [](BattleScriptInterface& s, const World&, bool) {
         // After the registration 3 units come in, which is short of 4. The single unit from
         // makeTrue completes the amount, so separate gatherings add up.
         PlayerManager::GetPlayer(0)->SetWater(0);
         s.RegisterWaterCollected(0, 4);
         PlayerManager::GetPlayer(0)->AddWater(3, 1);
     },
     [](World&) { PlayerManager::GetPlayer(0)->AddWater(1, 1); },
     [](const World&) {
         return Fired{BSE_WATER_COLLECTED, 0, 4};
     },
     Missing::NotApplicable},
    {"PlayerDisabled", BSE_PLAYER_DISABLED,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterPlayerDisabled(0); },
     [](World&) {
         // No turn is run here, unlike in the AllBuildingsDead and EverythingDead cases: this
         // record fires on the pass right after the removal.
         UnitManager::RemovePlayerUnits(0);
         BuildingManager::DestroyAllOfPlayer(0);
     },
     [](const World&) {
         return Fired{BSE_PLAYER_DISABLED, 0, 0};
     },
     Missing::NotApplicable},
    // Player 1 has nothing that sees; one of its units next to the object
    // does, once the fog has been updated by a game turn.
    {"UnitInLOS", BSE_UNIT_IN_LOS,
     [](BattleScriptInterface& s, const World& w, bool st) { s.RegisterUnitInLOS(U(w, st), 1); },
     [](World& w) {
         // Two units away from the watched soldier, which puts it in sight. The turns that follow
         // let the fog take the new unit into account.
         UnitManager::CreateUnit(10, 1, Z_Vector(22.0f, 20.0f, 0.0f), 0.0f);
         for (int i = 0; i < 10; ++i)
             w.Turn();
     },
     [](const World& w) {
         // The second value is the player who sees the unit, not the one who owns it.
         return Fired{BSE_UNIT_IN_LOS, w.u, 1};
     },
     Missing::Stays},
    {"BuildingInLOS", BSE_BUILDING_IN_LOS,
     [](BattleScriptInterface& s, const World& w, bool st) { s.RegisterBuildingInLOS(B(w, st), 1); },
     [](World& w) {
         UnitManager::CreateUnit(10, 1, Z_Vector(30.0f, 26.0f, 0.0f), 0.0f);
         for (int i = 0; i < 10; ++i)
             w.Turn();
     },
     [](const World& w) {
         return Fired{BSE_BUILDING_IN_LOS, w.b, 1};
     },
     Missing::Stays},
    // A unit in training in the player's hut.
    {"UnitEnteredBuilding", BSE_UNIT_ENTERED_BUILDING,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterUnitEnteredBuilding(0, 6); },
     [](World& w) { w.building->m_Occupant.kind = 5; },
     [](const World& w) {
         // The Event names the building that was entered, although the record was registered for a
         // player and a building kind.
         return Fired{BSE_UNIT_ENTERED_BUILDING, w.b, 6};
     },
     Missing::NotApplicable},
    {"UnitTypeEnteredBuildingType", BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE,
     [](BattleScriptInterface& s, const World& w, bool) {
         w.building->m_Occupant.kind = 5;  // another kind inside does not count
         s.RegisterUnitTypeEnteredBuildingType(0, 10, 6);
     },
     [](World& w) { w.building->m_Occupant.kind = 10; },
     [](const World&) {
         // The unit type and the building type are handed back; the player, though registered, is
         // not.
         return Fired{BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE, 10, 6};
     },
     Missing::NotApplicable},
    {"BattleGearUsed", BSE_BATTLE_GEAR_USED,
     [](BattleScriptInterface& s, const World& w, bool) {
         s.UnitGrantBattleGear(w.u, 3);  // carried, not in use
         s.RegisterBattleGearUsed(0, 3);
     },
     [](World& w) {
         // A fatal assertion leaves only this function. The test itself goes on to its next check,
         // where the record will not have fired.
         ASSERT_NE(w.unit->GetBattleGear(), nullptr);
         // Starting the gear is followed by a few turns, so that it is in use when the record is
         // checked.
         w.unit->ActivateBattleGear(0);
         for (int i = 0; i < 3; ++i)
             w.Turn();
     },
     [](const World&) {
         return Fired{BSE_BATTLE_GEAR_USED, 0, 3};
     },
     Missing::NotApplicable},
    {"TechniqueLearned", BSE_TECHNIQUE_LEARNED,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterTechniqueLearned(0, 7); },
     [](World&) {
         // The technique is gained through a second interface. The waiting record therefore has to
         // find it in the state of the game, not in something its own interface was told.
         BattleScriptInterface other;
         other.Init();
         other.GainTechnique(0, 7);
     },
     [](const World&) {
         return Fired{BSE_TECHNIQUE_LEARNED, 0, 7};
     },
     Missing::NotApplicable},
    // A technique under research in one of the player's buildings.
    {"TechniqueStarted", BSE_TECHNIQUE_STARTED,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterTechniqueStarted(0, 7); },
     [](World& w) { w.building->m_UpgradeId = 7; },
     [](const World&) {
         return Fired{BSE_TECHNIQUE_STARTED, 0, 7};
     },
     Missing::NotApplicable},
    {"UnitMounted", BSE_UNIT_MOUNTED,
     [](BattleScriptInterface& s, const World& w, bool st) { s.RegisterUnitMounted(U(w, st)); },
     [](World& w) {
         // The horse stands one unit from the soldier, and MountAtOnce seats him without a walk,
         // so the case needs no turns.
         Unit* horse = UnitManager::CreateUnit(UNIT_KIND_HORSE, 0, Z_Vector(21.0f, 20.0f, 0.0f), 0.0f);
         ASSERT_NE(horse, nullptr);
         w.unit->MountAtOnce(horse->GetHandle());
     },
     [](const World& w) {
         return Fired{BSE_UNIT_MOUNTED, w.u, 0};
     },
     Missing::Stays},
    // The view looks down at the unit; then at the point.
    {"LocationOnScreen", BSE_LOCATION_ON_SCREEN,
     [](BattleScriptInterface& s, const World&, bool) {
         // Fixes the view first, as the frustum could otherwise still hold something from before.
         // The registered point (80, 60) is 60 and 40 units away from where the eye looks, and so
         // off the screen.
         LookDownAt(20.0f, 20.0f);
         s.RegisterLocationOnScreen(80.0f, 60.0f, 1.0f, 42);
     },
     [](World&) { LookDownAt(80.0f, 60.0f); },
     [](const World&) {
         // The 42 is the number given at registration, handed back so that a script can tell
         // several such records apart.
         return Fired{BSE_LOCATION_ON_SCREEN, 42, 0};
     },
     Missing::NotApplicable},
    // A peasant that has claimed a horse, which then walks led by it.
    {"HorseBefriended", BSE_HORSE_BEFRIENDED,
     [](BattleScriptInterface& s, const World&, bool) {
         Unit* peasant = UnitManager::CreateUnit(5, 0, Z_Vector(18.0f, 18.0f, 0.0f), 0.0f);
         Unit* horse = UnitManager::CreateUnit(UNIT_KIND_HORSE, 0, Z_Vector(18.0f, 16.0f, 0.0f), 0.0f);
         ASSERT_TRUE(peasant != nullptr && horse != nullptr);
         // The claim alone must not be enough: it stands from the start, and the first pass still
         // expects no Event.
         peasant->m_pClaimedHorse = horse;
         gClaimedHorse = horse;
         Order held;
         held.m_Kind = ORDER_HORSE;
         // The mode of a horse order is the integer at offset 24 of its data. Held is the state
         // before the horse walks along, and makeTrue later changes the same field to led.
         held.SetInt(24, HORSE_MODE_HELD);
         horse->AddOrder(held);
         s.RegisterHorseBefriended(0);
     },
     [](World&) {
         const int32_t at = gClaimedHorse->FindOrder(ORDER_HORSE, 1);
         // A negative index means the order was not found, and it must not go on to GetOrderAt.
         ASSERT_GE(at, 0);
         // Changes the mode inside the order the horse already has, so no second order is added
         // and no turn is needed.
         gClaimedHorse->GetOrderAt(at)->SetInt(24, HORSE_MODE_LED);
     },
     [](const World&) {
         return Fired{BSE_HORSE_BEFRIENDED, 0, 0};
     },
     Missing::NotApplicable},
    // The player's clan's watchtower with the unit on duty in it.
    {"UnitTypeEnteredWatchTower", BSE_UNIT_TYPE_ENTERED_WATCH_TOWER,
     [](BattleScriptInterface& s, const World&, bool) { s.RegisterUnitTypeEnteredWatchTower(0, 10); },
     [](World& w) {
         const int32_t clan = PlayerManager::GetPlayer(0)->GetClan();
         // Each clan has its own kind of watchtower, and the record names none, so the case has to
         // build the one that fits: clan 2 gets kind 53, for example, and a clan other than 0, 2
         // or 3 gets 66.
         const int32_t kind = clan == 0 ? 13 : clan == 2 ? 53 : clan == 3 ? 39 : 66;
         Building* tower = BuildingManager::CreateBuilding(kind, 0, -1, 1);
         ASSERT_NE(tower, nullptr);
         BuildingManager::PlaceBuilding(tower, Z_Vector(24.0f, 20.0f, 0.0f), 0.0f);
         // Puts the unit on duty directly, without orders or turns.
         w.unit->PutInTowerAtOnce(tower);
     },
     [](const World&) {
         return Fired{BSE_UNIT_TYPE_ENTERED_WATCH_TOWER, 0, 10};
     },
     Missing::NotApplicable},
};

// Records that nothing can register, and the records that end without an
// Event: none of them ever reaches the plug-in.
TEST_F(ScriptApiEventEdgeTest, CodesThatNeverFireAndRecordsThatEndSilentlyNeverCallEvent)
{
    // Covers named codes and the bare number 62. Each is tried in both modes of CheckScriptEvent,
    // since skip mode can end a wait that the normal mode would keep.
    for (uint32_t code : {static_cast<uint32_t>(BSE_UNIT_FACING_POSITION), static_cast<uint32_t>(BSE_UNUSED_44),
                          static_cast<uint32_t>(BSE_NONE), 62u}) {
        ScriptEventRecord r;
        // Fill takes its parameters from this global stream, so they have to be pushed before it
        // is called.
        gScriptParamStream.PushU32(m_World.u);
        r.Fill(code);
        EXPECT_FALSE(CheckScriptEvent(&r, &m_Script, 0)) << code;
        EXPECT_FALSE(CheckScriptEvent(&r, &m_Script, 1)) << code;
    }
    // A boulder record for something that is no world object keeps no code:
    // the handle of the world objects' last slot, which no level fills (a
    // unit's handle may name a world object too, the pools' handles overlap).
    const uint32_t noWorldObject = WORLD_OBJECT_POOL_SIZE - 1;
    // The whole step rests on this slot being free, so the test stops here if a level ever fills
    // it.
    ASSERT_NE(ObjectManager::GetObject(noWorldObject)->IsFree(), 0u);
    m_Script.RegisterBoulderRolled(noWorldObject);
    ASSERT_EQ(m_Script.GetEventCount(), 1u);
    // The registration still adds a record, but one whose code never fires. It takes up a place in
    // the list until the events are cleared.
    EXPECT_EQ(m_Script.GetEventRecord(0)->m_Code, static_cast<uint32_t>(BSE_NONE));
    // An empty building fires at once; a gone one is dropped without Event.
    m_Script.RegisterBuildingIsEmpty(m_World.b);
    m_Script.RegisterBuildingIsEmpty(m_World.staleBuilding);
    // The animation record returns the unit to idle and never calls Event,
    // nor does it for a unit that is gone.
    m_Script.RegisterAnimationComplete(m_World.staleUnit);
    m_Script.RegisterUnitKilled(m_World.staleUnit);
    // The five are the boulder record, the two for empty buildings, the animation record and the
    // killed record.
    ASSERT_EQ(m_Script.GetEventCount(), 5u);
    std::vector<Fired> passes;
    // Several passes show that no record fires late and that the empty building is not reported a
    // second time.
    for (int i = 0; i < 3; ++i)
        for (const Fired& f : Check())
            passes.push_back(f);
    // Only the empty building ever reaches the plug-in, once; the gone
    // building, the animation records and the killed record of a gone unit
    // end without an Event.
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0], (Fired{BSE_BUILDING_IS_EMPTY, m_World.b, 0}));
    // What stays is the boulder record with no code.
    ASSERT_EQ(m_Script.GetEventCount(), 1u);
    EXPECT_EQ(m_Script.GetEventRecord(0)->m_Code, static_cast<uint32_t>(BSE_NONE));
    // The second round leaves out the boulder record. The list can then run empty, which shows
    // that one pass is enough to end the other records.
    m_Script.ClearAllEvents();
    m_Script.RegisterBuildingIsEmpty(m_World.b);
    m_Script.RegisterBuildingIsEmpty(m_World.staleBuilding);
    m_Script.RegisterAnimationComplete(m_World.staleUnit);
    const std::vector<Fired> fired = Check();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], (Fired{BSE_BUILDING_IS_EMPTY, m_World.b, 0}));
    EXPECT_EQ(m_Script.GetEventCount(), 0u);

    // A building that is gone leaves a done-training record waiting; with
    // the letterbox at rest a cinematic transition has ended.
    m_Script.RegisterBuildingDoneTraining(m_World.staleBuilding);
    // Registered between the two records for gone objects, so the order of the Events below can be
    // told from the order of registration.
    m_Script.RegisterCinematicTransition();
    // A unit that is gone counts as idle: a wait on it ends.
    m_Script.RegisterUnitIdle(m_World.staleUnit);
    const std::vector<Fired> rest = Check();
    ASSERT_EQ(rest.size(), 2u);
    // Events come in the order the records were registered. The waiting done-training record in
    // front of these two does not hold them back.
    EXPECT_EQ(rest[0], (Fired{BSE_CINEMATIC_TRANSITION, 0, 0}));
    // The stale handle is handed back just as it was registered, though no unit answers to it.
    EXPECT_EQ(rest[1], (Fired{BSE_UNIT_IDLE, m_World.staleUnit, 0}));
    // The one left is the done-training record of the gone building.
    EXPECT_EQ(m_Script.GetEventCount(), 1u);
}

// A wait on a unit's arrival in skip mode puts the unit at its goal on the
// ground, even while it is still walking there.
TEST_F(ScriptApiEventEdgeTest, ASkippedArrivalWaitPutsTheUnitAtItsGoal)
{
    m_World.unit->IssueMove(60.0f, 20.0f, 1, 0, 2, 0.0f, nullptr, 0);
    ScriptEventRecord r;
    // The stream has to hold the values in the order the arrival record reads them: the unit, x, y
    // and then the last number, as in RegisterUnitArrived.
    gScriptParamStream.PushU32(m_World.u);
    gScriptParamStream.PushF32(44.0f);
    gScriptParamStream.PushF32(26.0f);
    gScriptParamStream.PushF32(0.5f);
    r.Fill(BSE_UNIT_ARRIVED);
    // In normal mode the unit still has its order to walk, so the wait goes on and the record can
    // be checked again.
    EXPECT_FALSE(CheckScriptEvent(&r, nullptr, 0));
    // Skip mode ends the same wait at once by moving the unit. Neither call is given an interface,
    // so this code has to work without one.
    EXPECT_TRUE(CheckScriptEvent(&r, nullptr, 1));
    // The goal is the one in the record, (44, 26), and not the (60, 20) of the order the unit was
    // following.
    EXPECT_FLOAT_EQ(m_World.unit->m_Position.x, 44.0f);
    EXPECT_FLOAT_EQ(m_World.unit->m_Position.y, 26.0f);
}

// Makes one test for each row and names it after the row, so a failure shows at once which event
// code it belongs to.
INSTANTIATE_TEST_SUITE_P(EveryCode, ScriptApiEventTest, ::testing::ValuesIn(kEventCases),
                         [](const ::testing::TestParamInfo<EventCase>& i) { return std::string(i.param.name); });

}  // namespace
