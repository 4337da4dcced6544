/*
 * Sets up and takes down a small single-player game for unit tests. Starting it writes the models
 * to disk and loads them, compiles the tables in memory, then builds the level, players, weather
 * and pools on top. Each stage needs the ones before it, and the first that fails is reported to
 * the running test and ends the start with false. Everything lives in globals, so one such game
 * can run at a time and must be stopped before the next.
 */
#include "UnitTestGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "AI/AIManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "Models/ModelSystem.h"
#include "NetGame/TurnManager.h"
#include "Game/GameSetup.h"
#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "z_standard/Z_Random.h"

bool StartUnitTestGame(const char* folderName, const std::string& modelText,
                       const std::map<std::string, std::string>& sources, const char* levelText)
{
    const std::string folder = ::testing::TempDir() + folderName;
    // A folder left by an earlier run is no error; the model files are written into it again.
    std::filesystem::create_directories(folder);
    ModelProject project;
    std::string error;
    if (!ParseModelText(modelText, project, error) || !WriteModelFiles(project, folder, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    if (GameModels::Start(Z_String(folder.c_str())) != 1) {
        ADD_FAILURE() << "the models did not start";
        return false;
    }
    std::vector<uint8_t> image;
    if (!GdcCompile(sources, image, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    gDatLoader.Free();
    if (gDatLoader.LoadMemory(image.data(), image.size()) != 1) {
        ADD_FAILURE() << "the game data did not load";
        return false;
    }

    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameSetup.m_GameSpeed = 5;  // 100 ms turns
    gTurnManager.Start();
    // Seeded before the level, players and weather are made, so that any numbers they draw are
    // repeatable too.
    Z_SeedRandomStreams(1);
    gLevel.Clear();
    if (!LevelWriter::BuildLevel(levelText, gLevel, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    // The proximity indices take their extent from the terrain, so they can't be made until the
    // level is built.
    const Terrain* t = gLevel.GetTerrain();
    InitProximityIndices(static_cast<float>(t->GetWorldWidth()), static_cast<float>(t->GetWorldHeight()));
    PlayerManager::CreatePlayers();
    AIManager::Init();
    Weather::Init(4);
    if (OrderManager::Init() != 1 || UnitManager::Init() != 1) {
        ADD_FAILURE() << "the order or unit pool did not start";
        return false;
    }
    return true;
}

void StopUnitTestGame()
{
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    FreeProximityIndices();
    AIManager::Shutdown();
    PlayerManager::DestroyPlayers();
    gLevel.Clear();
    GameModels::Shutdown();
    // These three managers are not started above, but they keep global state that a game may have
    // filled, so it is cleared for the next one.
    KeepManager::Reset();
    CrypManager::Reset();
    SerpentManager::Reset();
}
