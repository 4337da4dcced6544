/*
 * Plays sound effects and speech through a fixed table of voices held in one shared state object.
 * A play call picks a voice, measures the row's data through the cache, fills the voice in and
 * starts it in the engine, or leaves it silent or suppressed while its time runs on. Update then
 * moves positioned voices between those states. The engine reports each end through a callback
 * that only queues the voice index; DrainFinished later releases the data and frees or silences
 * the voice. Init must run before any play, and Shutdown needs the tables intact until its stops
 * are drained.
 */
#include "Audio/SfxPlayer.h"

#include <cmath>
#include <vector>

#include "Audio/AudioHooks.h"
#include "Platform/PlatTime.h"
#include "Data/DatLoader.h"
#include "sound/Z_Sound.h"
#include "sound/Z_SoundCache.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_Lock.h"
#include "z_standard/Z_Registry.h"
#include "z_standard/Z_Timer.h"

namespace {

constexpr uint32_t kCachePool = 4194304;

// One per data row, at the same index as the row. The entry stays null until MeasureRow first
// registers the row's file; the length is in seconds and lets later calls skip reading the data.
struct RowRecord
{
    Z_SoundCacheEntry* entry = nullptr;
    float length = 0.0f;
};

struct PlayerState
{
    int32_t enabled = 1;
    int32_t initialised = 0;
    // Master level, multiplied into each voice's own volume when it is sent to the engine. It is 0
    // while muted.
    float volume = 0.0f;
    // Level that unmuting returns to. SetMute refreshes it on muting and SetVolume while muted, so
    // at other times it can lag behind volume.
    float unmutedVolume = 1.0f;
    int32_t muted = 0;
    // Sized once in Init. A voice's index is the value given to the engine callback, so the order
    // must not change while sounds are running.
    std::vector<SfxVoice> voices;
    uint32_t idCounter = 0;
    std::vector<uint32_t> queue;
    uint32_t queueCount = 0;
    // Guards queue and queueCount. The callback takes it while already holding the engine lock, so
    // code that holds it must not go on to take the engine lock, or two threads could wait for
    // each other.
    Z_CriticalSection queueLock;
    std::vector<RowRecord> sounds;
    std::vector<RowRecord> speech;
    Z_MountHandle sfxArchive = nullptr;
    Z_MountHandle speechArchive = nullptr;
    float listener[3] = {0.0f, 0.0f, 0.0f};
    float front[3] = {0.0f, 1.0f, 0.0f};
    float top[3] = {0.0f, 0.0f, 1.0f};
    uint64_t lastUpdate = 0;
    Z_SoundCache cache;
};

// Built on first use, so calls that come before Init find the default values.
PlayerState& P()
{
    static PlayerState state;
    return state;
}

// Gate for most public calls: the player must be enabled and initialised, and the engine must be
// open as well, since it can be closed independently.
bool Ready()
{
    return P().enabled && P().initialised && Z_Sound::IsInitialized();
}

// Returns null both when no data is loaded and when the loader finds no such row; callers treat
// the two alike.
const DatSoundsRow* SoundRow(int32_t row)
{
    const DatLoader* data = AudioGame::Data();
    return data == nullptr ? nullptr : static_cast<const DatSoundsRow*>(data->FindRow(DAT_Sounds, row));
}

const DatSpeechFXRow* SpeechRow(int32_t row)
{
    const DatLoader* data = AudioGame::Data();
    return data == nullptr ? nullptr : static_cast<const DatSpeechFXRow*>(data->FindRow(DAT_SpeechFX, row));
}

const DatSoundEventsRow* EventRow(int32_t event)
{
    const DatLoader* data = AudioGame::Data();
    return data == nullptr ? nullptr : static_cast<const DatSoundEventsRow*>(data->FindRow(DAT_SoundEvents, event));
}

bool IsSpeechKind(int32_t kind) { return kind == SFX_KIND_SPEECH || kind == SFX_KIND_SPEECH_AT; }

void ResetVoice(SfxVoice& v) { v = SfxVoice(); }

// Id 0 means "no voice", so the counter steps over it when it wraps: after 4294967295 comes 1.
uint32_t NextId()
{
    if (++P().idCounter == 0)
        P().idCounter = 1;
    return P().idCounter;
}

SfxVoice* VoiceById(uint32_t id)
{
    // Free and not yet numbered voices carry id 0, so a lookup of 0 must fail before the search.
    if (id == 0)
        return nullptr;
    for (SfxVoice& v : P().voices)
        if (v.state != VOICE_FREE && v.id == id)
            return &v;
    return nullptr;
}

// The engine's completion callback: runs with the engine lock held, on the
// mixer thread or on the thread that stopped the sound.
void FinishedCallback(uint32_t index)
{
    PlayerState& p = P();
    Z_AutoLock hold(p.queueLock);
    // The queue has one slot per voice and drops what does not fit. Once Shutdown has emptied it,
    // its size is 0 and a late callback stores nothing.
    if (p.queueCount < p.queue.size())
        p.queue[p.queueCount++] = index;
}

// Ends the voices whose sounds the engine has finished. It runs from Update, from ChooseVoice and
// from Shutdown, so voice states change on the calling thread and not inside the engine's
// callback.
void DrainFinished()
{
    PlayerState& p = P();
    Z_AutoLock hold(p.queueLock);
    for (uint32_t i = 0; i < p.queueCount; ++i) {
        const uint32_t index = p.queue[i];
        if (index >= p.voices.size())
            continue;
        SfxVoice& v = p.voices[index];
        std::vector<RowRecord>& table = IsSpeechKind(v.kind) ? p.speech : p.sounds;
        // Gives back the hold StartVoice took on the cached data. Voices started by PlayFile have
        // row -1 and hold nothing in the cache.
        if (v.row >= 0 && static_cast<uint32_t>(v.row) < table.size() && table[v.row].entry != nullptr)
            p.cache.Release(table[v.row].entry);
        v.handle = 0;
        // A voice faded out because it became inaudible lives on without an engine sound and can
        // be restarted by Update. If a stop was requested during that fade, it is freed like any
        // other finished voice.
        if (v.state == VOICE_FADING_SILENT && !v.stopRequested)
            v.state = VOICE_SILENT;
        else
            ResetVoice(v);
    }
    p.queueCount = 0;
}

// Returns the index of a voice to use, or -1. A free voice wins outright; otherwise the one with
// the highest score is taken, and only if it scores above the new sound's priority. A larger
// priority number therefore means a less important sound.
int32_t ChooseVoice(uint32_t priority)
{
    PlayerState& p = P();
    for (size_t i = 0; i < p.voices.size(); ++i)
        if (p.voices[i].state == VOICE_FREE)
            return static_cast<int32_t>(i);
    int32_t winner = -1;
    uint32_t best = priority;
    for (size_t i = 0; i < p.voices.size(); ++i) {
        const SfxVoice& v = p.voices[i];
        if (v.state != VOICE_PLAYING && v.state != VOICE_SILENT && v.state != VOICE_SUPPRESSED)
            continue;
        // Loops count half and so are harder to displace, while unheard one-shots gain 100 and go
        // more easily. For a new sound of priority 100, a loop of 300 scores 150 and a silent
        // one-shot of 80 scores 180, so the silent one is taken. A playing one-shot of 100 stays,
        // as equal scores do not win.
        uint32_t score = v.priority;
        if (v.loop)
            score >>= 1;
        else if (v.state != VOICE_PLAYING)
            score += 100;
        if (score > best) {
            best = score;
            winner = static_cast<int32_t>(i);
        }
    }
    if (winner < 0)
        return -1;
    SfxVoice& v = p.voices[winner];
    // The immediate stop queues the voice's index, and draining must come before the reset because
    // it reads the voice's kind and row to release the right cache entry. An index left in the
    // queue would later end whatever sound had taken over the voice.
    if (v.state == VOICE_PLAYING) {
        v.stopRequested = 1;
        Z_Sound::Stop(v.handle, 0.0f);
        DrainFinished();
    }
    ResetVoice(v);
    return winner;
}

// Finds a row's length in seconds, returning 0 on success. The first call registers the file with
// the cache and acquires its data just long enough to read the length; once an entry exists, the
// stored length is returned without touching the data.
int32_t MeasureRow(bool speech, int32_t row, float* outSeconds)
{
    PlayerState& p = P();
    *outSeconds = 0.0f;
    std::vector<RowRecord>& table = speech ? p.speech : p.sounds;
    // Also covers the time before Init and after Shutdown, when both tables are empty and no row
    // is in range.
    if (row < 0 || static_cast<uint32_t>(row) >= table.size())
        return SFX_ROW_UNAVAILABLE;
    RowRecord& r = table[row];
    if (r.entry != nullptr) {
        *outSeconds = r.length;
        return 0;
    }
    Z_String name;
    if (speech) {
        const DatSpeechFXRow* s = SpeechRow(row);
        if (s == nullptr)
            return SFX_ROW_UNAVAILABLE;
        name = s->c1;
    } else {
        const DatSoundsRow* s = SoundRow(row);
        if (s == nullptr)
            return SFX_ROW_UNAVAILABLE;
        name = s->c1;
    }
    if (name.IsEmpty())
        return SFX_ROW_UNAVAILABLE;
    Z_Sound::Lock();
    r.entry = p.cache.Register(name);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    const int32_t acquired = r.entry != nullptr ? p.cache.Acquire(r.entry, &data, &size) : 0;
    Z_Sound::Unlock();
    if (r.entry == nullptr || !acquired)
        return SFX_ROW_UNAVAILABLE;
    float length = 0.0f;
    // Data whose length cannot be read still counts as measured, with length 0; the play functions
    // then refuse it with result 1.
    if (Z_Sound::GetDataLength(data, size, &length) != Z_SOUND_OK)
        length = 0.0f;
    r.length = length;
    {
        Z_AutoLock hold(p.queueLock);
        p.cache.Release(r.entry);
    }
    *outSeconds = length;
    return 0;
}

// Starts a voice's sound from the cache; `volume` -1 keeps the voice's own.
int32_t StartVoice(int32_t index, float volume)
{
    PlayerState& p = P();
    SfxVoice& v = p.voices[index];
    const bool speech = IsSpeechKind(v.kind);
    std::vector<RowRecord>& table = speech ? p.speech : p.sounds;
    float length = 0.0f;
    // Besides checking the row, this guarantees that its record has a cache entry for the acquire
    // below.
    if (MeasureRow(speech, v.row, &length) != 0) {
        ResetVoice(v);
        return SFX_ROW_UNAVAILABLE;
    }
    RowRecord& r = table[v.row];
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    Z_Sound::Lock();
    // This hold lasts as long as the sound plays, because the engine reads straight from the
    // cached data. DrainFinished makes the matching release.
    const int32_t acquired = p.cache.Acquire(r.entry, &data, &size);
    Z_Sound::Unlock();
    if (!acquired) {
        ResetVoice(v);
        return SFX_ROW_UNAVAILABLE;
    }
    const float use = volume == -1.0f ? v.volume : volume;
    uint32_t handle = 0;
    // The voice index travels with the sound and comes back through FinishedCallback. The elapsed
    // time is the start offset, so a voice that was silent for a while joins its sound at the
    // point it would have reached.
    const int32_t code =
        Z_Sound::Play(Z_String(), nullptr, data, size, FinishedCallback, static_cast<uint32_t>(index), v.group,
                      &handle, v.priority, v.loop, use * p.volume, v.pan, v.fadeIn, v.elapsed);
    if (code != Z_SOUND_OK) {
        v.state = VOICE_START_FAILED;
        return code;
    }
    v.handle = handle;
    return 0;
}

float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Volume and pan of a position for the listener. The position's height is
// replaced by the listener's, so later distances are measured level.
void ComputePositional(SfxVoice& v, float volume, float* outVolume, float* outPan)
{
    PlayerState& p = P();
    const float d = Length3(v.position[0] - p.listener[0], v.position[1] - p.listener[1],
                            v.position[2] - p.listener[2]);
    float result;
    // Full volume up to minDistance, then a straight fall to 0 at maxDistance. With volume 0.8,
    // limits 10 and 50 and a distance of 20, the result is 0.8 * (1 - 10 / 40) = 0.6. Equal limits
    // never reach the division, since one of the first two cases applies.
    if (d <= v.minDistance)
        result = volume;
    else if (d > v.maxDistance)
        result = 0.0f;
    else
        result = volume * (1.0f - (d - v.minDistance) / (v.maxDistance - v.minDistance));
    v.position[2] = p.listener[2];
    float fx = p.front[0], fy = p.front[1];
    const float fl = std::sqrt(fx * fx + fy * fy);
    float pan = 0.0f;
    // Only the horizontal part of the front vector counts. A listener looking straight up or down
    // has none, and the pan stays centred.
    if (fl > 0.0f) {
        fx /= fl;
        fy /= fl;
        const float vx = v.position[0] - p.listener[0];
        const float vy = v.position[1] - p.listener[1];
        const float along = vx * fx + vy * fy;
        // Sideways distance from the listener's line of sight, which reaches full pan at
        // minDistance. With the listener at the origin facing (0, 1), a voice at (-3, 4) and
        // minDistance 10, along is 4 and lateral is 3, giving 0.3; being on the left, it becomes
        // -0.3.
        const float lateral = std::sqrt((fx * along - vx) * (fx * along - vx) + (fy * along - vy) * (fy * along - vy));
        pan = (v.minDistance <= 0.0f || lateral >= v.minDistance) ? 1.0f : lateral / v.minDistance;
        // Left of the line through the listener along the front vector.
        const float nx = -fy, ny = fx;
        if (nx * v.position[0] + ny * v.position[1] > nx * p.listener[0] + ny * p.listener[1])
            pan = -pan;
    }
    *outVolume = result;
    *outPan = pan;
}

// Tells whether the voice should be held back because its event is already being heard. Only other
// voices in the playing state count, so silent and suppressed ones take up none of the limit.
bool IsOverEventLimit(int32_t index)
{
    PlayerState& p = P();
    const SfxVoice& w = p.voices[index];
    if (w.event < 0 || static_cast<uint32_t>(w.event) >= SFX_EVENT_ROWS)
        return false;
    const DatSoundEventsRow* row = EventRow(w.event);
    const uint32_t limit = row != nullptr ? row->c4 : 0u;
    uint32_t count = 0;
    for (size_t i = 0; i < p.voices.size(); ++i) {
        const SfxVoice& v = p.voices[i];
        if (static_cast<int32_t>(i) == index || v.state != VOICE_PLAYING || v.event != w.event)
            continue;
        // With a limit of 3 the voice may join two playing voices, but not a third. A missing row
        // gives limit 0, which, like 1, allows no other playing voice.
        if (++count >= limit)
            return true;
        // Two voices of one event less than 0.2 s apart in their running time are not played
        // together, even below the limit.
        if (std::fabs(v.elapsed - w.elapsed) < 0.2f)
            return true;
        // For a looping candidate, a voice close to its end counts as close to the start. With
        // length 5.0 and elapsed 4.9 against a candidate at 0.0, the difference is 0.1 and the
        // candidate is held back.
        if (w.loop && std::fabs((v.length - v.elapsed) - w.elapsed) < 0.2f)
            return true;
    }
    return false;
}

// Brings a silent or suppressed voice back to the engine at its current running time, with a 0.2 s
// fade-in. Over the event limit it stays suppressed, and Update tries again on later frames.
void RestartVoice(int32_t index, float pan, float volume)
{
    SfxVoice& v = P().voices[index];
    if (v.elapsed < 0.0f || v.elapsed > v.length)
        v.elapsed = 0.0f;
    if (v.kind == SFX_KIND_SOUND_AT && IsOverEventLimit(index)) {
        v.state = VOICE_SUPPRESSED;
        return;
    }
    // Must be set before StartVoice, which replaces the state when the start fails.
    v.state = VOICE_PLAYING;
    v.fadeIn = 0.2f;
    v.pan = pan;
    StartVoice(index, volume);
}

// Volume after distance, or 0 when the voice checks for fog and its point is not visible. A result
// of 0 is what makes callers silence the voice.
float AudibleVolume(SfxVoice& v, float* pan)
{
    float volume = 0.0f;
    ComputePositional(v, v.volume, &volume, pan);
    if (v.fogCheck && !AudioGame::IsPointVisible(v.position[0], v.position[1]))
        volume = 0.0f;
    return volume;
}

// Common start of the positioned plays: a voice filled in and given its id.
int32_t PlayPositioned(int32_t kind, int32_t row, int32_t event, uint32_t* outId, int32_t group, uint32_t priority,
                       int32_t loop, float volume, const float* position, float minDistance, float maxDistance,
                       float fadeIn, int32_t fogCheck)
{
    PlayerState& p = P();
    *outId = 0;
    if (!Ready())
        return 1;
    const int32_t index = ChooseVoice(priority);
    if (index < 0)
        return 1;
    float length = 0.0f;
    const bool speech = IsSpeechKind(kind);
    const int32_t measured = MeasureRow(speech, row, &length);
    if (measured != 0)
        return measured;
    if (length <= 0.0f)
        return 1;
    SfxVoice& v = p.voices[index];
    v.kind = kind;
    v.row = row;
    v.event = event;
    v.group = group;
    v.state = VOICE_PLAYING;
    v.priority = priority;
    v.loop = loop;
    v.volume = volume;
    v.minDistance = minDistance;
    v.maxDistance = maxDistance;
    v.fadeIn = fadeIn;
    v.fogCheck = fogCheck;
    v.elapsed = 0.0f;
    v.handle = 0;
    v.length = length;
    // The id is given before it is known whether the voice will be heard, so the caller can stop,
    // pause or move a voice that begins silent or suppressed.
    v.id = NextId();
    *outId = v.id;
    float use = volume;
    if (position != nullptr) {
        v.position[0] = position[0];
        v.position[1] = position[1];
        v.position[2] = position[2];
        v.unpositioned = 0;
        float pan = 0.0f;
        use = AudibleVolume(v, &pan);
        v.pan = pan;
    } else {
        v.unpositioned = 1;
    }
    // Not a failure: the voice keeps its place and its time runs in Update, which starts it when
    // it becomes audible.
    if (use <= 0.0f) {
        v.state = VOICE_SILENT;
        return 0;
    }
    if (kind == SFX_KIND_SOUND_AT && IsOverEventLimit(index)) {
        v.state = VOICE_SUPPRESSED;
        return 0;
    }
    const int32_t code = StartVoice(index, use);
    return code;
}

}  // namespace

