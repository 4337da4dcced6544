/*
 * Joins the areas' action tables into one lookup by name and offers helpers for picking units.
 * Parsing a record, checking it against the started game and applying it all search here, so the
 * three steps use the same entry. The entries themselves stay in their areas' files.
 */
#include "Tools/Headless/HeadlessActions.h"

#include "Tools/Headless/HeadlessPeasantActions.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

// The areas' tables (each defined in its area's file).
extern const HeadlessActionTable kHeadlessKeepActions;
extern const HeadlessActionTable gHeadlessMagicActions;
extern const HeadlessActionTable gHeadlessHorseActions;
extern const HeadlessActionTable gHeadlessAIEconomyActions;
extern const HeadlessActionTable gHeadlessCombatActions;
extern const HeadlessActionTable gHeadlessAIWarActions;
extern const HeadlessActionTable gHeadlessAIMissionActions;
extern const HeadlessActionTable gHeadlessDockingActions;
extern const HeadlessActionTable gHeadlessTutorialActions;

namespace {

// Every area's table; an area adds its own line.
const HeadlessActionTable* const kHeadlessActionTables[] = {
    &kHeadlessKeepActions,
    &gHeadlessMagicActions,
    &gHeadlessPeasantActions,
    &gHeadlessHorseActions,
    &gHeadlessAIEconomyActions,
    &gHeadlessCombatActions,
    &gHeadlessAIWarActions,
    &gHeadlessAIMissionActions,
    &gHeadlessDockingActions,
    &gHeadlessTutorialActions,
};

}  // namespace

const HeadlessActionSpec* FindHeadlessAction(const std::string& name)
{
    // Tables are searched in list order and the first match wins, so a name repeated further on is
    // never reached.
    for (const HeadlessActionTable* table : kHeadlessActionTables)
        for (size_t i = 0; i < table->count; ++i)
            if (name == table->actions[i].name)
                return &table->actions[i];
    return nullptr;
}

std::vector<Unit*> HeadlessPlayerUnits(int32_t player)
{
    // Callers loop over this copy, so the orders they give cannot disturb the cursor's walk.
    std::vector<Unit*> units;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(player, &cursor))
        units.push_back(u);
    return units;
}

Unit* HeadlessUnitInSlot(float slot)
{
    // The negated test also refuses NaN. Both bounds precede the cast, which is undefined for
    // out-of-range values; 3.7 gives slot 3.
    if (!(slot >= 0.0f) || slot >= static_cast<float>(UNIT_POOL_CAPACITY))
        return nullptr;
    Unit* u = UnitManager::GetUnit(static_cast<uint32_t>(slot));
    return u != nullptr && u->IsInUse() ? u : nullptr;
}
