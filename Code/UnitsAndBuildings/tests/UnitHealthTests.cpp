#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "UnitsAndBuildings/CrypManager.h"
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
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "UnitsAndBuildings/UnitSteering.h"
#include "UnitTestGame.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Random.h"

namespace {

constexpr int32_t kPoint = 65536;

// A model whose states stand still, except the one-shot falls 3, 4, 5 and
// 36 (one second, the root two units forward; the fall from a horse, 36,
// lands at its event 0 three quarters in) and the run 20 (four units a
// second). Standing state 35 has an event 2 at 0.4.
std::string HealthModelText()
{
    std::string text = "model dier version 302 group 1\nbone Root - 0 0 0 flags 0x1\n"
                       "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                       "clip Fall 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 2 0 0\n"
                       "clip Run 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 4 0 0\n"
                       "mesh dier\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    for (int s = 0; s <= 36; ++s) {
        const bool fall = s == 3 || s == 4 || s == 5 || s == 36;
        text += "state S" + std::to_string(s) + (fall ? "\n" : " loop\n");
        text += fall ? "entry clip Fall\n" : (s == 20 ? "entry clip Run\n" : "entry clip Stand\n");
        if (s == 36)
            text += "marker 0 0.75 Land\n";
        if (s == 35)
            text += "marker 2 0.4 Land\n";
    }
    return text;
}

// Row 3 keeps its six damage factors in the order of types 1, 5, 0, 3, 2, 4.
const char kHealthUnits[] =
    "default C21=-1 C22=-1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=1 C18=0.5\n"
    "    C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 C28=-1 C31=1.0 C32=1.0 C33=1.0 C34=1.0 C35=1.0 C36=1.0\n"
    "    C52=2.0 C61=1.0 C62=1.0 C69=1.0 C71=1.0 C92=1.0 C93=-1 C98=-1\n"
    "row 3 C31=0.1 C32=0.5 C33=0.9 C34=0.4 C35=0.7 C36=0.3\n"
    "row 4 C10=1\n"
    "row 6 C10=100\n"
    "row 7 C5=50\n"
    "row 8 C21=1\n"
    "row 9 C69=0.5\n"
    "row 10 C33=0.0\n"
    "row 11 C29=100 C30=50\n"
    "row 12 C72=2.0\n";

// The level: 20 x 30 cells (40 x 60 units), two players of clan 0, a slope
// falling from x 20 to x 24 by 3 units and from x 30 to x 34 by 1 unit.
const char kHealthLevel[] = R"(name "Health"
size 20 30
header 4 1
ground 0 -1
height flat 10
height ramp 20 0 24 0 0 -3
height ramp 30 0 34 0 0 2
player 0 0 0 0
player 1 0 1 0
)";

class UnitHealthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::map<std::string, std::string> sources = {
            {"Data_Units", kHealthUnits},
            {"Data_Models", "row 1 C1=\"dier.mdl\"\n"},
            {"Data_AmbientLife", "row 13 C17=4\n"},  // kind 56's creature is fragile
            {"Data_Creatures", "default C1=-1\nrow 13 C1=13\n"},  // kind 56's marker type names row 13
            {"Data_Weapons", "row 1 C1=10.0 C6=0.0 C15=0\n"},
            {"Data_Techniques", "default C12=-1 C19=-1 C21=-1 C23=-1 C4=-2\nrow 0 C4=0 C12=13 C13=1.2\n"
                                "row 1 C4=0 C11=6 C12=10 C13=0.5\n"},
        };
        ASSERT_TRUE(StartUnitTestGame("unit_health_models", HealthModelText(), sources, kHealthLevel));
    }
    void TearDown() override
    {
        StopUnitTestGame();
    }

    static Unit* Make(int32_t kind, int32_t owner, float x = 10.0f, float y = 10.0f)
    {
        return UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
    }
    // A hit without attacker from the side.
    static int32_t Hit(Unit* u, int32_t health, int32_t stamina, int32_t type, int32_t player = -1,
                       Unit* attacker = nullptr, int32_t overTime = 0, const Z_Vector& dir = Z_Vector(0, 1, 0))
    {
        return u->ApplyDamage(player, attacker, health, stamina, type, u->m_Position, dir, overTime, 0, 0);
    }
    // Runs game turns of 100 ms up to the time.
    void RunTo(uint32_t time)
    {
        while (m_Now < time) {
            m_Now += 100;
            UnitManager::Update(m_Now);
        }
    }
    uint32_t m_Now = 1000;
};

}  // namespace

