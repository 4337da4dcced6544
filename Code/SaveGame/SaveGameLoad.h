// Reading a saved game back at level start. The file was read and checked
// whole before the reload was asked for (OpenSavedGame, SavedGameFiles.h);
// each Load* operation applies its section to the level just built, in the
// level start's order, and answers 1 on success and 0 on failure (fatal for
// the level start). A section the file's version does not hold is passed
// over with 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptHost/SaveSwitch.h"
#include "z_standard/Z_String.h"

// Whether the interface offers saving: SetSaveGameEnabled, IsSaveGameEnabled
// (ScriptHost/SaveSwitch.h, the switch the mission scripts turn too).

// Makes the saved game of that name (as the game set-up holds it) the one
// whose sections are applied; 1 when it was checked already (or, for a
// name not staged yet, when the file reads and checks now).
int32_t BeginLoadGame(const Z_String& name);
// The staged saved game's version word (0 when none is staged).
uint32_t GetLoadGameVersion();
// Applies what must come last (the random streams), then drops the staged
// file.
void FinishLoadGame();
// After the level start's own sight updates: the fog of war of a loaded game
// as it was saved (when the file has it), from which its turns go on.
void FinishLoadedFog();

// The section readers.
int32_t LoadMusic();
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
