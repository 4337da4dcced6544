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
typedef int32_t (*Z_RastTextureSource)(uint32_t word, uint32_t* pixels, uint32_t* width, uint32_t* height);

#define RAST_SLOT(ret, name, args) extern ret(*name) args

// Device group: lifecycle and information.
RAST_SLOT(int32_t, RastInitDevice, (Z_DisplaySettings* settings, PlatWindow* window));
RAST_SLOT(void, RastReleaseDevice, ());
RAST_SLOT(int32_t, RastResetDevice, (const Z_RastRect* windowRect));
RAST_SLOT(int32_t, RastSetWindowMode, (const Z_DisplaySettings* settings, const Z_RastRect* windowRect));
RAST_SLOT(void, RastRestoreSurfaces, (uint32_t flag));
RAST_SLOT(void, RastRestoreVertexBuffers, ());
RAST_SLOT(void, RastRestoreTextures, ());
RAST_SLOT(int32_t, RastRepaintWindow, (uint32_t flag));
RAST_SLOT(void, RastSetWindowPosition, (int32_t left, int32_t top));
RAST_SLOT(int32_t, RastValidateDevice, (uint32_t * passes));
RAST_SLOT(void, RastGetErrorText, (int32_t code, Z_String& text));
RAST_SLOT(void, RastGetDeviceCaps, (Z_RastDeviceCaps * caps));
RAST_SLOT(int32_t, RastGetAdapterId, (uint32_t * vendor, uint32_t* device, Z_String& description));
RAST_SLOT(float, RastSetGamma, (float gamma));
RAST_SLOT(uint32_t, RastIsDeviceReady, ());
RAST_SLOT(uint32_t, RastIsFullscreen, ());
RAST_SLOT(uint32_t, RastGetBitDepth, ());
RAST_SLOT(uint32_t, RastGetSettingsExtra, ());
RAST_SLOT(uint32_t, RastGetMaxLights, ());

// Device group: frame and screen.
RAST_SLOT(int32_t, RastBeginScene, ());
RAST_SLOT(int32_t, RastEndScene, ());
RAST_SLOT(int32_t, RastClear, (uint32_t flags, const Z_Color& color));
RAST_SLOT(int32_t, RastPresent, ());
RAST_SLOT(int32_t, RastGetDC, (void** dc));
RAST_SLOT(int32_t, RastReleaseDC, (void* dc));
RAST_SLOT(void, RastResetTriangleCount, ());
RAST_SLOT(uint32_t, RastGetTriangleCount, ());
RAST_SLOT(void, RastGetScreenSize, (uint32_t * width, uint32_t* height));
RAST_SLOT(int32_t, RastSetViewport, (const Z_RastViewport* viewport));
RAST_SLOT(int32_t, RastGetViewport, (Z_RastViewport * viewport));
RAST_SLOT(int32_t, RastSetViewportDepth, (float nearDepth, float farDepth));

// Device group: transforms.
RAST_SLOT(int32_t, RastSetPerspective, (Z_Matrix & out, float fov, float aspect, float nearZ, float farZ));
RAST_SLOT(int32_t, RastSetProjectionMatrix, (const Z_Matrix& m));
RAST_SLOT(int32_t, RastSetProjectionMatrixAlt, (const Z_Matrix& source, Z_Matrix& destination));
RAST_SLOT(int32_t, RastSetViewLookAt, (Z_Matrix & out, const Z_Vector& eye, const Z_Vector& target, const Z_Vector& up));
RAST_SLOT(int32_t, RastSetWorldMatrix, (const Z_Matrix& m));
RAST_SLOT(int32_t, RastIsSphereVisible, (const Z_Vector* centres, const float* radii, uint32_t count, uint32_t* out));

// Device group: render states.
RAST_SLOT(uint32_t, RastSetZEnable, (uint32_t flag));
RAST_SLOT(uint32_t, RastSetZWrite, (uint32_t flag));
RAST_SLOT(uint32_t, RastSetNormalizeNormals, (uint32_t flag));
RAST_SLOT(uint32_t, RastSetSpecular, (uint32_t flag));
RAST_SLOT(uint32_t, RastSetDither, (uint32_t flag));
RAST_SLOT(uint32_t, RastSetColorVertex, (uint32_t flag));
RAST_SLOT(uint32_t, RastSetClipping, (uint32_t flag));
RAST_SLOT(uint32_t, RastSetFogEnable, (uint32_t flag));
RAST_SLOT(uint32_t, RastSetLighting, (uint32_t flag, uint32_t restore));
RAST_SLOT(uint32_t, RastSetAlphaTest, (uint32_t flag, float reference));
RAST_SLOT(uint32_t, RastSetAlphaBlend, (uint32_t flag, uint32_t source, uint32_t destination));
RAST_SLOT(uint32_t, RastSetBlendMode,
          (uint32_t flag, uint32_t* oldSource, uint32_t* oldDestination, uint32_t source, uint32_t destination));
