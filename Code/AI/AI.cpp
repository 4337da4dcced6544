/*
 * Runs the decisions of one computer player. Init ties it to a player slot and builds a table of
 * map regions from the level's pathing map; TallyUnit and TallyBuilding then fill those regions
 * with the strength and health of both sides. Each Update settles on an enemy, runs the economy,
 * rescores one group of regions, picks the front region from the scores, rebuilds the lists of
 * free units and drives the war parties. The remaining methods answer nearest-target and danger
 * questions for the planning, react to notices such as an attack, and write the state out as a
 * snapshot.
 */
#include "AI/AI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/AIBoulders.h"
#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "AI/AIUnitQueries.h"
#include "AI/EconomyData.h"
#include "AI/EconomyManager.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/TurnClock.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/OrderHandler.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/PathingRegionMap.h"
#include "z_standard/Z_Random.h"

namespace {

// Stands for "this clan has no such building"; callers must test for it before looking a building
// up by kind.
constexpr int32_t kNoClanKind = -1;
constexpr float kIdleKindReach = 10000.0f;

// A missing player gives -1, which matches no case in DockingKindOf and so leads to kNoClanKind.
int32_t PlayerClan(int32_t player)
{
    const Player* p = PlayerManager::GetPlayer(player);
    return p ? p->GetClan() : -1;
}

// The building that docks units, by clan (clan 5 has none).
int32_t DockingKindOf(int32_t clan)
{
    switch (clan) {
    case 0:
        return 3;
    case 2:
        return 52;
    case 3:
        return 31;
    default:
        return kNoClanKind;
    }
}

// TallyBuilding triples the weight of these four kinds once they are complete, in start mode 2.
bool IsKeepKind(int32_t kind)
{
    return kind == 5 || kind == 29 || kind == 45 || kind == 58;
}

// Height is ignored and the root is not taken, so limits compared with this must be squared too:
// 10000 means a radius of 100.
float GroundDistanceSquared(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The null test has to come first, as the other two calls go through the pointer.
bool IsLiving(Unit* u)
{
    return u != nullptr && u->IsInUse() && !u->IsDead();
}

int32_t CurrentOrderKind(const Unit* u)
{
    const OrderNode* current = u->m_Orders.GetCurrent();
    return current ? current->order.m_Kind : ORDER_NONE;
}

// In the game and not defeated: a defeated player stays in the game as an
// observer (everyone's ally, owning nothing), never an enemy to fight.
bool IsInGameAndAlive(int32_t player)
{
    // The range test comes before the lookups, so -1 for "no enemy" is a valid argument and
    // answers false.
    if (player < 0 || player >= AI_SLOT_COUNT || !PlayerManager::IsPlayerInGame(player))
        return false;
    const Player* p = PlayerManager::GetPlayer(player);
    return p != nullptr && !p->IsObserver();
}

// A living building whose kind units may pick as a target by themselves.
bool IsAttackableBuilding(Building* b)
{
    return b != nullptr && !b->IsDead() && BuildingData::IsAttackable(b->GetRow()) != 0;
}

// A kind without a data row counts as producing nothing.
bool TrainsOrProduces(int32_t kind)
{
    const DatBuildingsRow* row = BuildingData::FindRow(kind);
    return row != nullptr && row->trainPermission != 0;
}

bool ListsOutput(int32_t buildingKind, int32_t unitKind)
{
    const DatBuildingsRow* row = BuildingData::FindRow(buildingKind);
    if (row == nullptr)
        return false;
    // A building row holds six training pairs, and a match in one of them is enough.
    for (int32_t pair = 0; pair < 6; ++pair)
        if (BuildingData::TrainingOutput(row, pair) == unitKind)
            return true;
    return false;
}

// The nearer of the best so far and a candidate; the first found wins ties.
template <class T>
void KeepNearer(T* candidate, const Z_Vector& point, T** best, float* bestD)
{
    if (candidate == nullptr)
        return;
    const float d = GroundDistanceSquared(candidate->m_Position, point);
    // bestD means nothing until a best exists, which is why callers may start it at 0. The strict
    // comparison keeps the earlier candidate when two are equally far.
    if (*best == nullptr || d < *bestD) {
        *best = candidate;
        *bestD = d;
    }
}

// The nearest living unit of the player that the filter takes.
template <class Filter>
Unit* NearestUnitOf(int32_t player, const Z_Vector& point, Filter take)
{
    Unit* best = nullptr;
    float bestD = 0;
    // The cursor holds the place of the walk between the First and Next calls, so it must start at
    // 0 and belong to this walk alone.
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u; u = UnitManager::NextPlayerUnit(player, &cursor))
        if (IsLiving(u) && take(u))
            KeepNearer(u, point, &best, &bestD);
    return best;
}

// The counterpart for buildings. The filter comes on top of IsAttackableBuilding, so a filter that
// takes everything still leaves out dead buildings and kinds that may not be attacked.
template <class Filter>
Building* NearestBuildingOf(int32_t player, const Z_Vector& point, Filter take)
{
    Building* best = nullptr;
    float bestD = 0;
    uint32_t cursor = 0;
    for (Building* b = BuildingManager::GetFirstOfPlayer(player, &cursor); b;
         b = BuildingManager::GetNextOfPlayer(player, &cursor))
        if (IsAttackableBuilding(b) && take(b))
            KeepNearer(b, point, &best, &bestD);
    return best;
}

// The nearest of what find answers for each player that is not allied with
// the player (slots 0 to 8).
template <class T, class Find>
T* NearestOfEnemies(int32_t player, const Z_Vector& point, Find find)
{
    T* best = nullptr;
    float bestD = 0;
    // find may answer null for a player that has nothing suitable; KeepNearer passes over it.
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s)
        if (!PlayerManager::AreAllies(s, player))
            KeepNearer<T>(find(s), point, &best, &bestD);
    return best;
}

