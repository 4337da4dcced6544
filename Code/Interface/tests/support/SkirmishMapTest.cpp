/*
 * Sets up and takes down players and a map in the global objects for the fixtures built on it. The
 * data is loaded first, then come the players and the terrain; a failed load or terrain records a
 * test failure and returns false.
 */
#include "support/SkirmishMapTest.h"

#include <memory>

#include "Data/DatLoader.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "support/PlayerTestData.h"

bool SkirmishMapTest::StartSkirmishMap(uint32_t cells, const std::map<std::string, std::string>& extra)
{
    if (!LoadPlayerTestData(extra)) {
        ADD_FAILURE() << "the game data did not load";
        return false;
    }
    ResetSkirmishSetUp();
    for (int i = 0; i < 9; ++i)
        gLevel.m_StartPositions.push_back(StartPosition{});
    PlayerManager::CreatePlayers();
    PlayerManager::SetLocalPlayer(0);
    gLevel.m_pTerrain = std::make_unique<Terrain>();
    if (!gLevel.m_pTerrain->Create(cells, cells)) {
        ADD_FAILURE() << "no terrain of " << cells << " cells";
        return false;
    }
    // The marks are sized to the terrain, so this has to follow Create.
    gLevel.m_pTerrain->ResizeMarks();
    return true;
}

void SkirmishMapTest::StopSkirmishMap()
{
    PlayerManager::DestroyPlayers();
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
    gGameSetup.Reset();
    gLevel.Clear();
    gDatLoader.Free();
}