RAST_SLOT(uint32_t, RastSetCullMode, (uint32_t mode));
RAST_SLOT(uint32_t, RastSetFillMode, (uint32_t mode));
RAST_SLOT(uint32_t, RastSetShadeMode, (uint32_t mode));
RAST_SLOT(uint32_t, RastSetZFunc, (uint32_t mode));
RAST_SLOT(int32_t, RastSetZBias, (uint32_t bias));
RAST_SLOT(uint32_t, RastGetZBias, ());
RAST_SLOT(int32_t, RastSetFogColor, (const Z_Color& color));
RAST_SLOT(int32_t, RastSetFog, (uint32_t kind, float start, float end, float density));
RAST_SLOT(uint32_t, RastSwapStateSetting, (uint32_t word));
RAST_SLOT(uint32_t, RastGetZWrite, ());
RAST_SLOT(uint32_t, RastGetSpecular, ());
RAST_SLOT(uint32_t, RastGetAlphaTest, ());
RAST_SLOT(uint32_t, RastGetAlphaBlend, ());
RAST_SLOT(uint32_t, RastGetDither, ());
RAST_SLOT(uint32_t, RastGetColorVertex, ());
RAST_SLOT(uint32_t, RastGetLighting, ());
RAST_SLOT(uint32_t, RastGetClipping, ());
RAST_SLOT(uint32_t, RastGetCullMode, ());
RAST_SLOT(uint32_t, RastGetFillMode, ());
RAST_SLOT(uint32_t, RastGetShadeMode, ());
RAST_SLOT(uint32_t, RastGetZFunc, ());

// Device group: lights and material.
RAST_SLOT(int32_t, RastSetAmbientLight, (float intensity, const Z_Color& color));
RAST_SLOT(int32_t, RastSetAmbientColor, (const Z_Color& color));
RAST_SLOT(int32_t, RastApplyLight, (const Z_Light& light, uint32_t enable));
RAST_SLOT(int32_t, RastSetMaterial, (Z_Material * material));
RAST_SLOT(int32_t, RastUseDefaultMaterial, ());
RAST_SLOT(void, RastSetDefaultMaterial, ());
RAST_SLOT(int32_t, RastGetMaterial, (Z_Material * material));

// Device group: drawing.
RAST_SLOT(int32_t, RastDrawPointList, (const void* vertices, uint32_t count, uint32_t format));
RAST_SLOT(int32_t, RastDrawLineStrip, (const void* vertices, uint32_t count, uint32_t format));
RAST_SLOT(int32_t, RastDrawTriStrip, (const void* vertices, uint32_t count, uint32_t format));
RAST_SLOT(int32_t, RastDrawLineList, (const void* vertices, uint32_t lines, uint32_t format));
RAST_SLOT(int32_t, RastDrawTriList, (const void* vertices, uint32_t triangles, uint32_t format));
RAST_SLOT(int32_t, RastDrawIndexedTriList,
          (const void* vertices, uint32_t count, uint32_t format, const uint16_t* indices, uint32_t indexCount));
RAST_SLOT(int32_t, RastDrawIndexedTriStrip,
          (const void* vertices, uint32_t count, uint32_t format, const uint16_t* indices, uint32_t indexCount));
RAST_SLOT(int32_t, RastDrawIndexedTriFan,
          (const void* vertices, uint32_t count, uint32_t format, const uint16_t* indices, uint32_t indexCount));
RAST_SLOT(int32_t, RastDrawTriListVB, (Z_VBHolder * holder, uint32_t first, uint32_t count));
RAST_SLOT(int32_t, RastDrawTriStripVB, (Z_VBHolder * holder, uint32_t first, uint32_t count));
RAST_SLOT(int32_t, RastDrawIndexedTriListVB,
          (Z_VBHolder * holder, uint32_t first, uint32_t count, const uint16_t* indices, uint32_t indexCount));

