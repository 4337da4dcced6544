// The planner's step: what to build, train, fit and research, and how the
// requests of one step are served.
#include <algorithm>

#include "AI/EconomyData.h"
#include "AI/EconomyManager.h"
#include "AI/EconomyOwner.h"
#include "AI/EconomyQueries.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Weather.h"

namespace ED = EconomyData;
namespace EQ = EconomyQueries;

namespace {

// RequestUnits turns a call away once m_RequestDepth has reached this number, so four calls can be
// open inside one another and a fifth answers 0. The nesting comes about through PlanSpecialEntry
// and ServeDockingBuilding, which call RequestUnits again.
constexpr int32_t kMostNestedRequests = 4;
// Clan 2's storm hall and the entry of the units it takes in.
constexpr int32_t kStormHall = 52;
constexpr int32_t kStormHallEntry = 95;
// The storm caller, whom the keep of clan 2 calls.
constexpr int32_t kStormCaller = 114;
// FitIdleUnitsWithOwnGear walks these in order and picks at most one idle unit of a kind in a
// step. Kinds listed here have to wait idle without gear of their own, or the search finds nothing
// for them.
constexpr int32_t kIdleFittedKinds[] = {SERPENT_BOUND_KIND, SERPENT_RAISED_KIND, 33, kStormCaller};
// The pending slots of the gathering war party read at a time.
constexpr int32_t kPartyEntriesRead = 32;

// The seconds of life a raised unit has left: it loses the world's
// raised-unit decay (a percentage of its maximum health) every second.
float RaisedSecondsLeft(const Unit* u)
{
    const auto* world = static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
    const float loss =
        world != nullptr ? world->raisedUnitDecay / 100.0f * static_cast<float>(u->GetMaxHealth()) : 0.0f;
    // The current health is 16.16 fixed point, so 65536 is one point. With a decay of 2 and a
    // maximum health of 100 the loss is 2 a second, and 50 points left last 25 seconds. Without a
    // row, or with no decay, the answer is 1.0e9, which avoids dividing by zero and reads as no
    // time limit.
    return loss > 0.0f ? static_cast<float>(u->GetHealth()) / 65536.0f / loss : 1.0e9f;
}

}  // namespace

// --- The step ------------------------------------------------------------------------------

void EconomyManager::Update()
{
    ForgetCosts();
    // A rice centre exactly at the origin stands for base points not worked out yet, so they are
    // computed on the first step and again while the centre stays there.
    if (m_RiceCentre.x == 0.0f && m_RiceCentre.y == 0.0f && m_RiceCentre.z == 0.0f)
        ComputeBasePoints();
    m_BuildingsPlaced = 0;
    // The rates have to be fresh before AddQueuedBuildingCost copies them further down.
    EstimateSpending();
    PlanBaseBuildings();
    PlanTechniques();
    // PlanUnit marks the kinds it got no answer for and skips them afterwards. The marks go here,
    // before the queues are served, because serving them can call RequestUnits and so PlanUnit
    // again.
    ClearPlannedUnitKinds();
    AddQueuedBuildingCost();
    FightFires();
    // Training and gear come before the build queue because both can call RequestBuilding for a
    // house they lack; ProcessBuildQueue can then place that house in the same step.
    ProcessTrainingQueue();
    ProcessGearQueue();
    FitIdleUnitsWithOwnGear();
    ProcessBuildQueue();
    AssignPeasants();
    // What AddDemand gathered during the step is dropped here, after AssignPeasants has run, so
    // the next step starts from zero.
    m_RiceDemand = m_WaterDemand = 0;
    // The garrison's unit requests are kept for the next step (as the war
    // parties' are): made after the queues were served, they would otherwise
    // be emptied unserved every time.
    ClearQueues();
    GarrisonTowers();
    // This is set once and not taken back here: losing a base building later leaves the base
    // counted as complete.
    if (!m_BaseComplete && HasAllBaseBuildings())
        m_BaseComplete = 1;
}

// Adds up how much rice and water a second the player's buildings are using, by dividing a price
// by the time it is spread over. Sites, training and gear fitting count; a time of zero is skipped
// because it can't be divided by.
void EconomyManager::EstimateSpending()
{
    m_RiceRate = m_WaterRate = 0.0f;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(m_Player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(m_Player, i);
        if (b == nullptr)
            continue;
        if (b->IsUnderConstruction()) {
            const float time = static_cast<float>(UnitKindData::GetBuildTimeSeconds(b->GetKind()));
            if (time > 0.0f) {
                // The price is spread over the build time and multiplied by the builders at work:
                // 200 rice over 40 seconds with two builders counts as 10 rice a second. A site
                // without builders adds nothing.
                const float builders = static_cast<float>(b->CountUsedSlots());
                m_RiceRate += static_cast<float>(ED::BuildingRice(b->GetKind())) / time * builders;
                m_WaterRate += static_cast<float>(ED::BuildingWater(b->GetKind())) / time * builders;
            }
        }
        if (!b->HasOccupant())
            continue;
        // The occupant is either being fitted or being trained, and this decides which price and
        // which duration apply.
        if (b->IsFittingGear()) {
            const int32_t gear = b->GetUpgradeId();
            const float t = static_cast<float>(Building::GetBattleGearTime(gear));
            if (t > 0.0f) {
                m_RiceRate += static_cast<float>(ED::GearRice(gear)) / t;
                m_WaterRate += static_cast<float>(ED::GearWater(gear)) / t;
            }
        } else {
            const int32_t input = b->GetOccupantKind();
            const float t = static_cast<float>(b->GetTrainingTime(input));
            if (t > 0.0f) {
                // The price is that of the unit coming out, while the time is looked up by the
                // unit that went in.
                const int32_t output = b->GetTrainingResult(input);
                m_RiceRate += static_cast<float>(ED::UnitRice(output)) / t;
                m_WaterRate += static_cast<float>(ED::UnitWater(output)) / t;
            }
        }
    }
}

