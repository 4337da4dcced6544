#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "UnitsAndBuildings/AreaEffect.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/ToolScriptCombatCommands.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "ProjectileTestGame.h"
#include "UnitsAndBuildings/Unit.h"

namespace {

// Buildings of 1000 hit points that every damage type hits in full: the
// watchtowers of clans 0 (kind 13) and 2 (kind 53, the lightning tower) and
// a plain building of clan 0 (kind 40).
const char kBuildings[] =
    "default C2=-1 C14=0 C16=1000 C17=1.0 C18=1.0 C19=1.0 C20=1.0 C21=1.0 C22=1.0 C23=1.0 C24=8\n"
    "    C25=50 C26=20 C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 C50=-1\n"
    "    C53=1 C54=1 C70=-1 C74=4 C75=20 C76=-1 C77=2 C81=20.0 C82=0.2 C83=0.8 C84=-1 C86=-1\n"
    "row 13 C24=14\n"
    "row 53 C14=2 C24=14\n"
    "row 40\n";

class AreaEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The towers' specials cost and reach what the game's own clan
        // table says.
        std::ifstream in(std::string(OT_DATA_TABLES) + "/Data_Clans.txt");
        std::stringstream clans;
        clans << in.rdbuf();
        ASSERT_FALSE(clans.str().empty());
        ASSERT_TRUE(m_Game.Start(
            {{"Data_Clans", clans.str()}, {"Data_Abilities", "row 72 C11=3"}, {"Data_Buildings", kBuildings}}));
    }
    void TearDown() override { m_Game.Stop(); }

    static DamagePackage Package(int32_t hitsAllies, int32_t fullStrength)
    {
        DamagePackage d;
        d.m_Health = 20.0f;
        d.m_DamageType = 0;
        d.m_AreaRadius = 4.0f;
        d.m_HitsAllies = hitsAllies;
        d.m_FullStrength = fullStrength;
        return d;
    }

    ProjectileTestGame m_Game;
};

