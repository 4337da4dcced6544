/*
 * Keeps one player's economic plan: what to build, train and equip, and what an entry would cost.
 * Requests become nodes from a fixed pool, linked into three queues sorted by rank, with the
 * highest rank at the front and the lowest at the back, where GetQueue starts reading. CanBuild
 * feeds the building queue with prerequisites that are still to come. The cost functions recurse
 * through producers, inputs and prerequisites and share remembered results, which are dropped when
 * the player's buildings or idle units change. Init ties the object to a player and owner and
 * clears earlier plans.
 */
#include "AI/EconomyManager.h"

#include <algorithm>
#include <cstring>

#include "AI/EconomyData.h"
#include "AI/EconomyOwner.h"
#include "AI/EconomyQueries.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "z_standard/Z_ByteOrder.h"

namespace ED = EconomyData;

namespace EQ = EconomyQueries;

namespace {

// Copying the bits with memcpy avoids reading a float through an integer pointer; the write then
// fixes the byte order as little-endian on any platform.
void PutFloat(uint8_t* at, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Z_WriteLE32(at, bits);
}

}  // namespace

// The tables indexed by kind get their full size here, so that lookups are in range even before
// Init.
EconomyManager::EconomyManager()
{
    m_PlannedUnitKinds.assign(ECONOMY_UNIT_KINDS, 0);
    m_PlacedBuildingKinds.assign(ECONOMY_BUILDING_KINDS, 0);
    m_CanBuildVisiting.assign(ECONOMY_BUILDING_KINDS, 0);
    m_PlanVisiting.assign(ECONOMY_UNIT_KINDS, 0);
    ForgetCosts();
}

EconomyManager::~EconomyManager() = default;

// The owner may be null: the code here that asks it for something tests it first and uses a
// default.
void EconomyManager::Init(int32_t player, EconomyOwner* owner)
{
    m_Player = player;
    m_pOwner = owner;
    m_PlannedUnitKinds.assign(ECONOMY_UNIT_KINDS, 0);
    m_PlacedBuildingKinds.assign(ECONOMY_BUILDING_KINDS, 0);
    m_CanBuildVisiting.assign(ECONOMY_BUILDING_KINDS, 0);
    m_PlanVisiting.assign(ECONOMY_UNIT_KINDS, 0);
    // Nodes and queue ends have to be reset together; an end left over would point at a node that
    // the pool regards as free.
    for (EconomyRequest& n : m_Nodes)
        n = EconomyRequest();
    for (int32_t q = 0; q < 3; ++q)
        m_Front[q] = m_Back[q] = nullptr;
    m_NodesUsed = 0;
    m_RiceDemand = m_WaterDemand = 0;
    m_BuildingEnabled = m_TrainingEnabled = m_HarvestingEnabled = 1;
    m_BaseComplete = 0;
    m_GarrisonCandidates.clear();
    m_NearestEnemyStart = Z_Vector();
    ForgetCosts();
}

// --- Queues -------------------------------------------------------------------------

EconomyRequest*& EconomyManager::Front(int32_t queue)
{
    // Returns a reference to the stored end, not a copy, so that Insert and Unlink can assign to
    // it.
    return m_Front[queue];
}
EconomyRequest*& EconomyManager::Back(int32_t queue)
{
    return m_Back[queue];
}

// A node is free while its queue is -1, and only Insert sets that field. A taken node therefore
// has to be inserted before the next call, or the same node could be handed out again. Null means
// that the pool is full.
EconomyRequest* EconomyManager::TakeNode()
{
    for (EconomyRequest& n : m_Nodes) {
        if (n.queue == -1) {
            n = EconomyRequest();
            ++m_NodesUsed;
            return &n;
        }
    }
    return nullptr;
}

// The node must be unlinked first: the reset wipes its links, and its neighbours would otherwise
// keep pointing at a free node.
void EconomyManager::ReleaseNode(EconomyRequest* node)
{
    *node = EconomyRequest();
    --m_NodesUsed;
}

