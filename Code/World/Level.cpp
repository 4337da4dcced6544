/*
 * Turns a level file, from disk or from memory, into the contents of gLevel and answers lookups on
 * them. Load and LoadMemory both end in LoadFrom, which reads the version, lets ReadBody run the
 * section readers in file order and finishes with AfterLoad. The readers share one file position,
 * so each must consume exactly the bytes of its section, even for data that is then dropped. A
 * reader that fails returns false through Fail, which stores the message, and LoadFrom then
 * empties what was read. The pathing categories must be set up before the body is read, because
 * pathing entries are matched to them by name.
 */
#include "Game/FileNameSanitizer.h"
#include "World/Level.h"
#include "World/LevelPlayerWorld.h"

#include <bit>
#include <cstring>
#include <new>

#include "z_standard/Z_File.h"

// Section records are copied as they lie in the file.
static_assert(std::endian::native == std::endian::little, "level records are read in little-endian order");

Level gLevel;

namespace {

// The players' records reach the level, the map and the fog through their
// door from the start.
LevelPlayerWorld sPlayerWorldDoor;
// The constant exists only so that its initializer runs during static initialization. The door is
// defined above it in the same file, so it is already constructed when its address is handed over.
const bool sPlayerWorldDoorInstalled = [] {
    InstallPlayerWorld(&sPlayerWorldDoor);
    return true;
}();

}  // namespace
// Set as soon as a version has been read, before it is checked, so after a refused file it holds
// the version of that file.
float gLevelVersion = 0;

// The order must match PathingCategoryIndex, because InitPathingCategories names category i with
// entry i.
const char* const PATHING_CATEGORY_NAMES[PATHING_CATEGORY_COUNT] = {
    "PATHING_CATEGORY_AI", "PATHING_CATEGORY_BUILDING_PLACEMENT", "PATHING_CATEGORY_FLOATER",
    "PATHING_CATEGORY_WALKER"};
const char* const PATHING_CATEGORY_CLIMBER_NAME = "PATHING_CATEGORY_CLIMBER";
const char* const PATHING_CATEGORY_HORSE_NAME = "PATHING_CATEGORY_HORSE";

namespace {

const Z_Color kDefaultFog(0.25f, 0.5f, 0.5f, 0.3f);
constexpr uint32_t kDefaultColorB = 0xFF26805Fu;

// A name given to Load that is not an absolute path must be a bare file name.
constexpr uint32_t kLevelNameChars = 255;

// A single leading slash is enough, which also covers network paths. A drive letter counts only
// with a slash after the colon: "C:\a.kdk" is absolute, while "C:a.kdk" is not and must then pass
// the bare-name check. The length tests come first so that no character past the end is read.
bool IsAbsoluteLevelPath(const Z_String& name)
{
    if (name.GetLength() >= 1 && (name[0] == u'\\' || name[0] == u'/'))
        return true;
    return name.GetLength() >= 3 && name[1] == u':' && (name[2] == u'\\' || name[2] == u'/');
}

// Versions and the readers that take them.
enum Reader { kNone, kV049, kV057, kV058, kV059, kV062, kV065, kV067 };

// The literals are floats, like the version in the file, so the equality tests compare the same
// rounded value; against a double 0.57 they would not match. A value between two ranges, such as
// 0.565, belongs to no reader and gives kNone. There is no upper limit: everything from 0.67 on
// goes to the newest reader.
Reader ReaderFor(float v)
{
    if (v >= 0.49f && v <= 0.56f)
        return kV049;
    if (v == 0.57f)
        return kV057;
    if (v == 0.58f)
        return kV058;
    if (v >= 0.59f && v <= 0.61f)
        return kV059;
    if (v >= 0.62f && v <= 0.64f)
        return kV062;
    if (v == 0.65f || v == 0.66f)
        return kV065;
    if (v >= 0.67f)
        return kV067;
    return kNone;
}

// A placement record's default: identity orientation, zero elsewhere.
template <class R>
void SetDefault(R& r)
{
    std::memset(&r, 0, sizeof r);
    // The requires test drops this assignment at compile time for record types without
    // m_Orientation, so one template serves every section.
    if constexpr (requires { r.m_Orientation; })
        r.m_Orientation[0] = 1.0f;
}

}  // namespace

Level::Level()
    : m_Thumbnail(LEVEL_THUMBNAIL_PIXELS, 0), m_ColorA(0xFFFFFFFFu), m_ColorB(kDefaultColorB), m_FogColor(kDefaultFog)
{}

Level::~Level() = default;

