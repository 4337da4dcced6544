// The world-object section and the static-object section of a saved game.
// World objects are created again in their pool slots under their saved
// handles; static objects are the level's own, so their records are laid
// over the objects the level start placed in the same slots.
#include "SaveGame/WorldObjectRecords.h"

#include <vector>

#include "SaveGame/BaseObjectRecord.h"
#include "SaveGame/SaveFieldIO.h"
#include "SaveGame/SaveGameStream.h"
#include "SaveGame/UnitRecord.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Matrix.h"

namespace {

// Saves two object pools and restores them by different routes. The section readers check the
// entries into file-local vectors, the Apply functions change the live pools from them, and the
// Discard functions release them. World objects have a second block, the extension, whose
// per-object values carry no handle: they are matched to sWorld by position. The section therefore
// has to be read before the extension, and both writers have to walk the manager in the same
// order. ApplyWorldObjectsSection uses both blocks and then has the units look up their objects
// again.
constexpr int32_t kObjectManagerVersion = 100;
constexpr int32_t kWorldRecordVersion = 100;
constexpr int32_t kStaticRecordVersion = 101;
// The code takes a handle's low 14 bits as the pool slot, so both pool sizes have to stay within
// 16384.
constexpr uint32_t kWorldObjectPool = 4000;
constexpr uint32_t kStaticObjectPool = 5000;
// Kind, owner and handle, then the record: version, kind, owner, base
// record and 256 bytes of words.
constexpr uint32_t kWorldEntryBytes = 12 + 12 + 68 + 256;
// 149 bytes, the size of a version 101 entry. Version 100 has one word more, so this is the
// smaller of the two accepted sizes.
constexpr uint32_t kStaticEntryBytes = 8 + 8 + 68 + 4 * 3 + 12 + 1 + 8 + 8 + 16 + 8;

struct StagedWorldObject
{
    // The whole saved handle and not just the slot, because the apply puts it back into the
    // object's word.
    uint16_t handle = 0;
    int32_t kind = 0, owner = -1;
    BaseObjectRecord base;
    int32_t removed = 0, createdGame = 0, claimed = 0, water = 0, amount = 0;
    int32_t lastGrowth = 0, claimant = 0xFFFF, growth = 0;
};

struct StagedStaticObject
{
    uint16_t handle = 0;
    int32_t kind = 0;
    BaseObjectRecord base;
    int32_t hitPoints = 0, fire = 0, waterBody = -1, markerValue = 0, markerCount = 0, markerType = 0;
    float scale[3] = {1.0f, 1.0f, 1.0f};
    uint8_t weight = 0;
};

std::vector<StagedWorldObject> sWorld;
std::vector<StagedStaticObject> sStatic;

// The world objects' state beyond their records (motion of boulders, the
// forest alerts, the rice steps), checked when read and kept as bytes: the
// apply reads them again straight into the objects. Empty without the
// extension.
std::vector<uint8_t> sWorldExact;

// One field list serves both directions: with SaveFieldsOut it writes the object's values, with
// SaveFieldsIn it overwrites them. The order of the calls is the layout of the extension, so
// moving, adding or removing a field changes how existing saves are read.
template <class IO>
void TransferWorldObject(IO& io, WorldObject& o)
{
    io.V(o.m_PrevPosition);
    io.Q(o.m_PrevOrientation);
    io.Q(o.m_PrevSpin);
    io.V(o.m_PrevVelocity);
    io.U(o.m_LastPhysicsTime);
    io.I(o.m_AtRest);
    io.Q(o.m_Spin);
    io.V(o.m_BodyVelocity);
    io.V(o.m_SpinAxis);
    io.F(o.m_SpinRate);
    io.F(o.m_Radius);
    io.I(o.m_Stuck);
    io.I(o.m_InWater);
    io.F(o.m_BoulderWord);
    io.V(o.m_PredPosition);
    io.V(o.m_PredVelocity);
    io.V(o.m_PredSpinAxis);
    io.F(o.m_PredSpinRate);
    io.Q(o.m_PredSpin);
    io.U(o.m_SplatMarks);
    io.U(o.m_LastUpdateTime);
    for (int32_t* v : {&o.m_AmbientEvent, &o.m_AlertRadius, &o.m_AlertSound, &o.m_AmbientLifeRow})
        io.I(*v);
    io.U(o.m_AmbientInterval);
    io.U(o.m_LastAmbientTime);
    io.U(o.m_LastAlertTime);
    for (int32_t* v : {&o.m_Alerted, &o.m_AlertCountdown, &o.m_LastWhole, &o.m_HalfStep})
        io.I(*v);
}

// The manager's words: the step time, the growth switch and the free
// slots' handles in the order creation takes them.
template <class IO>
void TransferWorldManager(IO& io, uint32_t& stepTime, int32_t& growth, std::vector<uint16_t>& freeOrder)
{
    io.U(stepTime);
    io.I(growth);
    // On saving, the list's own size goes in. On loading, the list starts empty and takes its size
    // from the count, with the pool size and 4 bytes per handle as limits.
    freeOrder.resize(io.Count(static_cast<uint32_t>(freeOrder.size()), kWorldObjectPool, 4));
    for (uint16_t& h : freeOrder) {
        // A handle has 16 bits in memory but takes a 32-bit word in the file; the local carries it
        // in either direction.
        uint32_t w = h;
        io.U(w);
        h = static_cast<uint16_t>(w);
    }
}

}  // namespace

