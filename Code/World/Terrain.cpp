/*
 * Holds the level's ground as a grid of vertices 2 world units apart and answers questions about
 * rays, water, terrain type and lit colour on it. LoadFromLevel reads the terrain block in file
 * order, sizes the grid through Create, fills the vertices and ends with ComputeGeometry, which
 * derives the planes and normals that the ray test uses. Vertex (i, j) sits at index i + j *
 * (m_Width + 1), so a map of W by H cells has one more vertex than cells each way. Work pending on
 * the fog's sight maps is settled before the grid or the marks change.
 */
#include "World/Terrain.h"

#include "World/FogOfWar.h"
#include "World/LevelFormat.h"
#include "World/TerrainBlock.h"

#include <cmath>
#include <cstring>
#include <new>

#include "z_standard/Z_Archive.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_StringArray.h"

namespace {

// Takes a byte pointer because fields of a packed grid entry start at offsets such as 7, 10 and
// 13, which need not be multiples of their size.
uint32_t U32At(const uint8_t* p)
{
    return Z_ReadLE32(p);
}
uint16_t U16At(const uint8_t* p)
{
    return Z_ReadLE16(p);
}
float F32At(const uint8_t* p)
{
    return Z_ReadLEFloat(p);
}

Z_Vector Normalized(float x, float y, float z)
{
    Z_Vector v(x, y, z);
    v.Normalize();
    return v;
}

Z_Plane PlaneThrough(const Z_Vector& n, const Z_Vector& p)
{
    Z_Plane plane;
    plane.Set(n, p);
    return plane;
}

// Rounds v to the nearest index in 0..limit. The range test comes first so that lrint gets only
// values it can represent; NaN fails it too. With limit 256, -0.4 gives 0 and 256.5 gives 256 (tie
// to even), but 256.6 rounds to 257 and is refused.
bool NearestIndex(float v, uint32_t limit, uint32_t* out)
{
    if (!(v > -1.0f && v < static_cast<float>(limit) + 1.0f))
        return false;
    const long r = std::lrint(v);  // ties to even in the default rounding mode
    if (r < 0 || static_cast<unsigned long>(r) > limit)
        return false;
    *out = static_cast<uint32_t>(r);
    return true;
}

// When false, LoadFromLevel still reads the texture set's name and detail into m_Block but neither
// reads the set nor mounts its archive.
bool sLoadResources = true;

}  // namespace

// Takes effect at the next LoadFromLevel; a terrain already loaded keeps the texture set and
// archive it has.
void Terrain_SetResourceLoading(bool enabled)
{
    sLoadResources = enabled;
}

// Filling the table with 0xFF bytes makes each entry -1, which GetTextureSetColor takes as "no
// such entry".
Terrain::Terrain()
{
    std::memset(m_TextureSetTable, 0xFF, sizeof m_TextureSetTable);
    ResetLights();
}

// Goes through Free so that pending sight maps are settled and the texture archive is unmounted
// before the members go.
Terrain::~Terrain()
{
    Free();
}

// Defaults for the three lights. Create calls this as well, so light colours set before Create are
// lost. LoadFromLevel later replaces only the colours; the directions it reads go to
// m_Block.m_StoredDirections, and m_Lights keeps these.
void Terrain::ResetLights()
{
    m_Lights[0].m_Direction = Normalized(1, 1, -1);
    m_Lights[0].m_Color = Z_Color(0.75f, 0.75f, 0.75f, 1.0f);
    m_Lights[1].m_Direction = Normalized(1, -1, -0.7f);
    m_Lights[1].m_Color = Z_Color(0.25f, 0.25f, 0.25f, 1.0f);
    m_Lights[2].m_Direction = Normalized(1, 1, -1);
    m_Lights[2].m_Color = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
}

// Sizes are in cells, from 2 to kMaxCells each way; a refused size leaves the terrain as it was.
// 128 by 64 cells give 129 * 65 = 8385 vertices over 256 by 128 world units. The water bodies,
// texture set and m_Block are left alone, which LoadFromLevel relies on, having read them before
// it calls this.
bool Terrain::Create(uint32_t cellsAcross, uint32_t cellsDown)
{
    if (cellsAcross < 2 || cellsAcross > kMaxCells || cellsDown < 2 || cellsDown > kMaxCells)
        return false;
    // The fog's sight maps still to be worked out read this terrain as it
    // stands, size and heights.
    SettleSightBeforeMarks();
    m_pDraw.reset();
    m_Width = cellsAcross;
    m_Height = cellsDown;
    // The 2 is the cell size in world units, so multiplying a world x by this gives its share of
    // the map's width.
    m_InvWorldWidth = 1.0f / static_cast<float>(2 * m_Width);
    m_InvWorldHeight = 1.0f / static_cast<float>(2 * m_Height);
    const size_t count = static_cast<size_t>(m_Width + 1) * (m_Height + 1);
    m_Vertices.assign(count, TerrainVertex());
    m_IndexMap.assign(count, 0);
    m_LowestGround = m_HighestGround = 0;
    ResetLights();
    return true;
}

// Returns the terrain to its empty state and may be called on one that is already empty. m_Block
// is not cleared here; LoadFromLevel resets it at its start.
void Terrain::Free()
{
    // The fog's sight maps still to be worked out read the terrain.
    SettleSightBeforeMarks();
    m_pDraw.reset();
    m_Width = m_Height = 0;
    m_InvWorldWidth = m_InvWorldHeight = 0;
    // clear alone keeps the vector's storage; shrink_to_fit asks for it to be released.
    m_Vertices.clear();
    m_Vertices.shrink_to_fit();
    m_IndexMap.clear();
    m_IndexMap.shrink_to_fit();
    m_WaterBodies.clear();
    // Rebuilt from the list just emptied, so that every id maps to -1. Without this FindWaterBody
    // would index the empty list with old positions.
    IndexWaterBodies();
    m_Marks.Free();
    m_TextureSet.clear();
    std::memset(m_TextureSetTable, 0xFF, sizeof m_TextureSetTable);
    m_LowestGround = m_HighestGround = 0;
    if (m_TextureArchive) {
        Z_UnmountArchive(m_TextureArchive);
        m_TextureArchive = nullptr;
        m_TextureArchivePath.Empty();
    }
}

