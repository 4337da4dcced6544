/*
 * Keeps one player's preferences, playlists and key bindings in memory and converts them to and
 * from a versioned file. Setters that change file content mark the profile dirty, and Save writes
 * only a dirty one. Load passes the opened file to Read, which lays the file's values over those
 * of SetDefaults, so that what an older version lacks still has a value. When Read asks for a
 * rewrite, Load stores the profile again through Save and Write.
 */
#include "Interface/PlayerProfile.h"

#include <cstring>
#include <string>

#include "Data/DatLoader.h"
#include "Game/FileNameSanitizer.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Interface/PlayerProfileManager.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_Constants.h"
#include "z_standard/Z_File.h"

namespace {

// The position here is the first index of the playlist arrays and the playlist order in the file,
// so reordering would give stored playlists to other clans.
constexpr uint32_t kPlaylistClans[PROFILE_PLAYLIST_CLANS] = {0, 2, 3, 5};

bool ReadU32(Z_File& file, uint32_t& value)
{
    return Z_FileReadLE32(file, value);
}

bool WriteU32(Z_File& file, uint32_t value)
{
    uint8_t bytes[4];
    Z_WriteLE32(bytes, value);
    return file.Write(bytes, 1, 4);
}

// count values of a track array; the rest of the 23 keep what they hold.
bool ReadTracks(Z_File& file, uint32_t* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadU32(file, values[i]))
            return false;
    return true;
}

// A name that a file holds is a bare file name: the characters file names
// cannot bear are removed, control characters refuse it.
bool MakeBareName(Z_String& name)
{
    const uint32_t length = name.GetLength();
    const char16_t* wide = name.GetWide();
    for (uint32_t i = 0; i < length; ++i)
        if (wide[i] < 0x20 || wide[i] == 0x7F)
            return false;
    // This may change the string, so the wide pointer taken above must not be used after it. A
    // name made up only of removed characters ends empty and is refused.
    SanitizeFileName(name);
    return !name.IsEmpty();
}

// The key map block: its binding count (at most the key map's) and that many
// bindings; the bindings past the count keep what they hold.
bool ReadKeys(Z_File& file, KeyBinding* keys)
{
    uint32_t bindings = 0;
    if (!ReadU32(file, bindings) || bindings > KEY_MAP_BINDINGS)
        return false;
    for (uint32_t i = 0; i < bindings; ++i) {
        uint8_t b[PROFILE_KEY_BINDING_SIZE];
        if (!file.Read(b, 1, sizeof b))
            return false;
        // The casts bring negative values back: a stored 0xFFFFFFFF becomes -1, the scan code the
        // constructor gives an unbound key.
        keys[i] = KeyBinding{static_cast<int32_t>(Z_ReadLE32(b)), static_cast<int32_t>(Z_ReadLE32(b + 4)),
                             static_cast<int32_t>(Z_ReadLE32(b + 8))};
    }
    return true;
}

void CutName(Z_String& name)
{
    if (name.GetLength() > PROFILE_NAME_MAX)
        name.Left(static_cast<int32_t>(PROFILE_NAME_MAX) - 1);
}

}  // namespace

PlayerProfile::PlayerProfile()
    : m_Id(0), m_Dirty(0), m_Prefs(), m_TrackEnabled(), m_TrackOrder(), m_TrackCount(), m_Shuffle()
{
    for (KeyBinding& k : m_Keys)
        k = KeyBinding{-1, 0, 0};
}

int32_t PlayerProfile::PlaylistOf(uint32_t clan)
{
    for (uint32_t i = 0; i < PROFILE_PLAYLIST_CLANS; ++i)
        if (kPlaylistClans[i] == clan)
            return static_cast<int32_t>(i);
    return -1;
}

