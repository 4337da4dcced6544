#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ActorUnitFixture.h"
#include "World/EffectManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitSyncImage.h"
#include "World/Level.h"
#include "World/Terrain.h"

namespace {

class UnitPresentationTest : public ActorUnitFixture
{
protected:
    void TearDown() override
    {
        gLevel.Clear();
        ActorUnitFixture::TearDown();
    }
    // A level of still water one unit deep over flat ground.
    static void Flood()
    {
        gLevel.Clear();
        gLevel.m_pTerrain = std::make_unique<Terrain>();
        ASSERT_TRUE(gLevel.m_pTerrain->Create(16, 16));
        for (uint32_t j = 0; j <= 16; ++j)
            for (uint32_t i = 0; i <= 16; ++i)
                gLevel.m_pTerrain->GetVertex(i, j).m_WaterBody = 1;
        gLevel.m_pTerrain->AddWaterBody(1, 1.0f);
    }
};

TEST_F(UnitPresentationTest, OpacityIsTheSmallestOfTheFades)
{
    // An ambient creature: fully visible for two seconds after its start,
    // fading over the third, gone after it.
    Unit* creature = Spawn(kActorSoldier, 10, 10);
    creature->m_IsAmbient = 1;
    creature->m_FadeTime = 1000;
    const std::pair<uint32_t, float> ambient[] = {{1000, 1.0f}, {3000, 1.0f}, {3500, 0.5f}, {4000, 0.0f}, {9000, 0.0f}};
    for (const auto& [t, alpha] : ambient) {
        creature->ComputeAlpha(t);
        EXPECT_NEAR(creature->m_Alpha, alpha, 1e-5f) << t;
    }

    // A spawn fade over one second; a start in the future is dropped.
    Unit* u = Spawn(kActorSoldier, 12, 10);
    u->m_SpawnFadeStart = 1000;
    u->ComputeAlpha(1250);
    EXPECT_NEAR(u->m_Alpha, 0.25f, 1e-5f);
    EXPECT_EQ(u->IsTranslucent(), 1);
    u->ComputeAlpha(900);
    EXPECT_NEAR(u->m_Alpha, 1.0f, 1e-5f);
    EXPECT_EQ(u->m_SpawnFadeStart, 0u);
    // Leaving a building: the dock fade is the lower one.
    u->m_SpawnFadeStart = 5000;
    u->m_DockFadeActive = 1;
    u->m_DockFadeOut = 1;
    u->m_DockFadeStart = 5000;
    u->ComputeAlpha(5600);
    EXPECT_NEAR(u->m_Alpha, 0.4f, 1e-5f);

    // Timed fades are for horses: a soldier is not faded, a warhorse half-way
    // through a two-second fade-out is at one half.
    u->m_DockFadeActive = 0;
    u->StartFadeOut(2000, 6000);
    EXPECT_EQ(u->m_FadeDir, 0);
    Unit* horse = Spawn(KIND_WARHORSE, 14, 10);
    horse->StartFadeOut(2000, 6000);
    EXPECT_EQ(horse->IsFading(6500), 1);
    horse->ComputeAlpha(7000);
    EXPECT_NEAR(horse->m_Alpha, 0.5f, 1e-5f);
    EXPECT_EQ(horse->IsFading(8500), 0);
}

// What the frame writes of a fade (the level and the opacity) is no part of
// the image the turn's checksum hashes: a horse's image is the same whether
// no frame, or frames at any time, drew it between two turns.
TEST_F(UnitPresentationTest, TheDrawnFadeIsNoPartOfTheSyncImage)
{
    Unit* horse = Spawn(KIND_WARHORSE, 14, 10);
    horse->StartFadeOut(2000, 6000);
    UnitSyncImage undrawn;
    undrawn.Fill(*horse);
    for (uint32_t t : {6500u, 7000u, 7900u, 9000u}) {
        horse->ComputeAlpha(t);
        UnitSyncImage drawn;
        drawn.Fill(*horse);
        EXPECT_EQ(std::memcmp(drawn.GetBytes(), undrawn.GetBytes(), UNIT_SYNC_IMAGE_BYTES), 0) << t;
    }
    EXPECT_LT(horse->m_FadeLevel, 0.5f);  // the frame did draw the fade
}

TEST_F(UnitPresentationTest, ABodyDarkensForThreeSecondsAfterItsFall)
{
    Unit* u = Spawn(kActorSoldier, 10, 10);
    EXPECT_FLOAT_EQ(u->GetCorpseColour(500).r, 1.0f);
    Order die = Make(ORDER_DIE);
    ASSERT_EQ(u->m_Orders.PushOrder(die, 1), 1);
    Play(u, 0);  // a once state standing in for the fall
    for (uint32_t t = 100; t <= 600; t += 100)
        u->UpdateModel(t);
    ASSERT_EQ(u->IsAnimationDone(), 1);
    u->m_DeathTime = 1000;
    const std::pair<uint32_t, float> grey[] = {{1000, 1.0f}, {2500, 0.625f}, {4000, 0.25f}, {20000, 0.25f}};
    for (const auto& [t, level] : grey) {
        const Z_Color c = u->GetCorpseColour(t);
        EXPECT_NEAR(c.r, level, 1e-5f) << t;
        EXPECT_NEAR(c.g, level, 1e-5f) << t;
    }
}

TEST_F(UnitPresentationTest, AGallopingHorseInWaterMakesAWakeAndTheWaterGallop)
{
    Flood();
    Unit* horse = Spawn(KIND_WARHORSE, 10, 10);
    Play(horse, 20);  // running
    horse->EffectStep(100);
    horse->LoopSoundStep();
    ASSERT_NE(horse->m_pAttachedEffect, nullptr);
    EXPECT_EQ(horse->m_pAttachedEffect->m_Kind, 516);
    EXPECT_NEAR(horse->m_pAttachedEffect->m_Position.z, 1.0f, 1e-5f);  // at the water surface
    EXPECT_EQ(horse->m_LoopSoundId, 315);
    // Walking on: the walk wake; a soldier standing in water: no sound.
    Play(horse, 28);
    horse->EffectStep(200);
    horse->LoopSoundStep();
    EXPECT_EQ(horse->m_pAttachedEffect->m_Kind, 513);
    EXPECT_EQ(horse->m_LoopSoundId, 317);
    Unit* soldier = Spawn(kActorSoldier, 20, 20);
    soldier->LoopSoundStep();
    EXPECT_EQ(soldier->m_LoopSoundId, -1);
    // Released with the unit.
    UnitManager::DestroyUnit(horse);
    EXPECT_EQ(horse->m_pAttachedEffect, nullptr);
}

TEST_F(UnitPresentationTest, ARiderAtRestStandsItsHorseInItsOwnRest)
{
    // Resting after an idle order: the rider's horse stands in its own rest.
    Unit* rider = Spawn(kActorSoldier, 10, 10);
    Unit* horse = Spawn(KIND_WARHORSE, 10, 10);
    rider->m_pMount = horse;
    horse->m_pRider = rider;
    rider->m_Riding = horse->m_Riding = 1;
    Play(rider, 30);
    Play(horse, 20);
    rider->TakeRestStance();
    EXPECT_EQ(rider->GetAnimation(), 39);
    EXPECT_EQ(horse->GetAnimation(), 39);
    EXPECT_FLOAT_EQ(horse->m_Velocity.x, 0.0f);
}

}  // namespace
