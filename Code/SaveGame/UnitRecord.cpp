// The units section of a saved game: the unit manager's words and lists,
// and each unit's record in fifteen marker-led blocks (its base record, its
// attachment, its order stack with the queued orders, its state, its links,
// its health and its movement). A file without the extension section brings
// its units back from these records; the unit manager's own record of every
// unit in the extension section carries the rest of each unit's state, from
// which a loaded game continues exactly.
#include "SaveGame/UnitRecord.h"

#include <cstring>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "Data/DatLoader.h"
#include "SaveGame/BaseObjectRecord.h"
#include "SaveGame/SaveGameRecordBytes.h"
#include "SaveGame/SaveGameStream.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Matrix.h"

namespace {

constexpr int32_t kUnitManagerVersion = 100;
constexpr int32_t kRecordVersion = 102;
constexpr int32_t kAttachmentVersion = 100;
constexpr int32_t kOrderHandlerVersion = 100;
constexpr uint32_t kUnitListPlayers = 10;
constexpr uint32_t kUnitPool = 2000;
constexpr uint32_t kUnitLinkBuildingPool = 500;
constexpr uint32_t kUnitLinkObjectPool = 4000;
constexpr uint32_t kUnitLinkAbilityPool = 2000;
constexpr uint32_t kOrderCapacity = 100;
constexpr uint32_t kOrderPoolNodes = 5000;
// The smallest unit record (version 100, no orders, empty lists): a bound
// for the count of units against the bytes left.
constexpr uint32_t kMinUnitRecordBytes = 400;

// What the reader keeps of each unit record (the rest is checked and
// passed over): what puts the unit back when the file has no record of the
// unit manager's own.
struct StagedUnit
{
    uint16_t handle = 0;
    UnitRecord::StagedUnitFields f;
};

std::vector<StagedUnit> sUnits;
std::vector<uint8_t> sUnitsRecord;
bool sHasUnitsRecord = false;
bool sUnitsAwaitLinks = false;
// Units put back from their records wait for their buildings and world
// objects, which come later in the file.
bool sStagedAwaitLinks = false;

// The handle of a unit that is alive, else 0.
uint32_t LiveUnitWord(const Unit* u)
{
    return u != nullptr && u->IsInUse() && !const_cast<Unit*>(u)->IsDead() ? u->GetHandle() : 0u;
}

void WriteUnitBlockMarkers(SaveGameWriter& out)
{
    out.Marker();
    out.Marker();
}

bool ReadUnitBlockMarkers(SaveGameReader& in)
{
    return in.Marker() && in.Marker();
}

// A list of unit handles: count, then the handles.
bool ReadUnitHandleList(SaveGameReader& in, uint32_t max, uint32_t poolLimit)
{
    const uint32_t n = in.Count(max, 4);
    for (uint32_t i = 0; i < n && in.Ok(); ++i)
        in.HandleOrZero(poolLimit);
    return in.Ok();
}

}  // namespace

// --- Writing ----------------------------------------------------------------------------

void UnitRecord::WriteOrders(SaveGameWriter& out, const OrderHandler& orders)
{
    out.I32(kOrderHandlerVersion);
    out.Marker();
    out.Marker();
    out.Marker();
    out.Marker();
    out.I32(orders.GetMaxSize());
    out.Marker();
    out.Marker();
    out.I32(orders.GetSize());
    for (const OrderNode* n = orders.GetBase(); n != nullptr; n = n->next) {
        Order saved = n->order;
        if (saved.m_Kind == ORDER_MOVE)
            saved.SetInt(56, OrderManager::FindCallback(n->order.GetDoneCallback()));
        // The callback word held an address: it means nothing in a file.
        saved.SetInt(48, 0);
        out.Raw(saved.Bytes(), ORDER_BYTES);
    }
    out.Marker();
    out.Marker();
    out.I32(orders.IsInTransition());
    out.Marker();
}

