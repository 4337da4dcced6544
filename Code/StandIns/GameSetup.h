// Stand-in for the game set-up record: the fields that the command line and
// the start of a game write before the record itself exists.
#pragma once

#include <cstdint>

#include "StandIns/NetAddress.h"
#include "z_standard/Z_String.h"

class GameSetup
{
public:
    GameSetup() { Reset(); }
    void Reset()
    {
        m_MapName.Empty();
        GameType = 0;
        m_HostAddress.Clear();
        m_PlaceLevelObjects = 1;
    }

    Z_String m_MapName;           // level file name (without folder)
    int32_t GameType;             // -1 none, 0 single player, 1 host, 2 join
    NetAddress m_HostAddress;     // address to join
    uint32_t m_PlaceLevelObjects; // 1: the level's own units and buildings are created
};

extern GameSetup gGameSetup;
