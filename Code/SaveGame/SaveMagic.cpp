// Saved-game sections 23 (battle gear), 24 (magic abilities) and 25 (magic
// objects).
#include "SaveGame/SaveMagic.h"

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "Data/DatLoader.h"
#include "SaveGame/SaveGameSections.h"
#include "SaveGame/SaveGameStream.h"
#include "SaveGame/SaveRestChecks.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Upper bound for one handle list of an ability; Count also demands 4 remaining bytes for each
// entry.
constexpr uint32_t kMaxListEntries = 5000;
// Owners are 0 to 9. An ability may also carry -1, while a magic object may not.
constexpr int32_t kOwners = 10;

// Resolves a handle to its unit if the slot is in use and still carries this very handle, so a
// handle left from an earlier user of the slot gives null. A dying unit is still returned; callers
// that must exclude it test IsDead themselves.
Unit* LiveUnit(uint16_t handle)
{
    if (handle == SAVE_NO_HANDLE || HandleToIndex(handle) >= UNIT_POOL_CAPACITY)
        return nullptr;
    Unit* u = UnitManager::GetUnit(HandleToIndex(handle));
    return u != nullptr && u->IsInUse() && u->GetHandle() == handle ? u : nullptr;
}

// Decides what section 24 holds: a taken slot, not released, whose caster is absent or not dead.
// Abilities that fail only the caster test are collected by HeldAbilities instead.
bool Saved(MagicAbility* a)
{
    return a != nullptr && a->GetKind() != -1 && !a->IsReleased() &&
           (a->GetCaster() == nullptr || !a->GetCaster()->IsDead());
}

// Works by pointer distance from slot 0, so the ability must lie in the manager's pool. Null gives
// -1.
int32_t AbilityIndex(const MagicAbility* a)
{
    return a != nullptr ? static_cast<int32_t>(a - MagicAbilityManager::GetAbility(0)) : -1;
}

// A pool index from a handle word: none (0 or -1 as the form says) gives -1.
int32_t IndexFromWord(SaveGameReader& in, int32_t word, bool minusOneForm, uint32_t pool, const char* what)
{
    // The two forms differ in what 0 means: with -1 for none, 0 is the handle of slot 0. In the
    // zero form -1 is no valid word and fails the range test below.
    if (word == (minusOneForm ? -1 : 0))
        return -1;
    if (word < 0 || word > 0xFFFF || (static_cast<uint32_t>(word) & 0x3FFFu) >= pool) {
        in.Fail(what);
        return -1;
    }
    // The bits above the index are dropped, so 0x8003 gives slot 3.
    return static_cast<int32_t>(static_cast<uint32_t>(word) & 0x3FFFu);
}

// A list of pool indices (handles with handles set: the index is the low 14
// bits), each slot once.
// The pool index of an entry's own handle word (every 16-bit value is a
// handle there, 0 included); -1 and the reader failed outside the pool.
int32_t EntryIndex(SaveGameReader& in, int32_t word, uint32_t pool, const char* what)
{
    // Unlike IndexFromWord there is no word for "none". A failed read delivers 0, which looks like
    // slot 0, so callers test Ok() before they trust the result.
    if (word < 0 || word > 0xFFFF || (static_cast<uint32_t>(word) & 0x3FFFu) >= pool) {
        in.Fail(what);
        return -1;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(word) & 0x3FFFu);
}

std::vector<int32_t> ReadIndexList(SaveGameReader& in, uint32_t pool, const char* what, bool handles = false)
{
    // The count may not exceed the pool, since a slot can appear once at most. After a failed
    // count the list is empty.
    std::vector<int32_t> list(in.Count(pool, 4));
    std::vector<uint8_t> seen(pool, 0);
    for (int32_t& i : list) {
        i = in.I32();
        // The list keeps the whole word; the slot is used for checking alone. With handles set, 5
        // and 0x4005 are both slot 5, so the second is refused.
        const int32_t slot = handles ? (i & 0x3FFF) : i;
        // The order of the tests matters: seen is indexed last, once the slot is known to lie
        // inside the pool.
        if (in.Ok() && (i < 0 || (handles && i > 0xFFFF) || static_cast<uint32_t>(slot) >= pool || seen[slot]++))
            in.Fail(what);
    }
    return list;
}

void WriteIndexList(SaveGameWriter& out, const std::vector<int32_t>& list)
{
    out.U32(static_cast<uint32_t>(list.size()));
    for (int32_t i : list)
        out.I32(i);
}

// Abilities whose magic object is restored with section 25 (pool indices of
// ability and object), kept from the abilities' apply to the objects'.
std::vector<std::pair<int32_t, int32_t>> sPendingHosts;

}  // namespace

// --- Section 23 ----------------------------------------------------------------------------

namespace {

// Takes an item only if unit and item point at each other, the stored handle is current and the
// unit is not dead. The result is in pool order. The section and its extension both call this, and
// item i of one belongs to slot i of the other, so the game state must not change between the two
// writes.
std::vector<BattleGearItem*> SavedGear()
{
    std::vector<BattleGearItem*> items;
    for (uint32_t i = 0; i < BATTLE_GEAR_POOL_SIZE; ++i) {
        BattleGearItem* item = BattleGearManager::GetItem(i);
        if (item == nullptr || item->m_GearId == -1)
            continue;
        Unit* owner = LiveUnit(static_cast<uint16_t>(item->m_UnitHandle));
        if (owner != nullptr && owner == item->m_pUnit && !owner->IsDead() && owner->m_pBattleGear == item)
            items.push_back(item);
    }
    return items;
}

}  // namespace