// --- Life cycle ------------------------------------------------------------------------------

void SfxPlayer::SetEnabled(int32_t enabled) { P().enabled = enabled != 0 ? 1 : 0; }
int32_t SfxPlayer::IsEnabled() { return P().enabled; }

// Sets up the tables, archives and saved volume. A count of 0 turns the player off and still
// returns 0; a second call without Shutdown is rejected and leaves the running voices alone.
int32_t SfxPlayer::Init(uint32_t voiceCount)
{
    PlayerState& p = P();
    if (!p.enabled)
        return 0;
    if (voiceCount == 0) {
        p.enabled = 0;
        return 0;
    }
    if (p.initialised)
        return SFX_ALREADY_INITIALISED;
    p.volume = 1.0f;
    p.unmutedVolume = 1.0f;
    p.muted = 0;
    p.initialised = 1;
    p.sounds.assign(SFX_SOUND_ROWS, RowRecord());
    p.speech.assign(SFX_SPEECH_ROWS, RowRecord());
    p.cache.Reset(kCachePool);
    p.voices.assign(voiceCount, SfxVoice());
    p.queue.assign(voiceCount, 0);
    p.queueCount = 0;
    p.sfxArchive = Z_MountArchive(Z_String(u"Sound\\SFX.KPX"));
    p.speechArchive = Z_MountArchive(Z_String(u"Sound\\SPEECHFX.KPX"), true);
    if (AudioGame::ArchiveOverride()) {
        if (Z_Archive* a = Z_GetArchive(p.sfxArchive))
            a->SetOverrideDirectory(Z_String(u"Sound\\SFX"));
        if (Z_Archive* a = Z_GetArchive(p.speechArchive))
            a->SetOverrideDirectory(Z_String(u"Sound\\SpeechFX"));
    }
    // Starting the clock here keeps the first Update from counting time that passed before Init.
    p.lastUpdate = Z_ReadPerformanceCounter();
    float v = 0.0f;
    // The volume is read before the mute flag because SetMute saves the current volume as the
    // level to return to. In the other order, that level would be stored through the muted path
    // instead.
    if (Audio_ReadRegistryVolume(u"SFXVolume", &v))
        SetVolume(v);
    uint32_t mute = 0;
    if (Z_RegReadDWord(Z_String(u"SFXMute"), &mute))
        SetMute(mute != 0 ? 1 : 0);
    return 0;
}