void UnitRecord::Write(SaveGameWriter& out, Unit& u)
{
    out.I32(kRecordVersion);
    // 1: kind, owner, placement.
    WriteUnitBlockMarkers(out);
    out.I32(u.m_Kind);
    out.I32(u.m_Owner);
    out.Vec3(u.m_Position);
    out.Quat(u.m_Orientation);
    // 2: the position interpolators, two vectors, the attachment, the
    // player words, the invincible flag and the base record.
    WriteUnitBlockMarkers(out);
    for (const PositionInterpolator& p : u.m_Interp) {
        out.Vec3(p.m_RemainingA);
        out.Vec3(p.m_RemainingB);
        out.U32(p.m_TimeLeftA);
        out.U32(p.m_TimeLeftB);
        out.U32(p.m_DelayA);
        out.U32(p.m_DelayB);
        out.U32(p.m_StampA);
        out.U32(p.m_StampB);
    }
    out.Vec3(u.m_PrevPos);
    out.Vec3(u.m_MoveGoal);
    const UnitAttachment& a = u.m_Attachment;
    const bool anchorAlive = a.m_pObject != nullptr && LiveUnitWord(a.m_pObject) != 0;
    out.I32(kAttachmentVersion);
    out.I32(anchorAlive ? a.m_Mode : 0);
    out.I32(anchorAlive ? a.m_Bone : 0);
    out.Vec3(anchorAlive ? a.m_Offset : Z_Vector());
    out.U32(anchorAlive ? a.m_pObject->GetHandle() : 0u);
    out.I32(u.m_Owner);
    out.I32(u.m_Owner);
    out.I32(u.m_Invulnerable);
    WriteBaseObjectRecord(out, u);
    // 3: the order stack.
    WriteUnitBlockMarkers(out);
    WriteOrders(out, u.m_Orders);
    // 4: the unit's own unit list (those in melee with it), living ones.
    WriteUnitBlockMarkers(out);
    std::vector<uint32_t> attackers;
    for (auto* n = u.m_Attackers.GetHead(); n != nullptr; n = n->Next())
        if (const uint32_t h = LiveUnitWord(n->Data()))
            attackers.push_back(h);
    out.U32(static_cast<uint32_t>(attackers.size()));
    for (uint32_t h : attackers)
        out.U32(h);
    // 5: screen and building state (the on-screen word is 0: what one
    // machine shows is no part of a saved game).
    WriteUnitBlockMarkers(out);
    out.I32(0);
    out.I32(u.m_Selected);
    out.I32(u.m_InBuilding);
    out.Vec3(u.m_SightPosition);
    for (int32_t v : {u.m_WarParty, u.m_GroupLabel, u.m_GroupLabel2, u.m_Riding, u.m_MeleeEngaged, u.m_RangedEngaged,
                      static_cast<int32_t>(u.m_EngageTargetHandle), u.m_EngageTargetClass, u.m_UseRanged,
                      u.m_LeashHandle, u.m_LeashClass, u.m_LeashPosValid, u.m_WatchAfterMove})
        out.I32(v);
    // 6: health and stamina (16.16).
    WriteUnitBlockMarkers(out);
    out.I32(u.m_Health);
    out.I32(u.m_Stamina);
    // 7: the drawn transform.
    WriteUnitBlockMarkers(out);
    out.Zeros(8);
    out.Vec3(u.m_Position);
    out.Quat(u.m_DrawOrient);
    out.Quat(u.m_PrevOrient);
    // 8: links to other units.
    WriteUnitBlockMarkers(out);
    out.Zeros(6 * 4);
    out.U32(LiveUnitWord(u.m_PairedWith));
    out.I32(0);
    out.U32(LiveUnitWord(u.m_pPartner));
    out.U32(LiveUnitWord(u.m_pMount));
    out.U32(LiveUnitWord(u.m_pRider));
    out.U32(LiveUnitWord(u.m_pClaimedHorse));
    out.U32(LiveUnitWord(u.m_pHerdLeader));
    const uint32_t boundBy = LiveUnitWord(u.m_PairedBy);
    out.U32(boundBy != 0 ? 1u : 0u);
    if (boundBy != 0)
        out.U32(boundBy);
    out.Vec3(u.m_AnchorPos);
    out.I32(0);
    // 9: buildings, the world object, the techniques.
    WriteUnitBlockMarkers(out);
    out.I32(kRecordVersion);
    out.Zeros(3 * 4);
    Building* slot = u.m_pSlotBuilding;
    Building* inside = u.m_pBuilding;
    out.U32(slot != nullptr && !slot->IsDead() ? slot->GetHandle() : 0u);
    out.U32(inside != nullptr && !inside->IsDead() ? inside->GetHandle() : 0u);
    out.I32(u.m_BuildingSlot);
    WorldObject* object = static_cast<WorldObject*>(u.m_pWorldObject);
    out.U32(object != nullptr && !object->IsDead() ? object->GetHandle() : 0u);
    out.I32(0);
    out.BitArray(u.m_Techniques);
    out.Zeros(5 * 4);
    // 10: the building it is sent to, its scan countdown, what it carries,
    // its leash and the point it fights at.
    WriteUnitBlockMarkers(out);
    out.U32(u.m_TargetBuilding);
    out.I32(u.m_AcquireCountdown);
    out.Zeros(12 * 4);
    out.U32(u.m_Water);
    out.U32(u.m_Rice);
    out.Vec3(Z_Vector());
    out.Zeros(6 * 4);
    out.Vec3(u.m_LeashPos);
    out.Zeros(2 * 4);
    out.Vec3(u.m_EngageTargetPos);
    out.Zeros(3 * 4);
    // 11.
    WriteUnitBlockMarkers(out);
    out.Zeros(4 * 4);
    // 12: the region.
    WriteUnitBlockMarkers(out);
    out.Zeros(2 * 4);
    out.U32(u.m_Region);
    // 13: magic. The abilities are kept by their own sections; the unit's
    // lists name none here.
    WriteUnitBlockMarkers(out);
    out.U32(0);
    out.U32(0);
    out.Zeros(3 * 4);
    out.Marker();
    out.U32(0);
    out.Marker();
    out.U32(0);
    // 14: movement.
    WriteUnitBlockMarkers(out);
    const bool hasPath = u.m_pPath != nullptr;
    const bool hasGroup =
        u.m_pPathingGroup != nullptr && PathingGroupManager::FindById(u.m_pPathingGroup->m_Id) != nullptr;
    out.I32(hasPath ? 1 : 0);
    out.I32(hasGroup ? 1 : 0);
    if (hasPath)
        out.U32(u.m_pPath->GetId());
    if (hasGroup)
        out.U32(u.m_pPathingGroup->m_Id);
    const UnitSteering& b = u.m_SteeringBody;
    out.I32(u.m_pSteering != nullptr ? 1 : 0);
    out.Vec3(b.m_Position);
    out.F32(b.m_Speed);
    out.U32(b.m_Reserved[0]);
    out.U32(b.m_Reserved[1]);
    out.Zeros(3 * 4);
    out.F32(u.m_AnimSpeed);
    out.Zeros(7 * 4);
    out.Vec3(u.m_FormationOffset);
    out.Vec3(u.m_GroupPos);
    out.I32(u.m_GroupArrived);
    out.Vec3(u.m_SteerTarget);
    out.Vec3(u.m_LineCheckPos);
    out.Vec3(u.m_ObstacleCheckPos);
    out.Vec3(u.m_StepStartPos);
    out.Vec3(u.m_StepEndPos);
    out.Zeros(8 * 4);
    WriteBaseObjectRecord(out, u.m_GoalMarker);
    // 15: the animation.
    WriteUnitBlockMarkers(out);
    out.I32(u.GetAnimation());
    out.I32(u.GetAnimationEntry());
    out.F32(u.GetAnimationPosition());
    out.Marker();
}

