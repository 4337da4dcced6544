// Level files: the writer, the reader and the dump agree on every field for
// every version; damaged files are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include "Tools/ArchivePacker/ArchivePacker.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "support/LevelFixture.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_File.h"

namespace {

// Levels are built from descriptions, written to bytes, loaded back and compared through their
// text dumps, so one comparison covers the fields that the dump shows. For older layouts the
// expected level is first reduced to what that version can store. Other tests change single bytes,
// found by searching for a known pattern, and check the refusal and its message. Tests that need a
// game folder change the current directory and the resource loading of the whole process, and put
// both back before they check their results.
class LevelFileTest : public ::testing::Test
{
protected:
    void SetUp() override { Terrain_SetResourceLoading(false); }

    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but runs on.
    static void Build(Level& level, const char* text = kSmallLevel)
    {
        std::string error;
        ASSERT_TRUE(LevelWriter::BuildLevel(text, level, &error)) << error;
    }
    static std::vector<uint8_t> Write(const Level& level, float version)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // ASSERT needs a function that returns void, so a failed write is reported with EXPECT and
        // the bytes are returned as they are.
        EXPECT_TRUE(LevelWriter::WriteLevel(level, version, bytes, &error)) << error;
        return bytes;
    }
    static bool Load(Level& level, const std::vector<uint8_t>& bytes)
    {
        return level.LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), Z_String("fixture.kdk")) == 1;
    }
};

