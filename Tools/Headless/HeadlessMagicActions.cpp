// The magic's actions of the records file:
//   cast PLAYER UNIT ABILITY X Y   the player's UNIT-th unit uses the
//                                  ability (an Abilities id) at the point.
// The ability is made on the unit and kept in its own list; a non-area
// ability takes the living unit nearest the point (within 3) as its target;
// switched on, it fires at once unless it is instant (it fired switching
// on) or fires by itself (when its caster moves, at new targets).
#include <cmath>

#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "Game/GlobalObjects.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessRecordChecks.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"

namespace {

constexpr float kCastPickRange = 3.0f;
constexpr int32_t kAbilityIdBound = 196;

bool CastArguments(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 9.0f) && HeadlessIsWhole(v[1], 0.0f, 1999.0f) &&
           HeadlessIsWhole(v[2], 0.0f, static_cast<float>(kAbilityIdBound - 1));
}

bool CastWorld(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why) && HeadlessCheckPoint(v[3], v[4], why);
}

int32_t AcceptLivingUnit(uint32_t id, void*)
{
    Unit* u = UnitManager::GetUnit(id);
    return (u != nullptr && u->IsInUse() && !u->IsDead()) ? 1 : 0;
}

void Cast(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    const int32_t player = static_cast<int32_t>(v[0]);
    const std::vector<Unit*> units = HeadlessPlayerUnits(player);
    const size_t index = static_cast<size_t>(v[1]);
    if (index >= units.size() || units[index]->IsDead())
        return;
    Unit* caster = units[index];
    // Abilities of earlier casts that have ended go back to the pool.
    caster->DropInactiveAbilities();
    MagicAbility* a = MagicAbilityManager::CreateOnUnit(static_cast<int32_t>(v[2]), player, caster, -1);
    if (a == nullptr)
        return;
    caster->m_Abilities.AddTail(a);
    const Terrain* t = gLevel.GetTerrain();
    const Z_Vector point(v[3], v[4], t != nullptr ? t->GetHeight(v[3], v[4]) : 0.0f);
    a->SetTargetPoint(point);
    a->SetPosition(point);
    const DatAbilitiesRow* row = a->GetRow();
    if (row == nullptr)
        return;
    if (row->c10 == 0 && gUnitProximity.IsInitialised()) {
        const uint32_t id = gUnitProximity.QueryRadius(AcceptLivingUnit, nullptr, point.x, point.y, kCastPickRange);
        if (Unit* target = id != 0xFFFF ? UnitManager::GetUnit(id) : nullptr)
            a->AddTarget(target->GetHandle());
    }
    a->SetActive(1);
    if (!a->IsReleased() && a->IsActive() && row->c9 != 0 && row->c9 != 12 && row->c9 != 13)
        a->Fire();
}

const HeadlessActionSpec kMagicActions[] = {
    {"cast", 5, 5, "takes a player, the index of one of its units, an ability id and a point", CastArguments, CastWorld,
     Cast},
};

}  // namespace

extern const HeadlessActionTable gHeadlessMagicActions = {kMagicActions,
                                                          sizeof kMagicActions / sizeof kMagicActions[0]};
