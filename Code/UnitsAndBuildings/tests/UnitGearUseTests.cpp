#include <gtest/gtest.h>

#include <map>
#include <string>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitTestGame.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"

namespace {

// A soldier (kind 8) that may take gears 41 (type 1) and 40 (type 0), and a
// kind 9 that may take gear 43 (type 1, an ability without charges).
constexpr int32_t kSoldier = 8, kChargelessKind = 9;
// Gears, each granting the ability of its own id: 40 sustained with range
// rule 1 and range 10; 41 one-shot with three charges; 42 always on; 43
// one-shot without a charge count.
constexpr int32_t kSustainedGear = 40, kChargedGear = 41, kAlwaysOnGear = 42, kChargelessGear = 43;
// Kind 10 is offered gear 44 (type 7) and gear 45 (type 5), whose abilities
// are of the same numbers as the gear types (7 and 5) they are not chosen by.
constexpr int32_t kGiftTaker = 10, kFullStaminaGear = 44, kUseGear = 45;
// The stamina gift (50 % of the taker's maximum) and an ability whose use
// column names gear type 5.
constexpr int32_t kStaminaGift = 14, kUseTypeFive = 46;
// Building kinds offering gear types 0 and 1.
constexpr int32_t kType0Building = 4, kType1Building = 9;

std::string GearUseModelText()
{
    std::string text = "model gearuser version 302 group 1\nbone Root - 0 0 0 flags 0x1\n"
                       "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                       "mesh gearuser\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    for (int s = 0; s <= 36; ++s)
        text += "state S" + std::to_string(s) + " loop\nentry clip Stand\n";
    return text;
}

const char kGearUseLevel[] = R"(name "GearUse"
size 64 64
header 4 1
ground 0 -1
height flat 10
player 0 0 0 0
player 1 0 1 0
)";

class UnitGearUseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::map<std::string, std::string> sources = {
            {"Data_Units", "default C21=-1 C22=-1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=1 C18=0.5 "
                           "C93=-1 C98=-1 C100=-1 C101=-1 C102=-1\n"
                           "row 8 C100=41 C101=40\nrow 9 C100=43\nrow 10 C100=44 C101=45\n"},
            {"Data_Models", "row 1 C1=\"gearuser.mdl\"\n"},
            {"Data_Abilities", "default C13=1 C35=100 C37=1 C38=1 C45=-1 C149=-1\n"
                               "row 40 C6=1 C4=1 C11=10 C64=1\nrow 41 C8=3\nrow 42 C2=1 C6=1\nrow 43 C8=0\n"
                               "row 14 C9=0 C7=1 C23=25 C37=1 C146=1 C147=50\nrow 46 C9=0 C7=1 C37=1 C149=5\n"
                               "row 44 C9=7\nrow 45 C9=5\n"},
            {"Data_BattleGear", "row 40 C3=40 C4=0\nrow 41 C3=41 C4=1\nrow 42 C3=42 C4=0\nrow 43 C3=43 C4=1\n"
                                "row 44 C3=44 C4=7\nrow 45 C3=45 C4=5\n"},
        };
        ASSERT_TRUE(StartUnitTestGame("unit_gear_use_models", GearUseModelText(), sources, kGearUseLevel));
    }
    void TearDown() override
    {
        StopUnitTestGame();
        BattleGearManager::Reset();
        MagicAbilityManager::Reset();
    }

    static Unit* Make(int32_t kind, float x, float y, int32_t owner = 0)
    {
        return UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
    }
    static void StepCurrent(Unit* u, uint32_t now) { GetUnitOrderStep(u->GetCurrentOrderKind())(u, now); }
};

TEST_F(UnitGearUseTest, ARefillIsOfferedOnlyWhileChargesAreMissing)
{
    const struct
    {
        const char* name;
        int32_t kind;
        int32_t gear;     // worn before the visit, -1 none
        int32_t charges;  // left on the worn gear, -1 as equipped
        int32_t offered;
    } cases[] = {
        {"no gear yet", kSoldier, -1, -1, 1},
        {"two of three charges left", kSoldier, kChargedGear, 2, 1},
        {"all three charges left", kSoldier, kChargedGear, 3, 0},
        {"another gear worn", kSoldier, kSustainedGear, -1, 1},
        {"a gear that keeps no charge count", kChargelessKind, kChargelessGear, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* u = Make(c.kind, 20, 20);
        u->SetBattleGear(c.gear);
        if (c.charges >= 0)
            u->m_pBattleGear->m_pAbility->m_Charges = c.charges;
        EXPECT_EQ(u->CanAcquireGearAt(kType1Building), c.offered);
        EXPECT_EQ(u->GetGearIdOfferedBy(kType1Building), c.offered ? (c.kind == kSoldier ? kChargedGear : -1) : -1);
        UnitManager::DestroyUnit(u);
    }
    // The building kind chooses the type; kinds without a gear type offer none.
    Unit* u = Make(kSoldier, 20, 20);
    EXPECT_EQ(u->GetGearIdOfferedBy(kType0Building), kSustainedGear);
    EXPECT_EQ(u->GetGearIdOfferedBy(2), -1);
    ASSERT_EQ(u->AcquireGearAt(kType0Building), 1);
    EXPECT_EQ(u->m_pBattleGear->m_GearId, kSustainedGear);
}

TEST_F(UnitGearUseTest, ARangeRuleOfTenPushesAMoveAt25AndNoneAt8)
{
    for (const float distance : {25.0f, 8.0f}) {
        SCOPED_TRACE(distance);
        Unit* u = Make(kSoldier, 20, 20);
        Unit* target = Make(kSoldier, 20, 20 + distance, 1);
        u->SetBattleGear(kSustainedGear);
        ASSERT_EQ(u->IsAbilityReady(), 1);
        u->UseAbilityOn(target);
        EXPECT_EQ(u->m_EngageTargetHandle, target->GetHandle());
        EXPECT_EQ(u->m_pBattleGear->m_pAbility->GetFirstTarget(), target->GetHandle());
        if (distance > 10.0f) {
            ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
            EXPECT_EQ(u->GetCurrentOrder()->m_Priority, 2);
            EXPECT_EQ(u->GetOrderBelow()->m_Kind, ORDER_USE_ABILITY);  // switched on once there
        } else {
            EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_USE_ABILITY);
            StepCurrent(u, 100);
            EXPECT_EQ(u->m_BattleGearActive, 1);
            EXPECT_EQ(u->m_pBattleGear->m_Active, 1);
        }
        UnitManager::DestroyUnit(u);
        UnitManager::DestroyUnit(target);
    }
}

