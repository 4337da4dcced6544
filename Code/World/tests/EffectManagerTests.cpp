// Effects: spawning and refusals, placement, following, timed moves, the
// fog and water hooks, the level's placements and the reset.
#include "World/EffectManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Data/DatLoader.h"
#include "ScriptHost/BattleScriptManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "models/Particle.h"
#include "models/ParticleSystem.h"
#include "support/TestEffects.h"

namespace {

// The fixture rebuilds global state for each test: effect and unit tables compiled in memory, a
// started effect manager and a level that holds only a terrain. Tests can therefore count active
// effects from zero and expect pool indices to begin at 0.
class EffectManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Row 5 needs detail 50 and may go early; row 7 is mature; row 9 has
        // no file.
        const std::map<std::string, std::string> sources = {
            {"Data_Effects", TestEffectRows({1, 2, 306, 347}) + "row 5 C2=\"TestPuff.psys\" C3=50 C4=1\n" +
                                 "row 7 C2=\"TestPuff.psys\" C6=1\n"},
            {"Data_Units", "default C21=-1 C22=-1 C94=-1 C15=-1 C5=100 C7=50 C8=100.0 C9=50\n"},
        };
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
        ASSERT_TRUE(m_Effects.Start(&error)) << error;
        // A dry map 128 units square with a lake in its west half at level 1.
        gLevel.Clear();
        // Vertices stand 2 units apart, so 64 cells give 128 units and 65 vertices a side, hence
        // the inclusive bounds. Columns 0 to 16 carry the lake, which covers x from 0 to 32.
        gLevel.m_pTerrain = std::make_unique<Terrain>();
        ASSERT_TRUE(gLevel.m_pTerrain->Create(64, 64));
        for (uint32_t j = 0; j <= 64; ++j)
            for (uint32_t i = 0; i <= 16; ++i)
                gLevel.m_pTerrain->GetVertex(i, j).m_WaterBody = 1;
        // The number given here has to match the m_WaterBody written to the vertices, as it links
        // them to the surface height of 1.0.
        gLevel.m_pTerrain->AddWaterBody(1, 1.0f);
    }
    void TearDown() override
    {
        // Effects go first, while the level and the tables they were spawned from still exist.
        EffectManager::Reset();
        FogOfWar::SetEnabled(0);
        gLevel.Clear();
        gDatLoader.Free();
    }

    TestEffects m_Effects;
};

}  // namespace