// Stops all voices, waits for their fades and releases everything. Negative fade times count as 0,
// which skips the wait.
int32_t SfxPlayer::Shutdown(float fadeTime)
{
    PlayerState& p = P();
    if (!p.enabled)
        return 0;
    if (!Z_Sound::IsInitialized())
        return SFX_DEVICE_NOT_OPEN;
    if (!p.initialised)
        return SFX_NOT_INITIALISED;
    if (fadeTime < 0.0f)
        fadeTime = 0.0f;
    // Must happen while the player is still marked initialised, since StopAll and Stop do nothing
    // once Ready fails.
    StopAll(fadeTime);
    DrainFinished();
    if (fadeTime > 0.0f) {
        // Bounded: a fade longer than this has gone wrong.
        const uint32_t start = Z_GetTickCount();
        int32_t any = 1;
        // The loop has to drain as it waits, because a voice leaves the active states only through
        // the queue. A 2 s fade is given at most 5000 + 2000 = 7000 ms.
        while (AnyVoiceActive(&any) == 0 && any && Z_TickDiff(start, Z_GetTickCount()) < 5000u + 1000u * fadeTime) {
            PlatTime_Sleep(10);
            DrainFinished();
        }
    }
    p.initialised = 0;
    p.volume = 0.0f;
    // The row records point at cache entries, so both tables are emptied together with the cache.
    p.cache.Clear();
    p.sounds.clear();
    p.speech.clear();
    p.sfxArchive = Z_UnmountArchive(p.sfxArchive);
    p.speechArchive = Z_UnmountArchive(p.speechArchive);
    p.sfxArchive = p.speechArchive = nullptr;
    p.voices.clear();
    p.queue.clear();
    p.queueCount = 0;
    return 0;
}

