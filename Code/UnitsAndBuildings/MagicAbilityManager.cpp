/*
 * Hands out magic abilities, link records and effect registry entries from fixed arrays, with
 * lists telling free from used. All state sits in one AbilityPools object reached through Pools().
 * Take moves an ability from free to active and stamps a rising serial, the Create functions
 * initialise it, Update steps it, and ReleaseAbility returns it to the tail of free. ReleaseEffect
 * only marks an entry; Update later stops the effect and recycles the entry. When loading,
 * ClearForLoad comes first, while RestoreFreeOrder and RestoreCounters must follow the takes,
 * because Take changes both the free list and the serial.
 */
#include "UnitsAndBuildings/MagicAbilityManager.h"

#include <new>

#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "World/EffectManager.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

constexpr int32_t kOwners = 10;

// One registered effect: the effect manager clears the slot when the
// effect is gone.
struct RegistryEntry
{
    // The spawned effect holds the address of this field, so the registry array must not move
    // while effects run.
    Effect* effect = nullptr;
    uint32_t time = 0;
    // Set by ReleaseEffect; the entry stays reserved until the sweep in Update sees it.
    int32_t done = 0;
    int32_t used = 0;
};

struct AbilityPools
{
    MagicAbility* abilities = nullptr;
    MagicLink* links = nullptr;
    RegistryEntry* registry = nullptr;
    // Kept in ascending m_Serial, because Take appends with a growing serial; Update depends on
    // this order.
    Z_List<MagicAbility*> active;
    Z_List<MagicAbility*> free;
    Z_List<int32_t> freeLinks;
    Z_List<int32_t> freeEntries;
    Z_List<int32_t> usedEntries;
    Z_List<uint16_t> ownerUnits[kOwners];
    uint32_t usedLinks = 0;
    uint32_t serial = 0;
    uint32_t stepTime = 0;
    int32_t version = 101;
    int32_t initialised = 0;
};

AbilityPools& Pools()
{
    // Lives until the program ends: units released during static
    // destruction still return their abilities.
    static AbilityPools* pools = new AbilityPools;
    return *pools;
}

// Active must be empty before this runs, otherwise an ability in use would also be offered as
// free. Releases append to the tail, so the order drifts during play; this brings back 0 to 3999
// and sets each handle anew.
void RebuildFreeList(AbilityPools& p)
{
    while (!p.free.IsEmpty())
        p.free.RemoveHead();
    for (uint32_t i = 0; i < MAGIC_ABILITY_POOL_SIZE; ++i) {
        p.abilities[i].SetHandle(i, MAGIC_ABILITY_CLASS);
        p.free.AddTail(&p.abilities[i]);
    }
}

// Also serves an Init that failed halfway, since delete[] accepts null. Clearing the pointers lets
// a later Init start afresh.
void FreePools(AbilityPools& p)
{
    delete[] p.abilities;
    delete[] p.links;
    delete[] p.registry;
    p.abilities = nullptr;
    p.links = nullptr;
    p.registry = nullptr;
}

void RemoveFromList(Z_List<MagicAbility*>& list, MagicAbility* a)
{
    for (auto* n = list.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() == a) {
            list.RemoveNode(n);
            return;
        }
}

void StopEntry(RegistryEntry& e)
{
    if (e.effect != nullptr) {
        // The effect is detached before Kill so that it no longer refers to a slot which may soon
        // belong to another effect.
        e.effect->m_ppOwnerSlot = nullptr;
        e.effect->Kill();
        e.effect = nullptr;
    }
    e.used = 0;
    e.done = 0;
}

}  // namespace