// Reads the blocks strictly in file order, since each one starts where the last ended; version
// decides which light, humidity and grid layouts to expect. A block that is cut short or
// inconsistent returns false with a text in error and leaves what was read so far in place.
// Running out of memory frees the terrain as well.
bool Terrain::LoadFromLevel(Z_File& file, float version, Z_String* error)
{
    // error may be null when the caller wants only the result.
    auto fail = [&](const char* what) {
        if (error)
            *error = what;
        return false;
    };
    try {
        m_Block = BlockValues();
        m_TextureSet.clear();
        std::memset(m_TextureSetTable, 0xFF, sizeof m_TextureSetTable);
        m_GroundStyle = -1;

        // 1. The name table of the ground textures.
        uint32_t tableSize = 0;
        // The size is compared with the bytes left before the buffer is allocated, so a damaged
        // size cannot ask for more memory than the file could fill.
        if (!file.Read(&tableSize, 4, 1) || tableSize > Z_FileBytesLeft(file))
            return fail("the terrain's texture name table is cut short");
        std::vector<uint8_t> table(tableSize);
        if (!file.Read(table.data(), 1, tableSize))
            return fail("the terrain's texture name table is cut short");
        Z_StringArray names;
        names.LoadFromBlock(table.data(), tableSize);  // the names parsed are kept
        for (uint32_t i = 0; i < names.GetCount(); ++i)
            m_Block.m_TextureNames.push_back(*names.Get(i));

        // 2. The texture set.
        uint32_t hasSet = 0;
        if (!file.Read(&hasSet, 4, 1))
            return fail("the terrain block is cut short");
        if (hasSet) {
            m_Block.m_HasTextureSet = true;
            if (!m_Block.m_TextureSetName.Load(file) || !file.Read(&m_Block.m_TextureDetail, 4, 1))
                return fail("the terrain's texture set name is cut short");
            if (sLoadResources) {
                LoadTextureSet();
                MountTextureArchive();
            }
        }

        // 3. The level lights.
        uint32_t colors[3] = {0, 0, 0};
        // Versions with light colours store three directions and three packed colours. The others
        // store one direction, used for lights 0 and 2, while light 1 keeps the value BlockValues
        // gave it. The colours wait in a local until Create has run.
        const bool fullLights = TerrainHasLightColors(version);
        if (fullLights) {
            float d[9];
            if (!file.Read(d, 4, 9) || !file.Read(colors, 4, 3))
                return fail("the terrain's lights are cut short");
            for (int n = 0; n < 3; ++n)
                m_Block.m_StoredDirections[n] = Z_Vector(d[3 * n], d[3 * n + 1], d[3 * n + 2]);
        } else {
            float d[3];
            if (!file.Read(d, 4, 3))
                return fail("the terrain's lights are cut short");
            m_Block.m_StoredDirections[0] = m_Block.m_StoredDirections[2] = Z_Vector(d[0], d[1], d[2]);
        }

        // 4. Water bodies.
        m_WaterBodies.clear();
        // Until IndexWaterBodies runs again the table describes the old list. Clearing the flag
        // makes FindWaterBody scan the list instead, also when the read fails half way.
        m_WaterBodyIndexValid = false;
        uint32_t hasWater = 0;
        if (!file.Read(&hasWater, 4, 1))
            return fail("the terrain block is cut short");
        if (hasWater) {
            uint32_t count = 0;
            // Each body takes 8 bytes: id and level. The product is formed in 64 bits because a
            // count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass the test.
            if (!file.Read(&count, 4, 1) || static_cast<uint64_t>(count) * 8 > Z_FileBytesLeft(file))
                return fail("the terrain's water bodies are cut short");
            m_WaterBodies.resize(count);
            for (TerrainWaterBody& body : m_WaterBodies) {
                if (!file.Read(&body.m_Id, 4, 1) || !file.Read(&body.m_Level, 4, 1))
                    return fail("the terrain's water bodies are cut short");
            }
        }
        IndexWaterBodies();

        // 5. Clouds and humidity.
        if (!file.Read(&m_Block.m_CloudSpeed, 4, 1))
            return fail("the terrain block is cut short");
        if (TerrainHasHumidity(version)) {
            float v[4];
            if (!file.Read(v, 4, 4))
                return fail("the terrain's humidity values are cut short");
            m_Block.m_MaxCloudSpeed = v[0];
            m_Block.m_InitialHumidity = v[1];
            m_Block.m_MinHumidity = v[2];
            m_Block.m_MaxHumidity = v[3];
        }
        // A maximum humidity of 0, read or left from the defaults, replaces all five values,
        // including the cloud speed read just above.
        if (m_Block.m_MaxHumidity == 0.0f) {
            m_Block.m_CloudSpeed = 10;
            m_Block.m_MaxCloudSpeed = 100;
            m_Block.m_InitialHumidity = 10;
            m_Block.m_MinHumidity = 0;
            m_Block.m_MaxHumidity = 100;
        }
        // Written as a negated comparison so that NaN, like a negative speed, becomes 0. The
        // result lies in 0..100.
        if (!(m_Block.m_CloudSpeed >= 0.0f))
            m_Block.m_CloudSpeed = 0;
        else if (m_Block.m_CloudSpeed > 100.0f)
            m_Block.m_CloudSpeed = 100;

        // 6. Wind and two unused values.
        float wind[3];
        if (!file.Read(wind, 4, 3) || !file.Read(m_Block.m_TwoValues, 4, 2))
            return fail("the terrain block is cut short");
        m_Block.m_WindDirection = Normalized(wind[0], wind[1], wind[2]);

        // 7, 8. Grid size and water texture.
        uint32_t across = 0, down = 0;
        // These two sizes count vertices, not cells, hence the limits of 3 and kMaxCells + 1 below
        // and the -1 when they go to Create.
        if (!file.Read(&across, 4, 1) || !file.Read(&down, 4, 1) || !file.Read(&m_Block.m_WaterTextureIndex, 4, 1))
            return fail("the terrain block is cut short");
        // A negative index or one past the name table leaves m_WaterTexture as BlockValues set it.
        if (m_Block.m_WaterTextureIndex >= 0 &&
            static_cast<uint32_t>(m_Block.m_WaterTextureIndex) < m_Block.m_TextureNames.size())
            m_Block.m_WaterTexture = m_Block.m_TextureNames[m_Block.m_WaterTextureIndex];

        // 9, 10. The grid and the light colours.
        if (across < 3 || across > kMaxCells + 1 || down < 3 || down > kMaxCells + 1)
            return fail("the terrain grid has a size outside 2..256 cells");
        if (!Create(across - 1, down - 1))
            return fail("the terrain grid cannot be created");
        // Has to follow Create, which resets the lights. Without stored colours the defaults from
        // ResetLights stay.
        if (fullLights)
            for (int n = 0; n < 3; ++n)
                m_Lights[n].m_Color = Z_Color(colors[n]);

        // 11. The packed grid.
        const uint32_t entryBytes = TerrainGridEntrySize(version);
        // Two entry layouts exist: the short one is read up to byte 20, the long one up to byte
        // 24, with the fields after the height at different offsets.
        const bool shortEntries = entryBytes == TERRAIN_GRID_ENTRY_SIZE;
        uint32_t head[3];
        if (!file.Read(head, 4, 3))
            return fail("the terrain grid is cut short");
        Z_BlockHeader header;
        header.m_PackedSize = head[0];
        header.m_UnpackedSize = head[1];
        header.m_Crc = head[2];
        const uint64_t gridBytes = static_cast<uint64_t>(across) * down * entryBytes;
        // Create made exactly across * down vertices, so this equality is what keeps the vertex
        // loop below inside the unpacked buffer.
        if (header.m_UnpackedSize != gridBytes)
            return fail("the terrain grid's size does not match its vertex count");
        if (header.m_PackedSize == 0 || header.m_PackedSize > Z_FileBytesLeft(file))
            return fail("the terrain grid is cut short");
        std::vector<uint8_t> packed(header.m_PackedSize);
        std::vector<uint8_t> grid(header.m_UnpackedSize);
        if (!file.Read(packed.data(), 1, header.m_PackedSize))
            return fail("the terrain grid is cut short");
        // Any result other than the full unpacked size counts as damage, so no vertex is filled
        // from a partly unpacked grid.
        if (Z_Unpack(packed.data(), header.m_PackedSize, grid.data(), header.m_UnpackedSize, header) !=
            header.m_UnpackedSize)
            return fail("the terrain grid is damaged (bad packed data or checksum)");

        // 13. The vertices.
        const uint32_t textureCount = static_cast<uint32_t>(m_Block.m_TextureNames.size());
        const uint8_t* p = grid.data();
        for (size_t n = 0; n < m_Vertices.size(); ++n, p += entryBytes) {
            TerrainVertex& v = m_Vertices[n];
            int32_t texture;
            v.m_Height = F32At(p);
            if (shortEntries) {
                // The three colour bytes are stored middle, high, low: bytes 34 12 56 (hex) give
                // 0x1234 << 8 | 0x56 = 0x123456. ComputeVertexLitColor then takes red from bits
                // 16-23, green from 8-15 and blue from 0-7.
                v.m_Color = (static_cast<uint32_t>(U16At(p + 4)) << 8) | p[6];
                const uint16_t lights = U16At(p + 7);
                v.m_Light1 = static_cast<uint8_t>(lights);
                v.m_Light2 = static_cast<uint8_t>(lights >> 8);
                m_IndexMap[n] = p[9];
                texture = static_cast<int32_t>(U32At(p + 10));
                v.m_WaterBody = U32At(p + 14);
                const uint32_t value = U16At(p + 18);
                const uint32_t flagByte = p[20];
                // Rebuilds the 32-bit flags that the long layout stores whole: bits 2-3 of the
                // flag byte go to bits 30-31, the 16-bit value to bits 12-27, and bits 0-1 stay. A
                // value of 0x00FF with flag byte 0x07 gives 0x40000000 | 0x000FF000 | 3 =
                // 0x400FF003.
                v.m_Flags = (((flagByte >> 2) & 3u) << 30) | (value << 12) | (flagByte & 3u);
            } else {
                v.m_Color = U32At(p + 4);
                const uint32_t lights = U32At(p + 8);
                v.m_Light1 = static_cast<uint8_t>(lights);
                v.m_Light2 = static_cast<uint8_t>(lights >> 8);
                m_IndexMap[n] = p[12];
                texture = static_cast<int32_t>(U32At(p + 13));
                v.m_WaterBody = U32At(p + 17);
                v.m_Flags = U32At(p + 21);
            }
            // A texture index outside the name table gives no texture.
            v.m_Texture = texture >= 0 && static_cast<uint32_t>(texture) < textureCount ? texture : -1;
        }

        // 14. Planes, normals, lowest and highest ground.
        ComputeGeometry();
        return true;
    } catch (const std::bad_alloc&) {
        // Releases the half-built grid first, so that the caller gets an empty terrain.
        Free();
        return fail("out of memory while reading the terrain");
    }
}

