/*
 * Plays background music from a playlist, one track after another in the current theme, and can
 * move a playing track to another theme at the matching point. Update drives it: it applies a
 * waiting theme change and, once no channel record is active, picks the next playlist entry and
 * calls PlayTrack. PlayTrack takes a channel record before starting the sound, and MusicFinished
 * clears it on the mixer thread, which is how Update learns that a track has ended. Init needs the
 * sound module open first. Stop, pause and volume calls work from a Snapshot copy of the records.
 */
#include "Audio/MusicPlayer.h"

#include <cmath>

#include "Audio/AudioHooks.h"
#include "Data/DatLoader.h"
#include "Platform/PlatTime.h"
#include "sound/Z_Sound.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_Lock.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_Registry.h"
#include "z_standard/Z_Timer.h"

namespace {

constexpr uint32_t kThemeChangeSpacing = 10000;
constexpr uint32_t kStateVersion = 100;

struct MusicState
{
    int32_t enabled = 1;
    int32_t initialised = 0;
    int32_t musicOn = 1;
    int32_t muted = 0;
    float volume = 1.0f;
    float unmutedVolume = 1.0f;
    MusicChannelRecord channels[MUSIC_CHANNEL_COUNT];
    int32_t themeCount = 0;
    Z_String themeNames[MUSIC_THEME_COUNT];
    float themeVolumes[MUSIC_THEME_COUNT] = {1.0f, 1.0f, 0.75f};
    int32_t currentTheme = 2;
    // Theme asked for without force, waiting for Update; -1 when there is none.
    int32_t pendingTheme = -1;
    uint32_t lastTimedChange = 0;
    int32_t trackCount = 0;
    Z_String trackNames[MUSIC_TRACK_COUNT];
    int32_t inPlaylist[MUSIC_TRACK_COUNT] = {};
    int32_t order[MUSIC_TRACK_COUNT] = {};
    uint32_t playlistCount = 0;
    // In plain order Update uses this slot and then steps it; in shuffle it steps first and then
    // uses it.
    uint32_t playlistPosition = 0;
    int32_t shuffle = 0;
    uint32_t version = kStateVersion;
    Z_MountHandle archive = nullptr;
    int32_t creditsPlaying = 0;
    Z_Random random;
    // Guards the channel records, which the music-finished callback clears
    // on the mixer thread. Never held around a call into the sound module.
    Z_CriticalSection lock;
};

MusicState& S()
{
    static MusicState state;
    return state;
}

// Gates the start of new music in Update, PlayTrack and ChangeTheme; a volume of 0 blocks it just
// as muting does.
bool Audible()
{
    const MusicState& s = S();
    return s.enabled && s.musicOn && !s.muted && s.volume > 0.0f;
}

// The music-finished callback: frees the record of the sound that ended.
void MusicFinished(uint32_t index)
{
    if (index >= MUSIC_CHANNEL_COUNT)
        return;
    Z_AutoLock hold(S().lock);
    S().channels[index] = MusicChannelRecord();
}

// Wraps the array so that it can be returned by value; a loop over Snapshot().c keeps the whole
// copy alive until it ends.
struct Channels
{
    MusicChannelRecord c[MUSIC_CHANNEL_COUNT];
};

// A copy of the channel records, read under their lock.
Channels Snapshot()
{
    Z_AutoLock hold(S().lock);
    Channels out;
    for (int32_t i = 0; i < MUSIC_CHANNEL_COUNT; ++i)
        out.c[i] = S().channels[i];
    return out;
}

// With the archive mounted the name is bare, such as A_B.wav for track A in theme B; without it
// the same name is put under Sound\Music. Both indexes must be valid already.
void TrackFile(int32_t track, int32_t theme, Z_String& out)
{
    const MusicState& s = S();
    if (s.archive != nullptr)
        out.Format(u"%s_%s.wav", s.trackNames[track], s.themeNames[theme]);
    else
        out.Format(u"Sound\\Music\\%s_%s.wav", s.trackNames[track], s.themeNames[theme]);
}

// A record is active from just before Play until the callback, so tracks that are starting or
// fading out count too.
int32_t FirstActive()
{
    Z_AutoLock hold(S().lock);
    for (int32_t i = 0; i < MUSIC_CHANNEL_COUNT; ++i)
        if (S().channels[i].active)
            return i;
    return -1;
}

bool ValidTrack(int32_t track) { return track >= 0 && track < S().trackCount; }
bool ValidTheme(int32_t theme) { return theme >= 0 && theme < S().themeCount; }

}  // namespace

