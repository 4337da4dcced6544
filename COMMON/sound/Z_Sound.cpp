/*
 * Runs a fixed table of sound channels over one sound device. Play takes a channel from the
 * requested group, opens its data and marks it ready; a later MixerTick starts it, and further
 * ticks refill it, step its fade and free it once finished. The ticks come from a timer thread
 * that Init starts, or from the caller with the manual back end. Callers hold a handle that is
 * looked up anew in each call, so one whose channel was freed is simply unknown. The shared state
 * sits in one Module, whose lock Play, Stop and the tick take.
 */
#include "sound/Z_Sound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/Z_SoundChannel.h"
#include "z_standard/Z_Lock.h"
#include "z_standard/Z_Timer.h"

namespace {

// Hundredths of a decibel per decade of volume: -12 dB for each halving.
constexpr double kCurve = 3986.313720703125;
// Most channels of one group: each holds a ring buffer.
constexpr uint32_t kMaxGroupChannels = 64;
constexpr uint32_t kTickSamples = 8192;

// Derives the sizes of a 16-bit PCM format: stereo at 44100 Hz has 4-byte blocks and 176400 bytes
// per second. A PCM block is one frame, hence one sample per block.
Z_WaveFormat MakeFormat(uint16_t channels, uint32_t rate)
{
    Z_WaveFormat f;
    f.formatTag = Z_WAVE_FORMAT_PCM;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = static_cast<uint16_t>(2 * channels);
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = 16;
    f.samplesPerBlock = 1;
    return f;
}

const Z_WaveFormat kStereo44 = MakeFormat(2, 44100);
const Z_WaveFormat kMono44 = MakeFormat(1, 44100);
const Z_WaveFormat kMono22 = MakeFormat(1, 22050);

// State of the whole sound module. The channels of a group lie side by side in the table,
// groupCount of them from groupFirst on. threadMutex guards only threadStop, so the timer thread
// can sleep on it without holding up calls that need lock.
struct Module
{
    int32_t open = 0;
    Z_CriticalSection lock;
    std::atomic<int32_t> tickGuard{0};
    uint32_t groupCount[4] = {};
    uint32_t groupFirst[4] = {};
    std::vector<std::unique_ptr<Z_SoundChannel>> channels;
    float master = 1.0f;
    float unmutedMaster = 1.0f;
    int32_t muted = 0;
    uint32_t handleCounter = 0;
    float minDistance = 1.0f;
    float maxDistance = 1000.0f;
    float rolloff = 1.0f;
    int32_t listenerDirty = 0;
    Z_Timer timer;
    std::vector<uint8_t> input[2];
    std::vector<uint8_t> output[2];
    const char* deviceError = "";
    // Timer thread.
    std::thread thread;
    std::mutex threadMutex;
    std::condition_variable threadWake;
    bool threadStop = false;
    uint32_t period = 40;
    // Figures.
    Z_SoundStatistics stats;
    std::vector<uint32_t> tickMicros;
    uint32_t tickNext = 0;
    uint32_t worstTick = 0;
};

Module& M()
{
    static Module module;
    return module;
}

// Free channels carry handle 0, so looking up 0 would find one of them; it is refused first. The
// caller must hold the lock for as long as it uses the returned pointer.
Z_SoundChannel* FindChannel(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    for (auto& c : M().channels)
        if (c->m_Handle == handle)
            return c.get();
    return nullptr;
}

// Handle 0 means no sound, so the counter skips it: after 4294967295 comes 1.
uint32_t NextHandle()
{
    Module& m = M();
    if (++m.handleCounter == 0)
        m.handleCounter = 1;
    return m.handleCounter;
}

// Looks for a channel in three passes: a free one, a finished one not yet cleared by a tick, then
// the first whose priority number is above the new one. A lower number is thus more important, and
// equal priority displaces nothing: against 3, 7 and 9 a request of 5 takes the 7. The channel
// comes back still marked free, so the caller must claim it under the same lock.
Z_SoundChannel* AllocateChannel(int32_t group, uint32_t priority)
{
    Module& m = M();
    if (group < 0 || group > 3 || m.groupCount[group] == 0)
        return nullptr;
    const uint32_t first = m.groupFirst[group];
    const uint32_t end = first + m.groupCount[group];
    for (uint32_t i = first; i < end; ++i)
        if (m.channels[i]->m_State == CHANNEL_FREE)
            return m.channels[i].get();
    for (uint32_t i = first; i < end; ++i) {
        Z_SoundChannel* c = m.channels[i].get();
        if (c->m_State == CHANNEL_FINISHED) {
            c->m_Handle = 0;
            c->m_State = CHANNEL_FREE;
            return c;
        }
    }
    for (uint32_t i = first; i < end; ++i) {
        Z_SoundChannel* c = m.channels[i].get();
        if (c->m_Priority > priority) {
            c->Stop(0.0f);
            c->m_Handle = 0;
            c->m_State = CHANNEL_FREE;
            return c;
        }
    }
    return nullptr;
}

// Moves one channel on by a tick. A finished channel is freed here, so its handle stays known
// until a tick sees it. A starting channel waits until Play has set m_Ready, and a paused one is
// passed over.
void ChannelTick(Z_SoundChannel& c)
{
    if (c.m_State == CHANNEL_FINISHED) {
        c.m_Handle = 0;
        c.m_State = CHANNEL_FREE;
        return;
    }
    if (c.m_State == CHANNEL_FREE)
        return;
    if (c.m_State == CHANNEL_STARTING && c.m_Ready) {
        if (c.Start() != Z_SOUND_OK) {
            c.m_Handle = 0;
            c.m_State = CHANNEL_FREE;
            c.Complete();
            c.Reset();
            return;
        }
    } else if (c.m_State == CHANNEL_PLAYING) {
        if (c.Refill() != Z_SOUND_OK)
            return;
    }
    // If Start has just set the channel playing, it gets a fade step in this same tick; its first
    // refill here comes with a later one.
    if (c.m_State == CHANNEL_PLAYING)
        c.UpdateFade();
}

// Fills the list up to kTickSamples, then overwrites the oldest entry. tickNext also advances
// while the list grows, so it is back at 0, the oldest entry, when the list is full. worstTick
// covers the time since the last reset, not just the kept entries.
void RecordTick(uint32_t micros)
{
    Module& m = M();
    if (m.tickMicros.size() < kTickSamples)
        m.tickMicros.push_back(micros);
    else
        m.tickMicros[m.tickNext] = micros;
    m.tickNext = (m.tickNext + 1) % kTickSamples;
    m.worstTick = std::max(m.worstTick, micros);
}

// Ticks on a fixed schedule until Shutdown sets threadStop, which also cuts the wait short. The
// period is read once, when the thread starts.
void TimerThread()
{
    Module& m = M();
    const auto period = std::chrono::milliseconds(m.period);
    auto next = std::chrono::steady_clock::now() + period;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(m.threadMutex);
            if (m.threadWake.wait_until(hold, next, [&] { return m.threadStop; }))
                return;
        }
        next += period;
        const auto now = std::chrono::steady_clock::now();
        // After a long delay the missed ticks are dropped, not made up in a burst: with a 40 ms
        // period, a tick due at 1000 but running at 1100 makes the next one due at 1140.
        if (next < now)
            next = now + period;
        if (Z_SoundDevice::GetBackEnd() == Z_SOUND_BACKEND_NULL)
            Z_SoundDevice::AdvanceNull();
        Z_Sound::MixerTick();
    }
}

