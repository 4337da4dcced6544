#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "UnitTestSupport.h"
#include "Game/GameCoverage.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "ProjectileTestGame.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "z_standard/Z_Random.h"

namespace {

constexpr int32_t kMagicPoint = 65536;
// p percent of a maximum of 100 in 16.16, as the magic computes it (0.01 is
// 655 in 16.16, so 30 % of 100 is 29.98).
constexpr int32_t PercentOf100(int32_t p)
{
    return p * 100 * 655;
}

// Crafted ability rows. All fire on every use (C35 100) unless the row says
// otherwise.
enum : int32_t {
    kAreaHeal = 1,         // instant, square of half side 10: allies +30 % health
    kBurningGround = 2,    // stays, gathers units and objects: type 0, 10 per second
    kThreeCharges = 3,     // three uses, each 5 % health
    kTimed = 4,            // lasts 5 s (a technique stretches it by 1.5)
    kLongShot = 5,         // chance 0: fires on a draw of 0 only
    kConvert = 145,        // type 5 damage of 50 turns a unit it would kill into kind 7
    kResurrect = 77,       // raises allied corpses in its square: 50 % health, 40 % stamina
    kTame = 43,            // the nearest wild horse becomes the caster's
    kObjectMaker = 6,      // makes magic object 2 (at most two live of the ability)
    kInstantNoTarget = 8,  // instant, keeps nothing to act on
    kOnTheMove = 9,        // fires when its caster has moved more than 3.0
    kShortLived = 10,      // lasts 1 s
    kLongLived = 11,       // lasts 3 s
};

const char kAbilities[] = "default C35=100 C129=-1 C45=-1 C50=-1 C51=-1 C52=-1 C54=-1 C149=-1 C152=-1 C170=-1\n"
                          "row 1 C9=0 C10=1 C11=10 C43=1 C37=1 C144=1 C145=30\n"
                          "row 2 C2=2 C9=0 C13=1 C10=1 C11=10 C43=1 C38=1 C40=1 C103=1 C104=1 C105=10.0\n"
                          "row 3 C9=2 C13=1 C8=3 C37=1 C144=1 C145=5\n"
                          "row 4 C9=2 C13=1 C50=5000\n"
                          "row 5 C9=2 C13=1 C35=0\n"
                          "row 6 C9=2 C13=1 C51=2 C170=2\n"
                          "row 8 C9=0 C38=1\n"
                          "row 9 C9=12 C13=1\n"
                          "row 10 C9=2 C13=1 C50=1000\n"
                          "row 11 C9=2 C13=1 C50=3000\n"
                          "row 43 C9=2 C13=1\n"
                          "row 77 C9=2 C13=1 C11=10 C145=50 C147=40\n"
                          "row 145 C9=2 C13=1 C38=1 C106=1 C107=50.0 C122=7\n";

class MagicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Game.Start({
            {"Data_Abilities", kAbilities},
            {"Data_BattleGear", "row 3 C1=40 C2=20 C3=3\nrow 4 C3=4\n"},
            // Objects 5 and 6 carry a short and a long ability, in either order.
            {"Data_MagicObjects", "default C2=-1 C12=-1 C13=-1 C15=-1 C16=1.0\nrow 2 C14=3\n"
                                  "row 5 C12=10 C13=11\nrow 6 C12=11 C13=10\n"},
            // Technique 0 (clan 0) stretches ability 4's duration by 1.5.
            {"Data_Techniques", "default C4=-1 C5=-1 C6=-1 C7=-1 C8=-1 C11=-1\nrow 0 C4=0 C12=7 C13=1.5 C18=4\n"},
            {"Data_StaticObjects", "row 3 C6=100 C11=1.0 C12=1.0 C13=1.0 C14=1.0 C15=1.0 C16=1.0 "
                                   "C20=1 C21=1 C22=1 C23=120 C24=-1"},
        }));
        ASSERT_EQ(MagicObjectManager::Init(), 1);
        ASSERT_EQ(MagicAbilityManager::Init(), 1);
        ASSERT_EQ(BattleGearManager::Init(), 1);
    }
    void TearDown() override
    {
        BattleGearManager::Reset();
        MagicAbilityManager::Reset();
        MagicObjectManager::Reset();
        m_Game.Stop();
    }
    // One game turn of the magic: objects, abilities, gear.
    void Turn()
    {
        m_Game.Turn();
        const uint32_t now = m_Game.Now();
        MagicObjectManager::Update(now);
        MagicAbilityManager::Update(now);
        BattleGearManager::Update(now);
    }
    static Unit* Make(int32_t player, float x, float y, int32_t kind = 5)
    {
        Unit* u = UnitManager::CreateUnit(kind, player, Z_Vector(x, y, 10.0f), 0.0f);
        EXPECT_NE(u, nullptr);
        return u;
    }
    static MagicAbility* Cast(int32_t kind, Unit* caster)
    {
        MagicAbility* a = MagicAbilityManager::CreateOnUnit(kind, caster->GetOwner(), caster, -1);
        EXPECT_NE(a, nullptr);
        return a;
    }

    ProjectileTestGame m_Game;
};

