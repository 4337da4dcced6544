// The visual-building section and the visual-object section of a saved
// game. Both are read after their owners (buildings, world and static
// objects), whose companions they restore.
#include "SaveGame/VisualRecords.h"

#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/VisualBuilding.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "SaveGame/BaseObjectRecord.h"
#include "SaveGame/SaveGameStream.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/VisualObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_BitArray.h"

namespace {

// Saves the drawn companions of buildings, world objects and static objects, and lays them back
// over a loaded game. The Read functions parse the bytes into two file-local vectors and leave the
// running game alone. The Apply functions walk those vectors, reach a live visual through its
// owner's pool slot and overwrite its fields, and the Discard functions release the vectors. Apply
// therefore needs a completed Read and owners that already exist, or an owned entry finds nothing
// to attach to. Each Write function sets a byte order that its Read has to follow word for word.
constexpr int32_t kVisualListVersion = 100;
constexpr int32_t kVisualBuildingVersion = 101;
constexpr int32_t kVisualObjectVersion = 100;
constexpr uint32_t kVisualBuildingPool = 2000;
constexpr uint32_t kVisualObjectPool = VISUAL_OBJECT_POOL_SIZE;
// The shortest accepted entry, 197 bytes: link 4, version 4, base record 68, marker 5, base record
// again 68, kind 4, position 12, seven words 28 and a float 4. Version 101 adds 16 bytes, left out
// here because a version 100 entry lacks them.
constexpr uint32_t kVisualBuildingEntryBytes = 4 + 4 + 68 + 5 + 68 + 4 + 12 + 7 * 4 + 4;
// 176 bytes, the sum of what WriteVisualObjectsSection puts out for one visual. A field added
// there has to be added here and in the reader too.
constexpr uint32_t kVisualObjectEntryBytes = 5 * 4 + 4 + 68 + 8 + 36 + 8 + 20 + 8 + 4;

struct StagedVisualBuilding
{
    int32_t building = -1;  // pool index, -1 none
    BaseObjectRecord base;
    int32_t kind = -1, seen = 0, state = -1, owner = -1, onlyFor = -1, clan = 4, model = -1, ghost = 0;
};

struct StagedVisualObject
{
    // Class 0 is a world object, 1 a static object and -1 neither. The index is the owner's pool
    // slot and stays -1 without an owner.
    int32_t ownerClass = -1, ownerIndex = -1;
    BaseObjectRecord base;
    int32_t shown = 0, growthStage = 3, partMask = 0;
    Z_Quaternion roll;
};

std::vector<StagedVisualBuilding> sVisualBuildings;
std::vector<StagedVisualObject> sVisualObjects;

}  // namespace

// --- Visual buildings ----------------------------------------------------------------------

bool WriteVisualBuildingsSection(SaveGameWriter& out)
{
    // Collected first because the count goes ahead of the entries and GetActive may return null,
    // so the active count alone could be too high. A manager that is not running gives a section
    // with zero entries.
    std::vector<VisualBuilding*> visuals;
    if (VisualBuildingManager::IsRunning())
        for (uint32_t i = 0; i < VisualBuildingManager::GetActiveCount(); ++i)
            if (VisualBuilding* v = VisualBuildingManager::GetActive(i))
                visuals.push_back(v);
    out.I32(kVisualListVersion);
    out.Marker();
    out.U32(static_cast<uint32_t>(visuals.size()));
    for (VisualBuilding* v : visuals) {
        const Building* b = v->GetBuilding();
        out.U32(b != nullptr ? b->GetHandle() : 0xFFFFFFFFu);
        out.I32(kVisualBuildingVersion);
        WriteBaseObjectRecord(out, *v);
        out.Marker();
        // The base record goes out twice with a marker between; the reader keeps the first copy
        // and only steps over the second.
        WriteBaseObjectRecord(out, *v);
        out.I32(v->m_Kind);
        out.Vec3(v->m_Position);
        out.I32(v->m_Seen);
        out.I32(v->m_DisplayedState);
        out.I32(v->m_Owner);
        out.I32(v->m_OnlyForPlayer);
        out.I32(v->m_Clan);
        out.I32(v->m_ModelId);
        out.I32(v->m_Ghost);
        out.Zeros(4 * 4);
        out.F32(0.0f);
    }
    return out.Ok();
}

