#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "UnitTestSupport.h"
#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "BuildingTestFixture.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "Game/FeedbackRecorder.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "NetGame/TurnManager.h"
#include "ScriptHost/BattleScriptManager.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_Fixed.h"

namespace {

// --- Construction --------------------------------------------------------------------------

TEST(BuildingStageTest, StagesChangeAtAThirdAndTwoThirdsOfTheMaximum)
{
    const struct
    {
        int32_t fraction;
        float stage;
    } cases[] = {{0, 0.0f}, {21822, 0.0f}, {21823, 0.5f}, {43647, 0.5f}, {43648, 1.0f}, {65536, 1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(BuildingStageOf(c.fraction), c.stage) << c.fraction;
}

TEST_F(BuildingTest, AHutBuiltStepByStepShowsItsStagesAndCompletesAtFullHitPoints)
{
    Building* hut = Place(6, 0, 30, 30, 0);
    const int32_t max = 300 << 16;
    EXPECT_EQ(hut->GetState(), BUILDING_STATE_UNDER_CONSTRUCTION);
    EXPECT_EQ(hut->GetHitPoints(), Z_FixedMul(max, 6554));  // 10 %
    EXPECT_EQ(hut->GetBuildProgress(), 0);
    EXPECT_EQ(BuildingManager::GetKindCount(0, 6), 0u);  // not complete: in no kind list
    // Ten points a step; the progress follows the hit points (10 % plus 0.9
    // of what was built) and the look shows its stage.
    float seen[3] = {};
    int32_t steps = 0;
    while (!hut->IsComplete() && steps < 1000) {
        hut->AddConstruction(10 << 16);
        ++steps;
        if (hut->IsComplete())
            break;
        EXPECT_EQ(hut->GetBuildProgress(), hut->GetHitPoints());
        const float stage = BuildingStageOf(Z_FixedDiv(hut->GetBuildProgress(), max));
        EXPECT_EQ(hut->GetConstructionStage(), stage) << steps;
        seen[static_cast<int32_t>(stage * 2.0f)] = 1.0f;
    }
    EXPECT_EQ(seen[0] + seen[1] + seen[2], 3.0f);  // every stage was shown
    // 30 + 0.9 x 300 = 300 hit points, less the rounding of 16.16: one more.
    int32_t hp = Z_FixedMul(max, 6554), predicted = 0;
    while (hp < max) {
        hp += Z_FixedMul(Z_FixedDiv(10 << 16, max), Z_FixedMul(max, 58982));
        ++predicted;
    }
    EXPECT_EQ(steps, predicted);
    EXPECT_EQ(hut->GetHitPoints(), max);
    EXPECT_EQ(BuildingManager::GetKindCount(0, 6), 1u);
    // The completed hut raised its owner's storage by the clan's hut amount.
    EXPECT_EQ(PlayerManager::GetPlayer(0)->GetRiceLimit(), 1200u);
}

TEST_F(BuildingTest, AComputerOwnerBuildsFasterByItsIntelligence)
{
    float traits[AIPlayerProfileManager::TRAIT_COUNT] = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    AIManager::Init();
    AIManager::SetPlayerProfile(1, AIPlayerProfileManager::AddProfile(Z_String("Keen"), traits));
    const struct
    {
        int32_t player;
        float gained;  // hit points for 100 points of work
    } cases[] = {{0, 90.0f}, {1, 135.0f}, {9, 90.0f}};
    for (const auto& c : cases) {
        Building* b = Place(2, c.player, 40, 40, 0);
        const int32_t before = b->GetHitPoints();
        b->AddConstruction(100 << 16);
        EXPECT_NEAR((b->GetHitPoints() - before) / 65536.0, c.gained, 0.01) << c.player;
        BuildingManager::DestroyBuilding(b);
    }
}

TEST_F(BuildingTest, TheFiveHundredAndFirstBuildingIsRefused)
{
    for (uint32_t i = 0; i < BUILDING_POOL_CAPACITY; ++i)
        ASSERT_NE(BuildingManager::CreateBuilding(6, 0, -1, 1), nullptr) << i;
    EXPECT_EQ(BuildingManager::CreateBuilding(6, 0, -1, 1), nullptr);
    EXPECT_EQ(BuildingManager::GetBuildingCount(), BUILDING_POOL_CAPACITY);
    // A kind without a row, and a taken slot, are refused as well.
    BuildingManager::DestroyBuilding(BuildingManager::GetBuilding(7));
    EXPECT_EQ(BuildingManager::CreateBuilding(84, 0, -1, 1), nullptr);
    EXPECT_EQ(BuildingManager::CreateBuilding(6, 0, 8, 1), nullptr);
    Building* again = BuildingManager::CreateBuilding(6, 0, 7, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPoolIndex(), 7u);
}

// --- Damage and fire ---------------------------------------------------------------------

TEST_F(BuildingTest, DamageTypesScaleByTheirArmourAndRainWeakensType3)
{
    const DatBuildingsRow* row = BuildingData::FindRow(2);
    const int32_t hit = 100 << 16;
    const struct
    {
        int32_t type;
        float wetness;
        int32_t overTime;
        float expected;  // points
    } cases[] = {
        {0, 0.0f, 0, 50.0f},  {1, 0.0f, 0, 60.0f},  {2, 0.0f, 0, 70.0f},  {3, 0.0f, 0, 80.0f}, {4, 0.0f, 0, 90.0f},
        {5, 0.0f, 0, 110.0f}, {7, 0.0f, 0, 100.0f}, {0, 1.0f, 0, 50.0f},  {3, 1.0f, 0, 56.0f}, {3, 0.5f, 0, 68.0f},
        {3, 2.0f, 0, 56.0f},  {5, 1.0f, 0, 110.0f}, {7, 1.0f, 0, 100.0f}, {7, 0.0f, 1, 50.0f}, {0, 0.0f, 1, 25.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BuildingData::ScaleHit(row, hit, c.type, c.wetness, c.overTime) / 65536.0, c.expected, 0.01)
            << "type " << c.type << " wetness " << c.wetness << " over time " << c.overTime;
    EXPECT_FLOAT_EQ(BuildingData::WetFireAmount(0.4f, 1.0f), 0.2f);
    EXPECT_FLOAT_EQ(BuildingData::WetFireAmount(0.4f, 0.0f), 0.4f);
}

TEST_F(BuildingTest, AHitReachesTheHitPointsUnlessItComesFromTheBuildingItselfOrItIsInvincible)
{
    Building* hall = Place(2, 0, 40, 40, 1);
    const Z_Vector zero(0, 0, 0);
    hall->Damage(1, nullptr, 100 << 16, 0.0f, 0, zero, zero, 0);
    EXPECT_EQ(hall->GetHitPoints(), 550 << 16);
    hall->Damage(1, hall, 100 << 16, 0.3f, 7, zero, zero, 0);  // from itself: nothing
    EXPECT_EQ(hall->GetHitPoints(), 550 << 16);
    EXPECT_EQ(hall->GetFireLevel(), 0.0f);
    hall->SetInvincible(1);
    hall->Damage(1, nullptr, 100 << 16, 0.0f, 7, zero, zero, 0);
    EXPECT_EQ(hall->GetHitPoints(), 550 << 16);
    hall->AddConstruction(50 << 16);  // repair still heals: 0.9 of the amount
    EXPECT_EQ(hall->GetHitPoints(),
              (550 << 16) + Z_FixedMul(Z_FixedDiv(50 << 16, 600 << 16), Z_FixedMul(600 << 16, 58982)));
    EXPECT_EQ(hall->IsDamaged(), 1);
}

TEST_F(BuildingTest, AnEnemyHitCallsTheOwnersSoldiersWithinTwiceTheClansAlertRadius)
{
    // Clan 0's alert radius is 10: units within 20 of the hall in x and y.
    InitProximityIndices(128.0f, 128.0f);
    Building* hall = Place(2, 0, 40, 40, 1);
    Unit* enemy = Spawn(7, 1, 44, 44);
    Unit* near = Spawn(7, 0, 58, 40);
    Unit* far = Spawn(7, 0, 62, 40);
    Unit* theirs = Spawn(7, 1, 50, 36);
    ASSERT_TRUE(hall && enemy && near && far && theirs);
    ASSERT_TRUE(PlayerManager::AreEnemies(0, 1));
    const Z_Vector zero(0, 0, 0);
    hall->Damage(1, enemy, 10 << 16, 0.0f, 0, zero, zero, 0);
    EXPECT_TRUE(IsAttackOn(near->GetCurrentOrder(), OBJECT_CLASS_UNIT, enemy->GetHandle()));
    EXPECT_FALSE(IsAttackOn(far->GetCurrentOrder(), OBJECT_CLASS_UNIT, enemy->GetHandle()));
    EXPECT_FALSE(IsAttackOn(theirs->GetCurrentOrder(), OBJECT_CLASS_UNIT, enemy->GetHandle()));
    UnitManager::RemovePlayerUnits(0);
    UnitManager::RemovePlayerUnits(1);
    FreeProximityIndices();
}

TEST_F(BuildingTest, TheLevelsBuildingsStandBuiltWithTheirFireHitPointsAndNames)
{
    BattleScriptManager::Reset();
    std::string error;
    ASSERT_TRUE(LevelWriter::BuildLevel("name \"Yard\"\nsize 32 32\nheader 4 1\nheight flat 0\n"
                                        "player 0 0 0 0\nplayer 1 0 1 1\n"
                                        "building 2 0 20 20 0 100 \"hall\"\n"
                                        "building 6 1 40 40 250 150\n"
                                        "building 6 0 30 44 30 40\n",
                                        gLevel, &error))
        << error;
    BuildingManager::LoadLevelBuildings();
    EXPECT_TRUE(gLevel.m_BuildingPlacements.empty());
    uint32_t named = 0xFFFFFFFFu;
    BattleScriptManager::FindNamedObject(Z_String("hall"), named);
    Building* hall = BuildingManager::GetFirstOfKind(0, 2);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(named, hall->GetHandle());
    EXPECT_TRUE(hall->IsComplete());
    EXPECT_FLOAT_EQ(hall->m_Position.x, 20.0f);
    EXPECT_EQ(hall->GetFireLevel(), 0.0f);
    // Percentages above 100 count as 100.
    Building* theirs = BuildingManager::GetFirstOfKind(1, 6);
    ASSERT_NE(theirs, nullptr);
    EXPECT_FLOAT_EQ(theirs->GetFireLevel(), 1.0f);
    EXPECT_EQ(theirs->GetHitPoints(), theirs->GetMaxHitPoints() << 16);
    Building* hut = BuildingManager::GetFirstOfKind(0, 6);
    ASSERT_NE(hut, nullptr);
    EXPECT_FLOAT_EQ(hut->GetFireLevel(), 0.3f);
    EXPECT_NEAR(hut->GetHitPoints() / 65536.0 / hut->GetMaxHitPoints(), 0.4, 0.01);
    BattleScriptManager::Reset();
}

// The sparks of a fire are real projectiles (the shipped ember, type 29):
// they need its row and the projectile pool.
class BuildingFireTest : public BuildingTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Projectiles", ShippedTable("Data_Projectiles")}};
    }
};

// A building of this machine that catches fire raises a fire alert (once
// while it burns on), and ends it when its fire is put out or when its turn
// finds the fire gone; another player's fire raises none.
TEST_F(BuildingFireTest, ThisMachinesBuildingRaisesAFireAlertWhenItCatchesFireAndEndsItWhenTheFireIsOut)
{
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    const auto fireAlerts = [&door] {
        std::vector<std::string> fires;
        for (const std::string& line : door.Lines())
            if (line.rfind("FireAlert ", 0) == 0)
                fires.push_back(line);
        door.Clear();
        return fires;
    };
    using Alerts = std::vector<std::string>;
    Building* a = Place(6, 0, 30, 30, 1);
    Building* b = Place(6, 0, 36, 30, 1);
    Building* theirs = Place(6, 1, 30, 80, 1);
    a->ChangeFireLevel(0.1f, 1);
    a->ChangeFireLevel(0.1f, 1);  // burning already
    theirs->ChangeFireLevel(0.1f, 0);
    b->ChangeFireLevel(0.1f, 1);
    EXPECT_EQ(fireAlerts(), (Alerts{"FireAlert 1", "FireAlert 1"}));
    Turn();
    EXPECT_EQ(fireAlerts(), Alerts{});
    b->SetFireLevel(0.0f);  // out without a word: its turn finds it
    Turn();
    EXPECT_EQ(fireAlerts(), Alerts{"FireAlert 0"});
    a->ChangeFireLevel(-1.0f, -1);  // put out
    EXPECT_EQ(fireAlerts(), Alerts{"FireAlert 0"});
}

// A door whose voices play until they are stopped: each sound started gets
// a voice of its own; what starts and stops is kept in order.
class VoiceRecorder : public FeedbackRecorder
{
public:
    uint32_t PlaySoundEventAt(int32_t event, const float* at, float fade, int32_t fog, float volume, float near,
                              float far) override
    {
        FeedbackRecorder::PlaySoundEventAt(event, at, fade, fog, volume, near, far);
        m_Playing[++m_Last] = event;
        m_Said.push_back("start " + std::to_string(event));
        return m_Last;
    }
    void StopSound(uint32_t voice, float fade) override
    {
        const auto it = m_Playing.find(voice);
        m_Said.push_back(it != m_Playing.end() ? "stop " + std::to_string(it->second) + " fade " +
                                                     std::to_string(static_cast<int>(fade))
                                               : "stop a voice that is not playing");
        if (it != m_Playing.end())
            m_Playing.erase(it);
    }
    int32_t IsSoundPlaying(uint32_t voice) override { return m_Playing.count(voice) != 0 ? 1 : 0; }
    // Fire sounds (events 74..76) still playing; the collapses' sounds play
    // out by themselves.
    uint32_t FiresPlaying() const
    {
        uint32_t n = 0;
        for (const auto& [voice, event] : m_Playing)
            n += event >= 74 && event <= 76 ? 1u : 0u;
        return n;
    }
    // What was said since the last call.
    std::vector<std::string> Said()
    {
        std::vector<std::string> out;
        out.swap(m_Said);
        return out;
    }

    std::map<uint32_t, int32_t> m_Playing;

private:
    uint32_t m_Last = 0;
    std::vector<std::string> m_Said;
};

// A burning building sounds as its fire burns (the fixture's die-down level
// 0.2, spread level 0.8): a steady fire (75) plays on while the fire stays
// between them, a blaze (74) above and a dying fire (76) below each take
// over with a two-second fade, and the sound ends as the fire goes out. A
// building that burns down falls silent as it falls; one taken off the map
// while it burns stops at once.
TEST_F(BuildingFireTest, ABurningBuildingPlaysItsFireAndStopsItWhenTheFireEnds)
{
    ASSERT_EQ(ProjectileManager::Init(), 1);
    VoiceRecorder door;
    ScopedFeedback useDoor(&door);
    using Said = std::vector<std::string>;
    Building* hut = Place(6, 0, 30, 30, 1);
    Turn();
    EXPECT_EQ(door.Said(), Said{}) << "not burning";
    hut->ChangeFireLevel(0.5f, 1);
    Turn();
    EXPECT_EQ(door.Said(), Said{"start 75"});
    EXPECT_EQ(hut->GetFireSoundEvent(), 75);
    for (int i = 0; i < 5; ++i)
        Turn();
    EXPECT_EQ(door.Said(), Said{}) << "the steady fire plays on";
    hut->ChangeFireLevel(0.4f, 1);
    Turn();
    EXPECT_EQ(door.Said(), (Said{"stop 75 fade 2", "start 74"}));
    hut->ChangeFireLevel(-0.8f, -1);
    Turn();
    EXPECT_EQ(door.Said(), (Said{"stop 74 fade 2", "start 76"}));
    uint32_t turns = 0;
    while (hut->GetFireLevel() > 0.0f && turns++ < 1000)
        Turn();
    EXPECT_EQ(door.Said(), Said{}) << "the dying fire plays until it is out";
    Turn();
    EXPECT_EQ(door.Said(), Said{"stop 76 fade 2"});
    EXPECT_EQ(door.FiresPlaying(), 0u);
    EXPECT_EQ(hut->GetFireSoundEvent(), -1);
    for (int i = 0; i < 5; ++i)
        Turn();
    EXPECT_EQ(door.Said(), Said{}) << "out: silent";

    // Burnt down: the blaze stops as the hut falls, and its remains burn
    // silently on (the collapses' own sounds aside).
    hut->ChangeFireLevel(1.0f, 1);
    turns = 0;
    while (!hut->IsDead() && turns++ < 10000)
        Turn();
    ASSERT_TRUE(hut->IsDead());
    for (int i = 0; i < 5; ++i)
        Turn();
    Said said;
    for (const std::string& line : door.Said()) {
        std::istringstream words(line);
        std::string verb;
        int32_t event = 0;
        words >> verb >> event;
        if (event >= 74 && event <= 76)
            said.push_back(line);
    }
    EXPECT_EQ(said, (Said{"start 74", "stop 74 fade 2"}));
    EXPECT_EQ(door.FiresPlaying(), 0u);
    // A burning hut taken off the map stops its sound at once.
    Building* other = Place(6, 0, 50, 30, 1);
    other->ChangeFireLevel(0.5f, 1);
    Turn();
    EXPECT_EQ(door.Said().back(), "start 75");
    BuildingManager::DestroyBuilding(other);
    EXPECT_EQ(door.Said(), Said{"stop 75 fade 0"});
    EXPECT_EQ(door.FiresPlaying(), 0u);
}

TEST_F(BuildingFireTest, AFireAboveTheSpreadLevelBurnsTheHutDownCountsOneLossAndReleasesItAfterTheDelay)
{
    // The turns here step only the buildings, so every spark thrown stays in
    // the pool to be counted.
    ASSERT_EQ(ProjectileManager::Init(), 1);
    Building* hut = Place(6, 0, 30, 30, 1);
    hut->ChangeFireLevel(0.9f, 1);  // set by player 1
    EXPECT_EQ(hut->GetLastAttacker(), 1);
    // Predicted: the fire grows by 0.02 a second up to 1.0 while it burns
    // 40 x level points a second, and throws a spark at most every 4000 ms
    // (2000 ms from full fire on); count the turns and sparks the same way.
    const float dt = static_cast<float>(gTurnManager.GetTurnSeconds()) / 65536.0f;
    const uint32_t length = gTurnManager.GetTurnLength();
    float level = 0.9f;
    int32_t hp = 300 << 16;
    uint32_t predicted = 0, sparks = 0, lastSpark = 0;
    while (hp > 0) {
        ++predicted;
        const float d = 40.0f * 1.0f * level * dt * 1.0f;
        hp += static_cast<int32_t>(-d * 65536.0f + 0.5f);
        if (hp <= 0)
            break;
        level += 0.02f * 1.0f * dt;
        const uint32_t interval = 4000u / static_cast<uint32_t>((level - 0.66f) / 0.34f + 1.0f);
        if (predicted * length - lastSpark >= interval) {
            ++sparks;
            lastSpark = predicted * length;
        }
        level = level > 1.0f ? 1.0f : level;
    }
    const uint32_t projectiles = ProjectileManager::GetActiveCount();
    uint32_t turns = 0;
    while (!hut->IsDead() && turns < 10000) {
        Turn();
        ++turns;
    }
    EXPECT_GE(sparks, 2u);
    // Besides the fire's own sparks: 2 as the look turns half damaged, 3 as
    // it turns fully damaged and 4 as the hut falls.
    EXPECT_EQ(ProjectileManager::GetActiveCount() - projectiles, sparks + 2 + 3 + 4);
    for (uint32_t i = projectiles; i < ProjectileManager::GetActiveCount(); ++i) {
        const Projectile* p = ProjectileManager::GetActive(i);
        EXPECT_EQ(p->m_Type, 29);
        EXPECT_EQ(p->m_Owner, 9);
        EXPECT_EQ(p->m_SourceHandle, static_cast<int32_t>(hut->GetHandle()));
    }
    EXPECT_EQ(turns, predicted);
    EXPECT_EQ(hut->GetState(), BUILDING_STATE_DESTROYED);
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_BUILDINGS_LOST), 1);
    EXPECT_EQ(PlayerManager::GetBuildingsLostTo(0, 1), 1);
    EXPECT_EQ(BuildingManager::GetKindCount(0, 6), 0u);
    const uint32_t death = Now();
    const uint16_t handle = hut->GetHandle();
    // The remains stay while 13,000 ms have not yet passed, and go at the
    // first turn past that; the loss is never counted again.
    while (Now() - death + gTurnManager.GetTurnLength() <= BUILDING_RELEASE_DELAY_MS) {
        Turn();
        ASSERT_NE(GetBuildingFromHandle(handle, 0), nullptr) << Now() - death;
    }
    Turn();
    EXPECT_GT(Now() - death, BUILDING_RELEASE_DELAY_MS);
    EXPECT_EQ(GetBuildingFromHandle(handle, 0), nullptr);
    EXPECT_EQ(BuildingManager::GetPlayerBuildingCount(0), 0u);
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_BUILDINGS_LOST), 1);
}

