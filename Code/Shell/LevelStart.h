// Level start and end as the game shell calls them: entering the front end
// after start-up, loading the level of the game set-up and ending a game. State
// changes go through the setter that the shell installs.
#pragma once

#include <cstdint>

typedef void (*LevelStateSetter)(int32_t state);

// Installs the setter of the application state (the shell does this first).
void Level_SetStateSetter(LevelStateSetter setter);

// Sets the enter-front-end state.
void EnterFrontEnd();

// Starts the game of the game set-up: the in-game state and 1.
int32_t LoadLevel();

// Ends the game; safe without one.
void EndLevel();

uint32_t Level_GetEndCount();

// Makes the following level loads fail (a missing or damaged level) or succeed
// again (tests).
void Level_SetLoadFails(int32_t fails);
