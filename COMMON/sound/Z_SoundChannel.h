// Z_SoundChannel: one slot of the sound module's channel table, with the
// stream that feeds its ring buffer. Used by Z_Sound only, under the engine
// lock.
#pragma once

#include <cstdint>

#include "sound/Z_AcmStream.h"
#include "sound/Z_Sound.h"
#include "sound/Z_SoundDevice.h"
#include "sound/Z_WaveSource.h"

class Z_SoundChannel
{
public:
    Z_SoundChannel() = default;
    ~Z_SoundChannel() { CloseStream(); }
    Z_SoundChannel(const Z_SoundChannel&) = delete;
    Z_SoundChannel& operator=(const Z_SoundChannel&) = delete;

    // Sets the group (-1: a record used only to measure a sound) and resets.
    void SetGroup(int32_t group, float minDistance, float maxDistance);
    // Empties the sound: name, callback, stream and fade fields (the handle
    // and state stay until the mixer frees the channel).
    void Reset();

    // Stream playback.
    int32_t Open();
    int32_t SetupStream();
    int32_t Start();
    int32_t Refill();
    int32_t GetLength(float* outSeconds) const;
    int32_t GetPosition(float* outSeconds) const;
    int32_t Seek(float seconds);

    // Control.
    int32_t Stop(float fadeTime);
    int32_t Pause(float fadeTime);
    int32_t Resume(float fadeTime);
    int32_t SetVolume(float volume, float fadeTime);
    int32_t SetPan(float pan);
    void UpdateFade();
    // Buffer volume from the master, the channel volume and a fade factor.
    int32_t ApplyVolume(float factor);
    // The running fade's factor now (1 without a fade), not clamped.
    float CurrentFadeFactor() const;
    // Runs and clears the completion callback.
    void Complete();
    void CloseStream();

    // Identity and request.
    Z_String m_Name;
    Z_MountHandle m_Archive = nullptr;
    const void* m_Image = nullptr;
    uint32_t m_ImageSize = 0;
    Z_SoundCallback m_Callback = nullptr;
    uint32_t m_UserValue = 0;
    int32_t m_Index = -1;
    uint32_t m_Priority = 0;
    int32_t m_Group = -1;
    float m_Pan = 0.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 1000.0f;
    float m_Volume = 1.0f;
    int32_t m_Loop = 0;
    uint64_t m_PauseStamp = 0;
    uint32_t m_Handle = 0;
    Z_SoundBuffer* m_Buffer = nullptr;
    int32_t m_State = CHANNEL_FREE;

    // Stream.
    Z_AcmStream m_Acm;
    Z_WaveSource m_Source;
    Z_WaveFormat m_SourceFormat;
    const Z_WaveFormat* m_DestFormat = nullptr;
    uint32_t m_SourceBlockAlign = 0;
    uint32_t m_DataSize = 0;
    uint32_t m_TotalOutputBytes = 0;
    uint32_t m_OutFrameBytes = 0;
    uint32_t m_SamplesPerBlock = 0;
    uint32_t m_OutBlockBytes = 0;
    uint32_t m_BlockCount = 0;
    uint32_t m_TotalFrames = 0;
    uint32_t m_Rate = 0;
    int32_t m_EndReached = 0;
    int32_t m_Failed = 0;        // a read or conversion failed: silence to the end
    int64_t m_EndPosition = 0;
    int64_t m_Written = 0;
    int64_t m_Played = 0;
    uint32_t m_LastCursor = 0;
    uint32_t m_WriteOffset = 0;
    int32_t m_RingTouched = 0;
    int32_t m_Ready = 0;

    // Fade.
    int32_t m_FadeActive = 0;
    uint64_t m_FadeStart = 0;
    float m_FadeDuration = 0.0f;
    float m_FadeFrom = 1.0f;
    float m_FadeTo = 1.0f;
    int32_t m_StopAfter = 0;
    int32_t m_PauseAfter = 0;
    int32_t m_SetVolumeAfter = 0;
    float m_PendingVolume = 0.0f;

private:
    void BeginFade(float from, float to, float duration);
    uint32_t WriteData(uint32_t sourceBytes, bool final);
    void FillLooping(uint32_t units);
    bool WriteToRing(const uint8_t* data, uint32_t bytes);
    void WriteSilence(uint32_t bytes);
    void FailStream();
    void StopNow();
};

// Module internals shared by Z_Sound.cpp and Z_SoundChannel.cpp.
namespace Z_SoundInternal
{
uint64_t Now();
float Master();
uint8_t* InputBuffer(int which);   // 2 * ring bytes each
uint8_t* OutputBuffer(int which);  // ring bytes each
void CountUnderrun();
const Z_WaveFormat* GroupFormat(int32_t group);
}  // namespace Z_SoundInternal