TEST_F(BuildingTest, ReleaseComesOnlyAfterTheDelayAndHitPointsBelowZeroDestroyQuietly)
{
    Building* b = Place(2, 0, 40, 40, 1);
    b->SetHealthPct(150 << 16);
    EXPECT_EQ(b->GetHitPoints(), 600 << 16);
    b->SetHealthPct(-(5 << 16));
    EXPECT_EQ(b->GetState(), BUILDING_STATE_DESTROYED);
    // The consequences of a loss are not counted by a set percentage.
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_BUILDINGS_LOST), 0);
    // Ready for release only once more than 13,000 ms have passed.
    const uint32_t death = Now();
    const uint16_t handle = b->GetHandle();
    for (int32_t t = 0; t < 200 && GetBuildingFromHandle(handle, 0) != nullptr; ++t) {
        EXPECT_EQ(b->IsReadyForRelease(), Now() - death > BUILDING_RELEASE_DELAY_MS ? 1 : 0) << Now() - death;
        m_Real += gTurnManager.GetTurnLength();
        gGameClock.Tick(m_Real, gTurnManager.GetTurnLength());
        BuildingManager::Update(Now());
    }
    EXPECT_EQ(GetBuildingFromHandle(handle, 0), nullptr);
}

// --- Training, gear, research, batches -------------------------------------------------------

