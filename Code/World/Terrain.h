// Terrain: the ground of the loaded level. A grid of W x H cells, each two
// world units square and split into two triangles, with a height, normal,
// colour, lighting values and water information at every grid vertex. Vertex
// (i, j) stands at the world position (2i, 2j, height); x and y lie on the
// ground and z points up.
//
// Cell (i, j) lies between vertices (i, j), (i + 1, j), (i, j + 1) and
// (i + 1, j + 1); its lower triangle is (i, j), (i + 1, j), (i, j + 1), its
// upper one (i + 1, j), (i, j + 1), (i + 1, j + 1). Each vertex record carries
// the two triangle planes of the cell whose lower-left corner it is.
//
// The terrain loads from a level file and answers every query without a
// renderer: ground textures are kept as indices into the block's name table,
// which the drawing code turns into texture handles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_Plane.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Z_File;

// Whether loading a terrain reads its texture-set file and mounts its texture
// archive (the default). Tools and fuzzing that only inspect level files turn
// it off.
void Terrain_SetResourceLoading(bool enabled);

struct TerrainVertex
{
    Z_Plane m_LowerPlane{0, 0, 1, 0};
    Z_Plane m_UpperPlane{0, 0, 1, 0};
    Z_Vector m_Normal{0, 0, 0};
    float m_Height = 0;
    // Index of the ground texture in the terrain's texture names; -1 = none.
    int32_t m_Texture = -1;
    uint32_t m_Color = 0xFFFFFFFFu;  // red 16-23, green 8-15, blue 0-7
    uint8_t m_Light1 = 255;
    uint8_t m_Light2 = 255;
    // Bit 0 water surface, bit 1 shore, 12-19 shadow factor on light 1, 20-27
    // water alpha (0 = 102), 30-31 stored with the level.
    uint32_t m_Flags = 0x066FF000u;
    uint32_t m_WaterBody = 0;  // 0 = none
};

struct TerrainWaterBody
{
    uint32_t m_Id = 0;
    float m_Level = 0;
};

struct TerrainTextureSetEntry
{
    uint8_t m_Index = 0;
    uint32_t m_TerrainType = 0;
    uint32_t m_Color = 0;  // packed ARGB
};

struct TerrainLight
{
    Z_Vector m_Direction;  // normalised
    Z_Color m_Color;
};

class StaticObject;
struct TerrainDrawState;

class Terrain
{
public:
    static constexpr uint32_t kMaxCells = 256;
    // Vertex flags.
    static constexpr uint32_t kFlagWaterSurface = 1u << 0;
    static constexpr uint32_t kFlagShore = 1u << 1;

    Terrain();
    ~Terrain();
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // --- Creation and loading ---------------------------------------------

    // Sets up an empty W x H grid (2 <= W, H <= 256) with default vertices and
    // the default level lights; false otherwise.
    bool Create(uint32_t cellsAcross, uint32_t cellsDown);
    // Releases everything; the dimensions become 0.
    void Free();
    // Reads the terrain block of a level file of the given version and builds
    // the terrain. False (with a message in error) when the block is cut
    // short, a count or size does not fit, the grid has a bad size or
    // checksum, or memory runs out.
    bool LoadFromLevel(Z_File& file, float version, Z_String* error);
    // Triangle planes, vertex normals and the lowest and highest ground, from
    // the vertex heights. Loading runs it; writers run it after editing
    // heights.
    void ComputeGeometry();
    // Reads the texture-set file "<start-up>\Terrain\<name>.tts" (on disk,
    // else from the mounted archives). A missing or damaged file leaves the
    // set empty and the ground style -1.
    void LoadTextureSet();
    // Reads a texture-set file from an open file into the set; false (with
    // the set empty and the ground style -1) when it is cut short or its
    // entry count does not fit the file.
    bool ReadTextureSet(Z_File& file);
    // Mounts "<start-up>\Terrain\<name><detail suffix>.KPX" unless it is
    // mounted for this terrain already; a failed mount leaves none.
    void MountTextureArchive();

