/*
 * Owns the fixed pool of buildings and the lists that find them: by creation, by player and, once
 * completed, by player and kind. CreateBuilding takes an index from the free list; DestroyBuilding
 * and Update give it back for reuse. Kind lists drive counts, limits and hut choices, while
 * unfinished buildings are found through the player lists. All of it shares one static state, and
 * list order matters because lookups, sync records and slot reuse follow it. The saved-game
 * functions therefore put those orders back as well.
 */
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/DetailTargets.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Game/ComputerPlayers.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "Game/NamedObjects.h"
#include "Game/GameFeedback.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/SyncRecords.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/LevelRecords.h"
#include "World/ObjectGridTree.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_Fixed.h"

namespace {

constexpr int32_t kPlayers = 10;

// Between calls a pool index is either in freeList or belongs to a building in active. The pool is
// one array that never moves, so pointers into it hold until Shutdown deletes it.
struct BuildingManagerState
{
    Building* pool = nullptr;
    std::vector<Building*> active;   // in order of creation
    std::vector<uint32_t> freeList;  // pool indices, first out first
    std::vector<Building*> players[kPlayers];
    // Heads and tails of linked lists whose links lie in the buildings themselves, which is why a
    // building can be in one kind list at a time.
    BuildingKindRecord kinds[kPlayers][BUILDING_KIND_COUNT];
    int32_t kindDisabled[BUILDING_KIND_COUNT] = {};
    int32_t kindCanTrain[BUILDING_KIND_COUNT] = {};
    int32_t aiLimits[kPlayers][BUILDING_KIND_COUNT] = {};
    uint8_t inView[BUILDING_POOL_CAPACITY] = {};
    // One position shared by all players, not one for each.
    uint32_t burningCursor = 0;
    int32_t objectDetail = 0;
    uint32_t stepTime = 0;
    std::string lastError;
};

BuildingManagerState s;

bool ValidPlayer(int32_t p)
{
    return p >= 0 && p < kPlayers;
}
bool ValidKind(int32_t k)
{
    return k >= 0 && k < BUILDING_KIND_COUNT;
}

// Shifts the later entries down instead of swapping in the last one, so the order of the rest
// survives. A building that is not in the list changes nothing.
void EraseFrom(std::vector<Building*>& list, const Building* b)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == b) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// The first kind and the last of a clan's range for the tower limits (the
// last kind of each clan range is not included).
bool ClanLimitRange(int32_t clan, int32_t* first, int32_t* last)
{
    // Callers walk from first up to and including last, so clan 2 covers kinds 41 to 53, thirteen
    // in all. For another clan the outputs stay unwritten.
    switch (clan) {
    case 0:
        *first = 0, *last = 25;
        return true;
    case 2:
        *first = 41, *last = 53;
        return true;
    case 3:
        *first = 27, *last = 39;
        return true;
    case 5:
        *first = 55, *last = 67;
        return true;
    default:
        return false;
    }
}

// The -1 for a missing player matches no clan case, so the clan switches take their default
// branch.
int32_t PlayerClan(int32_t player)
{
    const Player* p = PlayerManager::GetPlayer(player);
    return p != nullptr ? p->GetClan() : -1;
}

// Goes to the back of the queue while CreateBuilding takes from the front, so a freed index is
// reused after those already waiting.
void ReturnToPool(Building* b)
{
    s.freeList.push_back(b->GetPoolIndex());
}

// The pool is made once, by Init or at the first building a tool or test
// creates without it.
bool EnsurePool()
{
    if (s.pool != nullptr)
        return true;
    // The nothrow form returns null when memory runs out, which the test below depends on; plain
    // new would throw.
    s.pool = new (std::nothrow) Building[BUILDING_POOL_CAPACITY];
    if (s.pool == nullptr) {
        s.lastError = "cannot allocate the building pool";
        return false;
    }
    s.active.reserve(BUILDING_POOL_CAPACITY);
    s.freeList.reserve(BUILDING_POOL_CAPACITY);
    // Indices are queued in ascending order, so the first building created gets index 0, the next
    // 1 and so on.
    for (uint32_t i = 0; i < BUILDING_POOL_CAPACITY; ++i) {
        s.pool[i].SetHandle(i, OBJECT_CLASS_BUILDING);
        s.freeList.push_back(i);
    }
    for (std::vector<Building*>& list : s.players)
        list.reserve(50);
    // The static state starts with training switched off for each kind. This turns it on, and the
    // loop after it fills the limits from the data rows.
    BuildingManager::ResetKindSwitches();
    for (int32_t p = 0; p < kPlayers; ++p)
        BuildingManager::ResetAIBuildingLimits(p);
    return true;
}

}  // namespace

// --- Lifetime ----------------------------------------------------------------------------

int32_t BuildingManager::Init()
{
    // Calling Init again starts over: the old buildings are released and their pool deleted before
    // a new one is made.
    Shutdown();
    s.lastError.clear();
    // Rows are checked only if game data is loaded. A failed check leaves its text for
    // GetLastError and makes no pool.
    if (gDatLoader.IsLoaded() && !BuildingData::CheckRows(&s.lastError))
        return 0;
    if (!EnsurePool())
        return 0;
    ClearKindTables();
    return 1;
}

const char* BuildingManager::GetLastError()
{
    return s.lastError.c_str();
}

void BuildingManager::Shutdown()
{
    if (s.pool == nullptr)
        return;
    // Has to come before the delete, because it calls Release on the buildings in the pool. It
    // also refills the free list, which is why the lists are emptied afterwards.
    Reset();
    delete[] s.pool;
    s.pool = nullptr;
    s.active.clear();
    s.freeList.clear();
}

