// The back end's rules checked on the recording device: default states,
// the state cache, stage words turned into stage states, light
// re-application, drawing and vertex buffers, device choice and transforms.
#include "RastFixture.h"

#include "TinyTga.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "Z_Rasterizer/D3D7.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_VertexBuffer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Calls = std::vector<std::string>;

// Starts the rasterizer on the recording device before the test body runs. Tests that must change
// drivers, modes or formats beforehand use DeviceChoiceTest instead, which leaves the call to
// Start to them.
class BackEndTest : public RastFixture {
protected:
    void SetUp() override
    {
        RastFixture::SetUp();
        ASSERT_EQ(Start(), 0);
        // Start-up itself sends many calls. Emptying the log here lets a test expect an empty or
        // exact call list, while the recorded state values (renderStates, stageStates, material)
        // stay readable.
        rec.ClearCalls();
    }
};

TEST_F(BackEndTest, DefaultStatesAfterDeviceCreation)
{
    // Pairs of device render state and expected value, read from the recorder's state table and
    // not from the call log, which SetUp has already emptied.
    struct {
        uint32_t state, value;
    } expected[] = {{7, 1},  {14, 1}, {29, 0}, {15, 0},  {27, 0},  {19, 5},  {20, 6}, {26, 1},
                    {141, 1}, {137, 1}, {136, 1}, {22, 2}, {8, 3},   {9, 2},   {28, 0}, {23, 4},
                    {143, 0}, {138, 0}, {25, 7},  {35, 0}, {142, 0}, {139, 0}};
    for (auto& e : expected)
        EXPECT_EQ(rec.renderStates[e.state], e.value) << "state " << e.state;
    // All eight stages are disabled, and the default material is current.
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(rec.stageStates[s][PLAT_TSS_COLOROP], 1u);
        EXPECT_EQ(rec.stageStates[s][PLAT_TSS_ALPHAOP], 1u);
    }
    EXPECT_FLOAT_EQ(rec.material.diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(rec.material.diffuse.a, 0.0f);
    // The getters answer with the caller's code. At start-up the codes equal the device values
    // listed above: 2 for state 22 and 4 for state 23.
    EXPECT_EQ(RastGetCullMode(), 2u);
    EXPECT_EQ(RastGetZFunc(), 4u);
    EXPECT_EQ(RastIsDeviceReady(), 1u);
    EXPECT_EQ(RasterizerIsReady(), 1u);
}

TEST_F(BackEndTest, UnchangedStateSendsNothingAndRestoreReturnsTheDevice)
{
    // Setters return the previous value. These four calls ask for what start-up already set, so
    // the cache swallows them and the log stays empty.
    EXPECT_EQ(RastSetZWrite(1), 1u);
    EXPECT_EQ(RastSetDither(1), 1u);
    EXPECT_EQ(RastSetCullMode(2), 2u);
    EXPECT_EQ(RastSetLighting(1, 0), 1u);
    EXPECT_TRUE(rec.calls.empty());

    // This is the save and restore pattern: the returned old value is handed back later. The first
    // call returns 1, the second returns the 0 it replaces, and both reach the device because both
    // change the value.
    uint32_t saved = RastSetZWrite(0);
    EXPECT_EQ(saved, 1u);
    EXPECT_EQ(rec.renderStates[14], 0u);
    EXPECT_EQ(RastSetZWrite(saved), 0u);
    EXPECT_EQ(rec.renderStates[14], 1u);
    EXPECT_EQ(RastGetZWrite(), 1u);
    EXPECT_EQ(rec.Count("SetRenderState 14"), 2u);
}

TEST_F(BackEndTest, MappedSettersSendTheDeviceValueAndKeepTheCallersCode)
{
    // The setters and getters are function pointers, so the table stores their addresses and calls
    // through them. Some codes map to another device value, such as cull mode 7 sent as 2 or fill
    // mode 9 sent as 3.
    struct {
        uint32_t (**set)(uint32_t);
        uint32_t (**get)();
        uint32_t state, value, sent;
    } cases[] = {{&RastSetCullMode, &RastGetCullMode, 22, 7, 2},  {&RastSetCullMode, &RastGetCullMode, 22, 3, 3},
                 {&RastSetCullMode, &RastGetCullMode, 22, 1, 1},  {&RastSetZFunc, &RastGetZFunc, 23, 0, 4},
                 {&RastSetZFunc, &RastGetZFunc, 23, 8, 8},        {&RastSetFillMode, &RastGetFillMode, 8, 2, 2},
                 {&RastSetFillMode, &RastGetFillMode, 8, 9, 3},   {&RastSetShadeMode, &RastGetShadeMode, 9, 1, 1},
                 {&RastSetShadeMode, &RastGetShadeMode, 9, 5, 2}};
    for (auto& c : cases) {
        // One call is expected per case even where the device already holds the value: cull code 7
        // is sent as 2 although 2 is the start-up value. The cache therefore compares callers'
        // codes, not device values.
        rec.ClearCalls();
        (*c.set)(c.value);
        EXPECT_EQ((*c.get)(), c.value);
        EXPECT_EQ(rec.Matching("SetRenderState " + std::to_string(c.state)),
                  Calls{"SetRenderState " + std::to_string(c.state) + " " + std::to_string(c.sent)});
    }
}

TEST_F(BackEndTest, AlphaTestReferenceIsClampedAndBlendOffSendsNothing)
{
    // The reference is a fraction that becomes a byte: 2.0 is clamped to 255 and -1.0 to 0. The
    // test stays enabled across both calls, so state 15 is sent once.
    RastSetAlphaTest(1, 2.0f);
    EXPECT_EQ(rec.renderStates[24], 255u);
    RastSetAlphaTest(1, -1.0f);
    EXPECT_EQ(rec.renderStates[24], 0u);
    EXPECT_EQ(rec.Count("SetRenderState 15"), 1u);

    rec.ClearCalls();
    // Blending is already off, so the factors 2 and 1 are neither sent nor remembered. The next
    // call still reports 5 and 6 as the previous factors, and since it asks for those same two,
    // the enable state 27 is the one thing sent.
    EXPECT_EQ(RastSetAlphaBlend(0, 2, 1), 0u);
    EXPECT_TRUE(rec.calls.empty());
    uint32_t src = 0, dst = 0;
    RastSetBlendMode(1, &src, &dst, 5, 6);
    EXPECT_EQ(src, 5u);
    EXPECT_EQ(dst, 6u);
    EXPECT_EQ(rec.calls, Calls{"SetRenderState 27 1"});
}

