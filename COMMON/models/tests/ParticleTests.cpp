// Particle colour, alpha and size over the life, the draw list's order and
// batches, motion, collisions, end actions, facing and vertices.
#include "models/Particle.h"
#include "models/ParticleSystem.h"
#include "models/ParticleType.h"
#include "z_standard/Z_Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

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


namespace {

// A particle of the system's first type, owned by the system.
class ParticleMotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ParticleRandom().Seed(0);
        calls = 0;
        system.m_Types.resize(2);
        system.m_Types[0].m_Name = "a";
        system.m_Types[1].m_Name = "b";
        system.m_Types[1].m_Block.life = 9.0f;
    }
    void TearDown() override { ParticleSetCollisionCallback(nullptr, nullptr); }
    Particle& Make()
    {
        p = Particle();
        p.system = &system;
        p.Init(&system.m_Types[0]);
        return p;
    }
    // The ground is the plane z = 0; a segment that reaches it hits there.
    static bool Ground(const Z_Vector& from, const Z_Vector& to, Z_Vector& hit, Z_Vector& normal, uint32_t& key,
                       Particle&, void*)
    {
        ++calls;
        if (from.z < 0.0f || to.z > 0.0f)
            return false;
        const float t = from.z == to.z ? 0.0f : from.z / (from.z - to.z);
        hit = from + (to - from) * t;
        normal = Z_Vector(0, 0, 1);
        key = 0;
        return true;
    }
    // Every step touches a surface where it ends.
    static bool Always(const Z_Vector&, const Z_Vector& to, Z_Vector& hit, Z_Vector& normal, uint32_t& key,
                       Particle&, void*)
    {
        ++calls;
        hit = to;
        normal = Z_Vector(0, 0, 1);
        key = 0;
        return true;
    }

    static inline uint32_t calls = 0;
    ParticleSystem system;
    Particle p;
};

TEST_F(ParticleMotionTest, CollisionModesEndStickBounceAndFollowTheGround)
{
    ParticleType& type = system.m_Types[0];
    type.m_Block.life = 10.0f;
    ParticleSetCollisionCallback(&Ground, nullptr);

    type.m_Block.collisionMode = 1;  // ends where it hits
    Make().position = Z_Vector(0, 0, 0.5f);
    p.velocity = Z_Vector(0, 0, -1);
    p.Update(1.0f);
    EXPECT_EQ(p.remaining, 0.0f);
    EXPECT_FLOAT_EQ(p.position.z, 0.0f);

    type.m_Block.collisionMode = 3;  // sticks
    Make().position = Z_Vector(0, 0, 0.5f);
    p.velocity = Z_Vector(0, 0, -1);
    p.Update(1.0f);
    EXPECT_TRUE(p.stuck);
    EXPECT_FLOAT_EQ(p.position.z, 0.0f);
    EXPECT_EQ(p.velocity.LengthSquared(), 0.0f);

    type.m_Block.collisionMode = 4;  // slides on the ground
    type.m_Block.gravity = 1;
    Make().position = Z_Vector(1, 2, 0.05f);
    p.velocity = Z_Vector(1, 0, -1);
    for (int i = 0; i < 3; ++i)
        p.Update(0.1f);
    EXPECT_FLOAT_EQ(p.position.z, 0.01f);
    EXPECT_EQ(p.velocity.z, 0.0f);
    EXPECT_GT(p.position.x, 1.1f);  // it still moves along

    type.m_Block.collisionMode = 2;  // bounces up with the mirrored velocity, halved
    type.m_Block.gravity = 0;
    type.m_Block.bounce = 0.5f;
    Make().position = Z_Vector(0, 0, 0.5f);
    p.velocity = Z_Vector(0, 0, -1);
    p.Update(1.0f);
    EXPECT_EQ(p.bounces, 1u);
    EXPECT_FLOAT_EQ(p.velocity.z, 0.5f);
    EXPECT_NEAR(p.position.z, 0.25f, 1e-6f);  // half the step was left after the contact
}

TEST_F(ParticleMotionTest, TheEighthBounceLeavesTheParticleStuckAndTheNinthIsNeverAsked)
{
    ParticleType& type = system.m_Types[0];
    type.m_Block.life = 100.0f;
    type.m_Block.collisionMode = 2;
    type.m_Block.bounce = 0.5f;
    type.m_Block.facingMode = 6;
    type.m_Block.spin = 90.0f;
    ParticleSetCollisionCallback(&Always, nullptr);
    Make().velocity = Z_Vector(1, 0, -1);
    for (int i = 0; i < 8; ++i)
        p.Update(0.1f);
    EXPECT_TRUE(p.stuck);
    EXPECT_EQ(p.bounces, 8u);
    EXPECT_EQ(p.spin, 0.0f);
    const Z_Vector at = p.position;
    p.Update(0.1f);
    EXPECT_EQ(calls, 8u);
    EXPECT_EQ(p.position.x, at.x);
}