TEST_F(BuildingTest, AKindAboveThePlayersTechnologyLevelIsNotBuilt)
{
    // Kind 12 needs level 2.
    Player* p = PlayerManager::GetPlayer(0);
    p->SetRice(1000);
    p->SetWater(1000);
    const int32_t checks = PlayerManager::GetBuildChecks();
    for (const int32_t on : {1, 0}) {
        SCOPED_TRACE(on);
        PlayerManager::SetBuildChecks(on);
        p->SetTechLevel(1);
        EXPECT_FALSE(PlayerManager::CanBuildKind(0, 12));
        EXPECT_TRUE(PlayerManager::CanBuildKind(0, 6));
        p->SetTechLevel(2);
        EXPECT_TRUE(PlayerManager::CanBuildKind(0, 12));
    }
    PlayerManager::SetBuildChecks(checks);
}

TEST_F(BuildingTest, AUnitEnteringTheTrainingHallComesOutAsTheOutputKindOnThePredictedTurn)
{
    Building* hall = Place(2, 0, 40, 40, 1);
    Player* p = PlayerManager::GetPlayer(0);
    const uint32_t rice = p->GetRice(), water = p->GetWater();
    Unit* walker = Spawn(3, 0, 40, 30);
    ASSERT_EQ(hall->AcceptTrainee(walker), 1);
    EXPECT_EQ(p->GetRice(), rice - 100);
    EXPECT_EQ(p->GetWater(), water - 40);
    UnitManager::DestroyUnit(walker);                        // it went inside
    EXPECT_EQ(hall->AcceptTrainee(Spawn(3, 0, 41, 30)), 0);  // one at a time
    const uint32_t turns = TurnsFor(20.0f);
    for (uint32_t t = 1; t < turns; ++t) {
        Turn();
        ASSERT_EQ(hall->HasOccupant(), 1) << t;
    }
    EXPECT_EQ(CountUnitsOfKind(0, 7), 0u);
    Turn();
    EXPECT_EQ(hall->HasOccupant(), 0);
    EXPECT_EQ(CountUnitsOfKind(0, 7), 1u);
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_UNITS_TRAINED), 1);
}

