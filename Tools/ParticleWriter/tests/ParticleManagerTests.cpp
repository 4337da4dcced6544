// Live particle systems from cached templates and the manager's pool: the
// first update, refusals, detail levels and owner slots, culling of finite
// systems, the end of a system, time going backwards, alpha and spawn cycles.
#include "Tools/ParticleWriter/ParticleWriter.h"
#include "models/ParticleManager.h"
#include "models/ParticleSystem.h"
#include "models/ParticleTemplateCache.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Gives the tests a small world in which particle systems can be driven by hand: six frustum
// planes forming a known cube, a fixed random seed, an empty draw list and an empty template
// cache. A test typically writes a description to a .psys file in its temporary directory, loads
// that as a template, spawns from the handle through its own local manager, and moves time by
// passing chosen milliseconds to Update. The planes, cache and draw list are globals that outlive
// a test, so they are set up before it and restored or emptied after it.
class ParticleManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearParticleTemplates();
        ParticleDrawList().clear();
        ParticleRandom().Seed(0);
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/partmgr.XXXXXX";
        dir = mkdtemp(pattern);
        for (Z_Plane& plane : gRastFrustumPlanes)
            saved[&plane - gRastFrustumPlanes] = plane;
        // The view: the cube |x|, |y|, |z| < 10.
        const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (int i = 0; i < 6; ++i)
            gRastFrustumPlanes[i] = Z_Plane(n[i][0], n[i][1], n[i][2], -10.0f);
    }
    void TearDown() override
    {
        // The planes are global to the test program; without this, later tests would cull against
        // the small cube.
        for (int i = 0; i < 6; ++i)
            gRastFrustumPlanes[i] = saved[i];
        // The list holds plain pointers to particles, and the managers local to the test body are
        // already gone by now, so no entry may be left behind.
        ParticleDrawList().clear();
        ClearParticleTemplates();
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }
    // A template of one emitter of the mode and one particle type of the life.
    ParticleTemplateHandle Make(const std::string& name, uint32_t mode, float life = 1.0f, float duration = 2.0f)
    {
        // Goes through a real file, so writer and loader are exercised too. The emitter finds its
        // particle type by name, hence the shared "_t" suffix, and the name also forms the file
        // path, so use a different one for each template of a test.
        ParticleDescription d;
        ParticleWriterEmitter e;
        e.name = name + "_e";
        e.type = name + "_t";
        e.block.emissionMode = mode;
        // Ten particles a second with at most five alive: a continuous emitter reaches the limit
        // after half a second.
        e.block.rate = 10.0f;
        e.block.duration = duration;
        e.block.limit = 5;
        d.primary.push_back(e);
        ParticleWriterType t;
        t.name = name + "_t";
        t.block.life = life;
        d.types.push_back(t);
        const std::string path = dir + "/" + name + ".psys";
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function returns a handle.
        EXPECT_TRUE(ParticleWriteFile(d, path));
        return LoadParticleTemplate(Z_String(path.c_str()), false);
    }
    uint32_t DrawnBy(const ParticleSystem* system)
    {
        // Matches by address: each live index of each emitter is resolved to its particle and
        // compared with every draw list entry. A particle listed twice counts twice, so duplicates
        // show up as too high a number.
        uint32_t n = 0;
        for (const Particle* p : ParticleDrawList())
            for (const ParticleEmitter& e : system->GetLiveEmitters())
                for (uint32_t index : e.GetLive())
                    n += p == &const_cast<ParticleSystem*>(system)->GetParticle(index);
        return n;
    }

    std::string dir;
    Z_Plane saved[6];
};

