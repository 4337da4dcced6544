// The planner's peasant work: gathering rice and water, watering paddies,
// building, repairing, fighting fires, fetching horses and going to be
// trained. Every decision ends in an ordinary unit order.
#include <algorithm>
#include <cmath>

#include "AI/EconomyData.h"
#include "AI/EconomyManager.h"
#include "AI/EconomyOwner.h"
#include "AI/EconomyQueries.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameSetup.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/GameObject.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"

namespace ED = EconomyData;

namespace EQ = EconomyQueries;

namespace {

// SendToRice is the one sending method here that accepts a unit of this kind; the others return 0
// for it, and FindPeasant's search through the gatherers passes over it. AssignPeasants therefore
// handles the kind on its own at the end of its run.
constexpr int32_t kRiceOnlyGatherer = 36;

}  // namespace

// --- Finding peasants ------------------------------------------------------------------------

Unit* EconomyManager::FindPeasant(int32_t type, int32_t any)
{
    // Whatever the type, an idle peasant outside the war parties is preferred to interrupting a
    // gatherer. Just the one unit NextIdlePeasant offers is looked at; if it is in a war party,
    // the search goes on to the gatherers.
    Unit* idle = UnitManager::NextIdlePeasant(m_Player);
    if (idle != nullptr && idle->m_WarParty == -1)
        return idle;
    if (type == PEASANT_ONLY_IDLE)
        return nullptr;
    const Player* p = PlayerManager::GetPlayer(m_Player);
    // Returns the first unit of a task list that is both at interruptible work and free. Work
    // counts when the order has the given kind and mode, or when the store is full and the unit
    // shows the given animation in fullMode. Free means available or carrying none of the good.
    // Setting any passes both tests, but engaged units, kRiceOnlyGatherer and units under a script
    // order stay excluded.
    const auto walk = [&](int32_t task, int32_t orderKind, int32_t orderMode, int32_t animation, int32_t fullMode,
                          bool full, bool rice) -> Unit* {
        for (Unit* u = UnitManager::GetFirstOfJob(m_Player, task); u != nullptr; u = u->m_pNextOfKind) {
            if (u->IsEngaged() || u->GetKindId() == kRiceOnlyGatherer || (EQ::IsGameTypeThree() && u->m_WarParty != -1))
                continue;
            if (EQ::HasScriptOrder(u))
                continue;
            const bool working = (EQ::CurrentOrderKind(u) == orderKind && EQ::CurrentOrderMode(u) == orderMode) ||
                                 (u->GetAnimation() == animation && EQ::CurrentOrderMode(u) == fullMode && full) || any;
            const bool free = u->IsAvailable() || (rice ? u->m_Rice == 0 : u->m_Water == 0) || any;
            if (working && free)
                return u;
        }
        return nullptr;
    };
    // For PEASANT_FROM_ANY_GATHERER the rice list is searched first, so a water gatherer is taken
    // only when no rice gatherer fits.
    if (type == PEASANT_FROM_ANY_GATHERER || type == PEASANT_FROM_RICE) {
        Unit* u = walk(PEASANT_TASK_RICE, ORDER_GATHER_RICE, 0, 61, 3, p != nullptr && p->IsRiceFull(), true);
        if (u != nullptr)
            return u;
    }
    if (type == PEASANT_FROM_ANY_GATHERER || type == PEASANT_FROM_WATER) {
        Unit* u = walk(PEASANT_TASK_WATER, ORDER_GATHER_WATER, 5, 65, 10, p != nullptr && p->IsWaterFull(), false);
        if (u != nullptr)
            return u;
    }
    return nullptr;
}

// --- Sending peasants ----------------------------------------------------------------------

