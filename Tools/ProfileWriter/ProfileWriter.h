// Writes player-profile files of any version (the game itself writes only
// the current one): test fixtures, fuzz seeds and the profilewrite tool.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Interface/PlayerProfileFormat.h"

struct ProfileFileSpec
{
    uint32_t magic = PROFILE_MAGIC;
    uint32_t version = PROFILE_VERSION;
    std::string title = "Orvane Tessel";
    bool narrowTitle = false;     // the title record in 8-bit characters
    std::string name = "Player";  // stored by versions 1 to 5 (UTF-8)
    uint32_t id = 1;              // stored by versions 1 to 5, never read
    uint32_t prefs[PROFILE_PREFERENCE_COUNT] = {};
    uint32_t trackCount = PROFILE_TRACK_COUNT;  // versions 7 and up
    uint32_t enabled[PROFILE_PLAYLIST_CLANS][PROFILE_TRACK_COUNT] = {};
    uint32_t order[PROFILE_PLAYLIST_CLANS][PROFILE_TRACK_COUNT] = {};
    uint32_t shuffle[PROFILE_PLAYLIST_CLANS] = {};
    // Versions 5 and up: the bindings written (scan code, modifiers, value).
    std::vector<std::array<int32_t, 3>> keys;
    std::string lastMap = "Center Ring (8).kdk";

    // Every preference at its default, 156 unbound keys.
    ProfileFileSpec();
};

// The file's bytes. Versions 1 to 5 write the id, the name and their shorter
// value set; 6 writes 21 tracks; 7 and up the track count and trackCount
// tracks (entries past 23 as 0).
std::vector<uint8_t> WriteProfileFile(const ProfileFileSpec& spec);