void SfxPlayer::SetListenerPosition(const float position[3])
{
    for (int i = 0; i < 3; ++i)
        P().listener[i] = position[i];
}

void SfxPlayer::GetListenerPosition(float position[3])
{
    for (int i = 0; i < 3; ++i)
        position[i] = P().listener[i];
}

void SfxPlayer::SetListenerOrientation(const float front[3], const float top[3])
{
    for (int i = 0; i < 3; ++i) {
        P().front[i] = front[i];
        P().top[i] = top[i];
    }
}

// Called once a frame. Finished sounds are drained first, so the loop below sees freed voices as
// free; then each positioned voice is advanced in time and moved between playing, silent and
// suppressed as its volume changes.
void SfxPlayer::Update()
{
    PlayerState& p = P();
    if (!Ready())
        return;
    DrainFinished();
    const uint64_t now = Z_ReadPerformanceCounter();
    const float dt = Z_SecondsBetween(p.lastUpdate, now);
    p.lastUpdate = now;
    for (size_t i = 0; i < p.voices.size(); ++i) {
        SfxVoice& v = p.voices[i];
        // The unpositioned kinds need nothing here: their volume is set by the control calls and
        // their end comes from the engine.
        if (v.state == VOICE_FREE || (v.kind != SFX_KIND_SOUND_AT && v.kind != SFX_KIND_SPEECH_AT))
            continue;
        if (v.state == VOICE_PAUSED_PLAYING || v.state == VOICE_PAUSED_SILENT || v.state == VOICE_PAUSED_SUPPRESSED)
            continue;
        v.elapsed += dt;
        // The length test also keeps fmod from dividing by 0. A loop carries its overshoot along:
        // 5.3 s into a 5.0 s sound becomes 0.3 s.
        if (v.length > 0.0f && v.elapsed >= v.length) {
            if (v.state == VOICE_PLAYING || v.state == VOICE_FADING_SILENT) {
                if (v.loop)
                    v.elapsed = std::fmod(v.elapsed, v.length);
            } else if (v.state == VOICE_SILENT || v.state == VOICE_SUPPRESSED) {
                // A silent or suppressed voice has no engine sound and so gets no callback; a
                // one-shot must be freed here when its time is up. A playing one-shot is left for
                // the callback to end.
                if (!v.loop) {
                    ResetVoice(v);
                    continue;
                }
                v.elapsed = std::fmod(v.elapsed, v.length);
            }
        }
        if (!v.unpositioned &&
            (v.state == VOICE_PLAYING || v.state == VOICE_SILENT || v.state == VOICE_SUPPRESSED)) {
            float pan = 0.0f;
            const float volume = AudibleVolume(v, &pan);
            if (volume <= 0.0f) {
                if (v.state == VOICE_PLAYING) {
                    // The short fade ends in the callback, and DrainFinished then turns the voice
                    // silent. Until then it cannot be restarted, even if it becomes audible again.
                    Z_Sound::Stop(v.handle, 0.1f);
                    v.state = VOICE_FADING_SILENT;
                } else if (v.state == VOICE_SUPPRESSED) {
                    v.state = VOICE_SILENT;
                }
            } else if (v.state == VOICE_PLAYING) {
                v.pan = pan;
                Z_Sound::SetPan(v.handle, pan);
                Z_Sound::SetVolume(v.handle, volume * p.volume, 0.0f);
            } else {
                RestartVoice(static_cast<int32_t>(i), pan, volume);
            }
        }
        // The voice leaves this state only when the engine reports the end, so the stop is
        // repeated if the sound is still playing with no fade-out under way.
        if (v.state == VOICE_FADING_SILENT) {
            int32_t playing = 0;
            if (Z_Sound::IsPlaying(v.handle, &playing) == Z_SOUND_OK && playing && !Z_Sound::IsFadingOut(v.handle))
                Z_Sound::Stop(v.handle, 0.1f);
        }
    }
}