// Kind and owner appear twice in each record, first in a short head and then in the item's own
// fields. The reader expects this layout field by field.
void WriteBattleGearSection(SaveGameWriter& out)
{
    out.I32(SAVE_BATTLE_GEAR_LIST_VERSION);
    out.Marker();
    const std::vector<BattleGearItem*> items = SavedGear();
    out.U32(static_cast<uint32_t>(items.size()));
    for (BattleGearItem* item : items) {
        out.I32(SAVE_BATTLE_GEAR_ITEM_VERSION);
        out.Marker();
        out.I32(item->m_GearId);
        out.HandleOrZero(item->m_pUnit);
        out.Marker();
        out.I32(item->m_GearId);
        out.I32(static_cast<int32_t>(item->m_UnitHandle));
        out.I32(item->m_Active);
        // A released ability is written as 0, so the loaded item does not point at a slot that is
        // no longer taken.
        out.HandleOrZero(item->m_pAbility != nullptr && !item->m_pAbility->IsReleased() ? item->m_pAbility : nullptr);
    }
}

bool ReadBattleGearSection(SaveGameReader& in, BattleGearSection& out)
{
    in.Version({SAVE_BATTLE_GEAR_LIST_VERSION}, "BattleGearList load failed: bad version number");
    in.Marker();
    // The smallest record in the order of its fields: version 4, marker 5, kind 4, owner 4, marker
    // 5 and four words 16, together 38 bytes.
    const uint32_t n = in.Count(BATTLE_GEAR_POOL_SIZE, 4 + 5 + 4 + 4 + 5 + 16);
    // Charged before the resize, so an oversized request fails the reader before the memory is
    // taken.
    if (!in.Charge(uint64_t(n) * sizeof(SavedGearItem)))
        return false;
    out.items.resize(n);
    std::vector<uint8_t> owners(UNIT_POOL_CAPACITY, 0);
    for (SavedGearItem& g : out.items) {
        in.Version({100, SAVE_BATTLE_GEAR_ITEM_VERSION}, "MagicAbilitySlot load failed: bad version number");
        in.Marker();
        g.kind = in.I32();
        g.owner = in.HandleOrZero(UNIT_POOL_CAPACITY);
        in.Marker();
        // The Ok() test keeps the first error: after a failed read the zeros could differ from the
        // kind and would say nothing about the file.
        if (in.I32() != g.kind && in.Ok())
            return in.Fail("a battle-gear record names two kinds");
        // Kept as stored, without a check. The apply replaces it with the owner's handle when the
        // owner is found.
        g.ownerWord = in.I32();
        g.active = SaveChecks::Range(in, 0, 1, "a battle-gear record has a bad in-use word");
        g.ability = IndexFromWord(in, in.I32(), false, MAGIC_ABILITY_POOL_SIZE, "a battle-gear record names no ability");
        if (!in.Ok())
            return false;
        // The apply looks the row up again and stores the pointer untested, so an unknown kind has
        // to be stopped here.
        if (gDatLoader.FindRow(DAT_BattleGear, g.kind) == nullptr)
            return in.Fail("a battle-gear record has an unknown kind");
        // A unit has one m_pBattleGear pointer, so its slot may be named once. Items without an
        // owner are not counted.
        if (g.owner != SAVE_NO_HANDLE && owners[HandleToIndex(g.owner)]++)
            return in.Fail("a unit carries two pieces of battle gear");
    }
    return in.Ok();
}

// Slots are plain pool indices in the order of the section's items, followed by the pool's free
// order.
void WriteBattleGearExtension(SaveGameWriter& out)
{
    std::vector<int32_t> slots;
    for (BattleGearItem* item : SavedGear())
        slots.push_back(BattleGearManager::GetIndex(item));
    WriteIndexList(out, slots);
    WriteIndexList(out, BattleGearManager::GetFreeOrder());
}

