#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "Models/ModelSystem.h"
#include "NetGame/TurnManager.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitTestGame.h"
#include "World/Level.h"
#include "World/Weather.h"

namespace {

constexpr int32_t kGearPoint = 65536;

// Unit kinds of the fixture: plain soldiers (every damage factor 1.0), a
// kind whose type-0 factor is 0.4, one whose fire (type 2) factor is 0.4, an
// armed kind (weapon 1 deals 10), the camouflaging kind 68 and the warhorse
// (default gear 100).
constexpr int32_t kPlainKind = 5, kArmouredKind = 3, kFireproofKind = 9, kArmedKind = 8, kCamouflageKind = 68;

// Abilities (Data_Abilities ids) and the gear that grants each.
enum : int32_t {
    kDeathAbility = 1,      // fires on death
    kHitAbility = 2,        // answers every hit
    kReactingAbility = 3,   // answers hits that let abilities react
    kHoldingAbility = 4,    // holds its user in place
    kBondAbility = 5,       // shares its carrier's hits with its first target
    kCamouflageAbility = 6, // camouflages
    kType0Replace = 10,     // damage type 0 factor 0.5, replacing
    kType0Multiply = 11,    // the same, multiplying
    kFireHalf = 12,         // damage type 2 factor 0.5 (replace flag clear)
    kSightDouble = 13,
    kSightQuarter = 18,
    kRegenTriple = 19,
    kBonusFive = 20,
    kDamageTimesOneAndHalf = 17,
};
enum : int32_t {
    kGear14 = 14,
    kDeathGear = 20,
    kHitGear = 21,
    kReactingGear = 22,
    kHoldingGear = 23,
    kBondGear = 24,
    kCamouflageGear = 25,
    kWeaponGear = 30,      // fights with weapon 2
    kAnimationGear = 31,   // melee animation 7, ranged animation 9
    kProjectileGear = 32,  // of the projectile-hit type
    kCommandGear = 33,     // forbids orders
    kLockingGear = 34,     // animation 5 locks its wearer
};
constexpr int32_t kInnateWeaponAbility = 35;  // names weapon 3
// A melee kind with weapons 1 and 4, and kind 0 with its innate ability.
constexpr int32_t kGearMeleeKind = 12, kGearInnateKind = 0;

std::string GearModelText()
{
    std::string text = "model gearer version 302 group 1\nbone Root - 0 0 0 flags 0x1\n"
                       "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                       "mesh gearer\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    for (int s = 0; s <= 36; ++s)
        text += "state S" + std::to_string(s) + " loop\nentry clip Stand\n";
    return text;
}

const char kGearUnits[] =
    "default C21=-1 C22=-1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=1 C18=0.5\n"
    "    C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 C28=-1 C31=1.0 C32=1.0 C33=1.0 C34=1.0 C35=1.0 C36=1.0\n"
    "    C52=2.0 C61=1.0 C62=1.0 C69=1.0 C71=1.0 C92=1.0 C93=-1 C98=-1\n"
    "row 3 C33=0.4\n"
    "row 8 C21=1\n"
    "row 9 C35=0.4\n"
    "row 12 C21=1 C22=4 C97=1\n"
    "row 0 C22=4 C93=35\n";

// Every ability fires on every use (C35 100) and stays on without targets
// (C13); ids 14 to 16 have rules of their own and are not used.
const char kGearAbilities[] =
    "default C13=1 C35=100\n"
    "row 1 C9=3\nrow 2 C9=5\nrow 3 C9=7\nrow 4 C9=2 C137=1\nrow 5 C9=2 C138=1\nrow 6 C101=1\n"
    "row 10 C89=1 C90=0.5\nrow 11 C89=1 C90=0.5 C84=1\nrow 12 C93=1 C94=0.5\n"
    "row 13 C80=1 C81=2.0\nrow 18 C80=1 C81=0.25\nrow 19 C66=1 C67=3.0\nrow 20 C74=1 C75=5.0\n"
    "row 17 C64=1 C65=1.5\n"
    "row 30 C104=2\nrow 31 C106=7 C108=9\nrow 32 C9=11\nrow 33 C110=1\nrow 34 C112=5\nrow 35 C104=3\n";

const char kGearBattleGear[] =
    "row 20 C3=1\nrow 21 C3=2\nrow 22 C3=3\nrow 23 C3=4\nrow 24 C3=5\nrow 25 C3=6\n"
    "row 30 C3=30\nrow 31 C3=31\nrow 32 C3=32\nrow 33 C3=33\nrow 34 C3=34\n";

const char kGearLevel[] = R"(name "Gear"
size 20 30
header 4 1
ground 0 -1
height flat 10
player 0 0 0 0
player 1 0 1 0
)";

class UnitGearTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::map<std::string, std::string> sources = {
            {"Data_Units", kGearUnits},
            {"Data_Models", "row 1 C1=\"gearer.mdl\"\n"},
            {"Data_Weapons", "row 1 C1=10.0 C6=0.0 C15=0\n"},
            {"Data_Abilities", kGearAbilities},
            {"Data_BattleGear", kGearBattleGear},
        };
        ASSERT_TRUE(StartUnitTestGame("unit_gear_models", GearModelText(), sources, kGearLevel));
    }
    void TearDown() override
    {
        StopUnitTestGame();
        BattleGearManager::Reset();
        MagicAbilityManager::Reset();
    }

    static Unit* Make(int32_t kind, int32_t owner = 0, float x = 10.0f, float y = 10.0f)
    {
        return UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
    }
    // Equips the gear and switches it on as its use order would.
    static MagicAbility* Wear(Unit* u, int32_t gear)
    {
        u->EquipBattleGear(gear);
        EXPECT_NE(u->m_pBattleGear, nullptr);
        u->m_pBattleGear->Activate();
        u->SetBattleGearActive(1);
        return u->m_pBattleGear->m_pAbility;
    }
    // An active ability of another caster that acts on the unit.
    static MagicAbility* Affect(Unit* u, int32_t ability)
    {
        MagicAbility* a = MagicAbilityManager::CreateOnUnit(ability, 1, nullptr, -1);
        EXPECT_NE(a, nullptr);
        a->SetActive(1);
        a->AddTarget(u->GetHandle());
        return a;
    }
    static MagicAbility* Own(Unit* u, int32_t ability)
    {
        u->AddAbility(ability);
        return u->m_Abilities.GetTail() != nullptr ? u->m_Abilities.GetTail()->Data() : nullptr;
    }
    static int32_t Hit(Unit* u, int32_t points, int32_t type, Unit* attacker = nullptr, int32_t react = 0)
    {
        return u->ApplyDamage(attacker != nullptr ? attacker->GetOwner() : -1, attacker, points * kGearPoint, 0,
                              type, u->m_Position, Z_Vector(0, 1, 0), 0, 0, react);
    }
};

