/*
 * Carries out in-game commands that arrive as little-endian byte records, turning them into unit
 * orders or changes to buildings, players and selections. Execute checks the id, length and
 * sender, wraps the record in a Command and calls the function kBodies holds for that id. The
 * function reads its fields through Command, which marks the record bad on a wrong handle, range,
 * float or owner, and then often walks the sender's selection with ForEachCandidate. Which units
 * such a command reaches thus depends on the selection commands run before it. File-level
 * variables hold the running command's result and the count and last text of bad records.
 */
#include "GameFlow/CommandExecutors.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "Data/DatLoader.h"
#include "Game/GameFeedback.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/OrderHelpers.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "NetGame/NetCommandBuffer.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "World/FogOfWar.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/WorldObject.h"
#include "z_standard/Z_ByteOrder.h"

using namespace OrderHelpers;

namespace {

// Grows by one per bad record, however many of its fields are wrong, until
// CommandExecutors_ResetBadRecords.
uint32_t sBadRecords = 0;
std::string sLastBadRecord;

// Exclusive upper bounds for a handle's index: 1999 is the last valid unit index.
constexpr uint32_t kUnitPool = 2000, kBuildingPool = 500, kObjectPool = 4000;
// The low 14 bits of a handle are its index, so 0x4005 has index 5. The upper bits still matter:
// WorldObjectAt compares the whole handle.
constexpr uint32_t kHandleIndexMask = 0x3FFF;
constexpr int32_t kPlaceBuildingKind = ORDER_PLACE_BUILDING;

// What one executor sees: the sender, the record and whether it was found
// bad on the way.
struct Command
{
    int32_t sender;
    uint32_t id;
    const uint8_t* record;
    // Stays set once raised. A body tests it after its last read and before it changes anything.
    bool bad = false;

    // Offsets count bytes from the start of the record, whose first two bytes are the id, so
    // fields begin at 2. There is no bounds check here: Execute has already compared the size with
    // NetCommandSize.
    uint16_t U16(uint32_t at) const { return Z_ReadLE16(record + at); }
    uint32_t U32(uint32_t at) const { return Z_ReadLE32(record + at); }
    // A NaN or infinity marks the record bad but is still returned, so the caller must test bad
    // before it uses the value. The bits go through memcpy because reading an integer through a
    // float pointer is undefined in C++.
    float F32(uint32_t at)
    {
        const uint32_t bits = U32(at);
        float f;
        memcpy(&f, &bits, 4);
        if (!std::isfinite(f))
            Bad("a position that is not a finite number");
        return f;
    }
    // The three key tests read bits of one 16-bit word. A set key gives the mask bit itself, not
    // 1, so compare the result with zero.
    int32_t Queue(uint32_t at) const { return U16(at) & NETKEY_SHIFT_MASK; }
    int32_t Ctrl(uint32_t at) const { return U16(at) & NETKEY_CTRL_MASK; }
    int32_t Alt(uint32_t at) const { return U16(at) & NETKEY_ALT_MASK; }

    // Marks the record bad (once) and logs why.
    void Bad(const char* why)
    {
        // The first reason wins: a second failure in the same record changes neither the count nor
        // the text.
        if (bad)
            return;
        bad = true;
        ++sBadRecords;
        char text[160];
        snprintf(text, sizeof text, "command %u from player %d: %s; ignored", id, sender, why);
        sLastBadRecord = text;
        fprintf(stderr, "%s\n", text);
    }