// The table over crafted rows: what one activation or fire does to the
// units around.
TEST_F(MagicTest, CraftedAbilitiesActOnTheirTargets)
{
    // Area heal: allies in the square gain 30 % of their maximum health
    // (capped), enemies and units outside are untouched.
    {
        Unit* healer = Make(0, 40.0f, 40.0f);
        Unit* ally = Make(2, 45.0f, 44.0f);
        Unit* scratched = Make(0, 35.0f, 40.0f);
        Unit* enemy = Make(1, 44.0f, 40.0f);
        Unit* far = Make(0, 60.0f, 40.0f);
        for (Unit* u : {healer, ally, enemy, far})
            u->SetHealth(40 * kMagicPoint);
        scratched->SetHealth(90 * kMagicPoint);
        MagicAbility* heal = MagicAbilityManager::CreateAbility(kAreaHeal, 0, Z_Vector(40.0f, 40.0f, 10.0f), -1);
        heal->SetActive(1);
        EXPECT_EQ(healer->GetHealth(), 40 * kMagicPoint + PercentOf100(30));
        EXPECT_EQ(ally->GetHealth(), 40 * kMagicPoint + PercentOf100(30));
        EXPECT_EQ(scratched->GetHealth(), 100 * kMagicPoint);
        EXPECT_EQ(enemy->GetHealth(), 40 * kMagicPoint);
        EXPECT_EQ(far->GetHealth(), 40 * kMagicPoint);
        EXPECT_EQ(heal->GetFireCount(), 1u);
        for (Unit* u : {healer, ally, scratched, enemy, far})
            UnitManager::DestroyUnit(u);
        MagicAbilityManager::ReleaseAbility(heal);
    }
    // Continuous damage of 10 per second: a unit target loses 1.0 per
    // 100 ms turn, the static object takes the full 10 each time it fires.
    {
        StaticObject* rock = StaticObjectManager::FindAt(40.0f, 70.0f);
        ASSERT_NE(rock, nullptr);
        Unit* enemy = Make(1, 42.0f, 66.0f);
        const int32_t rock0 = rock->m_HitPoints;
        MagicAbility* burn = MagicAbilityManager::CreateAbility(kBurningGround, 0, Z_Vector(40.0f, 66.0f, 10.0f), -1);
        burn->SetActive(1);
        EXPECT_EQ(enemy->GetHealth(), 100 * kMagicPoint) << "no unit damage at the fire";
        EXPECT_EQ(rock->m_HitPoints, rock0 - 10 * kMagicPoint);
        Turn();
        EXPECT_EQ(enemy->GetHealth(), 99 * kMagicPoint);
        Turn();
        EXPECT_EQ(enemy->GetHealth(), 98 * kMagicPoint);
        burn->Fire();
        EXPECT_EQ(rock->m_HitPoints, rock0 - 20 * kMagicPoint);
        EXPECT_EQ(enemy->GetHealth(), 98 * kMagicPoint);
        // Walking out of the square ends it at the next gathering (after
        // that turn's damage).
        enemy->SetPositionOnGround(Z_Vector(70.0f, 66.0f, 0.0f));
        Turn();
        EXPECT_EQ(burn->GetTargetCount(), 0u);
        EXPECT_EQ(enemy->m_AffectingAbilities.GetCount(), 0u);
        EXPECT_EQ(enemy->GetHealth(), 97 * kMagicPoint);
        Turn();
        EXPECT_EQ(enemy->GetHealth(), 97 * kMagicPoint);
        UnitManager::DestroyUnit(enemy);
        MagicAbilityManager::ReleaseAbility(burn);
    }
    // Conversion at exact health: the type-5 damage of 50 takes a unit of
    // 50 health (it dies and a unit of kind 7 stands for the caster in its
    // place); one of 51 is only damaged.
    for (const int32_t health : {50, 51}) {
        SCOPED_TRACE(health);
        Unit* caster = Make(0, 20.0f, 20.0f);
        Unit* victim = Make(1, 24.0f, 20.0f, 12);
        victim->SetHealth(health * kMagicPoint);
        const uint32_t sevens = UnitManager::CountUnitsOfKind(0, 7);
        MagicAbility* a = Cast(kConvert, caster);
        a->SetActive(1);
        a->AddTarget(victim->GetHandle());
        a->Fire();
        if (health == 50) {
            EXPECT_TRUE(victim->IsDead());
            EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 7), sevens + 1);
        } else {
            EXPECT_FALSE(victim->IsDead());
            EXPECT_EQ(victim->GetHealth(), 1 * kMagicPoint);
            EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 7), sevens);
        }
        MagicAbilityManager::ReleaseAbility(a);
        UnitManager::DestroyUnit(caster);
    }
}

