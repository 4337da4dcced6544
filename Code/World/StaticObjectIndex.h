// Spatial index of the static map objects. They never move, so the index is
// built once per level (Begin, one Insert per object, Finish) and then only
// read, apart from Remove. For each axis it keeps one array sorted by a
// 16-bit quantised coordinate with two entries per object (the low and high
// edge of its footprint); queries find their start by binary search and sweep
// outward, combining the axes with two id sets over object indices.
//
// An object's m_ProximitySlot holds the position of its first x entry in the
// high 16 bits and of its first y entry in the low 16 bits.
//
// All storage is allocated by Begin and Finish; queries allocate nothing.
#pragma once

#include <cstdint>

#include "z_standard/Z_List.h"

class GameObject;

class StaticObjectIndex
{
public:
    // (object index, user). Point and rectangle queries ignore the result;
    // the nearest query's filter answers non-zero to accept an object and
    // may be asked several times about one object.
    typedef int32_t (*Callback)(uint32_t index, void* user);

    struct Entry {
        uint16_t m_Object;  // 0xFFFF: a sentinel or a removed entry
        uint16_t m_Key;
    };

    static constexpr uint16_t NONE = 0xFFFF;

    StaticObjectIndex() = default;
    ~StaticObjectIndex();
    StaticObjectIndex(const StaticObjectIndex&) = delete;
    StaticObjectIndex& operator=(const StaticObjectIndex&) = delete;

    // Clears, then sizes the index for objects 0 to count - 1 over the map.
    void Begin(float worldWidth, float worldHeight, uint32_t count);
    // Adds the object's footprint under its index (between Begin and
    // Finish only). 0 when it does not fit: outside Begin..Finish, an index
    // not below the count, or more objects than the count.
    int32_t Insert(GameObject* object, uint32_t index);
    // Sorts both axes and freezes them; stores the entry positions in the
    // objects.
    void Finish();
    // Takes the object out: its four entries become removed entries, so the
    // others keep their positions. Objects that are not in the index are
    // left alone.
    void Remove(GameObject* object);
    // Frees everything; the nearest result becomes 0xFFFF.
    void Clear();

    // callback(index, user) once for each object whose rectangle contains
    // the point (edges included).
    void QueryPoint(Callback callback, void* user, float x, float y);
    // callback(index, user) once for each object whose rectangle overlaps
    // the rectangle (either order per axis; touching counts).
    void QueryRect(Callback callback, void* user, float x0, float y0, float x1, float y1);
    // The nearest object the filter accepts (null: all), or 0xFFFF; the
    // distance in world units is written when asked and something was found.
    uint32_t FindNearest(Callback filter, void* user, float x, float y, float* distance = nullptr);

    uint16_t Key(float v, float limit) const;
    // Whether QueryRect may answer the rectangle (x0 <= x1, y0 <= y1): false
    // only where no object's key box reached it when the index was finished.
    // A rectangle it says no to answers nothing until the index is built
    // again (its build count changes), since Remove only takes answers away.
    bool MayAnswerRect(float x0, float y0, float x1, float y1) const;
    // Counts the builds of every index (Finish): never 0 once one is built.
    uint32_t GetBuildCount() const { return m_BuildCount; }

    // --- Read access (tests, debugging) ---------------------------------------
    int32_t IsBuilt() const { return m_Built; }
    uint32_t GetSize() const { return m_Size; }
    const Entry* GetEntries(uint32_t axis) const { return axis == 0 ? m_pX : m_pY; }
    float GetLargestWidth() const { return m_LargestWidth; }
    float GetLargestHeight() const { return m_LargestHeight; }

private:
    struct BuildEntry {
        Entry entry;
        GameObject* object;
    };

    uint32_t LowerBound(const Entry* entries, uint16_t key) const;
    // Builds the cover counts (Finish) and tells whether any object's key
    // box may reach the key box [x0, x1] x [y0, y1] (x0 <= x1, y0 <= y1).
    void BuildCover();
    bool MayCover(uint16_t x0, uint16_t x1, uint16_t y0, uint16_t y1) const;
    void ClearSet(uint32_t& epoch);
    bool InA(uint32_t i) const { return m_pState[i].a == m_EpochA; }
    bool InB(uint32_t i) const { return m_pState[i].b == m_EpochB; }
    void SetA(uint32_t i) { m_pState[i].a = m_EpochA; }
    void SetB(uint32_t i) { m_pState[i].b = m_EpochB; }

    int32_t m_Built = 0;
    uint32_t m_Capacity = 0;
    uint32_t m_Inserted = 0;
    float m_WorldWidth = 0.0f, m_WorldHeight = 0.0f;
    float m_LargestWidth = 0.0f, m_LargestHeight = 0.0f;
    uint32_t m_LargestWidthKey = 0, m_LargestHeightKey = 0;
    Z_List<BuildEntry> m_BuildX, m_BuildY;
    bool m_Building = false;
    float m_Unit = 0.0f, m_HalfUnit = 0.0f, m_InverseUnit = 0.0f;
    uint32_t m_Size = 0;
    Entry* m_pX = nullptr;
    Entry* m_pY = nullptr;
    // The key of each entry's partner (the object's other entry on the same
    // axis), beside the entries, so that the nearest search tells "inside"
    // in one step.
    uint16_t* m_pPartnerX = nullptr;
    uint16_t* m_pPartnerY = nullptr;
    uint32_t m_NearestResult = NONE;
    uint32_t m_LargestExtentSquared = 0;
    // Per object: its stamps in the two id sets (set A, set B) and its
    // one-axis distance, side by side.
    struct ObjectState {
        uint32_t a, b;
        uint32_t distance;
    };
    ObjectState* m_pState = nullptr;
    uint32_t m_EpochA = 0, m_EpochB = 0, m_EpochCounter = 0;
    // The key plane in squares of kCoverShift keys a side: how many objects
    // had their key box reach each square when the index was finished,
    // summed from the plane's low corner ((kCoverSide + 1) squared sums,
    // the first row and column 0). Removed objects stay counted.
    static constexpr uint32_t kCoverShift = 8;
    static constexpr uint32_t kCoverSide = 65536u >> kCoverShift;
    uint32_t* m_pCoverSums = nullptr;
    uint32_t m_BuildCount = 0;
    static uint32_t s_Builds;
};

// The static objects' index of the running level.
extern StaticObjectIndex gStaticObjectIndex;
