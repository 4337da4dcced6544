// The Register operations of the object, player and world events: each
// pushes its parameter words and appends a one-shot record to the list.
#include <initializer_list>

#include "UnitsAndBuildings/BuildingManager.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "ScriptHost/ScriptLookups.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "World/WorldObject.h"

namespace {

// The order of the list is the order of the words in the record, and whoever tests the code must
// read them in that same order. For RegisterUnitArrived the unit lies at byte 0, x at 4, y at 8
// and z at 12.
void PushWords(std::initializer_list<uint32_t> words)
{
    for (uint32_t w : words)
        gScriptParamStream.PushU32(w);
}

// Gives the float's bit pattern, so that it can stand in one word list with integers; ReadF32
// turns it back. A plain cast would convert the value instead: 0.5f would become 0, while its bits
// are 0x3F000000.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    __builtin_memcpy(&bits, &f, 4);
    return bits;
}

}  // namespace

// For codes whose record is just the arguments, in argument order. The push has to come before
// AppendEvent, because the record takes the words that are in the stream at that moment; pushed
// afterwards, they would end up in the next record.
#define OT_REGISTER_1(Name, Code)                                                                                      \
    void BattleScriptInterface::Name(uint32_t first)                                                                   \
    {                                                                                                                  \
        PushWords({first});                                                                                            \
        AppendEvent(Code);                                                                                             \
    }
// The same with two words, 8 bytes in all. What the second word means depends on the code, so it
// is stored without a check.
#define OT_REGISTER_2(Name, Code)                                                                                      \
    void BattleScriptInterface::Name(uint32_t first, uint32_t second)                                                  \
    {                                                                                                                  \
        PushWords({first, second});                                                                                    \
        AppendEvent(Code);                                                                                             \
    }

// Each line ties an operation to the code by which its condition is later chosen. The macro's
// number is the count of words stored. Changing it for a code means changing the code's reader as
// well, and a record saved with fewer words still loads but reads 0 for those that it lacks.
OT_REGISTER_1(RegisterUnitSelected, BSE_UNIT_SELECTED)
OT_REGISTER_1(RegisterUnitDeselected, BSE_UNIT_DESELECTED)
OT_REGISTER_1(RegisterUnitKilled, BSE_UNIT_KILLED)
OT_REGISTER_2(RegisterUnitHealthAbove, BSE_UNIT_HEALTH_ABOVE)
OT_REGISTER_2(RegisterUnitHealthBelow, BSE_UNIT_HEALTH_BELOW)
OT_REGISTER_1(RegisterUnitIdle, BSE_UNIT_IDLE)
OT_REGISTER_1(RegisterBuildingSelected, BSE_BUILDING_SELECTED)
OT_REGISTER_1(RegisterBuildingDeselected, BSE_BUILDING_DESELECTED)
OT_REGISTER_1(RegisterBuildingKilled, BSE_BUILDING_KILLED)
OT_REGISTER_2(RegisterBuildingHealthAbove, BSE_BUILDING_HEALTH_ABOVE)
OT_REGISTER_2(RegisterBuildingHealthBelow, BSE_BUILDING_HEALTH_BELOW)
OT_REGISTER_2(RegisterUnitTypeSelected, BSE_UNIT_TYPE_SELECTED)
OT_REGISTER_2(RegisterBuildingTypeSelected, BSE_BUILDING_TYPE_SELECTED)
OT_REGISTER_1(RegisterBuildingDoneTraining, BSE_BUILDING_DONE_TRAINING)
OT_REGISTER_1(RegisterAllBuildingsDead, BSE_ALL_BUILDINGS_DEAD)
OT_REGISTER_1(RegisterAllUnitsDead, BSE_ALL_UNITS_DEAD)
OT_REGISTER_1(RegisterEverythingDead, BSE_EVERYTHING_DEAD)
OT_REGISTER_2(RegisterUnitInLOS, BSE_UNIT_IN_LOS)
OT_REGISTER_2(RegisterBuildingInLOS, BSE_BUILDING_IN_LOS)
OT_REGISTER_2(RegisterTotalRiceStored, BSE_TOTAL_RICE_STORED)
OT_REGISTER_2(RegisterTotalWaterStored, BSE_TOTAL_WATER_STORED)
OT_REGISTER_2(RegisterUnitEnteredBuilding, BSE_UNIT_ENTERED_BUILDING)
OT_REGISTER_1(RegisterBuildingIsEmpty, BSE_BUILDING_IS_EMPTY)
OT_REGISTER_1(RegisterAnimationComplete, BSE_ANIMATION_COMPLETE)
OT_REGISTER_2(RegisterRiceWatered, BSE_RICE_WATERED)
OT_REGISTER_2(RegisterBattleGearUsed, BSE_BATTLE_GEAR_USED)
OT_REGISTER_2(RegisterNumHorsesCaptured, BSE_NUM_HORSES_CAPTURED)
OT_REGISTER_2(RegisterBuildingFireAboveValue, BSE_BUILDING_FIRE_ABOVE_VALUE)
OT_REGISTER_2(RegisterBuildingFireBelowValue, BSE_BUILDING_FIRE_BELOW_VALUE)
OT_REGISTER_1(RegisterHorseBefriended, BSE_HORSE_BEFRIENDED)
OT_REGISTER_2(RegisterTechniqueLearned, BSE_TECHNIQUE_LEARNED)
OT_REGISTER_2(RegisterTechniqueStarted, BSE_TECHNIQUE_STARTED)
OT_REGISTER_1(RegisterUnitMounted, BSE_UNIT_MOUNTED)
OT_REGISTER_2(RegisterUnitTypeEnteredWatchTower, BSE_UNIT_TYPE_ENTERED_WATCH_TOWER)
OT_REGISTER_2(RegisterBuildingTypeIsConstructing, BSE_BUILDING_TYPE_IS_CONSTRUCTING)
OT_REGISTER_1(RegisterPlayerDisabled, BSE_PLAYER_DISABLED)