TEST_F(BackEndTest, FogColourAndFogSwitches)
{
    // Right after start-up this colour gives 0 and no device call, while the different colour that
    // follows reaches state 34.
    EXPECT_EQ(RastSetFogColor(Z_Color(0xff123456u)), 0);
    EXPECT_TRUE(rec.calls.empty());
    RastSetFogColor(Z_Color(0xff0000ffu));
    EXPECT_EQ(rec.renderStates[34], 0xff0000ffu);

    RastSetFog(1, 10.0f, 20.0f, 0.0f);
    EXPECT_EQ(rec.renderStates[28], 1u);
    EXPECT_EQ(rec.renderStates[140], 3u);
    float end;
    // A float state travels as its bit pattern in a 32-bit word. Copying the bytes gets the number
    // back; a numeric conversion would give a huge unrelated value.
    memcpy(&end, &rec.renderStates[37], 4);
    EXPECT_EQ(end, 20.0f);
    // Switching fog off through the flag does not reset the fog-on record.
    RastSetFogEnable(1);
    // This turns state 28 off on the device but leaves RastSetFog's own record at on. The next
    // RastSetFog(1, ...) therefore sends no state 28, and a caller that mixes the two functions
    // has to allow for that.
    RastSetFogEnable(0);
    EXPECT_EQ(rec.renderStates[28], 0u);
    rec.ClearCalls();
    RastSetFog(1, 10.0f, 20.0f, 0.0f);
    EXPECT_EQ(rec.Count("SetRenderState 28"), 0u);
    RastSetFog(0, 0, 0, 0);
    EXPECT_EQ(rec.Matching("SetRenderState 28"), Calls{"SetRenderState 28 0"});
}

TEST_F(BackEndTest, MaterialStagesBecomeStageStatesAtTheNextDraw)
{
    Z_Material* m = static_cast<Z_Material*>(
        RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String("stages"), nullptr, 1)));
    ASSERT_NE(m, nullptr);
    m->stageMask = 1;
    // The texture handle is 0, so the stage has no image, yet its colour and alpha words are still
    // translated into stage states.
    m->stages[0] = {0, MAT_TEXTURED0_COLOR, MAT_TEXTURED0_ALPHA};
    RastSetMaterial(m);
    // RastSetMaterial leaves the stage words alone. They are translated by the next draw, so
    // changes made between the two calls are still picked up.
    EXPECT_EQ(rec.Count("SetTextureStageState"), 0u);
    const uint8_t v[3 * 16] = {};
    RastDrawTriList(v, 1, 0x42);
    // MODULATE (TEXTURE, DIFFUSE) for colour and alpha, linear filters, no mip, clamp.
    EXPECT_EQ(rec.Matching("SetTextureStageState 0"),
              (Calls{"SetTextureStageState 0 1 4", "SetTextureStageState 0 4 4", "SetTextureStageState 0 2 2",
                     "SetTextureStageState 0 3 0", "SetTextureStageState 0 5 2", "SetTextureStageState 0 6 0",
                     "SetTextureStageState 0 17 2", "SetTextureStageState 0 16 2", "SetTextureStageState 0 18 1",
                     "SetTextureStageState 0 12 3", "SetTextureStageState 0 11 0"}));
    // Stages 1..7 are disabled, and the four sources follow.
    EXPECT_EQ(rec.stageStates[1][PLAT_TSS_COLOROP], 1u);
    EXPECT_EQ(rec.renderStates[146], 2u);
    // The draw resets the material's changed mark once it has applied the stages.
    EXPECT_EQ(m->changed, 0u);
    // Same words again: nothing is re-sent for stage 0.
    rec.ClearCalls();
    RastDrawTriList(v, 1, 0x42);
    // The space after the 1 matters: without it the text would also match states 11, 12, 16, 17
    // and 18 of stage 0.
    EXPECT_EQ(rec.Count("SetTextureStageState 0 1 "), 0u);
}

TEST_F(BackEndTest, StageMaskZeroDisablesStageZeroOnly)
{
    Z_Material* a = static_cast<Z_Material*>(RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String("a"), nullptr, 1)));
    Z_Material* b = static_cast<Z_Material*>(RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String("b"), nullptr, 1)));
    // Mask 3 has bits 0 and 1 set, so both stages of this material are applied. Material b keeps
    // the mask 0 it was created with.
    a->stageMask = 3;
    a->stages[1] = {0, MAT_EXTRA_COLOR, MatExtraAlpha(1)};
    RastSetMaterial(a);
    const uint8_t v[3 * 16] = {};
    RastDrawTriList(v, 1, 0x42);
    EXPECT_EQ(rec.stageStates[1][PLAT_TSS_COLOROP], 5u);
    RastSetMaterial(b);
    rec.ClearCalls();
    RastDrawTriList(v, 1, 0x42);
    EXPECT_EQ(rec.stageStates[0][PLAT_TSS_COLOROP], 1u);
    // Stage 1 still holds operation 5 from material a, and no call touches it. In Direct3D a
    // disabled stage ends the chain, so with stage 0 disabled the leftover in stage 1 has no
    // effect on the picture.
    EXPECT_EQ(rec.stageStates[1][PLAT_TSS_COLOROP], 5u);
    EXPECT_EQ(rec.Count("SetTextureStageState 1"), 0u);
}

TEST_F(BackEndTest, TextureBindingIsSkippedWhenBoundAndKeptWhenReleased)
{
    const std::string dir = MakeTestFolder();
    ASSERT_TRUE(WriteSolidTga(dir + "/t1.tga", 1, 1, 0xFFFFFFFFu));
    ASSERT_TRUE(WriteSolidTga(dir + "/t2.tga", 1, 1, 0xFFFFFFFFu));
    // The folder has to be set before the loads, because the plain names below are resolved
    // against it.
    gTextureFolder = dir.c_str();
    uint32_t t1 = Z_TextureMgr::LoadTexture(Z_String("t1.tga"), 0);
    uint32_t t2 = Z_TextureMgr::LoadTexture(Z_String("t2.tga"), 0);
    ASSERT_NE(t1, 0u);
    Z_Material* m = static_cast<Z_Material*>(RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String("tx"), nullptr, 1)));
    m->SetTexture(t1);
    RastSetMaterial(m);
    const uint8_t v[3 * 16] = {};
    rec.ClearCalls();
    RastDrawTriList(v, 1, 0x42);
    RastDrawTriList(v, 1, 0x42);
    // Two draws bind the texture once. The space in the searched text keeps SetTextureStageState
    // calls out of the count.
    EXPECT_EQ(rec.Count("SetTexture "), 1u);
    PlatTexture* bound = rec.boundTextures[0];
    // Another texture on the stage, then released: the stage states still
    // apply and the previously bound texture stays bound.
    m->stages[0].texture = t2;
    m->stages[0].colorWord = MAT_EXTRA_COLOR;
    // The material still holds t2 after this release. Since a released handle is not handed out
    // again, the stale number resolves to no texture instead of to a newer one, and the draw can
    // skip the binding.
    Z_TextureMgr::ReleaseTexture(t2);
    rec.ClearCalls();
    RastDrawTriList(v, 1, 0x42);
    EXPECT_EQ(rec.Count("SetTexture "), 0u);
    EXPECT_EQ(rec.Count("SetTextureStageState 0 1 5"), 1u);
    EXPECT_EQ(rec.boundTextures[0], bound);
    RemoveTree(dir);
}

