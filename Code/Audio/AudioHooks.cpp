/*
 * Keeps the one set of game callbacks shared by the sound layers and answers their questions
 * through it, with a fixed default wherever a callback is empty. Two further helpers keep float
 * settings in the registry.
 */
#include "Audio/AudioHooks.h"

#include <cstring>

#include "z_standard/Z_Registry.h"

namespace {
AudioGameHooks gHooks;
}

// Replaces the whole set: a hook left empty in the new one falls back to its default, even if an
// earlier call had filled it.
void Audio_SetGameHooks(const AudioGameHooks& hooks) { gHooks = hooks; }
const AudioGameHooks& Audio_GetGameHooks() { return gHooks; }

const DatLoader* AudioGame::Data() { return gHooks.data; }
int32_t AudioGame::LocalPlayer() { return gHooks.getLocalPlayer ? gHooks.getLocalPlayer() : -1; }
int32_t AudioGame::PlayerClan(int32_t player) { return gHooks.getPlayerClan ? gHooks.getPlayerClan(player) : 0; }
int32_t AudioGame::CountFightingUnits(int32_t player, int32_t most)
{
    return gHooks.countFightingUnits ? gHooks.countFightingUnits(player, most) : 0;
}
int32_t AudioGame::IsPointVisible(float x, float y) { return gHooks.isPointVisible ? gHooks.isPointVisible(x, y) : 1; }
uint32_t AudioGame::GameTime() { return gHooks.getGameTime ? gHooks.getGameTime() : 0; }
int32_t AudioGame::IsGameViewLive() { return gHooks.isGameViewLive ? gHooks.isGameViewLive() : 1; }
int32_t AudioGame::IsFrontEnd() { return gHooks.isFrontEnd ? gHooks.isFrontEnd() : 1; }
int32_t AudioGame::ArchiveOverride() { return gHooks.getArchiveOverride ? gHooks.getArchiveOverride() : 0; }
int32_t AudioGame::MapSoundsEnabled() { return gHooks.getMapSoundsEnabled ? gHooks.getMapSoundsEnabled() : 1; }

bool Audio_WriteRegistryFloat(const char16_t* name, float value)
{
    uint32_t bits = 0;
    // Copies the bits without converting the number, so 1.0 is stored as 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    return Z_RegWriteDWord(Z_String(name), bits);
}

// On failure *value is left untouched, so a caller can preset its default. Otherwise 1.5 becomes 1
// and -0.2 becomes 0.
bool Audio_ReadRegistryVolume(const char16_t* name, float* value)
{
    float v = 0.0f;
    if (!Z_RegReadFloat(Z_String(name), &v))
        return false;
    // A damaged value (not a number) counts as silence.
    *value = !(v >= 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
    return true;
}
