// The docking manager: the list of docked-unit records, the release of a
// full building and the delayed creature of a clan-0 summon.
//
// The capacity of a building is its row's docking capacity; a building whose
// row says so hands its docked units to its training queue when it is full,
// any other building summons a creature.
#include "UnitsAndBuildings/DockingManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Game/ComputerPlayers.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "UnitsAndBuildings/VisualBuilding.h"
#include "Data/DatLoader.h"
#include "Game/GameFeedback.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/SyncRecords.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "models/Model.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Random.h"

namespace {

// The creature a clan-0 release summons, and how long it takes. Other
// clans' docks summon the magic kind their row names in column 72 (-1:
// none).
constexpr int32_t kSummonedKind = ABILITY_DOCK_SUMMON;
constexpr uint32_t kSummonDelayMs = 1700;
constexpr uint32_t kSummonRecords = 8;
constexpr int32_t kDockSlots = 4;
// The debris of a clan-0 summon: points scattered around the place over two
// seconds, the first eight stones (effect 132), the rest dust (356); sound
// event 224 plays at the place.
constexpr uint32_t kDebrisPoints = 32;
constexpr uint32_t kDebrisStones = 8;
constexpr uint32_t kDebrisSpreadMs = 2000;
constexpr int32_t kDebrisStoneEffect = 132, kDebrisDustEffect = 356, kDebrisSummonSound = 224;

// A clan-0 dock that fills: its model shows the parts of group 1 instead of
// those of group 2 and hides its dock effects (effect group 2); sound event 2
// plays and effect 357 rises from each of its stone-particle bones.
constexpr uint32_t kFullPartGroup = 1, kIdlePartGroup = 2, kDockEffectGroup = 2;
constexpr int32_t kFullDockSound = 2, kFullDockEffect = 357;
constexpr int32_t kStoneParticleBones = 6;

struct PendingSummon
{
    int32_t active = 0;
    uint32_t start = 0;  // 0: nothing pending
    int32_t owner = -1;
    Z_Vector position;
    Z_Quaternion orientation;
};

// One debris point: drawing only (the turn writes it, the frame spawns its
// effect; nothing of the game reads it).
struct SummonDebris
{
    uint32_t due = 0;
    int32_t pending = 0;
    Z_Vector at;
};

std::vector<DockedRecord> sRecords;
PendingSummon sSummons[kSummonRecords];
SummonDebris sDebris[kSummonRecords][kDebrisPoints];
// The debris's own stream: its draws differ between machines without harm.
Z_Random sDebrisRand;
uint32_t sDockingStepTime = 0;

int32_t LowestFreeSlot(const Building* b)
{
    for (int32_t slot = 0; slot < kDockSlots; ++slot) {
        bool used = false;
        for (const DockedRecord& r : sRecords)
            used = used || (r.building == b->GetHandle() && r.slot == slot);
        if (!used)
            return slot;
    }
    return -1;
}

// The index in the list of the building's n-th record; -1 when none.
int32_t FindRecord(const Building* b, uint32_t n)
{
    for (size_t i = 0; i < sRecords.size(); ++i)
        if (b != nullptr && sRecords[i].building == b->GetHandle() && n-- == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// The full or the normal look of a dock's model: the idle parts are the
// entry's own (the entry's list shows them), the full ones are forced on.
void SetDockLook(Model* m, bool full)
{
    if (m == nullptr)
        return;
    m->SetPartGroupVisible(0, kIdlePartGroup, full ? 0 : 1);
    m->SetPartGroupVisible(1, kFullPartGroup, full ? 1 : 0);
    m->SetEffectGroupVisible(0, kDockEffectGroup, full ? 0 : 1);
}

void SetDockLooks(Building* b, bool full)
{
    SetDockLook(b->m_pModel, full);
    if (b->m_pVisual != nullptr)
        SetDockLook(b->m_pVisual->GetModel(), full);
}

void OnClan0DockFull(Building* b)
{
    SetDockLooks(b, true);
    const float place[3] = {b->m_Position.x, b->m_Position.y, b->m_Position.z};
    Feedback().PlaySoundEventAt(kFullDockSound, place, 0.0f, 1, -1.0f, 20.0f, 40.0f);
    for (int32_t k = 0; k < kStoneParticleBones; ++k) {
        char bone[40];
        snprintf(bone, sizeof bone, "Bone_Emmiter_StoneParticle%02d", k);
        Z_Vector at;
        if (!BuildingGeometry::GetNamedPoint(b, bone, at))
            continue;
        if (Effect* e = EffectManager::SpawnEffect(kFullDockEffect, nullptr))
            e->SetPosition(at);
    }
}

void AfterRemoval(Building* b)
{
    if (DockingManager::CountDocked(b) == 0)
        b->m_DockEffects = 0;
    if (b->GetClan() == 0 && !DockingManager::IsAtCapacity(b))
        SetDockLooks(b, false);
}

Z_Quaternion TurnedAway(const Z_Quaternion& q)
{
    // A half turn about the vertical.
    Z_Quaternion turned = q;
    turned.Multiply(Z_Quaternion(Z_Vector(0.0f, 0.0f, 1.0f), 3.14159265f));
    return turned;
}

// Debris points within the summon's radius (Abilities row 29 C11, less 3)
// of the place, jittered, kept on the map, at ground height.
void ScatterDebris(SummonDebris (&points)[kDebrisPoints], const Z_Vector& at, uint32_t now)
{
    const auto* row = static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, kSummonedKind));
    const float radius = row != nullptr && row->c11 > 3 ? static_cast<float>(row->c11 - 3) : 0.0f;
    const Terrain* t = gLevel.GetTerrain();
    const float w = t != nullptr ? static_cast<float>(t->GetWorldWidth()) : 0.0f;
    const float h = t != nullptr ? static_cast<float>(t->GetWorldHeight()) : 0.0f;
    for (SummonDebris& d : points) {
        const float distance = radius > 0.0f ? sDebrisRand.NextFloat(0.0f, radius) : 0.0f;
        const float angle = sDebrisRand.NextFloat(0.0f, 6.2831853f);
        Z_Vector p(at.x + distance * Z_CosF(angle) + sDebrisRand.NextFloat(-1.0f, 1.0f),
                   at.y + distance * Z_SinF(angle) + sDebrisRand.NextFloat(-1.0f, 1.0f), at.z);
        if (t != nullptr) {
            p.x = std::clamp(p.x, 0.01f, w - 0.01f);
            p.y = std::clamp(p.y, 0.01f, h - 0.01f);
            p.z = t->GetHeight(p.x, p.y);
        }
        d.at = p;
        d.due = now + static_cast<uint32_t>(sDebrisRand.NextRange(0, kDebrisSpreadMs));
        d.pending = 1;
    }
    const float place[3] = {at.x, at.y, at.z};
    Feedback().PlaySoundEventAt(kDebrisSummonSound, place, 0.0f, 1, -1.0f, 20.0f, 40.0f);
}

void StartSummon(int32_t owner, const Z_Vector& at, const Z_Quaternion& orientation, uint32_t now)
{
    for (uint32_t k = 0; k < kSummonRecords; ++k) {
        PendingSummon& s = sSummons[k];
        if (s.active)
            continue;
        s.active = 1;
        s.start = now != 0 ? now : 1;
        s.owner = owner;
        s.position = at;
        s.orientation = orientation;
        ScatterDebris(sDebris[k], at, now);
        return;
    }
}

void CreateCreature(int32_t kind, int32_t owner, const Z_Vector& at, const Z_Quaternion& orientation)
{
    if (kind < 0)
        return;
    Z_Matrix placement;
    placement.Set(orientation, at);
    MagicObjectManager::CreateMagicObject(kind, owner, placement, -1);
}

}  // namespace

