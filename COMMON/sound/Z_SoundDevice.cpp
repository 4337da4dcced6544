/*
 * Mixes the playing ring buffers into one 16-bit stereo stream and hands it to SDL, or drops it
 * when the clock drives the mix through AdvanceNull. A single DeviceState holds the device and
 * owns the buffers. After Open and CreateBuffer, Start lets SDL's thread call SdlCallback, which
 * goes through Render to each playing buffer's MixInto. The control side reaches a running mix
 * through atomics, while changes to the buffer list hold the device lock.
 */
#include "sound/Z_SoundDevice.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Platform/PlatSystem.h"
#include "Platform/PlatTime.h"

namespace {

// Converts hundredths of a decibel to a linear factor: -2000 gives 0.1 and -600 about 0.5. From
// -10000 down it is exact silence, and nothing is amplified.
float AttenuationToGain(int32_t hundredths)
{
    if (hundredths <= -10000)
        return 0.0f;
    if (hundredths >= 0)
        return 1.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(hundredths) / 2000.0));
}

struct DeviceState
{
    Z_SoundBackEnd backEnd = Z_SOUND_BACKEND_SDL;
    bool open = false;
    bool sdlAudio = false;
    SDL_AudioDeviceID device = 0;
    // Held by pointer, so the addresses CreateBuffer hands out stay valid when the list grows.
    std::vector<std::unique_ptr<Z_SoundBuffer>> buffers;
    uint32_t nullLastMs = 0;
    std::vector<int16_t> nullScratch;

    // The device's callback mixes the buffers on the audio thread: it must
    // not run past the program's end into a list being destroyed.
    ~DeviceState()
    {
        if (device != 0)
            SDL_CloseAudioDevice(device);
    }
};

// Holds the device's callback off while the buffer list changes (a new
// buffer can move the list; a cleared one frees what the callback reads).
class CallbackLock
{
public:
    // Without an SDL device the id is 0, and locking and unlocking do nothing.
    explicit CallbackLock(SDL_AudioDeviceID device) : m_Device(device)
    {
        if (m_Device != 0)
            SDL_LockAudioDevice(m_Device);
    }
    ~CallbackLock()
    {
        if (m_Device != 0)
            SDL_UnlockAudioDevice(m_Device);
    }
    CallbackLock(const CallbackLock&) = delete;
    CallbackLock& operator=(const CallbackLock&) = delete;

private:
    SDL_AudioDeviceID m_Device;
};

DeviceState& State()
{
    static DeviceState state;
    return state;
}

void SdlCallback(void*, Uint8* stream, int length)
{
    // The length is in bytes, and a stereo 16-bit frame takes 4.
    Z_SoundDevice::Render(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4u);
}

}  // namespace

// --- Z_SoundBuffer ----------------------------------------------------------------

Z_SoundBuffer::Z_SoundBuffer(uint32_t channels, uint32_t rate, bool hasPan)
    : m_Channels(channels == 2 ? 2u : 1u),
      m_Rate(rate),
      m_HasPan(hasPan),
      m_FrameCount(Z_SOUND_RING_BYTES / (2u * m_Channels)),
      m_Ring(Z_SOUND_RING_BYTES / 2u, 0)
{
}

bool Z_SoundBuffer::Lock(uint32_t offset, uint32_t bytes, uint8_t** p1, uint32_t* n1, uint8_t** p2, uint32_t* n2,
                         bool entire)
{
    uint8_t* base = reinterpret_cast<uint8_t*>(m_Ring.data());
    *p2 = nullptr;
    *n2 = 0;
    if (entire) {
        *p1 = base;
        *n1 = Z_SOUND_RING_BYTES;
        return true;
    }
    // Past this check both values are at most 24576, so their sum cannot overflow.
    if (offset >= Z_SOUND_RING_BYTES || bytes > Z_SOUND_RING_BYTES)
        return false;
    *p1 = base + offset;
    if (offset + bytes <= Z_SOUND_RING_BYTES) {
        *n1 = bytes;
        return true;
    }
    *n1 = Z_SOUND_RING_BYTES - offset;
    *p2 = base;
    *n2 = bytes - *n1;
    return true;
}

uint32_t Z_SoundBuffer::GetCurrentPosition() const
{
    // The low 16 bits are the fraction of a frame and are dropped: 0x28000 is frame 2.5, so a
    // stereo buffer reports byte 8.
    const uint64_t frame = m_Position.load(std::memory_order_acquire) >> 16;
    return static_cast<uint32_t>(frame % m_FrameCount) * GetBlockAlign();
}