int32_t BuildingManager::IsInitialised()
{
    return s.pool != nullptr ? 1 : 0;
}
void BuildingManager::SetObjectDetail(int32_t value)
{
    s.objectDetail = value;
}
int32_t BuildingManager::GetObjectDetail()
{
    return s.objectDetail;
}

void BuildingManager::Reset()
{
    // What the last game's scripts switched or limited goes with it, pool or
    // not: each level starts from the game data's AI building limits.
    ResetKindSwitches();
    for (int32_t p = 0; p < kPlayers; ++p)
        ResetAIBuildingLimits(p);
    if (s.pool == nullptr)
        return;
    // The buildings are released while the list still names them; clearing it first would leave
    // nothing to walk.
    for (Building* b : s.active)
        b->Release();
    s.active.clear();
    for (std::vector<Building*>& list : s.players)
        list.clear();
    // The records hold pointers to the first and last building of a kind, which must not outlive
    // the release above.
    for (auto& row : s.kinds)
        for (BuildingKindRecord& r : row)
            r = BuildingKindRecord();
    // Rebuilt in ascending order and not topped up, since destroyed buildings have left it in the
    // order in which they were returned.
    s.freeList.clear();
    for (uint32_t i = 0; i < BUILDING_POOL_CAPACITY; ++i) {
        // Fresh handles: the next level hands out the same ones again.
        s.pool[i].SetHandle(i, OBJECT_CLASS_BUILDING);
        s.freeList.push_back(i);
    }
    ClearInView();
    s.burningCursor = 0;
}

// --- Records --------------------------------------------------------------------------

