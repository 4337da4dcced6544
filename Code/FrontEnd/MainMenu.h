// The main menu's reset and its animation after a game.
#pragma once

#include <cstdint>

class MainMenu
{
public:
    static void Reset();
    static void StartAnimation();
};
