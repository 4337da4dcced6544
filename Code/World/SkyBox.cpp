/*
 * Draws the sky cube from one file-wide state that holds its material, textures, on/off flag and
 * draw count. Set-up is lazy: enabling or drawing tries it, and it waits until the rasterizer and
 * the material pool are up. Both draw forms only build a world matrix and share one routine that
 * applies texture, matrix and size.
 */
#include "World/SkyBox.h"

#include <cmath>

#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"

namespace {

constexpr uint32_t kTextureLoadFlags = 1024;

struct SkyState
{
    int32_t initialised = 0;
    int32_t enabled = 0;
    Z_RUTSkyBox cube;
    uint32_t defaultTexture = 0;
    uint32_t currentTexture = 0;
    Z_Material* material = nullptr;
    uint32_t draws = 0;
};
SkyState sSky;

void Init()
{
    // An early return leaves initialised at 0, so the next enable or draw tries again; once it is
    // 1, nothing is looked up again until after Shutdown.
    if (sSky.initialised || !RasterizerIsReady() || !Z_MaterialPool::IsUp())
        return;
    sSky.material = static_cast<Z_Material*>(
        RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String(u"SkyBoxMaterial"), nullptr, 0)));
    if (sSky.material != nullptr) {
        sSky.material->diffuseSource = 1;
        sSky.material->diffuse = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // The folder is a setting of the texture manager, so it is changed for this one load and then
    // put back.
    const Z_String folder = Z_TextureMgr::GetTextureFolder();
    Z_TextureMgr::SetTextureFolder(Z_String(u"TEXTURES"));
    sSky.defaultTexture = Z_TextureMgr::LoadTexture(Z_String(u"Sky.tga"), kTextureLoadFlags);
    Z_TextureMgr::SetTextureFolder(folder);
    sSky.currentTexture = sSky.defaultTexture;
    sSky.cube.material = sSky.material;
    sSky.initialised = 1;
}

void DrawWith(const Z_Matrix& world)
{
    if (!sSky.enabled || !RasterizerIsReady())
        return;
    Init();
    if (sSky.material != nullptr)
        sSky.material->SetTexture(sSky.currentTexture != 0 ? sSky.currentTexture : sSky.defaultTexture);
    RasterizerSetWorldMatrix(world);
    sSky.cube.SetSize(gRastPerspective.nearZ + 1.0f);
    sSky.cube.Draw();
    ++sSky.draws;
}

}  // namespace

int32_t SkyBox::SetEnabled(int32_t flag)
{
    Init();
    const int32_t previous = sSky.enabled;
    sSky.enabled = flag != 0 ? 1 : 0;
    return previous;
}

int32_t SkyBox::IsEnabled()
{
    return sSky.enabled;
}

Z_String SkyBox::TextureFileName(const Z_String& name)
{
    Z_String file = name;
    RastRemoveExtension(file);
    file += u".tga";
    return file;
}

int32_t SkyBox::LoadTexture(const Z_String& name)
{
    const uint32_t handle = Z_TextureMgr::LoadTexture(TextureFileName(name), kTextureLoadFlags);
    if (handle == 0)
        return 0;
    sSky.currentTexture = handle;
    return 1;
}

void SkyBox::SetColor(const Z_Color& colour)
{
    sSky.cube.SetColor(colour);
}

void SkyBox::Draw(const Z_Vector& eye)
{
    Z_Matrix world;
    world.SetTranslation(eye);
    DrawWith(world);
}

void SkyBox::DrawCinematic(const Z_Vector& eye, const Z_Vector& forward)
{
    Z_Matrix world;
    const float len = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    // A view straight up or down has no horizontal length; fy 1 then gives angle 0 and an unturned
    // cube. Forward (3, 4) has length 5, so c is 0.8 and s is 0.6.
    const float fy = len > 0.0f ? forward.y / len : 1.0f;
    const float a = std::acos(fy < -1.0f ? -1.0f : (fy > 1.0f ? 1.0f : fy));
    const float c = std::cos(a), s = std::sin(a);
    world.m[0] = c;
    world.m[1] = s;
    world.m[4] = -s;
    world.m[5] = c;
    world.SetTranslation(eye);
    DrawWith(world);
}

void SkyBox::Shutdown()
{
    sSky.material = nullptr;
    sSky.cube.material = nullptr;
    sSky.defaultTexture = sSky.currentTexture = 0;
    // Lets Init load everything again; the enabled flag and the draw count survive.
    sSky.initialised = 0;
}

uint32_t SkyBox::GetDrawCount()
{
    return sSky.draws;
}