void MusicPlayer::SetEnabled(int32_t enabled) { S().enabled = enabled != 0 ? 1 : 0; }
void MusicPlayer::Seed(uint32_t seed) { S().random.Seed(seed); }

int32_t MusicPlayer::Init()
{
    MusicState& s = S();
    // Disabled music is not an error, so this returns 0 like a successful start.
    if (!s.enabled)
        return 0;
    if (!Z_Sound::IsInitialized())
        return MUSIC_DEVICE_NOT_OPEN;
    if (s.initialised)
        return MUSIC_ALREADY_INITIALISED;
    s.random.Seed(Z_GetTickCount());
    {
        Z_AutoLock hold(s.lock);
        for (MusicChannelRecord& c : s.channels)
            c = MusicChannelRecord();
    }
    const DatLoader* data = AudioGame::Data();
    s.themeCount = MUSIC_THEME_COUNT;
    for (int32_t t = 0; t < MUSIC_THEME_COUNT; ++t) {
        const DatThemesRow* row =
            data != nullptr ? static_cast<const DatThemesRow*>(data->FindRow(DAT_Themes, t)) : nullptr;
        s.themeNames[t] = row != nullptr ? row->c1 : Z_String();
    }
    s.themeVolumes[0] = s.themeVolumes[1] = 1.0f;
    s.themeVolumes[2] = 0.75f;
    s.currentTheme = 2;
    s.pendingTheme = -1;
    s.archive = Z_MountArchive(Z_String(u"Sound\\Music.KPX"));
    if (s.archive != nullptr && AudioGame::ArchiveOverride())
        if (Z_Archive* a = Z_GetArchive(s.archive))
            a->SetOverrideDirectory(Z_String(u"Sound\\Music"));
    s.trackCount = MUSIC_TRACK_COUNT;
    for (int32_t t = 0; t < MUSIC_TRACK_COUNT; ++t) {
        const DatMusicRow* row = data != nullptr ? static_cast<const DatMusicRow*>(data->FindRow(DAT_Music, t)) : nullptr;
        s.trackNames[t] = row != nullptr ? row->c1 : Z_String();
        s.inPlaylist[t] = 1;
        s.order[t] = 0;
    }
    s.playlistCount = MUSIC_TRACK_COUNT;
    s.playlistPosition = 0;
    s.initialised = 1;
    s.muted = 0;
    s.volume = 1.0f;
    s.unmutedVolume = 1.0f;
    float v = 0.0f;
    if (Audio_ReadRegistryVolume(u"MusicVolume", &v))
        SetVolume(v, 0.0f);
    uint32_t mute = 0;
    if (Z_RegReadDWord(Z_String(u"MusicMute"), &mute))
        SetMute(mute != 0 ? 1 : 0);
    s.shuffle = 0;
    s.version = kStateVersion;
    return 0;
}