// Derives everything that depends on the heights: two planes for each cell, a normal for each
// vertex, then the height range. It must run again after heights change, or IntersectRay would
// test the old surface. The diagonal of a cell runs from (i + 1, j) to (i, j + 1); the lower
// triangle holds corner (i, j), the upper one corner (i + 1, j + 1).
void Terrain::ComputeGeometry()
{
    const uint32_t W = m_Width, H = m_Height;
    if (m_Vertices.empty())
        return;
    auto z = [&](uint32_t i, uint32_t j) { return m_Vertices[i + j * (W + 1)].m_Height; };
    for (uint32_t j = 0; j <= H; ++j) {
        for (uint32_t i = 0; i <= W; ++i) {
            const float z00 = z(i, j);
            float z10, z01, z11;
            // A record in the last column or row has no full cell, so its missing corners repeat
            // heights that exist and no read leaves the array.
            if (i < W && j < H) {
                z10 = z(i + 1, j);
                z01 = z(i, j + 1);
                z11 = z(i + 1, j + 1);
            } else if (i == W && j < H) {
                z01 = z(i, j + 1);
                z10 = z00;
                z11 = z01;
            } else if (j == H && i < W) {
                z10 = z(i + 1, j);
                z01 = z00;
                z11 = z00;
            } else {
                z10 = z01 = z11 = z00;
            }
            TerrainVertex& v = m_Vertices[i + j * (W + 1)];
            const float fi = static_cast<float>(2 * i), fj = static_cast<float>(2 * j);
            // This is the cross product of the triangle's edges (2, 0, z10 - z00) and (0, 2, z01 -
            // z00). Heights z00 = 1, z10 = 3, z01 = 1 give (-4, 0, 4), or about (-0.71, 0, 0.71).
            // As z is 4 before normalising, the length is never zero and the plane's positive side
            // is above ground.
            const Z_Vector lower = Normalized(2 * (z00 - z10), 2 * (z00 - z01), 4);
            v.m_LowerPlane = PlaneThrough(lower, Z_Vector(fi, fj, z00));
            // The same product taken from the opposite corner, with edges leading back to (i, j +
            // 1) and (i + 1, j).
            const Z_Vector upper = Normalized(2 * (z01 - z11), 2 * (z10 - z11), 4);
            v.m_UpperPlane = PlaneThrough(upper, Z_Vector(fi + 2, fj + 2, z11));
        }
    }
    auto plane = [&](uint32_t i, uint32_t j, bool up) -> const Z_Plane& {
        const TerrainVertex& v = m_Vertices[i + j * (W + 1)];
        return up ? v.m_UpperPlane : v.m_LowerPlane;
    };
    for (uint32_t j = 0; j <= H; ++j) {
        for (uint32_t i = 0; i <= W; ++i) {
            // Adds the unit normals of the triangles that touch the vertex, without weighting by
            // area. An inner vertex touches six: one each from the cells on the two sides where it
            // is the lower or upper corner, and both from the two cells whose diagonal ends at it.
            // On the map's border the conditions drop the cells that do not exist, leaving one
            // triangle at vertex (0, 0).
            double sx = 0, sy = 0, sz = 0;
            auto add = [&](const Z_Plane& p) {
                sx += p.a;
                sy += p.b;
                sz += p.c;
            };
            if (i < W && j < H)
                add(plane(i, j, false));
            if (i > 0 && j < H) {
                add(plane(i - 1, j, false));
                add(plane(i - 1, j, true));
            }
            if (i > 0 && j > 0)
                add(plane(i - 1, j - 1, true));
            if (i < W && j > 0) {
                add(plane(i, j - 1, false));
                add(plane(i, j - 1, true));
            }
            m_Vertices[i + j * (W + 1)].m_Normal =
                Normalized(static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz));
        }
    }
    // The records past the map's last column and row continue their
    // neighbours' slopes.
    for (uint32_t j = 0; j <= H; ++j) {
        TerrainVertex& v = m_Vertices[W + j * (W + 1)];
        // Takes the slope of the neighbouring cell's upper triangle but passes through this
        // vertex's own height, so the plane meets the ground at the border.
        v.m_LowerPlane = PlaneThrough(plane(W - 1, j, true).Normal(),
                                      Z_Vector(static_cast<float>(2 * W), static_cast<float>(2 * j), v.m_Height));
    }
    // The record at (W, H) is written by both loops; this one runs last and decides its plane.
    for (uint32_t i = 0; i <= W; ++i) {
        TerrainVertex& v = m_Vertices[i + H * (W + 1)];
        v.m_LowerPlane = PlaneThrough(plane(i, H - 1, true).Normal(),
                                      Z_Vector(static_cast<float>(2 * i), static_cast<float>(2 * H), v.m_Height));
    }
    // Both start at 0, so the range always includes height 0: ground between 5 and 20 gives 0 and
    // 20, not 5 and 20.
    m_LowestGround = m_HighestGround = 0;
    for (const TerrainVertex& v : m_Vertices) {
        if (v.m_Height < m_LowestGround)
            m_LowestGround = v.m_Height;
        if (v.m_Height > m_HighestGround)
            m_HighestGround = v.m_Height;
    }
}