// --- Reading ----------------------------------------------------------------------------

bool UnitRecord::ReadOrders(SaveGameReader& in, std::vector<Order>* orders)
{
    if (in.Version({kOrderHandlerVersion}, "an order stack has a bad version number") == 0)
        return false;
    for (int i = 0; i < 4; ++i)
        in.Marker();
    const uint32_t capacity = in.U32();
    if (in.Ok() && capacity > kOrderCapacity)
        return in.Fail("an order stack is larger than a unit's");
    in.Marker();
    in.Marker();
    const uint32_t n = in.Count(capacity, ORDER_BYTES);
    for (uint32_t i = 0; i < n && in.Ok(); ++i) {
        Order order;
        in.Raw(order.Bytes(), ORDER_BYTES);
        if (in.Ok() && (order.m_Kind < 0 || order.m_Kind >= ORDER_KIND_COUNT))
            return in.Fail("an order has an unknown kind");
        if (!in.Ok() || orders == nullptr)
            continue;
        // The callback word meant nothing in the file: a move gets its
        // callback back from the table index, every other order none.
        const int32_t index = order.GetInt(56);
        OrderCallback done = nullptr;
        if (order.m_Kind == ORDER_MOVE && index >= 0 && index < 7)
            done = OrderManager::GetCallback(index);
        order.SetDoneCallback(done, order.GetInt(52));
        orders->push_back(order);
    }
    in.Marker();
    in.Marker();
    in.I32();
    in.Marker();
    return in.Ok();
}

