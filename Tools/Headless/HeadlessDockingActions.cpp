// The harness's actions of units at buildings, sent as the commands a
// player's clicks send:
//   order_building PLAYER BUILDING SLOT...
//                        the player's units in those pool slots are sent onto
//                        the building (a right-click on it): they dock, climb
//                        a watchtower, train or take battle gear there
//   undock PLAYER BUILDING N
//                        the player selects the building and lets its N-th
//                        docked unit out
//   building_power PLAYER BUILDING
//                        the building's special command (a full dock
//                        releases at its door, a storm hall strikes)
//   launch_at PLAYER BUILDING X Y
//                        a full dock releases toward a point the player sees
//   eject_tower PLAYER BUILDING
//                        the watchtower's unit climbs down
//   equip_gear PLAYER SLOT GEAR
//                        the unit wears the battle gear (as a script gives it)
//   toggle_gear PLAYER SLOT
//                        the unit's gear is switched, as its console button
//   use_gear PLAYER SLOT TARGET
//                        the unit uses its gear on the unit in the slot TARGET
//   order_target_unit PLAYER TARGET SLOT...
//                        the player's units in those slots are sent onto the
//                        unit in the slot TARGET (attack, heal, eat, raise)
// Buildings are pool slots of the building manager. A building or unit of
// another player, an empty slot and a dead unit are reported on standard
// error and ignored, as the executors ignore such commands.
#include <cstdio>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessRecordChecks.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

constexpr float kLastBuildingSlot = static_cast<float>(BUILDING_POOL_CAPACITY - 1);
constexpr float kLastUnitSlot = static_cast<float>(UNIT_POOL_CAPACITY - 1);

bool DockPlayerWhole(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 9.0f);
}

bool DockPlayerExists(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why);
}

bool SlotsFrom(const std::vector<float>& v, size_t first)
{
    for (size_t i = first; i < v.size(); ++i)
        if (!HeadlessIsWhole(v[i], 0.0f, kLastUnitSlot))
            return false;
    return true;
}

// PLAYER BUILDING [unit slots...]
bool BuildingAndSlots(const std::vector<float>& v)
{
    return DockPlayerWhole(v) && HeadlessIsWhole(v[1], 0.0f, kLastBuildingSlot) && SlotsFrom(v, 2);
}

bool UndockArguments(const std::vector<float>& v)
{
    return DockPlayerWhole(v) && HeadlessIsWhole(v[1], 0.0f, kLastBuildingSlot) && HeadlessIsWhole(v[2], 0.0f, 3.0f);
}

bool LaunchArguments(const std::vector<float>& v)
{
    return DockPlayerWhole(v) && HeadlessIsWhole(v[1], 0.0f, kLastBuildingSlot);
}

bool LaunchWorld(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why) && HeadlessCheckPoint(v[2], v[3], why);
}

bool EquipArguments(const std::vector<float>& v)
{
    return DockPlayerWhole(v) && HeadlessIsWhole(v[1], 0.0f, kLastUnitSlot) && HeadlessIsWhole(v[2], 0.0f, 100.0f);
}

// PLAYER SLOT... (every further number a unit slot)
bool PlayerAndSlots(const std::vector<float>& v)
{
    return DockPlayerWhole(v) && SlotsFrom(v, 1);
}

// The player's building in the slot; null (reported) otherwise.
Building* OwnBuilding(const std::vector<float>& v, uint32_t line, const char* action)
{
    Building* b = BuildingManager::GetBuilding(static_cast<uint32_t>(v[1]));
    if (b == nullptr || b->IsDead() || b->GetOwner() != static_cast<int32_t>(v[0])) {
        std::fprintf(stderr, "records line %u: %s: building %d is no standing building of player %d\n", line, action,
                     static_cast<int>(v[1]), static_cast<int>(v[0]));
        return nullptr;
    }
    return b;
}

// The player's living unit in the slot; null (reported) otherwise.
Unit* OwnLivingUnit(int32_t player, float slot, uint32_t line, const char* action)
{
    Unit* u = HeadlessUnitInSlot(slot);
    if (u == nullptr || u->m_Owner != player || u->IsDead()) {
        std::fprintf(stderr, "records line %u: %s: slot %d holds no living unit of player %d\n", line, action,
                     static_cast<int>(slot), player);
        return nullptr;
    }
    return u;
}

std::vector<Unit*> OwnUnitsFrom(const std::vector<float>& v, size_t first, uint32_t line, const char* action)
{
    std::vector<Unit*> units;
    for (size_t i = first; i < v.size(); ++i)
        if (Unit* u = OwnLivingUnit(static_cast<int32_t>(v[0]), v[i], line, action))
            units.push_back(u);
    return units;
}

void OrderBuilding(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    Building* b = BuildingManager::GetBuilding(static_cast<uint32_t>(v[1]));
    if (b == nullptr || b->IsDead()) {
        std::fprintf(stderr, "records line %u: order_building: building %d is not standing\n", line,
                     static_cast<int>(v[1]));
        return;
    }
    const std::vector<Unit*> units = OwnUnitsFrom(v, 2, line, "order_building");
    if (units.empty())
        return;
    HeadlessCommandAs(static_cast<int32_t>(v[0]), units, [&](NetCommandBuffer& c) {
        c.SendDeselectBuilding();
        c.SendTargetBuilding(0, b->GetHandle(), b->m_Position.x, b->m_Position.y, 0);
    });
}

