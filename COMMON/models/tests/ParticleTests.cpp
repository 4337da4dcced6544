// Particle colour, alpha and size over the life, and the draw list's order
// and batches.
#include "models/Particle.h"
#include "models/ParticleType.h"
#include "z_standard/Z_Matrix.h"

#include <gtest/gtest.h>

namespace {

TEST(ParticleTest, ColourBlendsOverTheLifeAndAlphaFadesAfterItsHold)
{
    ParticleRandom().Seed(0);
    ParticleType type;
    type.m_Block.life = 2.0f;
    type.m_Block.startColor = 0xFFFFFFFFu;
    type.m_Block.endColor = 0x00000000u;
    type.m_Block.alphaHold = 0.5f;
    Particle p;
    p.Init(&type);
    p.Update(0.5f);  // 1.5 s left
    EXPECT_EQ(p.GetColor(), 0xFFBFBFBFu);  // three quarters white, alpha still 1
    p.Update(1.0f);  // 0.5 s left
    EXPECT_EQ(p.GetColor() >> 24, 0x80u);
    EXPECT_EQ(p.GetColor() & 0xFFu, 0x40u);
    p.Update(0.5f);
    EXPECT_EQ(p.remaining, 0.0f);
}

TEST(ParticleTest, SizeChangesOnlyWithASeparateEndSize)
{
    ParticleType type;
    type.m_Block.life = 2.0f;
    type.m_Block.startWidth = 2.0f;
    type.m_Block.endWidth = 4.0f;
    for (uint32_t separate : {0u, 1u}) {
        type.m_Block2.separateEndSize = separate;
        Particle p;
        p.Init(&type);
        p.Update(1.0f);
        EXPECT_FLOAT_EQ(p.width, separate ? 3.0f : 2.0f);
        EXPECT_FLOAT_EQ(p.corners[3][0], p.width / 2);
    }
}

TEST(ParticleTest, DrawListSortsFarthestFirstAndBatchesByFiveHundredAndState)
{
    std::vector<Particle> pool(501);
    std::vector<Particle*> list;
    for (size_t i = 0; i < pool.size(); ++i) {
        pool[i].cameraDistance = static_cast<float>((i * 7919) % 1000);  // distinct distances
        list.push_back(&pool[i]);
    }
    ParticleSortForDrawing(list);
    for (size_t i = 1; i < list.size(); ++i)
        ASSERT_GE(list[i - 1]->cameraDistance, list[i]->cameraDistance);
    EXPECT_EQ(ParticlePlanBatches(list), (std::vector<uint32_t>{500, 1}));

    // A blend change breaks a batch, and so does the return to the old state;
    // the count of 500 restarts at every draw.
    list[10]->destBlend = 2;
    EXPECT_EQ(ParticlePlanBatches(list), (std::vector<uint32_t>{10, 1, 490}));
    EXPECT_TRUE(ParticlePlanBatches({}).empty());
}

}  // namespace

namespace {

TEST(ParticleTest, BillboardVerticesRunAlongTheSideAndUpRowsAndTurnByTheAngle)
{
    Z_Matrix billboard;
    for (float& f : billboard.m)
        f = 0.0f;
    billboard.m[0] = 1.0f;   // towards the camera: x
    billboard.m[5] = 1.0f;   // side: y
    billboard.m[10] = 1.0f;  // up: z
    Particle p;
    p.position = Z_Vector(10, 0, 0);
    p.width = 2.0f;
    p.height = 4.0f;
    p.color = 0x80FFFFFFu;
    p.SetCorners();
    ParticleVertex v[4];
    ASSERT_EQ(p.WriteVertices(v, billboard), 4u);
    EXPECT_FLOAT_EQ(v[3].x, 10.0f);
    EXPECT_FLOAT_EQ(v[3].y, 1.0f);
    EXPECT_FLOAT_EQ(v[3].z, 2.0f);
    EXPECT_EQ(v[0].color, 0x80FFFFFFu);
    p.angle = 90.0f;
    p.WriteVertices(v, billboard);
    EXPECT_NEAR(v[3].y, -2.0f, 1e-5f);  // the height now runs along the side
    EXPECT_NEAR(v[3].z, 1.0f, 1e-5f);
    p.triangle = true;
    p.SetCorners();
    EXPECT_EQ(p.WriteVertices(v, billboard), 3u);
}

}  // namespace
