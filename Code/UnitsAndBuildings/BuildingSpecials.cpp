// The watchtowers' specials, paid for with tower power: the clan-2 tower's
// lightning strike on the densest group of enemy units in its square, and
// the other clans' tower abilities; with the requests that send them.
#include <cfloat>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "Data/DatLoader.h"
#include "World/EffectManager.h"
#include "Game/LockstepOutbox.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/DecalManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/LightningManager.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Random.h"
#include "Game/GameCoverage.h"

namespace {

// Turns a watchtower's stored tower power into an ability fired at a point. The lightning path
// runs in two stages: LightningStrike picks a target through FindStrikeTarget, pays, and records
// the point and game time in the building, then ResolveStrike fires the ability there once the
// delay has passed. UseTowerAbility serves the other clans and fires at once above the tower. Both
// end in FireAbilityAt, and both take cost and range from the clan's row. The request methods only
// send orders and change no tower power.
constexpr int32_t kLightningClan = 2;
constexpr int32_t kLightningTowerKind = 53;
constexpr int32_t kStrikeAbility = ABILITY_TOWER_LIGHTNING;
constexpr int32_t kBoltEffect = 278;
constexpr int32_t kStrikeEffect = 279;
constexpr int32_t kBoltEndEffect = 354;
constexpr uint32_t kBoltMilliseconds = 250;
constexpr uint32_t kStrikeDelay = 200;
constexpr uint32_t kTowerTopBit = 8;

// The cosmetic stream of the scorch marks: drawn only where the local player
// sees a strike, so no simulation step reads it.
Z_Random sScorchRand;

const DatClansRow* ClanRow(int32_t clan)
{
    return static_cast<const DatClansRow*>(gDatLoader.FindRow(DAT_Clans, clan));
}

// A clan without a row gets cost 0, so the callers need no null test of their own.
float SpecialCost(int32_t clan)
{
    const DatClansRow* row = ClanRow(clan);
    return row != nullptr ? row->c42 : 0.0f;
}

// Half the side of the search square, not a circle's radius. Without a row it is 0 and the square
// shrinks to a point.
float SpecialRange(int32_t clan)
{
    const DatClansRow* row = ClanRow(clan);
    return row != nullptr ? row->c44 : 0.0f;
}

// Converts the cost to the fixed-point form in which tower power is kept, so the affordability
// test and the payment use the same integer.
int32_t SpecialCost16(int32_t clan)
{
    return Z_ToFixedFloat(SpecialCost(clan));
}

bool IsLivingEnemy(const Unit* u, int32_t owner)
{
    return u != nullptr && u->IsInUse() && !IsObjectDead(u) && PlayerManager::AreEnemies(owner, u->GetOwner());
}

// The living enemy units whose footprints overlap the square, in the unit
// index's visiting order.
struct EnemyWalk
{
    int32_t owner;
    // May be null when only the count is wanted.
    std::vector<Unit*>* list;
    uint32_t count;
};

int32_t CollectEnemy(uint32_t id, void* user)
{
    EnemyWalk& w = *static_cast<EnemyWalk*>(user);
    Unit* u = UnitManager::GetUnit(id);
    if (IsLivingEnemy(u, w.owner)) {
        ++w.count;
        if (w.list != nullptr)
            w.list->push_back(u);
    }
    return 1;
}

// The square reaches half to each side: centre (100, 50) with half 20 covers x 80 to 120 and y 30
// to 70. Found units are appended, so a caller that reuses a list must empty it first. Without a
// running index the result is 0 and the list stays as it was.
uint32_t CountEnemiesIn(const Z_Vector& centre, float half, int32_t owner, std::vector<Unit*>* list)
{
    if (!gUnitProximity.IsInitialised())
        return 0;
    EnemyWalk w = {owner, list, 0};
    const ProximityRect rect = {centre.x - half, centre.y - half, centre.x + half, centre.y + half};
    gUnitProximity.QueryRect(CollectEnemy, &w, rect);
    return w.count;
}

// A fresh ability of the kind for the owner at the point, switched on (which
// applies its effect) and handed back at once.
void FireAbilityAt(int32_t kind, int32_t owner, const Z_Vector& point)
{
    MagicAbility* a = MagicAbilityManager::CreateOnUnit(kind, owner, nullptr, -1);
    if (a == nullptr)
        return;
    // Point and position must both be set before SetActive, because the effect is applied during
    // that call.
    a->SetTargetPoint(point);
    a->m_Position = point;
    a->SetActive(1);
    MagicAbilityManager::ReleaseAbility(a);
}

// The strike candidates, kept for the whole run and emptied at each search.
std::vector<Unit*> sStrikeCandidates;

}  // namespace

int32_t Building::CanAffordSpecial() const
{
    return m_TowerPower >= SpecialCost16(GetClan()) ? 1 : 0;
}

void Building::RequestSpecial()
{
    if (IsDead() || !CanAffordSpecial())
        return;
    Lockstep().SendBuildingPower(GetHandle());
    Feedback().DisarmOrder();
}

// Exactly (0, 0) counts as no point given; a point with just one zero coordinate is still sent.
void Building::RequestSpecialAt(float x, float y)
{
    if (IsDead() || !CanAffordSpecial() || (x == 0.0f && y == 0.0f))
        return;
    Lockstep().SendLaunchAt(GetHandle(), x, y);
    Feedback().DisarmOrder();
}