// Three charges: the gear's ability fires three times, then it is released
// and the gear leaves its carrier.
TEST_F(MagicTest, ChargesRunOutAndTakeTheGearOff)
{
    Unit* u = Make(0, 30.0f, 30.0f);
    u->SetHealth(50 * kMagicPoint);
    u->EquipBattleGear(3);
    ASSERT_NE(u->m_pBattleGear, nullptr);
    MagicAbility* a = u->m_pBattleGear->m_pAbility;
    ASSERT_NE(a, nullptr);
    u->m_pBattleGear->Activate();
    ASSERT_EQ(a->IsActive(), 1);
    EXPECT_EQ(a->GetCharges(), 3);
    a->AddTarget(u->GetHandle());
    a->Fire();
    a->Fire();
    EXPECT_EQ(a->GetCharges(), 1);
    EXPECT_EQ(u->GetHealth(), 50 * kMagicPoint + 2 * PercentOf100(5));
    EXPECT_NE(u->m_pBattleGear, nullptr);
    const uint32_t gear = BattleGearManager::GetUsedCount();
    a->Fire();
    EXPECT_EQ(u->GetHealth(), 50 * kMagicPoint + 3 * PercentOf100(5));
    EXPECT_EQ(u->m_pBattleGear, nullptr);
    EXPECT_EQ(a->IsReleased(), 1);
    EXPECT_EQ(BattleGearManager::GetUsedCount(), gear - 1);
    // A freed ability ignores every further call.
    a->Fire();
    a->SetActive(1);
    a->Free();
    MagicAbilityManager::ReleaseAbility(a);
    EXPECT_EQ(u->GetHealth(), 50 * kMagicPoint + 3 * PercentOf100(5));
    EXPECT_EQ(a->GetFireCount(), 3u);
}

