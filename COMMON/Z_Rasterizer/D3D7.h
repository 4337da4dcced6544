// Shared state of the Direct3D-7-shaped back end (device set-up, render-state
// cache, drawing and vertex buffers, transforms). Internal to the rasterizer.
#pragma once
#include <cstdint>

#include "Platform/PlatDevice.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

struct Z_RastDeviceInfo {
    char name[40];
    PlatDevice3DInfo description;
    uint32_t hwRasterization;
    uint32_t hwTransform;
    uint32_t driver;        // index of the driver in the enumeration
    uint32_t device;        // index of the device within its driver
    uint32_t hasIdentity;   // 0 for the primary display driver
    PlatDisplayMode currentMode;
    uint32_t windowedCapableCopy;
    PlatDisplayMode modes[100];
    uint32_t modeCount;
    uint32_t currentModeIndex;
    uint32_t windowedCapable;
};

struct Z_RastBackEnd {
    PlatWindow* window;
    Z_DisplaySettings settings;
    uint32_t fullscreen;
    uint32_t ready;
    uint32_t enumerated;
    uint32_t loaded;
    uint32_t chosenDevice;
    uint32_t chosenMode;
    uint32_t deviceCount;
    Z_RastDeviceInfo devices[6];
    PlatDevice3DInfo description[2];  // two copies of the chosen device's description
    PlatZBufferFormat depthFormat;
    uint32_t depthInVideoMemory;
    Z_RastRect clientRect;
    Z_RastRect presentRect;
    uint32_t windowedWidth, windowedHeight;
    uint32_t savedStyle;
    uint32_t primaryGamma;
    uint32_t created;  // a device exists on the facade
    Z_RastDeviceCaps caps;
    Z_RastViewport viewport;
    Z_Matrix world, view, projection;  // as sent to the device
    float gamma;
    uint32_t gammaControl;
    uint32_t triangles;
};

extern Z_RastBackEnd gRastBackEnd;

// The device the back end drives.
inline PlatDevice* RastDevice() { return PlatGetDevice(); }

// Render-state cache (D3D7_State.cpp).
void RastSetDefaultStates();
void RastApplyCurrentMaterial();
void RastInstallStateSlots();
void RastResetStateCache();
// Calls of the cached setters (states, texture factor, stage words) and how
// many of them reached the device.
void RastGetStateCacheCounts(uint64_t* calls, uint64_t* sent);
void RastResetStateCacheCounts();

// Vertex buffers (D3D7_VBuffer.cpp).
void RastInstallDrawSlots();
void RastReleaseDeviceVertexBuffers();
void RastBackEndVertexBufferCount(uint32_t* count);
// The device buffer behind a holder, or null.
PlatVertexBuffer* RastDeviceBufferOf(Z_VBHolder* holder);

// Textures (D3D7_Texture.cpp) and the stage binding (D3D7_State.cpp).
int32_t D3D7_SetTexture(Z_RastTexture* texture, uint32_t stage);
void D3D7_RestoreTextures();
void RastClearTextureGroup();
void RastClearRenderTargetGroup();
// Forgets the texture cached as bound to a stage (the next bind reaches the device).
void RastForgetStageTexture(uint32_t stage);

// Transforms and information (D3D7_Transform.cpp).
void RastInstallTransformSlots();
void RastFillDeviceCaps();

// Error names (D3D7_ErrorText.cpp).
void RastErrorText(int32_t code, Z_String& text);

// Display choices of this back end (not a table slot).
void RastEnumDisplayChoices(uint32_t flags, Z_DisplayChoiceCallback callback, uint32_t userWord);
