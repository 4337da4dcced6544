// The in-game interface controller as the shell calls it: the start flow, the
// pause toggle, the display mode and the end-of-game screens.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class InterfaceManager
{
public:
    // Folder of the interface's models; 1 when it was set up.
    static int32_t SetModelFolder(const Z_String& folder);
    // Builds the main menu and continues a command-line launch.
    static void StartGameFlow();
    // The pause toggle; returns 1 when the game was paused by it. Outside a
    // game nothing is paused.
    static int32_t TogglePause();
    // 2 is the cinematic view.
    static int32_t GetDisplayMode();
    static void ShowEndGameScreens();
    static void ShowCredits();
    static void SetDirectLaunch(int32_t on);
    static int32_t GetDirectLaunch();
    static uint32_t GetStartFlowCount();
    // How many times the end-of-game screens were shown (tests).
    static uint32_t GetEndGameScreenCount();
    // The interface controller's frame step.
    static void Update(uint32_t now);
    // Draws the screens of the current stack; UsesOwnCamera: the interface
    // asks for a camera of its own over the whole screen.
    static void Render(uint32_t now);
    static int32_t UsesOwnCamera();
    static uint32_t GetUpdateCount();

    // The console's base controls are hidden (the local player is out).
    static void HideBaseControls();
    static void SetDisplayMode(int32_t mode);
    // Closes every screen of the current stack.
    static void CloseAllScreens();
    // Closes the top screen of the current stack.
    static void CloseTopScreen();
    // Opens the console panel (1 to 4) of the local player's clan.
    static void OpenConsolePanel(int32_t panel);
    static int32_t GetConsolePanel();
    static void FadeConsoleOut();
    static int32_t IsConsoleFaded();
    // Level end: closes the screens and clears the two in-game flags.
    static void Reset();
};
