// Saved-game sections of single objects: the music playlist, the game clock,
// the camera, the weather and the units docked inside buildings.
#include "SaveGame/SaveRestChecks.h"
#include "SaveGame/SaveRestSections.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "World/Weather.h"

// --- Music ---------------------------------------------------------------------------------

namespace {

constexpr int32_t kThemes = MUSIC_THEME_COUNT;
constexpr int32_t kTracks = MUSIC_TRACK_COUNT;

}  // namespace

// Each count goes out ahead of its arrays, so ReadMusicSection can take its loop lengths from the
// file. A field added or moved here needs the same change there.
void WriteMusicSection(SaveGameWriter& out)
{
    MusicPlaylistState s;
    Feedback().CaptureMusic(s);
    out.I32(SAVE_MUSIC_VERSION);
    out.I32(s.musicOn);
    out.I32(s.currentTheme);
    out.I32(s.pendingTheme);
    out.I32(kThemes);
    for (float v : s.themeVolumes)
        out.F32(v);
    // One count covers both arrays that follow, the playlist flags and then the order.
    out.I32(kTracks);
    for (int32_t v : s.inPlaylist)
        out.I32(v);
    for (int32_t v : s.order)
        out.I32(v);
    out.I32(s.shuffle);
    out.U32(s.playlistCount);
    out.U32(s.playlistPosition);
}

// Fills only the staged state; the running music changes in ApplyMusicSection. The reads are not
// tested one by one: Ok() at the end settles the result for the whole section.
bool ReadMusicSection(SaveGameReader& in, MusicSection& out)
{
    out.present = 0;
    MusicPlaylistState& s = out.state;
    in.Version({SAVE_MUSIC_VERSION}, "music: bad version number");
    s.musicOn = SaveChecks::Range(in, 0, 1, "music: bad flag");
    s.currentTheme = SaveChecks::Range(in, 0, kThemes - 1, "music: bad theme");
    // Unlike the current theme, the pending one may be -1.
    s.pendingTheme = SaveChecks::Range(in, -1, kThemes - 1, "music: bad theme");
    const uint32_t themes = in.Count(kThemes, 4);
    for (uint32_t i = 0; i < themes; ++i)
        s.themeVolumes[i] = in.F32();
    // A track takes 8 bytes, one word in inPlaylist and one in order. The count is held to kTracks
    // before the loops below use it to index the arrays.
    const uint32_t tracks = in.Count(kTracks, 8);
    for (uint32_t i = 0; i < tracks; ++i)
        s.inPlaylist[i] = SaveChecks::Range(in, 0, 1, "music: bad flag");
    for (uint32_t i = 0; i < tracks; ++i)
        s.order[i] = SaveChecks::Range(in, 0, kTracks - 1, "music: bad track");
    s.shuffle = SaveChecks::Range(in, 0, 1, "music: bad flag");
    // The upper bound is kTracks itself, one more than for a track number, because this is a
    // length: a playlist holding every track is valid.
    s.playlistCount = static_cast<uint32_t>(SaveChecks::Range(in, 0, kTracks, "music: bad playlist length"));
    s.playlistPosition = in.U32();
    // Set after the last read, so a section that broke off stays absent and ApplyMusicSection
    // leaves the running music alone.
    out.present = in.Ok() ? 1 : 0;
    return in.Ok();
}

void ApplyMusicSection(const MusicSection& in)
{
    if (in.present)
        Feedback().RestoreMusic(in.state);
}

// --- Game clock ----------------------------------------------------------------------------

void WriteClockSection(SaveGameWriter& out)
{
    GameClockState s;
    gGameClock.CaptureState(s);
    // The section is these eight words with no version or count, so their order is the format:
    // ApplyClockSection picks them out by index, from m_LastTick at 0 to m_bPaused at 7.
    for (uint32_t v : {s.m_LastTick, s.m_NextTickDue, s.m_TurnLength, s.m_GameTime, s.m_LastReported, s.m_PauseStart,
                       s.m_PausedTotalSaved, s.m_bPaused})
        out.U32(v);
}

bool ReadClockSection(SaveGameReader& in, ClockSection& out)
{
    for (uint32_t& v : out.words)
        v = in.U32();
    // Word 7 is m_bPaused. The words are unsigned, so this one comparison refuses everything but 0
    // and 1, and Ok() keeps a word from a failed read from being judged.
    if (in.Ok() && out.words[7] > 1)
        in.Fail("game clock: bad paused flag");
    return in.Ok();
}