bool ReadBattleGearExtension(SaveGameReader& in, BattleGearSection& out)
{
    out.slots = ReadIndexList(in, BATTLE_GEAR_POOL_SIZE, "battle gear: bad slot");
    out.freeOrder = ReadIndexList(in, BATTLE_GEAR_POOL_SIZE, "battle gear: bad free list");
    // The apply uses slots[i] for items[i], so the two lists must be equally long. This also means
    // the section has to be read before its extension.
    if (in.Ok() && out.slots.size() != out.items.size())
        return in.Fail("battle gear: the slots do not match the items");
    // exact tells the apply that the extension was read whole. Without it the items are taken with
    // -1 in place of a slot and the free order is left alone.
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

// Has to run before the applies of sections 24 and 25: it empties the gear, ability and object
// managers and the pending hosts, and the other two only add to them. The units must already be in
// place, because owners are looked up by handle.
void ApplyBattleGearSection(const BattleGearSection& in)
{
    // The units' apply gave every unit its gear and abilities anew: all of
    // it goes, silently, before the saved state comes back.
    uint32_t cursor = 0;
    // The units let go of their pointers before the managers are cleared, so none is left pointing
    // at a cleared slot.
    while (Unit* u = UnitManager::NextUnit(&cursor)) {
        u->m_pBattleGear = nullptr;
        u->m_Abilities.RemoveAll();
        u->m_AffectingAbilities.RemoveAll();
    }
    BattleGearManager::ClearForLoad();
    MagicObjectManager::ClearForLoad();
    MagicAbilityManager::ClearForLoad();
    sPendingHosts.clear();
    for (size_t i = 0; i < in.items.size(); ++i) {
        const SavedGearItem& g = in.items[i];
        BattleGearItem* item = BattleGearManager::Take(in.exact ? in.slots[i] : -1);
        if (item == nullptr)
            continue;
        item->m_GearId = g.kind;
        item->m_pRow = static_cast<const DatBattleGearRow*>(gDatLoader.FindRow(DAT_BattleGear, g.kind));
        item->m_Active = g.active;
        item->m_UnitHandle = static_cast<uint32_t>(g.ownerWord);
        // The ability comes back in its place with the next section; in a
        // process that never used one the pool starts here, so that the
        // place exists (the pool starts no earlier: a game without
        // abilities saves no free order of it).
        item->m_pAbility = g.ability >= 0 && MagicAbilityManager::Init()
                               ? MagicAbilityManager::GetAbility(static_cast<uint32_t>(g.ability))
                               : nullptr;
        item->m_Version = SAVE_BATTLE_GEAR_ITEM_VERSION;
        // Links both directions, which is also what SavedGear asks for when the game is saved
        // again. If the owner is not found, the item keeps the raw owner word.
        if (Unit* owner = LiveUnit(g.owner)) {
            item->m_pUnit = owner;
            item->m_UnitHandle = owner->GetHandle();
            owner->m_pBattleGear = item;
        }
    }
    // The saved order describes the pool with the items already taken, so it is put back after the
    // last Take.
    if (in.exact && !in.freeOrder.empty())
        BattleGearManager::RestoreFreeOrder(in.freeOrder);
}

// --- Section 24 ----------------------------------------------------------------------------

namespace {

std::vector<MagicAbility*> SavedAbilities()
{
    // The manager's walk order is the order of taking (serial).
    std::vector<MagicAbility*> all;
    for (uint32_t i = 0; i < MAGIC_ABILITY_POOL_SIZE; ++i)
        if (MagicAbility* a = MagicAbilityManager::GetAbility(i); Saved(a))
            all.push_back(a);
    // Equal serials keep their pool order. The extension writes its extra words in this same order
    // without naming the abilities, so section and extension must sort alike.
    std::stable_sort(all.begin(), all.end(),
                     [](const MagicAbility* a, const MagicAbility* b) { return a->m_Serial < b->m_Serial; });
    return all;
}

void WriteHandleList(SaveGameWriter& out, const Z_List<uint16_t>& list)
{
    // Handles are unsigned 16-bit values widened to 32 bits, so none of them can be mistaken for
    // -1.
    out.U32(list.GetCount());
    for (auto* n = list.GetHead(); n != nullptr; n = n->Next())
        out.I32(n->Data());
}

std::vector<uint16_t> ReadHandleList(SaveGameReader& in, bool minusOne)
{
    std::vector<uint16_t> list(in.Count(kMaxListEntries, 4));
    for (uint16_t& h : list) {
        const int32_t w = in.I32();
        // In the form that allows it, -1 marks an entry whose object was gone at saving. It keeps
        // its place here as SAVE_NO_HANDLE and is dropped by the apply. Without minusOne the same
        // word fails the reader.
        if (minusOne && w == -1) {
            h = SAVE_NO_HANDLE;
            continue;
        }
        // Checks the width of the word and not its pool, because one function reads lists that
        // name different kinds of object.
        if (in.Ok() && (w < 0 || w > 0xFFFF))
            in.Fail("a magic ability's list holds a word that is not a handle");
        h = static_cast<uint16_t>(w);
    }
    return list;
}

// One ability's record (the section's form; the extension's held
// abilities take it without the markers).
void WriteAbilityRecord(SaveGameWriter& out, MagicAbility* a, bool markers)
{
    out.I32(a->GetHandle());
    out.I32(SAVE_MAGIC_ABILITY_VERSION);
    // The section has two markers here and more below. The extension's records have none, so
    // writer and reader must be given the same flag or the marker counter runs out of step.
    if (markers) {
        out.Marker();
        out.Marker();
    }
    WriteBaseObjectRecord(out, *a);
    out.I32(a->m_Kind);
    out.I32(a->m_Spare);
    out.I32(a->m_Active);
    // A dead caster becomes -1. For an ability held back because of its dying caster, the
    // extension therefore adds the caster's slot after the record.
    out.HandleOrMinusOne(a->m_pCaster != nullptr && !a->m_pCaster->IsDead() ? a->m_pCaster : nullptr);
    out.I32(a->m_CasterDeathHandled);
    out.HandleOrMinusOne(a->m_pHost != nullptr && !a->m_pHost->IsReleased() ? a->m_pHost : nullptr);
    // This order fixes the meaning of SavedAbility::words: 0 owner, 1 charges, 2 start time, 3
    // cleared, 4 released, 5 maintained. Reader and apply index them by position.
    for (int32_t v : {a->m_Owner, a->m_Charges, static_cast<int32_t>(a->m_StartTime), a->m_Cleared,
                      a->m_Released, a->m_Maintained})
        out.I32(v);
    if (markers)
        out.Marker();
    // The same order as lists[0] to lists[3] in the apply; changing one side alone would mix up
    // the target kinds.
    for (const Z_List<uint16_t>* list : {&a->m_Targets, &a->m_WorldTargets, &a->m_StaticTargets, &a->m_NewTargets})
        WriteHandleList(out, *list);
    if (markers)
        out.Marker();
    out.U32(a->m_MagicObjects.GetCount());
    // An object that no longer exists is written as -1 rather than left out, because the count in
    // front of the list already includes it.
    for (auto* n = a->m_MagicObjects.GetHead(); n != nullptr; n = n->Next())
        out.I32(MagicObjectManager::FindByHandle(n->Data()) != nullptr ? n->Data() : -1);
    out.U32(a->m_SpawnedUnits.GetCount());
    // Dying units are written as -1 too, as LiveUnit alone would let them through.
    for (auto* n = a->m_SpawnedUnits.GetHead(); n != nullptr; n = n->Next())
        out.I32(LiveUnit(n->Data()) != nullptr && !LiveUnit(n->Data())->IsDead() ? n->Data() : -1);
    if (markers)
        out.Marker();
}

// One ability's record as WriteAbilityRecord wrote it; seen marks the pool
// slots named so far (a slot named twice fails).
bool ReadAbilityRecord(SaveGameReader& in, SavedAbility& a, std::vector<uint8_t>& seen, bool markers)
{
    const int32_t handle = in.I32();
    const int32_t index = EntryIndex(in, handle, MAGIC_ABILITY_POOL_SIZE, "a magic ability's handle is out of the pool");
    // The caller owns seen, so the check spans all records read with the same vector. The
    // extension uses that to keep held abilities off the slots of the section's abilities.
    if (in.Ok() && (index < 0 || seen[index]++))
        return in.Fail("a magic ability's slot is named twice");
    a.handle = static_cast<uint16_t>(handle);
    const int32_t version = in.Version({100, 101, SAVE_MAGIC_ABILITY_VERSION}, "MagicAbility load failed: bad version number");
    // The current version writes -1 for "none"; versions 100 and 101 use 0. The flag governs the
    // caster, the host and the lists of objects and units, while the four target lists have no
    // word for "none".
    const bool minusOne = version == SAVE_MAGIC_ABILITY_VERSION;
    if (markers) {
        in.Marker();
        in.Marker();
    }
    ReadBaseObjectRecord(in, a.base);
    a.kind = in.I32();
    a.spare = in.I32();
    a.active = SaveChecks::Range(in, 0, 1, "a magic ability has a bad active flag");
    const int32_t caster = in.I32();
    a.caster = caster == (minusOne ? -1 : 0) ? SAVE_NO_HANDLE : static_cast<uint16_t>(caster);
    // The original word is tested as well as the shortened handle, because the cast loses the
    // upper half: 0x10005 would otherwise pass as handle 5.
    if (in.Ok() && a.caster != SAVE_NO_HANDLE && (caster < 0 || caster > 0xFFFF || HandleToIndex(a.caster) >= UNIT_POOL_CAPACITY))
        return in.Fail("a magic ability's caster is out of the pool");
    // Version 100 has no such word, so the field keeps its initial value.
    if (version != 100)
        a.casterWord = in.I32();
    a.host = IndexFromWord(in, in.I32(), minusOne, MAGIC_OBJECT_POOL_SIZE, "a magic ability's object is out of the pool");
    for (int32_t& w : a.words)
        w = in.I32();
    if (markers)
        in.Marker();
    for (std::vector<uint16_t>& list : a.lists)
        list = ReadHandleList(in, false);
    if (markers)
        in.Marker();
    a.objects = ReadHandleList(in, minusOne);
    a.units = ReadHandleList(in, minusOne);
    if (markers)
        in.Marker();
    if (!in.Ok())
        return false;
    // The row pointer is stored by the apply without a test, so a kind without a row is refused
    // here.
    if (gDatLoader.FindRow(DAT_Abilities, a.kind) == nullptr)
        return in.Fail("a magic ability has an unknown kind");
    // Word 0 is the owner: -1 to 9 are accepted. The other five words are taken as stored.
    if (a.words[0] < -1 || a.words[0] >= kOwners)
        return in.Fail("a magic ability has a bad owner");
    return in.Ok();
}

// The abilities the section leaves out because their casters are dying, in
// pool order.
std::vector<MagicAbility*> HeldAbilities()
{
    std::vector<MagicAbility*> held;
    // Kind and release are tested first, so what Saved still rejects is an ability with a dead
    // caster. No ability can be in both this list and SavedAbilities.
    for (uint32_t i = 0; i < MAGIC_ABILITY_POOL_SIZE; ++i)
        if (MagicAbility* a = MagicAbilityManager::GetAbility(i);
            a != nullptr && a->GetKind() != -1 && !a->IsReleased() && !Saved(a))
            held.push_back(a);
    return held;
}

// The words of an ability that only the extension carries.
void WriteAbilityExact(SaveGameWriter& out, MagicAbility* a)
{
    // Seven words, 28 bytes: the flight word, three floats, the serial, the fire count and the
    // last target. ReadAbilityExact takes them in the same order.
    out.I32(a->m_ProjectileInFlight);
    out.Vec3(a->m_TargetPoint);
    out.U32(a->m_Serial);
    out.U32(a->GetFireCount());
    out.U32(a->GetLastFireTarget());
}

bool ReadAbilityExact(SaveGameReader& in, SavedAbility& a)
{
    a.projectileInFlight = in.I32();
    in.Vec3(a.targetPoint);
    a.serial = in.U32();
    a.fireCount = in.U32();
    const uint32_t last = in.U32();
    // Tested before the cast, which would silently cut a wider word down to a handle.
    if (in.Ok() && last > 0xFFFF)
        return in.Fail("a magic ability's last target is not a handle");
    a.lastFireTarget = static_cast<uint16_t>(last);
    return in.Ok();
}

}  // namespace

void WriteMagicAbilitiesSection(SaveGameWriter& out)
{
    out.I32(SAVE_MAGIC_MANAGER_VERSION);
    out.Marker();
    const std::vector<MagicAbility*> abilities = SavedAbilities();
    out.U32(static_cast<uint32_t>(abilities.size()));
    for (MagicAbility* a : abilities)
        WriteAbilityRecord(out, a, true);
}

bool ReadMagicAbilitiesSection(SaveGameReader& in, MagicAbilitiesSection& out)
{
    in.Version({100, SAVE_MAGIC_MANAGER_VERSION}, "MagicAbilityManager load failed: bad version number");
    in.Marker();
    // Follows the record field by field. With empty lists a record of the current version needs
    // 173 bytes, of which 68 stand for the base object record.
    const uint32_t n = in.Count(MAGIC_ABILITY_POOL_SIZE, 4 + 4 + 10 + 68 + 12 + 12 + 24 + 5 + 16 + 5 + 8 + 5);
    if (!in.Charge(uint64_t(n) * sizeof(SavedAbility)))
        return false;
    out.abilities.resize(n);
    // One vector for the whole section, so that two records cannot claim the same slot.
    std::vector<uint8_t> seen(MAGIC_ABILITY_POOL_SIZE, 0);
    for (SavedAbility& a : out.abilities)
        if (!ReadAbilityRecord(in, a, seen, true))
            return false;
    return in.Ok();
}

// Carries what the section has no room for: counters, exact words, free order, the units of each
// player, the ability lists of the units and the abilities of dying casters. It must be written
// from the same game state as the section, because the exact words are matched by position.
void WriteMagicAbilitiesExtension(SaveGameWriter& out)
{
    out.U32(MagicAbilityManager::GetSerial());
    out.U32(MagicAbilityManager::GetStepTime());
    // No count is written; the reader takes as many entries as the section held.
    for (MagicAbility* a : SavedAbilities())
        WriteAbilityExact(out, a);
    WriteIndexList(out, MagicAbilityManager::GetFreeOrder());
    for (int32_t p = 0; p < kOwners; ++p) {
        const std::vector<uint16_t> units = MagicAbilityManager::GetPlayerUnits(p);
        out.U32(static_cast<uint32_t>(units.size()));
        for (uint16_t h : units)
            out.U32(h);
    }
    std::vector<Unit*> holders;
    uint32_t cursor = 0;
    // Units with two empty lists are left out.
    while (Unit* u = UnitManager::NextUnit(&cursor))
        if (!u->m_Abilities.IsEmpty() || !u->m_AffectingAbilities.IsEmpty())
            holders.push_back(u);
    out.U32(static_cast<uint32_t>(holders.size()));
    for (Unit* u : holders) {
        out.U32(u->GetHandle());
        for (const Z_List<MagicAbility*>* list : {&u->m_Abilities, &u->m_AffectingAbilities}) {
            out.U32(list->GetCount());
            // Stored as plain pool indices, unlike the handles in the ability records. The order
            // of the list is kept.
            for (auto* n = list->GetHead(); n != nullptr; n = n->Next())
                out.I32(AbilityIndex(n->Data()));
        }
    }
    // The abilities of dying casters: their places stay taken and the lists
    // above may name them.
    const std::vector<MagicAbility*> held = HeldAbilities();
    out.U32(static_cast<uint32_t>(held.size()));
    for (MagicAbility* a : held) {
        WriteAbilityRecord(out, a, false);
        const Unit* caster = a->m_pCaster;
        // The caster's slot plus one, so that 0 can mean no caster: slot 7 is written as 8. The
        // record before it has -1 for a dead caster and cannot say which unit it was.
        out.U32(caster != nullptr ? static_cast<uint32_t>(caster - UnitManager::GetUnit(0)) + 1 : 0);
        WriteAbilityExact(out, a);
    }
}

// Needs the section to be read into out first, as the loop over out.abilities decides how many
// exact entries are taken. exact is set at the end, when every part has been read without failure.
bool ReadMagicAbilitiesExtension(SaveGameReader& in, MagicAbilitiesSection& out)
{
    out.serial = in.U32();
    out.stepTime = in.U32();
    for (SavedAbility& a : out.abilities)
        if (!ReadAbilityExact(in, a))
            return false;
    // The entries are handles here, so the list keeps the whole words and checks the slot in their
    // low 14 bits.
    out.freeOrder = ReadIndexList(in, MAGIC_ABILITY_POOL_SIZE, "magic abilities: bad free list", true);
    // Abilities of dead casters are in neither list (they are not saved).
    if (in.Ok() && out.freeOrder.size() + out.abilities.size() > MAGIC_ABILITY_POOL_SIZE)
        return in.Fail("magic abilities: the free list does not fit the pool");
    for (std::vector<uint16_t>& units : out.playerUnits) {
        units.resize(in.Count(UNIT_POOL_CAPACITY, 4));
        for (uint16_t& h : units) {
            const uint32_t w = in.U32();
            if (in.Ok() && w > 0xFFFF)
                return in.Fail("magic abilities: a player's unit is not a handle");
            h = static_cast<uint16_t>(w);
        }
    }
    // The smallest entry has 12 bytes: the unit's handle and two empty lists with a count each.
    out.unitLists.resize(in.Count(UNIT_POOL_CAPACITY, 12));
    for (SavedUnitAbilities& u : out.unitLists) {
        const uint32_t h = in.U32();
        if (in.Ok() && (h > 0xFFFF || HandleToIndex(static_cast<uint16_t>(h)) >= UNIT_POOL_CAPACITY))
            return in.Fail("magic abilities: a unit's lists name no unit");
        u.unit = static_cast<uint16_t>(h);
        for (std::vector<int32_t>* list : {&u.own, &u.affecting}) {
            list->resize(in.Count(MAGIC_ABILITY_POOL_SIZE, 4));
            // The range is tested during the read because the apply uses these numbers directly as
            // indices into its table of restored slots.
            for (int32_t& i : *list)
                if ((i = in.I32()) < 0 || i >= static_cast<int32_t>(MAGIC_ABILITY_POOL_SIZE))
                    return in.Fail("magic abilities: a unit's list names no ability");
        }
    }
    // An extension of version 1 ends before this part; held then stays empty and the apply does
    // not sort.
    if (SaveExtensionVersionRead() >= 2) {
        std::vector<uint8_t> seen(MAGIC_ABILITY_POOL_SIZE, 0);
        // The slots of the section's abilities are marked first, so a held ability naming one of
        // them is refused.
        for (const SavedAbility& a : out.abilities)
            seen[HandleToIndex(a.handle)] = 1;
        const uint32_t n = in.Count(MAGIC_ABILITY_POOL_SIZE, 4 + 4 + 10 + 68 + 12 + 12 + 24 + 16 + 8 + 4 + 28);
        if (!in.Charge(uint64_t(n) * sizeof(SavedAbility)))
            return false;
        out.held.resize(n);
        out.heldCasters.resize(n);
        for (uint32_t k = 0; k < n; ++k) {
            if (!ReadAbilityRecord(in, out.held[k], seen, false))
                return false;
            out.heldCasters[k] = in.U32();
            // The value is a slot plus one, so UNIT_POOL_CAPACITY itself is valid and names the
            // last unit.
            if (in.Ok() && out.heldCasters[k] > UNIT_POOL_CAPACITY)
                return in.Fail("magic abilities: a dying caster is out of the pool");
            if (!ReadAbilityExact(in, out.held[k]))
                return false;
        }
        // A slot is free, saved or held, never two of these at once, so the three counts together
        // cannot exceed the pool.
        if (in.Ok() && out.freeOrder.size() + out.abilities.size() + n > MAGIC_ABILITY_POOL_SIZE)
            return in.Fail("magic abilities: the free list does not fit the pool");
    }
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

// Runs after ApplyBattleGearSection, which empties the pool, and before ApplyMagicObjectsSection,
// which sets the hosts noted here. The units must already be restored, since casters and targets
// are found by handle.
void ApplyMagicAbilitiesSection(const MagicAbilitiesSection& in)
{
    std::vector<MagicAbility*> restored;
    // The abilities of dying casters join the others in the order of their
    // taking, which is the order the manager walks them in.
    struct Entry
    {
        const SavedAbility* saved;
        uint32_t heldCaster;  // the dying caster's pool slot + 1; 0 none
        bool held;
    };
    std::vector<Entry> entries;
    for (const SavedAbility& s : in.abilities)
        entries.push_back({&s, 0, false});
    for (size_t k = 0; k < in.held.size(); ++k)
        entries.push_back({&in.held[k], in.heldCasters[k], true});
    // Without held abilities the order of the file is kept. Held ones come with serials from the
    // extension, so sorting by serial can place them among the others.
    if (!in.held.empty())
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.saved->serial < b.saved->serial; });
    for (const Entry& e : entries) {
        const SavedAbility& s = *e.saved;
        const int32_t index = HandleToIndex(s.handle);
        MagicAbility* a = MagicAbilityManager::Take(index);
        if (a == nullptr)
            continue;
        a->Activate();
        // The saved handle replaces the upper half of the object word and the lower half stays as
        // it is. References elsewhere in the save use this handle, so it has to come back
        // unchanged.
        a->m_ObjectWord = (static_cast<uint32_t>(s.handle) << 16) | (a->m_ObjectWord & 0xFFFFu);
        ApplyBaseObjectRecord(*a, s.base);
        a->m_Kind = s.kind;
        a->m_pRow = static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, s.kind));
        a->m_Spare = s.spare;
        a->m_Active = s.active;
        // A held ability finds its caster by pool slot, with the stored value reduced by one. The
        // others look theirs up by handle and get null if that unit did not come back.
        a->m_pCaster = e.held ? (e.heldCaster != 0 ? UnitManager::GetUnit(e.heldCaster - 1) : nullptr) : LiveUnit(s.caster);
        a->m_CasterDeathHandled = s.casterWord;
        a->m_pHost = nullptr;
        // The magic objects are not loaded yet. The pair of slots waits in sPendingHosts until the
        // next section has been applied.
        if (s.host >= 0)
            sPendingHosts.emplace_back(index, s.host);
        a->m_Owner = s.words[0];
        a->m_Charges = s.words[1];
        a->m_StartTime = static_cast<uint32_t>(s.words[2]);
        a->m_Cleared = s.words[3];
        a->m_Released = s.words[4];
        a->m_Maintained = s.words[5];
        Z_List<uint16_t>* lists[4] = {&a->m_Targets, &a->m_WorldTargets, &a->m_StaticTargets, &a->m_NewTargets};
        for (int32_t k = 0; k < 4; ++k)
            for (uint16_t h : s.lists[k])
                lists[k]->AddTail(h);
        // The entries for objects that were gone at saving are dropped here, so the list may
        // become shorter than the saved one.
        for (uint16_t h : s.objects)
            if (h != SAVE_NO_HANDLE)
                a->m_MagicObjects.AddTail(h);
        for (uint16_t h : s.units)
            if (h != SAVE_NO_HANDLE)
                a->m_SpawnedUnits.AddTail(h);
        // These values come from the extension alone; without it the fields stay as taking and
        // activating the slot left them.
        if (in.exact) {
            a->m_ProjectileInFlight = s.projectileInFlight;
            a->m_TargetPoint = s.targetPoint;
            a->m_Serial = s.serial;
            a->RestoreFireRecord(s.fireCount, s.lastFireTarget);
        }
        restored.push_back(a);
    }
    if (in.exact) {
        // Set after the loop, so that nothing done while taking the abilities can change the saved
        // counters.
        MagicAbilityManager::RestoreCounters(in.serial, in.stepTime);
        if (!in.freeOrder.empty()) {
            // The saved order first; the slots of abilities that were not
            // saved follow in pool order.
            std::vector<int32_t> order = in.freeOrder;
            std::vector<uint8_t> listed(MAGIC_ABILITY_POOL_SIZE, 0);
            for (int32_t h : order)
                listed[h & 0x3FFF] = 1;
            // Adds the slots that are free now but missing in the saved order. With a saved order
            // of 3, 5 and slots 2, 3 and 5 free, the result is 3, 5, 2.
            for (int32_t h : MagicAbilityManager::GetFreeOrder())
                if (!listed[h & 0x3FFF])
                    order.push_back(h);
            MagicAbilityManager::RestoreFreeOrder(order);
        }
        for (int32_t p = 0; p < kOwners; ++p)
            MagicAbilityManager::RestorePlayerUnits(p, in.playerUnits[p]);
        // A unit's lists may still name the abilities of a caster that was
        // dying when the game was saved; those are not in the file and their
        // places are free here, so the lists keep only abilities that came
        // back (a free place must not be reachable from a unit).
        std::vector<uint8_t> back(MAGIC_ABILITY_POOL_SIZE, 0);
        for (const MagicAbility* a : restored)
            back[static_cast<size_t>(AbilityIndex(a))] = 1;
        // Units that did not come back are skipped. The saved order of both lists is kept, which
        // the rebuild in the other branch cannot promise.
        for (const SavedUnitAbilities& s : in.unitLists)
            if (Unit* u = LiveUnit(s.unit)) {
                for (int32_t i : s.own)
                    if (back[static_cast<size_t>(i)])
                        u->m_Abilities.AddTail(MagicAbilityManager::GetAbility(static_cast<uint32_t>(i)));
                for (int32_t i : s.affecting)
                    if (back[static_cast<size_t>(i)])
                        u->m_AffectingAbilities.AddTail(MagicAbilityManager::GetAbility(static_cast<uint32_t>(i)));
            }
    } else {
        // Without the extension the units' lists are derived from the abilities: the caster gets
        // the ability as its own and each unit in the target list gets it as affecting.
        for (MagicAbility* a : restored) {
            if (a->m_pCaster != nullptr)
                a->m_pCaster->m_Abilities.AddTail(a);
            for (auto* n = a->m_Targets.GetHead(); n != nullptr; n = n->Next())
                if (Unit* t = LiveUnit(n->Data()))
                    t->m_AffectingAbilities.AddTail(a);
        }
    }
    // Comes after the fields and the units' lists are complete. The hosts are still null at this
    // point and follow with section 25.
    for (MagicAbility* a : restored)
        a->RebuildVisuals();
}