// The list keeps entries in file order and the table maps an entry's index byte to its list
// position. When an index repeats, the table points to the later entry.
void Terrain::AddTextureSetEntry(const TerrainTextureSetEntry& entry)
{
    m_TextureSet.push_back(entry);
    m_TextureSetTable[entry.m_Index] = static_cast<int32_t>(m_TextureSet.size() - 1);
}

// A file that does not open leaves the set empty and m_GroundStyle at -1, which the level load
// does not count as a failure.
void Terrain::LoadTextureSet()
{
    m_TextureSet.clear();
    std::memset(m_TextureSetTable, 0xFF, sizeof m_TextureSetTable);
    m_GroundStyle = -1;
    Z_String path(Z_GetStartupDirectory());
    path += u"\\Terrain\\";
    path += m_Block.m_TextureSetName;
    path += u".tts";
    Z_File file;
    if (file.OpenRead(path))
        ReadTextureSet(file);
}

// All or nothing for the entries: they gather in a local list and are filed only when the last one
// has been read, so a file cut short leaves the set empty.
bool Terrain::ReadTextureSet(Z_File& file)
{
    m_TextureSet.clear();
    std::memset(m_TextureSetTable, 0xFF, sizeof m_TextureSetTable);
    m_GroundStyle = -1;
    try {
        uint32_t head[2];
        Z_String ignored;
        uint32_t count = 0;
        // Smallest entry: two empty string records, the index, type and colour.
        if (!file.Read(head, 4, 2) || !ignored.Load(file) || !file.Read(&count, 4, 1) ||
            static_cast<uint64_t>(count) * 19 > Z_FileBytesLeft(file))
            return false;
        std::vector<TerrainTextureSetEntry> entries;
        // The count has already been checked against the bytes left, which bounds this allocation.
        entries.reserve(count);
        for (uint32_t n = 0; n < count; ++n) {
            TerrainTextureSetEntry e;
            uint32_t values[2];
            if (!ignored.Load(file) || !file.Read(&e.m_Index, 1, 1) || !ignored.Load(file) || !file.Read(values, 4, 2))
                return false;
            e.m_TerrainType = values[0];
            e.m_Color = values[1];
            entries.push_back(e);
        }
        m_GroundStyle = static_cast<int32_t>(head[1]);
        for (const TerrainTextureSetEntry& e : entries)
            AddTextureSetEntry(e);
        return true;
    } catch (const std::bad_alloc&) {
        m_TextureSet.clear();
        std::memset(m_TextureSetTable, 0xFF, sizeof m_TextureSetTable);
        return false;
    }
}