TEST_F(BuildingTest, TrainingIsRefusedWithoutTheCostAndAnEjectedTraineeGetsItBack)
{
    Building* hall = Place(2, 0, 40, 40, 1);
    Player* p = PlayerManager::GetPlayer(0);
    p->SetRice(99);
    EXPECT_EQ(hall->AcceptTrainee(Spawn(3, 0, 40, 30)), 0);
    EXPECT_EQ(hall->AcceptTrainee(Spawn(7, 0, 40, 30)), 0);  // not trained here
    p->SetRice(100);
    ASSERT_EQ(hall->AcceptTrainee(Spawn(3, 0, 42, 30)), 1);
    EXPECT_EQ(p->GetRice(), 0u);
    hall->EjectOccupant();
    EXPECT_EQ(p->GetRice(), 100u);
    EXPECT_EQ(hall->HasOccupant(), 0);
    EXPECT_EQ(CountUnitsOfKind(0, 3), 3u);  // it came out as it went in
}

TEST_F(BuildingTest, AGearFittingRunAndAResearchRunFinishOnTheirPredictedTurns)
{
    Building* forge = Place(4, 0, 40, 40, 1);
    Player* p = PlayerManager::GetPlayer(0);
    const uint32_t rice = p->GetRice();
    Unit* soldier = Spawn(7, 0, 40, 30);
    ASSERT_EQ(forge->AcceptGearUnit(soldier), 1);
    UnitManager::DestroyUnit(soldier);
    EXPECT_EQ(p->GetRice(), rice - 30);
    EXPECT_EQ(forge->IsFittingGear(), 1);
    for (uint32_t t = 1; t < TurnsFor(15.0f); ++t)
        Turn();
    EXPECT_EQ(forge->IsFittingGear(), 1);
    Turn();
    EXPECT_EQ(forge->IsFittingGear(), 0);
    ASSERT_EQ(CountUnitsOfKind(0, 7), 1u);

    p->AddToYinPoints(5);
    ASSERT_TRUE(p->StartTechnique(gDatLoader.GetTechniques(2), forge));
    EXPECT_EQ(forge->IsResearching(), 1);
    for (uint32_t t = 1; t < TurnsFor(10.0f); ++t)
        Turn();
    EXPECT_EQ(p->TestUnlockBit(2), false);
    Turn();
    EXPECT_EQ(p->TestUnlockBit(2), true);
    EXPECT_EQ(forge->HasUpgrade(), 0);
    EXPECT_EQ(p->GetCommitted(), 0u);
}