// A building or a unit, whichever is looked for first.
template <class FindBuilding, class FindUnit>
void* BuildingOrUnit(int32_t buildingsFirst, FindBuilding building, FindUnit unit, int32_t* isBuilding)
{
    // The result is an untyped pointer, so isBuilding must be read before casting it. With
    // buildingsFirst set, a failed building search falls back to units; without it, a failed unit
    // search falls back to buildings. Neither search runs twice. When both fail the result is null
    // and isBuilding is 0.
    void* found = buildingsFirst ? static_cast<void*>(building()) : nullptr;
    *isBuilding = found != nullptr ? 1 : 0;
    if (found == nullptr)
        found = unit();
    if (found == nullptr && !buildingsFirst) {
        found = building();
        *isBuilding = found != nullptr ? 1 : 0;
    }
    return found;
}

// Keeps three kinds from being picked as targets; 79 is the wild horse that CatchWildHorses looks
// for.
bool IsUnitTargetKind(const Unit* u)
{
    return u->m_Kind != 79 && u->m_Kind != 81 && u->m_Kind != 82;
}

}  // namespace

// m_OwnValue and m_CombinedScore are left alone, so a region keeps its last score until its group
// is sampled again.
void AIRegion::ClearTallies()
{
    m_EnemyStrength = m_EnemyHealth = m_AlliedStrength = m_AlliedHealth = 0;
    m_EnemyAttack = m_EnemyArmour = m_AlliedAttack = m_AlliedArmour = m_EnemySpare = AIDamageValues();
    m_AlliedHealers = m_EnemyHealers = m_EnemyUnits = m_AlliedUnits = 0;
    m_EnemyBuildings = m_AlliedBuildings = 0;
    m_TallySpare[0] = m_TallySpare[1] = 0;
}

// --- Life cycle ---------------------------------------------------------------------------

AI::AI() : m_Economy(new EconomyManager()), m_WarParties(new AIWarParty[AI_WAR_PARTY_COUNT])
{
    for (float& w : m_MissionWeights)
        w = 1.0f;
}

// The economy was handed a pointer to this object in Init, so it goes first, while the rest still
// exists.
AI::~AI()
{
    m_Economy.reset();
    m_WarParties.reset();
}

// The order matters in two places: the profile must be set before a trait is read for the periods,
// and the home region must be known before the home party gets its mission.
void AI::Init(int32_t slot)
{
    m_PlayerSlot = slot;
    m_Economy->Init(slot, this);
    BuildRegionTable();
    m_HomeRegion = AI_REGION_NONE;
    if (const Player* p = PlayerManager::GetPlayer(slot)) {
        // Without a player or a pathing map the home region stays AI_REGION_NONE, and
        // SampleRegionGroup then leaves out its bonus for regions near home.
        if (const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(0))
            m_HomeRegion = map->GetRegionAt(p->m_StartPosition.x, p->m_StartPosition.y);
    }
    m_Reserved[0] = m_Reserved[1] = 0.1f;
    m_FrontRegion = m_PreviousFrontRegion = m_ForcedFrontRegion = AI_REGION_NONE;
    m_Planned.Clear();
    m_EnemyPlayer = -1;
    m_LaunchCount = m_LastExploreTime = m_AttackCounter = 0;
    m_AllOut = 0;
    m_Fighting = 1;
    m_PeasantFighting = 0;
    SetProfile(0);
    const uint32_t now = gGameClock.GetGameTime();
    m_LastStandStamp = m_ReviewStamp = m_TowerStamp = m_ConjureStamp = now;
    // A longer attention span shortens the periods. A trait of 50 gives 3 - 1 = 2, so the last
    // stand period is 20000 and the review period 10000; a trait of 100 gives 1 and halves both.
    const float f = 3.0f - GetTrait(AI_TRAIT_ATTENTION_SPAN) / 50.0f;
    m_LastStandPeriod = static_cast<uint32_t>(10000.0f * f);
    m_ReviewPeriod = static_cast<uint32_t>(5000.0f * f);
    m_TowerPeriod = static_cast<uint32_t>(5000.0f * f);
    m_ConjurePeriod = static_cast<uint32_t>(30000.0f * f);
    // War parties 0..7 stay free until the planning takes them.
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
        m_WarParties[i].Reset();
    // Unlike the numbered parties, the home party starts at once. It lives outside the
    // m_WarParties array and is reached through its own id in GetWarParty.
    m_HomeParty.Start(slot, this, AI_HOME_WAR_PARTY);
    m_HomeParty.SetMission(4, 35, -1, -1, AI_REGION_NONE, m_HomeRegion, static_cast<int32_t>(m_HomeRegion));
    m_WarReadyUnits.clear();
    m_Outcomes.clear();
    for (float& w : m_MissionWeights)
        w = 1.0f;
}

// Copies the regions of pathing grid 0 and shares them out into groups of AI_REGION_GROUP_SIZE, so
// that Update can rescore a part of the map at a time. Without a map both tables end up empty.
void AI::BuildRegionTable()
{
    m_Regions.clear();
    const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(0);
    const uint32_t n = map ? map->GetRegionCount() : 0;
    // The table gets its full size before the groups take pointers into it. Growing m_Regions
    // later would move the regions and leave those pointers dangling.
    m_Regions.resize(n);
    // Rounds up so that a partly filled last group is kept: with a group size of 8, 17 regions
    // would give (17 + 7) / 8 = 3 groups.
    m_GroupCount = (n + AI_REGION_GROUP_SIZE - 1) / AI_REGION_GROUP_SIZE;
    m_Groups.reset(m_GroupCount ? new Z_List<AIRegion*>[m_GroupCount] : nullptr);
    for (uint32_t g = 0; g < m_GroupCount; ++g)
        m_Groups[g].Init(10, 5);
    for (uint32_t i = 0; i < n; ++i) {
        const PathingRegion* source = map->GetRegion(i);
        AIRegion& r = m_Regions[i];
        r.m_Id = i;
        r.m_Word11 = source->m_Words[0];
        r.m_Centre = Z_Vector(source->m_Point[0], source->m_Point[1], source->m_Point[2]);
        // The level keeps first column, end column, first row, end row.
        r.m_Cells[0] = static_cast<int32_t>(source->m_Words[1]);
        // The second and third values swap places here, so m_Cells holds first column, first row,
        // end column, end row.
        r.m_Cells[1] = static_cast<int32_t>(source->m_Words[3]);
        r.m_Cells[2] = static_cast<int32_t>(source->m_Words[2]);
        r.m_Cells[3] = static_cast<int32_t>(source->m_Words[4]);
        r.m_Neighbours.clear();
        // Links to regions outside the table are dropped, which lets SampleRegionGroup and
        // IsEnemyNear index m_Regions by neighbour without a check.
        for (const PathingRegionLink& link : source->m_Links)
            if (link.m_Neighbour < n)
                r.m_Neighbours.push_back(link.m_Neighbour);
        m_Groups[i / AI_REGION_GROUP_SIZE].AddTail(&r);
    }
}

