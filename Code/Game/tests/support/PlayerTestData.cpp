/*
 * Builds a small game-data image from text tables, loads it into gDatLoader and puts the global
 * set-up, options and level into a known skirmish state. The fixture runs these steps before a
 * test, and TearDown destroys the players, returns the game mode to campaign and clears the level.
 * All of this works on globals, so one test's leftovers would reach the next.
 */
#include "support/PlayerTestData.h"

#include <cstdint>
#include <vector>

#include "Data/DatLoader.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "World/Level.h"
#include "z_standard/Z_Random.h"

bool LoadPlayerTestData(const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> sources = {
        {"Data_Clans", "default C5=2000 C8=1000 C9=301 C12=1500 C15=800 C16=200 C39=1.5\n"
                       "row 2 C26=1\n"},
        {"Data_WorldVariables",
         "row 0 C9=1.0 C10=1.0 C13=10 C14=110 C16=50 C31=5000 C27=0.5 C26=0.75 C25=1.0 C23=1.5\n"},
        {"Data_Buildings", "default C16=300 C17=1.0 C53=1 C54=1\nrow 6 C25=120 C26=60\nrow 12 C25=500 C26=500\n"},
        {"Data_Techniques", "row 3 C1=0 C2=2 C11=6\nrow 4 C1=1 C2=1 C11=6\n"},
        {"Data_Units", "default C21=-1 C22=-1 C13=1.0\nrow 7 C92=2.5\n"},
    };
    // An extra source replaces the whole text of a table with the same name; its rows are not
    // merged with those above.
    for (const auto& [name, text] : extra)
        sources[name] = text;
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error))
        return false;
    gDatLoader.Free();
    return gDatLoader.LoadMemory(image.data(), image.size()) == 1;
}

void SetPlayerStarts(std::initializer_list<std::pair<float, float>> points)
{
    gLevel.m_StartPositions.clear();
    for (const auto& [x, y] : points) {
        // The braces zero the fields that are not set here.
        StartPosition s{};
        s.m_Position[0] = x;
        s.m_Position[1] = y;
        gLevel.m_StartPositions.push_back(s);
    }
}

void ResetSkirmishSetUp()
{
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameSetup.m_TeamStarts = 0;
    gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
    gLevel.Clear();
}

void PlayerSkirmishTest::SetUp()
{
    ASSERT_TRUE(LoadPlayerTestData());
    ResetSkirmishSetUp();
    // A fixed seed gives each test the same random sequence.
    Z_SeedRandomStreams(77);
}

void PlayerSkirmishTest::TearDown()
{
    PlayerManager::DestroyPlayers();
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
    gLevel.Clear();
}