    // --- Grid ----------------------------------------------------------------

    uint32_t GetCellsAcross() const { return m_Width; }
    uint32_t GetCellsDown() const { return m_Height; }
    uint32_t GetVerticesAcross() const { return m_Width + 1; }
    uint32_t GetVerticesDown() const { return m_Height + 1; }
    uint32_t GetWorldWidth() const { return 2 * m_Width; }
    // The detail switch: set when the global detail level is above 1.
    void SetDetailSwitch(int32_t on) { m_DetailSwitch = on != 0 ? 1 : 0; }
    int32_t GetDetailSwitch() const { return m_DetailSwitch; }
    uint32_t GetWorldHeight() const { return 2 * m_Height; }
    float GetInverseWorldWidth() const { return m_InvWorldWidth; }
    float GetInverseWorldHeight() const { return m_InvWorldHeight; }
    uint32_t GetVertexCount() const { return static_cast<uint32_t>(m_Vertices.size()); }
    const TerrainVertex& GetVertex(uint32_t i, uint32_t j) const { return m_Vertices[i + j * (m_Width + 1)]; }
    TerrainVertex& GetVertex(uint32_t i, uint32_t j) { return m_Vertices[i + j * (m_Width + 1)]; }
    const std::vector<TerrainVertex>& GetVertices() const { return m_Vertices; }
    uint8_t GetTextureSetIndex(uint32_t i, uint32_t j) const { return m_IndexMap[i + j * (m_Width + 1)]; }
    void SetTextureSetIndex(uint32_t i, uint32_t j, uint8_t index) { m_IndexMap[i + j * (m_Width + 1)] = index; }
    float GetLowestGround() const { return m_LowestGround; }
    float GetHighestGround() const { return m_HighestGround; }

    // --- Height and picking ----------------------------------------------------

    // Every unit asks these several times a turn: defined below the class.
    float GetHeight(float x, float y) const;
    float GetHeightAndNormal(float x, float y, Z_Vector* normal) const;
    bool IntersectRay(const Z_Vector& start, const Z_Vector& end, Z_Vector* hit, Z_Vector* normal) const;
    bool PickRay(const Z_Vector& origin, const Z_Vector& direction, Z_Vector* hit, Z_Vector* normal) const;

    // --- Water -------------------------------------------------------------------

    bool IsWaterAt(float x, float y, bool anyWater) const;
    bool IsWaterAtVertex(uint32_t i, uint32_t j, bool anyWater) const;
    bool GetWaterBodyAt(float x, float y, uint32_t* id) const;
    bool GetWaterBodyAtVertex(uint32_t i, uint32_t j, uint32_t* id) const;
    bool GetWaterLevel(float x, float y, float* level) const;
    bool GetWaterDepth(float x, float y, float* depth) const;
    // The same for a caller that has read the ground's height there
    // (GetHeight(x, y)) already.
    bool GetWaterDepthOver(float x, float y, float ground, float* depth) const;
    const std::vector<TerrainWaterBody>& GetWaterBodies() const { return m_WaterBodies; }
    void AddWaterBody(uint32_t id, float level)
    {
        m_WaterBodies.push_back({id, level});
        IndexWaterBodies();
    }

    // --- Texture set and colours -------------------------------------------------

    int32_t GetTerrainTypeAt(float x, float y) const;
    bool GetTextureSetColor(uint8_t entry, Z_Color* color) const;
    uint32_t GetLitColorAt(float x, float y) const;
    uint32_t GetVertexLitColor(uint32_t i, uint32_t j) const;
    uint32_t ComputeVertexLitColor(const TerrainVertex& v) const;
    const std::vector<TerrainTextureSetEntry>& GetTextureSet() const { return m_TextureSet; }
    // Appends an entry; the index table points at the latest entry per index.
    void AddTextureSetEntry(const TerrainTextureSetEntry& entry);
    int32_t GetGroundStyle() const { return m_GroundStyle; }

