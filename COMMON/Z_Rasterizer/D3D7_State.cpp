// The render-state cache of the back end, light and material application and
// the defaults set after each device creation. A cached state reaches the
// device only when it changes; every setter returns the value it replaces.
#include "Z_Rasterizer/D3D7.h"

#include "Z_Rasterizer/Z_RastTexture.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"

#include <cstring>

namespace {

// What the device was last given for one texture stage. A texture of 0 stands for nothing bound,
// and the two words are kept in the packed form of Z_MaterialStage, so a whole stage can be
// compared with two tests.
struct StageCache {
    uint32_t texture;  // handle of the bound texture
    uint32_t colorWord;
    uint32_t alphaWord;
};

// One copy of the state as callers asked for it, before any mapping to device values. It is only
// useful while it agrees with the device, so code that changes a state behind its back must
// correct the entry as well.
struct StateCache {
    uint32_t zEnable, zWrite, specular, alphaTest, alphaBlend, sourceBlend, destinationBlend;
    uint32_t dither, colorVertex, lighting, clipping, cull, fill, shade, fogEnable, zFunc, normalize;
    uint32_t fogColor, textureFactor;
    uint32_t fogOn;
    uint32_t swapWord;
    // Borrowed pointer to the last material set. RastApplyCurrentMaterial reads through it later,
    // so the material must outlive its time as the current one.
    Z_Material* current;
    // Kept as a handle and resolved at each use, so a lookup that yields nothing is noticed
    // instead of a stale pointer being followed.
    Z_RastHandle defaultMaterial;
    StageCache stages[8];
};

StateCache C;
uint64_t sCacheCalls = 0, sCacheSends = 0;  // cached setter calls, and those that reached the device

// Placed in the cached fog colour and texture factor by RastSetDefaultStates, so that the next
// colour with a different packed value is sent.
const uint32_t kPrimed = 0xff123456u;

// Render states travel as 32-bit words, so a float state is passed by its bit pattern and not
// converted: 1.0f becomes 0x3F800000, not 1. The memcpy does this without breaking the aliasing
// rules.
uint32_t Bits(float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

int32_t Send(uint32_t state, uint32_t value)
{
    return RastDevice()->SetRenderState(state, value);
}

// Sends mapped for the state when value differs from the cached one; returns
// the value cached before.
uint32_t SetMapped(uint32_t& cache, uint32_t state, uint32_t value, uint32_t mapped)
{
    uint32_t old = cache;
    ++sCacheCalls;
    if (value == old)
        return old;
    ++sCacheSends;
    // The caller's value is cached, not the mapped one, so the returned old value can be passed
    // back to the setter to restore it. The price is an occasional repeat: cull modes 0 and 2 both
    // map to 2, yet going from one to the other sends again.
    cache = value;
    Send(state, mapped);
    return old;
}

uint32_t SetFlag(uint32_t& cache, uint32_t state, uint32_t value)
{
    return SetMapped(cache, state, value, value);
}

uint32_t D3D7_SetZEnable(uint32_t f) { return SetFlag(C.zEnable, PLAT_RS_ZENABLE, f); }
uint32_t D3D7_SetZWrite(uint32_t f) { return SetFlag(C.zWrite, PLAT_RS_ZWRITEENABLE, f); }
uint32_t D3D7_SetNormalizeNormals(uint32_t f) { return SetFlag(C.normalize, PLAT_RS_NORMALIZENORMALS, f); }
uint32_t D3D7_SetSpecular(uint32_t f) { return SetFlag(C.specular, PLAT_RS_SPECULARENABLE, f); }
uint32_t D3D7_SetDither(uint32_t f) { return SetFlag(C.dither, PLAT_RS_DITHERENABLE, f); }
uint32_t D3D7_SetColorVertex(uint32_t f) { return SetFlag(C.colorVertex, PLAT_RS_COLORVERTEX, f); }
uint32_t D3D7_SetClipping(uint32_t f) { return SetFlag(C.clipping, PLAT_RS_CLIPPING, f); }
uint32_t D3D7_SetFogEnable(uint32_t f) { return SetFlag(C.fogEnable, PLAT_RS_FOGENABLE, f); }

// The lights are re-applied only on a real change of the flag, and after the new flag is already
// cached and sent. A repeated call with the same flag therefore costs nothing and ignores restore.
uint32_t D3D7_SetLighting(uint32_t flag, uint32_t restore)
{
    uint32_t old = SetFlag(C.lighting, PLAT_RS_LIGHTING, flag);
    if (flag != old)
        Z_LightMgr::Reapply(flag, restore);
    return old;
}

uint32_t D3D7_SetAlphaTest(uint32_t flag, float reference)
{
    // Written as a negated test so that a NaN, which fails every comparison, also becomes 0 before
    // the conversion to an integer below.
    if (!(reference >= 0.0f))
        reference = 0.0f;
    if (reference > 1.0f)
        reference = 1.0f;
    uint32_t old = C.alphaTest;
    if (flag != C.alphaTest) {
        C.alphaTest = flag;
        Send(PLAT_RS_ALPHATESTENABLE, flag);
    }
    // The reference is not cached, so it goes out on each call that leaves the test on, and is
    // ignored when the test is off. It is scaled to 0..255 and truncated: 0.5 gives 127.
    if (C.alphaTest)
        Send(PLAT_RS_ALPHAREF, (uint32_t)(reference * 255.0f));
    return old;
}

// Returns only the old flag; a caller that must also restore the factors gets them from
// D3D7_SetBlendMode.
uint32_t D3D7_SetAlphaBlend(uint32_t flag, uint32_t source, uint32_t destination)
{
    uint32_t old = C.alphaBlend;
    ++sCacheCalls;
    // One call counts as at most one send, even when the flag and both factors go to the device.
    if (flag != C.alphaBlend || (flag && (source != C.sourceBlend || destination != C.destinationBlend)))
        ++sCacheSends;
    if (flag != C.alphaBlend) {
        C.alphaBlend = flag;
        Send(PLAT_RS_ALPHABLENDENABLE, flag);
    }
    // With blending off the factors are neither sent nor cached, so cache and device still agree
    // on the old pair. The next call that turns blending on compares against that pair and sends
    // what differs.
    if (C.alphaBlend) {
        if (source != C.sourceBlend) {
            C.sourceBlend = source;
            Send(PLAT_RS_SRCBLEND, source);
        }
        if (destination != C.destinationBlend) {
            C.destinationBlend = destination;
            Send(PLAT_RS_DESTBLEND, destination);
        }
    }
    return old;
}

// The old factors are read before the call below can overwrite them. Either pointer may be null.
uint32_t D3D7_SetBlendMode(uint32_t flag, uint32_t* oldSource, uint32_t* oldDestination, uint32_t source,
                           uint32_t destination)
{
    if (oldSource)
        *oldSource = C.sourceBlend;
    if (oldDestination)
        *oldDestination = C.destinationBlend;
    return D3D7_SetAlphaBlend(flag, source, destination);
}

// Modes other than 1 and 3 fall back to 2 on the device, while the cache and D3D7_GetCullMode keep
// the number that was asked for.
uint32_t D3D7_SetCullMode(uint32_t mode)
{
    return SetMapped(C.cull, PLAT_RS_CULLMODE, mode, mode == 1 ? 1 : (mode == 3 ? 3 : 2));
}

uint32_t D3D7_SetFillMode(uint32_t mode)
{
    return SetMapped(C.fill, PLAT_RS_FILLMODE, mode, mode == 1 ? 1 : (mode == 2 ? 2 : 3));
}

uint32_t D3D7_SetShadeMode(uint32_t mode)
{
    return SetMapped(C.shade, PLAT_RS_SHADEMODE, mode, mode == 1 ? 1 : 2);
}

// Only 1 to 8 pass through; anything else, such as 0 or 9, is sent as 4.
uint32_t D3D7_SetZFunc(uint32_t mode)
{
    return SetMapped(C.zFunc, PLAT_RS_ZFUNC, mode, (mode >= 1 && mode <= 8) ? mode : 4);
}

int32_t D3D7_SetZBias(uint32_t bias)
{
    return Send(PLAT_RS_ZBIAS, bias);
}

// The bias has no cache entry, so it is read back from the device; v starts at 0 so that a failed
// read does not return garbage.
uint32_t D3D7_GetZBias()
{
    uint32_t v = 0;
    RastDevice()->GetRenderState(PLAT_RS_ZBIAS, &v);
    return v;
}

// Unlike the flag setters, this returns a result code: 0 when the colour is unchanged, otherwise
// what the device answered.
int32_t D3D7_SetFogColor(const Z_Color& color)
{
    ++sCacheCalls;
    if (color.packed == C.fogColor)
        return 0;
    ++sCacheSends;
    C.fogColor = color.packed;
    return Send(PLAT_RS_FOGCOLOR, color.packed);
}

// Kind 0 turns fog off, kind 1 uses start and end, and kinds 2 and 3 use density. Only the on/off
// switch is remembered, in fogOn; mode and parameters are sent every time. The result is that of
// the last device call, so an earlier failure in the same call is not reported.
int32_t D3D7_SetFog(uint32_t kind, float start, float end, float density)
{
    int32_t r = 0;
    if (kind != 0 && !C.fogOn) {
        r = Send(PLAT_RS_FOGENABLE, 1);
        C.fogOn = 1;
    }
    if (kind == 1) {
        r = Send(PLAT_RS_FOGVERTEXMODE, 3);
        r = Send(PLAT_RS_FOGSTART, Bits(start));
        r = Send(PLAT_RS_FOGEND, Bits(end));
    } else if (kind == 2 || kind == 3) {
        r = Send(PLAT_RS_FOGVERTEXMODE, kind == 2 ? 1 : 2);
        r = Send(PLAT_RS_FOGDENSITY, Bits(density));
    } else if (kind == 0 && C.fogOn) {
        r = Send(PLAT_RS_FOGENABLE, 0);
        C.fogOn = 0;
    }
    return r;
}

// Only exchanges a stored word; nothing is sent to the device.
uint32_t D3D7_SwapStateSetting(uint32_t word)
{
    uint32_t old = C.swapWord;
    C.swapWord = word;
    return old;
}

// The getters answer from the cache without asking the device, and give the value as requested,
// before mapping.
uint32_t D3D7_GetZWrite() { return C.zWrite; }
uint32_t D3D7_GetSpecular() { return C.specular; }
uint32_t D3D7_GetAlphaTest() { return C.alphaTest; }
uint32_t D3D7_GetAlphaBlend() { return C.alphaBlend; }
uint32_t D3D7_GetDither() { return C.dither; }
uint32_t D3D7_GetColorVertex() { return C.colorVertex; }
uint32_t D3D7_GetLighting() { return C.lighting; }
uint32_t D3D7_GetClipping() { return C.clipping; }
uint32_t D3D7_GetCullMode() { return C.cull; }
uint32_t D3D7_GetFillMode() { return C.fill; }
uint32_t D3D7_GetShadeMode() { return C.shade; }
uint32_t D3D7_GetZFunc() { return C.zFunc; }

PlatColorValue Rgba(const Z_Color& c) { return {c.r, c.g, c.b, c.a}; }
// Used for light colours and the emissive colour, which go to the device with an alpha of 0.
PlatColorValue Rgb0(const Z_Color& c) { return {c.r, c.g, c.b, 0.0f}; }

// Ambient is not cached: both ambient setters write the same device state on every call, so the
// later one wins.
int32_t D3D7_SetAmbientLight(float intensity, const Z_Color& color)
{
    return Send(PLAT_RS_AMBIENT, (color * intensity).packed);
}

int32_t D3D7_SetAmbientColor(const Z_Color& color)
{
    return Send(PLAT_RS_AMBIENT, color.packed);
}

// Disabling only switches the light off and sends none of its other fields. Enabling sends the
// full description first and switches the light on only if that succeeded.
int32_t D3D7_ApplyLight(const Z_Light& light, uint32_t enable)
{
    if (!enable)
        return RastDevice()->LightEnable(light.index, false);
    PlatLight l;
    l.type = light.kind;
    l.diffuse = Rgb0(light.diffuse);
    l.specular = Rgb0(light.specular);
    l.ambient = Rgb0(light.ambient);
    l.position[0] = light.position.x;
    l.position[1] = light.position.y;
    // Depth is negated for position and direction alike: a light at (1, 2, 3) reaches the device
    // at (1, 2, -3). Changing one without the other would make the light point away from where it
    // stands.
    l.position[2] = -light.position.z;
    l.direction[0] = light.direction.x;
    l.direction[1] = light.direction.y;
    l.direction[2] = -light.direction.z;
    l.range = light.range;
    l.falloff = 1.0f;
    l.attenuation0 = light.attenuation0;
    l.attenuation1 = light.attenuation1;
    l.attenuation2 = light.attenuation2;
    l.theta = light.theta;
    l.phi = light.phi;
    int32_t r = RastDevice()->SetLight(light.index, l);
    if (r < 0)
        return r;
    return RastDevice()->LightEnable(light.index, true);
}

// Sends the colours and the texture factor at once, but leaves the stages and colour sources to
// RastApplyCurrentMaterial, which works from the pointer stored here.
int32_t D3D7_SetMaterial(Z_Material* material)
{
    if (!material)
        return RAST_E_INVALIDARG;
    PlatMaterial m;
    m.diffuse = Rgba(material->diffuse);
    m.ambient = Rgba(material->ambient);
    m.specular = Rgba(material->specular);
    m.emissive = Rgb0(material->emissive);
    m.power = 0.0f;
    ++sCacheCalls;
    if (material->textureFactor.packed != C.textureFactor) {
        ++sCacheSends;
        C.textureFactor = material->textureFactor.packed;
        Send(PLAT_RS_TEXTUREFACTOR, C.textureFactor);
    }
    C.current = material;
    // Marks the stage part as still to be sent; RastApplyCurrentMaterial clears the mark.
    material->changed = 1;
    return RastDevice()->SetMaterial(m);
}

int32_t D3D7_UseDefaultMaterial()
{
    Z_Material* m = static_cast<Z_Material*>(RastHandleToObject(C.defaultMaterial));
    if (!m)
        return -1;
    return D3D7_SetMaterial(m);
}

// Sends without looking at the cache, so it also works when the cached words say nothing about the
// device.
void DisableStage(uint32_t stage)
{
    PlatDevice* dev = RastDevice();
    dev->SetTextureStageState(stage, PLAT_TSS_COLOROP, PLAT_TOP_DISABLE);
    dev->SetTextureStageState(stage, PLAT_TSS_ALPHAOP, PLAT_TOP_DISABLE);
    // The low ten bits hold the colour and alpha operations, five bits each; the rest still
    // matches the device and is kept. Without this update, a material with the same words as
    // before the disable would match the cache and its stage would stay off.
    C.stages[stage].colorWord = (C.stages[stage].colorWord & ~0x3FFu) | PLAT_TOP_DISABLE | (PLAT_TOP_DISABLE << 5);
}

// If either packed word differs, all the stage states are sent again, as the words are compared
// whole. The texture is handled apart from them, with its own cache entry.
void ApplyStage(uint32_t stage, const Z_MaterialStage& s)
{
    StageCache& c = C.stages[stage];
    ++sCacheCalls;
    if (s.colorWord != c.colorWord || s.alphaWord != c.alphaWord) {
        ++sCacheSends;
        PlatDevice* dev = RastDevice();
        const uint32_t cw = s.colorWord, aw = s.alphaWord;
        dev->SetTextureStageState(stage, PLAT_TSS_COLOROP, MatColorOp(cw));
        dev->SetTextureStageState(stage, PLAT_TSS_ALPHAOP, MatAlphaOp(cw));
        dev->SetTextureStageState(stage, PLAT_TSS_COLORARG1, MatColorArg1(cw));
        dev->SetTextureStageState(stage, PLAT_TSS_COLORARG2, MatColorArg2(cw));
        dev->SetTextureStageState(stage, PLAT_TSS_ALPHAARG1, MatAlphaArg1(aw));
        dev->SetTextureStageState(stage, PLAT_TSS_ALPHAARG2, MatAlphaArg2(aw));
        dev->SetTextureStageState(stage, PLAT_TSS_MINFILTER, MatMinFilter(cw));
        dev->SetTextureStageState(stage, PLAT_TSS_MAGFILTER, MatMagFilter(cw));
        dev->SetTextureStageState(stage, PLAT_TSS_MIPFILTER, MatMipFilter(cw));
        dev->SetTextureStageState(stage, PLAT_TSS_ADDRESS, MatAddress(cw));
        // The coordinate set goes in the low half and the generation mode in the high half: set 1
        // with mode 2 gives 0x20001.
        dev->SetTextureStageState(stage, PLAT_TSS_TEXCOORDINDEX, MatTexSet(aw) | (MatTexGen(aw) << 16));
        c.colorWord = cw;
        c.alphaWord = aw;
    }
    // A stage without a texture leaves the earlier one bound. The bind goes through the table
    // slot, which may be null.
    if (s.texture) {
        Z_RastTexture* t = Z_TextureMgr::GetTexture(s.texture);
        if (t && RastSetTexture)
            RastSetTexture(t, stage);
    }
}

}  // namespace

// A null texture is refused, not taken as a request to unbind. The test compares handles, not
// surfaces, so a surface rebuilt under the same handle is not bound again until
// RastForgetStageTexture clears the entry.
int32_t D3D7_SetTexture(Z_RastTexture* texture, uint32_t stage)
{
    if (!texture || stage >= 8)
        return RAST_E_INVALIDARG;
    if (C.stages[stage].texture == texture->handle)
        return 0;
    C.stages[stage].texture = texture->handle;
    return RastDevice()->SetTexture(stage, texture->surface);
}

namespace {

// The stages are switched off even if the default material cannot be found, in which case the
// current material stays as it was.
void D3D7_SetDefaultMaterial()
{
    for (uint32_t i = 0; i < 8; ++i)
        DisableStage(i);
    D3D7_UseDefaultMaterial();
}

// Reads from the device, not from the current material. A null argument just returns the result
// code, and a failed read leaves the material untouched. The ambient and emissive alphas are not
// written.
int32_t D3D7_GetMaterial(Z_Material* material)
{
    PlatMaterial m;
    int32_t r = RastDevice()->GetMaterial(&m);
    if (r < 0 || !material)
        return r;
    material->diffuse.r = m.diffuse.r;
    material->diffuse.g = m.diffuse.g;
    material->diffuse.b = m.diffuse.b;
    material->diffuse.a = m.diffuse.a;
    material->ambient.r = m.ambient.r;
    material->ambient.g = m.ambient.g;
    material->ambient.b = m.ambient.b;
    material->specular.r = m.specular.r;
    material->specular.g = m.specular.g;
    material->specular.b = m.specular.b;
    material->specular.a = m.specular.a;
    material->emissive.r = m.emissive.r;
    material->emissive.g = m.emissive.g;
    material->emissive.b = m.emissive.b;
    material->power = m.power;
    return r;
}

}  // namespace

// Does nothing until a material has been set. Each of the eight stages is either applied or
// disabled by its mask bit: a mask of 0x3 applies stages 0 and 1 and disables 2 to 7.
void RastApplyCurrentMaterial()
{
    Z_Material* m = C.current;
    if (!m)
        return;
    if (m->stageMask) {
        for (uint32_t i = 0; i < 8; ++i) {
            if (m->stageMask & (1u << i))
                ApplyStage(i, m->stages[i]);
            else
                DisableStage(i);
        }
    } else {
        // Disabling stage 0 is enough here, since Direct3D stops the texture cascade at the first
        // disabled stage.
        DisableStage(0);
    }
    PlatDevice* dev = RastDevice();
    // The four colour sources are not cached and go out on every call.
    dev->SetRenderState(PLAT_RS_DIFFUSEMATERIALSOURCE, m->diffuseSource);
    dev->SetRenderState(PLAT_RS_AMBIENTMATERIALSOURCE, m->ambientSource);
    dev->SetRenderState(PLAT_RS_SPECULARMATERIALSOURCE, m->specularSource);
    dev->SetRenderState(PLAT_RS_EMISSIVEMATERIALSOURCE, m->emissiveSource);
    m->changed = 0;
}

// Both pointers must be valid; they are written without a test.
void RastGetStateCacheCounts(uint64_t* calls, uint64_t* sent)
{
    *calls = sCacheCalls;
    *sent = sCacheSends;
}

void RastResetStateCacheCounts()
{
    sCacheCalls = sCacheSends = 0;
}

// Clears only the copy, not the device, and also drops the current and default materials. Zero is
// a real value for many states, so a setter asked for 0 right after this would send nothing;
// RastSetDefaultStates makes the two agree again.
void RastResetStateCache()
{
    memset(&C, 0, sizeof C);
}

void RastSetDefaultStates()
{
    // Each entry is first set to the complement of the wanted value, so the setter sees a change
    // and really sends: ~1u is 0xFFFFFFFE, which differs from 1. Without this, a new device could
    // miss a state the cache already held.
    C.zEnable = ~1u;
    D3D7_SetZEnable(1);
    C.zWrite = ~1u;
    D3D7_SetZWrite(1);
    C.specular = ~0u;
    D3D7_SetSpecular(0);
    C.alphaTest = ~0u;
    D3D7_SetAlphaTest(0, 0.0f);

    // Factors are sent only while blending is on, so it is turned on once with 5 and 6, which
    // differ from the 2 and 2 primed here, and then off again. The device ends with blending off
    // and factors that match the cache.
    C.sourceBlend = 2;
    C.destinationBlend = 2;
    C.alphaBlend = 0;
    D3D7_SetAlphaBlend(1, 5, 6);
    D3D7_SetAlphaBlend(0, 5, 6);

    C.dither = ~1u;
    D3D7_SetDither(1);
    C.colorVertex = ~1u;
    D3D7_SetColorVertex(1);
    // Lighting goes on here; the lights themselves are re-applied after the
    // ambient state below is reset, or the ambient light would be lost.
    C.lighting = 1;
    Send(PLAT_RS_LIGHTING, 1);
    C.clipping = ~1u;
    D3D7_SetClipping(1);
    C.cull = ~2u;
    D3D7_SetCullMode(2);
    C.fill = ~3u;
    D3D7_SetFillMode(3);
    C.shade = ~2u;
    D3D7_SetShadeMode(2);
    C.fogEnable = ~0u;
    D3D7_SetFogEnable(0);

    C.fogColor = kPrimed;
    C.textureFactor = kPrimed;
    // Fog was switched off on the device just above, so D3D7_SetFog must find 0 here to switch it
    // on when first asked.
    C.fogOn = 0;

    C.zFunc = ~4u;
    D3D7_SetZFunc(4);
    C.normalize = ~0u;
    D3D7_SetNormalizeNormals(0);

    // These states have no cache entry and are sent directly.
    Send(PLAT_RS_EXTENTS, 0);
    Send(PLAT_RS_ALPHAFUNC, 7);
    Send(PLAT_RS_FOGTABLEMODE, 0);
    Send(PLAT_RS_LOCALVIEWER, 0);
    Send(PLAT_RS_AMBIENT, 0);
    Z_LightMgr::Reapply(1, 0);

    // Cleared first, so that no old material stays current if the default one cannot be found.
    C.current = nullptr;
    C.defaultMaterial = Z_MaterialPool::FindOrLoad(Z_String("RAST_DEFAULT"), nullptr, 0);
    if (Z_Material* m = static_cast<Z_Material*>(RastHandleToObject(C.defaultMaterial))) {
        // The sources set here reach the device only through RastApplyCurrentMaterial;
        // D3D7_SetMaterial below sends the colours and the texture factor.
        m->diffuseSource = 1;
        m->diffuse.Set(1.0f, 1.0f, 1.0f, 0.0f);
        m->specularSource = 2;
        m->specular.Set(0.0f, 0.0f, 0.0f, 0.0f);
        m->ambientSource = 1;
        m->ambient.Set(1.0f, 1.0f, 1.0f, 0.0f);
        m->emissiveSource = 0;
        m->power = 0.0f;
        D3D7_SetMaterial(m);
    }

    // Must come before the stages are disabled: the call below writes the disable operations into
    // the cleared words, and clearing afterwards would lose them. Zeroed handles make the next
    // texture on each stage bind afresh.
    memset(C.stages, 0, sizeof C.stages);
    D3D7_SetDefaultMaterial();
}

// Only fills in function pointers and touches no device. The functions behind most slots use the
// device, so it must exist before they are called. The texture slot that ApplyStage uses is not
// set here.
void RastInstallStateSlots()
{
    RastSetZEnable = D3D7_SetZEnable;
    RastSetZWrite = D3D7_SetZWrite;
    RastSetNormalizeNormals = D3D7_SetNormalizeNormals;
    RastSetSpecular = D3D7_SetSpecular;
    RastSetDither = D3D7_SetDither;
    RastSetColorVertex = D3D7_SetColorVertex;
    RastSetClipping = D3D7_SetClipping;
    RastSetFogEnable = D3D7_SetFogEnable;
    RastSetLighting = D3D7_SetLighting;
    RastSetAlphaTest = D3D7_SetAlphaTest;
    RastSetAlphaBlend = D3D7_SetAlphaBlend;
    RastSetBlendMode = D3D7_SetBlendMode;
    RastSetCullMode = D3D7_SetCullMode;
    RastSetFillMode = D3D7_SetFillMode;
    RastSetShadeMode = D3D7_SetShadeMode;
    RastSetZFunc = D3D7_SetZFunc;
    RastSetZBias = D3D7_SetZBias;
    RastGetZBias = D3D7_GetZBias;
    RastSetFogColor = D3D7_SetFogColor;
    RastSetFog = D3D7_SetFog;
    RastSwapStateSetting = D3D7_SwapStateSetting;
    RastGetZWrite = D3D7_GetZWrite;
    RastGetSpecular = D3D7_GetSpecular;
    RastGetAlphaTest = D3D7_GetAlphaTest;
    RastGetAlphaBlend = D3D7_GetAlphaBlend;
    RastGetDither = D3D7_GetDither;
    RastGetColorVertex = D3D7_GetColorVertex;
    RastGetLighting = D3D7_GetLighting;
    RastGetClipping = D3D7_GetClipping;
    RastGetCullMode = D3D7_GetCullMode;
    RastGetFillMode = D3D7_GetFillMode;
    RastGetShadeMode = D3D7_GetShadeMode;
    RastGetZFunc = D3D7_GetZFunc;
    RastSetAmbientLight = D3D7_SetAmbientLight;
    RastSetAmbientColor = D3D7_SetAmbientColor;
    RastApplyLight = D3D7_ApplyLight;
    RastSetMaterial = D3D7_SetMaterial;
    RastUseDefaultMaterial = D3D7_UseDefaultMaterial;
    RastSetDefaultMaterial = D3D7_SetDefaultMaterial;
    RastGetMaterial = D3D7_GetMaterial;
}

void RastForgetStageTexture(uint32_t stage)
{
    // ApplyStage treats handle 0 as no texture, so any texture it binds next differs from the
    // entry. Stages past the eighth are ignored.
    if (stage < 8)
        C.stages[stage].texture = 0;
}
