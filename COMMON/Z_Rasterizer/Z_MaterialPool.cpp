/*
 * Hands out materials from one fixed array by moving pointers between a free list and a used list.
 * Init has to run first. FindOrLoad then looks for the name in the used list, tries a file under
 * gMaterialFolder, and last takes a free material that gets only the name. Requests are not
 * counted: two requests that find the same name share one handle, and a single Release ends it for
 * both.
 */
#include "Z_Rasterizer/Z_MaterialPool.h"

#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_RastFile.h"
#include "z_standard/Z_List.h"

Z_String gMaterialFolder;

namespace {

typedef Z_List<void*>::Node Node;

Z_Material* sMaterials = nullptr;
Z_List<void*> sFreeMaterials;
Z_List<void*> sUsedMaterials;

int32_t LastBackslash(const Z_String& s)
{
    return s.ReverseFind(u'\\');
}

}  // namespace

bool RastHasExtension(const Z_String& s)
{
    // The dot must come after the last backslash and must not be the final character: "c.mat" has
    // an extension, "a.b\c" and "c." have none.
    int32_t dot = s.ReverseFind(u'.');
    return dot >= 0 && dot > LastBackslash(s) && dot != (int32_t)s.GetLength() - 1;
}

void RastRemoveExtension(Z_String& s)
{
    // A trailing dot is cut here although RastHasExtension does not count it, so "c." becomes
    // "c.mat" in RastSetExtension, not "c..mat".
    int32_t dot = s.ReverseFind(u'.');
    if (dot < 0 || dot <= LastBackslash(s))
        return;
    // Left(n) keeps n + 1 characters: a name that is all extension keeps none.
    if (dot == 0)
        s.Empty();
    else
        s.Left(dot - 1);
}

void RastSetExtension(Z_String& s, const char* extensionWithDot)
{
    RastRemoveExtension(s);
    s += extensionWithDot;
}

void RastAddBackslash(Z_String& s)
{
    uint32_t n = s.GetLength();
    if (n == 0 || s[(int32_t)n - 1] != u'\\')
        s += "\\";
}

void Z_MaterialPool::Init()
{
    // Frees the array of an earlier Init; handles given out before this point must not be used
    // again.
    Shutdown();
    sFreeMaterials.Init(MATERIAL_POOL_SIZE, MATERIAL_POOL_SIZE);
    sUsedMaterials.Init(MATERIAL_POOL_SIZE, MATERIAL_POOL_SIZE);
    sMaterials = new Z_Material[MATERIAL_POOL_SIZE];
    for (uint32_t i = 0; i < MATERIAL_POOL_SIZE; ++i)
        sFreeMaterials.AddTail(&sMaterials[i]);
    // The folder is cleared last, so a caller has to set it after Init.
    gMaterialFolder.Empty();
}

void Z_MaterialPool::Shutdown()
{
    delete[] sMaterials;
    sMaterials = nullptr;
    sFreeMaterials.Init(MATERIAL_POOL_SIZE, MATERIAL_POOL_SIZE);
    sUsedMaterials.Init(MATERIAL_POOL_SIZE, MATERIAL_POOL_SIZE);
}

bool Z_MaterialPool::IsUp()
{
    return sMaterials != nullptr;
}

uint32_t Z_MaterialPool::GetUsedCount()
{
    return sUsedMaterials.GetCount();
}

int Z_MaterialPool::Find(Z_String& name, Z_RastHandle* out)
{
    // The caller's string is changed: "rock" comes back as "rock.mat", which is the form stored in
    // the materials and compared below.
    if (!RastHasExtension(name))
        RastSetExtension(name, ".mat");
    for (Node* n = sUsedMaterials.GetHead(); n; n = n->Next()) {
        Z_Material* m = static_cast<Z_Material*>(n->Data());
        if (m->name == name) {
            if (out)
                *out = n;
            return 1;
        }
    }
    if (out)
        *out = nullptr;
    return 0;
}

Z_RastHandle Z_MaterialPool::LoadFromFile(Z_String& key, const char* subfolder)
{
    // The material is taken before the file is looked for, so the path without a file must put it
    // back on the free list.
    Z_Material* m = static_cast<Z_Material*>(sFreeMaterials.RemoveHead());
    if (!m)
        return nullptr;
    RastSetExtension(key, ".mat");
    Z_String dir = gMaterialFolder;
    if (!dir.IsEmpty())
        RastAddBackslash(dir);
    if (subfolder) {
        dir += subfolder;
        RastAddBackslash(dir);
    }
    // With folder "Data", subfolder "fx" and key "a.mat" the path is "Data\fx\a.mat".
    Z_String path = dir + key;
    if (RastFileExists(path)) {
        // A file that stores no name (or cannot be read) keeps the asked one.
        m->name = key;
        m->Load(path);
        return sUsedMaterials.AddTail(m);
    }
    sFreeMaterials.AddTail(m);
    return nullptr;
}

Z_RastHandle Z_MaterialPool::FindOrLoad(const Z_String& name, const char* subfolder, uint32_t noLoad)
{
    if (!sMaterials)
        return nullptr;
    // A working copy, because Find and LoadFromFile both rewrite the key and the new name below
    // uses the result.
    Z_String key = name;
    Z_RastHandle handle = nullptr;
    if (Find(key, &handle))
        return handle;
    if (!noLoad) {
        handle = LoadFromFile(key, subfolder);
        if (handle)
            return handle;
    }
    // Every material in use: no handle (the caller draws with the default).
    Z_Material* m = static_cast<Z_Material*>(sFreeMaterials.RemoveHead());
    if (!m)
        return nullptr;
    m->name = key;
    return sUsedMaterials.AddTail(m);
}

void Z_MaterialPool::Release(Z_RastHandle handle)
{
    if (!sMaterials || !handle)
        return;
    Z_Material* m = static_cast<Z_Material*>(RastHandleToObject(handle));
    if (!m)
        return;
    // The node goes back to the pool without its material: releasing the
    // same handle again finds nothing instead of unlinking a free node.
    Node* node = static_cast<Node*>(handle);
    node->Data() = nullptr;
    sUsedMaterials.RemoveNode(node);
    // Reset comes before the free list, so that textures the material loaded are not held while it
    // waits there.
    m->Reset();
    sFreeMaterials.AddTail(m);
}