// --- Playing -----------------------------------------------------------------------------------

int32_t SfxPlayer::PlayFile(const Z_String& name, uint32_t* outId, Z_MountHandle archive, int32_t group,
                            uint32_t priority, int32_t loop, float volume, float pan, float fadeIn)
{
    PlayerState& p = P();
    *outId = 0;
    if (!Ready())
        return 1;
    const int32_t index = ChooseVoice(priority);
    if (index < 0)
        return 1;
    float length = 0.0f;
    if (Z_Sound::GetFileLength(name, nullptr, &length) != Z_SOUND_OK || length <= 0.0f)
        return 1;
    SfxVoice& v = p.voices[index];
    v.kind = SFX_KIND_SOUND;
    // Marks the voice as holding no cache entry, so DrainFinished releases nothing for it.
    v.row = -1;
    v.event = -1;
    v.state = VOICE_PLAYING;
    v.group = group;
    v.priority = priority;
    v.loop = loop;
    v.volume = volume;
    v.pan = pan;
    v.fadeIn = fadeIn;
    v.fogCheck = 1;
    v.elapsed = 0.0f;
    uint32_t handle = 0;
    const int32_t code = Z_Sound::Play(name, archive, nullptr, 0, FinishedCallback, static_cast<uint32_t>(index),
                                       group, &handle, priority, loop, volume * p.volume, pan, fadeIn, 0.0f);
    if (code != Z_SOUND_OK) {
        v.state = VOICE_START_FAILED;
        return code;
    }
    v.handle = handle;
    v.id = NextId();
    v.length = length;
    *outId = v.id;
    return 0;
}