// Requests the buildings a base needs whatever army is planned: a well, huts, extra housing and
// watchtowers, then the two docking buildings of particular clans. It places nothing itself;
// ProcessBuildQueue does that later in the step. A clan without a hut kind is left alone.
void EconomyManager::PlanBaseBuildings()
{
    const Player* p = EQ::PlayerOf(m_Player);
    const int32_t clan = EQ::ClanOf(m_Player);
    const int32_t hut = ED::ClanHut(clan);
    if (p == nullptr || hut == -1)
        return;
    const int32_t well = ED::ClanWell(clan), housing = ED::ClanExtraHousing(clan), tower = ED::ClanWatchtower(clan);
    const int32_t typeThree = EQ::IsGameTypeThree();
    // Game type three holds back the well, the housing, the further huts and the towers, but not
    // the first two huts below.
    if (!EQ::OwnedCount(m_Player, well) && !EQ::Constructing(m_Player, well) && !typeThree && CanBuild(well))
        RequestBuilding(well);
    const uint32_t huts = EQ::OwnedCount(m_Player, hut);
    if (huts < 2 && !EQ::Constructing(m_Player, hut) && CanBuild(hut))
        RequestBuilding(hut);
    // Room for less than a tenth of the rice limit: more housing.
    const uint32_t limit = p->GetRiceLimit();
    // The free share of the rice store in 16.16 fixed point. std::min keeps the unsigned
    // subtraction from wrapping when the rice is above the limit, and 64 bits keep the shift from
    // overflowing. With a limit of 1000 and 950 rice it is (50 << 16) / 1000 = 3276. A limit of 0
    // counts as no room.
    const int32_t room =
        limit != 0 ? static_cast<int32_t>((static_cast<uint64_t>(limit - std::min(p->GetRice(), limit)) << 16) / limit)
                   : 0;
    // 6554 is a tenth of 65536 rounded up, so the 3276 of the example above asks for housing. One
    // housing building is enough to stop this request.
    if (room < 6554 && !EQ::OwnedCount(m_Player, housing) && !EQ::Constructing(m_Player, housing) && !typeThree &&
        CanBuild(housing))
        RequestBuilding(housing);
    uint32_t others = 0, nonTowers = 0;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(m_Player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(m_Player, i);
        if (b == nullptr || b->IsDead())
            continue;
        // The two counts overlap: a hut is left out of others but is part of nonTowers, and a
        // tower the other way round.
        others += ED::IsHutKind(b->GetKind()) ? 0u : 1u;
        nonTowers += ED::IsTowerKind(b->GetKind()) ? 0u : 1u;
    }
    // One hut for three other buildings, plus two. With 6 others the aim is 6 / 3 + 2 = 4, so a
    // player with 3 huts asks for one more.
    if (huts < others / 3 + 2 && !EQ::Constructing(m_Player, hut) && !typeThree && CanBuild(hut))
        RequestBuilding(hut);
    const uint32_t towers = EQ::OwnedCount(m_Player, tower);
    // The first tower is wanted at 3 other buildings, the second at 5, the third at 7 and the
    // fourth at 9. With four towers standing this asks for no more.
    if (nonTowers >= 2 * towers + 3 && !EQ::Constructing(m_Player, tower) && !typeThree && towers <= 3 &&
        (clan == 0 ? IsBuildableNow(tower) : CanBuild(tower)))
        RequestBuilding(tower);
    // Building 3 is asked for, and once owned filled one unit at a time, while the owner reports a
    // large army. The last argument of 0 lets units dock even while the building's queue runs.
    if (clan == 0 && (IsBuildableNow(3) || EQ::OwnedCount(m_Player, 3)) && m_pOwner != nullptr &&
        m_pOwner->HasLargeArmy()) {
        if (!EQ::OwnedCount(m_Player, 3)) {
            if (CanBuild(3))
                RequestBuilding(3);
        } else {
            ServeDockingBuilding(3, 20, 7, 0);
        }
    }
    // A standing storm hall takes in the idle soldiers until it holds its
    // batch, which it makes into one tomb colossus.
    if (clan == ED::BuildingClan(kStormHall) && EQ::OwnedCount(m_Player, kStormHall) && m_pOwner != nullptr &&
        m_pOwner->FindIdleUnitForEntry(kStormHallEntry) != nullptr)
        ServeDockingBuilding(kStormHall, kStormHallEntry, ED::DockUnitKind(kStormHall), 1);
}

// Moves the docking building one unit nearer to its capacity per call: an idle unit of idleEntry
// is sent in if there is one, otherwise one unit of requestKind is requested. It works on the
// first building of the kind and does nothing when the player has none. checkQueue makes it wait
// while that building's queue runs.
void EconomyManager::ServeDockingBuilding(int32_t buildingKind, int32_t idleEntry, int32_t requestKind,
                                          int32_t checkQueue)
{
    Building* dock = BuildingManager::GetFirstOfKind(m_Player, buildingKind);
    if (dock == nullptr)
        return;
    if (checkQueue && dock->IsQueueRunning())
        return;
    int32_t docked = static_cast<int32_t>(DockingManager::CountDocked(dock));
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(m_Player, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(m_Player, &cursor)) {
        const Order* o = u->GetCurrentOrder();
        // Units whose current order is to dock here are counted as if inside; without them more
        // units would be sent than fit. With a capacity of 5, 3 docked and 2 walking there already
        // end the call.
        docked += o != nullptr && o->m_Kind == ORDER_DOCK && o->GetTargetHandle() == dock->GetHandle() ? 1 : 0;
    }
    if (docked >= ED::DockCapacity(buildingKind))
        return;
    Unit* u = m_pOwner != nullptr ? m_pOwner->FindIdleUnitForEntry(idleEntry) : nullptr;
    if (u != nullptr) {
        u->PushOrder(EQ::TargetOrder(ORDER_DOCK, dock, 0), 0);
        // Off the idle list, so that a later lookup in this step doesn't hand the same unit out
        // again.
        m_pOwner->RemoveIdleUnit(u);
        return;
    }
    // RequestUnits may rewrite the kind and gear through its pointers, so it gets local copies.
    int32_t kind = requestKind, gear = -1;
    const Player* p = EQ::PlayerOf(m_Player);
    RequestUnits(&kind, &gear, 1, p != nullptr ? p->m_StartPosition : Z_Vector());
}

// Scores the techniques the player could research by how many of its units they touch, then starts
// the best one if it is affordable. At most one technique is started per call.
void EconomyManager::PlanTechniques()
{
    Player* p = EQ::PlayerOf(m_Player);
    if (p == nullptr)
        return;
    m_TechniqueCandidates.clear();
    const uint32_t count = gDatLoader.GetTechniquesCount();
    const DatTechniquesRow* rows = gDatLoader.GetTechniquesRows();
    for (uint32_t i = 0; i < count; ++i) {
        const DatTechniquesRow& t = rows[i];
        const int32_t building = static_cast<int32_t>(t.c11);
        // A technique is a candidate when its building is owned and it is neither unlocked nor
        // being researched. The sign checks come first because the id is cast to unsigned for the
        // lookups.
        if (building < 0 || !EQ::OwnedCount(m_Player, building) || t.id < 0 ||
            p->TestUnlockBit(static_cast<uint32_t>(t.id)) || p->IsTechniqueResearching(static_cast<uint32_t>(t.id)))
            continue;
        // The whole population counts when c4 is the player's clan, and units of up to four named
        // kinds are added on top; a negative kind is an empty slot.
        int32_t n = t.c4 == p->GetClan() ? UnitManager::GetPopulation(m_Player) : 0;
        for (int32_t k : {t.c5, t.c6, t.c7, t.c8})
            n += k >= 0 ? static_cast<int32_t>(UnitManager::CountUnitsOfKind(m_Player, k)) : 0;
        const int32_t effect = t.c12;
        // The effect code sets the weight of a unit touched. Codes 5, 9, 11, 15 and those above 21
        // fall through to 1. Twelve units with effect 7 score 12 * 2 = 24.
        const float factor = effect <= 4                    ? 4.0f
                             : effect >= 6 && effect <= 8   ? 2.0f
                             : effect == 10                 ? 6.0f
                             : effect >= 12 && effect <= 14 ? 3.0f
                             : effect >= 16 && effect <= 21 ? 5.0f
                                                            : 1.0f;
        float score = static_cast<float>(n) * factor;
        // A price above the player's Yin and Yang together lowers the score but keeps the
        // candidate: the 24 from above becomes 14.4.
        if (p->GetYin() + p->GetYang() < t.c2)
            score *= 0.6f;
        m_TechniqueCandidates.push_back({t.id, score});
    }
    // The sort is stable, so techniques with equal scores keep the order of their rows.
    std::stable_sort(m_TechniqueCandidates.begin(), m_TechniqueCandidates.end(),
                     [](const TechniqueCandidate& a, const TechniqueCandidate& b) { return a.score > b.score; });
    if (m_TechniqueCandidates.empty())
        return;
    // Just the best candidate is tried. When it can't be started yet, the step starts none, even
    // if the runner-up could be paid for.
    const DatTechniquesRow* t = BuildingData::FindTechnique(m_TechniqueCandidates.front().technique);
    if (t == nullptr)
        return;
    const int32_t building = static_cast<int32_t>(t->c11);
    // c1 chooses whether Yang or Yin pays. The player must hold more than the price plus two: a
    // price of 3 needs at least 6 points.
    const uint32_t points = t->c1 != 0 ? p->GetYang() : p->GetYin();
    if (!EQ::OwnedCount(m_Player, building) || points <= t->c2 + 2)
        return;
    // The first building of the kind that is alive and doing nothing else gets the research. If
    // they are all occupied, the technique has to wait for a later step.
    for (Building* b = BuildingManager::GetFirstOfKind(m_Player, building); b != nullptr; b = b->GetNextOfKind()) {
        if (b->IsDead() || b->IsTraining() || b->IsResearching() || b->IsBusy())
            continue;
        p->StartTechnique(t, b);
        return;
    }
}