TEST_F(BuildingTest, ACancelledResearchGivesItsPointsBack)
{
    Building* forge = Place(4, 0, 40, 40, 1);
    Player* p = PlayerManager::GetPlayer(0);
    p->AddToYinPoints(5);
    const uint32_t yin = p->GetYin();
    ASSERT_TRUE(p->StartTechnique(gDatLoader.GetTechniques(2), forge));
    EXPECT_EQ(p->GetYin(), yin - 3);
    forge->CancelResearch();
    EXPECT_EQ(p->GetYin(), yin);
    EXPECT_EQ(p->GetCommitted(), 0u);
    EXPECT_EQ(p->IsTechniqueResearching(2), false);
    EXPECT_EQ(forge->HasUpgrade(), 0);
}

TEST_F(BuildingTest, ABatchOfFourDockedUnitsBecomesExactlyOneUnit)
{
    Building* dock = Place(3, 0, 40, 40, 1);
    // A docked unit leaves the world: its record stays with the building.
    const auto dockOne = [&](float x) {
        Unit* u = Spawn(7, 0, x, 30);
        ASSERT_EQ(DockingManager::Dock(dock, u), 1);
        u->Kill();
    };
    for (int32_t i = 0; i < 3; ++i)
        dockOne(30.0f + 2.0f * static_cast<float>(i));
    EXPECT_EQ(dock->StartQueue(Now()), 0);  // three are not a batch
    dockOne(38);
    Turn();
    ASSERT_EQ(dock->StartQueue(Now()), 1);
    EXPECT_EQ(DockingManager::CountDocked(dock), 0u);
    EXPECT_EQ(CountUnitsOfKind(0, 7), 0u);  // all four went into the batch
    EXPECT_EQ(dock->GetQueueCount(), 4u);
    for (uint32_t t = 1; t < TurnsFor(30.0f); ++t)
        Turn();
    EXPECT_EQ(dock->IsQueueRunning(), 1);
    Turn();
    EXPECT_EQ(dock->IsQueueRunning(), 0);
    EXPECT_EQ(CountUnitsOfKind(0, 24), 1u);
    EXPECT_EQ(CountUnitsOfKind(0, 7), 0u);
    dock->EjectOccupant();  // nothing of the batch is left to let out
    EXPECT_EQ(CountUnitsOfKind(0, 7), 0u);
}

