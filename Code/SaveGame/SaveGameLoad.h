// Reading a saved game back at level start: the sections are read in the
// level start's order while the saved game named in the game set-up is open;
// each reader answers 1 on success and 0 on failure (fatal for the level
// start).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "z_standard/Z_String.h"

// Whether the interface offers saving.
void SetSaveGameEnabled(int32_t flag);
int32_t IsSaveGameEnabled();

// Opens the saved game for its sections; 1 when it is open.
int32_t BeginLoadGame(const Z_String& path);
// The open saved game's version word (0 when none is open).
uint32_t GetLoadGameVersion();
// Ends the reading and closes the file.
void FinishLoadGame();

// The section readers.
int32_t LoadFOW();
int32_t LoadGameTimer();
int32_t LoadPaths();
int32_t LoadPathingGroupManager();
int32_t LoadUnits();
int32_t LoadBuildings();
int32_t LoadVisualBuildings();
int32_t LoadObjects();
int32_t LoadStaticObjects();
int32_t LoadVisualObjects();
int32_t LoadPeasantManager();
int32_t LoadPlayers();
int32_t LoadInterface2D();
int32_t LoadGameMain();
int32_t LoadBattleScript();
int32_t LoadWeather();
int32_t LoadProjectiles();
int32_t LoadTurns();
int32_t LoadAIPlayerProfileManager();
int32_t LoadAI();
int32_t LoadParticles();
int32_t LoadBattleGear();
int32_t LoadMagicAbilities();
int32_t LoadMagicObjects();
int32_t LoadSerpentManager();
int32_t LoadCrypManager();
int32_t LoadKeepManager();
int32_t LoadDockingManager();

// Stand-in until saved games are written: the version the open file reports,
// a section that fails, and the names of the sections read so far (tests).
void LoadGame_SetVersion(uint32_t version);
void LoadGame_FailSection(const char* name);
const std::vector<std::string>& LoadGame_GetSectionsRead();
void LoadGame_ClearSectionsRead();
