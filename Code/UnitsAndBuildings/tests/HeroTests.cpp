// The heroes of the keeps on the game's own unit, ability and gear tables:
// each stands with its innate ability on and its own gear worn and may take
// more at its clan's gear house; what each clan's innate ability does to the
// units around the hero; the clan-2 gear houses fitting the clan's bowman.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Data/DatLoader.h"
#include "ProjectileTestGame.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

// A shipped table's source; `skipRow` leaves out that row and its
// continuation lines (one the test game's own table already gives).
std::string HeroShippedTable(const char* name, int32_t skipRow = -1)
{
    std::ifstream in(std::string(OT_DATA_TABLES) + "/" + name + ".txt");
    const std::string skipped = "row " + std::to_string(skipRow) + " ";
    std::string out, line;
    bool skipping = false;
    while (std::getline(in, line)) {
        if (line.rfind("row ", 0) == 0 || line.rfind("default", 0) == 0)
            skipping = line.rfind(skipped, 0) == 0;
        if (!skipping)
            out += line + "\n";
    }
    return out;
}

class HeroTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Game.Start({{"Data_Units", HeroShippedTable("Data_Units", 12)},
                                  {"Data_Abilities", HeroShippedTable("Data_Abilities")},
                                  {"Data_BattleGear", HeroShippedTable("Data_BattleGear")}}));
    }
    void TearDown() override { m_Game.Stop(); }

    static Unit* Make(int32_t kind, int32_t player, float x, float y)
    {
        Unit* u = UnitManager::CreateUnit(kind, player, Z_Vector(x, y, 10.0f), 0.0f);
        EXPECT_NE(u, nullptr) << "kind " << kind;
        return u;
    }
    // A hit of the amount of type 0 from the attacker, which abilities answer.
    static void Hit(Unit* u, Unit* attacker, float amount)
    {
        u->ApplyDamage(attacker->GetOwner(), attacker, static_cast<int32_t>(amount * 65536.0f), 0, 0, u->m_Position,
                       Z_Vector(1.0f, 0.0f, 0.0f), 0, 0, 1);
    }
    static float StaminaOf(const Unit* u) { return static_cast<float>(u->GetStamina()) / 65536.0f; }

    ProjectileTestGame m_Game;
};

// Every hero of the four keeps: its innate ability, its own gear, its clan's
// gear house and the gear fitted there.
struct HeroCase
{
    int32_t kind, innate, gear, gearHouse, houseGear;
};
const HeroCase kHeroes[] = {
    {85, 36, 88, 4, 67},  {86, 36, 9, 4, 76},   {87, 36, 30, 4, 31},  {88, 36, 8, 4, 37},   {110, 36, 73, 4, 86},
    {89, 37, 61, 42, 11}, {90, 37, 40, 42, 28}, {91, 37, 84, 42, 85}, {114, 37, 98, 42, 60}, {93, 38, 81, 37, 23},
    {94, 38, 93, 37, 10}, {95, 38, 35, 37, 36}, {104, 38, 52, 37, 29}, {97, 39, 77, 56, 83}, {98, 39, 27, 56, 89},
    {99, 39, 13, 56, 78}, {100, 39, 96, 56, 34},
};

TEST_F(HeroTest, EachHeroStandsWithItsInnateAbilityOnWearsItsGearAndIsFittedAtItsClansGearHouse)
{
    float x = 10.0f;
    for (const HeroCase& c : kHeroes) {
        SCOPED_TRACE(testing::Message() << "hero " << c.kind);
        Unit* hero = Make(c.kind, 0, x, 40.0f);
        x += 3.0f;
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->CountGearOfKind(c.innate), 1);
        ASSERT_NE(hero->GetBattleGear(), nullptr);
        EXPECT_EQ(hero->GetBattleGear()->m_GearId, c.gear);
        EXPECT_EQ(hero->GetGearIdOfferedBy(c.gearHouse), c.houseGear);
        ASSERT_EQ(hero->AcquireGearAt(c.gearHouse), 1);
        EXPECT_EQ(hero->GetBattleGear()->m_GearId, c.houseGear);
    }
}

