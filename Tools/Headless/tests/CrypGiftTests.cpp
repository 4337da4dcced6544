// The crypt units' gifts in a game of the shipped data: each unit carries its
// gift from the start and spends a quarter of its stamina on every gift, so
// that a war party waiting for its gifts to be given waits a bounded time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessGame.h"
#include "support/ShippedLevels.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Unit.h"

namespace {

HeadlessOptions GiftSkirmish()
{
    return CrossingTruceOptions(44);
}

}  // namespace

// The first crypt unit (31) renews a tired companion's stamina and the
// third (33) mends its wounds, half of the companion's maximum a gift; each
// gift costs the giver 25 of its 100 stamina, which it does not regain, so
// it gives four and is then no longer ready.
TEST(HeadlessCrypGiftTest, EachGiftSpendsAQuarterOfTheGiversStamina)
{
    const struct
    {
        int32_t giver, gear;
        bool renewsStamina;
    } cases[] = {{31, 18, true}, {33, 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.giver);
        std::vector<HeadlessRecord> records;
        std::string error;
        ASSERT_TRUE(ParseHeadlessRecords("0 create_unit " + std::to_string(c.giver) + " 1 40 40\n" +
                                             "0 create_unit 7 1 41 40\n",
                                         &records, &error))
            << error;
        HeadlessGame game;
        ASSERT_TRUE(game.Start(GiftSkirmish(), records, &error)) << error;
        HeadlessTurnReport report;
        ASSERT_TRUE(game.RunTurn(&report));
        ASSERT_TRUE(game.RunTurn(&report));
        Unit *giver = nullptr, *soldier = nullptr;
        for (Unit* u : HeadlessPlayerUnits(1)) {
            if (u->GetKindId() == c.giver)
                giver = u;
            else if (u->GetKindId() == 7 && u->m_Position.x > 40.5f && u->m_Position.x < 41.5f)
                soldier = u;
        }
        ASSERT_NE(giver, nullptr);
        ASSERT_NE(soldier, nullptr);
        ASSERT_NE(giver->GetBattleGear(), nullptr);
        EXPECT_EQ(giver->GetBattleGear()->m_GearId, c.gear);
        int32_t gifts = 0;
        while (giver->IsAbilityReady() && gifts < 10) {
            soldier->SetStamina(0);
            soldier->SetHealth(10 << 16);
            giver->UseAbilityOn(soldier);
            ASSERT_TRUE(game.RunTurn(&report));
            ++gifts;
            EXPECT_NEAR(giver->GetStamina() / 65536.0, 100 - 25 * gifts, 0.5);
            if (c.renewsStamina)
                EXPECT_NEAR(soldier->GetStamina() / 65536.0, soldier->GetMaxStamina() / 2.0, 1.0);
            else
                EXPECT_NEAR(soldier->GetHealth() / 65536.0, 10 + soldier->GetMaxHealth() / 2.0, 1.0);
        }
        EXPECT_EQ(gifts, 4);
    }
}
