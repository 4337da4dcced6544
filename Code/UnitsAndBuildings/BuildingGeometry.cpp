/*
 * Answers questions about a building's shape from its model's boxes and bones, or from a fixed
 * layout around the footprint when m_pModel is null. LoadModel decides which of the two applies,
 * and the other functions test that pointer again on each call. Model points and default points
 * are both in the building's own space and pass through ToWorld before they are returned. The
 * extents stored on the building feed the default layout, so they have to be set before slots,
 * points or collision boxes are asked for.
 */
#include "UnitsAndBuildings/BuildingGeometry.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "World/Level.h"
#include "World/PathingRegionMap.h"
#include "World/WorldModel.h"
#include "models/ChildAttachment.h"
#include "models/Model.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Matrix.h"

namespace {

// Attachment types of a building model.
constexpr uint32_t kBoxType = 0;
constexpr uint32_t kSecondaryType = 1;
constexpr uint32_t kCollisionType = 4;
constexpr uint32_t kFootprintType = 6;

// Rotates a copy about the building's origin and then adds the position. The other order would
// swing the position itself around the world origin.
Z_Vector ToWorld(const Building* b, const Z_Vector& local)
{
    Z_Vector v = local;
    b->m_Orientation.Rotate(v);
    return v + b->m_Position;
}

// Without a model: four slots on each side of the footprint, one unit out,
// and the points a building's units use.
Z_Vector DefaultSlot(const Building* b, int32_t k)
{
    // Slots go round the footprint, four to a side, with t taking -0.75, -0.25, 0.25 and 0.75.
    // With half-extents of 1.5, hx and hy are 2.5 and slot 0 lies at (-1.875, -2.5).
    const float hx = b->m_FootprintHalfExtents.x + 1.0f, hy = b->m_FootprintHalfExtents.y + 1.0f;
    const float t = -1.0f + (static_cast<float>(k % 4) + 0.5f) * 0.5f;
    switch (k / 4) {
    case 0:
        return Z_Vector(t * hx, -hy, 0.0f);
    case 1:
        return Z_Vector(hx, t * hy, 0.0f);
    case 2:
        return Z_Vector(-t * hx, hy, 0.0f);
    default:
        return Z_Vector(-hx, -t * hy, 0.0f);
    }
}

// Returns 0 and leaves local untouched when the building has no such point, so callers must test
// the result before using it.
int32_t DefaultPoint(const Building* b, int32_t bit, Z_Vector& local)
{
    const Z_Vector& e = b->m_FootprintHalfExtents;
    switch (bit) {
    case 15:
        local = Z_Vector(0.0f, -(e.y + 1.0f), 0.0f);
        return 1;  // door
    case 7:        // tower entrance foot: the door
        if (!b->IsWatchtower(0))
            return 0;
        local = Z_Vector(0.0f, -(e.y + 1.0f), 0.0f);
        return 1;
    case 8:  // tower top
        if (!b->IsWatchtower(0))
            return 0;
        local = Z_Vector(0.0f, 0.0f, 6.0f);
        return 1;
    case 2:  // a well's draw point
        if (!b->IsWell(0))
            return 0;
        local = Z_Vector(e.x + 0.5f, 0.0f, 0.0f);
        return 1;
    default:
        return 0;
    }
}

}  // namespace

