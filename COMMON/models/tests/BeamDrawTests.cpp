// The beam draw passes on the recording device: plain chains, additive
// chains, additive strips with culling off, plain strips left out, and the
// states given back.
#include "RastFixture.h"
#include "models/BeamManager.h"

#include <gtest/gtest.h>

namespace {

class BeamDrawTest : public RastFixture {
protected:
    void SetUp() override
    {
        RastFixture::SetUp();
        ASSERT_EQ(Start(), 0);
        // The view: the cube |x|, |y|, |z| < 10.
        const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (int i = 0; i < 6; ++i)
            gRastFrustumPlanes[i] = Z_Plane(n[i][0], n[i][1], n[i][2], -10.0f);
        gRastView.eye = Z_Vector(0, -8, 3);
    }
    void Chain(uint32_t kind, float y)
    {
        BeamSegment* s = beams.Create(kind, Z_Vector(0, y, 0), nullptr, 0, 0, 1.0f);
        for (int i = 1; i <= 2; ++i) {
            s = beams.Extend(s, Z_Vector(static_cast<float>(i), y, static_cast<float>(i % 2)), 0);
            s->newerEdge = s->newerPoint + Z_Vector(0, 0, 1);
            s->olderEdge = s->olderPoint + Z_Vector(0, 0, 1);
        }
    }
    BeamManager beams;
};

TEST_F(BeamDrawTest, ThreePassesDrawPlainThenAdditiveChainsThenAdditiveStrips)
{
    BeamKind ribbon;
    ribbon.maxSegments = 10;
    BeamKind tube = ribbon;
    tube.additive = 1;
    tube.sides = 3;
    BeamKind strip = ribbon;
    strip.style = 1;
    strip.additive = 1;
    BeamKind plainStrip = strip;
    plainStrip.additive = 0;
    ASSERT_TRUE(beams.Init({ribbon, tube, strip, plainStrip}));
    Chain(0, 0);
    Chain(0, 2);
    Chain(1, 4);
    Chain(2, 6);
    Chain(3, 8);
    beams.Update();
    beams.Cull();

    const uint32_t cull = RastGetCullMode();
    const uint32_t lighting = RastGetLighting();
    rec.ClearCalls();
    beams.Draw();
    // Both ribbons in one draw (2 pieces of 4 vertices each), the tube in
    // another (3 rings of 3), the additive strip alone.
    EXPECT_EQ(rec.Matching("DrawIndexedPrimitive "),
              (std::vector<std::string>{"DrawIndexedPrimitive 4 0xc2 12 24 0", "DrawIndexedPrimitive 4 0xc2 9 36 0"}));
    EXPECT_EQ(rec.Matching("DrawPrimitive "), (std::vector<std::string>{"DrawPrimitive 5 0xc2 8 0"}));
    EXPECT_EQ(RastGetCullMode(), cull);
    EXPECT_EQ(RastGetLighting(), lighting);
}

}  // namespace