// --- Section 25 ----------------------------------------------------------------------------

namespace {

// Collects the objects in pool order. Released ones are not filtered out here, since the record
// carries m_Released itself.
std::vector<MagicObject*> SavedObjects()
{
    std::vector<MagicObject*> objects;
    for (uint32_t i = 0; i < MAGIC_OBJECT_POOL_SIZE; ++i)
        if (MagicObject* m = MagicObjectManager::GetObject(i))
            objects.push_back(m);
    return objects;
}

}  // namespace

void WriteMagicObjectsSection(SaveGameWriter& out)
{
    out.I32(SAVE_MAGIC_OBJECT_LIST_VERSION);
    out.Marker();
    const std::vector<MagicObject*> objects = SavedObjects();
    out.U32(static_cast<uint32_t>(objects.size()));
    for (MagicObject* m : objects) {
        out.I32(m->GetHandle());
        out.I32(SAVE_MAGIC_OBJECT_VERSION);
        out.Marker();
        out.Marker();
        WriteBaseObjectRecord(out, *m);
        out.I32(m->m_Kind);
        out.I32(m->m_Kind);
        // The fade goes out as the bits of the float, so the five values form one run of integers
        // that the reader keeps as words[0] to words[4].
        for (int32_t v : {m->m_Released, m->m_Owner, static_cast<int32_t>(m->m_RealCreated),
                          static_cast<int32_t>(m->m_GameCreated), std::bit_cast<int32_t>(m->m_Fade)})
            out.I32(v);
        for (int32_t v : {m->m_Spare, m->m_Alive, m->m_HitPoints})
            out.I32(v);
        // Both abilities use the form with 0 for none, which IndexFromWord turns into -1 on
        // reading.
        out.HandleOrZero(m->m_pFirst);
        out.HandleOrZero(m->m_pSecond);
    }
}

