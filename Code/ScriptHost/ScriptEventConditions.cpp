/*
 * Decides whether the condition a mission script waits for holds at this moment.
 * TestScriptEventCondition picks a case by event code, reads that case's parameters from the word
 * stream, asks the unit, building, player, fog, terrain or camera code, and hands back a result
 * with up to two values for the event. The helpers above it check script numbers, count units near
 * waypoints and answer the longer questions about a whole player. Nothing is remembered here
 * between calls: a condition that compares with an earlier moment gets the old value as a
 * parameter. PlaceUnitAtScriptDestination stands apart and sets a unit down at a point.
 */
#include "ScriptHost/ScriptEventConditions.h"

#include <cmath>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameFeedback.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/CinematicCamera.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "ScriptHost/ScriptLookups.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitHorseOrders.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Frustum.h"

namespace {

// Exclusive upper limits for numbers that come from scripts: with 84 building kinds, 0 to 83 pass.
constexpr int32_t kMaxPlayers = 10;
constexpr int32_t kBuildingKinds = 84;
constexpr uint32_t kUnitTypes = 116;

// The parameter is unsigned, so a script's -1 arrives as a huge number and fails the same test as
// 10 or more. It also fails while the player manager does not exist. An unused player slot still
// passes; PlayerInGame is the stricter test.
bool ValidPlayer(uint32_t player)
{
    return player < static_cast<uint32_t>(kMaxPlayers) && PlayerManager::IsCreated();
}

bool PlayerInGame(uint32_t player)
{
    return ValidPlayer(player) && PlayerManager::IsPlayerInGame(static_cast<int32_t>(player));
}

// A script waypoint of the record's interface; an index out of range (or a
// wait record without an interface) reads as the point 0, 0.
void WaypointOf(BattleScriptInterface* script, uint32_t index, float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    if (script != nullptr && index < script->GetWaypointCount())
        script->GetWaypoint(index, x, y);
}

// The filter and the result of one proximity search, passed to the visitor through its user
// pointer. Filters that are set must all match; with none set, each unit in use that is visited
// counts.
struct NearQuery
{
    int32_t owner = -1;           // -1: any owner
    int32_t kind = -1;            // -1: any kind
    uint32_t unit = 0xFFFFFFFFu;  // a handle: only that unit
    uint32_t found = 0;
};

// Counts one candidate if it passes the filters. It returns 1 for rejected and counted units
// alike, and it does not ask whether the unit is dead.
int32_t VisitNearUnit(uint32_t id, void* user)
{
    NearQuery& q = *static_cast<NearQuery*>(user);
    const Unit* u = UnitManager::GetUnit(id);
    // An id from the index may no longer lead to a unit in use; such an entry is skipped, not
    // counted.
    if (u == nullptr || !u->IsInUse())
        return 1;
    if (q.owner >= 0 && u->GetOwner() != q.owner)
        return 1;
    if (q.kind >= 0 && u->GetKindId() != q.kind)
        return 1;
    if (q.unit != 0xFFFFFFFFu && u->GetHandle() != q.unit)
        return 1;
    ++q.found;
    return 1;
}

// The units of the query whose footprints overlap the square of half-side
// radius around the waypoint.
uint32_t CountNear(BattleScriptInterface* script, uint32_t waypoint, uint32_t radius, NearQuery q)
{
    // The query is taken by value, so the count grows in this copy and the caller's filter stays
    // as it was.
    float x, y;
    WaypointOf(script, waypoint, x, y);
    const float r = static_cast<float>(radius);
    // The area is a square, not a circle: waypoint 40, 60 with radius 5 gives 35 to 45 by 55 to
    // 65, so a unit near a corner counts although it stands about 7 away.
    gUnitProximity.QueryRect(VisitNearUnit, &q, ProximityRect{x - r, y - r, x + r, y + r});
    return q.found;
}

// The building kind that serves as watchtower for a clan. Clans without a case give -1, which the
// caller must catch before asking for buildings of that kind.
int32_t WatchtowerKindOfClan(int32_t clan)
{
    switch (clan) {
    case 0:
        return 13;
    case 2:
        return 53;
    case 3:
        return 39;
    case 5:
        return 66;
    default:
        return -1;
    }
}

// Current stamina is 16.16 fixed point while the maximum is a whole number, so only the first is
// divided by 65536. A raw value of 3276800 is 50; with a maximum of 200 the result is 0.25. A
// maximum of 0 gives 0 instead of a division by zero.
float StaminaFraction(const Unit* u)
{
    const int32_t most = u->GetMaxStamina();
    const float stamina = static_cast<float>(u->GetStamina()) / 65536.0f;
    return most != 0 ? stamina / static_cast<float>(most) : 0.0f;
}

// True as soon as one of the player's peasants has a reserved horse that is being led. The horse's
// own order tells this, not the peasant's, so a horse that is merely reserved does not count.
bool HorseBefriended(int32_t player)
{
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(player, &cursor)) {
        if (!IsPeasantType(u))
            continue;
        const Unit* horse = u->GetReservedHorse();
        if (horse == nullptr)
            continue;
        // A negative index means the horse has no such order; the order then stays null and the
        // search goes on with the next peasant.
        const int32_t at = horse->FindOrder(ORDER_HORSE, 1);
        const Order* order = at >= 0 ? horse->GetOrderAt(at) : nullptr;
        if (order != nullptr && order->GetInt(24) == HORSE_MODE_LED)
            return true;
    }
    return false;
}

