// What the game's sound layers need to know of the rest of the game, handed
// in by the game shell: the game data tables, the local player and its clan,
// its fighting units, the fog of war, the game clock, the interface's state,
// the level's ambient sound markers and the subtitle lines. Every hook may be
// left empty; the sound layers then take the answer of a game with no level
// loaded (no local player, everything visible, game time 0).
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class DatLoader;

struct AmbientSoundMarker
{
    int32_t event = -1;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float volume = 1.0f;
    float minDistance = 20.0f;
    float maxDistance = 40.0f;
};

typedef void (*AmbientSoundVisitor)(const AmbientSoundMarker& marker, void* user);

struct AudioGameHooks
{
    // The game data tables (rows of sounds, speech, events, clans, music).
    const DatLoader* data = nullptr;
    // The local player's index, -1 when there is none.
    int32_t (*getLocalPlayer)() = nullptr;
    // A player's clan code: the row of "Data_ClanSFX".
    int32_t (*getPlayerClan)(int32_t player) = nullptr;
    // How many of the player's units attack or are engaged, counting no
    // further than `most`.
    int32_t (*countFightingUnits)(int32_t player, int32_t most) = nullptr;
    // Whether the local player sees the point (fog of war).
    int32_t (*isPointVisible)(float x, float y) = nullptr;
    // Game-clock milliseconds (stands still while the game is paused).
    uint32_t (*getGameTime)() = nullptr;
    // The interface takes input and its game view is not hidden by a fade.
    int32_t (*isGameViewLive)() = nullptr;
    // The application is in (or entering) the front end.
    int32_t (*isFrontEnd)() = nullptr;
    // The shell's archive-override switch: loose files beat archived ones.
    int32_t (*getArchiveOverride)() = nullptr;
    // The game option "MapSoundsEnabled".
    int32_t (*getMapSoundsEnabled)() = nullptr;
    // Visits every ambient sound marker of the level.
    void (*forEachAmbientSound)(AmbientSoundVisitor visit, void* user) = nullptr;
    // Shows a subtitle line until the given game-clock time, in a colour.
    void (*showSubtitle)(const Z_String& text, uint32_t endTime, float r, float g, float b) = nullptr;
};

// Installs the hooks (copied).
void Audio_SetGameHooks(const AudioGameHooks& hooks);
const AudioGameHooks& Audio_GetGameHooks();

// Answers of the hooks, with the defaults of an empty hook.
namespace AudioGame
{
const DatLoader* Data();
int32_t LocalPlayer();
int32_t PlayerClan(int32_t player);
int32_t CountFightingUnits(int32_t player, int32_t most);
int32_t IsPointVisible(float x, float y);
uint32_t GameTime();
int32_t IsGameViewLive();
int32_t IsFrontEnd();
int32_t ArchiveOverride();
int32_t MapSoundsEnabled();
}  // namespace AudioGame

// Writes a float setting as its 32-bit pattern; reads one clamped to 0..1.
bool Audio_WriteRegistryFloat(const char16_t* name, float value);
bool Audio_ReadRegistryVolume(const char16_t* name, float* value);