void EconomyManager::AddQueuedBuildingCost()
{
    m_RiceRateCopy = m_RiceRate;
    m_WaterRateCopy = m_WaterRate;
    // ProcessBuildQueue starts at the back, so this is the request it would try first as the queue
    // stands now. An empty queue adds no demand.
    const EconomyRequest* back = m_Back[ECONOMY_QUEUE_BUILD];
    if (back != nullptr)
        AddDemand(ED::BuildingRice(back->kind), ED::BuildingWater(back->kind));
}

// --- Units -----------------------------------------------------------------------------------

int32_t EconomyManager::FindTrainingInput(int32_t output, int32_t building, int32_t previousInput) const
{
    const DatBuildingsRow* row = ED::Building(building);
    if (row == nullptr)
        return -1;
    // Passing -1 starts at the first pair; otherwise the scan first runs up to the pair of
    // previousInput and looks behind it. With pairs 10 to 20, 11 to 21 and 12 to 20, output 20
    // gives 10, then 12, then -1. Callers loop this way over the inputs, which relies on a row
    // naming an input once.
    bool after = previousInput == -1;
    for (int32_t pair = 0; pair < BUILDING_TRAINING_PAIRS; ++pair) {
        const int32_t input = BuildingData::TrainingInput(row, pair);
        if (after && BuildingData::TrainingOutput(row, pair) == output)
            return input;
        if (!after && input == previousInput)
            after = true;
    }
    return -1;
}

int32_t EconomyManager::PlanUnit(int32_t kind, int32_t depth)
{
    // A kind already being planned further up (training entries that lead
    // back to it) answers 0 without being marked.
    if (kind < 0 || kind >= ECONOMY_UNIT_KINDS || m_PlannedUnitKinds[kind] || m_PlanVisiting[kind])
        return 0;
    // This marks the kind as being planned further up the call chain. If A is trained from B and B
    // from A, the inner call for A returns at the check above instead of recursing for ever.
    m_PlanVisiting[kind] = 1;
    int32_t producers[ED::UNIT_PRODUCERS];
    ED::Producers(kind, EQ::ClanOf(m_Player), producers, ED::UNIT_PRODUCERS);
    // Kinds 66 and 68 come from the clan's keep, so it replaces whatever the producer table put
    // first.
    if (kind == 66 || kind == 68)
        producers[0] = ED::ClanKeep(EQ::ClanOf(m_Player));
    int32_t any = 0;
    // The |= does not stop at the first success, so PlanProduction runs for each producer slot and
    // several buildings can be requested for one kind.
    for (int32_t b : producers)
        any |= PlanProduction(kind, b, depth);
    m_PlanVisiting[kind] = 0;
    if (any)
        return 1;
    // Until the marks are cleared, further calls for this kind answer 0 at once. Kinds made
    // without an input end up here as well, because PlanProduction answers 0 for them even after
    // queuing their training; that keeps repeated calls from queuing them again.
    m_PlannedUnitKinds[kind] = 1;
    return 0;
}

// Brings one kind nearer to being made in one building: it requests the building or what the
// building needs, plans the units that go in, and queues a training when one of them is at hand.
// It answers 1 just in that last case. The depth becomes the rank of the training request, so a
// unit needed further down the chain has a higher rank.
int32_t EconomyManager::PlanProduction(int32_t kind, int32_t building, int32_t depth)
{
    if (building == -1)
        return 0;
    const int32_t hut = ED::ClanHut(EQ::ClanOf(m_Player));
    const int32_t hasHut = EQ::OwnedCount(m_Player, hut) > 0 ? 1 : 0;
    if (!EQ::OwnedCount(m_Player, building) && !EQ::Constructing(m_Player, building)) {
        if (IsBuildableNow(building)) {
            // A hut kind the player lacks while it has its clan's hut is a different hut kind. The
            // clan's own hut is taken as good enough, here and among the prerequisites below.
            if (!ED::IsHutKind(building) || !hasHut)
                RequestBuilding(building);
        } else {
            // This goes one level down: prerequisites that can be built now are requested, and
            // those that can't yet are passed over without looking at what they need in turn.
            for (int32_t i = 0; i < ED::TECH_TREE_PREREQUISITES; ++i) {
                const int32_t pre = ED::Prerequisite(building, i);
                if (pre == -1 || (ED::IsHutKind(pre) && hasHut))
                    continue;
                if (CanBuild(pre))
                    RequestBuilding(pre);
            }
        }
    }
    // The inputs are planned before the check that the building stands, so units that will go in
    // can be prepared while it is still being built.
    for (int32_t input = FindTrainingInput(kind, building, -1); input != -1;
         input = FindTrainingInput(kind, building, input))
        PlanUnit(input, depth + 1);
    if (!EQ::OwnedCount(m_Player, building))
        return 0;
    const int32_t first = FindTrainingInput(kind, building, -1);
    // No training pair makes this kind here. If the building turns it out directly, the request
    // carries the kind itself instead of an input.
    if (first == -1) {
        if (ED::IsProducedDirectly(kind) || kind == 66 || kind == 68)
            RequestTraining(kind, building, static_cast<uint32_t>(depth));
        return 0;
    }
    for (int32_t input = first; input != -1; input = FindTrainingInput(kind, building, input)) {
        // A peasant counts as at hand wherever it is, while another unit has to be on the owner's
        // idle list under its plain entry.
        const bool atHand =
            ED::IsPeasantKind(input)
                ? UnitManager::CountUnitsOfKind(m_Player, input) > 0
                : m_pOwner != nullptr && m_pOwner->FindIdleUnitForEntry(ED::PlainEntry(input)) != nullptr;
        if (atHand) {
            // The request names the unit that goes in, not the one wanted; ProcessTrainingQueue
            // reads it that way and the building's pairs decide the result. The first input at
            // hand ends the search.
            RequestTraining(input, building, static_cast<uint32_t>(depth));
            return 1;
        }
        PlanUnit(input, depth + 1);
    }
    return 0;
}

// Rewrites a request in place into one the player can serve: another kind, the same kind without
// gear, or the clan's basic unit. The order of the steps matters, since the later checks look at
// the kind and gear the earlier ones left. A kind of -1 passes through untouched.
void EconomyManager::SubstituteRequest(int32_t* kind, int32_t* gear)
{
    if (*kind == -1)
        return;
    const int32_t clan = EQ::ClanOf(m_Player);
    const auto has = [&](int32_t k) { return UnitManager::HasUnitOfKind(m_Player, k) != 0; };
    // A bound unit or a raiser the player already has, asked for with gear
    // of its own, is fitted instead (below, as a hero is).
    if (*kind == 27 && !IsUnitToBeFitted(*kind, *gear)) {
        *kind = has(104) ? 30 : 29;
        *gear = -1;
    } else if (*kind == 36) {
        *kind = 30;
        *gear = -1;
    } else if (*kind == 104 && has(104) && !IsUnitToBeFitted(*kind, *gear)) {
        *kind = 30;
        *gear = -1;
    }
    if (*gear == 38)
        *gear = -1;
    const int32_t type = ED::GearType(*gear);
    // Gear types 2 to 5 are given to a unit by the crypt's units instead of being fitted in a
    // house. While building 43 isn't owned, it is requested and the unit is asked for without the
    // gear.
    if (clan == 2 && *gear != -1 && type >= 2 && type <= 5) {
        if (!EQ::OwnedCount(m_Player, 43)) {
            if (CanBuild(43))
                RequestBuilding(43);
            *gear = -1;
        } else if (type <= 4) {
            // The types don't follow the order of the kinds: type 2 is given by kind 31, type 3 by
            // 33 and type 4 by 32. The crypt's own numbers 0, 1 and 2 stand for 31, 32 and 33.
            const int32_t unitKind = type == 2 ? 31 : type == 3 ? 33 : 32;
            const int32_t crypKind = type == 2 ? 0 : type == 3 ? 2 : 1;
            Unit* u = UnitManager::GetUnitOfKind(m_Player, unitKind);
            if (u != nullptr) {
                // A giver in no war party with too little stamina for this kind drops the gear. A
                // giver in a war party doesn't, whatever its stamina. With no giver, the gear is
                // kept if a summon can be paid for.
                if (u->m_WarParty == -1 &&
                    static_cast<float>(u->GetStamina()) / 65536.0f < CrypManager::GetStaminaWorth(*kind))
                    *gear = -1;
            } else if (!CrypManager::CanAfford(m_Player, crypKind)) {
                *gear = -1;
            }
        } else {
            // Type 5 can come from any of the three givers, so one with enough stamina is
            // sufficient.
            bool satisfied = false;
            int32_t alive = 0;
            for (int32_t k : {31, 32, 33}) {
                Unit* u = UnitManager::GetUnitOfKind(m_Player, k);
                if (u == nullptr)
                    continue;
                ++alive;
                if (static_cast<float>(u->GetStamina()) / 65536.0f >= CrypManager::GetStaminaWorth(*kind))
                    satisfied = true;
            }
            if (!satisfied) {
                // All three givers are alive and none has the stamina, so no summon can help and
                // the gear is dropped.
                if (alive > 2) {
                    *gear = -1;
                } else {
                    const int32_t crypKinds[3] = {0, 1, 2}, unitKinds[3] = {31, 32, 33};
                    // The break makes the first absent giver decide alone. If 31 is alive but
                    // tired and 32 is absent, the price of crypt kind 1 settles it, whatever 33
                    // would cost.
                    for (int32_t i = 0; i < 3; ++i) {
                        if (UnitManager::GetUnitOfKind(m_Player, unitKinds[i]) != nullptr)
                            continue;
                        if (!CrypManager::CanAfford(m_Player, crypKinds[i]))
                            *gear = -1;
                        break;
                    }
                }
            }
        }
    }
    // What still can't be made becomes the clan's basic unit: a hero the player already has, or a
    // keep unit when the keep is at its limit. Both are spared when a unit the player has can be
    // fitted with the requested gear instead.
    if ((ED::IsHeroKind(*kind) && has(*kind) && !IsUnitToBeFitted(*kind, *gear)) ||
        ((*kind == 66 || *kind == 68) && KeepManager::IsKeepUnitAtLimit(m_Player) &&
         !IsIdleUnitToBeFitted(*kind, *gear))) {
        *kind = ED::ClanBasicUnit(clan);
        *gear = -1;
    }
}

