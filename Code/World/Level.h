// Level: the one loaded level (map). It holds the header values for the
// menus, the terrain, the level string table, the placement lists of the
// level file during the level start, the four pathing categories with their
// region maps, and a few values that nothing reads.
//
// Level files (".kdk") are read in every version from 0.49 on. Every count,
// size and index is checked against the bytes that remain before anything is
// allocated; a file that is cut short or does not fit its own counts is
// refused with a message that names the file (GetLastError), and then the
// level holds no lists and no terrain.
//
// The lists live only during the level start: each consumer takes its list
// and frees it; the terrain and the pathing categories stay until Clear.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "World/LevelFormat.h"
#include "World/LevelRecords.h"
#include "World/PathingRegionMap.h"
#include "World/RegionMatrix.h"
#include "World/Terrain.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_StringArray.h"

class Z_File;

enum PathingCategoryIndex : int32_t {
    PATHING_CATEGORY_AI = 0,
    PATHING_CATEGORY_BUILDING_PLACEMENT = 1,
    PATHING_CATEGORY_FLOATER = 2,
    PATHING_CATEGORY_WALKER = 3,
    PATHING_CATEGORY_COUNT = 4,
};

// The category names as level files spell them (index 0..3), and the two
// names that files may carry but that belong to no category.
extern const char* const PATHING_CATEGORY_NAMES[PATHING_CATEGORY_COUNT];
extern const char* const PATHING_CATEGORY_CLIMBER_NAME;
extern const char* const PATHING_CATEGORY_HORSE_NAME;

struct PathingCategory
{
    float m_FirstValue = 0;   // not read by the game
    float m_SecondValue = 0;  // not read by the game
    Z_String m_Name;
    int32_t m_Index = -1;
    std::unique_ptr<Z_BitArray> m_BitArray;  // not read by the game
    std::unique_ptr<PathingRegionMap> m_RegionMap;
    std::unique_ptr<RegionMatrix> m_RegionMatrix;
    int32_t m_HasRegionMap = 0;  // 1 when the level file supplied the region map
};

// Largest level file read (a 256 x 256-cell level is about 1.7 MB).
constexpr uint32_t LEVEL_MAX_FILE_BYTES = 64u * 1024u * 1024u;

class Level
{
public:
    Level();
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Reads the level file: the name itself when it is an absolute path,
    // otherwise "<start-up>\Levels\<name>" (a bare file name only). 1 when the
    // file was read, 0 when it is missing, of no accepted version or damaged
    // (GetLastError says why).
    int Load(const Z_String& name);
    // As Load, from a file image in memory; name is used for the short name
    // and the messages.
    int LoadMemory(const void* data, uint32_t size, const Z_String& name);
    // Reads only the header (name, description, header values, flags,
    // thumbnail) of a file of 0.65 or later; 0 for older files, damaged
    // headers and hidden levels.
    int ReadHeader(const Z_String& name);
    const Z_String& GetLastError() const { return m_LastError; }
    // The static objects the level start places from this level (its five
    // lists of them), which is the size of the static-object pool.
    uint32_t GetStaticObjectCount() const;

    // String number n of the level string table, or null.
    const Z_String* GetListItem(int32_t n) const;
    PathingRegionMap* GetPathingCategoryGrid(int32_t i) const;
    RegionMatrix* GetPathingCategoryObject(int32_t i) const;
    const PathingCategory* GetPathingCategory(int32_t i) const;
    int32_t FindPathingCategory(const Z_String& name) const;
    float GetRegionValue(uint32_t n) const;
    float CountRegionMarks(uint32_t n) const;

    Terrain* GetTerrain() const { return m_pTerrain.get(); }

    // Frees every list (S1-S12, S14, S15, S17-S19) and the string table; the
    // terrain, the categories, the value pairs and the region values stay.
    void FreeLists();
    // The level end: everything goes, header values and flags to defaults.
    void Clear();

