// MusicPlayer: the soundtrack. 23 tracks, each in 3 themes, streamed from the
// music archive on the engine's stereo group with a 1 s fade-in; a playlist
// played in order or shuffled (from a random stream of the player's own);
// theme changes cross-fade into the same track in the new theme at the same
// relative position, at most one timed change every 10 s.
#pragma once

#include <cstdint>

#include "Game/MusicPlaylistState.h"

constexpr int32_t MUSIC_CHANNEL_COUNT = 2;

enum : int32_t {
    MUSIC_DEVICE_NOT_OPEN = 12,
    MUSIC_ALREADY_INITIALISED = 16,
};

struct MusicChannelRecord
{
    int32_t track = -1;
    int32_t theme = -1;
    int32_t active = 0;
    uint32_t handle = 0;
    float volumeFactor = 0.0f;
};

class MusicPlayer
{
public:
    static void SetEnabled(int32_t enabled);
    static int32_t Init();
    static void Shutdown(float fadeTime);
    static void Update();

    // The track fades in over fadeInTime seconds (one by default).
    static int32_t PlayTrack(int32_t track, int32_t theme, uint32_t* outHandle, float volumeFactor, int32_t ignored,
                             float startTime, float fadeInTime = 1.0f);
    static int32_t NextTrack(int32_t* outTrack, int32_t* outTheme);
    static int32_t PreviousTrack(int32_t* outTrack, int32_t* outTheme);
    static int32_t ChangeTheme(int32_t theme, int32_t force);
    static void StopAll(float fadeTime);
    static void PauseMusic(float fadeTime);
    static void ResumeMusic(float fadeTime);
    static void SetMusicOn(int32_t on);
    static int32_t IsMusicOn();
    static int32_t IsPlaying(int32_t* out);
    static int32_t FindPlaying(int32_t* outTrack, int32_t* outTheme, uint32_t* inOutHandle);

    static void ClearPlaylist();
    static void AddTrack(int32_t track);
    static void AddTracksForKey(int32_t key);
    static int32_t IsTrackInPlaylist(int32_t track);
    static void SetShuffle(int32_t on);
    static int32_t IsShuffle();
    static uint32_t GetPlaylistCount();
    static int32_t GetPlaylistEntry(uint32_t index);
    static uint32_t GetPlaylistPosition();

    static void SetVolume(float volume, float fadeTime);
    static int32_t GetVolume(float* out);
    static int32_t GetUnmutedVolume(float* out);
    static void SetMute(int32_t on);
    static int32_t IsMuted();
    static void SaveVolume();
    static void SetChannelVolume(int32_t ignored, float volumeFactor, float fadeTime);
    static void SetThemeVolume(int32_t theme, float volume);

    static int32_t GetCurrentTheme();
    static int32_t GetPendingTheme();
    // A copy of a channel record.
    static MusicChannelRecord GetChannel(int32_t index);

    // The credits screen's music is playing (the shell marks it; the credits
    // screen clears it when it closes).
    static void SetCreditsPlaying(int32_t playing);
    static int32_t IsCreditsPlaying();

    // Reshuffles the playlist; each draw of 0..99 from `draw` when given
    // (tests), else from the player's own random stream.
    static void Reshuffle(const uint32_t* draws = nullptr);
    static void Seed(uint32_t seed);

    // --- Saved games ---------------------------------------------------------------
    static void CapturePlaylistState(MusicPlaylistState& out);
    // Takes the state over as it stands; no track is started or stopped.
    static void RestorePlaylistState(const MusicPlaylistState& in);
};