// Keeps ranks falling from front to back. Inserting 5 into 9, 5, 2 gives 9, new 5, old 5, 2, so
// among equal ranks the older request stays nearer the back and GetQueue lists it first.
void EconomyManager::Insert(int32_t queue, EconomyRequest* node)
{
    node->queue = queue;
    // Before the first node from the front whose rank is not greater.
    EconomyRequest* at = Front(queue);
    while (at != nullptr && at->rank > node->rank)
        at = at->next;
    // Every rank present is greater, or the queue is empty: the node becomes the new back, and in
    // an empty queue the front as well.
    if (at == nullptr) {
        node->prev = Back(queue);
        node->next = nullptr;
        if (Back(queue) != nullptr)
            Back(queue)->next = node;
        else
            Front(queue) = node;
        Back(queue) = node;
        return;
    }
    node->next = at;
    node->prev = at->prev;
    if (at->prev != nullptr)
        at->prev->next = node;
    else
        Front(queue) = node;
    at->prev = node;
}

// The node must be linked in the queue its field names. That field and the pool count stay as they
// are, so the node remains taken and can be inserted again or released.
void EconomyManager::Unlink(EconomyRequest* node)
{
    const int32_t q = node->queue;
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        Front(q) = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        Back(q) = node->prev;
    node->next = node->prev = nullptr;
}

void EconomyManager::ClearQueues()
{
    for (int32_t q = 0; q < 3; ++q)
        m_Front[q] = m_Back[q] = nullptr;
    for (EconomyRequest& n : m_Nodes)
        n = EconomyRequest();
    m_NodesUsed = 0;
}

// Walks from the back, so the lowest rank comes first. The entries are copies, but their link
// fields still point into the pool and should not be followed. A queue number outside 0 to 2 gives
// an empty list.
std::vector<EconomyRequest> EconomyManager::GetQueue(int32_t queue) const
{
    std::vector<EconomyRequest> out;
    if (queue < 0 || queue > 2)
        return out;
    for (const EconomyRequest* n = m_Back[queue]; n != nullptr; n = n->prev)
        out.push_back(*n);
    return out;
}

void EconomyManager::ClearPlannedUnitKinds()
{
    std::fill(m_PlannedUnitKinds.begin(), m_PlannedUnitKinds.end(), 0);
}

int32_t EconomyManager::IsUnitKindPlanned(int32_t kind) const
{
    return kind >= 0 && kind < static_cast<int32_t>(m_PlannedUnitKinds.size()) && m_PlannedUnitKinds[kind] ? 1 : 0;
}

// Works out a rank from the kind's base, the owner's temperament and the number already owned,
// then queues one node. Nothing is queued for a kind above the player's tech level, one under
// construction or one already waiting, so repeated calls do not pile up duplicates.
void EconomyManager::RequestBuilding(int32_t kind)
{
    if (kind < 0 || kind >= ECONOMY_BUILDING_KINDS)
        return;
    const Player* p = EQ::PlayerOf(m_Player);
    if (p == nullptr || ED::BuildingLevel(kind) > p->GetTechLevel() || EQ::Constructing(m_Player, kind))
        return;
    for (const EconomyRequest* n = m_Front[ECONOMY_QUEUE_BUILD]; n != nullptr; n = n->next)
        if (n->kind == kind)
            return;
    int32_t rank = ED::BuildingRankBase(kind);
    // Without an owner both settings are 50, which leaves categories 0, 2 and 4 unshifted: 50 / 10
    // - 5 is 0 and 50 / 25 - 2 is 0. Category 1 still gains 2.
    const int32_t aggression = static_cast<int32_t>(m_pOwner != nullptr ? m_pOwner->GetAggressiveness() : 50.0f);
    const int32_t gearUse = static_cast<int32_t>(m_pOwner != nullptr ? m_pOwner->GetBattleGearUsage() : 50.0f);
    const int32_t category = ED::BuildingRankCategory(kind);
    bool adjusted = true;
    switch (category) {
    case 0:
        // Integer division moves the rank in whole steps: aggression 80 adds 3 and aggression 0
        // takes away 5. Category 2 does the opposite, so 80 lowers its rank by 3 and brings it
        // forward.
        rank += aggression / 10 - 5;
        break;
    case 1:
        rank += aggression / 25;
        break;
    case 2:
        rank += 5 - aggression / 10;
        break;
    case 4:
        // Both settings bring this category forward. Gear use 90 and aggression 75 give -(9 - 5) -
        // (3 - 2), which is -5.
        rank += -(gearUse / 10 - 5) - (aggression / 25 - 2);
        break;
    default:
        adjusted = false;
        break;
    }
    if (adjusted && (rank > 100 || rank < 0))
        rank = 100;
    // Each one already owned puts a further one 10 ranks later: rank 30 with two owned becomes 50.
    // This comes after the range check, so the final rank may exceed 100. Huts are exempt and keep
    // their rank however many there are.
    if (!ED::IsHutKind(kind))
        rank += 10 * static_cast<int32_t>(EQ::OwnedCount(m_Player, kind));
    // With the pool full the request is dropped without notice; the caller has to ask again later.
    EconomyRequest* node = TakeNode();
    if (node == nullptr)
        return;
    node->rank = static_cast<uint32_t>(rank);
    node->kind = kind;
    Insert(ECONOMY_QUEUE_BUILD, node);
}