void MusicPlayer::Shutdown(float fadeTime)
{
    MusicState& s = S();
    if (!s.enabled || !Z_Sound::IsInitialized() || !s.initialised)
        return;
    if (fadeTime < 0.0f)
        fadeTime = 0.0f;
    StopAll(fadeTime);
    if (fadeTime > 0.0f) {
        // Bounded: a fade that does not end in time is cut.
        const uint32_t start = Z_GetTickCount();
        while (FirstActive() >= 0) {
            // Allows the fade plus two seconds: a fade of 1.5 s is cut after 3500 ms.
            if (Z_TickDiff(start, Z_GetTickCount()) > 2000u + static_cast<uint32_t>(fadeTime * 1000.0f)) {
                StopAll(0.0f);
                break;
            }
            PlatTime_Sleep(10);
        }
    }
    s.volume = 0.0f;
    s.initialised = 0;
    s.trackCount = 0;
    s.themeCount = 0;
    for (int32_t t = 0; t < MUSIC_TRACK_COUNT; ++t) {
        s.trackNames[t].Empty();
        s.inPlaylist[t] = 0;
    }
    for (Z_String& n : s.themeNames)
        n.Empty();
    s.archive = Z_UnmountArchive(s.archive);
    s.archive = nullptr;
    {
        Z_AutoLock hold(s.lock);
        for (MusicChannelRecord& c : s.channels)
            c = MusicChannelRecord();
    }
    s.version = kStateVersion;
}

void MusicPlayer::Update()
{
    MusicState& s = S();
    if (!s.initialised || !Audible() || s.playlistCount == 0)
        return;
    // The spacing is measured from the last change made here: after one at 50000, a theme asked
    // for at 53000 waits until 60000.
    if (s.pendingTheme >= 0 && Z_TickDiff(s.lastTimedChange, Z_GetTickCount()) >= kThemeChangeSpacing) {
        // Force is needed, as without it ChangeTheme would only store the theme as pending again.
        ChangeTheme(s.pendingTheme, 1);
        s.lastTimedChange = Z_GetTickCount();
    }
    if (FirstActive() >= 0)
        return;
    int32_t track;
    if (s.shuffle) {
        // At slot 4 of 5 the step gives 5, so a new order is drawn and play goes on from slot 0.
        if (++s.playlistPosition >= s.playlistCount)
            Reshuffle();
        track = s.order[s.playlistPosition];
    } else {
        if (s.playlistPosition >= s.playlistCount)
            s.playlistPosition = 0;
        track = s.order[s.playlistPosition];
        if (++s.playlistPosition >= s.playlistCount)
            s.playlistPosition = 0;
    }
    uint32_t handle = 0;
    PlayTrack(track, s.currentTheme, &handle, 1.0f, 0, 0.0f);
}

// Draws a new order without repeats by picking from the tracks not yet placed. A caller passing
// its own draws must supply one value per playlist entry; without them each is a random number
// from 0 to 99.
void MusicPlayer::Reshuffle(const uint32_t* draws)
{
    MusicState& s = S();
    if (!s.musicOn)
        return;
    int32_t flags[MUSIC_TRACK_COUNT];
    for (int32_t t = 0; t < MUSIC_TRACK_COUNT; ++t)
        flags[t] = s.inPlaylist[t];
    uint32_t n = s.playlistCount;
    for (uint32_t k = 0; k < s.playlistCount && n > 0; ++k) {
        const uint32_t r = draws != nullptr ? draws[k] : s.random.Next() % 100u;
        // Splits 0 to 99 into n nearly equal shares: with 3 tracks left the step is 33, so 33
        // picks the first, 34 the second and 67 the third.
        const uint32_t step = 100u / n;
        uint32_t j = 0;
        int32_t pick = -1;
        for (int32_t t = 0; t < MUSIC_TRACK_COUNT; ++t) {
            if (!flags[t])
                continue;
            ++j;
            // Integer division can leave values over, which go to the last track: with 7 left the
            // step is 14 and 7 * 14 is 98, so 99 matches only through j == n.
            if (r <= j * step || j == n) {
                pick = t;
                break;
            }
        }
        if (pick < 0)
            break;
        s.order[k] = pick;
        flags[pick] = 0;
        --n;
    }
    s.playlistPosition = 0;
}

