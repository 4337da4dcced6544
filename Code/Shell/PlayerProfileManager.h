// The player profiles: their lifecycle.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

class PlayerProfileManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // The clan playlist of the stored profile with that name, in its play
    // order, with its shuffle flag: 1 when the profile exists and has enabled
    // tracks for the clan.
    static int32_t GetClanPlaylist(const Z_String& profile, int32_t clan, std::vector<int32_t>* tracks,
                                   int32_t* shuffle);
};
