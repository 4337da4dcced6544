// Z_SoundDevice: the output side of the sound module, in place of a hardware
// mixer. It owns the channels' ring buffers (each a looping buffer of 16-bit
// PCM with a play cursor, a volume and a pan, like a secondary buffer of a
// sound card) and mixes every playing buffer into 44100 Hz 16-bit stereo.
//
// Back ends:
//  - SDL: an SDL audio device pulls the mix from its own thread;
//  - null: no output; the timer thread renders and drops the time that
//    passed, so cursors move and sounds end as they would when heard;
//  - manual: nothing runs by itself; a test renders N frames at a time and
//    gets the exact output.
//
// Threads. The buffers' rings are written by the channel code under the
// engine lock; the mix reads them without any lock: a buffer's play flag,
// cursor, volume and pan are atomics, and a channel writes only the part of
// its ring that the cursor has passed (or a stopped buffer). The mix never
// takes the engine lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

enum Z_SoundBackEnd : int32_t {
    Z_SOUND_BACKEND_SDL = 0,
    Z_SOUND_BACKEND_NULL = 1,
    Z_SOUND_BACKEND_MANUAL = 2,
};

constexpr uint32_t Z_SOUND_OUTPUT_RATE = 44100;
constexpr uint32_t Z_SOUND_RING_BYTES = 24576;

class Z_SoundBuffer
{
public:
    // channels 1 or 2, rate 44100 or 22050; the ring is always 24576 bytes.
    Z_SoundBuffer(uint32_t channels, uint32_t rate, bool hasPan);
    Z_SoundBuffer(const Z_SoundBuffer&) = delete;
    Z_SoundBuffer& operator=(const Z_SoundBuffer&) = delete;

    uint32_t GetChannels() const { return m_Channels; }
    uint32_t GetRate() const { return m_Rate; }
    uint32_t GetBlockAlign() const { return 2u * m_Channels; }
    uint32_t GetSize() const { return Z_SOUND_RING_BYTES; }

    // Gives up to two regions for `bytes` bytes at `offset` (the second when
    // the region wraps); `entire` gives the whole ring. False for a region
    // larger than the ring or an offset outside it.
    bool Lock(uint32_t offset, uint32_t bytes, uint8_t** p1, uint32_t* n1, uint8_t** p2, uint32_t* n2,
              bool entire = false);
    void Unlock() {}

    // Play cursor in bytes (a whole frame).
    uint32_t GetCurrentPosition() const;
    // Only while stopped.
    void SetCurrentPosition(uint32_t bytes);
    void Play();
    void Stop();
    bool IsPlaying() const { return m_Playing.load(std::memory_order_acquire); }

    // Hundredths of a decibel, -10000..0 and -10000..10000.
    void SetVolume(int32_t attenuation);
    void SetPan(int32_t pan);
    int32_t GetVolume() const { return m_Volume.load(std::memory_order_relaxed); }
    int32_t GetPan() const { return m_Pan.load(std::memory_order_relaxed); }

    // Mix thread: adds `frames` output frames of this buffer into the float
    // stereo mix and moves the cursor.
    void MixInto(float* mix, uint32_t frames);

private:
    void UpdateGains();

    uint32_t m_Channels;
    uint32_t m_Rate;
    bool m_HasPan;
    uint32_t m_FrameCount;
    std::vector<int16_t> m_Ring;
    std::atomic<bool> m_Playing{false};
    // Position in frames, 16.16 fixed point, owned by the mix while playing.
    std::atomic<uint64_t> m_Position{0};
    std::atomic<int32_t> m_Volume{0};
    std::atomic<int32_t> m_Pan{0};
    std::atomic<float> m_GainLeft{1.0f};
    std::atomic<float> m_GainRight{1.0f};
};

// Figures of the mixer for tests and the benchmark.
struct Z_SoundStatistics
{
    uint64_t framesRendered = 0;  // output frames mixed
    uint32_t underruns = 0;       // refills that found the cursor past the written data
    uint32_t ticks = 0;           // mixer ticks run
    uint32_t skippedTicks = 0;    // ticks that found the previous one still running
};

namespace Z_SoundDevice
{
// Which back end the next Open uses (SDL unless set).
void SetBackEnd(Z_SoundBackEnd backEnd);
Z_SoundBackEnd GetBackEnd();

// Opens the output; false when the back end cannot run (no audio device).
// `error` receives a short reason.
bool Open(const char** error);
// Starts the device pulling the mix (SDL), after the buffers are made.
void Start();
void Close();
bool IsOpen();

Z_SoundBuffer* CreateBuffer(uint32_t channels, uint32_t rate, bool hasPan);
void DestroyBuffers();

// Mixes `frames` frames of every playing buffer into `out` (interleaved
// stereo). The one entry of the output thread.
void Render(int16_t* out, uint32_t frames);

// Null back end: renders and drops the output for the time since the last
// call (the timer thread calls it on each tick).
void AdvanceNull();
}  // namespace Z_SoundDevice
