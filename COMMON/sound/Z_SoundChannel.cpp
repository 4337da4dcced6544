/*
 * Streams one sound from a wave source through a converter into a looping ring buffer, and
 * controls its volume, fades and end. Open reads the format and has SetupStream derive the block
 * sizes; Start opens the converter and makes the first fill; Refill must then be called repeatedly
 * to follow the play cursor and top up the ring. m_Written and m_Played count output bytes, and
 * their difference is what is still queued. A fade is a factor on top of m_Volume, advanced by
 * UpdateFade. Refill, Stop and UpdateFade all end a sound through StopNow.
 */
#include "sound/Z_SoundChannel.h"

#include <cstring>

using namespace Z_SoundInternal;

void Z_SoundChannel::SetGroup(int32_t group, float minDistance, float maxDistance)
{
    m_Group = group;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    Reset();
}

void Z_SoundChannel::Reset()
{
    CloseStream();
    m_Name.Empty();
    m_Archive = nullptr;
    m_Image = nullptr;
    m_ImageSize = 0;
    m_Callback = nullptr;
    m_UserValue = 0;
    m_Priority = 0;
    m_Pan = 0.0f;
    m_Volume = 1.0f;
    m_Loop = 0;
    m_PauseStamp = 0;
    m_DestFormat = nullptr;
    m_SourceBlockAlign = m_DataSize = m_TotalOutputBytes = m_OutFrameBytes = 0;
    m_SamplesPerBlock = m_OutBlockBytes = m_BlockCount = m_TotalFrames = m_Rate = 0;
    m_EndReached = m_Failed = 0;
    m_EndPosition = m_Written = m_Played = 0;
    m_LastCursor = m_WriteOffset = 0;
    m_RingTouched = 0;
    m_Ready = 0;
    m_FadeActive = 0;
    m_FadeStart = 0;
    m_FadeDuration = 0.0f;
    m_FadeFrom = m_FadeTo = 1.0f;
    m_StopAfter = m_PauseAfter = m_SetVolumeAfter = 0;
    m_PendingVolume = 0.0f;
}

void Z_SoundChannel::CloseStream()
{
    m_Acm.Close();
    m_Source.Close();
}

// The pointer is cleared before the call, so a second Complete, even from inside the callback,
// does nothing.
void Z_SoundChannel::Complete()
{
    Z_SoundCallback callback = m_Callback;
    const uint32_t user = m_UserValue;
    m_Callback = nullptr;
    if (callback != nullptr)
        callback(user);
}

// --- Stream -----------------------------------------------------------------------------

int32_t Z_SoundChannel::Open()
{
    const int32_t code =
        m_Name.IsEmpty() ? m_Source.OpenMemory(m_Image, m_ImageSize) : m_Source.OpenFile(m_Name, m_Archive);
    if (code != Z_SOUND_OK) {
        m_Source.Close();
        return code;
    }
    const int32_t setup = SetupStream();
    if (setup != Z_SOUND_OK)
        m_Source.Close();
    return setup;
}

// Works out the units the stream code counts in: m_SourceBlockAlign source bytes become
// m_OutBlockBytes of 16-bit output. With 505 samples per block and stereo output that is 4 * 505 =
// 2020 bytes. It zeroes the counters, so a Seek has to come after it.
int32_t Z_SoundChannel::SetupStream()
{
    m_SourceFormat = m_Source.GetFormat();
    const Z_WaveFormat& f = m_SourceFormat;
    if (f.formatTag != Z_WAVE_FORMAT_PCM && f.formatTag != Z_WAVE_FORMAT_ADPCM)
        return Z_SOUND_BAD_FORMAT;
    // Group -1 has no output format: the source's own channel count is enough to measure a length,
    // but Start refuses.
    m_DestFormat = m_Group >= 0 ? GroupFormat(m_Group) : nullptr;
    // The buffer's rate is not converted: a sound must have it.
    if (m_DestFormat != nullptr && f.samplesPerSec != m_DestFormat->samplesPerSec)
        return Z_SOUND_BAD_FORMAT;
    const uint32_t outChannels = m_DestFormat != nullptr ? m_DestFormat->channels : f.channels;
    m_Rate = f.samplesPerSec;
    m_SourceBlockAlign = f.blockAlign;
    m_OutFrameBytes = 2u * outChannels;
    m_SamplesPerBlock = m_Source.GetSamplesPerBlock();
    m_OutBlockBytes = m_OutFrameBytes * m_SamplesPerBlock;
    // A block must fit twice in the ring, so that a refill always has room.
    if (m_OutBlockBytes == 0 || m_OutBlockBytes > Z_SOUND_RING_BYTES / 2)
        return Z_SOUND_BAD_FORMAT;
    m_DataSize = m_Source.GetDataSize();
    m_BlockCount = m_DataSize / m_SourceBlockAlign;
    uint64_t frames = static_cast<uint64_t>(m_SamplesPerBlock) * m_BlockCount;
    // The fact count cuts the padding of the last compressed block.
    if (m_Source.HasFact() && m_Source.GetFactCount() < frames)
        frames = m_Source.GetFactCount();
    if (frames * m_OutFrameBytes > 0x7FFFFFFFull)
        return Z_SOUND_BAD_FORMAT;
    m_TotalFrames = static_cast<uint32_t>(frames);
    m_TotalOutputBytes = m_TotalFrames * m_OutFrameBytes;
    m_EndReached = m_Failed = 0;
    m_EndPosition = m_Written = m_Played = 0;
    m_LastCursor = m_WriteOffset = 0;
    m_RingTouched = 0;
    return Z_SOUND_OK;
}