bool PlayerProfile::SetPreference(uint32_t index, int32_t value)
{
    if (index >= PROFILE_PREFERENCE_COUNT)
        return false;
    // The unsigned comparison also refuses negative values: -1 becomes 0xFFFFFFFF, above a limit
    // such as 7 for the colour. Where the limit itself is 0xFFFFFFFF, the bits are stored as they
    // are.
    const uint32_t max = PROFILE_PREFERENCE_MAX[index];
    if (max != 0xFFFFFFFFu && static_cast<uint32_t>(value) > max)
        return false;
    m_Prefs[index] = static_cast<uint32_t>(value);
    m_Dirty = 1;
    return true;
}

// The flag is cleared only after the clan was accepted, so a refused clan leaves both values
// alone. SetPreference has set the dirty mark by then, which covers the direct write.
bool PlayerProfile::SetClan(int32_t v)
{
    if (!SetPreference(PROFILE_PREF_CLAN, v))
        return false;
    m_Prefs[PROFILE_PREF_RANDOM_CLAN] = 0;
    return true;
}

bool PlayerProfile::SetEditorChoice(uint32_t n, int32_t v)
{
    if (n < 8 || n > 16)
        return false;
    return SetPreference(n - 1, v);
}

// A profile not yet listed has id 0 while listed ids start at 1, so any listed bearer of the name
// then counts as another profile. An empty name is never found in the list and is accepted.
bool PlayerProfile::SetName(const Z_String& name)
{
    PlayerProfile listed;
    if (PlayerProfileManager::FindProfile(listed, name) != nullptr && listed.GetId() != m_Id)
        return false;
    m_Name = name;
    m_Dirty = 1;
    return true;
}

bool PlayerProfile::SetKeyMap(const KeyBinding* bindings)
{
    memcpy(m_Keys, bindings, sizeof m_Keys);
    m_Dirty = 1;
    return true;
}

bool PlayerProfile::SetMusicSettings(const ProfileMusicSettings& music)
{
    memcpy(m_TrackEnabled, music.enabled, sizeof m_TrackEnabled);
    memcpy(m_TrackOrder, music.order, sizeof m_TrackOrder);
    memcpy(m_TrackCount, music.count, sizeof m_TrackCount);
    memcpy(m_Shuffle, music.shuffle, sizeof m_Shuffle);
    m_Dirty = 1;
    return true;
}

bool PlayerProfile::SetLastMap(const Z_String& name)
{
    m_LastMap = name;
    m_Dirty = 1;
    return true;
}

uint32_t PlayerProfile::IsTrackEnabled(uint32_t clan, uint32_t track) const
{
    const int32_t p = PlaylistOf(clan);
    return p >= 0 && track < PROFILE_TRACK_COUNT ? m_TrackEnabled[p][track] : 0;
}

uint32_t PlayerProfile::GetTrackAt(uint32_t clan, uint32_t position) const
{
    const int32_t p = PlaylistOf(clan);
    return p >= 0 && position < PROFILE_TRACK_COUNT ? m_TrackOrder[p][position] : 0;
}

uint32_t PlayerProfile::GetTrackCount(uint32_t clan) const
{
    const int32_t p = PlaylistOf(clan);
    return p >= 0 ? m_TrackCount[p] : 0;
}

uint32_t PlayerProfile::GetShuffle(uint32_t clan) const
{
    const int32_t p = PlaylistOf(clan);
    return p >= 0 ? m_Shuffle[p] : 0;
}

// If tracks 2 and 5 name the clan, the order begins 2, 5 and the count is 2; order entries past
// the count keep their old values. Without loaded data every track is disabled and the count is 0.
// The dirty mark is not touched.
void PlayerProfile::ResetPlaylist(uint32_t clan)
{
    const int32_t p = PlaylistOf(clan);
    if (p < 0)
        return;
    uint32_t count = 0;
    for (uint32_t t = 0; t < PROFILE_TRACK_COUNT; ++t) {
        m_TrackEnabled[p][t] = 0;
        const DatMusicRow* row =
            gDatLoader.IsLoaded()
                ? static_cast<const DatMusicRow*>(gDatLoader.FindRow(DAT_Music, static_cast<int32_t>(t)))
                : nullptr;
        const int32_t c = static_cast<int32_t>(clan);
        if (row != nullptr && (row->c2 == c || row->c3 == c || row->c4 == c || row->c5 == c)) {
            m_TrackEnabled[p][t] = 1;
            m_TrackOrder[p][count++] = t;
        }
    }
    m_TrackCount[p] = count;
}

