// Serialises a Level in the layout of any version the game reads.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "Tools/LevelWriter/LevelWriter.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_Compress.h"

namespace LevelWriter {

namespace {

// Encodes a level as the byte stream of a chosen format version and can store the result on disk.
// Bytes appends little-endian numbers, strings, bit arrays and record sections to a vector owned
// by the caller, and the Write functions use it to emit the parts in file order. WriteLevel picks
// fields, record sizes and trailing sections by version; sections carry no name, so their order is
// part of the format. WriteLevelFile builds the level from text, encodes it in the newest version
// and moves a finished temporary file into place.
class Bytes
{
public:
    explicit Bytes(std::vector<uint8_t>& out) : m_Out(out) {}
    // Copies memory as it stands, without the byte-order conversion of the numeric methods. What
    // is passed must already have the layout of the file.
    void Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_Out.insert(m_Out.end(), b, b + n);
    }
    void U8(uint8_t v) { Z_PutLE8(m_Out, v); }
    void U16(uint16_t v) { Z_PutLE16(m_Out, v); }
    void U32(uint32_t v) { Z_PutLE32(m_Out, v); }
    // The conversion to unsigned keeps the bit pattern, so -1 is written as four FF bytes.
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float f) { Z_PutLEFloat(m_Out, f); }
    // The 16-bit string record.
    void String(const Z_String& s)
    {
        U8(0);
        // An empty text is written with length 0.
        const uint32_t n = s.GetLength() == 0 ? 0 : s.GetStoredLength();
        // The length counts 16-bit units, not bytes, so twice as many bytes follow it.
        U32(n);
        for (uint32_t i = 0; i < n; ++i)
            U16(s.GetWide()[i]);
    }
    // A string-table block: count, byte size, zero-terminated 16-bit texts.
    void StringBlock(const std::vector<Z_String>& strings)
    {
        // The 8 covers the count and the second size word, but not the length in front. The texts
        // "ab" and "" give 8 + 6 + 2 = 16, and 20 bytes are written in all. An empty list gives 8,
        // 0, 8.
        uint32_t size = 8;
        for (const Z_String& s : strings)
            size += 2 * (s.GetLength() + 1);
        U32(size);  // the block's length in front of it
        U32(static_cast<uint32_t>(strings.size()));
        U32(size);
        for (const Z_String& s : strings) {
            for (uint32_t i = 0; i < s.GetLength(); ++i)
                U16(s.GetWide()[i]);
            U16(0);
        }
    }
    void BitArray(const Z_BitArray& bits)
    {
        U32(bits.GetSetCount());
        U32(bits.GetBitCount());
        // The number of words follows from the bit count just written. An array without storage is
        // written as that many zero words, so the data agrees with its count.
        const uint32_t words = Z_BitArray::WordsFor(bits.GetBitCount());
        for (uint32_t i = 0; i < words; ++i)
            U32(bits.GetWords() ? bits.GetWords()[i] : 0);
    }
    // A section: present flag, count, records cut or padded to fileBytes.
    template <class R>
    void Section(const std::vector<R>& list, uint32_t fileBytes = sizeof(R))
    {
        // An empty list is the flag 0 alone; no count follows it.
        if (list.empty()) {
            U32(0);
            return;
        }
        U32(1);
        U32(static_cast<uint32_t>(list.size()));
        for (const R& r : list) {
            // Records are copied straight from memory, so the order and size of their members are
            // the file format. When the version has a shorter record, only its first fileBytes
            // bytes go out: a 64-byte record with fileBytes of 60 loses its last four.
            Raw(&r, fileBytes < sizeof(R) ? fileBytes : sizeof(R));
            // Runs only when the file's record is longer than the one in memory: 48 bytes with
            // fileBytes of 52 get four zero bytes.
            for (size_t n = sizeof(R); n < fileBytes; ++n)
                U8(0);
        }
    }

private:
    // A reference, not a copy: the vector must outlive this object, and WriteTerrain can fill a
    // separate grid vector through a second Bytes.
    std::vector<uint8_t>& m_Out;
};

// Also called with a default matrix, for old layouts in which each entry needs one.
void WriteRegionMatrix(Bytes& b, const RegionMatrix& m)
{
    b.U32(m.GetStride());
    b.U32(m.GetSecondDimension());
    b.BitArray(m.GetBits());
}

