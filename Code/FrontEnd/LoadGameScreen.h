// The front end's load-game screen: the saved games of the "Saved Games"
// folder, newest first, with their date and time; loads or deletes the
// selected one.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Z_Screen.h"

constexpr int32_t LOAD_GAME_SCREEN = 63;
constexpr uint32_t LOAD_GAME_SELECTION = 422;
constexpr uint32_t LOAD_GAME_NAMES = 495;
constexpr uint32_t LOAD_GAME_DATES = 496;
constexpr uint32_t LOAD_GAME_TIMES = 493;
constexpr uint32_t LOAD_GAME_LOAD = 423;
constexpr uint32_t LOAD_GAME_DELETE = 371;
constexpr uint32_t LOAD_GAME_BACK = 368;
// The question before a saved game is deleted.
constexpr uint32_t DELETE_SAVED_GAME_TEXT = 309;

// A saved game as the list shows it.
struct SavedGameEntry
{
    Z_String name;  // file name without the extension
    uint64_t time = 0;
    Z_String date, clock;
};

class LoadGameScreen
{
public:
    // The saved games of the folder (files whose extension is "ot1"),
    // newest first; equal times keep name order.
    static void ListSavedGames(std::vector<SavedGameEntry>& out);
    // Set by the end-of-mission menu: Back then returns to the end-of-game
    // screens.
    static void SetCameFromEndOfMission(bool on);
    static bool CameFromEndOfMission();
    // Pushes the screen on the menu stack (built first when needed).
    static void Open();
    static Z_ScreenHandle GetHandle();
};

// Loads screen 63 and installs its handlers; 1 when it was loaded.
int32_t CreateLoadGameScreen();