int32_t EconomyManager::SendToRice(Unit* peasant)
{
    const Player* p = PlayerManager::GetPlayer(m_Player);
    if (EQ::IsGameTypeThree() || !m_HarvestingEnabled || peasant == nullptr || peasant->IsDead() ||
        EQ::HasScriptOrder(peasant) || p == nullptr || p->IsRiceFull())
        return 0;
    // The paddy is chosen by its distance to a living hut, not to the peasant. With paddies 30
    // from one hut and 12 from another, the second wins even if the peasant stands beside the
    // first hut.
    WorldObject* best = nullptr;
    float bestD = 0.0f;
    const int32_t hut = ED::ClanHut(p->GetClan());
    for (Building* h = BuildingManager::GetFirstOfKind(m_Player, hut); h != nullptr; h = h->GetNextOfKind()) {
        if (h->IsDead())
            continue;
        const Z_Vector at = EQ::PositionOf(h);
        WorldObject* paddy = EQ::NearestPaddy(at, 50.0f, 0.33f, false);
        if (paddy == nullptr)
            continue;
        const float d = EQ::Distance2(EQ::PositionOf(paddy), at);
        if (best == nullptr || d < bestD) {
            best = paddy;
            bestD = d;
        }
    }
    if (best != nullptr) {
        // A dangerous path ends the attempt: neither the next best paddy nor the watering below is
        // tried, and the caller gets 0.
        if (m_pOwner != nullptr && m_pOwner->IsPathDangerous(EQ::PositionOf(peasant), EQ::PositionOf(best), 0, 20.0f))
            return 0;
        peasant->PushOrder(EQ::TargetOrder(ORDER_GATHER_RICE, best, 0), 0);
        return 1;
    }
    // Reached when no hut has a suitable paddy near it. The peasant may then get a watering order
    // instead, so a result of 1 does not prove that it went to gather rice.
    WorldObject* young = EQ::NearestPaddy(EQ::PositionOf(peasant), 50.0f, 0.05f, true);
    return young != nullptr ? SendToWaterRice(peasant, young) : 0;
}

// Picks the source by its distance to a living hut, as SendToRice does with paddies, but tests no
// path for danger. Returns 0 when the water store is full or no hut has a source.
int32_t EconomyManager::SendToWater(Unit* peasant)
{
    const Player* p = PlayerManager::GetPlayer(m_Player);
    if (!m_HarvestingEnabled || peasant == nullptr || peasant->IsDead() || peasant->GetKindId() == kRiceOnlyGatherer ||
        EQ::HasScriptOrder(peasant) || p == nullptr || p->IsWaterFull())
        return 0;
    GameObject* best = nullptr;
    float bestD = 0.0f;
    const int32_t hut = ED::ClanHut(p->GetClan());
    for (Building* h = BuildingManager::GetFirstOfKind(m_Player, hut); h != nullptr; h = h->GetNextOfKind()) {
        if (h->IsDead())
            continue;
        const Z_Vector at = EQ::PositionOf(h);
        GameObject* source = PeasantManager::FindNearestWellOrSource(m_Player, at.x, at.y, 0);
        if (source == nullptr)
            continue;
        const float d = EQ::Distance2(EQ::PositionOf(source), at);
        if (best == nullptr || d < bestD) {
            best = source;
            bestD = d;
        }
    }
    if (best == nullptr)
        return 0;
    // The mode depends on the class of the target. While the order is still in mode 6 or 7 it does
    // not match the modes FindPeasant looks for in water gatherers (5, or 10 with a full store),
    // so such a peasant is taken only with any set.
    const int32_t mode = best->GetClassId() == OBJECT_CLASS_STATIC_OBJECT ? 7 : 6;
    peasant->PushOrder(EQ::TargetOrder(ORDER_GATHER_WATER, best, mode), 0);
    return 1;
}

// Sends the peasant to water a given paddy, provided a well or source lies within 100 of the
// peasant itself; the distance to the paddy is not tested. Both sides of that comparison are
// squared.
int32_t EconomyManager::SendToWaterRice(Unit* peasant, WorldObject* paddy)
{
    if (EQ::IsGameTypeThree() || !m_HarvestingEnabled || peasant == nullptr || paddy == nullptr ||
        peasant->GetKindId() == kRiceOnlyGatherer || EQ::HasScriptOrder(peasant) || peasant->IsDead())
        return 0;
    const Z_Vector at = EQ::PositionOf(peasant);
    GameObject* water = PeasantManager::FindNearestWellOrSource(m_Player, at.x, at.y, 0);
    if (water == nullptr || EQ::Distance2(EQ::PositionOf(water), at) > 100.0f * 100.0f)
        return 0;
    // AssignPeasants recognises waterers it may call off by this mode 40, so the two places must
    // change together.
    peasant->PushOrder(EQ::TargetOrder(ORDER_WATER_RICE, paddy, 40), 0);
    return 1;
}

