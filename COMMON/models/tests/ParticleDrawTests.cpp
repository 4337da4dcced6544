// The particle draw pass on the recording device: batches of 500, breaks at
// a blend change, triangle particles, the restored states.
#include "RastFixture.h"
#include "models/Particle.h"
#include "models/ParticleRendering.h"
#include "models/ParticleSystem.h"

#include <gtest/gtest.h>

namespace {

// Queues particles on the shared draw list, runs the draw pass and compares the calls recorded in
// rec with exact strings. Fill points the list at entries of pool, and DrawParticles empties it
// again. Each test clears the recorded calls just before the step it measures, so earlier calls do
// not count.
class ParticleDrawTest : public RastFixture {
protected:
    void SetUp() override
    {
        RastFixture::SetUp();
        ASSERT_EQ(Start(), 0);
        ASSERT_TRUE(InitParticleRendering());
        ParticleDrawList().clear();
    }
    void TearDown() override
    {
        ShutdownParticleRendering();
        RastFixture::TearDown();
    }
    void Fill(size_t n)
    {
        // Sized before any address is taken, since the list keeps raw pointers that a reallocation
        // would leave dangling.
        pool.assign(n, Particle());
        for (size_t i = 0; i < n; ++i) {
            // Distances fall from n to 1, so sorting farthest first keeps pool order.
            pool[i].cameraDistance = static_cast<float>(n - i);
            pool[i].SetCorners();
            ParticleDrawList().push_back(&pool[i]);
        }
    }
    std::vector<Particle> pool;
};

TEST_F(ParticleDrawTest, FiveHundredAndOneQuadsMakeTwoDraws)
{
    Fill(501);
    const uint32_t zWrite = RastGetZWrite();
    const uint32_t lighting = RastGetLighting();
    rec.ClearCalls();
    DrawParticles();
    // 500 quads need 500 * 4 = 2000 vertices and 500 * 6 = 3000 indices; the last one needs 4 and
    // 6.
    EXPECT_EQ(rec.Matching("DrawIndexedPrimitiveVB"),
              (std::vector<std::string>{"DrawIndexedPrimitiveVB 4 0 2000 3000 0",
                                        "DrawIndexedPrimitiveVB 4 0 4 6 0"}));
    EXPECT_TRUE(ParticleDrawList().empty());
    EXPECT_EQ(RastGetZWrite(), zWrite);
    EXPECT_EQ(RastGetLighting(), lighting);
    rec.ClearCalls();
    DrawParticles();  // nothing collected: nothing drawn
    EXPECT_EQ(rec.Count("DrawIndexedPrimitiveVB"), 0u);
}

TEST_F(ParticleDrawTest, ABlendChangeBreaksTheBatchAndTrianglesTakeThreeIndices)
{
    Fill(4);
    pool[2].destBlend = 2;
    pool[3].destBlend = 2;
    pool[3].triangle = true;
    // Fill made quad corners, so they are redone for the triangle. The second batch is then 4 + 3
    // vertices and 6 + 3 indices.
    pool[3].SetCorners();
    rec.ClearCalls();
    DrawParticles();
    EXPECT_EQ(rec.Matching("DrawIndexedPrimitiveVB"),
              (std::vector<std::string>{"DrawIndexedPrimitiveVB 4 0 8 12 0", "DrawIndexedPrimitiveVB 4 0 7 9 0"}));
}

TEST_F(ParticleDrawTest, DebugFlagsDrawTheSystemsShapesInItsUpdate)
{
    ParticleSystem system;
    system.m_Primary.resize(1);
    system.m_Primary[0].m_Path = {Z_Vector(0, 0, 0), Z_Vector(1, 0, 0), Z_Vector(1, 1, 0)};
    // The loop adds a closing segment, so three points give three lines.
    system.m_Primary[0].m_Block.pathMode = ParticleEmitter::kPathLoop;
    system.Start(0);
    rec.ClearCalls();
    system.Update(gRastView, gRastViewMatrix, 100);
    EXPECT_EQ(rec.Count("DrawPrimitive"), 0u);
    ParticleSystem::SetDebugDraw(true, true, true);
    system.Update(gRastView, gRastViewMatrix, 200);
    ParticleSystem::SetDebugDraw(false, false, false);
    // Three axes, three emitter arms and three path lines at least.
    EXPECT_GE(rec.Count("DrawPrimitive"), 9u);
    // The list outlives the local system, so no pointer into it may remain.
    ParticleDrawList().clear();
}

}  // namespace