// Stores the new master level first, then sets each channel's own unchanged volume again, which is
// how the channels get the new level. A failing channel does not stop the others; the first error
// is returned.
int32_t ApplyMaster(float volume, float fadeTime)
{
    Module& m = M();
    m.master = volume;
    int32_t result = Z_SOUND_OK;
    for (auto& c : m.channels) {
        const int32_t code = c->SetVolume(c->m_Volume, fadeTime);
        if (code != Z_SOUND_OK && result == Z_SOUND_OK)
            result = code;
    }
    return result;
}

}  // namespace

// --- Internals ------------------------------------------------------------------------------

uint64_t Z_SoundInternal::Now() { return M().timer.GetTime(); }
float Z_SoundInternal::Master() { return M().master; }
uint8_t* Z_SoundInternal::InputBuffer(int which) { return M().input[which].data(); }
uint8_t* Z_SoundInternal::OutputBuffer(int which) { return M().output[which].data(); }
void Z_SoundInternal::CountUnderrun() { ++M().stats.underruns; }

const Z_WaveFormat* Z_SoundInternal::GroupFormat(int32_t group)
{
    switch (group) {
    case Z_SOUND_GROUP_STEREO: return &kStereo44;
    case Z_SOUND_GROUP_LOW_RATE: return &kMono22;
    case Z_SOUND_GROUP_MONO:
    case Z_SOUND_GROUP_3D: return &kMono44;
    default: return nullptr;
    }
}

