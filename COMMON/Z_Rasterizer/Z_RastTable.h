// The renderer operation table: every drawing subsystem reaches the graphics
// device through these global slots. The back end fills them when the
// rasterizer starts (RasterizerInit) and the front end empties the device
// group at shutdown. State setters return the value they replace.
#pragma once
#include <cstdint>

#include "Platform/PlatDevice.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

struct PlatWindow;
class Z_Material;
struct Z_Light;
struct Z_DisplaySettings;
struct Z_RastTexture;
class Z_File;

// A rasterizer handle: a node of the owning manager's list.
typedef void* Z_RastHandle;

// The payload behind a handle, null for no handle.
void* RastHandleToObject(Z_RastHandle handle);

// The vertex-buffer holder: one word pointing to the back end's buffer.
struct Z_VBHolder {
    struct Z_RastVertexBuffer* buffer;
};

// The Direct3D 7 viewport record.
typedef PlatViewport Z_RastViewport;

// A window rectangle (left, top, right, bottom).
struct Z_RastRect {
    int32_t left, top, right, bottom;
};

// The device feature record.
struct Z_RastDeviceCaps {
    uint32_t valid;
    uint32_t triangleZBias;
    uint32_t lineZBias;
    uint32_t cubeMaps;
};

typedef void (*Z_VBFillCallback)(Z_RastHandle handle, uint32_t word1, uint32_t word2);
typedef void (*Z_RastDrawCallback)(uint32_t word1, uint32_t word2, uint32_t word3);
// A texture source callback: fills the description of a texture's pixels
// (Z_TextureMgr.h) and returns non-zero on success.
struct Z_TextureSource;
typedef int32_t (*Z_TextureSourceCallback)(Z_TextureSource* source, uintptr_t word);

#define RAST_SLOT(ret, name, args) extern ret(*name) args

#include "Z_Rasterizer/Z_RastSlots.inc"

#undef RAST_SLOT

// Installers of the back end (run by RasterizerInit in this order).
void RastInstallDeviceGroup();
void RastInstallTextureGroup(uint32_t installArgument);
void RastInstallRenderTargetGroup(uint32_t installArgument);
void RastInstallVertexBufferGroup(uint32_t installArgument);
// Empties the device-group slots (shutdown).
void RastClearDeviceGroup();