// Clan 0's heroes strike back at the other players' units within 3 each time
// they are hit; clan 3's tire them instead.
TEST_F(HeroTest, ClanZeroAndThreeHeroesAnswerAHitOnTheOtherPlayersUnitsAroundThem)
{
    Unit* dragon = Make(85, 0, 30.0f, 30.0f);
    Unit* attacker = Make(12, 1, 31.5f, 30.0f);
    Unit* far = Make(12, 1, 36.0f, 30.0f);
    Unit* ally = Make(12, 2, 29.0f, 30.0f);
    const float before = HealthOf(attacker);
    Hit(dragon, attacker, 5.0f);
    EXPECT_NEAR(before - HealthOf(attacker), 6.0f, 0.01f);
    EXPECT_EQ(HealthOf(far), before);
    EXPECT_EQ(HealthOf(ally), before);
    Hit(dragon, attacker, 5.0f);
    EXPECT_NEAR(before - HealthOf(attacker), 12.0f, 0.01f);

    Unit* serpent = Make(93, 0, 60.0f, 30.0f);
    Unit* tiring = Make(12, 1, 61.5f, 30.0f);
    Unit* rested = Make(12, 1, 66.0f, 30.0f);
    const float full = StaminaOf(tiring);
    Hit(serpent, tiring, 5.0f);
    EXPECT_NEAR(StaminaOf(tiring), full * 0.9f, 0.01f);
    EXPECT_EQ(StaminaOf(rested), full);
    EXPECT_EQ(HealthOf(tiring), before);
}

// Clan 2's heroes mend their own and allied units within 8 by half their
// health when they die; clan 5's wound the other players' units within 4.
TEST_F(HeroTest, ClanTwoAndFiveHeroesActOnTheUnitsAroundThemWhenTheyDie)
{
    Unit* lotus = Make(89, 0, 30.0f, 30.0f);
    Unit* own = Make(12, 0, 35.0f, 30.0f);
    Unit* ally = Make(12, 2, 30.0f, 36.0f);
    Unit* enemy = Make(12, 1, 33.0f, 30.0f);
    Unit* farOwn = Make(12, 0, 30.0f, 20.0f);
    for (Unit* u : {own, ally, enemy, farOwn})
        u->SetHealth(40 << 16);
    const float mend = static_cast<float>(own->GetMaxHealth()) * 0.5f;
    lotus->Die();
    EXPECT_NEAR(HealthOf(own), 40.0f + mend, 0.05f);
    EXPECT_NEAR(HealthOf(ally), 40.0f + mend, 0.05f);
    EXPECT_EQ(HealthOf(enemy), 40.0f);
    EXPECT_EQ(HealthOf(farOwn), 40.0f);

    Unit* wolf = Make(97, 0, 60.0f, 60.0f);
    Unit* near = Make(12, 1, 63.0f, 60.0f);
    Unit* beyond = Make(12, 1, 60.0f, 66.0f);
    Unit* friendly = Make(12, 0, 58.0f, 60.0f);
    const float full = HealthOf(near);
    wolf->Die();
    EXPECT_NEAR(full - HealthOf(near), 30.0f, 0.05f);
    EXPECT_EQ(HealthOf(beyond), full);
    EXPECT_EQ(HealthOf(friendly), full);
}

// Clan 2's bowman (kind 30) takes a gear of its own at each of the clan's
// three gear houses (42, 44, 51), and a peasant takes none there.
TEST_F(HeroTest, TheClanTwoGearHousesFitTheClansBowman)
{
    const int32_t houses[3][2] = {{42, 15}, {44, 26}, {51, 87}};
    for (const auto& [house, gear] : houses) {
        SCOPED_TRACE(testing::Message() << "house " << house);
        Unit* bowman = Make(30, 0, 20.0f + static_cast<float>(house) * 0.2f, 50.0f);
        ASSERT_EQ(bowman->AcquireGearAt(house), 1);
        ASSERT_NE(bowman->GetBattleGear(), nullptr);
        EXPECT_EQ(bowman->GetBattleGear()->m_GearId, gear);
        Unit* peasant = Make(40, 0, 20.0f + static_cast<float>(house) * 0.2f, 55.0f);
        EXPECT_EQ(peasant->CanAcquireGearAt(house), 0);
    }
}

}  // namespace