// --- Curves ---------------------------------------------------------------------------------

int32_t Z_Sound::VolumeToAttenuation(float volume)
{
    // The result is in hundredths of a decibel: 0.5 gives -1200 and 0.25 gives -2400. Zero is
    // taken out first because its logarithm is not finite, and below about 0.0031 the result is
    // held at -10000.
    if (volume <= 0.0f)
        return -10000;
    if (volume >= 1.0f)
        return 0;
    const double a = kCurve * std::log10(static_cast<double>(volume));
    const int32_t t = a < -10000.0 ? -10000 : static_cast<int32_t>(a);
    return t > 0 ? 0 : t;
}

float Z_Sound::AttenuationToVolume(int32_t attenuation)
{
    // Inverse of VolumeToAttenuation, except at silence: -10000 gives about 0.0031, not 0.
    // Positive input is held at 1.
    const double v = std::pow(10.0, static_cast<double>(attenuation) / kCurve);
    return v > 1.0 ? 1.0f : static_cast<float>(v);
}

int32_t Z_Sound::PanToAttenuation(float pan)
{
    // The sign gives the side, and the size is the volume curve applied to 1 less the distance
    // from the centre: 0.5 gives 1200, -0.5 gives -1200. The two ends are taken out first, as the
    // logarithm of 0 is not finite.
    if (pan <= -1.0f)
        return -10000;
    if (pan >= 1.0f)
        return 10000;
    double a;
    if (pan >= 0.0f)
        a = -kCurve * std::log10(1.0 - static_cast<double>(pan));
    else
        a = kCurve * std::log10(1.0 + static_cast<double>(pan));
    if (a < -10000.0)
        return -10000;
    if (a > 10000.0)
        return 10000;
    return static_cast<int32_t>(a);
}

// --- Device -----------------------------------------------------------------------------------

