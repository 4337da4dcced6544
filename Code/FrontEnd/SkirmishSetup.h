// The skirmish set-up screen: the local player (one of the player
// profiles), up to seven computer or closed slots with each slot's level,
// clan, colour and team, the map, and the game-wide settings; Start builds
// the level. Every choice is written straight into the game set-up, from
// which the level start builds players and computer players. The local
// player's choices can be remembered in the player's profile.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// Control ids of the screen.
enum : uint32_t {
    SKIRMISH_PLAYER_COMBO = 549,  // + slot 0..7
    SKIRMISH_NAME_LABEL = 603,
    SKIRMISH_LEVEL_COMBO = 557,
    SKIRMISH_CLAN_COMBO = 525,
    SKIRMISH_COLOUR_COMBO = 533,
    SKIRMISH_TEAM_COMBO = 565,
    SKIRMISH_MATCH_TYPE = 448,
    SKIRMISH_ARMY_SIZE = 451,
    SKIRMISH_RESOURCES = 452,
    SKIRMISH_HORSES = 449,
    SKIRMISH_PEASANT_CAP = 455,
    SKIRMISH_RICE_REGROW = 450,
    SKIRMISH_YIN_YANG = 456,
    SKIRMISH_GAME_SPEED = 199,
    SKIRMISH_FIXED_STARTS = 522,
    SKIRMISH_REMEMBER = 464,
    SKIRMISH_MAP_LIST = 461,
    SKIRMISH_MAP_PREVIEW = 445,
    SKIRMISH_START = 520,
    SKIRMISH_BACK = 518,
    SKIRMISH_PROFILE = 486,
};

constexpr uint32_t SKIRMISH_SLOTS = 8;

// Creates the screen (once; the single-player menu does): 1 when its file
// loaded.
int32_t CreateSkirmishSetup();
void DestroySkirmishSetup();

class SkirmishSetup
{
public:
    // The next open initialises from the local player's profile (the
    // single-player menu sets it before opening the screen).
    static void SetInitFromProfile(bool on);
    // Applies the settings of the named profile (defaults when there is
    // none) to slot 0 and the game-wide values, and selects its map.
    static void LoadFromProfile(const Z_String& profileName);
    // Stores slot 0's and the game-wide choices into the local player's
    // profile (never into the default profile).
    static void SaveToProfile();
    // Start: the last set-up values written, then the level start; ignored
    // while the screen opens or closes.
    static void StartSkirmish();

    // Whether Start can be pressed: two or more used slots that are not all
    // on one non-zero team.
    static bool CanStart();
    // Choosing an entry of a control as the player would (combo row, list
    // row, check state); tests and the end-to-end path.
    static void ChooseRow(uint32_t control, int32_t row);
    // The screen's control of an id (null while the screen is missing).
    static class Z_Control* Find(uint32_t control);
};