    // Handles: 0xFFFF names nothing; any other index past the pool makes the
    // record bad. A gone object resolves to null.
    bool InPool(uint16_t handle, uint32_t pool)
    {
        // False has two meanings here: "no object" leaves the record good, while an index past the
        // pool makes it bad. Callers that must tell them apart look at the handle or at bad.
        if (handle == NO_OBJECT_HANDLE)
            return false;
        if ((handle & kHandleIndexMask) >= pool) {
            Bad("a handle outside its pool");
            return false;
        }
        return true;
    }
    // Null covers no handle, a bad handle and a unit that is gone. A gone unit does not make the
    // record bad, since it may have died after the command was given.
    Unit* UnitAt(uint32_t at)
    {
        const uint16_t h = U16(at);
        Unit* u = InPool(h, kUnitPool) ? GetObjectByHandle(h, 0) : nullptr;
        return u != nullptr && u->IsInUse() ? u : nullptr;
    }
    Building* BuildingAt(uint32_t at)
    {
        const uint16_t h = U16(at);
        return InPool(h, kBuildingPool) ? GetBuildingFromHandle(h, 0) : nullptr;
    }
    WorldObject* WorldObjectAt(uint32_t at)
    {
        const uint16_t h = U16(at);
        if (!InPool(h, kObjectPool))
            return nullptr;
        // The lookup goes by index alone and may find a newer object in a reused slot, so the
        // object's full handle must match too.
        WorldObject* o = ObjectManager::GetObject(h & kHandleIndexMask);
        return o != nullptr && o->GetHandle() == h && o->m_Kind >= 0 ? o : nullptr;
    }
    StaticObject* StaticObjectAt(uint32_t at)
    {
        const uint16_t h = U16(at);
        return InPool(h, kObjectPool) ? GetStaticObjectByHandle(h, 0) : nullptr;
    }
    // A building the command acts on as the sender's own.
    Building* OwnBuildingAt(uint32_t at)
    {
        Building* b = BuildingAt(at);
        // A building that is gone gives null and leaves the record good; one with another owner
        // makes it bad. Callers therefore need just the null test to be sure of ownership.
        if (b != nullptr && b->GetOwner() != sender) {
            Bad("a building of another player");
            return nullptr;
        }
        return b;
    }
    Unit* OwnUnitAt(uint32_t at)
    {
        Unit* u = UnitAt(at);
        if (u != nullptr && u->m_Owner != sender) {
            Bad("a unit of another player");
            return nullptr;
        }
        return u;
    }
    // The bound is exclusive, and the text is the reason that goes into the log. Values are
    // unsigned, so no lower test is needed.
    bool InRange(uint32_t value, uint32_t below, const char* what)
    {
        if (value < below)
            return true;
        Bad(what);
        return false;
    }
};

// --- Candidates ---------------------------------------------------------------------------

enum : uint32_t {
    // Bits to be combined with |. kOutside and kNotCarried both read m_InBuilding, so either one
    // keeps out units inside a building.
    kAlive = 1,
    kOwned = 2,
    kOutside = 4,
    kPeasant = 8,
    kNotCarried = 16,
};

// All filters that are set must hold; one that is not set is not tested. With kAlive | kOwned, a
// living unit of the sender passes even inside a building.
bool Passes(const Unit* u, int32_t sender, uint32_t filters)
{
    if ((filters & kAlive) && IsObjectDead(u))
        return false;
    if ((filters & kOwned) && u->m_Owner != sender)
        return false;
    if ((filters & kOutside) && u->m_InBuilding)
        return false;
    if ((filters & kPeasant) && !IsPeasantType(u))
        return false;
    if ((filters & kNotCarried) && u->m_InBuilding)
        return false;
    return true;
}

// Calls visit(unit) for the candidates of the sender's selection, in list
// order. The list is taken first, so that a unit leaving the selection on its
// order does not cut the walk short.
template <typename Visit>
void ForEachCandidate(int32_t sender, uint32_t filters, Visit visit)
{
    Unit* units[SELECTION_CAPACITY];
    const uint32_t count = PlayerSelections::CopyPlayerSelection(sender, units);
    // IsInUse is asked just before the visit, not when the list is copied, because the order given
    // to an earlier unit may have changed a later one.
    for (uint32_t i = 0; i < count; ++i)
        if (units[i]->IsInUse() && Passes(units[i], sender, filters))
            visit(units[i]);
}

// The usual filter for orders. kOwned is needed because SelectUnit lets a player select units of
// others.
constexpr uint32_t kOrderable = kAlive | kOwned | kOutside;

// The sender's own selected building, which takes a rally point in place of
// the units' orders. True when it did.
bool Rally(int32_t sender, float x, float y, int32_t ctrl, int32_t alt)
{
    // SelectBuilding accepts buildings of any owner, so ownership is tested here. With a foreign
    // building selected this returns false and the caller goes on to the units.
    Building* b = PlayerSelections::GetPlayerBuilding(sender);
    if (b == nullptr || b->GetOwner() != sender)
        return false;
    b->SetRallyPoint(x, y, ctrl, alt);
    return true;
}

// A player counts as allied with itself, so callers need no separate test for their own objects.
bool IsAllied(int32_t a, int32_t b)
{
    return a == b || PlayerManager::AreAllies(a, b);
}

// The building kind that serves as a clan's stable; clans without a case, such as 0, share kind
// 10. TargetUnit uses it to ask whether a led wild horse has somewhere to go.
int32_t StableKindOfClan(int32_t clan)
{
    switch (clan) {
    case 2:
        return 49;
    case 3:
        return 35;
    case 5:
        return 68;
    default:
        return 10;
    }
}

// True while the unit is a trainee of its building and that building has a training output.
// TargetUnit does not let such a unit be attacked.
bool IsInTraining(const Unit* u)
{
    const Building* b = u->m_pBuilding;
    return b != nullptr && b->IsTrainee(u) && b->HasTrainingOutput();
}

// Both sides of the pairing must be free or already belong to each other, so repeating the command
// for the same unit and horse still passes.
bool CanMount(const Unit* u, Unit* horse)
{
    if (IsObjectDead(u) || IsObjectDead(horse))
        return false;
    if (u->GetReservedHorse() != nullptr && u->GetReservedHorse() != horse)
        return false;
    if (horse->GetRider() != nullptr && horse->GetRider() != u)
        return false;
    // A unit without kind data gets -1, meaning no mount of its own. Peasants may take a war horse
    // whatever their row says.
    const int32_t mountKind = u->m_pKindData != nullptr ? u->m_pKindData->mountKind : -1;
    return horse->GetKindId() == mountKind || (IsPeasantType(u) && horse->GetKindId() == KIND_WARHORSE);
}

// The first of the unit's five ability slots that holds a support spell
// (4, 11 or 16); -1 when none does.
int32_t SupportAbility(const Unit* u)
{
    // Slot order decides, not the spell's number: slots holding 7, 16, 4 give 16.
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t c = u->GetCommand(i);
        if (c == 4 || c == 11 || c == 16)
            return c;
    }
    return -1;
}

// Takes an ability number, not a slot index, despite the name. A negative one is refused before
// HasCommand sees it.
bool IsAbilitySlot(const Unit* u, int32_t ability)
{
    return ability >= 0 && u->HasCommand(ability);
}

// --- Executors ------------------------------------------------------------------------------

typedef void (*Body)(Command& c, int32_t queueFlag);
// What Execute returns for the running command. Execute sets it to 1 first, and a body lowers it
// to 0 when the player or building it needs is missing. A bad record leaves it at 1, so such a
// record still counts as handled.
int32_t sResult = 1;

void SelectUnit(Command& c, int32_t)
{
    // Any player's unit may be selected; ownership is checked later, when an order is given.
    if (Unit* u = c.UnitAt(2); u != nullptr && !c.bad)
        PlayerSelections::AddToPlayerSelection(c.sender, u);
}

void DeselectUnit(Command& c, int32_t)
{
    if (Unit* u = c.UnitAt(2); u != nullptr && !c.bad)
        PlayerSelections::RemoveFromPlayerSelection(c.sender, u);
}

void DeselectAll(Command& c, int32_t)
{
    PlayerSelections::ClearPlayerSelection(c.sender);
}

void SelectBuilding(Command& c, int32_t)
{
    if (Building* b = c.BuildingAt(2); b != nullptr && !c.bad) {
        PlayerSelections::SetPlayerBuilding(c.sender, b);
        b->NotifyOrderTarget();
    }
}

void DeselectBuilding(Command& c, int32_t)
{
    PlayerSelections::ClearPlayerBuilding(c.sender);
}