int32_t Z_Sound::Init(void*, uint32_t timerPeriod, uint32_t, uint32_t monoCount, uint32_t stereoCount,
                      uint32_t count3D, uint32_t lowRateMonoCount)
{
    // Opens the device, builds the channel table and, unless the back end is manual, starts the
    // timer thread. A second call while open returns at once and ignores its arguments.
    Module& m = M();
    if (m.open)
        return Z_SOUND_OK;
    m.deviceError = "";
    if (!Z_SoundDevice::Open(&m.deviceError))
        return Z_SOUND_NOT_OPEN;
    m.timer.Reset();
    // Table order: stereo, mono, 3D, low-rate mono.
    const int32_t order[4] = {Z_SOUND_GROUP_STEREO, Z_SOUND_GROUP_MONO, Z_SOUND_GROUP_3D, Z_SOUND_GROUP_LOW_RATE};
    const uint32_t counts[4] = {monoCount, stereoCount, count3D, lowRateMonoCount};
    uint32_t next = 0;
    for (int32_t group : order) {
        // groupFirst is the running total of the capped counts before it: with 2 and 8 channels in
        // the first two groups, the third starts at index 10.
        m.groupCount[group] = std::min(counts[group], kMaxGroupChannels);
        m.groupFirst[group] = next;
        next += m.groupCount[group];
    }
    m.channels.clear();
    // The channels must be added in the same order as the indexes were given out, or
    // AllocateChannel would search another group's channels.
    for (int32_t group : order) {
        for (uint32_t i = 0; i < m.groupCount[group]; ++i) {
            auto c = std::make_unique<Z_SoundChannel>();
            const Z_WaveFormat* f = Z_SoundInternal::GroupFormat(group);
            // Only these two groups ask for a buffer with pan; Play and SetPan leave the pan of
            // the others alone.
            const bool pan = group == Z_SOUND_GROUP_MONO || group == Z_SOUND_GROUP_LOW_RATE;
            c->m_Buffer = Z_SoundDevice::CreateBuffer(f->channels, f->samplesPerSec, pan);
            c->SetGroup(group, m.minDistance, m.maxDistance);
            c->m_Index = static_cast<int32_t>(m.channels.size());
            c->m_State = CHANNEL_FREE;
            c->m_Handle = 0;
            m.channels.push_back(std::move(c));
        }
    }
    for (int i = 0; i < 2; ++i) {
        m.input[i].assign(2 * Z_SOUND_RING_BYTES, 0);
        m.output[i].assign(Z_SOUND_RING_BYTES, 0);
    }
    m.listenerDirty = 0;
    m.master = 1.0f;
    // Set before the thread starts: a tick does no work while open is 0, and the Shutdown below
    // would return without cleaning up.
    m.open = 1;
    Z_SoundDevice::Start();
    // With the manual back end no thread runs, so the caller has to call MixerTick.
    if (Z_SoundDevice::GetBackEnd() != Z_SOUND_BACKEND_MANUAL) {
        m.period = timerPeriod == 0 ? 40 : timerPeriod;
        m.threadStop = false;
        try {
            m.thread = std::thread(TimerThread);
        } catch (...) {
            Shutdown();
            return Z_SOUND_DEVICE_ERROR;
        }
    }
    return Z_SOUND_OK;
}

int32_t Z_Sound::Shutdown()
{
    Module& m = M();
    if (!m.open)
        return Z_SOUND_OK;
    // The thread is joined before the lock is taken. MixerTick takes the same lock, so joining
    // while holding it could wait for ever.
    if (m.thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(m.threadMutex);
            m.threadStop = true;
        }
        m.threadWake.notify_all();
        m.thread.join();
    }
    Z_SoundDevice::Close();
    {
        Z_AutoLock hold(m.lock);
        for (auto& c : m.channels) {
            if (c->m_Buffer != nullptr)
                c->m_Buffer->Stop();
            c->CloseStream();
        }
        m.channels.clear();
        for (uint32_t& n : m.groupCount)
            n = 0;
        m.open = 0;
    }
    // Last, because the channels above still stop their buffers before they are removed.
    Z_SoundDevice::DestroyBuffers();
    return Z_SOUND_OK;
}

int32_t Z_Sound::IsInitialized() { return M().open; }
const char* Z_Sound::GetDeviceError() { return M().deviceError; }

void Z_Sound::Lock() { M().lock.Enter(); }
void Z_Sound::Unlock() { M().lock.Leave(); }

// --- Sounds -------------------------------------------------------------------------------------

