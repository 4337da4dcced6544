// The fixture of the unit benchmarks that play on a level: game data
// compiled from the given unit rows, the level built from its text, the path
// generators, path pools and proximity indices made for it, and the order
// and unit managers started.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_Fixed.h"

// False when any step fails.
inline bool PrepareLevelBench(const char* unitRows, const char* levelText)
{
    const std::map<std::string, std::string> sources = {{"Data_Units", unitRows}};
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error) || gDatLoader.LoadMemory(image.data(), image.size()) != 1)
        return false;
    Z_InitTrigTables();
    if (!LevelWriter::BuildLevel(levelText, gLevel, &error))
        return false;
    CreatePathGenerators(gLevel);
    InitPathPools();
    InitProximityIndices(128.0f, 128.0f);
    return OrderManager::Init() && UnitManager::Init();
}

// The level built from its text over the whole of its terrain: path
// generators, path pools and proximity indices of the map's size, and the
// pathing groups. False when the level does not build.
inline bool StartBenchLevel(const char* levelText)
{
    std::string error;
    gLevel.Clear();
    if (!LevelWriter::BuildLevel(levelText, gLevel, &error))
        return false;
    const Terrain* t = gLevel.GetTerrain();
    const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
    CreatePathGenerators(gLevel);
    InitPathPools(w, h);
    InitProximityIndices(w, h);
    PathingGroupManager::Init();
    return true;
}
