// The harness's player inputs, as the local player (0) gives them with the
// mouse; the tutorial bot plays with these:
//
//     click_unit SLOT    the unit in the pool slot becomes the selection
//     click_units SLOT...   these units become the selection
//     click_building SLOT   the building in the slot is selected
//     right_click_ground X Y
//                        the selection is sent to the point (a commanded move)
//     right_click_unit SLOT
//                        the selection's command on the unit (attack, mount)
//     right_click_building SLOT
//                        the selection's command on the building (build,
//                        enter to train, put out its fire, attack it)
//     right_click_object SLOT
//                        the selection's command on the world object in the
//                        pool slot (push a boulder, gather, water a field)
//     start_technique TECHNIQUE SLOT
//                        the technique's button of the building in the slot
//     press_gear SLOT    the battle gear button of the unit in the slot
//     look_at X Y        the view moves over the point
//
// Selections change the local selection as a click does (its commands go out
// in the next turn packet); the right-clicks and buttons are the lockstep
// commands the interface writes. An empty slot is passed over.
#include <cstdio>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Tools/Headless/HeadlessRecordChecks.h"
#include "Tools/Headless/HeadlessSelection.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"

namespace {

bool TutorialSlotsAreWhole(const std::vector<float>& v)
{
    for (float slot : v)
        if (!HeadlessIsWhole(slot, 0.0f, static_cast<float>(UNIT_POOL_CAPACITY - 1)))
            return false;
    return true;
}

bool TutorialTechniqueArguments(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 69.0f) && HeadlessIsWhole(v[1], 0.0f, 65535.0f);
}

bool TutorialPointWorld(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPoint(v[0], v[1], why);
}

Building* TutorialBuildingInSlot(float slot)
{
    Building* b = BuildingManager::GetBuilding(static_cast<uint32_t>(slot));
    return b != nullptr && !b->IsDead() ? b : nullptr;
}

void ClickUnits(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    // The game's own selection of the player must lose the building too: a
    // right-click with a building selected sets its rally point.
    HeadlessSelection::DeselectBuilding();
    HeadlessSelection::DeselectAllUnits();
    for (float slot : v)
        if (Unit* u = HeadlessUnitInSlot(slot))
            HeadlessSelection::SelectUnit(u);
}

void ClickBuilding(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    if (Building* b = TutorialBuildingInSlot(v[0])) {
        HeadlessSelection::DeselectAllUnits();
        HeadlessSelection::SelectBuilding(b);
    }
}

void RightClickGround(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    gNetCommandBuffer.SendMove(NETKEY_LCTRL, v[0], v[1]);
}

void RightClickUnit(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    if (Unit* u = HeadlessUnitInSlot(v[0]))
        gNetCommandBuffer.SendTargetUnit(0, u->GetHandle(), u->m_Position.x, u->m_Position.y);
}

void RightClickBuilding(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    if (Building* b = TutorialBuildingInSlot(v[0]))
        gNetCommandBuffer.SendTargetBuilding(0, b->GetHandle(), b->m_Position.x, b->m_Position.y, 0);
}

bool TutorialObjectSlotIsWhole(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, static_cast<float>(WORLD_OBJECT_CAPACITY - 1));
}

void RightClickObject(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    WorldObject* o = ObjectManager::GetObject(static_cast<uint32_t>(v[0]));
    if (o != nullptr && !o->m_Removed)
        gNetCommandBuffer.SendTargetWorldObject(0, o->GetHandle(), o->m_Position.x, o->m_Position.y, 0);
}

void StartTechnique(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    if (Building* b = TutorialBuildingInSlot(v[1]))
        gNetCommandBuffer.SendStartTechnique(static_cast<uint16_t>(v[0]), b->GetHandle());
}

void PressGear(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    if (Unit* u = HeadlessUnitInSlot(v[0]))
        gNetCommandBuffer.SendToggleAbility(u->GetHandle());
}

void LookAt(HeadlessGame& game, const std::vector<float>& v, uint32_t)
{
    game.LookAt(v[0], v[1]);
}

const HeadlessActionSpec kTutorialActions[] = {
    {"click_unit", 1, 1, "takes a unit slot", TutorialSlotsAreWhole, nullptr, ClickUnits},
    {"click_units", 1, HEADLESS_ANY_ARGUMENT_COUNT, "takes unit slots", TutorialSlotsAreWhole, nullptr, ClickUnits},
    {"click_building", 1, 1, "takes a building slot", TutorialSlotsAreWhole, nullptr, ClickBuilding},
    {"right_click_ground", 2, 2, "takes a world point", nullptr, TutorialPointWorld, RightClickGround},
    {"right_click_unit", 1, 1, "takes a unit slot", TutorialSlotsAreWhole, nullptr, RightClickUnit},
    {"right_click_building", 1, 1, "takes a building slot", TutorialSlotsAreWhole, nullptr, RightClickBuilding},
    {"right_click_object", 1, 1, "takes a world object slot", TutorialObjectSlotIsWhole, nullptr, RightClickObject},
    {"start_technique", 2, 2, "takes a technique 0..69 and a building slot", TutorialTechniqueArguments, nullptr,
     StartTechnique},
    {"press_gear", 1, 1, "takes a unit slot", TutorialSlotsAreWhole, nullptr, PressGear},
    {"look_at", 2, 2, "takes a world point", nullptr, TutorialPointWorld, LookAt},
};

}  // namespace

extern const HeadlessActionTable gHeadlessTutorialActions = {kTutorialActions,
                                                             sizeof kTutorialActions / sizeof kTutorialActions[0]};
