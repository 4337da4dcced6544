// The player-profile file: one file per profile, "<name>.otp" in the
// "PlayerProfiles" folder under the start-up directory. Little-endian, packed.
//
// Current version (7): u32 magic, u32 version, the title string record, the
// 19 preference values (u32), u32 track count T (written as 23), the enabled
// flags of clans 0, 2, 3, 5 then their play orders (T u32 each), the four
// shuffle flags, u32 key binding count (written as 156) and 12-byte bindings
// (s32 scan code, s32 modifier mask, s32 value), the last-map string record.
// The title, folder and extension are the shared constants TITLE_TEXT_NARROW,
// PROFILE_FOLDER and PROFILE_EXTENSION (z_standard/Z_Constants.h).
// Version 6 lacks the track count (21 tracks). Versions 1 to 5 store an id and
// the name after the title, then a shorter set of values (see the reader).
#pragma once

#include <cstdint>

constexpr uint32_t PROFILE_MAGIC = 0xABCDEFFFu;
constexpr uint32_t PROFILE_VERSION = 7;

constexpr uint32_t PROFILE_PREFERENCE_COUNT = 19;
constexpr uint32_t PROFILE_TRACK_COUNT = 23;
// Versions 3 to 6 store 21 tracks.
constexpr uint32_t PROFILE_OLD_TRACK_COUNT = 21;
// Clans 0, 2, 3 and 5 have a playlist each, in that order.
constexpr uint32_t PROFILE_PLAYLIST_CLANS = 4;
constexpr uint32_t PROFILE_KEY_BINDING_COUNT = 156;
constexpr uint32_t PROFILE_KEY_BINDING_SIZE = 12;
// Names are cut to this many characters when a profile is loaded.
constexpr uint32_t PROFILE_NAME_MAX = 19;
// The longest file a reader takes: the fixed part, two string records of at
// most 4 KiB each and room to spare.
constexpr uint32_t PROFILE_FILE_MAX = 64 * 1024;

// Preference numbers (file order).
enum ProfilePreference : uint32_t {
    PROFILE_PREF_SETUP_CHOICE = 0,
    PROFILE_PREF_CLAN = 1,
    PROFILE_PREF_RANDOM_CLAN = 2,
    PROFILE_PREF_COLOUR = 3,
    PROFILE_PREF_SETUP_FLAG = 4,
    PROFILE_PREF_CONSOLE_MODE = 5,
    PROFILE_PREF_CONSOLE_OPTION = 6,
    PROFILE_PREF_EDITOR_8 = 7,
    PROFILE_PREF_EDITOR_9 = 8,
    PROFILE_PREF_EDITOR_10 = 9,
    PROFILE_PREF_EDITOR_11 = 10,
    PROFILE_PREF_EDITOR_12 = 11,
    PROFILE_PREF_EDITOR_13 = 12,
    PROFILE_PREF_EDITOR_14 = 13,
    PROFILE_PREF_EDITOR_15 = 14,
    PROFILE_PREF_EDITOR_16 = 15,
    PROFILE_PREF_GAME_SPEED = 16,
    PROFILE_PREF_CHECK_18 = 17,
    PROFILE_PREF_CHECK_19 = 18,
};

// Default value of each preference.
constexpr uint32_t PROFILE_PREFERENCE_DEFAULTS[PROFILE_PREFERENCE_COUNT] = {2, 0, 0, 0, 1, 0, 0, 1, 0, 2,
                                                                            2, 1, 2, 1, 0, 0, 4, 0, 1};
// Highest accepted value of each preference; 0xFFFFFFFF takes any value.
constexpr uint32_t PROFILE_PREFERENCE_MAX[PROFILE_PREFERENCE_COUNT] = {
    4, 5, 0xFFFFFFFFu, 7, 0xFFFFFFFFu, 2, 0xFFFFFFFFu, 3, 3, 3, 3, 2, 3, 2, 3, 3, 8, 0xFFFFFFFFu, 0xFFFFFFFFu};
