// The shared resource registry: the textures, terrain textures and texture
// animations the game can use, known by name from three game-data tables,
// each given a fixed slot so that one already loaded is found again by name.
// The texture manager and the texture-animation cache ask it through hooks.
// The module also keeps the current resource tags of textures, screens and
// texture animations, the terrain texture set and the clan-5 flag.
#pragma once
#include <cstdint>

#include "models/UVAnimation.h"
#include "z_standard/Z_String.h"

class DatLoader;

constexpr uint32_t REGISTRY_TEXTURE_SLOTS = 960;
constexpr uint32_t REGISTRY_TERRAIN_SLOTS = 597;
constexpr uint32_t REGISTRY_UVA_SLOTS = 982;
// The tag of terrain textures.
constexpr uint32_t TERRAIN_TEXTURE_TAG = 5;

// Installs the hooks, empties the slots and sorts the three tables' names
// (rewritten into the rows in ascending order). The data must outlive the
// registry.
void InitResourceRegistry(DatLoader& data);
// Removes the hooks and forgets the data (shutdown, tests).
void ShutdownResourceRegistry();

// 1 installs the three texture hooks in the texture manager, 0 removes them.
void SetRegistryTextureHooks(int32_t on);
// The same for the texture-animation cache's three hooks.
void SetRegistryUVAHooks(int32_t on);

// The hooks themselves (names without folder are looked up by file name).
uint32_t RegistryFindTexture(const Z_String& name);
int32_t RegistryRegisterTexture(const Z_String& name, uint32_t handle);
void RegistryUnregisterTexture(uint32_t handle);
UVAnimationHandle RegistryFindUVA(const Z_String& name);
int32_t RegistryRegisterUVA(const Z_String& name, UVAnimationHandle handle);
void RegistryUnregisterUVA(UVAnimationHandle handle);

int32_t FindTextureIndex(const Z_String& name);
int32_t FindTerrainTextureIndex(const Z_String& name);
int32_t FindUVAIndex(const Z_String& name);

uint32_t SetTextureResourceTag(uint32_t tag);
uint32_t GetTextureResourceTag();
uint32_t SetScreenResourceTag(uint32_t tag);
uint32_t GetScreenResourceTag();
uint32_t SetUVAResourceTag(uint32_t tag);
uint32_t GetUVAResourceTag();

// While set, the texture hooks work on the terrain slots (the terrain's
// texture loading and SetTerrainTextureSet set it).
void SetRegistryTerrainMode(int32_t on);
// The folder of the terrain's texture set ("_Medium\" follows it in keys).
void SetRegistryTerrainFolder(const Z_String& folder);
// A different set name releases every terrain texture (tag 5).
void SetTerrainTextureSet(const Z_String& name);
const Z_String& GetTerrainTextureSetName();

// One player slot as the clan scan reads it.
struct RegistryPlayerSlot {
    int32_t inUse;   // the slot holds a player
    int32_t inGame;  // the player takes part in the game
    int32_t clan;    // 0, 2, 3 or 5
};
// Sets the clan-5 flag when a slot in use and in game plays clan 5.
void ScanPlayerClans(const RegistryPlayerSlot* slots, uint32_t count);
int32_t GetClan5Flag();
// After a display-mode change: clears the clan-5 flag and the terrain set name.
void ResetRegistryState();