void AI::Update(uint32_t now)
{
    // With no enemy found, m_EnemyPlayer stays -1 and the search is repeated on the next update.
    // The economy still runs, but the war side below is skipped.
    if (m_EnemyPlayer < 0)
        ChooseNearestEnemy();
    if (m_EnemyPlayer >= 0)
        CheckEnemy();
    m_Economy->Update();
    if (m_EnemyPlayer < 0)
        return;
    // A level without regions gives no groups: nothing to sample.
    if (m_GroupCount > 0) {
        // One group is rescored per update, so a full round of the map takes m_GroupCount updates
        // and scores in other groups are that much older.
        m_GroupCursor = (m_GroupCursor + 1) % m_GroupCount;
        SampleRegionGroup();
        // ChooseFrontRegion takes the head of a group for its best region, so the group must be
        // sorted after its scores change and before the front is chosen.
        m_Groups[m_GroupCursor].SortByMember(&AIRegion::m_CombinedScore, false);
        ChooseFrontRegion();
    }
    // The planning and the war parties draw on these lists, so they are rebuilt first; units that
    // died or took other orders since the last update drop out here.
    RebuildUnitLists();
    m_Economy->ClearPlannedUnitKinds();
    bool anyActive = false;
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
        anyActive = anyActive || m_WarParties[i].IsActive();
    // A new attack is planned once none of the numbered parties is active. The home party does not
    // count, or its standing guard would block planning.
    if (!anyActive)
        PlanAttack();
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
        m_WarParties[i].Update();
    m_HomeParty.UpdateHomeGuard();
    CatchWildHorses();
    AIBoulders::RollBouldersAtEnemies(m_PlayerSlot);
    UpdateTimers(now);
    CheckLastStand();
    RefillPeasantStamina();
}

void AI::UpdateTimers(uint32_t now)
{
    (void)now;
    // Same factor as in Init, worked out afresh so that a changed profile takes effect when a
    // timer next runs out.
    const float f = 3.0f - GetTrait(AI_TRAIT_ATTENTION_SPAN) / 50.0f;
    if (m_ReviewPeriod < gGameClock.ElapsedSince(m_ReviewStamp)) {
        m_ReviewStamp = gGameClock.GetGameTime();
        const uint32_t draw = static_cast<uint32_t>(gAIRand.NextMod(5000));
        // The random draw shortens the wait so that reviews do not fall at a fixed beat. A draw of
        // 1000 with a trait of 50 gives (10000 - 1000) * 2 = 18000.
        m_ReviewPeriod = static_cast<uint32_t>(static_cast<float>(10000 - static_cast<int32_t>(draw)) * f);
        ReviewUnitAbilities();
    }
    if (m_TowerPeriod < gGameClock.ElapsedSince(m_TowerStamp)) {
        m_TowerStamp = gGameClock.GetGameTime();
        m_TowerPeriod = static_cast<uint32_t>(5000.0f * f);
        UseTowerAbilities();
    }
}

// --- Accessors ----------------------------------------------------------------------------

AIRegion* AI::GetRegion(uint32_t id)
{
    // An id past the end of the table answers null, so callers can pass a region id straight from
    // the map and test the result.
    return id < m_Regions.size() ? &m_Regions[id] : nullptr;
}

AIWarParty* AI::GetWarParty(int32_t id)
{
    if (id >= 0 && id < AI_WAR_PARTY_COUNT)
        return &m_WarParties[id];
    return id == AI_HOME_WAR_PARTY ? &m_HomeParty : nullptr;
}

// An index out of range leaves the current profile in place. The count comes back either way, so a
// caller can learn how many profiles there are.
uint32_t AI::SetProfile(uint32_t index)
{
    const uint32_t count = AIPlayerProfileManager::GetCount();
    if (index < count)
        m_ProfileIndex = index;
    return count;
}

float AI::GetTrait(uint32_t trait) const
{
    const AIPlayerProfile* p = AIPlayerProfileManager::GetProfile(m_ProfileIndex);
    // Without a profile, traits read as the middle value 50, which makes the period factor 2.
    return p ? p->GetTrait(trait) : 50.0f;
}

float AI::GetMissionWeight(int32_t mission) const
{
    return mission >= 0 && mission < AI_MISSION_COUNT ? m_MissionWeights[mission] : 0.0f;
}

// --- Enemies ------------------------------------------------------------------------------

bool AI::IsInGameEnemy(int32_t player) const
{
    // A player who is merely not allied counts as an enemy here, whereas CheckEnemy asks for
    // AreEnemies. Owner 9, which also holds the wild horses, is left out.
    return IsInGameAndAlive(player) && player != 9 && !PlayerManager::AreAllies(player, m_PlayerSlot);
}

// Measures between start positions, not current armies. On equal distances the lower slot wins,
// and -1 remains when there is no enemy in the game.
void AI::ChooseNearestEnemy()
{
    const Player* self = PlayerManager::GetPlayer(m_PlayerSlot);
    if (self == nullptr)
        return;
    int32_t best = -1;
    float bestD = 0;
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s) {
        const Player* p = PlayerManager::GetPlayer(s);
        if (p == nullptr || !IsInGameEnemy(s))
            continue;
        const float d = GroundDistanceSquared(p->m_StartPosition, self->m_StartPosition);
        if (best < 0 || d < bestD) {
            best = s;
            bestD = d;
        }
    }
    m_EnemyPlayer = best;
}