int32_t MagicAbilityManager::Init()
{
    AbilityPools& p = Pools();
    if (p.initialised)
        return 1;
    p.abilities = new (std::nothrow) MagicAbility[MAGIC_ABILITY_POOL_SIZE];
    p.links = new (std::nothrow) MagicLink[MAGIC_LINK_POOL_SIZE];
    p.registry = new (std::nothrow) RegistryEntry[MAGIC_EFFECT_REGISTRY_SIZE];
    if (p.abilities == nullptr || p.links == nullptr || p.registry == nullptr) {
        FreePools(p);
        return 0;
    }
    p.active.Init(MAGIC_ABILITY_POOL_SIZE, 100);
    p.free.Init(MAGIC_ABILITY_POOL_SIZE, 100);
    p.freeLinks.Init(MAGIC_LINK_POOL_SIZE, 100);
    p.freeEntries.Init(MAGIC_EFFECT_REGISTRY_SIZE, 100);
    p.usedEntries.Init(100, 100);
    for (auto& list : p.ownerUnits)
        list.Init(6, 1);
    RebuildFreeList(p);
    for (uint32_t i = 0; i < MAGIC_LINK_POOL_SIZE; ++i)
        p.freeLinks.AddTail(static_cast<int32_t>(i));
    for (uint32_t i = 0; i < MAGIC_EFFECT_REGISTRY_SIZE; ++i)
        p.freeEntries.AddTail(static_cast<int32_t>(i));
    p.usedLinks = 0;
    // Set last, so a failed allocation leaves the manager off and the next Init or Take tries
    // again.
    p.initialised = 1;
    return 1;
}

void MagicAbilityManager::Shutdown()
{
    AbilityPools& p = Pools();
    if (!p.initialised)
        return;
    // Reset has to run while initialised is still 1 and the arrays exist: it and ReleaseAbility
    // return early otherwise, and StopEntry writes to the registry.
    Reset();
    p.initialised = 0;
    FreePools(p);
    p.active.RemoveAll();
    p.free.RemoveAll();
    p.freeLinks.RemoveAll();
    p.freeEntries.RemoveAll();
    p.usedEntries.RemoveAll();
    for (auto& list : p.ownerUnits)
        list.RemoveAll();
}

// Links are not refilled here; they return to freeLinks only through GiveLink. The serial also
// keeps counting across a reset.
void MagicAbilityManager::Reset()
{
    AbilityPools& p = Pools();
    if (!p.initialised)
        return;
    // The loop ends because ReleaseAbility takes the head out of active, which requires that a
    // listed ability does not yet report IsReleased.
    while (!p.active.IsEmpty())
        ReleaseAbility(p.active.GetHead()->Data());
    RebuildFreeList(p);
    while (!p.usedEntries.IsEmpty()) {
        const int32_t e = p.usedEntries.RemoveHead();
        StopEntry(p.registry[e]);
        p.freeEntries.AddTail(e);
    }
    for (auto& list : p.ownerUnits)
        while (!list.IsEmpty())
            list.RemoveHead();
}

void MagicAbilityManager::Update(uint32_t gameTime)
{
    AbilityPools& p = Pools();
    p.stepTime = gameTime;
    if (!p.initialised)
        return;
    // Abilities made during the walk join the end and step in this pass; the
    // list keeps creation order, so after an ability freed itself the walk
    // goes on at the first one taken later.
    auto* n = p.active.GetHead();
    while (n != nullptr) {
        MagicAbility* a = n->Data();
        // Saved before the step, because the ability may free itself and its list node is then
        // gone.
        const uint32_t serial = a->m_Serial;
        a->Update(gameTime);
        if (!a->IsReleased()) {
            n = n->Next();
            continue;
        }
        // With serials 5, 7 and 9 active and 7 freeing itself, the walk restarts at the head,
        // skips 5 and resumes at 9, so nothing steps twice.
        n = p.active.GetHead();
        while (n != nullptr && n->Data()->m_Serial <= serial)
            n = n->Next();
    }
    auto* e = p.usedEntries.GetHead();
    while (e != nullptr) {
        // Fetched first, since RemoveNode takes the current node away.
        auto* nextEntry = e->Next();
        RegistryEntry& r = p.registry[e->Data()];
        // Two ways to finish: ReleaseEffect set done, or the effect ended by itself and its slot
        // was cleared.
        if (r.done || r.effect == nullptr) {
            StopEntry(r);
            p.freeEntries.AddTail(e->Data());
            p.usedEntries.RemoveNode(e);
        }
        e = nextEntry;
    }
    for (auto& list : p.ownerUnits) {
        auto* u = list.GetHead();
        while (u != nullptr) {
            auto* next = u->Next();
            // A handle that no longer resolves to a unit is dropped just like a dead unit.
            Unit* unit = GetObjectByHandle(u->Data(), 0);
            if (unit == nullptr || unit->IsDead())
                list.RemoveNode(u);
            u = next;
        }
    }
}