// Always returns false, so a reader can store the message and give up in one statement. The
// message names m_FileName, which therefore has to be set before any reader runs.
bool Level::Fail(const char* what)
{
    m_LastError.Format("Level \"%s\" is damaged: %s.", m_FileName, what);
    return false;
}

void Level::InitPathingCategories()
{
    // The vector is sized only when empty; a later call reuses the four entries but replaces their
    // sub-objects, so pointers obtained earlier from the category getters are no longer valid.
    if (m_Categories.empty())
        m_Categories.resize(PATHING_CATEGORY_COUNT);
    for (int32_t i = 0; i < PATHING_CATEGORY_COUNT; ++i) {
        PathingCategory& c = m_Categories[i];
        c.m_Name = PATHING_CATEGORY_NAMES[i];
        c.m_Index = i;
        c.m_FirstValue = c.m_SecondValue = 0;
        c.m_HasRegionMap = 0;
        // Only floater and walker start with a bit array, and all but building placement start
        // with a region map; each of the four gets a matrix. ReadPathing creates a missing object
        // when the file supplies one.
        c.m_BitArray.reset(i >= PATHING_CATEGORY_FLOATER ? new Z_BitArray() : nullptr);
        c.m_RegionMap.reset(i != PATHING_CATEGORY_BUILDING_PLACEMENT ? new PathingRegionMap() : nullptr);
        c.m_RegionMatrix.reset(new RegionMatrix());
    }
}

int32_t Level::FindPathingCategory(const Z_String& name) const
{
    if (m_Categories.empty())
        return -1;
    // Entries with these two names belong to no category, so -1 makes ReadPathing read their data
    // into scratch objects and drop it.
    if (name.IsEqual(Z_String(PATHING_CATEGORY_CLIMBER_NAME)) || name.IsEqual(Z_String(PATHING_CATEGORY_HORSE_NAME)))
        return -1;
    for (int32_t i = 0; i < static_cast<int32_t>(m_Categories.size()); ++i)
        if (m_Categories[i].m_Name.IsEqual(name))
            return i;
    return -1;
}

const PathingCategory* Level::GetPathingCategory(int32_t i) const
{
    if (i < 0 || i >= static_cast<int32_t>(m_Categories.size()))
        return nullptr;
    return &m_Categories[i];
}

// Null for a bad index and also for a category without a map, such as building placement when the
// file gave it none. The level keeps ownership, and the next load replaces the map.
PathingRegionMap* Level::GetPathingCategoryGrid(int32_t i) const
{
    const PathingCategory* c = GetPathingCategory(i);
    return c ? c->m_RegionMap.get() : nullptr;
}

RegionMatrix* Level::GetPathingCategoryObject(int32_t i) const
{
    const PathingCategory* c = GetPathingCategory(i);
    return c ? c->m_RegionMatrix.get() : nullptr;
}

const Z_String* Level::GetListItem(int32_t n) const
{
    // Tested before the cast, since -1 would otherwise become 4294967295. Records use -1 for "no
    // name", as MakeDefaultLights does.
    if (n < 0)
        return nullptr;
    return m_StringTable.Get(static_cast<uint32_t>(n));
}

float Level::GetRegionValue(uint32_t n) const
{
    const PathingRegionMap* map = GetPathingCategoryGrid(PATHING_CATEGORY_AI);
    // The number of values comes from the file and is not compared with the region count while
    // loading, so n is checked against both here. A missing value reads as 0.
    if (!m_HasRegionValues || !map || n >= map->GetRegionCount() || n >= m_RegionValues.size())
        return 0;
    return m_RegionValues[n];
}

// Words 1 and 2 of a region give its first and end column, words 3 and 4 its first and end row,
// with the ends excluded. With words 1 to 4 being 2, 5, 0, 2, the loop visits columns 2 to 4 of
// rows 0 and 1, six vertices in all.
float Level::CountRegionMarks(uint32_t n) const
{
    const PathingRegionMap* map = GetPathingCategoryGrid(PATHING_CATEGORY_AI);
    const Terrain* t = m_pTerrain.get();
    if (!t || !map || n >= map->GetRegionCount())
        return 0;
    const PathingRegion* r = map->GetRegion(n);
    const uint32_t across = t->GetVerticesAcross(), down = t->GetVerticesDown();
    // The ends are cut to the terrain so that no index leaves the vertex grid. On a terrain 4
    // vertices across, an end column of 5 becomes 4. A start at or past the end simply counts
    // nothing.
    const uint32_t c1 = r->m_Words[2] < across ? r->m_Words[2] : across;
    const uint32_t r1 = r->m_Words[4] < down ? r->m_Words[4] : down;
    uint32_t count = 0;
    for (uint32_t row = r->m_Words[3]; row < r1; ++row)
        for (uint32_t c = r->m_Words[1]; c < c1; ++c)
            if (t->IsVertexMarked(row * across + c))
                ++count;
    return static_cast<float>(count);
}

