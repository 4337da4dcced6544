// Team colours: the eight player colours of the game data, and team-coloured
// copies of textures: every texel whose red, green and blue are all 0 takes
// the colour, keeping its alpha. Each copy is made once per texture name and
// colour index and then shared. With a clan-5 player in the game, eight
// textures and eight materials named in the game data are loaded as well.
#pragma once

#include <cstdint>
#include <list>

#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

class DatLoader;
class TeamColors;

struct TeamTextureEntry
{
    Z_String key;             // the texture name, "_" and the colour index in three digits
    int32_t colorIndex = -1;
    uint32_t texture = 0;
    TeamColors* owner = nullptr;
};

class TeamColors
{
public:
    TeamColors() = default;
    ~TeamColors();
    TeamColors(const TeamColors&) = delete;
    TeamColors& operator=(const TeamColors&) = delete;

    // A new, empty cache and the colours of the data's Data_TeamColors rows
    // (missing rows stay black); the clan-5 resources when the registry's
    // clan-5 flag is set.
    void Init(const DatLoader& data);
    // The colour of an index 0..7; opaque black for -1, other indices, or
    // before the first Init.
    const Z_Color& GetColor(int32_t index) const;
    // The coloured copy of the texture for the index; 0 for an empty name,
    // index -1, or a texture that does not load (remembered as such).
    uint32_t LoadTeamTexture(const Z_String& name, int32_t index);
    uint32_t GetCacheCount() const { return (uint32_t)m_Cache.size(); }
    // 1 once Init gave the colours (before, every colour is black).
    int32_t HasColors() const { return m_Colors != nullptr ? 1 : 0; }

    // Sets every texel whose red, green and blue are 0 to the colour.
    static void Recolour(uint32_t* pixels, uint32_t count, const Z_Color& color);

    // Clan-5 resources of Data_Materials rows 204-207, then 200-203.
    uint32_t m_Clan5Textures[8] = {};
    Z_RastHandle m_Clan5Materials[8] = {};

private:
    static int32_t LoadSource(Z_TextureSource* source, uintptr_t word);

    Z_Color* m_Colors = nullptr;
    std::list<TeamTextureEntry> m_Cache;
    // Entries of earlier caches: their textures live on with the texture
    // manager, whose restore after a device reset still reads them.
    std::list<TeamTextureEntry> m_Retired;
};

extern TeamColors gTeamColors;