// --- Damage ---------------------------------------------------------------------------

TEST_F(UnitHealthTest, EachDamageTypeTakesItsOwnFactorFromTheRow)
{
    struct Case {
        int32_t type;
        float factor;
    };
    const Case cases[] = {{0, 0.9f}, {1, 0.1f}, {2, 0.7f}, {3, 0.4f}, {4, 0.3f}, {5, 0.5f}, {6, 1.0f}};
    for (const Case& c : cases) {
        Unit* u = Make(3, 0);
        const int32_t health = u->GetHealth(), stamina = u->GetStamina();
        Hit(u, 10 * kPoint, 10 * kPoint, c.type);
        const int32_t expected = Z_FixedMul(10 * kPoint, Z_ToFixed(c.factor));
        EXPECT_EQ(health - u->GetHealth(), expected) << "type " << c.type;
        EXPECT_EQ(stamina - u->GetStamina(), expected) << "type " << c.type;
    }
    // The kind-level getters agree with the hits.
    EXPECT_FLOAT_EQ(Make(3, 0)->GetDamageFactor(2), 0.7f);
}

TEST_F(UnitHealthTest, FireInFullRainDealsSeventyPercentAndSparesNoStamina)
{
    Weather::SetMaxHumidity(100);
    Weather::SetDesiredHumidity(100.0f, 100);
    Weather::SetHumidity(100.0f);
    Weather::Update();
    ASSERT_FLOAT_EQ(Weather::GetWetness(), 1.0f);
    Unit* u = Make(5, 0);
    Hit(u, 10 * kPoint, 10 * kPoint, 3);
    EXPECT_EQ(100 * kPoint - u->GetHealth(), Z_FixedMul(10 * kPoint, Z_ToFixed(0.7f)));
    EXPECT_EQ(50 * kPoint - u->GetStamina(), 10 * kPoint);
    // Other types are not weakened.
    Unit* v = Make(5, 0);
    Hit(v, 10 * kPoint, 0, 0);
    EXPECT_EQ(100 * kPoint - v->GetHealth(), 10 * kPoint);
}

TEST_F(UnitHealthTest, DamageOverTimeDealsHalfNowAndTheRestOverItsDuration)
{
    Unit* u = Make(5, 0);
    Hit(u, 10 * kPoint, 0, 0, -1, nullptr, 1);
    EXPECT_EQ(u->GetHealth(), 95 * kPoint);
    // A second over-time hit while the first runs deals only its own half.
    Hit(u, 10 * kPoint, 0, 0, -1, nullptr, 1);
    EXPECT_EQ(u->GetHealth(), 90 * kPoint);
    int32_t turns = 0;
    while (u->m_DotActive && turns < 100) {
        u->ApplyDamageOverTime();
        ++turns;
    }
    // Three seconds of 0.1007 s turns, and the turn that clears the flag.
    EXPECT_NEAR(turns, 31, 1);
    EXPECT_NEAR(static_cast<double>(u->GetHealth()) / kPoint, 85.0, 0.001);
}

TEST_F(UnitHealthTest, AnInvulnerableUnitLosesNothingButTheHitStillTakesEffect)
{
    Unit* u = Make(5, 0);
    u->m_Invulnerable = 1;
    EXPECT_EQ(Hit(u, 10 * kPoint, 5 * kPoint, 0), 15 * kPoint);
    EXPECT_EQ(u->GetHealth(), 100 * kPoint);
    EXPECT_EQ(u->GetStamina(), 45 * kPoint);  // stamina is not protected
    u->KillByDamage();
    EXPECT_FALSE(u->IsDead());
    u->SetHealth(0);  // ignores invulnerability
    EXPECT_TRUE(u->IsDying());
}