int32_t Z_SoundChannel::GetLength(float* outSeconds) const
{
    *outSeconds = 0.0f;
    if (m_TotalFrames == 0 || m_Rate == 0)
        return Z_SOUND_NOT_OPEN;
    *outSeconds = static_cast<float>(m_TotalFrames) / static_cast<float>(m_Rate);
    return Z_SOUND_OK;
}

int32_t Z_SoundChannel::GetPosition(float* outSeconds) const
{
    *outSeconds = 0.0f;
    if (m_OutFrameBytes == 0 || m_Rate == 0)
        return Z_SOUND_NOT_OPEN;
    // Negative while the previous pass is still sounding: with 10000 bytes in total and 3000
    // queued at the wrap it is -3000, reported as byte 7000.
    int64_t played = m_Played;
    // Just after a loop wrap the cursor has not yet reached the seam.
    if (played < 0)
        played += m_TotalOutputBytes;
    if (played < 0 || played >= static_cast<int64_t>(m_TotalOutputBytes))
        return Z_SOUND_NOT_OPEN;
    const uint64_t frames = static_cast<uint64_t>(played) / m_OutFrameBytes;
    *outSeconds = static_cast<float>(frames) / static_cast<float>(m_Rate);
    return Z_SOUND_OK;
}

// Moves to the start of the block that holds the wanted time. At 22050 Hz with 505 samples per
// block, 1.0 s falls in block 43, so play begins at frame 21715. Start resets the cursor and write
// offset but not the counters, so a Seek made before it holds.
int32_t Z_SoundChannel::Seek(float seconds)
{
    if (m_SamplesPerBlock == 0)
        return Z_SOUND_NOT_OPEN;
    const double frames = static_cast<double>(m_Rate) * static_cast<double>(seconds);
    // The negated test also refuses a NaN time.
    if (!(frames >= 0.0) || frames >= 4294967295.0)
        return Z_SOUND_NOT_OPEN;
    const uint64_t blocks = static_cast<uint64_t>(frames) / m_SamplesPerBlock;
    const uint64_t offset = blocks * m_SourceBlockAlign;
    if (offset >= m_DataSize)
        return Z_SOUND_NOT_OPEN;
    m_Source.Seek(static_cast<uint32_t>(offset));
    m_LastCursor = 0;
    m_Written = m_Played = static_cast<int64_t>(blocks * m_OutBlockBytes);
    return Z_SOUND_OK;
}

int32_t Z_SoundChannel::Start()
{
    if (m_Buffer == nullptr || m_DestFormat == nullptr)
        return Z_SOUND_DEVICE_ERROR;
    const int32_t code = m_Acm.Open(&m_SourceFormat, m_DestFormat);
    if (code != Z_SOUND_OK) {
        CloseStream();
        return code;
    }
    if (m_FadeActive) {
        ApplyVolume(0.0f);
        m_FadeStart = Now();
    } else {
        ApplyVolume(1.0f);
    }
    m_Buffer->Stop();
    m_Buffer->SetCurrentPosition(0);
    m_LastCursor = 0;
    m_WriteOffset = 0;
    // Set before Refill, which can end the sound through StopNow; the check below then sees
    // CHANNEL_FINISHED and leaves the buffer stopped.
    m_State = CHANNEL_PLAYING;
    Refill();
    if (m_State == CHANNEL_PLAYING)
        m_Buffer->Play();
    return Z_SOUND_OK;
}

