// The end-of-mission menu after a campaign mission or a tutorial: load a
// saved game, load the quick save, restart the mission or quit to the main
// menu. Escape does nothing; the focus starts on Quit.
#pragma once

#include <cstdint>

#include "gui/Z_Screen.h"

constexpr uint32_t END_OF_MISSION_LOAD = 338;
constexpr uint32_t END_OF_MISSION_QUICK_LOAD = 340;
constexpr uint32_t END_OF_MISSION_RESTART = 343;
constexpr uint32_t END_OF_MISSION_QUIT = 365;

// Builds the menu and returns it for the menu stack (null when its screen
// cannot be loaded); the game camera stops.
Z_ScreenHandle ShowEndOfMissionMenu();