TEST_F(UnitHealthTest, ARiderHitInMeleePassesItsHealthDamageToItsMount)
{
    Unit* attacker = Make(8, 1, 12.0f, 10.0f);
    Unit* horse = Make(KIND_WARHORSE, 0);
    Unit* rider = Make(55, 0);
    rider->m_pMount = horse;
    rider->m_Riding = 1;
    horse->m_pRider = rider;
    horse->m_Riding = 1;
    horse->m_TextureSet = 10;  // a coat that never rears
    const int32_t riderStamina = rider->GetStamina(), horseStamina = horse->GetStamina();
    Hit(rider, 10 * kPoint, 10 * kPoint, 0, 1, attacker);
    EXPECT_EQ(horse->GetHealth(), 90 * kPoint);
    EXPECT_EQ(horseStamina - horse->GetStamina(), 10 * kPoint);
    EXPECT_EQ(rider->GetHealth(), 100 * kPoint);
    EXPECT_EQ(riderStamina - rider->GetStamina(), Z_FixedMul(10 * kPoint, Z_ToFixed(0.001)));
}

TEST_F(UnitHealthTest, AUnitKilledTwiceInOneTurnCountsOneKill)
{
    Unit* u = Make(5, 0);
    Hit(u, 150 * kPoint, 0, 0, 1);
    Hit(u, 150 * kPoint, 0, 0, 1);
    EXPECT_TRUE(u->IsDying());
    EXPECT_EQ(PlayerManager::GetScore(1, SCORE_UNITS_KILLED), 1);
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_UNITS_LOST), 1);
    EXPECT_EQ(PlayerManager::GetUnitsLostTo(0, 1), 1);
    // An empty stack takes no more hits.
    u->Kill();
    EXPECT_EQ(Hit(u, 10 * kPoint, 0, 0, 1), 0);
}

TEST_F(UnitHealthTest, AHurtMountedCreatureFleesAndAFragileOneDies)
{
    // In the middle of the map, so that no random way out meets its edge.
    Unit* runner = Make(55, 0, 20.0f, 30.0f);
    Hit(runner, 5 * kPoint, 0, 0);
    EXPECT_EQ(runner->GetCurrentOrderKind(), ORDER_MOVE);
    const Z_Vector goal(runner->GetCurrentOrder()->GetFloat(20), runner->GetCurrentOrder()->GetFloat(24), 0.0f);
    const float d = (goal - Z_Vector(runner->m_Position.x, runner->m_Position.y, 0.0f)).Length();
    EXPECT_GE(d, 9.99f);
    EXPECT_LE(d, 15.01f);
    Unit* fragile = Make(56, 0);
    Hit(fragile, 5 * kPoint, 0, 0);
    EXPECT_TRUE(fragile->IsDying());
}

// --- Regeneration and time ------------------------------------------------------------------

TEST_F(UnitHealthTest, TurnSecondsAndWitheringUseTheirOwnConversions)
{
    ASSERT_EQ(gTurnManager.GetTurnLength(), 100u);
    EXPECT_EQ(gTurnManager.GetTurnSeconds(), 6600);  // not 6554
    // Withering takes the full health in 120 s of 6554-unit turns.
    Unit* u = Make(5, 0);
    u->m_Withering = 1;
    int32_t turns = 0;
    while (!u->IsDead() && turns < 2000) {
        u->ApplyWithering();
        ++turns;
    }
    EXPECT_GE(turns, 1200);
    EXPECT_LE(turns, 1201);
}

TEST_F(UnitHealthTest, RegenerationStopsAtItsCap)
{
    Unit* u = Make(9, 0);
    RunTo(m_Now + 200);
    ASSERT_TRUE(u->IsAvailable());
    u->SetHealth(40 * kPoint);
    u->SetStamina(0);
    u->Regenerate();
    // One point a second of health, two of stamina, in 0.1007 s turns.
    EXPECT_EQ(u->GetHealth(), 40 * kPoint + Z_FixedMul(Z_FixedMul(100 * kPoint, 655), 6600));
    EXPECT_EQ(u->GetStamina(), Z_FixedMul(6600, Z_ToFixed(2.0)));
    for (int i = 0; i < 200; ++i)
        u->Regenerate();
    EXPECT_EQ(u->GetHealth(), 50 * kPoint);  // the cap: half the maximum
    u->m_Withering = 1;
    u->SetHealth(10 * kPoint);
    u->Regenerate();
    EXPECT_EQ(u->GetHealth(), 10 * kPoint);
}

// --- Statistics ---------------------------------------------------------------------------------

TEST_F(UnitHealthTest, SightRangeStaysBetweenThreeAndTheNarrowerSideOfTheMap)
{
    EXPECT_EQ(Make(4, 0)->GetSightRange(), 3);
    EXPECT_EQ(Make(6, 0)->GetSightRange(), 40);  // the map is 40 x 60
    EXPECT_EQ(Make(5, 0)->GetSightRange(), 8);
}