void DestroyBuilding(Command& c, int32_t)
{
    Building* b = c.OwnBuildingAt(2);
    if (b == nullptr || c.bad)
        return;
    // A nonzero word at byte 4 means cancelling a building site with a refund. A finished building
    // is then left alone. With zero, the building is destroyed in whatever state it is, and
    // nothing is paid back.
    if (c.U32(4) != 0) {
        if (!b->IsUnderConstruction())
            return;
        Player* owner = PlayerManager::GetPlayer(b->GetOwner());
        if (owner == nullptr)
            return;
        // The price comes back as placing the site charged it.
        if (const DatBuildingsRow* row = b->GetRow()) {
            // A negative price counts as zero. Without that, the cast to unsigned would turn -1
            // into 4294967295 rice.
            owner->AddRice(static_cast<uint32_t>(row->c25 > 0 ? row->c25 : 0), 0);
            owner->AddWater(static_cast<uint32_t>(row->c26 > 0 ? row->c26 : 0), 0);
        }
    }
    // Hit points carry 16 fraction bits, so a building with a maximum of 300 loses 300 * 65536 =
    // 19660800. Taking the full maximum is enough whatever it has left.
    b->ChangeHitPoints(-(b->GetMaxHitPoints() << 16));
}

void PlaceBuilding(Command& c, int32_t)
{
    const uint32_t kind = c.U16(2);
    if (!c.InRange(kind, BUILDING_KIND_COUNT, "a building kind out of range"))
        return;
    // Read just for the check: nine floats at bytes 4 to 36, any of which can make the record bad.
    // The values are copied below.
    for (uint32_t at = 4; at < 40; at += 4)
        c.F32(at);
    if (c.bad || !PlayerManager::CanBuildKind(c.sender, static_cast<int32_t>(kind)))
        return;
    Order o;
    o.m_Kind = kPlaceBuildingKind;
    o.m_bDirect = c.Ctrl(40);
    o.m_Modifier = c.Alt(40);
    o.SetInt(20, static_cast<int32_t>(kind));
    o.SetInt(32, 0xFFFF);
    o.SetInt(36, 0xFFFF);
    // The floats move as raw bits, so no conversion changes them. Word i goes from record byte 4 +
    // 4i to order byte 40 + 4i; the last one goes from 36 to 72.
    for (uint32_t i = 0; i < 9; ++i)
        o.SetInt(40 + 4 * i, static_cast<int32_t>(c.U32(4 + 4 * i)));
    const int32_t queue = c.Queue(40);
    // Without kOutside in the filter, peasants inside a building get the order too. CanBuildKind
    // was asked once above for the player, not for each peasant.
    ForEachCandidate(c.sender, kAlive | kOwned | kPeasant, [&](Unit* u) { GiveOrder(u, o, queue); });
}

void TargetStaticObject(Command& c, int32_t)
{
    StaticObject* s = c.StaticObjectAt(12);
    if (s == nullptr || c.bad)
        return;
    const int32_t queue = c.Queue(2), alt = c.Alt(2);
    // Unlike AttackStaticObject, this also reaches units inside buildings, as kOutside is not set.
    ForEachCandidate(c.sender, kAlive | kOwned, [&](Unit* u) { AttackTarget(queue, u, s, 1, alt, 0); });
}

void WaterRiceAt(Command& c, int32_t)
{
    WorldObject* w = c.WorldObjectAt(12);
    // When the game set-up turns rice watering off, the command does nothing and still counts as
    // handled.
    if (w == nullptr || c.bad || gGameSetup.m_RiceWatering == 0)
        return;
    const int32_t queue = c.Queue(2), alt = c.Alt(2);
    ForEachCandidate(c.sender, kAlive | kPeasant | kOwned, [&](Unit* u) { WaterRice(queue, u, w, alt); });
}

void Dismount(Command& c, int32_t queueFlag)
{
    ForEachCandidate(c.sender, kAlive | kOwned, [&](Unit* u) {
        // Skips units with nothing to get off or let go: those that neither ride nor are peasants
        // with a reserved horse.
        if (!u->m_Riding && !(IsPeasantType(u) && u->GetReservedHorse() != nullptr))
            return;
        Order o;
        o.m_Kind = ORDER_DISMOUNT;
        // The dismount order takes over the unit's present order priority.
        o.m_Priority = u->GetOrderPriority();
        // This flag comes from the caller of Execute, not from the key bits in the record that
        // most other commands use.
        if (queueFlag)
            u->QueueOrder(o);
        else
            u->AddOrder(o);
    });
}

void EnterBuilding(Command& c, int32_t)
{
    const float x = c.F32(4), y = c.F32(8);
    Building* b = c.BuildingAt(12);
    if (b == nullptr || c.bad)
        return;
    const int32_t queue = c.Queue(2), ctrl = c.Ctrl(2), alt = c.Alt(2);
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) {
        // Decided per unit: -1 means this building trains nothing from that kind, and such a unit
        // walks to the point instead. A mixed selection can therefore split.
        if (b->GetTrainingResult(u->GetKindId()) != -1)
            EnterToTrain(queue, u, b, alt);
        else
            MoveTo(queue, u, x, y, ctrl, alt);
    });
}

void GuardObjectCmd(Command& c, int32_t)
{
    const uint16_t handle = c.U16(4);
    const uint32_t category = c.U16(6);
    // Category 0 is a unit and 1 a building, which picks the pool for the check. The "no object"
    // handle is tested separately, because InPool returns false for it although it is allowed here
    // and passed on.
    if (!c.InRange(category, 2, "a guard category out of range") ||
        (handle != NO_OBJECT_HANDLE && !c.InPool(handle, category == 0 ? kUnitPool : kBuildingPool)))
        return;
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) { GuardObject(u, handle, static_cast<int32_t>(category)); });
}

void GuardPositionCmd(Command& c, int32_t)
{
    const float x = c.F32(4), y = c.F32(8);
    if (c.bad)
        return;
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) { GuardPosition(u, x, y); });
}

void StopCmd(Command& c, int32_t)
{
    ForEachCandidate(c.sender, kOrderable | kNotCarried, Stop);
}

void StopAndScanCmd(Command& c, int32_t)
{
    ForEachCandidate(c.sender, kOrderable, StopAndScan);
}