// Whether the gear is one of the kind's own and a building of the player's
// clan fits it.
bool EconomyManager::IsOwnGearFittedByClan(int32_t kind, int32_t gear) const
{
    bool own = false;
    // An empty gear slot reads as -1 and would match a gear of -1, so callers rule out -1 before
    // they ask.
    for (int32_t i = 0; i < ED::UNIT_GEARS; ++i)
        own = own || ED::UnitGear(kind, i) == gear;
    return own && ED::GearBuildingFor(kind, gear) != -1 && ED::IsGearObtainable(kind, gear, EQ::ClanOf(m_Player));
}

// A hero can be called only once, and bound units come only from their
// raiser's binding: a request for one the player has is served by fitting
// such a unit when it asks for gear of its own that a building of the
// player's clan fits and the unit is in no war party yet.
bool EconomyManager::IsUnitToBeFitted(int32_t kind, int32_t gear) const
{
    if (gear == -1 || !IsOwnGearFittedByClan(kind, gear))
        return false;
    if (ED::IsHeroKind(kind)) {
        // There is one hero of a kind at most, so a single lookup is enough. Other kinds can have
        // several units, and the loop below looks for one that is alive and in no war party.
        const Unit* hero = UnitManager::GetUnitOfKind(m_Player, kind);
        return hero != nullptr && hero->m_WarParty == -1;
    }
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(m_Player, &cursor); u;
         u = UnitManager::NextPlayerUnit(m_Player, &cursor))
        if (u->GetKindId() == kind && !u->IsDead() && u->m_WarParty == -1)
            return true;
    return false;
}

// Kinds the planner makes no more of at will, which wait idle without gear
// of their own until it sends them to be fitted: the bound and the raised
// dead (their raiser makes them of bodies), the tomb colossus (the crypt's
// one, or the storm hall's batch) and the storm caller (the keep calls one).
// No war party's request brings a bound or raised unit's gear (a request
// for a bound unit the player lacks becomes one for another kind).
void EconomyManager::FitIdleUnitsWithOwnGear()
{
    if (m_pOwner == nullptr)
        return;
    for (const int32_t kind : kIdleFittedKinds) {
        Unit* unit = nullptr;
        // The unit is picked before FitIdleUnit runs, because that call may take it off the very
        // list this loop indexes.
        for (uint32_t i = 0; i < m_pOwner->GetIdleUnitCount() && unit == nullptr; ++i) {
            Unit* u = m_pOwner->GetIdleUnit(i);
            if (u == nullptr || u->GetKindId() != kind || u->IsDead() || u->m_WarParty != -1 || u->m_InBuilding ||
                EQ::HasScriptOrder(u))
                continue;
            const int32_t worn = EQ::GearOf(u);
            // Gear the kind starts with counts as not fitted, so such a unit is still sent for
            // gear of its own.
            if (worn == -1 || worn == u->GetDefaultBattleGear())
                unit = u;
        }
        if (unit != nullptr && !IsKindAwaited(kind))
            FitIdleUnit(unit);
    }
}

// The gathering war party waits for a unit of the kind: one that waits idle
// is left to it.
bool EconomyManager::IsKindAwaited(int32_t kind)
{
    int32_t entries[kPartyEntriesRead];
    // Entries are read into a fixed buffer of 32. Without an owner the count is 0, and a negative
    // count leaves the loop unrun, so both answer false.
    const int32_t n = m_pOwner != nullptr ? m_pOwner->GetGatheringPartyEntries(entries, kPartyEntriesRead) : 0;
    for (int32_t i = 0; i < n; ++i)
        if (ED::EntryKind(entries[i]) == kind)
            return true;
    return false;
}

namespace {

// The player's units of the kind that wear the gear, are being fitted with
// it or are on their way into a house of the kind that fits it.
int32_t CountWearers(int32_t player, int32_t kind, int32_t gear, int32_t house)
{
    int32_t n = 0;
    // The first loop finds units that are being fitted inside a house at this moment; the second
    // finds those that wear the gear or are walking to it.
    for (Building* b = BuildingManager::GetFirstOfKind(player, house); b != nullptr; b = b->GetNextOfKind())
        n += !b->IsDead() && b->HasOccupant() && b->IsFittingGear() && b->GetOccupantKind() == kind &&
                     b->GetUpgradeId() == gear
                 ? 1
                 : 0;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u; u = UnitManager::NextPlayerUnit(player, &cursor)) {
        if (u->GetKindId() != kind || u->IsDead())
            continue;
        if (EQ::GearOf(u) == gear) {
            ++n;
            continue;
        }
        // The order is searched for in the unit's whole order list, not just at its front, so a
        // unit that will go to the house later is counted as well.
        const int32_t at = u->FindOrder(ORDER_ACQUIRE_AT_BUILDING, 0);
        const Order* o = at >= 0 ? u->GetOrderAt(at) : nullptr;
        for (Building* b = BuildingManager::GetFirstOfKind(player, house); o != nullptr && b != nullptr;
             b = b->GetNextOfKind())
            n += b->GetHandle() == o->GetTargetHandle() ? 1 : 0;
    }
    return n;
}

}  // namespace