// Statistic 11 counts each attempt that passes the opening checks, even when no horse is found;
// statistic 12 counts those that end in an order. The search starts within 100 and widens to 150
// only when the first finds nothing.
int32_t EconomyManager::SendToCatchHorse(Unit* peasant)
{
    if (!m_HarvestingEnabled || peasant == nullptr || peasant->IsDead() || peasant->IsLedByPeasant() ||
        peasant->GetKindId() == kRiceOnlyGatherer || EQ::HasScriptOrder(peasant))
        return 0;
    const Z_Vector at = EQ::PositionOf(peasant);
    Unit* horse = PeasantManager::FindNearestUnit(at.x, at.y, 100.0f);
    if (horse == nullptr)
        horse = PeasantManager::FindNearestUnit(at.x, at.y, 150.0f);
    if (m_pOwner != nullptr)
        m_pOwner->CountStatistic(11);
    if (horse == nullptr)
        return 0;
    if (m_pOwner != nullptr && m_pOwner->IsPathDangerous(at, EQ::PositionOf(horse), 0, 20.0f))
        return 0;
    peasant->PushOrder(EQ::TargetOrder(ORDER_CATCH_HORSE, horse, 12), 0);
    // Written with every such order, so a 0 also replaces a value left by an earlier target.
    peasant->m_TargetIsWildHorse = horse->GetKindId() == 81 ? 1 : 0;
    if (m_pOwner != nullptr)
        m_pOwner->CountStatistic(12);
    return 1;
}

// Neither the harvesting nor the building switch is consulted, so fires are fought even when a
// mission script has turned both off. The order carries priority 2, and the result tells whether
// PushOrder accepted it.
int32_t EconomyManager::SendToExtinguish(Unit* peasant, Building* building)
{
    if (peasant == nullptr || building == nullptr || peasant->IsDead() || !ED::IsPeasantKind(peasant->GetKindId()) ||
        EQ::HasScriptOrder(peasant) || peasant->GetKindId() == kRiceOnlyGatherer)
        return 0;
    Order o = EQ::TargetOrder(ORDER_EXTINGUISH_FIRE, building, 0);
    o.m_Priority = 2;
    return peasant->PushOrder(o, 0) ? 1 : 0;
}

// Obeys the building switch, not the harvesting one, and returns 1 only when PushOrder accepted
// the order.
int32_t EconomyManager::SendToRepair(Unit* peasant, Building* building)
{
    if (!m_BuildingEnabled || peasant == nullptr || building == nullptr || EQ::HasScriptOrder(peasant) ||
        peasant->GetKindId() == kRiceOnlyGatherer)
        return 0;
    return peasant->PushOrder(EQ::TargetOrder(ORDER_REPAIR, building, 0), 0) ? 1 : 0;
}

// Works under the same switch and conditions as SendToRepair. HelpConstruction counts a builder as
// sent only on a result of 1.
int32_t EconomyManager::SendToBuild(Unit* peasant, Building* building)
{
    if (!m_BuildingEnabled || peasant == nullptr || building == nullptr || EQ::HasScriptOrder(peasant) ||
        peasant->GetKindId() == kRiceOnlyGatherer)
        return 0;
    return peasant->PushOrder(EQ::TargetOrder(ORDER_BUILD, building, 0), 0) ? 1 : 0;
}

// --- Spare peasants --------------------------------------------------------------------------------

Unit* EconomyManager::TakeSparePeasant(int32_t* waterSpares, int32_t* riceSpares, int32_t waterFirst)
{
    // With both pools at zero the answer is null even if idle peasants exist; a caller that wants
    // those must ask FindPeasant itself, as TrainPeasants does.
    if (*waterSpares == 0 && *riceSpares == 0)
        return nullptr;
    const auto take = [&](bool water) -> Unit* {
        int32_t* pool = water ? waterSpares : riceSpares;
        Unit* u = FindPeasant(water ? PEASANT_FROM_WATER : PEASANT_FROM_RICE, 0);
        // FindPeasant may hand back an idle peasant whichever pool was asked. That one takes
        // nobody from gathering, so the pool is charged only for a peasant that has a task.
        if (u != nullptr && u->m_JobCategory != PEASANT_TASK_IDLE)
            --*pool;
        return u;
    };
    const bool water = waterFirst;
    Unit* u = take(water);
    // The other pool is tried only while it has spares, so a good that is short does not lose a
    // gatherer here.
    if (u == nullptr && (water ? *riceSpares : *waterSpares) != 0)
        u = take(!water);
    return u;
}

