// The ready-made shapes, the screen quad, the textured quad and the
// render-target group on the recording device.
#include "RastFixture.h"

#include "TinyTga.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Quad.h"
#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_RastTexture.h"
#include "Z_Rasterizer/Z_TextureMgr.h"

#include <cmath>

namespace {

// Starts the rasterizer on the recording device before each test and then clears the record, so
// that call counts cover only what the test itself draws.
class ShapesTest : public RastFixture {
protected:
    void SetUp() override
    {
        RastFixture::SetUp();
        // An ASSERT here ends SetUp at once and Google Test then skips the test body, so no test
        // runs on a device that failed to start.
        ASSERT_EQ(Start(), 0);
        rec.ClearCalls();
    }
};

TEST_F(ShapesTest, ScreenQuadSnapsItsRectangleToPixelCentres)
{
    struct {
        float x, y, w, h;
        float left, top, right, bottom;
    } cases[] = {{10.4f, 20.6f, 99.6f, 10.2f, 9.5f, 20.5f, 109.5f, 30.5f},
                 {-0.7f, 0.0f, 4.0f, 4.0f, -0.5f, -0.5f, 2.5f, 3.5f},
                 {0.0f, 0.0f, 4.0f, 4.0f, -0.5f, -0.5f, 3.5f, 3.5f}};
    for (auto& c : cases) {
        Z_RUT2DQuad q;
        q.SetRect(c.x, c.y, c.w, c.h);
        // The corners run bottom left, bottom right, top left, top right; code that writes the
        // vertices by index depends on this order.
        EXPECT_FLOAT_EQ(q.vertices[0].x, c.left);
        EXPECT_FLOAT_EQ(q.vertices[0].y, c.bottom);
        EXPECT_FLOAT_EQ(q.vertices[1].x, c.right);
        EXPECT_FLOAT_EQ(q.vertices[2].y, c.top);
        EXPECT_FLOAT_EQ(q.vertices[3].x, c.right);
        EXPECT_FLOAT_EQ(q.vertices[3].y, c.top);
    }
    // A new quad is white in its vertices although its colour is zero.
    Z_RUT2DQuad q;
    EXPECT_EQ(q.color.packed, 0u);
    for (auto& v : q.vertices) {
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(v.z, 0.0001f);
        // The bits are compared because EXPECT_FLOAT_EQ accepts neighbours up to 4 ULPs away. The
        // expected value is 8 ULPs above 1.0, about 1.00000095, and must match exactly.
        uint32_t bits;
        memcpy(&bits, &v.rhw, 4);
        EXPECT_EQ(bits, 0x3F800008u);
    }
    EXPECT_FLOAT_EQ(q.vertices[0].v, 1.0f);
    EXPECT_FLOAT_EQ(q.vertices[3].u, 1.0f);
    // Drawn without a material: the default material, all stages off, and
    // clipping back as it was.
    q.SetRect(0, 0, 8, 8);
    q.clipping = 0;
    // Taken before Draw, so the last check shows that the quad's own clipping value of 0 does not
    // outlive the call.
    const uint32_t clip = RastGetClipping();
    q.Draw();
    EXPECT_EQ(rec.Count("DrawPrimitive 5 0x144 4"), 1u);
    EXPECT_EQ(rec.stageStates[0][PLAT_TSS_COLOROP], 1u);
    EXPECT_EQ(RastGetClipping(), clip);
}

// Each circle is one recorded draw call, so the call count is the number of circles: 4 + 5 = 9 in
// the first draw, 1 + 0 = 1 in the second.
TEST_F(ShapesTest, SphereParallelsAndMeridians)
{
    Z_RUTSphere::Draw(2.0f, Z_Color(1.0f, 0.0f, 0.0f), 4, 5);
    EXPECT_EQ(rec.Count("DrawPrimitive 3 0x42 19"), 9u);  // five parallels, four meridians
    rec.ClearCalls();
    Z_RUTSphere::Draw(2.0f, Z_Color(1.0f, 0.0f, 0.0f), 1, 0);
    EXPECT_EQ(rec.Count("DrawPrimitive 3 0x42 19"), 1u);
    // Lighting and the world matrix are as before.
    EXPECT_EQ(RastGetLighting(), 1u);
    // A default-constructed matrix is the reference: the sphere must not leave a transform of its
    // own behind for the next draw.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(gRastWorldMatrix.m[i], Z_Matrix().m[i]);
}

TEST_F(ShapesTest, BonesKeepTheirSizeAndOrientation)
{
    // The frames are 0.1 apart, less than half of the size 0.5, yet the first solid vertex must
    // stay at z 0.25. A short bone is therefore not shrunk to fit its length.
    Z_RUTBone bone;
    bone.size = 0.5f;
    Z_Matrix from, to;
    to.SetTranslation(0.1f, 0.0f, 0.0f);  // closer than half the size
    bone.DrawSolidBetween(from, to);
    EXPECT_FLOAT_EQ(bone.solid[0].z, 0.25f);
    EXPECT_EQ(rec.Count("DrawIndexedPrimitive 4 0x52 6 24"), 1u);

    // The from frame already looks at the target: the world is that frame.
    Z_Matrix f, t;
    // The target lies 5 units straight along the from frame's z axis, so no turn is needed and all
    // 16 elements must equal the from matrix.
    f.SetTranslation(1.0f, 2.0f, 3.0f);
    t.SetTranslation(1.0f, 2.0f, 8.0f);
    bone.Orient(f, t);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(gRastWorldMatrix.m[i], f.m[i]) << i;
    // Otherwise z runs along the bone.
    t.SetTranslation(4.0f, 2.0f, 3.0f);
    // The target is now 3 units along x. Elements 8 and 12 are the x parts of the z axis and of
    // the translation: the axis becomes (1, 0, 0) while the origin stays at x 1.
    bone.Orient(f, t);
    EXPECT_NEAR(gRastWorldMatrix.m[8], 1.0f, 1e-6);
    EXPECT_NEAR(gRastWorldMatrix.m[12], 1.0f, 1e-6);
    // Orient leaves its frame as the world matrix, so it is put back before the next shape is
    // drawn.
    RasterizerSetWorldMatrix(Z_Matrix());
    rec.ClearCalls();
    DrawDebugBoneWireAt(Z_Matrix(), 0.25f, Z_Color(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(rec.Count("DrawPrimitive 2 0x42 24"), 1u);
}

TEST_F(ShapesTest, SkyCubeRestoresZWritesAndLeavesLightingOff)
{
    Z_RUTSkyBox sky;
    // The size is half an edge: 3 puts the corners at -3 and 3.
    sky.SetSize(3.0f);
    EXPECT_FLOAT_EQ(sky.vertices[0].x, -3.0f);
    EXPECT_FLOAT_EQ(sky.vertices[0].u, 1.0f);
    EXPECT_FLOAT_EQ(sky.vertices[35].z, -3.0f);
    sky.SetColor(Z_Color(0.0f, 0.0f, 1.0f));
    // Packed colours hold alpha, red, green and blue from the high byte down, and the
    // three-argument Z_Color is opaque, so pure blue is 0xFF0000FF.
    EXPECT_EQ(sky.vertices[17].color, 0xFF0000FFu);
    // Without z writes on beforehand, the check after Draw could not tell restoring them from
    // forcing them to a fixed value.
    ASSERT_EQ(RastGetZWrite(), 1u);
    sky.Draw();
    EXPECT_EQ(RastGetZWrite(), 1u);
    // Unlike the sphere, the sky does not bring lighting back; whatever is drawn after it and
    // needs lighting has to turn it on.
    EXPECT_EQ(RastGetLighting(), 0u);
    EXPECT_EQ(RastGetAlphaBlend(), 0u);
    EXPECT_EQ(rec.Count("DrawPrimitive 4 0x142 36"), 1u);
}

// A new quad is green, 1.5 units on a side and centred on the origin, with vertex 3 as the top
// left corner at texture coordinate (0, 0).
TEST_F(ShapesTest, TexturedQuadDefaultsColoursAndMaterial)
{
    Z_Quad q;
    EXPECT_FLOAT_EQ(q.m_Vertices[3].x, -0.75f);
    EXPECT_FLOAT_EQ(q.m_Vertices[3].y, 0.75f);
    EXPECT_FLOAT_EQ(q.m_Vertices[3].u, 0.0f);
    EXPECT_FLOAT_EQ(q.m_Vertices[3].v, 0.0f);
    EXPECT_FLOAT_EQ(q.m_Vertices[1].x, 0.75f);
    EXPECT_EQ(q.m_Vertices[0].color, 0xFF00FF00u);
    q.SetColor(Z_Color(1.0f, 1.0f, 1.0f, 1.0f));
    for (auto& v : q.m_Vertices)
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
    for (auto& v : q.m_Outline)
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
    Z_Material m;
    q.m_Material = &m;
    // Resize and Set take the same arguments and differ in the material: Resize keeps the pointer,
    // Set clears it. The Draw below therefore runs without a material.
    q.Resize(2.0f, 2.0f, Z_Color(1.0f, 0.0f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(q.m_Material, &m);
    EXPECT_FLOAT_EQ(q.m_Outline[7].z, 0.5f);
    q.Set(2.0f, 2.0f, Z_Color(1.0f, 0.0f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(q.m_Material, nullptr);
    q.Draw();
    EXPECT_EQ(rec.Count("DrawIndexedPrimitive 4 0x152 4 6"), 1u);
}

int sFaces = 0;
// Capture callback that ignores its three arguments and only counts calls. The counter is global,
// so a test has to zero it before each capture it wants to measure.
void CountFace(uint32_t, uint32_t, uint32_t)
{
    ++sFaces;
}

// Follows one cube texture through load, capture, debug display, device reset and release. The
// slot table is included with a macro that turns each entry into a null check, so a newly added
// slot is covered without a change here.
TEST_F(ShapesTest, CubeCaptureDrawsSixFacesAndComesBack)
{
    // Every slot of the table is filled once the device runs.
#define RAST_SLOT(ret, name, args) EXPECT_NE((void*)name, nullptr) << #name;
#include "Z_Rasterizer/Z_RastSlots.inc"
#undef RAST_SLOT
    uint32_t cube = 0;
    ASSERT_EQ(RastLoadTextureCallback(&cube, Z_String("sky")), 1);
    Z_RastTexture* t = Z_TextureMgr::GetTexture(cube);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 256u);
    // Each face is checked before the capture, which needs all six to render into.
    for (auto* face : t->faces)
        ASSERT_NE(face, nullptr);
    rec.ClearCalls();
    sFaces = 0;
    RastRenderToTexture(cube, Z_Vector(1.0f, 2.0f, 3.0f), CountFace, 1, 2, 3);
    EXPECT_EQ(sFaces, 6);
    const std::vector<std::string> targets = rec.Matching("SetRenderTarget");
    // Six faces plus one call that puts the target back make seven. The ASSERT also keeps back()
    // from being reached on an empty list.
    ASSERT_EQ(targets.size(), 7u);
    EXPECT_EQ(targets.back(), "SetRenderTarget 0");
    EXPECT_EQ(rec.renderTarget, nullptr);
    // The debug display shows six squares.
    rec.ClearCalls();
    EXPECT_GE(RastCreateRenderTarget(cube), 0);
    EXPECT_EQ(rec.Count("DrawPrimitive 5 0x144 4"), 6u);
    // After a device reset the cube is rebuilt and drawn again.
    sFaces = 0;
    Z_RastRect rect{0, 0, 800, 600};
    // Nothing here asks for a second capture, so six new calls show that the reset repeats it with
    // the remembered callback.
    ASSERT_EQ(RastResetDevice(&rect), 0);
    EXPECT_EQ(sFaces, 6);
    // The pointer was fetched before the reset, so the reset has to rebuild the cube inside the
    // same texture object. After the release its handle finds nothing.
    EXPECT_EQ(RastReleaseTextureCallback(t), 1);
    EXPECT_EQ(Z_TextureMgr::GetTexture(cube), nullptr);
}

TEST_F(ShapesTest, NoCubeMapsNoCapture)
{
    // SetUp has already started a device with cube maps, so it is shut down and the capability
    // cleared before a new Start.
    RasterizerShutdown();
    RastForgetWindow();
    rec.drivers[0].devices[0].cubeMaps = 0;
    ASSERT_EQ(Start(), 0);
    // The nonzero start value shows that a failed load writes 0 to the handle and does not merely
    // leave it alone.
    uint32_t cube = 7;
    EXPECT_EQ(RastLoadTextureCallback(&cube, Z_String("sky")), 0);
    EXPECT_EQ(cube, 0u);
}

}  // namespace