// Compares two dumps and reports the first lines that differ.
::testing::AssertionResult SameDump(const Level& a, const Level& b)
{
    // Both dumps are made once and kept, because the search below works with positions in these
    // two texts.
    const std::string da = LevelWriter::DumpLevel(a), db = LevelWriter::DumpLevel(b);
    if (da == db)
        return ::testing::AssertionSuccess();
    // Walks to the first character that differs and counts the line ends passed, so the reported
    // line number starts at 0.
    size_t line = 0, i = 0;
    while (i < da.size() && i < db.size() && da[i] == db[i])
        if (da[i++] == '\n')
            ++line;
    // The search starts before i, because a line that is shorter in a has its own line end at i,
    // and that must not be taken for the start of the line. Both texts agree up to i, so the start
    // found in da also serves for db.
    const size_t start = da.rfind('\n', i == 0 ? 0 : i - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return ::testing::AssertionFailure() << "line " << line << ":\n  " << da.substr(from, da.find('\n', from) - from)
                                         << "\n  " << db.substr(from, db.find('\n', from) - from);
}

// What a level written at version v holds after reading: the fields that the
// version does not store take the reader's defaults.
void AsReadAtVersion(Level& l, float v)
{
    // The level must have a terrain, since its block values are edited in several of the steps
    // below.
    Terrain& t = *l.m_pTerrain;
    Terrain::BlockValues& bv = t.EditBlockValues();
    if (v < 0.65f) {
        l.m_Name.Empty();
        l.m_Description.Empty();
        // The last header value defaults to 1, not 0.
        const int32_t defaults[6] = {0, 0, 0, 0, 0, 1};
        std::memcpy(l.m_HeaderValues, defaults, sizeof defaults);
        l.m_Flags = 15;
        l.m_Thumbnail.assign(LEVEL_THUMBNAIL_PIXELS, 0);
    }
    if (v < 0.68f)
        l.m_FogColor = Z_Color(0.25f, 0.5f, 0.5f, 0.3f);
    // Widened to double, 0.66f is about 0.66000003, so a 0.66 level is not below the limit and
    // keeps its cloud values.
    if (static_cast<double>(v) < 0.66) {
        bv.m_CloudSpeed = 10;
        bv.m_MaxCloudSpeed = 100;
        bv.m_InitialHumidity = 10;
        bv.m_MinHumidity = 0;
        bv.m_MaxHumidity = 100;
    }
    if (v < 0.56f) {
        // A new terrain supplies the default light colours, so they are not repeated here as
        // numbers. Its size does not matter for this.
        Terrain fresh;
        fresh.Create(2, 2);
        for (int n = 0; n < 3; ++n)
            t.SetLightColor(n, fresh.GetLight(n).m_Color);
        // Of the stored directions, number 0 is kept and also stands in for number 2, while number
        // 1 is reset.
        bv.m_StoredDirections[2] = bv.m_StoredDirections[0];
        bv.m_StoredDirections[1] = Z_Vector();
    }
    if (v < 0.62f)
        for (HorseMarkerRecord& h : l.m_HorseMarkers)
            h.m_HorseCount = 5;
    if (v < 0.61f)
        l.m_CameraWaypoints.clear();
    if (v < 0.60f)
        l.m_ForestAlerts.clear();
    if (v < 0.64f) {
        l.m_RegionValues.clear();
        l.m_HasRegionValues = false;
    }
    if (v < 0.59f) {
        // Old pathing: no regions; values and bit arrays from the old blocks
        // only where the reader converts them.
        const bool converted = v >= 0.54f;
        // In the block for levels below 0.59, 0.58 is a case of its own: its old pathing also
        // holds values for the AI category, which the earlier layouts lack.
        const bool five = v == 0.58f;
        for (PathingCategory& c : l.m_Categories) {
            c.m_RegionMatrix.reset(new RegionMatrix());
            // A region map is replaced by an empty one only where there was one. A category built
            // without a map has to stay without, since a null map and an empty map are different
            // results for the look-ups.
            if (c.m_RegionMap)
                c.m_RegionMap.reset(new PathingRegionMap());
            c.m_HasRegionMap = 0;
            const bool named = c.m_Index == PATHING_CATEGORY_FLOATER || c.m_Index == PATHING_CATEGORY_WALKER ||
                               (five && c.m_Index == PATHING_CATEGORY_AI);
            // The two values survive only if the version is converted and the category has an
            // entry in the old blocks. At 0.55 the walker keeps them and the AI category gets 0;
            // at 0.53 both get 0.
            if (!converted || !named)
                c.m_FirstValue = c.m_SecondValue = 0;
            if (!converted && c.m_BitArray)
                c.m_BitArray.reset(new Z_BitArray());
        }
    }
    // This has to follow the 0.56 step above: the lights copy the terrain's colours, which for
    // older levels have been set back to the defaults by then.
    if (v < 0.57f) {
        // Default lights from the ambient light (the writer's default when
        // the level has none) and the terrain's lights.
        LevelLightRecord ambient;
        ambient.m_Ambient = 0xFF808080u;
        ambient.m_Range = 0.5f;
        for (const LevelLightRecord& r : l.m_Lights)
            if (r.m_Type == 4) {
                // The first ambient light wins; later ones of type 4 are ignored.
                ambient = r;
                break;
            }
        l.m_Lights.assign(4, LevelLightRecord());
        for (LevelLightRecord& r : l.m_Lights) {
            // Clears each record completely, so that the fields not set below compare as zero.
            std::memset(&r, 0, sizeof r);
            r.m_NameIndex = -1;
            r.m_Type = 3;
            r.m_LightSet = 2;
        }
        l.m_Lights[0].m_Type = 4;
        l.m_Lights[0].m_LightSet = 1;
        l.m_Lights[0].m_Ambient = ambient.m_Ambient;
        l.m_Lights[0].m_Range = ambient.m_Range;
        l.m_Lights[1].m_LightSet = 1;
        // The terrain lights arrive in a different order: level light 1 takes terrain light 2,
        // level light 2 takes 0 and level light 3 takes 1.
        const int sources[3] = {2, 0, 1};
        for (int n = 1; n < 4; ++n) {
            l.m_Lights[n].m_Diffuse = t.GetLight(sources[n - 1]).m_Color.packed;
            l.m_Lights[n].m_Direction[0] = t.GetLight(sources[n - 1]).m_Direction.x;
            l.m_Lights[n].m_Direction[1] = t.GetLight(sources[n - 1]).m_Direction.y;
            l.m_Lights[n].m_Direction[2] = t.GetLight(sources[n - 1]).m_Direction.z;
        }
        // These three limits lie below 0.57, so testing them inside this block leaves no version
        // out.
        if (v < 0.53f)
            l.m_ValuePairs.clear();
        if (v < 0.52f)
            l.m_WaterPoints.clear();
        if (v < 0.51f)
            l.m_StartPositions.clear();
    }
}

// The dump comparison covers the fields, and writing the loaded level again covers the bytes,
// including anything that the dump would not show.
TEST_F(LevelFileTest, CurrentVersionRoundTripsEveryByteAndField)
{
    static Level built, loaded, again;
    Build(built);
    const std::vector<uint8_t> first = Write(built, LEVEL_VERSION_CURRENT);
    ASSERT_TRUE(Load(loaded, first)) << loaded.GetLastError().GetUtf8();
    EXPECT_TRUE(SameDump(loaded, built));
    EXPECT_EQ(Write(loaded, LEVEL_VERSION_CURRENT), first);
    EXPECT_EQ(loaded.m_ShortName, Z_String("Fixture"));
    // The dump shows every section's record.
    const std::string dump = LevelWriter::DumpLevel(loaded);
    // Two dumps that both lacked a section would still be equal, so the presence of each record is
    // checked by its text.
    for (const char* what : {"player slots: 2", "unit placements: 1", "building placements: 1", "object placements: 1",
                             "static placements: 1", "effect placements: 1", "sound emitters: 1",
                             "wide static placements: 1", "object pairs: 1", "map waypoints: 1", "AI markers: 1",
                             "horse markers: 1", "start positions: 2", "water points: 1", "value pairs: 1", "lights: 1",
                             "forest alerts: 1", "camera waypoints: 1", "water body 1: level 1.5"})
        EXPECT_NE(dump.find(what), std::string::npos) << what;
}

TEST_F(LevelFileTest, EveryOlderVersionReadsWhatItStores)
{
    for (float v : LevelWriter::SupportedVersions()) {
        SCOPED_TRACE(v);
        // These levels are not static, so every version starts with new objects and nothing read
        // for one version can hide a field missing in the next.
        Level built, expected, loaded;
        Build(built);
        Build(expected);
        AsReadAtVersion(expected, v);
        ASSERT_TRUE(Load(loaded, Write(built, v))) << loaded.GetLastError().GetUtf8();
        // The version is stored as the float's four bytes, so it comes back exactly and can be
        // compared without a tolerance.
        EXPECT_EQ(gLevelVersion, v);
        EXPECT_TRUE(SameDump(loaded, expected));
    }
}

TEST_F(LevelFileTest, EveryTruncatedPrefixIsRefusedWithTheFileName)
{
    static Level built;
    Build(built);
    for (float v : {LEVEL_VERSION_CURRENT, 0.66f, 0.61f, 0.58f, 0.55f}) {
        const std::vector<uint8_t> whole = Write(built, v);
        static Level l;
        // The whole file is loaded first, so the first refused prefix meets a level with content
        // and has to empty it.
        ASSERT_TRUE(Load(l, whole));
        // Starts with no bytes at all and ends one byte short of the whole file.
        for (size_t n = 0; n < whole.size(); ++n) {
            // The 0.66 layout's 64 KB thumbnail is read in one piece: sample it
            // (every prefix of the newest layout's thumbnail is tried above).
            if (v == 0.66f && n > 1000 && n < 65000 && n % 97 != 0)
                continue;
            // Under the sanitizers, one prefix in OT_TEST_WORK_DIVISOR past the headers.
            if (n > 1000 && n % OT_TEST_WORK_DIVISOR != 0)
                continue;
            // ASSERT ends the test at the first prefix that is wrongly accepted, instead of
            // reporting thousands of them.
            ASSERT_FALSE(l.LoadMemory(whole.data(), static_cast<uint32_t>(n), Z_String("fixture.kdk")))
                << "version " << v << ", " << n << " bytes";
            ASSERT_NE(l.GetLastError().GetUtf8().find("fixture.kdk"), std::string::npos) << l.GetLastError().GetUtf8();
            // A refused load must leave an empty level, with no terrain and no placements from the
            // part that was read.
            ASSERT_EQ(l.GetTerrain(), nullptr);
            ASSERT_EQ(l.m_UnitPlacements.size(), 0u);
        }
    }
}

TEST_F(LevelFileTest, VersionsBetweenTheReadersAreRefused)
{
    static Level built, l;
    Build(built);
    std::vector<uint8_t> bytes = Write(built, LEVEL_VERSION_CURRENT);
    // The first four values fall between layouts that are read, 0.48 is older than the oldest one
    // and -1 is no version at all. Only the first four bytes of the file change, so the refusal
    // must come from the version.
    for (float v : {0.565f, 0.615f, 0.645f, 0.655f, 0.48f, -1.0f}) {
        std::memcpy(bytes.data(), &v, 4);
        EXPECT_FALSE(Load(l, bytes)) << v;
        EXPECT_NE(l.GetLastError().GetUtf8().find("version"), std::string::npos);
    }
    // 0.69 is read as the newest layout, with its fog colour.
    const float later = 0.69f;
    std::memcpy(bytes.data(), &later, 4);
    ASSERT_TRUE(Load(l, bytes));
    // This colour is the one stored in the file. It differs from the default checked below, so the
    // two checks cannot pass for the same reason.
    EXPECT_EQ(l.m_FogColor.packed, 0x80112233u);
    // A 0.67 file read next gets the default fog again.
    ASSERT_TRUE(Load(l, Write(built, 0.67f)));
    EXPECT_EQ(l.m_FogColor.packed, Z_Color(0.25f, 0.5f, 0.5f, 0.3f).packed);
}

TEST_F(LevelFileTest, ThumbnailOfThe32BitLayoutKeepsTheTopBits)
{
    static Level built, l;
    Build(built);
    std::vector<uint8_t> bytes = Write(built, 0.65f);
    // Version, name, description, header values, flags: then the pixels.
    size_t at = 4;
    // Each text is one byte, a 4-byte count and then 2 bytes per character. The name \"Fixture\"
    // has 7 characters and so takes 5 + 14 = 19 bytes.
    for (int s = 0; s < 2; ++s) {
        uint32_t n;
        std::memcpy(&n, &bytes[at + 1], 4);
        at += 5 + 2 * n;
    }
    // Skips the six 4-byte header values and the 2 bytes of flags.
    at += 24 + 2;
    // White shows that all 16 bits get filled. The second pixel has only bits 8 to 15 set, and
    // their top five bits must end up as the lowest five of the stored pixel, 0x001F.
    const uint32_t pixels[2] = {0xFFFFFFFFu, 0x0000FF00u};
    std::memcpy(&bytes[at], pixels, 8);
    ASSERT_TRUE(Load(l, bytes));
    EXPECT_EQ(l.m_Thumbnail[0], 0xFFFF);
    EXPECT_EQ(l.m_Thumbnail[1], 0x001F);
}

TEST_F(LevelFileTest, OldShortHorseMarkersAreCompleted)
{
    static Level built, l;
    Build(built);
    // All three versions go into the same level, so the size of 1 also shows that a load replaces
    // the markers and does not add to them.
    for (float v : {0.62f, 0.63f, 0.60f}) {
        ASSERT_TRUE(Load(l, Write(built, v)));
        ASSERT_EQ(l.m_HorseMarkers.size(), 1u);
        EXPECT_EQ(l.m_HorseMarkers[0].m_Unread32[0], -1);
        EXPECT_EQ(l.m_HorseMarkers[0].m_Unread32[1], -1);
        // Below 0.62 the count is not stored and becomes 5; from 0.62 on the level's own 3 comes
        // back.
        EXPECT_EQ(l.m_HorseMarkers[0].m_HorseCount, v < 0.62f ? 5 : 3);
    }
}

TEST_F(LevelFileTest, CategoriesAndTheirLookUps)
{
    static Level built, l;
    Build(built);
    // A horse entry with all three blocks is read through and changes nothing.
    PathingCategory horse;
    horse.m_Name = "PATHING_CATEGORY_HORSE";
    horse.m_FirstValue = 9;
    horse.m_BitArray.reset(new Z_BitArray());
    horse.m_BitArray->Create(5);
    horse.m_RegionMap.reset(new PathingRegionMap());
    horse.m_HasRegionMap = 1;
    horse.m_RegionMatrix.reset(new RegionMatrix());
    // The dump is taken before the extra category is added, as the loaded level must look as if it
    // had never been there.
    const std::string before = LevelWriter::DumpLevel(built);
    built.m_Categories.push_back(std::move(horse));
    ASSERT_TRUE(Load(l, Write(built, LEVEL_VERSION_CURRENT)));
    // Removes the extra entry again, because this level is written once more further down.
    built.m_Categories.pop_back();
    EXPECT_EQ(LevelWriter::DumpLevel(l) == before, true);

    // Building placement has passability but no regions, so its map is null while its matrix
    // exists.
    EXPECT_EQ(l.GetPathingCategoryGrid(PATHING_CATEGORY_BUILDING_PLACEMENT), nullptr);
    EXPECT_NE(l.GetPathingCategoryObject(PATHING_CATEGORY_BUILDING_PLACEMENT), nullptr);
    // There are four categories, so 4 is the first index past the end; it gives null, as does -1.
    EXPECT_EQ(l.GetPathingCategoryGrid(4), nullptr);
    EXPECT_EQ(l.GetPathingCategoryObject(-1), nullptr);
    // The name is found regardless of case, and the index is the category's position, 3 for the
    // walker.
    EXPECT_EQ(l.FindPathingCategory(Z_String("pathing_category_walker")), 3);
    EXPECT_EQ(l.FindPathingCategory(Z_String("PATHING_CATEGORY_HORSE")), -1);
    EXPECT_EQ(l.GetListItem(-1), nullptr);
    EXPECT_EQ(*l.GetListItem(0), Z_String("hero"));
    const PathingRegionMap* ai = l.GetPathingCategoryGrid(PATHING_CATEGORY_AI);
    ASSERT_NE(ai, nullptr);
    ASSERT_GT(ai->GetRegionCount(), 0u);
    // The value of an AI region is its area in cells, which ComputeRegionMap puts into word 0.
    EXPECT_EQ(l.GetRegionValue(0), static_cast<float>(ai->GetRegion(0)->m_Words[0]));
    EXPECT_EQ(l.GetRegionValue(ai->GetRegionCount()), 0.0f);
    // Marks inside region 0's rectangle are counted.
    l.GetTerrain()->ResizeMarks();
    const PathingRegion& r0 = *ai->GetRegion(0);
    // Words 3 and 1 are the region's first row and first column. Vertices are numbered row by row:
    // with 13 across, row 2 and column 3 would be vertex 2 * 13 + 3 = 29.
    l.GetTerrain()->MarkVertex(r0.m_Words[3] * l.GetTerrain()->GetVerticesAcross() + r0.m_Words[1]);
    EXPECT_EQ(l.CountRegionMarks(0), 1.0f);
    EXPECT_EQ(l.CountRegionMarks(ai->GetRegionCount()), 0.0f);

    // A 0.63 level has no region values.
    ASSERT_TRUE(Load(l, Write(built, 0.63f)));
    // Region values start with 0.64, so the values of the level loaded before must be gone and the
    // look-up gives 0.
    EXPECT_EQ(l.GetRegionValue(0), 0.0f);

    // The level start frees the lists; terrain and categories stay.
    l.FreeLists();
    EXPECT_TRUE(l.m_PlayerSlots.empty() && l.m_Lights.empty() && l.m_StringTable.GetCount() == 0);
    EXPECT_NE(l.GetTerrain(), nullptr);
    EXPECT_NE(l.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER), nullptr);
    // Unlike FreeLists, Clear also drops the terrain and the region maps.
    l.Clear();
    EXPECT_EQ(l.GetTerrain(), nullptr);
    EXPECT_EQ(l.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER), nullptr);
}