void Level::FreeLists()
{
    FreePlayerSlots();
    FreeUnitPlacements();
    FreeBuildingPlacements();
    FreeObjectPlacements();
    FreeStaticPlacements();
    FreeEffectPlacements();
    FreeSoundEmitters();
    FreeWideStaticPlacements();
    FreeObjectPairs();
    FreeMapWaypoints();
    FreeAIMarkers();
    FreeHorseMarkers();
    FreeStartPositions();
    FreeWaterPoints();
    FreeLights();
    FreeForestAlerts();
    FreeCameraWaypoints();
    m_StringTable.Free();
}

void Level::Clear()
{
    m_pTerrain.reset();
    FreeLists();
    // With no categories left, the category getters return null and FindPathingCategory returns -1
    // until the next load sets them up again.
    m_Categories.clear();
    FreeList(m_ValuePairs);
    FreeList(m_RegionValues);
    m_HasRegionValues = false;
    m_Name.Empty();
    m_Description.Empty();
    m_HeaderValues[0] = m_HeaderValues[1] = 0;
    m_HeaderValues[5] = 1;
    m_Flags = 15;
}

// Counts what the lists hold now, so it has to be asked before any of the five is freed; after
// FreeLists it is 0.
uint32_t Level::GetStaticObjectCount() const
{
    return static_cast<uint32_t>(m_StaticPlacements.size() + m_WideStaticPlacements.size() + m_WaterPoints.size() +
                                 m_HorseMarkers.size() + m_AIMarkers.size());
}

// --- Loading ------------------------------------------------------------------

int Level::Load(const Z_String& name)
{
    m_LastError.Empty();
    FreeLists();
    Z_String path;
    if (IsAbsoluteLevelPath(name)) {
        path = name;
    } else {
        if (!IsBareName(name, kLevelNameChars)) {
            m_LastError.Format("Level name \"%s\" is not a plain file name.", name);
            return 0;
        }
        path = Z_GetStartupDirectory();
        path += u"\\Levels\\";
        path += name;
    }
    uint64_t size = 0;
    // An oversized file is refused before it is opened. When the size cannot be obtained, the open
    // below decides and reports the failure. m_FileName is set first because Fail prints it.
    if (Z_GetFileSize64(path, size) && size > LEVEL_MAX_FILE_BYTES) {
        m_FileName = path;
        Fail("the file is larger than any level");
        return 0;
    }
    Z_File file;
    if (!file.OpenMemory(path)) {
        // Even without a file the four categories exist afterwards, named and with empty
        // sub-objects.
        InitPathingCategories();
        Z_String fileName;
        path.GetFileName(fileName, false);
        m_ShortName = fileName;
        m_LastError.Format("Level \"%s\" cannot be opened.", path);
        return 0;
    }
    return LoadFrom(file, path);
}

int Level::LoadMemory(const void* data, uint32_t size, const Z_String& name)
{
    m_LastError.Empty();
    FreeLists();
    Z_File file;
    if (!file.OpenBlock(data, size)) {
        m_FileName = name;
        Fail("the file is empty");
        return 0;
    }
    return LoadFrom(file, name);
}

int Level::LoadFrom(Z_File& file, const Z_String& path)
{
    m_FileName = path;
    // Has to come before ReadBody: ReadPathing and ConvertOldPathing look categories up by name
    // and fill the fresh objects made here.
    InitPathingCategories();
    Z_String fileName;
    path.GetFileName(fileName, false);
    // The file name serves as short name only for versions without a header; ReadHeaderFields
    // replaces it with the level's own name.
    m_ShortName = fileName;

    // The pathing values of one level never carry over to the next.
    FreeList(m_ValuePairs);
    FreeList(m_RegionValues);
    m_HasRegionValues = false;

    float version = 0;
    bool ok = false;
    // The comma expression stores the version before testing it, so gLevelVersion is set whether
    // or not a reader accepts it.
    if (!file.Read(&version, 4, 1)) {
        Fail("it has no version");
    } else if (gLevelVersion = version, ReaderFor(version) == kNone) {
        m_LastError.Format("Level \"%s\" has version %f, which is not a level version this game reads.", m_FileName,
                           static_cast<double>(version));
    } else {
        try {
            // The section vectors and sub-objects allocate while reading. Catching the exception
            // here turns a shortage of memory into an ordinary failed load, so the cleanup below
            // still runs.
            ok = ReadBody(file, version);
        } catch (const std::bad_alloc&) {
            ok = Fail("there is not enough memory to hold it");
        }
    }
    if (!ok) {
        // A level that could not be read leaves nothing behind.
        FreeLists();
        m_pTerrain.reset();
        // Cleared first so that the categories are rebuilt from new entries, without values or
        // maps from the half-read file.
        m_Categories.clear();
        InitPathingCategories();
        FreeList(m_ValuePairs);
        FreeList(m_RegionValues);
        m_HasRegionValues = false;
        return 0;
    }
    AfterLoad();
    return 1;
}