// Tries each enemy in range as the centre of a strike and keeps the one with the most enemies
// around it; equal counts go to the one nearer the tower. With counts 3, 5 and 5 at squared
// distances 100, 400 and 225, the third wins. On a full tie the first visited stays, so the result
// depends on the index's visiting order.
Unit* Building::FindStrikeTarget()
{
    if (!IsWatchtower(1) || GetClan() != kLightningClan)
        return nullptr;
    const float range = SpecialRange(kLightningClan);
    const auto* ability = static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, kStrikeAbility));
    const float radius = ability != nullptr ? static_cast<float>(ability->c11) : 0.0f;
    sStrikeCandidates.clear();
    CountEnemiesIn(m_Position, range, m_Owner, &sStrikeCandidates);
    int32_t bestHandle = -1;
    uint32_t bestCount = 0;
    float bestDistance = FLT_MAX;
    for (Unit* candidate : sStrikeCandidates) {
        Z_Vector at;
        candidate->GetPosition(at);
        // Passes no list, since appending to the candidates here would invalidate the loop running
        // over them.
        const uint32_t count = CountEnemiesIn(at, radius, m_Owner, nullptr);
        if (count == 0 || count < bestCount)
            continue;
        const float distance = at.DistanceSquared2D(m_Position);
        if (count == bestCount && !(distance < bestDistance))
            continue;
        bestHandle = candidate->GetHandle();
        bestCount = count;
        bestDistance = distance;
    }
    return bestHandle >= 0 ? GetObjectByHandle(static_cast<uint16_t>(bestHandle), 0) : nullptr;
}

// Unlike FindStrikeTarget this serves watchtowers of every clan, each with its own clan's range.
int32_t Building::HasEnemyInRange()
{
    if (!IsWatchtower(1))
        return 0;
    return CountEnemiesIn(m_Position, SpecialRange(GetClan()), m_Owner, nullptr) > 0 ? 1 : 0;
}

void Building::LightningStrike()
{
    if (IsDead() || m_Kind != kLightningTowerKind)
        return;
    // The target is sought before paying, so a strike with nobody in range costs no power.
    Unit* target = FindStrikeTarget();
    if (target == nullptr || !CanAffordSpecial())
        return;
    AddTowerPower(-SpecialCost16(GetClan()));
    GameCoverage::Count(COVERAGE_TOWER_SPECIAL, GetClan());
    Z_Vector point;
    target->GetPosition(point);
    const Terrain* t = gLevel.GetTerrain();
    // Lifted just off the ground; the bolt ends another 0.2 higher. Ground at 5 gives a strike
    // point at 5.01 and a bolt end at 5.21.
    point.z = (t != nullptr ? t->GetHeight(point.x, point.y) : 0.0f) + 0.01f;
    // The point is fixed now, so a target that walks on during the delay is not followed.
    m_StrikePoint = point;
    m_StrikePending = 1;
    m_StrikeTime = gGameClock.GetGameTime();
    // Gives top a defined value before the hardpoint lookup.
    Z_Vector top = m_Position;
    GetHardpointPosition(kTowerTopBit, top);
    top.z += 4.0f;
    if (Effect* e = EffectManager::SpawnEffect(kBoltEffect, &m_pStrikeEffect))
        e->SetPosition(top);
    LightningManager::CreateBolt(top, Z_Vector(point.x, point.y, point.z + 0.2f), kBoltMilliseconds, kBoltEffect,
                                 kBoltEndEffect, -1);
    if (Weather::GetHumidity() >= static_cast<int32_t>(Weather::GetRainThreshold()))
        Weather::FlashLightning(1, &point);
}

// Does nothing until the delay is over: a strike recorded at game time 1000 still waits at 1199
// and lands at 1200.
void Building::ResolveStrike(uint32_t gameTime)
{
    if (!m_StrikePending || gameTime < m_StrikeTime + kStrikeDelay)
        return;
    if (Effect* e = EffectManager::SpawnEffect(kStrikeEffect, nullptr))
        e->SetPosition(m_StrikePoint);
    // Visibility for the local player differs between machines, so nothing in this branch may feed
    // the simulation.
    if (FogOfWar::IsPointVisible(PlayerManager::GetLocalPlayer(), m_StrikePoint.x, m_StrikePoint.y))
        DecalManager::SpawnDecalOnGround(3 + sScorchRand.NextRange(0, 2), m_StrikePoint.x, m_StrikePoint.y);
    // Cleared so that later calls do not fire the same strike again.
    m_StrikePending = 0;
    FireAbilityAt(kStrikeAbility, m_Owner, m_StrikePoint);
}

void Building::UseTowerAbility()
{
    const int32_t clan = GetClan();
    // The lightning clan is turned away here because its tower pays and strikes through
    // LightningStrike.
    if (IsDead() || clan == kLightningClan || !IsWatchtower(1) || !CanAffordSpecial())
        return;
    AddTowerPower(-SpecialCost16(clan));
    const Z_Vector point(m_Position.x, m_Position.y, m_Position.z + 9.0f);
    const int32_t ability = TowerAbilityOfClan(clan);
    if (ability == -1)
        return;
    GameCoverage::Count(COVERAGE_TOWER_SPECIAL, clan);
    FireAbilityAt(ability, m_Owner, point);
}
