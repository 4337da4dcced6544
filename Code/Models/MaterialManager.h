// The game's material manager: a material for each row of Data_Materials
// (ids 0..207), loaded on first use and kept until released. Each material's
// stage 0 carries a texture loaded from "Textures\<folder>\<file>" below the
// start-up folder.
#pragma once

#include <cstdint>

#include "Z_Rasterizer/Z_RastTable.h"

class DatLoader;
class Z_Material;

constexpr uint32_t MATERIAL_MANAGER_SLOTS = 208;

class MaterialManager
{
public:
    MaterialManager() = default;
    ~MaterialManager();
    MaterialManager(const MaterialManager&) = delete;
    MaterialManager& operator=(const MaterialManager&) = delete;

    // The game data whose rows name the materials (kept, not copied).
    void SetGameData(const DatLoader* data) { m_Data = data; }
    // The record of the id, loaded when needed; null for an id outside
    // 0..207 or without a row (a fatal error when the flag is set).
    Z_Material* GetMaterialData(uint32_t id, int32_t fatalOnFailure);
    bool IsLoaded(uint32_t id) const;
    // Releases the texture and material of the first slot holding the record.
    void Release(const Z_Material* record);
    void ReleaseAll();

    uint32_t GetTexture(uint32_t id) const { return id < MATERIAL_MANAGER_SLOTS ? m_Textures[id] : 0; }
    Z_RastHandle GetMaterialHandle(uint32_t id) const
    {
        return id < MATERIAL_MANAGER_SLOTS ? m_Handles[id] : nullptr;
    }

private:
    void Empty(uint32_t id);

    const DatLoader* m_Data = nullptr;
    uint32_t m_Textures[MATERIAL_MANAGER_SLOTS] = {};
    Z_RastHandle m_Handles[MATERIAL_MANAGER_SLOTS] = {};
    Z_Material* m_Records[MATERIAL_MANAGER_SLOTS] = {};
};

extern MaterialManager gMaterialManager;