void AI::CheckEnemy()
{
    if (IsInGameAndAlive(m_EnemyPlayer))
        return;
    int32_t candidates[AI_SLOT_COUNT];
    uint32_t n = 0;
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s)
        if (s != m_PlayerSlot && PlayerManager::IsPlayerInGame(s) && PlayerManager::AreEnemies(s, m_PlayerSlot))
            candidates[n++] = s;
    // With no candidate the old enemy stays set, so m_EnemyPlayer does not fall back to -1 and
    // Update goes on with the war side.
    if (n == 0)
        return;
    // A draw of 0 wraps round to the last candidate.
    const uint32_t r = static_cast<uint32_t>(gAIRand.NextRange(0, static_cast<int32_t>(n)));
    // With three candidates, draws of 1 and 2 pick the first and second, and 3 picks the third. A
    // draw of 0 makes r - 1 the largest unsigned value, which the minimum cuts to index 2.
    m_EnemyPlayer = candidates[std::min(r - 1u, n - 1u)];
}

// Turns on the player whose hits add up highest over the recorded war party outcomes. Players
// without a hit are passed over, so an empty history leaves the enemy unchanged, and a tie goes to
// the lower slot.
void AI::ChooseEnemyFromHistory()
{
    int32_t sums[10] = {};
    for (const AIWarPartyOutcome& o : m_Outcomes)
        for (int32_t s = 0; s < 10; ++s)
            sums[s] += o.m_HitsFrom[s];
    int32_t best = -1;
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s) {
        if (s == m_PlayerSlot || !PlayerManager::IsPlayerInGame(s) || PlayerManager::AreAllies(s, m_PlayerSlot))
            continue;
        if (sums[s] > 0 && (best < 0 || sums[s] > sums[best]))
            best = s;
    }
    if (best >= 0 && best != m_EnemyPlayer && best != 9 && best != m_PlayerSlot)
        m_EnemyPlayer = best;
}

// --- The map ------------------------------------------------------------------------------

void AI::ClearRegionTallies()
{
    for (AIRegion& r : m_Regions)
        r.ClearTallies();
}

void AI::TallyUnit(Unit* unit)
{
    // The region test also drops units that stand in no known region, which protects the index
    // below.
    if (unit->m_Region >= m_Regions.size() || unit->IsDead() || unit->m_Kind == 79 || unit->m_Kind == 81 ||
        unit->m_Owner == 9)
        return;
    AIRegion& r = m_Regions[unit->m_Region];
    // This call names no unit, so the values must already have been worked out for this one before
    // TallyUnit is called.
    const AIUnitValues& v = AIManager::GetUnitValues();
    const DatUnitsRow* row = unit->m_pKindData;
    const bool healer = row != nullptr && row->c99 == 1;
    if (PlayerManager::AreAllies(unit->m_Owner, m_PlayerSlot)) {
        ++r.m_AlliedUnits;
        r.m_AlliedHealth += v.healthShare;
        for (int i = 0; i < 6; ++i) {
            r.m_AlliedArmour.v[i] += v.armour[i];
            r.m_AlliedAttack.v[i] += v.attack[i];
        }
        r.m_AlliedStrength += v.strength;
        r.m_AlliedHealers += healer ? 1 : 0;
        ++m_AlliedUnitsTallied;
    } else {
        ++r.m_EnemyUnits;
        r.m_EnemyHealth += v.healthShare;
        for (int i = 0; i < 6; ++i) {
            r.m_EnemyArmour.v[i] += v.armour[i];
            r.m_EnemyAttack.v[i] += v.attack[i];
            r.m_EnemySpare.v[i] += v.spare[i];
        }
        r.m_EnemyStrength += v.strength;
        r.m_EnemyStrength += v.strength * (unit->m_Owner == m_EnemyPlayer ? 2.5f : 1.0f);
        r.m_EnemyHealers += healer ? 1 : 0;
        ++m_EnemyUnitsTallied;
    }
}

// Adds a building to its region, with strength from c59 and health from c78 of its data row; a
// kind without a row still counts as a building but adds 0 to both.
void AI::TallyBuilding(Building* building)
{
    if (building->m_Region >= m_Regions.size() || building->IsDead())
        return;
    const DatBuildingsRow* row = BuildingData::FindRow(building->GetKind());
    float a = row ? row->c59 : 0.0f;
    float d = row ? static_cast<float>(row->c78) : 0.0f;
    if (IsKeepKind(building->GetKind()) && building->IsComplete() && gGameSetup.m_StartMode == 2) {
        a *= 3.0f;
        d *= 3.0f;
    }
    AIRegion& r = m_Regions[building->m_Region];
    const uint32_t turn = GameTurnClock().GetGameTurn();
    // The first building tallied in a region in a turn wipes that region's old tallies. Units
    // added to the region earlier in that turn would be wiped as well, so buildings have to be
    // tallied before units.
    if (r.m_TallyStamp != turn) {
        r.m_TallyStamp = turn;
        r.ClearTallies();
    }
    // Strength of the current enemy weighs more, health does not. A complete keep with c59 = 10 in
    // start mode 2 counts 10 * 3 * 2.5 = 75.
    const float k = building->GetOwner() == m_EnemyPlayer ? 2.5f : 1.0f;
    if (PlayerManager::AreAllies(building->GetOwner(), m_PlayerSlot)) {
        ++r.m_AlliedBuildings;
        r.m_AlliedStrength += a * k;
        r.m_AlliedHealth += d;
        ++m_AlliedBuildingsTallied;
    } else {
        ++r.m_EnemyBuildings;
        r.m_EnemyStrength += a * k;
        r.m_EnemyHealth += d;
        ++m_EnemyBuildingsTallied;
    }
}