namespace BuildingGeometry {

void LoadModel(Building* b)
{
    // The old model goes first, so the early returns below leave the building with a null model
    // and the default layout.
    FreeModel(b);
    const DatBuildingsRow* row = b->GetRow();
    if (row == nullptr || row->modelId < 0 || !WorldModel::IsAvailable())
        return;
    const Z_String name = WorldModel::GetFileName(row->modelId);
    if (name.IsEmpty())
        return;
    b->m_pModel = WorldModel::Load(row->modelId);
    if (b->m_pModel == nullptr)
        Z_FATAL("Model Initialization Failed : (%s)", name.GetNarrow());
}

void FreeModel(Building* b)
{
    if (b->m_pModel != nullptr)
        WorldModel::Free(b->m_pModel);
    b->m_pModel = nullptr;
}

void GetExtents(const Building* b, Z_Vector* box, Z_Vector* footprint)
{
    GetModelExtents(b->m_pModel, box, footprint);
}

void GetModelExtents(const Model* model, Z_Vector* box, Z_Vector* footprint)
{
    // The box is written before the footprint because a model without a footprint box reuses *box
    // for it.
    Z_OrientedBox o;
    const float d = BUILDING_DEFAULT_HALF_EXTENT;
    *box = WorldModel::GetBox(model, kBoxType, 0, o) ? o.m_HalfExtents : Z_Vector(d, d, d);
    *footprint = WorldModel::GetBox(model, kFootprintType, 0, o) ? o.m_HalfExtents : *box;
}

float GetSecondaryRadius(const Building* b)
{
    Z_OrientedBox o;
    if (WorldModel::GetBox(b->m_pModel, kSecondaryType, 0, o))
        return o.m_HalfExtents.x;
    // Falls back on the stored drawing box, which must already have been filled in.
    return b->m_BoxHalfExtents.x;
}

uint32_t RegionAt(float x, float y)
{
    const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(0);
    return map != nullptr ? map->GetRegionAt(x, y) : 0u;
}

int32_t GetCollisionBoxCount(const Building* b)
{
    if (b->m_pModel == nullptr)
        return 1;
    return static_cast<int32_t>(WorldModel::GetBoxCount(b->m_pModel, kCollisionType));
}

int32_t GetCollisionBox(const Building* b, int32_t index, Z_OrientedBox& out)
{
    if (b->m_pModel == nullptr) {
        if (index != 0)
            return 0;
        // The footprint, as tall as the drawing box.
        out.m_HalfExtents = Z_Vector(b->m_FootprintHalfExtents.x, b->m_FootprintHalfExtents.y, b->m_BoxHalfExtents.z);
        // Raised by half the height so that the box stands on the building's position: at z 10
        // with a half-height of 1.5 it spans 10 to 13.
        out.m_Centre = Z_Vector(b->m_Position.x, b->m_Position.y, b->m_Position.z + b->m_BoxHalfExtents.z);
        out.m_Rotation = b->m_Orientation;
        return 1;
    }
    if (!WorldModel::GetBox(b->m_pModel, kCollisionType, static_cast<uint32_t>(index), out))
        return 0;
    // The model's box is in building space; this moves and turns it into the world, as the default
    // box above already is.
    out.Transform(Z_Matrix(b->m_Position, b->m_Orientation));
    return 1;
}

int32_t GetWorkSlotCount(const Building* b)
{
    if (b->m_pModel == nullptr)
        return BUILDING_SLOT_COUNT;
    int32_t n = 0;
    const uint32_t count = WorldModel::GetBoneCount(b->m_pModel);
    for (uint32_t i = 0; i < count && n < BUILDING_SLOT_COUNT; ++i)
        n += (b->m_pModel->GetBoneFlags(i) & 4u) != 0 ? 1 : 0;
    return n;
}

Z_Vector GetWorkSlotPosition(const Building* b, int32_t slot)
{
    if (b->m_pModel != nullptr) {
        // Bones flagged 4, in bone order.
        int32_t n = 0;
        const uint32_t count = WorldModel::GetBoneCount(b->m_pModel);
        for (uint32_t i = 0; i < count; ++i) {
            if ((b->m_pModel->GetBoneFlags(i) & 4u) == 0)
                continue;
            // n counts the flagged bones passed so far. If bones 2, 5 and 9 carry the flag, slot 1
            // is bone 5, while slot 3 runs out of bones and takes the default layout below.
            if (n++ == slot) {
                Z_Vector p;
                WorldModel::GetBonePosition(b->m_pModel, i, p);
                return ToWorld(b, p);
            }
        }
    }
    return ToWorld(b, DefaultSlot(b, slot));
}

int32_t GetFlaggedPoint(const Building* b, int32_t bit, Z_Vector& out)
{
    Z_Vector local;
    if (b->m_pModel != nullptr) {
        const uint32_t count = WorldModel::GetBoneCount(b->m_pModel);
        // bit is a shift count and not a mask, so bit 2 tests the flag value 4 that marks work
        // slots. It has to stay within 0 to 31.
        for (uint32_t i = 0; i < count; ++i)
            if ((b->m_pModel->GetBoneFlags(i) >> bit) & 1u) {
                WorldModel::GetBonePosition(b->m_pModel, i, local);
                out = ToWorld(b, local);
                return 1;
            }
        // A model without the flag yields no point at all; the default points serve only buildings
        // that have no model.
        return 0;
    }
    if (!DefaultPoint(b, bit, local))
        return 0;
    out = ToWorld(b, local);
    return 1;
}

uint32_t GetFirePoints(const Building* b, Z_Vector* positions, uint32_t* flags, int32_t* bones, uint32_t capacity)
{
    // The three output arrays run in parallel and each needs room for capacity entries.
    uint32_t n = 0;
    if (b->m_pModel == nullptr) {
        // One small fire on the roof, one middle and one large fire beside it.
        static const uint32_t kFlags[3] = {0x400, 0x1000, 0x800};
        static const float kOffsets[3][2] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {-0.5f, -0.5f}};
        // The height is twice the box's half-height, which is its top when the box stands on the
        // building's position. Bone -1 tells the caller that no bone belongs to the point.
        for (uint32_t i = 0; i < 3 && n < capacity; ++i, ++n) {
            positions[n] = ToWorld(b, Z_Vector(kOffsets[i][0] * b->m_BoxHalfExtents.x,
                                               kOffsets[i][1] * b->m_BoxHalfExtents.y, 2.0f * b->m_BoxHalfExtents.z));
            flags[n] = kFlags[i];
            bones[n] = -1;
        }
        return n;
    }
    const uint32_t count = WorldModel::GetBoneCount(b->m_pModel);
    for (uint32_t i = 0; i < count && n < capacity; ++i) {
        const uint32_t f = b->m_pModel->GetBoneFlags(i);
        // 0x1C00 is 0x400, 0x800 and 0x1000 together, the same three flags that the default fires
        // use.
        if ((f & 0x1C00u) == 0)
            continue;
        Z_Vector p;
        WorldModel::GetBonePosition(b->m_pModel, i, p);
        positions[n] = ToWorld(b, p);
        flags[n] = f;
        bones[n] = static_cast<int32_t>(i);
        ++n;
    }
    return n;
}