#undef OT_REGISTER_1
#undef OT_REGISTER_2

void BattleScriptInterface::RegisterUnitArrived(uint32_t unit, float x, float y, float z)
{
    // The skip branch of CheckScriptEvent reads the first three words as unit, x and y, so z has
    // to stay behind them.
    PushWords({unit, FloatBits(x), FloatBits(y), FloatBits(z)});
    AppendEvent(BSE_UNIT_ARRIVED);
}

void BattleScriptInterface::RegisterCinematicTransition()
{
    // The code alone is the whole record. Nothing is pushed, so the parameter size is 0 when the
    // stream was empty before.
    AppendEvent(BSE_CINEMATIC_TRANSITION);
}

void BattleScriptInterface::RegisterOvermapSelection()
{
    AppendEvent(BSE_OVERMAP_SELECTION);
}

void BattleScriptInterface::RegisterNumBuildingsBuilt(uint32_t player, uint32_t count, int32_t kind)
{
    // kind is signed but travels as an unsigned word: -1 is stored as 0xFFFFFFFF, and ReadI32
    // gives -1 again.
    PushWords({player, count, static_cast<uint32_t>(kind)});
    AppendEvent(BSE_NUM_BUILDINGS_BUILT);
}

void BattleScriptInterface::RegisterPlayerNearWaypoint(uint32_t player, uint32_t waypoint, uint32_t radius)
{
    // The radius is a whole number here and goes in as it is, unlike the radius of
    // RegisterLocationOnScreen, which is a float and is stored as bits.
    PushWords({player, waypoint, radius});
    AppendEvent(BSE_PLAYER_NEAR_WAYPOINT);
}

void BattleScriptInterface::RegisterNumUnitsLost(uint32_t player, uint32_t count, uint32_t op, int32_t killer)
{
    // The four registrations for lost units and buildings share this layout of player, count, op
    // and killer, 16 bytes in all. op is stored unchecked, and killer keeps its sign through the
    // cast.
    PushWords({player, count, op, static_cast<uint32_t>(killer)});
    AppendEvent(BSE_NUM_UNITS_LOST);
}

void BattleScriptInterface::RegisterNumUnitsLostAP(uint32_t player, uint32_t count, uint32_t op, int32_t killer)
{
    // The words match those of RegisterNumUnitsLost, so only the code tells the two records apart.
    PushWords({player, count, op, static_cast<uint32_t>(killer)});
    AppendEvent(BSE_NUM_UNITS_LOST_AP);
}

void BattleScriptInterface::RegisterNumBuildingsLost(uint32_t player, uint32_t count, uint32_t op, int32_t killer)
{
    PushWords({player, count, op, static_cast<uint32_t>(killer)});
    AppendEvent(BSE_NUM_BUILDINGS_LOST);
}

void BattleScriptInterface::RegisterNumBuildingsLostAP(uint32_t player, uint32_t count, uint32_t op, int32_t killer)
{
    PushWords({player, count, op, static_cast<uint32_t>(killer)});
    AppendEvent(BSE_NUM_BUILDINGS_LOST_AP);
}

