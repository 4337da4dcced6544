/*
 * Implements the state shared by all world objects: the packed object word, the grid and proximity
 * links, the saved root fields and the view test. A slot goes through SetHandle once, then
 * alternates between Activate and a release; only Activate changes its generation. IsInView
 * depends on the frustum and viewport size last stored by UpdateViewFrustum, and on whichever box
 * test is installed. Ids are computed from the class and pool index alone, so they do not tell
 * generations apart.
 */
#include "World/GameObject.h"

#include <cmath>

#include "Game/GlobalObjects.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Frustum.h"

namespace {

Z_Frustum sViewFrustum;
uint32_t sViewportWidth = 0;
uint32_t sViewportHeight = 0;

int32_t DefaultBoxOnScreen(const Z_Vector& centre, const Z_Vector& halfExtents, const Z_Frustum& frustum,
                           uint32_t, uint32_t)
{
    // Buried under the ground of the loaded level: not seen.
    const Terrain* terrain = gLevel.GetTerrain();
    // The top of the box decides: with centre z 2 and half-height 3 the top is 5, so ground at 6
    // hides it while ground at 5 does not. Only the height under the centre is read.
    if (terrain != nullptr && terrain->GetHeight(centre.x, centre.y) > centre.z + halfExtents.z)
        return 0;
    int inside = 0;
    // The length of the half-extents reaches the corners of the box, so the sphere encloses it
    // however it is turned; (3, 4, 0) gives radius 5.
    return frustum.TestSphere(centre, halfExtents.Length(), inside) ? 1 : 0;
}

// Never null, since SetBoxOnScreenTest swaps null for the default; IsInView calls it unchecked.
BoxOnScreenTest sBoxOnScreen = DefaultBoxOnScreen;

bool Finite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

}  // namespace

// The all-ones word reads as free with handle 0xFFFF (NO_HANDLE) until SetHandle gives the slot
// its own.
GameObject::GameObject()
    : m_ObjectWord(0xFFFFFFFFu), m_Version(GAME_OBJECT_VERSION)
{
    ResetLinks();
}

GameObject::~GameObject()
{
    ResetLinks();
    m_Version = GAME_OBJECT_VERSION;
    m_Position = Z_Vector();
    m_Velocity = Z_Vector();
    m_BoxHalfExtents = Z_Vector();
    m_FootprintHalfExtents = Z_Vector();
}

// Clears only this object's fields. A cell list that still holds the object keeps pointing to it,
// so it must be unlinked beforehand.
void GameObject::ResetLinks()
{
    m_GridCell = -1;
    m_pGridNext = nullptr;
    m_ProximitySlot = NO_PROXIMITY_SLOT;
}

int32_t GameObject::IsDead()
{
    return 0;
}

int32_t GameObject::IsHiddenFrom(int32_t)
{
    return 1;
}

void GameObject::GetPosition(Z_Vector& out)
{
    out = m_Position;
}

int32_t GameObject::IsAlliedWith(int32_t)
{
    return 0;
}

int32_t GameObject::Load(Z_File& file)
{
    uint32_t version = 0;
    if (!file.Read(&version, sizeof(version), 1) || version != GAME_OBJECT_VERSION)
        return 0;
    // Orientation (w, x, y, z), then four vectors (x, y, z each).
    float values[16];
    // All 16 values are read and checked before the first field is set, which is what keeps a
    // failed load from leaving a half-changed object. The object word and links are not part of
    // the record.
    if (!file.Read(values, sizeof(float), 16) || !Finite(values, 16))
        return 0;
    m_Orientation.Set(values[0], values[1], values[2], values[3]);
    m_Position.Set(values[4], values[5], values[6]);
    m_Velocity.Set(values[7], values[8], values[9]);
    m_BoxHalfExtents.Set(values[10], values[11], values[12]);
    m_FootprintHalfExtents.Set(values[13], values[14], values[15]);
    return 1;
}

int32_t GameObject::Save(Z_File& file)
{
    const uint32_t version = GAME_OBJECT_VERSION;
    const float values[16] = {
        m_Orientation.w, m_Orientation.x, m_Orientation.y, m_Orientation.z,
        m_Position.x, m_Position.y, m_Position.z,
        m_Velocity.x, m_Velocity.y, m_Velocity.z,
        m_BoxHalfExtents.x, m_BoxHalfExtents.y, m_BoxHalfExtents.z,
        m_FootprintHalfExtents.x, m_FootprintHalfExtents.y, m_FootprintHalfExtents.z,
    };
    if (!file.Write(&version, sizeof(version), 1))
        return 0;
    return file.Write(values, sizeof(float), 16) ? 1 : 0;
}

