// The player profiles of this installation: at start-up every profile file of
// the profile folder is loaded into one list, headed by the default profile
// (named by the front end's text, never written to disk and never deleted).
// The front end creates, edits, renames and deletes profiles through this
// list; game start, the multiplayer set-up and the join flow read the current
// profile (the one named like the lobby's player). Every operation hands out
// and takes copies, never the list's own records.
//
// The profile folder is "PlayerProfiles" under the start-up directory; no
// operation changes the current directory. A profile file that cannot be read
// is renamed aside ("<name>.otp.unreadable", numbered when that exists) so
// that no later save can overwrite it, and the log says so.
#pragma once

#include <cstdint>
#include <vector>

#include "Interface/PlayerProfile.h"
#include "gui/Z_ComboBox.h"
#include "z_standard/Z_String.h"

// A list entry; null is none.
typedef const void* PlayerProfileHandle;

class PlayerProfileManager
{
public:
    // Loads every profile (LoadAll); 1.
    static int32_t Init();
    // Saves what needs it and empties the list (SaveAll).
    static void Shutdown();

    // Builds the list: the default profile first, then every loadable
    // "*.otp" file of the folder whose name is not listed yet, with the
    // lowest free ids.
    static void LoadAll();
    // Saves every dirty, named, non-default profile, empties the list and
    // writes the lobby's player name to the registry value "LastProfileName".
    static void SaveAll();

    // Fills the profile with the defaults, a free default name and a free
    // id, appends a copy and returns its entry.
    static PlayerProfileHandle CreateProfile(PlayerProfile& profile);
    // The first entry with the name (case ignored), copied into the profile;
    // null for an empty name or when none matches.
    static PlayerProfileHandle FindProfile(PlayerProfile& profile, const Z_String& name);
    static PlayerProfileHandle FindProfileById(PlayerProfile& profile, uint32_t id);
    static bool HasProfileNamed(const Z_String& name);
    static bool HasProfileId(uint32_t id);
    // Copies the edited profile back into its entry and saves it. False for
    // an entry not in the list, an id mismatch or the default profile.
    static bool UpdateProfile(PlayerProfileHandle handle, const PlayerProfile& profile);
    // Removes the entry with the profile's name and deletes its file; false
    // for the default profile.
    static bool DeleteProfile(const PlayerProfile& profile);
    // The default profile back to the defaults.
    static void ResetDefaultProfile();

    // Walks the list: the entry copied into the profile, null past the end.
    static PlayerProfileHandle First(PlayerProfile& profile);
    static PlayerProfileHandle Next(PlayerProfileHandle handle, PlayerProfile& profile);
    static uint32_t GetCount();
    // Lists the profile names in the combo box, in list order (each row's
    // value is the profile's id), and selects the lobby player's name, or
    // the first row when no row has it. A nameless entry met on the way is
    // deleted instead.
    static void FillComboBox(Z_ComboBox& box);
    static const Z_String& GetDefaultName();
    // The name of the player at this machine (the profile chosen in the
    // menus); the lobby and the game set-up read it.
    static void SetPlayerName(const Z_String& name);
    static void GetPlayerName(Z_String& out);

    // The clan playlist of the stored profile with that name, in its play
    // order, with its shuffle flag: 1 when the profile exists and has enabled
    // tracks for the clan.
    static int32_t GetClanPlaylist(const Z_String& profile, int32_t clan, std::vector<int32_t>* tracks,
                                   int32_t* shuffle);

    // The folder of the profile files, with a trailing backslash: the
    // start-up directory's "PlayerProfiles" unless another was set (tests,
    // tools; empty restores the default).
    static Z_String GetFolder();
    static void SetFolder(const Z_String& folder);
    // A profile file that could not be read is renamed aside; the new path
    // (empty when it could not be moved).
    static Z_String SetAside(const Z_String& path);
};