// A failed sound keeps its planned length: Refill writes silence until m_Played reaches
// m_TotalOutputBytes, then stops the channel, even a looping one, and the callback runs.
void Z_SoundChannel::FailStream()
{
    CloseStream();
    m_Failed = 1;
    m_EndReached = 1;
    m_EndPosition = m_TotalOutputBytes;
}

// Copies in two parts where the ring wraps: at offset 20000, 8000 bytes split into 4576 and 3424,
// and the next write starts at 3424.
bool Z_SoundChannel::WriteToRing(const uint8_t* data, uint32_t bytes)
{
    if (bytes == 0)
        return true;
    uint8_t *p1, *p2;
    uint32_t n1, n2;
    if (!m_Buffer->Lock(m_WriteOffset, bytes, &p1, &n1, &p2, &n2))
        return false;
    std::memcpy(p1, data, n1);
    if (n2 > 0)
        std::memcpy(p2, data + n1, n2);
    m_Buffer->Unlock();
    m_Written += bytes;
    m_WriteOffset = (m_WriteOffset + bytes) % Z_SOUND_RING_BYTES;
    m_RingTouched = 1;
    return true;
}

void Z_SoundChannel::WriteSilence(uint32_t bytes)
{
    if (bytes == 0)
        return;
    uint8_t *p1, *p2;
    uint32_t n1, n2;
    // Until this sound has written something, the ring can still hold an earlier sound, so all of
    // it is cleared whatever size was asked. The counters therefore advance by n1 + n2, not by
    // bytes.
    const bool entire = m_RingTouched == 0;
    if (!m_Buffer->Lock(m_WriteOffset, bytes, &p1, &n1, &p2, &n2, entire)) {
        FailStream();
        return;
    }
    std::memset(p1, 0, n1);
    if (n2 > 0)
        std::memset(p2, 0, n2);
    m_Buffer->Unlock();
    m_Written += n1 + n2;
    m_WriteOffset = (m_WriteOffset + n1 + n2) % Z_SOUND_RING_BYTES;
    m_RingTouched = 1;
}

// Returns the output bytes queued, or 0 after a failure, with FailStream already called. The two
// buffers belong to the module, not to the channel, so two channels must not be in here at once.
uint32_t Z_SoundChannel::WriteData(uint32_t sourceBytes, bool final)
{
    if (m_Failed)
        return 0;
    uint8_t* input = InputBuffer(0);
    uint8_t* output = OutputBuffer(0);
    const uint8_t* data = nullptr;
    if (m_Source.Read(sourceBytes, input, &data) != Z_SOUND_OK) {
        FailStream();
        return 0;
    }
    uint32_t produced = 0;
    if (m_Acm.Convert(data, sourceBytes, output, Z_SOUND_RING_BYTES, &produced, final) != Z_SOUND_OK) {
        FailStream();
        return 0;
    }
    if (final) {
        // Nothing past the sound's length (the last block's padding).
        const int64_t left = static_cast<int64_t>(m_TotalOutputBytes) - m_Written;
        if (static_cast<int64_t>(produced) > left)
            produced = left > 0 ? static_cast<uint32_t>(left) : 0u;
    }
    if (!WriteToRing(output, produced)) {
        FailStream();
        return 0;
    }
    return produced;
}

void Z_SoundChannel::FillLooping(uint32_t units)
{
    // Whole passes follow each other in one go, so a loop shorter than the
    // free space never leaves a gap; each wrap drops the last block's
    // padding and starts the counters of the next pass.
    uint32_t passes = 0;
    while (units > 0 && !m_Failed) {
        const uint32_t remaining = m_DataSize - m_Source.GetBytesRead();
        if (remaining == 0) {
            // A pass that reads data uses at least one unit, so more wraps than units means no
            // progress.
            if (m_DataSize == 0 || ++passes > units)
                return;
            m_Source.Rewind();
            // Taking the total from both counters leaves their difference, the queued bytes,
            // unchanged.
            m_Written -= m_TotalOutputBytes;
            m_Played -= m_TotalOutputBytes;
            m_EndReached = 0;
            m_EndPosition = 0;
            continue;
        }
        uint64_t sourceBytes = static_cast<uint64_t>(units) * m_SourceBlockAlign;
        const bool final = sourceBytes >= remaining;
        if (final) {
            sourceBytes = remaining;
            m_EndReached = 1;
        }
        WriteData(static_cast<uint32_t>(sourceBytes), final);
        // Rounded up, so a short last block costs a full unit: with 5 units of 512 bytes and 1000
        // bytes remaining, 2 are used and 3 go to the next pass.
        const uint32_t used = static_cast<uint32_t>((sourceBytes + m_SourceBlockAlign - 1) / m_SourceBlockAlign);
        units = used >= units ? 0 : units - used;
    }
}