bool ReadVisualBuildingsSection(SaveGameReader& in)
{
    sVisualBuildings.clear();
    if (in.Version({kVisualListVersion}, "VisualBuildingList load failed: bad version number") == 0 || !in.Marker())
        return false;
    // The pool size and the shortest entry limit the count, and its memory is charged before the
    // resize allocates it.
    const uint32_t n = in.Count(kVisualBuildingPool, kVisualBuildingEntryBytes);
    if (!in.Charge(uint64_t(n) * sizeof(StagedVisualBuilding)))
        return false;
    sVisualBuildings.resize(n);
    for (StagedVisualBuilding& s : sVisualBuildings) {
        const uint16_t link = in.HandleOrMinusOne(500);
        s.building = link == SAVE_NO_HANDLE ? -1 : static_cast<int32_t>(HandleToIndex(link));
        // The result is not tested here: a refused version shows in the Ok test after the last
        // field, before the values are judged.
        const int32_t version = in.Version({100, 101}, "VisualBuilding load failed: bad version number");
        ReadBaseObjectRecord(in, s.base);
        in.Marker();
        BaseObjectRecord again;
        ReadBaseObjectRecord(in, again);
        s.kind = in.I32();
        Z_Vector v;
        in.Vec3(v);
        s.seen = in.I32();
        s.state = in.I32();
        s.owner = in.I32();
        s.onlyFor = in.I32();
        s.clan = in.I32();
        s.model = in.I32();
        s.ghost = in.I32();
        // A version 100 entry goes straight from the ghost word to the closing float; the four
        // zero words belong to version 101.
        if (version == 101)
            in.Skip(4 * 4);
        in.F32();
        if (!in.Ok())
            return false;
        // -1 passes for kind, state, owner and onlyFor, but not for clan or ghost. An entry with
        // neither a building nor a kind is accepted here and passed over by the apply.
        if (s.kind < -1 || s.kind >= 84 || s.state < -1 || s.state > 2 || s.owner < -1 || s.owner > 9 ||
            s.onlyFor < -1 || s.onlyFor > 9 || s.clan < 0 || s.clan > 5 || s.ghost < 0 || s.ghost > 1)
            return in.Fail("a visual building's words are out of range");
    }
    return in.Ok();
}

bool ApplyVisualBuildingsSection()
{
    for (const StagedVisualBuilding& s : sVisualBuildings) {
        // The buildings' section made each building's visual again; a visual
        // without a building (a planned building's ghost, a remembered
        // image) is made anew from its record.
        VisualBuilding* v = nullptr;
        if (s.building >= 0) {
            Building* b = BuildingManager::GetBuilding(static_cast<uint32_t>(s.building));
            v = b != nullptr ? b->m_pVisual : nullptr;
        } else if (s.kind >= 0) {
            v = VisualBuildingManager::CreateFreeVisualBuilding(s.kind, s.owner, s.base.position, s.base.rotation,
                                                                s.ghost);
        }
        // Nothing to restore into: the slot holds no building, the building has no visual, the
        // entry has neither building nor kind, or the creation gave nothing. The remaining entries
        // are still applied.
        if (v == nullptr)
            continue;
        ApplyBaseObjectRecord(*v, s.base);
        v->m_Seen = s.seen;
        v->m_OnlyForPlayer = s.onlyFor;
        // The saved stage as it was shown: a finished building posed
        // finished, not in the scaffold its new model starts in.
        v->ShowStage(s.state);
        // A remembered image blocks placing where it stands, as it did when
        // its building went.
        if (v->GetBuilding() == nullptr && v->IsSeen() && gVisualBuildingProximity.IsInitialised() &&
            !v->IsInProximityIndex())
            gVisualBuildingProximity.AddObject(v, v->GetPoolIndex());
    }
    return true;
}

void DiscardVisualBuildingsSection()
{
    // Clearing alone keeps the capacity, and the vector lives as long as the program, so the
    // memory is asked back separately.
    sVisualBuildings.clear();
    sVisualBuildings.shrink_to_fit();
}

// --- Visual objects -------------------------------------------------------------------------