// --- World objects ---------------------------------------------------------------------

bool WriteWorldObjectsSection(SaveGameWriter& out)
{
    // The entries follow the manager's walk, and WriteWorldObjectsExtension relies on the same
    // walk. Creating or destroying an object between the two writes would pair fields with the
    // wrong entries.
    std::vector<WorldObject*> objects;
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node))
        objects.push_back(o);
    out.I32(kObjectManagerVersion);
    out.U32(static_cast<uint32_t>(objects.size()));
    for (WorldObject* o : objects) {
        out.I32(o->m_Kind);
        out.I32(o->m_Owner);
        out.U32(o->GetHandle());
        out.I32(kWorldRecordVersion);
        out.I32(o->m_Kind);
        out.I32(o->m_Owner);
        WriteBaseObjectRecord(out, *o);
        // The state word, then the words in field order.
        out.I32(o->m_Removed ? 0 : 1);
        out.U32(o->m_CreatedGame);
        out.I32(o->m_Claimed);
        out.I32(o->m_Water);
        out.I32(o->m_Amount);
        out.U32(o->m_LastGrowthTime);
        out.U32(o->m_Claimant);
        out.Zeros(4);
        // 188 zero bytes, with 4 before and 12 after: the reader skips them as one run of 204.
        // Seven words (28), this run, the growth word (4) and the last 20 make up the 256 bytes
        // counted in kWorldEntryBytes.
        out.Zeros(76 + 72 + 40);
        out.Zeros(3 * 4);
        out.I32(o->m_GrowthAccumulator);
        out.Zeros(3 * 4 + 8);
    }
    return out.Ok();
}

bool ReadWorldObjectsSection(SaveGameReader& in)
{
    sWorld.clear();
    if (in.Version({kObjectManagerVersion}, "ObjectManager load failed: bad version number") == 0)
        return false;
    const uint32_t n = in.Count(kWorldObjectPool, kWorldEntryBytes);
    if (!in.Charge(uint64_t(n) * sizeof(StagedWorldObject)))
        return false;
    sWorld.resize(n);
    // Marks slots, not whole handles: 0x0005 and 0x4005 differ but share slot 5, so the second one
    // fails. The apply relies on this, as a second entry for a slot would destroy the object made
    // from the first.
    std::vector<uint8_t> seen(kWorldObjectPool, 0);
    for (StagedWorldObject& s : sWorld) {
        s.kind = in.I32();
        s.owner = in.I32();
        const uint32_t handle = in.U32();
        if (!in.Ok())
            return false;
        if (handle > 0xFFFF || (handle & 0x3FFF) >= kWorldObjectPool || seen[handle & 0x3FFF])
            return in.Fail("a world object's handle is out of the pool or named twice");
        seen[handle & 0x3FFF] = 1;
        s.handle = static_cast<uint16_t>(handle);
        if (s.kind < 0 || s.kind >= WORLD_KIND_COUNT || s.owner < -1 || s.owner > 9)
            return in.Fail("a world object's kind or owner is out of range");
        if (in.Version({kWorldRecordVersion}, "WorldObject load failed: bad version number") == 0)
            return false;
        // The comparison stops at the first mismatch and may leave the owner word unread, which
        // does not matter because the section fails then.
        if (in.I32() != s.kind || in.I32() != s.owner)
            return in.Fail("a world object's record does not match its entry");
        ReadBaseObjectRecord(in, s.base);
        // The file's word is the opposite of m_Removed: 0 means removed, and any other value means
        // the object is in place.
        s.removed = in.I32() == 0 ? 1 : 0;
        s.createdGame = in.I32();
        s.claimed = in.I32();
        s.water = in.I32();
        s.amount = in.I32();
        s.lastGrowth = in.I32();
        s.claimant = in.I32();
        in.Skip(4 + 76 + 72 + 40 + 3 * 4);
        s.growth = in.I32();
        in.Skip(3 * 4 + 8);
        // Ok is asked first so that a failed read is not reported as a bad claimant. 0xFFFF itself
        // passes.
        if (in.Ok() && (s.claimant < 0 || s.claimant > 0xFFFF))
            return in.Fail("a world object's claimant is not a handle");
        if (!in.Ok())
            return false;
    }
    return in.Ok();
}