TEST_F(LevelFileTest, ASecondLoadReplacesTerrainAndRebuildsCategories)
{
    static Level built, other, l;
    Build(built);
    Build(other, "size 4 4\n");
    ASSERT_TRUE(Load(l, Write(built, LEVEL_VERSION_CURRENT)));
    // The second file is both smaller and in an old layout, so the regions and the matrix of the
    // first load have nothing to overwrite them and must be reset.
    ASSERT_TRUE(Load(l, Write(other, 0.58f)));
    EXPECT_EQ(l.GetTerrain()->GetCellsAcross(), 4u);
    // The map object exists but is empty, since layouts below 0.59 store no regions.
    EXPECT_EQ(l.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER)->GetRegionCount(), 0u);
    EXPECT_EQ(l.GetPathingCategoryObject(PATHING_CATEGORY_WALKER)->GetStride(), 0u);
}

TEST_F(LevelFileTest, AnEmptySectionWithItsFlagSetLoads)
{
    static Level built, l;
    // The two values of the pair make an 8-byte pattern that can be searched for in the written
    // file.
    Build(built, "size 4 4\nvaluepair 1 2\n");
    std::vector<uint8_t> bytes = Write(built, LEVEL_VERSION_CURRENT);
    // The value pairs are the only non-empty section: set their count to 0
    // and drop the record.
    const uint8_t pair[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    auto it = std::search(bytes.begin(), bytes.end(), pair, pair + 8);
    ASSERT_NE(it, bytes.end());
    const size_t at = static_cast<size_t>(it - bytes.begin());
    bytes.erase(bytes.begin() + at, bytes.begin() + at + 8);
    // The 4-byte count stands right before the records, low byte first, so clearing this byte
    // turns 1 into 0. The section's flag stays set, which is the case under test.
    bytes[at - 4] = 0;
    ASSERT_TRUE(Load(l, bytes)) << l.GetLastError().GetUtf8();
    EXPECT_TRUE(l.m_ValuePairs.empty());
}

TEST_F(LevelFileTest, DamagedContentIsRefused)
{
    static Level built, l;
    Build(built);
    std::vector<uint8_t> bytes = Write(built, LEVEL_VERSION_CURRENT);
    // Flip a byte of the packed grid (after the grid size and the water
    // texture index): the checksum no longer matches.
    const uint8_t size[12] = {13, 0, 0, 0, 11, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const size_t grid = static_cast<size_t>(std::search(bytes.begin(), bytes.end(), size, size + 12) - bytes.begin());
    ASSERT_LT(grid, bytes.size());
    std::vector<uint8_t> damaged = bytes;
    // The first 12 skips the pattern, the second 12 the fields before the packed data, and 5 goes
    // into the data itself. Any XOR with a value other than 0 changes the byte, so the damage does
    // not depend on what was there.
    damaged[grid + 12 + 12 + 5] ^= 0x55;
    EXPECT_FALSE(Load(l, damaged));
    EXPECT_NE(l.GetLastError().GetUtf8().find("checksum"), std::string::npos);
    // A grid whose stated size does not fit its vertex count.
    damaged = bytes;
    // Starts again from the undamaged bytes, so that only the stated size is wrong.
    damaged[grid + 12 + 4] ^= 0x01;
    EXPECT_FALSE(Load(l, damaged));
    // A count that claims more records than the file holds.
    Level one;
    Build(one, "size 4 4\nvaluepair 1 2\n");
    std::vector<uint8_t> counted = Write(one, LEVEL_VERSION_CURRENT);
    const uint8_t pair[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    const size_t at =
        static_cast<size_t>(std::search(counted.begin(), counted.end(), pair, pair + 8) - counted.begin());
    // This is the highest byte of the count, so 1 becomes 0x40000001, over a thousand million
    // records of 8 bytes. The reader has to refuse by comparing the count with the bytes left.
    counted[at - 1] = 0x40;
    EXPECT_FALSE(Load(l, counted));
    EXPECT_NE(l.GetLastError().GetUtf8().find("value pair"), std::string::npos);
}

TEST_F(LevelFileTest, LoadResolvesBareNamesUnderLevelsOnly)
{
    static Level l;
    // Backslash and slash are both refused in a relative name, so a level name cannot lead out of
    // the folder or into one below it.
    EXPECT_EQ(l.Load(Z_String("..\\secret.kdk")), 0);
    EXPECT_NE(l.GetLastError().GetUtf8().find("plain file name"), std::string::npos);
    EXPECT_EQ(l.Load(Z_String("sub/level.kdk")), 0);
    EXPECT_EQ(l.Load(Z_String("no such level.kdk")), 0);
    EXPECT_NE(l.GetLastError().GetUtf8().find("cannot be opened"), std::string::npos);
    // The short name is set even though the file cannot be opened.
    EXPECT_EQ(l.m_ShortName, Z_String("no such level"));
}

TEST_F(LevelFileTest, HiddenLevelsLoadButStayOutOfLists)
{
    static Level built, l;
    // Flag 0x8000 marks the level as hidden: Load accepts it, but ReadHeader returns 0.
    Build(built, "size 4 4\nflags 0x8000\n");
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/hidden level.kdk";
    const std::vector<uint8_t> bytes = Write(built, LEVEL_VERSION_CURRENT);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    Z_String text;
    // Load takes the library's own form of a path, so the host path is converted first.
    Z_HostPathToText(path, text);
    EXPECT_EQ(l.Load(text), 1) << l.GetLastError().GetUtf8();
    EXPECT_EQ(l.ReadHeader(text), 0);
    // An older file has no header to show.
    const std::vector<uint8_t> old = Write(built, 0.64f);
    f = std::fopen(path.c_str(), "wb");
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);
    // The header fields start with 0.65, so a 0.64 file gives 0 whatever its flags are.
    EXPECT_EQ(l.ReadHeader(text), 0);
    std::remove(path.c_str());
}

}  // namespace

namespace {

// The folder must exist already, because fopen creates only the file. A failed ASSERT ends this
// helper, not the test.
void WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST_F(LevelFileTest, GameFolderLoadsFromTheLevelsFolderWithItsTextureSet)
{
    // A game folder in a temporary place: Levels\ and Terrain\ below it.
    const std::string root = ::testing::TempDir() + "/levelgame";
    Z_String rootText;
    Z_HostPathToText(root, rootText);
    ASSERT_TRUE(Z_CreateDirectoryTree(rootText + "\\Levels"));
    ASSERT_TRUE(Z_CreateDirectoryTree(rootText + "\\Terrain"));
    // The same text feeds both BuildLevel and BuildTextureSet: one file gets the ground's indexes
    // and the other the entries that these indexes refer to.
    static Level built, l;
    const std::string text = std::string(kSmallLevel) + "groundstyle 2\ntsentry 0 11 FF00FF00 \"grass_a01.tga\"\n"
                                                        "tsentry 3 33 FF0000FF \"dirt_a01.tga\"\n";
    std::string error;
    ASSERT_TRUE(LevelWriter::BuildLevel(text, built, &error)) << error;
    std::vector<uint8_t> bytes, set;
    ASSERT_TRUE(LevelWriter::WriteLevel(built, LEVEL_VERSION_CURRENT, bytes, &error));
    ASSERT_TRUE(LevelWriter::BuildTextureSet(text, set, &error)) << error;
    WriteHostFile(root + "/Levels/Fixture Level.kdk", bytes);
    WriteHostFile(root + "/Terrain/Meadow.tts", set);

    Z_String previous;
    Z_GetCurrentDirectory(previous);
    ASSERT_TRUE(Z_SetCurrentDirectory(rootText));
    // The startup directory is refreshed after each change of the current one, so that names
    // resolve below the temporary game folder now and below the previous folder again afterwards.
    Z_RefreshStartupDirectory();
    Terrain_SetResourceLoading(true);
    // The results are only stored here. A failing ASSERT would leave the test at once, with the
    // process still in the temporary folder and resource loading still on.
    const int loaded = l.Load(Z_String("Fixture Level.kdk"));
    // The header is read into the level that was just loaded, and the checks below still find its
    // terrain.
    const int header = l.ReadHeader(Z_String("Fixture Level.kdk"));
    Terrain_SetResourceLoading(false);
    Z_SetCurrentDirectory(previous);
    Z_RefreshStartupDirectory();

    ASSERT_EQ(loaded, 1) << l.GetLastError().GetUtf8();
    EXPECT_EQ(header, 1);
    EXPECT_EQ(l.m_Name, Z_String("Fixture"));
    const Terrain& t = *l.GetTerrain();
    EXPECT_EQ(t.GetGroundStyle(), 2);
    // Entries are counted, not indexes: 0 and 3 make two entries, and the gap between them adds
    // none.
    ASSERT_EQ(t.GetTextureSet().size(), 2u);
    // The fixture paints texture-set index 3 into the south-west corner.
    EXPECT_EQ(t.GetTerrainTypeAt(0.0f, 0.0f), 33);
    // World position 16, 16 is cell 8, 8, outside the painted corner, so it has the type of entry
    // 0.
    EXPECT_EQ(t.GetTerrainTypeAt(16.0f, 16.0f), 11);
    Z_Color c;
    EXPECT_TRUE(t.GetTextureSetColor(3, &c));
    EXPECT_EQ(c.packed, 0xFF0000FFu);
}

}  // namespace

namespace {

TEST_F(LevelFileTest, OldPathingCountsAboveTheEntriesAreCut)
{
    Terrain_SetResourceLoading(false);
    static Level built, l;
    std::string error;
    ASSERT_TRUE(LevelWriter::BuildLevel(kSmallLevel, built, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LevelWriter::WriteLevel(built, 0.58f, bytes, &error));
    // The pathing values: flag 1, count 5, then the AI entry's pair.
    const float first = built.m_Categories[PATHING_CATEGORY_AI].m_FirstValue;
    uint8_t head[12] = {1, 0, 0, 0, 5, 0, 0, 0};
    std::memcpy(head + 8, &first, 4);
    const auto it = std::search(bytes.begin(), bytes.end(), head, head + 12);
    ASSERT_NE(it, bytes.end());
    it[4] = 7;  // the file claims 7 pairs but holds 5, as the layout allows
    ASSERT_TRUE(l.LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), Z_String("old")))
        << l.GetLastError().GetUtf8();
    EXPECT_EQ(l.m_Categories[PATHING_CATEGORY_WALKER].m_FirstValue,
              built.m_Categories[PATHING_CATEGORY_WALKER].m_FirstValue);
    EXPECT_EQ(l.m_Categories[PATHING_CATEGORY_AI].m_FirstValue, first);
    // The start positions are read after the pathing values. Finding both shows that the reader
    // took five pairs and stayed in step; taking seven would have shifted everything that follows.
    EXPECT_EQ(l.m_StartPositions.size(), 2u);
}

TEST_F(LevelFileTest, OldPathingOldLevelsWithoutTerrainHaveNoDefaultLights)
{
    Terrain_SetResourceLoading(false);
    static Level built, l;
    ASSERT_TRUE(LevelWriter::BuildLevel(kSmallLevel, built, nullptr));
    // Taking the terrain away after the build gives a level that a description cannot express, as
    // each one needs a size line.
    built.m_pTerrain.reset();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LevelWriter::WriteLevel(built, 0.55f, bytes, nullptr));
    ASSERT_TRUE(l.LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), Z_String("old")));
    // The default lights are copied from the terrain's lights, so without a terrain there are none
    // to make.
    EXPECT_TRUE(l.m_Lights.empty());
    EXPECT_EQ(l.GetTerrain(), nullptr);
    ASSERT_TRUE(LevelWriter::BuildLevel(kSmallLevel, built, nullptr));
    ASSERT_TRUE(LevelWriter::WriteLevel(built, 0.55f, bytes, nullptr));
    ASSERT_TRUE(l.LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), Z_String("old")));
    // The same level with its terrain gets one ambient light and three directional ones.
    ASSERT_EQ(l.m_Lights.size(), 4u);
    EXPECT_EQ(l.m_Lights[0].m_Type, 4);
    EXPECT_EQ(l.m_Lights[1].m_LightSet, 1);
    EXPECT_EQ(l.m_Lights[2].m_LightSet, 2);
}

}  // namespace