// A duration of 5000 ms stretched by a technique factor of 1.5 ends once
// more than 7500 ms have passed since the first update; without the
// technique a gear ability ends after 5000 ms and its gear becomes idle at
// the next gear step but stays on the unit.
TEST_F(MagicTest, DurationsEndAbilitiesAndGearBecomesIdle)
{
    Unit* learned = Make(0, 30.0f, 30.0f);
    learned->m_Techniques.Set(0);
    MagicAbility* stretched = Cast(kTimed, learned);
    stretched->SetActive(1);
    Unit* wearer = Make(0, 50.0f, 30.0f);
    wearer->EquipBattleGear(4);
    wearer->m_pBattleGear->Activate();
    wearer->SetBattleGearActive(1);
    MagicAbility* worn = wearer->m_pBattleGear->m_pAbility;
    Turn();
    const uint32_t start = stretched->GetStartTime();
    ASSERT_EQ(start, m_Game.Now());
    while (m_Game.Now() - start < 5000)
        Turn();
    EXPECT_EQ(worn->IsActive(), 1);
    Turn();  // 5100 ms
    EXPECT_EQ(worn->IsActive(), 0);
    EXPECT_EQ(wearer->m_pBattleGear->m_Active, 0);
    EXPECT_EQ(wearer->m_BattleGearActive, 0);
    EXPECT_NE(wearer->m_pBattleGear, nullptr);
    EXPECT_EQ(wearer->m_pBattleGear->m_pAbility, worn);
    while (m_Game.Now() - start < 7500)
        Turn();
    EXPECT_EQ(stretched->IsActive(), 1);
    Turn();
    EXPECT_EQ(stretched->IsActive(), 0);
    // Activating the idle gear again starts the ability afresh: its time
    // runs from the first update after this use.
    wearer->m_pBattleGear->Activate();
    EXPECT_EQ(wearer->m_pBattleGear->m_Active, 1);
    Turn();
    const uint32_t again = worn->GetStartTime();
    EXPECT_EQ(again, m_Game.Now());
    while (m_Game.Now() - again < 5000)
        Turn();
    EXPECT_EQ(worn->IsActive(), 1);
    Turn();
    EXPECT_EQ(worn->IsActive(), 0);
}

// The chance rule: a chance below 100 draws once from the magic stream
// and fires only when the draw is at most the chance (0 fires on a draw of
// 0 alone); 100 never draws.
TEST_F(MagicTest, TheChanceRuleDrawsOnceFromTheMagicStream)
{
    Unit* u = Make(0, 30.0f, 30.0f);
    MagicAbility* sure = Cast(kThreeCharges, u);
    sure->SetActive(1);
    const int32_t before = gMagicRand.m_Count;
    sure->AddTarget(u->GetHandle());
    sure->Fire();
    EXPECT_EQ(gMagicRand.m_Count, before);
    EXPECT_EQ(sure->GetFireCount(), 1u);

    MagicAbility* slim = Cast(kLongShot, u);
    slim->SetActive(1);
    uint32_t expected = 0;
    for (int32_t i = 0; i < 300; ++i) {
        Z_Random ahead(gMagicRand);
        if (ahead.NextRange(0, 100) == 0)
            ++expected;
        const int32_t count = gMagicRand.m_Count;
        slim->Fire();
        ASSERT_EQ(gMagicRand.m_Count, count + 1);
    }
    EXPECT_EQ(slim->GetFireCount(), expected);
    EXPECT_EQ(slim->IsActive(), 1) << "a failed chance leaves it untouched";
}