TEST_F(UnitHealthTest, ARavenTakesItsWeaponFromItsCryptCount)
{
    Unit* raven = Make(34, 0);
    const int32_t weapons[] = {-1, 101, 102, 103};
    for (int32_t count = 0; count < 4; ++count) {
        CrypManager::TrackValue(raven, count);
        EXPECT_EQ(raven->GetSecondaryWeapon(), weapons[count]);
    }
    CrypManager::TrackValue(raven, 4);
    // The stop's message goes to standard error, not to a box on a display.
    setenv("OT_HEADLESS", "1", 1);
    EXPECT_DEATH(raven->GetSecondaryWeapon(), "INVALID RAVEN COUNT!!!");
}

TEST_F(UnitHealthTest, ALearnedTechniqueFactorRaisesHealth)
{
    Unit* before = Make(7, 0);
    EXPECT_EQ(before->GetMaxHealth(), 50);
    EXPECT_FLOAT_EQ(before->GetTechniqueModifier(13, 1), 1.0f);
    EXPECT_FLOAT_EQ(before->GetTechniqueModifier(25, 0), 0.0f);
    PlayerManager::GetPlayer(0)->m_Learned.Set(0);
    Unit* u = Make(7, 0);
    EXPECT_EQ(u->GetMaxHealth(), 60);
    EXPECT_NEAR(static_cast<double>(u->GetHealth()) / kPoint, 60.0, 0.001);
    EXPECT_TRUE(u->HasTechniqueFor(13));
}

TEST_F(UnitHealthTest, InverseDamageFactorsAndTrainingCosts)
{
    Unit* u = Make(3, 0);
    EXPECT_FLOAT_EQ(u->GetInverseDamageFactor(1), 10.0f);
    EXPECT_FLOAT_EQ(u->GetInverseDamageFactor(4), 1.0f / 0.3f);
    EXPECT_FLOAT_EQ(Make(10, 0)->GetInverseDamageFactor(0), 0.0f);  // a factor of 0
    EXPECT_EQ(UnitManager::GetRiceCost(0, 11, 6), 100);
    PlayerManager::GetPlayer(0)->m_Learned.Set(1);  // halves the costs at building kind 6
    EXPECT_EQ(UnitManager::GetRiceCost(0, 11, 6), 50);
    EXPECT_EQ(UnitManager::GetWaterCost(0, 11, 6), 25);
    EXPECT_EQ(UnitManager::GetRiceCost(0, 11, 7), 100);
    EXPECT_EQ(UnitManager::GetRiceCost(1, 11, 6), 100);
}

// --- Death -------------------------------------------------------------------------------------

TEST_F(UnitHealthTest, ABodyLiesElevenAndAHalfSecondsAfterItsFallThenItsSlotIsFree)
{
    Unit* u = Make(5, 0);
    const uint32_t free = UnitManager::GetFreeCount();
    Hit(u, 150 * kPoint, 0, 0, 1, nullptr, 0, Z_Vector(-1, 0, 0));
    ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_DIE);
    RunTo(m_Now + 100);
    EXPECT_EQ(u->GetAnimation(), 3);  // struck from the front: falls backwards
    EXPECT_EQ(u->m_DeathTime, 0u);
    // The one-second fall ends; the next step stamps the time.
    while (u->m_DeathTime == 0 && m_Now < 10000)
        RunTo(m_Now + 100);
    const uint32_t stamp = u->m_DeathTime;
    ASSERT_NE(stamp, 0u);
    EXPECT_FLOAT_EQ(u->GetCorpseFade(stamp + 9999), 1.0f);
    EXPECT_FLOAT_EQ(u->GetCorpseFade(stamp + 10750), 0.5f);
    EXPECT_FLOAT_EQ(u->GetCorpseFade(stamp + 11500), 0.0f);
    EXPECT_FLOAT_EQ(u->GetCorpseBrightness(stamp + 3000), 0.25f);
    RunTo(stamp + 11500);
    EXPECT_TRUE(u->IsInUse());
    RunTo(stamp + 11600);
    EXPECT_FALSE(u->IsInUse());
    EXPECT_EQ(UnitManager::GetFreeCount(), free + 1);
}