// Kind, building and gear together identify a request. With rank 20 waiting, a new 30 or 20
// changes nothing, while a 10 moves the request toward the back.
void EconomyManager::QueueUnitRequest(int32_t queue, int32_t kind, int32_t building, int32_t gear, uint32_t rank)
{
    // The same request again: the older stays unless the new rank is lower,
    // which moves its node.
    EconomyRequest* node = nullptr;
    for (EconomyRequest* n = m_Front[queue]; n != nullptr; n = n->next) {
        if (n->kind == kind && n->building == building && n->gear == gear) {
            if (n->rank <= rank)
                return;
            // The node is reused and not released, so raising the urgency of a request works even
            // when the pool is full.
            Unlink(n);
            node = n;
            break;
        }
    }
    if (node == nullptr)
        node = TakeNode();
    if (node == nullptr)
        return;
    node->rank = rank;
    node->kind = kind;
    node->building = building;
    node->gear = gear;
    Insert(queue, node);
}

// The kind stored in the node is the unit that goes into the building, not the one that comes out.
// Gear is -1, so training requests differ only by input and building.
void EconomyManager::RequestTraining(int32_t input, int32_t building, uint32_t rank)
{
    if (input == -1 || building == -1)
        return;
    QueueUnitRequest(ECONOMY_QUEUE_TRAINING, input, building, -1, rank);
}

void EconomyManager::RequestGear(int32_t unitKind, int32_t gear, int32_t building, uint32_t rank)
{
    // The order changes here: QueueUnitRequest takes the building before the gear, and both are
    // plain integers, so the compiler would not notice a swap.
    QueueUnitRequest(ECONOMY_QUEUE_GEAR, unitKind, building, gear, rank);
}

int32_t EconomyManager::IsBuildableNow(int32_t kind)
{
    if (!BuildingManager::IsBelowKindLimit(m_Player, kind))
        return 0;
    for (int32_t i = 0; i < ED::TECH_TREE_PREREQUISITES; ++i) {
        const int32_t pre = ED::Prerequisite(kind, i);
        if (pre != -1 && !EQ::Owns(m_Player, pre))
            return 0;
    }
    return 1;
}

// Answers 1 only for "none" or a kind buildable at once; otherwise it returns 0 and, as a side
// effect, requests prerequisites that can be built now. If a kind needs A and A needs a missing B,
// the first call requests only B; once B is owned, a later call requests A. Callers therefore
// repeat the question until it succeeds.
int32_t EconomyManager::CanBuild(int32_t kind)
{
    if (kind == -1 || IsBuildableNow(kind))
        return 1;
    // A kind that (through its prerequisites) needs itself can never be built;
    // such data must not recurse without end.
    if (kind < 0 || kind >= ECONOMY_BUILDING_KINDS || m_CanBuildVisiting[kind])
        return 0;
    m_CanBuildVisiting[kind] = 1;
    const int32_t hut = ED::ClanHut(EQ::ClanOf(m_Player));
    for (int32_t i = 0; i < ED::TECH_TREE_PREREQUISITES; ++i) {
        const int32_t pre = ED::Prerequisite(kind, i);
        // A prerequisite under construction only needs waiting for, so neither it nor its own
        // prerequisites are requested again.
        if (pre == -1 || EQ::Constructing(m_Player, pre))
            continue;
        if (ED::IsHutKind(pre) && EQ::Owns(m_Player, hut))
            continue;
        if (CanBuild(pre))
            RequestBuilding(pre);
    }
    // The mark covers only the current chain of calls. Left set, it would make later questions
    // about this kind stop early without requesting anything.
    m_CanBuildVisiting[kind] = 0;
    return 0;
}

