// Live emitters on the particle random source seeded with 0: bursts against
// the free pool, continuous emission offsets, the start delay, timed and
// keep-full modes, events and the ping-pong path.
#include "models/Particle.h"
#include "models/ParticleEmitter.h"
#include "models/ParticleSystem.h"

#include <gtest/gtest.h>

namespace {

// Steps an emitter by hand and checks what it leaves in its live list and in its system's particle
// pool. Make ties the fixture's emitter to its system and must come before Start, with the
// remaining settings filled in between; Update then advances time in seconds. The live list holds
// indices into the pool, so a particle's data is read through the system. Seeding the shared
// random source before each test keeps the runs repeatable.
class ParticleEmitterTest : public ::testing::Test {
protected:
    void SetUp() override { ParticleRandom().Seed(0); }
    // An emitter of the given mode in a system with a pool of capacity.
    ParticleEmitter& Make(uint32_t mode, uint32_t capacity)
    {
        system.SetCapacity(capacity);
        emitter.m_Block.emissionMode = mode;
        emitter.m_Owner = &system;
        return emitter;
    }
    std::vector<float> Ages()
    {
        std::vector<float> ages;
        for (uint32_t index : emitter.GetLive())
            ages.push_back(system.GetParticle(index).age);
        return ages;
    }