// True when the player has nothing left that this test counts as able to act. One qualifying
// building or one living unit is enough to end it with false; a player who owns nothing at all
// gives true.
bool PlayerDisabled(int32_t player)
{
    const uint32_t buildings = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < buildings; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(player, i);
        if (b == nullptr || b->IsDead())
            continue;
        // Other living buildings do not matter: a player left with idle, unoccupied buildings and
        // no peasant hut still counts as disabled.
        if (b->IsPeasantHut(1) || b->HasOccupant() || b->IsQueueRunning())
            return false;
    }
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(player, &cursor)) {
        const int32_t kind = u->GetKindId();
        // Units of these three kinds are passed over, so a player whose last living units are of
        // these kinds counts as disabled.
        if (kind == 79 || kind == 81 || kind == 82)
            continue;
        if (!IsObjectDead(u))
            return false;
    }
    return true;
}

}  // namespace

// Returns nonzero when the condition holds. Each case must read its words in the order they were
// recorded, and does so before its first return, so the stream ends in the same place whatever the
// outcome. The values a and b are written only by the cases that have something to report, and
// some fill them even when the result is 0, so they mean nothing without a nonzero result.
int32_t TestScriptEventCondition(uint32_t code, ScriptParamStream& words, BattleScriptInterface* script, uint32_t& a,
                                 uint32_t& b, int32_t& callEvent)
{
    // Cases that can be met without an event to report clear this again, some of them while still
    // returning 1.
    callEvent = 1;
    switch (code) {
    case BSE_UNIT_ARRIVED: {
        const uint32_t id = words.ReadU32();
        const float x = words.ReadF32();
        const float y = words.ReadF32();
        Unit* u = ScriptFindUnit(id);
        // Arrival means that the unit's current order is no longer a move. How close it came is
        // not tested, only reported in b.
        if (u == nullptr || u->GetCurrentOrderKind() == ORDER_MOVE)
            return 0;
        const float dx = u->m_Position.x - x, dy = u->m_Position.y - y;
        a = id;
        // The distance in thousandths: 3 off in x and 4 off in y is 5, reported as 5000. The sum
        // is done in floats, so the last digits are not exact for long distances.
        b = static_cast<uint32_t>(static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) * 1000.0f));
        return 1;
    }
    case BSE_UNIT_SELECTED:
    case BSE_UNIT_DESELECTED: {
        a = words.ReadU32();
        const Unit* u = ScriptFindUnit(a);
        if (u == nullptr)
            return 0;
        // One comparison serves both codes: the selected state must equal the state asked for. A
        // unit that cannot be found meets neither, so its disappearance does not count as
        // deselection.
        return (u->m_Selected != 0) == (code == BSE_UNIT_SELECTED) ? 1 : 0;
    }
    case BSE_UNIT_KILLED: {
        a = words.ReadU32();
        const Unit* u = ScriptFindUnit(a);
        // A unit that is already gone meets the condition, but with callEvent cleared; one that is
        // still found and dead meets it with callEvent set.
        if (u == nullptr) {
            callEvent = 0;
            return 1;
        }
        return IsObjectDead(u) ? 1 : 0;
    }
    case BSE_UNIT_HEALTH_ABOVE:
    case BSE_UNIT_HEALTH_BELOW: {
        a = words.ReadU32();
        b = words.ReadU32();
        const Unit* u = ScriptFindUnit(a);
        if (u == nullptr)
            return 0;
        // Health is 16.16 fixed point, so the script's whole number is shifted to match: 50
        // becomes 3276800. Both comparisons are strict, so health of exactly 50 is neither above
        // nor below. The limit has to stay below 32768 to remain positive.
        const int32_t limit = static_cast<int32_t>(b << 16);
        return code == BSE_UNIT_HEALTH_ABOVE ? u->GetHealth() > limit : u->GetHealth() < limit;
    }
    case BSE_UNIT_IDLE: {
        a = words.ReadU32();
        Unit* u = ScriptFindUnit(a);
        // A unit that cannot be found counts as idle, so a script does not wait forever for it.
        return u == nullptr || u->IsAvailable() ? 1 : 0;
    }
    case BSE_BUILDING_SELECTED:
    case BSE_BUILDING_DESELECTED: {
        a = words.ReadU32();
        const Building* bl = ScriptFindBuilding(a);
        if (bl == nullptr)
            return 0;
        return (bl->m_Selected != 0) == (code == BSE_BUILDING_SELECTED) ? 1 : 0;
    }
    case BSE_BUILDING_KILLED: {
        a = words.ReadU32();
        Building* bl = ScriptFindBuilding(a);
        // A building that is gone counts as killed too, but unlike the unit case this leaves
        // callEvent set.
        return bl == nullptr || bl->IsDead() ? 1 : 0;
    }
    case BSE_BUILDING_HEALTH_ABOVE:
    case BSE_BUILDING_HEALTH_BELOW: {
        a = words.ReadU32();
        b = words.ReadU32();
        const Building* bl = ScriptFindBuilding(a);
        if (bl == nullptr)
            return 0;
        // Hit points use the same fixed-point scale as unit health: 100 becomes 6553600.
        const int32_t limit = static_cast<int32_t>(b << 16);
        return code == BSE_BUILDING_HEALTH_ABOVE ? bl->GetHitPoints() > limit : bl->GetHitPoints() < limit;
    }
    case BSE_CINEMATIC_TRANSITION:
        // Holds whenever no transition is running, so also when none was ever started.
        return gCinematicCamera.IsLetterboxChanging() == 0 ? 1 : 0;
    case BSE_OVERMAP_SELECTION:
        return Feedback().OvermapHasPicked();
    case BSE_UNIT_TYPE_SELECTED: {
        a = words.ReadU32();
        b = words.ReadU32();
        if (!ValidPlayer(b))
            return 0;
        const int32_t player = static_cast<int32_t>(b);
        for (const Unit* u = PlayerSelections::GetFirstOfPlayer(player); u != nullptr;
             u = PlayerSelections::GetNextOfPlayerAfter(player, u))
            if (static_cast<uint32_t>(u->GetKindId()) == a)
                return 1;
        return 0;
    }
    case BSE_BUILDING_TYPE_SELECTED: {
        a = words.ReadU32();
        b = words.ReadU32();
        if (!ValidPlayer(b))
            return 0;
        const Building* bl = PlayerSelections::GetPlayerBuilding(static_cast<int32_t>(b));
        return bl != nullptr && static_cast<uint32_t>(bl->GetKind()) == a ? 1 : 0;
    }
    case BSE_BUILDING_DONE_TRAINING: {
        a = words.ReadU32();
        const Building* bl = ScriptFindBuilding(a);
        // Tests only that nobody is inside now; a building that has never trained anyone meets it
        // at once.
        return bl != nullptr && !bl->HasOccupant() ? 1 : 0;
    }
    case BSE_ALL_BUILDINGS_DEAD:
    case BSE_ALL_UNITS_DEAD:
    case BSE_EVERYTHING_DEAD: {
        a = words.ReadU32();
        if (!ValidPlayer(a))
            return 0;
        const int32_t p = static_cast<int32_t>(a);
        const bool noBuilding = !PlayerManager::HasBuilding(p);
        const bool noUnit = UnitManager::GetPopulation(p) == 0;
        // Only this code asks whether the player ever had a building, which keeps it from firing
        // for one who starts without any. The two below have no such check and hold at once for a
        // player who begins with nothing.
        if (code == BSE_ALL_BUILDINGS_DEAD)
            return PlayerManager::HadBuilding(p) && noBuilding ? 1 : 0;
        if (code == BSE_ALL_UNITS_DEAD)
            return noUnit ? 1 : 0;
        return noUnit && noBuilding ? 1 : 0;
    }
    case BSE_UNIT_IN_LOS:
    case BSE_BUILDING_IN_LOS: {
        a = words.ReadU32();
        b = words.ReadU32();
        const GameObject* o = code == BSE_UNIT_IN_LOS ? static_cast<GameObject*>(ScriptFindUnit(a))
                                                      : static_cast<GameObject*>(ScriptFindBuilding(a));
        if (o == nullptr || !ValidPlayer(b))
            return 0;
        // Player b is the one whose sight is tested, not the owner. Only the object's position
        // counts, not its extent.
        return FogOfWar::IsPointVisible(static_cast<int32_t>(b), o->m_Position.x, o->m_Position.y) ? 1 : 0;
    }
    case BSE_NUM_BUILDINGS_BUILT: {
        a = words.ReadU32();
        const uint32_t count = words.ReadU32();
        const int32_t kind = words.ReadI32();
        b = static_cast<uint32_t>(kind);
        if (!ValidPlayer(a))
            return 0;
        const int32_t p = static_cast<int32_t>(a);
        // A kind of -1 asks for buildings of any kind; other negative kinds fail the range check
        // below. In b, -1 is reported as 0xFFFFFFFF.
        if (kind == -1)
            return BuildingManager::GetPlayerBuildingCount(p) >= count ? 1 : 0;
        if (kind < 0 || kind >= kBuildingKinds)
            return 0;
        return BuildingManager::GetKindCount(p, kind) >= count ? 1 : 0;
    }
    case BSE_PLAYER_NEAR_WAYPOINT: {
        a = words.ReadU32();
        b = words.ReadU32();
        const uint32_t radius = words.ReadU32();
        if (!ValidPlayer(a))
            return 0;
        NearQuery q;
        q.owner = static_cast<int32_t>(a);
        return CountNear(script, b, radius, q) > 0 ? 1 : 0;
    }
    case BSE_NUM_UNITS_LOST:
    case BSE_NUM_UNITS_LOST_AP:
    case BSE_NUM_BUILDINGS_LOST:
    case BSE_NUM_BUILDINGS_LOST_AP: {
        a = words.ReadU32();
        const uint32_t count = words.ReadU32();
        const uint32_t op = words.ReadU32();
        const int32_t killer = words.ReadI32();
        const bool units = code == BSE_NUM_UNITS_LOST || code == BSE_NUM_UNITS_LOST_AP;
        // The paired codes are tested alike and differ only in what they report: the plain ones
        // give the count, the _AP ones the killer.
        b = (code == BSE_NUM_UNITS_LOST || code == BSE_NUM_BUILDINGS_LOST) ? count : static_cast<uint32_t>(killer);
        if (!ValidPlayer(a) || killer >= kMaxPlayers)
            return 0;
        const int32_t p = static_cast<int32_t>(a);
        uint32_t lost;
        // A killer of 0 or more counts only losses to that player; a negative one takes the
        // player's total losses from the score.
        if (killer >= 0)
            lost = static_cast<uint32_t>(units ? PlayerManager::GetUnitsLostTo(p, killer)
                                               : PlayerManager::GetBuildingsLostTo(p, killer));
        else
            lost = static_cast<uint32_t>(PlayerManager::GetScore(p, units ? SCORE_UNITS_LOST : SCORE_BUILDINGS_LOST));
        return CompareScriptCount(op, lost, count) ? 1 : 0;
    }
    case BSE_TOTAL_RICE_STORED:
    case BSE_TOTAL_WATER_STORED: {
        a = words.ReadU32();
        b = words.ReadU32();
        const Player* p = ScriptFindPlayer(a);
        if (p == nullptr)
            return 0;
        return (code == BSE_TOTAL_RICE_STORED ? p->GetRice() : p->GetWater()) >= b ? 1 : 0;
    }
    case BSE_RICE_COLLECTED:
    case BSE_WATER_COLLECTED: {
        a = words.ReadU32();
        b = words.ReadU32();
        const uint32_t start = words.ReadU32();
        if (!ValidPlayer(a))
            return 0;
        const uint32_t collected = static_cast<uint32_t>(PlayerManager::GetScore(
            static_cast<int32_t>(a), code == BSE_RICE_COLLECTED ? SCORE_RICE_COLLECTED : SCORE_WATER_COLLECTED));
        // Only what came in beyond the recorded start counts: start 300, score 450 and b 100 give
        // 150, which is enough. The subtraction is unsigned and relies on the score never being
        // below start.
        return collected - start >= b ? 1 : 0;
    }
    case BSE_UNIT_ENTERED_BUILDING: {
        const uint32_t player = words.ReadU32();
        const int32_t kind = words.ReadI32();
        b = static_cast<uint32_t>(kind);
        if (!ValidPlayer(player) || kind < 0 || kind >= kBuildingKinds)
            return 0;
        for (Building* bl = BuildingManager::GetFirstOfKind(static_cast<int32_t>(player), kind); bl != nullptr;
             bl = bl->GetNextOfKind())
            if (bl->HasTrainingOutput()) {
                // The first building found with a trained unit is the one reported; until then a
                // is left alone.
                a = bl->GetHandle();
                return 1;
            }
        return 0;
    }
    case BSE_BUILDING_IS_EMPTY: {
        a = words.ReadU32();
        const Building* bl = ScriptFindBuilding(a);
        // A building that is gone counts as empty, but ends the wait with callEvent cleared.
        if (bl == nullptr) {
            callEvent = 0;
            return 1;
        }
        return bl->HasTrainingOutput() ? 0 : 1;
    }
    case BSE_ANIMATION_COMPLETE: {
        // Cleared for every outcome of this case, so meeting it never asks for an event.
        callEvent = 0;
        Unit* u = ScriptFindUnit(words.ReadU32());
        if (u == nullptr)
            return 1;
        if (!u->IsAnimationDone())
            return 0;
        // Passing the test also gives the unit a new animation, so this case must not be run
        // merely to look at the state.
        AnimRequest idle;
        idle.m_Word0 = 1;
        idle.State = 10;
        u->SetAnimation(idle);
        return 1;
    }
    case BSE_UNIT_NEAR_WAYPOINT: {
        a = words.ReadU32();
        b = words.ReadU32();
        const uint32_t radius = words.ReadU32();
        if (ScriptFindUnit(a) == nullptr)
            return 0;
        NearQuery q;
        q.unit = a;
        return CountNear(script, b, radius, q) > 0 ? 1 : 0;
    }
    case BSE_UNIT_TYPE_NEAR_WAYPOINT: {
        a = words.ReadU32();
        const uint32_t count = words.ReadU32();
        b = words.ReadU32();
        const uint32_t radius = words.ReadU32();
        if (a >= kUnitTypes)
            return 0;
        NearQuery q;
        q.kind = static_cast<int32_t>(a);
        // No owner is set in the filter, so units of this type from all players are added
        // together. A count of 0 holds even with nobody near.
        return CountNear(script, b, radius, q) >= count ? 1 : 0;
    }
    case BSE_NUM_UNITS_ON_SIDE: {
        a = words.ReadU32();
        const uint32_t count = words.ReadU32();
        b = words.ReadU32();
        const int32_t kind = words.ReadI32();
        const uint32_t op = words.ReadU32();
        if (!ValidPlayer(a))
            return 0;
        const int32_t p = static_cast<int32_t>(a);
        if (kind >= 0)
            return CompareScriptCount(op, UnitManager::CountUnitsOfKind(p, kind), count) ? 1 : 0;
        const uint32_t population = static_cast<uint32_t>(UnitManager::GetPopulation(p));
        const uint32_t living = UnitManager::GetPlayerUnitCount(p) - UnitManager::CountDeadUnits(p);
        // For a negative kind two things must hold: the population passes the script's comparison,
        // and the living units reach count whatever the operator. With 12 units listed and 3 of
        // them dead, living is 9, so a count of 10 fails.
        return CompareScriptCount(op, population, count) && living >= count ? 1 : 0;
    }
    case BSE_LOCATION_ON_SCREEN: {
        const float x = words.ReadF32();
        const float y = words.ReadF32();
        const float radius = words.ReadF32();
        a = words.ReadU32();
        const Terrain* terrain = gLevel.GetTerrain();
        // The script gives only x and y; the sphere is centred on the ground there, or at height 0
        // without a terrain. The value in a is passed on and plays no part in the test.
        const float z = terrain != nullptr ? terrain->GetHeight(x, y) : 0.0f;
        int inside = 0;
        return GetViewFrustum().TestSphere(Z_Vector(x, y, z), radius, inside) ? 1 : 0;
    }
    case BSE_RICE_WATERED: {
        a = words.ReadU32();
        b = words.ReadU32();
        if (!PlayerInGame(a))
            return 0;
        return static_cast<uint32_t>(PlayerManager::GetScore(static_cast<int32_t>(a), SCORE_RICE_WATERED)) >= b;
    }
    case BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE: {
        const uint32_t player = words.ReadU32();
        a = words.ReadU32();
        b = words.ReadU32();
        if (!ValidPlayer(player) || b >= static_cast<uint32_t>(kBuildingKinds))
            return 0;
        for (Building* bl = BuildingManager::GetFirstOfKind(static_cast<int32_t>(player), static_cast<int32_t>(b));
             bl != nullptr; bl = bl->GetNextOfKind())
            if (bl->HasOccupant() && static_cast<uint32_t>(bl->GetOccupantKind()) == a)
                return 1;
        return 0;
    }
    case BSE_BATTLE_GEAR_USED: {
        a = words.ReadU32();
        b = words.ReadU32();
        if (!ValidPlayer(a))
            return 0;
        const int32_t p = static_cast<int32_t>(a);
        uint32_t cursor = 0;
        for (Unit* u = UnitManager::FirstPlayerUnit(p, &cursor); u != nullptr;
             u = UnitManager::NextPlayerUnit(p, &cursor)) {
            const BattleGearItem* gear = u->GetBattleGear();
            // Carrying the gear is not enough; it must be active at the moment of the test.
            if (gear != nullptr && gear->m_Active && static_cast<uint32_t>(gear->m_GearId) == b)
                return 1;
        }
        return 0;
    }
    case BSE_NUM_HORSES_CAPTURED: {
        a = words.ReadU32();
        b = words.ReadU32();
        if (!ValidPlayer(a))
            return 0;
        return static_cast<uint32_t>(PlayerManager::GetScore(static_cast<int32_t>(a), SCORE_HORSES_CAPTURED)) >= b;
    }
    case BSE_BOULDER_ROLLED: {
        a = words.ReadU32();
        const float x = words.ReadF32();
        const float y = words.ReadF32();
        const WorldObject* o = ScriptFindWorldObject(a);
        if (o == nullptr || !o->IsKind41Group())
            return 0;
        const float dx = o->m_Position.x - x, dy = o->m_Position.y - y;
        // The boulder must be at least 1 away from the recorded point. Comparing squares avoids
        // the root: 0.5 off in both x and y gives 0.5 and does not fire, 1 off in x alone does.
        return dx * dx + dy * dy >= 1.0f ? 1 : 0;
    }
    case BSE_BUILDING_FIRE_ABOVE_VALUE:
    case BSE_BUILDING_FIRE_BELOW_VALUE: {
        a = words.ReadU32();
        const uint32_t percent = words.ReadU32();
        const Building* bl = ScriptFindBuilding(a);
        if (bl == nullptr)
            return 0;
        // The fire level becomes a whole percentage, cut off rather than rounded, and is reported
        // in place of the script's limit. A level of 0.357 gives 35, and since both comparisons
        // include equality, a limit of 35 meets either code.
        b = static_cast<uint32_t>(static_cast<int32_t>(bl->GetFireLevel() * 100.0f));
        return code == BSE_BUILDING_FIRE_ABOVE_VALUE ? b >= percent : b <= percent;
    }
    case BSE_HORSE_BEFRIENDED:
        a = words.ReadU32();
        return ValidPlayer(a) && HorseBefriended(static_cast<int32_t>(a)) ? 1 : 0;
    case BSE_TECHNIQUE_LEARNED: {
        a = words.ReadU32();
        b = words.ReadU32();
        const Player* p = ScriptFindPlayer(a);
        // Numbers from 70 up are refused before the bit is looked up and read as not learned.
        return p != nullptr && b < 70 && p->TestUnlockBit(b) ? 1 : 0;
    }
    case BSE_TECHNIQUE_STARTED: {
        a = words.ReadU32();
        b = words.ReadU32();
        if (!ValidPlayer(a))
            return 0;
        const int32_t p = static_cast<int32_t>(a);
        const uint32_t n = BuildingManager::GetPlayerBuildingCount(p);
        for (uint32_t i = 0; i < n; ++i) {
            const Building* bl = BuildingManager::GetPlayerBuilding(p, i);
            if (bl != nullptr && bl->HasUpgrade() && static_cast<uint32_t>(bl->GetUpgradeId()) == b)
                return 1;
        }
        return 0;
    }
    case BSE_UNIT_MOUNTED: {
        a = words.ReadU32();
        const Unit* u = ScriptFindUnit(a);
        return u != nullptr && u->GetMount() != nullptr ? 1 : 0;
    }
    case BSE_UNIT_STAMINA_BELOW:
    case BSE_UNIT_STAMINA_ABOVE: {
        a = words.ReadU32();
        const float fraction = words.ReadF32();
        const Unit* u = ScriptFindUnit(a);
        if (u == nullptr)
            return 0;
        const float s = StaminaFraction(u);
        // The script's limit is a fraction of the maximum, such as 0.25 for a quarter, and
        // equality meets neither code.
        return code == BSE_UNIT_STAMINA_BELOW ? s < fraction : s > fraction;
    }
    case BSE_UNIT_TYPE_ENTERED_WATCH_TOWER: {
        a = words.ReadU32();
        b = words.ReadU32();
        // The stricter player check is needed because the player's record is used directly in the
        // lookup of the clan below.
        if (!PlayerInGame(a) || b >= kUnitTypes)
            return 0;
        const int32_t p = static_cast<int32_t>(a);
        const int32_t tower = WatchtowerKindOfClan(PlayerManager::GetPlayer(p)->GetClan());
        if (tower < 0)
            return 0;
        for (Building* bl = BuildingManager::GetFirstOfKind(p, tower); bl != nullptr; bl = bl->GetNextOfKind()) {
            const Unit* g = bl->GetGarrison();
            // The unit must be on duty in the tower, not merely assigned to it as garrison.
            if (bl->IsGarrisonOnDuty() && g != nullptr && static_cast<uint32_t>(g->GetKindId()) == b)
                return 1;
        }
        return 0;
    }
    case BSE_BUILDING_PLACEMENT: {
        a = words.ReadU32();
        b = words.ReadU32();
        const uint32_t before = words.ReadU32();
        if (!PlayerInGame(a) || b >= static_cast<uint32_t>(kBuildingKinds))
            return 0;
        // Compares with the count recorded earlier: with 2 before, it fires at 3. If one building
        // is lost while another is placed, the count stays at 2 and it does not fire.
        return BuildingManager::GetKindCount(static_cast<int32_t>(a), static_cast<int32_t>(b)) > before ? 1 : 0;
    }
    case BSE_BUILDING_TYPE_IS_CONSTRUCTING:
        a = words.ReadU32();
        b = words.ReadU32();
        if (!PlayerInGame(a) || b >= static_cast<uint32_t>(kBuildingKinds))
            return 0;
        return BuildingManager::IsKindUnderConstruction(static_cast<int32_t>(a), static_cast<int32_t>(b)) ? 1 : 0;
    case BSE_PLAYER_DISABLED:
        a = words.ReadU32();
        return ValidPlayer(a) && PlayerDisabled(static_cast<int32_t>(a)) ? 1 : 0;
    case BSE_UNIT_FACING_POSITION:
    default:
        // Nothing registers these codes; they never fire.
        callEvent = 0;
        return 0;
    }
}

// Puts the unit on the ground at x, y, taking the height from the terrain, or 0 when no terrain is
// loaded. An id that leads to no unit is ignored.
void PlaceUnitAtScriptDestination(uint32_t unit, float x, float y)
{
    Unit* u = ScriptFindUnit(unit);
    if (u == nullptr)
        return;
    const Terrain* terrain = gLevel.GetTerrain();
    const float z = terrain != nullptr ? terrain->GetHeight(x, y) : 0.0f;
    u->SetPositionOnGround(Z_Vector(x, y, z));
}