TEST_F(UnitHealthTest, SetDeathTimeMakesTheBodyGoAsSoonAsItHasFallen)
{
    Unit* u = Make(5, 0);
    RunTo(m_Now + 100);
    u->SetDeathTime(0);
    EXPECT_TRUE(u->IsDying());
    EXPECT_FLOAT_EQ(u->GetCorpseFade(m_Now), 0.0f);
    RunTo(m_Now + 1500);
    EXPECT_FALSE(u->IsInUse());
}

TEST_F(UnitHealthTest, TheDeathStateFollowsTheBlow)
{
    struct Case {
        int32_t kind;
        int32_t health;      // points of a 100-point unit left before the blow
        int32_t blow;        // points
        float dirX;          // the blow's direction; the unit faces +x
        int32_t state;
    };
    const Case cases[] = {
        {5, 10, 60, 1.0f, 4},    // a heavy blow from behind throws the body
        {5, 50, 60, 1.0f, 5},    // an ordinary blow from behind: falls forwards
        {5, 50, 60, -1.0f, 3},   // from the front: falls backwards
        {KIND_WILD_HORSE, 10, 60, -1.0f, 4},
        {KIND_WILD_HORSE, 50, 60, 1.0f, 3},
    };
    for (const Case& c : cases) {
        Unit* u = Make(c.kind, 0);
        u->SetHealth(c.health * kPoint);
        Hit(u, c.blow * kPoint, 0, 0, -1, nullptr, 0, Z_Vector(c.dirX, 0, 0));
        ASSERT_TRUE(u->IsDying());
        EXPECT_EQ(u->ChooseDeathState(), c.state) << "kind " << c.kind << " health " << c.health;
    }
}

TEST_F(UnitHealthTest, ABodyWhoseEndPointLiesFarBelowRollsOneMoreTurn)
{
    // The ground falls 3 units between x 20 and 24 and rises 2 between 30
    // and 34: end points 2.6 units lower and 1 unit higher.
    Unit* steep = Make(5, 0, 20.0f, 10.0f);
    steep->StartBodyTurn(Z_Vector(23.5f, 10.0f, 0.0f), 0, 500);
    EXPECT_GT(steep->m_BodyTurnAngle, 6.2831f);
    Unit* gentle = Make(5, 0, 30.0f, 10.0f);
    gentle->StartBodyTurn(Z_Vector(32.0f, 10.0f, 0.0f), 0, 500);
    EXPECT_GT(gentle->m_BodyTurnAngle, 0.0f);
    EXPECT_LT(gentle->m_BodyTurnAngle, 3.1416f);
}

TEST_F(UnitHealthTest, AHorseKilledUnderItsRiderThrowsItOff)
{
    for (int32_t mounting = 0; mounting < 2; ++mounting) {
        Unit* horse = Make(KIND_WARHORSE, 0);
        Unit* rider = Make(55, 0);
        horse->m_pRider = rider;
        if (mounting) {
            Order mount;
            mount.m_Kind = ORDER_MOUNT;
            mount.m_Priority = 1;
            ASSERT_EQ(rider->AddOrder(mount), 1);
        }
        horse->KillByDamage();
        ASSERT_EQ(horse->GetCurrentOrderKind(), ORDER_DIE);
        StepDieOrder(horse, m_Now);
        EXPECT_EQ(rider->GetCurrentOrderKind(), ORDER_FORCED_DISMOUNT) << "mounting " << mounting;
        EXPECT_EQ(rider->GetOrderCount(), mounting ? 2 : 2);
        EXPECT_EQ(horse->m_pRider, nullptr);
    }
}

TEST_F(UnitHealthTest, RunningCostsStaminaInProportionToTheSteeringSpeed)
{
    // Kind 12 pays 2 stamina points per second of running at its full
    // running speed, 4 units a second measured from its running state.
    const int32_t full = Z_FixedMul(gTurnManager.GetTurnSeconds(), Z_ToFixed(2.0f));
    ASSERT_GT(full, 0);
    struct Case {
        const char* what;
        int32_t state;
        float speed;
        int32_t cost;
    };
    const Case cases[] = {
        {"running at full speed", 20, 4.0f, full},
        {"running at half speed", 20, 2.0f, full / 2},
        {"in the running state but standing", 20, 0.0f, 0},
        {"walking as fast as a runner", 28, 4.0f, 0},
    };
    for (const Case& c : cases) {
        Unit* u = Make(12, 0);
        ASSERT_NEAR(UnitManager::GetKindRunSpeed(12), 4.0f, 1e-3f);
        AnimRequest run;
        run.State = c.state;
        u->SetAnimation(run);
        ASSERT_EQ(u->GetAnimation(), c.state) << c.what;
        u->m_pSteering->m_Speed = c.speed;
        const int32_t before = u->GetStamina();
        u->PayRunningCost();
        EXPECT_NEAR(before - u->GetStamina(), c.cost, 1) << c.what;
        UnitManager::DestroyUnit(u);
    }
}