Building* BuildingManager::CreateBuilding(int32_t kind, int32_t owner, int32_t slot, int32_t mode)
{
    // EnsurePool is tested last, so a request with a bad owner or kind does not allocate the pool.
    if (!ValidPlayer(owner) || BuildingData::FindRow(kind) == nullptr || !EnsurePool())
        return nullptr;
    // The capacity is one past the last valid index and here means that no slot was found.
    uint32_t index = BUILDING_POOL_CAPACITY;
    if (slot == -1) {
        if (s.freeList.empty())
            return nullptr;
        index = s.freeList.front();
        s.freeList.erase(s.freeList.begin());
    } else {
        // The low 14 bits of slot are the pool index, so 0x4005 asks for index 5. That exact index
        // must be free; otherwise the call fails and no other one is taken.
        const uint32_t wanted = static_cast<uint32_t>(slot) & 0x3FFFu;
        for (size_t i = 0; i < s.freeList.size(); ++i)
            if (s.freeList[i] == wanted) {
                index = wanted;
                s.freeList.erase(s.freeList.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        if (index == BUILDING_POOL_CAPACITY)
            return nullptr;
    }
    // Nothing is counted until a slot is certain, so a failed call leaves the statistics alone.
    if (Player* p = PlayerManager::GetPlayer(owner))
        p->m_Statistics.CountBuilding();
    PlayerManager::MarkHadBuilding(owner);
    Building* b = &s.pool[index];
    // Listed before Init runs, so code reached from Init already finds the building among the
    // active ones and its owner's.
    s.active.push_back(b);
    s.players[owner].push_back(b);
    b->Init(kind, owner, mode);
    FogOfWar::MarkBuildingSightDirty(owner);
    return b;
}

Building* BuildingManager::CreateBuilding(int32_t kind, int32_t player)
{
    return CreateBuilding(kind, player, -1, 0);
}

void BuildingManager::PlaceBuilding(Building* b, const Z_Vector& position, float rotation)
{
    if (b == nullptr || b->IsFree())
        return;
    b->SetRotation(rotation);
    b->SetPosition(position);
}

void BuildingManager::LoadLevelBuildings()
{
    for (const BuildingPlacement& r : gLevel.m_BuildingPlacements) {
        // A kind of -1 marks an entry without a building. A creation that fails further down skips
        // just its own entry, and the rest still load.
        if (r.m_Kind == -1)
            continue;
        Building* b = CreateBuilding(r.m_Kind, r.m_Owner, -1, 1);
        if (b == nullptr)
            continue;
        b->SetPosition(Z_Vector(r.m_Position[0], r.m_Position[1], r.m_Position[2]));
        b->SetRotation(PlacementOrientation(r.m_Orientation));
        b->SetUpFireEmitters();
        // Percentages are capped at 100 first. Fire becomes a fraction, 35 giving 0.35, while
        // health becomes 16.16 fixed point, 80 giving 5242880.
        b->SetFireLevel(static_cast<float>(r.m_FirePercent < 100 ? r.m_FirePercent : 100) * 0.01f);
        b->SetHealthPct(static_cast<int32_t>(r.m_HitPointPercent < 100 ? r.m_HitPointPercent : 100) << 16);
        const Z_String* name = gLevel.GetListItem(r.m_NameIndex);
        if (name != nullptr && !name->IsEmpty())
            NamedObjects::Add(*name, b->GetHandle());
    }
    // The placements are gone after this, so a second call needs the level's data loaded again.
    gLevel.FreeBuildingPlacements();
}

void BuildingManager::DestroyBuilding(Building* b)
{
    if (b == nullptr || b->IsFree() || s.pool == nullptr)
        return;
    // Read before Release, because the owner is still needed for the player list and the fog of
    // war.
    const int32_t owner = b->m_Owner;
    EraseFrom(s.active, b);
    if (ValidPlayer(owner))
        EraseFrom(s.players[owner], b);
    // Must precede Release: it reads the building's kind, owner and completion to unlink it and
    // lower its owner's limits.
    OnBuildingRemoved(b);
    b->Release();
    ReturnToPool(b);
    FogOfWar::MarkBuildingSightDirty(owner);
}

Building* BuildingManager::MorphBuilding(Building* b, int32_t kind, int32_t owner)
{
    if (b == nullptr || b->IsDead())
        return nullptr;
    // Hit points are 16.16 fixed point and the maximum is a whole number. With 150 of 200 left f
    // is 0.75, and SetHealthPct below receives 4915200, which is 75 in 16.16. A maximum of 0
    // counts as full health.
    const float f = b->GetMaxHitPoints() > 0
                        ? static_cast<float>(b->m_HitPoints) / 65536.0f / static_cast<float>(b->GetMaxHitPoints())
                        : 1.0f;
    const float fire = b->m_FireLevel;
    const Z_Vector position = b->m_Position;
    const Z_Quaternion orientation = b->m_Orientation;
    const int32_t oldOwner = b->m_Owner;
    // Destroying first frees a slot, so the change works even with a full pool. The new building
    // may then get this very slot, which is why all that carries over was copied above. If
    // creation fails, the old building is gone all the same.
    DestroyBuilding(b);
    Building* n = CreateBuilding(kind, owner, -1, 1);
    if (n == nullptr)
        return nullptr;
    n->SetHealthPct(static_cast<int32_t>(f * 100.0f * 65536.0f + 0.5f));
    n->SetFireLevel(fire);
    n->SetPosition(position);
    n->SetRotation(orientation);
    FogOfWar::MarkBuildingSightDirty(oldOwner);
    FogOfWar::MarkBuildingSightDirty(owner);
    return n;
}

void BuildingManager::DestroyAllOfPlayer(int32_t player)
{
    if (!ValidPlayer(player))
        return;
    // Works on a copy, so the walk stays valid even if destroying a building changes the player's
    // own list.
    const std::vector<Building*> list = s.players[player];
    for (Building* b : list)
        b->Destroy();
}

// --- Lists ------------------------------------------------------------------------------

uint32_t BuildingManager::GetPlayerBuildingCount(int32_t player)
{
    return ValidPlayer(player) ? static_cast<uint32_t>(s.players[player].size()) : 0u;
}

Building* BuildingManager::GetPlayerBuilding(int32_t player, uint32_t i)
{
    if (!ValidPlayer(player) || i >= s.players[player].size())
        return nullptr;
    return s.players[player][i];
}

Building* BuildingManager::GetFirstOfPlayer(int32_t player, uint32_t* cursor)
{
    *cursor = 0;
    return GetPlayerBuilding(player, 0);
}

Building* BuildingManager::GetNextOfPlayer(int32_t player, uint32_t* cursor)
{
    // The cursor is a position in the player's list, stepped before the lookup; past the end the
    // result is null. Removing a building during a walk shifts the later ones down, so the list
    // should stay unchanged until the walk ends.
    return GetPlayerBuilding(player, ++*cursor);
}

void BuildingManager::AddToPlayerList(int32_t player, Building* b)
{
    if (ValidPlayer(player))
        s.players[player].push_back(b);
}

void BuildingManager::RemoveFromPlayerList(int32_t player, Building* b)
{
    if (ValidPlayer(player))
        EraseFrom(s.players[player], b);
}

Building* BuildingManager::GetBuilding(uint32_t index)
{
    if (s.pool == nullptr || index >= BUILDING_POOL_CAPACITY)
        return nullptr;
    Building* b = &s.pool[index];
    // Slots not in use give null, so an index kept from earlier can be tested here. The slot may
    // hold a different building by then, since indices are reused.
    return b->m_State == BUILDING_STATE_UNUSED || b->IsFree() ? nullptr : b;
}

uint32_t BuildingManager::GetBuildingCount()
{
    return static_cast<uint32_t>(s.active.size());
}

Building* BuildingManager::GetActive(uint32_t i)
{
    return i < s.active.size() ? s.active[i] : nullptr;
}

BuildingKindRecord* BuildingManager::GetKindRecord(int32_t player, int32_t kind)
{
    return ValidPlayer(player) && ValidKind(kind) ? &s.kinds[player][kind] : nullptr;
}

Building* BuildingManager::GetFirstOfKind(int32_t player, int32_t kind)
{
    const BuildingKindRecord* r = GetKindRecord(player, kind);
    return r != nullptr ? r->head : nullptr;
}

Building* BuildingManager::GetNthOfKind(int32_t player, int32_t kind, uint32_t n)
{
    Building* b = GetFirstOfKind(player, kind);
    // n counts down along the links: 0 is the head, and an n past the end gives null.
    while (b != nullptr && n-- > 0)
        b = b->m_pNextOfKind;
    return b;
}

Building* BuildingManager::SelectNextHut(int32_t player)
{
    const int32_t kind = ClanPeasantHutKind(PlayerClan(player));
    if (kind < 0)
        return nullptr;
    Building* first = GetFirstOfKind(player, kind);
    // The local player's own selection is the interface's, which the
    // lockstep catches up with a few turns later.
    const Building* selected = player == PlayerManager::GetLocalPlayer() ? Feedback().SelectedBuilding()
                                                                         : PlayerSelections::GetPlayerBuilding(player);
    // With huts A, B and C, selecting from A gives B and from C gives A again. If the selected
    // building is no hut in this list, or nothing is selected, the first hut is the answer.
    for (Building* b = first; b != nullptr; b = b->m_pNextOfKind)
        if (b == selected)
            return b->m_pNextOfKind != nullptr ? b->m_pNextOfKind : first;
    return first;
}

int32_t BuildingManager::HasKind(int32_t player, int32_t kind)
{
    // Kind lists are joined on completion, so a building still under construction does not make
    // this true.
    return GetKindCount(player, kind) > 0 ? 1 : 0;
}

uint32_t BuildingManager::GetKindCount(int32_t player, int32_t kind)
{
    const BuildingKindRecord* r = GetKindRecord(player, kind);
    return r != nullptr ? r->count : 0u;
}

uint32_t BuildingManager::CountKindUnderConstruction(int32_t player, int32_t kind)
{
    // Walks the player's whole list, because unfinished buildings have not yet joined a kind list.
    uint32_t n = 0;
    if (ValidPlayer(player))
        for (const Building* b : s.players[player])
            n += b->m_Kind == kind && b->IsUnderConstruction() ? 1u : 0u;
    return n;
}

int32_t BuildingManager::IsKindUnderConstruction(int32_t player, int32_t kind)
{
    return CountKindUnderConstruction(player, kind) > 0 ? 1 : 0;
}

uint32_t BuildingManager::CountPlayerOccupied(int32_t player)
{
    uint32_t n = 0;
    if (ValidPlayer(player))
        for (const Building* b : s.players[player])
            n += b->HasOccupant() ? 1u : 0u;
    return n;
}

// A subset of CountPlayerOccupied: an occupied building that has an upgrade is left out.
uint32_t BuildingManager::CountTraining(int32_t player)
{
    uint32_t n = 0;
    if (ValidPlayer(player))
        for (const Building* b : s.players[player])
            n += b->HasOccupant() && !b->HasUpgrade() ? 1u : 0u;
    return n;
}

// Appends at the tail, so the head is the building that has been in the list longest. The
// m_InKindList test makes a second call harmless and keeps the count right.
void BuildingManager::LinkToKindList(BuildingKindRecord* r, Building* b)
{
    if (r == nullptr || b->m_InKindList)
        return;
    b->m_pPrevOfKind = r->tail;
    b->m_pNextOfKind = nullptr;
    if (r->tail != nullptr)
        r->tail->m_pNextOfKind = b;
    else
        r->head = b;
    r->tail = b;
    ++r->count;
    b->m_InKindList = 1;
    // Set here when a peasant hut joins and not cleared by UnlinkFromKindList, so it outlasts the
    // hut that set it.
    if (b->IsPeasantHut(1))
        r->hutFlag = 1;
}

int32_t BuildingManager::UnlinkFromKindList(BuildingKindRecord* r, Building* b)
{
    // r must be the record the building was linked into. The links of the neighbours would come
    // out right with another one, but head, tail and count would be changed in the wrong record.
    if (r == nullptr || !b->m_InKindList)
        return 0;
    if (b->m_pPrevOfKind != nullptr)
        b->m_pPrevOfKind->m_pNextOfKind = b->m_pNextOfKind;
    else
        r->head = b->m_pNextOfKind;
    if (b->m_pNextOfKind != nullptr)
        b->m_pNextOfKind->m_pPrevOfKind = b->m_pPrevOfKind;
    else
        r->tail = b->m_pPrevOfKind;
    b->m_pNextOfKind = b->m_pPrevOfKind = nullptr;
    b->m_InKindList = 0;
    --r->count;
    return 1;
}

void BuildingManager::RelinkInKindList(BuildingKindRecord* r, Building* b)
{
    // Moves the building to the tail, which is the one EnsureProducingHut picks. A building that
    // was not linked stays out.
    if (UnlinkFromKindList(r, b))
        LinkToKindList(r, b);
}

namespace {
// The in-game message of a building completed.
constexpr int32_t kBuildingCompleteText = 33;
}  // namespace

void BuildingManager::OnBuildingCompleted(Building* b, int32_t withMessage)
{
    Feedback().PlayInterfaceSound(b->m_Owner, 11, 0);
    if (withMessage != 0 && b->m_Owner == PlayerManager::GetLocalPlayer())
        Feedback().TableMessage(GameFeedback::MESSAGES_IN_GAME, kBuildingCompleteText);
    // Done ahead of the clan test, so a building whose owner has no clan row is still linked and
    // counted.
    LinkToKindList(GetKindRecord(b->m_Owner, b->m_Kind), b);
    PlayerManager::CountBuildingBuilt(b->m_Owner);
    Player* p = PlayerManager::GetPlayer(b->m_Owner);
    const DatClansRow* clan = p != nullptr ? p->m_ClanRow : nullptr;
    if (clan == nullptr)
        return;
    // The amounts added here are the ones OnBuildingRemoved takes off again, so the two functions
    // have to change together.
    if (b->IsPeasantHut(1)) {
        p->AddRiceLimit(static_cast<uint32_t>(clan->hutRice));
        p->AddWaterLimit(static_cast<uint32_t>(clan->hutWater));
    } else if (b->IsExtraHousing(1)) {
        p->AddRiceLimit(static_cast<uint32_t>(clan->extraHousingRice));
        p->AddWaterLimit(static_cast<uint32_t>(clan->extraHousingWater));
    }
}

void BuildingManager::OnBuildingRemoved(Building* b)
{
    // An unfinished building was never linked and never raised a limit, so there is nothing to
    // undo.
    if (!b->IsComplete())
        return;
    UnlinkFromKindList(GetKindRecord(b->m_Owner, b->m_Kind), b);
    Player* p = PlayerManager::GetPlayer(b->m_Owner);
    const DatClansRow* clan = p != nullptr ? p->m_ClanRow : nullptr;
    if (clan == nullptr)
        return;
    // The limits never fall below what the clan and the remaining huts give.
    const auto lower = [&](uint32_t rice, uint32_t water) {
        // The amount comes off whole or not at all. With a minimum of 10 and a hut worth 5, a
        // limit of 15 drops to 10 while a limit of 12 stays 12. Comparing by addition keeps the
        // unsigned values from wrapping below zero.
        const uint32_t minRice = clan->c8, minWater = clan->c15;
        if (p->GetRiceLimit() >= minRice + rice)
            p->SubtractRiceLimit(rice);
        if (p->GetWaterLimit() >= minWater + water)
            p->SubtractWaterLimit(water);
    };
    if (b->IsPeasantHut())
        lower(static_cast<uint32_t>(clan->hutRice), static_cast<uint32_t>(clan->hutWater));
    else if (b->IsExtraHousing())
        lower(static_cast<uint32_t>(clan->extraHousingRice), static_cast<uint32_t>(clan->extraHousingWater));
}

// --- Peasant huts -----------------------------------------------------------------------

Building* BuildingManager::FirstProducingHut(int32_t player, int32_t kind)
{
    // A dead hut can still be linked, so being in the list is not enough to count as producing.
    for (Building* b = GetFirstOfKind(player, kind); b != nullptr; b = b->m_pNextOfKind)
        if (b->m_ProducesPeasants && !b->IsDead())
            return b;
    return nullptr;
}

uint32_t BuildingManager::CountProducingHuts(int32_t player, int32_t kind)
{
    uint32_t n = 0;
    for (Building* b = GetFirstOfKind(player, kind); b != nullptr; b = b->m_pNextOfKind)
        n += b->m_ProducesPeasants && !b->IsDead() ? 1u : 0u;
    return n;
}

uint32_t BuildingManager::CountHutFlag(int32_t player, int32_t kind)
{
    uint32_t n = 0;
    for (Building* b = GetFirstOfKind(player, kind); b != nullptr; b = b->m_pNextOfKind)
        n += b->m_HutFlag && !b->IsDead() ? 1u : 0u;
    return n;
}

void BuildingManager::EnsureProducingHut(int32_t player, int32_t kind)
{
    const BuildingKindRecord* r = GetKindRecord(player, kind);
    // Does nothing while a living hut already produces or when no hut of the kind is completed.
    // Otherwise the last hut in the list takes over.
    if (r == nullptr || r->tail == nullptr || FirstProducingHut(player, kind) != nullptr)
        return;
    r->tail->m_ProducesPeasants = 1;
    r->tail->m_HutFlag = 1;
}

// --- Kind switches and limits --------------------------------------------------------------

int32_t BuildingManager::IsKindDisabled(int32_t kind)
{
    // A kind out of range counts as not disabled here, whereas CanKindTrain answers 0 for it.
    return ValidKind(kind) ? s.kindDisabled[kind] : 0;
}

void BuildingManager::SetKindDisabled(int32_t kind)
{
    if (ValidKind(kind))
        s.kindDisabled[kind] = 1;
}

void BuildingManager::ClearKindDisabled(int32_t kind)
{
    if (ValidKind(kind))
        s.kindDisabled[kind] = 0;
}

void BuildingManager::ClearKindTables()
{
    // Clears the disabled switches alone; ResetKindSwitches also turns training back on.
    for (int32_t& d : s.kindDisabled)
        d = 0;
}

void BuildingManager::ResetKindSwitches()
{
    ClearKindTables();
    for (int32_t& t : s.kindCanTrain)
        t = 1;
}

void BuildingManager::SetKindCanTrain(int32_t kind, int32_t on)
{
    if (ValidKind(kind))
        s.kindCanTrain[kind] = on ? 1 : 0;
}

int32_t BuildingManager::CanKindTrain(int32_t kind)
{
    return ValidKind(kind) ? s.kindCanTrain[kind] : 0;
}

void BuildingManager::ResetAIBuildingLimits(int32_t player)
{
    if (!ValidPlayer(player))
        return;
    for (int32_t k = 0; k < BUILDING_KIND_COUNT; ++k) {
        const DatBuildingsRow* row = BuildingData::FindRow(k);
        // A kind without a data row gets 0, so no value from an earlier game stays behind.
        s.aiLimits[player][k] = row != nullptr ? row->aiBuildingLimit : 0;
    }
}

void BuildingManager::SetAIBuildingLimit(int32_t player, int32_t kind, int32_t n)
{
    if (ValidPlayer(player) && ValidKind(kind))
        s.aiLimits[player][kind] = n;
}

int32_t BuildingManager::GetAIBuildingLimit(int32_t player, int32_t kind)
{
    return ValidPlayer(player) && ValidKind(kind) ? s.aiLimits[player][kind] : 0;
}

int32_t BuildingManager::IsLimitedKind(int32_t kind)
{
    return Building::IsWatchtowerKind(kind);
}

int32_t BuildingManager::GetKindLimit(int32_t player, int32_t kind)
{
    int32_t first = 0, last = 0;
    // -1 stands for no limit and is kept apart from 0, which means that no granting building is
    // there yet.
    if (!IsLimitedKind(kind) || !ClanLimitRange(PlayerClan(player), &first, &last))
        return -1;
    int32_t limit = 0;
    for (int32_t k = first; k <= last; ++k) {
        const DatBuildingsRow* row = BuildingData::FindRow(k);
        // Adds up over kinds and not over buildings: if kind A grants 2 and kind B grants 3, two
        // buildings of A and none of B give 2. HasKind asks for a completed building, so one under
        // construction grants nothing.
        if (row != nullptr && row->grantedKind == kind && HasKind(player, k))
            limit += row->grantedCount;
    }
    return limit;
}

int32_t BuildingManager::IsBelowKindLimit(int32_t player, int32_t kind)
{
    const uint32_t built = GetKindCount(player, kind) + CountKindUnderConstruction(player, kind);
    // The cast turns the -1 of an unlimited kind into 4294967295, so any real count is below it.
    // Buildings under construction count too, or a player could start more than the limit allows.
    return built < static_cast<uint32_t>(GetKindLimit(player, kind)) ? 1 : 0;
}

int32_t BuildingManager::GetRemainingKindAllowance(int32_t player, int32_t kind)
{
    if (!IsBelowKindLimit(player, kind))
        return 0;
    const int32_t limit = GetKindLimit(player, kind);
    // Must be tested before the subtraction, which would turn the -1 into a meaningless number.
    // With a limit of 5, two built and one in progress, the result is 2.
    if (limit == -1)
        return -1;
    return limit - static_cast<int32_t>(GetKindCount(player, kind) + CountKindUnderConstruction(player, kind));
}

int32_t BuildingManager::IsKindBarred(int32_t player, int32_t kind)
{
    if (IsKindDisabled(kind))
        return 1;
    // A unique kind is barred as soon as the first one is under construction, not only when it
    // stands.
    if (Building::IsUniqueKind(kind) && (HasKind(player, kind) || IsKindUnderConstruction(player, kind)))
        return 1;
    return IsBelowKindLimit(player, kind) ? 0 : 1;
}

int32_t BuildingManager::ListGrantingKinds(int32_t player, int32_t kind, std::vector<int32_t>& list)
{
    list.clear();
    int32_t first = 0, last = 0;
    if (!IsLimitedKind(kind) || !ClanLimitRange(PlayerClan(player), &first, &last))
        return 0;
    for (int32_t k = first; k <= last; ++k) {
        const DatBuildingsRow* row = BuildingData::FindRow(k);
        // Keeps the kinds that would raise the limit but that the player does not have completed
        // yet.
        if (row == nullptr || row->grantedKind != kind || HasKind(player, k))
            continue;
        // Before the first entry of an equal or later menu order.
        auto at = list.begin();
        // Stops at an equal menu order, so the later kind goes in front. If kinds 41, 42 and 43
        // have orders 3, 1 and 3, the list becomes 42, 43, 41. Listed kinds passed the row test
        // above, so FindRow finds a row for each.
        while (at != list.end() && BuildingData::FindRow(*at)->menuOrder < row->menuOrder)
            ++at;
        list.insert(at, k);
    }
    return list.empty() ? 0 : 1;
}

int32_t BuildingManager::IsKindOfPlayersClan(int32_t player, int32_t kind)
{
    switch (PlayerClan(player)) {
    case 0:
        return Building::IsClan0Kind(kind);
    case 2:
        return Building::IsClan2Kind(kind);
    case 3:
        return Building::IsClan3Kind(kind);
    case 5:
        return Building::IsClan5Kind(kind);
    default:
        return 0;
    }
}

// --- Per-turn step ------------------------------------------------------------------------

void BuildingManager::Update(uint32_t now)
{
    // Cleared on each step and set again below by living buildings, so a player who lost the last
    // one ends the step without the mark.
    PlayerManager::ClearHasBuilding();
    // Goes by index, so the walk survives if a building's update adds another to the end of the
    // list. An addition of that kind is updated in the same step.
    for (size_t i = 0; i < s.active.size();) {
        Building* b = s.active[i];
        b->Update(now);
        if (!b->IsDead()) {
            PlayerManager::MarkHadBuilding(b->m_Owner);
            PlayerManager::MarkHasBuilding(b->m_Owner);
            TheComputerPlayers().TallyBuilding(b);
        }
        if (b->IsReadyForRelease()) {
            // Release comes before the player list is corrected, so the owner is read while the
            // building still holds it.
            const int32_t owner = b->m_Owner;
            FogOfWar::MarkBuildingSightDirty(owner);
            b->Release();
            if (ValidPlayer(owner))
                EraseFrom(s.players[owner], b);
            // The next building moves into position i, so i must not advance here or that building
            // would miss its update.
            s.active.erase(s.active.begin() + static_cast<std::ptrdiff_t>(i));
            ReturnToPool(b);
            continue;
        }
        ++i;
    }
    // Set after the loop, so code that calls GetStepTime during the updates still sees the time of
    // the previous step.
    s.stepTime = now;
}

uint32_t BuildingManager::GetStepTime()
{
    return s.stepTime;
}

// Samples one building, the head of the list, for each player and kind. The previous checksum is
// fed into the next, so the order of the two loops is part of the result and must match on all
// machines. When writing, records go out and 0 is returned.
uint32_t BuildingManager::LogSyncData(int32_t write)
{
    uint32_t checksum = 0;
    uint8_t record[BUILDING_SYNC_RECORD_SIZE];
    for (int32_t p = 0; p < kPlayers; ++p)
        for (int32_t k = 0; k < BUILDING_KIND_COUNT; ++k) {
            const Building* b = s.kinds[p][k].head;
            if (b == nullptr)
                continue;
            b->FillSyncRecord(record);
            if (write)
                WriteSyncRecord(1, record, BUILDING_SYNC_RECORD_SIZE);
            else
                checksum = ComputeSyncChecksum(record, BUILDING_SYNC_RECORD_SIZE, checksum);
        }
    return write ? 0 : checksum;
}

// --- World queries ------------------------------------------------------------------------

namespace {

struct PointQuery
{
    uint32_t first = BUILDING_POOL_CAPACITY;
};

int32_t TakeFirst(uint32_t id, void* user)
{
    PointQuery* q = static_cast<PointQuery*>(user);
    // Keeps the first id reported and ignores the rest, as the callback returns 1 either way.
    if (q->first == BUILDING_POOL_CAPACITY)
        q->first = id;
    return 1;
}

struct NearestQuery
{
    int32_t player;
    Z_Vector point;
    bool byExit;
    Building* best = nullptr;
    float bestD = 0.0f;
};

int32_t TakeNearest(uint32_t id, void* user)
{
    NearestQuery* q = static_cast<NearestQuery*>(user);
    Building* b = BuildingManager::GetBuilding(id);
    if (b == nullptr || b->m_Owner != q->player)
        return 1;
    Z_Vector at = b->m_Position;
    // Point 15 is the door. When exits are asked for, a building without one is passed over and
    // not measured from its centre.
    if (q->byExit && !b->GetHardpointPosition(15, at))
        return 1;
    const float dx = at.x - q->point.x, dy = at.y - q->point.y;
    const float d = dx * dx + dy * dy;
    // Compares squared distances, which rank the same without a square root. On a tie the building
    // reported earlier stays.
    if (q->best == nullptr || d < q->bestD) {
        q->best = b;
        q->bestD = d;
    }
    return 1;
}

Building* FindNearest(int32_t player, const Z_Vector& point, float radius, bool byExit)
{
    if (!gBuildingProximity.IsInitialised())
        return nullptr;
    NearestQuery q{player, point, byExit};
    const Terrain* t = gLevel.GetTerrain();
    // Keeps the rectangle on the map: with a world width of 256, x 250 and a radius of 10 give 240
    // to 255. Without terrain both limits are 0 and the rectangle shrinks to the origin.
    const float w = t ? static_cast<float>(t->GetWorldWidth()) - 1.0f : 0.0f;
    const float h = t ? static_cast<float>(t->GetWorldHeight()) - 1.0f : 0.0f;
    auto clamp = [](float v, float hi) { return v < 0.0f ? 0.0f : (v > hi ? hi : v); };
    const ProximityRect r{clamp(point.x - radius, w), clamp(point.y - radius, h), clamp(point.x + radius, w),
                          clamp(point.y + radius, h)};
    // The radius is half the side of a square and not a circle; distance only ranks what the query
    // reports and rejects nothing.
    gBuildingProximity.QueryRect(TakeNearest, &q, r);
    return q.best;
}

}  // namespace

Building* BuildingManager::FindAtPoint(float x, float y)
{
    if (!gBuildingProximity.IsInitialised())
        return nullptr;
    PointQuery q;
    const ProximityRect r{x, y, x, y};
    gBuildingProximity.QueryRect(TakeFirst, &q, r);
    // With no hit, first is still the pool capacity, for which GetBuilding returns null, so no
    // separate test is needed.
    Building* b = GetBuilding(q.first);
    return b != nullptr && !b->IsDead() ? b : nullptr;
}

Building* BuildingManager::FindNearestOfPlayer(int32_t player, const Z_Vector& point, float radius)
{
    return FindNearest(player, point, radius, false);
}

Building* BuildingManager::FindNearestExitOfPlayer(int32_t player, const Z_Vector& point, float radius)
{
    return FindNearest(player, point, radius, true);
}

Building* BuildingManager::FirstBurningBuilding(int32_t player)
{
    if (ValidPlayer(player))
        for (Building* b : s.players[player])
            if (b->m_FireLevel > 0.0f)
                return b;
    return nullptr;
}

Building* BuildingManager::NextBurningBuilding(int32_t player)
{
    if (!ValidPlayer(player) || s.players[player].empty())
        return nullptr;
    const std::vector<Building*>& list = s.players[player];
    const uint32_t n = static_cast<uint32_t>(list.size());
    // Starts one past the last building returned, so repeated calls go round the fires. With four
    // buildings and a cursor of 2 it tries 3 and then 0, 1 and 2. If nothing burns the cursor
    // stays where it was.
    uint32_t cursor = s.burningCursor + 1;
    bool wrapped = false;
    if (cursor >= n) {
        cursor = 0;
        wrapped = true;
    }
    for (uint32_t i = cursor; i < n; ++i)
        if (list[i]->m_FireLevel > 0.0f) {
            s.burningCursor = i;
            return list[i];
        }
    if (!wrapped)
        for (uint32_t i = 0; i < cursor && i < n; ++i)
            if (list[i]->m_FireLevel > 0.0f) {
                s.burningCursor = i;
                return list[i];
            }
    return nullptr;
}

namespace {

// Whether the point lies in the box.
bool OccluderBoxHolds(const Z_OrientedBox& box, const Z_Vector& p)
{
    // The conjugate of a unit quaternion is its inverse, so the point is turned into the box's own
    // axes, where three plain range tests suffice. Points on the surface count as inside.
    Z_Quaternion inverse(box.m_Rotation);
    inverse.Conjugate();
    Z_Vector local = p - box.m_Centre;
    inverse.Rotate(local);
    return std::fabs(local.x) <= box.m_HalfExtents.x && std::fabs(local.y) <= box.m_HalfExtents.y &&
           std::fabs(local.z) <= box.m_HalfExtents.z;
}

// Whether the segment start..end crosses the box (slab test).
bool OccluderSegmentCrosses(const Z_OrientedBox& box, const Z_Vector& start, const Z_Vector& end)
{
    Z_Quaternion inverse(box.m_Rotation);
    inverse.Conjugate();
    Z_Vector o = start - box.m_Centre, d = end - start;
    // Start and direction are both turned into the box's axes. The direction keeps its length, so
    // the parameters below are fractions of the segment.
    inverse.Rotate(o);
    inverse.Rotate(d);
    const float sv[3] = {o.x, o.y, o.z}, v[3] = {d.x, d.y, d.z};
    const float h[3] = {box.m_HalfExtents.x, box.m_HalfExtents.y, box.m_HalfExtents.z};
    // lo to hi is the stretch of the segment still inside all axes tested so far, with 0 at the
    // start and 1 at the end.
    float lo = 0.0f, hi = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // Almost parallel to this pair of faces, so dividing would blow up. The segment then
        // misses if it starts outside them, and otherwise this axis sets no bound.
        if (std::fabs(v[axis]) < 1e-9f) {
            if (sv[axis] < -h[axis] || sv[axis] > h[axis])
                return false;
            continue;
        }
        // With a half-extent of 1, a start at -3 and a direction of 4, the axis is entered at 0.5
        // and left at 1.0. A negative direction gives the two in reverse order, hence the swap.
        float t0 = (-h[axis] - sv[axis]) / v[axis], t1 = (h[axis] - sv[axis]) / v[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        lo = t0 > lo ? t0 : lo;
        hi = t1 < hi ? t1 : hi;
        // The last entry lies beyond the first exit, so there is no moment at which all axes hold
        // at once.
        if (lo > hi)
            return false;
    }
    return true;
}

}  // namespace

// Over the buildings' collision boxes, in the order of creation.
Building* BuildingManager::FindOccluder(const Z_Vector& start, const Z_Vector& end, int32_t flag)
{
    // Returns the first building found in the way, which need not be the one nearest to start.
    for (Building* b : s.active) {
        if (b->IsDead())
            continue;
        const int32_t boxes = b->GetCollisionBoxCount();
        for (int32_t i = 0; i < boxes; ++i) {
            Z_OrientedBox box;
            if (!b->GetCollisionBox(i, box))
                continue;
            // With the flag set, a box that contains the end point does not block, so a segment
            // aimed into a building is not stopped by the box it ends in.
            if (flag && OccluderBoxHolds(box, end))
                continue;
            if (OccluderSegmentCrosses(box, start, end))
                return b;
        }
    }
    return nullptr;
}

void BuildingManager::ClearInView()
{
    for (uint8_t& v : s.inView)
        v = 0;
}

void BuildingManager::MarkInView(const Building* b)
{
    // Marks go by pool index, so they describe the slot; ClearInView has to run before a new set
    // is marked.
    if (b != nullptr && b->GetPoolIndex() < BUILDING_POOL_CAPACITY)
        s.inView[b->GetPoolIndex()] = 1;
}

int32_t BuildingManager::IsInView(const Building* b)
{
    return b != nullptr && b->GetPoolIndex() < BUILDING_POOL_CAPACITY ? s.inView[b->GetPoolIndex()] : 0;
}

void BuildingManager::UpdateFrame(uint32_t now)
{
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_BUILDING);
    if (inView == nullptr)
        return;
    // The list was asked for by the building class, which is what makes the cast from GameObject
    // valid.
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next())
        static_cast<Building*>(n->Data())->FadeOccludingTrees(now);
}