bool UnitRecord::Read(SaveGameReader& in, StagedUnitFields& out)
{
    const int32_t version = in.Version({100, 101, 102}, "a unit record has a bad version number");
    if (!ReadUnitBlockMarkers(in))
        return false;
    out.kind = in.I32();
    out.owner = in.I32();
    in.Vec3(out.position);
    in.Quat(out.rotation);
    if (in.Ok() && (out.kind < 0 || out.kind >= UNIT_KIND_COUNT || gDatLoader.FindRow(DAT_Units, out.kind) == nullptr))
        return in.Fail("a unit has an unknown kind");
    if (in.Ok() && (out.owner < 0 || out.owner > UNIT_NEUTRAL_OWNER))
        return in.Fail("a unit's owner is out of range");
    // 2.
    ReadUnitBlockMarkers(in);
    in.Skip(96 + 24);
    if (in.Version({kAttachmentVersion}, "an attachment has a bad version number") == 0)
        return false;
    out.attachMode = in.I32();
    out.attachBone = in.I32();
    in.Vec3(out.attachOffset);
    out.attachAnchor = in.HandleOrZero(kUnitPool);
    if (in.Ok() && (out.attachMode < 0 || out.attachMode > 2))
        return in.Fail("an attachment mode is out of range");
    in.I32();
    in.I32();
    if (version >= 101)
        out.invincible = in.I32() != 0 ? 1 : 0;
    BaseObjectRecord base;
    ReadBaseObjectRecord(in, base);
    // 3.
    ReadUnitBlockMarkers(in);
    out.orders.clear();
    ReadOrders(in, &out.orders);
    // 4.
    ReadUnitBlockMarkers(in);
    ReadUnitHandleList(in, kUnitPool, kUnitPool);
    // 5.
    ReadUnitBlockMarkers(in);
    in.I32();
    in.I32();
    out.inBuilding = in.I32() != 0 ? 1 : 0;
    in.Vec3(out.sightPosition);
    out.warParty = in.I32();
    out.group = in.I32();
    out.group2 = in.I32();
    out.riding = in.I32() != 0 ? 1 : 0;
    out.melee = in.I32() != 0 ? 1 : 0;
    out.ranged = in.I32() != 0 ? 1 : 0;
    out.engageHandle = in.U32() & 0xFFFFu;
    out.engageClass = in.I32();
    out.useRanged = in.I32() != 0 ? 1 : 0;
    out.leashHandle = static_cast<int32_t>(in.U32() & 0xFFFFu);
    out.leashClass = in.I32();
    out.leashValid = in.I32() != 0 ? 1 : 0;
    out.watchAfterMove = in.I32() != 0 ? 1 : 0;
    // 6.
    ReadUnitBlockMarkers(in);
    out.health = in.I32();
    out.stamina = in.I32();
    // 7.
    ReadUnitBlockMarkers(in);
    in.Skip(8 + 12);
    in.Quat(out.drawOrient);
    in.Quat(out.prevOrient);
    // 8.
    ReadUnitBlockMarkers(in);
    in.Skip(6 * 4);
    out.pairedWith = in.HandleOrZero(kUnitPool);
    in.I32();
    for (uint32_t* link : {&out.partner, &out.mount, &out.rider, &out.claimedHorse, &out.herdLeader})
        *link = in.HandleOrZero(kUnitPool);
    const uint32_t bound = in.Count(kUnitPool, 4);
    for (uint32_t i = 0; i < bound && in.Ok(); ++i) {
        const uint32_t h = in.HandleOrZero(kUnitPool);
        if (i == 0)
            out.pairedBy = h;
    }
    in.Vec3(out.anchorPos);
    in.I32();
    // 9.
    ReadUnitBlockMarkers(in);
    in.I32();
    in.Skip(3 * 4);
    out.slotBuilding = in.HandleOrZero(kUnitLinkBuildingPool);
    out.insideBuilding = in.HandleOrZero(kUnitLinkBuildingPool);
    out.buildingSlot = in.I32();
    out.worldObject = in.HandleOrZero(kUnitLinkObjectPool);
    in.I32();
    in.BitArray(out.techniques, 4096);
    in.Skip(5 * 4);
    // 10, 11, 12.
    ReadUnitBlockMarkers(in);
    out.targetBuilding = in.U32() & 0xFFFFu;
    out.acquireCountdown = in.I32();
    in.Skip(12 * 4);
    out.water = in.U32();
    out.rice = in.U32();
    in.Skip(12 + 6 * 4);
    in.Vec3(out.leashPos);
    in.Skip(8);
    in.Vec3(out.engagePos);
    in.Skip(3 * 4);
    ReadUnitBlockMarkers(in);
    in.Skip(4 * 4);
    ReadUnitBlockMarkers(in);
    in.Skip(2 * 4);
    out.region = in.U32();
    // 13.
    ReadUnitBlockMarkers(in);
    in.Skip(5 * 4);
    in.Marker();
    ReadUnitHandleList(in, kUnitLinkAbilityPool, kUnitLinkAbilityPool);
    in.Marker();
    ReadUnitHandleList(in, kUnitLinkAbilityPool, kUnitLinkAbilityPool);
    // 14.
    ReadUnitBlockMarkers(in);
    const int32_t hasPath = in.I32();
    const int32_t hasGroup = in.I32();
    if (in.Ok() && hasPath != 0 && in.U32() >= PATH_POOL_SIZE)
        return in.Fail("a unit's path id is out of the pool");
    if (in.Ok() && hasGroup != 0 && in.U32() >= PATHING_GROUP_COUNT)
        return in.Fail("a unit's pathing-group id is out of the pool");
    in.Skip(4 + 12 + 6 * 4 + 8 * 4 + 7 * 12 + 4 + 8 * 4);
    ReadBaseObjectRecord(in, base);
    if (!in.Ok())
        return false;
    if (version >= 102) {
        ReadUnitBlockMarkers(in);
        out.animation = in.I32();
        out.animationVariant = in.I32();
        out.animationTime = in.F32();
    }
    return in.Marker();
}