TEST_F(BuildingTest, ABatchThatMakesKind39CallsItOutWithItsSoundAtTheBuilding)
{
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    struct Case
    {
        int32_t dock, output, calls;
    };
    float x = 40.0f;
    for (const Case& c : {Case{3, 24, 0}, Case{7, 39, 1}}) {
        SCOPED_TRACE(c.dock);
        Building* dock = Place(c.dock, 0, x, 40, 1);
        for (int32_t i = 0; i < 4; ++i) {
            Unit* u = Spawn(7, 0, x - 8.0f + 2.0f * static_cast<float>(i), 30);
            ASSERT_EQ(DockingManager::Dock(dock, u), 1);
            u->Kill();
        }
        Turn();
        ASSERT_EQ(dock->StartQueue(Now()), 1);
        door.Clear();
        for (uint32_t t = 0; t <= TurnsFor(30.0f) && dock->IsQueueRunning(); ++t)
            Turn();
        ASSERT_EQ(dock->IsQueueRunning(), 0);
        EXPECT_EQ(CountUnitsOfKind(0, c.output), 1u);
        int calls = 0;
        for (const std::string& line : door.Lines())
            if (line.rfind("SoundEventAt 416 ", 0) == 0) {
                ++calls;
                EXPECT_NEAR(std::stof(line.substr(17)), dock->m_Position.x, 0.01f) << line;
            }
        EXPECT_EQ(calls, c.calls);
        x += 40.0f;
    }
}

// --- Garrison, stables, gather point -----------------------------------------------------

TEST_F(BuildingTest, AWatchtowerWithoutAGarrisonOnDutyHasHalfItsRange)
{
    Building* tower = Place(13, 0, 40, 40, 0);
    EXPECT_EQ(tower->GetRange(), 7);  // under construction: the row's range
    tower->CompleteConstruction();
    EXPECT_EQ(tower->GetRange(), 3);
    EXPECT_EQ(Place(2, 0, 60, 60, 1)->GetRange(), 8);
}

// The fixture's world row gives the wild horses' pause (C1/C2) values of its
// own, so a fall that read them would come out ten times too hard.
TEST_F(BuildingTest, AFallenTowersGarrisonFallsByTheWorldsDamagePerUnitOfHeight)
{
    Building* tower = Place(13, 0, 40, 40, 1);
    Unit* archer = Spawn(7, 0, 40, 40);
    archer->m_Position.z = gLevel.GetTerrain()->GetHeight(40, 40) + 6.0f;
    tower->SetGarrison(archer);
    tower->ChangeHitPoints(-(tower->GetMaxHitPoints() << 16));
    ASSERT_TRUE(tower->IsDead());
    const Order* fall = archer->GetCurrentOrder();
    ASSERT_NE(fall, nullptr);
    EXPECT_EQ(fall->m_Kind, ORDER_FALL_FROM_TOWER);
    EXPECT_FLOAT_EQ(fall->GetFloat(20), 60.0f);
}

TEST_F(BuildingTest, StablesKeepSixHorsesOrEightCreaturesAndOtherBuildingsCountAsFull)
{
    Building* hall = Place(2, 0, 20, 20, 1);
    EXPECT_EQ(hall->IsStableFull(), 1);
    EXPECT_EQ(hall->GetStableHorseCount(), -1);
    Unit* horse = Spawn(81, 0, 50, 50);
    Building* stable = Place(10, 0, 40, 40, 1);
    for (int32_t i = 0; i < 6; ++i)
        ASSERT_EQ(stable->AddHorse(horse), 1) << i;
    EXPECT_EQ(stable->AddHorse(horse), 0);
    EXPECT_EQ(stable->GetStableHorseCount(), 6);
    ASSERT_NE(stable->TakeHorse(), nullptr);
    EXPECT_EQ(stable->GetStableHorseCount(), 5);
    // With the unit pool full no horse can come out: it stays inside.
    while (UnitManager::CreateUnit(3, 0, Z_Vector(90, 90, 0), 0.0f) != nullptr) {
    }
    EXPECT_EQ(stable->TakeHorse(), nullptr);
    EXPECT_EQ(stable->GetStableHorseCount(), 5);
    Building* creatures = Place(68, 0, 60, 60, 1);
    for (int32_t i = 0; i < 3; ++i)
        creatures->AddHorse(horse);
    EXPECT_EQ(creatures->GetStableCreatureCount(), 6);
    creatures->AddHorse(horse);
    EXPECT_EQ(creatures->GetStableCreatureCount(), 8);  // 6 + 2
    EXPECT_EQ(creatures->AddHorse(horse), 0);
    creatures->m_CreatureCount = 7;
    creatures->AddHorse(horse);
    EXPECT_EQ(creatures->GetStableCreatureCount(), 8);  // 7 + 2 stops at 8
}

TEST_F(BuildingTest, HorsesLeaveAStableInTheCoatTheyWentInWith)
{
    // {stable kind, coat going in, coat coming out}: a wild coat comes out
    // tame (+5), a clan-2 stable gives every horse its own coat 10.
    const struct
    {
        int32_t stable, in, out;
    } cases[] = {{10, 2, 7}, {10, 0, 5}, {10, 6, 6}, {10, 10, 10}, {49, 2, 10}, {49, 7, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stable << " " << c.in);
        Building* stable = Place(c.stable, 0, 40, 40, 1);
        Unit* horse = Spawn(81, 0, 50, 50);
        horse->SetTextureSet(c.in);
        ASSERT_EQ(stable->AddHorse(horse), 1);
        UnitManager::DestroyUnit(horse);
        Unit* out = stable->TakeHorse();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->m_TextureSet, c.out);
        UnitManager::DestroyUnit(out);
        BuildingManager::DestroyBuilding(stable);
    }
}