    ParticleSystem system;
    ParticleEmitter emitter;
};

TEST_F(ParticleEmitterTest, BurstEmitsItsLimitOnceAsTheFreePoolAllows)
{
    struct Case {
        uint32_t pool;
        uint32_t expected;
    };
    for (Case c : {Case{50, 20}, Case{5, 5}}) {
        SCOPED_TRACE(c.pool);
        // Both are replaced, so no live index from the previous case refers to the new pool. This
        // also drops the owner, which Make sets again.
        system = ParticleSystem();
        emitter = ParticleEmitter();
        Make(ParticleEmitter::kBurst, c.pool).m_Block.limit = 20;
        emitter.Start();
        emitter.Update(0.1f);
        EXPECT_EQ(emitter.GetLiveCount(), c.expected);
        EXPECT_FALSE(emitter.IsEmitting());
        // A second step must add nothing: with a pool of 50, 30 particles are still free, so only
        // the ended burst holds the count at 20.
        emitter.Update(0.1f);
        EXPECT_EQ(emitter.GetLiveCount(), c.expected);
        EXPECT_EQ(system.GetFreeCount(), c.pool - c.expected);
    }
}

TEST_F(ParticleEmitterTest, ContinuousEmissionOffsetsBirthsWithinTheStep)
{
    Make(ParticleEmitter::kContinuous, 32).SetRate(10.0f);
    emitter.Start();
    emitter.Update(0.35f);
    const std::vector<float> ages = Ages();
    // At 10 a second, births fall at 0.1, 0.2 and 0.3 s of the 0.35 s step. Each particle has
    // already aged by the rest of the step, oldest first, and the unused 0.05 s stays in the
    // accumulator.
    ASSERT_EQ(ages.size(), 3u);
    EXPECT_NEAR(ages[0], 0.25f, 1e-5f);
    EXPECT_NEAR(ages[1], 0.15f, 1e-5f);
    EXPECT_NEAR(ages[2], 0.05f, 1e-5f);
    EXPECT_NEAR(emitter.GetAccumulator(), 0.05f, 1e-5f);
}

TEST_F(ParticleEmitterTest, StartDelayHoldsTheFirstStepAndShortensTheOneThatCrossesIt)
{
    Make(ParticleEmitter::kContinuous, 32).SetRate(10.0f);
    emitter.m_StartDelay = 1.5f;
    emitter.Start();
    emitter.Update(1.0f);
    EXPECT_EQ(emitter.GetAge(), 0.0f);
    EXPECT_EQ(emitter.GetLiveCount(), 0u);
    // Half a second of delay is left, so only the other half of this step counts: age 0.5 and 0.5
    // * 10 = 5 particles.
    emitter.Update(1.0f);
    EXPECT_NEAR(emitter.GetAge(), 0.5f, 1e-6f);
    EXPECT_EQ(emitter.GetLiveCount(), 5u);
}

TEST_F(ParticleEmitterTest, TimedEmitterStopsBeforeTheEmissionOfTheStepThatReachesItsDuration)
{
    Make(ParticleEmitter::kTimed, 64).SetRate(2.0f);
    emitter.m_Block.duration = 2.0f;
    emitter.Start();
    emitter.Update(0.5f);
    emitter.Update(0.5f);
    EXPECT_TRUE(emitter.IsEmitting());
    // One second at 2 per second has given two particles. The next step would bring a third, so an
    // unchanged count shows that stopping comes before emission.
    const uint32_t before = emitter.GetLiveCount();
    emitter.Update(0.5f);
    EXPECT_FALSE(emitter.IsEmitting());
    EXPECT_EQ(emitter.GetLiveCount(), before);  // its particles live on
    EXPECT_EQ(before, 2u);
}

TEST_F(ParticleEmitterTest, KeepFullRefillsToTheLimitWhileThePoolHasParticles)
{
    Make(ParticleEmitter::kKeepFull, 6).m_Block.limit = 4;
    emitter.Start();
    emitter.Update(0.1f);
    EXPECT_EQ(emitter.GetLiveCount(), 4u);
    emitter.Update(3.0f);  // every particle of life 3 dies, and the emitter refills
    EXPECT_EQ(emitter.GetLiveCount(), 4u);
    // 6 - 4 = 2 shows that the dead went back to the pool before the refill; otherwise only two
    // free particles would have been left to emit.
    EXPECT_EQ(system.GetFreeCount(), 2u);
}

uint32_t sEventCalls = 0;
uint32_t sEventValue = 0;

TEST_F(ParticleEmitterTest, AnEventAtTimeZeroFiresOnceInTheFirstRunningStep)
{
    sEventCalls = 0;
    ParticleSystem::SetEventCallback([](const uint8_t* data, uint32_t value, ParticleSystem*) {
        ++sEventCalls;
        // The event's offset 0 selects the byte 7, so the result is 3 + 7 = 10. Missing data would
        // give 103 instead.
        sEventValue = value + (data ? data[0] : 100u);
    });
    Make(ParticleEmitter::kContinuous, 8);
    system.m_EventData = {7, 8};
    ParticleEvent event;
    event.value = 3;
    event.dataOffset = 0;
    emitter.m_Events.push_back(event);
    emitter.Start();
    emitter.Update(0.1f);
    emitter.Update(0.1f);
    // The callback is static and would otherwise stay set for later tests.
    ParticleSystem::SetEventCallback(nullptr);
    EXPECT_EQ(sEventCalls, 1u);
    EXPECT_EQ(sEventValue, 10u);
}

TEST_F(ParticleEmitterTest, PathsHoldOnePointAndPingPongBetweenTheEnds)
{
    Make(ParticleEmitter::kContinuous, 8);
    emitter.m_Path = {Z_Vector(1, 2, 3)};
    emitter.Start();
    emitter.Update(0.5f);
    EXPECT_FLOAT_EQ(emitter.GetWorldPosition().y, 2.0f);

    ParticleEmitter pingPong;
    // This emitter does not come from Make, so its owner is set by hand.
    pingPong.m_Owner = &system;
    pingPong.m_Block.pathMode = ParticleEmitter::kPathPingPong;
    // Each half-second step covers 2 units of the 10-unit path, and a round trip takes 20. After
    // 12 units the position folds back to 10 - 2 = 8, and after 22 it is at 2 again.
    pingPong.m_Block.pathSpeed = 4.0f;
    pingPong.m_Path = {Z_Vector(0, 0, 0), Z_Vector(0, 0, 10)};
    pingPong.Start();
    for (int i = 0; i < 5; ++i)
        pingPong.Update(0.5f);
    EXPECT_NEAR(pingPong.GetWorldPosition().z, 10.0f, 1e-4f);  // 2.5 s: the far end
    pingPong.Update(0.5f);
    EXPECT_NEAR(pingPong.GetWorldPosition().z, 8.0f, 1e-4f);   // coming back
    for (int i = 0; i < 4; ++i)
        pingPong.Update(0.5f);
    EXPECT_NEAR(pingPong.GetWorldPosition().z, 0.0f, 1e-4f);   // 5 s: the start again
    pingPong.Update(0.5f);
    EXPECT_NEAR(pingPong.GetWorldPosition().z, 2.0f, 1e-4f);
}

}  // namespace