TEST_F(UnitHealthTest, ARiderKilledOnItsHorseLandsBesideItAtItsFallsEvent)
{
    // The fall's event 0 lies three quarters in: the root has travelled 1.5
    // units by then, and the body lands there 750 ms after its death, at
    // the ground plus 0.2.
    const Terrain* ground = gLevel.GetTerrain();
    for (int32_t blocked = 0; blocked < 2; ++blocked) {
        const float y = 10.0f + 10.0f * static_cast<float>(blocked);
        Unit* horse = Make(KIND_WARHORSE, 0, 10.0f, y);
        Unit* rider = Make(55, 0, 10.0f, y);
        rider->m_pMount = horse;
        rider->m_Riding = 1;
        horse->m_pRider = rider;
        horse->m_Riding = 1;
        const Z_Vector point(11.5f, y, 0.0f);
        Unit* blocker = blocked ? Make(5, 1, point.x, point.y) : nullptr;
        rider->Die();
        ASSERT_EQ(rider->GetCurrentOrderKind(), ORDER_DIE_RIDING);
        StepDieRidingOrder(rider, m_Now);
        EXPECT_EQ(rider->GetAnimation(), 36);
        EXPECT_EQ(rider->m_pMount, nullptr);
        const PositionInterpolator& slide = rider->m_Interp[0];
        EXPECT_EQ(slide.m_TimeLeftA, 750u) << "blocked " << blocked;
        const Z_Vector land = rider->m_Position + slide.m_RemainingA;
        EXPECT_NEAR(land.z, ground->GetHeight(land.x, land.y) + 0.2f, 1e-3f);
        if (blocked == 0) {
            EXPECT_NEAR(land.x, point.x, 1e-3f);
            EXPECT_NEAR(land.y, point.y, 1e-3f);
        } else {
            // Another body covers the point: the nearest free spot instead,
            // clear of it and of the horse.
            const float clear = rider->GetFootprintRadius() + blocker->GetFootprintRadius() - 1e-3f;
            EXPECT_GE(std::hypot(land.x - point.x, land.y - point.y), clear);
            EXPECT_GE(std::hypot(land.x - horse->m_Position.x, land.y - horse->m_Position.y), clear);
            EXPECT_LE(std::hypot(land.x - point.x, land.y - point.y), 3.0f);
        }
    }
}

TEST_F(UnitHealthTest, ABodyFallingFromATowerTakesItsAnimationsEventTwoAndAFreeSpot)
{
    // {state playing when it dies, another body below, fall time}
    struct Case {
        int32_t state;
        int32_t blocked;
        uint32_t fallMs;
    };
    const Case cases[] = {{35, 0, 400}, {10, 0, 500}, {10, 1, 500}};
    const Terrain* ground = gLevel.GetTerrain();
    float x = 10.0f;
    for (const Case& c : cases) {
        Unit* u = Make(5, 0, x, 20.0f);
        AnimRequest r;
        r.State = c.state;
        u->SetAnimation(r);
        const Unit* below = c.blocked ? Make(5, 1, x, 20.0f) : nullptr;
        u->m_InBuilding = 1;
        u->m_Position.z = ground->GetHeight(x, 20.0f) + 6.0f;
        u->m_FallPending = 1;
        ASSERT_EQ(u->FallToGround(m_Now), 1);
        EXPECT_EQ(u->m_Interp[0].m_TimeLeftA, c.fallMs) << "state " << c.state;
        const Z_Vector land = u->m_Position + u->m_Interp[0].m_RemainingA;
        EXPECT_NEAR(land.z, ground->GetHeight(land.x, land.y), 1e-3f);
        const float off = std::hypot(land.x - x, land.y - 20.0f);
        if (below != nullptr)
            EXPECT_GE(off, u->GetFootprintRadius() + below->GetFootprintRadius() - 1e-3f);
        else
            EXPECT_LT(off, 1e-3f);
        x += 8.0f;
    }
}
