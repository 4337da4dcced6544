/*
 * Opens the sound module and the layers above it, runs them every update and turns interface sound
 * requests into events or speech files. Init goes from the module up through effects, event tables
 * and dialogue to music, and Shutdown goes back in reverse. Settings and flags live in one static
 * state; a device that fails to open clears the enabled flag here and in the layers, after which
 * Update and the play methods return early. PlayUISound maps a kind through a fixed table and the
 * clan's data row before it reaches SoundEventTable or SfxPlayer.
 */
#include "Audio/SoundManager.h"

#include "Audio/AudioHooks.h"
#include "Audio/DialogueManager.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundEventTable.h"
#include "Audio/SpeechEventTable.h"
#include "Data/DatLoader.h"
#include "Platform/PlatTime.h"
#include "sound/Z_Sound.h"
#include "z_standard/Z_Registry.h"
#include "z_standard/Z_Timer.h"

namespace {

constexpr uint32_t kVoiceCount = 64;
constexpr uint32_t kThrottleMs = 20000;
constexpr uint32_t kSilenceWaitMs = 5000;

struct ManagerState
{
    int32_t enabled = 1;
    int32_t initialised = 0;
    int32_t channels = 16;
    int32_t period = 40;
    int32_t resolution = 5;
    int32_t autoTheme = 1;
    // Game time at which each throttled kind last passed, indexed by 18 - kind; 0 means not yet.
    uint32_t lastPlayed[3] = {};  // kinds 18, 17, 16
};

ManagerState& M()
{
    static ManagerState state;
    return state;
}

// Column of "Data_ClanSFX" for each interface sound kind (0 = a fixed event).
struct KindInfo
{
    int32_t column;
    int32_t fixedEvent;
    int32_t speech;
};

// Indexed by kind, so the order matters and the size has to match the range test in PlayUISound.
// Kinds 14 and 15 carry fixed events 4 and 3 and use no clan column; kinds 20 to 23 name a speech
// row instead of a sound event.
const KindInfo kKinds[25] = {
    {1, -1, 0},  {5, -1, 0},  {6, -1, 0},  {7, -1, 0},  {8, -1, 0},  {9, -1, 0},  {10, -1, 0},
    {11, -1, 0}, {12, -1, 0}, {13, -1, 0}, {14, -1, 0}, {15, -1, 0}, {16, -1, 0}, {17, -1, 0},
    {0, 4, 0},   {0, 3, 0},   {3, -1, 0},  {2, -1, 0},  {1, -1, 0},  {4, -1, 0},  {21, -1, 1},
    {22, -1, 1}, {18, -1, 1}, {19, -1, 1}, {24, -1, 0},
};

uint32_t ClanColumn(const DatClanSFXRow& row, int32_t column)
{
    // Slot 0 is a filler so that the index equals the column number: column 4 reads c4. A column
    // outside the table gives 0.
    const uint32_t values[25] = {0,        row.c1,  row.c2,  row.c3,  row.c4,  row.c5,  row.c6,
                                 row.c7,   row.c8,  row.c9,  row.c10, row.c11, row.c12, row.c13,
                                 row.c14,  row.c15, row.c16, row.c17, row.c18, row.c19, row.c20,
                                 row.c21,  row.c22, row.c23, row.c24};
    return column >= 0 && column < 25 ? values[column] : 0u;
}

void SetLayersEnabled(int32_t enabled)
{
    SfxPlayer::SetEnabled(enabled);
    MusicPlayer::SetEnabled(enabled);
    SoundEventTable::SetEnabled(enabled);
    SpeechEventTable::SetEnabled(enabled);
}

}  // namespace

void SoundManager::SetEnabled(int32_t enabled)
{
    M().enabled = enabled != 0 ? 1 : 0;
    SetLayersEnabled(M().enabled);
}

// Zero is a meaningful setting: Init then leaves effects and both event tables off but still
// starts dialogue and music. Negative counts become 0.
void SoundManager::SetChannelCount(int32_t channels) { M().channels = channels < 0 ? 0 : channels; }

void SoundManager::SetTimerPeriod(int32_t milliseconds)
{
    // Out-of-range values are clamped, so 20 becomes 30 and 75 becomes 60. SetTimerResolution
    // instead ignores them and keeps the value it had.
    M().period = milliseconds < 30 ? 30 : (milliseconds > 60 ? 60 : milliseconds);
}

void SoundManager::SetTimerResolution(int32_t milliseconds)
{
    if (milliseconds >= 1 && milliseconds <= 10)
        M().resolution = milliseconds;
}

int32_t SoundManager::GetEnabled() { return M().enabled; }
int32_t SoundManager::GetChannelCount() { return M().channels; }
int32_t SoundManager::GetTimerPeriod() { return M().period; }
int32_t SoundManager::GetTimerResolution() { return M().resolution; }
int32_t SoundManager::IsInitialized() { return M().initialised; }