// Sends at most one peasant per call, to the fiercest fire outside regions with an enemy near.
// With four peasants already on the fire task a fifth may still go; with five none does. Passing
// any to FindPeasant lets it take gatherers in the middle of their work, water gatherers before
// rice gatherers.
void EconomyManager::FightFires()
{
    Building* worst = nullptr;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(m_Player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(m_Player, i);
        if (b == nullptr || b->IsDead() || !(b->GetFire() > 0.0f))
            continue;
        if (m_pOwner != nullptr && m_pOwner->IsEnemyNear(RegionAt(EQ::PositionOf(b))))
            continue;
        if (worst == nullptr || b->GetFire() > worst->GetFire())
            worst = b;
    }
    if (worst == nullptr || UnitManager::GetJobCount(m_Player, PEASANT_TASK_FIRE) > 4)
        return;
    Unit* u = FindPeasant(PEASANT_FROM_WATER, 1);
    if (u == nullptr)
        u = FindPeasant(PEASANT_FROM_RICE, 1);
    if (u != nullptr)
        SendToExtinguish(u, worst);
}

// Serves the queued trainings whose input is a peasant, using spare gatherers and idle peasants
// while keeping a minimum number of peasants back for the economy.
void EconomyManager::TrainPeasants(int32_t* waterSpares, int32_t* riceSpares)
{
    if (*waterSpares == 0 && *riceSpares == 0 && UnitManager::GetJobCount(m_Player, PEASANT_TASK_IDLE) == 0)
        return;
    const Player* p = PlayerManager::GetPlayer(m_Player);
    if (p == nullptr)
        return;
    const int32_t peasantKind = ED::ClanPeasant(p->GetClan());
    const int32_t all = static_cast<int32_t>(UnitManager::CountUnitsOfKind(m_Player, peasantKind));
    const int32_t training = static_cast<int32_t>(UnitManager::GetJobCount(m_Player, PEASANT_TASK_TRAINING));
    const float riceFill =
        p->GetRiceLimit() != 0 ? static_cast<float>(p->GetRice()) / static_cast<float>(p->GetRiceLimit()) : 0.0f;
    const float waterFill =
        p->GetWaterLimit() != 0 ? static_cast<float>(p->GetWater()) / static_cast<float>(p->GetWaterLimit()) : 0.0f;
    const float fill = std::min(riceFill, waterFill);
    // The emptier store decides how many peasants stay: 1 when both are full, 3 at half, 5 when
    // one is empty. A store with limit 0 counts as empty. With 12 peasants, a half-full store and
    // 2 in training, available is 12 - 3 - 2 = 7.
    const int32_t keep = static_cast<int32_t>((1.0f - fill) / 0.25f + 1.0f);
    const int32_t available = std::max(0, all - keep - training);
    // The value of available is fixed before the loop and only opens or closes it;
    // m_RequestedCount is what counts down. The walk reads n->prev after TrainAtBuilding has run,
    // so that call must not release the node.
    for (EconomyRequest* n = m_Back[ECONOMY_QUEUE_TRAINING]; n != nullptr && m_RequestedCount != 0 && available != 0;
         n = n->prev) {
        if (!ED::IsPeasantKind(n->kind))
            continue;
        // The building is settled before a peasant is taken, so a request with nowhere to train
        // does not use up a spare.
        Building* b = FindIdleBuilding(n->building);
        if (b == nullptr)
            b = FindNearlyDoneBuilding(n->building);
        if (b == nullptr)
            continue;
        Unit* u = TakeSparePeasant(waterSpares, riceSpares, *waterSpares > *riceSpares);
        // Full stores send every gatherer home, so no pool has spares; the
        // idle peasants are free then, or training would stop for good.
        if (u == nullptr && *waterSpares == 0 && *riceSpares == 0)
            u = FindPeasant(PEASANT_ONLY_IDLE, 0);
        if (u != nullptr && TrainAtBuilding(u, b, n->rank) == 1)
            --m_RequestedCount;
    }
}