void ApplyClockSection(const ClockSection& in)
{
    GameClockState s;
    s.m_LastTick = in.words[0];
    s.m_NextTickDue = in.words[1];
    s.m_TurnLength = in.words[2];
    s.m_GameTime = in.words[3];
    s.m_LastReported = in.words[4];
    s.m_PauseStart = in.words[5];
    s.m_PausedTotalSaved = in.words[6];
    s.m_bPaused = in.words[7];
    // The words as saved: the level start's resume of the clock brings its
    // real-time stamps to this session.
    gGameClock.RestoreStateAt(s, s.m_LastTick);
}

// --- Camera --------------------------------------------------------------------------------

void WriteCameraSection(SaveGameWriter& out)
{
    GameFeedback::SavedCamera s;
    Feedback().CaptureCamera(s);
    // Five floats without a version word: ReadCameraSection has to take them in exactly this
    // order.
    out.F32(s.lookAtX);
    out.F32(s.lookAtY);
    out.F32(s.distance);
    out.F32(s.pitch);
    out.F32(s.viewWidth);
}

bool ReadCameraSection(SaveGameReader& in, CameraSection& out)
{
    out.present = 0;
    out.lookAtX = in.F32();
    out.lookAtY = in.F32();
    out.distance = in.F32();
    out.pitch = in.F32();
    out.viewWidth = in.F32();
    out.present = in.Ok() ? 1 : 0;
    return in.Ok();
}

void ApplyCameraSection(const CameraSection& in)
{
    // A camera that was not read to its end leaves the current view as it is.
    if (!in.present)
        return;
    GameFeedback::SavedCamera s;
    s.lookAtX = in.lookAtX;
    s.lookAtY = in.lookAtY;
    s.distance = in.distance;
    s.pitch = in.pitch;
    s.viewWidth = in.viewWidth;
    Feedback().RestoreCamera(s);
}

// --- Weather -------------------------------------------------------------------------------

void WriteWeatherSection(SaveGameWriter& out)
{
    WeatherSavedRecord r;
    Weather::GetSavedRecord(r);
    out.I32(SAVE_WEATHER_VERSION);
    out.F32(r.humidity);
    out.F32(r.rainAmount);
    out.F32(r.desired);
    out.I32(r.lightningCount);
    out.I32(r.mark);
}

bool ReadWeatherSection(SaveGameReader& in, WeatherSection& out)
{
    in.Version({SAVE_WEATHER_VERSION}, "weather: bad version number");
    out.record.humidity = in.F32();
    out.record.rainAmount = in.F32();
    out.record.desired = in.F32();
    out.record.lightningCount = in.I32();
    out.record.mark = in.I32();
    return in.Ok();
}

void WriteWeatherExtension(SaveGameWriter& out)
{
    WeatherTurnState t;
    Weather::GetTurnState(t);
    // A braced list needs one element type, so the unsigned words are cast to int32_t. The bits
    // stay the same: 0xFFFFFFFF goes out as -1, and ReadWeatherExtension gets 0xFFFFFFFF back
    // through U32.
    for (int32_t v : {t.rerollTimer, t.lightningTimer, t.phaseTimer, static_cast<int32_t>(t.flashDistance),
                      t.thunderDelay, static_cast<int32_t>(t.lastGameTime), t.flashRequested, t.flashKind,
                      t.flashRunning, t.thunderPending, t.flashAtPosition})
        out.I32(v);
    out.Vec3(t.flashPosition);
    out.F32(t.cloudCover);
    out.F32(t.ambient);
    out.I32(t.phase);
    out.F32(t.rate);
}