// The archive's name is the set's name plus a suffix for the detail value: set "Hills" with detail
// 2 gives Hills_MEDIUM.KPX in the Terrain folder, and a detail outside 1..3 gives no suffix.
void Terrain::MountTextureArchive()
{
    Z_String path(Z_GetStartupDirectory());
    path += u"\\Terrain\\";
    path += m_Block.m_TextureSetName;
    switch (m_Block.m_TextureDetail) {
    case 1:
        path += u"_LOW";
        break;
    case 2:
        path += u"_MEDIUM";
        break;
    case 3:
        path += u"_HIGH";
        break;
    default:
        break;
    }
    path += u".KPX";
    // The archive wanted is already mounted, as when levels with the same set and detail follow
    // each other, so it stays.
    if (m_TextureArchive && m_TextureArchivePath.IsEqual(path))
        return;
    if (m_TextureArchive)
        Z_UnmountArchive(m_TextureArchive);
    // Cleared before the new mount is tried. If the file is missing or does not mount, no old
    // handle or path remains, and the next call tries again.
    m_TextureArchive = nullptr;
    m_TextureArchivePath.Empty();
    if (Z_FileExists(path)) {
        m_TextureArchive = Z_MountArchive(path);
        if (m_TextureArchive)
            m_TextureArchivePath = path;
    }
}

// --- Height -------------------------------------------------------------------

// --- Picking --------------------------------------------------------------------

namespace {

// Clips the segment to lo <= s[axis] <= hi; false when nothing is left.
bool ClipAxis(Z_Vector& s, Z_Vector& e, int axis, float lo, float hi)
{
    const float a = s[axis], b = e[axis];
    if ((a < lo && b < lo) || (a > hi && b > hi))
        return false;
    // NaN passes the comparisons above, so it is refused here.
    if (!(a == a) || !(b == b))
        return false;
    // Copies of the original start and direction: s may be moved before e is clipped, and both
    // ends must be cut on the same line.
    const Z_Vector s0 = s, d = e - s;
    auto at = [&](float bound) {
        // The divisor cannot be 0, since this runs only when one end is past a bound that the
        // other is not past. From -2 to 6 with bound 0, t = 2 / 8 = 0.25.
        const float t = (bound - a) / (b - a);
        Z_Vector p = s0 + d * t;
        // Set outright because the product above may miss the bound by a rounding error.
        p[axis] = bound;
        return p;
    };
    if (a < lo)
        s = at(lo);
    else if (a > hi)
        s = at(hi);
    if (b < lo)
        e = at(lo);
    else if (b > hi)
        e = at(hi);
    return true;
}

}  // namespace

// Finds where the segment crosses the triangle's plane, then checks in cell coordinates (0..2 each
// way) that the crossing lies in the right half of cell (i, j). Both hit and normal may be null.
bool Terrain::TriangleHit(const Z_Plane& plane, bool upper, uint32_t i, uint32_t j, const Z_Vector& s,
                          const Z_Vector& e, Z_Vector* hit, Z_Vector* normal) const
{
    const float ds = plane.Distance(s), de = plane.Distance(e);
    if ((ds > 0 && de > 0) || (ds < 0 && de < 0))
        return false;
    Z_Vector p = s;
    // The signed distances give the crossing's share of the way: ds = 3 and de = -1 give 3 / 4.
    // With ds equal to 0 the start itself is the crossing, which also avoids 0 / 0 for a segment
    // lying in the plane.
    if (ds != 0)
        p = s + (e - s) * (ds / (ds - de));
    // Stored before the inside test, so hit holds a meaningful point only when the result is true.
    if (hit)
        *hit = p;
    const float fx = p.x - static_cast<float>(2 * i), fy = p.y - static_cast<float>(2 * j);
    // The tolerance lets neighbouring triangles overlap slightly; otherwise rounding could let a
    // segment slip through along a shared edge.
    const float eps = 1e-3f;
    bool inside;
    if (!upper)
        inside = fx >= -eps && fy >= -eps && fx + fy <= 2 + eps;
    else
        inside = fx <= 2 + eps && fy <= 2 + eps && fx + fy >= 2 - eps;
    if (!inside)
        return false;
    if (normal)
        normal->Set(plane.a, plane.b, plane.c);
    return true;
}