void UseAbilityOnCmd(Command& c, int32_t)
{
    const int32_t ability = c.U16(4);
    const uint16_t handle = c.U16(6);
    const uint32_t category = c.U16(8);
    const float x = c.F32(10), y = c.F32(14);
    // The range check must come before kPools is indexed by the category.
    if (!c.InRange(category, 4, "a target category out of range") || c.bad)
        return;
    static const uint32_t kPools[4] = {kUnitPool, kBuildingPool, kObjectPool, kObjectPool};
    GameObject* target = nullptr;
    // Tested against the pool of the category first; the lookups below then read the same handle
    // again at byte 6.
    if (c.InPool(handle, kPools[category])) {
        switch (category) {
        case 0:
            target = c.UnitAt(6);
            break;
        case 1:
            target = c.BuildingAt(6);
            break;
        case 2:
            target = c.WorldObjectAt(6);
            break;
        default:
            target = c.StaticObjectAt(6);
            break;
        }
    }
    if (target == nullptr || c.bad)
        return;
    const int32_t queue = c.Queue(2), ctrl = c.Ctrl(2), alt = c.Alt(2);
    ForEachCandidate(c.sender, kOrderable | kNotCarried, [&](Unit* u) {
        // A unit without the ability walks to where the target stands now, not to the x and y of
        // the record. Those go to the casting units.
        if (IsAbilitySlot(u, ability))
            CastOnTarget(queue, u, handle, static_cast<int32_t>(category), ability, x, y, alt);
        else
            MoveTo(queue, u, target->m_Position.x, target->m_Position.y, ctrl, alt);
    });
}

void StartTechnique(Command& c, int32_t)
{
    Player* p = PlayerManager::GetPlayer(c.sender);
    if (p == nullptr) {
        // A missing player gives result 0, while a wrong technique below makes the record bad and
        // keeps result 1.
        sResult = 0;
        return;
    }
    const auto* row = static_cast<const DatTechniquesRow*>(gDatLoader.FindRow(DAT_Techniques, c.U16(2)));
    if (row == nullptr) {
        c.Bad("a technique out of range");
        return;
    }
    // The building must be the sender's own and alive; StartTechnique gets it together with the
    // technique's row.
    Building* b = c.OwnBuildingAt(4);
    if (b == nullptr || c.bad || b->IsDead())
        return;
    p->StartTechnique(row, b);
}

void ToggleAbility(Command& c, int32_t)
{
    Unit* u = c.OwnUnitAt(2);
    if (u == nullptr || c.bad || IsObjectDead(u) || u->m_InBuilding)
        return;
    // Acts on the one unit the record names, selected or not. If the ability is not ready, the
    // unit's wait for a target is ended instead.
    if (u->IsAbilityReady())
        u->ToggleBattleGear(1);
    else
        u->SetGearAwaitingTarget(0);
}

void RepairCmd(Command& c, int32_t queueFlag)
{
    const uint16_t handle = c.U16(4);
    // The "no object" handle passes this check and then ends as a missing building below, with
    // result 0.
    if (handle != NO_OBJECT_HANDLE && !c.InPool(handle, kBuildingPool))
        return;
    Building* b = GetBuildingFromHandle(handle, 0);
    if (b == nullptr) {
        sResult = 0;
        return;
    }
    if (b->IsReadyForRelease() || b->IsDead())
        return;
    Order o;
    o.m_Kind = ORDER_REPAIR;
    o.m_bDirect = c.Ctrl(2);
    o.m_Modifier = c.Alt(2);
    // The order keeps the handle, not the pointer, so it holds nothing that could dangle if the
    // building goes before a peasant arrives.
    o.SetInt(20, handle);
    ForEachCandidate(c.sender, kAlive | kOwned | kPeasant, [&](Unit* u) { GiveOrder(u, o, queueFlag); });
}

void CancelTraining(Command& c, int32_t)
{
    // The building's handle is at byte 4 here and in CancelTechnique, not at 2 as in
    // DestroyBuilding.
    if (Building* b = c.OwnBuildingAt(4); b != nullptr && !c.bad && !b->IsDead())
        b->EjectOccupant();
}

void CancelTechnique(Command& c, int32_t)
{
    if (Building* b = c.OwnBuildingAt(4); b != nullptr && !c.bad && !b->IsDead())
        b->CancelResearch();
}

void SetGroup(Command& c, int32_t)
{
    const uint32_t n = c.U16(2);
    // Group numbers run from 0 to SELECTION_GROUP_COUNT - 1; a higher one marks the record bad and
    // leaves the groups as they are. AddToGroup and SelectGroup keep the same rule.
    if (c.InRange(n, SELECTION_GROUP_COUNT, "a group number out of range"))
        PlayerSelections::ApplySetGroup(c.sender, static_cast<int32_t>(n));
}

void AddToGroup(Command& c, int32_t)
{
    const uint32_t n = c.U16(2);
    if (c.InRange(n, SELECTION_GROUP_COUNT, "a group number out of range"))
        PlayerSelections::ApplyAddToGroup(c.sender, static_cast<int32_t>(n));
}

void SelectGroup(Command& c, int32_t)
{
    const uint32_t n = c.U16(2);
    if (c.InRange(n, SELECTION_GROUP_COUNT, "a group number out of range"))
        PlayerSelections::ApplySelectGroup(c.sender, static_cast<int32_t>(n));
}

void EjectWatchtower(Command& c, int32_t)
{
    Building* b = c.OwnBuildingAt(2);
    if (b == nullptr || c.bad || b->IsDead() || !b->IsWatchtower(1))
        return;
    Unit* occupant = b->GetGarrison();
    if (occupant == nullptr)
        return;
    // The occupant is not put out directly: it gets an order to leave that names the tower by its
    // handle.
    Order o;
    o.m_Kind = ORDER_LEAVE_WATCHTOWER;
    o.m_Priority = 1;
    o.SetInt(20, b->GetHandle());
    occupant->AddOrder(o);
}