TEST_F(BackEndTest, RestoringTexturesRefillsOnlyThoseWhoseSurfacesWereLost)
{
    const std::string dir = MakeTestFolder();
    ASSERT_TRUE(WriteSolidTga(dir + "/r1.tga", 2, 2, 0xFF0000FFu));
    ASSERT_TRUE(WriteSolidTga(dir + "/r2.tga", 2, 2, 0x00FF00FFu));
    gTextureFolder = dir.c_str();
    const uint32_t t1 = Z_TextureMgr::LoadTexture(Z_String("r1.tga"), 0);
    const uint32_t t2 = Z_TextureMgr::LoadTexture(Z_String("r2.tga"), 0);
    ASSERT_NE(t1, 0u);
    ASSERT_NE(t2, 0u);
    // The window comes back while every surface still holds its pixels:
    // nothing is read or uploaded again.
    rec.ClearCalls();
    // Surfaces are restored first, then textures. The second step creates surfaces just for
    // textures whose own were lost, which is why nothing happens here and two surfaces appear
    // after the loss below.
    RastRestoreSurfaces(1);
    RastRestoreTextures();
    EXPECT_EQ(rec.Count("CreateSurface"), 0u);
    // The device lost its surfaces: both textures get new ones.
    rec.lost = 1;
    rec.ClearCalls();
    RastRestoreSurfaces(1);
    RastRestoreTextures();
    EXPECT_EQ(rec.Count("RestoreSurfaces"), 1u);
    EXPECT_EQ(rec.Count("CreateSurface "), 2u);
    Z_TextureMgr::ReleaseTexture(t1);
    Z_TextureMgr::ReleaseTexture(t2);
    RemoveTree(dir);
}

TEST_F(BackEndTest, LightingOffAndOnRestoresExactlyTheEnabledLights)
{
    Z_RastHandle l0 = Z_LightMgr::CreateLight();
    Z_RastHandle l1 = Z_LightMgr::CreateLight();
    Z_RastHandle amb = Z_LightMgr::CreateLight();
    // An ambient light takes no device light slot. Its colour goes to render state 139, so
    // switching lighting off must clear that state and switching it on must write it again.
    static_cast<Z_Light*>(RastHandleToObject(amb))->SetAmbient(Z_Color(0.5f, 0.5f, 0.5f, 1.0f), 1.0f);
    Z_LightMgr::EnableLight(l0, 1);
    Z_LightMgr::EnableLight(amb, 1);
    EXPECT_EQ(rec.renderStates[139], Z_Color(0.5f, 0.5f, 0.5f, 1.0f).packed);
    rec.ClearCalls();
    // Switching off disables the device lights and sets ambient to 0, but the light manager still
    // remembers which lights were enabled. That record is what the next call restores from.
    RastSetLighting(0, 1);
    EXPECT_FALSE(rec.lightEnabled[0]);
    EXPECT_EQ(rec.renderStates[139], 0u);
    RastSetLighting(1, 1);
    EXPECT_TRUE(rec.lightEnabled[0]);
    EXPECT_FALSE(rec.lightEnabled[1]);
    EXPECT_EQ(rec.renderStates[139], Z_Color(0.5f, 0.5f, 0.5f, 1.0f).packed);
    // Light 1 was created but not enabled. The pass that switches off includes it, the pass that
    // switches on leaves it out, which gives exactly one call.
    EXPECT_EQ(rec.Count("LightEnable 1"), 1u);  // switched off once, never on
    (void)l1;
}

TEST_F(BackEndTest, LightsIncludingAmbientComeBackAfterADeviceReset)
{
    Z_RastHandle sun = Z_LightMgr::CreateLight();
    Z_RastHandle amb = Z_LightMgr::CreateLight();
    // The three colour channels differ, so a mix-up of channels while re-applying the light would
    // show in the packed value.
    static_cast<Z_Light*>(RastHandleToObject(amb))->SetAmbient(Z_Color(0.25f, 0.5f, 0.75f, 1.0f), 1.0f);
    Z_LightMgr::EnableLight(sun, 1);
    Z_LightMgr::EnableLight(amb, 1);
    Z_RastRect rect{0, 0, 800, 600};
    // The reset makes a new device that knows none of the earlier lights, so the enabled ones have
    // to be sent again, with the ambient colour as a render state.
    ASSERT_EQ(RastResetDevice(&rect), 0);
    EXPECT_TRUE(rec.lightEnabled[0]);
    EXPECT_EQ(rec.renderStates[139], Z_Color(0.25f, 0.5f, 0.75f, 1.0f).packed);
}