// Compares rice and water only; the points price is not looked at. A kind without a row costs 0
// and so counts as affordable for an existing player.
int32_t EconomyManager::CanAffordBuilding(int32_t kind) const
{
    const Player* p = EQ::PlayerOf(m_Player);
    return p != nullptr && p->GetRice() >= static_cast<uint32_t>(ED::BuildingRice(kind)) &&
                   p->GetWater() >= static_cast<uint32_t>(ED::BuildingWater(kind))
               ? 1
               : 0;
}

int32_t EconomyManager::CanAffordUnit(int32_t kind) const
{
    const Player* p = EQ::PlayerOf(m_Player);
    return p != nullptr && p->GetRice() >= static_cast<uint32_t>(ED::UnitRice(kind)) &&
                   p->GetWater() >= static_cast<uint32_t>(ED::UnitWater(kind))
               ? 1
               : 0;
}

void EconomyManager::AddDemand(int32_t rice, int32_t water)
{
    m_RiceDemand += rice;
    m_WaterDemand += water;
}

// --- Costs ----------------------------------------------------------------------------
//
// The route search below revisits the same buildings and input units many
// times (every route of every input repeats its prerequisites), which grows
// exponentially with the depth of the tech tree. Results are remembered
// until the planner's next step or until ForgetCosts.

void EconomyManager::ForgetCosts()
{
    // In the known tables 0 means not computed, 1 means stored and 2 means being computed at this
    // moment. Clearing them in the middle of a search would lose the marks that stop loops.
    m_EntryCosts.assign(256, EconomyCost());
    m_EntryCostKnown.assign(256, 0);
    m_BuildingCosts.assign(ECONOMY_BUILDING_KINDS, EconomyCost());
    m_BuildingCostKnown.assign(ECONOMY_BUILDING_KINDS, 0);
}

// Condenses what the costs depend on into one number: the building list with its kinds and
// completion, its length and the idle unit count. The + 1 keeps a finished building of kind 0
// apart from an unfinished one. Finished then unfinished gives 1 * 131 + 0 = 131, the reverse
// order gives 1. Unsigned wrap-around is harmless here.
uint64_t EconomyManager::CostFingerprint() const
{
    uint64_t complete = 0;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(m_Player);
    for (uint32_t i = 0; i < n; ++i) {
        const Building* b = BuildingManager::GetPlayerBuilding(m_Player, i);
        complete = complete * 131u + (b != nullptr && b->IsComplete() ? static_cast<uint64_t>(b->GetKind()) + 1u : 0u);
    }
    const uint64_t idle = m_pOwner != nullptr ? m_pOwner->GetIdleUnitCount() : 0u;
    return complete ^ (static_cast<uint64_t>(n) << 40) ^ (idle << 52);
}

// Only the outermost query compares fingerprints, because forgetting results during a nested one
// would erase the marks of computations in progress. Each call has to be paired with a decrement
// of the depth.
void EconomyManager::BeginCostQuery()
{
    if (m_CostDepth++ != 0)
        return;
    const uint64_t f = CostFingerprint();
    if (f != m_CostFingerprint) {
        ForgetCosts();
        m_CostFingerprint = f;
    }
}

EconomyCost EconomyManager::ComputeBuildingCost(int32_t kind)
{
    if (kind < 0 || kind >= ECONOMY_BUILDING_KINDS)
        return EconomyCost();
    BeginCostQuery();
    // Lowers the depth on every way out, including the early returns; a missed decrement would
    // keep later queries from noticing changes.
    struct Leave
    {
        int32_t& depth;
        ~Leave() { --depth; }
    } leave{m_CostDepth};
    if (m_BuildingCostKnown[kind] == 1)
        return m_BuildingCosts[kind];
    if (m_BuildingCostKnown[kind] == 2)
        return EconomyCost();  // a cycle in the tech tree counts nothing twice
    m_BuildingCostKnown[kind] = 2;
    const EconomyCost c = BuildingCostUncached(kind);
    m_BuildingCosts[kind] = c;
    // With remembering switched off the mark returns to 0, so the next query computes again, yet
    // loops were still caught while it was 2.
    m_BuildingCostKnown[kind] = m_CostMemo ? 1 : 0;
    return c;
}

