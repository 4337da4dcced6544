// The drawing side of the terrain: the grid cut into blocks of up to 32 x 32
// cells, each with a fixed quadtree of 340 nodes whose 256 leaves are ground
// patches of 2 x 2 cells (3 x 3 vertices), the blocks' water meshes, the
// 84-node culling tree over the blocks, and the per-frame draw state (cloud
// shadows, the ground's wobble under water, the water's animation).
//
// Nothing here is read by the game turn: the terrain's vertex records stay as
// the level made them; what drawing derives from them lives in these blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "Models/VertexBatch.h"
#include "z_standard/Z_Vector.h"

class Terrain;
class Z_Material;

constexpr uint32_t TERRAIN_BLOCK_CELLS = 32;
constexpr uint32_t TERRAIN_BLOCK_NODES = 340;
constexpr uint32_t TERRAIN_MAP_NODES = 84;
constexpr uint32_t TERRAIN_DRAW_VERTICES = 1200;
constexpr uint32_t TERRAIN_DRAW_INDICES = 3600;

// Node word bits.
constexpr uint32_t TERRAIN_NODE_LEAF_INDEX = 0xFFu;
constexpr uint32_t TERRAIN_NODE_INNER = 1u << 8;
constexpr uint32_t TERRAIN_NODE_OUTSIDE = 1u << 9;
constexpr uint32_t TERRAIN_NODE_WATER_SHIFT = 12;

// Water vertex (position, diffuse, two texture pairs).
struct TerrainWaterVertex
{
    float x, y, z;
    uint32_t diffuse;
    float u0, v0, u1, v1;
};
static_assert(sizeof(TerrainWaterVertex) == 32, "32-byte water vertices");
constexpr uint32_t TERRAIN_GROUND_FORMAT = 0x2C2;
constexpr uint32_t TERRAIN_WATER_FORMAT = 0x242;

struct TerrainNode
{
    uint32_t m_Word = 0;
    int32_t m_WaterPatch = -1;  // 4 x 4-cell nodes with water only
    Z_Vector m_Centre;
    float m_Radius = 0.0f;

    uint32_t GetWaterMask() const { return (m_Word >> TERRAIN_NODE_WATER_SHIFT) & 0xFFu; }
    bool IsInner() const { return (m_Word & TERRAIN_NODE_INNER) != 0; }
    bool IsOutside() const { return (m_Word & TERRAIN_NODE_OUTSIDE) != 0; }
};

struct TerrainPatch
{
    uint32_t m_Records[9] = {};   // terrain vertex numbers, i + j * (W + 1)
    uint16_t m_Vertices[9] = {};  // in the block's vertex array
    int32_t m_Texture = -1;       // the texture of its (0, 0) record
    class TerrainBlock* m_pBlock = nullptr;
    int32_t m_ParentNode = -1;  // its 4 x 4-cell node
    int32_t m_Built = 0;
};

struct TerrainWaterPatch
{
    int32_t m_Node = 0;
    int32_t m_Ordinal = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_FirstVertex = 0;
    Z_Vector m_Centre;
    float m_Radius = 0.0f;
    // The cell range it covers (terrain cells).
    int32_t m_CellX = 0, m_CellY = 0;
};

class TerrainBlock
{
public:
    // Allocates the vertex array and the node table for a block of the given
    // size whose first cell is (cellX, cellY); false on a bad size.
    bool Create(Terrain* terrain, uint32_t cellsAcross, uint32_t cellsDown, uint32_t cellX, uint32_t cellY);
    // Recomputes bounds and patches when dirty, then the water patches.
    void Build(int32_t litColours);
    // Adds its visible leaf patches to the list and fills its visible water
    // list; true when water is visible.
    bool Cull(std::vector<TerrainPatch*>& visible, bool fullyInside);

    void MarkDirty() { m_Dirty = 1; }
    uint32_t GetCellsAcross() const { return m_CellsAcross; }
    uint32_t GetCellsDown() const { return m_CellsDown; }
    uint32_t GetLeafPatchCount() const { return m_LeafPatchCount; }
    uint32_t GetWaterVertexCount() const { return static_cast<uint32_t>(m_WaterVertices.size()); }
    const std::vector<TerrainWaterPatch>& GetWaterPatches() const { return m_WaterPatches; }
    const TerrainNode& GetNode(uint32_t k) const { return m_Nodes[k]; }
    const TerrainPatch& GetPatch(uint32_t k) const { return m_Patches[k]; }
    const Z_Vector& GetCentre() const { return m_Centre; }
    float GetRadius() const { return m_Radius; }
    float GetLowest() const { return m_Lowest; }
    float GetHighest() const { return m_Highest; }