// Resurrection raises the finished corpses of allies in its square with
// their share of health and stamina; taming turns the nearest wild horse
// into the caster's warhorse.
TEST_F(MagicTest, ResurrectionAndTaming)
{
    Unit* priest = Make(0, 30.0f, 30.0f);
    Unit* fallen = Make(2, 33.0f, 31.0f, 12);
    Unit* foe = Make(1, 31.0f, 33.0f, 12);
    fallen->Die();
    foe->Die();
    ASSERT_TRUE(fallen->IsDying());
    const uint32_t allies = UnitManager::CountUnitsOfKind(2, 12), foes = UnitManager::CountUnitsOfKind(1, 12);
    MagicAbility* raise = Cast(kResurrect, priest);
    raise->SetActive(1);
    raise->Fire();
    EXPECT_EQ(UnitManager::CountUnitsOfKind(2, 12), allies + 1);
    EXPECT_EQ(UnitManager::CountUnitsOfKind(1, 12), foes);
    Unit* risen = UnitManager::GetNthUnitOfKind(2, 12, 0);
    if (risen == fallen)
        risen = UnitManager::GetNthUnitOfKind(2, 12, 1);
    ASSERT_NE(risen, nullptr);
    ASSERT_NE(risen, fallen);
    EXPECT_EQ(risen->GetHealth(), PercentOf100(50));
    EXPECT_EQ(risen->GetStamina(), PercentOf100(40));
    EXPECT_EQ(fallen->m_SilentDeath, 1);

    Unit* horse = Make(9, 80.0f, 30.0f, KIND_WILD_HORSE);
    MagicAbility* tame = Cast(kTame, priest);
    tame->SetActive(1);
    tame->Fire();
    EXPECT_EQ(horse->GetKindId(), KIND_WARHORSE);
    EXPECT_EQ(horse->GetOwner(), 0);
}

// An instant ability with nothing to act on is released at activation.
TEST_F(MagicTest, AnInstantAbilityWithoutTargetsIsReleased)
{
    MagicAbility* a = MagicAbilityManager::CreateAbility(kInstantNoTarget, 0, Z_Vector(10, 10, 10), -1);
    a->SetActive(1);
    EXPECT_EQ(a->IsActive(), 0);
    EXPECT_EQ(a->GetFireCount(), 0u);
}

// Each owner keeps at most 100 live magic objects (the 101st is refused)
// and no more of a kind than its row allows; an ability's own limit makes
// room by destroying its oldest object.
TEST_F(MagicTest, MagicObjectLimits)
{
    Z_Matrix at;
    for (int32_t i = 0; i < 100; ++i) {
        at.SetTranslation(5.0f + static_cast<float>(i % 10) * 6.0f, 5.0f + static_cast<float>(i / 10) * 6.0f, 0.0f);
        ASSERT_NE(MagicObjectManager::CreateMagicObject(1, 0, at, -1), nullptr) << i;
    }
    EXPECT_EQ(MagicObjectManager::GetPlayerObjectCount(0), 100u);
    EXPECT_EQ(MagicObjectManager::CreateMagicObject(1, 0, at, -1), nullptr);
    EXPECT_EQ(MagicObjectManager::CanCreate(0, 1), 0);
    EXPECT_NE(MagicObjectManager::CreateMagicObject(1, 1, at, -1), nullptr);
    MagicObjectManager::ClearPlayer(0);
    EXPECT_EQ(MagicObjectManager::GetPlayerObjectCount(0), 0u);

    // Kind 2: three per owner.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NE(MagicObjectManager::CreateMagicObject(2, 2, at, -1), nullptr);
    EXPECT_EQ(MagicObjectManager::CreateMagicObject(2, 2, at, -1), nullptr);
    MagicObjectManager::ClearPlayer(2);

    // The edge: clamped 0.001 short of the far side.
    at.SetTranslation(500.0f, -3.0f, 0.0f);
    MagicObject* edge = MagicObjectManager::CreateMagicObject(1, 2, at, -1);
    ASSERT_NE(edge, nullptr);
    EXPECT_FLOAT_EQ(edge->m_Position.x, 80.0f - 0.001f);
    EXPECT_FLOAT_EQ(edge->m_Position.y, 0.0f);

    // The ability keeps two of its objects: the third fire replaces the first.
    Unit* maker = Make(0, 30.0f, 30.0f);
    MagicAbility* a = Cast(kObjectMaker, maker);
    a->SetActive(1);
    a->Fire();
    a->Fire();
    EXPECT_EQ(a->GetMagicObjectCount(), 2u);
    const uint16_t first = a->m_MagicObjects.GetHead()->Data();
    a->Fire();
    EXPECT_EQ(a->GetMagicObjectCount(), 2u);
    EXPECT_EQ(MagicObjectManager::FindByHandle(first), nullptr);
    EXPECT_EQ(MagicObjectManager::GetPlayerObjectCount(0), 2u);
}