// Shared path of PlaySound and PlaySpeech. Unlike PlayPositioned, it starts the sound at once and
// gives out an id only after the start succeeded; on failure outId stays 0.
static int32_t PlayUnpositioned(int32_t kind, int32_t row, uint32_t* outId, int32_t group, uint32_t priority,
                                int32_t loop, float volume, float pan, float fadeIn)
{
    PlayerState& p = P();
    *outId = 0;
    if (!Ready())
        return 1;
    const int32_t index = ChooseVoice(priority);
    if (index < 0)
        return 1;
    float length = 0.0f;
    const int32_t measured = MeasureRow(IsSpeechKind(kind), row, &length);
    if (measured != 0)
        return measured;
    if (length <= 0.0f)
        return 1;
    SfxVoice& v = p.voices[index];
    v.kind = kind;
    v.row = row;
    v.event = -1;
    v.state = VOICE_PLAYING;
    v.group = group;
    v.priority = priority;
    v.loop = loop;
    v.volume = volume;
    v.pan = pan;
    v.fadeIn = fadeIn;
    v.fogCheck = 1;
    v.elapsed = 0.0f;
    v.unpositioned = 1;
    const int32_t code = StartVoice(index, -1.0f);
    if (code != 0)
        return code;
    v.id = NextId();
    v.length = length;
    *outId = v.id;
    return 0;
}