    // --- Vertex helpers ----------------------------------------------------------

    void GetVertexPosition(Z_Vector* position, uint32_t i, uint32_t j) const;
    void GetVertexNormal(Z_Vector* normal, uint32_t index) const;
    static void CellToWorld(uint32_t i, uint32_t j, float* x, float* y);
    static void WorldToCell(float x, float y, uint32_t* i, uint32_t* j);

    // --- Static-object marks --------------------------------------------------

    void ResizeMarks();
    bool IsVertexMarked(uint32_t index) const { return m_Marks.IsSet(index); }
    const Z_BitArray& GetMarks() const { return m_Marks; }
    // A change of the marks first settles the fog's sight maps still to be
    // worked out from the marks as they stand.
    void MarkVertex(uint32_t index)
    {
        SettleSightBeforeMarks();
        m_Marks.Set(index);
    }
    void UnmarkVertex(uint32_t index)
    {
        SettleSightBeforeMarks();
        m_Marks.Clear(index);
    }
    void SettleSightBeforeMarks() const;
    // Every static object of the level's pool marks its vertices (game
    // set-up).
    void MarkStaticObjects();
    // Clears the object's marks, then lets every static object that the
    // static-object index finds in the axis-aligned rectangle around its
    // obstacle box mark its vertices again, so overlapping neighbours keep
    // theirs.
    void UnmarkStaticObject(const StaticObject& object);

    // --- Level lights ------------------------------------------------------------

    const TerrainLight& GetLight(int n) const { return m_Lights[n]; }  // n = 0..2
    void SetLightColor(int n, const Z_Color& color) { m_Lights[n].m_Color = color; }

    // --- Values of the terrain block -----------------------------------------
    // Kept as read so that tools can show and write them again.

    struct BlockValues
    {
        std::vector<Z_String> m_TextureNames;  // the block's name table
        bool m_HasTextureSet = false;
        Z_String m_TextureSetName;
        uint32_t m_TextureDetail = 0;
        Z_Vector m_StoredDirections[3];  // as read; the lights keep the defaults
        float m_CloudSpeed = 0;          // percent 0..100
        float m_MaxCloudSpeed = 0;
        float m_InitialHumidity = 0;
        float m_MinHumidity = 0;
        float m_MaxHumidity = 0;
        Z_Vector m_WindDirection;          // normalised
        uint32_t m_TwoValues[2] = {0, 0};  // not used
        int32_t m_WaterTextureIndex = -1;
        Z_String m_WaterTexture;  // empty: the default water texture
    };
    const BlockValues& GetBlockValues() const { return m_Block; }
    BlockValues& EditBlockValues() { return m_Block; }

    // --- Drawing (TerrainDraw.cpp) ----------------------------------------------
    // The blocks, their trees and draw data are made on first use; nothing
    // here changes what the game turn reads.

    // Every block marked dirty and built again (after a load).
    void PrepareBlocks();
    // The same, computing the triangle planes first when asked, and with the
    // vertices' lit colours when `lit` (else white).
    void RebuildBlocks(bool computePlanes, bool lit);
    // Culls the blocks and patches against the view frustum into the visible
    // lists, sorted by texture (only when a camera changed).
    void PrepareFrame();
    // The local player's fog at the visible patches' vertices into their
    // drawing alpha.
    void UpdateFogDisplay(int32_t frameRate);
    // The visible patches in runs of one texture and the southern apron; the
    // number of triangles.
    uint32_t DrawGround();
    // The visible water patches' texture to the animation frame of the game
    // time (only when the detail level is above 1).
    void AnimateWater(uint32_t gameTime, int32_t globalLOD);
    // The visible water; the number of vertices drawn.
    uint32_t DrawWater();
    // The per-turn step of the wave phase and the cloud layer's scroll.
    void StepAnimation(uint32_t gameTime);
    // Cloud speed = 100 x the fraction (clamped to 0..1).
    void SetCloudSpeed(float fraction);
    // The weather's cloud texture and its period in world units.
    void SetCloudTexture(uint32_t handle, float period);
    // Bit 0: the lower triangle of cell (i, j) is wet, bit 4 the upper one;
    // 0 on the last column and row.
    uint32_t ClassifyCell(uint32_t i, uint32_t j) const;
    TerrainDrawState* GetDrawState() const;
    // True once the visible lists of the current draw state were made: a
    // state made anew (a level loaded again) is culled on its first frame
    // even when the camera stands where it stood.
    bool IsCulled() const;

private:
    // Converts a float to an index when it lies in [0, limit]; false
    // otherwise. Every ground query of a turn runs through it, some many
    // times a unit: always inlined.
    [[gnu::always_inline]] static bool TruncIndex(float v, uint32_t limit, uint32_t* out)
    {
        if (!(v > -1.0f && v < static_cast<float>(limit) + 1.0f))
            return false;
        *out = static_cast<uint32_t>(static_cast<int32_t>(v));
        return true;
    }