uint32_t MagicAbilityManager::GetStepTime()
{
    return Pools().stepTime;
}

// A unit that died since the last Update is still counted until that sweep removes it. Players
// outside 0 to 9 give 0.
uint32_t MagicAbilityManager::GetPlayerUnitCount(int32_t player)
{
    if (player < 0 || player >= kOwners)
        return 0;
    return Pools().ownerUnits[player].GetCount();
}

void MagicAbilityManager::AddPlayerUnit(int32_t player, uint16_t unitHandle)
{
    if (player >= 0 && player < kOwners && Pools().initialised)
        Pools().ownerUnits[player].AddTail(unitHandle);
}

// Starts the pools on first use, unlike TakeLink and RegisterEffect, which fail while the pools
// are off. The serial advances only when an ability is actually handed out.
MagicAbility* MagicAbilityManager::Take(int32_t slot)
{
    AbilityPools& p = Pools();
    if (!p.initialised && !Init())
        return nullptr;
    MagicAbility* a = nullptr;
    if (slot < 0) {
        if (p.free.IsEmpty())
            return nullptr;
        a = p.free.RemoveHead();
    } else {
        // The low 14 bits hold the pool index, so a full handle works as well as a plain index:
        // 0x4005 gives 5. Values from 4000 up to 16383 are refused.
        const uint32_t index = static_cast<uint32_t>(slot) & 0x3FFFu;
        if (index >= MAGIC_ABILITY_POOL_SIZE)
            return nullptr;
        for (auto* n = p.free.GetHead(); n != nullptr && a == nullptr; n = n->Next())
            if (n->Data() == &p.abilities[index]) {
                a = n->Data();
                p.free.RemoveNode(n);
            }
        if (a == nullptr)
            return nullptr;
    }
    a->m_Serial = ++p.serial;
    p.active.AddTail(a);
    return a;
}

MagicAbility* MagicAbilityManager::CreateAbility(int32_t kind, int32_t owner, const Z_Vector& position, int32_t slot)
{
    MagicAbility* a = Take(slot);
    if (a == nullptr)
        return nullptr;
    a->Init(kind, owner, nullptr);
    // Written after Init, so the caller's position is the one that stands.
    a->m_Position = position;
    return a;
}

MagicAbility* MagicAbilityManager::CreateAtOriented(int32_t kind, int32_t owner, const Z_Vector& position,
                                                    const Z_Quaternion& orientation, int32_t slot)
{
    MagicAbility* a = CreateAbility(kind, owner, position, slot);
    if (a != nullptr)
        a->m_Orientation = orientation;
    return a;
}

MagicAbility* MagicAbilityManager::CreateOnUnit(int32_t kind, int32_t owner, Unit* caster, int32_t slot)
{
    MagicAbility* a = Take(slot);
    if (a != nullptr)
        a->Init(kind, owner, caster);
    return a;
}

// A null host is allowed: the ability is still returned, just as Init left it.
MagicAbility* MagicAbilityManager::CreateOnObject(int32_t kind, int32_t owner, MagicObject* host, int32_t slot)
{
    MagicAbility* a = Take(slot);
    if (a == nullptr)
        return nullptr;
    a->Init(kind, owner, nullptr);
    if (host != nullptr) {
        a->SetHost(host);
        a->m_Position = host->m_Position;
        a->m_Orientation = host->m_Orientation;
    }
    return a;
}