namespace {

TEST_F(LevelFileTest, TerrainBlockCloudValuesAreClampedAndDefaulted)
{
    Terrain_SetResourceLoading(false);
    static Level built, l;
    ASSERT_TRUE(LevelWriter::BuildLevel(kSmallLevel, built, nullptr));
    // A reference into the level's own terrain, so each case's changes go straight into the next
    // write. The fields that a case varies are all set again on every pass.
    Terrain::BlockValues& bv = built.m_pTerrain->EditBlockValues();
    struct Case
    {
        // Speeds are held between 0 and 100: 150 becomes 100 and -5 becomes 0. In the third case a
        // maximum humidity of 0 replaces even the valid speed of 40 with the default 10.
        float speed, maxHumidity, expectSpeed, expectMax;
        int32_t waterTexture;
        const char* waterName;
    } cases[] = {
        {150, 90, 100, 90, 1, "water.tga"},
        {-5, 90, 0, 90, -1, ""},
        {40, 0, 10, 100, 7, ""},  // no maximum humidity: the old defaults
    };
    for (const Case& c : cases) {
        bv.m_CloudSpeed = c.speed;
        bv.m_MaxHumidity = c.maxHumidity;
        bv.m_WaterTextureIndex = c.waterTexture;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(LevelWriter::WriteLevel(built, LEVEL_VERSION_CURRENT, bytes, nullptr));
        ASSERT_TRUE(l.LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), Z_String("t")));
        const Terrain::BlockValues& got = l.GetTerrain()->GetBlockValues();
        EXPECT_EQ(got.m_CloudSpeed, c.expectSpeed);
        EXPECT_EQ(got.m_MaxHumidity, c.expectMax);
        // Index 1 finds its texture name, while -1 and 7 give an empty name and the level still
        // loads.
        EXPECT_EQ(got.m_WaterTexture.GetUtf8(), c.waterName);
        // A missing maximum resets the whole group of cloud values, not only the maximum itself.
        if (c.maxHumidity == 0) {
            EXPECT_EQ(got.m_MaxCloudSpeed, 100.0f);
            EXPECT_EQ(got.m_InitialHumidity, 10.0f);
            EXPECT_EQ(got.m_MinHumidity, 0.0f);
        }
    }
}

}  // namespace

