// The lobby as the shell calls it: the local player's name and its pages.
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
