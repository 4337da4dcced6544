// The reporting of a hosted game to the public server list.
#pragma once

#include <cstdint>

class QueryReporter
{
public:
    static bool IsActive();
    static void Start();
    // The game's state changed (players, settings): the list learns it.
    static void NotifyStateChanged();
    static void Stop();
    // How often the state was reported changed (tests).
    static uint32_t GetNotifyCount();
};