// Returns 1 when it refuses to start or has no free channel, otherwise the sound module's code.
// The unnamed int32_t parameter has no effect.
int32_t MusicPlayer::PlayTrack(int32_t track, int32_t theme, uint32_t* outHandle, float volumeFactor, int32_t,
                               float startTime, float fadeInTime)
{
    MusicState& s = S();
    if (outHandle != nullptr)
        *outHandle = 0;
    // A track without files in the game data plays nothing (rather than a
    // failed file open on every frame).
    if (!s.initialised || !Audible() || !ValidTrack(track) || !ValidTheme(theme) || s.trackNames[track].IsEmpty())
        return 1;
    float factor = volumeFactor;
    // Outside the front end theme 2 is scaled, by 0.75 unless SetThemeVolume changed it: a music
    // volume of 0.8 then plays at 0.6. The factor is kept in the record for later volume changes.
    if (theme == 2 && !AudioGame::IsFrontEnd())
        factor *= s.themeVolumes[2];
    int32_t index = -1;
    {
        // The record is taken before the sound starts, so that a start that
        // fails (whose callback runs inside Play) leaves it free.
        Z_AutoLock hold(s.lock);
        for (int32_t i = 0; i < MUSIC_CHANNEL_COUNT; ++i)
            if (!s.channels[i].active) {
                index = i;
                break;
            }
        if (index < 0)
            return 1;
        s.channels[index] = MusicChannelRecord{track, theme, 1, 0, factor};
    }
    Z_String file;
    TrackFile(track, theme, file);
    uint32_t handle = 0;
    const int32_t code = Z_Sound::Play(file, s.archive, nullptr, 0, MusicFinished, static_cast<uint32_t>(index),
                                       Z_SOUND_GROUP_STEREO, &handle, 0, 0, s.volume * factor, 0.0f,
                                       std::isfinite(fadeInTime) && fadeInTime > 0.0f ? fadeInTime : 0.0f, startTime);
    {
        Z_AutoLock hold(s.lock);
        if (code == Z_SOUND_OK && s.channels[index].active)
            s.channels[index].handle = handle;
    }
    if (outHandle != nullptr)
        *outHandle = handle;
    return code;
}

// Without force the theme is only noted for Update, which keeps quick changes apart; asking for
// the current theme cancels a waiting change. With force, the playing track restarts in the new
// theme at the matching point.
int32_t MusicPlayer::ChangeTheme(int32_t theme, int32_t force)
{
    MusicState& s = S();
    if (!s.initialised || !Audible() || !ValidTheme(theme))
        return 1;
    if (s.pendingTheme >= 0) {
        if (theme == s.currentTheme) {
            s.pendingTheme = -1;
            return 0;
        }
        if (!force) {
            s.pendingTheme = theme;
            return 0;
        }
    } else {
        if (theme == s.currentTheme)
            return 0;
        if (!force) {
            s.pendingTheme = theme;
            return 0;
        }
    }
    s.pendingTheme = -1;
    // Set before looking for a playing track, so even when nothing plays and 1 is returned the
    // next track uses the new theme.
    s.currentTheme = theme;
    const int32_t active = FirstActive();
    if (active < 0)
        return 1;
    const MusicChannelRecord playing = Snapshot().c[active];
    Z_String file;
    TrackFile(playing.track, theme, file);
    // With no file for this theme the track plays on as it is, and the next track picks the theme
    // up.
    if (!Z_FileExists(file))
        return 0;
    float position = 0.0f, length = 0.0f;
    const int32_t positionCode = Z_Sound::GetPosition(playing.handle, &position);
    const int32_t lengthCode = Z_Sound::GetLength(playing.handle, &length);
    float relative = 0.0f;
    const bool known = positionCode == Z_SOUND_OK && lengthCode == Z_SOUND_OK && length > 0.0f;
    // Keeps the relative place, as the two files may differ in length: 30 s into 120 s gives 0.25,
    // which in a 100 s file is 25 s.
    if (known)
        relative = position / length;
    // The old sound fades for two seconds while the new one starts, so PlayTrack needs a second
    // free record.
    for (const MusicChannelRecord& c : Snapshot().c)
        if (c.active)
            Z_Sound::Stop(c.handle, 2.0f);
    float newLength = 0.0f;
    Z_Sound::GetFileLength(file, s.archive, &newLength);
    uint32_t handle = 0;
    PlayTrack(playing.track, theme, &handle, 1.0f, 0, known ? relative * newLength : 0.0f);
    return positionCode != Z_SOUND_OK ? positionCode : lengthCode;
}

