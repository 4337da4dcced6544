// MusicPlaylistState: what a saved game keeps of the soundtrack, the
// playlist and the themes (volume and mute live in the registry and are not
// part of it). The music player fills and applies it; the saved games write
// it field by field through the game's door.
#pragma once

#include <cstdint>

constexpr int32_t MUSIC_TRACK_COUNT = 23;
constexpr int32_t MUSIC_THEME_COUNT = 3;

struct MusicPlaylistState
{
    int32_t musicOn = 1;
    int32_t currentTheme = 2;
    int32_t pendingTheme = -1;
    float themeVolumes[MUSIC_THEME_COUNT] = {1.0f, 1.0f, 0.75f};
    int32_t inPlaylist[MUSIC_TRACK_COUNT] = {};
    int32_t order[MUSIC_TRACK_COUNT] = {};
    int32_t shuffle = 0;
    uint32_t playlistCount = 0;
    uint32_t playlistPosition = 0;
};