void WriteRegionMap(Bytes& b, const PathingRegionMap& map)
{
    // The five words keep the order of the normal path: width 1, height 1, no regions, run word 0,
    // no rows. Nothing else has to follow, because both counts are 0.
    if (map.GetWidth() == 0) {
        // A map that was never filled: the smallest valid one.
        b.U32(1);
        b.U32(1);
        b.U32(0);
        b.U32(0);
        b.U32(0);
        return;
    }
    b.U32(map.GetWidth());
    b.U32(map.GetHeight());
    b.U32(map.GetRegionCount());
    for (uint32_t n = 0; n < map.GetRegionCount(); ++n) {
        const PathingRegion& r = *map.GetRegion(n);
        // The first word of a region announces whether portals come after its links, so it must
        // agree with the m_NewLayout test further down.
        b.U32(r.m_NewLayout ? REGION_PORTAL_MARKER : 0);
        b.U32(r.m_Index);
        b.U32(r.m_Component);
        b.U32(r.GetLinkCount());
        for (float f : r.m_Point)
            b.F32(f);
        b.Raw(r.m_Block, sizeof r.m_Block);
        for (uint32_t w : r.m_Words)
            b.U32(w);
        for (const PathingRegionLink& l : r.m_Links) {
            b.U32(l.m_Neighbour);
            b.U32(l.m_Value);
            b.U32(static_cast<uint32_t>(l.m_List.size()));
            for (uint16_t v : l.m_List)
                b.U16(v);
        }
        if (r.m_NewLayout) {
            // Portals have no count of their own; there is one for each link. If fewer are held,
            // default ones fill the gap: three links and one portal give that portal and two
            // defaults.
            for (uint32_t i = 0; i < r.GetLinkCount(); ++i) {
                const PathingRegionPortal p = i < r.m_Portals.size() ? r.m_Portals[i] : PathingRegionPortal();
                b.U32(p.m_Value);
                b.F32(p.m_X1);
                b.F32(p.m_Y1);
                b.F32(p.m_X2);
                b.F32(p.m_Y2);
            }
        }
    }
    b.U32(map.GetRunGridWord());
    b.U32(map.GetRowCount());
    // The lengths of all rows come first and the row data after them in a second pass. Rows of 3
    // and 6 bytes are written as the words 3 and 6, then nine bytes with nothing between the rows.
    // Both loops must use the same order.
    for (uint32_t r = 0; r < map.GetRowCount(); ++r) {
        uint32_t n = 0;
        map.GetRow(r, &n);
        b.U32(n);
    }
    for (uint32_t r = 0; r < map.GetRowCount(); ++r) {
        uint32_t n = 0;
        const uint8_t* row = map.GetRow(r, &n);
        b.Raw(row, n);
    }
}