bool ReadMagicObjectsSection(SaveGameReader& in, MagicObjectsSection& out)
{
    in.Version({SAVE_MAGIC_OBJECT_LIST_VERSION}, "MagicObjectList load failed: bad version number");
    in.Marker();
    // Handle 4, version 4, two markers 10, base record 68, the kind twice 8, five words 20, three
    // words 12 and two abilities 8 make 134 bytes.
    const uint32_t n = in.Count(MAGIC_OBJECT_POOL_SIZE, 4 + 4 + 10 + 68 + 8 + 20 + 12 + 8);
    if (!in.Charge(uint64_t(n) * sizeof(SavedMagicObject)))
        return false;
    out.objects.resize(n);
    std::vector<uint8_t> seen(MAGIC_OBJECT_POOL_SIZE, 0);
    for (SavedMagicObject& m : out.objects) {
        const int32_t handle = in.I32();
        const int32_t index = EntryIndex(in, handle, MAGIC_OBJECT_POOL_SIZE, "a magic object's handle is out of the pool");
        if (in.Ok() && (index < 0 || seen[index]++))
            return in.Fail("a magic object's slot is named twice");
        m.handle = static_cast<uint16_t>(handle);
        in.Version({SAVE_MAGIC_OBJECT_VERSION}, "MagicObject load failed: bad version number");
        in.Marker();
        in.Marker();
        ReadBaseObjectRecord(in, m.base);
        // The kind is stored twice. The first copy is read to move past it, and the second one
        // counts.
        in.I32();
        m.kind = in.I32();
        for (int32_t& w : m.words)
            w = in.I32();
        for (int32_t& w : m.tail)
            w = in.I32();
        for (int32_t& a : m.abilities)
            a = IndexFromWord(in, in.I32(), false, MAGIC_ABILITY_POOL_SIZE, "a magic object's ability is out of the pool");
        if (!in.Ok())
            return false;
        if (gDatLoader.FindRow(DAT_MagicObjects, m.kind) == nullptr)
            return in.Fail("a magic object has an unknown kind");
        // The owner is handed to TakeForLoad, so it must be a player slot; -1 is refused here
        // although an ability may have it.
        if (m.words[1] < 0 || m.words[1] >= kOwners)
            return in.Fail("a magic object has a bad owner");
        // The fade was read as an integer and so missed the test that F32 makes; it is made up for
        // here.
        if (!std::isfinite(std::bit_cast<float>(m.words[4])))
            return in.Fail("a magic object has a bad fade");
    }
    return in.Ok();
}