    int32_t m_DetailSwitch = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    float m_InvWorldWidth = 0;
    float m_InvWorldHeight = 0;
    std::vector<TerrainVertex> m_Vertices;
    std::vector<uint8_t> m_IndexMap;
    std::vector<TerrainWaterBody> m_WaterBodies;
    // The first water body of each id below kIndexedWaterIds (-1 for none),
    // kept while m_WaterBodyIndexValid; larger ids are looked for in turn.
    static constexpr uint32_t kIndexedWaterIds = 1024;
    std::vector<int32_t> m_WaterBodyOf;
    bool m_WaterBodyIndexValid = false;
    void IndexWaterBodies();
    const TerrainWaterBody* FindWaterBody(uint32_t id) const;
    // The water body of the vertex cell under (x, y); none off the map.
    const TerrainWaterBody* WaterBodyAt(float x, float y) const;
    Z_BitArray m_Marks;
    float m_LowestGround = 0;
    float m_HighestGround = 0;
    TerrainLight m_Lights[3];
    std::vector<TerrainTextureSetEntry> m_TextureSet;
    int32_t m_TextureSetTable[256];  // position in m_TextureSet, or -1
    int32_t m_GroundStyle = -1;
    BlockValues m_Block;
    void* m_TextureArchive = nullptr;
    Z_String m_TextureArchivePath;

    std::unique_ptr<TerrainDrawState> m_pDraw;

    void ResetLights();
    // The draw state with its blocks built.
    TerrainDrawState* EnsureDrawState();
    // The draw state, its blocks left as they are: enough for the animation
    // steps and settings.
    TerrainDrawState* EnsureAnimationState();
    void BuildMapTree();
    void ResolveDrawResources();
    bool IsWetShoreVertex(uint32_t record) const;
    bool TriangleHit(const Z_Plane& plane, bool upper, uint32_t i, uint32_t j, const Z_Vector& s, const Z_Vector& e,
                     Z_Vector* hit, Z_Vector* normal) const;
};

inline float Terrain::GetHeightAndNormal(float x, float y, Z_Vector* normal) const
{
    uint32_t i, j;
    if (!TruncIndex(0.5f * x, m_Width, &i) || !TruncIndex(0.5f * y, m_Height, &j))
        return 0.0f;
    // x - 2i is the remainder of x / 2 with the sign of x, exactly.
    const float r = (x - static_cast<float>(2 * i)) + (y - static_cast<float>(2 * j));
    const TerrainVertex& v = m_Vertices[i + j * (m_Width + 1)];
    const Z_Plane& p = r < 2.0f ? v.m_LowerPlane : v.m_UpperPlane;
    if (normal)
        normal->Set(p.a, p.b, p.c);
    return -(p.a * x + p.b * y + p.d) / p.c;
}

inline float Terrain::GetHeight(float x, float y) const { return GetHeightAndNormal(x, y, nullptr); }
