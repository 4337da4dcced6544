// Stand-in for the audio module: the sound manager, the music player and the
// sound-effect player as the game shell calls them. Every call succeeds the way
// a working audio module with nothing playing would.
#pragma once

#include <cstdint>

struct PlatWindow;

// Results of SoundManager::Start.
enum : int32_t {
    SOUND_START_OK = 0,
    SOUND_START_SILENT_FAILURE = 18,  // start-up ends without an error report
};

class SoundManager
{
public:
    // Starts the sound module on the window; SOUND_START_OK when it runs.
    static int32_t Start(PlatWindow* window);
    static void Shutdown();
    static bool IsStarted();

    // Settings from the settings file.
    static void SetEnabled(int32_t enabled);
    static void SetChannelCount(int32_t channels);
    static void SetTimerPeriod(int32_t milliseconds);      // kept within 30 ... 60
    static void SetTimerResolution(int32_t milliseconds);  // accepted within 1 ... 10
    static int32_t GetEnabled();
    static int32_t GetChannelCount();
    static int32_t GetTimerPeriod();
    static int32_t GetTimerResolution();

    // Re-applies the module's master mute state (window activation).
    static void ReapplyMute();
    // Blocks until every sound has finished playing.
    static void WaitForAllSounds();
    static void Update();
};

class MusicPlayer
{
public:
    static bool IsMusicOn();
    static void ClearPlaylist();
    static void AddTrack(int32_t track);
    static void StopAll(float fadeSeconds);
    static void Update();
    static void SetCreditsPlaying(int32_t playing);
};

class SfxPlayer
{
public:
    // Stops every sound-effect voice with a fade of the given length.
    static void StopAll(float fadeSeconds);
    // Resumes the paused voices of every priority (activation), without fade.
    static void ResumeVoices();
};