// Works in two passes because a region's score needs its neighbours' own values: the first pass
// sets m_OwnValue for the whole group, the second adds the neighbours. Neighbours in another group
// contribute the value from when that group was last sampled.
void AI::SampleRegionGroup()
{
    Z_List<AIRegion*>& group = m_Groups[m_GroupCursor];
    const AIRegion* home = GetRegion(m_HomeRegion);
    const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(0);
    for (Z_List<AIRegion*>::Node* node = group.GetHead(); node; node = node->Next()) {
        AIRegion* r = node->Data();
        float c = r->m_EnemyStrength + r->m_EnemyHealth;
        if (r->m_EnemyHealers > 0)
            c *= 1.2f;
        if (home != nullptr) {
            const float d = GroundDistanceSquared(r->m_Centre, home->m_Centre);
            // d is squared, so this covers regions within 100 of home. The factor falls from 3 at
            // home to 1 at the edge: at a distance of 50, d is 2500 and the factor 7500 / 5000 + 1
            // = 2.5.
            if (d < 10000.0f)
                c *= ((10000.0f - d) / 5000.0f + 1.0f);
        }
        for (const AIWarPartyOutcome& o : m_Outcomes) {
            // A point at the exact origin is taken to mean that the outcome has no place.
            if (o.m_Point.x == 0.0f && o.m_Point.y == 0.0f && o.m_Point.z == 0.0f)
                continue;
            // The raise applies per outcome, so two recorded outcomes in one region multiply to
            // 1.96.
            if (map != nullptr && map->GetRegionAt(o.m_Point.x, o.m_Point.y) == r->m_Id)
                c *= 1.4f;
        }
        const float e = c - r->m_AlliedStrength - r->m_AlliedHealth;
        // The current front gets a bonus so that the choice does not hop between regions of nearly
        // equal worth: a value of 100 counts as 140 there.
        r->m_OwnValue = static_cast<int32_t>(r->m_Id == m_FrontRegion ? e * 1.4f : e);
    }
    for (Z_List<AIRegion*>::Node* node = group.GetHead(); node; node = node->Next()) {
        AIRegion* r = node->Data();
        int32_t score = r->m_OwnValue;
        // Neighbours count half, cut toward zero one by one. An own value of 100 with neighbours
        // of 30 and -15 gives 100 + 15 - 7 = 108.
        for (uint32_t n : r->m_Neighbours)
            score += static_cast<int32_t>(static_cast<float>(m_Regions[n].m_OwnValue) * 0.5f);
        r->m_CombinedScore = score;
    }
}

void AI::ChooseFrontRegion()
{
    const AIRegion* best = nullptr;
    for (uint32_t g = 0; g < m_GroupCount; ++g) {
        // Comparing the heads is enough because the groups are kept sorted by score. Equal scores
        // keep the earlier group.
        const Z_List<AIRegion*>::Node* head = m_Groups[g].GetHead();
        if (head != nullptr && (best == nullptr || head->Data()->m_CombinedScore > best->m_CombinedScore))
            best = head->Data();
    }
    if (best == nullptr)
        return;
    m_FrontRegion = best->m_Id;
    // A forced region overrides the scores, yet it goes through the same change test below and so
    // triggers a new plan as well.
    if (m_ForcedFrontRegion != AI_REGION_NONE)
        m_FrontRegion = m_ForcedFrontRegion;
    if (m_FrontRegion != m_PreviousFrontRegion) {
        ++m_TargetChanges;
        Replan();
    }
}

// --- Units --------------------------------------------------------------------------------

void AI::RebuildUnitLists()
{
    // m_IdleUnits takes units that belong to no war party and have nothing to do. m_WarReadyUnits
    // takes those of them fit for war plus the members of parties that are active but not yet
    // launched.
    m_IdleUnits.clear();
    m_WarReadyUnits.clear();
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(m_PlayerSlot, &cursor); u;
         u = UnitManager::NextPlayerUnit(m_PlayerSlot, &cursor)) {
        if (!IsLiving(u) || IsPeasantType(u) || u->m_InBuilding)
            continue;
        if (u->m_WarParty < 0) {
            const int32_t kind = CurrentOrderKind(u);
            // A unit on the move with one further order in its queue still counts as idle, since
            // it can be called away; a longer queue means it is busy.
            if ((kind == ORDER_IDLE || (kind == ORDER_MOVE && u->GetOrderCount() == 2)) &&
                !AIUnitQueries::IsScriptOrder(u)) {
                m_IdleUnits.push_back(u);
                // Excluded kinds stay in the idle list for other uses but are not offered to war
                // parties.
                if (!IsExcludedKind(u->m_Kind))
                    m_WarReadyUnits.push_back(u);
            }
            continue;
        }
        const AIWarParty* party = GetWarParty(u->m_WarParty);
        // Members of a launched party are already committed, so they must not be handed to another
        // plan.
        if (party == nullptr || !party->IsActive() || party->IsLaunched())
            continue;
        // A unit busy getting a horse, or under a script's order, is left to finish first.
        if (u->HasOrder(ORDER_FETCH_HORSE) || u->HasOrder(ORDER_CATCH_HORSE) || u->HasOrder(ORDER_MOUNT) ||
            AIUnitQueries::IsScriptOrder(u) || IsExcludedKind(u->m_Kind))
            continue;
        m_WarReadyUnits.push_back(u);
    }
}

void AI::AddIdleUnit(Unit* unit)
{
    if (!IsLiving(unit) || unit->m_InBuilding || AIUnitQueries::IsScriptOrder(unit))
        return;
    // Keeps the list free of duplicates, so that a unit is not handed out twice.
    if (std::find(m_IdleUnits.begin(), m_IdleUnits.end(), unit) == m_IdleUnits.end())
        m_IdleUnits.push_back(unit);
}

void AI::RemoveIdleUnit(Unit* unit)
{
    m_IdleUnits.erase(std::remove(m_IdleUnits.begin(), m_IdleUnits.end(), unit), m_IdleUnits.end());
}

// The notice may concern another player's unit, hence the owner test. The unit leaves the idle
// list at once instead of waiting for the next rebuild.
void AI::OnUnitEngaged(Unit* unit, GameObject*)
{
    if (unit != nullptr && unit->m_Owner == m_PlayerSlot)
        RemoveIdleUnit(unit);
}

// Nothing to do: RebuildUnitLists picks the unit up again once its orders show it idle.
void AI::OnUnitDisengaged(Unit*) {}

void AI::OnHelpGiven(Unit* responder, Unit*, Unit*)
{
    if (responder != nullptr && responder->m_Owner == m_PlayerSlot)
        RemoveIdleUnit(responder);
}