void DockingManager::Init()
{
    sRecords.clear();
    for (PendingSummon& s : sSummons)
        s = PendingSummon();
    for (auto& points : sDebris)
        for (SummonDebris& d : points)
            d = SummonDebris();
    sDockingStepTime = 0;
}

void DockingManager::UpdateFrame(uint32_t drawTime)
{
    // A clan-0 dock's visual shows its full look while the local player
    // sees it full.
    for (const DockedRecord& r : sRecords) {
        Building* b = GetBuildingFromHandle(r.building, 0);
        if (b != nullptr && b->GetClan() == 0 && b->m_pVisual != nullptr)
            SetDockLook(b->m_pVisual->GetModel(), b->m_pVisual->IsVisibleToLocal() && IsAtCapacity(b));
    }
    for (auto& points : sDebris)
        for (uint32_t i = 0; i < kDebrisPoints; ++i) {
            SummonDebris& d = points[i];
            if (!d.pending || static_cast<int32_t>(drawTime - d.due) < 0)
                continue;
            d.pending = 0;
            if (Effect* e =
                    EffectManager::SpawnEffect(i < kDebrisStones ? kDebrisStoneEffect : kDebrisDustEffect, nullptr))
                e->SetPosition(d.at);
        }
}

uint32_t DockingManager::GetPendingDebrisCount()
{
    uint32_t n = 0;
    for (const auto& points : sDebris)
        for (const SummonDebris& d : points)
            n += d.pending ? 1u : 0u;
    return n;
}