static int32_t StepTrack(int32_t direction, int32_t* outTrack, int32_t* outTheme)
{
    MusicState& s = S();
    const int32_t active = FirstActive();
    if (!s.enabled || !s.musicOn || active < 0 || s.trackCount <= 0)
        return 1;
    const MusicChannelRecord current = Snapshot().c[active];
    *outTrack = current.track;
    *outTheme = current.theme;
    int32_t position = static_cast<int32_t>(s.playlistPosition % static_cast<uint32_t>(s.trackCount));
    const int32_t start = position;
    int32_t found = current.track;
    // Wraps at both ends, so with 5 tracks a step from 4 goes to 0 and a step back from 0 goes to
    // 4. After a full round without a hit, found is still the current track, which then restarts.
    do {
        position += direction;
        if (position >= s.trackCount)
            position = 0;
        if (position < 0)
            position = s.trackCount - 1;
        if (s.inPlaylist[position]) {
            found = position;
            break;
        }
    } while (position != start);
    s.playlistPosition = static_cast<uint32_t>(position);
    *outTrack = found;
    MusicPlayer::StopAll(1.0f);
    uint32_t handle = 0;
    MusicPlayer::PlayTrack(found, current.theme, &handle, 1.0f, 0, 0.0f);
    return 0;
}

int32_t MusicPlayer::NextTrack(int32_t* outTrack, int32_t* outTheme) { return StepTrack(1, outTrack, outTheme); }
int32_t MusicPlayer::PreviousTrack(int32_t* outTrack, int32_t* outTheme) { return StepTrack(-1, outTrack, outTheme); }

void MusicPlayer::StopAll(float fadeTime)
{
    if (!S().enabled)
        return;
    for (const MusicChannelRecord& c : Snapshot().c)
        if (c.active)
            Z_Sound::Stop(c.handle, fadeTime);
}

// The records stay active, so Update does not start another track over a paused one.
void MusicPlayer::PauseMusic(float fadeTime)
{
    if (!S().enabled || !S().musicOn)
        return;
    for (const MusicChannelRecord& c : Snapshot().c)
        if (c.active)
            Z_Sound::Pause(c.handle, fadeTime);
}

void MusicPlayer::ResumeMusic(float fadeTime)
{
    if (!S().enabled || !S().musicOn)
        return;
    for (const MusicChannelRecord& c : Snapshot().c)
        if (c.active)
            Z_Sound::Resume(c.handle, fadeTime);
}

void MusicPlayer::SetMusicOn(int32_t on)
{
    if (!S().enabled)
        return;
    if (!on)
        StopAll(1.0f);
    S().musicOn = on != 0 ? 1 : 0;
}

int32_t MusicPlayer::IsMusicOn() { return S().enabled && S().musicOn ? 1 : 0; }

int32_t MusicPlayer::IsPlaying(int32_t* out)
{
    *out = FirstActive() >= 0 ? 1 : 0;
    return 0;
}

// A handle of 0 matches the first active record, and the real handle is written back; any other
// value must match exactly.
int32_t MusicPlayer::FindPlaying(int32_t* outTrack, int32_t* outTheme, uint32_t* inOutHandle)
{
    for (const MusicChannelRecord& c : Snapshot().c) {
        if (!c.active || (*inOutHandle != 0 && c.handle != *inOutHandle))
            continue;
        *outTrack = c.track;
        *outTheme = c.theme;
        *inOutHandle = c.handle;
        return 1;
    }
    return 0;
}