int32_t SoundManager::Init()
{
    ManagerState& m = M();
    // Gives 0 although nothing was opened, so a caller that needs to know whether sound runs has
    // to ask IsInitialized.
    if (!m.enabled)
        return 0;
    const int32_t code = Z_Sound::Init(nullptr, 40, 5, static_cast<uint32_t>(m.channels), 2, 0, 0);
    if (code != Z_SOUND_OK) {
        // The flag stays off after this, so a later Init returns at once until SetEnabled turns
        // sound on again.
        SetEnabled(0);
        return code;
    }
    Z_Sound::SetMinDistance(20.0f);
    Z_Sound::SetMaxDistance(40.0f);
    Z_Sound::SetRolloffFactor(10.0f);
    float master = 0.0f;
    // Volume and mute are applied only when the registry has them; otherwise the module keeps its
    // own state.
    if (Audio_ReadRegistryVolume(u"MasterVolume", &master))
        Z_Sound::SetMasterVolume(master, 0.0f);
    uint32_t mute = 0;
    if (Z_RegReadDWord(Z_String(u"MasterMute"), &mute))
        Z_Sound::SetMute(mute != 0 ? 1 : 0);
    if (m.channels == 0) {
        SfxPlayer::SetEnabled(0);
        SoundEventTable::SetEnabled(0);
        SpeechEventTable::SetEnabled(0);
    } else {
        const int32_t sfx = SfxPlayer::Init(kVoiceCount);
        if (sfx != 0)
            return sfx;
        // The tables are built only in this branch; with 0 channels they are disabled and Build
        // would return without doing anything.
        SoundEventTable::Build();
        SpeechEventTable::Build();
    }
    for (uint32_t& stamp : m.lastPlayed)
        stamp = 0;
    DialogueManager::Init();
    const int32_t music = MusicPlayer::Init();
    if (music != 0)
        return music;
    // Set last, after music has opened, so a step that returns early with a code does not mark
    // sound as initialised.
    m.initialised = 1;
    return 0;
}

int32_t SoundManager::Shutdown()
{
    // Layers close before the module they play through, in the reverse of the order in Init.
    MusicPlayer::Shutdown(1.0f);
    DialogueManager::Shutdown();
    SpeechEventTable::Clear();
    SoundEventTable::Clear();
    SfxPlayer::Shutdown(0.0f);
    const int32_t code = Z_Sound::Shutdown();
    M().initialised = 0;
    return code;
}

void SoundManager::Update()
{
    if (!M().enabled)
        return;
    SfxPlayer::Update();
    // Runs before the music update, so a theme change asked for here is already known to
    // MusicPlayer in the same pass.
    UpdateAutoTheme();
    MusicPlayer::Update();
}

void SoundManager::UpdateAutoTheme()
{
    if (!M().enabled || !M().autoTheme)
        return;
    const int32_t player = AudioGame::LocalPlayer();
    if (player < 0)
        return;
    // Counts of 1 to 3 change nothing, which keeps the music from flipping back and forth. For
    // counts 0, 3, 4, 2, 0 the theme is 2, still 2, then 0, still 0, and 2 again.
    const int32_t fighting = AudioGame::CountFightingUnits(player, 4);
    if (fighting >= 4)
        MusicPlayer::ChangeTheme(0, 0);
    else if (fighting == 0)
        MusicPlayer::ChangeTheme(2, 0);
}

void SoundManager::SetAutoThemeSwitching(int32_t on)
{
    if (M().enabled)
        M().autoTheme = on != 0 ? 1 : 0;
}

void SoundManager::FadeOutAll()
{
    MusicPlayer::StopAll(1.0f);
    SfxPlayer::StopAll(1.0f);
}

void SoundManager::WaitForSilence()
{
    if (!M().enabled || !Z_Sound::IsInitialized())
        return;
    // Both loops measure from this one start, so kSilenceWaitMs limits the whole wait: if music
    // takes 4000 ms, effects get at most about 1000 more.
    const uint32_t start = Z_GetTickCount();
    int32_t playing = 1;
    while (MusicPlayer::IsPlaying(&playing) == 0 && playing &&
           Z_TickDiff(start, Z_GetTickCount()) < kSilenceWaitMs) {
        // Effects are updated during the music wait as well, so their voices go on being served
        // before the second loop looks at them.
        SfxPlayer::Update();
        PlatTime_Sleep(10);
    }
    playing = 1;
    while (SfxPlayer::AnyVoiceActive(&playing) == 0 && playing &&
           Z_TickDiff(start, Z_GetTickCount()) < kSilenceWaitMs) {
        SfxPlayer::Update();
        PlatTime_Sleep(10);
    }
}