// Runs only after a successful read, when both the terrain and the region maps are in place, since
// the maps take their world size from the terrain. Without a terrain they get 0 by 0.
void Level::AfterLoad()
{
    const float w = m_pTerrain ? static_cast<float>(m_pTerrain->GetWorldWidth()) : 0.0f;
    const float h = m_pTerrain ? static_cast<float>(m_pTerrain->GetWorldHeight()) : 0.0f;
    for (PathingCategory& c : m_Categories)
        if (c.m_RegionMap)
            c.m_RegionMap->SetWorldSize(w, h);
}

bool Level::ReadHeaderFields(Z_File& file, float version)
{
    if (!m_Name.Load(file) || !m_Description.Load(file))
        return Fail("its name or description is cut short");
    m_ShortName = m_Name;
    if (!file.Read(m_HeaderValues, 4, 6) || !file.Read(&m_Flags, 2, 1))
        return Fail("its header is cut short");
    m_Thumbnail.assign(LEVEL_THUMBNAIL_PIXELS, 0);
    if (LevelHasSmallThumbnail(version)) {
        if (!file.Read(m_Thumbnail.data(), 2, LEVEL_THUMBNAIL_PIXELS))
            return Fail("its thumbnail is cut short");
    } else {
        // These versions store 32 bits per pixel, which are packed down to the 16-bit form kept in
        // memory.
        std::vector<uint32_t> pixels(LEVEL_THUMBNAIL_PIXELS);
        if (!file.Read(pixels.data(), 4, LEVEL_THUMBNAIL_PIXELS))
            return Fail("its thumbnail is cut short");
        for (uint32_t i = 0; i < LEVEL_THUMBNAIL_PIXELS; ++i) {
            const uint32_t p = pixels[i];
            // The top 5, 6 and 5 bits of the three upper bytes are kept and the lowest byte is
            // dropped. For 0xFF804000 they are 31, 32 and 8, which pack to 0xFC08.
            m_Thumbnail[i] =
                static_cast<uint16_t>(((p >> 27) & 0x1F) << 11 | ((p >> 18) & 0x3F) << 5 | ((p >> 11) & 0x1F));
        }
    }
    return true;
}

bool Level::ReadTerrain(Z_File& file, float version)
{
    uint32_t hasTerrain = 0;
    if (!Z_FileReadLE32(file, hasTerrain))
        return Fail("it ends before the terrain");
    if (!hasTerrain)
        return true;
    // The old terrain is released before the new one is built, so the two are never held at the
    // same time.
    m_pTerrain.reset();
    m_pTerrain.reset(new Terrain());
    Z_String why;
    if (!m_pTerrain->LoadFromLevel(file, version, &why)) {
        m_pTerrain.reset();
        // Kept in a local so that the characters passed to Fail stay valid during the call.
        const std::string text = why.GetUtf8();
        return Fail(text.c_str());
    }
    return true;
}

bool Level::ReadMiddle(Z_File& file, bool withFog)
{
    uint32_t colors[2];
    if (!file.Read(colors, 4, 2) || !file.Read(m_ThreeValues, 4, 3))
        return Fail("it ends after the terrain");
    m_ColorA = Z_Color(colors[0]);
    m_ColorB = Z_Color(colors[1]);
    // Set on every load, so that a version without a fog colour does not inherit the one of the
    // previous level.
    m_FogColor = kDefaultFog;
    if (withFog) {
        uint32_t fog = 0;
        if (!Z_FileReadLE32(file, fog))
            return Fail("its fog colour is cut short");
        m_FogColor = Z_Color(fog);
    }
    uint32_t size = 0;
    // The size is checked against the remaining bytes before the buffer is allocated, so a damaged
    // size cannot ask for more memory than the file could fill.
    if (!Z_FileReadLE32(file, size) || size > Z_FileBytesLeft(file))
        return Fail("its string table is cut short");
    std::vector<uint8_t> block(size);
    if (!file.Read(block.data(), 1, size))
        return Fail("its string table is cut short");
    m_StringTable.LoadFromBlock(block.data(), size);  // the names parsed are kept
    return true;
}

