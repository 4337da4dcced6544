// Text of every field of a level, one line per value or record.

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "Tools/LevelWriter/LevelWriter.h"

namespace LevelWriter {

namespace {

// Turns a level held in memory into labelled lines of text in a fixed order. DumpLevel creates one
// Out and hands it to the terrain, bit-array, region-map and list helpers, which append to its
// single string, so the order of the calls is the order of the text. Small helpers turn strings,
// raw bytes and groups of floats into temporary strings, whose c_str() pointers are used up within
// the same call. Record lists go through List, which is given a function that makes one string out
// of one record. The level itself is only read.
class Out
{
public:
    // For the compiler's format check the format string is argument 2 and the values start at 3,
    // because the hidden this pointer counts as argument 1.
    void operator()(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        char buffer[1024];
        va_list args;
        va_start(args, format);
        // vsnprintf stores at most 1023 characters and a terminator, so longer text ends there.
        // The newline is appended separately and therefore follows even a full buffer.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        m_Text += buffer;
        m_Text += '\n';
    }
    std::string m_Text;
};

// Returns the text by value. A caller may pass .c_str() of the result straight to a print call,
// since the temporary lives until that call has finished, but must not keep the pointer.
std::string Utf8(const Z_String& s)
{
    return s.GetUtf8();
}

// Prints bytes in memory order, two lower-case digits each and no separator: the bytes 0a ff give
// "0aff". Exactly n bytes are read, so n must not exceed the field behind p; with n of 0 the
// result is empty and p is not touched.
std::string Hex(const void* p, size_t n)
{
    std::string s;
    // Room for two digits and the terminator that snprintf writes.
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", static_cast<const uint8_t*>(p)[i]);
        s += b;
    }
    return s;
}

// Reads three consecutive floats. Six significant digits are kept, so values that differ only
// beyond them print alike. A number takes at most about a dozen characters, which leaves the
// buffer ample room.
std::string V3(const float* v)
{
    char b[96];
    std::snprintf(b, sizeof b, "(%.6g %.6g %.6g)", v[0], v[1], v[2]);
    return b;
}

// Same format as V3, for four consecutive floats.
std::string Q(const float* q)
{
    char b[128];
    std::snprintf(b, sizeof b, "(%.6g %.6g %.6g %.6g)", q[0], q[1], q[2], q[3]);
    return b;
}

// Prints the regions with their links first and the rows of runs after them. Region and row
// numbers in the text are positions in the map; a region's own m_Index is printed beside its
// position, so a mismatch between the two can be seen.
void DumpRegionMap(Out& o, const PathingRegionMap& m)
{
    o("    region map %ux%u, %u regions, run word %u, %u rows", m.GetWidth(), m.GetHeight(), m.GetRegionCount(),
      m.GetRunGridWord(), m.GetRowCount());
    for (uint32_t n = 0; n < m.GetRegionCount(); ++n) {
        const PathingRegion& r = *m.GetRegion(n);
        o("      region %u: index %u component %u %s point %s block %s words %u %u %u %u %u, %u links", n, r.m_Index,
          r.m_Component, r.m_NewLayout ? "portals" : "no-portals", V3(r.m_Point).c_str(),
          Hex(r.m_Block, sizeof r.m_Block).c_str(), r.m_Words[0], r.m_Words[1], r.m_Words[2], r.m_Words[3],
          r.m_Words[4], r.GetLinkCount());
        // Links and portals are matched by position: portal l belongs to link l.
        for (uint32_t l = 0; l < r.GetLinkCount(); ++l) {
            const PathingRegionLink& k = r.m_Links[l];
            std::string list;
            for (uint16_t v : k.m_List)
                list += " " + std::to_string(v);
            std::string portal;
            // The portal list may be shorter than the link list, for instance when a region has
            // none. Such links are printed without a portal part instead of reading past the end.
            if (l < r.m_Portals.size()) {
                const PathingRegionPortal& p = r.m_Portals[l];
                char b[128];
                std::snprintf(b, sizeof b, " portal %u (%.6g %.6g)-(%.6g %.6g)", p.m_Value, p.m_X1, p.m_Y1, p.m_X2,
                              p.m_Y2);
                portal = b;
            }
            o("        link %u: neighbour %u value %u list [%s ]%s", l, k.m_Neighbour, k.m_Value, list.c_str(),
              portal.c_str());
        }
    }
    for (uint32_t r = 0; r < m.GetRowCount(); ++r) {
        uint32_t bytes = 0;
        // GetRow also reports the row's length in bytes, which bounds the loop below.
        const uint8_t* row = m.GetRow(r, &bytes);
        std::string runs;
        // A run takes three bytes: a 16-bit region id, low byte first, and the run length less
        // one. The bytes 05 01 03 give id 5 + 256 = 261 and length 4, printed as "261x4". The test
        // on i + 2 keeps the loop from reading an incomplete run at the end.
        for (uint32_t i = 0; i + 2 < bytes; i += 3) {
            const uint32_t id = row[i] | (row[i + 1] << 8);
            // The length byte is stored less one, so 0 means one cell and 255 means 256.
            // REGION_NONE is shown as a dash to set it apart from a real id.
            runs += " " + (id == REGION_NONE ? std::string("-") : std::to_string(id)) + "x" +
                    std::to_string(row[i + 2] + 1);
        }
        o("      row %u:%s", r, runs.c_str());
    }
}

// Shared by the category's own bit array and the bits inside its region matrix; what is the label
// that tells them apart.
void DumpBits(Out& o, const char* what, const Z_BitArray& bits)
{
    // The words are shown as bytes in memory order, so on a little-endian machine a word of 1
    // reads 01000000. An array without storage prints a dash, and Hex is not called for it.
    o("    %s: %u bits, %u set, words %s", what, bits.GetBitCount(), bits.GetSetCount(),
      bits.GetWords() ? Hex(bits.GetWords(), 4 * bits.GetWordCount()).c_str() : "-");
}

// Prints the block values, lights and water bodies, then one line for each vertex. The vertex part
// grows with the product of both vertex counts and usually makes up most of the text.
void DumpTerrain(Out& o, const Terrain& t)
{
    const Terrain::BlockValues& b = t.GetBlockValues();
    o("terrain: %u x %u cells, ground %.6g to %.6g", t.GetCellsAcross(), t.GetCellsDown(), t.GetLowestGround(),
      t.GetHighestGround());
    for (size_t i = 0; i < b.m_TextureNames.size(); ++i)
        o("  texture %zu: \"%s\"", i, Utf8(b.m_TextureNames[i]).c_str());
    o("  texture set: %s \"%s\" detail %u", b.m_HasTextureSet ? "yes" : "no", Utf8(b.m_TextureSetName).c_str(),
      b.m_TextureDetail);
    for (int n = 0; n < 3; ++n) {
        // V3 needs three floats in a row, so the x, y and z members are copied into arrays first.
        // Both the direction held by the light and the stored one are printed, because
        // WriteTerrain writes the stored one.
        const float d[3] = {b.m_StoredDirections[n].x, b.m_StoredDirections[n].y, b.m_StoredDirections[n].z};
        const float l[3] = {t.GetLight(n).m_Direction.x, t.GetLight(n).m_Direction.y, t.GetLight(n).m_Direction.z};
        o("  light %d: colour %08x direction %s (stored %s)", n + 1, t.GetLight(n).m_Color.packed, V3(l).c_str(),
          V3(d).c_str());
    }
    for (const TerrainWaterBody& w : t.GetWaterBodies())
        o("  water body %u: level %.6g", w.m_Id, w.m_Level);
    o("  clouds: speed %.6g max %.6g humidity %.6g min %.6g max %.6g", b.m_CloudSpeed, b.m_MaxCloudSpeed,
      b.m_InitialHumidity, b.m_MinHumidity, b.m_MaxHumidity);
    const float wind[3] = {b.m_WindDirection.x, b.m_WindDirection.y, b.m_WindDirection.z};
    o("  wind %s, values %u %u, water texture %d \"%s\"", V3(wind).c_str(), b.m_TwoValues[0], b.m_TwoValues[1],
      b.m_WaterTextureIndex, Utf8(b.m_WaterTexture).c_str());
    for (const TerrainTextureSetEntry& e : t.GetTextureSet())
        o("  texture-set entry %u: type %u colour %08x", e.m_Index, e.m_TerrainType, e.m_Color);
    // The grid is walked by vertices, not cells, row by row with i running fastest. WriteTerrain
    // uses the same order, so the lines follow the order of the entries in a written grid.
    for (uint32_t j = 0; j < t.GetVerticesDown(); ++j) {
        for (uint32_t i = 0; i < t.GetVerticesAcross(); ++i) {
            const TerrainVertex& v = t.GetVertex(i, j);
            // The height gets nine significant digits, enough to tell any two different floats
            // apart, while other floats in the dump get six.
            o("  vertex %u %u: height %.9g colour %08x lights %u %u set %u texture %d water %u flags %08x", i, j,
              v.m_Height, v.m_Color, v.m_Light1, v.m_Light2, t.GetTextureSetIndex(i, j), v.m_Texture, v.m_WaterBody,
              v.m_Flags);
        }
    }
}

// Prints the count and then one numbered line per record, with numbers starting at 0. An empty
// list still gets its heading with 0. The finished string is passed as a value for %s, so a
// percent sign inside it is not taken as a format.
template <class R, class F>
void List(Out& o, const char* what, const std::vector<R>& list, F line)
{
    o("%s: %zu", what, list.size());
    for (size_t n = 0; n < list.size(); ++n)
        o("  %zu: %s", n, line(list[n]).c_str());
}

// A free function has no hidden this argument, so here the format string is argument 1 and the
// values start at 2.
std::string Fmt(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Gives the record functions below a string to return, since they capture nothing and cannot reach
// Out. Like Out, it keeps at most 1023 characters.
std::string Fmt(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace

// The order of the calls fixes the layout of the text. Headings and counts are printed even for
// empty lists, while parts held by pointer appear only when they are set.
std::string DumpLevel(const Level& l)
{
    Out o;
    o("name: \"%s\"", Utf8(l.m_Name).c_str());
    o("description: \"%s\"", Utf8(l.m_Description).c_str());
    o("header values: %d %d %d %d %d %d", l.m_HeaderValues[0], l.m_HeaderValues[1], l.m_HeaderValues[2],
      l.m_HeaderValues[3], l.m_HeaderValues[4], l.m_HeaderValues[5]);
    o("flags: %04x", l.m_Flags);
    // The checksum depends on order and wraps modulo 2 to the 32nd: pixels 1 and 2 give 1 * 31 + 2
    // = 33, pixels 2 and 1 give 63. It shows a changed picture without listing its pixels.
    uint32_t sum = 0;
    for (uint16_t p : l.m_Thumbnail)
        sum = sum * 31 + p;
    // An empty thumbnail has no first pixel, so 0 is printed in its place.
    o("thumbnail: %zu pixels, first %04x, checksum %08x", l.m_Thumbnail.size(),
      l.m_Thumbnail.empty() ? 0 : l.m_Thumbnail[0], sum);
    if (l.m_pTerrain)
        DumpTerrain(o, *l.m_pTerrain);
    else
        o("terrain: none");
    o("colour A %08x, colour B %08x, values %u %u %u, fog %08x", l.m_ColorA.packed, l.m_ColorB.packed,
      l.m_ThreeValues[0], l.m_ThreeValues[1], l.m_ThreeValues[2], l.m_FogColor.packed);
    o("strings: %u", l.m_StringTable.GetCount());
    for (uint32_t i = 0; i < l.m_StringTable.GetCount(); ++i)
        o("  %u: \"%s\"", i, Utf8(*l.m_StringTable.Get(i)).c_str());

    List(o, "player slots", l.m_PlayerSlots, [](const LevelPlayerSlot& r) {
        std::string rel;
        for (int32_t v : r.m_Relations)
            rel += " " + std::to_string(v);
        // Fields named unread are printed as raw hex here and in the lists below, so a change in
        // them shows up too. The byte counts are written out by hand and have to follow the record
        // types if those change.
        return Fmt("player %d clan %d team %d computer %d relations%s unread %s %s", r.m_Player, r.m_Clan, r.m_Team,
                   r.m_Computer, rel.c_str(), Hex(r.m_Unread0, 12).c_str(), Hex(r.m_Unread68, 4).c_str());
    });
    List(o, "unit placements", l.m_UnitPlacements, [](const UnitPlacement& r) {
        return Fmt("kind %d owner %d name %d at %s turned %s unread %s %s", r.m_Kind, r.m_Owner, r.m_NameIndex,
                   V3(r.m_Position).c_str(), Q(r.m_Orientation).c_str(), Hex(r.m_Unread32, 8).c_str(),
                   Hex(r.m_Unread48, 8).c_str());
    });
    List(o, "building placements", l.m_BuildingPlacements, [](const BuildingPlacement& r) {
        return Fmt("kind %d owner %d name %d at %s turned %s fire %u hp %u unread %s", r.m_Kind, r.m_Owner,
                   r.m_NameIndex, V3(r.m_Position).c_str(), Q(r.m_Orientation).c_str(), r.m_FirePercent,
                   r.m_HitPointPercent, Hex(r.m_Unread32, 8).c_str());
    });
    List(o, "object placements", l.m_ObjectPlacements, [](const ObjectPlacement& r) {
        return Fmt("kind %d name %d at %s turned %s scale %s unread %s", r.m_Kind, r.m_NameIndex,
                   V3(r.m_Position).c_str(), Q(r.m_Orientation).c_str(), V3(r.m_Scale).c_str(),
                   Hex(r.m_Unread32, 8).c_str());
    });
    List(o, "static placements", l.m_StaticPlacements, [](const StaticPlacement& r) {
        return Fmt("kind %d name %d at %s turned %s values %d %d %d unread %s", r.m_Kind, r.m_NameIndex,
                   V3(r.m_Position).c_str(), Q(r.m_Orientation).c_str(), r.m_Values[0], r.m_Values[1], r.m_Values[2],
                   Hex(r.m_Unread32, 8).c_str());
    });
    List(o, "effect placements", l.m_EffectPlacements, [](const EffectPlacement& r) {
        return Fmt("kind %d name %d at %s turned %s factor %.6g unread %s %s", r.m_Kind, r.m_NameIndex,
                   V3(r.m_Position).c_str(), Q(r.m_Orientation).c_str(), r.m_ParticleFactor,
                   Hex(r.m_Unread32, 8).c_str(), Hex(r.m_Unread48, 8).c_str());
    });
    List(o, "sound emitters", l.m_SoundEmitters, [](const SoundEmitterPlacement& r) {
        return Fmt("event %d at %s volume %.6g parameters %.6g %.6g unread %s %s", r.m_SoundEvent,
                   V3(r.m_Position).c_str(), r.m_Volume, r.m_Parameter1, r.m_Parameter2, Hex(r.m_Unread0, 16).c_str(),
                   Hex(r.m_Unread32, 12).c_str());
    });
    List(o, "wide static placements", l.m_WideStaticPlacements, [](const WideStaticPlacement& r) {
        return Fmt("kind %d name %d at %s turned %s unread %s %s", r.m_Kind, r.m_NameIndex, V3(r.m_Position).c_str(),
                   Q(r.m_Orientation).c_str(), Hex(r.m_Unread32, 8).c_str(), Hex(r.m_Unread44, 20).c_str());
    });
    List(o, "object pairs", l.m_ObjectPairs, [](const ObjectPairPlacement& r) {
        return Fmt("kind %d name %d at %s and %s turned %s unread %s %s", r.m_Kind, r.m_NameIndex,
                   V3(r.m_Position).c_str(), V3(r.m_SecondPosition).c_str(), Q(r.m_Orientation).c_str(),
                   Hex(r.m_Unread32, 8).c_str(), Hex(r.m_Unread56, 4).c_str());
    });
    List(o, "map waypoints", l.m_MapWaypoints, [](const MapWaypointRecord& r) {
        return Fmt("name %d at %.6g %.6g value %.6g unread %s", r.m_NameIndex, r.m_X, r.m_Y, r.m_Value,
                   Hex(r.m_Unread12, 4).c_str());
    });
    List(o, "AI markers", l.m_AIMarkers, [](const AIMarkerRecord& r) {
        return Fmt("name %d at %s weight %u value %.6g unread %s", r.m_NameIndex, V3(r.m_Position).c_str(), r.m_Weight,
                   r.m_Value, Hex(r.m_Unread17, 3).c_str());
    });
    List(o, "horse markers", l.m_HorseMarkers, [](const HorseMarkerRecord& r) {
        return Fmt("type %d name %d at %s value %.6g count %d tail %d %d unread %s", r.m_MarkerType, r.m_NameIndex,
                   V3(r.m_Position).c_str(), r.m_Value, r.m_HorseCount, r.m_Unread32[0], r.m_Unread32[1],
                   Hex(r.m_Unread4, 4).c_str());
    });
    // The bit array, region matrix and region map of a category are optional, and a missing one
    // leaves no line.
    o("pathing categories: %zu", l.m_Categories.size());
    for (const PathingCategory& c : l.m_Categories) {
        o("  %d %s: values %.6g %.6g, region map mark %d", c.m_Index, Utf8(c.m_Name).c_str(), c.m_FirstValue,
          c.m_SecondValue, c.m_HasRegionMap);
        if (c.m_BitArray)
            DumpBits(o, "bit array", *c.m_BitArray);
        if (c.m_RegionMatrix) {
            o("    region matrix: stride %u, second %u", c.m_RegionMatrix->GetStride(),
              c.m_RegionMatrix->GetSecondDimension());
            DumpBits(o, "matrix bits", c.m_RegionMatrix->GetBits());
        }
        // Only the pointer decides here, whereas WritePathing also wants m_HasRegionMap. A map can
        // thus appear in the dump and be left out of a file; the region map mark printed above
        // shows which case applies.
        if (c.m_RegionMap)
            DumpRegionMap(o, *c.m_RegionMap);
    }
    std::string values;
    for (float v : l.m_RegionValues)
        values += Fmt(" %.6g", v);
    // The flag and the values are printed independently, so values are listed even when the flag
    // says absent, a case in which WritePathing leaves them out.
    o("region values: %s%s", l.m_HasRegionValues ? "present" : "absent", values.c_str());
    List(o, "start positions", l.m_StartPositions, [](const StartPosition& r) {
        return Fmt("at %s unread %s", V3(r.m_Position).c_str(), Hex(r.m_Unread12, 8).c_str());
    });
    List(o, "water points", l.m_WaterPoints, [](const WaterPointRecord& r) {
        return Fmt("name %d at %s unread %s", r.m_NameIndex, V3(r.m_Position).c_str(), Hex(r.m_Unread16, 4).c_str());
    });
    List(o, "value pairs", l.m_ValuePairs,
         [](const LevelValuePair& r) { return Fmt("%u %u", r.m_Values[0], r.m_Values[1]); });
    List(o, "lights", l.m_Lights, [](const LevelLightRecord& r) {
        return Fmt("type %d set %d name %d diffuse %08x specular %08x ambient %08x at %s towards %s range %.6g "
                   "attenuation %s cone %.6g %.6g",
                   r.m_Type, r.m_LightSet, r.m_NameIndex, r.m_Diffuse, r.m_Specular, r.m_Ambient,
                   V3(r.m_Position).c_str(), V3(r.m_Direction).c_str(), r.m_Range, V3(r.m_Attenuation).c_str(),
                   r.m_Cone[0], r.m_Cone[1]);
    });
    List(o, "forest alerts", l.m_ForestAlerts, [](const ForestAlertPlacement& r) {
        return Fmt("kind %d name %d at %s value %d row %d unread %s %s %s", r.m_Kind, r.m_NameIndex,
                   V3(r.m_Position).c_str(), r.m_Value, r.m_AlertRow, Hex(r.m_Unread0, 16).c_str(),
                   Hex(r.m_Unread32, 8).c_str(), Hex(r.m_Unread52, 4).c_str());
    });
    List(o, "camera waypoints", l.m_CameraWaypoints, [](const CameraWaypointRecord& r) {
        return Fmt("name %d eye %s target %s", r.m_NameIndex, V3(r.m_Eye).c_str(), V3(r.m_Target).c_str());
    });
    return o.m_Text;
}

}  // namespace LevelWriter