// Finds the first ground crossing on the way from start to end. The segment is clipped to the map
// in x and y, then followed cell by cell in travel order, so the first triangle hit is the nearest
// one. Segments that miss the map, or an empty terrain, give false.
bool Terrain::IntersectRay(const Z_Vector& start, const Z_Vector& end, Z_Vector* hit, Z_Vector* normal) const
{
    if (m_Vertices.empty())
        return false;
    const uint32_t W = m_Width, H = m_Height;
    Z_Vector s = start, e = end;
    // The clip stops 0.01 short of the far borders, which keeps the segment in the last cell: with
    // 128 cells, 255.99 falls in cell 127.
    if (!ClipAxis(s, e, 0, 0.0f, static_cast<float>(2 * W) - 0.01f) ||
        !ClipAxis(s, e, 1, 0.0f, static_cast<float>(2 * H) - 0.01f))
        return false;
    auto cellOf = [](float v, uint32_t limit) {
        if (!(v > 0))
            return 0u;
        uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(v * 0.5f));
        if (c >= limit)
            c = limit - 1;
        return c;
    };
    const float dx = e.x - s.x, dy = e.y - s.y;
    // A vertical segment has no direction to walk in, so the ground height at its point is
    // compared with its z range, ends included. Past this branch the major axis has a nonzero
    // change, which the divisions below need.
    if (dx == 0 && dy == 0) {
        Z_Vector n;
        const float h = GetHeightAndNormal(s.x, s.y, &n);
        const float lo = s.z < e.z ? s.z : e.z, hi = s.z < e.z ? e.z : s.z;
        if (!(h >= lo && h <= hi))
            return false;
        if (hit)
            hit->Set(s.x, s.y, h);
        if (normal)
            *normal = n;
        return true;
    }
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    auto testCell = [&](uint32_t i, uint32_t j, bool lowerFirst) {
        const TerrainVertex& v = m_Vertices[i + j * (W + 1)];
        if (lowerFirst)
            return TriangleHit(v.m_LowerPlane, false, i, j, s, e, hit, normal) ||
                   TriangleHit(v.m_UpperPlane, true, i, j, s, e, hit, normal);
        return TriangleHit(v.m_UpperPlane, true, i, j, s, e, hit, normal) ||
               TriangleHit(v.m_LowerPlane, false, i, j, s, e, hit, normal);
    };
    // Walk along the minor axis line by line (rows when x changes more),
    // testing the cells of each line between its entry and exit.
    const bool rows = std::fabs(dx) > std::fabs(dy);
    const int a = rows ? 0 : 1, b = rows ? 1 : 0;  // a: major axis, b: minor
    const float da = rows ? dx : dy, db = rows ? dy : dx;
    const int sa = rows ? sx : sy, sb = rows ? sy : sx;
    const uint32_t limitA = rows ? W : H, limitB = rows ? H : W;
    const uint32_t lineFirst = cellOf(s[b], limitB), lineLast = cellOf(e[b], limitB);
    const float endA = e[a];
    float entry = s[a];
    float exit;
    if (db == 0) {
        exit = endA;
    } else {
        // The first grid line crossed on the minor axis. From (0, 3) to (10, 8) the walk starts in
        // row 1 and leaves it at y = 4, where x = 2. Each later row adds step = 2 * 10 / 5 = 4, so
        // the exits are x = 2, 6, 10.
        const float bound = db > 0 ? static_cast<float>(2 * (lineFirst + 1)) : static_cast<float>(2 * lineFirst);
        exit = s[a] + (bound - s[b]) * (da / db);
    }
    const float step = db == 0 ? 0.0f : 2.0f * da / std::fabs(db);
    // The major axis changes at least as fast as the minor one, so x + y within a cell follows the
    // sign of da: going up, the segment meets the lower triangle before the upper.
    const bool lowerFirst = da > 0;
    // The segment's height along the major axis (da is never 0 here).
    const float dzda = (e.z - s.z) / da;
    // Adding -1 to the unsigned line works as a decrement by wrap-around. The loop ends at
    // lineLast before it could step below 0.
    for (uint32_t line = lineFirst;; line += sb) {
        float clamped = exit;
        if ((sa > 0 && clamped > endA) || (sa < 0 && clamped < endA))
            clamped = endA;
        const uint32_t first = cellOf(entry, limitA);
        uint32_t last = cellOf(clamped, limitA);
        // Rounding can put the exit a hair behind the entry.
        if ((sa > 0 && last < first) || (sa < 0 && last > first))
            last = first;
        // Where the segment passes above every corner of a cell, neither
        // triangle can be hit: the crossing would lie on the segment above it.
        const float z0 = s.z + (entry - s[a]) * dzda, z1 = s.z + (clamped - s[a]) * dzda;
        // The lower end of the whole stretch in this line, so it is a cautious bound for each cell
        // in it. The 0.01 keeps rounding from skipping a cell that the segment just grazes.
        const float lowest = (z0 < z1 ? z0 : z1) - 0.01f;
        for (uint32_t c = first;; c += sa) {
            const uint32_t ci = rows ? c : line, cj = rows ? line : c;
            // cellOf keeps both indices below the cell counts, so the corners one column and one
            // row further on exist.
            const TerrainVertex* v = &m_Vertices[ci + cj * (W + 1)];
            const float h0 = v[0].m_Height, h1 = v[1].m_Height, h2 = v[W + 1].m_Height, h3 = v[W + 2].m_Height;
            const float top = (h0 > h1 ? h0 : h1) > (h2 > h3 ? h2 : h3) ? (h0 > h1 ? h0 : h1) : (h2 > h3 ? h2 : h3);
            const bool found = lowest <= top && testCell(ci, cj, lowerFirst);
            if (found)
                return true;
            if (c == last)
                break;
        }
        if (line == lineLast)
            break;
        // The next line starts where this one was left, so no cell between them is missed.
        entry = clamped;
        exit += step;
    }
    return false;
}