void PlayerProfile::RecountPlaylists()
{
    for (uint32_t p = 0; p < PROFILE_PLAYLIST_CLANS; ++p) {
        uint32_t count = 0;
        for (uint32_t t = 0; t < PROFILE_TRACK_COUNT; ++t)
            count += m_TrackEnabled[p][t] != 0 ? 1 : 0;
        m_TrackCount[p] = count;
    }
}

void PlayerProfile::SetDefaults()
{
    m_Name.Empty();
    m_LastMap = DEFAULT_MAP_NAME;
    m_Id = 0;
    for (uint32_t i = 0; i < PROFILE_PREFERENCE_COUNT; ++i)
        SetPreference(i, static_cast<int32_t>(PROFILE_PREFERENCE_DEFAULTS[i]));
    // A new profile plays at the speed chosen in the options.
    SetGameSpeed(static_cast<int32_t>(gGameOptions.GetGameSpeed()));
    for (uint32_t clan : kPlaylistClans)
        ResetPlaylist(clan);
    // The key map's file bindings, taken without changing the key map in use.
    KeyBinding current[KEY_MAP_BINDINGS];
    // KeyMap loads into the map in use, so the live bindings are set aside here and put back once
    // the loaded ones are in m_Keys.
    KeyMap::GetBindings(current);
    Z_String path;
    if (!KeyMap::ChooseFile(path, 0) || !Z_FileExists(path) || !KeyMap::Read(path))
        KeyMap::LoadDefaultFile();
    KeyMap::GetBindings(m_Keys);
    KeyMap::SetBindings(current);
}

Z_String PlayerProfile::PathOf(const Z_String& name)
{
    Z_String path = PlayerProfileManager::GetFolder();
    path += name;
    path.AddExtension(PROFILE_EXTENSION);
    return path;
}

// The enabled flags of the four playlists, then their play orders, tracks
// values each.
bool PlayerProfile::ReadPlaylists(Z_File& file, uint32_t tracks)
{
    for (auto& a : m_TrackEnabled)
        if (!ReadTracks(file, a, tracks))
            return false;
    for (auto& a : m_TrackOrder)
        if (!ReadTracks(file, a, tracks))
            return false;
    return true;
}