namespace {

// Counts by walking the list of mounted archives; the test compares counts, so archives mounted
// earlier do not matter.
uint32_t MountedArchives()
{
    uint32_t n = 0;
    for (Z_MountHandle m = Z_GetFirstMountedArchive(); m; m = Z_GetNextMountedArchive(m))
        ++n;
    return n;
}

TEST_F(LevelFileTest, TerrainMountsTheArchiveOfItsTextureDetail)
{
    const std::string root = ::testing::TempDir() + "/levelarchive";
    Z_String rootText;
    Z_HostPathToText(root, rootText);
    ASSERT_TRUE(Z_CreateDirectoryTree(rootText + "\\Terrain"));
    ArchivePacker::Packer packer;
    std::string error;
    // The marker exists only in this archive, so finding it shows which archive was mounted, which
    // a count alone would not.
    ASSERT_TRUE(packer.AddFile("", "low_marker.txt", {1, 2, 3}, false, &error)) << error;
    // Detail 1 of the set \"Meadow\" looks for this name, the set's name with _LOW added.
    ASSERT_TRUE(packer.Write(root + "/Terrain/Meadow_LOW.KPX", &error)) << error;

    static Level low, none, l;
    Build(low);  // texture set "Meadow", detail 1
    Build(none, "size 4 4\ntextureset \"Meadow\" 0\n");
    const std::vector<uint8_t> lowBytes = Write(low, LEVEL_VERSION_CURRENT);
    const std::vector<uint8_t> noneBytes = Write(none, LEVEL_VERSION_CURRENT);

    Z_String previous;
    Z_GetCurrentDirectory(previous);
    ASSERT_TRUE(Z_SetCurrentDirectory(rootText));
    Z_RefreshStartupDirectory();
    Terrain_SetResourceLoading(true);
    const uint32_t before = MountedArchives();
    // The level comes from memory, yet its terrain still looks for the archive on disk, so the
    // current directory must already be the temporary one.
    const bool loadedLow = Load(l, lowBytes);
    const uint32_t withLow = MountedArchives();
    bool found = false;
    for (Z_MountHandle m = Z_GetFirstMountedArchive(); m; m = Z_GetNextMountedArchive(m))
        found |= Z_GetArchive(m)->FindEntry(Z_String("low_marker.txt"), nullptr);
    const bool loadedNone = Load(l, noneBytes);  // no "Meadow.KPX": the old one goes, none is mounted
    const uint32_t withNone = MountedArchives();
    // Empties the level while the temporary folder is still current, before the settings are put
    // back.
    l.Clear();
    Terrain_SetResourceLoading(false);
    Z_SetCurrentDirectory(previous);
    Z_RefreshStartupDirectory();

    EXPECT_TRUE(loadedLow);
    EXPECT_TRUE(loadedNone);
    EXPECT_EQ(withLow, before + 1);
    EXPECT_TRUE(found);
    // Back to the count from before: loading the second level has let go of the first one's
    // archive.
    EXPECT_EQ(withNone, before);
}

}  // namespace

