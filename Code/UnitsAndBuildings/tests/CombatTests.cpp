// The attack order, target acquisition and the engagements on a flat level
// with two enemy players: the rules of the attack's entry points and of its
// timers, a stance that never moves, the reach of a call for help, the ring
// of attackers and the costs that rank targets.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "MotionTestSupport.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "z_standard/Z_Fixed.h"

namespace {

constexpr int32_t kFighterKind = 20;  // melee only, no weapon of its own
constexpr int32_t kArcherKind = 23;   // a sword, and a bow from 3 to 12
constexpr int32_t kRiderKind = 24;    // melee, aims 90 degrees off when riding
constexpr int32_t kShooterKind = 25;  // a bow from 3 to 12 and no close weapon

class CombatTest : public MotionFixture
{
protected:
    void SetUp() override
    {
        m_ExtraData["Data_Units"] =
            "default C31=1.0 C32=1.0 C33=1.0 C34=1.0 C35=1.0 C36=1.0\nrow 23 C97=1 C21=3 C22=2\n"
            "row 24 C97=1 C38=90.0\nrow 25 C97=0 C22=2\n";
        // Abilities 5 and 6 make their user no target (either flag); 7 not,
        // though it sets the two columns before them.
        m_ExtraData["Data_Abilities"] = "row 5 C163=1\nrow 6 C164=1\nrow 7 C141=1 C142=1\n";
        m_ExtraData["Data_Weapons"] = "row 2 C1=10.0 C8=3.0 C9=12.0 C10=12.0\nrow 3 C1=10.0 C9=1.0 C10=1.0\n";
        m_ExtraData["Data_Clans"] = "row 1 C20=10.0\n";
        MotionFixture::SetUp();
        Z_InitTrigTables();
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        const std::string level = std::string(kFlatLevel) + "player 0 0 0 0\nplayer 1 0 1 1\n";
        ASSERT_TRUE(StartLevel(level.c_str()));
        PlayerManager::CreatePlayers();
        ASSERT_TRUE(PlayerManager::AreEnemies(0, 1));
    }
    void TearDown() override
    {
        PlayerManager::DestroyPlayers();
        MotionFixture::TearDown();
    }

    // Every unit made by a case goes before the next case.
    void ClearUnits()
    {
        for (Unit* u : m_Made)
            if (u->IsInUse())
                UnitManager::DestroyUnit(u);
        m_Made.clear();
    }
    Unit* Make(int32_t kind, float x, float y, int32_t owner)
    {
        Unit* u = MakeUnit(kind, x, y, owner);
        if (u != nullptr) {
            u->m_AnchorPos = u->m_Position;
            m_Made.push_back(u);
        }
        return u;
    }
    static void UseAbility(Unit* u, int32_t ability)
    {
        Order o;
        o.m_Kind = ORDER_USE_ABILITY;
        o.m_Priority = 1;
        o.SetInt(20, 54);  // waiting while the ability works
        o.SetInt(24, ability);
        u->PushOrder(o, 0);
    }
    static bool Attacks(const Unit* u, const Unit* target)
    {
        return IsAttackOn(u->GetCurrentOrder(), OBJECT_CLASS_UNIT, target->GetHandle()) != 0;
    }
    // The displacement that the unit's running nudge will have made.
    static Z_Vector NudgeOf(Unit* u)
    {
        Z_Vector piece;
        u->GetNudgeStep(piece, 100000);
        return piece;
    }