// Player 1's archer sets off the effect at (30, 30) among player 0's
// archers and buildings and its own.
TEST_F(AreaEffectTest, UnitsTakeHalfAtTheEdgeBuildingsNoneAndAlliesAreSparedWhenTheRowSaysSo)
{
    struct Case
    {
        int32_t hitsAllies, fullStrength;
        float centre, two, edge, beyond, ally, excluded;   // archers' health after
        int32_t nearBuilding, edgeBuilding, allyBuilding;  // buildings' strength after
    };
    const Case cases[] = {
        {0, 0, 80.0f, 85.0f, 90.0f, 100.0f, 100.0f, 100.0f, 990, 1000, 1000},
        {1, 0, 80.0f, 85.0f, 90.0f, 100.0f, 85.0f, 100.0f, 990, 1000, 985},
        {0, 1, 80.0f, 80.0f, 80.0f, 100.0f, 100.0f, 100.0f, 980, 980, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hits allies " << c.hitsAllies << " full " << c.fullStrength);
        m_Game.Stop();
        SetUp();
        Unit* attacker = m_Game.Archer(1, 5.0f, 5.0f);
        Unit* centre = m_Game.Archer(0, 30.0f, 30.0f);
        Unit* two = m_Game.Archer(0, 32.0f, 30.0f);
        Unit* edge = m_Game.Archer(0, 30.0f, 34.0f);
        Unit* beyond = m_Game.Archer(0, 30.0f, 25.5f);
        Unit* ally = m_Game.Archer(1, 28.0f, 30.0f);
        Unit* excluded = m_Game.Archer(0, 29.0f, 31.0f);
        // Footprints 1.5 on each side: nearest points at 2, 4 and 1 from the
        // centre.
        Building* near = ProjectileTestGame::Tower(40, 0, 33.5f, 30.0f);
        Building* atEdge = ProjectileTestGame::Tower(40, 0, 24.5f, 30.0f);
        Building* allied = ProjectileTestGame::Tower(40, 1, 30.0f, 27.5f);
        AreaEffect(Z_Vector(30.0f, 30.0f, 10.0f), excluded, attacker, Package(c.hitsAllies, c.fullStrength));
        EXPECT_FLOAT_EQ(HealthOf(centre), c.centre);
        EXPECT_FLOAT_EQ(HealthOf(two), c.two);
        EXPECT_FLOAT_EQ(HealthOf(edge), c.edge);
        EXPECT_FLOAT_EQ(HealthOf(beyond), c.beyond);
        EXPECT_FLOAT_EQ(HealthOf(ally), c.ally);
        EXPECT_FLOAT_EQ(HealthOf(excluded), c.excluded);
        EXPECT_EQ(near->GetStrength(), c.nearBuilding);
        EXPECT_EQ(atEdge->GetStrength(), c.edgeBuilding);
        EXPECT_EQ(allied->GetStrength(), c.allyBuilding);
    }
}

// --- The watchtowers' specials -------------------------------------------------------------

TEST_F(AreaEffectTest, TheLightningStrikePicksTheDensestGroupNearestTheTowerAndFallsAfter200Ms)
{
    Building* tower = ProjectileTestGame::Tower(53, 0, 40.0f, 40.0f);
    tower->SetTowerPower(0);
    tower->AddTowerPower(65536);
    // Two groups of three at the same size; the left one's nearest unit is
    // 8 from the tower, the right one's 9; a lone enemy farther off.
    Unit* nearest = m_Game.Archer(1, 32.0f, 40.0f);
    m_Game.Archer(1, 31.0f, 41.0f);
    m_Game.Archer(1, 31.0f, 39.0f);
    m_Game.Archer(1, 49.0f, 40.0f);
    m_Game.Archer(1, 50.0f, 41.0f);
    m_Game.Archer(1, 50.0f, 39.0f);
    m_Game.Archer(1, 58.0f, 58.0f);
    m_Game.Archer(0, 33.0f, 40.0f);  // the tower's own side does not count
    EXPECT_EQ(tower->HasEnemyInRange(), 1);
    EXPECT_EQ(tower->FindStrikeTarget(), nearest);

    tower->LightningStrike();
    EXPECT_EQ(tower->GetTowerPower(), 65536 - 32768);
    ASSERT_EQ(tower->m_StrikePending, 1);
    EXPECT_EQ(tower->m_StrikePoint, Z_Vector(32.0f, 40.0f, 10.01f));
    // The target dies; the bolt still comes down where it was.
    nearest->Die();
    m_Game.Turn();
    EXPECT_EQ(tower->m_StrikePending, 1);
    m_Game.Turn();
    EXPECT_EQ(tower->m_StrikePending, 0);

    // Half the power is left: one more strike, then it cannot afford one.
    tower->LightningStrike();
    EXPECT_EQ(tower->GetTowerPower(), 0);
    m_Game.Turns(2);
    tower->LightningStrike();
    EXPECT_EQ(tower->m_StrikePending, 0);
}

TEST_F(AreaEffectTest, ALoneEnemyIsAStrikeTargetAndAnEmptySquareHasNone)
{
    Building* tower = ProjectileTestGame::Tower(53, 0, 40.0f, 40.0f);
    EXPECT_EQ(tower->FindStrikeTarget(), nullptr);
    EXPECT_EQ(tower->HasEnemyInRange(), 0);
    Unit* lone = m_Game.Archer(1, 55.0f, 40.0f);
    EXPECT_EQ(tower->FindStrikeTarget(), lone);
    // An unfinished tower strikes nothing.
    tower->SetState(BUILDING_STATE_UNDER_CONSTRUCTION);
    EXPECT_EQ(tower->FindStrikeTarget(), nullptr);
}

TEST_F(AreaEffectTest, OtherClansTowerAbilitiesArePaidForOnlyByCompleteTowersThatCanAffordThem)
{
    Building* clan0 = ProjectileTestGame::Tower(13, 0, 20.0f, 20.0f);
    Building* clan2 = ProjectileTestGame::Tower(53, 0, 60.0f, 60.0f);
    // A new tower starts with full power; spend it all first.
    EXPECT_EQ(clan0->GetTowerPower(), 65536);
    clan0->SetTowerPower(0);
    clan2->SetTowerPower(0);
    EXPECT_EQ(clan0->CanAffordSpecial(), 0);
    clan0->UseTowerAbility();
    EXPECT_EQ(clan0->GetTowerPower(), 0);
    clan0->AddTowerPower(65536);
    clan2->AddTowerPower(65536);
    clan0->UseTowerAbility();
    EXPECT_EQ(clan0->GetTowerPower(), 65536 - 16384);
    clan2->UseTowerAbility();  // the lightning tower has its strike instead
    EXPECT_EQ(clan2->GetTowerPower(), 65536);
}

// Each clan's tower special on the game's own ability rows: clan 3's tower
// (kind 39) chills the other players' units near it and spares its own,
// clan 5's (kind 66) mends its own side's units near it and not the enemy's,
// clan 0's (kind 13) wearies and wounds the enemy near it. Units 12 or more away from
// the tower are out of reach.
TEST_F(AreaEffectTest, EachClansTowerSpecialDoesWhatItsShippedAbilityRowSays)
{
    std::ifstream in(std::string(OT_DATA_TABLES) + "/Data_Abilities.txt");
    std::stringstream abilities;
    abilities << in.rdbuf();
    ASSERT_FALSE(abilities.str().empty());
    std::ifstream clansIn(std::string(OT_DATA_TABLES) + "/Data_Clans.txt");
    std::stringstream clans;
    clans << clansIn.rdbuf();
    m_Game.Stop();
    ASSERT_TRUE(m_Game.Start({{"Data_Clans", clans.str()},
                              {"Data_Abilities", abilities.str()},
                              {"Data_Buildings", std::string(kBuildings) + "row 39 C14=3 C24=14\nrow 66 C14=5 C24=14\n"}}));

    Building* chill = ProjectileTestGame::Tower(39, 0, 20.0f, 20.0f);
    Unit* enemyNear = m_Game.Archer(1, 26.0f, 20.0f);
    Unit* enemyFar = m_Game.Archer(1, 20.0f, 34.0f);
    Unit* ownNear = m_Game.Archer(0, 22.0f, 22.0f);
    chill->UseTowerAbility();
    m_Game.Turn();
    EXPECT_EQ(chill->GetTowerPower(), 65536 - 16384);
    EXPECT_FLOAT_EQ(HealthOf(enemyNear), 70.0f);
    EXPECT_FLOAT_EQ(HealthOf(enemyFar), 100.0f);
    EXPECT_FLOAT_EQ(HealthOf(ownNear), 100.0f);

    Building* blessing = ProjectileTestGame::Tower(66, 0, 60.0f, 60.0f);
    Unit* ownWounded = m_Game.Archer(0, 64.0f, 58.0f);
    Unit* allyWounded = m_Game.Archer(2, 56.0f, 62.0f);
    Unit* enemyWounded = m_Game.Archer(1, 62.0f, 62.0f);
    Unit* ownFar = m_Game.Archer(0, 60.0f, 74.0f);
    for (Unit* u : {ownWounded, allyWounded, enemyWounded, ownFar})
        u->SetHealth(40 << 16);
    blessing->UseTowerAbility();
    m_Game.Turn();
    EXPECT_EQ(blessing->GetTowerPower(), 65536 - 16384);
    EXPECT_NEAR(HealthOf(ownWounded), 65.0f, 0.05f);
    EXPECT_NEAR(HealthOf(allyWounded), 65.0f, 0.05f);
    EXPECT_FLOAT_EQ(HealthOf(enemyWounded), 40.0f);
    EXPECT_FLOAT_EQ(HealthOf(ownFar), 40.0f);

    Building* weary = ProjectileTestGame::Tower(13, 0, 20.0f, 60.0f);
    Unit* tired = m_Game.Archer(1, 24.0f, 60.0f);
    Unit* rested = m_Game.Archer(0, 16.0f, 60.0f);
    weary->UseTowerAbility();
    m_Game.Turn();
    EXPECT_NEAR(tired->GetStamina() / 65536.0f, 60.0f, 0.05f);
    EXPECT_FLOAT_EQ(HealthOf(tired), 90.0f);
    EXPECT_EQ(rested->GetStamina(), 100 << 16);
    EXPECT_FLOAT_EQ(HealthOf(rested), 100.0f);
}

// Only fire weapons set a building alight. A fire pot (the game's weapon 3)
// kindles the building it bursts at; a soldier's sword blow (weapon 14) and
// an arrow (the bow, weapon 1) only wound it.
TEST_F(AreaEffectTest, AFirePotSetsABuildingAlightAndASwordBlowOrAnArrowDoesNot)
{
    // The blows and shots land on buildings as the game's world rows say.
    std::ifstream in(std::string(OT_DATA_TABLES) + "/Data_WorldVariables.txt");
    std::stringstream world;
    world << in.rdbuf();
    ASSERT_FALSE(world.str().empty());
    m_Game.Stop();
    ASSERT_TRUE(m_Game.Start(
        {{"Data_Buildings", kBuildings}, {"Data_Units", "row 7 C21=14"}, {"Data_WorldVariables", world.str()}}));
    Building* struck = ProjectileTestGame::Tower(40, 0, 20.0f, 20.0f);
    Building* shot = ProjectileTestGame::Tower(40, 0, 40.0f, 20.0f);
    Building* potted = ProjectileTestGame::Tower(40, 0, 40.0f, 50.0f);

    Unit* soldier = UnitManager::CreateUnit(7, 1, Z_Vector(18.0f, 20.0f, 10.0f), 0.0f);
    ASSERT_NE(soldier, nullptr);
    soldier->m_MeleeEngaged = 1;
    soldier->m_EngageTargetHandle = struck->GetHandle();
    soldier->m_EngageTargetClass = OBJECT_CLASS_BUILDING;
    ApplyWeaponHit(soldier, 65536, -1, -1);
    ProjectileTestGame::Shoot(0, 1, Z_Vector(30.0f, 20.0f, 11.5f), Z_Vector(40.0f, 20.0f, 11.0f));
    ProjectileTestGame::Shoot(3, 1, Z_Vector(30.0f, 50.0f, 11.5f), Z_Vector(40.0f, 50.0f, 10.0f));
    m_Game.Turns(20);
    EXPECT_LT(struck->GetStrength(), 1000);
    EXPECT_EQ(struck->GetFireLevel(), 0.0f);
    EXPECT_LT(shot->GetStrength(), 1000);
    EXPECT_EQ(shot->GetFireLevel(), 0.0f);
    EXPECT_LT(potted->GetStrength(), 1000);
    EXPECT_GT(potted->GetFireLevel(), 0.0f);
}

}  // namespace
