// DialogueManager: the missions' spoken lines with subtitles. Up to 37 actors,
// each with its archive of voice files under "Sound\Dialogue" and its text
// table of subtitles, are loaded by the mission script; a line plays by actor
// and number on the engine's mono group with the highest priority, at the
// dialogue volume, and its end time lets the script wait for it.
#pragma once

#include <cstdint>

constexpr int32_t DIALOGUE_ACTOR_COUNT = 37;

class DialogueManager
{
public:
    static void Init();
    static void Shutdown();
    static int32_t IsInitialized();

    static int32_t LoadActor(int32_t actor);
    // At the last reference, waits (polling every 500 ms) until the actor's
    // lines have finished; after 10 s they are stopped.
    static void UnloadActor(int32_t actor);
    static int32_t IsActorLoaded(int32_t actor);

    // 1 when the subtitle was found and the audio started (or speech is off);
    // the end time is startTime plus the line's length in milliseconds.
    static int32_t PlayLine(int32_t actor, int32_t line, uint32_t startTime, uint32_t* outEndTime);

    static void EnableSpeech();
    static void DisableSpeech();
    static void EnableSubtitles();
    static void DisableSubtitles();
    static int32_t IsLinePlaying();
    static int32_t IsSpeechEnabled();
    static int32_t AreSubtitlesEnabled();

    static float GetVolume();
    static float GetUnmutedVolume();
    static void SetVolume(float volume);
    static void SetMute(int32_t on);
    static int32_t IsMuted();
    static void SaveVolume();
    // Level end: stops the lines and releases every actor; stays initialised.
    static void Reset();
};