// The unit goes to an idle house of the player's that fits a gear of its
// kind: the gear that fewer of the player's units of the kind wear or are
// being fitted with, the nearer house on a tie. Where the player lacks the
// house of a gear that no more of them wear, that house is built. A storm
// caller keeps the weather call it comes with until the storm is up; a
// raised unit, which lives too short to wait for a house, goes only where it
// arrives with half of what is left of its life.
void EconomyManager::FitIdleUnit(Unit* unit)
{
    const int32_t kind = unit->GetKindId();
    // Before the humidity reaches the rain threshold the storm caller keeps its gear, and no house
    // is chosen or requested for it.
    if (kind == kStormCaller && Weather::GetHumidity() < static_cast<int32_t>(Weather::GetRainThreshold()))
        return;
    const int32_t clan = EQ::ClanOf(m_Player);
    Z_Vector at;
    unit->GetPosition(at);
    Building* best = nullptr;
    int32_t bestWorn = 0, missing = -1, missingWorn = 0;
    float bestD = 0.0f;
    for (int32_t i = 0; i < ED::UNIT_GEARS; ++i) {
        const int32_t gear = ED::UnitGear(kind, i);
        const int32_t house = gear != -1 ? ED::GearBuildingFor(kind, gear) : -1;
        if (house == -1 || !ED::IsGearObtainable(kind, gear, clan))
            continue;
        const int32_t worn = CountWearers(m_Player, kind, gear, house);
        // A gear whose house isn't owned can't win now; the least worn of these is remembered for
        // the building request below.
        if (!EQ::OwnedCount(m_Player, house)) {
            if (missing == -1 || worn < missingWorn) {
                missing = house;
                missingWorn = worn;
            }
            continue;
        }
        Building* b = FindIdleBuilding(house);
        // FitGearAtBuilding fits whatever the house offers this unit, so a house that offers a
        // different gear must not stand for this one.
        if (b == nullptr || unit->GetGearIdOfferedBy(house) != gear)
            continue;
        Z_Vector door;
        b->GetPosition(door);
        const float d = EQ::Distance2(door, at);
        // Fewer wearers beat a shorter way. If gear A has 2 wearers and gear B has 1, B's house
        // wins even when it is farther off.
        if (best == nullptr || worn < bestWorn || (worn == bestWorn && d < bestD)) {
            best = b;
            bestWorn = worn;
            bestD = d;
        }
    }
    // The house is requested when nothing better is at hand or its gear has no more wearers than
    // the best one. With 1 wearer for the gear of the absent house and 2 for the best, the house
    // is requested and the unit still goes to the best one now. A raised unit causes no building.
    if (missing != -1 && kind != SERPENT_RAISED_KIND && (best == nullptr || missingWorn <= bestWorn) &&
        !EQ::Constructing(m_Player, missing) && CanBuild(missing))
        RequestBuilding(missing);
    if (best == nullptr)
        return;
    if (kind == SERPENT_RAISED_KIND) {
        // Half the remaining seconds times the walking speed gives the farthest way allowed. A
        // speed of 4 and 30 seconds left give 60, compared as 3600 because bestD is a squared
        // distance.
        const float reach = UnitManager::GetWalkSpeed(unit) * 0.5f * RaisedSecondsLeft(unit);
        if (!(reach > 0.0f) || bestD > reach * reach)
            return;
    }
    // FitGearAtBuilding also answers 1 when the gear was too dear and just demand was added. The
    // order check tells the two apart, so a unit that isn't going stays on the idle list.
    if (FitGearAtBuilding(unit, best) == 1 && EQ::CurrentOrderKind(unit) == ORDER_ACQUIRE_AT_BUILDING)
        m_pOwner->RemoveIdleUnit(unit);
}

// A keep at its limit makes no more keep units, but one the player has idle
// is still fitted with gear of its own that a building of the clan fits.
bool EconomyManager::IsIdleUnitToBeFitted(int32_t kind, int32_t gear) const
{
    if (gear == -1 || m_pOwner == nullptr || !IsOwnGearFittedByClan(kind, gear))
        return false;
    return m_pOwner->FindIdleUnitForEntry(ED::PlainEntry(kind)) != nullptr;
}

// Requests the cheapest of three geared units by comparing the totals of their entries 74, 91 and
// 79. On a tie 74 wins, and 79 wins over 91: totals of 300, 250 and 250 lead to kind 37 with gear
// 31.
void EconomyManager::RequestCheapestGiftUnit(const Z_Vector& position)
{
    if (m_pOwner == nullptr)
        return;
    const int32_t a = ComputeEntryCost(74).Total(), b = ComputeEntryCost(91).Total(), c = ComputeEntryCost(79).Total();
    int32_t kind, gear;
    if (a <= b && a <= c) {
        kind = 35;
        gear = 30;
    } else if (b < c) {
        kind = 42;
        gear = 32;
    } else {
        kind = 37;
        gear = 31;
    }
    RequestUnits(&kind, &gear, 1, position);
}

// Serves the entries that aren't reached by ordinary training: docking batches, crypt summons and
// units that use their gear. It answers 1 when the entry is one of these, even if nothing could be
// done yet, and RequestUnits then skips PlanUnit. An answer of 0 leaves the entry to ordinary
// planning.
int32_t EconomyManager::PlanSpecialEntry(int32_t entry)
{
    const Player* p = EQ::PlayerOf(m_Player);
    const Z_Vector start = p != nullptr ? p->m_StartPosition : Z_Vector();
    if (entry >= 50 && entry <= 52) {
        // Entries 50 to 52 share building 31. Once it is owned, units of entry 58 are sent into it
        // one per call, or one of kind 26 is requested.
        if (!EQ::OwnedCount(m_Player, 31)) {
            if (CanBuild(31))
                RequestBuilding(31);
        } else {
            ServeDockingBuilding(31, 58, 26, 0);
        }
        return 1;
    }
    // The crypt's summons: the crypt first; with it, the summon of that kind
    // when its unit is not alive and the player can pay for it. The crypt
    // holds one unit of each kind, so a tomb colossus (33) it cannot summon
    // comes from the storm hall.
    const int32_t summoned = ED::EntryKind(entry);
    if (ED::IsCrypSummonKind(summoned) && EQ::ClanOf(m_Player) == ED::BuildingClan(ED::CRYP_BUILDING)) {
        // Kinds 31, 32 and 33 map to the crypt's numbers 0, 1 and 2.
        const int32_t crypKind = summoned - 31;
        if (!EQ::OwnedCount(m_Player, ED::CRYP_BUILDING)) {
            if (!EQ::Constructing(m_Player, ED::CRYP_BUILDING) && CanBuild(ED::CRYP_BUILDING))
                RequestBuilding(ED::CRYP_BUILDING);
        } else if (!CrypManager::HasLiveUnit(m_Player, crypKind) && CrypManager::CanAfford(m_Player, crypKind)) {
            CrypManager::Summon(m_Player, crypKind);
        } else if (summoned == 33) {
            // This is reached with the crypt standing when its own colossus is alive or can't be
            // paid for.
            return PlanSpecialEntry(83);
        }
        return 1;
    }
    if (entry == 83) {
        if (!EQ::OwnedCount(m_Player, kStormHall)) {
            if (CanBuild(kStormHall))
                RequestBuilding(kStormHall);
        } else {
            // The hall takes in the kind its row names (the soldier) and
            // makes its batch of them into one unit.
            ServeDockingBuilding(kStormHall, kStormHallEntry, ED::DockUnitKind(kStormHall), 1);
        }
        return 1;
    }
    if (entry >= 93 && entry <= 96) {
        for (uint32_t i = 0; m_pOwner != nullptr && i < m_pOwner->GetIdleUnitCount(); ++i) {
            Unit* u = m_pOwner->GetIdleUnit(i);
            const int32_t g = EQ::GearOf(u);
            // The first idle unit wearing one of these gears uses it, and one is enough for a
            // call. Otherwise RequestCheapestGiftUnit asks for a unit with gear 30, 31 or 32,
            // which this loop can find on a later call.
            if (g == 30 || g == 31 || g == 32 || g == 41) {
                u->SetBattleGearActive(1);
                return 1;
            }
        }
        RequestCheapestGiftUnit(start);
        return 1;
    }
    if (entry == 125 || entry == 126) {
        Unit* u = m_pOwner != nullptr ? m_pOwner->FindIdleUnitForEntry(100) : nullptr;
        if (u != nullptr) {
            u->SetBattleGearActive(1);
        } else {
            int32_t kind = 45, gear = 72;
            RequestUnits(&kind, &gear, 1, start);
        }
        return 1;
    }
    return 0;
}