int32_t GetNamedPoint(const Building* b, const char* bone, Z_Vector& out)
{
    if (b->m_pModel == nullptr)
        return 0;
    const int32_t i = b->m_pModel->FindBone(Z_String(bone));
    Z_Vector local;
    // out is written only after both the bone and its position were found, so a failed call leaves
    // it as it was.
    if (i < 0 || !WorldModel::GetBonePosition(b->m_pModel, static_cast<uint32_t>(i), local))
        return 0;
    out = ToWorld(b, local);
    return 1;
}

int32_t GetDockEffectPoint(const Building* b, Z_Vector& out)
{
    if (b->m_pModel == nullptr)
        return 0;
    const uint32_t count = b->m_pModel->GetEffectCount();
    for (uint32_t i = 0; i < count; ++i) {
        EffectAttachment e;
        b->m_pModel->GetEffectAttachment(i, e);
        if (!e.InGroup(2))
            continue;
        Z_Vector p;
        // The first effect of the group settles the answer. If it is not bound to a bone, later
        // effects of the same group are not tried.
        if (e.GetBindingKind() != 1 || !WorldModel::GetBonePosition(b->m_pModel, e.GetBone(), p))
            return 0;
        out = ToWorld(b, p);
        return 1;
    }
    return 0;
}

uint32_t GetHorsePlaces(const Building* b, int32_t* bones, uint32_t capacity)
{
    uint32_t n = 0;
    // The entries are then plain place numbers from 0 and not bone indices, so they must not be
    // used to look up a bone.
    if (b->m_pModel == nullptr) {
        // Six places without a model.
        for (; n < capacity && n < static_cast<uint32_t>(BUILDING_STABLE_SLOTS); ++n)
            bones[n] = static_cast<int32_t>(n);
        return n;
    }
    const uint32_t count = WorldModel::GetBoneCount(b->m_pModel);
    for (uint32_t i = 0; i < count && n < capacity; ++i)
        if (b->m_pModel->GetBoneFlags(i) & 8u)
            bones[n++] = static_cast<int32_t>(i);
    return n;
}

}  // namespace BuildingGeometry