int32_t Z_Sound::Play(const Z_String& name, Z_MountHandle archive, const void* image, uint32_t imageSize,
                      Z_SoundCallback callback, uint32_t userValue, int32_t group, uint32_t* outHandle,
                      uint32_t priority, int32_t loop, float volume, float pan, float fadeInTime, float startTime)
{
    Module& m = M();
    Z_AutoLock hold(m.lock);
    if (outHandle != nullptr)
        *outHandle = 0;
    if (!m.open) {
        if (callback != nullptr)
            callback(userValue);
        return Z_SOUND_NOT_OPEN;
    }
    Z_SoundChannel* c = AllocateChannel(group, priority);
    if (c == nullptr) {
        if (callback != nullptr)
            callback(userValue);
        return Z_SOUND_NO_CHANNEL;
    }
    c->Reset();
    c->m_Name = name;
    c->m_Archive = archive;
    c->m_Image = image;
    c->m_ImageSize = imageSize;
    c->m_Callback = callback;
    c->m_UserValue = userValue;
    c->m_Priority = priority;
    c->m_Volume = volume;
    c->m_Loop = loop;
    if (group == Z_SOUND_GROUP_MONO || group == Z_SOUND_GROUP_LOW_RATE)
        c->SetPan(pan);
    c->m_State = CHANNEL_STARTING;
    c->m_Handle = NextHandle();
    if (outHandle != nullptr)
        *outHandle = c->m_Handle;
    if (fadeInTime != 0.0f) {
        c->m_FadeActive = 1;
        c->m_FadeStart = Z_SoundInternal::Now();
        c->m_FadeDuration = fadeInTime;
        c->m_FadeFrom = 0.0f;
        c->m_FadeTo = 1.0f;
    }
    int32_t code = c->Open();
    if (code == Z_SOUND_OK) {
        // A start time outside the sound falls back to the beginning: 3.0 in a sound of 2.5
        // seconds plays from 0.
        float length = 0.0f;
        c->GetLength(&length);
        if (startTime < 0.0f || startTime >= length)
            startTime = 0.0f;
        if (startTime > 0.0f)
            code = c->Seek(startTime);
    }
    if (code != Z_SOUND_OK) {
        // The channel is given back and the caller's handle cleared before Complete runs, so by
        // then the failed sound can no longer be looked up.
        c->m_State = CHANNEL_FREE;
        c->m_Handle = 0;
        if (outHandle != nullptr)
            *outHandle = 0;
        c->Complete();
        c->Reset();
        return code;
    }
    // Set last: ChannelTick starts only a channel whose data is open and already at its start
    // position.
    c->m_Ready = 1;
    return Z_SOUND_OK;
}

int32_t Z_Sound::Stop(uint32_t handle, float fadeTime)
{
    Z_AutoLock hold(M().lock);
    Z_SoundChannel* c = FindChannel(handle);
    if (c == nullptr)
        return Z_SOUND_UNKNOWN_HANDLE;
    // A finished channel keeps its handle until a tick frees it; stopping it in between succeeds
    // with nothing to do.
    if (c->m_State != CHANNEL_FINISHED)
        c->Stop(fadeTime);
    return Z_SOUND_OK;
}

int32_t Z_Sound::Pause(uint32_t handle, float fadeTime)
{
    Z_AutoLock hold(M().lock);
    Z_SoundChannel* c = FindChannel(handle);
    if (c == nullptr)
        return Z_SOUND_UNKNOWN_HANDLE;
    if (c->m_State == CHANNEL_STARTING || c->m_State == CHANNEL_PLAYING)
        c->Pause(fadeTime);
    return Z_SOUND_OK;
}

int32_t Z_Sound::Resume(uint32_t handle, float fadeTime)
{
    Z_AutoLock hold(M().lock);
    Z_SoundChannel* c = FindChannel(handle);
    if (c == nullptr)
        return Z_SOUND_UNKNOWN_HANDLE;
    if (c->m_State == CHANNEL_PAUSED)
        c->Resume(fadeTime);
    return Z_SOUND_OK;
}

int32_t Z_Sound::SetVolume(uint32_t handle, float volume, float fadeTime)
{
    if (handle == 0)
        return Z_SOUND_NOT_OPEN;
    Z_AutoLock hold(M().lock);
    Z_SoundChannel* c = FindChannel(handle);
    if (c == nullptr)
        return Z_SOUND_UNKNOWN_HANDLE;
    c->SetVolume(volume, fadeTime);
    return Z_SOUND_OK;
}

int32_t Z_Sound::SetPan(uint32_t handle, float pan)
{
    if (handle == 0)
        return Z_SOUND_NOT_OPEN;
    Z_AutoLock hold(M().lock);
    Z_SoundChannel* c = FindChannel(handle);
    if (c == nullptr)
        return Z_SOUND_UNKNOWN_HANDLE;
    if (c->m_Group == Z_SOUND_GROUP_MONO || c->m_Group == Z_SOUND_GROUP_LOW_RATE)
        c->SetPan(pan);
    return Z_SOUND_OK;
}

// A paused sound counts as playing; a finished one does not, though its handle may still be known.
int32_t Z_Sound::IsPlaying(uint32_t handle, int32_t* out)
{
    Z_AutoLock hold(M().lock);
    *out = 0;
    Z_SoundChannel* c = FindChannel(handle);
    if (c == nullptr)
        return Z_SOUND_UNKNOWN_HANDLE;
    *out = (c->m_State == CHANNEL_STARTING || c->m_State == CHANNEL_PLAYING || c->m_State == CHANNEL_PAUSED) ? 1 : 0;
    return Z_SOUND_OK;
}