// Writes the block values field by field and the vertex grid as one packed block at the end. It
// fails only if packing fails, and by then the earlier fields are already in the output.
bool WriteTerrain(Bytes& b, const Terrain& t, float v, std::string* error)
{
    const Terrain::BlockValues& bv = t.GetBlockValues();
    b.StringBlock(bv.m_TextureNames);
    b.U32(bv.m_HasTextureSet ? 1 : 0);
    if (bv.m_HasTextureSet) {
        b.String(bv.m_TextureSetName);
        b.U32(bv.m_TextureDetail);
    }
    // With light colours, all three directions come first and then all three colours, not in
    // pairs. Without them, only the first direction is written.
    if (TerrainHasLightColors(v)) {
        for (int n = 0; n < 3; ++n) {
            b.F32(bv.m_StoredDirections[n].x);
            b.F32(bv.m_StoredDirections[n].y);
            b.F32(bv.m_StoredDirections[n].z);
        }
        for (int n = 0; n < 3; ++n)
            b.U32(t.GetLight(n).m_Color.packed);
    } else {
        b.F32(bv.m_StoredDirections[0].x);
        b.F32(bv.m_StoredDirections[0].y);
        b.F32(bv.m_StoredDirections[0].z);
    }
    const std::vector<TerrainWaterBody>& water = t.GetWaterBodies();
    // Same shape as a Section, flag and count before the entries, but each field is written by
    // itself.
    b.U32(water.empty() ? 0 : 1);
    if (!water.empty()) {
        b.U32(static_cast<uint32_t>(water.size()));
        for (const TerrainWaterBody& w : water) {
            b.U32(w.m_Id);
            b.F32(w.m_Level);
        }
    }
    b.F32(bv.m_CloudSpeed);
    if (TerrainHasHumidity(v)) {
        b.F32(bv.m_MaxCloudSpeed);
        b.F32(bv.m_InitialHumidity);
        b.F32(bv.m_MinHumidity);
        b.F32(bv.m_MaxHumidity);
    }
    b.F32(bv.m_WindDirection.x);
    b.F32(bv.m_WindDirection.y);
    b.F32(bv.m_WindDirection.z);
    b.U32(bv.m_TwoValues[0]);
    b.U32(bv.m_TwoValues[1]);
    // These are vertex counts, not cell counts, and they fix the number of grid entries that
    // follow.
    const uint32_t across = t.GetVerticesAcross(), down = t.GetVerticesDown();
    b.U32(across);
    b.U32(down);
    b.I32(bv.m_WaterTextureIndex);

    // A short entry comes to 21 bytes and a long one to 25. The short form saves them by packing
    // the colour, lights and flags.
    const bool shortEntries = TerrainGridEntrySize(v) == TERRAIN_GRID_ENTRY_SIZE;
    std::vector<uint8_t> grid;
    Bytes g(grid);
    for (uint32_t j = 0; j < down; ++j) {
        for (uint32_t i = 0; i < across; ++i) {
            const TerrainVertex& x = t.GetVertex(i, j);
            g.F32(x.m_Height);
            if (shortEntries) {
                // Keeps the low 24 bits of the colour and drops the top byte: 0xFF123456 becomes
                // 0x1234 and 0x56.
                g.U16(static_cast<uint16_t>(x.m_Color >> 8));
                g.U8(static_cast<uint8_t>(x.m_Color));
                // The first light goes into the low byte and the second into the high one: 1 and 2
                // give 0x0201.
                g.U16(static_cast<uint16_t>(x.m_Light1 | (x.m_Light2 << 8)));
                g.U8(t.GetTextureSetIndex(i, j));
                g.I32(x.m_Texture);
                g.U32(x.m_WaterBody);
                // Bits 12 to 27 of the flags go into the 16-bit word; the next byte takes bits 0
                // and 1 and, above them, bits 30 and 31. For 0xC0005001 that gives 0x0005 and 1 +
                // 12 = 0x0D. The remaining bits are not stored in this form.
                g.U16(static_cast<uint16_t>(x.m_Flags >> 12));
                g.U8(static_cast<uint8_t>((x.m_Flags & 3u) | (((x.m_Flags >> 30) & 3u) << 2)));
            } else {
                g.U32(x.m_Color);
                g.U32(static_cast<uint32_t>(x.m_Light1 | (x.m_Light2 << 8)));
                g.U8(t.GetTextureSetIndex(i, j));
                g.I32(x.m_Texture);
                g.U32(x.m_WaterBody);
                g.U32(x.m_Flags);
            }
        }
    }
    std::vector<uint8_t> block;
    if (!Z_PackBlock(grid.data(), static_cast<uint32_t>(grid.size()), &block)) {
        if (error)
            *error = "the terrain grid could not be packed";
        return false;
    }
    b.Raw(block.data(), block.size());
    return true;
}

// Old layouts have a fixed number of unnamed entries, so each slot is filled by looking up the
// name that belongs to its position; the order of the level's categories does not matter. Values,
// matrices and maps are three separate runs over the same slots. A slot without a category still
// gets zeros or a default object, because leaving it out would shift the later ones.
void WriteOldPathingValues(Bytes& b, const Level& level, uint32_t entries)
{
    b.U32(1);
    b.U32(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const PathingCategory* c =
            level.GetPathingCategory(level.FindPathingCategory(Z_String(LevelOldPathingName(entries, i))));
        b.F32(c ? c->m_FirstValue : 0.0f);
        b.F32(c ? c->m_SecondValue : 0.0f);
    }
    // The matrices start directly with their count; the values before them and the maps after them
    // have a 1 in front.
    b.U32(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const PathingCategory* c =
            level.GetPathingCategory(level.FindPathingCategory(Z_String(LevelOldPathingName(entries, i))));
        if (c && c->m_RegionMatrix)
            WriteRegionMatrix(b, *c->m_RegionMatrix);
        else
            WriteRegionMatrix(b, RegionMatrix());
    }
    b.U32(1);
    b.U32(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const PathingCategory* c =
            level.GetPathingCategory(level.FindPathingCategory(Z_String(LevelOldPathingName(entries, i))));
        if (c && c->m_RegionMap)
            WriteRegionMap(b, *c->m_RegionMap);
        else
            WriteRegionMap(b, PathingRegionMap());
    }
}

// Kept apart from the other old pathing data because the start positions, water points and value
// pairs lie between them in the file. A slot without a bit array gets an empty one.
void WriteOldBitArrays(Bytes& b, const Level& level, uint32_t entries)
{
    b.U32(1);
    b.U32(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const PathingCategory* c =
            level.GetPathingCategory(level.FindPathingCategory(Z_String(LevelOldPathingName(entries, i))));
        if (c && c->m_BitArray)
            b.BitArray(*c->m_BitArray);
        else
            b.BitArray(Z_BitArray());
    }
}