// The reach is 1000000 times the length of direction, which need not be normalised; IntersectRay
// cuts the segment down to the map.
bool Terrain::PickRay(const Z_Vector& origin, const Z_Vector& direction, Z_Vector* hit, Z_Vector* normal) const
{
    return IntersectRay(origin, origin + direction * 1000000.0f, hit, normal);
}

// --- Water ----------------------------------------------------------------------

bool Terrain::IsWaterAtVertex(uint32_t i, uint32_t j, bool anyWater) const
{
    // Indices equal to the cell counts are valid, as the last vertex lies on the far border.
    if (i > m_Width || j > m_Height || m_Vertices.empty())
        return false;
    const TerrainVertex& v = GetVertex(i, j);
    // A vertex can belong to a water body without carrying the surface flag; such vertices count
    // only with anyWater set.
    return v.m_WaterBody != 0 && (anyWater || (v.m_Flags & kFlagWaterSurface));
}

// Decides by the nearest vertex: x = 5.2 gives 2.6, so vertex 3.
bool Terrain::IsWaterAt(float x, float y, bool anyWater) const
{
    uint32_t i, j;
    if (!NearestIndex(0.5f * x, m_Width, &i) || !NearestIndex(0.5f * y, m_Height, &j))
        return false;
    return IsWaterAtVertex(i, j, anyWater);
}

// Body id 0 stands for no water. id may be null and is written only on success.
bool Terrain::GetWaterBodyAtVertex(uint32_t i, uint32_t j, uint32_t* id) const
{
    if (i > m_Width || j > m_Height || m_Vertices.empty())
        return false;
    const uint32_t body = GetVertex(i, j).m_WaterBody;
    if (body == 0)
        return false;
    if (id)
        *id = body;
    return true;
}

bool Terrain::GetWaterBodyAt(float x, float y, uint32_t* id) const
{
    uint32_t i, j;
    if (!TruncIndex(0.5f * x, m_Width, &i) || !TruncIndex(0.5f * y, m_Height, &j))
        return false;
    return GetWaterBodyAtVertex(i, j, id);
}

// The sign test also refuses NaN. The pointer leads into m_WaterBodies and holds only until that
// list changes.
const TerrainWaterBody* Terrain::WaterBodyAt(float x, float y) const
{
    uint32_t i, j;
    if (!(x >= 0 && y >= 0) || !TruncIndex(0.5f * x, m_Width, &i) || !TruncIndex(0.5f * y, m_Height, &j) ||
        m_Vertices.empty())
        return nullptr;
    return FindWaterBody(GetVertex(i, j).m_WaterBody);
}

// There is water only where the ground is strictly below the body's level; elsewhere the result is
// false and level is 0.
bool Terrain::GetWaterLevel(float x, float y, float* level) const
{
    *level = 0;
    const TerrainWaterBody* body = WaterBodyAt(x, y);
    if (body == nullptr || !(GetHeight(x, y) < body->m_Level))
        return false;
    *level = body->m_Level;
    return true;
}

// Measures from a ground height the caller supplies instead of the terrain's own: level 5 over
// ground 3.5 gives 1.5. depth is 0 when the result is false.
bool Terrain::GetWaterDepthOver(float x, float y, float ground, float* depth) const
{
    *depth = 0;
    const TerrainWaterBody* body = WaterBodyAt(x, y);
    if (body == nullptr || !(ground < body->m_Level))
        return false;
    *depth = body->m_Level - ground;
    return true;
}

// Must run after each change to m_WaterBodies. It goes from last to first so that, for a repeated
// id, the first body wins, just as in FindWaterBody's scan. Ids from kIndexedWaterIds up are left
// to that scan.
void Terrain::IndexWaterBodies()
{
    m_WaterBodyOf.assign(kIndexedWaterIds, -1);
    for (size_t n = m_WaterBodies.size(); n-- > 0;)
        if (m_WaterBodies[n].m_Id < kIndexedWaterIds)
            m_WaterBodyOf[m_WaterBodies[n].m_Id] = static_cast<int32_t>(n);
    m_WaterBodyIndexValid = true;
}

// A small id is answered by the table alone, including "not found". Larger ids, or a table marked
// invalid, go through the list.
const TerrainWaterBody* Terrain::FindWaterBody(uint32_t id) const
{
    if (m_WaterBodyIndexValid && id < m_WaterBodyOf.size()) {
        const int32_t n = m_WaterBodyOf[id];
        return n >= 0 ? &m_WaterBodies[static_cast<size_t>(n)] : nullptr;
    }
    for (const TerrainWaterBody& body : m_WaterBodies)
        if (body.m_Id == id)
            return &body;
    return nullptr;
}

bool Terrain::GetWaterDepth(float x, float y, float* depth) const
{
    float level;
    if (!GetWaterLevel(x, y, &level)) {
        *depth = 0;
        return false;
    }
    *depth = level - GetHeight(x, y);
    return true;
}

// --- Texture set and colours ----------------------------------------------------