bool Z_Sound::IsFadingOut(uint32_t handle)
{
    Z_AutoLock hold(M().lock);
    Z_SoundChannel* c = FindChannel(handle);
    return c != nullptr && c->m_FadeActive && c->m_StopAfter;
}

int32_t Z_Sound::GetPosition(uint32_t handle, float* outSeconds)
{
    Z_AutoLock hold(M().lock);
    *outSeconds = 0.0f;
    Z_SoundChannel* c = FindChannel(handle);
    if (c == nullptr)
        return Z_SOUND_UNKNOWN_HANDLE;
    return c->GetPosition(outSeconds);
}

int32_t Z_Sound::GetLength(uint32_t handle, float* outSeconds)
{
    Z_AutoLock hold(M().lock);
    *outSeconds = 0.0f;
    Z_SoundChannel* c = FindChannel(handle);
    if (c == nullptr)
        return Z_SOUND_UNKNOWN_HANDLE;
    return c->GetLength(outSeconds);
}

int32_t Z_Sound::GetFileLength(const Z_String& name, Z_MountHandle archive, float* outSeconds)
{
    Z_AutoLock hold(M().lock);
    *outSeconds = 0.0f;
    // A temporary channel outside the table, given no buffer or group here, is opened just to read
    // the length. No channel of a group is used up, and ticks never see it.
    Z_SoundChannel c;
    c.m_Name = name;
    c.m_Archive = archive;
    const int32_t code = c.Open();
    if (code != Z_SOUND_OK)
        return code;
    return c.GetLength(outSeconds);
}

int32_t Z_Sound::GetDataLength(const void* image, uint32_t size, float* outSeconds)
{
    Z_AutoLock hold(M().lock);
    *outSeconds = 0.0f;
    Z_SoundChannel c;
    c.m_Image = image;
    c.m_ImageSize = size;
    const int32_t code = c.Open();
    if (code != Z_SOUND_OK)
        return code;
    c.GetLength(outSeconds);
    return Z_SOUND_OK;
}

// --- Master -----------------------------------------------------------------------------------

int32_t Z_Sound::SetMasterVolume(float volume, float fadeTime)
{
    Module& m = M();
    Z_AutoLock hold(m.lock);
    // While muted the level is only remembered and the fade time goes unused; SetMute applies the
    // level when sound comes back.
    if (m.muted) {
        m.unmutedMaster = volume;
        return Z_SOUND_OK;
    }
    return ApplyMaster(volume, fadeTime);
}

int32_t Z_Sound::GetMasterVolume(float* out)
{
    Z_AutoLock hold(M().lock);
    *out = M().master;
    return Z_SOUND_OK;
}

int32_t Z_Sound::GetUnmutedMasterVolume(float* out)
{
    Z_AutoLock hold(M().lock);
    *out = M().unmutedMaster;
    return Z_SOUND_OK;
}

int32_t Z_Sound::SetMute(int32_t on)
{
    Module& m = M();
    Z_AutoLock hold(m.lock);
    if (!m.open)
        return Z_SOUND_NOT_OPEN;
    if (on) {
        // Only the first mute saves the level. Muting again would otherwise save the 0 now in
        // force: a master of 0.8 must still be there for the unmute.
        if (!m.muted)
            m.unmutedMaster = m.master;
        ApplyMaster(0.0f, 0.0f);
        m.muted = on;
    } else if (m.muted) {
        // Unmuting when not muted changes nothing (the stored master volume
        // must survive the stored "not muted" flag).
        m.muted = 0;
        ApplyMaster(m.unmutedMaster, 0.0f);
    }
    return Z_SOUND_OK;
}

int32_t Z_Sound::IsMuted()
{
    Z_AutoLock hold(M().lock);
    return M().muted != 0 ? 1 : 0;
}

