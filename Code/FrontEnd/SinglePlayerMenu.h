// The single-player menu (screen 65), opened by the main menu's new-game
// item: Skirmish opens the skirmish set-up, Tutorials the tutorial menu
// (screen 69), Campaign only says it is not available, Back returns to the
// main menu. The tutorial menu starts one of four tutorial levels.
#pragma once

#include <cstdint>

// Creates the single-player menu with the skirmish set-up and the tutorial
// menu (once); 1 when its screen loaded.
int32_t CreateSinglePlayerMenu();
int32_t CreateTutorialMenu();
// Forgets both menus and the skirmish set-up (tests).
void DestroySinglePlayerMenu();

// Starts tutorial 0..3 (levels "Drill 1" to "Drill 4" of the single-player
// levels, each with the mission plug-in of its name); any other index does
// nothing. From a game (or its menu) it goes through the reload state; a
// tutorial whose level is not installed says so in the message box. 1 when
// the start was set in motion.
int32_t StartTutorial(int32_t index);