// Turns cursor movement into m_Played, ends a sound that has been heard out, and otherwise fills
// the free space. A full lap of the cursor cannot be seen, so calls must come more often than
// that: 24576 bytes last about 139 ms at 44100 Hz stereo.
int32_t Z_SoundChannel::Refill()
{
    if (!m_Ready || m_Buffer == nullptr)
        return Z_SOUND_OK;
    const uint32_t cursor = m_Buffer->GetCurrentPosition();
    // From 24000 to 1000 the cursor has wrapped and moved 576 + 1000 = 1576 bytes.
    const uint32_t advance =
        cursor >= m_LastCursor ? cursor - m_LastCursor : Z_SOUND_RING_BYTES - m_LastCursor + cursor;
    m_Played += advance;
    m_LastCursor = cursor;
    if (!m_EndReached && m_Played > m_Written)
        CountUnderrun();
    // Running out of source is not yet the end; the queued bytes must be heard first.
    if (m_EndReached && (!m_Loop || m_Failed) && m_Played >= m_EndPosition) {
        StopNow();
        return Z_SOUND_OK;
    }
    int64_t queued = m_Written - m_Played;
    if (queued < 0)
        queued = 0;
    if (queued > static_cast<int64_t>(Z_SOUND_RING_BYTES))
        queued = Z_SOUND_RING_BYTES;
    const uint32_t space = Z_SOUND_RING_BYTES - static_cast<uint32_t>(queued);
    if (m_Failed) {
        WriteSilence(space);
        return Z_SOUND_OK;
    }
    // Only whole blocks are converted: with 5000 bytes free and 2020 per block, 2 are written and
    // 960 bytes stay free.
    const uint32_t units = space / m_OutBlockBytes;
    const uint32_t remaining = m_DataSize - m_Source.GetBytesRead();
    uint32_t sourceBytes = units * m_SourceBlockAlign;
    if (sourceBytes >= remaining) {
        if (!m_EndReached) {
            m_EndReached = 1;
            m_EndPosition = m_TotalOutputBytes;
        }
        sourceBytes = remaining;
    }
    if (m_EndReached && !m_Loop) {
        // Once the source is used up, the remaining space is silenced on each refill, or the
        // cursor would run into old ring data before the stop.
        const uint32_t produced = sourceBytes > 0 ? WriteData(sourceBytes, true) : 0u;
        if (space > produced)
            WriteSilence(space - produced);
    } else if (m_Loop) {
        FillLooping(units);
    } else if (units > 0) {
        WriteData(sourceBytes, false);
    }
    return Z_SOUND_OK;
}

// --- Control ------------------------------------------------------------------------------

void Z_SoundChannel::StopNow()
{
    if (m_Buffer != nullptr)
        m_Buffer->Stop();
    // The callback finds the channel already finished and its stream closed. Reset must follow
    // Complete, since it clears the callback.
    m_State = CHANNEL_FINISHED;
    CloseStream();
    Complete();
    const uint32_t handle = m_Handle;
    Reset();
    m_Handle = handle;
    m_State = CHANNEL_FINISHED;
}

float Z_SoundChannel::CurrentFadeFactor() const
{
    if (!m_FadeActive)
        return 1.0f;
    if (m_FadeDuration <= 0.0f)
        return m_FadeTo;
    // A fade from 1 to 0 over 2 s gives 0.75 after 500 ms; Stop and Pause clamp values past the
    // end.
    const float elapsed = static_cast<float>(Now() - m_FadeStart) / 1000.0f;
    return m_FadeFrom + (m_FadeTo - m_FadeFrom) * elapsed / m_FadeDuration;
}

// Replaces a running fade and drops its end action, so callers set their own flag after this call.
void Z_SoundChannel::BeginFade(float from, float to, float duration)
{
    m_FadeActive = 1;
    m_FadeStart = Now();
    m_FadeDuration = duration;
    m_FadeFrom = from;
    m_FadeTo = to;
    m_StopAfter = m_PauseAfter = m_SetVolumeAfter = 0;
}

int32_t Z_SoundChannel::Stop(float fadeTime)
{
    if (fadeTime > 0.0f && m_State != CHANNEL_PAUSED && m_State != CHANNEL_FINISHED) {
        float from = CurrentFadeFactor();
        from = from < 0.0f ? 0.0f : (from > 1.0f ? 1.0f : from);
        BeginFade(from, 0.0f, fadeTime);
        m_StopAfter = 1;
        return Z_SOUND_OK;
    }
    StopNow();
    return Z_SOUND_OK;
}