bool WriteVisualObjectsSection(SaveGameWriter& out)
{
    std::vector<VisualObject*> visuals;
    for (uint32_t i = 0; i < kVisualObjectPool; ++i)
        if (VisualObject* v = VisualObjectManager::GetObject(i); v != nullptr && v->m_SourceClass >= 0)
            visuals.push_back(v);
    out.I32(kVisualListVersion);
    out.U32(static_cast<uint32_t>(visuals.size()));
    for (VisualObject* v : visuals) {
        const bool world = v->m_pWorld != nullptr;
        const bool statik = !world && v->m_pStatic != nullptr;
        // A world object wins if both pointers are set. Class and handle are chosen by the same
        // two flags, so they agree; an ownerless visual gets -1 and 0xFFFF.
        out.I32(world ? 0 : statik ? 1 : -1);
        out.U32(world ? v->m_pWorld->GetHandle() : statik ? v->m_pStatic->GetHandle() : 0xFFFFu);
        out.I32(v->m_Kind);
        out.I32(statik ? -1 : v->m_Owner);
        out.I32(v->m_Static);
        out.I32(kVisualObjectVersion);
        WriteBaseObjectRecord(out, *v);
        out.I32(v->m_Kind);
        out.I32(v->m_Shown);
        out.Quat(v->m_Roll);
        out.F32(v->m_RollRadius);
        out.F32(v->m_Colour.r);
        out.F32(v->m_Colour.g);
        out.F32(v->m_Colour.b);
        out.F32(v->m_Colour.a);
        out.I32(v->m_Static);
        out.I32(v->m_Owner);
        out.I32(v->m_GrowthStage);
        out.F32(v->m_Colour.r);
        out.F32(v->m_Colour.g);
        out.F32(v->m_Colour.b);
        out.F32(v->m_Colour.a);
        out.U32(v->m_PartMask);
        out.I32(v->m_Fading);
        out.I32(v->m_HiddenAtCreation);
    }
    // The reader expects two bit arrays after the last entry and drops their content, so they are
    // written even though they are empty.
    Z_BitArray none;
    out.BitArray(none);
    out.BitArray(none);
    return out.Ok();
}

bool ReadVisualObjectsSection(SaveGameReader& in)
{
    sVisualObjects.clear();
    if (in.Version({kVisualListVersion}, "VisualObjectManager load failed: bad version number") == 0)
        return false;
    const uint32_t n = in.Count(kVisualObjectPool, kVisualObjectEntryBytes);
    if (!in.Charge(uint64_t(n) * sizeof(StagedVisualObject)))
        return false;
    sVisualObjects.resize(n);
    for (StagedVisualObject& s : sVisualObjects) {
        s.ownerClass = in.I32();
        const uint32_t handle = in.U32();
        in.I32();
        in.I32();
        const int32_t type = in.I32();
        if (!in.Ok())
            return false;
        if (s.ownerClass < -1 || s.ownerClass > 1 || (s.ownerClass == -1 && type != 0 && type != 1))
            return in.Fail("a visual object names no owner it can have");
        if (s.ownerClass >= 0) {
            // The low 14 bits are the slot. For 0x4FA0 they give 0x0FA0, which is 4000: one past
            // the last world-object slot, but within the 5000 static ones.
            if (handle > 0xFFFF || (handle & 0x3FFF) >= (s.ownerClass == 0 ? 4000u : 5000u))
                return in.Fail("a visual object's owner is out of its pool");
            s.ownerIndex = static_cast<int32_t>(handle & 0x3FFF);
        }
        if (in.Version({kVisualObjectVersion}, "VisualObject load failed: bad version number") == 0)
            return false;
        ReadBaseObjectRecord(in, s.base);
        in.I32();
        s.shown = in.I32();
        in.Quat(s.roll);
        // Roll radius 4, colour 16, then the static and owner words 8. The later skips pass the
        // second colour (16) and the fading and hidden words (8). The apply sets none of these
        // from the entry.
        in.Skip(20 + 8);
        s.growthStage = in.I32();
        in.Skip(16);
        s.partMask = static_cast<int32_t>(in.U32());
        in.Skip(8);
        if (!in.Ok())
            return false;
    }
    Z_BitArray bits;
    in.BitArray(bits, 1u << 20);
    in.BitArray(bits, 1u << 20);
    return in.Ok();
}

bool ApplyVisualObjectsSection()
{
    for (const StagedVisualObject& s : sVisualObjects) {
        VisualObject* v = nullptr;
        if (s.ownerClass == 0) {
            if (WorldObject* o = ObjectManager::GetObject(static_cast<uint32_t>(s.ownerIndex)))
                v = o->m_pVisual;
        } else if (s.ownerClass == 1) {
            if (StaticObject* o = StaticObjectManager::GetObject(static_cast<uint32_t>(s.ownerIndex)))
                v = o->m_pVisual;
        }
        // A visual without its owner is not kept: what it showed is gone.
        if (v == nullptr)
            continue;
        ApplyBaseObjectRecord(*v, s.base);
        v->m_Shown = s.shown;
        v->m_Roll = s.roll;
        v->m_GrowthStage = s.growthStage;
        v->m_PartMask = static_cast<uint32_t>(s.partMask);
    }
    return true;
}

void DiscardVisualObjectsSection()
{
    sVisualObjects.clear();
    sVisualObjects.shrink_to_fit();
}