template <class R>
bool Level::ReadSection(Z_File& file, std::vector<R>& list, uint32_t fileRecordBytes, const char* what)
{
    // Every section starts with a present word; the count and the records follow only when it is
    // not zero. An absent section is valid and leaves the list empty.
    uint32_t present = 0, count = 0;
    if (!Z_FileReadLE32(file, present)) {
        Z_String text("its %s section is missing", what);
        return Fail(text.GetNarrow());
    }
    list.clear();
    if (!present)
        return true;
    // The product is taken in 64 bits because it could wrap in 32: 0x10000000 records of 16 bytes
    // make 2^32, which would become 0 and pass the check.
    if (!Z_FileReadLE32(file, count) || static_cast<uint64_t>(count) * fileRecordBytes > Z_FileBytesLeft(file)) {
        Z_String text("its %s section is cut short", what);
        return Fail(text.GetNarrow());
    }
    list.resize(count);
    if (fileRecordBytes == sizeof(R)) {
        if (!file.Read(list.data(), sizeof(R), count))
            return Fail("a section is cut short");
        return true;
    }
    // Longer records of older files: the leading bytes are kept.
    std::vector<uint8_t> raw(static_cast<size_t>(count) * fileRecordBytes);
    if (!file.Read(raw.data(), fileRecordBytes, count))
        return Fail("a section is cut short");
    // Shorter records also come this way. Each one is filled with defaults first and then
    // overwritten by the bytes the file has, so fields beyond the end of a short record keep their
    // defaults.
    for (uint32_t n = 0; n < count; ++n) {
        SetDefault(list[n]);
        std::memcpy(&list[n], raw.data() + static_cast<size_t>(n) * fileRecordBytes,
                    fileRecordBytes < sizeof(R) ? fileRecordBytes : sizeof(R));
    }
    return true;
}

bool Level::ReadHorseMarkers(Z_File& file, uint32_t fileRecordBytes)
{
    if (!ReadSection(file, m_HorseMarkers, fileRecordBytes, "horse marker"))
        return false;
    // Short records lack the trailing fields, and ReadSection has left them at 0. These fields
    // need other defaults, so they are set after the section is read.
    if (fileRecordBytes < sizeof(HorseMarkerRecord)) {
        for (HorseMarkerRecord& r : m_HorseMarkers) {
            if (fileRecordBytes <= 28)
                r.m_HorseCount = 5;
            r.m_Unread32[0] = r.m_Unread32[1] = -1;
        }
    }
    return true;
}

bool Level::ReadSections1To12(Z_File& file, float version)
{
    // The calls stand in file order and && stops at the first failure, so no section is read from
    // a wrong position. Sizes taken from the version belong to records whose length differs
    // between versions.
    return ReadSection(file, m_PlayerSlots, sizeof(LevelPlayerSlot), "player slot") &&
           ReadSection(file, m_UnitPlacements, sizeof(UnitPlacement), "unit placement") &&
           ReadSection(file, m_BuildingPlacements, sizeof(BuildingPlacement), "building placement") &&
           ReadSection(file, m_ObjectPlacements, LevelObjectPlacementSize(version), "object placement") &&
           ReadSection(file, m_StaticPlacements, LevelStaticPlacementSize(version), "static placement") &&
           ReadSection(file, m_EffectPlacements, sizeof(EffectPlacement), "effect placement") &&
           ReadSection(file, m_SoundEmitters, sizeof(SoundEmitterPlacement), "sound emitter") &&
           ReadSection(file, m_WideStaticPlacements, LevelWideStaticPlacementSize(version), "wide static placement") &&
           ReadSection(file, m_ObjectPairs, LevelObjectPairSize(version), "object pair") &&
           ReadSection(file, m_MapWaypoints, sizeof(MapWaypointRecord), "map waypoint") &&
           ReadSection(file, m_AIMarkers, sizeof(AIMarkerRecord), "AI marker") &&
           ReadHorseMarkers(file, LevelHorseMarkerSize(version));
}