bool ApplyWorldObjectsSection()
{
    // Without the pool, a section with no entries still succeeds and one with entries fails. The
    // units are relinked in both cases.
    if (!ObjectManager::IsInitialised()) {
        RelinkUnitsToObjects();
        return sWorld.empty();
    }
    ObjectManager::LoadRiceModels();
    for (const StagedWorldObject& s : sWorld) {
        const uint32_t index = HandleToIndex(s.handle);
        // The creation below asks for this very slot, so an object already living there has to go
        // first.
        if (WorldObject* old = ObjectManager::GetObject(index); old != nullptr && !old->IsFree())
            ObjectManager::DestroyObject(old);
        Z_Matrix placement;
        placement.Set(s.base.rotation, s.base.position);
        WorldObject* o = ObjectManager::CreateObject(s.kind, s.owner, placement, static_cast<int32_t>(index));
        if (o == nullptr)
            return false;
        // The handle sits in the upper 16 bits. With handle 0x4005 and a word of 0x00051234 the
        // result is 0x40051234: the lower half stays as creation set it, and references saved
        // under the old handle find this object again.
        o->m_ObjectWord = (static_cast<uint32_t>(s.handle) << 16) | (o->m_ObjectWord & 0xFFFFu);
        ApplyBaseObjectRecord(*o, s.base);
        o->m_Removed = s.removed;
        o->m_CreatedGame = static_cast<uint32_t>(s.createdGame);
        o->m_Claimed = s.claimed != 0 ? 1 : 0;
        o->m_Water = s.water;
        o->m_Amount = s.amount;
        o->m_LastGrowthTime = static_cast<uint32_t>(s.lastGrowth);
        o->m_Claimant = static_cast<uint16_t>(s.claimant);
        o->m_GrowthAccumulator = s.growth;
        o->RestorePlacement(s.base.rotation, s.base.position);
        // Applied a second time so that the saved base record has the last word over whatever
        // RestorePlacement set.
        ApplyBaseObjectRecord(*o, s.base);
        // Only a paddy's model follows its amount; every other kind keeps the
        // model its creation gave it (its boxes are its extents each turn).
        if (o->IsRicePaddy())
            o->UpdateRiceModel();
    }
    // Parses the kept bytes from their start, in the order ReadWorldObjectsExtension went through
    // them. This comes after the loop because each staged object has to stand in its slot before
    // its fields can be written, and because the creations take slots themselves before the free
    // order is set.
    if (!sWorldExact.empty()) {
        SaveGameReader in(sWorldExact.data(), static_cast<uint32_t>(sWorldExact.size()));
        SaveFieldsIn io{in};
        uint32_t stepTime = 0;
        int32_t growth = 0;
        std::vector<uint16_t> freeOrder;
        TransferWorldManager(io, stepTime, growth, freeOrder);
        ObjectManager::RestoreStepTime(stepTime);
        ObjectManager::SetGrowthEnabled(growth);
        if (!freeOrder.empty() && !ObjectManager::RestoreFreeOrder(freeOrder))
            return false;
        for (const StagedWorldObject& s : sWorld)
            TransferWorldObject(io, *ObjectManager::GetObject(HandleToIndex(s.handle)));
        // The mission scripts' push switches (files since they were saved).
        if (!in.AtEnd())
            for (const StagedWorldObject& s : sWorld)
                ObjectManager::GetObject(HandleToIndex(s.handle))->SetPushable(in.U8());
    }
    // Left to the end because the units look for the objects they hold or stand in, and those have
    // to be back under their saved handles.
    RelinkUnitsToObjects();
    return true;
}