int32_t SfxPlayer::PlaySound(int32_t row, uint32_t* outId, int32_t group, uint32_t priority, int32_t loop,
                             float volume, float pan, float fadeIn)
{
    return PlayUnpositioned(SFX_KIND_SOUND, row, outId, group, priority, loop, volume, pan, fadeIn);
}

int32_t SfxPlayer::PlaySpeech(int32_t row, uint32_t* outId, uint32_t priority, float volume, float pan)
{
    return PlayUnpositioned(SFX_KIND_SPEECH, row, outId, Z_SOUND_GROUP_MONO, priority, 0, volume, pan, 0.0f);
}

int32_t SfxPlayer::PlaySoundAt(int32_t row, int32_t event, uint32_t* outId, int32_t group, uint32_t priority,
                               int32_t loop, float volume, const float* position, float minDistance,
                               float maxDistance, float fadeIn, int32_t fogCheck)
{
    return PlayPositioned(SFX_KIND_SOUND_AT, row, event, outId, group, priority, loop, volume, position, minDistance,
                          maxDistance, fadeIn, fogCheck);
}

int32_t SfxPlayer::PlaySpeechAt(int32_t row, uint32_t* outId, uint32_t priority, float volume,
                                const float* position, float minDistance, float maxDistance)
{
    // Speech belongs to no event, so it is never held back by an event limit.
    return PlayPositioned(SFX_KIND_SPEECH_AT, row, -1, outId, Z_SOUND_GROUP_MONO, priority, 0, volume, position,
                          minDistance, maxDistance, 0.0f, 1);
}

// --- Control ------------------------------------------------------------------------------------

int32_t SfxPlayer::Stop(uint32_t id, float fadeTime)
{
    if (!Ready())
        return 0;
    SfxVoice* v = VoiceById(id);
    if (v == nullptr)
        return 1;
    // Recorded before looking at the state: a voice already fading to silence needs no further
    // stop, and this flag makes DrainFinished free it instead of keeping it silent.
    v->stopRequested = 1;
    switch (v->state) {
    case VOICE_PLAYING:
    case VOICE_PAUSED_PLAYING: {
        int32_t playing = 0;
        // The voice keeps its state and id until the engine's finish is drained, so IsVoiceActive
        // remains true during the fade.
        if (Z_Sound::IsPlaying(v->handle, &playing) == Z_SOUND_OK && playing)
            Z_Sound::Stop(v->handle, fadeTime);
        break;
    }
    case VOICE_SILENT:
    case VOICE_SUPPRESSED:
    case VOICE_PAUSED_SILENT:
    case VOICE_PAUSED_SUPPRESSED:
        // No engine sound exists in these states, so no callback would ever free the voice.
        ResetVoice(*v);
        break;
    default:
        break;
    }
    return 0;
}

int32_t SfxPlayer::StopAll(float fadeTime)
{
    if (!Ready())
        return 0;
    for (SfxVoice& v : P().voices)
        if (v.id != 0)
            Stop(v.id, fadeTime);
    return 0;
}

// Each pausable state has its own paused form, so Resume can return the voice to where it was.
// Update skips paused voices, which freezes their running time.
int32_t SfxPlayer::Pause(uint32_t id, float fadeTime)
{
    if (!Ready())
        return 0;
    SfxVoice* v = VoiceById(id);
    if (v == nullptr)
        return 1;
    switch (v->state) {
    case VOICE_PLAYING:
        // A voice already asked to stop is not paused but stopped again with the new fade time;
        // pausing would keep it alive.
        if (v->stopRequested) {
            Z_Sound::Stop(v->handle, fadeTime);
        } else {
            Z_Sound::Pause(v->handle, fadeTime);
            v->state = VOICE_PAUSED_PLAYING;
        }
        break;
    case VOICE_SILENT: v->state = VOICE_PAUSED_SILENT; break;
    case VOICE_SUPPRESSED: v->state = VOICE_PAUSED_SUPPRESSED; break;
    default: break;
    }
    return 0;
}

int32_t SfxPlayer::Resume(uint32_t id, float fadeTime)
{
    if (!Ready())
        return 0;
    SfxVoice* v = VoiceById(id);
    if (v == nullptr)
        return 1;
    switch (v->state) {
    case VOICE_PAUSED_PLAYING:
        v->state = VOICE_PLAYING;
        Z_Sound::Resume(v->handle, fadeTime);
        return 0;
    case VOICE_PAUSED_SILENT: v->state = VOICE_SILENT; return 0;
    case VOICE_PAUSED_SUPPRESSED: v->state = VOICE_SUPPRESSED; return 0;
    // A voice that is not paused gives 1, the same result as an unknown id.
    default: return 1;
    }
}

int32_t SfxPlayer::PauseVoices(float fadeTime, uint32_t minPriority)
{
    if (!Ready())
        return 0;
    // Larger numbers are less important, so the threshold spares the important voices: with
    // minPriority 50, a voice of 100 is paused and one of 20 plays on.
    for (SfxVoice& v : P().voices)
        if (v.id != 0 && v.priority >= minPriority)
            Pause(v.id, fadeTime);
    return 0;
}