// Gear 14 in use keeps every hit off, and the abilities acting on a unit
// replace or multiply its factor for a damage type (fire only multiplies).
TEST_F(UnitGearTest, GearAndAbilitiesShapeTheDamageAUnitTakes)
{
    struct Case {
        const char* name;
        int32_t kind;
        std::function<void(Unit*)> prepare;
        int32_t type;
        int32_t lost;  // of a 10-point hit, in 1/100 points
    };
    const Case cases[] = {
        {"plain", kPlainKind, [](Unit*) {}, 0, 1000},
        {"gear 14 equipped, off", kPlainKind, [](Unit* u) { u->EquipBattleGear(kGear14); }, 0, 1000},
        {"gear 14 in use", kPlainKind, [](Unit* u) { Wear(u, kGear14); }, 0, 0},
        {"other gear in use", kPlainKind, [](Unit* u) { Wear(u, kHitGear); }, 0, 1000},
        {"type 0 replaced by 0.5", kArmouredKind, [](Unit* u) { Affect(u, kType0Replace); }, 0, 500},
        {"type 0 multiplied by 0.5", kArmouredKind, [](Unit* u) { Affect(u, kType0Multiply); }, 0, 200},
        {"inactive ability", kArmouredKind, [](Unit* u) { Affect(u, kType0Replace)->SetActive(0); }, 0, 400},
        {"factor of another type", kArmouredKind, [](Unit* u) { Affect(u, kFireHalf); }, 0, 400},
        {"fire only multiplied", kFireproofKind, [](Unit* u) { Affect(u, kFireHalf); }, 2, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* u = Make(c.kind);
        ASSERT_NE(u, nullptr);
        c.prepare(u);
        const int32_t before = u->GetHealth();
        const int32_t dealt = Hit(u, 10, c.type);
        EXPECT_NEAR((before - u->GetHealth()) * 100.0 / kGearPoint, c.lost, 1.0);
        EXPECT_NEAR(dealt * 100.0 / kGearPoint, c.lost, 1.0);
        UnitManager::DestroyUnit(u);
    }
}

// The ability of the gear in use decides how its wearer fights (melee or
// not, its weapons, its attack animations) and whether it takes orders; a
// unit of kind 0 at full stamina fights with its innate ability's weapon.
TEST_F(UnitGearTest, TheGearInUseDecidesWeaponsAnimationsAndOrders)
{
    struct Case {
        const char* name;
        int32_t kind;
        std::function<void(Unit*)> prepare;
        int32_t melee, primary, secondary, meleeAnimation, rangedAnimation, ordered;
    };
    const Case cases[] = {
        {"no gear", kGearMeleeKind, [](Unit*) {}, 1, 1, 4, 0, 2, 1},
        {"weapon gear equipped, off", kGearMeleeKind, [](Unit* u) { u->EquipBattleGear(kWeaponGear); }, 1, 1, 4, 0, 2, 1},
        {"weapon gear in use", kGearMeleeKind, [](Unit* u) { Wear(u, kWeaponGear); }, 0, 1, 2, 0, 2, 1},
        {"animation gear in use", kPlainKind, [](Unit* u) { Wear(u, kAnimationGear); }, 1, -1, -1, 7, 9, 1},
        {"animation gear, melee on a building", kPlainKind,
         [](Unit* u) {
             Wear(u, kAnimationGear);
             u->m_MeleeEngaged = 1;
             u->m_EngageTargetClass = OBJECT_CLASS_BUILDING;
         },
         1, -1, -1, 0, 9, 1},
        {"projectile-hit gear in use", kGearMeleeKind, [](Unit* u) { Wear(u, kProjectileGear); }, 0, 1, 4, 0, 2, 1},
        {"order-forbidding gear in use", kGearMeleeKind, [](Unit* u) { Wear(u, kCommandGear); }, 1, 1, 4, 0, 2, 0},
        {"locking gear, other animation", kGearMeleeKind, [](Unit* u) { Wear(u, kLockingGear); }, 1, 1, 4, 0, 2, 1},
        {"locking gear, its animation", kGearMeleeKind,
         [](Unit* u) {
             Wear(u, kLockingGear);
             AnimRequest r;
             r.State = 5;
             u->SetAnimation(r);
         },
         1, 1, 4, 0, 2, 0},
        {"innate weapon at full stamina", kGearInnateKind, [](Unit*) {}, 0, -1, 3, 0, 2, 1},
        {"innate weapon, tired", kGearInnateKind, [](Unit* u) { u->UseStamina(kGearPoint); }, 0, -1, 4, 0, 2, 1},
        {"innate weapon, gear in use", kGearInnateKind, [](Unit* u) { Wear(u, kAnimationGear); }, 1, -1, 4, 7, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* u = Make(c.kind);
        ASSERT_NE(u, nullptr);
        c.prepare(u);
        EXPECT_EQ(u->CanMelee(), c.melee);
        EXPECT_EQ(u->GetPrimaryWeapon(), c.primary);
        EXPECT_EQ(u->GetSecondaryWeapon(), c.secondary);
        EXPECT_EQ(u->GetGearMeleeAnimation(), c.meleeAnimation);
        EXPECT_EQ(u->GetGearRangedAnimation(), c.rangedAnimation);
        EXPECT_EQ(u->CanBeOrdered(), c.ordered);
        UnitManager::DestroyUnit(u);
    }
}

// A guardian bond passes three quarters of each hit (health and stamina)
// to the bonded unit; once that unit is dead the bond ends and the carrier
// takes whole hits again.
TEST_F(UnitGearTest, AGuardianBondSplitsHitsUntilTheBondedUnitDies)
{
    Unit* carrier = Make(kPlainKind);
    Unit* guardian = Make(kPlainKind, 0, 12.0f, 10.0f);
    MagicAbility* bond = Wear(carrier, kBondGear);
    bond->AddTarget(guardian->GetHandle());

    const int32_t c0 = carrier->GetHealth(), g0 = guardian->GetHealth();
    const int32_t cs0 = carrier->GetStamina(), gs0 = guardian->GetStamina();
    EXPECT_EQ(carrier->ApplyDamage(-1, nullptr, 40 * kGearPoint, 8 * kGearPoint, 0, carrier->m_Position,
                                   Z_Vector(0, 1, 0), 0, 0, 0),
              48 * kGearPoint);
    EXPECT_EQ(c0 - carrier->GetHealth(), 10 * kGearPoint);
    EXPECT_EQ(g0 - guardian->GetHealth(), 30 * kGearPoint);
    EXPECT_EQ(cs0 - carrier->GetStamina(), 2 * kGearPoint);
    EXPECT_EQ(gs0 - guardian->GetStamina(), 6 * kGearPoint);

    guardian->Die();
    const int32_t c1 = carrier->GetHealth(), g1 = guardian->GetHealth();
    Hit(carrier, 20, 0);
    EXPECT_EQ(c1 - carrier->GetHealth(), 20 * kGearPoint);
    EXPECT_EQ(g1, guardian->GetHealth());
    EXPECT_EQ(bond->IsActive(), 0);
    EXPECT_EQ(carrier->m_BattleGearActive, 0);
    EXPECT_EQ(carrier->GetGearAbilityInUse(), nullptr);
}

// The abilities that answer hits take the attacking unit as target and fire
// once per hit: the gear's (only while in use) and the unit's own, the
// reacting type only when the hit lets abilities react, none once the hit
// has killed.
TEST_F(UnitGearTest, AbilitiesAnswerHitsByTheirType)
{
    struct Case {
        const char* name;
        int32_t ability;
        bool asGear, gearOn;
        int32_t react, points;
        uint32_t fires;
    };
    const Case cases[] = {
        {"gear answering every hit", kHitAbility, true, true, 0, 5, 1},
        {"the same gear switched off", kHitAbility, true, false, 0, 5, 0},
        {"own ability answering every hit", kHitAbility, false, false, 0, 5, 1},
        {"reacting type, hit without reaction", kReactingAbility, false, false, 0, 5, 0},
        {"reacting type, hit with reaction", kReactingAbility, true, true, 1, 5, 1},
        {"death type does not answer", kDeathAbility, false, false, 1, 5, 0},
        {"killing hit", kHitAbility, false, false, 0, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* victim = Make(kPlainKind);
        Unit* attacker = Make(kPlainKind, 1, 11.0f, 10.0f);
        MagicAbility* a = nullptr;
        if (c.asGear) {
            victim->EquipBattleGear(kHitGear + (c.ability - kHitAbility));
            a = victim->m_pBattleGear->m_pAbility;
            if (c.gearOn) {
                victim->m_pBattleGear->Activate();
                victim->SetBattleGearActive(1);
            }
        } else {
            a = Own(victim, c.ability);
        }
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->GetKind(), c.ability);
        Hit(victim, c.points, 0, attacker, c.react);
        EXPECT_EQ(a->GetFireCount(), c.fires);
        if (c.fires > 0) {
            EXPECT_EQ(a->GetLastFireTarget(), attacker->GetHandle());
        }
        EXPECT_EQ(victim->m_Reacting, 0);
        UnitManager::DestroyUnit(victim);
        UnitManager::DestroyUnit(attacker);
    }
}

// Death fires the death abilities of the gear in use and the unit's own
// once, however often the unit is killed.
TEST_F(UnitGearTest, DeathAbilitiesFireOnceWhenTheUnitDies)
{
    Unit* u = Make(kPlainKind);
    MagicAbility* gear = Wear(u, kDeathGear);
    MagicAbility* own = Own(u, kDeathAbility);
    MagicAbility* other = Own(u, kHitAbility);
    ASSERT_NE(own, nullptr);
    Unit* offGear = Make(kPlainKind, 0, 14.0f, 10.0f);
    offGear->EquipBattleGear(kDeathGear);

    u->KillByDamage();
    u->Die();
    u->KillByDamage();
    offGear->Die();
    EXPECT_TRUE(u->IsDying());
    EXPECT_EQ(gear->GetFireCount(), 1u);
    EXPECT_EQ(own->GetFireCount(), 1u);
    EXPECT_EQ(other->GetFireCount(), 0u);
    EXPECT_EQ(offGear->m_pBattleGear->m_pAbility->GetFireCount(), 0u);
}

// What holds a unit in place: a mount whose gear is on, the unit's gear in
// use with a holding ability, or an own holding ability (not while idle);
// never a dead unit or one whose ability order waits or switches off.
TEST_F(UnitGearTest, AbilitiesHoldTheUnitAndItsOrderWaits)
{
    auto pushOrder = [](Unit* u, int32_t kind, int32_t mode) {
        Order o;
        o.m_Kind = kind;
        o.m_Priority = 1;
        o.SetInt(20, mode);
        ASSERT_TRUE(u->PushOrder(o, 1));
    };
    struct Case {
        const char* name;
        std::function<void(Unit*, Unit*)> prepare;
        int32_t held;
    };
    const Case cases[] = {
        {"nothing", [](Unit*, Unit*) {}, 0},
        {"gear in use that does not hold", [](Unit* u, Unit*) { Wear(u, kHitGear); }, 0},
        {"holding gear in use, idle", [](Unit* u, Unit*) { Wear(u, kHoldingGear); }, 1},
        {"holding gear equipped, off", [](Unit* u, Unit*) { u->EquipBattleGear(kHoldingGear); }, 0},
        {"own holding ability, idle", [](Unit* u, Unit*) { Own(u, kHoldingAbility); }, 0},
        {"own holding ability, guarding",
         [&](Unit* u, Unit*) {
             Own(u, kHoldingAbility);
             pushOrder(u, ORDER_GUARD, 0);
         },
         1},
        {"holding gear, ability order waiting",
         [&](Unit* u, Unit*) {
             Wear(u, kHoldingGear);
             pushOrder(u, ORDER_USE_ABILITY, 54);
         },
         0},
        {"holding gear, ability order switching on",
         [&](Unit* u, Unit*) {
             Wear(u, kHoldingGear);
             pushOrder(u, ORDER_USE_ABILITY, 53);
         },
         1},
        {"riding a horse whose gear is on",
         [](Unit* u, Unit* horse) {
             u->m_pMount = horse;
             u->m_Riding = 1;
             horse->m_pRider = u;
             horse->m_BattleGearActive = 1;
         },
         1},
        {"dead with holding gear",
         [](Unit* u, Unit*) {
             Wear(u, kHoldingGear);
             u->Die();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* u = Make(kPlainKind);
        Unit* horse = Make(kPlainKind, 0, 13.0f, 10.0f);
        c.prepare(u, horse);
        EXPECT_EQ(u->IsHeld(), c.held);
        UnitManager::DestroyUnit(u);
        UnitManager::DestroyUnit(horse);
    }

    // A held unit's order does not step: an ability order that would finish
    // at once stays on the stack.
    Unit* u = Make(kPlainKind);
    Wear(u, kHoldingGear);
    pushOrder(u, ORDER_USE_ABILITY, 53);
    u->Update(2000);
    EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_USE_ABILITY);
}

// A rider thrown off by its startled horse lets go of what held it: its own
// holding abilities and the holding gear it used switch off, the others stay.
TEST_F(UnitGearTest, AThrownRiderReleasesItsHoldingAbilities)
{
    Unit* horse = Make(KIND_WARHORSE);
    Unit* rider = Make(kPlainKind);
    rider->m_pMount = horse;
    rider->m_Riding = 1;
    rider->m_pClaimedHorse = horse;
    horse->m_pRider = rider;
    horse->m_pClaimingRider = rider;
    horse->m_Riding = 1;
    MagicAbility* holding = Own(rider, kHoldingAbility);
    MagicAbility* other = Own(rider, kHitAbility);
    // The horse's gear is what the rider uses; make it a holding one.
    MagicAbility* gear = Wear(horse, kHoldingGear);
    ASSERT_EQ(rider->GetGearAbilityInUse(), gear);

    horse->HorseReact(1, 0, 1);
    EXPECT_EQ(holding->IsActive(), 0);
    EXPECT_EQ(other->IsActive(), 1);
    EXPECT_EQ(gear->IsActive(), 0);
    EXPECT_EQ(horse->m_pBattleGear->m_Active, 0);
    EXPECT_EQ(horse->m_BattleGearActive, 0);
    EXPECT_EQ(rider->m_BattleGearActive, 0);
}

// The statistics read the abilities acting on the unit: sight (whole units,
// at least 3), regeneration, bonus and the damage multiplier of its weapons.
TEST_F(UnitGearTest, AbilitiesActingOnAUnitChangeItsStatistics)
{
    Unit* u = Make(kArmedKind);
    EXPECT_EQ(u->GetSightRange(), 8);
    EXPECT_FLOAT_EQ(u->GetHealthRegen(), 1.0f);
    EXPECT_FLOAT_EQ(u->GetAbilityBonus(), 0.0f);
    EXPECT_FLOAT_EQ(u->GetWeaponDamage(0, nullptr), 10.0f);

    MagicAbility* sight = Affect(u, kSightDouble);
    Affect(u, kRegenTriple);
    Affect(u, kBonusFive);
    Affect(u, kDamageTimesOneAndHalf);
    EXPECT_EQ(u->GetSightRange(), 16);
    EXPECT_FLOAT_EQ(u->GetHealthRegen(), 3.0f);
    EXPECT_FLOAT_EQ(u->GetAbilityBonus(), 5.0f);
    EXPECT_FLOAT_EQ(u->GetAbilityDamageMultiplier(), 1.5f);
    EXPECT_FLOAT_EQ(u->GetWeaponDamage(0, nullptr), 15.0f);

    // 8 x 2 x 0.25 = 4; alone, 8 x 0.25 = 2 is raised to 3.
    MagicAbility* quarter = Affect(u, kSightQuarter);
    EXPECT_EQ(u->GetSightRange(), 4);
    sight->SetActive(0);
    EXPECT_EQ(u->GetSightRange(), 3);
    // An ability freed with its target list lets the unit go.
    MagicAbilityManager::ReleaseAbility(quarter);
    EXPECT_EQ(u->GetSightRange(), 8);
}

// Camouflage caps the drawn opacity of kinds 68 and 19 at 0.6 for their
// own side and 0.1 for others; the effect step keeps the gear switch equal to the gear's state.
TEST_F(UnitGearTest, CamouflageCapsOpacityAndTheEffectStepFollowsTheGear)
{
    Unit* hidden = Make(kCamouflageKind);
    Unit* plain = Make(kPlainKind, 0, 14.0f, 10.0f);
    Unit* idle = Make(kCamouflageKind, 0, 18.0f, 10.0f);
    Wear(hidden, kCamouflageGear);
    Wear(plain, kCamouflageGear);
    idle->EquipBattleGear(kCamouflageGear);
    EXPECT_EQ(hidden->IsCamouflaged(), 1);
    EXPECT_EQ(plain->IsCamouflaged(), 0);
    EXPECT_EQ(idle->IsCamouflaged(), 0);
    // Seen by its own player, then by a player it is not allied with.
    const int32_t local = PlayerManager::GetLocalPlayer();
    PlayerManager::SetLocalPlayer(0);
    hidden->ComputeAlpha(5000);
    plain->ComputeAlpha(5000);
    idle->ComputeAlpha(5000);
    EXPECT_FLOAT_EQ(hidden->m_Alpha, 0.6f);
    EXPECT_FLOAT_EQ(plain->m_Alpha, 1.0f);
    EXPECT_FLOAT_EQ(idle->m_Alpha, 1.0f);
    PlayerManager::SetLocalPlayer(1);
    hidden->ComputeAlpha(5000);
    EXPECT_FLOAT_EQ(hidden->m_Alpha, 0.1f);
    PlayerManager::SetLocalPlayer(local);

    // The ability ends by itself: the gear pool notices it in its step, the
    // unit's effect step then switches the unit's gear off.
    hidden->m_BattleGearActive = 0;
    hidden->EffectStep(5000);
    EXPECT_EQ(hidden->m_BattleGearActive, 1);
    hidden->m_pBattleGear->m_pAbility->SetActive(0);
    BattleGearManager::Update(5100);
    hidden->m_BattleGearActive = 1;
    hidden->EffectStep(5100);
    EXPECT_EQ(hidden->m_BattleGearActive, 0);
    EXPECT_EQ(hidden->IsCamouflaged(), 0);
}

// Gear and own abilities live with the unit: the warhorse gets its default
// gear at creation, and releasing units returns every record and ability.
TEST_F(UnitGearTest, GearAndAbilitiesAreFreedWithTheUnit)
{
    const uint32_t gear0 = BattleGearManager::GetUsedCount(), abilities0 = MagicAbilityManager::GetUsedCount();
    Unit* horse = Make(KIND_WARHORSE);
    ASSERT_NE(horse->m_pBattleGear, nullptr);
    EXPECT_EQ(horse->m_pBattleGear->m_GearId, horse->GetDefaultBattleGear());
    Unit* u = Make(kPlainKind, 0, 14.0f, 10.0f);
    Wear(u, kDeathGear);
    Own(u, kHoldingAbility);
    MagicAbility* inactive = Own(u, kHitAbility);
    Unit* target = Make(kPlainKind, 0, 16.0f, 10.0f);
    MagicAbility* acting = Affect(target, kSightDouble);
    EXPECT_EQ(BattleGearManager::GetUsedCount(), gear0 + 2);
    EXPECT_EQ(MagicAbilityManager::GetUsedCount(), abilities0 + 5);

    // Own abilities that are no longer active are dropped in the unit's turn.
    inactive->SetActive(0);
    u->Update(2000);
    EXPECT_EQ(u->m_Abilities.GetCount(), 1u);
    EXPECT_EQ(MagicAbilityManager::GetUsedCount(), abilities0 + 4);

    UnitManager::DestroyUnit(target);
    EXPECT_EQ(acting->GetTargetCount(), 0u);
    UnitManager::DestroyUnit(u);
    UnitManager::DestroyUnit(horse);
    EXPECT_EQ(BattleGearManager::GetUsedCount(), gear0);
    EXPECT_EQ(MagicAbilityManager::GetUsedCount(), abilities0 + 1);
}

}  // namespace