void Z_SoundBuffer::SetCurrentPosition(uint32_t bytes)
{
    const uint64_t frame = (bytes / GetBlockAlign()) % m_FrameCount;
    m_Position.store(frame << 16, std::memory_order_release);
}

// The release store pairs with the acquire in IsPlaying, so a mix that sees the flag also sees the
// ring data written before it. Stop does not wait for a mix already under way.
void Z_SoundBuffer::Play() { m_Playing.store(true, std::memory_order_release); }
void Z_SoundBuffer::Stop() { m_Playing.store(false, std::memory_order_release); }

void Z_SoundBuffer::SetVolume(int32_t attenuation)
{
    m_Volume.store(attenuation < -10000 ? -10000 : (attenuation > 0 ? 0 : attenuation), std::memory_order_relaxed);
    UpdateGains();
}

void Z_SoundBuffer::SetPan(int32_t pan)
{
    m_Pan.store(pan < -10000 ? -10000 : (pan > 10000 ? 10000 : pan), std::memory_order_relaxed);
    UpdateGains();
}

// Computes both gains when volume or pan changes, which keeps the power function out of the mix.
// Volume -600 with pan 1000 gives -1600 on the left and -600 on the right.
void Z_SoundBuffer::UpdateGains()
{
    const int32_t volume = m_Volume.load(std::memory_order_relaxed);
    const int32_t pan = m_HasPan ? m_Pan.load(std::memory_order_relaxed) : 0;
    // A positive pan attenuates the left side, a negative one the right.
    const int32_t left = volume - (pan > 0 ? pan : 0);
    const int32_t right = volume + (pan < 0 ? pan : 0);
    m_GainLeft.store(AttenuationToGain(left), std::memory_order_relaxed);
    m_GainRight.store(AttenuationToGain(right), std::memory_order_relaxed);
}

// Adds to the mix rather than overwriting it, so buffers sum up. At the output rate frames are
// copied one to one; otherwise the 16.16 position advances by a fraction of a frame.
void Z_SoundBuffer::MixInto(float* mix, uint32_t frames)
{
    const float gl = m_GainLeft.load(std::memory_order_relaxed);
    const float gr = m_GainRight.load(std::memory_order_relaxed);
    const uint64_t start = m_Position.load(std::memory_order_acquire);
    uint64_t position = start;
    const uint64_t span = static_cast<uint64_t>(m_FrameCount) << 16;
    const int16_t* ring = m_Ring.data();
    if (m_Rate == Z_SOUND_OUTPUT_RATE) {
        uint32_t frame = static_cast<uint32_t>(position >> 16);
        for (uint32_t i = 0; i < frames; ++i) {
            if (m_Channels == 2) {
                mix[2 * i] += ring[2 * frame] * gl;
                mix[2 * i + 1] += ring[2 * frame + 1] * gr;
            } else {
                const float s = ring[frame];
                mix[2 * i] += s * gl;
                mix[2 * i + 1] += s * gr;
            }
            if (++frame == m_FrameCount)
                frame = 0;
        }
        position = static_cast<uint64_t>(frame) << 16;
    } else {
        // A lower rate: linear interpolation between neighbouring frames.
        const uint64_t step = (static_cast<uint64_t>(m_Rate) << 16) / Z_SOUND_OUTPUT_RATE;
        // At 22050 Hz the step is 32768, half a frame, so each ring frame covers two output
        // frames.
        for (uint32_t i = 0; i < frames; ++i) {
            const uint32_t frame = static_cast<uint32_t>(position >> 16);
            const uint32_t next = frame + 1 == m_FrameCount ? 0 : frame + 1;
            const float t = static_cast<float>(position & 0xFFFFu) / 65536.0f;
            for (uint32_t c = 0; c < 2; ++c) {
                const uint32_t ch = m_Channels == 2 ? c : 0;
                const float a = ring[frame * m_Channels + ch];
                const float b = ring[next * m_Channels + ch];
                mix[2 * i + c] += (a + (b - a) * t) * (c == 0 ? gl : gr);
            }
            position += step;
            // The step is far smaller than the ring, so one subtraction is enough to wrap.
            if (position >= span)
                position -= span;
        }
    }
    // A cursor set meanwhile (the buffer stopped and rewound for a new sound)
    // wins over the one this mix reached.
    uint64_t expected = start;
    // If the position no longer equals start, the exchange fails and this mix's result is dropped.
    m_Position.compare_exchange_strong(expected, position, std::memory_order_acq_rel);
}

// --- Device -----------------------------------------------------------------------

void Z_SoundDevice::SetBackEnd(Z_SoundBackEnd backEnd) { State().backEnd = backEnd; }
Z_SoundBackEnd Z_SoundDevice::GetBackEnd() { return State().backEnd; }
bool Z_SoundDevice::IsOpen() { return State().open; }

