// Level start and end: every game, whatever its kind, starts through
// StartLevel (from LoadLevel) and ends through EndLevel. StartLevel seeds
// every random stream with the game seed, loads the level of the game
// set-up, creates the players, the computer players and the world, places the
// starting towns of a skirmish or network game, starts the local session and
// leaves the application in the in-game state; EndLevel resets every
// per-game subsystem so that the next level starts clean. State changes go
// through the setter that the shell installs. What the player sees and hears
// of the start and the end (the loading screen, the camera, the console, the
// keys, the music) is the presentation's part of each step, through the
// game's door (GameFeedback::LevelStep), in the order of the steps.
#pragma once

#include <cstdint>

#include "Game/GlobalObjects.h"

typedef void (*LevelStateSetter)(int32_t state);

// The level marker (0 while a level is loaded, -1 otherwise) is the game's:
// gLevelMarker of GlobalObjects.h, set here.

// Installs the setter of the application state (the shell does this first).
void Level_SetStateSetter(LevelStateSetter setter);

// Sets the enter-front-end state.
void EnterFrontEnd();

// Starts the game of the game set-up: the in-game state and 1. When the
// level file does not load, the start is ended (a network game left), the
// front-end state set, the menus brought back with a message box naming the
// map, and 1 returned. On any other failure the level is ended, the close
// state set and 0 returned.
int32_t LoadLevel();

// 1 when the game started, 0 on a recoverable failure (too many computer
// players for the level, a session that does not start, a level file that
// does not load).
int32_t StartLevel();

// Ends the game; safe without one.
void EndLevel();

// Places the starting towns and armies of every used slot.
void PlaceStartingTowns();
// Places the player's clan keep near its start position; 1 when placed.
int32_t PlaceKeep(int32_t player);
// Same non-zero team: allies with shared vision; otherwise neither.
void ApplyTeamAlliances();

// How many times a level was ended (diagnostics and tests).
uint32_t Level_GetEndCount();