int32_t Z_Sound::SetRolloffFactor(float factor)
{
    Z_AutoLock hold(M().lock);
    M().rolloff = factor;
    M().listenerDirty = 1;
    return Z_SOUND_OK;
}

int32_t Z_Sound::SetMinDistance(float distance)
{
    Z_AutoLock hold(M().lock);
    M().minDistance = distance;
    return Z_SOUND_OK;
}

int32_t Z_Sound::GetMinDistance(float* out)
{
    Z_AutoLock hold(M().lock);
    *out = M().minDistance;
    return Z_SOUND_OK;
}

int32_t Z_Sound::SetMaxDistance(float distance)
{
    Z_AutoLock hold(M().lock);
    M().maxDistance = distance;
    return Z_SOUND_OK;
}

int32_t Z_Sound::GetMaxDistance(float* out)
{
    Z_AutoLock hold(M().lock);
    *out = M().maxDistance;
    return Z_SOUND_OK;
}

// --- Mixer ----------------------------------------------------------------------------------------

void Z_Sound::MixerTick()
{
    // Runs one tick over the whole table. The guard makes a tick that overlaps another return at
    // once and count as skipped, instead of queueing for the lock.
    Module& m = M();
    if (m.tickGuard.exchange(1) == 1) {
        ++m.stats.skippedTicks;
        return;
    }
    {
        Z_AutoLock hold(m.lock);
        // Timed from after the lock is taken, so waiting for other calls does not count as tick
        // time.
        const auto start = std::chrono::steady_clock::now();
        if (m.open) {
            for (auto& c : m.channels)
                ChannelTick(*c);
            if (m.groupCount[Z_SOUND_GROUP_3D] > 0 && m.listenerDirty)
                m.listenerDirty = 0;
            ++m.stats.ticks;
            const auto micros =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            RecordTick(static_cast<uint32_t>(micros.count()));
        }
    }
    m.tickGuard.store(0);
}

void Z_Sound::RenderManual(int16_t* out, uint32_t frames)
{
    Z_SoundDevice::Render(out, frames);
    M().stats.framesRendered += frames;
}

// --- Inspection -----------------------------------------------------------------------------------

Z_SoundStatistics Z_Sound::GetStatistics()
{
    Z_AutoLock hold(M().lock);
    return M().stats;
}

void Z_Sound::ResetStatistics()
{
    // The list and tickNext must be cleared together, as RecordTick relies on both growing in
    // step.
    Z_AutoLock hold(M().lock);
    M().stats = Z_SoundStatistics();
    M().tickMicros.clear();
    M().tickNext = 0;
    M().worstTick = 0;
}

int32_t Z_Sound::GetChannelState(uint32_t handle)
{
    Z_AutoLock hold(M().lock);
    Z_SoundChannel* c = FindChannel(handle);
    return c == nullptr ? CHANNEL_FREE : c->m_State;
}

int32_t Z_Sound::GetBufferVolume(uint32_t handle, int32_t* attenuation, int32_t* pan)
{
    Z_AutoLock hold(M().lock);
    Z_SoundChannel* c = FindChannel(handle);
    if (c == nullptr || c->m_Buffer == nullptr)
        return Z_SOUND_UNKNOWN_HANDLE;
    *attenuation = c->m_Buffer->GetVolume();
    *pan = c->m_Buffer->GetPan();
    return Z_SOUND_OK;
}

void Z_Sound::SetHandleCounter(uint32_t value)
{
    Z_AutoLock hold(M().lock);
    M().handleCounter = value;
}

void Z_Sound::GetTickTimes(uint32_t* worstMicros, uint32_t* p99Micros)
{
    Z_AutoLock hold(M().lock);
    *worstMicros = M().worstTick;
    // The partial sort works on a copy, since RecordTick depends on the order of tickMicros to
    // find the oldest entry. With 200 entries the index is 198, the 199th smallest.
    std::vector<uint32_t> sorted = M().tickMicros;
    if (sorted.empty()) {
        *p99Micros = 0;
        return;
    }
    const size_t at = (sorted.size() * 99) / 100;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(std::min(at, sorted.size() - 1)),
                     sorted.end());
    *p99Micros = sorted[std::min(at, sorted.size() - 1)];
}