// The collected events compare the collected statistic with the player's
// running total of everything added at registration (gifts included).
void BattleScriptInterface::RegisterRiceCollected(uint32_t player, uint32_t amount)
{
    // The total is read now and fixed in the record, so later income does not move it and it is
    // saved along with the other words. An unknown player gets 0 here, and the record is appended
    // all the same.
    const Player* p = ScriptFindPlayer(player);
    PushWords({player, amount, p != nullptr ? p->m_Statistics.GetRiceGathered() : 0u});
    AppendEvent(BSE_RICE_COLLECTED);
}

void BattleScriptInterface::RegisterWaterCollected(uint32_t player, uint32_t amount)
{
    const Player* p = ScriptFindPlayer(player);
    PushWords({player, amount, p != nullptr ? p->m_Statistics.GetWaterGathered() : 0u});
    AppendEvent(BSE_WATER_COLLECTED);
}

void BattleScriptInterface::RegisterUnitNearWaypoint(uint32_t unit, uint32_t waypoint, uint32_t radius)
{
    PushWords({unit, waypoint, radius});
    AppendEvent(BSE_UNIT_NEAR_WAYPOINT);
}

void BattleScriptInterface::RegisterUnitTypeNearWaypoint(uint32_t unitType, uint32_t count, uint32_t waypoint,
                                                         uint32_t radius)
{
    PushWords({unitType, count, waypoint, radius});
    AppendEvent(BSE_UNIT_TYPE_NEAR_WAYPOINT);
}

void BattleScriptInterface::RegisterNumUnitsOnSide(uint32_t player, uint32_t count, uint32_t id, uint32_t op,
                                                   int32_t kind)
{
    // The words do not follow the parameter list: kind is stored fourth and op fifth, although op
    // comes first in the call. At five words, or 20 bytes, this is the longest record.
    PushWords({player, count, id, static_cast<uint32_t>(kind), op});
    AppendEvent(BSE_NUM_UNITS_ON_SIDE);
}

void BattleScriptInterface::RegisterLocationOnScreen(float x, float y, float radius, uint32_t id)
{
    // Three floats as bits come first, then id as a plain integer. A reader that mixed up the two
    // kinds would get a meaningless number rather than an error.
    PushWords({FloatBits(x), FloatBits(y), FloatBits(radius), id});
    AppendEvent(BSE_LOCATION_ON_SCREEN);
}

void BattleScriptInterface::RegisterUnitTypeEnteredBuildingType(uint32_t player, uint32_t unitType, uint32_t kind)
{
    PushWords({player, unitType, kind});
    AppendEvent(BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE);
}

void BattleScriptInterface::RegisterBoulderRolled(uint32_t object)
{
    // The object is looked up before anything is pushed, so the early return leaves no words
    // behind. CheckScriptEvent answers false for BSE_NONE, which means that record is never
    // reported as finished.
    const WorldObject* o = ScriptFindWorldObject(object);
    if (o == nullptr) {
        // No object to measure from: the record keeps no code and never fires.
        AppendEvent(BSE_NONE);
        return;
    }
    // x and y are the place at registration, from which the later test measures. The height is not
    // kept.
    PushWords({object, FloatBits(o->m_Position.x), FloatBits(o->m_Position.y)});
    AppendEvent(BSE_BOULDER_ROLLED);
}

void BattleScriptInterface::RegisterUnitStaminaBelow(uint32_t unit, float fraction)
{
    // The limit is a float, so it needs FloatBits; the health registrations above take a whole
    // number and can use the plain macro.
    PushWords({unit, FloatBits(fraction)});
    AppendEvent(BSE_UNIT_STAMINA_BELOW);
}

void BattleScriptInterface::RegisterUnitStaminaAbove(uint32_t unit, float fraction)
{
    PushWords({unit, FloatBits(fraction)});
    AppendEvent(BSE_UNIT_STAMINA_ABOVE);
}

void BattleScriptInterface::RegisterBuildingPlacement(uint32_t player, uint32_t kind)
{
    uint32_t now = 0;
    // Both numbers come straight from the script and are cast to signed, so they are checked
    // before the count is asked for. Kind 83 is still counted; from 84 on, or with an unknown
    // player, now stays 0.
    if (ScriptFindPlayer(player) != nullptr && kind < 84)
        now = BuildingManager::GetKindCount(static_cast<int32_t>(player), static_cast<int32_t>(kind));
    // The third word is the count at this moment, not at the time of the test.
    PushWords({player, kind, now});
    AppendEvent(BSE_BUILDING_PLACEMENT);
}