TEST_F(ParticleManagerTest, TheFirstUpdateOnlyStoresTheTimeAndTheSecondAdvancesBetweenTheCalls)
{
    ParticleManager manager;
    ParticleSystem* slot = nullptr;
    const ParticleTemplateHandle smoke = Make("smoke", ParticleEmitter::kContinuous, 5.0f);
    ParticleSystem* early = manager.Spawn(smoke, nullptr);  // starts at time 0
    manager.Update(1000);
    EXPECT_EQ(manager.GetUpdatedCount(), 0u);
    EXPECT_EQ(early->GetLiveEmitters()[0].GetAge(), 0.0f);
    // Released so that the updated count below can only come from the second system.
    manager.Release(early);
    ParticleSystem* system = manager.Spawn(smoke, &slot);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(slot, system);
    // The second system starts at the manager's stored time of 1000, so this step is 350 ms. At 10
    // particles a second that makes 3.5, of which 3 whole ones are emitted; their life of 5 s
    // keeps them alive.
    manager.Update(1350);
    EXPECT_EQ(manager.GetUpdatedCount(), 1u);
    EXPECT_NEAR(system->GetLiveEmitters()[0].GetAge(), 0.35f, 1e-5f);
    EXPECT_EQ(system->GetLiveEmitters()[0].GetLiveCount(), 3u);
    EXPECT_EQ(DrawnBy(system), 3u);

    // Time going backwards is a step of 0.
    manager.Update(1200);
    EXPECT_NEAR(system->GetLiveEmitters()[0].GetAge(), 0.35f, 1e-5f);
    EXPECT_EQ(system->GetTime(), 1350u);

    // The time scale stretches the step.
    system->m_TimeScale = 0.5f;
    // The step runs from 1350, not from the earlier 1200: 200 ms * 0.5 = 0.1 s, and 0.35 + 0.1 =
    // 0.45. Had the backward time been stored, the age would be 0.525.
    manager.Update(1550);
    EXPECT_NEAR(system->GetLiveEmitters()[0].GetAge(), 0.45f, 1e-5f);
}

