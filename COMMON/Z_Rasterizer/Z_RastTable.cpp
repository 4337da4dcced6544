/*
 * Defines the storage for the renderer's operation slots and empties the device group. The slot
 * list is expanded twice: the header turns it into extern declarations, and here it becomes
 * definitions that start out null. Installers fill the slots later, and RasterizerShutdown calls
 * the clearing function after the device has been released, since the release slot is itself among
 * those emptied. Code that may run without a device can therefore test a slot for null before
 * calling it.
 */
#include "Z_Rasterizer/Z_RastTable.h"

#include "z_standard/Z_List.h"

// Must be defined after the header above, which uses the same macro name for its declarations and
// then undefines it.
#define RAST_SLOT(ret, name, args) ret(*name) args = nullptr

#include "Z_Rasterizer/Z_RastSlots.inc"
#undef RAST_SLOT

// Treats the handle as a node of a Z_List<void*> and returns what the node carries. Nothing checks
// the type, so a pointer of another kind, or a node already removed from its list, must not be
// passed.
void* RastHandleToObject(Z_RastHandle handle)
{
    if (!handle)
        return nullptr;
    return static_cast<Z_List<void*>::Node*>(handle)->Data();
}

// The list is kept by hand: a device slot added to the slot list needs a line here too, or it
// would keep its old function after shutdown. Texture and render-target slots have clearing
// functions of their own.
void RastClearDeviceGroup()
{
    RastInitDevice = nullptr;
    RastReleaseDevice = nullptr;
    RastResetDevice = nullptr;
    RastSetWindowMode = nullptr;
    RastRestoreSurfaces = nullptr;
    RastRestoreVertexBuffers = nullptr;
    RastRestoreTextures = nullptr;
    RastRepaintWindow = nullptr;
    RastSetWindowPosition = nullptr;
    RastValidateDevice = nullptr;
    RastGetErrorText = nullptr;
    RastGetDeviceCaps = nullptr;
    RastGetAdapterId = nullptr;
    RastSetGamma = nullptr;
    RastIsDeviceReady = nullptr;
    RastIsFullscreen = nullptr;
    RastGetBitDepth = nullptr;
    RastGetSettingsExtra = nullptr;
    RastGetMaxLights = nullptr;
    RastBeginScene = nullptr;
    RastEndScene = nullptr;
    RastClear = nullptr;
    RastPresent = nullptr;
    RastGetDC = nullptr;
    RastReleaseDC = nullptr;
    RastResetTriangleCount = nullptr;
    RastGetTriangleCount = nullptr;
    RastGetScreenSize = nullptr;
    RastSetViewport = nullptr;
    RastGetViewport = nullptr;
    RastSetViewportDepth = nullptr;
    RastSetPerspective = nullptr;
    RastSetProjectionMatrix = nullptr;
    RastSetProjectionMatrixAlt = nullptr;
    RastSetViewLookAt = nullptr;
    RastSetWorldMatrix = nullptr;
    RastIsSphereVisible = nullptr;
    RastSetZEnable = nullptr;
    RastSetZWrite = nullptr;
    RastSetNormalizeNormals = nullptr;
    RastSetSpecular = nullptr;
    RastSetDither = nullptr;
    RastSetColorVertex = nullptr;
    RastSetClipping = nullptr;
    RastSetFogEnable = nullptr;
    RastSetLighting = nullptr;
    RastSetAlphaTest = nullptr;
    RastSetAlphaBlend = nullptr;
    RastSetBlendMode = nullptr;
    RastSetCullMode = nullptr;
    RastSetFillMode = nullptr;
    RastSetShadeMode = nullptr;
    RastSetZFunc = nullptr;
    RastSetZBias = nullptr;
    RastGetZBias = nullptr;
    RastSetFogColor = nullptr;
    RastSetFog = nullptr;
    RastSwapStateSetting = nullptr;
    RastGetZWrite = nullptr;
    RastGetSpecular = nullptr;
    RastGetAlphaTest = nullptr;
    RastGetAlphaBlend = nullptr;
    RastGetDither = nullptr;
    RastGetColorVertex = nullptr;
    RastGetLighting = nullptr;
    RastGetClipping = nullptr;
    RastGetCullMode = nullptr;
    RastGetFillMode = nullptr;
    RastGetShadeMode = nullptr;
    RastGetZFunc = nullptr;
    RastSetAmbientLight = nullptr;
    RastSetAmbientColor = nullptr;
    RastApplyLight = nullptr;
    RastSetMaterial = nullptr;
    RastUseDefaultMaterial = nullptr;
    RastSetDefaultMaterial = nullptr;
    RastGetMaterial = nullptr;
    RastDrawPointList = nullptr;
    RastDrawLineStrip = nullptr;
    RastDrawTriStrip = nullptr;
    RastDrawLineList = nullptr;
    RastDrawTriList = nullptr;
    RastDrawIndexedTriList = nullptr;
    RastDrawIndexedTriStrip = nullptr;
    RastDrawIndexedTriFan = nullptr;
    RastDrawTriListVB = nullptr;
    RastDrawTriStripVB = nullptr;
    RastDrawIndexedTriListVB = nullptr;
}
