/*
 * Holds the fixed facts about the 29 sections and answers two questions from them: how a section
 * is named and framed, and whether a file of a given version contains it. Both answers go through
 * GetSaveSectionInfo, which uses the section number less one as the row index. Rows must therefore
 * stay in number order without gaps, since a row's own number field is not compared with the
 * number asked for.
 */
#include "SaveGame/SaveGameSections.h"

#include "z_standard/Z_FatalError.h"

namespace {

// Number, writer, loader, oldest version holding it, driver markers before
// and after, message of a failed load. The music section reports its
// failure with the fog of war's text.
const SaveSectionInfo kSections[SAVE_SECTION_COUNT] = {
    {1, "SaveMusic", "LoadMusic", 10, true, true, "LOAD ERROR: LoadFOW() Failed"},
    {2, "SaveFOW", "LoadFOW", 9, true, true, "LOAD ERROR: LoadFOW() Failed"},
    {3, "SaveGameTimer", "LoadGameTimer", 0, true, false, "LOAD ERROR: LoadGameTimer() Failed"},
    {4, "SavePaths", "LoadPaths", 0, false, false, "LOAD ERROR: LoadPaths() Failed"},
    {5, "SavePathingGroupManager", "LoadPathingGroupManager", 0, false, false,
     "LOAD ERROR: LoadPathingGroupManager() Failed"},
    {6, "SaveUnits", "LoadUnits", 0, false, false, "LOAD ERROR: LoadUnits() Failed"},
    {7, "SaveBuildings", "LoadBuildings", 0, false, false, "LOAD ERROR: LoadBuildings() Failed"},
    {8, "SaveVisualBuildings", "LoadVisualBuildings", 0, false, false, "LOAD ERROR: LoadVisualBuildings() Failed"},
    {9, "SaveObjects", "LoadObjects", 0, false, false, "LOAD ERROR: LoadObjects() Failed"},
    {10, "SaveStaticObjects", "LoadStaticObjects", 0, false, false, "LOAD ERROR: LoadStaticObjects() Failed"},
    {11, "SaveVisualObjects", "LoadVisualObjects", 0, false, false, "LOAD ERROR: LoadVisualObjects() Failed"},
    {12, "SavePeasantManager", "LoadPeasantManager", 0, false, false, "LOAD ERROR: LoadPeasantManager() Failed"},
    {13, "SavePlayers", "LoadPlayers", 0, false, false, "LOAD ERROR: LoadPlayers() Failed"},
    {14, "SaveInterface", "LoadInterface", 8, true, true, "SaveGame Load Failed: Interface2D!\r\n"},
    {15, "SaveCamera", "LoadCamera", 5, true, false, "ERROR IN LOAD GAME!"},
    {16, "SaveBattleScript", "LoadBattleScript", 0, false, false, "LOAD ERROR: LoadBattleScript() Failed!"},
    {17, "SaveWeather", "LoadWeather", 0, false, false, "LOAD ERROR: LoadWeather() Failed!"},
    {18, "SaveProjectiles", "LoadProjectiles", 0, false, false, "LOAD ERROR: LoadProjectiles() Failed"},
    {19, "SaveTurns", "LoadTurns", 0, false, false, "LOAD ERROR: LoadTurns() Failed"},
    {20, "SaveAIPlayerProfileManager", "LoadAIPlayerProfileManager", 0, false, false,
     "LOAD ERROR: LoadAIPlayerProfileManager() Failed"},
    {21, "SaveAI", "LoadAI", 0, false, false, "LOAD ERROR: LoadAI() Failed"},
    {22, "SaveParticles", "LoadParticles", 0, false, false, "LOAD ERROR: LoadParticles() Failed"},
    {23, "SaveBattleGear", "LoadBattleGear", 0, false, false, "LOAD ERROR: LoadBattleGear() Failed"},
    {24, "SaveMagicAbilities", "LoadMagicAbilities", 0, false, false, "LOAD ERROR: LoadMagicAbilities() Failed"},
    {25, "SaveMagicObjects", "LoadMagicObjects", 0, false, false, "LOAD ERROR: LoadMagicObjects() Failed"},
    {26, "SaveSerpentManager", "LoadSerpentManager", 0, false, false, "LOAD ERROR: LoadSerpentManager() Failed"},
    {27, "SaveCrypManager", "LoadCrypManager", 0, true, true, "LOAD ERROR: LoadCrypManager() Failed"},
    {28, "SaveKeepManager", "LoadKeepManager", 0, false, false, "LOAD ERROR: LoadKeepManager() Failed"},
    {29, "SaveDockingManager", "LoadDockingManager", 5, false, false, "LOAD ERROR: LoadDockingManager() Failed"},
};

}  // namespace

const SaveSectionInfo& GetSaveSectionInfo(int32_t number)
{
    // The stop must not return, because the lookup below has no other guard: 0 would give index
    // -1, and 30 would give index 29, one past the last row.
    if (number < 1 || number > SAVE_SECTION_COUNT)
        Z_FatalStop(Z_String("No saved-game section of that number"), __FILE__, __LINE__);
    // Numbers start at 1 and rows at 0, so section 14, the interface, is row 13. The reference is
    // to static data and stays valid after the call.
    return kSections[number - 1];
}

bool SaveFileHoldsSection(int32_t number, uint32_t fileVersion)
{
    // The oldest version is inclusive: a version 8 file holds the interface (8) and the camera
    // (5), but neither the fog of war (9) nor the music (10). A minimum of 0 admits any version.
    // Minimums must not be negative, as the cast would turn one into a huge number and shut the
    // section out.
    return fileVersion >= static_cast<uint32_t>(GetSaveSectionInfo(number).minVersion);
}
