// Z_Sound: the engine's sound module. A fixed table of playback channels in
// four groups plays sounds from files or from memory images: each channel
// streams its sound through a small ring buffer that a mixer tick refills on
// a timer thread (40 ms in the game), with priorities, fades, pause, volume,
// pan, master volume and mute. Every public operation and the tick take the
// one engine lock; the output device mixes the rings without it.
//
// Groups (the number callers pass): 1 stereo 44100 Hz, 0 mono 44100 Hz with
// pan, 2 "3D" mono 44100 Hz (positioned by nobody: plain mono), 3 mono
// 22050 Hz with pan. Sounds must have their group's rate; stereo sounds are
// mixed down on mono groups and mono sounds doubled on the stereo group.
//
// Every function returns a result code of Z_WaveSource.h (0 success) unless
// it says otherwise. The completion callback given to Play runs exactly once
// per Play, with the engine lock held: when the sound ends, is stopped (also
// when a more important sound takes its channel), cannot be started, or when
// Play itself fails.
#pragma once

#include <cstdint>

#include "sound/Z_SoundDevice.h"
#include "sound/Z_WaveSource.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"

typedef void (*Z_SoundCallback)(uint32_t userValue);

enum Z_SoundGroup : int32_t {
    Z_SOUND_GROUP_MONO = 0,
    Z_SOUND_GROUP_STEREO = 1,
    Z_SOUND_GROUP_3D = 2,
    Z_SOUND_GROUP_LOW_RATE = 3,
};

enum Z_SoundChannelState : int32_t {
    CHANNEL_STARTING = 0,
    CHANNEL_PLAYING = 1,
    CHANNEL_FINISHED = 2,
    CHANNEL_PAUSED = 3,
    CHANNEL_FREE = 4,
};

namespace Z_Sound
{
// --- Device ------------------------------------------------------------------------
// Opens the output (back end of Z_SoundDevice::SetBackEnd) and the channel
// table; starts the mixer timer with the period and resolution in
// milliseconds (the manual back end starts no timer: the caller ticks).
// Z_SOUND_NOT_OPEN when no audio device can be opened.
int32_t Init(void* window, uint32_t timerPeriod, uint32_t timerResolution, uint32_t monoCount, uint32_t stereoCount,
             uint32_t count3D, uint32_t lowRateMonoCount);
int32_t Shutdown();
int32_t IsInitialized();
// Why the last Init could not open the device (empty when it did).
const char* GetDeviceError();

// --- Sounds ------------------------------------------------------------------------
// Plays the named file (in `archive`, or on disk and then in every mounted
// archive when it is empty) or, when the name is empty, the memory image.
int32_t Play(const Z_String& name, Z_MountHandle archive, const void* image, uint32_t imageSize,
             Z_SoundCallback callback, uint32_t userValue, int32_t group, uint32_t* outHandle, uint32_t priority,
             int32_t loop, float volume, float pan, float fadeInTime, float startTime);
int32_t Stop(uint32_t handle, float fadeTime);
int32_t Pause(uint32_t handle, float fadeTime);
int32_t Resume(uint32_t handle, float fadeTime);
int32_t SetVolume(uint32_t handle, float volume, float fadeTime);
int32_t SetPan(uint32_t handle, float pan);
int32_t IsPlaying(uint32_t handle, int32_t* out);
bool IsFadingOut(uint32_t handle);
int32_t GetPosition(uint32_t handle, float* outSeconds);
int32_t GetLength(uint32_t handle, float* outSeconds);
int32_t GetFileLength(const Z_String& name, Z_MountHandle archive, float* outSeconds);
int32_t GetDataLength(const void* image, uint32_t size, float* outSeconds);

// --- Master volume and mute ------------------------------------------------------------
int32_t SetMasterVolume(float volume, float fadeTime);
int32_t GetMasterVolume(float* out);
int32_t GetUnmutedMasterVolume(float* out);
int32_t SetMute(int32_t on);
int32_t IsMuted();

// --- Listener settings (kept; no operation positions a channel) ---------------------------
int32_t SetRolloffFactor(float factor);
int32_t SetMinDistance(float distance);
int32_t GetMinDistance(float* out);
int32_t SetMaxDistance(float distance);
int32_t GetMaxDistance(float* out);

// The engine lock, for callers that must hold it around their own work.
void Lock();
void Unlock();

// One mixer tick: refills every playing channel, starts starting ones, runs
// fades and frees finished channels. The timer thread calls it; with the
// manual back end the caller does.
void MixerTick();

// Manual back end: mixes `frames` output frames (interleaved stereo).
void RenderManual(int16_t* out, uint32_t frames);

// --- Curves ---------------------------------------------------------------------------
// Volume 0..1 to hundredths of a decibel (-10000..0): K * log10(v), truncated.
int32_t VolumeToAttenuation(float volume);
float AttenuationToVolume(int32_t attenuation);
// Pan -1..1 to -10000..10000; a positive pan attenuates the left side.
int32_t PanToAttenuation(float pan);

// --- Inspection (tests, benchmark) ---------------------------------------------------------
Z_SoundStatistics GetStatistics();
void ResetStatistics();
// The state of the channel that holds a handle (CHANNEL_FREE when none).
int32_t GetChannelState(uint32_t handle);
// Attenuation and pan the handle's buffer has now.
int32_t GetBufferVolume(uint32_t handle, int32_t* attenuation, int32_t* pan);
// Sets the handle counter (the next handle is value + 1, skipping 0).
void SetHandleCounter(uint32_t value);
// The worst mixer tick in microseconds since the last reset and the 99th
// percentile of the ticks recorded.
void GetTickTimes(uint32_t* worstMicros, uint32_t* p99Micros);
}  // namespace Z_Sound