void ToggleDesignated(Command& c, int32_t)
{
    Building* b = c.OwnBuildingAt(2);
    if (b == nullptr || c.bad || b->IsDead())
        return;
    // Both fields must stay equal, so the second is copied from the first after the flip.
    // EnsureProducingHut comes last so that it sees the new setting.
    b->m_ProducesPeasants = b->m_ProducesPeasants ? 0 : 1;
    b->m_HutFlag = b->m_ProducesPeasants;
    BuildingManager::EnsureProducingHut(b->GetOwner(), b->GetKind());
}

void StartHero(Command& c, int32_t)
{
    const uint32_t slot = c.U16(2);
    if (!c.InRange(slot, 6, "a hero slot out of range"))
        return;
    Building* keep = c.OwnBuildingAt(4);
    if (keep == nullptr || c.bad || keep->IsDead())
        return;
    // The record names the slot; the keep calls the hero of the slot's kind.
    const int32_t kind = KeepManager::GetHeroSlotType(c.sender, static_cast<int32_t>(slot));
    // A negative kind means the slot has no hero to call, and nothing starts.
    if (kind >= 0)
        KeepManager::StartHero(c.sender, kind, keep);
}

void SummonCryptUnit(Command& c, int32_t)
{
    const uint32_t kind = c.U16(2);
    if (c.InRange(kind, 3, "a crypt kind out of range"))
        CrypManager::Summon(c.sender, static_cast<int32_t>(kind));
}

void KeepUnit(Command& c, int32_t)
{
    KeepManager::TrainKeepUnit(c.sender);
}

void BuyPoint(Command& c, int32_t)
{
    if (Player* p = PlayerManager::GetPlayer(c.sender))
        p->BuyPoint();
}

void BuildingPower(Command& c, int32_t)
{
    const float x = c.F32(6), y = c.F32(10);
    Building* b = c.OwnBuildingAt(2);
    if (b == nullptr || c.bad || b->IsDead())
        return;
    // A kind 3 building launches what is docked there, and does nothing until it is full. Any
    // other kind strikes with lightning and ignores x and y, though a non-finite value in them
    // still stops the command.
    if (b->GetKind() == 3) {
        if (DockingManager::IsFull(b))
            DockingManager::Launch(b, Z_Vector(x, y, 0.0f));
        return;
    }
    b->LightningStrike();
}

void LaunchAt(Command& c, int32_t)
{
    const float x = c.F32(4), y = c.F32(8);
    Building* b = c.OwnBuildingAt(2);
    if (b == nullptr || c.bad || b->IsDead() || b->GetKind() != 3)
        return;
    // Besides a full dock, the sender must see the target point at the moment the command runs.
    if (DockingManager::IsFull(b) && FogOfWar::IsPointVisible(c.sender, x, y))
        DockingManager::Launch(b, Z_Vector(x, y, 0.0f));
}

void TowerPower(Command& c, int32_t)
{
    Building* b = c.OwnBuildingAt(2);
    // Watchtowers of clan 2 have no power that this command can use.
    if (b == nullptr || c.bad || b->IsDead() || !b->IsWatchtower(1) || b->GetClan() == 2)
        return;
    b->UseTowerAbility();
}

void Undock(Command& c, int32_t)
{
    const uint32_t slot = c.U16(2);
    // The building is the sender's selected one, as the record carries just a slot. The slot is
    // compared with the units docked now: with two docked, slots 0 and 1 work and 2 is ignored.
    Building* b = PlayerSelections::GetPlayerBuilding(c.sender);
    if (b == nullptr || b->IsDead() || b->GetOwner() != c.sender)
        return;
    if (slot < DockingManager::CountDocked(b))
        DockingManager::UndockUnit(b, slot);
}

void CastAbility(Command& c, int32_t)
{
    Unit* caster = c.OwnUnitAt(2);
    const uint32_t type = c.U32(4);
    const float x = c.F32(14), y = c.F32(18);
    // The type picks which field is the target: a unit handle at byte 8, a world object at 10, a
    // building at 12 or the point at 14. Types 1 and 2 are the reverse of UseAbilityOnCmd's
    // categories, where 1 is a building and 2 a world object.
    if (!c.InRange(type, 4, "a target type out of range") || caster == nullptr || c.bad)
        return;
    // The ability belongs to the battle gear, so a unit without gear cannot cast.
    if (IsObjectDead(caster) || caster->GetBattleGear() == nullptr)
        return;
    switch (type) {
    case 0:
        if (Unit* t = c.UnitAt(8); t != nullptr && !c.bad)
            caster->UseAbilityOn(t);
        break;
    case 1:
        if (WorldObject* w = c.WorldObjectAt(10); w != nullptr && !c.bad)
            caster->UseAbilityOnObject(w);
        break;
    case 2:
        if (Building* b = c.BuildingAt(12); b != nullptr && !c.bad)
            caster->UseAbilityOnBuilding(b);
        break;
    default:
        // Type 3, the last one InRange lets through.
        caster->UseAbilityAt(x, y);
        break;
    }
}

void MoveCmd(Command& c, int32_t)
{
    const float x = c.F32(4), y = c.F32(8);
    if (c.bad)
        return;
    const int32_t queue = c.Queue(2), ctrl = c.Ctrl(2), alt = c.Alt(2);
    // A selected building of the sender takes the command as its rally point, and no unit moves.
    if (Rally(c.sender, x, y, ctrl, alt))
        return;
    // Called once for the whole selection, before the units get their separate orders.
    PathingGroupManager::FormGroups(c.sender, queue, x, y);
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) { MoveTo(queue, u, x, y, ctrl, alt); });
}