namespace {

TEST_F(LevelFileTest, BadDescriptionsNameTheirLine)
{
    struct Case
    {
        // The message only has to occur somewhere in the error text. A bad value is told from a
        // bad place: on a map of 8 cells the world ends at 16, so a unit at x 40 is outside it.
        const char* text;
        const char* message;
    } cases[] = {
        {"name \"x\"\n", "no size line"},
        {"size 1 8\n", "line 1"},
        {"size 8 8\nheight hill 4 4 -1 2\n", "line 2"},
        {"size 8 8\nunit 5 0 40 4\n", "outside the map"},
        {"size 8 8\nfrobnicate 1\n", "unknown statement"},
        {"size 8 8\nname \"open\n", "not closed"},
        {"size 8 8\nwall 1 2\n", "unknown statement"},
        {"size 8 8\npathing 5 1 pass\n", "category 0..3"},
        {"size 8 8\nstart 1 x\n", "is not a number"},
    };
    static Level l;
    // One static level takes all the cases in turn, so a refused description must not keep the
    // next one from being parsed.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(LevelWriter::BuildLevel(c.text, l, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace

// A level written to a file holds the bytes of the newest layout and nothing
// beside it; a bad description or a folder that is not there writes nothing
// and says why.
TEST_F(LevelFileTest, AWrittenFileGetsTheNewestLayoutOrNothing)
{
    // The process number in the name keeps test runs at the same time out of each other's folders,
    // so that the files can be counted.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ot_level_file_" + std::to_string(::getpid()));
    // Process numbers come round again, so a folder left by an earlier run is removed first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "Fixture.kdk").string();
    std::string error;
    ASSERT_TRUE(LevelWriter::WriteLevelFile(kSmallLevel, path, &error)) << error;
    static Level level;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(LevelWriter::BuildLevel(kSmallLevel, level, &error)) << error;
    // Relies on the list of versions ending with the newest one.
    ASSERT_TRUE(LevelWriter::WriteLevel(level, LevelWriter::SupportedVersions().back(), expected, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected);
    // One entry means that the file used for writing was renamed and not left beside the level.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

    const struct
    {
        const char* text;
        // The two cases fail at different stages: a size of 1 is below the minimum of 2 and stops
        // the build, while the missing folder lets the build succeed and stops the write.
        std::filesystem::path path;
    } bad[] = {{"size 1 1\n", dir / "Bad.kdk"}, {kSmallLevel, dir / "missing" / "Fixture.kdk"}};
    for (const auto& c : bad) {
        // Cleared for each case, so that a message from the case before cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(LevelWriter::WriteLevelFile(c.text, c.path.string(), &error)) << c.path;
        EXPECT_FALSE(error.empty()) << c.path;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(dir);
}