int32_t Terrain::GetTerrainTypeAt(float x, float y) const
{
    // -1 means no type: an empty terrain, a coordinate of -4 or less, or NaN.
    if (m_Vertices.empty() || !(x > -4.0f && y > -4.0f))
        return -1;
    // Snaps to the nearest multiple of 4, two cells: 5 gives 4 and 6 gives 8. For values between
    // -4 and 0 the remainder is the value itself, so they become 0.
    auto snap = [](float v) {
        // fmod(v, 4) without its library call: v less a whole number of 4s
        // is exact, and below 4 the remainder is v itself.
        const float whole = std::trunc(v * 0.25f);
        const float f = !std::isfinite(v) ? std::fmod(v, 4.0f) : (whole == 0.0f ? v : v - 4.0f * whole);
        return f < 2.0f ? v - f : v + (4.0f - f);
    };
    x = snap(x);
    y = snap(y);
    const float ww = static_cast<float>(2 * m_Width), wh = static_cast<float>(2 * m_Height);
    // Snapping can land on or past the far border; on a map 256 wide, 255 becomes 256 and then
    // 252, which is vertex 126.
    if (x >= ww)
        x = ww - 4;
    if (y >= wh)
        y = wh - 4;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    const uint32_t i = static_cast<uint32_t>(0.5f * x), j = static_cast<uint32_t>(0.5f * y);
    const uint8_t index = m_IndexMap[j * (m_Width + 1) + i];
    // Takes the first entry with this index; an index the set lacks gives -1.
    for (const TerrainTextureSetEntry& e : m_TextureSet)
        if (e.m_Index == index)
            return static_cast<int32_t>(e.m_TerrainType);
    return -1;
}

// color is written only when the set has the entry.
bool Terrain::GetTextureSetColor(uint8_t entry, Z_Color* color) const
{
    const int32_t n = m_TextureSetTable[entry];
    if (n < 0)
        return false;
    *color = Z_Color(m_TextureSet[n].m_Color);
    return true;
}

// Light 0 is scaled by the vertex's m_Light1 and by the shadow byte in flag bits 12-19; light 1 is
// scaled by m_Light2 alone, so shadow never darkens it. With the default lights and all bytes at
// 255 a channel is 0.75 + 0.25 = 1, or 255; a shadow byte of 0 leaves 0.25, or 64. m_Lights[2]
// takes no part.
uint32_t Terrain::ComputeVertexLitColor(const TerrainVertex& v) const
{
    const float cv[3] = {static_cast<float>((v.m_Color >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((v.m_Color >> 8) & 0xFF) / 255.0f,
                         static_cast<float>(v.m_Color & 0xFF) / 255.0f};
    const float shadow = static_cast<float>((v.m_Flags >> 12) & 0xFF) / 255.0f;
    const float s1 = (static_cast<float>(v.m_Light1) / 255.0f) * shadow;
    const float s2 = static_cast<float>(v.m_Light2) / 255.0f;
    const float c1[3] = {m_Lights[0].m_Color.r, m_Lights[0].m_Color.g, m_Lights[0].m_Color.b};
    const float c2[3] = {m_Lights[1].m_Color.r, m_Lights[1].m_Color.g, m_Lights[1].m_Color.b};
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        float c = c1[k] * s1 * cv[k] + c2[k] * s2 * cv[k];
        // Level colours can add up to more than 1, which would spill into the next channel's bits.
        c = c < 0 ? 0 : (c > 1 ? 1 : c);
        out |= static_cast<uint32_t>(std::lrint(c * 255.0f)) << (16 - 8 * k);
    }
    return out;
}

// Vertices on the map's border, like those outside it, are opaque black.
uint32_t Terrain::GetVertexLitColor(uint32_t i, uint32_t j) const
{
    if (i == 0 || j == 0 || i >= m_Width || j >= m_Height)
        return 0xFF000000u;
    return ComputeVertexLitColor(GetVertex(i, j));
}

uint32_t Terrain::GetLitColorAt(float x, float y) const
{
    uint32_t i, j;
    if (!TruncIndex(0.5f * x, m_Width, &i) || !TruncIndex(0.5f * y, m_Height, &j))
        return 0xFF000000u;
    return GetVertexLitColor(i, j);
}

// --- Vertex helpers --------------------------------------------------------------

void Terrain::GetVertexPosition(Z_Vector* position, uint32_t i, uint32_t j) const
{
    // Outside the grid the height is 0, while x and y still follow from the indices.
    const float h = i <= m_Width && j <= m_Height && !m_Vertices.empty() ? GetVertex(i, j).m_Height : 0.0f;
    position->Set(static_cast<float>(2 * i), static_cast<float>(2 * j), h);
}

// An index past the end leaves normal unchanged.
void Terrain::GetVertexNormal(Z_Vector* normal, uint32_t index) const
{
    if (index < m_Vertices.size())
        *normal = m_Vertices[index].m_Normal;
}

void Terrain::CellToWorld(uint32_t i, uint32_t j, float* x, float* y)
{
    *x = static_cast<float>(2 * i);
    *y = static_cast<float>(2 * j);
}

// Negative values and NaN become cell 0, and 7.9 gives cell 3. Values too large for 32 bits give
// 0xFFFFFFFF, since converting them would be undefined. The result is not limited to the map, so
// callers check it themselves.
void Terrain::WorldToCell(float x, float y, uint32_t* i, uint32_t* j)
{
    auto conv = [](float v) -> uint32_t {
        v = 0.5f * (v > 0 ? v : 0.0f);
        return v < 4294967040.0f ? static_cast<uint32_t>(v) : 0xFFFFFFFFu;
    };
    *i = conv(x);
    *j = conv(y);
}

// One mark for each vertex, so this belongs after the grid has its size. Pending sight maps are
// settled first because line of sight reads the marks.
void Terrain::ResizeMarks()
{
    SettleSightBeforeMarks();
    m_Marks.Create(static_cast<uint32_t>(m_Vertices.size()));
}

// Has the fog finish its outstanding work for this terrain while the old state still stands.
// Create, Free and ResizeMarks call it before they change anything.
void Terrain::SettleSightBeforeMarks() const { FogOfWar::SettleFor(this); }
