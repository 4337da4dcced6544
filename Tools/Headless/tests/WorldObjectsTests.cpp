// The world's static and world objects run by the harness on a small level
// built by the level writer: rice growth, expiring goods, fires, remains,
// removal, damage factors and boulders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Projectile.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Tools/MaterialWriter/MatWriter.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_File.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Tools/Headless/HeadlessGame.h"
#include "support/TestEffects.h"
#include "support/TestLevel.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/LightManager.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/VisualObjectManager.h"
#include "World/Weather.h"
#include "World/FogOfWar.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"

namespace {

// 64 x 64 world units: flat ground at height 2 west of x = 40, a slope rising
// to height 10 at the east edge.
const char* const kLevel = R"(
name "Object Test"
size 32 32
players 2
header 4 1
textureset "Meadow" 2
texture "grass_a01.tga"
ground 0 0
height flat 2
height ramp 40 0 64 0 0 8
player 0 0 0 0
player 1 1 1 1
start 8 56
start 30 56
object 56 10 10
static 10 20 20 2 0 0 0
static 12 30 20 2 0 0 0
object 41 52 32
object 41 61 20
object 49 61 44
object 41 12 40
object 41 18 40
waterpoint "spring" 4 4
horse 1 6 50 4 1.25 "herd"
aimarker "field" 6 20 3 2.5
)";

std::string LevelPath()
{
    static const std::string path = test_level::WriteTestLevel(kLevel, "ot_world_objects_test", "Object Test");
    return path;
}

class WorldObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The boulders' and fires' effects, under the names of the game's rows.
        std::string why;
        ASSERT_TRUE(m_Effects.Start(&why, {"Dust.psys", "Splash.psys", "Sparks.psys", "Fire.psys"})) << why;
        HeadlessOptions o;
        o.levelPath = LevelPath();
        o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
        o.seed = 31;
        o.players = 2;
        o.speed = 5;  // 100 ms turns
        std::string error;
        ASSERT_TRUE(m_Game.Start(o, {}, &error)) << error;
        Weather::SetHumidity(0.0f);
    }
    void TearDown() override { m_Game.Stop(); }

    void Turn()
    {
        HeadlessTurnReport report;
        ASSERT_TRUE(m_Game.RunTurn(&report));
    }

    static WorldObject* WorldAt(float x, float y) { return ObjectManager::FindObjectAt(x, y); }
    static StaticObject* StaticAt(float x, float y) { return StaticObjectManager::FindAt(x, y); }
    static uint32_t Now() { return gGameClock.GetGameTime(); }
    static float Units(int32_t fixed) { return static_cast<float>(fixed) / 65536.0f; }
    // The flying projectiles of the type launched in this turn (still where
    // they started: they step with no time in the turn of their launch).
    static std::vector<const Projectile*> LaunchedThisTurn(int32_t type)
    {
        std::vector<const Projectile*> out;
        for (uint32_t i = 0; i < ProjectileManager::GetActiveCount(); ++i) {
            const Projectile* p = ProjectileManager::GetActive(i);
            if (p->m_Type == type && p->m_State == PROJECTILE_FLYING && p->m_StateTime == Now())
                out.push_back(p);
        }
        return out;
    }

    TestEffects m_Effects;
    HeadlessGame m_Game;
};