TEST_F(ParticleManagerTest, SpawnRefusesWithoutTouchingTheOwnersVariable)
{
    const ParticleTemplateHandle plain = Make("plain", ParticleEmitter::kContinuous);
    const ParticleTemplateHandle heavy = Make("heavy", ParticleEmitter::kContinuous);
    const ParticleTemplateHandle optional = Make("optional", ParticleEmitter::kContinuous);
    // Changed on the cached template after loading, so it applies to what is spawned from it
    // later. 300 has to lie above the manager's starting detail level, while the 250 used in the
    // next test has to be accepted by it.
    GetParticleTemplate(heavy)->m_DetailLevel = 300;
    GetParticleTemplate(optional)->m_Optional = true;

    ParticleManager manager;
    manager.SetPoolSize(2);
    manager.SetAllowOptional(false);
    // A non-null marker that is compared but never dereferenced. Starting from null could not tell
    // a variable left alone from one that was cleared.
    ParticleSystem* const untouched = reinterpret_cast<ParticleSystem*>(&manager);
    struct Case {
        const char* what;
        ParticleTemplateHandle handle;
    };
    for (Case c : {Case{"null handle", 0}, Case{"not cached", 99}, Case{"above the detail level", heavy},
                   Case{"optional refused", optional}}) {
        SCOPED_TRACE(c.what);
        ParticleSystem* slot = untouched;
        EXPECT_EQ(manager.Spawn(c.handle, &slot), nullptr);
        EXPECT_EQ(slot, untouched);
        // A refused spawn must not use up a pool entry either.
        EXPECT_EQ(manager.GetFreeCount(), 2u);
    }
    ParticleSystem* a = nullptr;
    ParticleSystem* b = nullptr;
    ParticleSystem* c = untouched;
    EXPECT_NE(manager.Spawn(plain, &a), nullptr);
    EXPECT_NE(manager.Spawn(plain, &b), nullptr);
    EXPECT_EQ(manager.Spawn(plain, &c), nullptr);  // the pool is used up
    EXPECT_EQ(c, untouched);
    EXPECT_NE(a, b);
    manager.SetAllowOptional(true);
    // The manager remembers the address passed to Spawn, so releasing the system sets the owner's
    // variable to null. The spawn below needs both this free entry and the permission for optional
    // systems.
    manager.Release(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_NE(manager.Spawn(optional, &c), nullptr);
}

TEST_F(ParticleManagerTest, LoweringTheDetailLevelReleasesReleasableSystemsAboveItAndClearsTheirOwners)
{
    struct Case {
        int32_t level;
        bool releasable;
        bool released;
    };
    // With the level lowered to 100: 101 and 250 are above it and go, 100 is equal and stays, and
    // the last 250 stays because it is not releasable.
    const Case cases[] = {{101, true, true}, {250, true, true}, {100, true, false}, {250, false, false}};
    ParticleManager manager;
    ParticleSystem* slots[4] = {};
    for (int i = 0; i < 4; ++i) {
        const ParticleTemplateHandle h = Make("fx" + std::to_string(i), ParticleEmitter::kContinuous);
        GetParticleTemplate(h)->m_DetailLevel = cases[i].level;
        GetParticleTemplate(h)->m_DetailReleasable = cases[i].releasable;
        ASSERT_NE(manager.Spawn(h, &slots[i]), nullptr);
    }
    // The first call only stores the time; the second advances half a second, so all four systems
    // have particles when the level drops.
    manager.Update(0);
    manager.Update(500);
    manager.SetDetailLevel(100);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(slots[i] == nullptr, cases[i].released) << i;
    EXPECT_EQ(manager.GetActiveCount(), 2u);
    EXPECT_EQ(manager.GetDetailLevel(), 100);
    // The released systems' particles are no longer drawn.
    uint32_t drawn = DrawnBy(slots[2]) + DrawnBy(slots[3]);
    // Any entry left over from a released system would make the list longer than what the two
    // survivors account for.
    EXPECT_EQ(ParticleDrawList().size(), drawn);

    manager.ReleaseAll();
    EXPECT_EQ(slots[2], nullptr);
    EXPECT_EQ(slots[3], nullptr);
    EXPECT_EQ(manager.GetFreeCount(), manager.GetPoolSize());
}

TEST_F(ParticleManagerTest, AFiniteSystemStartedOutOfViewIsKilledWhenItComesIntoViewAndNeverEmits)
{
    ParticleManager manager;
    ParticleSystem* slot = nullptr;
    // Thirty seconds of emission outlast the whole sequence, so the kill below comes from entering
    // the view and not from running out.
    ParticleSystem* system = manager.Spawn(Make("burst", ParticleEmitter::kTimed, 1.0f, 30.0f), &slot);
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->IsFinite());
    // Moved outside the cube before the first update, so the system has never been in view.
    system->SetPosition(Z_Vector(50, 0, 0));
    manager.Update(0);
    manager.Update(100);  // out of view: still emitting in time, not ended
    EXPECT_EQ(slot, system);
    EXPECT_FALSE(system->m_Visible);
    system->SetPosition(Z_Vector(0, 0, 0));
    manager.Update(200);  // comes into view: killed, not updated
    EXPECT_FALSE(system->IsStarted());
    EXPECT_TRUE(system->m_Visible);
    EXPECT_EQ(manager.GetUpdatedCount(), 0u);
    manager.Update(300);
    EXPECT_EQ(ParticleDrawList().size(), 0u);
    manager.Update(400);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(ParticleDrawList().size(), 0u);

    // Out of view, a finite system whose emission has run out ends there.
    ParticleSystem* other = manager.Spawn(Make("short", ParticleEmitter::kTimed, 1.0f, 0.5f), &slot);
    ASSERT_NE(other, nullptr);
    other->SetPosition(Z_Vector(0, 50, 0));
    // The step from 400 to 1000 is 0.6 s, longer than the 0.5 s of emission, so a single update
    // ends the system and clears the slot.
    manager.Update(1000);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(manager.GetActiveCount(), 0u);
}