// Looks for a free wild horse near home and sends one peasant after it, or asks for a stable when
// the player has none. Along the way m_Statistics counts which outcome was reached.
void AI::CatchWildHorses()
{
    const Player* self = PlayerManager::GetPlayer(m_PlayerSlot);
    if (self == nullptr)
        return;
    // The nearest free wild horse within the square of half-side 50 around
    // the start position.
    Unit* horse = nullptr;
    float bestD = 0;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::NextUnit(&cursor); u; u = UnitManager::NextUnit(&cursor)) {
        if (u->m_Kind != 79 || !IsLiving(u) || u->m_Owner != 9)
            continue;
        if (std::abs(u->m_Position.x - self->m_StartPosition.x) > 50.0f ||
            std::abs(u->m_Position.y - self->m_StartPosition.y) > 50.0f)
            continue;
        KeepNearer(u, self->m_StartPosition, &horse, &bestD);
    }
    // A horse with two or more orders is taken to be spoken for already.
    if (horse == nullptr || horse->GetOrderCount() >= 2) {
        ++m_Statistics[1];
        return;
    }
    ++m_Statistics[0];
    uint32_t own = 0;
    // One unit on its way to this horse is enough, whether to mount it or to catch it, so the
    // search stops at the first one found.
    for (Unit* u = UnitManager::FirstPlayerUnit(m_PlayerSlot, &own); u;
         u = UnitManager::NextPlayerUnit(m_PlayerSlot, &own)) {
        const int32_t mount = u->FindOrder(ORDER_MOUNT, 1);
        if (mount >= 0) {
            const OrderNode* node = u->m_Orders.GetOrderByIndex(mount);
            if (node && node->order.GetTargetHandle() == horse->GetHandle()) {
                ++m_Statistics[2];
                return;
            }
            continue;
        }
        const int32_t catchOrder = u->FindOrder(ORDER_CATCH_HORSE, 1);
        if (catchOrder >= 0) {
            const OrderNode* node = u->m_Orders.GetOrderByIndex(catchOrder);
            if (node && node->order.GetTargetHandle() == horse->GetHandle()) {
                ++m_Statistics[4];
                return;
            }
        }
    }
    ++m_Statistics[3];
    ++m_Statistics[5];
    const int32_t stableKind = EconomyData::ClanStable(self->GetClan());
    if (stableKind == kNoClanKind)
        return;
    if (BuildingManager::GetFirstOfKind(m_PlayerSlot, stableKind) != nullptr) {
        Building* stable = BuildingManager::GetFirstOfKind(m_PlayerSlot, stableKind);
        // A stable with six horses has no use for another. The dead test covers a stable that is
        // still listed but already destroyed.
        if (stable->IsDead() || stable->GetStableHorseCount() >= 6) {
            ++m_Statistics[7];
            return;
        }
        ++m_Statistics[6];
        // Holds back while a unit is already counted under job 3, so catchers are sent one at a
        // time.
        if (UnitManager::GetJobCount(m_PlayerSlot, 3) > 0)
            return;
        if (Unit* peasant = m_Economy->FindPeasant(PEASANT_FROM_ANY_GATHERER, 1)) {
            ++m_Statistics[8];
            m_Economy->SendToCatchHorse(peasant);
        } else {
            ++m_Statistics[9];
        }
        return;
    }
    ++m_Statistics[7];
    if (m_Economy->CanBuild(stableKind))
        m_Economy->RequestBuilding(stableKind);
}

void AI::RefillPeasantStamina()
{
    if (AIManager::ExtrasGate() == 0)
        return;
    const int32_t peasantKind = EconomyData::ClanPeasant(PlayerClan(m_PlayerSlot));
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(m_PlayerSlot, &cursor); u;
         u = UnitManager::NextPlayerUnit(m_PlayerSlot, &cursor)) {
        if (u->m_Kind != peasantKind || !IsLiving(u))
            continue;
        // Stamina is kept in 65536ths. A maximum of 100 is stored as 6553600, and a peasant is
        // refilled once below 3276800.
        const int32_t maximum = u->GetMaxStamina() * 65536;
        if (u->m_Stamina >= maximum / 2)
            continue;
        bool seen = false;
        // The refill happens only out of sight of the other living players, allies included.
        for (int32_t s = 0; s < AI_SLOT_COUNT && !seen; ++s)
            seen = s != m_PlayerSlot && IsInGameAndAlive(s) && FogOfWar::IsUnitVisible(s, u);
        if (!seen)
            u->m_Stamina = maximum;
    }
}

// Makes a unit appear at one of the player's own buildings that could have trained it. Without
// force this works at most once per m_ConjurePeriod; force skips the wait but not the gate.
Unit* AI::ConjureUnit(int32_t kind, int32_t battleGear, int32_t force)
{
    if (AIManager::ExtrasGate() == 0 || kind == -1)
        return nullptr;
    if (!force && gGameClock.ElapsedSince(m_ConjureStamp) < m_ConjurePeriod)
        return nullptr;
    Building* chosen = nullptr;
    uint32_t cursor = 0;
    for (Building* b = BuildingManager::GetFirstOfPlayer(m_PlayerSlot, &cursor); b && !chosen;
         b = BuildingManager::GetNextOfPlayer(m_PlayerSlot, &cursor)) {
        if (b->IsDead() || !b->IsComplete() || !ListsOutput(b->GetKind(), kind))
            continue;
        bool seen = false;
        // Unlike the stamina refill, this asks only whether a player is in the game, so a defeated
        // observer who can see the building also rules it out.
        for (int32_t s = 0; s < AI_SLOT_COUNT && !seen; ++s)
            seen = s != m_PlayerSlot && PlayerManager::IsPlayerInGame(s) && FogOfWar::IsBuildingVisible(s, b);
        if (!seen)
            chosen = b;
    }
    if (chosen == nullptr)
        return nullptr;
    bool giveGear = false;
    // Gear is given only if the player owns the building that supplies it. Otherwise the unit
    // still appears, just without the gear.
    if (battleGear >= 0) {
        int32_t needed = -1, buildingKind = -1;
        m_Economy->GetGearBuilding(battleGear, &needed, &buildingKind, 0);
        giveGear = buildingKind >= 0 && BuildingManager::GetFirstOfKind(m_PlayerSlot, buildingKind) != nullptr;
    }
    Unit* unit = chosen->SpawnUnit(kind, m_PlayerSlot);
    if (unit == nullptr)
        return nullptr;
    if (giveGear)
        unit->EquipBattleGear(battleGear);
    PlayerManager::CountUnitTrained(m_PlayerSlot);
    // Set only on success, so a failed try does not start the wait again.
    m_ConjureStamp = gGameClock.GetGameTime();
    return unit;
}