TEST_F(UnitGearUseTest, AMountedToggleSwitchesTheHorsesGearAndBothFlagsFollow)
{
    Unit* horse = Make(KIND_WARHORSE, 20, 20);
    Unit* rider = Make(kSoldier, 20, 20);
    horse->SetBattleGear(kSustainedGear);
    rider->SetBattleGear(-1);
    rider->m_pMount = horse;
    rider->m_Riding = 1;
    horse->m_pRider = rider;
    ASSERT_EQ(rider->GetBattleGear(), horse->m_pBattleGear);

    horse->ToggleBattleGear(1);  // the horse passes it to its rider
    ASSERT_EQ(rider->GetCurrentOrderKind(), ORDER_USE_ABILITY);
    StepCurrent(rider, 100);
    EXPECT_EQ(horse->m_pBattleGear->m_Active, 1);
    EXPECT_EQ(rider->m_BattleGearActive, 1);
    EXPECT_EQ(horse->m_BattleGearActive, 1);

    rider->ToggleBattleGear(1);  // sustained gear that is on goes off at once
    EXPECT_EQ(horse->m_pBattleGear->m_Active, 0);
    EXPECT_EQ(rider->m_BattleGearActive, 0);
    EXPECT_EQ(horse->m_BattleGearActive, 0);
}

TEST_F(UnitGearUseTest, TheToggleArmsOneShotGearAndAlwaysOnGearComesOnWhenEquipped)
{
    Unit* u = Make(kSoldier, 20, 20);
    u->SetBattleGear(kChargedGear);
    u->ToggleBattleGear(1);
    StepCurrent(u, 100);
    ASSERT_EQ(u->m_BattleGearActive, 1);
    u->SetGearAwaitingTarget(0);
    u->ToggleBattleGear(1);  // on and not sustained: only the targeting is armed
    EXPECT_EQ(u->m_GearAwaitingTarget, 1);
    EXPECT_EQ(u->m_BattleGearActive, 1);
    EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_IDLE);

    Unit* v = Make(kSoldier, 24, 20);
    v->EquipBattleGear(kAlwaysOnGear);
    ASSERT_EQ(v->GetCurrentOrderKind(), ORDER_USE_ABILITY);
    EXPECT_EQ(v->GetCurrentOrder()->GetInt(20), 53);
    StepCurrent(v, 100);
    EXPECT_EQ(v->m_pBattleGear->m_Active, 1);
}

}  // namespace

// A gift that fills the taker's stamina gives it the gear of type 7 its kind
// is offered, and an ability naming a gear type in its use column gives the
// gear of that type: the taker ends up wearing the gear, whatever abilities
// of its own it holds.
TEST_F(UnitGearUseTest, AGiftGivesTheTakerTheGearItsKindIsOfferedOfTheNamedType)
{
    const struct
    {
        const char* name;
        int32_t ability;
        int32_t takerKind;
        int32_t takerStamina;  // of 50
        int32_t accepted;
        int32_t gear;  // worn afterwards, -1 none
    } cases[] = {
        {"the stamina gift fills the taker", kStaminaGift, kGiftTaker, 30, 1, kFullStaminaGear},
        {"the stamina gift leaves it short of full", kStaminaGift, kGiftTaker, 10, 1, -1},
        {"the use column's gear type", kUseTypeFive, kGiftTaker, 50, 1, kUseGear},
        {"a kind offered no gear of that type", kUseTypeFive, kSoldier, 50, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* giver = Make(kSoldier, 20, 20);
        Unit* taker = Make(c.takerKind, 22, 20);
        taker->SetStamina(c.takerStamina * 65536);
        MagicAbility* a = MagicAbilityManager::CreateOnUnit(c.ability, 0, giver, -1);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->AcceptsTarget(taker), c.accepted);
        a->AddTarget(taker->GetHandle());
        a->SetActive(1);
        if (c.gear == -1) {
            EXPECT_EQ(taker->m_pBattleGear, nullptr);
        } else {
            ASSERT_NE(taker->m_pBattleGear, nullptr);
            EXPECT_EQ(taker->m_pBattleGear->m_GearId, c.gear);
        }
        UnitManager::DestroyUnit(giver);
        UnitManager::DestroyUnit(taker);
    }
}