// --- Playlist -----------------------------------------------------------------------------

void MusicPlayer::ClearPlaylist()
{
    MusicState& s = S();
    if (!s.enabled)
        return;
    // Shuffle goes off as well, so AddTrack fills a playlist that plays in the order of the calls.
    s.shuffle = 0;
    s.playlistCount = 0;
    s.playlistPosition = 0;
    for (int32_t t = 0; t < MUSIC_TRACK_COUNT; ++t) {
        s.inPlaylist[t] = 0;
        s.order[t] = 0;
    }
}

// A track already in the playlist is ignored. A new one goes at the end, even in shuffle, until
// the next Reshuffle.
void MusicPlayer::AddTrack(int32_t track)
{
    MusicState& s = S();
    if (!s.enabled || !s.initialised || track < 0 || track >= MUSIC_TRACK_COUNT || s.inPlaylist[track])
        return;
    s.inPlaylist[track] = 1;
    if (s.playlistCount < MUSIC_TRACK_COUNT)
        s.order[s.playlistCount++] = track;
}

// A track qualifies when any of four columns in its row equals the key. With no data loaded the
// playlist is left empty.
void MusicPlayer::AddTracksForKey(int32_t key)
{
    ClearPlaylist();
    const DatLoader* data = AudioGame::Data();
    if (data == nullptr)
        return;
    for (int32_t t = 0; t < MUSIC_TRACK_COUNT; ++t) {
        const DatMusicRow* row = static_cast<const DatMusicRow*>(data->FindRow(DAT_Music, t));
        if (row != nullptr && (row->c2 == key || row->c3 == key || row->c4 == key || row->c5 == key))
            AddTrack(t);
    }
}

int32_t MusicPlayer::IsTrackInPlaylist(int32_t track)
{
    return track >= 0 && track < MUSIC_TRACK_COUNT ? S().inPlaylist[track] : 0;
}

// Turning it on again draws a fresh order; turning it off leaves the order as last shuffled.
void MusicPlayer::SetShuffle(int32_t on)
{
    if (!S().enabled)
        return;
    S().shuffle = on != 0 ? 1 : 0;
    if (on)
        Reshuffle();
}

int32_t MusicPlayer::IsShuffle() { return S().shuffle; }
uint32_t MusicPlayer::GetPlaylistCount() { return S().playlistCount; }
uint32_t MusicPlayer::GetPlaylistPosition() { return S().playlistPosition; }
int32_t MusicPlayer::GetPlaylistEntry(uint32_t index)
{
    return index < MUSIC_TRACK_COUNT ? S().order[index] : -1;
}

// --- Volume --------------------------------------------------------------------------------

void MusicPlayer::SetVolume(float volume, float fadeTime)
{
    MusicState& s = S();
    if (!s.enabled)
        return;
    if (s.muted) {
        s.unmutedVolume = volume;
        return;
    }
    s.volume = volume;
    // Each sound keeps its own factor: volume 0.5 with a factor of 0.75 gives 0.375.
    for (const MusicChannelRecord& c : Snapshot().c)
        if (c.active)
            Z_Sound::SetVolume(c.handle, volume * c.volumeFactor, fadeTime);
}

int32_t MusicPlayer::GetVolume(float* out)
{
    *out = S().volume;
    return 0;
}

int32_t MusicPlayer::GetUnmutedVolume(float* out)
{
    *out = S().unmutedVolume;
    return 0;
}

int32_t MusicPlayer::IsMuted()
{
    return S().muted;
}

void MusicPlayer::SetMute(int32_t on)
{
    MusicState& s = S();
    on = on != 0 ? 1 : 0;
    if (!s.enabled || on == s.muted)
        return;
    if (on) {
        s.unmutedVolume = s.volume;
        // Must come before muted is set, or SetVolume would store the 0 in unmutedVolume and leave
        // the sounds audible.
        SetVolume(0.0f, 1.0f);
        s.muted = 1;
    } else {
        // Cleared first for the same reason: SetVolume would otherwise only store the value.
        s.muted = 0;
        SetVolume(s.unmutedVolume, 1.0f);
    }
}