TEST_F(ParticleMotionTest, EndActionsChangeTypeOrQueueASecondaryEmitter)
{
    ParticleType& type = system.m_Types[0];
    type.m_Block.life = 1.0f;
    type.m_Block.endAction = 1;  // no transform link: the particle simply ends
    Make().Update(1.5f);
    EXPECT_EQ(p.remaining, 0.0f);

    type.m_TransformLinks.push_back({0, Z_String("b"), 1});
    Make().Update(1.5f);
    EXPECT_EQ(p.type, &system.m_Types[1]);
    EXPECT_NEAR(p.remaining, 9.0f - 1.5f, 1e-5f);

    type.m_Block.endAction = 3;
    system.m_Secondary.resize(1);
    system.m_Secondary[0].m_Name = "sparks";
    type.m_SpawnLinks.push_back({0, Z_String("sparks"), 0});
    system.m_Position = Z_Vector(1, 1, 1);
    Make().position = Z_Vector(4, 5, 6);
    p.Update(1.5f);
    EXPECT_EQ(p.remaining, 0.0f);
    EXPECT_EQ(system.GetPendingCount(), 1u);
}

TEST_F(ParticleMotionTest, LocalParticlesFollowTheirEmitterAndAttractionPullsTowardsIt)
{
    ParticleType& type = system.m_Types[0];
    type.m_Block.life = 10.0f;
    type.m_Block.localSpace = 1;
    Make().localOffset = Z_Vector(1, 0, 0);
    p.emitterPosition = Z_Vector(10, 0, 0);
    p.Update(0.1f);
    EXPECT_FLOAT_EQ(p.position.x, 11.0f);
    p.emitterPosition = Z_Vector(20, 0, 0);
    p.emitterRotation.SetAxisAngleDegrees(Z_Vector(0, 0, 1), 90.0f);
    p.Update(0.1f);
    EXPECT_NEAR(p.position.x, 20.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(p.position.y), 1.0f, 1e-5f);

    type.m_Block.localSpace = 0;
    type.m_Block2.attractionStart = 2.0f;
    type.m_Block2.attractionEnd = 2.0f;
    Make().position = Z_Vector(5, 0, 0);
    p.emitterPosition = Z_Vector(0, 0, 0);
    p.Update(0.5f);  // the pull is worked out for the next step
    EXPECT_EQ(p.velocity.x, 0.0f);
    p.Update(0.5f);
    EXPECT_FLOAT_EQ(p.velocity.x, -1.0f);
}

TEST_F(ParticleMotionTest, FacingTheVelocityKeepsTheLastHeadingWhenStopped)
{
    ParticleType& type = system.m_Types[0];
    type.m_Block.life = 10.0f;
    type.m_Block.facingMode = 12;
    Make().velocity = Z_Vector(1, 0, 0);
    p.Update(0.1f);
    EXPECT_FLOAT_EQ(p.angle, -90.0f);
    p.velocity = Z_Vector();
    p.Update(0.1f);
    EXPECT_FLOAT_EQ(p.angle, -90.0f);

    type.m_Block.facingMode = 11;  // away from the emitter, turned round by the flip
    type.m_Block2.flip = 1;
    Make().position = Z_Vector(0, 3, 0);
    p.Update(0.1f);
    EXPECT_FLOAT_EQ(p.angle, 180.0f);
}

TEST_F(ParticleMotionTest, SurfaceAndAxialParticlesLieInTheirPlanes)
{
    ParticleType& type = system.m_Types[0];
    type.m_Block.facingMode = 8;  // flat on the surface normal (0, 0, 1)
    Make().position = Z_Vector(0, 0, 1);
    ParticleVertex v[4];
    Z_Matrix billboard;
    p.WriteVertices(v, billboard);
    for (const ParticleVertex& vertex : v)
        EXPECT_FLOAT_EQ(vertex.z, 1.0f);

    type.m_Block.facingMode = 1;  // along the velocity, turned towards the eye
    Make().velocity = Z_Vector(0, 0, 1);
    p.width = 2.0f;
    p.height = 4.0f;
    p.SetCorners();
    p.WriteVertices(v, billboard, Z_Vector(0, -10, 0));
    EXPECT_FLOAT_EQ(v[3].z, 2.0f);  // the height runs along the velocity
    EXPECT_NEAR(std::fabs(v[3].x), 1.0f, 1e-5f);
    EXPECT_NEAR(v[3].y, 0.0f, 1e-5f);  // the face looks at the eye
}

}  // namespace