bool Level::ReadPathing(Z_File& file, float version)
{
    uint32_t present = 0;
    if (!Z_FileReadLE32(file, present))
        return Fail("its pathing section is missing");
    if (!present)
        return true;
    // Bounds the number of entries by the bytes left. The skipped word, two values and three flags
    // take 24 of the 29 bytes, which leaves 5 for an empty name.
    uint32_t entries = 0;
    // Smallest entry: skipped word, empty name, two values and three flags.
    if (!Z_FileReadLE32(file, entries) || static_cast<uint64_t>(entries) * 29 > Z_FileBytesLeft(file))
        return Fail("its pathing section is cut short");
    for (uint32_t e = 0; e < entries; ++e) {
        uint32_t skipped = 0;
        Z_String name;
        float values[2];
        if (!Z_FileReadLE32(file, skipped) || !name.Load(file) || !file.Read(values, 4, 2))
            return Fail("a pathing entry is cut short");
        const int32_t index = FindPathingCategory(name);
        // An entry of an unknown category has no target, but its data must still be read to reach
        // the next entry. The three blocks below therefore load into a scratch object when c is
        // null.
        PathingCategory* c = index >= 0 ? &m_Categories[index] : nullptr;
        if (c) {
            // The file stores the second value first here; the older layout handled by
            // ConvertOldPathing has them the other way round.
            c->m_SecondValue = values[0];
            c->m_FirstValue = values[1];
        }
        uint32_t flag = 0;
        // The bit array.
        if (!Z_FileReadLE32(file, flag))
            return Fail("a pathing entry is cut short");
        if (flag) {
            Z_BitArray scratch;
            Z_BitArray* bits = &scratch;
            if (c) {
                if (!c->m_BitArray)
                    c->m_BitArray.reset(new Z_BitArray());
                bits = c->m_BitArray.get();
            }
            if (!bits->Load(file))
                return Fail("a pathing bit array is cut short or too large");
        } else if (c) {
            // A cleared flag removes the array that InitPathingCategories may have made. The
            // matrix below is treated alike, while an unsupplied region map stays as the empty one
            // and only m_HasRegionMap tells the difference.
            c->m_BitArray.reset();
        }
        // The region map.
        if (!Z_FileReadLE32(file, flag))
            return Fail("a pathing entry is cut short");
        if (flag) {
            PathingRegionMap scratch;
            PathingRegionMap* map = &scratch;
            if (c) {
                if (!c->m_RegionMap)
                    c->m_RegionMap.reset(new PathingRegionMap());
                map = c->m_RegionMap.get();
                c->m_HasRegionMap = 1;
            }
            if (!map->Load(file))
                return Fail("a pathing region map is cut short or does not fit its map");
        } else if (c) {
            c->m_HasRegionMap = 0;
        }
        // The region matrix.
        if (!Z_FileReadLE32(file, flag))
            return Fail("a pathing entry is cut short");
        if (flag) {
            RegionMatrix scratch;
            RegionMatrix* matrix = &scratch;
            if (c) {
                if (!c->m_RegionMatrix)
                    c->m_RegionMatrix.reset(new RegionMatrix());
                matrix = c->m_RegionMatrix.get();
            }
            if (!matrix->Load(file))
                return Fail("a pathing region matrix is cut short or too large");
        } else if (c) {
            c->m_RegionMatrix.reset();
        }
    }
    if (LevelHasRegionValues(version)) {
        if (!Z_FileReadLE32(file, present))
            return Fail("its region values are missing");
        if (present) {
            uint32_t count = 0;
            if (!Z_FileReadLE32(file, count) || static_cast<uint64_t>(count) * 4 > Z_FileBytesLeft(file))
                return Fail("its region values are cut short");
            m_RegionValues.resize(count);
            if (!file.Read(m_RegionValues.data(), 4, count))
                return Fail("its region values are cut short");
            m_HasRegionValues = true;
        }
    }
    return true;
}

bool Level::ReadOldPathing(Z_File& file, uint32_t entries, std::vector<float>& pairs)
{
    uint32_t present = 0, count = 0;
    if (!Z_FileReadLE32(file, present))
        return Fail("its pathing values are missing");
    if (present) {
        if (!Z_FileReadLE32(file, count))
            return Fail("its pathing values are cut short");
        // Limited before the resize, so a damaged count cannot demand a large buffer. The matrix
        // and map counts below are limited in the same way.
        count = count < entries ? count : entries;
        pairs.resize(2 * count);
        if (!file.Read(pairs.data(), 4, 2 * count) || !Z_FileReadLE32(file, count))
            return Fail("its pathing values are cut short");
        count = count < entries ? count : entries;
        for (uint32_t n = 0; n < count; ++n) {
            // Nothing is kept from the old matrices and region maps. They are loaded only to move
            // the file position past them, and a damaged one still fails the level.
            RegionMatrix discarded;
            if (!discarded.Load(file))
                return Fail("an old region matrix is cut short");
        }
    }
    if (!Z_FileReadLE32(file, present))
        return Fail("its old region maps are missing");
    if (present) {
        if (!Z_FileReadLE32(file, count))
            return Fail("its old region maps are cut short");
        count = count < entries ? count : entries;
        for (uint32_t n = 0; n < count; ++n) {
            PathingRegionMap discarded;
            if (!discarded.Load(file))
                return Fail("an old region map is cut short or does not fit its map");
        }
    }
    return true;
}

