// The screens at a game's end: after a lobby game or a skirmish the
// statistics go over the menus; after a mission the end-of-mission menu
// replaces them.
#pragma once

#include <cstdint>

void ShowEndGameScreens();
// How many times the end-of-game screens were shown (tests).
uint32_t GetEndGameScreenCount();