void WriteMagicObjectsExtension(SaveGameWriter& out)
{
    WriteIndexList(out, MagicObjectManager::GetFreeOrder());
    out.U32(MagicObjectManager::GetStepTime());
}

bool ReadMagicObjectsExtension(SaveGameReader& in, MagicObjectsSection& out)
{
    out.freeOrder = ReadIndexList(in, MAGIC_OBJECT_POOL_SIZE, "magic objects: bad free list", true);
    // Read here but written after the free order; both sides must keep that sequence, as nothing
    // in the stream names the fields.
    out.stepTime = in.U32();
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

// The last of the three applies. It needs the abilities in their slots, both for m_pFirst and
// m_pSecond and for the hosts waiting in sPendingHosts.
void ApplyMagicObjectsSection(const MagicObjectsSection& in)
{
    for (const SavedMagicObject& s : in.objects) {
        // Takes the very slot of the saved handle, because abilities refer to their objects by
        // handle and by slot.
        MagicObject* m = MagicObjectManager::TakeForLoad(HandleToIndex(s.handle), s.words[1]);
        if (m == nullptr)
            continue;
        m->m_ObjectWord = (static_cast<uint32_t>(s.handle) << 16) | (m->m_ObjectWord & 0x7FFFu);
        ApplyBaseObjectRecord(*m, s.base);
        m->m_Kind = s.kind;
        m->m_Released = s.words[0];
        m->m_Owner = s.words[1];
        m->m_RealCreated = static_cast<uint32_t>(s.words[2]);
        m->m_GameCreated = static_cast<uint32_t>(s.words[3]);
        m->m_Fade = std::bit_cast<float>(s.words[4]);
        m->m_Spare = s.tail[0];
        m->m_Alive = s.tail[1];
        m->m_HitPoints = s.tail[2];
        m->m_pFirst = s.abilities[0] >= 0 ? MagicAbilityManager::GetAbility(static_cast<uint32_t>(s.abilities[0])) : nullptr;
        m->m_pSecond = s.abilities[1] >= 0 ? MagicAbilityManager::GetAbility(static_cast<uint32_t>(s.abilities[1])) : nullptr;
        // Called when the fields above have been set, so that it works from the saved values.
        m->RestoreFromSave();
    }
    // Closes the link left open in section 24. If the object's slot holds nothing, the ability
    // keeps its null host.
    for (const auto& [ability, object] : sPendingHosts)
        if (MagicObject* m = MagicObjectManager::GetObject(static_cast<uint32_t>(object)))
            MagicAbilityManager::GetAbility(static_cast<uint32_t>(ability))->SetHost(m);
    // Emptied so that a later load does not meet slot pairs from this one.
    sPendingHosts.clear();
    if (in.exact) {
        // Restored after the last object has been taken. An empty list is skipped and leaves the
        // manager's own order in force.
        if (!in.freeOrder.empty())
            MagicObjectManager::RestoreFreeOrder(in.freeOrder);
        MagicObjectManager::RestoreStepTime(in.stepTime);
    }
}