void TargetUnit(Command& c, int32_t)
{
    const float x = c.F32(4), y = c.F32(8);
    Unit* t = c.UnitAt(12);
    if (t == nullptr || c.bad)
        return;
    const int32_t queue = c.Queue(2), ctrl = c.Ctrl(2), alt = c.Alt(2);
    if (Rally(c.sender, x, y, ctrl, alt))
        return;
    // Every unit gets the first case below that fits it, so their order matters: horses come
    // before the attack test, and walking to the point is the last resort.
    const int32_t tKind = t->GetKindId();
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) {
        const bool peasant = IsPeasantType(u) != 0;
        const DatUnitsRow* row = u->m_pKindData;
        const DatUnitsRow* tRow = t->m_pKindData;
        if (tKind == KIND_WARHORSE) {
            if (CanMount(u, t)) {
                // Peasants, and kinds with c41 set, lead the horse away; others get on it.
                if (peasant || (row != nullptr && row->c41 != 0))
                    LeadHorse(queue, u, t, alt);
                else
                    Mount(queue, u, t, alt);
            } else {
                MoveTo(queue, u, x, y, ctrl, alt);
            }
        } else if (peasant && tKind == KIND_WILD_HORSE && (t->GetRider() == nullptr || t->GetRider() == u)) {
            const int32_t stable = StableKindOfClan(u->GetClan());
            // A wild horse needs a living stable of the unit's clan to go to. With the queue key
            // held it is led without one; otherwise the peasant just walks to the point.
            if (BuildingManager::HasLivingBuildingOfKind(c.sender, stable) || queue != 0)
                LeadHorse(queue, u, t, alt);
            else
                MoveTo(0, u, x, y, ctrl, alt);
        } else if (peasant && tKind == KIND_WILD_HORSE) {
            // The horse already has another rider, so the peasant just walks there.
            MoveTo(queue, u, x, y, ctrl, alt);
        } else if (IsObjectDead(t) && u->GetKindId() == 19) {
            IssueOrderKind44(queue, u, t, alt);
        } else if (!IsAllied(c.sender, t->m_Owner) && !IsInTraining(t)) {
            // An enemy still in training is not attacked. It fits none of the later cases either,
            // as they need an ally or an own unit, so the selected units walk to the point.
            AttackTarget(queue, u, t, 1, alt, 1);
        } else if (row != nullptr && UnitKindData::GetSupportKind(row) == 1 && !u->m_InBuilding &&
                   IsAllied(c.sender, t->m_Owner)) {
            const int32_t ability = SupportAbility(u);
            // The target is an ally here. A support unit with none of the three spells gets no
            // order at all, not even to walk.
            if (ability >= 0)
                CastOnTarget(queue, u, t->GetHandle(), 0, ability, t->m_Position.x, t->m_Position.y, alt);
        } else if (t->m_Owner == c.sender && row != nullptr && tRow != nullptr && row->c85 != 0 && tRow->c86 != 0 &&
                   !IsInTraining(t)) {
            // For two units of the sender: the selected one's kind needs c85, the target's kind
            // c86.
            IssueOrderKind43(queue, u, t, alt);
        } else {
            MoveTo(queue, u, x, y, ctrl, alt);
        }
    });
}

void TargetBuilding(Command& c, int32_t)
{
    const uint16_t repair = c.U16(4);
    const float x = c.F32(6), y = c.F32(10);
    Building* b = c.BuildingAt(14);
    if (b == nullptr || c.bad)
        return;
    const int32_t queue = c.Queue(2), ctrl = c.Ctrl(2), alt = c.Alt(2);
    if (Building* s = PlayerSelections::GetPlayerBuilding(c.sender)) {
        // With one kind 53 building selected and another as the target, the garrison moves across.
        // The target must be complete, empty and the sender's, and the selected one must be
        // occupied.
        if (b->IsComplete() && s->GetKind() == 53 && b->GetKind() == 53 && b->GetOwner() == c.sender &&
            b->GetGarrison() == nullptr && s->GetGarrison() != nullptr) {
            // A garrison already on its way is left alone, so a repeated command does not start
            // the move again. The command ends here in both cases.
            if (s->GetGarrison()->GetCurrentOrderKind() != ORDER_TOWER_TELEPORT)
                MoveGarrison(s->GetGarrison(), s, b);
            return;
        }
        if (s->GetOwner() == c.sender) {
            float hx, hy;
            // The rally point goes to the target's hardpoint 15 if it has one, otherwise to the
            // point in the record.
            if (b->GetHardpointXY(15, &hx, &hy)) {
                s->SetRallyPoint(hx, hy, ctrl, alt);
                if (b->GetOwner() == c.sender)
                    b->NotifyOrderTarget();
            } else
                s->SetRallyPoint(x, y, ctrl, alt);
            return;
        }
    }
    // Reached when no building of the sender is selected, so the units get the orders.
    const int32_t owner = b->GetOwner();
    // Each unit's order; false when the unit only moves to the point.
    const auto give = [&](Unit* u) -> bool {
        const bool peasant = IsPeasantType(u) != 0;
        const DatUnitsRow* row = u->m_pKindData;
        const DatBuildingsRow* bRow = b->GetRow();
        // Comes first, so all cases below can take the building as allied or own.
        if (!IsAllied(c.sender, owner)) {
            AttackTarget(queue, u, b, 1, alt, 0);
            return true;
        }
        // Fire goes before repair: a burning, damaged building is put out first, even if the
        // record asks for repair.
        if (peasant && b->GetFireLevel() > 0.0f) {
            Extinguish(queue, u, b);
            return true;
        }
        // With the repair flag set, repair goes ahead of work such as gathering water. Without it,
        // a peasant repairs only when nothing else below fits.
        if (peasant && repair != 0 && b->IsDamaged()) {
            Repair(queue, u, b, alt);
            return true;
        }
        // These uses need a finished building of the unit's own player; an ally's building goes on
        // to the cases below.
        if (b->IsComplete() && owner == u->m_Owner) {
            // The tower must be empty, so once one unit is inside, later ones fall through to
            // other cases.
            if (b->IsWatchtower(1) && row != nullptr && row->c97 != 0 && !b->IsDead() && b->GetGarrison() == nullptr) {
                EnterWatchtower(queue, u, b, alt);
                return true;
            }
            // Both must agree: the building turns this unit kind into something, and buildings of
            // its kind can train.
            if (b->GetTrainingResult(u->GetKindId()) != -1 && BuildingManager::CanKindTrain(b->GetKind())) {
                EnterToTrain(queue, u, b, alt);
                return true;
            }
            if (!peasant && u->CanAcquireGearAt(b->GetKind())) {
                Acquire(queue, u, b, alt);
                return true;
            }
            if (bRow != nullptr && u->GetKindId() == bRow->dockUnitKind) {
                Dock(queue, u, b, alt);
                return true;
            }
        }
        if (peasant) {
            if (b->IsUnderConstruction()) {
                Build(queue, u, b, alt);
            } else if (b->IsWell(1)) {
                GatherWater(queue, u, b, 6, alt);
            } else if (b->IsPeasantHut(1) && u->GetRice() > 0) {
                // Rice is handed in before water, so a peasant carrying both needs a second
                // command for the water.
                ReturnRice(queue, u, b, alt);
            } else if (b->IsPeasantHut(1) && u->GetWater() > 0) {
                ReturnWater(queue, u, b, alt);
            } else {
                // Stays false when the stable cannot help, for example when it is full or the
                // horse is neither a war horse nor led. The peasant then repairs or walks.
                bool done = false;
                if (b->IsStable(1) && owner == c.sender) {
                    Unit* horse = u->GetReservedHorse();
                    if (horse != nullptr) {
                        if (!b->IsStableFull() && (horse->GetKindId() == KIND_WARHORSE || horse->m_Led)) {
                            LeadHorseToStable(queue, u, horse, b, alt);
                            done = true;
                        }
                    } else if (!b->IsStableEmpty()) {
                        TakeFromStable(queue, u, b, alt);
                        done = true;
                    }
                }
                if (!done) {
                    // Nothing to do at an undamaged building: the peasant walks to the point, and
                    // false keeps the building from blinking.
                    if (!b->IsDamaged()) {
                        MoveTo(queue, u, x, y, ctrl, alt);
                        return false;
                    }
                    Repair(queue, u, b, alt);
                }
            }
            return true;
        }
        // Units other than peasants fetch a mount here. Kind 68 is left out because it has its own
        // test below, on c91 instead of on a war horse as the mount.
        if (b->IsStable(1) && b->GetKind() != 68 && !b->IsStableEmpty() && u->GetReservedHorse() == nullptr &&
            owner == u->m_Owner && row != nullptr && row->mountKind == KIND_WARHORSE) {
            TakeFromStable(queue, u, b, alt);
        } else if (b->GetKind() == 68 && !b->IsStableEmpty() && row != nullptr && row->c91 != 0 &&
                   owner == u->m_Owner) {
            TakeFromStable(queue, u, b, alt);
        } else {
            MoveTo(queue, u, x, y, ctrl, alt);
            return false;
        }
        return true;
    };
    // The building a unit was sent to blinks (one of the local player's).
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) {
        // Runs per unit, so one unit with a real order is enough for the blink.
        if (give(u))
            b->NotifyOrderTarget();
    });
}