void DiscardWorldObjectsSection()
{
    sWorld.clear();
    sWorld.shrink_to_fit();
    sWorldExact.clear();
    sWorldExact.shrink_to_fit();
}

bool WriteWorldObjectsExtension(SaveGameWriter& out)
{
    SaveFieldsOut io{out};
    // The manager's words go through locals because TransferWorldManager takes references, which
    // it overwrites when loading.
    uint32_t stepTime = ObjectManager::GetStepTime();
    int32_t growth = ObjectManager::IsGrowthEnabled();
    std::vector<uint16_t> freeOrder = ObjectManager::GetFreeOrder();
    TransferWorldManager(io, stepTime, growth, freeOrder);
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node))
        TransferWorldObject(io, *o);
    // A walk of its own, so that the switches follow the fields of the last object. The readers
    // can then tell from the end of the data that an extension has none.
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node))
        out.U8(static_cast<uint8_t>(o->IsPushable()));
    return out.Ok();
}

bool ReadWorldObjectsExtension(SaveGameReader& in)
{
    SaveFieldsIn io{in};
    uint32_t stepTime = 0;
    int32_t growth = 0;
    std::vector<uint16_t> freeOrder;
    TransferWorldManager(io, stepTime, growth, freeOrder);
    // A game without the world-object pool writes no free list.
    if (in.Ok() && !freeOrder.empty() && freeOrder.size() + sWorld.size() != kWorldObjectPool)
        return in.Fail("the world objects' free list does not fit the pool");
    // Once the total fits, finding no slot twice proves that the staged objects and the free
    // handles cover the pool exactly: 120 objects go with 3880 free handles, and each of the 4000
    // slots appears once.
    std::vector<uint8_t> seen(kWorldObjectPool, 0);
    for (const StagedWorldObject& s : sWorld)
        seen[s.handle & 0x3FFFu] = 1;
    for (uint16_t h : freeOrder) {
        if ((h & 0x3FFFu) >= kWorldObjectPool || seen[h & 0x3FFFu])
            return in.Fail("the world objects' free list names a slot twice");
        seen[h & 0x3FFFu] = 1;
    }
    // The objects do not exist yet, so the fields are read into one throwaway object, each pass
    // overwriting the last. This moves through the bytes and shows whether there are enough of
    // them for the staged objects.
    static WorldObject scratch;
    for (size_t i = 0; i < sWorld.size() && in.Ok(); ++i)
        TransferWorldObject(io, scratch);
    if (in.Ok() && !in.AtEnd())
        for (size_t i = 0; i < sWorld.size() && in.Ok(); ++i)
            if (in.U8() > 1)
                return in.Fail("a world object's push switch is not 0 or 1");
    // Kept from offset 0, because the apply starts again with the manager's words.
    return in.CopySince(0, sWorldExact);
}

// --- Static objects ----------------------------------------------------------------------

bool WriteStaticObjectsSection(SaveGameWriter& out)
{
    std::vector<StaticObject*> objects;
    Z_List<StaticObject*>::Node* node = nullptr;
    for (StaticObject* o = StaticObjectManager::GetFirst(&node); o != nullptr; o = StaticObjectManager::GetNext(&node))
        objects.push_back(o);
    out.I32(kObjectManagerVersion);
    // The reader skips the capacity and the active count and sizes its list by the third number,
    // the entries that really follow.
    out.U32(StaticObjectManager::GetCapacity());
    out.U32(StaticObjectManager::GetActiveCount());
    out.U32(static_cast<uint32_t>(objects.size()));
    for (StaticObject* o : objects) {
        out.I32(o->m_Kind);
        out.U32(o->GetHandle());
        out.I32(kStaticRecordVersion);
        out.I32(o->m_Kind);
        WriteBaseObjectRecord(out, *o);
        out.I32(o->m_HitPoints);
        out.I32(o->m_Fire);
        out.I32(o->m_WaterBody);
        out.F32(o->m_Scale[0]);
        out.F32(o->m_Scale[1]);
        out.F32(o->m_Scale[2]);
        out.U8(o->m_AIMarkerWeight);
        out.I32(o->m_MarkerCount);
        out.I32(o->m_MarkerType);
        out.F32(-1.0f);
        out.F32(1.0f);
        out.I32(o->m_MarkerValue);
        out.Zeros(3 * 4);
        out.Zeros(2 * 4);
    }
    return out.Ok();
}

