// Stand-in for the front end and lobby as the game shell calls them: the
// lobby's player name and pages, the loading screen, the message-box screen,
// the main menu's model and the game result for the score screens.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class Lobby
{
public:
    static void SetPlayerName(const Z_String& name);
    static void GetPlayerName(Z_String& out);
    // Builds the lobby pages.
    static void Enter();
};

class LoadingScreen
{
public:
    // Shows the loading screen of the screen file; 1 on success.
    static int32_t Show(const Z_String& screenFile);
    // Draws one frame with the bar at the fraction (0 ... 1).
    static void SetProgress(float fraction);
    static float GetProgress();
    // Prepares the progress bar's texts.
    static void PrepareTexts();
    static void Release();
};

class MainMenu
{
public:
    static void Reset();
    static void StartAnimation();
};

// Creates the message-box screen.
int32_t CreateMessageBox();
// Records the game's result for the score screens.
void RecordGameResult();