// Sends one peasant to the building with the smallest share of its hit points left, and only while
// nobody is on the repair task. Burning buildings are passed over, as are those in regions with an
// enemy near.
void EconomyManager::RepairWorstBuilding(int32_t* waterSpares, int32_t* riceSpares)
{
    Building* worst = nullptr;
    float lowest = 100.0f;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(m_Player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(m_Player, i);
        if (b == nullptr || b->IsDead() || !b->IsDamaged() || b->GetFire() > 0.0f)
            continue;
        if (m_pOwner != nullptr && m_pOwner->IsEnemyNear(RegionAt(EQ::PositionOf(b))))
            continue;
        const int32_t most = b->GetMaxHitPoints();
        // The quotient is 16.16 fixed point, hence the division by 65536: strength 300 of 400
        // gives 49152, a share of 0.75. A maximum of zero or less yields share 0, which also
        // avoids dividing by zero.
        const float share = most > 0 ? static_cast<float>(Z_FixedDiv(b->GetStrength(), most)) / 65536.0f : 0.0f;
        if (share < lowest) {
            lowest = share;
            worst = b;
        }
    }
    if (worst == nullptr || UnitManager::GetJobCount(m_Player, PEASANT_TASK_REPAIR) != 0)
        return;
    const bool water = *waterSpares > *riceSpares;
    // Asking FindPeasant directly, unlike TakeSparePeasant, still finds an idle peasant when both
    // pools are at zero.
    Unit* u = FindPeasant(water ? PEASANT_FROM_WATER : PEASANT_FROM_RICE, 0);
    if (u == nullptr)
        return;
    if (u->m_JobCategory != PEASANT_TASK_IDLE)
        --*(water ? waterSpares : riceSpares);
    SendToRepair(u, worst);
}

// Spreads builders over the construction sites in rounds. Round r serves only sites with fewer
// than r builders, so an empty site is served in round 1 while one with 2 builders waits until
// round 3. Sites with 3 or more get no further help. The limit on peasants sent is tested between
// rounds, so a single round over many sites can send more than three.
void EconomyManager::HelpConstruction(int32_t* waterSpares, int32_t* riceSpares)
{
    int32_t sent = 0;
    bool foundPeasant = true, needed = true;
    for (int32_t r = 1;; ++r) {
        if (static_cast<int32_t>(UnitManager::GetJobCount(m_Player, PEASANT_TASK_IDLE)) + *waterSpares + *riceSpares ==
                0 ||
            !foundPeasant || !needed || sent > 2)
            return;
        needed = false;
        bool stop = false;
        const uint32_t n = BuildingManager::GetPlayerBuildingCount(m_Player);
        for (uint32_t i = 0; i < n; ++i) {
            Building* b = BuildingManager::GetPlayerBuilding(m_Player, i);
            if (b == nullptr || b->IsDead() || !b->IsUnderConstruction())
                continue;
            if (m_pOwner != nullptr && m_pOwner->IsEnemyNear(RegionAt(EQ::PositionOf(b))))
                continue;
            const int32_t builders = b->CountUsedSlots();
            if (builders >= 3)
                continue;
            // Set before the round test, so that a site skipped in this round still keeps the loop
            // going. Otherwise a lone site with 2 builders would end the search after round 1 and
            // never reach round 3.
            needed = true;
            if (builders >= r)
                continue;
            Unit* u = TakeSparePeasant(waterSpares, riceSpares, *waterSpares > *riceSpares);
            if (u == nullptr) {
                // The rest of the round is still scanned, but no further round starts.
                stop = true;
                continue;
            }
            if (SendToBuild(u, b))
                ++sent;
        }
        if (stop)
            foundPeasant = false;
    }
}