// Damage by type through the row's factors: halving and a factor of 2.0
// cancel; hit points at 0 destroy the object.
TEST_F(MagicTest, MagicObjectsTakeDamageByTheirFactors)
{
    m_Game.Stop();
    ASSERT_TRUE(m_Game.Start({{"Data_MagicObjects", "default C2=-1 C12=-1 C13=-1 C15=-1\n"
                                                    "row 3 C4=40 C5=1 C6=1.0 C7=1.0 C8=2.0 C9=1.0 C10=1.0 C11=1.0\n"
                                                    "row 4 C4=40 C5=0\n"}}));
    ASSERT_EQ(MagicObjectManager::Init(), 1);
    Z_Matrix at;
    at.SetTranslation(30.0f, 30.0f, 0.0f);
    MagicObject* o = MagicObjectManager::CreateMagicObject(3, 0, at, -1);
    MagicObject* sturdy = MagicObjectManager::CreateMagicObject(4, 0, at, -1);
    ASSERT_NE(o, nullptr);
    o->ApplyDamage(10 * kMagicPoint, 0, 1);
    EXPECT_EQ(o->m_HitPoints, 30 * kMagicPoint);
    o->ApplyDamage(10 * kMagicPoint, 1, 0);
    EXPECT_EQ(o->m_HitPoints, 20 * kMagicPoint);
    sturdy->ApplyDamage(100 * kMagicPoint, 1, 0);
    EXPECT_EQ(sturdy->m_HitPoints, 40 * kMagicPoint);
    const uint16_t h = o->GetHandle();
    o->ApplyDamage(20 * kMagicPoint, 1, 0);
    EXPECT_EQ(MagicObjectManager::FindByHandle(h), nullptr);
    EXPECT_EQ(MagicObjectManager::GetPlayerObjectCount(0), 1u);
}

}  // namespace

