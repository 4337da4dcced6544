#include <gtest/gtest.h>

#include <vector>

#include "AI/AI.h"
#include "AI/AIGearTactics.h"
#include "AI/AIWarParty.h"
#include "AIWarTestGame.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "z_standard/Z_Random.h"

namespace {

using Kind = AIGearActionKind;

// Computer player 1 (enemy: player 2) with gear units on a clear field. Each
// case takes a lane of its own (two columns of ten on the 64 x 64 map): the
// unit stands at U, its attacker or target at T, 9 to the east, and the units
// that engage it 15 to the east, out of every count.
class AIGearTacticsTest : public AIWarGameTest
{
protected:
    void SetUp() override
    {
        AIWarGameTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(MagicAbilityManager::Init(), 1);
        ASSERT_EQ(BattleGearManager::Init(), 1);
        Computer()->SetEnemyPlayer(2);
    }
    void TearDown() override
    {
        BattleGearManager::Shutdown();
        MagicAbilityManager::Shutdown();
        AIWarGameTest::TearDown();
    }

    // The unit with the gear, its health fraction and k attackers (far
    // away, so that they count nowhere else).
    Unit* Geared(int32_t gear, float health, int32_t attackers)
    {
        m_U = Z_Vector(2.0f + 24.0f * static_cast<float>(m_Lane / 10), 3.0f + 6.5f * static_cast<float>(m_Lane % 10),
                       0.0f);
        ++m_Lane;
        Unit* u = Spawn(AI_TEST_SOLDIER, 1, m_U.x, m_U.y);
        u->EquipBattleGear(gear);
        u->SetHealth(static_cast<int32_t>(health * static_cast<float>(u->GetMaxHealth()) * 65536.0f));
        for (int32_t i = 0; i < attackers; ++i)
            u->AddAttacker(Spawn(AI_TEST_SOLDIER, 2, m_U.x + 15.0f + 1.5f * static_cast<float>(i), m_U.y));
        return u;
    }
    Z_Vector U() const { return m_U; }
    Z_Vector T() const { return Z_Vector(m_U.x + 9.0f, m_U.y, 0.0f); }
    Unit* Other() { return Spawn(AI_TEST_SOLDIER, 2, T().x, T().y); }
    void EnemiesAt(const Z_Vector& p, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            Spawn(AI_TEST_SOLDIER, 2, p.x + 1.5f * static_cast<float>(i), p.y + 1.0f);
    }

    int32_t m_Lane = 0;
    Z_Vector m_U;
};

struct Row
{
    int32_t gear;
    float health;
    int32_t attackers;
    int32_t enemiesAtUnit, enemiesAtTarget;
    Kind expected;
};

}  // namespace

// Table 1, a unit that is attacked: each row's condition met fires its
// action, one step short does nothing.
TEST_F(AIGearTacticsTest, AnAttackedUnitUsesItsGearByTheRowOfItsGear)
{
    const Row rows[] = {
        {2, 1.0f, 2, 0, 0, Kind::Activate},  {2, 1.0f, 1, 0, 0, Kind::None},
        {9, 1.0f, 3, 0, 0, Kind::Activate},  {95, 1.0f, 2, 0, 0, Kind::None},
        {12, 1.0f, 0, 0, 0, Kind::Activate}, {14, 0.1f, 0, 0, 0, Kind::ActivateFlag},
        {14, 0.2f, 0, 0, 0, Kind::None},     {17, 0.3f, 0, 0, 0, Kind::Activate},
        {31, 0.3f, 0, 0, 0, Kind::Activate}, {72, 0.4f, 0, 0, 0, Kind::None},
        {60, 1.0f, 0, 0, 2, Kind::Activate}, {60, 1.0f, 0, 0, 1, Kind::None},
        {96, 1.0f, 0, 3, 0, Kind::Activate}, {96, 1.0f, 0, 2, 0, Kind::None},
        {93, 1.0f, 3, 0, 0, Kind::UseOn},    {100, 1.0f, 2, 0, 0, Kind::Start},
        {66, 1.0f, 0, 0, 0, Kind::Cancel},   {76, 1.0f, 2, 0, 0, Kind::Activate},
        {50, 1.0f, 5, 5, 5, Kind::None},
    };
    for (const Row& r : rows) {
        Unit* unit = Geared(r.gear, r.health, r.attackers);
        EnemiesAt(U(), r.enemiesAtUnit);
        // The attacker counts among the enemies at its own position.
        EnemiesAt(T(), r.enemiesAtTarget);
        Unit* attacker = Other();
        AIGearTactics tactics(*Computer());
        const AIGearAction a = tactics.WhenAttacked(unit, attacker);
        EXPECT_EQ(a.m_Kind, r.expected) << "gear " << r.gear << " health " << r.health << " k " << r.attackers;
        if (a.m_Kind == Kind::UseOn) {
            EXPECT_EQ(a.m_Target, attacker) << "gear " << r.gear;
        }
        unit->Kill();
    }
}