// On false the profile may already hold defaults and part of the file's values, so the caller must
// drop it.
bool PlayerProfile::Read(Z_File& file, const Z_String& fileName, uint32_t* version, bool* needsRewrite)
{
    *needsRewrite = false;
    uint32_t magic = 0, v = 0;
    if (!ReadU32(file, magic) || magic != PROFILE_MAGIC || !ReadU32(file, v) || v == 0)
        return false;
    *version = v;
    Z_String title;
    if (!title.Load(file) || !title.IsEqual(TITLE_TEXT_NARROW))
        return false;
    // Must come before any field is read, since it overwrites the name, the id, the preferences,
    // the playlists and the keys.
    SetDefaults();

    if (v <= 5) {
        uint32_t id = 0;
        Z_String name;
        if (!ReadU32(file, id) || !name.Load(file) || !MakeBareName(name))
            return false;
        CutName(name);
        m_Name = name;
        // Version 1 lacks the first value, so its loop starts at 1 and the set-up choice stays 2.
        uint32_t values[4] = {2, 0, 0, 0};
        const uint32_t first = v == 1 ? 1 : 0;
        for (uint32_t i = first; i < 4; ++i)
            if (!ReadU32(file, values[i]))
                return false;
        if (!SetSetupChoice(static_cast<int32_t>(values[0])) || !SetClan(static_cast<int32_t>(values[1])) ||
            !SetColour(static_cast<int32_t>(values[2])) || !SetSetupFlag(static_cast<int32_t>(values[3])))
            return false;
        static constexpr uint32_t kEditorPrefs[8] = {8, 9, 10, 11, 12, 13, 15, 16};
        for (uint32_t n : kEditorPrefs) {
            uint32_t value = 0;
            if (!ReadU32(file, value) || !SetEditorChoice(n, static_cast<int32_t>(value)))
                return false;
        }
        // Versions 1 and 2 have no playlists; clearing removes the default ones, and the recount
        // at the end gives 0 for each.
        if (v <= 2) {
            memset(m_TrackEnabled, 0, sizeof m_TrackEnabled);
            memset(m_TrackOrder, 0, sizeof m_TrackOrder);
        } else if (!ReadPlaylists(file, PROFILE_OLD_TRACK_COUNT)) {
            return false;
        }
        if (v <= 3) {
            memset(m_Shuffle, 0, sizeof m_Shuffle);
        } else {
            // Versions 4 and 5 have one value before the shuffle flags, which must be read to
            // reach them.
            uint32_t dropped = 0;
            if (!ReadU32(file, dropped) || !ReadTracks(file, m_Shuffle, PROFILE_PLAYLIST_CLANS))
                return false;
        }
        if (v == 5 && !ReadKeys(file, m_Keys))
            return false;
        // Of the old versions only 5 stores keys. The others take those of the key map file, or
        // keep the ones from SetDefaults when no file can be chosen.
        if (v <= 4) {
            Z_String path;
            if (KeyMap::ChooseFile(path, 0)) {
                KeyBinding current[KEY_MAP_BINDINGS];
                KeyMap::GetBindings(current);
                bool ok = true;
                if (!Z_FileExists(path))
                    KeyMap::LoadDefaultFile();
                else
                    ok = KeyMap::Read(path);
                KeyMap::GetBindings(m_Keys);
                // The live key map is put back before ok is tested, so that a failed read does not
                // leave it changed.
                KeyMap::SetBindings(current);
                if (!ok)
                    return false;
            }
        }
        SetRandomClan(0);
        SetConsoleOption(0);
        SetEditorChoice(14, 1);
        // A speed from the options above the limit of 8 is refused, and the default of 4 is taken.
        if (!SetGameSpeed(static_cast<int32_t>(gGameOptions.GetGameSpeed())))
            SetGameSpeed(static_cast<int32_t>(PROFILE_PREFERENCE_DEFAULTS[PROFILE_PREF_GAME_SPEED]));
        SetEditorCheck18(0);
        SetEditorCheck19(1);
        m_LastMap.Empty();
        *needsRewrite = true;
    } else {
        m_Name = fileName;
        uint32_t values[PROFILE_PREFERENCE_COUNT];
        for (uint32_t& value : values)
            if (!ReadU32(file, value))
                return false;
        // Version 6 has no track count and uses 21. A stored count is limited to 23 before it
        // bounds the writes into the track arrays.
        uint32_t tracks = PROFILE_OLD_TRACK_COUNT;
        if (v >= 7 && (!ReadU32(file, tracks) || tracks > PROFILE_TRACK_COUNT))
            return false;
        if (!ReadPlaylists(file, tracks) || !ReadTracks(file, m_Shuffle, PROFILE_PLAYLIST_CLANS))
            return false;
        if (!ReadKeys(file, m_Keys) || !m_LastMap.Load(file))
            return false;
        for (uint32_t i = 0; i < PROFILE_PREFERENCE_COUNT; ++i)
            if (!SetPreference(i, static_cast<int32_t>(values[i])))
                return false;
        if (m_Name.GetLength() > PROFILE_NAME_MAX) {
            CutName(m_Name);
            *needsRewrite = true;
        }
    }
    RecountPlaylists();
    return true;
}