TEST_F(WorldObjectsTest, TheLevelPlacesItsStaticAndWorldObjects)
{
    EXPECT_EQ(StaticObjectManager::GetActiveCount(), 5u);
    EXPECT_EQ(ObjectManager::GetActiveCount(), 6u);
    ASSERT_NE(StaticAt(20.0f, 20.0f), nullptr);
    EXPECT_EQ(StaticAt(20.0f, 20.0f)->GetKind(), 10);
    ASSERT_NE(WorldAt(10.0f, 10.0f), nullptr);
    EXPECT_EQ(WorldAt(10.0f, 10.0f)->IsRicePaddy(), 1);
    // The boulder on the slope stands on the ground there.
    const WorldObject* b = WorldAt(52.0f, 32.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->m_Position.z, 2.0f + 4.0f, 0.05f);
    EXPECT_EQ(b->m_AtRest, 1);
    // Boxes and radii come from the game's models: the boulder's ball, the
    // pine's trunk and the paddy's first growth stage.
    ASSERT_NE(b->m_pModel, nullptr);
    EXPECT_FLOAT_EQ(b->m_Radius, 1.0f);
    const StaticObject* pine = StaticAt(20.0f, 20.0f);
    ASSERT_NE(pine->m_pModel, nullptr);
    EXPECT_EQ(pine->m_FootprintHalfExtents, Z_Vector(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(pine->m_BoxHalfExtents, Z_Vector(1.4f, 1.4f, 2.1f));
    EXPECT_EQ(pine->GetObstacleBox().m_HalfExtents, Z_Vector(0.4f, 0.4f, 1.0f));
    EXPECT_NE(ObjectManager::GetRiceModel(0), nullptr);
    EXPECT_EQ(WorldAt(10.0f, 10.0f)->m_pModel, ObjectManager::GetRiceModel(0));  // a full paddy
}

TEST_F(WorldObjectsTest, MarkersCarryTheirRecordsValuesAndAreNeverDrawnOrDestroyed)
{
    const StaticObject* water = StaticAt(4.0f, 4.0f);
    const StaticObject* horse = StaticAt(6.0f, 50.0f);
    const StaticObject* ai = StaticAt(6.0f, 20.0f);
    ASSERT_NE(water, nullptr);
    ASSERT_NE(horse, nullptr);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(water->IsKind70(), 1);
    EXPECT_EQ(water->m_WaterBody, -1);  // no water under it
    EXPECT_EQ(horse->IsKind66(), 1);
    EXPECT_EQ(horse->m_MarkerType, 1);
    EXPECT_EQ(horse->m_MarkerCount, 4);
    EXPECT_EQ(horse->m_MarkerValue, 81920);  // 1.25
    EXPECT_EQ(ai->IsKind61(), 1);
    EXPECT_EQ(ai->m_AIMarkerWeight, 3);
    EXPECT_EQ(ai->m_MarkerValue, 163840);  // 2.5
    for (const StaticObject* m : {water, horse, ai}) {
        EXPECT_EQ(m->m_pVisual, nullptr);
        EXPECT_EQ(m->IsDestroyed(), 0);  // no hit points, yet never destroyed
    }
    EXPECT_NE(StaticAt(20.0f, 20.0f)->m_pVisual, nullptr);
}

// Water 750, evaporation 5 per step: the three steps of 2000 ms grow 1, 1
// and 2 whole units (accumulator 1500, 1990, 2470).
TEST_F(WorldObjectsTest, RiceGrowsByTheGrowthSetting)
{
    const struct {
        uint16_t setting;
        int32_t rice;
    } cases[] = {{0, 0}, {1, 1}, {2, 4}, {3, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        WorldObject* paddy = WorldAt(10.0f, 10.0f);
        ASSERT_NE(paddy, nullptr);
        gGameSetup.m_RiceWatering = c.setting;
        paddy->SetAmount(0);
        paddy->m_Water = 750;
        paddy->m_GrowthAccumulator = 0;
        paddy->m_LastWhole = 0;
        paddy->m_HalfStep = 0;
        paddy->m_LastGrowthTime = Now();
        const uint32_t start = Now();
        while (Now() < start + 6000)
            Turn();
        EXPECT_EQ(paddy->GetAmount(), c.rice << 16);
        EXPECT_EQ(paddy->m_Water, 735);
        EXPECT_EQ(paddy->m_GrowthAccumulator, 470);
        EXPECT_EQ(paddy->m_LastGrowthTime, start + 6000);
    }
}

TEST_F(WorldObjectsTest, RicePaddiesShowTheirGrowthStage)
{
    WorldObject* paddy = WorldAt(10.0f, 10.0f);
    ASSERT_NE(paddy, nullptr);
    const struct {
        int32_t percent;
        uint32_t stage;
    } cases[] = {{20, 2}, {50, 1}, {80, 0}};
    for (const auto& c : cases) {
        paddy->SetAmount(c.percent << 16);  // the row's maximum is 100
        EXPECT_EQ(paddy->m_pModel, ObjectManager::GetRiceModel(c.stage)) << c.percent;
    }
    // Amounts stay within 0 .. maximum, and a removed object keeps its amount.
    paddy->AddAmount(500 << 16);
    EXPECT_EQ(paddy->GetAmount(), 100 << 16);
    paddy->SubtractAmount(900 << 16);
    EXPECT_EQ(paddy->GetAmount(), 0);
    paddy->m_Removed = 1;
    paddy->AddAmount(5 << 16);
    EXPECT_EQ(paddy->GetAmount(), 0);
    paddy->m_Removed = 0;
}

TEST_F(WorldObjectsTest, DroppedGoodsExpireAfterTwentySecondsAndFreeTheirSlot)
{
    for (int32_t kind : {WORLD_KIND_WATER, WORLD_KIND_RICE}) {
        SCOPED_TRACE(kind);
        WorldObject* o = ObjectManager::CreateObject(kind, -1, Z_Matrix(Z_Vector(8.0f, 30.0f, 0.0f), Z_Quaternion()), -1);
        ASSERT_NE(o, nullptr);
        const uint32_t created = o->m_CreatedGame;
        const int32_t slot = static_cast<int32_t>(o->GetPoolIndex());
        // A slot in use cannot be asked for again.
        EXPECT_EQ(ObjectManager::CreateObject(kind, -1, Z_Matrix(), slot), nullptr);
        while (Now() <= created + 20000) {
            ASSERT_EQ(o->m_Removed, 0) << Now() - created;
            Turn();
        }
        EXPECT_EQ(Now(), created + 20100);  // the first turn past 20 s
        EXPECT_EQ(o->m_Removed, 1);
        WorldObject* again = ObjectManager::CreateObject(kind, -1, Z_Matrix(), slot);
        EXPECT_EQ(again, o);
        ObjectManager::DestroyObject(again);
    }
}

TEST_F(WorldObjectsTest, ABurningTreeThrowsEmbersEveryFourSecondsThenLeavesRemains)
{
    StaticObject* tree = StaticAt(20.0f, 20.0f);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->HasRemainsFlag(), 1);
    tree->m_Fire = 90 << 16;
    tree->m_LastEmberTime = Now();
    const uint32_t start = Now();
    std::vector<uint32_t> throws;
    // The fire rises by about 0.05 a turn: it reaches 100 after about 20 s.
    while (tree->m_Fire < (100 << 16)) {
        Turn();
        for (const Projectile* p : LaunchedThisTurn(29)) {
            EXPECT_EQ(p->m_Owner, 9);
            EXPECT_EQ(p->m_SourceHandle, tree->GetHandle());
            EXPECT_EQ(p->m_SourceClass, static_cast<int32_t>(OBJECT_CLASS_STATIC_OBJECT));
            EXPECT_GE(p->m_Velocity.z, 7.5f);
            EXPECT_LE(p->m_Velocity.z, 10.0f);
            EXPECT_LE(std::fabs(p->m_Velocity.x), 10.0f);
            // From the pine's first or second bone at rest: its foot, or
            // 0.6 across and 2.2 up.
            const Z_Vector from = p->m_Position - tree->m_Position;
            const bool foot = from.Length() < 1e-4f;
            const bool lower = (from - Z_Vector(0.6f, 0.0f, 2.2f)).Length() < 1e-4f;
            EXPECT_TRUE(foot || lower) << from.x << " " << from.y << " " << from.z;
            throws.push_back(Now());
        }
    }
    ASSERT_GE(throws.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(throws[i], start + 4000 * (i + 1)) << i;
    // At 100 the interval halves: one more ember within two seconds.
    const uint32_t last = throws.back();
    size_t more = 0;
    while (Now() < last + 2000) {
        Turn();
        more += LaunchedThisTurn(29).size();
    }
    EXPECT_EQ(more, 1u);

    // Burnt down: remains with one hit point, no fire, still in play.
    const uint32_t active = StaticObjectManager::GetActiveCount();
    tree->m_HitPoints = 1 << 16;
    while (tree->GetKind() == 10)
        Turn();
    EXPECT_EQ(tree->GetKind(), STATIC_KIND_REMAINS);
    EXPECT_EQ(tree->m_HitPoints, 1 << 16);
    EXPECT_EQ(tree->m_Fire, 0);
    EXPECT_EQ(tree->IsDead(), 1);
    EXPECT_EQ(tree->IsDestroyed(), 0);
    Turn();
    EXPECT_EQ(StaticObjectManager::GetActiveCount(), active);
}

TEST_F(WorldObjectsTest, FireHoldsBetweenItsThresholds)
{
    StaticObject* tree = StaticAt(20.0f, 20.0f);
    ASSERT_NE(tree, nullptr);
    const struct {
        int32_t fire;
        int32_t change;  // -1 falls, 0 holds, 1 rises
    } cases[] = {{80, 0}, {35, 0}, {50, 0}, {34, -1}, {81, 1}};
    for (const auto& c : cases) {
        tree->m_Fire = c.fire << 16;
        tree->m_LastEmberTime = Now();
        const int32_t hp = tree->m_HitPoints;
        Turn();
        const int32_t d = tree->m_Fire - (c.fire << 16);
        EXPECT_EQ(d > 0 ? 1 : d < 0 ? -1 : 0, c.change) << c.fire;
        EXPECT_LT(tree->m_HitPoints, hp) << c.fire;  // burning costs hit points
        EXPECT_TRUE(LaunchedThisTurn(29).empty()) << c.fire;
    }
}

TEST_F(WorldObjectsTest, ARockWithoutRemainsIsFreedAtTheNextTurn)
{
    StaticObject* rock = StaticAt(30.0f, 20.0f);
    ASSERT_NE(rock, nullptr);
    ASSERT_EQ(rock->HasRemainsFlag(), 0);
    const uint16_t handle = rock->GetHandle();
    const uint32_t active = StaticObjectManager::GetActiveCount();
    rock->ApplyDamage(1000 << 16, 0, 0);  // factor 0.5: 500 of 300 hit points
    EXPECT_EQ(rock->IsDestroyed(), 1);
    EXPECT_EQ(StaticObjectManager::GetActiveCount(), active);
    Turn();
    EXPECT_EQ(StaticObjectManager::GetActiveCount(), active - 1);
    EXPECT_EQ(GetStaticObjectByHandle(handle, 0), nullptr);
    EXPECT_EQ(StaticAt(30.0f, 20.0f), nullptr);
    EXPECT_EQ(rock->GetKind(), -1);
}

// The rock's row holds 0.1, 0.2, 0.5, 0.0, 0.3 and 0.4 in its six factor
// columns: the factors of damage types 1, 5, 0, 3, 2 and 4.
TEST_F(WorldObjectsTest, DamageFactorsStandInTheOrderOfTypesOneFiveZeroThreeTwoFour)
{
    StaticObject* rock = StaticAt(30.0f, 20.0f);
    ASSERT_NE(rock, nullptr);
    const struct {
        int32_t type;
        float factor;
    } cases[] = {{0, 0.5f}, {1, 0.1f}, {2, 0.3f}, {3, 0.0f}, {4, 0.4f}, {5, 0.2f}, {7, 1.0f}};
    for (const auto& c : cases) {
        rock->m_HitPoints = 300 << 16;
        rock->ApplyDamage(100 << 16, c.type, 0);
        EXPECT_NEAR(Units((300 << 16) - rock->m_HitPoints), 100.0f * c.factor, 0.01f) << c.type;
        // Halved first.
        rock->m_HitPoints = 300 << 16;
        rock->ApplyDamage(100 << 16, c.type, 1);
        EXPECT_NEAR(Units((300 << 16) - rock->m_HitPoints), 50.0f * c.factor, 0.01f) << c.type;
    }
    // World objects read the same order: the boulders' fire column is 0.25.
    WorldObject* boulder = WorldAt(12.0f, 40.0f);
    ASSERT_NE(boulder, nullptr);
    boulder->ApplyDamage(40 << 16, 3, 0);
    EXPECT_NEAR(Units(boulder->GetMaxAmount() - boulder->GetAmount()), 10.0f, 0.01f);
    boulder->ApplyDamage(10 << 16, 0, 0);
    EXPECT_NEAR(Units(boulder->GetMaxAmount() - boulder->GetAmount()), 20.0f, 0.01f);
}

TEST_F(WorldObjectsTest, FullWetnessTurnsAFireHitIntoSeventyPercentDamageAndNoFire)
{
    Weather::SetMaxHumidity(100);
    Weather::SetMinHumidity(100);
    Weather::SetHumidity(100.0f);
    Turn();
    ASSERT_FLOAT_EQ(Weather::GetWetness(), 1.0f);
    StaticObject* tree = StaticAt(20.0f, 20.0f);
    ASSERT_NE(tree, nullptr);
    tree->ApplyDamage(10 << 16, 3, 0);
    EXPECT_EQ(tree->m_Fire, 0);
    EXPECT_NEAR(Units((100 << 16) - tree->m_HitPoints), 7.0f, 0.01f);
    tree->m_HitPoints = 100 << 16;
    tree->ApplyDamage(10 << 16, 3, 1);
    EXPECT_NEAR(Units((100 << 16) - tree->m_HitPoints), 3.5f, 0.01f);
    // Dry, the same hit sets fire: 10 x 1.5 x the burn rate 0.05.
    Weather::SetMinHumidity(0);
    Weather::SetMaxHumidity(0);
    Weather::SetHumidity(0.0f);
    Turn();
    tree->m_HitPoints = 100 << 16;
    tree->ApplyDamage(10 << 16, 3, 0);
    EXPECT_NEAR(Units(tree->m_Fire), 0.75f, 0.01f);
    EXPECT_NEAR(Units((100 << 16) - tree->m_HitPoints), 10.0f, 0.01f);
}

TEST_F(WorldObjectsTest, ABoulderPushedDownTheSlopeRollsAndComesToRest)
{
    WorldObject* b = WorldAt(52.0f, 32.0f);
    ASSERT_NE(b, nullptr);
    const Z_Vector start = b->m_Position;
    b->Push(Z_Vector(-1.0f, 0.0f, 0.0f));
    EXPECT_NE(b->m_pTrail, nullptr);
    Turn();
    EXPECT_EQ(b->m_AtRest, 0);
    for (int i = 0; i < 600 && !b->m_AtRest; ++i)
        Turn();
    EXPECT_EQ(b->m_AtRest, 1);
    EXPECT_EQ(b->m_Removed, 0);
    EXPECT_LT(b->m_Position.x, start.x - 4.0f);  // it rolled downhill
    EXPECT_EQ(b->m_pTrail, nullptr);
    EXPECT_EQ(b->m_BodyVelocity.Length(), 0.0f);
    // At rest it stays where it is.
    const Z_Vector rest = b->m_Position;
    Turn();
    EXPECT_EQ(b->m_Position, rest);
}

TEST_F(WorldObjectsTest, ABoulderRollingOffTheMapShattersIntoSixPieces)
{
    for (const Z_Vector& at : {Z_Vector(61.0f, 20.0f, 0.0f), Z_Vector(61.0f, 44.0f, 0.0f)}) {
        WorldObject* b = WorldAt(at.x, at.y);
        ASSERT_NE(b, nullptr);
        SCOPED_TRACE(b->m_Kind);
        const uint16_t handle = b->GetHandle();
        const float radius = b->m_Radius;
        b->Push(Z_Vector(40.0f, 0.0f, 0.0f));
        std::vector<const Projectile*> pieces;
        for (int i = 0; i < 20 && !b->m_Removed; ++i) {
            Turn();
            for (int32_t kind = 8; kind <= 13; ++kind)
                for (const Projectile* p : LaunchedThisTurn(kind))
                    pieces.push_back(p);
        }
        ASSERT_EQ(b->m_Removed, 1);
        ASSERT_EQ(pieces.size(), 6u);
        for (uint32_t i = 0; i < 6; ++i) {
            const Projectile* p = pieces[i];
            EXPECT_EQ(p->m_Type, static_cast<int32_t>(8 + i));
            EXPECT_EQ(p->m_Owner, 9);
            EXPECT_EQ(p->m_SourceHandle, handle);
            EXPECT_EQ(p->m_SourceClass, static_cast<int32_t>(OBJECT_CLASS_WORLD_OBJECT));
            // Aimed level with the start, above the boulder's radius.
            EXPECT_FLOAT_EQ(p->m_TargetPoint.z, p->m_Position.z);
            EXPECT_GT(p->m_Position.z, radius);
        }
        Turn();
        EXPECT_EQ(WorldAt(at.x, at.y), nullptr);
    }
}

TEST_F(WorldObjectsTest, TwoBouldersMeetingHeadOnSwapTheirVelocitiesAndLoseAmount)
{
    WorldObject* a = WorldAt(12.0f, 40.0f);
    WorldObject* b = WorldAt(18.0f, 40.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->Push(Z_Vector(8.0f, 0.0f, 0.0f));
    b->Push(Z_Vector(-8.0f, 0.0f, 0.0f));
    for (int i = 0; i < 40 && a->m_BodyVelocity.x > 0.0f; ++i)
        Turn();
    // Equal and opposite: each now moves the other's way.
    EXPECT_LT(a->m_BodyVelocity.x, 0.0f);
    EXPECT_GT(b->m_BodyVelocity.x, 0.0f);
    EXPECT_FLOAT_EQ(a->m_BodyVelocity.x, -b->m_BodyVelocity.x);
    EXPECT_LT(a->GetAmount(), a->GetMaxAmount());
    EXPECT_LT(b->GetAmount(), b->GetMaxAmount());
    EXPECT_LT(a->m_Position.x, b->m_Position.x);
}

TEST_F(WorldObjectsTest, ARollingBoulderCrushesAUnitAtItsCentreAndHurtsOneAhead)
{
    WorldObject* b = WorldAt(12.0f, 40.0f);
    ASSERT_NE(b, nullptr);
    b->Push(Z_Vector(2.0f, 0.0f, 0.0f));
    Turn();
    ASSERT_EQ(b->m_AtRest, 0);
    // One unit under the boulder's front, one a little further ahead.
    Unit* near = UnitManager::CreateUnit(5, 1, b->m_Position + Z_Vector(0.3f, 0.0f, 0.0f), 0.0f);
    Unit* ahead = UnitManager::CreateUnit(5, 1, b->m_Position + Z_Vector(0.9f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(ahead, nullptr);
    for (Unit* u : {near, ahead})
        u->m_BoxHalfExtents.Set(0.5f, 0.5f, 1.0f);
    const int32_t health = ahead->m_Health;
    b->Collide();
    EXPECT_EQ(near->IsDead(), 1);
    EXPECT_EQ(ahead->IsDead(), 0);
    EXPECT_LE(ahead->m_Health, health - (5 << 16));
}

// With a camera over the whole map, each frame draws the two scenery objects
// (the markers have nothing to draw) lit by light sets 1, 3 and 6.
TEST(WorldObjectsDrawTest, EachFrameDrawsTheSceneryInViewWithItsLightSets)
{
    HeadlessOptions o;
    o.levelPath = LevelPath();
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.players = 2;
    o.hasView = 1;
    o.viewX = o.viewY = o.viewHalf = 32.0f;
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;
    HeadlessTurnReport report;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(game.RunTurn(&report));
    EXPECT_EQ(StaticObjectManager::GetDrawnCount(), 2u);
    EXPECT_EQ(StaticObjectManager::GetLateCount(), 0u);
    EXPECT_EQ(StaticObjectManager::GetBlendedCount(), 0u);
    EXPECT_EQ(LightManager::GetSelectedCount(), 3u);
    EXPECT_EQ(LightManager::GetSelection(1), 1);
    EXPECT_EQ(LightManager::GetSelection(2), 3);
    EXPECT_EQ(LightManager::GetSelection(3), 6);
    game.Stop();
}

// On a recording renderer: 450 paddies in view draw their rice quads in
// full batches of 200 and one of the 50 left, each an indexed list of four
// vertices and six indices a quad.
TEST(WorldObjectsDrawTest, RiceQuadsAreDrawnInBatchesOfTwoHundred)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("ot_rice_batches_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Textures");
    UvaDescription uva;
    uva.frames = 3;
    uva.columns = 3;
    uva.cellWidth = 1.0f / 3.0f;
    ASSERT_TRUE(TexWriteFile((dir / "Textures" / "Rice.uva").string(), UvaEncode(uva)));
    MatDescription md;
    md.name = "RiceMaterial.mat";
    ASSERT_TRUE(MatWriteFile(md, (dir / "RiceMaterial.mat").string()));

    setenv("OT_HEADLESS", "1", 1);
    PlatDeviceRecorder rec;
    PlatWindow window{};
    window.width = 640;
    window.height = 480;
    RasterizerShutdown();
    RastForgetWindow();
    PlatSetDevice(&rec);
    Z_DisplaySettings settings;
    ASSERT_EQ(RasterizerInit(1, &settings, &window), 0);
    Z_String previousFolder;
    Z_GetCurrentDirectory(previousFolder);
    ASSERT_TRUE(Z_SetCurrentDirectory(Z_String(dir.string().c_str())));
    gMaterialFolder = Z_String(dir.string().c_str());
    ASSERT_EQ(ObjectManager::Init(), 1);
    EXPECT_EQ(ObjectManager::HasRiceMaterial(), 1);
    Z_SetCurrentDirectory(previousFolder);

    HeadlessOptions o;
    o.levelPath = LevelPath();
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.players = 2;
    o.hasView = 1;
    o.viewX = o.viewY = o.viewHalf = 32.0f;
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;
    for (int i = 0; i < 449; ++i) {
        const Z_Vector at(4.0f + static_cast<float>(i % 30) * 1.2f, 4.0f + static_cast<float>(i / 30) * 1.2f, 0.0f);
        ASSERT_NE(ObjectManager::CreateObject(WORLD_KIND_RICE_PADDY, -1, Z_Matrix(at, Z_Quaternion()), -1), nullptr);
    }
    HeadlessTurnReport report;
    rec.calls.clear();
    ASSERT_TRUE(game.RunTurn(&report));
    EXPECT_EQ(ObjectManager::GetRiceQuadsDrawn(), 450u);
    std::vector<std::string> draws;
    for (const std::string& c : rec.calls)
        if (c.rfind("DrawIndexedPrimitive 4 0x1d2", 0) == 0)
            draws.push_back(c);
    ASSERT_GE(draws.size(), 3u);
    const std::vector<std::string> batch(draws.end() - 3, draws.end());
    EXPECT_EQ(batch[0], "DrawIndexedPrimitive 4 0x1d2 800 1200 0");
    EXPECT_EQ(batch[1], "DrawIndexedPrimitive 4 0x1d2 800 1200 0");
    EXPECT_EQ(batch[2], "DrawIndexedPrimitive 4 0x1d2 200 300 0");
    game.Stop();
    ObjectManager::Shutdown();
    RasterizerShutdown();
    RastForgetWindow();
    PlatSetDevice(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}


// The game folder holds the rice cells and their material: started from it as
// the game starts (no material folder set yet), the object manager loads the
// material file (vertex-coloured diffuse, an ambient from the material where
// a material without a file takes the vertices') and gives it the texture of
// Textures/Rice.uva.
TEST(WorldObjectsDrawTest, GameFolderRiceCellsAndMaterialLoad)
{
    setenv("OT_HEADLESS", "1", 1);
    PlatDeviceRecorder rec;
    PlatWindow window{};
    window.width = 640;
    window.height = 480;
    RasterizerShutdown();
    RastForgetWindow();
    PlatSetDevice(&rec);
    Z_DisplaySettings settings;
    ASSERT_EQ(RasterizerInit(1, &settings, &window), 0);
    Z_String previousFolder;
    Z_GetCurrentDirectory(previousFolder);
    ASSERT_TRUE(Z_SetCurrentDirectory(Z_String(OT_GAME_DIR)));
    gMaterialFolder = Z_String();
    EXPECT_EQ(ObjectManager::Init(), 1);
    Z_SetCurrentDirectory(previousFolder);
    EXPECT_EQ(ObjectManager::HasRiceMaterial(), 1);
    const Z_RastHandle handle = Z_MaterialPool::FindOrLoad(Z_String(u"RiceMaterial"), nullptr, 0);
    const Z_Material* material = static_cast<const Z_Material*>(RastHandleToObject(handle));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->diffuseSource, 1u);
    EXPECT_EQ(material->ambientSource, 0u);
    EXPECT_NE(material->GetStageTexture(0), 0u);
    ObjectManager::Shutdown();
    RasterizerShutdown();
    RastForgetWindow();
    PlatSetDevice(nullptr);
}

}  // namespace

// What the local player (player 0, whose army stands in the south-west) sees
// of the world's objects: a visual object shows a source once its place is
// seen, fades in when it was hidden at creation, stays where it was last seen
// and goes only once the player sees that its source is gone. Turning the fog
// off shows the player everything.
TEST_F(WorldObjectsTest, VisualObjectsShowWhatTheLocalPlayerLastSaw)
{
    ASSERT_TRUE(FogOfWar::IsEnabled());
    WorldObject* b = WorldAt(52.0f, 32.0f);
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(FogOfWar::IsPointVisible(0, b->m_Position.x, b->m_Position.y));
    Turn();
    VisualObject* v = b->m_pVisual;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetClassId(), static_cast<uint32_t>(OBJECT_CLASS_VISUAL_OBJECT));
    EXPECT_EQ(v->IsShown(), 0);
    EXPECT_EQ(v->IsBoulder(), 1);

    // Seen: shown, fading in over 1200 ms from the turn it was first seen.
    FogOfWar::SetEnabled(0);
    Turn();
    EXPECT_EQ(v->IsShown(), 1);
    EXPECT_EQ(v->m_Fading, 1);
    EXPECT_EQ(v->m_FadeAlpha, 0.0f);
    for (int i = 0; i < 6; ++i)
        Turn();
    EXPECT_NEAR(v->m_FadeAlpha, 0.5f, 0.001f);
    EXPECT_EQ(v->NeedsBlending(), 1);
    for (int i = 0; i < 6; ++i)
        Turn();
    EXPECT_EQ(v->m_Fading, 0);
    EXPECT_EQ(v->m_FadeAlpha, 1.0f);

    // Rolling out of sight, the image stays where it was last seen ...
    FogOfWar::SetEnabled(1);
    const Z_Vector seenAt = v->GetPosition();
    b->Push(Z_Vector(-1.0f, 0.0f, 0.0f));
    for (int i = 0; i < 600 && !b->m_AtRest; ++i)
        Turn();
    ASSERT_EQ(b->m_AtRest, 1);
    ASSERT_LT(b->m_Position.x, seenAt.x - 4.0f);
    ASSERT_FALSE(FogOfWar::IsPointVisible(0, b->m_Position.x, b->m_Position.y));
    EXPECT_EQ(v->GetPosition(), seenAt);
    EXPECT_EQ(v->IsShown(), 1);
    // ... and jumps to the new place, fading in, once that is seen while the
    // old place stays hidden (a scout of player 0 west of the boulder).
    Unit* scout = UnitManager::CreateUnit(5, 0, b->m_Position - Z_Vector(3.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(scout, nullptr);
    FogOfWar::AddViewer(scout);
    for (int i = 0; i < 10 && !FogOfWar::IsPointVisible(0, b->m_Position.x, b->m_Position.y); ++i)
        Turn();
    ASSERT_TRUE(FogOfWar::IsPointVisible(0, b->m_Position.x, b->m_Position.y));
    ASSERT_FALSE(FogOfWar::IsPointVisible(0, seenAt.x, seenAt.y));
    Turn();
    EXPECT_NEAR(v->GetPosition().x, b->m_Position.x, 0.001f);
    EXPECT_EQ(v->m_Fading, 1);

    // Destroyed in sight, it goes at once.
    const uint32_t active = VisualObjectManager::GetActiveCount();
    b->m_Removed = 1;
    Turn();
    EXPECT_EQ(VisualObjectManager::GetActiveCount(), active - 1);
    EXPECT_NE(v->IsFree(), 0u);
    FogOfWar::RemoveViewer(scout);

    // Destroyed out of sight, the image stays (without its source) until the
    // empty place is seen.
    WorldObject* far = WorldAt(61.0f, 20.0f);
    ASSERT_NE(far, nullptr);
    VisualObject* image = far->m_pVisual;
    ASSERT_NE(image, nullptr);
    FogOfWar::SetEnabled(0);
    Turn();
    FogOfWar::SetEnabled(1);
    ASSERT_FALSE(FogOfWar::IsPointVisible(0, 61.0f, 20.0f));
    EXPECT_EQ(image->IsShown(), 1);
    far->m_Removed = 1;
    Turn();
    EXPECT_EQ(WorldAt(61.0f, 20.0f), nullptr);
    EXPECT_EQ(VisualObjectManager::GetActiveCount(), active - 1);
    EXPECT_EQ(image->m_pWorld, nullptr);
    EXPECT_EQ(image->IsShown(), 1);
    FogOfWar::SetEnabled(0);
    Turn();
    EXPECT_EQ(VisualObjectManager::GetActiveCount(), active - 2);
    EXPECT_NE(image->IsFree(), 0u);
}

// Frames drawn between turns move a rolling boulder's image ahead of the
// last turn but leave the boulder itself, its drawn copy of the last turn
// included, exactly as the turn left it.
TEST_F(WorldObjectsTest, DrawingARollingBoulderBetweenTurnsNeverMovesTheBoulder)
{
    FogOfWar::SetEnabled(0);
    WorldObject* b = WorldAt(52.0f, 32.0f);
    ASSERT_NE(b, nullptr);
    Turn();
    VisualObject* v = b->m_pVisual;
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->IsShown(), 1);
    b->Push(Z_Vector(-1.0f, 0.0f, 0.0f));
    auto state = [](const WorldObject* o) {
        const Z_Vector vectors[] = {o->m_Position,     o->m_BodyVelocity, o->m_SpinAxis,
                                    o->m_PredPosition, o->m_PredVelocity, o->m_PredSpinAxis};
        const Z_Quaternion turns[] = {o->m_Spin, o->m_PredSpin, o->m_Orientation};
        std::vector<float> s;
        for (const Z_Vector& x : vectors)
            s.insert(s.end(), {x.x, x.y, x.z});
        for (const Z_Quaternion& q : turns)
            s.insert(s.end(), {q.w, q.x, q.y, q.z});
        s.insert(s.end(), {o->m_SpinRate, o->m_PredSpinRate, static_cast<float>(o->m_LastPhysicsTime),
                           static_cast<float>(o->m_LastUpdateTime), static_cast<float>(o->m_AtRest),
                           static_cast<float>(o->m_Stuck), static_cast<float>(o->m_InWater)});
        return s;
    };
    int32_t imageAhead = 0;
    for (int i = 0; i < 20 && !b->m_AtRest; ++i) {
        Turn();
        const std::vector<float> turned = state(b);
        for (const uint32_t frame : {30u, 60u, 90u}) {
            VisualObjectManager::Update(Now() + frame);
            ASSERT_EQ(state(b), turned) << "turn " << i << ", frame " << frame;
        }
        imageAhead += v->GetPosition().x < b->m_Position.x ? 1 : 0;
    }
    EXPECT_GT(imageAhead, 0) << "the image rolls on between turns";
}

// A new game hides the boulders until they are seen; a restored game shows
// everything at once. The pool of 4000 can run out: the source then goes
// without a visual object and is neither drawn nor picked.
TEST_F(WorldObjectsTest, VisualObjectsAtTheStartAndAnExhaustedPool)
{
    WorldObject* boulder = WorldAt(12.0f, 40.0f);
    StaticObject* pine = StaticAt(20.0f, 20.0f);
    ASSERT_NE(boulder, nullptr);
    ASSERT_NE(pine, nullptr);
    ASSERT_NE(pine->m_pVisual, nullptr);
    EXPECT_EQ(pine->m_pVisual->m_Static, 1);
    VisualObjectManager::SetFreshGame(0);
    EXPECT_EQ(boulder->m_pVisual->IsShown(), 1);
    EXPECT_EQ(pine->m_pVisual->IsShown(), 1);
    VisualObjectManager::SetFreshGame(1);
    EXPECT_EQ(boulder->m_pVisual->IsShown(), 0);
    EXPECT_EQ(pine->m_pVisual->IsShown(), 1);

    std::vector<VisualObject*> taken;
    while (VisualObject* v = VisualObjectManager::CreateForStatic(pine))
        taken.push_back(v);
    EXPECT_EQ(VisualObjectManager::GetActiveCount(), VISUAL_OBJECT_POOL_SIZE);
    const uint32_t before = ObjectManager::GetActiveCount();
    WorldObject* water = ObjectManager::CreateObject(WORLD_KIND_WATER, -1, Z_Matrix(Z_Vector(30.0f, 30.0f, 2.0f), Z_Quaternion()), -1);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(ObjectManager::GetActiveCount(), before + 1);
    EXPECT_EQ(water->m_pVisual, nullptr);
    for (VisualObject* v : taken) {
        v->Detach();
        VisualObjectManager::Release(v);
    }
}