// A queued ability order blocks every row but the no-gate ones.
TEST_F(AIGearTacticsTest, AQueuedAbilityOrderBlocksTheGatedRows)
{
    Unit* unit = Geared(12, 1.0f, 0);
    Order use;
    use.m_Kind = ORDER_USE_ABILITY;
    use.m_Priority = 1;
    unit->QueueOrder(use);
    Unit* attacker = Other();
    AIGearTactics tactics(*Computer());
    ASSERT_TRUE(unit->HasOrder(ORDER_USE_ABILITY));
    EXPECT_EQ(tactics.WhenAttacked(unit, attacker).m_Kind, Kind::None);
    unit->EquipBattleGear(66);
    EXPECT_EQ(tactics.WhenAttacked(unit, attacker).m_Kind, Kind::Cancel);
}

// Gear 22 draws from the computer players' stream only against a rider.
TEST_F(AIGearTacticsTest, GearTwentyTwoDrawsOnlyAgainstARider)
{
    Unit* unit = Geared(22, 1.0f, 0);
    Unit* walker = Other();
    AIGearTactics tactics(*Computer());
    Z_Random before = gAIRand;
    EXPECT_EQ(tactics.WhenAttacked(unit, walker).m_Kind, Kind::None);
    EXPECT_EQ(gAIRand.Next(), before.Next()) << "a draw was made against a walker";
    walker->m_Riding = 1;
    before = gAIRand;
    tactics.WhenAttacked(unit, walker);
    EXPECT_NE(gAIRand.Next(), before.Next()) << "no draw against a rider";
}

// Table 2, a unit that attacks a unit or a building.
TEST_F(AIGearTacticsTest, AnAttackingUnitUsesItsGearByTheRowOfItsGear)
{
    struct Case
    {
        int32_t gear;
        bool building;
        int32_t enemiesAtTarget;
        Kind expected;
        bool endSwing;
    };
    const Case cases[] = {
        {0, false, 0, Kind::Cancel, false},      {0, true, 0, Kind::Activate, true},
        {1, false, 0, Kind::Cancel, false},      {3, true, 0, Kind::Activate, true},
        {3, false, 0, Kind::None, false},        {11, false, 0, Kind::Deactivate, false},
        {21, false, 0, Kind::Activate, false},   {26, false, 0, Kind::Activate, true},
        {69, false, 0, Kind::Deactivate, false}, {9, false, 2, Kind::Activate, true},
        {9, false, 1, Kind::None, false},        {28, false, 0, Kind::Deactivate, false},
        {28, false, 2, Kind::Activate, false},
    };
    Building* tower = Place(AI_TEST_TOWER, 2, 60.0f, 60.0f);
    ASSERT_NE(tower, nullptr);
    for (const Case& c : cases) {
        Unit* unit = Geared(c.gear, 1.0f, 0);
        EnemiesAt(T(), c.enemiesAtTarget);
        Unit* target = Other();
        AIGearTactics tactics(*Computer());
        const AIGearAction a =
            c.building ? tactics.WhenAttacking(unit, nullptr, tower) : tactics.WhenAttacking(unit, target, nullptr);
        EXPECT_EQ(a.m_Kind, c.expected) << "gear " << c.gear;
        EXPECT_EQ(a.m_EndSwing, c.endSwing) << "gear " << c.gear;
        unit->Kill();
    }
}

// Table 3 (a target taken on its own), table 4 (gear just fitted) and
// table 5 (the periodic review).
TEST_F(AIGearTacticsTest, AutoTargetFittingAndReviewRulesFire)
{
    AI* ai = Computer();
    AIGearTactics tactics(*ai);
    Unit* carer = Geared(84, 0.4f, 0);
    Unit* target = Other();
    EXPECT_EQ(tactics.WhenAutoTargeting(carer, carer, target).m_Kind, Kind::None) << "only itself is wounded";
    Spawn(AI_TEST_SOLDIER, 1, U().x + 1.5f, U().y)->SetHealth(30 << 16);
    EXPECT_EQ(tactics.WhenAutoTargeting(carer, carer, target).m_Kind, Kind::Activate);
    carer->Kill();

    Unit* fitted = Geared(65, 1.0f, 0);
    EXPECT_EQ(tactics.WhenGearFitted(fitted).m_Kind, Kind::None) << "no home defence";
    AIWarParty* home = TakeParty();
    Unit* leader = Spawn(AI_TEST_SOLDIER, 1, 60.0f, 40.0f);
    home->AddMember(leader, -1);
    home->SetMission(AI_MISSION_HOME_DEFENCE, 35, -1, -1, 0, 0, 0);
    home->PickLeader();
    const AIGearAction onLeader = tactics.WhenGearFitted(fitted);
    EXPECT_EQ(onLeader.m_Kind, Kind::UseOn);
    EXPECT_EQ(onLeader.m_Target, leader);
    fitted->Kill();

    const struct
    {
        int32_t gear;
        int32_t attackers;
        Kind expected;
    } reviews[] = {
        {76, 3, Kind::Deactivate}, {4, 0, Kind::Cancel}, {4, 1, Kind::None},
        {99, 0, Kind::Deactivate}, {0, 0, Kind::Cancel}, {0, 1, Kind::None},
    };
    for (const auto& r : reviews) {
        Unit* u = Geared(r.gear, 1.0f, r.attackers);
        EXPECT_EQ(tactics.WhenReviewed(u).m_Kind, r.expected) << "gear " << r.gear << " k " << r.attackers;
        u->Kill();
    }
}