// --- The section ----------------------------------------------------------------------------

bool WriteUnitsSection(SaveGameWriter& out)
{
    out.Marker();
    out.I32(kUnitManagerVersion);
    out.Marker();
    // The manager's words.
    out.Marker();
    out.U32(UnitManager::GetUnitCount());
    out.U32(UnitManager::GetFreeCount());
    out.Zeros(3 * 4);
    // The units in use.
    out.Marker();
    std::vector<Unit*> units;
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        units.push_back(u);
    out.U32(static_cast<uint32_t>(units.size()));
    for (Unit* u : units) {
        out.U32(u->GetHandle());
        UnitRecord::Write(out, *u);
    }
    // The manager's two unit lists are kept in its own record.
    out.Marker();
    out.U32(0);
    out.Marker();
    out.U32(0);
    out.Marker();
    out.Marker();
    out.Marker();
    // The units of each player.
    out.Marker();
    for (uint32_t p = 0; p < kUnitListPlayers; ++p) {
        std::vector<uint16_t> handles;
        uint32_t c = 0;
        for (Unit* u = UnitManager::FirstPlayerUnit(static_cast<int32_t>(p), &c); u != nullptr;
             u = UnitManager::NextPlayerUnit(static_cast<int32_t>(p), &c))
            handles.push_back(u->GetHandle());
        out.U32(static_cast<uint32_t>(handles.size()));
        for (uint16_t h : handles)
            out.U32(h);
    }
    return out.Ok();
}