void Undock(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    if (Building* b = OwnBuilding(v, line, "undock"))
        HeadlessCommandAs(static_cast<int32_t>(v[0]), {}, [&](NetCommandBuffer& c) {
            c.SendSelectBuilding(b->GetHandle());
            c.SendUndock(static_cast<uint16_t>(v[2]));
            c.SendDeselectBuilding();
        });
}

void BuildingPower(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    if (Building* b = OwnBuilding(v, line, "building_power"))
        HeadlessCommandAs(static_cast<int32_t>(v[0]), {},
                          [&](NetCommandBuffer& c) { c.SendBuildingPower(b->GetHandle()); });
}

void LaunchAt(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    if (Building* b = OwnBuilding(v, line, "launch_at"))
        HeadlessCommandAs(static_cast<int32_t>(v[0]), {},
                          [&](NetCommandBuffer& c) { c.SendLaunchAt(b->GetHandle(), v[2], v[3]); });
}

void EjectTower(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    if (Building* b = OwnBuilding(v, line, "eject_tower"))
        HeadlessCommandAs(static_cast<int32_t>(v[0]), {},
                          [&](NetCommandBuffer& c) { c.SendEjectWatchtower(b->GetHandle()); });
}

void EquipGear(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    if (Unit* u = OwnLivingUnit(static_cast<int32_t>(v[0]), v[1], line, "equip_gear"))
        u->SetBattleGear(static_cast<int32_t>(v[2]));
}

void ToggleGear(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    if (Unit* u = OwnLivingUnit(static_cast<int32_t>(v[0]), v[1], line, "toggle_gear"))
        HeadlessCommandAs(static_cast<int32_t>(v[0]), {},
                          [&](NetCommandBuffer& c) { c.SendToggleAbility(u->GetHandle()); });
}

void UseGear(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    Unit* u = OwnLivingUnit(static_cast<int32_t>(v[0]), v[1], line, "use_gear");
    Unit* target = HeadlessUnitInSlot(v[2]);
    if (u == nullptr || target == nullptr) {
        if (u != nullptr)
            std::fprintf(stderr, "records line %u: use_gear: slot %d holds no unit\n", line, static_cast<int>(v[2]));
        return;
    }
    HeadlessCommandAs(static_cast<int32_t>(v[0]), {}, [&](NetCommandBuffer& c) {
        c.SendCastAbility(u->GetHandle(), target->GetHandle(), 0, 0xFFFF, 0xFFFF, 0.0f, 0.0f);
    });
}

void OrderTargetUnit(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    Unit* target = HeadlessUnitInSlot(v[1]);
    if (target == nullptr) {
        std::fprintf(stderr, "records line %u: order_target_unit: slot %d holds no unit\n", line,
                     static_cast<int>(v[1]));
        return;
    }
    const std::vector<Unit*> units = OwnUnitsFrom(v, 2, line, "order_target_unit");
    if (units.empty())
        return;
    HeadlessCommandAs(static_cast<int32_t>(v[0]), units, [&](NetCommandBuffer& c) {
        c.SendDeselectBuilding();
        c.SendTargetUnit(0, target->GetHandle(), target->m_Position.x, target->m_Position.y);
    });
}

const HeadlessActionSpec kDockingActions[] = {
    {"order_building", 3, HEADLESS_ANY_ARGUMENT_COUNT, "takes a player 0..9, a building slot and unit slots",
     BuildingAndSlots, DockPlayerExists, OrderBuilding},
    {"undock", 3, 3, "takes a player 0..9, a building slot and a docked unit 0..3", UndockArguments, DockPlayerExists,
     Undock},
    {"building_power", 2, 2, "takes a player 0..9 and a building slot", BuildingAndSlots, DockPlayerExists,
     BuildingPower},
    {"launch_at", 4, 4, "takes a player 0..9, a building slot and a point", LaunchArguments, LaunchWorld, LaunchAt},
    {"eject_tower", 2, 2, "takes a player 0..9 and a building slot", BuildingAndSlots, DockPlayerExists, EjectTower},
    {"equip_gear", 3, 3, "takes a player 0..9, a unit slot and a battle gear 0..100", EquipArguments, DockPlayerExists,
     EquipGear},
    {"toggle_gear", 2, 2, "takes a player 0..9 and a unit slot", PlayerAndSlots, DockPlayerExists, ToggleGear},
    {"use_gear", 3, 3, "takes a player 0..9, the user's and the target's unit slots", PlayerAndSlots, DockPlayerExists,
     UseGear},
    {"order_target_unit", 3, HEADLESS_ANY_ARGUMENT_COUNT, "takes a player 0..9, a target unit slot and unit slots",
     PlayerAndSlots, DockPlayerExists, OrderTargetUnit},
};

}  // namespace

extern const HeadlessActionTable gHeadlessDockingActions = {kDockingActions,
                                                            sizeof kDockingActions / sizeof kDockingActions[0]};