// An owned building costs nothing, and its prerequisites are not looked at. Otherwise the price
// includes the full cost of each prerequisite, and one shared by two branches is added through
// both.
EconomyCost EconomyManager::BuildingCostUncached(int32_t kind)
{
    EconomyCost c;
    if (EQ::Owns(m_Player, kind))
        return c;
    c.rice = ED::BuildingRice(kind);
    c.water = ED::BuildingWater(kind);
    c.points = ED::BuildingPoints(kind);
    for (int32_t i = 0; i < ED::TECH_TREE_PREREQUISITES; ++i) {
        const int32_t pre = ED::Prerequisite(kind, i);
        if (pre != -1)
            c += ComputeBuildingCost(pre);
    }
    return c;
}

EconomyCost EconomyManager::ComputeEntryCost(int32_t entry)
{
    BeginCostQuery();
    struct Leave
    {
        int32_t& depth;
        ~Leave() { --depth; }
    } leave{m_CostDepth};
    // Entries outside the table are computed each time. A negative one has no unit kind and comes
    // out as zero cost.
    if (entry < 0 || entry >= static_cast<int32_t>(m_EntryCosts.size()))
        return EntryCostUncached(entry);
    if (m_EntryCostKnown[entry] == 1)
        return m_EntryCosts[entry];
    if (m_EntryCostKnown[entry] == 2)
        return EconomyCost();  // an input chain that loops back counts nothing
    m_EntryCostKnown[entry] = 2;
    const EconomyCost c = EntryCostUncached(entry);
    m_EntryCosts[entry] = c;
    m_EntryCostKnown[entry] = m_CostMemo ? 1 : 0;
    return c;
}

// Prices each building of the player's clan that trains the kind and keeps the cheapest total:
// routes of 500, 300 and 400 give 300. A route holds the unit's price, the training points, the
// building if not owned and, where needed, the input unit.
EconomyCost EconomyManager::EntryCostUncached(int32_t entry)
{
    const int32_t kind = ED::EntryKind(entry);
    EconomyCost best;
    if (kind == -1)
        return best;
    // A crypt summon costs the crypt while the player has none, and the
    // kind's rice, water and points prices.
    if (ED::IsCrypSummonKind(kind) && ED::BuildingClan(ED::CRYP_BUILDING) == EQ::ClanOf(m_Player)) {
        best.rice = ED::UnitRice(kind);
        best.water = ED::UnitWater(kind);
        best.points = ED::UnitPoints(kind);
        best += ComputeBuildingCost(ED::CRYP_BUILDING);
        return best;
    }
    bool have = false;
    for (int32_t r = 0; r < ED::UNIT_PRODUCERS; ++r) {
        const int32_t b = ED::Producer(kind, r, EQ::ClanOf(m_Player));
        if (b == -1)
            continue;
        const DatBuildingsRow* row = ED::Building(b);
        EconomyCost route;
        route.rice = ED::UnitRice(kind);
        route.water = ED::UnitWater(kind);
        int32_t input = -1;
        // The first pair that outputs the kind supplies both the input unit and the training
        // points, which are stored in a separate column per pair.
        for (int32_t pair = 0; pair < BUILDING_TRAINING_PAIRS; ++pair) {
            if (BuildingData::TrainingOutput(row, pair) == kind) {
                input = BuildingData::TrainingInput(row, pair);
                route.points += row != nullptr ? static_cast<int32_t>(pair == 0   ? row->trainPoints0
                                                                      : pair == 1 ? row->trainPoints1
                                                                      : pair == 2 ? row->trainPoints2
                                                                      : pair == 3 ? row->trainPoints3
                                                                      : pair == 4 ? row->trainPoints4
                                                                                  : row->trainPoints5)
                                               : 0;
                break;
            }
        }
        route += ComputeBuildingCost(b);
        // Peasants are not charged as input, nor is a unit for which the owner already has an idle
        // match. Without an owner the input is always added, which can recurse down a whole chain
        // of trainings.
        if (input != -1 && !ED::IsPeasantKind(input)) {
            const int32_t inputEntry = ED::PlainEntry(input);
            if (m_pOwner == nullptr || m_pOwner->FindIdleUnitForEntry(inputEntry) == nullptr)
                route += ComputeEntryCost(inputEntry);
        }
        if (!have || route.Total() < best.Total() || best.Total() == 0) {
            best = route;
            have = true;
        }
    }
    // Added after the route is chosen, since the gear costs the same whichever building trains the
    // unit.
    const int32_t gear = ED::EntryGear(entry);
    if (gear != -1)
        best += ComputeGearCost(kind, gear);
    return best;
}