// --- Console icons ---------------------------------------------------------------------

namespace {

UVAnimation* sBuildingKindIcons[84] = {};

}  // namespace

UVAnimation* BuildingManager::GetKindIcon(int32_t kind)
{
    const DatBuildingsRow* row = BuildingData::FindRow(kind);
    // The second test keeps the kind within the 84 entries of the icon table, whatever the number
    // of data rows.
    if (row == nullptr || kind >= 84)
        return nullptr;
    return UnitManager::LoadConsoleIcon(sBuildingKindIcons[kind], row->iconName);
}

void BuildingManager::ClearIconCache()
{
    // Drops the cached pointers without freeing what they point to, so the next GetKindIcon passes
    // an empty entry to the loader.
    for (UVAnimation*& p : sBuildingKindIcons)
        p = nullptr;
}

// --- Saved games ---------------------------------------------------------------------------

uint32_t BuildingManager::GetBurningCursor()
{
    return s.burningCursor;
}

void BuildingManager::SetBurningCursor(uint32_t cursor)
{
    s.burningCursor = cursor;
}

void BuildingManager::GetFreeList(std::vector<uint32_t>& out)
{
    // The order is saved along with the contents, because it decides which index the next new
    // building gets.
    out.assign(s.freeList.begin(), s.freeList.end());
}

