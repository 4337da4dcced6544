// SoundManager: the game's front to sound. It keeps the sound settings of the
// settings file, opens the engine's sound module and then the game's sound
// layers in order, drives them once per frame (with the automatic music
// theme switch by how much of the local player's army fights), plays the
// interface and clan sounds by kind, and stores the master volume and mute.
//
// With no audio device the game runs silent: Init reports the device's code,
// sound stays off and every layer does nothing.
#pragma once

#include <cstdint>

class SoundManager
{
public:
    // Settings from the settings file.
    static void SetEnabled(int32_t enabled);
    static void SetChannelCount(int32_t channels);
    static void SetTimerPeriod(int32_t milliseconds);      // kept within 30 ... 60
    static void SetTimerResolution(int32_t milliseconds);  // accepted within 1 ... 10
    static int32_t GetEnabled();
    static int32_t GetChannelCount();
    static int32_t GetTimerPeriod();
    static int32_t GetTimerResolution();

    // Opens sound and the layers; 0 when it runs (or sound is off by
    // setting). A device that cannot be opened turns sound off and gives the
    // sound module's code.
    static int32_t Init();
    static int32_t Shutdown();
    static int32_t IsInitialized();
    static void Update();

    static void SetAutoThemeSwitching(int32_t on);
    static void FadeOutAll();
    // Runs the effect player until no music and no effect plays (bounded).
    static void WaitForSilence();
    // Applies the module's master mute state again (window activation).
    static void ReapplyMute();

    static void PlayUISound(int32_t player, int32_t kind, int32_t anyClan);
    static void PlaySound(int32_t row, float volume);
    static void PlaySpeechSound(int32_t row, float volume);
    static void SaveMasterVolume();

    // The automatic theme switch (run by Update).
    static void UpdateAutoTheme();
};