bool ReadUnitsSection(SaveGameReader& in)
{
    sUnits.clear();
    in.Marker();
    if (in.Version({kUnitManagerVersion}, "UnitManager load failed: bad version number") == 0)
        return false;
    in.Marker();
    in.Marker();
    in.Skip(5 * 4);
    in.Marker();
    const uint32_t n = in.Count(kUnitPool, kMinUnitRecordBytes);
    if (!in.Charge(uint64_t(n) * sizeof(StagedUnit)))
        return false;
    sUnits.resize(n);
    std::vector<uint8_t> seen(kUnitPool, 0);
    for (StagedUnit& s : sUnits) {
        const uint32_t word = in.U32();
        if (in.Ok() && (word > 0xFFFF || (word & 0x3FFF) >= kUnitPool || seen[word & 0x3FFF]))
            return in.Fail("a unit's handle is out of the pool or named twice");
        seen[word & 0x3FFF] = 1;
        s.handle = static_cast<uint16_t>(word);
        if (!UnitRecord::Read(in, s.f))
            return false;
        if (!in.Charge(uint64_t(s.f.orders.size()) * sizeof(Order)))
            return false;
    }
    for (int list = 0; list < 2; ++list) {
        in.Marker();
        ReadUnitHandleList(in, kUnitPool, kUnitPool);
    }
    in.Marker();
    in.Marker();
    in.Marker();
    in.Marker();
    for (uint32_t p = 0; p < kUnitListPlayers && in.Ok(); ++p)
        ReadUnitHandleList(in, kUnitPool, kUnitPool);
    return in.Ok();
}

bool WriteUnitsRecord(SaveGameWriter& out)
{
    return WriteRecordBytes(out, [](Z_File& f) { return UnitManager::SaveUnits(f) != 0; });
}

bool ReadUnitsRecord(SaveGameReader& in)
{
    sHasUnitsRecord = ReadRecordBytes(in, sUnitsRecord);
    if (!sHasUnitsRecord)
        return false;
    // Every slot the record names is checked now, before the running game
    // is torn down for the reload that applies it.
    const char* why = nullptr;
    if (!CheckRecordBytes(sUnitsRecord, [&why](Z_File& f) { return UnitManager::CheckUnitsRecord(f, &why) != 0; })) {
        sHasUnitsRecord = false;
        return in.Fail(why != nullptr ? why : "the units' record is not valid");
    }
    return true;
}

bool ApplyUnitsSection()
{
    if (sHasUnitsRecord) {
        // The buildings and world objects the units stand in or hold come
        // later in the file: their links wait for RelinkUnitsToObjects.
        sUnitsAwaitLinks = true;
        return ApplyRecordBytes(sUnitsRecord, [](Z_File& f) { return UnitManager::LoadUnits(f, 0) != 0; });
    }
    // Without the manager's record: each unit comes back in its slot from
    // its record, then the units find one another.
    UnitManager::Reset();
    std::vector<Unit*> made;
    made.reserve(sUnits.size());
    for (const StagedUnit& s : sUnits) {
        const UnitRecord::StagedUnitFields& f = s.f;
        Z_Matrix transform;
        transform.Set(f.rotation, f.position);
        Unit* u = UnitManager::CreateUnit(f.kind, f.owner, transform, 0, static_cast<int32_t>(HandleToIndex(s.handle)));
        if (u == nullptr)
            return false;
        UnitRecord::SetHealth(*u, f.health, f.stamina);
        u->m_Invulnerable = f.invincible;
        u->m_SightPosition = f.sightPosition;
        u->m_WarParty = f.warParty;
        u->m_GroupLabel = f.group;
        u->m_GroupLabel2 = f.group2;
        u->m_Riding = f.riding;
        u->m_MeleeEngaged = f.melee;
        u->m_RangedEngaged = f.ranged;
        u->m_EngageTargetHandle = static_cast<uint16_t>(f.engageHandle);
        u->m_EngageTargetClass = f.engageClass;
        u->m_UseRanged = f.useRanged;
        u->m_LeashHandle = f.leashHandle;
        u->m_LeashClass = f.leashClass;
        u->m_LeashPosValid = f.leashValid;
        u->m_WatchAfterMove = f.watchAfterMove;
        u->m_DrawOrient = f.drawOrient;
        u->m_PrevOrient = f.prevOrient;
        u->m_AnchorPos = f.anchorPos;
        u->m_Techniques = f.techniques;
        u->m_TargetBuilding = static_cast<uint16_t>(f.targetBuilding);
        u->m_AcquireCountdown = f.acquireCountdown;
        u->m_Water = f.water;
        u->m_Rice = f.rice;
        u->m_LeashPos = f.leashPos;
        u->m_EngageTargetPos = f.engagePos;
        u->m_Region = f.region;
        // The order stack from its base up, as it stood.
        if (!f.orders.empty() && u->m_Orders.SetBaseOrder(u->m_Orders.GetMaxSize(), f.orders[0])) {
            for (size_t i = 1; i < f.orders.size(); ++i)
                u->m_Orders.PushOrder(f.orders[i], 1);
        }
        if (f.animation >= 0) {
            AnimRequest r;
            r.State = f.animation;
            r.Variant = f.animationVariant;
            u->SetAnimation(r);
            u->SetAnimationPosition(f.animationTime);
        }
        made.push_back(u);
    }
    // A link names a unit of the file by its handle (0: none).
    auto unitOf = [](uint32_t handle) -> Unit* {
        if (handle == SAVE_NO_HANDLE || HandleToIndex(static_cast<uint16_t>(handle)) >= UNIT_POOL_CAPACITY)
            return nullptr;
        Unit* u = UnitManager::GetUnit(HandleToIndex(static_cast<uint16_t>(handle)));
        return u != nullptr && u->IsInUse() ? u : nullptr;
    };
    for (size_t i = 0; i < made.size(); ++i) {
        const UnitRecord::StagedUnitFields& f = sUnits[i].f;
        Unit* u = made[i];
        u->m_PairedWith = unitOf(f.pairedWith);
        u->m_PairedBy = unitOf(f.pairedBy);
        u->m_pPartner = unitOf(f.partner);
        u->m_pMount = unitOf(f.mount);
        u->m_pRider = unitOf(f.rider);
        u->m_pClaimedHorse = unitOf(f.claimedHorse);
        u->m_pHerdLeader = unitOf(f.herdLeader);
        if (const Unit* anchor = unitOf(f.attachAnchor)) {
            u->m_Attachment.m_Mode = f.attachMode;
            u->m_Attachment.m_Bone = f.attachBone;
            u->m_Attachment.m_Offset = f.attachOffset;
            u->m_Attachment.m_pObject = anchor;
        }
    }
    sStagedAwaitLinks = true;
    return true;
}