void AI::ReleaseFromFullDock(const Z_Vector& point)
{
    if (PlayerClan(m_PlayerSlot) != 0)
        return;
    // Kind 3 is the docking building of clan 0, as in DockingKindOf. Units are sent out toward the
    // point only when it is full.
    Building* dock = BuildingManager::GetFirstOfKind(m_PlayerSlot, 3);
    if (dock != nullptr && DockingManager::IsFull(dock))
        DockingManager::Launch(dock, point);
}

// --- Queries ------------------------------------------------------------------------------

Unit* AI::FindNearestUnitOf(int32_t player, const Z_Vector& point) const
{
    return NearestUnitOf(player, point, [](Unit* u) { return IsUnitTargetKind(u); });
}

Unit* AI::FindNearestEnemyUnit(const Z_Vector& point) const
{
    return NearestOfEnemies<Unit>(m_PlayerSlot, point, [&](int32_t s) { return FindNearestUnitOf(s, point); });
}

Unit* AI::FindNearestIdleUnitOf(int32_t player, const Z_Vector& point) const
{
    // Idle here means having no attack order; m_IdleUnits plays no part, so this works for other
    // players too.
    return NearestUnitOf(player, point, [](Unit* u) { return IsUnitTargetKind(u) && !u->HasOrder(ORDER_ATTACK); });
}

Building* AI::FindNearestBuildingOf(int32_t player, const Z_Vector& point) const
{
    return NearestBuildingOf(player, point, [](Building*) { return true; });
}

Building* AI::FindNearestEnemyBuilding(const Z_Vector& point) const
{
    return NearestOfEnemies<Building>(m_PlayerSlot, point, [&](int32_t s) { return FindNearestBuildingOf(s, point); });
}

void* AI::FindNearestTargetOf(int32_t player, const Z_Vector& point, int32_t buildingsFirst, int32_t* isBuilding) const
{
    return BuildingOrUnit(
        buildingsFirst, [&] { return FindNearestBuildingOf(player, point); },
        [&] { return FindNearestUnitOf(player, point); }, isBuilding);
}

void* AI::FindNearestEnemyTarget(const Z_Vector& point, int32_t buildingsFirst, int32_t* isBuilding) const
{
    return BuildingOrUnit(
        buildingsFirst, [&] { return FindNearestEnemyBuilding(point); }, [&] { return FindNearestEnemyUnit(point); },
        isBuilding);
}

Unit* AI::FindNearestPeasantOf(int32_t player, const Z_Vector& point) const
{
    const int32_t kind = EconomyData::ClanPeasant(PlayerClan(player));
    return NearestUnitOf(player, point, [kind](Unit* u) { return u->m_Kind == kind; });
}

Building* AI::FindNearestProducerOf(int32_t player, const Z_Vector& point) const
{
    return NearestBuildingOf(player, point, [](Building* b) { return TrainsOrProduces(b->GetKind()); });
}

Building* AI::FindNearestWatchtowerOf(int32_t player, const Z_Vector& point) const
{
    const int32_t kind = EconomyData::ClanWatchtower(PlayerClan(player));
    return NearestBuildingOf(player, point, [kind](Building* b) { return b->GetKind() == kind; });
}

Unit* AI::FindNearestIdleUnitOfKind(int32_t kind, const Z_Vector& point)
{
    Unit* best = nullptr;
    // Starting from the squared reach instead of 0 makes the limit part of the comparison: units
    // 10000 or more away are not found.
    float bestD = kIdleKindReach * kIdleKindReach;
    for (Unit* u : m_IdleUnits) {
        if (u->m_Kind != kind)
            continue;
        const float d = GroundDistanceSquared(u->m_Position, point);
        if (d < bestD) {
            best = u;
            bestD = d;
        }
    }
    return best;
}

// A negative region turns into a very large unsigned id, for which GetRegion answers null, and so
// the result is 0.
int32_t AI::IsEnemyNear(int32_t region)
{
    const AIRegion* r = GetRegion(static_cast<uint32_t>(region));
    if (r == nullptr)
        return 0;
    if (r->m_EnemyUnits > 0)
        return 1;
    for (uint32_t n : r->m_Neighbours)
        if (m_Regions[n].m_EnemyUnits > 0)
            return 1;
    return 0;
}

int32_t AI::HasLargeArmy()
{
    // Waiting and launched units are counted apart and do not overlap, because RebuildUnitLists
    // leaves members of launched parties out. Fifteen units make a large army.
    uint32_t n = static_cast<uint32_t>(m_WarReadyUnits.size());
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
        if (m_WarParties[i].IsLaunched())
            n += m_WarParties[i].GetMemberCount();
    return n > 14 ? 1 : 0;
}

int32_t AI::IsPathDangerous(const Z_Vector& from, const Z_Vector& to, int32_t category, float threshold)
{
    const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(category);
    if (map == nullptr)
        return 0;
    // Walk the straight line in steps of one cell (2 units).
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The + 1 keeps the division below from dividing by zero when both points coincide. A length
    // of 100 gives 51 steps; past the cap of 4096 the steps grow longer than a cell.
    const int32_t steps = std::min(4096, static_cast<int32_t>(length / 2.0f) + 1);
    uint32_t last = AI_REGION_NONE;
    for (int32_t i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const uint32_t id = map->GetRegionAt(from.x + dx * t, from.y + dy * t);
        // Neighbouring steps mostly fall in the same region, so a region is looked up again only
        // when the line enters a new one.
        if (id == last)
            continue;
        last = id;
        const AIRegion* r = GetRegion(id);
        if (r != nullptr && (static_cast<float>(r->m_CombinedScore) > threshold || r->m_EnemyBuildings > 0))
            return 1;
    }
    return 0;
}

// --- Notices ------------------------------------------------------------------------------

void AI::IssueAttackOn(Unit* unit, Unit* attacker)
{
    // A unit that is already attacking keeps its target, so repeated notices do not make it
    // switch.
    if (!IsLiving(unit) || AIUnitQueries::IsScriptOrder(unit) || unit->HasOrder(ORDER_ATTACK))
        return;
    unit->IssueAttack(attacker, 0, 0, 1, 0);
    unit->PushMoveToObject(attacker, 0, 1, 2, 0.0f, nullptr, 0);
}