void GameObject::SetHandle(uint32_t index, uint32_t classId)
{
    // Index 5 of class 1 gives 0x00058001: handle 0x0005, free flag, class 1. An index is cut to
    // 14 bits to leave the top two for the generation.
    m_ObjectWord = ((index & 0x3FFFu) << 16) | OBJECT_WORD_FREE | (classId & 0x7FFFu);
}

void GameObject::Activate()
{
    // Adding 0x4000 steps bits 14 and 15 of the handle and leaves the index alone: 0x0005 becomes
    // 0x4005, then 0x8005, 0xC005 and 0x0005 again. The first use thus has generation 1, and the
    // fifth repeats its handle.
    const uint32_t handle = (GetHandle() + 0x4000u) & 0xFFFFu;
    m_ObjectWord = (handle << 16) | (m_ObjectWord & 0x7FFFu);
}

void GameObject::Release()
{
    ReleaseInPlace();
    m_Orientation = Z_Quaternion();
    m_Position = Z_Vector();
    m_Velocity = Z_Vector();
    m_BoxHalfExtents = Z_Vector();
    m_FootprintHalfExtents = Z_Vector();
}

void GameObject::ReleaseInPlace()
{
    // The handle stays as it was, so an old handle still equals GetHandle until the next Activate;
    // meanwhile only the free flag shows that the slot is unused.
    m_ObjectWord |= OBJECT_WORD_FREE;
    ResetLinks();
}

uint16_t GameObject::GetGlobalId() const
{
    uint32_t base;
    // The low 16 bits, free flag included: a free object matches no class.
    switch (m_ObjectWord & 0xFFFFu) {
    case OBJECT_CLASS_UNIT: base = 0; break;
    case OBJECT_CLASS_BUILDING: base = 2000; break;
    case OBJECT_CLASS_WORLD_OBJECT: base = 2500; break;
    case OBJECT_CLASS_EFFECT: base = 6500; break;
    case OBJECT_CLASS_PROJECTILE: base = 6900; break;
    case OBJECT_CLASS_DECAL: base = 7900; break;
    default: return NO_HANDLE;
    }
    // A building at pool index 7 gives 2007. These bases are fixed here, whereas GetObjectId
    // starts from the first ids of the pools.
    return static_cast<uint16_t>(base + GetPoolIndex());
}

int32_t GameObject::IsInView() const
{
    return sBoxOnScreen(m_Position, m_BoxHalfExtents, sViewFrustum, sViewportWidth, sViewportHeight);
}

void SetBoxOnScreenTest(BoxOnScreenTest test)
{
    sBoxOnScreen = test != nullptr ? test : DefaultBoxOnScreen;
}

void UpdateViewFrustum(uint32_t viewportWidth, uint32_t viewportHeight)
{
    sViewportWidth = viewportWidth;
    sViewportHeight = viewportHeight;
    const int32_t rect[4] = {0, 0, static_cast<int32_t>(viewportWidth), static_cast<int32_t>(viewportHeight)};
    sViewFrustum.Update(rect, static_cast<int>(viewportWidth), static_cast<int>(viewportHeight));
}

const Z_Frustum& GetViewFrustum()
{
    return sViewFrustum;
}

// --- Object ids -------------------------------------------------------------------

uint16_t GetObjectId(uint32_t objectClass, uint32_t index)
{
    uint32_t first, size;
    switch (objectClass) {
    case OBJECT_CLASS_UNIT: first = gUnitFirstId; size = UNIT_POOL_SIZE; break;
    case OBJECT_CLASS_BUILDING: first = gBuildingFirstId; size = BUILDING_POOL_SIZE; break;
    case OBJECT_CLASS_WORLD_OBJECT: first = gWorldObjectFirstId; size = WORLD_OBJECT_POOL_SIZE; break;
    case OBJECT_CLASS_EFFECT: first = gEffectFirstId; size = EFFECT_POOL_SIZE; break;
    case OBJECT_CLASS_PROJECTILE: first = gProjectileFirstId; size = PROJECTILE_POOL_SIZE; break;
    case OBJECT_CLASS_DECAL: first = gDecalFirstId; size = DECAL_POOL_SIZE; break;
    default: return NO_OBJECT_ID;
    }
    // An index beyond the pool would name an object of the next class.
    if (index >= size)
        return NO_OBJECT_ID;
    return static_cast<uint16_t>(first + index);
}

uint16_t GetObjectIdFromWord(uint32_t objectWord)
{
    // 0x40050001 is class 1, index 5, with the generation masked off. Once freed it is 0x40058001,
    // whose low half 0x8001 matches no class and yields NO_OBJECT_ID.
    return GetObjectId(objectWord & 0xFFFFu, (objectWord >> 16) & 0x3FFFu);
}
