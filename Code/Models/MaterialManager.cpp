#include "Models/MaterialManager.h"

#include "Data/DatLoader.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "z_standard/Z_FatalError.h"

MaterialManager gMaterialManager;

MaterialManager::~MaterialManager()
{
    ReleaseAll();
}

Z_Material* MaterialManager::GetMaterialData(uint32_t id, int32_t fatalOnFailure)
{
    if (id < MATERIAL_MANAGER_SLOTS && m_Records[id])
        return m_Records[id];
    const DatMaterialsRow* row =
        id < MATERIAL_MANAGER_SLOTS && m_Data ? static_cast<const DatMaterialsRow*>(m_Data->FindRow(DAT_Materials, (int32_t)id))
                                              : nullptr;
    Z_RastHandle handle = nullptr;
    if (row) {
        Z_String path;
        path.AssignStartupDirectory();
        path.AddBackslash();
        path += "Textures\\";
        path += row->c1;
        path.AddBackslash();
        path += row->c2;
        // The pool keeps materials under their ".mat" name: asking by that
        // name finds a material that rows sharing a name have loaded.
        Z_String key = path;
        RastSetExtension(key, ".mat");
        handle = Z_MaterialPool::FindOrLoad(key, nullptr, 0);
        m_Textures[id] = Z_TextureMgr::LoadTexture(path, 1024);
        m_Handles[id] = handle;
        m_Records[id] = static_cast<Z_Material*>(RastHandleToObject(handle));
        // A texture that does not load leaves the material without one.
        if (m_Records[id] && m_Textures[id])
            m_Records[id]->SetTexture(m_Textures[id]);
    }
    if (id >= MATERIAL_MANAGER_SLOTS || !m_Records[id]) {
        if (fatalOnFailure)
            Z_FATAL("MaterialManager::GetMaterialData() failed to load Material: %d.", (int32_t)id);
        return nullptr;
    }
    return m_Records[id];
}

bool MaterialManager::IsLoaded(uint32_t id) const
{
    return id < MATERIAL_MANAGER_SLOTS && m_Records[id] != nullptr;
}

void MaterialManager::Empty(uint32_t id)
{
    if (m_Textures[id])
        Z_TextureMgr::ReleaseTexture(m_Textures[id]);
    // Rows that share a name share one pool material: it goes back to the
    // pool only when no other slot holds it.
    if (m_Handles[id]) {
        bool shared = false;
        for (uint32_t i = 0; i < MATERIAL_MANAGER_SLOTS; ++i)
            if (i != id && m_Handles[i] == m_Handles[id])
                shared = true;
        if (!shared && Z_MaterialPool::IsUp())
            Z_MaterialPool::Release(m_Handles[id]);
    }
    m_Textures[id] = 0;
    m_Handles[id] = nullptr;
    m_Records[id] = nullptr;
}

void MaterialManager::Release(const Z_Material* record)
{
    if (!record)
        return;
    for (uint32_t i = 0; i < MATERIAL_MANAGER_SLOTS; ++i)
        if (m_Records[i] == record) {
            Empty(i);
            return;
        }
}

void MaterialManager::ReleaseAll()
{
    for (uint32_t i = 0; i < MATERIAL_MANAGER_SLOTS; ++i)
        if (m_Handles[i] || m_Textures[i])
            Empty(i);
}