TEST_F(EffectManagerTest, SpawnsFromTheTableAndRefusesWhatItCannotShow)
{
    // The manager keeps the address of this variable: it stores the effect there on spawning and
    // writes null on removal, so the variable must outlive the effect.
    Effect* slot = nullptr;
    Effect* e = EffectManager::SpawnEffect(1, &slot);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(slot, e);
    EXPECT_NE(e->GetInstance(), nullptr);
    EXPECT_EQ(e->GetClassId(), static_cast<uint32_t>(OBJECT_CLASS_EFFECT));
    EXPECT_EQ(e->m_Kind, 1);
    // A row without a file, an id outside the table.
    EXPECT_EQ(EffectManager::SpawnEffect(9, nullptr), nullptr);
    EXPECT_EQ(EffectManager::SpawnEffect(546, nullptr), nullptr);
    EXPECT_EQ(EffectManager::SpawnEffect(-1, nullptr), nullptr);
    // Detail below what row 5 needs; maturity off refuses row 7.
    EffectManager::SetParticleDetail(40);
    EXPECT_EQ(EffectManager::SpawnEffect(5, nullptr), nullptr);
    EffectManager::SetParticleDetail(100);
    Effect* detailed = EffectManager::SpawnEffect(5, nullptr);
    ASSERT_NE(detailed, nullptr);
    EffectManager::SetMaturity(0);
    EXPECT_EQ(EffectManager::SpawnEffect(7, nullptr), nullptr);
    EffectManager::SetMaturity(1);
    EXPECT_NE(EffectManager::SpawnEffect(7, nullptr), nullptr);
    // Lowering the detail removes the early-going effect that needs more.
    EffectManager::SetParticleDetail(40);
    // The removal is checked after an update, so the test does not demand that SetParticleDetail
    // remove anything by itself. Row 5 needs 50 and the detail is now 40.
    EffectManager::Update(100);
    EXPECT_NE(detailed->IsFree(), 0u);
    EffectManager::SetParticleDetail(256);
    // Removing an effect clears its owner's variable.
    EffectManager::RemoveEffect(e);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(EffectManagerTest, TheMainPoolHoldsFourHundredAndTheResetFreesThemInIndexOrder)
{
    // The vector gets its full size up front because the manager holds pointers to its elements;
    // growing it during the loop would leave those pointers dangling.
    std::vector<Effect*> slots(EFFECT_MAIN_POOL, nullptr);
    for (uint32_t i = 0; i < EFFECT_MAIN_POOL; ++i)
        ASSERT_NE(EffectManager::SpawnEffect(1, &slots[i]), nullptr) << i;
    EXPECT_EQ(EffectManager::SpawnEffect(1, nullptr), nullptr);
    EXPECT_EQ(EffectManager::GetActiveCount(), EFFECT_MAIN_POOL);
    const uint16_t oldHandle = slots[0]->GetHandle();
    // The reset must also clear the owners' variables, as a single removal does, or the 400 slots
    // would point at effects that are free again.
    EffectManager::Reset();
    EXPECT_EQ(EffectManager::GetActiveCount(), 0u);
    for (Effect* s : slots)
        EXPECT_EQ(s, nullptr);
    Effect* e = EffectManager::SpawnEffect(1, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetPoolIndex(), 0u);
    EXPECT_EQ(e->GetHandle(), oldHandle);  // handed out as from a new pool
    // The interface's pool is its own, of 32, and records the start.
    EffectManager::Update(700);
    // An interface effect takes its start from the time of the last update, here 700, and is
    // counted apart from the main pool.
    Effect* click = EffectManager::SpawnInterfaceEffect(2, nullptr);
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(EffectManager::GetInterfaceActiveCount(), 1u);
    EXPECT_EQ(click->m_Started, 700u);
}

TEST_F(EffectManagerTest, PlacesWithinTheMapAndMovesOverItsTime)
{
    Effect* e = EffectManager::SpawnEffect(1, nullptr);
    ASSERT_NE(e, nullptr);
    // Each coordinate is clamped by itself to 0.01 inside the map's edge: x = -5 becomes 0.01 and
    // x = 129 becomes 128 - 0.01 = 127.99, while y stays 3.
    e->SetPositionXYZ(-5.0f, 3.0f, 1.0f);
    EXPECT_EQ(e->m_Position, Z_Vector(0.01f, 3.0f, 1.0f));
    e->SetPositionXYZ(129.0f, 3.0f, 1.0f);
    EXPECT_NEAR(e->m_Position.x, 127.99f, 1e-4f);
    EXPECT_EQ(e->m_Position.y, 3.0f);
    EXPECT_EQ(e->GetInstance()->m_Position, e->m_Position);

    // This update sets the clock that the move starts from. At 1500 half of the 1000 has passed,
    // so x = 10 + 20 * 0.5 = 20 and z = 4 * 0.5 = 2.
    EffectManager::Update(1000);
    e->StartMove(Z_Vector(10, 10, 0), Z_Vector(30, 10, 4), 1000);
    EffectManager::Update(1500);
    EXPECT_EQ(e->m_Position, Z_Vector(20, 10, 2));
    EffectManager::Update(2000);
    EXPECT_EQ(e->m_Position, Z_Vector(30, 10, 4));
    // The move ends only once the elapsed time exceeds its duration: 2000 - 1000 equals 1000 and
    // still counts as moving, 2001 does not.
    EXPECT_NE(e->m_MoveDuration, 0u);  // still moving at its last moment
    EffectManager::Update(2001);
    EXPECT_EQ(e->m_MoveDuration, 0u);
    EXPECT_EQ(e->m_Position, Z_Vector(30, 10, 4));
}

TEST_F(EffectManagerTest, FollowsAUnitAndStaysWhereItWasWhenTheUnitIsGone)
{
    ASSERT_EQ(OrderManager::Init(), 1);
    ASSERT_EQ(UnitManager::Init(), 1);
    Unit* u = UnitManager::CreateUnit(1, 0, Z_Vector(40, 40, 0), 0.0f);
    ASSERT_NE(u, nullptr);
    Effect* e = EffectManager::SpawnEffect(1, nullptr);
    ASSERT_NE(e, nullptr);
    // The offset is set before attaching because AttachToUnit places the effect at once, without
    // waiting for an update.
    e->SetAttachOffset(Z_Vector(0, 0, 2));
    e->AttachToUnit(u);
    EXPECT_EQ(e->m_Position, u->m_PrevPos + Z_Vector(0, 0, 2));
    // Only m_PrevPos is changed, which shows that the effect follows this field and not the unit's
    // m_Position.
    u->m_PrevPos = Z_Vector(42, 40, 0);
    EffectManager::Update(100);
    EXPECT_EQ(e->m_Position, Z_Vector(42, 40, 2));
    UnitManager::DestroyUnit(u);
    EffectManager::Update(200);
    // 0xFFFF means attached to no unit. The update finds the unit gone, drops the link and keeps
    // the last position, offset included.
    EXPECT_EQ(e->m_AttachedUnit, 0xFFFF);
    EXPECT_EQ(e->m_Position, Z_Vector(42, 40, 2));
    EXPECT_EQ(e->IsFree(), 0u);  // it goes on where it was
    UnitManager::Shutdown();
    OrderManager::Shutdown();
}

TEST_F(EffectManagerTest, MissionMarksStayVisibleUnderTheFogAndOthersFade)
{
    Effect* mark = EffectManager::SpawnEffect(306, nullptr);
    Effect* plain = EffectManager::SpawnEffect(1, nullptr);
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(mark->GetInstance()->m_AlphaEnabled);
    EXPECT_TRUE(plain->GetInstance()->m_AlphaEnabled);
    // With alpha disabled on the instance, setting it to 0 has no effect and it still reads 1, so
    // nothing that fades effects through SetAlpha can hide the mark.
    mark->GetInstance()->SetAlpha(0.0f);
    EXPECT_EQ(mark->GetInstance()->GetAlpha(), 1.0f);
}

TEST_F(EffectManagerTest, AParticleFallingIntoTheLakeStopsOnTheWater)
{
    Particle p;
    p.velocity = Z_Vector(0, 0, -3);
    Z_Vector hit, normal;
    // The key starts at a value that neither surface gives, so the checks below prove that it was
    // written: 1 is the lake's body number, 0 the ground.
    uint32_t key = 9;
    // Over the lake (x < 32): the ground lies at 0, the water at 1.
    ASSERT_TRUE(EffectManager::CollideParticle(Z_Vector(10, 10, 3), Z_Vector(10, 10, -1), hit, normal, key, p));
    EXPECT_EQ(key, 1u);
    // The hit lies 0.1 above the water level of 1, a wider gap than the 0.01 used over ground. The
    // particle's fall of -3 is also stopped.
    EXPECT_NEAR(hit.z, 1.1f, 1e-5f);
    EXPECT_EQ(normal, Z_Vector(0, 0, 1));
    EXPECT_EQ(p.velocity, Z_Vector());
    // Over dry ground: the ground, 0.01 above it.
    ASSERT_TRUE(EffectManager::CollideParticle(Z_Vector(100, 10, 3), Z_Vector(100, 10, -1), hit, normal, key, p));
    EXPECT_EQ(key, 0u);
    EXPECT_NEAR(hit.z, 0.01f, 1e-5f);
    // A segment that stays in the air hits nothing.
    EXPECT_FALSE(EffectManager::CollideParticle(Z_Vector(100, 10, 5), Z_Vector(100, 10, 4), hit, normal, key, p));
}

TEST_F(EffectManagerTest, TheLevelsPlacementsStartScaledPlacedAndNamed)
{
    // A placement of kind -1 is passed over and takes no pool slot, so the second placement
    // becomes effect 0.
    EffectPlacement skipped = {};
    skipped.m_Kind = -1;
    EffectPlacement placed = {};
    placed.m_Kind = 2;
    placed.m_Orientation[0] = 1.0f;
    placed.m_Position[0] = 50.0f, placed.m_Position[1] = 60.0f, placed.m_Position[2] = 2.0f;
    placed.m_ParticleFactor = 2.5f;
    placed.m_NameIndex = -1;
    gLevel.m_EffectPlacements = {skipped, placed};
    EffectManager::SpawnLevelEffects();
    ASSERT_EQ(EffectManager::GetActiveCount(), 1u);
    const Effect* e = EffectManager::GetEffect(0);
    EXPECT_EQ(e->m_Kind, 2);
    EXPECT_EQ(e->m_Position, Z_Vector(50, 60, 2));
    EXPECT_EQ(e->GetInstance()->m_Scale, 2.5f);
    // Spawning empties the list, so a second call would not start the same placements again.
    EXPECT_TRUE(gLevel.m_EffectPlacements.empty());
}