// The order of the writes must match the branch of Read for versions 6 and up; a changed layout
// needs a new PROFILE_VERSION and a case there. Name and playlist counts are not written: Read
// takes the name from the file name and recounts the enabled flags.
bool PlayerProfile::Write(Z_File& file) const
{
    bool ok = WriteU32(file, PROFILE_MAGIC) && WriteU32(file, PROFILE_VERSION) && TITLE_TEXT_NARROW.Save(file);
    for (uint32_t i = 0; ok && i < PROFILE_PREFERENCE_COUNT; ++i)
        ok = WriteU32(file, m_Prefs[i]);
    ok = ok && WriteU32(file, PROFILE_TRACK_COUNT);
    for (const auto& a : m_TrackEnabled)
        for (uint32_t t = 0; ok && t < PROFILE_TRACK_COUNT; ++t)
            ok = WriteU32(file, a[t]);
    for (const auto& a : m_TrackOrder)
        for (uint32_t t = 0; ok && t < PROFILE_TRACK_COUNT; ++t)
            ok = WriteU32(file, a[t]);
    for (uint32_t s = 0; ok && s < PROFILE_PLAYLIST_CLANS; ++s)
        ok = WriteU32(file, m_Shuffle[s]);
    ok = ok && WriteU32(file, KEY_MAP_BINDINGS);
    for (uint32_t i = 0; ok && i < KEY_MAP_BINDINGS; ++i)
        ok = WriteU32(file, static_cast<uint32_t>(m_Keys[i].scanCode)) &&
             WriteU32(file, static_cast<uint32_t>(m_Keys[i].modifiers)) &&
             WriteU32(file, static_cast<uint32_t>(m_Keys[i].value));
    return ok && m_LastMap.Save(file);
}

bool PlayerProfile::Save()
{
    // False here means that there was nothing to write, so the result alone does not tell this
    // from a failed write.
    if (!m_Dirty || m_Name.IsEmpty() || m_Name.IsEqual(PlayerProfileManager::GetDefaultName()))
        return false;
    const Z_String path = PathOf(m_Name);
    Z_String temp;
    Z_GetTempPathFor(path, temp);
    Z_File file;
    bool ok = file.OpenWrite(temp) && Write(file);
    // Close stands first so that it runs even after a failed write; with the operands swapped it
    // would be skipped. The file must be closed before it is renamed.
    ok = file.Close() && ok;
    if (ok)
        ok = Z_RenameFile(temp, path);
    if (!ok) {
        Z_DeleteFile(temp);
        return false;
    }
    m_Dirty = 0;
    return true;
}

bool PlayerProfile::Load(const Z_String& path)
{
    Z_File file;
    uint32_t size = 0;
    if (!file.OpenRead(path) || !file.GetSize(size) || size > PROFILE_FILE_MAX)
        return false;
    Z_String fileName;
    path.GetFileName(fileName, false);
    uint32_t version = 0;
    bool rewrite = false;
    const bool ok = Read(file, fileName, &version, &rewrite);
    // Closed before the rewrite, which may rename a new file over this path or delete it.
    file.Close();
    if (!ok)
        return false;
    if (rewrite) {
        // The current version is written first and the old file removed only
        // once that worked; a file of another profile with the new name is
        // never overwritten (the profile then stays in memory only).
        const Z_String target = PathOf(m_Name);
        // Host paths are compared because two spellings can name the same file. If either cannot
        // be resolved, the paths count as different.
        std::string targetHost, sourceHost;
        const bool same =
            Z_GetHostPath(target, targetHost) && Z_GetHostPath(path, sourceHost) && targetHost == sourceHost;
        // Save refuses a clean profile, so the mark is set first. If the write fails it stays set,
        // and a later Save tries again.
        m_Dirty = 1;
        if (same) {
            Save();
        } else if (Z_FileExists(target)) {
            m_Dirty = 0;
        } else if (Save()) {
            Z_DeleteFile(path);
        }
        return true;
    }
    // The setters used by Read marked the profile dirty, though it now matches the file.
    m_Dirty = 0;
    return true;
}

bool PlayerProfile::DeleteFile() const
{
    return Z_DeleteFile(PathOf(m_Name));
}
