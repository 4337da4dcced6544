// The level file layout, shared by the level reader and the level writer.
//
// Little-endian throughout (records are read as they lie on x86-64). A file
// starts with its version (a float); versions 0.49 to 0.68 are read, each
// range by its own reader. The record sizes of the sections in the newest
// layout are those of LevelRecords.h; older files store some records longer
// or shorter, and a few sections and blocks only from some version on. The
// functions below say which, for reader and writer alike.
#pragma once

#include <cstdint>

constexpr float LEVEL_VERSION_OLDEST = 0.49f;
constexpr float LEVEL_VERSION_CURRENT = 0.68f;

// Header flags: bit 15 keeps the level out of level lists.
constexpr uint16_t LEVEL_FLAG_HIDDEN = 0x8000;
constexpr uint32_t LEVEL_THUMBNAIL_SIDE = 128;
constexpr uint32_t LEVEL_THUMBNAIL_PIXELS = LEVEL_THUMBNAIL_SIDE * LEVEL_THUMBNAIL_SIDE;

// Terrain grid entries: 21 bytes above version 0.66, 25 bytes up to it.
constexpr uint32_t TERRAIN_GRID_ENTRY_SIZE = 21;
constexpr uint32_t TERRAIN_GRID_ENTRY_SIZE_OLD = 25;

// Region maps: the marker in front of a region that carries portals, and
// the region index of a cell that belongs to no region.
constexpr uint32_t REGION_PORTAL_MARKER = 0xFFFFFFFEu;
constexpr uint16_t REGION_NONE = 0xFFFF;

// The header (name, description, values, flags, thumbnail): 0.65 on.
inline bool LevelHasHeader(float v)
{
    return v >= 0.65f;
}
// 16-bit thumbnail pixels from 0.67; 32-bit ones before.
inline bool LevelHasSmallThumbnail(float v)
{
    return v >= 0.67f;
}
inline bool LevelHasFogColor(float v)
{
    return v >= 0.68f;
}
// Three directions and three colours of the terrain's lights from 0.56; one
// direction before.
inline bool TerrainHasLightColors(float v)
{
    return v >= 0.56f;
}
// The cloud and humidity values (compared in double precision, so 0.66 has
// them).
inline bool TerrainHasHumidity(float v)
{
    return static_cast<double>(v) >= 0.66;
}
inline uint32_t TerrainGridEntrySize(float v)
{
    return v > 0.66f ? TERRAIN_GRID_ENTRY_SIZE : TERRAIN_GRID_ENTRY_SIZE_OLD;
}

// File sizes of the records that older files store longer (S4, S5, S8, S9)
// or shorter (S12).
inline uint32_t LevelObjectPlacementSize(float v)
{
    return v < 0.67f ? 64 : 56;
}
inline uint32_t LevelStaticPlacementSize(float v)
{
    return v < 0.67f ? 64 : 56;
}
inline uint32_t LevelWideStaticPlacementSize(float v)
{
    return v < 0.67f ? 72 : 64;
}
inline uint32_t LevelObjectPairSize(float v)
{
    return v < 0.67f ? 68 : 60;
}
inline uint32_t LevelHorseMarkerSize(float v)
{
    return v < 0.62f ? 28 : (v == 0.62f ? 32 : 40);
}

// The region values of the pathing section: 0.64 on.
inline bool LevelHasRegionValues(float v)
{
    return v >= 0.64f;
}
// The pathing section of named categories from 0.59; before, the old layout
// of fixed entries (five in 0.58, four before).
inline bool LevelHasNamedPathing(float v)
{
    return v >= 0.59f;
}
inline uint32_t LevelOldPathingEntries(float v)
{
    return v == 0.58f ? 5 : 4;
}
// The category names of the old layout's entries.
inline const char* LevelOldPathingName(uint32_t entries, uint32_t i)
{
    static const char* const five[5] = {"PATHING_CATEGORY_AI", "PATHING_CATEGORY_CLIMBER", "PATHING_CATEGORY_FLOATER",
                                        "PATHING_CATEGORY_HORSE", "PATHING_CATEGORY_WALKER"};
    static const char* const four[4] = {"PATHING_CATEGORY_CLIMBER", "PATHING_CATEGORY_FLOATER",
                                        "PATHING_CATEGORY_HORSE", "PATHING_CATEGORY_WALKER"};
    return entries == 5 ? five[i] : four[i];
}
// The files of 0.49 to 0.56 end after S12 below 0.50, after the old pathing
// blocks below 0.51, after S14 below 0.52, after S15 below 0.53 and after S16
// below 0.54; from 0.54 the old bit arrays follow.
// Forest alerts from 0.60, camera waypoints from 0.61.
inline bool LevelHasForestAlerts(float v)
{
    return v >= 0.60f;
}
inline bool LevelHasCameraWaypoints(float v)
{
    return v >= 0.61f;
}