uint32_t DockingManager::GetStepTime()
{
    return sDockingStepTime;
}

int32_t DockingManager::GetCapacity(const Building* b)
{
    if (b == nullptr || b->GetRow() == nullptr)
        return 0;
    return b->GetRow()->dockCapacity > 0 ? b->GetRow()->dockCapacity : 0;
}

int32_t DockingManager::GetSummonedKind(const Building* b)
{
    if (b == nullptr || b->GetRow() == nullptr)
        return -1;
    return b->GetClan() == 0 ? kSummonedKind : static_cast<int32_t>(b->GetRow()->c72);
}

int32_t DockingManager::IsAtCapacity(const Building* b)
{
    return (b != nullptr && static_cast<int32_t>(CountDocked(b)) >= GetCapacity(b)) ? 1 : 0;
}

int32_t DockingManager::IsFull(const Building* b)
{
    if (b == nullptr)
        return 0;
    if (b->GetKind() == 31 && SerpentManager::GetRaiser(b->GetOwner()) != nullptr)
        return 0;
    if (b->GetKind() == 3) {
        const auto* row = static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, kSummonedKind));
        const Player* owner = PlayerManager::GetPlayer(b->GetOwner());
        const uint32_t price = row != nullptr ? row->c28 : 0u;
        if (owner == nullptr || owner->GetYang() < price)
            return 0;
    }
    return GetCapacity(b) > 0 && IsAtCapacity(b) ? 1 : 0;
}

uint32_t DockingManager::CountDocked(const Building* b)
{
    uint32_t n = 0;
    if (b == nullptr)
        return 0;
    for (const DockedRecord& r : sRecords)
        n += r.building == b->GetHandle() ? 1u : 0u;
    return n;
}

uint32_t DockingManager::CountDockedOfPlayer(int32_t player)
{
    uint32_t n = 0;
    for (const DockedRecord& r : sRecords) {
        const Building* b = GetBuildingFromHandle(r.building, 0);
        n += (b != nullptr && b->GetOwner() == player) ? 1u : 0u;
    }
    return n;
}

DockedRecord DockingManager::GetDockedRecord(const Building* b, uint32_t n)
{
    const int32_t i = FindRecord(b, n);
    return i >= 0 ? sRecords[static_cast<size_t>(i)] : DockedRecord();
}

uint32_t DockingManager::GetRecordCount()
{
    return static_cast<uint32_t>(sRecords.size());
}

int32_t DockingManager::Dock(Building* b, Unit* u)
{
    if (b == nullptr || u == nullptr || u->IsDead() || b->IsDestroyed() || IsAtCapacity(b) || b->IsQueueRunning())
        return 0;
    DockedRecord r;
    r.building = b->GetHandle();
    r.kind = u->GetKindId();
    r.handle = u->GetHandle();
    r.health = u->GetHealth();
    r.stamina = u->GetStamina();
    r.maxHealth = u->GetMaxHealth();
    r.maxStamina = u->GetMaxStamina();
    r.warParty = u->m_WarParty;
    r.battleGear = u->m_pBattleGear != nullptr ? u->m_pBattleGear->m_GearId : -1;
    r.time = gGameClock.GetGameTime();
    r.shown = 1;
    r.slot = LowestFreeSlot(b);
    r.label = u->m_GroupLabel;
    r.label2 = u->m_GroupLabel2;
    sRecords.push_back(r);
    PlayerSelections::RemoveFromAllPlayerSelections(u);
    b->m_DockEffects = 1;
    if (b->GetClan() == 0 && IsAtCapacity(b))
        OnClan0DockFull(b);
    return 1;
}

Unit* DockingManager::UndockUnit(Building* b, uint32_t n)
{
    const int32_t i = FindRecord(b, n);
    if (i < 0)
        return nullptr;
    const DockedRecord r = sRecords[static_cast<size_t>(i)];
    sRecords.erase(sRecords.begin() + i);
    Unit* u = b->SpawnUnit(r.kind, b->GetOwner());
    if (u != nullptr) {
        u->SetHealth(r.health);
        u->SetStamina(r.stamina);
        u->m_WarParty = r.warParty;
        u->m_GroupLabel = r.label;
        u->m_GroupLabel2 = r.label2;
        if (r.battleGear != -1)
            u->EquipBattleGear(r.battleGear);
        // The computer player takes the unit back like one it had made.
        TheComputerPlayers().OnUnitProduced(b, u);
    }
    AfterRemoval(b);
    return u;
}

