/*
 * Holds the eight player colours and makes recoloured copies of textures on request. Init fills
 * the colours from the game data; LoadTeamTexture then returns a cached copy or has the texture
 * manager create one, with LoadSource as the callback that reads the plain image and recolours it.
 * The callback's word is the address of a cache entry, so an entry must neither move nor die while
 * its texture can still be restored.
 */
#include "Models/TeamColors.h"

#include "Data/DatLoader.h"
#include "Models/ResourceRegistry.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_TextureMgr.h"

TeamColors gTeamColors;

namespace {
const Z_Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const int32_t kClan5Rows[8] = {204, 205, 206, 207, 200, 201, 202, 203};
}  // namespace

TeamColors::~TeamColors()
{
    delete[] m_Colors;
    m_Colors = nullptr;
    m_Cache.clear();
    m_Retired.clear();
    for (auto& t : m_Clan5Textures)
        t = 0;
    for (auto& m : m_Clan5Materials)
        m = nullptr;
}

// Splicing relinks the list nodes without copying them, so entry addresses already handed to the
// texture manager stay valid. References from an earlier GetColor do not, as the colour array is
// replaced.
void TeamColors::Init(const DatLoader& data)
{
    // Coloured textures made before stay with the texture manager; their
    // entries are kept for its restore after a device reset.
    m_Retired.splice(m_Retired.end(), m_Cache);
    delete[] m_Colors;
    m_Colors = new Z_Color[8];
    for (int32_t i = 0; i < 8; ++i) {
        m_Colors[i] = kBlack;
        const auto* row = static_cast<const DatTeamColorsRow*>(data.FindRow(DAT_TeamColors, i));
        if (row)
            m_Colors[i].Set(row->c1, row->c2, row->c3, 1.0f);
    }
    if (!GetClan5Flag())
        return;
    const uint32_t dds = Z_TextureMgr::SetUseDDS(0);
    for (int k = 0; k < 8; ++k) {
        const auto* row = static_cast<const DatMaterialsRow*>(data.FindRow(DAT_Materials, kClan5Rows[k]));
        if (row)
            m_Clan5Textures[k] = Z_TextureMgr::LoadTexture(row->c2, 1024);
    }
    Z_TextureMgr::SetUseDDS(dds);
    for (int k = 0; k < 8; ++k) {
        const auto* row = static_cast<const DatMaterialsRow*>(data.FindRow(DAT_Materials, kClan5Rows[k]));
        if (!row)
            continue;
        // A row naming "x.tga" asks the pool for "x.mat".
        Z_String name = row->c2;
        name.RemoveExtension();
        name += ".mat";
        m_Clan5Materials[k] = Z_MaterialPool::FindOrLoad(name, nullptr, 0);
    }
}

const Z_Color& TeamColors::GetColor(int32_t index) const
{
    if (index < 0 || index >= 8 || !m_Colors)
        return kBlack;
    return m_Colors[index];
}

void TeamColors::Recolour(uint32_t* pixels, uint32_t count, const Z_Color& c)
{
    // Red sits in the top byte and alpha in the lowest; components must lie in 0..1 to fit their
    // bytes. Colour (1, 0.5, 0) gives 0xFF7F0000, so texel 0x00000080 becomes 0xFF7F0080.
    const uint32_t rgb = ((uint32_t)(c.r * 255.0f) << 24) | ((uint32_t)(c.g * 255.0f) << 16) |
                         ((uint32_t)(c.b * 255.0f) << 8);
    for (uint32_t i = 0; i < count; ++i)
        if ((pixels[i] & 0xFFFFFF00u) == 0)
            pixels[i] = rgb | (pixels[i] & 0xFFu);
}

int32_t TeamColors::LoadSource(Z_TextureSource* source, uintptr_t word)
{
    const TeamTextureEntry* entry = reinterpret_cast<const TeamTextureEntry*>(word);
    // The plain name: the key without its "_" and three digits.
    Z_String name = entry->key;
    const uint32_t length = name.GetLength();
    if (length < 4)
        return 0;
    name.Left((int32_t)length - 5);
    source->name = name;
    if (Z_TextureMgr::ReadTGA(source) < 0)
        return 0;
    Recolour(source->pixels, source->width * source->height, entry->owner->GetColor(entry->colorIndex));
    return 1;
}

uint32_t TeamColors::LoadTeamTexture(const Z_String& name, int32_t index)
{
    if (name.IsEmpty())
        return 0;
    Z_String key = name;
    key += Z_String("_%03d", index);
    if (index == -1)
        return 0;
    for (const TeamTextureEntry& e : m_Cache)
        if (e.key == key && e.colorIndex == index)
            return e.texture;
    TeamTextureEntry entry;
    entry.key = key;
    entry.colorIndex = index;
    entry.owner = this;
    // Stored before the texture is created because LoadSource reads the entry through its address,
    // which a std::list keeps as it grows. A failed load stays cached with texture 0 and is not
    // tried again until Init starts a new cache.
    m_Cache.push_back(entry);
    TeamTextureEntry& stored = m_Cache.back();
    // The copy is neither found nor recorded under the plain name.
    SetRegistryTextureHooks(0);
    const uint32_t dds = Z_TextureMgr::SetUseDDS(0);
    stored.texture = Z_TextureMgr::CreateTexture(key, LoadSource, reinterpret_cast<uintptr_t>(&stored), 1024);
    Z_TextureMgr::SetUseDDS(dds);
    SetRegistryTextureHooks(1);
    return stored.texture;
}
