/*
 * Loads spoken-line sets per actor, plays single lines as a voice file with a subtitle, and tracks
 * which are still sounding. The state is one static object reached through D(): LoadActor fills an
 * actor's archive, text table and file-name prefix, PlayLine builds the file name from them and
 * takes a line record, and LineFinished gives the record back when the engine reports the end.
 * UnloadActor relies on that callback, since it waits for the actor's count of playing lines to
 * reach zero. Init must run before lines can be heard, because it fills the list of free records.
 */
#include "Audio/DialogueManager.h"

#include <atomic>
#include <vector>

#include "Audio/AudioHooks.h"
#include "Audio/SfxPlayer.h"
#include "Data/DatLoader.h"
#include "Platform/PlatTime.h"
#include "sound/Z_Sound.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_Lock.h"
#include "z_standard/Z_Registry.h"
#include "z_standard/Z_TextTable.h"
#include "z_standard/Z_Timer.h"

namespace {

// Most lines playing at once (more than there can be mono channels).
constexpr uint32_t kLineRecords = 128;
constexpr uint32_t kUnloadWaitMs = 10000;

struct LineRecord
{
    uint32_t actor = 0;
    // Zero from the moment PlayLine takes the record until the engine has returned its handle.
    uint32_t handle = 0;
    int32_t playing = 0;
};

struct DialogueState
{
    int32_t initialised = 0;
    int32_t speech = 0;
    int32_t subtitles = 0;
    // LoadActor calls not yet matched by UnloadActor; the resources go when it returns to zero.
    uint32_t refCount[DIALOGUE_ACTOR_COUNT] = {};
    Z_MountHandle archive[DIALOGUE_ACTOR_COUNT] = {};
    Z_TextTableHandle table[DIALOGUE_ACTOR_COUNT] = {};
    Z_String name[DIALOGUE_ACTOR_COUNT];
    float volume = 1.0f;
    float unmutedVolume = 1.0f;
    int32_t muted = 0;
    // Shared with the line-finished callback, under the lock.
    Z_CriticalSection lock;
    // Lines per actor that UnloadActor waits for; raised in PlayLine, lowered in LineFinished.
    uint32_t playingCount[DIALOGUE_ACTOR_COUNT] = {};
    LineRecord lines[kLineRecords];
    std::vector<uint32_t> playing;  // record indices in start order
    std::vector<uint32_t> free;
    // Mirrors playing.size() so that IsLinePlaying can read it without taking the lock.
    std::atomic<uint32_t> linesPlaying{0};
};

DialogueState& D()
{
    static DialogueState state;
    return state;
}

// Any one of the four parts is enough, so an actor whose count has dropped to zero still counts as
// loaded while UnloadActor waits for its lines.
bool IsLoaded(int32_t actor)
{
    DialogueState& d = D();
    return d.refCount[actor] != 0 || d.archive[actor] != nullptr || d.table[actor] != nullptr ||
           !d.name[actor].IsEmpty();
}

// The engine's completion callback for a line (engine lock held).
void LineFinished(uint32_t index)
{
    DialogueState& d = D();
    Z_AutoLock hold(d.lock);
    // A record that is no longer playing is ignored, so a repeated callback cannot put the same
    // index on the free list twice.
    if (index >= kLineRecords || !d.lines[index].playing)
        return;
    LineRecord& r = d.lines[index];
    // The check above zero keeps the unsigned count from wrapping, as LoadActor and Init reset it
    // on their own.
    if (r.actor < DIALOGUE_ACTOR_COUNT && d.playingCount[r.actor] > 0)
        --d.playingCount[r.actor];
    r.playing = 0;
    r.handle = 0;
    for (size_t i = 0; i < d.playing.size(); ++i)
        if (d.playing[i] == index) {
            d.playing.erase(d.playing.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    d.free.push_back(index);
    d.linesPlaying.store(static_cast<uint32_t>(d.playing.size()));
}

void ReleaseActor(int32_t actor)
{
    DialogueState& d = D();
    Z_UnmountArchive(d.archive[actor]);
    Z_ReleaseTextTable(d.table[actor]);
    d.archive[actor] = nullptr;
    d.table[actor] = nullptr;
    d.refCount[actor] = 0;
    d.name[actor].Empty();
}

// Stops the lines (all, or one actor's) with a fade; the lock is not held
// around the engine calls.
void StopLines(int32_t actor, float fade)
{
    DialogueState& d = D();
    // LineFinished takes this lock while the engine holds its own, so calling Stop with it held
    // could deadlock; the handles are copied first.
    std::vector<uint32_t> handles;
    {
        Z_AutoLock hold(d.lock);
        for (uint32_t index : d.playing)
            if (actor < 0 || d.lines[index].actor == static_cast<uint32_t>(actor))
                handles.push_back(d.lines[index].handle);
    }
    for (uint32_t h : handles)
        Z_Sound::Stop(h, fade);
}

}  // namespace

void DialogueManager::Init()
{
    DialogueState& d = D();
    d.initialised = 1;
    d.speech = 0;
    d.subtitles = 0;
    for (int32_t a = 0; a < DIALOGUE_ACTOR_COUNT; ++a) {
        d.refCount[a] = 0;
        d.archive[a] = nullptr;
        d.table[a] = nullptr;
        d.playingCount[a] = 0;
        d.name[a].Empty();
    }
    d.unmutedVolume = 1.0f;
    d.muted = 0;
    d.volume = 1.0f;
    d.playing.clear();
    d.free.clear();
    for (uint32_t i = kLineRecords; i > 0; --i) {
        d.lines[i - 1] = LineRecord();
        d.free.push_back(i - 1);
    }
    d.linesPlaying.store(0);
    float v = 0.0f;
    // With 0.6 and a mute saved, volume first becomes 0.6, then SetMute moves that to
    // unmutedVolume and sets volume to 0.
    if (Audio_ReadRegistryVolume(u"DialogVolume", &v))
        SetVolume(v);
    uint32_t mute = 0;
    if (Z_RegReadDWord(Z_String(u"DialogMute"), &mute))
        SetMute(mute != 0 ? 1 : 0);
}

void DialogueManager::Shutdown()
{
    DialogueState& d = D();
    if (!d.initialised)
        return;
    StopLines(-1, 0.0f);
    for (int32_t a = 0; a < DIALOGUE_ACTOR_COUNT; ++a)
        ReleaseActor(a);
    {
        Z_AutoLock hold(d.lock);
        d.playing.clear();
        d.free.clear();
        d.linesPlaying.store(0);
    }
    d.initialised = 0;
}

int32_t DialogueManager::IsInitialized() { return D().initialised; }

int32_t DialogueManager::LoadActor(int32_t actor)
{
    DialogueState& d = D();
    if (actor < 0 || actor >= DIALOGUE_ACTOR_COUNT)
        return 0;
    // A repeated load only adds a reference, so each successful LoadActor needs its own
    // UnloadActor.
    if (IsLoaded(actor)) {
        ++d.refCount[actor];
        return 1;
    }
    const DatLoader* data = AudioGame::Data();
    const DatDialogueResourcesRow* row =
        data != nullptr ? static_cast<const DatDialogueResourcesRow*>(data->FindRow(DAT_DialogueResources, actor))
                        : nullptr;
    if (row == nullptr || row->c1.IsEmpty())
        return 0;
    Z_String path;
    path.Format(u"%s\\Sound\\Dialogue\\%s", Z_GetStartupDirectory(), row->c2);
    const Z_MountHandle archive = Z_MountArchive(path);
    if (archive == nullptr)
        return 0;
    const Z_TextTableHandle table = Z_LoadTextTable(row->c1);
    if (table == nullptr) {
        Z_UnmountArchive(archive);
        return 0;
    }
    d.refCount[actor] = 1;
    d.archive[actor] = archive;
    d.table[actor] = table;
    d.name[actor] = row->c1;
    {
        Z_AutoLock hold(d.lock);
        d.playingCount[actor] = 0;
    }
    return 1;
}

void DialogueManager::UnloadActor(int32_t actor)
{
    DialogueState& d = D();
    if (actor < 0 || actor >= DIALOGUE_ACTOR_COUNT || !IsLoaded(actor))
        return;
    if (d.refCount[actor] > 0 && --d.refCount[actor] > 0)
        return;
    // Wait for the actor's lines; a line that does not end in time is stopped.
    const uint32_t start = Z_GetTickCount();
    bool stopped = false;
    for (;;) {
        {
            Z_AutoLock hold(d.lock);
            if (d.playingCount[actor] == 0)
                break;
        }
        if (Z_TickDiff(start, Z_GetTickCount()) >= kUnloadWaitMs) {
            // After the stop the count is looked at once more without sleeping; if it is still
            // above zero the loop ends and the actor is released anyway.
            if (stopped)
                break;
            StopLines(actor, 0.0f);
            stopped = true;
            continue;
        }
        PlatTime_Sleep(500);
    }
    ReleaseActor(actor);
}

int32_t DialogueManager::IsActorLoaded(int32_t actor)
{
    return actor >= 0 && actor < DIALOGUE_ACTOR_COUNT && IsLoaded(actor) ? 1 : 0;
}

int32_t DialogueManager::PlayLine(int32_t actor, int32_t line, uint32_t startTime, uint32_t* outEndTime)
{
    DialogueState& d = D();
    *outEndTime = 0;
    if (actor < 0 || actor >= DIALOGUE_ACTOR_COUNT)
        return 0;
    Z_String file;
    file.Format(u"%s_%04d.wav", d.name[actor], line);
    float length = 0.0f;
    // A failed length query counts as zero, which makes the end time equal to startTime; 2.5 s
    // from 5000 gives 7500.
    if (SfxPlayer::GetFileLength(file, d.archive[actor], &length) != 0)
        length = 0.0f;
    *outEndTime = startTime + static_cast<uint32_t>(length * 1000.0f);

    bool subtitleOk = false;
    Z_String text;
    // The text is looked up even with subtitles off, because the return value depends on finding
    // it.
    if (d.table[actor] != nullptr && Z_GetText(d.table[actor], text, static_cast<uint32_t>(line))) {
        subtitleOk = true;
        const AudioGameHooks& hooks = Audio_GetGameHooks();
        if (d.subtitles && hooks.showSubtitle != nullptr) {
            const DatLoader* data = AudioGame::Data();
            const DatDialogueResourcesRow* row =
                data != nullptr
                    ? static_cast<const DatDialogueResourcesRow*>(data->FindRow(DAT_DialogueResources, actor))
                    : nullptr;
            hooks.showSubtitle(text, *outEndTime, row ? row->c3 : 1.0f, row ? row->c4 : 1.0f, row ? row->c5 : 1.0f);
        }
    }

    bool audioOk = true;
    if (d.speech) {
        uint32_t index = 0;
        {
            Z_AutoLock hold(d.lock);
            // With all 128 records in use the line is not spoken, though its subtitle and end time
            // are already out.
            if (d.free.empty())
                return 0;
            index = d.free.back();
            d.free.pop_back();
            // The record is filled before Play, since the callback can arrive with this index as
            // soon as the sound exists.
            d.lines[index] = LineRecord{static_cast<uint32_t>(actor), 0, 1};
            d.playing.push_back(index);
            ++d.playingCount[actor];
            d.linesPlaying.store(static_cast<uint32_t>(d.playing.size()));
        }
        uint32_t handle = 0;
        const int32_t code = Z_Sound::Play(file, d.archive[actor], nullptr, 0, LineFinished, index,
                                           Z_SOUND_GROUP_MONO, &handle, 0, 0, d.volume, 0.0f, 0.0f, 0.0f);
        {
            Z_AutoLock hold(d.lock);
            // If the line has already ended, its record is free again and must not be given a
            // handle.
            if (d.lines[index].playing)
                d.lines[index].handle = handle;
        }
        audioOk = code == Z_SOUND_OK;
    }
    return subtitleOk && audioOk ? 1 : 0;
}

void DialogueManager::EnableSpeech() { D().speech = 1; }

void DialogueManager::DisableSpeech()
{
    D().speech = 0;
    StopLines(-1, 0.5f);
}

void DialogueManager::EnableSubtitles() { D().subtitles = 1; }
void DialogueManager::DisableSubtitles() { D().subtitles = 0; }
int32_t DialogueManager::IsSpeechEnabled() { return D().speech; }
int32_t DialogueManager::AreSubtitlesEnabled() { return D().subtitles; }
int32_t DialogueManager::IsLinePlaying() { return D().linesPlaying.load() != 0 ? 1 : 0; }

float DialogueManager::GetVolume() { return D().volume; }
float DialogueManager::GetUnmutedVolume() { return D().unmutedVolume; }

// Reaches only lines started later, because PlayLine passes the volume at the start. While muted
// the value waits in unmutedVolume.
void DialogueManager::SetVolume(float volume)
{
    DialogueState& d = D();
    if (d.muted)
        d.unmutedVolume = volume;
    else
        d.volume = volume;
}

void DialogueManager::SetMute(int32_t on)
{
    DialogueState& d = D();
    on = on != 0 ? 1 : 0;
    // A second mute must stop here, or it would copy the volume of 0 over the one to restore.
    if (on == d.muted)
        return;
    if (on) {
        d.unmutedVolume = d.volume;
        d.volume = 0.0f;
        d.muted = 1;
    } else {
        d.muted = 0;
        d.volume = d.unmutedVolume;
    }
}

int32_t DialogueManager::IsMuted() { return D().muted; }

void DialogueManager::SaveVolume()
{
    DialogueState& d = D();
    Z_RegWriteDWord(Z_String(u"DialogMute"), static_cast<uint32_t>(d.muted));
    Audio_WriteRegistryFloat(u"DialogVolume", d.muted ? d.unmutedVolume : d.volume);
}

void DialogueManager::Reset()
{
    if (!D().initialised)
        return;
    // Init turns speech and subtitles off again and rereads the volume and mute from the registry,
    // so callers must enable what they need.
    Shutdown();
    Init();
}