int32_t Z_SoundChannel::Pause(float fadeTime)
{
    if (fadeTime > 0.0f) {
        float from = CurrentFadeFactor();
        from = from < 0.0f ? 0.0f : (from > 1.0f ? 1.0f : from);
        BeginFade(from, 0.0f, fadeTime);
        m_PauseAfter = 1;
        return Z_SOUND_OK;
    }
    if (m_Buffer != nullptr)
        m_Buffer->Stop();
    m_PauseStamp = Now();
    m_State = CHANNEL_PAUSED;
    return Z_SOUND_OK;
}

int32_t Z_SoundChannel::Resume(float fadeTime)
{
    const uint64_t pausedFor = Now() - m_PauseStamp;
    bool continued = false;
    // An untouched ring means the sound was paused before its first fill, so it goes back to
    // waiting for its start.
    if (m_RingTouched) {
        if (m_FadeActive) {
            // Shifts the fade by the pause: begun at 1000, paused at 1500 and resumed at 4500, it
            // now begins at 4000 and is still 500 ms in.
            m_FadeStart += pausedFor;
            continued = true;
        }
        m_State = CHANNEL_PLAYING;
        if (m_Buffer != nullptr)
            m_Buffer->Play();
    } else {
        m_State = CHANNEL_STARTING;
    }
    if (!continued && fadeTime > 0.0f)
        BeginFade(0.0f, 1.0f, fadeTime);
    m_PauseStamp = 0;
    return Z_SOUND_OK;
}

int32_t Z_SoundChannel::SetVolume(float volume, float fadeTime)
{
    // A fade that ends in a stop keeps going: the sound is on its way out.
    if (m_FadeActive && m_StopAfter) {
        m_Volume = volume;
        return Z_SOUND_OK;
    }
    if (fadeTime > 0.0f) {
        const float current = m_Volume * CurrentFadeFactor();
        BeginFade(1.0f, 1.0f, fadeTime);
        // UpdateFade clamps the factor to 0..1, so it can only lower m_Volume. With no other fade
        // running, going from 0.8 to 0.2 keeps m_Volume at 0.8 while the factor falls to 0.25;
        // going from 0.2 to 0.8 sets m_Volume at once and the factor climbs from 0.25.
        if (current > volume) {
            m_FadeFrom = 1.0f;
            m_FadeTo = current > 0.0f ? volume / current : 0.0f;
            m_SetVolumeAfter = 1;
            m_PendingVolume = volume;
        } else {
            m_Volume = volume;
            m_FadeTo = 1.0f;
            m_FadeFrom = volume > 0.0f ? current / volume : 0.0f;
        }
    }
    if (!m_FadeActive) {
        m_Volume = volume;
        return ApplyVolume(1.0f);
    }
    return Z_SOUND_OK;
}

int32_t Z_SoundChannel::SetPan(float pan)
{
    m_Pan = pan;
    if (m_Buffer == nullptr)
        return Z_SOUND_DEVICE_ERROR;
    m_Buffer->SetPan(Z_Sound::PanToAttenuation(pan));
    return Z_SOUND_OK;
}

int32_t Z_SoundChannel::ApplyVolume(float factor)
{
    if (m_Buffer == nullptr)
        return Z_SOUND_DEVICE_ERROR;
    m_Buffer->SetVolume(Z_Sound::VolumeToAttenuation(Master() * m_Volume * factor));
    return Z_SOUND_OK;
}

void Z_SoundChannel::UpdateFade()
{
    if (!m_FadeActive)
        return;
    const float elapsed = static_cast<float>(Now() - m_FadeStart) / 1000.0f;
    float factor;
    // The fade is cleared before its end action, so StopNow or Pause(0) finds none running.
    if (elapsed > m_FadeDuration) {
        m_FadeDuration = 0.0f;
        m_FadeStart = 0;
        m_FadeFrom = m_FadeTo = 0.0f;
        m_FadeActive = 0;
        factor = 1.0f;
        if (m_StopAfter) {
            m_StopAfter = 0;
            StopNow();
            return;
        }
        if (m_PauseAfter) {
            m_PauseAfter = 0;
            Pause(0.0f);
            return;
        }
        // Volume and factor switch together, 0.8 * 0.25 becoming 0.2 * 1, so the level does not
        // jump.
        if (m_SetVolumeAfter) {
            m_SetVolumeAfter = 0;
            m_Volume = m_PendingVolume;
        }
    } else {
        factor = m_FadeFrom + (m_FadeTo - m_FadeFrom) * elapsed / m_FadeDuration;
        factor = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
    }
    ApplyVolume(factor);
}