void TargetWorldObject(Command& c, int32_t)
{
    const uint16_t water = c.U16(4);
    const float x = c.F32(6), y = c.F32(10);
    WorldObject* w = c.WorldObjectAt(14);
    if (w == nullptr || c.bad)
        return;
    const int32_t queue = c.Queue(2), ctrl = c.Ctrl(2), alt = c.Alt(2);
    if (Rally(c.sender, x, y, ctrl, alt))
        return;
    const bool watering = gGameSetup.m_RiceWatering != 0;
    // Shared by all visits through the reference capture, so the first unit that can push takes
    // the boulder and the rest walk.
    bool pushed = false;
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) {
        const bool peasant = IsPeasantType(u) != 0;
        if (water != 0 && peasant && w->IsRicePaddy() && watering) {
            // Needs the water flag in the record and watering allowed in the set-up. If either is
            // missing, the peasant gathers rice from the paddy instead.
            WaterRice(queue, u, w, alt);
        } else if (peasant && w->IsRicePaddy()) {
            GatherRice(queue, u, w, alt);
        } else if (w->IsKind41Group() && w->IsPushable() && !pushed && !u->m_Riding) {
            // One unit pushes a boulder per command; a boulder the mission
            // holds is ground to walk to.
            PushBoulder(queue, u, w, alt);
            pushed = true;
        } else if (peasant && (w->IsKind55() || w->IsKind50())) {
            GoToObject(queue, u, w, alt);
        } else {
            MoveTo(queue, u, x, y, ctrl, alt);
        }
    });
}

void GatherWaterAt(Command& c, int32_t)
{
    const float x = c.F32(4), y = c.F32(8);
    const int32_t body = c.U16(12);
    if (c.bad)
        return;
    const int32_t queue = c.Queue(2), ctrl = c.Ctrl(2), alt = c.Alt(2);
    Building* s = PlayerSelections::GetPlayerBuilding(c.sender);
    // Sets the building's rally point at a water point if one is found. Unlike Rally, this does
    // not end the command, so selected units still get their orders below.
    if (s != nullptr && s->GetOwner() == c.sender && !s->IsDead()) {
        if (GameObject* point =
                PeasantManager::FindWaterPointNearBuilding(s->m_Position.x, s->m_Position.y, x, y, body, 3))
            s->SetRallyPoint(point->m_Position.x, point->m_Position.y, ctrl, alt);
    }
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) {
        if (IsPeasantType(u)) {
            // The search starts from the peasant's own position, so peasants in different places
            // can get different points. Without a point, the peasant gets no order.
            if (GameObject* point =
                    PeasantManager::FindWaterPointForUnit(u->m_Position.x, u->m_Position.y, body, u->m_pKindData))
                GatherWater(queue, u, point, 7, alt);
        } else {
            MoveTo(queue, u, x, y, ctrl, alt);
        }
    });
}

void AttackWorldObject(Command& c, int32_t)
{
    // Read for the check alone: a non-finite position makes the record bad, but the attack goes by
    // the object.
    c.F32(4), c.F32(8);
    WorldObject* w = c.WorldObjectAt(12);
    if (w == nullptr || c.bad)
        return;
    const int32_t kind = w->m_Kind;
    // World objects of these three kinds cannot be attacked by command.
    if (kind == 54 || kind == 55 || kind == 56)
        return;
    const int32_t queue = c.Queue(2), ctrl = c.Ctrl(2), alt = c.Alt(2);
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) { AttackTarget(queue, u, w, ctrl, alt, 0); });
}