void MusicPlayer::SaveVolume()
{
    MusicState& s = S();
    Z_RegWriteDWord(Z_String(u"MusicMute"), static_cast<uint32_t>(s.muted));
    Audio_WriteRegistryFloat(u"MusicVolume", s.muted ? s.unmutedVolume : s.volume);
}

// Acts on every active record; the channel argument is ignored. The new factor replaces the one
// set at the start, theme scaling included.
void MusicPlayer::SetChannelVolume(int32_t, float volumeFactor, float fadeTime)
{
    MusicState& s = S();
    if (!s.enabled || !s.musicOn)
        return;
    {
        Z_AutoLock hold(s.lock);
        for (MusicChannelRecord& c : s.channels)
            if (c.active)
                c.volumeFactor = volumeFactor;
    }
    for (const MusicChannelRecord& c : Snapshot().c)
        if (c.active)
            Z_Sound::SetVolume(c.handle, s.volume * volumeFactor, fadeTime);
}

// A negative volume restores the default, 0.75 for theme 2 and 1.0 for the others. A track already
// playing keeps its factor.
void MusicPlayer::SetThemeVolume(int32_t theme, float volume)
{
    if (!S().enabled || theme < 0 || theme >= MUSIC_THEME_COUNT)
        return;
    S().themeVolumes[theme] = volume < 0.0f ? (theme == 2 ? 0.75f : 1.0f) : volume;
}

int32_t MusicPlayer::GetCurrentTheme() { return S().currentTheme; }
int32_t MusicPlayer::GetPendingTheme() { return S().pendingTheme; }
MusicChannelRecord MusicPlayer::GetChannel(int32_t index)
{
    return index >= 0 && index < MUSIC_CHANNEL_COUNT ? Snapshot().c[index] : MusicChannelRecord();
}

void MusicPlayer::SetCreditsPlaying(int32_t playing) { S().creditsPlaying = playing != 0 ? 1 : 0; }
int32_t MusicPlayer::IsCreditsPlaying() { return S().creditsPlaying; }

// --- Saved games ---------------------------------------------------------------------------

void MusicPlayer::CapturePlaylistState(MusicPlaylistState& out)
{
    // Holds the playlist and theme settings; volume, mute and the playing track's position are not
    // part of it.
    const MusicState& s = S();
    out.musicOn = s.musicOn;
    out.currentTheme = s.currentTheme;
    out.pendingTheme = s.pendingTheme;
    for (int32_t i = 0; i < MUSIC_THEME_COUNT; ++i)
        out.themeVolumes[i] = s.themeVolumes[i];
    for (int32_t i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        out.inPlaylist[i] = s.inPlaylist[i];
        out.order[i] = s.order[i];
    }
    out.shuffle = s.shuffle;
    out.playlistCount = s.playlistCount;
    out.playlistPosition = s.playlistPosition;
}

// Only copies values: a playing track is left alone, and the restored order and pending theme take
// effect from the next Update on.
void MusicPlayer::RestorePlaylistState(const MusicPlaylistState& in)
{
    MusicState& s = S();
    s.musicOn = in.musicOn;
    s.currentTheme = in.currentTheme;
    s.pendingTheme = in.pendingTheme;
    for (int32_t i = 0; i < MUSIC_THEME_COUNT; ++i)
        s.themeVolumes[i] = in.themeVolumes[i];
    for (int32_t i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        s.inPlaylist[i] = in.inPlaylist[i];
        s.order[i] = in.order[i];
    }
    s.shuffle = in.shuffle;
    s.playlistCount = in.playlistCount;
    s.playlistPosition = in.playlistPosition;
}
