/*
 * Adapts the rasterizer to the table of drawing operations that models call, so that model code
 * needs no rasterizer types. Materials cross the table as plain pointers: FindMaterial hands one
 * out, and WrapStageZero and SetMaterial cast it back to Z_Material, so only pointers from this
 * table may be passed to them.
 */
#include "models/ModelRasterHooks.h"

#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ModelRenderHooks.h"

namespace {

constexpr uint32_t kColorOpDisable = 1;
constexpr uint32_t kAddressWrap = 1;

void* FindMaterial(void*, const Z_String& name)
{
    return RastHandleToObject(Z_MaterialPool::FindOrLoad(name, nullptr, 0));
}

void WrapStageZero(void*, void* material)
{
    Z_Material* m = static_cast<Z_Material*>(material);
    uint32_t& word = m->stages[0].colorWord;
    // Only bits 28 to 30, the address field, may change: 0xF0000000 becomes 0x80000000 after the
    // mask, then 0x90000000.
    word = (word & ~(7u << 28)) | (kAddressWrap << 28);
    m->changed = 1;
    // The stage bit is only ever set here; with a disabled colour operation the mask stays as it
    // was.
    if (MatColorOp(word) != kColorOpDisable)
        m->stageMask |= 1u;
}

void SetMaterial(void*, void* material)
{
    if (material)
        RastSetMaterial(static_cast<Z_Material*>(material));
    else
        RastSetDefaultMaterial();
}

void DrawIndexedTriList(void*, const void* vertices, uint32_t count, uint32_t format, const uint16_t* indices,
                        uint32_t indexCount)
{
    RastDrawIndexedTriList(vertices, count, format, indices, indexCount);
}

void DrawBone(void*, const Z_Matrix& from, const Z_Matrix& to, float size, float r, float g, float b, bool solid)
{
    const Z_Color color(r, g, b, 1.0f);
    if (solid)
        DrawDebugBone(from, to, size, color);
    else
        DrawDebugBoneWire(from, to, size, color);
}

void DrawBoneAt(void*, const Z_Matrix& at, float size, bool solid)
{
    // The hook passes no colour, so joints are drawn in a fixed opaque yellow.
    const Z_Color color(1.0f, 1.0f, 0.0f, 1.0f);
    if (solid)
        DrawDebugBoneAt(at, size, color);
    else
        DrawDebugBoneWireAt(at, size, color);
}

void GetWorldMatrix(void*, Z_Matrix& out)
{
    out = gRastWorldMatrix;
}

void SetWorldMatrix(void*, const Z_Matrix& world)
{
    RasterizerSetWorldMatrix(world);
}

void DrawAxes(void*, float length)
{
    Z_RUTAxis::Draw(length, 1.0f);
}

}  // namespace

void ModelInstallRasterizerHooks()
{
    // A local table is enough because ModelSetRenderHooks copies it; user stays null since no
    // adapter reads it.
    ModelRenderHooks hooks;
    hooks.findMaterial = FindMaterial;
    hooks.wrapStageZero = WrapStageZero;
    hooks.setMaterial = SetMaterial;
    hooks.drawIndexedTriList = DrawIndexedTriList;
    hooks.drawBone = DrawBone;
    hooks.drawBoneAt = DrawBoneAt;
    hooks.getWorldMatrix = GetWorldMatrix;
    hooks.setWorldMatrix = SetWorldMatrix;
    hooks.drawAxes = DrawAxes;
    ModelSetRenderHooks(&hooks);
}

void ModelRemoveRasterizerHooks()
{
    ModelSetRenderHooks(nullptr);
}
