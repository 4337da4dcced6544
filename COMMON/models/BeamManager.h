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

// The bytes of one stored beam-kind row (the game-data table of beams).
constexpr uint32_t BEAM_ROW_BYTES = 148;
// Builds a kind from its stored row: false (out unchanged) for a row shorter
// than BEAM_ROW_BYTES. The stored style and additive words are inverted
// (stored 0 gives 1).
bool BeamKindFromRow(const uint8_t* row, uint32_t size, BeamKind& out);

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

// A beam vertex: position, diffuse and specular ARGB (20 bytes).
struct BeamVertex {
    float x, y, z;
    uint32_t diffuse;
    uint32_t specular;
};
static_assert(sizeof(BeamVertex) == 20);
// Position, diffuse and specular colour.
constexpr uint32_t BEAM_VERTEX_FORMAT = 0xC2;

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

    // The bounding sphere of a segment (strips: of their four points).
    static void GetBounds(const BeamSegment& segment, Z_Vector& centre, float& radius);
    // Rebuilds the visible list from the alive segments whose sphere passes
    // the render camera's frustum.
    void Cull();
    const std::vector<BeamSegment*>& GetVisible() const { return m_Visible; }
    // The fog pass: a fog visibility x at the centre gives the alpha
    // multiplier (x - 0.5) * 2 from 0.5 up, else 0.
    static void ApplyFog(BeamSegment& segment, float visibility);
    // Appends the camera-facing ribbon of the chain whose head is given,
    // seen from eye: two vertices per end of each piece and two triangles
    // per piece, wound to face the eye. A piece is a run of nearly straight
    // segments, broken after a segment at a key age. A chain with alpha
    // multiplier 0 adds only its first two vertices.
    void AppendRibbon(BeamSegment* head, const Z_Vector& eye);
    // Appends the tube of the chain (the kind's sides, 3 to 64): a ring of
    // vertices at the head and at the far end of every nearly straight run.
    void AppendTube(BeamSegment* head);
    // Appends the strip of the chain through its end and edge points, as a
    // triangle strip joined to the next chain by repeated vertices.
    void AppendStrip(BeamSegment* head);
    // Draws the visible chains: plain tubes and ribbons, then additive ones,
    // then additive strips with culling off; the render states are restored.
    // Plain strips are not drawn.
    void Draw();
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetIndexCount() const { return m_IndexCount; }
    const BeamVertex* GetVertices() const { return m_Vertices.data(); }
    const uint16_t* GetIndices() const { return m_Indices.data(); }
    void ResetBatch() { m_VertexCount = m_IndexCount = 0; }

    uint32_t GetActiveCount() const { return static_cast<uint32_t>(m_Active.size()); }
    const std::vector<BeamSegment*>& GetActive() const { return m_Active; }
    uint32_t GetFreeCount() const { return static_cast<uint32_t>(m_Free.size()); }

private:
    void ProcessChain(BeamSegment* head, BeamSegment* starter);
    void PutVertex(const Z_Vector& p, uint32_t diffuse, uint32_t specular);
    static uint32_t ChainLength(const BeamSegment* head);
    void FlushTriangles();
    void FlushStrip();
    void DrawPass(bool additive, uint32_t style, const Z_Vector& eye);

    std::vector<BeamSegment> m_Pool;
    std::vector<BeamSegment*> m_Free;
    std::vector<BeamSegment*> m_Active;
    std::vector<BeamKind> m_Kinds;
    std::vector<BeamSegment*> m_Visible;
    std::vector<BeamVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
};