void EconomyManager::AssignPeasants()
{
    Player* p = PlayerManager::GetPlayer(m_Player);
    if (p == nullptr)
        return;
    const int32_t clan = p->GetClan();
    const int32_t R = static_cast<int32_t>(UnitManager::GetJobCount(m_Player, PEASANT_TASK_RICE));
    const int32_t W = static_cast<int32_t>(UnitManager::GetJobCount(m_Player, PEASANT_TASK_WATER));
    const int32_t I = static_cast<int32_t>(UnitManager::GetJobCount(m_Player, PEASANT_TASK_IDLE));
    // Income per gatherer, converted from 16.16 fixed point: a rate of 131072 with 4 gatherers is
    // 2.0 / 4 = 0.5 each.
    float riceRate = R > 0 ? static_cast<float>(p->GetRiceIncomeRate()) / 65536.0f / static_cast<float>(R) : 0.0f;
    float waterRate = W > 0 ? static_cast<float>(p->GetWaterIncomeRate()) / 65536.0f / static_cast<float>(W) : 0.0f;
    // A zero rate, as when nobody gathers, would divide by zero in the spare counts below, so
    // 0.3333 stands in for it; the same goes for water.
    if (riceRate == 0.0f)
        riceRate = 0.3333f;
    if (waterRate == 0.0f) {
        waterRate = 0.3333f;
        m_NoWaterIncome = 1;
    }
    const float riceShort = static_cast<float>(std::max(0, m_RiceDemand - static_cast<int32_t>(p->GetRice())));
    const float waterShort = static_cast<float>(std::max(0, m_WaterDemand - static_cast<int32_t>(p->GetWater())));
    // Spares are the gatherers beyond those whose joint rate equals half the shortage. Short of 20
    // at 0.5 each, 20 * 0.5 / 0.5 = 20 are needed, so 25 gatherers leave 5 spare. The result is
    // negative when there are too few.
    int32_t waterSpares = W - static_cast<int32_t>(waterShort * 0.5f / waterRate);
    int32_t riceSpares = R - static_cast<int32_t>(riceShort * 0.5f / riceRate);
    if (riceSpares + waterSpares + I != 0) {
        // TakeSparePeasant and TrainPeasants test the pools against exactly zero, so a negative
        // count would pass for spares if it were not clamped first.
        riceSpares = std::max(0, riceSpares);
        waterSpares = std::max(0, waterSpares);
        TrainPeasants(&waterSpares, &riceSpares);
    }
    const auto anyone = [&]() {
        return riceSpares + waterSpares + static_cast<int32_t>(UnitManager::GetJobCount(m_Player, PEASANT_TASK_IDLE)) !=
               0;
    };
    if (anyone())
        RepairWorstBuilding(&waterSpares, &riceSpares);
    if (anyone())
        HelpConstruction(&waterSpares, &riceSpares);
    // The flag is raised only for the training, repair and construction stages of this call.
    m_NoWaterIncome = 0;
    UnitManager::NextIdlePeasant(m_Player);

    // Idle peasants: water first while nobody fetches it.
    std::vector<Unit*> idle;
    // The list is copied first, because an order can change a unit's task and with it the
    // m_pNextOfKind chain being walked.
    for (Unit* u = UnitManager::GetFirstOfJob(m_Player, PEASANT_TASK_IDLE); u != nullptr; u = u->m_pNextOfKind)
        idle.push_back(u);
    std::vector<Unit*> sentToWaterPaddies;
    for (Unit* u : idle) {
        if (u->IsDead() || u->m_JobCategory != PEASANT_TASK_IDLE || u->m_InBuilding || !u->IsAvailable() ||
            (EQ::IsGameTypeThree() && u->m_WarParty != -1))
            continue;
        bool sent = false;
        // The count is read again for each peasant: they are tried for water until somebody is on
        // that task, and the following ones go to rice first.
        if (UnitManager::GetJobCount(m_Player, PEASANT_TASK_WATER) == 0)
            sent = SendToWater(u) != 0;
        if (!sent && !EQ::IsGameTypeThree())
            sent = SendToRice(u) != 0;
        if (!sent) {
            WorldObject* paddy = EQ::NearestPaddy(EQ::PositionOf(u), 50.0f, 0.05f, true);
            // A paddy harvested bare grows back only with water, and nothing
            // else sends a waterer while fewer than seven peasants gather
            // rice: with no rice left near it, the peasant waters the nearest
            // bare paddy rather than stand idle for good.
            if (paddy == nullptr)
                paddy = EQ::NearestPaddy(EQ::PositionOf(u), 50.0f, -1.0f, true);
            if (paddy != nullptr)
                SendToWaterRice(u, paddy);
        }
        // The current order is examined rather than the path taken above, because SendToRice may
        // itself have ended in a watering order.
        if (EQ::CurrentOrderKind(u) == ORDER_WATER_RICE)
            sentToWaterPaddies.push_back(u);
    }

    // Balance rice and water gatherers.
    const float A = riceShort * waterRate, B = waterShort * riceRate;
    // D is the number of water gatherers wanted, in proportion to the time each shortage takes to
    // gather. Short of 100 rice and 50 water at equal rates of 0.5, A is 50 and B is 25, so 12
    // gatherers give D = 25 * 12 / 75 = 4. With nothing short the sum is 0, and skipping avoids a
    // division by zero.
    if (A + B != 0.0f) {
        const int32_t D = static_cast<int32_t>(B * static_cast<float>(R + W) / (A + B));
        const int32_t riceAmount = std::max(1, ED::ClanRiceAmount(clan));
        const int32_t waterAmount = std::max(1, ED::ClanWaterAmount(clan));
        if (D > W) {
            // The second bound keeps the water gatherers from exceeding waterShort / waterAmount.
            // Short of 50 with an amount of 10 allows 5, so with W at 2 no more than 3 are moved,
            // however large D is.
            const int32_t moves =
                std::min(D - W, std::max(0, static_cast<int32_t>(waterShort / static_cast<float>(waterAmount)) - W));
            for (int32_t i = 0; i < moves; ++i) {
                Unit* u = FindPeasant(PEASANT_FROM_RICE, 0);
                if (u == nullptr)
                    break;
                SendToWater(u);
            }
        } else {
            // Equal D and W also lands here and moves nobody. In game type three the count is
            // forced to 0, as SendToRice would refuse anyway.
            const int32_t moves =
                std::min(EQ::IsGameTypeThree() ? 0 : W - D,
                         std::max(0, static_cast<int32_t>(riceShort / static_cast<float>(riceAmount)) - R));
            for (int32_t i = 0; i < moves; ++i) {
                Unit* u = FindPeasant(PEASANT_FROM_WATER, 0);
                if (u == nullptr)
                    break;
                SendToRice(u);
            }
        }
    }

    // One waterer for every seven rice gatherers. The peasants sent to water
    // just now (there was nothing else for them to do) keep their order:
    // stopping them at once would leave every paddy unwatered for good once
    // fewer than seven peasants gather rice.
    int32_t waterers = static_cast<int32_t>(UnitManager::GetJobCount(m_Player, PEASANT_TASK_RICE)) / 7 -
                       static_cast<int32_t>(UnitManager::GetJobCount(m_Player, PEASANT_TASK_WATERING));
    // Negative means too many waterers: 20 rice gatherers allow 20 / 7 = 2, so 3 waterers give -1
    // and one is stopped. Only orders in mode 40, the mode SendToWaterRice gives, are cut short.
    if (waterers < 0) {
        std::vector<Unit*> watering;
        for (Unit* u = UnitManager::GetFirstOfJob(m_Player, PEASANT_TASK_WATERING); u != nullptr; u = u->m_pNextOfKind)
            watering.push_back(u);
        for (Unit* u : watering) {
            if (waterers >= 0)
                break;
            if (u->IsDead() || EQ::CurrentOrderKind(u) != ORDER_WATER_RICE || EQ::CurrentOrderMode(u) != 40 ||
                std::find(sentToWaterPaddies.begin(), sentToWaterPaddies.end(), u) != sentToWaterPaddies.end())
                continue;
            u->FinishOrder();
            ++waterers;
        }
    }
    // The paddy search uses SendToRice's arguments, not those of the idle stage. When it finds
    // none, the peasant keeps its present work and the turn is still used up.
    for (; waterers > 0; --waterers) {
        Unit* u = FindPeasant(PEASANT_FROM_RICE, 0);
        if (u == nullptr)
            break;
        WorldObject* paddy = EQ::NearestPaddy(EQ::PositionOf(u), 50.0f, 0.33f, false);
        if (paddy != nullptr)
            SendToWaterRice(u, paddy);
    }

    // Full stores: the gatherers stop.
    const int32_t peasantKind = ED::ClanPeasant(clan);
    const bool riceFull = p->IsRiceFull(), waterFull = p->IsWaterFull();
    std::vector<Unit*> units;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(m_Player, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(m_Player, &cursor))
        units.push_back(u);
    // The clan's peasants are stopped only if the good they gather is full; a water gatherer
    // carries on while just the rice store is full.
    for (Unit* u : units) {
        if (u->IsDead())
            continue;
        if (u->GetKindId() == peasantKind) {
            if ((riceFull && EQ::CurrentOrderKind(u) == ORDER_GATHER_RICE) ||
                (waterFull && EQ::CurrentOrderKind(u) == ORDER_GATHER_WATER))
                u->FinishOrder();
        } else if (u->GetKindId() == kRiceOnlyGatherer) {
            const int32_t k = EQ::CurrentOrderKind(u);
            // These four orders are left to run; any other is cleared and replaced by rice
            // gathering. Clearing comes first, so when SendToRice refuses, for instance because
            // the rice store is full, the unit does not keep its former order.
            if (k != ORDER_ATTACK && k != ORDER_GATHER_RICE && k != ORDER_RETURN_RICE && k != ORDER_PICK_UP) {
                u->ClearOrders();
                SendToRice(u);
            }
        }
    }
}