int32_t BuildingManager::RestoreFreeList(const std::vector<uint32_t>& order)
{
    // A game loaded where no building was ever made has no pool yet: a
    // saved order is that of the pool the first building makes (a game
    // that never made one saves none).
    if (!order.empty() && !EnsurePool())
        return 0;
    // The saved order must hold exactly the indices that are free now, so existing buildings have
    // to be back in their slots first. With 2, 3 and 5 free, the order 5, 2, 3 is accepted and 5,
    // 2 refused. Sorted copies are compared, so a refusal leaves the current order alone.
    std::vector<uint32_t> a(order.begin(), order.end()), b(s.freeList.begin(), s.freeList.end());
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b)
        return 0;
    s.freeList.assign(order.begin(), order.end());
    return 1;
}

void BuildingManager::RestorePlayerList(int32_t player, const std::vector<Building*>& list)
{
    if (!ValidPlayer(player))
        return;
    // Replaces the whole list, as the order in which buildings were put back need not be the saved
    // one. Null entries are dropped.
    s.players[player].clear();
    for (Building* b : list)
        if (b != nullptr)
            s.players[player].push_back(b);
}

void BuildingManager::RestoreKindList(int32_t player, int32_t kind, const std::vector<Building*>& list,
                                      uint32_t hutFlag)
{
    BuildingKindRecord* r = GetKindRecord(player, kind);
    if (r == nullptr)
        return;
    // The old list is taken apart first, because LinkToKindList refuses a building that is still
    // marked as linked. The next pointer is read before the links are cleared.
    for (Building* b = r->head; b != nullptr;) {
        Building* next = b->m_pNextOfKind;
        b->m_pNextOfKind = b->m_pPrevOfKind = nullptr;
        b->m_InKindList = 0;
        b = next;
    }
    *r = BuildingKindRecord();
    for (Building* b : list)
        if (b != nullptr)
            LinkToKindList(r, b);
    // Set last, since linking a peasant hut above may have turned the flag on.
    r->hutFlag = hutFlag;
}

namespace {

// The options' object detail reaches the buildings.
const bool sBuildingDetailTarget =
    RegisterDetailTarget(DETAIL_OBJECTS, 1, [](int32_t value) { BuildingManager::SetObjectDetail(value); });

}  // namespace