TEST_F(ParticleManagerTest, ASystemWithNothingLeftIsKilledInThatUpdateAndReleasedInTheNext)
{
    ParticleManager manager;
    ParticleSystem* slot = nullptr;
    ParticleSystem* system = manager.Spawn(Make("puff", ParticleEmitter::kBurst, 0.5f), &slot);
    ASSERT_NE(system, nullptr);
    manager.Update(0);
    manager.Update(100);
    // A burst emits up to its limit at once; at the rate of 10 a second, 100 ms would have given
    // only one particle.
    EXPECT_EQ(DrawnBy(system), 5u);
    EXPECT_FALSE(system->GetBounds().m_HalfExtents.x == 0.0f);
    // 0.6 s after the previous update, past the life of 0.5 s. The system is stopped and its
    // bounds collapse to zero, but the owner's pointer stays valid until the next update.
    manager.Update(700);  // every particle has ended
    EXPECT_FALSE(system->IsStarted());
    EXPECT_TRUE(system->IsEmpty());
    EXPECT_EQ(slot, system);
    EXPECT_EQ(system->GetBounds().m_HalfExtents.x, 0.0f);
    manager.Update(800);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(manager.GetActiveCount(), 0u);
}

TEST_F(ParticleManagerTest, AlphaIsClampedWrittenIntoLiveParticlesAndHeldAtOneWhenDisabled)
{
    ParticleManager manager;
    ParticleSystem* system = manager.Spawn(Make("glow", ParticleEmitter::kContinuous, 5.0f), nullptr);
    ASSERT_NE(system, nullptr);
    manager.Update(0);
    manager.Update(500);
    system->SetAlpha(0.3f);
    EXPECT_FLOAT_EQ(system->GetAlpha(), 0.3f);
    // No update runs between SetAlpha and this check: the new value must reach particles already
    // alive, not just those emitted later.
    for (uint32_t index : system->GetLiveEmitters()[0].GetLive())
        EXPECT_FLOAT_EQ(system->GetParticle(index).alphaMultiplier, 0.3f);
    system->SetAlpha(7.0f);
    EXPECT_FLOAT_EQ(system->GetAlpha(), 1.0f);
    system->SetAlpha(0.0f);
    // Emptied first so that whatever is found afterwards was added by the update. The particles
    // live 5 s and still exist at 600, so an empty list is due to the alpha.
    ParticleDrawList().clear();
    manager.Update(600);
    EXPECT_EQ(ParticleDrawList().size(), 0u);  // a transparent system draws nothing

    ParticleSystem disabled;
    disabled.m_AlphaEnabled = false;
    disabled.SetAlpha(0.3f);
    EXPECT_EQ(disabled.GetAlpha(), 1.0f);
}

TEST_F(ParticleManagerTest, AKilledSystemWithASpawnCycleIsDying)
{
    ParticleDescription d;
    ParticleWriterEmitter e;
    e.name = "spark";
    e.type = "flash";
    d.primary.push_back(e);
    // The same emitter is also a secondary one, which closes the loop: spark emits flash, and
    // flash links back to the secondary spark.
    d.secondary.push_back(e);
    ParticleWriterType t;
    t.name = "flash";
    t.block.endAction = 3;
    t.spawnLinks.push_back({0, "spark"});
    d.types.push_back(t);
    const std::string path = dir + "/cycle.psys";
    ASSERT_TRUE(ParticleWriteFile(d, path));
    ParticleSystem* cyclic = GetParticleTemplate(LoadParticleTemplate(Z_String(path.c_str()), false));
    ASSERT_NE(cyclic, nullptr);
    EXPECT_TRUE(cyclic->HasSpawnCycle());
    // Kill is called on the cached template itself, without a manager or a spawned copy; the
    // fixture empties the cache afterwards.
    cyclic->Kill();
    EXPECT_TRUE(cyclic->IsDying());

    // The type written by Make has no spawn links, so there is no cycle and a kill does not leave
    // the system dying.
    ParticleSystem* plain = GetParticleTemplate(Make("plain", ParticleEmitter::kContinuous));
    EXPECT_FALSE(plain->HasSpawnCycle());
    plain->Kill();
    EXPECT_FALSE(plain->IsDying());
}

}  // namespace