namespace {

// A mode-12 ability fires only once its caster is more than 3.0 from the
// place it last fired, and then fires from the caster's place.
TEST_F(MagicTest, AMovingCasterFiresItsAbilityEveryThreeUnits)
{
    Unit* runner = Make(0, 30.0f, 30.0f);
    MagicAbility* a = Cast(kOnTheMove, runner);
    a->SetActive(1);
    Turn();
    runner->SetPositionOnGround(Z_Vector(32.9f, 30.0f, 0.0f));
    Turn();
    EXPECT_EQ(a->GetFireCount(), 0u);
    runner->SetPositionOnGround(Z_Vector(33.5f, 30.0f, 0.0f));
    Turn();
    EXPECT_EQ(a->GetFireCount(), 1u);
    EXPECT_FLOAT_EQ(a->m_Position.x, 33.5f);
    runner->SetPositionOnGround(Z_Vector(35.0f, 30.0f, 0.0f));
    Turn();
    EXPECT_EQ(a->GetFireCount(), 1u);
}

// The objects the game places by number, as shipped: the stir of a
// disturbed forest (3) and the mark a shot leaves (5). Each lets its player
// see around its place, cannot be broken, stands at most a few times for a
// player and goes when its ability's time is up.
TEST_F(MagicTest, TheShippedStirAndMarkShowAPlaceForAWhile)
{
    m_Game.Stop();
    ASSERT_TRUE(m_Game.Start(
        {{"Data_MagicObjects", ShippedTable("Data_MagicObjects")}, {"Data_Abilities", ShippedTable("Data_Abilities")}}));
    ASSERT_EQ(MagicObjectManager::Init(), 1);
    ASSERT_EQ(MagicAbilityManager::Init(), 1);
    const struct
    {
        int32_t kind;
        int32_t ability;  // the one it holds, which never fires
        uint32_t most;    // live per player
        int32_t lastsMs;  // there at least this long
        int32_t goneMs;   // gone by then
    } cases[] = {{3, 35, 2, 4000, 7000}, {5, 34, 4, 5000, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        GameCoverage::Reset();
        Z_Matrix at;
        at.SetTranslation(30.0f, 30.0f, 0.0f);
        MagicObject* o = MagicObjectManager::CreateMagicObject(c.kind, 1, at, -1);
        ASSERT_NE(o, nullptr);
        const uint16_t h = o->GetHandle();
        EXPECT_GT(o->m_SightRadius, 0.0f);
        o->ApplyDamage(1000 * kMagicPoint, 1, 0);
        EXPECT_NE(MagicObjectManager::FindByHandle(h), nullptr) << "it cannot be broken";
        for (uint32_t i = 1; i < c.most; ++i)
            EXPECT_NE(MagicObjectManager::CreateMagicObject(c.kind, 1, at, -1), nullptr);
        EXPECT_EQ(MagicObjectManager::CreateMagicObject(c.kind, 1, at, -1), nullptr) << c.most << " at most";
        // The coverage report counts the ability of each object set down.
        EXPECT_EQ(GameCoverage::Get(COVERAGE_ABILITY_FIRED, c.ability), c.most);
        int32_t ms = 0;
        for (; ms < c.lastsMs; ms += 100)
            Turn();
        EXPECT_NE(MagicObjectManager::FindByHandle(h), nullptr) << "still there after " << ms << " ms";
        for (; ms < c.goneMs; ms += 100)
            Turn();
        EXPECT_EQ(MagicObjectManager::FindByHandle(h), nullptr) << "gone after " << ms << " ms";
        EXPECT_EQ(MagicObjectManager::GetPlayerObjectCount(1), 0u);
    }
}

// A magic object stays while its second ability runs after the first has
// ended; when the second ends the object goes whatever the first does.
TEST_F(MagicTest, AMagicObjectLivesWithItsAbilities)
{
    Z_Matrix at;
    at.SetTranslation(30.0f, 30.0f, 0.0f);
    MagicObject* firstShort = MagicObjectManager::CreateMagicObject(5, 0, at, -1);
    MagicObject* secondShort = MagicObjectManager::CreateMagicObject(6, 0, at, -1);
    ASSERT_NE(firstShort, nullptr);
    ASSERT_NE(secondShort, nullptr);
    const uint16_t a = firstShort->GetHandle(), b = secondShort->GetHandle();
    EXPECT_EQ(MagicAbilityManager::GetUsedCount(), 4u);
    for (int32_t i = 0; i < 15; ++i)
        Turn();
    EXPECT_NE(MagicObjectManager::FindByHandle(a), nullptr) << "its second ability still runs";
    EXPECT_EQ(MagicObjectManager::FindByHandle(b), nullptr);
    EXPECT_EQ(MagicAbilityManager::GetUsedCount(), 2u);
    for (int32_t i = 0; i < 25; ++i)
        Turn();
    EXPECT_EQ(MagicObjectManager::FindByHandle(a), nullptr);
    EXPECT_EQ(MagicAbilityManager::GetUsedCount(), 0u);
    EXPECT_EQ(MagicObjectManager::GetLiveCount(), 0u);
}

}  // namespace