int32_t SfxPlayer::ResumeVoices(float fadeTime, uint32_t minPriority)
{
    if (!Ready())
        return 0;
    for (SfxVoice& v : P().voices)
        if (v.id != 0 && v.priority >= minPriority)
            Resume(v.id, fadeTime);
    return 0;
}

int32_t SfxPlayer::SetVoiceVolume(uint32_t id, float volume)
{
    if (!Ready())
        return 0;
    SfxVoice* v = VoiceById(id);
    if (v == nullptr)
        return 1;
    v->volume = volume;
    // Sent without distance falloff. For a playing positioned voice, the next Update works the
    // level out again from the stored volume.
    Z_Sound::SetVolume(v->handle, volume * P().volume, 0.0f);
    return 0;
}

int32_t SfxPlayer::SetVoicePosition(uint32_t id, const float position[3])
{
    if (!Ready())
        return 0;
    SfxVoice* v = VoiceById(id);
    if (v == nullptr)
        return 1;
    for (int i = 0; i < 3; ++i)
        v->position[i] = position[i];
    // A voice started without a position begins to follow the listener from the next Update,
    // provided it is of a positioned kind.
    v->unpositioned = 0;
    return 0;
}

bool SfxPlayer::IsVoiceActive(uint32_t id)
{
    return Ready() && VoiceById(id) != nullptr;
}

// Counts only states that have a sound in the engine, so silent and suppressed voices do not
// prolong the wait in Shutdown.
int32_t SfxPlayer::AnyVoiceActive(int32_t* out)
{
    *out = 0;
    for (const SfxVoice& v : P().voices)
        if (v.state == VOICE_PLAYING || v.state == VOICE_FADING_SILENT || v.state == VOICE_PAUSED_PLAYING)
            *out = 1;
    return 0;
}

// --- Volume ----------------------------------------------------------------------------------------

int32_t SfxPlayer::SetVolume(float volume)
{
    PlayerState& p = P();
    // While muted, the new level is only remembered and takes effect when the mute is lifted.
    if (p.muted) {
        p.unmutedVolume = volume;
        return 0;
    }
    p.volume = volume;
    // Unpositioned voices depend on this loop, as Update never sets their volume. Positioned ones
    // get their falloff back on the next Update.
    for (SfxVoice& v : p.voices)
        if (v.state == VOICE_PLAYING && v.handle != 0)
            Z_Sound::SetVolume(v.handle, volume * v.volume, 0.0f);
    return 0;
}

int32_t SfxPlayer::GetVolume(float* out)
{
    *out = P().volume;
    return 0;
}

int32_t SfxPlayer::GetUnmutedVolume(float* out)
{
    *out = P().unmutedVolume;
    return 0;
}

int32_t SfxPlayer::SetMute(int32_t on)
{
    PlayerState& p = P();
    on = on != 0 ? 1 : 0;
    if (on == p.muted)
        return 1;
    if (on) {
        // The flag is set last because SetVolume with the flag on would store 0 as the level to
        // return to. For the same reason the flag is cleared first when unmuting, so that
        // SetVolume really applies the level.
        p.unmutedVolume = p.volume;
        SetVolume(0.0f);
        p.muted = 1;
    } else {
        p.muted = 0;
        SetVolume(p.unmutedVolume);
    }
    return 0;
}

int32_t SfxPlayer::IsMuted() { return P().muted; }

int32_t SfxPlayer::SaveVolume()
{
    PlayerState& p = P();
    Z_RegWriteDWord(Z_String(u"SFXMute"), static_cast<uint32_t>(p.muted));
    // Saves the real level rather than the muted 0: muted at 0.7, it writes 0.7 with the mute flag
    // 1, and Init restores both.
    Audio_WriteRegistryFloat(u"SFXVolume", p.muted ? p.unmutedVolume : p.volume);
    return 0;
}

int32_t SfxPlayer::GetFileLength(const Z_String& name, Z_MountHandle archive, float* outSeconds)
{
    *outSeconds = 0.0f;
    if (!P().enabled)
        return 1;
    return Z_Sound::GetFileLength(name, archive, outSeconds);
}

// The pointer leads into the voice table: the voice may be reused for another sound later, and
// Shutdown empties the table.
const SfxVoice* SfxPlayer::FindVoice(uint32_t id) { return VoiceById(id); }
uint32_t SfxPlayer::GetVoiceCount() { return static_cast<uint32_t>(P().voices.size()); }

// Measures on demand, so the first call for a row may load its data. Before Init it gives
// SFX_ROW_UNAVAILABLE and a length of 0.
int32_t SfxPlayer::GetSoundLength(int32_t row, float* outSeconds)
{
    return MeasureRow(false, row, outSeconds);
}

int32_t SfxPlayer::GetSpeechLength(int32_t row, float* outSeconds)
{
    return MeasureRow(true, row, outSeconds);
}