// Takes a wish for a unit with or without gear and sets off what is needed for it. The kind and
// gear are in and out: on return they hold what SubstituteRequest made of them. The answer is 1
// when PlanUnit queued a training for it; a request served by an idle unit, a special entry or
// gear alone answers 0.
int32_t EconomyManager::RequestUnits(int32_t* kind, int32_t* gear, int32_t count, const Z_Vector& position)
{
    // Special entries and gear gifts request other units in turn; data that
    // leads such requests back in a circle ends here.
    if (m_RequestDepth >= kMostNestedRequests)
        return 0;
    struct Nest
    {
        // The depth is held by reference and lowered in the destructor, so the early return below
        // can't leave it raised and use up the nesting limit for good.
        int32_t& depth;
        explicit Nest(int32_t& d) : depth(d) { ++depth; }
        ~Nest() { --depth; }
    } nest(m_RequestDepth);
    // The substitution must come before the entry is looked up, because the entry depends on the
    // final kind and gear.
    SubstituteRequest(kind, gear);
    int32_t entry = -1;
    if (*gear == -1) {
        entry = ED::PlainEntry(*kind);
    } else {
        // A gear that isn't one of the kind's own leaves the entry at -1, and the request ends
        // there.
        for (int32_t i = 0; i < ED::UNIT_GEARS; ++i)
            if (ED::UnitGear(*kind, i) == *gear)
                entry = ED::GearedEntry(*kind, i);
    }
    if (entry == -1)
        return 0;
    const int32_t special = PlanSpecialEntry(entry);
    // This is stored after PlanSpecialEntry because requests nested in that call write their own
    // count to the same field.
    m_RequestedCount = count;
    int32_t answer = 0;
    const bool idle = m_pOwner != nullptr && m_pOwner->FindIdleUnitForEntry(ED::PlainEntry(*kind)) != nullptr;
    // The keep calls no second hero of a kind; the one the player has is fitted below.
    const bool calledHero = ED::IsHeroKind(*kind) && UnitManager::HasUnitOfKind(m_Player, *kind);
    if (!idle && !special && !calledHero)
        answer = PlanUnit(*kind, 0);
    // Gear is asked for once an idle unit of the kind exists to take it. A unit that still has to
    // be trained gets its gear request from a later call.
    if (*gear != -1 && m_pOwner != nullptr) {
        Unit* holder = nullptr;
        for (uint32_t i = 0; i < m_pOwner->GetIdleUnitCount() && holder == nullptr; ++i) {
            Unit* u = m_pOwner->GetIdleUnit(i);
            if (u != nullptr && u->GetKindId() == *kind)
                holder = u;
        }
        int32_t needed = -1, building = -1;
        if (holder != nullptr && GetGearBuilding(*gear, &needed, &building, 1))
            RequestGear(*kind, *gear, building, 0);
    }
    (void)position;
    return answer;
}

// Answers 1 when the gear can be had now, and reports the building it needs, if there is one. When
// the building is of the player's clan but not owned, the answer is 0, and a nonzero request also
// has it requested.
int32_t EconomyManager::GetGearBuilding(int32_t gear, int32_t* needed, int32_t* buildingKind, int32_t request)
{
    *needed = -1;
    *buildingKind = -1;
    const int32_t type = ED::GearType(gear);
    const int32_t building = ED::GearBuildingOfType(type);
    // No building fits this type. Types up to 16 still count as obtainable, with *buildingKind
    // left at -1; ProcessGearQueue serves types 2 to 6 and 15 without a fitting house.
    if (building == -1)
        return type <= 16 ? 1 : 0;
    *needed = 1;
    // A player builds only its own clan's kinds: another clan's gear building
    // is no way for it to get the gear.
    if (ED::BuildingClan(building) != EQ::ClanOf(m_Player))
        return 0;
    *buildingKind = building;
    if (EQ::OwnedCount(m_Player, building))
        return 1;
    if (request && CanBuild(building))
        RequestBuilding(building);
    return 0;
}

// Picks the crypt unit worth summoning next, judged by the gear the gathering war party wants. It
// answers -1 without building 43, with three crypt units alive, without an owner, or when the
// chosen one is already alive.
int32_t EconomyManager::ChooseCrypKind()
{
    if (!EQ::OwnedCount(m_Player, 43) || CrypManager::CountLiveUnits(m_Player) >= 3 || m_pOwner == nullptr)
        return -1;
    int32_t entries[32];
    const int32_t n = m_pOwner->GetGatheringPartyEntries(entries, 32);
    if (n < 0)
        return -1;
    int32_t counts[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
        // The counts are indexed by the crypt's numbers, which is why type 4 adds to 1 and type 3
        // to 2. Type 5 can be given by any of them and adds to all three.
        const int32_t type = ED::GearType(ED::EntryGear(entries[i]));
        if (type == 2)
            ++counts[0];
        else if (type == 4)
            ++counts[1];
        else if (type == 3)
            ++counts[2];
        else if (type == 5)
            ++counts[0], ++counts[1], ++counts[2];
    }
    // Units already alive no longer need a summon, so their count drops out of the comparison.
    for (int32_t k = 0; k < 3; ++k)
        if (CrypManager::HasLiveUnit(m_Player, k))
            counts[k] = 0;
    // Ties go to the higher number: counts of 2, 2 and 1 choose 1, and three zeros choose 2.
    const int32_t choice = counts[1] >= counts[0] ? (counts[2] < counts[1] ? 1 : 2) : (counts[2] < counts[0] ? 0 : 2);
    return CrypManager::HasLiveUnit(m_Player, choice) ? -1 : choice;
}

// --- Serving the queues ------------------------------------------------------------------------

Building* EconomyManager::FindIdleBuilding(int32_t kind) const
{
    for (Building* b = BuildingManager::GetFirstOfKind(m_Player, kind); b != nullptr; b = b->GetNextOfKind()) {
        if (b->IsDead() || b->HasOccupant() || b->HasUpgrade() || b->IsQueueRunning())
            continue;
        return b->HasOccupantPointer() ? nullptr : b;
    }
    return nullptr;
}

// The building furthest along with its training, if it has reached 80 percent. The progress is
// 16.16 fixed point, so 52429 is the lowest value that passes. Callers use it when
// FindIdleBuilding finds nothing.
Building* EconomyManager::FindNearlyDoneBuilding(int32_t kind) const
{
    Building* best = nullptr;
    float bestProgress = 0.0f;
    for (Building* b = BuildingManager::GetFirstOfKind(m_Player, kind); b != nullptr; b = b->GetNextOfKind()) {
        if (b->IsDead())
            continue;
        const float progress = static_cast<float>(b->GetTrainingProgress()) / 65536.0f;
        if (best == nullptr || progress > bestProgress) {
            best = b;
            bestProgress = progress;
        }
    }
    return best != nullptr && bestProgress >= 0.8f ? best : nullptr;
}

// Sends the unit to be trained, or records the price as demand when the player can't pay. It
// answers 1 in both cases, so 1 doesn't mean the unit is on its way. The unit may be null, but the
// building must not be.
int32_t EconomyManager::TrainAtBuilding(Unit* unit, Building* building, uint32_t rank)
{
    if (unit == nullptr || unit->GetKindId() == 36 || !m_TrainingEnabled || unit->IsDead() || EQ::HasScriptOrder(unit))
        return 0;
    const int32_t output = building->GetTrainingResult(unit->GetKindId());
    if (CanAffordUnit(output)) {
        // The building is told of its trainee and the unit gets the matching order, both with the
        // same rank. The unit also leaves its war party and the idle list, so neither of them can
        // claim it meanwhile.
        building->SetTrainee(unit, static_cast<int32_t>(rank));
        unit->m_WarParty = -1;
        Order o = EQ::TargetOrder(ORDER_TRAIN_AT_BUILDING, building, 0);
        o.SetInt(28, static_cast<int32_t>(rank));
        unit->PushOrder(o, 0);
        if (m_pOwner != nullptr)
            m_pOwner->RemoveIdleUnit(unit);
    } else {
        AddDemand(UnitManager::GetRiceCost(m_Player, output, building->GetKind()),
                  UnitManager::GetWaterCost(m_Player, output, building->GetKind()));
    }
    return 1;
}