    Terrain* m_pTerrain = nullptr;
    uint32_t m_CellsAcross = 0, m_CellsDown = 0;
    uint32_t m_CellX = 0, m_CellY = 0;  // first cell
    std::vector<VertexBatchB> m_Vertices;
    std::vector<TerrainWaterVertex> m_WaterVertices;
    std::vector<float> m_WaterLevels;
    std::vector<TerrainWaterPatch> m_WaterPatches;
    std::vector<int32_t> m_VisibleWater;

private:
    void BuildNode(uint32_t k, uint32_t x, uint32_t y, uint32_t size, int32_t litColours);
    void BuildLeaf(uint32_t k, uint32_t x, uint32_t y, int32_t litColours);
    void BuildWater();
    void CullNode(uint32_t k, std::vector<TerrainPatch*>& visible, bool fullyInside, bool waterOnly);
    void AddWaterPatch(int32_t patch);
    void AddEverything(uint32_t k, std::vector<TerrainPatch*>& visible);

    Z_Vector m_Centre;
    float m_Radius = 0.0f;
    uint16_t m_PatchIndices[24] = {};
    int32_t m_Dirty = 1;
    uint32_t m_LeafPatchCount = 0;
    float m_Lowest = 0.0f, m_Highest = 0.0f;
    TerrainNode m_Nodes[TERRAIN_BLOCK_NODES];
    std::vector<TerrainPatch> m_Patches;
};

// The map's culling tree: 4 + 16 + 64 nodes over an 8 x 8 grid of block
// positions; nodes 20..83 are the leaves.
struct TerrainMapNode
{
    Z_Vector m_Centre;
    float m_Radius = 0.0f;
    int32_t m_Block = -1;
    int32_t m_Enabled = 0;
};

struct TerrainDrawState
{
    std::vector<TerrainBlock> m_Blocks;
    uint32_t m_BlocksAcross = 0, m_BlocksDown = 0;
    TerrainMapNode m_MapNodes[TERRAIN_MAP_NODES];

    // Texture handles of the terrain's texture names (0 until loaded).
    std::vector<uint32_t> m_TextureHandles;
    int32_t m_TexturesResolved = 0;
    Z_Material* m_pGroundMaterial = nullptr;
    Z_Material* m_pWaterMaterial = nullptr;
    uint32_t m_WaterTexture = 0;

    uint32_t m_CloudTexture = 0;
    float m_CloudPeriod = 64.0f;
    Z_Vector m_CloudScroll{32.0f, 32.0f, 0.0f};
    float m_CloudSpeed = 0.0f;  // percent
    float m_WavePhase = 0.0f;   // degrees
    uint32_t m_NextStepTime = 0;
    uint32_t m_LastStepTime = 0;
    uint32_t m_WaterFrame = 0;
    int32_t m_CloudLayerOn = 1;
    int32_t m_WobbleOn = 1;
    int32_t m_WaterAnimationOn = 1;
    int32_t m_LitColours = 1;
    int32_t m_Busy = 0;
    // The visible lists were made at least once for this state.
    int32_t m_Culled = 0;
    // The blocks, the map tree and the wet-shore marks are built (the wave
    // and cloud steps need none of them, so a game that never draws leaves
    // them unbuilt).
    int32_t m_BlocksBuilt = 0;

    std::vector<TerrainPatch*> m_VisiblePatches;
    std::vector<int32_t> m_VisibleBlocks;
    std::vector<Z_Vector> m_EdgePoints;
    uint32_t m_TriangleCount = 0;
    uint32_t m_WaterVerticesDrawn = 0;
    uint32_t m_DrawCalls = 0;
    // Ground vertices written since the scratch was last started afresh.
    uint32_t m_WritePosition = 0;
    VertexBatchB m_Scratch[TERRAIN_DRAW_VERTICES];
    TerrainWaterVertex m_WaterScratch[TERRAIN_DRAW_VERTICES];
    uint16_t m_Indices[TERRAIN_DRAW_INDICES];
    // Per-frame fog work: the terrain vertices of the visible patches and
    // their drawing alpha.
    std::vector<uint32_t> m_FogVertices;
    std::vector<float> m_FogAlpha;
    // Per terrain vertex: it belongs to a wet triangle with a shore corner.
    std::vector<uint8_t> m_WetShore;
};

// The cloud layer's texture coordinates at a world point, for a layer of the
// period scrolled by `scroll` (meshes and water; the ground's patches count
// their far edge as a whole period).
inline void TerrainCloudCoords(float period, const Z_Vector& scroll, float x, float y, float* u, float* v)
{
    *u = (x + period / 2.0f - scroll.x) / period;
    *v = (period / 2.0f + scroll.y - y) / period;
}
