// SfxPlayer: the game's sound effects and unit speech on 64 voices over the
// engine's mono channels. Positioned voices get their volume and pan from the
// listener (the camera) every frame; a voice out of earshot, out of sight or
// over its event's limit keeps its place and running time without a channel.
// Effect and speech files are played from the sound data cache. Voices that
// the engine reports as finished (on any thread) go through a queue that the
// main thread drains each frame.
#pragma once

#include <cstdint>

#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

enum SfxVoiceState : int32_t {
    VOICE_FREE = 0,
    VOICE_START_FAILED = 1,
    VOICE_PLAYING = 2,
    VOICE_FADING_SILENT = 3,
    VOICE_SILENT = 4,
    VOICE_SUPPRESSED = 5,
    VOICE_PAUSED_PLAYING = 6,
    VOICE_PAUSED_SILENT = 7,
    VOICE_PAUSED_SUPPRESSED = 8,
};

enum SfxVoiceKind : int32_t {
    SFX_KIND_SOUND = 0,
    SFX_KIND_SOUND_AT = 1,
    SFX_KIND_SPEECH = 3,
    SFX_KIND_SPEECH_AT = 4,
};

// Results of the player besides 0 and 1.
enum : int32_t {
    SFX_DEVICE_NOT_OPEN = 12,
    SFX_ALREADY_INITIALISED = 13,
    SFX_NOT_INITIALISED = 14,
    SFX_ROW_UNAVAILABLE = 15,
};

constexpr uint32_t SFX_SOUND_ROWS = 1078;
constexpr uint32_t SFX_SPEECH_ROWS = 2549;
constexpr uint32_t SFX_EVENT_ROWS = 696;

struct SfxVoice
{
    uint32_t id = 0;
    uint32_t handle = 0;
    int32_t state = VOICE_FREE;
    int32_t group = -1;
    int32_t kind = -1;
    int32_t row = -1;
    int32_t event = -1;
    uint32_t priority = 100;
    int32_t loop = 0;
    float volume = 0.0f;
    float fadeIn = 0.0f;
    int32_t fogCheck = 1;
    float pan = 0.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    int32_t unpositioned = 0;
    float length = 0.0f;
    float elapsed = 0.0f;
    int32_t stopRequested = 0;
};

class SfxPlayer
{
public:
    static void SetEnabled(int32_t enabled);
    static int32_t IsEnabled();
    static int32_t Init(uint32_t voiceCount);
    static int32_t Shutdown(float fadeTime);
    static void Update();
    static void SetListenerPosition(const float position[3]);
    static void SetListenerOrientation(const float front[3], const float top[3]);
    static void GetListenerPosition(float position[3]);

    static int32_t PlayFile(const Z_String& name, uint32_t* outId, Z_MountHandle archive, int32_t group,
                            uint32_t priority, int32_t loop, float volume, float pan, float fadeIn);
    static int32_t PlaySound(int32_t row, uint32_t* outId, int32_t group, uint32_t priority, int32_t loop,
                             float volume, float pan, float fadeIn);
    static int32_t PlaySoundAt(int32_t row, int32_t event, uint32_t* outId, int32_t group, uint32_t priority,
                               int32_t loop, float volume, const float* position, float minDistance,
                               float maxDistance, float fadeIn, int32_t fogCheck);
    static int32_t PlaySpeech(int32_t row, uint32_t* outId, uint32_t priority, float volume, float pan);
    static int32_t PlaySpeechAt(int32_t row, uint32_t* outId, uint32_t priority, float volume,
                                const float* position, float minDistance, float maxDistance);

    static int32_t Stop(uint32_t id, float fadeTime);
    static int32_t StopAll(float fadeTime);
    static int32_t Pause(uint32_t id, float fadeTime);
    static int32_t Resume(uint32_t id, float fadeTime);
    static int32_t PauseVoices(float fadeTime, uint32_t minPriority);
    static int32_t ResumeVoices(float fadeTime, uint32_t minPriority);
    static int32_t SetVoiceVolume(uint32_t id, float volume);
    static int32_t SetVoicePosition(uint32_t id, const float position[3]);
    static bool IsVoiceActive(uint32_t id);
    static int32_t AnyVoiceActive(int32_t* out);

    static int32_t SetVolume(float volume);
    static int32_t GetVolume(float* out);
    static int32_t GetUnmutedVolume(float* out);
    static int32_t SetMute(int32_t on);
    static int32_t IsMuted();
    static int32_t SaveVolume();
    static int32_t GetFileLength(const Z_String& name, Z_MountHandle archive, float* outSeconds);

    // Inspection for tests: the voice with an id (null when none).
    static const SfxVoice* FindVoice(uint32_t id);
    static uint32_t GetVoiceCount();
    // Length of a row as measured (0 until first measured).
    static int32_t GetSoundLength(int32_t row, float* outSeconds);
    static int32_t GetSpeechLength(int32_t row, float* outSeconds);
};