void SoundManager::ReapplyMute()
{
    if (Z_Sound::IsInitialized())
        Z_Sound::SetMute(Z_Sound::IsMuted());
}

void SoundManager::PlayUISound(int32_t player, int32_t kind, int32_t anyClan)
{
    ManagerState& m = M();
    if (!m.enabled || kind < 0 || kind > 24)
        return;
    int32_t clan = 0;
    // Without anyClan only the local player's own requests pass, and that player's clan picks the
    // row. With anyClan the player is not looked at and row 0 is used.
    if (!anyClan) {
        const int32_t local = AudioGame::LocalPlayer();
        if (local < 0 || local != player)
            return;
        clan = AudioGame::PlayerClan(local);
    }
    if ((kind == 10 || kind == 11 || (kind >= 16 && kind <= 18)) && !AudioGame::IsGameViewLive())
        return;
    if (kind >= 16 && kind <= 18) {
        uint32_t& stamp = m.lastPlayed[18 - kind];
        const uint32_t now = AudioGame::GameTime();
        // A kind that passes at 5000 is dropped at 24999 and passes again at 25000. Dropped
        // requests leave the stamp alone, so repeated asking does not prolong the pause.
        if (stamp != 0 && now - stamp < kThrottleMs)
            return;
        // A game time of 0 is stored as 1, because 0 would read as not yet played.
        stamp = now == 0 ? 1u : now;
    }
    const KindInfo& info = kKinds[kind];
    uint32_t value;
    if (info.fixedEvent >= 0) {
        value = static_cast<uint32_t>(info.fixedEvent);
    } else {
        const DatLoader* data = AudioGame::Data();
        const DatClanSFXRow* row =
            data != nullptr ? static_cast<const DatClanSFXRow*>(data->FindRow(DAT_ClanSFX, clan)) : nullptr;
        if (row == nullptr)
            return;
        value = ClanColumn(*row, info.column);
    }
    if (info.speech) {
        const DatLoader* data = AudioGame::Data();
        const DatSpeechFXRow* speech =
            data != nullptr ? static_cast<const DatSpeechFXRow*>(data->FindRow(DAT_SpeechFX, static_cast<int32_t>(value)))
                            : nullptr;
        if (speech == nullptr)
            return;
        uint32_t id = 0;
        // Plays the row's file directly, past SpeechEventTable, so that table's chance,
        // exclusivity and dialogue checks do not apply.
        SfxPlayer::PlayFile(speech->c1, &id, nullptr, 0, 25, 0, 1.0f, 0.0f, 0.0f);
        return;
    }
    // The volume of -1 asks for the chosen sound's own level. A column holding 0xFFFFFFFF becomes
    // event -1 here, which the table answers with silence.
    SoundEventTable::PlayEvent(static_cast<int32_t>(value), -1.0f, 0.0f);
}

void SoundManager::PlaySound(int32_t row, float volume)
{
    const DatLoader* data = AudioGame::Data();
    const DatSoundsRow* r = data != nullptr ? static_cast<const DatSoundsRow*>(data->FindRow(DAT_Sounds, row)) : nullptr;
    if (!M().enabled || r == nullptr)
        return;
    uint32_t handle = 0;
    // Goes straight to the sound module, not through SfxPlayer, and the handle is dropped, so the
    // caller gets nothing to stop the sound with. The volume is passed on as given; a negative one
    // is not replaced here.
    Z_Sound::Play(r->c1, nullptr, nullptr, 0, nullptr, 0, Z_SOUND_GROUP_MONO, &handle, 0, 0, volume, 0.0f, 0.0f, 0.0f);
}

void SoundManager::PlaySpeechSound(int32_t row, float volume)
{
    const DatLoader* data = AudioGame::Data();
    const DatSpeechFXRow* r =
        data != nullptr ? static_cast<const DatSpeechFXRow*>(data->FindRow(DAT_SpeechFX, row)) : nullptr;
    if (!M().enabled || r == nullptr)
        return;
    uint32_t handle = 0;
    Z_Sound::Play(r->c1, nullptr, nullptr, 0, nullptr, 0, Z_SOUND_GROUP_MONO, &handle, 0, 0, volume, 0.0f, 0.0f, 0.0f);
}

void SoundManager::SaveMasterVolume()
{
    if (!Z_Sound::IsInitialized())
        return;
    const int32_t muted = Z_Sound::IsMuted();
    float volume = 0.0f;
    // While muted, the level from before the mute is what gets stored. Init reads volume and mute
    // back separately, so a muted session keeps the player's chosen level.
    if (muted)
        Z_Sound::GetUnmutedMasterVolume(&volume);
    else
        Z_Sound::GetMasterVolume(&volume);
    Z_RegWriteDWord(Z_String(u"MasterMute"), static_cast<uint32_t>(muted));
    Audio_WriteRegistryFloat(u"MasterVolume", volume);
}