// Newer layouts store the categories by name, in the level's own order, with a flag before each
// optional part. Without categories a single 0 is written, and the region values are left out too.
void WritePathing(Bytes& b, const Level& level, float v)
{
    if (level.m_Categories.empty()) {
        b.U32(0);
        return;
    }
    b.U32(1);
    b.U32(static_cast<uint32_t>(level.m_Categories.size()));
    for (const PathingCategory& c : level.m_Categories) {
        b.U32(0);
        b.String(c.m_Name);
        // The second value goes before the first here, the reverse of WriteOldPathingValues.
        b.F32(c.m_SecondValue);
        b.F32(c.m_FirstValue);
        b.U32(c.m_BitArray ? 1 : 0);
        if (c.m_BitArray)
            b.BitArray(*c.m_BitArray);
        // The map needs both the pointer and the mark. The flag and the data use the same result,
        // so they cannot disagree.
        const bool map = c.m_RegionMap && c.m_HasRegionMap;
        b.U32(map ? 1 : 0);
        if (map)
            WriteRegionMap(b, *c.m_RegionMap);
        b.U32(c.m_RegionMatrix ? 1 : 0);
        if (c.m_RegionMatrix)
            WriteRegionMatrix(b, *c.m_RegionMatrix);
    }
    if (LevelHasRegionValues(v)) {
        b.U32(level.m_HasRegionValues ? 1 : 0);
        if (level.m_HasRegionValues) {
            b.U32(static_cast<uint32_t>(level.m_RegionValues.size()));
            for (float f : level.m_RegionValues)
                b.F32(f);
        }
    }
}

// The ambient light of files before 0.57, from the level's first ambient light.
void AmbientOf(const Level& level, float* intensity, uint32_t* color)
{
    *intensity = 0.5f;
    *color = 0xFF808080u;
    // The first light of type 4 supplies both values, with the intensity taken from m_Range. If
    // there is none, the defaults 0.5 and 0xFF808080 stand. Versions before 0.57 get no light
    // section, so nothing else of the lights reaches them.
    for (const LevelLightRecord& l : level.m_Lights) {
        if (l.m_Type == 4) {
            *intensity = l.m_Range;
            *color = l.m_Ambient;
            return;
        }
    }
}

}  // namespace

// Listed in ascending order. WriteLevelFile takes the last entry as the version to write, so the
// newest has to stay at the end.
const std::vector<float>& SupportedVersions()
{
    static const std::vector<float> versions = {0.49f, 0.50f, 0.51f, 0.52f, 0.53f, 0.54f, 0.55f, 0.56f, 0.57f, 0.58f,
                                                0.59f, 0.60f, 0.61f, 0.62f, 0.63f, 0.64f, 0.65f, 0.66f, 0.67f, 0.68f};
    return versions;
}

