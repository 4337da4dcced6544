// The render-target group: cube textures loaded and released through the
// texture manager, the scene drawn into the six faces of a cube texture
// around a centre, and the debug display of a cube's six faces.
#include "Z_Rasterizer/D3D7.h"
#include "Z_Rasterizer/Z_RastTexture.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "z_standard/Z_Constants.h"

namespace {

// The capture last asked for: drawn again into a cube rebuilt after a reset.
struct Capture {
    Z_Vector centre;
    Z_RastDrawCallback draw = nullptr;
    uint32_t word1 = 0, word2 = 0, word3 = 0;
} sCapture;
bool sCapturing = false;

// Per face, in drawing order (+x, -x, +z, -z, +y, -y in world terms): the
// look direction and the up vector; the world's z stands for the cube's y.
const float kFaceLook[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};
const float kFaceUp[6][3] = {{0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};

void DrawFaces(Z_RastTexture* t)
{
    if (!sCapture.draw || !t || !t->surface || sCapturing)
        return;
    sCapturing = true;
    Z_RastViewport viewport{};
    RastGetViewport(&viewport);
    const Z_Matrix world = gRastWorldMatrix;
    const Z_RastView view = gRastView;
    const Z_RastPerspective perspective = gRastPerspective;
    // Depth testing is on for the capture whatever the scene had.
    const uint32_t zEnable = RastSetZEnable(1);
    for (uint32_t f = 0; f < 6; ++f) {
        if (RastSetRenderSurface(t->faces[f]) < 0)
            continue;
        RastClear(3, Z_Color(0x000000FFu));
        Z_Matrix m;
        const Z_Vector eye = sCapture.centre;
        const Z_Vector target(eye.x + kFaceLook[f][0], eye.y + kFaceLook[f][1], eye.z + kFaceLook[f][2]);
        const Z_Vector up(kFaceUp[f][0], kFaceUp[f][1], kFaceUp[f][2]);
        RasterizerSetView(m, &eye, &target, &up);
        // A square face: the horizontal field of view is the vertical one.
        RasterizerSetPerspective(m, RAD_90, 1.0f, 1.0f, 1000.0f);
        RasterizerSetWorldMatrix(Z_Matrix());
        sCapture.draw(sCapture.word1, sCapture.word2, sCapture.word3);
    }
    RastSetRenderSurface(nullptr);
    RasterizerSetViewport(&viewport);
    RastSetZEnable(zEnable);
    Z_Matrix m;
    RasterizerSetView(m, &view.eye, &view.target, &view.up);
    if (perspective.nearZ >= 1.0f && perspective.aspect > 0.0f)
        RasterizerSetPerspective(m, perspective.fov, perspective.aspect, perspective.nearZ, perspective.farZ);
    RasterizerSetWorldMatrix(world);
    sCapturing = false;
}

int32_t D3D7_LoadTextureCallback(uint32_t* handle, const Z_String& name)
{
    if (handle)
        *handle = 0;
    if (!gRastBackEnd.caps.cubeMaps || !handle)
        return 0;
    *handle = Z_TextureMgr::LoadTexture(name, TEXTURE_CUBEMAP);
    return *handle ? 1 : 0;
}

int32_t D3D7_ReleaseTextureCallback(Z_RastTexture* texture)
{
    if (!texture)
        return 1;
    return Z_TextureMgr::ReleaseTexture(texture->handle);
}

void D3D7_RenderToTexture(uint32_t handle, const Z_Vector& centre, Z_RastDrawCallback draw, uint32_t word1,
                          uint32_t word2, uint32_t word3)
{
    if (!draw)
        return;
    sCapture.centre = centre;
    sCapture.draw = draw;
    sCapture.word1 = word1;
    sCapture.word2 = word2;
    sCapture.word3 = word3;
    Z_RastTexture* t = Z_TextureMgr::GetTexture(handle);
    if (t && t->cube)
        DrawFaces(t);
}

struct FaceVertex {  // 0x144: screen position, reciprocal w, diffuse, one texture pair
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

// The six faces as 64 x 64 squares in a row at the top left of the screen.
int32_t D3D7_ShowCubeMapFaces(uint32_t handle)
{
    Z_RastTexture* t = Z_TextureMgr::GetTexture(handle);
    if (!t || !t->cube || !t->surface)
        return RAST_E_INVALIDARG;
    RastSetDefaultMaterial();
    PlatDevice* dev = RastDevice();
    // Stage 0 shows the face's texels as they are.
    dev->SetTextureStageState(0, PLAT_TSS_COLOROP, PLAT_TOP_SELECTARG1);
    dev->SetTextureStageState(0, PLAT_TSS_COLORARG1, PLAT_TA_TEXTURE);
    dev->SetTextureStageState(0, PLAT_TSS_ALPHAOP, PLAT_TOP_SELECTARG1);
    dev->SetTextureStageState(0, PLAT_TSS_ALPHAARG1, PLAT_TA_TEXTURE);
    const uint32_t lighting = RastSetLighting(0, 0);
    int32_t result = 0;
    for (uint32_t f = 0; f < 6; ++f) {
        const float x0 = 64.0f * (float)f, x1 = x0 + 64.0f;
        const float rhw = 1.0000009536743164f;
        FaceVertex v[4] = {{x0, 64.0f, 0.0001f, rhw, 0xFFFFFFFFu, 0.0f, 1.0f},
                           {x1, 64.0f, 0.0001f, rhw, 0xFFFFFFFFu, 1.0f, 1.0f},
                           {x0, 0.0f, 0.0001f, rhw, 0xFFFFFFFFu, 0.0f, 0.0f},
                           {x1, 0.0f, 0.0001f, rhw, 0xFFFFFFFFu, 1.0f, 0.0f}};
        dev->SetTexture(0, t->faces[f]);
        const int32_t r = dev->DrawPrimitive(PLAT_PT_TRIANGLESTRIP, 0x144, v, 4, 0);
        if (r < 0)
            result = r;
    }
    dev->SetTexture(0, nullptr);
    RastForgetStageTexture(0);
    RastSetLighting(lighting, 0);
    RastSetDefaultMaterial();
    return result;
}

}  // namespace

void RastRedrawCubeFaces(Z_RastTexture* texture)
{
    DrawFaces(texture);
}

int32_t RastSetRenderSurface(PlatTexture* surface)
{
    if (!gRastBackEnd.created)
        return PLATERR_GENERIC;
    return RastDevice()->SetRenderTarget(surface);
}

void RastInstallRenderTargetGroup(uint32_t)
{
    RastLoadTextureCallback = D3D7_LoadTextureCallback;
    RastReleaseTextureCallback = D3D7_ReleaseTextureCallback;
    RastRenderToTexture = D3D7_RenderToTexture;
    RastCreateRenderTarget = D3D7_ShowCubeMapFaces;
}

void RastClearRenderTargetGroup()
{
    RastLoadTextureCallback = nullptr;
    RastReleaseTextureCallback = nullptr;
    RastRenderToTexture = nullptr;
    RastCreateRenderTarget = nullptr;
    sCapture = Capture();
}