void MagicAbilityManager::ReleaseAbility(MagicAbility* ability)
{
    AbilityPools& p = Pools();
    // The IsReleased test keeps a second release from putting the same ability into the free list
    // twice, where two takers would share it.
    if (!p.initialised || ability == nullptr || ability->IsReleased())
        return;
    ability->Free();
    RemoveFromList(p.active, ability);
    p.free.AddTail(ability);
}

MagicAbility* MagicAbilityManager::GetAbility(uint32_t index)
{
    AbilityPools& p = Pools();
    return (p.initialised && index < MAGIC_ABILITY_POOL_SIZE) ? &p.abilities[index] : nullptr;
}

uint32_t MagicAbilityManager::GetUsedCount()
{
    return Pools().active.GetCount();
}

int32_t MagicAbilityManager::TakeLink()
{
    AbilityPools& p = Pools();
    if (!p.initialised || p.freeLinks.IsEmpty())
        return -1;
    const int32_t link = p.freeLinks.RemoveHead();
    // Resets target to 0xFFFF and effect to -1, so the taker never sees values from earlier use.
    p.links[link] = MagicLink();
    ++p.usedLinks;
    return link;
}

// Each taken link must be given back exactly once, because every in-range index is appended to
// freeLinks and lowers usedLinks.
void MagicAbilityManager::GiveLink(int32_t link)
{
    AbilityPools& p = Pools();
    if (!p.initialised || link < 0 || static_cast<uint32_t>(link) >= MAGIC_LINK_POOL_SIZE)
        return;
    p.links[link] = MagicLink();
    p.freeLinks.AddTail(link);
    --p.usedLinks;
}

MagicLink* MagicAbilityManager::GetLink(int32_t link)
{
    AbilityPools& p = Pools();
    return (p.initialised && link >= 0 && static_cast<uint32_t>(link) < MAGIC_LINK_POOL_SIZE) ? &p.links[link]
                                                                                              : nullptr;
}

uint32_t MagicAbilityManager::GetUsedLinkCount()
{
    return Pools().usedLinks;
}

int32_t MagicAbilityManager::RegisterEffect(int32_t kind, const Z_Vector& position)
{
    AbilityPools& p = Pools();
    if (!p.initialised || p.freeEntries.IsEmpty())
        return -1;
    // Only peeked at here: if the spawn fails, the entry is still at the head of the free list and
    // nothing needs undoing.
    const int32_t e = p.freeEntries.GetHead()->Data();
    RegistryEntry& r = p.registry[e];
    Effect* effect = EffectManager::SpawnEffect(kind, &r.effect);
    if (effect == nullptr)
        return -1;
    p.freeEntries.RemoveHead();
    effect->SetPosition(position);
    r.time = gGameClock.GetGameTime();
    r.done = 0;
    r.used = 1;
    p.usedEntries.AddTail(e);
    return e;
}

void MagicAbilityManager::ReleaseEffect(int32_t entry)
{
    AbilityPools& p = Pools();
    if (!p.initialised || entry < 0 || static_cast<uint32_t>(entry) >= MAGIC_EFFECT_REGISTRY_SIZE)
        return;
    if (p.registry[entry].used)
        p.registry[entry].done = 1;
}

// Gives null as soon as ReleaseEffect has marked the entry, even though the effect itself runs on
// until the next sweep.
Effect* MagicAbilityManager::GetEffect(int32_t entry)
{
    AbilityPools& p = Pools();
    if (!p.initialised || entry < 0 || static_cast<uint32_t>(entry) >= MAGIC_EFFECT_REGISTRY_SIZE)
        return nullptr;
    const RegistryEntry& r = p.registry[entry];
    return (r.used && !r.done) ? r.effect : nullptr;
}