// Works as TrainAtBuilding does, with 1 for both an order given and a demand recorded. It leaves
// the idle list alone, so a caller that needs the unit off it has to see to that.
int32_t EconomyManager::FitGearAtBuilding(Unit* unit, Building* building)
{
    if (unit == nullptr || unit->GetKindId() == 36 || !m_TrainingEnabled || unit->IsDead() || EQ::HasScriptOrder(unit))
        return 0;
    // The gear the building fits to the unit's kind (none for a peasant), not
    // the gear the kind starts with: most kinds that take gear start without.
    const int32_t gear = building == nullptr ? -1 : unit->GetGearIdOfferedBy(building->GetKind());
    if (gear == -1)
        return 0;
    const Player* p = EQ::PlayerOf(m_Player);
    // The player must hold more than the price: with exactly 200 rice, gear for 200 rice is
    // recorded as demand.
    if (p != nullptr && p->GetRice() > static_cast<uint32_t>(ED::GearRice(gear)) &&
        p->GetWater() > static_cast<uint32_t>(ED::GearWater(gear)))
        unit->PushOrder(EQ::TargetOrder(ORDER_ACQUIRE_AT_BUILDING, building, 0), 0);
    else
        AddDemand(ED::GearRice(gear), ED::GearWater(gear));
    return 1;
}

// Serves the training requests from the back of the queue to the front. Apart from peasant
// requests, which stay queued, a request is removed whether or not it led to a training, so a wish
// that remains has to be requested anew.
void EconomyManager::ProcessTrainingQueue()
{
    if (m_pOwner != nullptr)
        m_pOwner->RebuildUnitLists();
    Player* p = EQ::PlayerOf(m_Player);
    if (p == nullptr)
        return;
    EconomyRequest* n = m_Back[ECONOMY_QUEUE_TRAINING];
    while (n != nullptr) {
        // Read before the node is released, since its links can't be used afterwards.
        EconomyRequest* prev = n->prev;
        const int32_t input = n->kind;
        if (ED::IsPeasantKind(input)) {
            n = prev;
            continue;
        }
        if (ED::IsHeroKind(input) || input == 66 || input == 68) {
            Building* keep = BuildingManager::GetFirstOfKind(m_Player, n->building);
            if (keep != nullptr) {
                // When the points fall short of the price, the difference is added first, so this
                // path isn't held up by points: with a price of 5 and 3 points, 2 are added. The
                // clan decides whether Yang or Yin is used.
                const uint32_t price = static_cast<uint32_t>(ED::UnitPoints(input));
                if (ED::ClanPaysHeroesInYang(p->GetClan())) {
                    if (p->GetYang() < price)
                        p->AddToYangPoints(price - p->GetYang());
                } else if (p->GetYin() < price) {
                    p->AddToYinPoints(price - p->GetYin());
                }
                if (ED::IsHeroKind(input))
                    KeepManager::StartHero(m_Player, input, keep);
                else
                    KeepManager::TrainKeepUnit(m_Player);
            }
        } else if (m_pOwner != nullptr && p != nullptr &&
                   m_pOwner->FindNearestIdleUnitOfKind(input, p->m_StartPosition) != nullptr) {
            Building* b = FindIdleBuilding(n->building);
            if (b == nullptr)
                b = FindNearlyDoneBuilding(n->building);
            if (b != nullptr) {
                Z_Vector at;
                b->GetPosition(at);
                // The lookup by start position just shows that an idle unit exists; the unit sent
                // is the one nearest to the chosen building.
                TrainAtBuilding(m_pOwner->FindNearestIdleUnitOfKind(input, at), b, n->rank);
            } else if (CanBuild(n->building)) {
                RequestBuilding(n->building);
            }
        }
        Unlink(n);
        ReleaseNode(n);
        n = prev;
    }
}

// Finds an idle unit for a gear request and gets it the gear in the way its type calls for: a
// crypt unit's gift, consuming a peasant, another unit's gift, or a house. Unlike training
// requests, one that isn't done stays in the queue.
void EconomyManager::ProcessGearQueue()
{
    if (m_pOwner != nullptr)
        m_pOwner->RebuildUnitLists();
    EconomyRequest* n = m_Back[ECONOMY_QUEUE_GEAR];
    if (n == nullptr || m_pOwner == nullptr)
        return;
    // The window is set by the rank at the back: with 3 there, ranks up to 12 are served and the
    // others are passed over.
    const uint32_t bound = n->rank + 10;
    while (n != nullptr) {
        EconomyRequest* prev = n->prev;
        if (n->rank >= bound) {
            n = prev;
            continue;
        }
        Unit* unit = nullptr;
        for (uint32_t i = 0; i < m_pOwner->GetIdleUnitCount() && unit == nullptr; ++i) {
            Unit* u = m_pOwner->GetIdleUnit(i);
            if (u != nullptr && u->GetKindId() == n->kind && !u->IsDead())
                unit = u;
        }
        if (unit == nullptr) {
            n = prev;
            continue;
        }
        const int32_t type = ED::GearType(n->gear);
        Z_Vector at;
        unit->GetPosition(at);
        bool done = false;
        if (type >= 2 && type <= 5) {
            if (!EQ::OwnedCount(m_Player, 43) && !EQ::Constructing(m_Player, 43)) {
                if (CanBuild(43))
                    RequestBuilding(43);
            } else {
                const int32_t chosen = ChooseCrypKind();
                if (type <= 4) {
                    const int32_t crypKind = type == 2 ? 0 : type == 3 ? 2 : 1;
                    if (CrypManager::HasLiveUnit(m_Player, crypKind)) {
                        Unit* giver = CrypManager::GetLiveUnit(m_Player, crypKind);
                        // A giver that is alive but in a war party or too tired makes the request
                        // wait; it doesn't lead to a second summon.
                        if (giver != nullptr && !giver->IsDead() && giver->m_WarParty == -1 &&
                            static_cast<float>(giver->GetStamina()) / 65536.0f >=
                                CrypManager::GetStaminaWorth(n->kind)) {
                            giver->UseAbilityOn(unit);
                            m_pOwner->RemoveIdleUnit(giver);
                            done = true;
                        }
                    } else if (chosen == crypKind && CrypManager::CanAfford(m_Player, crypKind)) {
                        // The summon brings the giver, not the gear, so done stays false and the
                        // request isn't removed.
                        CrypManager::Summon(m_Player, crypKind);
                    }
                } else {
                    Unit* best = nullptr;
                    float bestD = 0.0f;
                    for (int32_t k : {31, 32, 33}) {
                        Unit* u = UnitManager::GetUnitOfKind(m_Player, k);
                        if (u == nullptr || u->IsDead() ||
                            static_cast<float>(u->GetStamina()) / 65536.0f < CrypManager::GetStaminaWorth(n->kind))
                            continue;
                        Z_Vector up;
                        u->GetPosition(up);
                        const float d = EQ::Distance2(up, at);
                        // The nearest giver with enough stamina is taken. If it isn't available
                        // just then, the request waits, and nothing is summoned while such a giver
                        // exists.
                        if (best == nullptr || d < bestD) {
                            best = u;
                            bestD = d;
                        }
                    }
                    if (best != nullptr && best->IsAvailable()) {
                        best->UseAbilityOn(unit);
                        done = true;
                    } else if (best == nullptr && chosen != -1 && CrypManager::CanAfford(m_Player, chosen)) {
                        CrypManager::Summon(m_Player, chosen);
                    }
                }
            }
        } else if (type == 6) {
            Unit* peasant = FindPeasant(PEASANT_FROM_ANY_GATHERER, 1);
            if (peasant != nullptr) {
                Order o = EQ::TargetOrder(ORDER_CONSUME_UNIT, peasant, 0);
                o.m_Modifier = 0;
                o.SetFloat(24, 0.2f);
                unit->PushOrder(o, 0);
                done = true;
            }
        } else if (type == 15) {
            Unit* giver = nullptr;
            for (uint32_t i = 0; i < m_pOwner->GetIdleUnitCount() && giver == nullptr; ++i) {
                Unit* u = m_pOwner->GetIdleUnit(i);
                if (u != nullptr && EQ::GearOf(u) == 74)
                    giver = u;
            }
            if (giver != nullptr) {
                m_pOwner->RemoveIdleUnit(giver);
                giver->UseAbilityOn(unit);
                done = true;
            } else {
                // Nobody idle wears gear 74, so a wearer is requested and this request stays open.
                int32_t kind = 47, gear = 74;
                RequestUnits(&kind, &gear, 1, at);
            }
        } else {
            // A request carried without its building goes to the one that
            // fits the gear's type.
            const int32_t building = n->building != -1 ? n->building : ED::GearBuildingOfType(type);
            if (building != -1) {
                Building* b = FindIdleBuilding(building);
                if (b == nullptr)
                    b = FindNearlyDoneBuilding(building);
                if (b != nullptr)
                    done = FitGearAtBuilding(unit, b) == 1;
                else if (CanBuild(building))
                    RequestBuilding(building);
            }
        }
        if (done) {
            Unlink(n);
            ReleaseNode(n);
        }
        n = prev;
    }
}