int32_t DockingManager::RemoveDocked(Building* b, uint32_t n)
{
    const int32_t i = FindRecord(b, n);
    if (i < 0)
        return 0;
    sRecords.erase(sRecords.begin() + i);
    AfterRemoval(b);
    return 1;
}

void DockingManager::UndockAll(Building* b)
{
    // Every record of the building, whether or not its unit could be made
    // again: none may outlive the building.
    while (FindRecord(b, 0) >= 0)
        UndockUnit(b, 0);
}

void DockingManager::RemoveAllDocked(Building* b)
{
    const int32_t capacity = GetCapacity(b);
    for (int32_t k = 0; k < capacity; ++k)
        if (!RemoveDocked(b, 0))
            break;
}

int32_t DockingManager::TryRelease(Building* b, const Z_Vector* point)
{
    if (b == nullptr || !IsFull(b))
        return 0;
    if (b->GetRow() != nullptr && b->GetRow()->dockQueues != 0)
        return b->StartQueue(gGameClock.GetGameTime());
    RemoveAllDocked(b);
    Z_Vector at;
    Z_Quaternion facing = TurnedAway(b->m_Orientation);
    if (point != nullptr) {
        at = *point;
        facing = TurnedAway(Z_Quaternion());
    } else if (!b->GetHardpointPosition(15, at)) {
        at = b->m_Position;
        Z_Vector spot;
        if (FindFreeSpot(b->m_Position, 1.0f, &spot, nullptr, 4.0f, nullptr, 0, 0))
            at = Z_Vector(spot.x, spot.y, at.z);
    }
    if (const Terrain* t = gLevel.GetTerrain())
        at.z = t->GetHeight(at.x, at.y);
    b->m_DockEffects = 0;
    if (b->GetClan() == 0)
        StartSummon(b->GetOwner(), at, facing, gGameClock.GetGameTime());
    else
        CreateCreature(GetSummonedKind(b), b->GetOwner(), at, facing);
    return 1;
}

void DockingManager::Update(uint32_t gameTime)
{
    sDockingStepTime = gameTime;
    for (size_t i = 0; i < sRecords.size();) {
        Building* b = GetBuildingFromHandle(sRecords[i].building, 0);
        if (b == nullptr) {
            // The building is gone (its slot may hold another): the record
            // goes with it.
            sRecords.erase(sRecords.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (b->GetKind() != 3 && TryRelease(b, nullptr)) {
            i = 0;
            continue;
        }
        ++i;
    }
    for (PendingSummon& s : sSummons) {
        if (!s.active || s.start == 0 || gameTime - s.start < kSummonDelayMs)
            continue;
        CreateCreature(kSummonedKind, s.owner, s.position, s.orientation);
        s.start = 0;
        s.active = 0;
    }
}

uint32_t DockingManager::GetPendingSummonCount()
{
    uint32_t n = 0;
    for (const PendingSummon& s : sSummons)
        n += (s.active && s.start != 0) ? 1u : 0u;
    return n;
}

uint32_t DockingManager::AddToChecksum(uint32_t checksum)
{
    for (const DockedRecord& r : sRecords) {
        const int32_t words[8] = {r.building != 0xFFFF ? static_cast<int32_t>(r.building) : -1,
                                  r.kind,
                                  static_cast<int32_t>(r.handle),
                                  r.health,
                                  r.stamina,
                                  r.battleGear,
                                  r.slot,
                                  static_cast<int32_t>(r.time)};
        checksum = ComputeSyncChecksum(words, sizeof words, checksum);
    }
    return checksum;
}

// --- Saved games ---------------------------------------------------------------------------

const DockedRecord& DockingManager::GetRecord(uint32_t n)
{
    return sRecords.at(n);
}

void DockingManager::ClearRecords()
{
    sRecords.clear();
}

void DockingManager::AppendRecord(const DockedRecord& record)
{
    sRecords.push_back(record);
    if (Building* b = GetBuildingFromHandle(record.building, 0)) {
        b->m_DockEffects = 1;
        // A saved full clan-0 dock shows its full look again (no dust, no sound).
        if (b->GetClan() == 0 && IsAtCapacity(b))
            SetDockLooks(b, true);
    }
}
