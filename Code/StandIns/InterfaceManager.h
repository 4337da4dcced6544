// Stand-in for the in-game interface as the game shell calls it: the
// interface manager's start flow and pause toggle, the interface mouse, the
// mouse cursor, the meter graphics and the selection manager. There is no
// menu to build, so the start flow leaves the front-end state as it is.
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
};

class InterfaceMouse
{
public:
    static void Enable(int32_t on);
    static int32_t IsEnabled();
};

class MouseCursor
{
public:
    static int32_t Init();
    static void Shutdown();
    // The cursor's image element: moved to a client position, then updated.
    static void MoveImage(int32_t x, int32_t y);
    static void UpdateImage(uint32_t now);
    static void GetImagePosition(int32_t* x, int32_t* y);
};

class MeterGraphic
{
public:
    static int32_t Init();
    static void Shutdown();
};

class SelectionManager
{
public:
    static int32_t Init();
    static void Shutdown();
};