bool ReadStaticObjectsSection(SaveGameReader& in)
{
    sStatic.clear();
    if (in.Version({kObjectManagerVersion}, "StaticObjectManager load failed: bad version number") == 0)
        return false;
    in.Skip(8);
    const uint32_t n = in.Count(kStaticObjectPool, kStaticEntryBytes);
    if (!in.Charge(uint64_t(n) * sizeof(StagedStaticObject)))
        return false;
    sStatic.resize(n);
    std::vector<uint8_t> seen(kStaticObjectPool, 0);
    for (StagedStaticObject& s : sStatic) {
        s.kind = in.I32();
        const uint32_t handle = in.U32();
        if (!in.Ok())
            return false;
        if (handle > 0xFFFF || (handle & 0x3FFF) >= kStaticObjectPool || seen[handle & 0x3FFF])
            return in.Fail("a static object's handle is out of the pool or named twice");
        seen[handle & 0x3FFF] = 1;
        s.handle = static_cast<uint16_t>(handle);
        const int32_t version = in.Version({100, 101}, "StaticObject load failed: bad version number");
        // The kind is stored twice and both copies have to agree. If the reader has already
        // failed, for example on the version, plain false is returned and that earlier failure
        // stands.
        if (in.I32() != s.kind || s.kind < 0 || s.kind >= STATIC_KIND_COUNT)
            return in.Ok() ? in.Fail("a static object's kind is out of range") : false;
        ReadBaseObjectRecord(in, s.base);
        s.hitPoints = in.I32();
        s.fire = in.I32();
        s.waterBody = in.I32();
        // Version 100 has one more word between the water body and the scale; it is read only to
        // keep the position right.
        if (version == 100)
            in.I32();
        s.scale[0] = in.F32();
        s.scale[1] = in.F32();
        s.scale[2] = in.F32();
        s.weight = in.U8();
        s.markerCount = in.I32();
        s.markerType = in.I32();
        in.F32Raw();
        in.F32Raw();
        s.markerValue = in.I32();
        in.Skip(3 * 4 + 2 * 4);
        if (!in.Ok())
            return false;
    }
    return in.Ok();
}

// The reader checks slots against the fixed 5000, but a level may have fewer: slot 1200 passes
// there and fails here with a capacity of 1000. An empty section fits any capacity. The reason is
// set only on failure and points to a string literal, so the caller need not free it.
bool StaticObjectsFitPool(uint32_t capacity, const char** why)
{
    for (const StagedStaticObject& s : sStatic)
        if (HandleToIndex(s.handle) >= capacity) {
            *why = "a static object's handle is beyond the level's static objects";
            return false;
        }
    return true;
}

bool ApplyStaticObjectsSection()
{
    for (const StagedStaticObject& s : sStatic) {
        StaticObject* o = GetPooledStaticObject(HandleToIndex(s.handle));
        // The level placed its own objects; one the level no longer has is
        // passed over.
        if (o == nullptr || o->m_Kind < 0)
            continue;
        // Compared before m_Kind is overwritten below; afterwards the two would be equal and the
        // object would keep the row of its old kind.
        if (o->m_Kind != s.kind)
            o->SetKindRow(s.kind);
        o->m_Kind = s.kind;
        ApplyBaseObjectRecord(*o, s.base);
        o->m_HitPoints = s.hitPoints;
        o->m_Fire = s.fire;
        o->m_WaterBody = s.waterBody;
        o->m_MarkerValue = s.markerValue;
        o->m_MarkerCount = s.markerCount;
        o->m_MarkerType = s.markerType;
        for (int i = 0; i < 3; ++i)
            o->m_Scale[i] = s.scale[i];
        o->m_AIMarkerWeight = s.weight;
    }
    return true;
}

void DiscardStaticObjectsSection()
{
    sStatic.clear();
    sStatic.shrink_to_fit();
}
