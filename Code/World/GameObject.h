// The root of every simulated or drawn object of the world, the object word
// with its 16-bit handle and class id, and the shared view test.
//
// Objects live in fixed pools that never move. A pool calls SetHandle once per
// slot when it is built (generation 0, free), Activate when it hands the slot
// out (the generation advances by one, wrapping after four uses) and Release
// or ReleaseInPlace when the object goes back. Anything that refers to an
// object across game turns keeps its handle and resolves it through the
// pool's look-up each time (LookUpHandle below gives the rule every pool
// shares): a handle of a released or reused slot no longer resolves.
//
// The object word: bits 16-31 the handle (bits 16-29 pool index, bits 30-31
// generation), bit 15 the free flag, bits 0-14 the class id.
#pragma once

#include <cstdint>

#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class Z_File;
class Z_Frustum;

enum ObjectClass : uint32_t {
    OBJECT_CLASS_UNIT = 0,
    OBJECT_CLASS_BUILDING = 1,
    OBJECT_CLASS_WORLD_OBJECT = 2,
    OBJECT_CLASS_STATIC_OBJECT = 3,
    OBJECT_CLASS_EFFECT = 4,
    OBJECT_CLASS_PROJECTILE = 5,
    OBJECT_CLASS_DECAL = 6,
    // 7 is not used.
    OBJECT_CLASS_VISUAL_BUILDING = 8,
    OBJECT_CLASS_VISUAL_OBJECT = 9,
    OBJECT_CLASS_MAGIC_ABILITY = 10,
    OBJECT_CLASS_MAGIC_OBJECT = 11,
};

// The global id of the object at a pool index of a class (the ranges:
// Game/GlobalObjects.h): the class's first id plus the index. 0xFFFF for
// static objects, any class without ids and an index outside the class's
// pool.
uint16_t GetObjectId(uint32_t objectClass, uint32_t index);
// The same from an object word: class in the low 16 bits (a freed object
// carries 0x8000 there), pool index in bits 16 to 29.
uint16_t GetObjectIdFromWord(uint32_t objectWord);

// A handle that names no object.
constexpr uint16_t NO_HANDLE = 0xFFFF;
// The free flag of the object word.
constexpr uint32_t OBJECT_WORD_FREE = 0x8000;
// m_ProximitySlot of an object that is in no proximity index.
constexpr uint32_t NO_PROXIMITY_SLOT = 0xFFFF;
// The version of the saved record of the root fields.
constexpr uint32_t GAME_OBJECT_VERSION = 100;

class GameObject
{
public:
    GameObject();
    virtual ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // --- Virtual operations, in slot order ----------------------------------
    virtual int32_t IsDead();
    // 1 when the object is hidden from the player; the root is hidden from all.
    virtual int32_t IsHiddenFrom(int32_t player);
    virtual void GetPosition(Z_Vector& out);
    virtual int32_t IsAlliedWith(int32_t player);
    // Reads version 100, orientation, position, velocity, box and footprint
    // half-extents. 0 on a short read, another version or a value that is
    // not a finite number (the object is left unchanged then).
    virtual int32_t Load(Z_File& file);
    // Writes the same fields; 0 when a write fails.
    virtual int32_t Save(Z_File& file);

    // --- Object word and handle ---------------------------------------------
    // Once per slot when a pool is built: generation 0, free.
    void SetHandle(uint32_t index, uint32_t classId);
    // The pool hands the slot out: the generation advances (wrapping after
    // four uses), the free flag is cleared.
    void Activate();
    // Back to the pool: free flag set (handle and class kept), links reset,
    // orientation identity, position, velocity and half-extents zeroed. The
    // caller takes the object out of the grid tree and its proximity index
    // first.
    void Release();
    // The same, keeping orientation, position, velocity and half-extents.
    void ReleaseInPlace();
    uint32_t IsFree() const { return m_ObjectWord & OBJECT_WORD_FREE; }
    uint16_t GetHandle() const { return static_cast<uint16_t>(m_ObjectWord >> 16); }
    uint32_t GetPoolIndex() const { return (m_ObjectWord >> 16) & 0x3FFFu; }
    uint32_t GetClassId() const { return m_ObjectWord & 0x7FFFu; }
    int32_t IsInProximityIndex() const { return m_ProximitySlot != NO_PROXIMITY_SLOT ? 1 : 0; }
    // The flat id of saved references: pool index plus the class's base (unit
    // 0, building 2000, world object 2500, effect 6500, projectile 6900,
    // decal 7900); 0xFFFF for other classes and for a free object.
    uint16_t GetGlobalId() const;

    // The drawing box (position +- box half-extents) against the shared view
    // frustum; see UpdateViewFrustum.
    int32_t IsInView() const;

    uint32_t m_ObjectWord;
    uint32_t m_Version;
    int32_t m_GridCell;         // cell of the grid tree holding the object; -1 none
    GameObject* m_pGridNext;    // next object of that cell's list
    uint32_t m_ProximitySlot;   // slot in its proximity index; 0xFFFF none
    Z_Quaternion m_Orientation;
    Z_Vector m_Position;        // x, y on the ground, z up
    Z_Vector m_Velocity;        // world units per second
    Z_Vector m_BoxHalfExtents;  // drawing box around the position
    Z_Vector m_FootprintHalfExtents;  // ground footprint; x and y are used

private:
    void ResetLinks();
};

// The handle of the same slot with the generation advanced by one.
inline uint16_t NextHandleGeneration(uint16_t handle)
{
    return static_cast<uint16_t>((handle + 0x4000u) & 0xFFFFu);
}
// The pool index of a handle.
inline uint32_t HandleToIndex(uint16_t handle)
{
    return handle & 0x3FFFu;
}

// The look-up rule of every pool: the object at the handle's index, or null
// when the index is not below the bound (so 0xFFFF never resolves), when the
// pool's unusable test holds for it, or, unless allowStale is non-zero, when
// its own handle differs from the one passed (the slot was released and
// reused). Saved-game readers pass allowStale 1; game code passes 0.
template <class T, class ObjectAt, class Unusable>
T* LookUpHandle(uint16_t handle, int32_t allowStale, uint32_t bound, ObjectAt objectAt, Unusable unusable)
{
    const uint32_t index = HandleToIndex(handle);
    if (index >= bound)
        return nullptr;
    T* object = objectAt(index);
    if (object == nullptr || unusable(object))
        return nullptr;
    if (allowStale == 0 && object->GetHandle() != handle)
        return nullptr;
    return object;
}

// --- The shared view frustum --------------------------------------------------

// A screen-box test: 1 when the box (centre, half-extents) shows in the
// viewport seen through the frustum. The interface installs its own; the
// default rejects boxes whose top lies below the loaded level's ground under
// their centre or whose bounding sphere lies outside the frustum.
typedef int32_t (*BoxOnScreenTest)(const Z_Vector& centre, const Z_Vector& halfExtents, const Z_Frustum& frustum,
                                   uint32_t viewportWidth, uint32_t viewportHeight);
// Installs the test; null restores the default.
void SetBoxOnScreenTest(BoxOnScreenTest test);
// Once per drawn frame, before the grid tree's walk: remembers the camera
// viewport size and rebuilds the shared frustum for (0, 0, width, height).
void UpdateViewFrustum(uint32_t viewportWidth, uint32_t viewportHeight);
const Z_Frustum& GetViewFrustum();
