// Stand-in for the game log of the network game: only its close at shut-down.
#pragma once

class GameLog
{
public:
    static void Close();
};