TEST_F(BuildingTest, AKeeperTrainedAtTheCreatureStableLeadsCreaturesUpToItsHerdSize)
{
    Building* creatures = Place(68, 0, 40, 40, 1);
    creatures->m_CreatureCount = 5;
    ASSERT_EQ(creatures->AcceptTrainee(Spawn(3, 0, 40, 30)), 1);
    for (uint32_t t = 0; t < TurnsFor(1.0f) && creatures->HasOccupant(); ++t)
        Turn();
    ASSERT_EQ(CountUnitsOfKind(0, 50), 1u);
    EXPECT_EQ(creatures->GetStableCreatureCount(), 2);  // three went with it
    Unit* keeper = nullptr;
    uint32_t cursor = 0;
    std::vector<Unit*> led;
    for (Unit* u = UnitManager::FirstPlayerUnit(0, &cursor); u != nullptr; u = UnitManager::NextPlayerUnit(0, &cursor))
        if (u->m_Kind == 50)
            keeper = u;
    cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(0, &cursor); u != nullptr; u = UnitManager::NextPlayerUnit(0, &cursor))
        if (u->m_Kind == UNIT_KIND_CREATURE && u->m_pHerdLeader == keeper)
            led.push_back(u);
    ASSERT_EQ(led.size(), 3u);
    EXPECT_EQ(led[0]->m_Orders.GetBase()->order.GetInt(24), 27);
}

TEST_F(BuildingTest, AUnitLeavingABuildingFadesInAndAStableCreatureKeepsToItsStable)
{
    Turn();
    const uint32_t now = gGameClock.GetGameTime();
    ASSERT_NE(now, 0u);
    Building* hall = Place(2, 0, 40, 40, 1);
    Unit* u = hall->SpawnUnit(3, 0);
    ASSERT_NE(u, nullptr);
    EXPECT_FLOAT_EQ(u->GetSpawnFade(now + 500), 0.5f);
    EXPECT_FLOAT_EQ(u->GetSpawnFade(now + 1000), 1.0f);
    Building* creatures = Place(68, 0, 60, 40, 1);
    creatures->m_CreatureCount = 1;
    Unit* creature = creatures->TakeHorse();
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->m_Orders.GetBase()->order.GetInt(24), 25);
    EXPECT_FLOAT_EQ(creature->GetSpawnFade(now + 250), 0.25f);
}

TEST_F(BuildingTest, CreaturesWaitingInABuildingJoinTheUnitThatLeavesWhileItHasRoom)
{
    Building* hall = Place(2, 0, 40, 40, 1);
    std::vector<Unit*> waiting;
    for (int32_t i = 0; i < 5; ++i) {
        Unit* c = Spawn(UNIT_KIND_CREATURE, 0, 60.0f + i, 60.0f);
        c->ChangeType(UNIT_KIND_CREATURE, 0);  // herds are neutral until they go in with a leader
        OrderNode* base = c->m_Orders.GetBase();
        ASSERT_NE(base, nullptr);
        base->order.m_Kind = ORDER_FOLLOWER;
        base->order.SetInt(24, 29);
        base->order.SetInt(28, i < 4 ? hall->GetHandle() : 0x7FFF);  // the last waits elsewhere
        waiting.push_back(c);
    }
    // A kind without a herd takes none; the keeper takes three of the four.
    ASSERT_NE(hall->SpawnUnit(7, 0), nullptr);
    for (Unit* c : waiting)
        EXPECT_EQ(c->m_pHerdLeader, nullptr);
    Unit* keeper = hall->SpawnUnit(50, 0);
    ASSERT_NE(keeper, nullptr);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(waiting[i]->m_pHerdLeader, i < 3 ? keeper : nullptr) << i;
        EXPECT_EQ(waiting[i]->m_Orders.GetBase()->order.GetInt(24), i < 3 ? 27 : 29) << i;
    }
}

TEST_F(BuildingTest, AGatherPointInsideTheBuildingsBoxIsCleared)
{
    Building* hall = Place(2, 0, 40, 40, 1);
    hall->SetRallyPoint(41.0f, 40.5f, 1, 2);
    EXPECT_EQ(hall->HasRallyPoint(), 0);
    hall->SetRallyPoint(50.0f, 40.0f, 1, 2);
    EXPECT_EQ(hall->HasRallyPoint(), 1);
    Building* housing = Place(12, 0, 60, 60, 1);  // extra housing takes none
    housing->SetRallyPoint(70.0f, 70.0f, 0, 0);
    EXPECT_EQ(housing->HasRallyPoint(), 0);
}

// --- Manager ------------------------------------------------------------------------------

