// Two gears a computer player uses by itself in a game of the shipped data:
// clan 5's blade hero throws its lasso at a wild horse grazing near, and
// the storm caller calls the weather up until its storm breaks over the
// enemies around it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/GameCoverage.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessGame.h"
#include "support/ShippedLevels.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Weather.h"

namespace {

constexpr int32_t kBladeHero = 97, kLasso = 47, kStormCaller = 114, kStormCall = 98;
constexpr int32_t kWildHorse = 81, kWarhorse = 79, kSoldier = 7;
// One game minute of 100-ms turns.
constexpr int32_t kMinute = 600;

float Apart(const Unit* a, const Unit* b)
{
    return std::hypot(a->m_Position.x - b->m_Position.x, a->m_Position.y - b->m_Position.y);
}

Unit* FirstWildHorse()
{
    for (Unit* u : HeadlessPlayerUnits(9))
        if (u->GetKindId() == kWildHorse && !u->IsDead())
            return u;
    return nullptr;
}

}  // namespace

// The computer player's hero, given the lasso beside a grazing wild horse,
// throws it at its next review of its units: the horse becomes the
// player's warhorse and walks over to the hero, and the throw costs the
// hero a tenth of its stamina.
TEST(HeadlessWildHorseTest, AComputerPlayersLassoMakesAGrazingWildHorseItsWarhorse)
{
    HeadlessOptions o = ShippedLevelOptions({"Test Crossing (4)", 2});
    o.keepTruce = true;
    o.clans = {0, 5};
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;
    GameCoverage::Reset();
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    Unit* horse = FirstWildHorse();
    ASSERT_NE(horse, nullptr) << "the level's horse markers place wild horses";
    Z_Vector at = horse->m_Position;
    at.x += 6.0f;
    Unit* hero = UnitManager::CreateUnit(kBladeHero, 1, at, 0.0f);
    ASSERT_NE(hero, nullptr);
    hero->SetBattleGear(kLasso);
    ASSERT_NE(hero->GetBattleGear(), nullptr);
    const int32_t fullStamina = hero->GetStamina();
    int32_t turns = 0;
    while (horse->GetOwner() != 1 && turns < 2 * kMinute) {
        ASSERT_TRUE(game.RunTurn(&report));
        ++turns;
    }
    ASSERT_EQ(horse->GetOwner(), 1) << "no throw in two game minutes";
    const Z_Vector thrownFrom = hero->m_Position;
    EXPECT_EQ(horse->GetKindId(), kWarhorse);
    EXPECT_EQ(GameCoverage::Get(COVERAGE_ABILITY_FIRED, ABILITY_TAME), 1u);
    EXPECT_LT(hero->GetStamina(), fullStamina);
    // The tamed horse comes to where the hero stood when it threw.
    for (int32_t i = 0; i < 150; ++i)
        ASSERT_TRUE(game.RunTurn(&report));
    EXPECT_LT(std::hypot(horse->m_Position.x - thrownFrom.x, horse->m_Position.y - thrownFrom.y), 6.0f);
    EXPECT_EQ(horse->GetOwner(), 1);
}

// The computer player's storm caller among enemy soldiers calls the weather
// up, a Yin point a call, until the humidity passes the storm threshold;
// then its storm strikes the soldiers with lightning.
TEST(HeadlessStormTest, AComputerPlayersStormCallerCallsItsStormOverTheEnemiesAroundIt)
{
    HeadlessOptions o = ShippedLevelOptions({"Test Crossing (4)", 2});
    o.keepTruce = true;
    o.clans = {0, 2};
    // Both start from a town, which holds out for the minutes the weather
    // takes.
    o.startMode = 1;
    std::vector<HeadlessRecord> records;
    std::string error;
    // The soldiers stand 20 away, beyond the sight of either side but within
    // the storm's reach of 30.
    ASSERT_TRUE(ParseHeadlessRecords("0 create_unit 114 1 60 60\n"
                                     "0 create_unit 7 0 80 60\n"
                                     "0 create_unit 7 0 60 80\n"
                                     "0 fight 0 1\n",
                                     &records, &error))
        << error;
    HeadlessGame game;
    ASSERT_TRUE(game.Start(o, records, &error)) << error;
    GameCoverage::Reset();
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    ASSERT_TRUE(game.RunTurn(&report));
    ASSERT_TRUE(PlayerManager::AreEnemies(0, 1));
    Unit* caller = nullptr;
    std::vector<Unit*> soldiers;
    for (Unit* u : HeadlessPlayerUnits(1))
        if (u->GetKindId() == kStormCaller)
            caller = u;
    ASSERT_NE(caller, nullptr);
    for (Unit* u : HeadlessPlayerUnits(0))
        if (u->GetKindId() == kSoldier && Apart(u, caller) < 21.0f)
            soldiers.push_back(u);
    ASSERT_EQ(soldiers.size(), 2u);
    ASSERT_NE(caller->GetBattleGear(), nullptr);
    EXPECT_EQ(caller->GetBattleGear()->m_GearId, kStormCall);
    ASSERT_LT(Weather::GetHumidity(), 75);
    // Each call costs a Yin point: the player has a few from the start.
    PlayerManager::GetPlayer(1)->AddToYinPoints(5);
    int32_t turns = 0;
    while (GameCoverage::Get(COVERAGE_ABILITY_FIRED, ABILITY_STORM_STRIKE) == 0 && turns < 10 * kMinute) {
        ASSERT_TRUE(game.RunTurn(&report)) << game.DescribeEnd();
        ++turns;
    }
    EXPECT_GE(GameCoverage::Get(COVERAGE_ABILITY_FIRED, 40), 1u) << "the caller called the weather up";
    ASSERT_GT(GameCoverage::Get(COVERAGE_ABILITY_FIRED, ABILITY_STORM_STRIKE), 0u)
        << "no strike in ten minutes; humidity " << Weather::GetHumidity() << ", the caller "
        << (caller->IsDead() ? "dead" : "alive");
    EXPECT_EQ(GameCoverage::Get(COVERAGE_ABILITY_FIRED, ABILITY_CRYPT_STORM),
              GameCoverage::Get(COVERAGE_ABILITY_FIRED, ABILITY_STORM_STRIKE));
    EXPECT_GE(Weather::GetHumidity(), 74);
    int32_t hurt = 0;
    for (Unit* s : soldiers)
        hurt += (s->IsDead() || s->GetHealth() < s->GetMaxHealth() * 65536) ? 1 : 0;
    EXPECT_GE(hurt, 1);
}
