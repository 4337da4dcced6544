// The material pool: 1500 materials built once at start-up, handed out by
// name (found in use, loaded from a ".mat" file, or fresh with defaults).
// A handle is the used list's node of the material.
#pragma once
#include <cstdint>

#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_String.h"

class Z_Material;

constexpr uint32_t MATERIAL_POOL_SIZE = 1500;

class Z_MaterialPool {
public:
    static void Init();
    static void Shutdown();
    static Z_RastHandle FindOrLoad(const Z_String& name, const char* subfolder, uint32_t noLoad);
    static void Release(Z_RastHandle handle);
    static int Find(Z_String& name, Z_RastHandle* out);
    static Z_RastHandle LoadFromFile(Z_String& key, const char* subfolder);
    static bool IsUp();
    static uint32_t GetUsedCount();
};

// Folder prefixed to ".mat" file names.
extern Z_String gMaterialFolder;

// Path helpers (backslash separators).
bool RastHasExtension(const Z_String& s);
void RastRemoveExtension(Z_String& s);
void RastSetExtension(Z_String& s, const char* extensionWithDot);
void RastAddBackslash(Z_String& s);