void RelinkUnitsToObjects()
{
    if (sUnitsAwaitLinks)
        UnitManager::RelinkLoadedUnits();
    sUnitsAwaitLinks = false;
    if (!sStagedAwaitLinks)
        return;
    sStagedAwaitLinks = false;
    // Units put back from their records: the buildings they work at or
    // stand in (a dead one is none) and the world object they hold.
    auto buildingOf = [](uint32_t handle) -> Building* {
        Building* b = handle != SAVE_NO_HANDLE ? GetBuildingFromHandle(static_cast<uint16_t>(handle), 0) : nullptr;
        return b != nullptr && !b->IsDead() ? b : nullptr;
    };
    for (const StagedUnit& s : sUnits) {
        Unit* u = UnitManager::GetUnit(HandleToIndex(s.handle));
        if (u == nullptr || !u->IsInUse())
            continue;
        u->m_pSlotBuilding = buildingOf(s.f.slotBuilding);
        u->m_BuildingSlot = u->m_pSlotBuilding != nullptr ? s.f.buildingSlot : -1;
        u->m_pBuilding = buildingOf(s.f.insideBuilding);
        u->m_InBuilding = u->m_pBuilding != nullptr ? s.f.inBuilding : 0;
        u->m_pWorldObject = nullptr;
        if (s.f.worldObject != SAVE_NO_HANDLE && ObjectManager::IsInitialised()) {
            WorldObject* o = ObjectManager::GetObject(HandleToIndex(static_cast<uint16_t>(s.f.worldObject)));
            if (o != nullptr && o->GetHandle() == s.f.worldObject && !o->IsDead())
                u->m_pWorldObject = o;
        }
    }
}

void DiscardUnitsSection()
{
    sUnitsAwaitLinks = false;
    sStagedAwaitLinks = false;
    sUnits.clear();
    sUnits.shrink_to_fit();
    sUnitsRecord.clear();
    sUnitsRecord.shrink_to_fit();
    sHasUnitsRecord = false;
}

void UnitRecord::SetHealth(Unit& u, int32_t health, int32_t stamina)
{
    u.m_Health = health;
    u.m_Stamina = stamina;
}