bool Level::ReadOldBitArrays(Z_File& file, uint32_t entries, std::vector<Z_BitArray>& arrays)
{
    uint32_t present = 0, count = 0;
    if (!Z_FileReadLE32(file, present))
        return Fail("its old bit arrays are missing");
    if (!present)
        return true;
    if (!Z_FileReadLE32(file, count))
        return Fail("its old bit arrays are cut short");
    count = count < entries ? count : entries;
    arrays.resize(count);
    for (Z_BitArray& a : arrays)
        if (!a.Load(file))
            return Fail("an old bit array is cut short or too large");
    return true;
}

void Level::ConvertOldPathing(uint32_t entries, const std::vector<float>& pairs, const std::vector<Z_BitArray>& arrays)
{
    for (uint32_t i = 0; i < entries; ++i) {
        const int32_t index = FindPathingCategory(Z_String(LevelOldPathingName(entries, i)));
        if (index < 0)
            continue;
        PathingCategory& c = m_Categories[index];
        // Categories without a stored pair keep their zeros. With three pairs the vector holds 6
        // floats: i = 2 needs index 5 and is taken, i = 3 needs index 7 and is not.
        if (2 * i + 1 < pairs.size()) {
            c.m_FirstValue = pairs[2 * i];
            c.m_SecondValue = pairs[2 * i + 1];
        }
        // In the five-entry layout the bit array of entry 0 is left out, though its value pair is
        // still taken.
        if (i < arrays.size() && !(entries == 5 && i == 0)) {
            c.m_BitArray.reset(new Z_BitArray());
            *c.m_BitArray = arrays[i];
        }
    }
}

// Builds four light records for versions that have no light section, so it must run after
// ReadTerrain. Without a terrain the list stays empty.
void Level::MakeDefaultLights(float intensity, uint32_t ambient)
{
    m_Lights.clear();
    if (!m_pTerrain)
        return;
    m_Lights.resize(4);
    for (LevelLightRecord& l : m_Lights) {
        std::memset(&l, 0, sizeof l);
        l.m_NameIndex = -1;
    }
    m_Lights[0].m_Type = 4;
    m_Lights[0].m_LightSet = 1;
    m_Lights[0].m_Ambient = ambient;
    m_Lights[0].m_Range = intensity;
    // Light 1 copies terrain light 2 and goes to set 1; lights 2 and 3 copy terrain lights 0 and 1
    // and go to set 2.
    const int sources[3] = {2, 0, 1};
    for (int n = 1; n < 4; ++n) {
        const TerrainLight& t = m_pTerrain->GetLight(sources[n - 1]);
        LevelLightRecord& l = m_Lights[n];
        l.m_Type = 3;
        l.m_LightSet = n == 1 ? 1 : 2;
        l.m_Diffuse = t.m_Color.packed;
        l.m_Direction[0] = t.m_Direction.x;
        l.m_Direction[1] = t.m_Direction.y;
        l.m_Direction[2] = t.m_Direction.z;
    }
}