EconomyCost EconomyManager::ComputeGearCost(int32_t kind, int32_t gear)
{
    EconomyCost c;
    const int32_t type = ED::GearType(gear);
    const int32_t building = ED::GearBuildingFor(kind, gear);
    if (type >= 2 && type <= 5) {
        // A crypt unit's gift: the crypt when the player has none, and points.
        if (!EQ::Owns(m_Player, 43)) {
            // Takes only the crypt's own rice and water; its prerequisites and points price are
            // left out, unlike in ComputeBuildingCost.
            c.rice = ED::BuildingRice(43);
            c.water = ED::BuildingWater(43);
        }
        c.points = 30;
        return c;
    }
    // Each part is cut down to a whole number on its own: 300 rice times 0.3333 is 99.99 and
    // becomes 99.
    if (type == 15) {
        const EconomyCost e = ComputeEntryCost(106);
        c.rice = static_cast<int32_t>(static_cast<float>(e.rice) * 0.3333f);
        c.water = static_cast<int32_t>(static_cast<float>(e.water) * 0.3333f);
        c.points = static_cast<int32_t>(static_cast<float>(e.points) * 0.3333f);
        return c;
    }
    if (building == -1)
        return c;  // type 6, -1 or any other
    // Another clan's building is never built: the planner trains such a unit
    // without the gear and spends nothing on it.
    if (!ED::IsGearObtainable(kind, gear, EQ::ClanOf(m_Player)))
        return c;
    c.rice = ED::GearRice(gear);
    c.water = ED::GearWater(gear);
    c.points = ED::GearPoints(gear);
    // Adds nothing when the player owns the fitting building; otherwise the building and its
    // unowned prerequisites are part of the gear's price.
    c += ComputeBuildingCost(building);
    return c;
}

// --- Snapshot ---------------------------------------------------------------------------

void EconomyManager::WriteSnapshot(uint8_t* out) const
{
    // The order of the writes below is the format, so a reader has to follow the same sequence.
    // Every value takes four bytes: 24 values, or 96 bytes, plus four for each of m_FiveWords. The
    // caller provides a buffer of that size. Queues and remembered costs are not written.
    uint8_t* at = out;
    const auto i32 = [&](int32_t v) {
        Z_WriteLE32(at, static_cast<uint32_t>(v));
        at += 4;
    };
    const auto f32 = [&](float v) {
        PutFloat(at, v);
        at += 4;
    };
    i32(m_Player);
    for (int32_t w : m_FiveWords)
        i32(w);
    i32(m_BuildingsPlaced);
    f32(m_TwoFloats[0]);
    f32(m_TwoFloats[1]);
    f32(m_RiceRate);
    f32(m_WaterRate);
    f32(m_RiceRateCopy);
    f32(m_WaterRateCopy);
    i32(m_RiceDemand);
    i32(m_WaterDemand);
    i32(m_NoWaterIncome);
    f32(m_RiceCentre.x);
    f32(m_RiceCentre.y);
    f32(m_RiceCentre.z);
    f32(m_FrontPaddy.x);
    f32(m_FrontPaddy.y);
    f32(m_FrontPaddy.z);
    i32(m_BaseComplete);
    i32(m_HarvestingEnabled);
    i32(m_BuildingEnabled);
    i32(m_TrainingEnabled);
    f32(m_NearestEnemyStart.x);
    f32(m_NearestEnemyStart.y);
    f32(m_NearestEnemyStart.z);
}