    void FreePlayerSlots() { FreeList(m_PlayerSlots); }
    void FreeUnitPlacements() { FreeList(m_UnitPlacements); }
    void FreeBuildingPlacements() { FreeList(m_BuildingPlacements); }
    void FreeObjectPlacements() { FreeList(m_ObjectPlacements); }
    void FreeStaticPlacements() { FreeList(m_StaticPlacements); }
    void FreeEffectPlacements() { FreeList(m_EffectPlacements); }
    void FreeSoundEmitters() { FreeList(m_SoundEmitters); }
    void FreeWideStaticPlacements() { FreeList(m_WideStaticPlacements); }
    void FreeObjectPairs() { FreeList(m_ObjectPairs); }
    void FreeMapWaypoints() { FreeList(m_MapWaypoints); }
    void FreeAIMarkers() { FreeList(m_AIMarkers); }
    void FreeHorseMarkers() { FreeList(m_HorseMarkers); }
    void FreeStartPositions() { FreeList(m_StartPositions); }
    void FreeWaterPoints() { FreeList(m_WaterPoints); }
    void FreeLights() { FreeList(m_Lights); }
    void FreeForestAlerts() { FreeList(m_ForestAlerts); }
    void FreeCameraWaypoints() { FreeList(m_CameraWaypoints); }

    // Names the four categories and gives them fresh empty sub-objects.
    void InitPathingCategories();

    // --- Contents (in the order of the level file) ----------------------------
    Z_String m_Name;
    Z_String m_Description;
    int32_t m_HeaderValues[6] = {0, 0, 0, 0, 0, 1};
    uint16_t m_Flags = 15;
    std::vector<uint16_t> m_Thumbnail;  // 128 x 128 RGB565
    std::unique_ptr<Terrain> m_pTerrain;
    Z_String m_ShortName;
    Z_Color m_ColorA;
    Z_Color m_ColorB;
    uint32_t m_ThreeValues[3] = {0, 4, 32};
    Z_StringArray m_StringTable;
    Z_Color m_FogColor;
    std::vector<PathingCategory> m_Categories;  // empty until the first load
    std::vector<LevelValuePair> m_ValuePairs;
    std::vector<float> m_RegionValues;
    bool m_HasRegionValues = false;

    std::vector<LevelPlayerSlot> m_PlayerSlots;               // S1
    std::vector<UnitPlacement> m_UnitPlacements;              // S2
    std::vector<BuildingPlacement> m_BuildingPlacements;      // S3
    std::vector<ObjectPlacement> m_ObjectPlacements;          // S4
    std::vector<StaticPlacement> m_StaticPlacements;          // S5
    std::vector<EffectPlacement> m_EffectPlacements;          // S6
    std::vector<SoundEmitterPlacement> m_SoundEmitters;       // S7
    std::vector<WideStaticPlacement> m_WideStaticPlacements;  // S8
    std::vector<ObjectPairPlacement> m_ObjectPairs;           // S9
    std::vector<MapWaypointRecord> m_MapWaypoints;            // S10
    std::vector<AIMarkerRecord> m_AIMarkers;                  // S11
    std::vector<HorseMarkerRecord> m_HorseMarkers;            // S12
    std::vector<StartPosition> m_StartPositions;              // S14
    std::vector<WaterPointRecord> m_WaterPoints;              // S15
    std::vector<LevelLightRecord> m_Lights;                   // S17
    std::vector<ForestAlertPlacement> m_ForestAlerts;         // S18
    std::vector<CameraWaypointRecord> m_CameraWaypoints;      // S19

private:
    Z_String m_LastError;
    Z_String m_FileName;  // for messages

    template <class R>
    static void FreeList(std::vector<R>& list)
    {
        std::vector<R>().swap(list);
    }

    int LoadFrom(Z_File& file, const Z_String& path);
    bool ReadBody(Z_File& file, float version);
    bool Fail(const char* what);
    bool ReadHeaderFields(Z_File& file, float version);
    bool ReadTerrain(Z_File& file, float version);
    bool ReadMiddle(Z_File& file, bool withFog);
    bool ReadSections1To12(Z_File& file, float version);
    bool ReadPathing(Z_File& file, float version);
    bool ReadOldPathing(Z_File& file, uint32_t entries, std::vector<float>& pairs);
    bool ReadOldBitArrays(Z_File& file, uint32_t entries, std::vector<Z_BitArray>& arrays);
    void ConvertOldPathing(uint32_t entries, const std::vector<float>& pairs, const std::vector<Z_BitArray>& arrays);
    void MakeDefaultLights(float intensity, uint32_t ambient);
    template <class R>
    bool ReadSection(Z_File& file, std::vector<R>& list, uint32_t fileRecordBytes, const char* what);
    bool ReadHorseMarkers(Z_File& file, uint32_t fileRecordBytes);
    void AfterLoad();
};

// The one level of the game.
extern Level gLevel;
// Version of the level file being read (or last read).
extern float gLevelVersion;