TEST_F(BuildingTest, KindListsHoldCompleteBuildingsAndTheSyncLogOnlyTheirHeads)
{
    EXPECT_EQ(BuildingManager::LogSyncData(0), 0u);
    Building* site = Place(6, 0, 30, 30, 0);
    EXPECT_EQ(BuildingManager::LogSyncData(0), 0u);  // under construction only: nothing
    EXPECT_EQ(BuildingManager::GetPlayerBuildingCount(0), 1u);
    site->CompleteConstruction();
    const uint32_t one = BuildingManager::LogSyncData(0);
    EXPECT_NE(one, 0u);
    Building* second = Place(6, 0, 50, 30, 1);
    EXPECT_EQ(BuildingManager::GetNthOfKind(0, 6, 1), second);
    EXPECT_EQ(BuildingManager::LogSyncData(0), one);  // the head describes the list
    site->Destroy();
    EXPECT_EQ(BuildingManager::GetFirstOfKind(0, 6), second);
    EXPECT_EQ(BuildingManager::GetKindCount(0, 6), 1u);
    // A granting kind counts its grant once however many the player owns;
    // a tower under construction uses one.
    EXPECT_EQ(BuildingManager::GetKindLimit(0, 13), 2);
    Place(6, 0, 70, 30, 1);
    EXPECT_EQ(BuildingManager::GetKindLimit(0, 13), 2);
    Place(13, 0, 70, 70, 0);
    EXPECT_EQ(BuildingManager::GetRemainingKindAllowance(0, 13), 1);
    EXPECT_EQ(BuildingManager::IsKindBarred(0, 13), 0);
    Place(13, 0, 90, 70, 0);
    EXPECT_EQ(BuildingManager::IsKindBarred(0, 13), 1);
    EXPECT_EQ(BuildingManager::GetKindLimit(0, 2), -1);
    EXPECT_EQ(BuildingManager::IsBelowKindLimit(0, 2), 1);
}

TEST_F(BuildingTest, TheNextHutFollowsTheSelectionAndTheGrantingKindsAreThoseNotYetBuilt)
{
    // The hut (6) grants the watchtower (13) until the player has one.
    std::vector<int32_t> kinds;
    EXPECT_EQ(BuildingManager::ListGrantingKinds(0, 13, kinds), 1);
    EXPECT_EQ(kinds, std::vector<int32_t>{6});
    EXPECT_EQ(BuildingManager::ListGrantingKinds(0, 2, kinds), 0);  // not limited
    EXPECT_TRUE(kinds.empty());
    EXPECT_EQ(BuildingManager::SelectNextHut(0), nullptr);
    Building* a = Place(6, 0, 30, 30, 1);
    Building* b = Place(6, 0, 50, 30, 1);
    Building* hall = Place(2, 0, 70, 30, 1);
    EXPECT_EQ(BuildingManager::ListGrantingKinds(0, 13, kinds), 0);
    // The local player's selection is the interface's: the door answers it.
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    door.SetSelectedBuilding(hall);
    EXPECT_EQ(BuildingManager::SelectNextHut(0), a);
    door.SetSelectedBuilding(a);
    EXPECT_EQ(BuildingManager::SelectNextHut(0), b);
    door.SetSelectedBuilding(b);
    EXPECT_EQ(BuildingManager::SelectNextHut(0), a);
}

TEST_F(BuildingTest, MorphingAtHalfHitPointsGivesTheNewKindHalfItsOwn)
{
    Building* hut = Place(6, 0, 30, 30, 1);
    hut->ChangeHitPoints(-(150 << 16));
    Building* hall = BuildingManager::MorphBuilding(hut, 2, 1);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->GetOwner(), 1);
    EXPECT_EQ(hall->IsComplete(), 1);
    EXPECT_NEAR(hall->GetHitPoints() / 65536.0, 300.0, 0.5);
    EXPECT_FLOAT_EQ(hall->m_Position.x, 30.0f);
}

TEST_F(BuildingTest, RowsThatNameUnknownKindsOrNegativeValuesAreRefusedWithRowAndColumn)
{
    const struct
    {
        const char* row;
        const char* message;
    } cases[] = {
        {"row 5 C30=200\n", "Data_Buildings row 5 column 30: unknown unit kind 200"},
        {"row 9 C16=-1\n", "Data_Buildings row 9 column 16: negative hit points"},
        {"row 11 C32=-2.0\n", "Data_Buildings row 11 column 32: negative or bad training time"},
        {"row 12 C25=-5\n", "Data_Buildings row 12 column 25: negative cost"},
        {"row 14 C76=500\n", "Data_Buildings row 14 column 76: unknown unit kind 500"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(LoadData({{"Data_Buildings", std::string("default C2=-1 C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 "
                                                             "C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 C50=-1 "
                                                             "C70=-1 C76=-1 C84=-1\n") +
                                                     c.row}}));
        std::string error;
        EXPECT_EQ(BuildingData::CheckRows(&error), 0) << c.row;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(BuildingManager::Init(), 0);
        EXPECT_EQ(std::string(BuildingManager::GetLastError()), c.message);
    }
}

}  // namespace

namespace {

TEST(BuildingDataTest, TheShippedBuildingsPassTheChecks)
{
    ASSERT_TRUE(gDatLoader.Load(Z_String(OT_GAME_DIR "/Orvane Tessel.Dat")));
    std::string error;
    EXPECT_EQ(BuildingData::CheckRows(&error), 1) << error;
    // Every played clan has its hut, keep, well and watchtower.
    for (int32_t kind : {6, 5, 14, 13, 32, 29, 40, 39, 46, 45, 54, 53, 59, 58, 67, 66})
        EXPECT_GT(gDatLoader.GetBuildings(kind)->maxHitPoints, 0) << kind;
    gDatLoader.Free();
}

}  // namespace

// A script's AI building limits belong to its game: the next level starts
// from the game data's limits for every player.
TEST_F(BuildingTest, AIBuildingLimitsSetInOneGameAreTheDatasAgainAtTheNextLevel)
{
    const DatBuildingsRow* hut = BuildingData::FindRow(6);
    ASSERT_NE(hut, nullptr);
    for (int32_t player : {0, 1, 7})
        BuildingManager::SetAIBuildingLimit(player, 6, hut->aiBuildingLimit + 7);
    EXPECT_EQ(BuildingManager::GetAIBuildingLimit(1, 6), hut->aiBuildingLimit + 7);
    BuildingManager::Reset();
    for (int32_t player : {0, 1, 7})
        EXPECT_EQ(BuildingManager::GetAIBuildingLimit(player, 6), hut->aiBuildingLimit) << player;
}
