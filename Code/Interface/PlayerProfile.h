// One player's preferences kept from one run to the next: the values the
// multiplayer set-up starts from (level choice, clan, colour ...), interface
// preferences, the preferred game speed, one music playlist per clan, the key
// map and the last map played. A profile is one file (PlayerProfileFormat.h)
// named after the profile; profiles are copied whole by assignment, and the
// profile manager's list holds its own copies.
#pragma once

#include <cstdint>

#include "Interface/KeyMap.h"
#include "Interface/PlayerProfileFormat.h"
#include "z_standard/Z_String.h"

class Z_File;

// The playlists as the music screen edits them: per playlist clan (0, 2, 3,
// 5 in that order) the enabled flags, the play order, the count and the
// shuffle flag.
struct ProfileMusicSettings
{
    uint32_t enabled[PROFILE_PLAYLIST_CLANS][PROFILE_TRACK_COUNT];
    uint32_t order[PROFILE_PLAYLIST_CLANS][PROFILE_TRACK_COUNT];
    uint32_t count[PROFILE_PLAYLIST_CLANS];
    uint32_t shuffle[PROFILE_PLAYLIST_CLANS];
};

class PlayerProfile
{
public:
    // Empty name and last map, id 0, not dirty, every preference and
    // playlist 0, every key unbound.
    PlayerProfile();

    // --- Preferences: each setter refuses a value outside its range (false,
    // nothing changed); otherwise it stores it and marks the profile dirty.
    bool SetPreference(uint32_t index, int32_t value);
    uint32_t GetPreference(uint32_t index) const { return index < PROFILE_PREFERENCE_COUNT ? m_Prefs[index] : 0; }
    bool SetSetupChoice(int32_t v) { return SetPreference(PROFILE_PREF_SETUP_CHOICE, v); }
    // Choosing a clan also clears the random-clan flag.
    bool SetClan(int32_t v);
    bool SetRandomClan(int32_t v) { return SetPreference(PROFILE_PREF_RANDOM_CLAN, v); }
    bool SetColour(int32_t v) { return SetPreference(PROFILE_PREF_COLOUR, v); }
    bool SetSetupFlag(int32_t v) { return SetPreference(PROFILE_PREF_SETUP_FLAG, v); }
    bool SetConsoleMode(int32_t v) { return SetPreference(PROFILE_PREF_CONSOLE_MODE, v); }
    bool SetConsoleOption(int32_t v) { return SetPreference(PROFILE_PREF_CONSOLE_OPTION, v); }
    // Editor choices 8 .. 16 (n is the preference number).
    bool SetEditorChoice(uint32_t n, int32_t v);
    bool SetGameSpeed(int32_t v) { return SetPreference(PROFILE_PREF_GAME_SPEED, v); }
    bool SetEditorCheck18(int32_t v) { return SetPreference(PROFILE_PREF_CHECK_18, v); }
    bool SetEditorCheck19(int32_t v) { return SetPreference(PROFILE_PREF_CHECK_19, v); }
    uint32_t GetSetupChoice() const { return m_Prefs[PROFILE_PREF_SETUP_CHOICE]; }
    uint32_t GetClan() const { return m_Prefs[PROFILE_PREF_CLAN]; }
    uint32_t GetRandomClan() const { return m_Prefs[PROFILE_PREF_RANDOM_CLAN]; }
    uint32_t GetColour() const { return m_Prefs[PROFILE_PREF_COLOUR]; }
    uint32_t GetConsoleOption() const { return m_Prefs[PROFILE_PREF_CONSOLE_OPTION]; }
    uint32_t GetGameSpeed() const { return m_Prefs[PROFILE_PREF_GAME_SPEED]; }

    // True and taken when no listed profile bears the name (case ignored) or
    // the one that does is this profile (same id).
    bool SetName(const Z_String& name);
    const Z_String& GetName() const { return m_Name; }
    uint32_t GetId() const { return m_Id; }
    void SetId(uint32_t id) { m_Id = id; }
    bool IsDirty() const { return m_Dirty != 0; }

    bool SetKeyMap(const KeyBinding* bindings);
    const KeyBinding* GetKeyBindings() const { return m_Keys; }
    bool SetMusicSettings(const ProfileMusicSettings& music);
    bool SetLastMap(const Z_String& name);
    const Z_String& GetLastMap() const { return m_LastMap; }

    // Playlist reads: 0 for a clan other than 0, 2, 3, 5 or a track or
    // position of 23 or more.
    uint32_t IsTrackEnabled(uint32_t clan, uint32_t track) const;
    uint32_t GetTrackAt(uint32_t clan, uint32_t position) const;
    uint32_t GetTrackCount(uint32_t clan) const;
    uint32_t GetShuffle(uint32_t clan) const;
    // The clan's default playlist: the tracks of the music table that name
    // the clan, in track order.
    void ResetPlaylist(uint32_t clan);

    // Empty name, default last map, id 0, every preference at its default,
    // the default playlists and the key map's current file bindings.
    void SetDefaults();

    // Loads the file at the path (an older version is converted and written
    // again as the current one; a name longer than 19 characters is cut and
    // the profile moved to the file of the cut name). False when the file is
    // not a readable profile; nothing on disk is changed then.
    bool Load(const Z_String& path);
    // Writes the profile when it is dirty, named and not the default profile:
    // to a temporary file renamed over "<folder>\<name>.otp". False when
    // nothing was written; the profile stays dirty after a failure.
    bool Save();
    // Deletes the profile's file.
    bool DeleteFile() const;

    // Reads a profile file's content (the name of versions 6 and up is given:
    // the file's name). Preferences pass their setters; false for anything
    // that is not a valid profile. *version gets the file's version and
    // *needsRewrite whether the file is to be written again (an old version or
    // a cut name). No file is touched.
    bool Read(Z_File& file, const Z_String& fileName, uint32_t* version, bool* needsRewrite);
    // The bytes of the current version of this profile.
    bool Write(Z_File& file) const;
    // The file of a profile name in the profile folder.
    static Z_String PathOf(const Z_String& name);
    // The playlist index of a clan (0, 2, 3, 5 -> 0..3); -1 for the others.
    static int32_t PlaylistOf(uint32_t clan);

private:
    void RecountPlaylists();
    bool ReadPlaylists(Z_File& file, uint32_t tracks);

    uint32_t m_Id;
    Z_String m_Name;
    uint32_t m_Dirty;
    uint32_t m_Prefs[PROFILE_PREFERENCE_COUNT];
    uint32_t m_TrackEnabled[PROFILE_PLAYLIST_CLANS][PROFILE_TRACK_COUNT];
    uint32_t m_TrackOrder[PROFILE_PLAYLIST_CLANS][PROFILE_TRACK_COUNT];
    uint32_t m_TrackCount[PROFILE_PLAYLIST_CLANS];
    uint32_t m_Shuffle[PROFILE_PLAYLIST_CLANS];
    KeyBinding m_Keys[KEY_MAP_BINDINGS];
    Z_String m_LastMap;
};