// --- Saved games ------------------------------------------------------------------------

void MagicAbilityManager::ClearForLoad()
{
    AbilityPools& p = Pools();
    if (!p.initialised)
        return;
    // Unlike Reset, abilities leave the list first and get ForgetForLoad in place of Free.
    while (!p.active.IsEmpty())
        p.active.RemoveHead()->ForgetForLoad();
    RebuildFreeList(p);
    while (!p.usedEntries.IsEmpty()) {
        const int32_t e = p.usedEntries.RemoveHead();
        StopEntry(p.registry[e]);
        p.freeEntries.AddTail(e);
    }
    for (auto& list : p.ownerUnits)
        while (!list.IsEmpty())
            list.RemoveHead();
}

std::vector<int32_t> MagicAbilityManager::GetFreeOrder()
{
    AbilityPools& p = Pools();
    std::vector<int32_t> order;
    for (auto* n = p.free.GetHead(); n != nullptr; n = n->Next())
        order.push_back(n->Data()->GetHandle());
    return order;
}

// Everything is checked before anything changes, so a refused order leaves the free list intact.
int32_t MagicAbilityManager::RestoreFreeOrder(const std::vector<int32_t>& order)
{
    AbilityPools& p = Pools();
    if (!p.initialised || order.size() != p.free.GetCount())
        return 0;
    // Per pool index: 0 is not free, 1 is free and not yet named, 2 is already named. As the sizes
    // match, accepting only 1 proves that each free ability appears once; a repeated handle meets
    // a 2 and fails.
    std::vector<uint8_t> seen(MAGIC_ABILITY_POOL_SIZE, 0);
    for (auto* n = p.free.GetHead(); n != nullptr; n = n->Next())
        seen[n->Data() - p.abilities] = 1;
    for (int32_t h : order) {
        const int32_t i = h & 0x3FFF;
        if (h < 0 || h > 0xFFFF || i >= static_cast<int32_t>(MAGIC_ABILITY_POOL_SIZE) || seen[i] != 1)
            return 0;
        seen[i] = 2;
    }
    while (!p.free.IsEmpty())
        p.free.RemoveHead();
    for (int32_t h : order) {
        MagicAbility* a = &p.abilities[h & 0x3FFF];
        // The handle fills the upper 16 bits and the lower 16 are kept: handle 0x4005 over a word
        // ending in 1234 hex gives 0x40051234.
        a->m_ObjectWord = (static_cast<uint32_t>(h) << 16) | (a->m_ObjectWord & 0xFFFFu);
        p.free.AddTail(a);
    }
    return 1;
}

uint32_t MagicAbilityManager::GetSerial()
{
    return Pools().serial;
}

// The serial should be no lower than that of any active ability, or Update's ordering breaks.
// After restoring 12, the next Take stamps 13.
void MagicAbilityManager::RestoreCounters(uint32_t serial, uint32_t stepTime)
{
    Pools().serial = serial;
    Pools().stepTime = stepTime;
}

std::vector<uint16_t> MagicAbilityManager::GetPlayerUnits(int32_t player)
{
    std::vector<uint16_t> units;
    if (player >= 0 && player < kOwners)
        for (auto* n = Pools().ownerUnits[player].GetHead(); n != nullptr; n = n->Next())
            units.push_back(n->Data());
    return units;
}

// Replaces the list in the given order without checking the handles; the next Update drops those
// with no living unit.
void MagicAbilityManager::RestorePlayerUnits(int32_t player, const std::vector<uint16_t>& units)
{
    AbilityPools& p = Pools();
    if (!p.initialised || player < 0 || player >= kOwners)
        return;
    while (!p.ownerUnits[player].IsEmpty())
        p.ownerUnits[player].RemoveHead();
    for (uint16_t h : units)
        p.ownerUnits[player].AddTail(h);
}