void AttackStaticObject(Command& c, int32_t)
{
    c.F32(4), c.F32(8);
    StaticObject* s = c.StaticObjectAt(12);
    if (s == nullptr || c.bad)
        return;
    const int32_t queue = c.Queue(2), alt = c.Alt(2);
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) { AttackTarget(queue, u, s, 1, alt, 0); });
}

void AttackPositionCmd(Command& c, int32_t)
{
    const float x = c.F32(4), y = c.F32(8);
    if (c.bad)
        return;
    const int32_t queue = c.Queue(2), alt = c.Alt(2);
    ForEachCandidate(c.sender, kOrderable, [&](Unit* u) {
        // A unit whose weapon id for 1 is negative cannot fire at the ground, so it moves there
        // with the ctrl argument set to 1, whatever key the record holds.
        if (u->GetWeaponId(1) < 0)
            MoveTo(queue, u, x, y, 1, alt);
        else
            AttackPosition(queue, u, x, y, alt);
    });
}

void Hold(Command& c, int32_t)
{
    // A unit inside a building holds only where it may act from there; none
    // does yet.
    ForEachCandidate(c.sender, kAlive | kOwned | kNotCarried, [&](Unit* u) {
        Order o;
        o.m_Kind = ORDER_HOLD;
        o.m_Priority = 2;
        // The pending order is dropped before the hold order goes in, and the order flag is
        // cleared after it. Dropping later could hit the new order.
        u->DropPendingOrder();
        u->AddOrder(o);
        u->ClearOrderFlag();
    });
}

// Shared by LookHere and FightHere. Their records have no key word, so the position starts at byte
// 2.
void Marker(Command& c, bool fight)
{
    const float x = c.F32(2), y = c.F32(6);
    if (c.bad)
        return;
    Player* sender = PlayerManager::GetPlayer(c.sender);
    if (sender == nullptr || sender->IsObserver())
        return;
    const Z_Vector point(x, y, 0.0f);
    // Goes over player numbers 0 to 8 and tells the allied computer players that are in the game
    // and not observing. The sender itself is skipped.
    for (int32_t i = 0; i <= 8; ++i) {
        Player* p = PlayerManager::GetPlayer(i);
        if (i == c.sender || p == nullptr || !PlayerManager::IsPlayerInGame(i) || !PlayerManager::IsComputerPlayer(i) ||
            !PlayerManager::AreAllies(c.sender, i) || p->IsObserver())
            continue;
        if (AI* ai = AIManager::GetAI(i))
            fight ? ai->OnFightHere(point) : ai->OnLookHere(point);
    }
    // Only the marker display depends on the local player. The AI calls above do not, so they run
    // the same whoever is playing here.
    if (IsAllied(PlayerManager::GetLocalPlayer(), c.sender)) {
        if (fight)
            Feedback().FightHereMarker(x, y);
        else
            Feedback().LookHereMarker(x, y);
    }
}

void LookHere(Command& c, int32_t)
{
    Marker(c, false);
}
void FightHere(Command& c, int32_t)
{
    Marker(c, true);
}

// The position in the table is the command id, so the order must match the ids: DestroyBuilding is
// 5. Id 33 has no function, and its null must stay to keep Undock at 34.
const Body kBodies[NETCMD_IN_GAME_COUNT] = {
    SelectUnit,       DeselectUnit,      DeselectAll,        SelectBuilding,    DeselectBuilding,
    DestroyBuilding,  PlaceBuilding,     TargetStaticObject, WaterRiceAt,       Dismount,
    EnterBuilding,    GuardObjectCmd,    GuardPositionCmd,   StopCmd,           StopAndScanCmd,
    UseAbilityOnCmd,  StartTechnique,    ToggleAbility,      RepairCmd,         CancelTraining,
    CancelTechnique,  SetGroup,          AddToGroup,         SelectGroup,       EjectWatchtower,
    ToggleDesignated, StartHero,         SummonCryptUnit,    KeepUnit,          BuyPoint,
    BuildingPower,    LaunchAt,          TowerPower,         nullptr,           Undock,
    CastAbility,      MoveCmd,           TargetUnit,         TargetBuilding,    TargetWorldObject,
    GatherWaterAt,    AttackWorldObject, AttackStaticObject, AttackPositionCmd, Hold,
    LookHere,         FightHere,
};

// Returns 0 for a record it cannot run: an unknown id, no function or too few bytes. Otherwise it
// returns what the body left in sResult.
int32_t Execute(NetCommandBuffer& buffer, const uint8_t* record, uint32_t size, uint32_t queueFlag)
{
    // The top bit is not part of the id: 0x8005 and 0x0005 both give command 5.
    const uint32_t id = Z_ReadLE16(record) & 0x7FFFu;
    // The id is tested first because it indexes kBodies. The size test is what lets the readers in
    // Command go without bounds checks; a longer record is accepted.
    if (id >= NETCMD_IN_GAME_COUNT || kBodies[id] == nullptr || size < NetCommandSize(id))
        return 0;
    Command c{buffer.GetSender(), id, record};
    // The bodies use the sender as a player number for selections, so one outside the range is
    // dropped here, with result 1.
    if (c.sender < 0 || c.sender >= static_cast<int32_t>(SELECTION_PLAYER_COUNT))
        return 1;
    sResult = 1;
    kBodies[id](c, static_cast<int32_t>(queueFlag));
    return sResult;
}

}  // namespace

// Must run before commands are executed. An id without a function gets a null executor, which also
// clears one set earlier.
void InstallCommandExecutors()
{
    for (uint32_t id = 0; id < NETCMD_IN_GAME_COUNT; ++id)
        NetCommandBuffer::SetExecutor(id, kBodies[id] != nullptr ? Execute : nullptr);
}

uint32_t CommandExecutors_GetBadRecordCount()
{
    return sBadRecords;
}
std::string CommandExecutors_GetLastBadRecord()
{
    return sLastBadRecord;
}
void CommandExecutors_ResetBadRecords()
{
    // Clears the count and the text together, so that neither speaks of a record from before the
    // reset.
    sBadRecords = 0;
    sLastBadRecord.clear();
}