void AI::OnAttacked(Unit* attacker)
{
    if (attacker == nullptr || attacker->m_Owner == m_PlayerSlot)
        return;
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
        m_WarParties[i].OnOwnerAttacked(attacker);
    m_HomeParty.OnOwnerAttacked(attacker);
    const int32_t clan = PlayerClan(m_PlayerSlot);
    const int32_t dockKind = DockingKindOf(clan);
    if (dockKind != kNoClanKind) {
        if (Building* dock = BuildingManager::GetFirstOfKind(m_PlayerSlot, dockKind)) {
            // The count is read once before the loop, and index 0 is taken repeatedly because the
            // units behind it move up as it empties.
            for (uint32_t n = DockingManager::CountDocked(dock); n > 0; --n)
                DockingManager::UndockUnit(dock, 0);
        }
    }
    // Comes after the undocking so that units just let out can join the defence.
    RebuildUnitLists();
    // The list may change while the units take their orders.
    const std::vector<Unit*> idle = m_IdleUnits;
    for (Unit* u : idle)
        IssueAttackOn(u, attacker);
    // Peasants are left out of the rebuilt idle list, so they need a walk of their own, made only
    // while peasant fighting is on.
    if (m_PeasantFighting) {
        const int32_t peasantKind = EconomyData::ClanPeasant(clan);
        uint32_t cursor = 0;
        for (Unit* u = UnitManager::FirstPlayerUnit(m_PlayerSlot, &cursor); u;
             u = UnitManager::NextPlayerUnit(m_PlayerSlot, &cursor))
            if (u->m_Kind == peasantKind)
                IssueAttackOn(u, attacker);
    }
    m_AttackCounter = 0;
}

// An entry stands for a unit kind together with a gear id, where -1 means plain. Both must fit, so
// a unit with fitted gear does not answer a plain entry.
Unit* AI::FindIdleUnitForEntry(int32_t entry)
{
    const int32_t kind = EconomyData::EntryKind(entry);
    const int32_t gear = EconomyData::EntryGear(entry);
    for (Unit* u : m_IdleUnits) {
        if (u->m_Kind != kind || u->m_InBuilding || AIUnitQueries::IsScriptOrder(u))
            continue;
        // A unit that wears only the gear its kind comes with (a hero's own)
        // answers the plain entry: no building fitted it anything.
        const BattleGearItem* item = u->GetBattleGear();
        const int32_t worn = item ? item->m_GearId : -1;
        if (worn == gear || (gear == -1 && worn == u->GetDefaultBattleGear()))
            return u;
    }
    return nullptr;
}

// --- Planner owner ------------------------------------------------------------------------

uint32_t AI::GetIdleUnitCount() const
{
    return static_cast<uint32_t>(m_IdleUnits.size());
}

Unit* AI::GetIdleUnit(uint32_t index) const
{
    return index < m_IdleUnits.size() ? m_IdleUnits[index] : nullptr;
}

float AI::GetAggressiveness() const
{
    return GetTrait(AI_TRAIT_AGGRESSIVENESS);
}

float AI::GetBattleGearUsage() const
{
    return GetTrait(AI_TRAIT_BATTLE_GEAR_USAGE);
}

void AI::CountStatistic(int32_t counter)
{
    // Counters are numbered from 1, so counter 1 is m_Statistics[0]. Numbers out of range are
    // ignored.
    if (counter >= 1 && counter <= AI_STATISTICS_COUNT)
        ++m_Statistics[counter - 1];
}

// --- Snapshot -----------------------------------------------------------------------------

void AI::WriteSnapshot(uint32_t* words) const
{
    // The order of the calls is the layout, so a reader must be changed along with it. The buffer
    // needs 38 words plus one for each mission weight and each statistic; nothing here checks its
    // size.
    uint32_t n = 0;
    auto put = [&](uint32_t w) { words[n++] = w; };
    auto putFloat = [&](float f) {
        uint32_t w;
        // Copies the bits instead of converting the value, so no precision is lost: 1.0 is written
        // as 0x3F800000, not as 1.
        std::memcpy(&w, &f, 4);
        put(w);
    };
    put(static_cast<uint32_t>(m_PlayerSlot));
    put(static_cast<uint32_t>(m_Regions.size()));
    for (float w : m_MissionWeights)
        putFloat(w);
    put(m_GroupCursor);
    put(m_GroupCount);
    put(m_PreviousFrontRegion);
    put(m_FrontRegion);
    put(m_ForcedFrontRegion);
    put(m_LastStandStamp);
    put(m_LastStandPeriod);
    put(m_ReviewStamp);
    put(m_ReviewPeriod);
    put(m_TowerStamp);
    put(m_TowerPeriod);
    put(m_ConjureStamp);
    put(m_ConjurePeriod);
    put(m_HomeRegion);
    putFloat(m_Reserved[0]);
    putFloat(m_Reserved[1]);
    put(static_cast<uint32_t>(m_Planned.m_Mission));
    put(static_cast<uint32_t>(m_Planned.m_State));
    put(static_cast<uint32_t>(m_Planned.m_SubMission));
    put(static_cast<uint32_t>(m_Planned.m_SubState));
    put(m_Planned.m_Target);
    put(m_Planned.m_Second);
    put(static_cast<uint32_t>(m_Planned.m_Staging));
    put(static_cast<uint32_t>(m_EnemyPlayer));
    put(m_LaunchCount);
    put(m_AttackCounter);
    put(static_cast<uint32_t>(m_AllOut));
    put(static_cast<uint32_t>(m_Fighting));
    put(static_cast<uint32_t>(m_PeasantFighting));
    for (int32_t s : m_Statistics)
        put(static_cast<uint32_t>(s));
    put(static_cast<uint32_t>(m_OrderNotices));
    put(static_cast<uint32_t>(m_TargetChanges));
    put(static_cast<uint32_t>(m_LookHereCount));
    put(static_cast<uint32_t>(m_AlliedUnitsTallied));
    put(static_cast<uint32_t>(m_EnemyUnitsTallied));
    put(static_cast<uint32_t>(m_AlliedBuildingsTallied));
    put(static_cast<uint32_t>(m_EnemyBuildingsTallied));
}

void AI::WriteEconomySnapshot(uint8_t* bytes) const
{
    // EconomyManager decides the length and layout of these bytes, so the buffer must be sized for
    // that class, not for the words above.
    m_Economy->WriteSnapshot(bytes);
}