// Vertex-buffer group.
RAST_SLOT(int32_t, RastCreateVertexBuffer,
          (Z_VBHolder * holder, Z_RastHandle handle, const Z_String& name, uint32_t format, uint32_t count,
           uint32_t flags, Z_VBFillCallback callback, uint32_t word1, uint32_t word2));
RAST_SLOT(int32_t, RastReleaseVertexBuffer, (Z_VBHolder * holder));
RAST_SLOT(int32_t, RastLockVertexBuffer, (Z_VBHolder * holder, uint32_t flags, void** data, uint32_t* size));
RAST_SLOT(int32_t, RastUnlockVertexBuffer, (Z_VBHolder * holder));
RAST_SLOT(int32_t, RastOptimizeVertexBuffer, (Z_VBHolder * holder));
RAST_SLOT(uint32_t, RastGetVertexBufferCount, (Z_VBHolder * holder));
RAST_SLOT(uint32_t, RastGetVertexBufferFormat, (Z_VBHolder * holder));
RAST_SLOT(uint32_t, RastGetVertexBufferFlags, (Z_VBHolder * holder));
RAST_SLOT(uint32_t, RastGetVertexBufferUserWord, (Z_VBHolder * holder));
RAST_SLOT(void, RastGetVertexBufferName, (Z_VBHolder * holder, Z_String& name));
RAST_SLOT(void, RastSetVertexBufferUserWord, (Z_VBHolder * holder, uint32_t word));

// Texture group (filled by the texture back end).
RAST_SLOT(int32_t, RastCreateTextureFromFile,
          (void* holder, Z_RastHandle handle, const Z_String& fileName, const char* folder, uint32_t flags));
RAST_SLOT(int32_t, RastCreateTexture,
          (void* holder, Z_RastHandle handle, const Z_String& name, Z_RastTextureSource source, uint32_t word,
           uint32_t flags));
RAST_SLOT(int32_t, RastReleaseTexture, (void* holder));
RAST_SLOT(uint32_t, RastGetTextureFormat, (Z_RastTexture * texture));
RAST_SLOT(uint32_t, RastGetTextureWidth, (Z_RastTexture * texture));
RAST_SLOT(uint32_t, RastGetTextureHeight, (Z_RastTexture * texture));
RAST_SLOT(uint32_t, RastGetTextureHandle, (Z_RastTexture * texture));
RAST_SLOT(uint32_t, RastGetTextureTag, (Z_RastTexture * texture));
RAST_SLOT(void*, RastGetTextureSurface, (Z_RastTexture * texture));
RAST_SLOT(void, RastSetTextureTag, (Z_RastTexture * texture, uint32_t tag));
RAST_SLOT(void, RastGetTextureName, (Z_RastTexture * texture, Z_String& name));
RAST_SLOT(int32_t, RastLoadTextureName, (Z_File & file, Z_String& name));
RAST_SLOT(int32_t, RastSaveTextureName, (const Z_String& name, Z_File& file));
RAST_SLOT(int32_t, RastSetTexture, (Z_RastTexture * texture, uint32_t stage));
RAST_SLOT(int32_t, RastGetTextureDC, (Z_RastTexture * texture, void** dc));
RAST_SLOT(int32_t, RastReleaseTextureDC, (Z_RastTexture * texture, void* dc));
RAST_SLOT(int32_t, RastUploadTexture, (Z_RastTexture * texture, const uint32_t* pixels));
RAST_SLOT(void, RastGrabBackBuffer, (Z_RastTexture * texture, uint32_t* pixels, const Z_RastRect* rect));

// Render-target group.
RAST_SLOT(int32_t, RastLoadTextureCallback, (uint32_t * handle, const Z_String& name));
RAST_SLOT(int32_t, RastReleaseTextureCallback, (Z_RastTexture * texture));
RAST_SLOT(void, RastRenderToTexture,
          (uint32_t handle, const Z_Vector& centre, Z_RastDrawCallback draw, uint32_t word1, uint32_t word2,
           uint32_t word3));
RAST_SLOT(int32_t, RastCreateRenderTarget, (uint32_t handle));

#undef RAST_SLOT

// Installers of the back end (run by RasterizerInit in this order).
void RastInstallDeviceGroup();
void RastInstallTextureGroup(uint32_t installArgument);
void RastInstallRenderTargetGroup(uint32_t installArgument);
void RastInstallVertexBufferGroup(uint32_t installArgument);
// Empties the device-group slots (shutdown).
void RastClearDeviceGroup();