bool ReadWeatherExtension(SaveGameReader& in, WeatherSection& out)
{
    WeatherTurnState& t = out.turn;
    t.rerollTimer = in.I32();
    t.lightningTimer = in.I32();
    t.phaseTimer = in.I32();
    t.flashDistance = in.U32();
    t.thunderDelay = in.I32();
    t.lastGameTime = in.U32();
    t.flashRequested = in.I32();
    t.flashKind = in.I32();
    t.flashRunning = in.I32();
    t.thunderPending = in.I32();
    t.flashAtPosition = in.I32();
    in.Vec3(t.flashPosition);
    t.cloudCover = in.F32();
    t.ambient = in.F32();
    // Phases 0 to 3 pass; -1 or 4 fails the reader, which leaves exact at 0 below.
    t.phase = SaveChecks::Range(in, 0, 3, "weather: bad flash phase");
    t.rate = in.F32();
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

void ApplyWeatherSection(const WeatherSection& in)
{
    // The short record goes in first and the turn state second, so the exact values win wherever
    // both set the same thing. Without the extension the record alone has to do.
    Weather::SetSavedRecord(in.record);
    if (in.exact)
        Weather::SetTurnState(in.turn);
}

// --- Docked units --------------------------------------------------------------------------

void WriteDockingSection(SaveGameWriter& out)
{
    const uint32_t n = DockingManager::GetRecordCount();
    out.U32(n);
    // A record takes 15 words, the building and fourteen more. The place in the list below is the
    // index into DockedEntry::words: kind is 0, slot is 10, the labels are 12 and 13.
    for (uint32_t i = 0; i < n; ++i) {
        const DockedRecord& r = DockingManager::GetRecord(i);
        out.U32(r.building);
        for (int32_t v :
             {r.kind, static_cast<int32_t>(r.handle), r.health, r.stamina, r.maxHealth, r.maxStamina, r.battleGear,
              r.warParty, static_cast<int32_t>(r.time), r.shown, r.slot, r.reserved, r.label, r.label2})
            out.I32(v);
    }
    out.Marker();
}

bool ReadDockingSection(SaveGameReader& in, DockingSection& out)
{
    out.present = 0;
    out.entries.clear();
    // Files from before the labels carry 12 words after the building, later ones 14. With the
    // building word an entry takes 4 * 13 = 52 or 4 * 15 = 60 bytes, the size the count is checked
    // with.
    const uint32_t words = in.Version() < SAVE_GATE_DOCKING_LABELS ? 12 : 14;
    const uint32_t n = in.Count(SAVE_MAX_DOCKED, 4 * (words + 1));
    // The memory is charged to the reader before the resize, so a refused count allocates nothing.
    // present is still 0 on this return.
    if (!in.Charge(static_cast<uint64_t>(n) * sizeof(DockedEntry)))
        return false;
    out.entries.resize(n);
    for (DockedEntry& e : out.entries) {
        e.building = SaveChecks::Handle(in, BUILDING_POOL_CAPACITY, "docking: bad building handle");
        e.words[0] = SaveChecks::Range(in, 0, 0xFFFF, "docking: bad unit kind");
        for (uint32_t i = 1; i < words; ++i)
            e.words[i] = in.I32();
        // An older file has no labels: both become -1, so ApplyDockingSection can copy fourteen
        // words whatever the file's age.
        if (words == 12)
            e.words[12] = e.words[13] = -1;
        // Word 10 is the dock slot, where -1 and 0 to 3 are accepted.
        if (in.Ok() && (e.words[10] < -1 || e.words[10] > 3))
            in.Fail("docking: bad dock slot");
    }
    in.Marker();
    out.present = in.Ok() ? 1 : 0;
    return in.Ok();
}

void ApplyDockingSection(const DockingSection& in)
{
    // An absent section keeps the docking records there are, while a present one with no entries
    // empties them.
    if (!in.present)
        return;
    DockingManager::ClearRecords();
    for (const DockedEntry& e : in.entries) {
        DockedRecord r;
        // The saved handle is looked up afresh, so the buildings must be back before this runs. A
        // handle that names none or finds no building becomes 0xFFFF, and the record is appended
        // all the same.
        const Building* b =
            SaveChecks::Names(e.building) ? GetBuildingFromHandle(static_cast<uint16_t>(e.building), 1) : nullptr;
        r.building = b != nullptr ? b->GetHandle() : 0xFFFF;
        r.kind = e.words[0];
        r.handle = static_cast<uint32_t>(e.words[1]);
        r.health = e.words[2];
        r.stamina = e.words[3];
        r.maxHealth = e.words[4];
        r.maxStamina = e.words[5];
        r.battleGear = e.words[6];
        r.warParty = e.words[7];
        r.time = static_cast<uint32_t>(e.words[8]);
        r.shown = e.words[9];
        r.slot = e.words[10];
        r.reserved = e.words[11];
        r.label = e.words[12];
        r.label2 = e.words[13];
        DockingManager::AppendRecord(r);
    }
}