bool Level::ReadBody(Z_File& file, float v)
{
    const Reader reader = ReaderFor(v);
    // From 0.65 on the file starts with a header. Both readers share this path, and the remaining
    // differences are settled by the version helpers.
    if (reader == kV065 || reader == kV067) {
        if (!ReadHeaderFields(file, v) || !ReadTerrain(file, v) || !ReadMiddle(file, LevelHasFogColor(v)) ||
            !ReadSections1To12(file, v) || !ReadPathing(file, v))
            return false;
        return ReadSection(file, m_StartPositions, sizeof(StartPosition), "start position") &&
               ReadSection(file, m_WaterPoints, sizeof(WaterPointRecord), "water point") &&
               ReadSection(file, m_ValuePairs, sizeof(LevelValuePair), "value pair") &&
               ReadSection(file, m_Lights, sizeof(LevelLightRecord), "light") &&
               ReadSection(file, m_ForestAlerts, sizeof(ForestAlertPlacement), "forest alert") &&
               ReadSection(file, m_CameraWaypoints, sizeof(CameraWaypointRecord), "camera waypoint");
    }
    if (reader == kV062 || reader == kV059) {
        if (!ReadTerrain(file, v) || !ReadMiddle(file, false) || !ReadSections1To12(file, v) || !ReadPathing(file, v))
            return false;
        if (!ReadSection(file, m_StartPositions, sizeof(StartPosition), "start position") ||
            !ReadSection(file, m_WaterPoints, sizeof(WaterPointRecord), "water point") ||
            !ReadSection(file, m_ValuePairs, sizeof(LevelValuePair), "value pair") ||
            !ReadSection(file, m_Lights, sizeof(LevelLightRecord), "light"))
            return false;
        if (!LevelHasForestAlerts(v))
            return true;
        if (!ReadSection(file, m_ForestAlerts, sizeof(ForestAlertPlacement), "forest alert"))
            return false;
        if (!LevelHasCameraWaypoints(v))
            return true;
        return ReadSection(file, m_CameraWaypoints, sizeof(CameraWaypointRecord), "camera waypoint");
    }
    std::vector<float> pairs;
    std::vector<Z_BitArray> arrays;
    if (reader == kV057 || reader == kV058) {
        const uint32_t entries = LevelOldPathingEntries(v);
        if (!ReadTerrain(file, v) || !ReadMiddle(file, false) || !ReadSections1To12(file, v) ||
            !ReadOldPathing(file, entries, pairs) ||
            !ReadSection(file, m_StartPositions, sizeof(StartPosition), "start position") ||
            !ReadSection(file, m_WaterPoints, sizeof(WaterPointRecord), "water point") ||
            !ReadSection(file, m_ValuePairs, sizeof(LevelValuePair), "value pair") ||
            !ReadOldBitArrays(file, entries, arrays) || !ReadSection(file, m_Lights, sizeof(LevelLightRecord), "light"))
            return false;
        // Done after all reading, because the pairs and the bit arrays come from separate places
        // in the file and are joined here by entry number.
        ConvertOldPathing(entries, pairs, arrays);
        return true;
    }
    // 0.49 to 0.56.
    float intensity = 0;
    uint32_t ambient = 0;
    if (!file.Read(&intensity, 4, 1) || !Z_FileReadLE32(file, ambient))
        return Fail("its ambient light is cut short");
    if (!ReadTerrain(file, v))
        return false;
    // Placed between terrain and middle part because it needs the terrain lights; it reads nothing
    // from the file itself.
    MakeDefaultLights(intensity, ambient);
    if (!ReadMiddle(file, false) || !ReadSections1To12(file, v))
        return false;
    // Each test ends the read where files of that version end. A 0.52 file, for example, passes
    // the tests for 0.50, 0.51 and 0.52, reads its water points and stops at the test for 0.53.
    if (v < 0.50f)
        return true;
    if (!ReadOldPathing(file, 4, pairs))
        return false;
    if (v < 0.51f)
        return true;
    if (!ReadSection(file, m_StartPositions, sizeof(StartPosition), "start position"))
        return false;
    if (v < 0.52f)
        return true;
    if (!ReadSection(file, m_WaterPoints, sizeof(WaterPointRecord), "water point"))
        return false;
    if (v < 0.53f)
        return true;
    if (!ReadSection(file, m_ValuePairs, sizeof(LevelValuePair), "value pair"))
        return false;
    if (v < 0.54f)
        return true;
    if (!ReadOldBitArrays(file, 4, arrays))
        return false;
    ConvertOldPathing(4, pairs, arrays);
    return true;
}

// Works on this same level object: it frees the lists and overwrites the name, flags, header
// values and thumbnail, while the terrain and pathing categories stay untouched.
int Level::ReadHeader(const Z_String& name)
{
    m_LastError.Empty();
    FreeLists();
    Z_String path;
    if (IsAbsoluteLevelPath(name)) {
        path = name;
    } else {
        if (!IsBareName(name, kLevelNameChars))
            return 0;
        path = Z_GetStartupDirectory();
        path += u"\\Levels\\";
        path += name;
    }
    m_FileName = path;
    Z_File file;
    if (!file.OpenRead(path)) {
        m_LastError.Format("Level \"%s\" cannot be opened.", path);
        return 0;
    }
    float version = 0;
    if (!file.Read(&version, 4, 1))
        return 0;
    gLevelVersion = version;
    if (!LevelHasHeader(version))
        return 0;
    if (!ReadHeaderFields(file, version))
        return 0;
    // A hidden level also gives 0, although its header fields have been filled in by then.
    return (m_Flags & LEVEL_FLAG_HIDDEN) ? 0 : 1;
}
