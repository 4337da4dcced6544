// Trails and beams: chains of straight segments from a fixed pool of 400.
// Each update ages the segments of every chain, so colour, transparency and
// width run along the chain from the newest end (the head) to the oldest,
// and old segments drop off.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Vector.h"

// One key of a beam kind: colour (0..1) and width.
struct BeamKey {
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f, width = 1.0f;
};

struct BeamKind {
    uint32_t id = 0;
    uint32_t style = 0;  // 0 tube or ribbon, 1 strip
    BeamKey key0;        // the newest end
    int32_t k1 = -1;     // age of key 1; negative: none
    BeamKey key1;
    int32_t k2 = -1;
    BeamKey key2;
    BeamKey end;         // the oldest end
    uint32_t maxSegments = 10;  // the longest chain, also the age limit
    float defaultLife = 1.0f;
    uint32_t additive = 0;
    uint32_t sides = 0;  // 2 or fewer: a camera-facing ribbon
};

struct BeamSegment;
typedef void (*BeamEndCallback)(uint32_t userValue, BeamSegment* segment);

struct BeamSegment {
    uint32_t style = 0;
    uint32_t alive = 0;  // 2 while alive, 0 once ended
    uint32_t callerValue = 0;
    const BeamKind* kind = nullptr;
    uint32_t age = 0;
    bool drawn = false;
    bool updated = false;
    BeamSegment* newer = nullptr;
    BeamSegment* older = nullptr;
    Z_Vector newerPoint, newerEdge, olderPoint, olderEdge;
    BeamKey newerEnd;  // width and colour at each end
    BeamKey olderEnd;
    float alphaMultiplier = 1.0f;
    uint32_t lifeMs = 0;
    BeamEndCallback callback = nullptr;
    uint32_t userValue = 0;
};

class BeamManager
{
public:
    static constexpr uint32_t kPoolSize = 400;

    // Sizes the pool (all free) and copies the kinds; false when that fails.
    bool Init(const std::vector<BeamKind>& kinds);
    // A new chain of one segment at the point; null when the pool is empty
    // or the kind does not exist. A negative life takes the kind's default.
    BeamSegment* Create(uint32_t kind, const Z_Vector& point, BeamEndCallback callback, uint32_t userValue,
                        uint32_t callerValue, float lifeSeconds);
    // Moves the chain on to the point; returns the segment the caller keeps.
    BeamSegment* Extend(BeamSegment* segment, const Z_Vector& point, uint32_t callerValue);
    void Release(BeamSegment* segment);
    void ReleaseAll();
    // Ages every chain once and releases the segments that ended.
    void Update();

    uint32_t GetActiveCount() const { return static_cast<uint32_t>(m_Active.size()); }
    uint32_t GetFreeCount() const { return static_cast<uint32_t>(m_Free.size()); }

private:
    void ProcessChain(BeamSegment* head, BeamSegment* starter);

    std::vector<BeamSegment> m_Pool;
    std::vector<BeamSegment*> m_Free;
    std::vector<BeamSegment*> m_Active;
    std::vector<BeamKind> m_Kinds;
};