// Places the requested buildings from the back of the queue to the front. A request that can't be
// placed stays queued and doesn't hold up those after it.
void EconomyManager::ProcessBuildQueue()
{
    std::fill(m_PlacedBuildingKinds.begin(), m_PlacedBuildingKinds.end(), 0);
    const int32_t hut = ED::ClanHut(EQ::ClanOf(m_Player));
    // Without a hut, standing or being built, the step tries to place one directly and leaves the
    // queue untouched, even if the placing fails.
    if (hut != -1 && !EQ::OwnedCount(m_Player, hut) && !EQ::Constructing(m_Player, hut)) {
        PlaceBuilding(hut);
        return;
    }
    EconomyRequest* n = m_Back[ECONOMY_QUEUE_BUILD];
    if (n == nullptr)
        return;
    const uint32_t bound = n->rank + 10;
    while (n != nullptr) {
        EconomyRequest* prev = n->prev;
        // One building of a kind is placed per call, so a second request for it stays queued.
        // PlaceBuilding has to be the last test, because calling it already places the building.
        if (n->rank < bound && !m_PlacedBuildingKinds[n->kind] && PlaceBuilding(n->kind)) {
            m_PlacedBuildingKinds[n->kind] = 1;
            ++m_BuildingsPlaced;
            Unlink(n);
            ReleaseNode(n);
        }
        n = prev;
    }
}

// Ranks the clan's unit kinds by the strength of their weapon, best first, for GarrisonTowers. A
// clan outside the four cases gets an empty list, and its towers then get neither a unit nor a
// request.
void EconomyManager::RankGarrisonUnits()
{
    m_GarrisonCandidates.clear();
    const int32_t clan = EQ::ClanOf(m_Player);
    int32_t first = 0, last = -1;
    switch (clan) {
    case 0:
        first = 0, last = 17;
        break;
    case 2:
        first = 30, last = 42;
        break;
    case 3:
        first = 19, last = 28;
        break;
    case 5:
        first = 44, last = 53;
        break;
    default:
        return;
    }
    for (int32_t kind = first; kind <= last; ++kind) {
        const int32_t weapon = ED::UnitWeapon(kind);
        const DatWeaponsRow* w =
            weapon >= 0 ? static_cast<const DatWeaponsRow*>(gDatLoader.FindRow(DAT_Weapons, weapon)) : nullptr;
        // Kinds without a weapon have nothing to score, and GarrisonTowers finds its units by
        // plain entry, so kinds without one are of no use to it.
        if (w == nullptr || ED::PlainEntry(kind) == -1)
            continue;
        // Damage, range and fire rate of the weapon; a projectile's hit count.
        float score = w->c1 * (w->c17 + 0.5f) * w->c9 / 10.0f;
        const int32_t projectile = w->c19;
        const DatProjectilesRow* pr =
            projectile >= 0 ? static_cast<const DatProjectilesRow*>(gDatLoader.FindRow(DAT_Projectiles, projectile))
                            : nullptr;
        // With c1 at 20, c17 at 9.5 and c9 at 2 the score is 20 * 10 * 2 / 10 = 40, and a c82 of 3
        // makes it 120. A c82 of zero is skipped, as it would wipe the score out.
        if (pr != nullptr && pr->c82 != 0)
            score *= static_cast<float>(pr->c82);
        m_GarrisonCandidates.push_back({ED::PlainEntry(kind), score});
    }
    std::stable_sort(m_GarrisonCandidates.begin(), m_GarrisonCandidates.end(),
                     [](const GarrisonCandidate& a, const GarrisonCandidate& b) { return a.score > b.score; });
}

// Sends one unit to each empty finished watchtower it visits, or requests one where no idle unit
// fits. The ranking is made on first use and kept.
void EconomyManager::GarrisonTowers()
{
    if (m_GarrisonCandidates.empty())
        RankGarrisonUnits();
    const int32_t tower = ED::ClanWatchtower(EQ::ClanOf(m_Player));
    if (tower == -1 || !EQ::OwnedCount(m_Player, tower) || m_pOwner == nullptr)
        return;
    uint32_t visited = 0;
    // The number of towers visited grows with the launch count; at 0 just the first is looked at.
    // Towers that are manned or unfinished use up a visit too.
    const uint32_t most = m_pOwner->GetLaunchCount() + 1;
    for (Building* t = BuildingManager::GetFirstOfKind(m_Player, tower); t != nullptr && visited < most;
         t = t->GetNextOfKind(), ++visited) {
        if (!t->IsComplete() || t->GetGarrison() != nullptr)
            continue;
        bool heading = false;
        uint32_t cursor = 0;
        for (Unit* u = UnitManager::FirstPlayerUnit(m_Player, &cursor); u != nullptr && !heading;
             u = UnitManager::NextPlayerUnit(m_Player, &cursor)) {
            const int32_t at = u->FindOrder(ORDER_ENTER_WATCHTOWER, 0);
            const Order* o = at >= 0 ? u->GetOrderAt(at) : nullptr;
            // A unit with an order to enter this tower, wherever it stands in its order list,
            // means that no second one is sent.
            heading = o != nullptr && o->GetTargetHandle() == t->GetHandle();
        }
        if (heading)
            continue;
        Unit* chosen = nullptr;
        for (const GarrisonCandidate& c : m_GarrisonCandidates) {
            Unit* u = m_pOwner->FindIdleUnitForEntry(c.entry);
            // The candidates run from best to worst, so the first hit is the strongest idle one.
            // Kinds 31 to 33, the crypt's units, are kept out of the towers.
            if (u != nullptr && !u->IsDead() && !(u->GetKindId() >= 31 && u->GetKindId() <= 33)) {
                chosen = u;
                break;
            }
        }
        Z_Vector at;
        t->GetPosition(at);
        if (chosen != nullptr) {
            m_pOwner->RemoveIdleUnit(chosen);
            Order o = EQ::TargetOrder(ORDER_ENTER_WATCHTOWER, t, 0);
            const Order* current = chosen->GetCurrentOrder();
            // The new order takes over the priority of the one the unit is carrying out, or 1 when
            // it has none.
            o.m_Priority = current != nullptr ? current->m_Priority : 1;
            chosen->PushOrder(o, 0);
        } else if (!m_GarrisonCandidates.empty()) {
            int32_t kind = ED::EntryKind(m_GarrisonCandidates.front().entry), gear = -1;
            RequestUnits(&kind, &gear, 1, at);
        }
    }
}

// Tests whether the player owns each base building in its clan's range of building kinds. A clan
// outside the four cases answers 1, so Update counts its base as complete.
int32_t EconomyManager::HasAllBaseBuildings() const
{
    int32_t first, last;
    switch (EQ::ClanOf(m_Player)) {
    case 0:
        first = 0, last = 25;
        break;
    case 2:
        first = 41, last = 53;
        break;
    case 3:
        first = 27, last = 39;
        break;
    case 5:
        first = 55, last = 67;
        break;
    default:
        return 1;
    }
    // The range also holds kinds that aren't base buildings, which is why IsBaseBuilding filters
    // them out first.
    for (int32_t kind = first; kind <= last; ++kind)
        if (ED::IsBaseBuilding(kind) && !EQ::OwnedCount(m_Player, kind))
            return 0;
    return 1;
}