TEST_F(BackEndTest, AppliedLightsMirrorZ)
{
    Z_Light light;
    // Engine and device use opposite Z directions. Direction Z goes from -1 to 1 and position Z
    // from 3 to -3, while X and Y are kept. The colour's alpha of 1 is sent as 0.
    light.SetDirectional(Z_Color(1.0f, 0.5f, 0.0f, 1.0f), Z_Vector(0.0f, 1.0f, -1.0f));
    light.position = Z_Vector(1, 2, 3);
    light.index = 2;
    RastApplyLight(light, 1);
    EXPECT_EQ(rec.calls, (Calls{"SetLight 2 3", "LightEnable 2 1"}));
    EXPECT_FLOAT_EQ(rec.lights[2].direction[2], 1.0f);
    EXPECT_FLOAT_EQ(rec.lights[2].position[2], -3.0f);
    EXPECT_FLOAT_EQ(rec.lights[2].diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(rec.lights[2].falloff, 1.0f);
    rec.ClearCalls();
    // Switching a light off sends the enable call alone; its description is not sent again.
    RastApplyLight(light, 0);
    EXPECT_EQ(rec.calls, Calls{"LightEnable 2 0"});
}

TEST_F(BackEndTest, DrawCallsAndTriangleCounts)
{
    const uint8_t v[64 * 32] = {};
    const uint16_t idx[16] = {};
    // The count means primitives for the list functions and vertices for the strips. Two list
    // triangles become 6 vertices and three lines also become 6, while a strip of 5 stays 5
    // vertices and adds 5 - 2 = 3 triangles. Strips of 1 or 2 vertices must add 0, as an unsigned
    // 1 - 2 would wrap to a huge count.
    struct {
        int32_t (**draw)(const void*, uint32_t, uint32_t);
        uint32_t n;
        const char* call;
        uint32_t added;
    } lists[] = {{&RastDrawPointList, 4, "DrawPrimitive 1 0x42 4 0", 0},
                 {&RastDrawLineList, 3, "DrawPrimitive 2 0x42 6 0", 0},
                 {&RastDrawLineStrip, 4, "DrawPrimitive 3 0x42 4 0", 0},
                 {&RastDrawTriList, 2, "DrawPrimitive 4 0x42 6 0", 2},
                 {&RastDrawTriStrip, 2, "DrawPrimitive 5 0x42 2 0", 0},
                 {&RastDrawTriStrip, 5, "DrawPrimitive 5 0x42 5 0", 3},
                 {&RastDrawTriStrip, 1, "DrawPrimitive 5 0x42 1 0", 0}};
    for (auto& c : lists) {
        RastResetTriangleCount();
        rec.ClearCalls();
        (*c.draw)(v, c.n, 0x42);
        EXPECT_EQ(rec.Matching("Draw"), Calls{c.call});
        EXPECT_EQ(RastGetTriangleCount(), c.added) << c.call;
    }
    RastResetTriangleCount();
    // Eight indices make 8 / 3 = 2 whole triangles, and the rest is not counted. The fan below
    // adds 6 - 2 = 4 to the running total, giving 6.
    RastDrawIndexedTriList(v, 8, 0x42, idx, 8);
    EXPECT_EQ(RastGetTriangleCount(), 2u);
    RastDrawIndexedTriFan(v, 8, 0x42, idx, 6);
    EXPECT_EQ(RastGetTriangleCount(), 6u);
}

// The fill callback, run when the buffer is created and again after a device reset. It must be
// able to rebuild the whole contents from its handle and words alone, because nothing of the old
// buffer survives.
void FillBuffer(Z_RastHandle handle, uint32_t word1, uint32_t)
{
    Z_VBHolder* holder = static_cast<Z_VBHolder*>(RastHandleToObject(handle));
    void* data = nullptr;
    uint32_t size = 0;
    // The lock fails when the device refused the buffer. Leaving here avoids writing through the
    // null data pointer.
    if (Z_VertexBuffer::Lock(holder, RAST_LOCK_FILL, &data, &size) < 0)
        return;
    // A repeating pattern that depends on both position and word1, so shifted bytes or a lost word
    // would be noticed. With word1 = 3, byte 5 is 5 * 7 + 3 = 38.
    for (uint32_t i = 0; i < size; ++i)
        static_cast<uint8_t*>(data)[i] = (uint8_t)(i * 7 + word1);
    Z_VertexBuffer::Unlock(holder);
    // Optimizing has to come last, after the unlock, because an optimized buffer refuses further
    // locks.
    Z_VertexBuffer::Optimize(holder);
}

TEST_F(BackEndTest, VertexBufferRefilledAfterReset)
{
    // 24 vertices in this format take 32 bytes each, so the callback fills 768 bytes. The words 3
    // and 0 are passed on to it.
    Z_RastHandle h = RasterizerCreateVertexBuffer(Z_String("cube"), 0x112, 24, 0, FillBuffer, 3, 0);
    ASSERT_NE(h, nullptr);
    Z_VBHolder* holder = static_cast<Z_VBHolder*>(RastHandleToObject(h));
    ASSERT_NE(holder->buffer, nullptr);
    EXPECT_EQ(RastGetVertexBufferCount(holder), 24u);
    Z_String name;
    RastGetVertexBufferName(holder, name);
    EXPECT_TRUE(name == Z_String("cube"));
    EXPECT_EQ(rec.Matching("CreateVertexBuffer"), Calls{"CreateVertexBuffer 0x10000 0x112 24"});
    void* data = nullptr;
    EXPECT_LT(Z_VertexBuffer::Lock(holder, 0, &data, nullptr), 0);  // optimized: no more locks
    PlatVertexBuffer* before = RastDeviceBufferOf(holder);
    // The bytes are copied out before the reset, since the device buffer they came from is
    // replaced by it.
    std::vector<uint8_t> bytes = rec.BufferBytes(before);
    ASSERT_EQ(bytes.size(), 24u * 32u);
    EXPECT_EQ(bytes[5], (uint8_t)(5 * 7 + 3));
    uint32_t live = rec.liveVertexBuffers;
    Z_RastRect rect{0, 0, 800, 600};
    ASSERT_EQ(RastResetDevice(&rect), 0);
    // The live count is unchanged although a second buffer was created, so the old one was
    // released and not leaked.
    EXPECT_EQ(rec.liveVertexBuffers, live);
    EXPECT_EQ(rec.Count("CreateVertexBuffer"), 2u);
    // The device buffer is looked up again through the holder. The holder and handle survive the
    // reset, but the pointer in before belongs to the old device.
    EXPECT_EQ(rec.BufferBytes(RastDeviceBufferOf(holder)), bytes);
    RastResetTriangleCount();
    // Here the count is in vertices: 24 of them make 8 triangles.
    EXPECT_EQ(RastDrawTriListVB(holder, 0, 24), 0);
    EXPECT_EQ(RastGetTriangleCount(), 8u);
    RasterizerReleaseVertexBuffer(h);
    EXPECT_EQ(rec.liveVertexBuffers, 0u);
}

TEST_F(BackEndTest, CreatingABufferWithoutTheRasterizerIsFatal)
{
    RasterizerShutdown();
    Z_VBHolder holder{nullptr};
    // The shutdown above took the rasterizer away. Installing the vertex buffer functions by hand
    // lets the call below run and report the missing rasterizer itself, through the fatal handler
    // and a negative result.
    RastInstallVertexBufferGroup(1);
    EXPECT_LT(RastCreateVertexBuffer(&holder, nullptr, Z_String("x"), 0x42, 3, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(sFatal, std::vector<std::string>{"Rasterizer Not Installed."});
}

TEST_F(BackEndTest, RefusedBufferNeverReachesTheDevice)
{
    rec.vbCreateResult = PLATERR_OUTOFMEMORY;
    Z_RastHandle h = RasterizerCreateVertexBuffer(Z_String("big"), 0x42, 3, 0, FillBuffer, 1, 0);
    // The front end still hands out a handle when the device is out of memory. Callers therefore
    // can't take a non-null handle as proof of a usable buffer; lock, draw and optimize report the
    // failure, and the handle still has to be released.
    ASSERT_NE(h, nullptr);
    Z_VBHolder* holder = static_cast<Z_VBHolder*>(RastHandleToObject(h));
    void* data = nullptr;
    EXPECT_LT(Z_VertexBuffer::Lock(holder, 0, &data, nullptr), 0);
    EXPECT_LT(RastDrawTriListVB(holder, 0, 3), 0);
    EXPECT_LT(Z_VertexBuffer::Optimize(holder), 0);
    RasterizerReleaseVertexBuffer(h);
}

TEST_F(BackEndTest, PerspectiveAndLookAt)
{
    Z_Matrix p;
    // The vertical angle is 90 degrees, so m[5] = 1 / tan(45) = 1. The second number multiplies
    // that to give m[0] = 0.75, so it is height over width. Depth uses far / (far - near) = 101 /
    // 100 = 1.01, and m[14] is minus near times that.
    ASSERT_EQ(RastSetPerspective(p, 1.5707964f, 0.75f, 1.0f, 101.0f), 0);
    EXPECT_NEAR(p.m[0], 0.75f, 1e-6);
    EXPECT_NEAR(p.m[5], 1.0f, 1e-6);
    EXPECT_NEAR(p.m[10], 1.01f, 1e-6);
    EXPECT_EQ(p.m[11], 1.0f);
    EXPECT_NEAR(p.m[14], -1.01f, 1e-6);
    EXPECT_EQ(p.m[15], 0.0f);
    // The projection reaches the device exactly as returned, unlike the view and world matrices
    // below, which are mirrored in Z on the way.
    EXPECT_EQ(memcmp(rec.transforms[PLAT_TS_PROJECTION], p.m, sizeof p.m), 0);

    // The planes here are 0.005 apart, and the next call asks for an angle of 0.01 radians. Each
    // trips its own check, so the two messages arrive in this order.
    RastSetPerspective(p, 1.0f, 1.0f, 10.0f, 10.005f);
    RastSetPerspective(p, 0.01f, 1.0f, 1.0f, 100.0f);
    EXPECT_EQ(sFatal, (std::vector<std::string>{"Near and Far clip planes are too close.", "Vertical FOV is too small."}));

    Z_Matrix v;
    // Looking from y = -10 towards the origin gives the forward axis (0, 1, 0), held in m[2], m[6]
    // and m[10]. m[14] is minus the dot product of eye and forward, which is 10.
    EXPECT_EQ(RastSetViewLookAt(v, Z_Vector(0, -10, 0), Z_Vector(0, 0, 0), Z_Vector(0, 0, 1)), 0);
    // Side, up and forward axes in the columns; the device gets row 2 negated.
    EXPECT_NEAR(v.m[2], 0.0f, 1e-6);
    EXPECT_NEAR(v.m[6], 1.0f, 1e-6);
    EXPECT_NEAR(v.m[14], 10.0f, 1e-5);
    EXPECT_NEAR(rec.transforms[PLAT_TS_VIEW][9], -v.m[9], 1e-6);
    Z_Matrix before = v;
    // With eye and target equal there is no viewing direction. The call is refused and the
    // caller's matrix must stay as it was.
    EXPECT_EQ(RastSetViewLookAt(v, Z_Vector(1, 1, 1), Z_Vector(1, 1, 1), Z_Vector(0, 0, 1)), RAST_E_INVALIDARG);
    EXPECT_EQ(memcmp(before.m, v.m, sizeof v.m), 0);

    Z_Matrix w;
    w.SetTranslation(1, 2, 3);
    // The device copy has column 2 negated, the view's copy has row 2 negated. In the product of
    // world and view the two signs cancel, so changing one without the other would mirror the
    // scene.
    RastSetWorldMatrix(w);
    EXPECT_EQ(rec.transforms[PLAT_TS_WORLD][14], -3.0f);
    EXPECT_EQ(rec.transforms[PLAT_TS_WORLD][10], -1.0f);
    EXPECT_EQ(rec.transforms[PLAT_TS_WORLD][13], 2.0f);
}

TEST_F(BackEndTest, ProjectionFromAMatrixKeepsThePerspectiveTerms)
{
    Z_Matrix m;
    // Every element gets a different value, index plus one, so the list below shows exactly which
    // ones pass through: 0, 5, 10, 11 and 14. The others, m[15] included, are sent as 0.
    for (int i = 0; i < 16; ++i)
        m.m[i] = (float)(i + 1);
    RastSetProjectionMatrix(m);
    const float* p = rec.transforms[PLAT_TS_PROJECTION];
    const float expected[16] = {1, 0, 0, 0, 0, 6, 0, 0, 0, 0, 11, 12, 0, 0, 15, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], expected[i]) << i;
    Z_Matrix out;
    // The alternative setter returns the matrix with its off-diagonal terms but still sends the
    // device a reduced one, this time with m[15] kept. p points into the recorder's storage, so it
    // already shows the new values.
    RastSetProjectionMatrixAlt(m, out);
    EXPECT_EQ(out.m[3], 4.0f);
    EXPECT_EQ(p[15], 16.0f);
    EXPECT_EQ(p[1], 0.0f);
}

TEST_F(BackEndTest, WindowedViewportIsClampedToTheClientArea)
{
    // A width of 0 is raised to 1 and a height of 5000 is cut to the 600 rows of the client area.
    Z_RastViewport vp{10, 10, 0, 5000, 0.0f, 1.0f};
    RastSetViewport(&vp);
    EXPECT_EQ(rec.viewport.width, 1u);
    EXPECT_EQ(rec.viewport.height, 600u);
    // Changing the depth range keeps the rectangle set before, so x is still 10 when read back.
    RastSetViewportDepth(0.25f, 0.5f);
    Z_RastViewport out;
    RastGetViewport(&out);
    EXPECT_EQ(out.minZ, 0.25f);
    EXPECT_EQ(out.x, 10u);
}

TEST_F(BackEndTest, GammaIsALinearRampClampedToTen)
{
    // The return value is the previous gamma, so the clamp of 20 to 10 becomes visible in the next
    // call. Entry i is i * 256 * gamma, capped at 65535: 1 * 2560 = 2560, 255 * 2560 hits the cap,
    // and at gamma 1 the last entry is 255 * 256 = 65280.
    EXPECT_EQ(RastSetGamma(20.0f), 1.0f);
    EXPECT_EQ(rec.gamma[0][1], 2560u);
    EXPECT_EQ(rec.gamma[2][255], 65535u);
    EXPECT_EQ(RastSetGamma(1.0f), 10.0f);
    EXPECT_EQ(rec.gamma[1][255], 65280u);
}

TEST_F(BackEndTest, ErrorText)
{
    Z_String text;
    RastGetErrorText(PLATERR_SURFACELOST, text);
    EXPECT_TRUE(text == Z_String("DDERR_SURFACELOST"));
    RastGetErrorText((int32_t)0x887602F8, text);
    EXPECT_TRUE(text == Z_String("D3DERR_SCENE_IN_SCENE"));
    RastGetErrorText(PLATERR_INVALIDARG, text);
    EXPECT_TRUE(text == Z_String("DDERR_INVALIDPARAMS"));
    RastGetErrorText(0x12345, text);
    EXPECT_TRUE(text == Z_String("Unknown DDraw error"));
}

TEST_F(BackEndTest, PresentOnALostSurfaceRestoresAndStillFails)
{
    rec.presentLost = 1;
    // The lost surfaces are restored, but the call still returns the loss so that the caller knows
    // this frame was not shown. The next present succeeds.
    EXPECT_EQ(RastPresent(), PLATERR_SURFACELOST);
    EXPECT_EQ(rec.Count("RestoreSurfaces"), 1u);
    EXPECT_EQ(RastPresent(), 0);
}

TEST_F(BackEndTest, NoLinuxCounterpartForGdi)
{
    void* dc = nullptr;
    EXPECT_LT(RastGetDC(&dc), 0);
    EXPECT_EQ(RastRepaintWindow(1), 0);  // windowed: nothing to do
}

TEST_F(BackEndTest, ClearAndPresentFollowTheWindow)
{
    // The caller gives flags and colour; the last two values in the log, 1 and 0, are added by
    // RastClear.
    RastClear(3, Z_Color(0xff102030u));
    EXPECT_EQ(rec.Matching("Clear"), Calls{"Clear 3 0xff102030 1 0"});
    // Windowed: frames go to the window's place on the screen.
    RastSetWindowPosition(30, 40);
    RastPresent();
    EXPECT_EQ(rec.Matching("Present"), Calls{"Present 30 40"});
    // Full screen: the position is not the game's to move.
    Z_DisplaySettings s;
    s.fullscreen = 1;
    ASSERT_EQ(RastSetWindowMode(&s, nullptr), 0);
    rec.ClearCalls();
    RastSetWindowPosition(30, 40);
    RastPresent();
    EXPECT_EQ(rec.Matching("Present"), Calls{"Present 0 0"});
}

TEST_F(BackEndTest, UncachedStatesAmbientAndMaterialReadBack)
{
    // The depth bias has no cache: every call is sent, the getter asks the device.
    RastSetZBias(3);
    RastSetZBias(3);
    EXPECT_EQ(rec.Count("SetRenderState 47 3"), 2u);
    EXPECT_EQ(RastGetZBias(), 3u);
    // The swap word only swaps.
    rec.ClearCalls();
    EXPECT_EQ(RastSwapStateSetting(5), 0u);
    EXPECT_EQ(RastSwapStateSetting(7), 5u);
    EXPECT_TRUE(rec.calls.empty());
    // Ambient light: all four channels scaled by the intensity, then clamped.
    RastSetAmbientLight(2.0f, Z_Color(0.25f, 0.5f, 0.75f, 0.25f));
    // Worked by channel: 0.25 * 2 = 0.5, 0.5 * 2 = 1, 0.75 * 2 = 1.5 clamped to 1, and alpha 0.25
    // * 2 = 0.5.
    EXPECT_EQ(rec.renderStates[139], Z_Color(0.5f, 1.0f, 1.0f, 0.5f).packed);
    RastSetAmbientColor(Z_Color(0x80402010u));
    EXPECT_EQ(rec.renderStates[139], 0x80402010u);

    // Reading the device material back copies diffuse and specular whole,
    // ambient and emissive without alpha, and leaves the packed values alone.
    Z_Material src, dst;
    src.diffuse = Z_Color(0.1f, 0.2f, 0.3f, 0.4f);
    src.ambient = Z_Color(0.5f, 0.6f, 0.7f, 0.2f);
    src.specular = Z_Color(0.9f, 0.8f, 0.7f, 0.6f);
    src.emissive = Z_Color(0.2f, 0.3f, 0.4f, 0.9f);
    src.power = 12.0f;
    ASSERT_EQ(RastSetMaterial(&src), 0);
    // The power of 12 is not passed on; the device gets 0, so reading the material back also gives
    // 0.
    EXPECT_EQ(rec.material.power, 0.0f);
    EXPECT_EQ(rec.material.emissive.a, 0.0f);
    const uint32_t packedBefore = dst.diffuse.packed;
    ASSERT_EQ(RastGetMaterial(&dst), 0);
    EXPECT_FLOAT_EQ(dst.diffuse.a, 0.4f);
    EXPECT_FLOAT_EQ(dst.specular.a, 0.6f);
    EXPECT_FLOAT_EQ(dst.ambient.g, 0.6f);
    // Ambient alpha was 0.2 in src. The 1.0 seen here, and for emissive below, is simply what dst
    // held before the call.
    EXPECT_FLOAT_EQ(dst.ambient.a, 1.0f);
    EXPECT_FLOAT_EQ(dst.emissive.b, 0.4f);
    EXPECT_FLOAT_EQ(dst.emissive.a, 1.0f);
    EXPECT_EQ(dst.power, 0.0f);
    // After the read back the float channels are new but the packed word is old, so the two no
    // longer describe the same colour.
    EXPECT_EQ(dst.diffuse.packed, packedBefore);
    // A draw reads the current material through the pointer given to RastSetMaterial. src is a
    // local, so another material must be current before it goes out of scope.
    RastUseDefaultMaterial();
}

TEST_F(BackEndTest, ReleasingAHandleTwiceDoesNothing)
{
    const uint32_t used = Z_MaterialPool::GetUsedCount();
    Z_RastHandle m = Z_MaterialPool::FindOrLoad(Z_String("twice"), nullptr, 1);
    ASSERT_NE(m, nullptr);
    Z_MaterialPool::Release(m);
    // The second release must not lower the count again or free the slot twice. A slot freed twice
    // could be given to two names, which is what the check with "one" and "two" rules out.
    Z_MaterialPool::Release(m);
    EXPECT_EQ(Z_MaterialPool::GetUsedCount(), used);
    // Two new names get two different materials.
    Z_RastHandle a = Z_MaterialPool::FindOrLoad(Z_String("one"), nullptr, 1);
    Z_RastHandle b = Z_MaterialPool::FindOrLoad(Z_String("two"), nullptr, 1);
    EXPECT_NE(RastHandleToObject(a), RastHandleToObject(b));
    EXPECT_EQ(Z_MaterialPool::GetUsedCount(), used + 2);

    uint32_t buffers = 0;
    RastBackEndVertexBufferCount(&buffers);
    // A null callback is accepted; the buffer is created without being filled.
    Z_RastHandle vb = RasterizerCreateVertexBuffer(Z_String("once"), 0x42, 3, 0, nullptr, 0, 0);
    ASSERT_NE(vb, nullptr);
    RasterizerReleaseVertexBuffer(vb);
    RasterizerReleaseVertexBuffer(vb);
    uint32_t after = 0;
    RastBackEndVertexBufferCount(&after);
    EXPECT_EQ(after, buffers);
    EXPECT_EQ(rec.liveVertexBuffers, 0u);
}

// Device choice and display modes.

class DeviceChoiceTest : public RastFixture {};

TEST_F(DeviceChoiceTest, SoftwareOnlyMachineRunsWindowed)
{
    // With both hardware abilities gone, the full-screen request can't be met. Start still
    // succeeds and falls back to a window.
    rec.drivers[0].devices[0].hwRasterization = 0;
    rec.drivers[0].devices[0].hwTransformAndLight = 0;
    Z_DisplaySettings s;
    s.fullscreen = 1;
    ASSERT_EQ(Start(s), 0);
    EXPECT_EQ(RastIsFullscreen(), 0u);
}

TEST_F(DeviceChoiceTest, ThirtyTwoBitsFallBackToSixteenAndFullscreenKeepsIt)
{
    PlatDriverInfo& d = rec.drivers[0];
    uint32_t kept = 0;
    // Squeezes the list in place to its 16-bit modes. kept does not run ahead of i, so no entry is
    // overwritten before it has been looked at.
    for (uint32_t i = 0; i < d.modeCount; ++i)
        if (d.modes[i].bitsPerPixel == 16)
            d.modes[kept++] = d.modes[i];
    d.modeCount = kept;
    Z_DisplaySettings s;
    s.fullscreen = 1;
    s.modeIndex = 14;
    ASSERT_EQ(Start(s), 0);
    EXPECT_EQ(RastGetBitDepth(), 16u);
    EXPECT_EQ(RastIsFullscreen(), 1u);
    uint32_t w, h;
    RastGetScreenSize(&w, &h);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
}

TEST_F(DeviceChoiceTest, WindowedOverrideKeepsAPlainWindow)
{
    // Read as the shell reads it: any value but "0" asks for a window.
    setenv("OT_WINDOWED", "yes", 1);
    Z_DisplaySettings s;
    s.fullscreen = 1;
    int32_t r = Start(s);
    // The variable is cleared before the result is checked, because a failing ASSERT leaves the
    // function and would pass the setting on to later tests.
    unsetenv("OT_WINDOWED");
    ASSERT_EQ(r, 0);
    EXPECT_EQ(RastIsFullscreen(), 0u);
    EXPECT_EQ(rec.created.fullscreen, 0u);
}

TEST_F(DeviceChoiceTest, WindowedDepthFollowsTheDesktop)
{
    rec.desktop.bitsPerPixel = 16;
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(RastGetBitDepth(), 16u);
}

TEST_F(DeviceChoiceTest, NoDeviceAndNoModeCodes)
{
    // Three ways to fail, each with its own code: no driver at all, a device whose colour depths
    // match no mode, and a software device that can't draw into a window. A failed Start can be
    // followed by another.
    rec.drivers.clear();
    EXPECT_EQ(Start(), RAST_ERR_NO3DDEVICE);
    EXPECT_EQ(RasterizerIsReady(), 0u);
    rec.drivers.push_back(PlatDeviceRecorder::DefaultDriver());
    rec.drivers[0].devices[0].renderBitDepths = PLAT_DDBD_24;
    EXPECT_EQ(Start(), RAST_ERR_NOMODE);
    rec.drivers[0] = PlatDeviceRecorder::DefaultDriver();
    rec.drivers[0].canRenderWindowed = 0;
    rec.drivers[0].devices[0].hwRasterization = 0;
    EXPECT_EQ(Start(), RAST_ERR_NOFIT);
}

TEST_F(DeviceChoiceTest, ReleaseAndInitAgainSkipsEnumerationAndNewSettings)
{
    ASSERT_EQ(Start(), 0);
    RastReleaseDevice();
    EXPECT_EQ(RastIsDeviceReady(), 0u);
    Z_DisplaySettings other;
    other.modeIndex = 14;
    // The driver list and the chosen settings outlive the device. Index 14 would mean 1024 x 768,
    // but the width stays 800 and the drivers are enumerated once in total.
    ASSERT_EQ(RastInitDevice(&other, &window), 0);
    EXPECT_EQ(rec.Count("EnumDrivers"), 1u);
    uint32_t w, h;
    RastGetScreenSize(&w, &h);
    EXPECT_EQ(w, 800u);
}

TEST_F(DeviceChoiceTest, FullscreenIndexOutsideTheTableGivesNoSize)
{
    ASSERT_EQ(Start(), 0);
    Z_DisplaySettings s;
    s.fullscreen = 1;
    s.modeIndex = 25;
    RastSetWindowMode(&s, nullptr);
    // Starting from 1 shows that the zeros were really written and not just left over.
    uint32_t w = 1, h = 1;
    RastGetScreenSize(&w, &h);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
}

TEST_F(DeviceChoiceTest, WindowModeSwitchReappliesTheCamera)
{
    ASSERT_EQ(Start(), 0);
    Z_Matrix m;
    RasterizerSetPerspective(m, 1.2f, 800.0f / 600.0f, 1.0f, 500.0f);
    Z_Vector eye(0, -5, 5), target(0, 0, 0), up(0, 0, 1);
    // The front end keeps the camera in gRastPerspective and gRastView. A mode switch makes a new
    // device with no transforms, so these records are what the camera is rebuilt from.
    RasterizerSetView(m, &eye, &target, &up);
    Z_DisplaySettings s;
    s.fullscreen = 1;
    s.modeIndex = 14;
    ASSERT_EQ(RastSetWindowMode(&s, nullptr), 0);
    EXPECT_EQ(RastIsFullscreen(), 1u);
    EXPECT_FLOAT_EQ(gRastPerspective.aspect, 1024.0f / 768.0f);
    EXPECT_EQ(gRastView.eye, eye);
    Z_DisplaySettings back;
    Z_RastRect rect{0, 0, 640, 480};
    // Going back to a window, the size comes from the rectangle, not from a mode index.
    ASSERT_EQ(RastSetWindowMode(&back, &rect), 0);
    EXPECT_EQ(RastIsFullscreen(), 0u);
    uint32_t w, h;
    RastGetScreenSize(&w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
}

TEST_F(DeviceChoiceTest, AtMostSixDevicesAndAHundredModes)
{
    PlatDriverInfo d = PlatDeviceRecorder::DefaultDriver();
    d.deviceCount = 4;
    for (uint32_t k = 1; k < 4; ++k)
        d.devices[k] = d.devices[0];
    // A 16-bit mode listed before 150 32-bit ones (listed widest first).
    d.modeCount = 0;
    d.modes[d.modeCount++] = {800, 600, 16};
    for (uint32_t i = 0; i < 150; ++i)
        d.modes[d.modeCount++] = {898 - i + (i > 98 ? 500 : 0), 600, 32};
    rec.drivers = {d, d};
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(gRastBackEnd.deviceCount, 6u);
    // The first hundred listed are kept, sorted by depth, height, width.
    EXPECT_EQ(gRastBackEnd.devices[0].modeCount, 100u);
    EXPECT_EQ(gRastBackEnd.devices[0].modes[0].bitsPerPixel, 16u);
    EXPECT_EQ(gRastBackEnd.devices[0].modes[1].width, 800u);
    EXPECT_EQ(gRastBackEnd.devices[0].modes[99].width, 898u);
}

TEST_F(DeviceChoiceTest, DisplayChoices)
{
    // The callback is a plain function pointer, so the lambda can't capture. Static variables
    // carry the results out, and they are cleared because they outlast one run of the test.
    static std::vector<Z_DisplaySettings> got;
    static std::string first;
    got.clear();
    first.clear();
    RasterizerEnumDisplayChoices(0x10 | 2 | 8, [](uint32_t, const Z_DisplaySettings* s, const Z_String& c) {
        if (got.empty())
            first = c.GetUtf8();
        got.push_back(*s);
    }, 0);
    EXPECT_EQ(got.size(), 19u);
    EXPECT_EQ(first, "Recording T&L device - 320x200x32\n");
    // The field holds 8 here, not 1, so full screen has to be tested as non-zero.
    EXPECT_EQ(got[0].fullscreen, 8u);
    EXPECT_EQ(got[0].hwTransform, 1u);
    EXPECT_EQ(got[0].extra, 1u);
    got.clear();
    RasterizerEnumDisplayChoices(0x40 | 1, [](uint32_t, const Z_DisplaySettings* s, const Z_String&) {
        got.push_back(*s);
    }, 0);
    EXPECT_TRUE(got.empty());
}

TEST_F(DeviceChoiceTest, SecondaryDriversAreNamedByTheirDriverAndNeverWindowed)
{
    // The primary driver offers only a software device; a second card offers
    // a hardware device (kept) and a software one (dropped).
    PlatDriverInfo primary = PlatDeviceRecorder::DefaultDriver();
    primary.devices[0].hwRasterization = 0;
    primary.devices[0].hwTransformAndLight = 0;
    PlatDriverInfo second = PlatDeviceRecorder::DefaultDriver();
    second.primary = 0;
    snprintf(second.description, sizeof second.description, "Second card");
    // The second card's device 0 keeps its hardware support and device 1 loses it. Together with
    // the primary's software device, which stays because it can run windowed, two devices remain
    // in the table.
    second.deviceCount = 2;
    second.devices[1] = second.devices[0];
    second.devices[1].hwRasterization = 0;
    rec.drivers = {primary, second};

    Z_DisplaySettings full;
    full.fullscreen = 1;
    ASSERT_EQ(Start(full), 0);
    ASSERT_EQ(gRastBackEnd.deviceCount, 2u);
    const Z_RastDeviceInfo& a = gRastBackEnd.devices[0];
    const Z_RastDeviceInfo& b = gRastBackEnd.devices[1];
    EXPECT_STREQ(a.name, primary.devices[0].name);
    EXPECT_EQ(a.windowedCapable, 1u);
    EXPECT_STREQ(b.name, "Second card");
    EXPECT_EQ(b.windowedCapable, 0u);
    EXPECT_EQ(b.hasIdentity, 1u);
    // Full screen takes the hardware device of the second card.
    EXPECT_EQ(gRastBackEnd.chosenDevice, 1u);
    EXPECT_EQ(RastIsFullscreen(), 1u);

    // Windowed: no hardware device can draw into a window, so the first
    // windowed-capable device of any kind runs windowed.
    RasterizerShutdown();
    RastForgetWindow();
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(gRastBackEnd.chosenDevice, 0u);
    EXPECT_EQ(RastIsFullscreen(), 0u);
}

TEST_F(DeviceChoiceTest, DepthFormatFollowsTheAskedFlags)
{
    // 32-bit colour and a stencil request both ask for stencil bits; the
    // search stops at the first asked-for format of the colour depth, else
    // the last asked-for format is used.
    struct {
        uint32_t depth, stencil;
        std::vector<PlatZBufferFormat> formats;
        uint32_t zBits, sBits;
    } cases[] = {{16, 0, {{16, 0}, {24, 0}, {32, 0}, {24, 8}}, 16, 0},
                 {16, 1, {{16, 0}, {24, 0}, {32, 0}, {24, 8}}, 24, 8},
                 {16, 1, {{16, 8}, {24, 8}}, 16, 8},
                 {32, 0, {{16, 0}, {24, 0}, {32, 0}, {24, 8}}, 24, 8},
                 {32, 0, {{24, 8}, {32, 8}, {16, 8}}, 32, 8}};
    // Traced: in case 2 just {24, 8} has stencil bits, so it wins as the last match although the
    // colour depth is 16. In case 3 {16, 8} fits the depth and stops the search. In case 5 {24, 8}
    // is passed over, {32, 8} fits, and {16, 8} is not reached.
    for (auto& c : cases) {
        // The running device and the remembered window are both dropped before each Start, so that
        // every case chooses its depth format afresh.
        RasterizerShutdown();
        RastForgetWindow();
        rec.zFormats = c.formats;
        Z_DisplaySettings s;
        s.fullscreen = 1;
        s.bitDepth = c.depth;
        s.stencil = c.stencil;
        ASSERT_EQ(Start(s), 0);
        EXPECT_EQ(rec.created.depth.depthBits, c.zBits) << c.depth << " " << c.stencil;
        EXPECT_EQ(rec.created.depth.stencilBits, c.sBits) << c.depth << " " << c.stencil;
    }
    // No format with the asked flags: -1 and no device.
    RasterizerShutdown();
    RastForgetWindow();
    // Neither format has stencil bits, which these settings ask for, so there is nothing to fall
    // back on and start-up must end without leaving a device behind.
    rec.zFormats = {{16, 0}, {24, 0}};
    Z_DisplaySettings s;
    s.fullscreen = 1;
    EXPECT_EQ(Start(s), -1);
    EXPECT_EQ(RasterizerIsReady(), 0u);
    EXPECT_FALSE(rec.hasDevice);
}

}  // namespace