// Replaces the contents of out. On failure out may hold an incomplete stream, so the caller must
// use it only when the result is true. error may be null.
bool WriteLevel(const Level& level, float v, std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    // The range test is negated as a whole so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(v >= LEVEL_VERSION_OLDEST && v <= LEVEL_VERSION_CURRENT)) {
        if (error)
            *error = "the writer writes versions 0.49 to 0.68 only";
        return false;
    }
    Bytes b(out);
    b.F32(v);
    const bool header = LevelHasHeader(v);
    if (v < 0.57f) {
        float intensity;
        uint32_t color;
        AmbientOf(level, &intensity, &color);
        b.F32(intensity);
        b.U32(color);
    }
    if (header) {
        b.String(level.m_Name);
        b.String(level.m_Description);
        for (int32_t h : level.m_HeaderValues)
            b.I32(h);
        b.U16(level.m_Flags);
        // Always writes the full number of pixels: a short thumbnail is filled up with 0 and
        // surplus pixels are ignored.
        for (uint32_t i = 0; i < LEVEL_THUMBNAIL_PIXELS; ++i) {
            const uint16_t p = i < level.m_Thumbnail.size() ? level.m_Thumbnail[i] : 0;
            if (LevelHasSmallThumbnail(v)) {
                b.U16(p);
            } else {
                // Splits a 5-6-5 pixel and moves each part to the top of its own byte, leaving the
                // lowest byte 0. For 0xFFFF the parts are 31, 63 and 31, and the word is
                // 0xF8FCF800.
                const uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, bl = p & 0x1F;
                b.U32((r << 27) | (g << 18) | (bl << 11));
            }
        }
    }
    b.U32(level.m_pTerrain ? 1 : 0);
    if (level.m_pTerrain && !WriteTerrain(b, *level.m_pTerrain, v, error))
        return false;
    b.U32(level.m_ColorA.packed);
    b.U32(level.m_ColorB.packed);
    for (uint32_t x : level.m_ThreeValues)
        b.U32(x);
    if (LevelHasFogColor(v))
        b.U32(level.m_FogColor.packed);
    std::vector<Z_String> strings;
    for (uint32_t i = 0; i < level.m_StringTable.GetCount(); ++i)
        strings.push_back(*level.m_StringTable.Get(i));
    b.StringBlock(strings);

    // Sections are recognised by position alone, so even an empty one must write its flag. Calls
    // with a second argument cut or pad their records to the size used by the version.
    b.Section(level.m_PlayerSlots);
    b.Section(level.m_UnitPlacements);
    b.Section(level.m_BuildingPlacements);
    b.Section(level.m_ObjectPlacements, LevelObjectPlacementSize(v));
    b.Section(level.m_StaticPlacements, LevelStaticPlacementSize(v));
    b.Section(level.m_EffectPlacements);
    b.Section(level.m_SoundEmitters);
    b.Section(level.m_WideStaticPlacements, LevelWideStaticPlacementSize(v));
    b.Section(level.m_ObjectPairs, LevelObjectPairSize(v));
    b.Section(level.m_MapWaypoints);
    b.Section(level.m_AIMarkers);
    b.Section(level.m_HorseMarkers, LevelHorseMarkerSize(v));

    if (LevelHasNamedPathing(v)) {
        WritePathing(b, level, v);
        b.Section(level.m_StartPositions);
        b.Section(level.m_WaterPoints);
        b.Section(level.m_ValuePairs);
        b.Section(level.m_Lights);
        if (LevelHasForestAlerts(v))
            b.Section(level.m_ForestAlerts);
        if (LevelHasCameraWaypoints(v))
            b.Section(level.m_CameraWaypoints);
        return true;
    }
    // In these versions the bit arrays follow the value pairs, and the lights come last.
    if (v >= 0.57f) {
        const uint32_t entries = LevelOldPathingEntries(v);
        WriteOldPathingValues(b, level, entries);
        b.Section(level.m_StartPositions);
        b.Section(level.m_WaterPoints);
        b.Section(level.m_ValuePairs);
        WriteOldBitArrays(b, level, entries);
        b.Section(level.m_Lights);
        return true;
    }
    // From here each version only adds to the end of the one before: 0.50 the pathing values, 0.51
    // start positions, 0.52 water points, 0.53 value pairs and 0.54 bit arrays. Version 0.49 stops
    // after the horse markers.
    if (v < 0.50f)
        return true;
    WriteOldPathingValues(b, level, 4);
    if (v < 0.51f)
        return true;
    b.Section(level.m_StartPositions);
    if (v < 0.52f)
        return true;
    b.Section(level.m_WaterPoints);
    if (v < 0.53f)
        return true;
    b.Section(level.m_ValuePairs);
    if (v < 0.54f)
        return true;
    WriteOldBitArrays(b, level, 4);
    return true;
}

bool WriteLevelFile(const std::string& text, const std::string& path, std::string* error)
{
    Level level;
    std::vector<uint8_t> bytes;
    // The level is encoded in memory first, so a failure in either step leaves the disk untouched.
    if (!BuildLevel(text, level, error) || !WriteLevel(level, SupportedVersions().back(), bytes, error))
        return false;
    // The process id keeps two processes from sharing a temporary file: "a.lvl" in process 812
    // becomes "a.lvl.812". It lies in the same directory as the target, so the rename stays within
    // one file system.
    const std::string own = path + "." + std::to_string(::getpid());
    {
        // The inner block ends the stream's life, which flushes and closes the file before it is
        // renamed.
        std::ofstream out(own, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            if (error != nullptr)
                *error = "cannot write " + own;
            std::error_code ignored;
            std::filesystem::remove(own, ignored);
            return false;
        }
    }
    std::error_code ec;
    // On POSIX systems the rename replaces an existing target in one step, so a reader finds
    // either the old file or the new one.
    std::filesystem::rename(own, path, ec);
    if (ec) {
        if (error != nullptr)
            *error = "cannot rename " + own + " to " + path + ": " + ec.message();
        // Reuses ec, so the message has to be built from it beforehand.
        std::filesystem::remove(own, ec);
        return false;
    }
    return true;
}

}  // namespace LevelWriter