bool Z_SoundDevice::Open(const char** error)
{
    DeviceState& s = State();
    if (s.open)
        return true;
    *error = "";
    if (s.backEnd == Z_SOUND_BACKEND_SDL) {
        // The audio back ends print each failed probe of a missing device on
        // standard error; the caller reports the outcome in one line itself.
        const int quiet = Plat_QuietStandardErrorBegin();
        const int init = SDL_InitSubSystem(SDL_INIT_AUDIO);
        if (init != 0) {
            Plat_QuietStandardErrorEnd(quiet);
            *error = SDL_GetError();
            return false;
        }
        s.sdlAudio = true;
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = static_cast<int>(Z_SOUND_OUTPUT_RATE);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = SdlCallback;
        SDL_AudioSpec have;
        // The final 0 allows no format changes, so SDL converts if needed and the callback gets
        // the format asked for. The device opens paused until Start.
        s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        Plat_QuietStandardErrorEnd(quiet);
        if (s.device == 0) {
            *error = SDL_GetError();
            // Undone here, so a failed Open leaves nothing for Close to release.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            s.sdlAudio = false;
            return false;
        }
    }
    s.nullLastMs = PlatTime_TimeGetTime();
    s.open = true;
    return true;
}

void Z_SoundDevice::Start()
{
    DeviceState& s = State();
    if (s.open && s.device != 0)
        SDL_PauseAudioDevice(s.device, 0);
    // Restarts the clock, so AdvanceNull does not render the time between Open and Start.
    s.nullLastMs = PlatTime_TimeGetTime();
}

void Z_SoundDevice::Close()
{
    DeviceState& s = State();
    // The device goes before the audio subsystem it runs on. The buffers stay until
    // DestroyBuffers.
    if (s.device != 0) {
        SDL_CloseAudioDevice(s.device);
        s.device = 0;
    }
    if (s.sdlAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.sdlAudio = false;
    }
    s.open = false;
}

// The list owns the buffer; the returned pointer is valid until DestroyBuffers.
Z_SoundBuffer* Z_SoundDevice::CreateBuffer(uint32_t channels, uint32_t rate, bool hasPan)
{
    DeviceState& s = State();
    auto buffer = std::make_unique<Z_SoundBuffer>(channels, rate, hasPan);
    Z_SoundBuffer* made = buffer.get();
    CallbackLock lock(s.device);
    s.buffers.push_back(std::move(buffer));
    return made;
}

void Z_SoundDevice::DestroyBuffers()
{
    DeviceState& s = State();
    std::vector<std::unique_ptr<Z_SoundBuffer>> gone;
    {
        CallbackLock lock(s.device);
        // Only the swap runs under the lock; the buffers are freed when gone leaves scope, after
        // the callback can no longer reach them.
        gone.swap(s.buffers);
    }
}

void Z_SoundDevice::Render(int16_t* out, uint32_t frames)
{
    DeviceState& s = State();
    constexpr uint32_t kChunk = 512;
    float mix[2 * kChunk];
    while (frames > 0) {
        const uint32_t n = frames < kChunk ? frames : kChunk;
        std::memset(mix, 0, sizeof(float) * 2 * n);
        // Takes no lock itself: SDL already holds the device lock while its callback runs.
        for (const auto& buffer : s.buffers)
            if (buffer->IsPlaying())
                buffer->MixInto(mix, n);
        for (uint32_t i = 0; i < 2 * n; ++i) {
            // Clipping waits until all buffers are summed: 30000 + 10000 becomes 32767 instead of
            // wrapping round.
            const float v = std::nearbyint(mix[i]);
            out[i] = static_cast<int16_t>(v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v));
        }
        out += 2 * n;
        frames -= n;
    }
}

void Z_SoundDevice::AdvanceNull()
{
    DeviceState& s = State();
    const uint32_t now = PlatTime_TimeGetTime();
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
    // is 32 ms.
    const uint32_t elapsed = now - s.nullLastMs;
    s.nullLastMs = now;
    // At most a second at once, so a stalled clock cannot ask for a huge mix.
    const uint32_t frames = (elapsed > 1000 ? 1000 : elapsed) * (Z_SOUND_OUTPUT_RATE / 1000);
    s.nullScratch.resize(2u * 4410u);
    // The integer division gives 44 frames per millisecond, so the one-second limit is 44000
    // frames, rendered in ten passes.
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = frames - done < 4410u ? frames - done : 4410u;
        Render(s.nullScratch.data(), n);
        done += n;
    }
}