    std::vector<Unit*> m_Made;
};

TEST_F(CombatTest, ScriptedCasesOfTheAttackRules)
{
    const struct
    {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"an allied target is refused; an enemy is not",
         [&] {
             Unit* u = Make(kFighterKind, 30, 30, 0);
             Unit* friendUnit = Make(kFighterKind, 32, 30, 0);
             Unit* enemy = Make(kFighterKind, 34, 30, 1);
             EXPECT_EQ(u->IssueAttack(friendUnit, 1, 0, 1, 0), 0);
             EXPECT_EQ(u->GetOrderCount(), 1);
             EXPECT_EQ(u->IssueAttack(enemy, 1, 0, 1, 0), 1);
             EXPECT_TRUE(Attacks(u, enemy));
             // The same target again only makes the order a commanded one.
             u->GetCurrentOrder()->m_Modifier = 0;
             EXPECT_EQ(u->IssueAttack(enemy, 1, 0, 1, 0), 1);
             EXPECT_EQ(u->GetOrderCount(), 2);
             EXPECT_EQ(u->GetCurrentOrder()->m_Modifier, 1);
         }},
        {"the order flag lasts 3000 ms, 800 ms when badly wounded",
         [&] {
             for (const bool wounded : {false, true}) {
                 Unit* u = Make(kFighterKind, 30, 30, 0);
                 if (wounded)
                     u->m_Health = 10 * 65536;
                 const uint32_t hold = wounded ? 800 : 3000;
                 u->SetOrderFlag(5000);
                 u->SetOrderFlag(5500);  // a second command keeps the first stamp
                 u->UpdateOrderFlag(5000 + hold - 1);
                 EXPECT_EQ(u->m_OrderFlag, 1) << wounded;
                 u->UpdateOrderFlag(5000 + hold);
                 EXPECT_EQ(u->m_OrderFlag, 0) << wounded;
             }
         }},
        {"a command 1 ms into a melee runs 1600 ms after the melee began, once",
         [&] {
             Unit* u = Make(kFighterKind, 30, 30, 0);
             Unit* enemy = Make(kFighterKind, 40, 30, 1);
             u->m_EngageStarted = 1;
             u->m_EngageTime = 1000;
             EXPECT_EQ(u->DeferAttack(enemy, 1, 0, 1, 0), 1);
             u->ReissueDeferredOrder(2599);
             EXPECT_FALSE(Attacks(u, enemy));
             u->ReissueDeferredOrder(2600);
             EXPECT_TRUE(Attacks(u, enemy));
             EXPECT_EQ(u->m_EngageStarted, 0);
             u->ReissueDeferredOrder(2700);
             EXPECT_EQ(u->GetOrderCount(), 2);
         }},
        {"a deferred attack on a target that is gone is dropped",
         [&] {
             Unit* u = Make(kFighterKind, 30, 30, 0);
             Unit* enemy = Make(kFighterKind, 40, 30, 1);
             u->m_EngageStarted = 1;
             u->m_EngageTime = 0;
             u->DeferAttack(enemy, 1, 0, 1, 0);
             UnitManager::DestroyUnit(enemy);
             u->ReissueDeferredOrder(1600);
             EXPECT_EQ(u->GetOrderCount(), 1);
             EXPECT_EQ(u->m_HasDeferredOrder, 0);
         }},
        {"a stand (priority 4) attack on a target out of reach ends without a step",
         [&] {
             Unit* u = Make(kArcherKind, 30, 30, 0);
             Unit* enemy = Make(kFighterKind, 60, 30, 1);
             ASSERT_EQ(u->IssueAttack(enemy, 1, 0, 4, 0), 1);
             const Z_Vector before = u->m_Position;
             u->StepAttack(0);
             EXPECT_EQ(u->GetOrderCount(), 1);
             EXPECT_NE(u->GetCurrentOrderKind(), ORDER_MOVE);
             EXPECT_EQ(u->m_Position.x, before.x);
             EXPECT_EQ(u->m_Position.y, before.y);
         }},
        {"a call for help reaches two rings of neighbours and no peasant",
         [&] {
             Unit* victim = Make(kFighterKind, 30, 30, 0);
             Unit* attacker = Make(kFighterKind, 30, 26, 1);
             Unit* first = Make(kFighterKind, 38, 30, 0);   // 8 from the victim
             Unit* second = Make(kFighterKind, 46, 30, 0);  // 8 from the first
             Unit* third = Make(kFighterKind, 54, 30, 0);   // 8 from the second only
             Unit* peasant = Make(kPeasantKind, 30, 34, 0);
             victim->CallForHelp(attacker);
             EXPECT_TRUE(Attacks(first, attacker));
             EXPECT_TRUE(Attacks(second, attacker));
             EXPECT_FALSE(Attacks(third, attacker));
             EXPECT_FALSE(Attacks(peasant, attacker));
             EXPECT_EQ(third->GetOrderCount(), 1);
             EXPECT_EQ(peasant->GetOrderCount(), 1);
         }},
        {"a ring of four slots for three attackers leaves the farthest slot empty",
         [&] {
             Unit* defender = Make(kFighterKind, 30, 30, 0);
             Unit* a = Make(kFighterKind, 32.5f, 30, 1);  // the reference: slot 0
             Unit* b = Make(kFighterKind, 31, 33.5f, 1);  // nearest slot 1 (30, 32.5)
             Unit* c = Make(kFighterKind, 26, 31, 1);     // nearest slot 2 (27.5, 30)
             for (Unit* x : {a, b, c})
                 defender->AddAttacker(x);
             ASSERT_EQ(defender->GetMaxAttackers(), 4);
             defender->ArrangeAttackers();
             EXPECT_EQ(a->GetNudgeTimeLeft(), 0u);  // already on its slot
             const struct
             {
                 Unit* unit;
                 Z_Vector slot;
             } moved[] = {{b, Z_Vector(30, 32.5f, 0)}, {c, Z_Vector(27.5f, 30, 0)}};
             for (const auto& m : moved) {
                 EXPECT_GT(m.unit->GetNudgeTimeLeft(), 0u);
                 EXPECT_LE(m.unit->GetNudgeTimeLeft(), 400u);
                 const Z_Vector step = NudgeOf(m.unit);
                 EXPECT_NEAR(std::sqrt(step.x * step.x + step.y * step.y), 1.0f, 1e-4f);
                 // Toward its own slot, never toward the empty one (30, 27.5).
                 const Z_Vector to(m.slot.x - m.unit->m_AnchorPos.x, m.slot.y - m.unit->m_AnchorPos.y, 0);
                 EXPECT_GT(step.x * to.x + step.y * to.y, 0.0f);
             }
         }},
        {"a ranged target inside the minimum range costs 10000 more seconds",
         [&] {
             Unit* u = Make(kArcherKind, 30, 30, 0);
             Unit* near = Make(kFighterKind, 31.5f, 30, 1);
             Unit* far = Make(kFighterKind, 38, 30, 1);
             const float atHand = EstimateKillTime(u, near, 1, 1);
             const float inBand = EstimateKillTime(u, far, 1, 1);
             ASSERT_GE(inBand, 0.0f);
             EXPECT_NEAR(atHand - inBand, 10000.0f, 1.0f);
             // Without travel the distance does not count.
             EXPECT_FLOAT_EQ(EstimateKillTime(u, near, 1, 0), EstimateKillTime(u, far, 1, 0));
         }},
        {"an idle soldier scans on its first turn, then every sixth; a kill forces one",
         [&] {
             Unit* u = Make(kArcherKind, 30, 30, 0);
             EXPECT_EQ(u->m_AcquireCountdown, 0);
             u->AcquireTarget(0);
             EXPECT_EQ(u->m_AcquireCountdown, 5);
             for (int32_t turn = 0; turn < 5; ++turn)
                 u->AcquireTarget(0);
             EXPECT_EQ(u->m_AcquireCountdown, 0);
             // An enemy comes into range between two scans: only a forced
             // scan takes it up at once.
             Unit* enemy = Make(kFighterKind, 36, 30, 1);
             u->AcquireTarget(0);
             EXPECT_TRUE(Attacks(u, enemy));
             u->FinishOrder();
             u->AcquireTarget(0);
             EXPECT_FALSE(Attacks(u, enemy));
             u->AcquireTarget(1);
             EXPECT_TRUE(Attacks(u, enemy));
         }},
        {"an enemy that comes into reach after the turn's first scan, put there or by a step, is found",
         [&] {
             // The scans of one turn know where the index holds each side's
             // units from the first of them: a later filing or move counts.
             Unit* u = Make(kArcherKind, 30, 30, 0);
             Unit* enemy = Make(kFighterKind, 110, 110, 1);
             u->AcquireTarget(1);
             EXPECT_FALSE(Attacks(u, enemy));
             enemy->SetPositionOnGround(Z_Vector(36, 30, 0));
             u->AcquireTarget(1);
             EXPECT_TRUE(Attacks(u, enemy));
             Unit* v = Make(kArcherKind, 90, 30, 0);
             enemy->SetPositionOnGround(Z_Vector(110, 110, 0));
             v->AcquireTarget(1);
             EXPECT_FALSE(Attacks(v, enemy));
             enemy->MoveBy(Z_Vector(0, 0, 0), Z_Vector(-14, -80, 0));
             ASSERT_NEAR(enemy->m_Position.x, 96.0f, 0.01f);
             v->AcquireTarget(1);
             EXPECT_TRUE(Attacks(v, enemy));
         }},
        {"a unit using an ability that makes its user untargetable is no target, nor kept in melee",
         [&] {
             for (const int32_t ability : {5, 6, 7}) {
                 const bool hidden = ability != 7;
                 Unit* u = Make(kArcherKind, 30, 30, 0);
                 Unit* enemy = Make(kFighterKind, 32, 30, 1);
                 UseAbility(enemy, ability);
                 u->AcquireTarget(1);
                 EXPECT_EQ(Attacks(u, enemy), !hidden) << ability;
                 // Already in melee with it: the ability's order step marks
                 // its user as not fighting back, and the melee lets it go.
                 if (!Attacks(u, enemy)) {
                     ASSERT_EQ(u->IssueAttack(enemy, 1, 0, 1, 0), 1);
                 }
                 u->BeginMelee(enemy);
                 enemy->ClearOrders();
                 UseAbility(enemy, ability);
                 StepUseAbilityOrder(enemy, 5000);
                 EXPECT_EQ(enemy->m_OrderFlag, hidden ? 1 : 0) << ability;
                 // (Without an ability at work the step ended the order; it
                 // works on here.)
                 if (enemy->GetCurrentOrderKind() != ORDER_USE_ABILITY)
                     UseAbility(enemy, ability);
                 u->StepMelee(enemy);
                 EXPECT_EQ(Attacks(u, enemy), !hidden) << ability;
                 ClearUnits();
             }
         }},
        {"a shooter without a close weapon leaves a melee: it shoots in its band, else steps back into it",
         [&] {
             // Two such shooters held in a melee would never hurt each other.
             const struct
             {
                 int32_t kind;
                 float gap;
                 bool melee, shoots, backs;
             } rows[] = {{kShooterKind, 1.5f, false, false, true},
                         {kShooterKind, 5.0f, false, true, false},
                         {kArcherKind, 1.5f, true, false, false}};
             for (const auto& r : rows) {
                 Unit* u = Make(r.kind, 30, 30, 0);
                 Unit* enemy = Make(kShooterKind, 30 + r.gap, 30, 1);
                 ASSERT_EQ(u->IssueAttack(enemy, 1, 0, 1, 0), 1);
                 u->BeginMelee(enemy);
                 ASSERT_EQ(u->m_MeleeEngaged, 1);
                 u->StepMelee(enemy);
                 EXPECT_EQ(u->m_MeleeEngaged != 0, r.melee) << r.kind << " " << r.gap;
                 EXPECT_EQ(u->m_RangedEngaged != 0, r.shoots) << r.kind << " " << r.gap;
                 EXPECT_EQ(u->GetCurrentOrderKind() == ORDER_MOVE, r.backs) << r.kind << " " << r.gap;
                 if (r.backs) {
                     const Order* move = u->GetCurrentOrder();  // x, y at 20, 24
                     const float dx = move->GetFloat(20) - enemy->m_Position.x;
                     const float dy = move->GetFloat(24) - enemy->m_Position.y;
                     EXPECT_GE(dx * dx + dy * dy, 9.0f);
                 }
                 ClearUnits();
             }
         }},
        {"a rider aims its strikes off to the side by its kind's angle; on foot it aims straight",
         [&] {
             float headings[2];
             for (const int32_t riding : {0, 1}) {
                 Unit* u = Make(kRiderKind, 30, 30, 0);
                 Unit* enemy = Make(kFighterKind, 32, 30, 1);
                 u->m_Riding = riding;
                 ASSERT_EQ(u->IssueAttack(enemy, 1, 0, 1, 0), 1);
                 u->StepMelee(enemy);
                 headings[riding] = u->GetHeading();
                 u->m_Riding = 0;
                 ClearUnits();
             }
             const float turn = std::fabs(std::remainder(headings[1] - headings[0], 6.2831853f));
             EXPECT_NEAR(turn, 1.5707963f, 1e-3f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        ClearUnits();
    }
}

// A melee begun on an idle enemy draws it in: it answers with a melee of its
// own, both count each other among their attackers, the attacker's
// neighbour answers its call for help, and a second attacker does not draw
// the defender away from the first.
TEST_F(CombatTest, AnAttackedUnitAnswersTheFirstAttackerOnly)
{
    Unit* first = Make(kArcherKind, 30, 30, 0);
    Unit* second = Make(kArcherKind, 30, 32, 0);
    Unit* defender = Make(kArcherKind, 31.5f, 31, 1);
    ASSERT_EQ(first->PushAttack(defender, 0, 0, 1, 1), 1);
    first->BeginMelee(defender);
    ASSERT_EQ(first->m_MeleeEngaged, 1);
    EXPECT_EQ(defender->m_MeleeEngaged, 1);
    EXPECT_TRUE(Attacks(defender, first));
    EXPECT_EQ(defender->m_EngageTargetHandle, first->GetHandle());
    EXPECT_EQ(first->GetAttackerCount(), 1);
    EXPECT_EQ(defender->GetAttackerCount(), 1);
    EXPECT_EQ(first->m_ReacquireOnKill, 1);
    EXPECT_EQ(defender->m_ReacquireOnKill, 0);
    // The first attacker's call for help already sent its neighbour.
    EXPECT_TRUE(Attacks(second, defender));
    second->BeginMelee(defender);
    EXPECT_EQ(second->m_MeleeEngaged, 1);
    EXPECT_EQ(defender->GetAttackerCount(), 2);
    EXPECT_EQ(defender->m_EngageTargetHandle, first->GetHandle());
    // Ending a melee takes the unit off its target's attackers.
    second->EndMelee();
    EXPECT_EQ(defender->GetAttackerCount(), 1);
    EXPECT_EQ(second->m_EngageTargetHandle, 0xFFFF);
    ClearUnits();
}

// In a battle of a full unit pool every unit may hold orders above its base
// one; a call for help answered then still gives each answering unit its
// attack: the order pool has room for every unit's whole stack.
TEST_F(CombatTest, AnswersToACallForHelpGetTheirAttacksWhenEveryUnitHoldsOrders)
{
    Unit* victim = Make(kFighterKind, 30, 30, 0);
    Unit* attacker = Make(kFighterKind, 30, 26, 1);
    ASSERT_NE(victim, nullptr);
    ASSERT_NE(attacker, nullptr);
    std::vector<Unit*> responders;
    for (int32_t i = 0; i < 64; ++i)
        if (Unit* u = Make(kFighterKind, 25.0f + 1.5f * static_cast<float>(i % 8),
                           31.0f + 1.5f * static_cast<float>(i / 8), 0))
            responders.push_back(u);
    ASSERT_EQ(responders.size(), 64u);
    // The rest of the pool far from the call, each busy with two orders.
    Order hold;
    hold.m_Kind = ORDER_HOLD;
    hold.m_Priority = 1;
    std::vector<Unit*> busy;
    for (uint32_t i = 0; UnitManager::GetUnitCount() < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = Make(kFighterKind, 120.0f + 1.5f * static_cast<float>(i % 80),
                       10.0f + 1.5f * static_cast<float>(i / 80), 0);
        ASSERT_NE(u, nullptr);
        busy.push_back(u);
    }
    ASSERT_GT(busy.size(), 1800u);
    uint32_t pushed = 0;
    for (Unit* u : busy)
        pushed += static_cast<uint32_t>(u->PushOrder(hold, 0) + u->PushOrder(hold, 0));
    EXPECT_EQ(pushed, 2 * busy.size());
    victim->CallForHelp(attacker);
    uint32_t answered = 0;
    for (Unit* u : responders)
        answered += Attacks(u, attacker) ? 1u : 0u;
    EXPECT_EQ(answered, responders.size());
    ClearUnits();
}

// A call for help in a crowd: every free ally within the victim's ring, or
// within the ring of an ally that answered there, answers; allies under a
// command of their own are turned away wherever the rings meet them and keep
// their orders. The allies stand four apart, so no footprint lies near the
// edge of a ring (half-size 10), and the crowd is large enough that the
// second rings find their units through a region of many cells.
TEST_F(CombatTest, ACallForHelpInACrowdReachesEveryFreeAllyOfItsTwoRings)
{
    Unit* victim = Make(kFighterKind, 60, 60, 0);
    Unit* attacker = Make(kFighterKind, 62, 62, 1);
    ASSERT_NE(victim, nullptr);
    ASSERT_NE(attacker, nullptr);
    ASSERT_LT(victim->GetFootprintRadius(), 1.5f);
    struct Ally
    {
        Unit* unit;
        int32_t gx, gy;  // lattice steps from the victim
        bool commanded;
    };
    std::vector<Ally> allies;
    for (int32_t gy = -6; gy <= 6; ++gy)
        for (int32_t gx = -6; gx <= 6; ++gx) {
            if (gx == 0 && gy == 0)
                continue;
            Unit* u = Make(kFighterKind, 60.0f + 4.0f * static_cast<float>(gx), 60.0f + 4.0f * static_cast<float>(gy), 0);
            ASSERT_NE(u, nullptr);
            const bool commanded = (gx * 7 + gy * 3 + 100) % 3 == 0;
            if (commanded) {
                Order hold;
                hold.m_Kind = ORDER_HOLD;
                hold.m_Priority = 1;
                hold.m_bDirect = 1;
                ASSERT_EQ(u->PushOrder(hold, 0), 1);
            }
            allies.push_back(Ally{u, gx, gy, commanded});
        }
    const auto within = [](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        return std::abs(ax - bx) <= 2 && std::abs(ay - by) <= 2;
    };
    victim->CallForHelp(attacker);
    uint32_t answered = 0, firstRing = 0;
    for (const Ally& a : allies) {
        bool expected = false;
        if (!a.commanded)
            for (const Ally& f : allies)
                if (!f.commanded && within(f.gx, f.gy, 0, 0) && within(a.gx, a.gy, f.gx, f.gy))
                    expected = true;
        EXPECT_EQ(Attacks(a.unit, attacker), expected) << a.gx << "," << a.gy;
        if (a.commanded) {
            EXPECT_EQ(a.unit->GetOrderCount(), 2) << a.gx << "," << a.gy;
        }
        answered += expected ? 1u : 0u;
        firstRing += !a.commanded && within(a.gx, a.gy, 0, 0) ? 1u : 0u;
    }
    EXPECT_GT(firstRing, 10u);
    EXPECT_GT(answered, 3 * firstRing);
    ClearUnits();
}

}  // namespace
