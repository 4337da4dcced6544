// A computer player's units use their gear's abilities in a game of the
// shipped data: the raiser's staff raises the player's fallen before the
// raiser binds a body, the heroes set down their ward stones and their mire
// as they fight, and the gale blows around a hero at each of its strikes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "Game/GameCoverage.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "support/ShippedLevels.h"

namespace {

// Player 0 (clan 0) and the computer player 1 of the clan, keeping their
// truce, with the units of the records; the first turns run.
class GearGame
{
public:
    bool Start(uint16_t clan, const std::string& records)
    {
        std::vector<HeadlessRecord> parsed;
        std::string error;
        EXPECT_TRUE(ParseHeadlessRecords(records, &parsed, &error)) << error;
        HeadlessOptions o = CrossingTruceOptions(46);
        o.clans = {0, clan};
        o.horseSetting = 0;
        if (!m_Game.Start(o, parsed, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        return Run(2);
    }
    bool Run(int32_t turns)
    {
        for (int32_t i = 0; i < turns; ++i)
            if (!m_Game.RunTurn(&m_Report))
                return false;
        return true;
    }
    void Stop() { m_Game.Stop(); }
    // The player's units of the kind, in pool order (the living first
    // when asked).
    static std::vector<Unit*> Units(int32_t player, int32_t kind)
    {
        std::vector<Unit*> out;
        for (Unit* u : HeadlessPlayerUnits(player))
            if (u->GetKindId() == kind)
                out.push_back(u);
        return out;
    }
    static AI* Computer()
    {
        AI* ai = AIManager::GetAI(1);
        if (ai != nullptr)
            ai->SetEnemyPlayer(0);
        return ai;
    }

private:
    HeadlessGame m_Game;
    HeadlessTurnReport m_Report;
};

int32_t StaminaOf(const Unit* u)
{
    return u->GetStamina() >> 16;
}

}  // namespace

// The raiser (104) wearing the raising staff (gear 29) of clan 3, which
// earns Yin: with two of its player's fallen soldiers beside it the review
// raises them, at half their health, for 3 Yin, and leaves the enemy's body
// lying; with one it binds the nearest body instead.
TEST(ComputerGearAbilityTest, TheRaisingStaffRaisesThePlayersFallenBeforeTheRaiserBindsABody)
{
    for (int32_t fallen : {2, 1}) {
        SCOPED_TRACE(fallen);
        GearGame game;
        std::string records = "0 create_unit 104 1 40 40\n0 create_unit 7 0 46 40\n";
        for (int32_t i = 0; i < fallen; ++i)
            records += "0 create_unit 7 1 41.5 " + std::to_string(40 + 2 * i) + "\n";
        ASSERT_TRUE(game.Start(3, records));
        const std::vector<Unit*> raisers = GearGame::Units(1, 104);
        const std::vector<Unit*> own = GearGame::Units(1, 7);
        const std::vector<Unit*> enemy = GearGame::Units(0, 7);
        ASSERT_EQ(raisers.size(), 1u);
        ASSERT_EQ(own.size(), static_cast<size_t>(fallen));
        ASSERT_EQ(enemy.size(), 1u);
        Unit* raiser = raisers[0];
        // Without stamina the raiser's own raising of finished bodies (25
        // stamina a body) leaves them lying.
        raiser->SetStamina(0);
        for (Unit* u : own)
            u->Die();
        enemy[0]->Die();
        ASSERT_TRUE(game.Run(20));
        ASSERT_TRUE(own[0]->IsInUse() && own[0]->IsAnimationDone());
        raiser->EquipBattleGear(29);
        ASSERT_NE(raiser->GetBattleGear(), nullptr);
        ASSERT_EQ(raiser->GetBattleGear()->m_GearId, 29);
        Player* player = PlayerManager::GetPlayer(1);
        ASSERT_NE(player, nullptr);
        player->AddToYinPoints(5);
        const uint32_t yin = player->GetYin();
        ASSERT_GE(yin, 5u);
        AI* ai = GearGame::Computer();
        ASSERT_NE(ai, nullptr);
        ai->ReviewUnitAbilities();
        if (fallen == 1) {
            EXPECT_TRUE(raiser->HasOrder(ORDER_SACRIFICE_UNIT));
            EXPECT_EQ(player->GetYin(), yin);
            game.Stop();
            continue;
        }
        EXPECT_FALSE(raiser->HasOrder(ORDER_SACRIFICE_UNIT));
        ASSERT_TRUE(game.Run(5));
        int32_t raised = 0;
        for (Unit* u : GearGame::Units(1, 7)) {
            if (u->IsDead())
                continue;
            ++raised;
            EXPECT_NEAR(u->GetHealth() / 65536.0, u->GetMaxHealth() / 2.0, 1.0);
        }
        EXPECT_EQ(raised, 2);
        EXPECT_EQ(player->GetYin(), yin - 3);
        EXPECT_TRUE(enemy[0]->IsInUse() && enemy[0]->IsDead());
        EXPECT_GE(GameCoverage::Get(COVERAGE_ABILITY_FIRED, 77), 1u);
        game.Stop();
    }
}

// Clan 3's staff hero (95) aims its ward stone (its own gear 35) or its
// stone bond (gear 36, from the gear shed) at the enemy it attacks: a stone
// stands by the hero, and its ward tires the enemy's units that come within
// 10 of it by a fifth of their stamina.
TEST(ComputerGearAbilityTest, AFightingHeroSetsDownAWardStoneThatTiresTheEnemiesAroundIt)
{
    for (int32_t gear : {35, 36}) {
        SCOPED_TRACE(gear);
        GearGame game;
        ASSERT_TRUE(game.Start(3, "0 create_unit 95 1 40 40\n0 create_unit 7 0 42 40\n0 create_unit 7 0 47 42\n"));
        Unit* hero = GearGame::Units(1, 95).at(0);
        const std::vector<Unit*> enemies = GearGame::Units(0, 7);
        ASSERT_EQ(enemies.size(), 2u);
        hero->EquipBattleGear(gear);
        ASSERT_EQ(hero->GetBattleGear()->m_GearId, gear);
        const int32_t fresh = StaminaOf(enemies[1]);
        GameCoverage::Reset();
        GearGame::Computer()->OnUnitAttacking(hero, enemies[0], nullptr);
        ASSERT_TRUE(game.Run(5));
        int32_t stones = 0;
        for (uint32_t i = 0; i < MagicObjectManager::GetPlayerObjectCount(1); ++i) {
            auto* o = static_cast<MagicObject*>(MagicObjectManager::GetPlayerObject(1, i));
            if (o != nullptr && o->GetKind() == 1) {
                ++stones;
                EXPECT_LT(o->m_Position.Distance2D(hero->m_Position), 2.0f);
            }
        }
        EXPECT_EQ(stones, 1);
        EXPECT_EQ(GameCoverage::Get(COVERAGE_ABILITY_FIRED, gear == 35 ? 25 : 27), 1u);
        EXPECT_GE(GameCoverage::Get(COVERAGE_ABILITY_FIRED, 7), 1u);
        EXPECT_NEAR(StaminaOf(enemies[1]), fresh * 4 / 5, 1);
        game.Stop();
    }
}

// Clan 5's spear hero (98) in its own gear (27), attacked by two of the
// enemy's soldiers, lays its mire by the enemy's nearest peasant within 30:
// the enemy's units there stand held for the mire's 5 seconds, and the hero
// may lay it again.
TEST(ComputerGearAbilityTest, AnAttackedHeroLaysItsMireByTheEnemysPeasantForFiveSeconds)
{
    GearGame game;
    ASSERT_TRUE(game.Start(5, "0 create_unit 98 1 40 40\n0 create_unit 7 0 41.5 40\n0 create_unit 7 0 40 41.5\n"
                              "0 create_unit 5 0 60 40\n"));
    Unit* hero = GearGame::Units(1, 98).at(0);
    const std::vector<Unit*> attackers = GearGame::Units(0, 7);
    Unit* peasant = GearGame::Units(0, 5).at(0);
    ASSERT_EQ(attackers.size(), 2u);
    ASSERT_EQ(hero->GetBattleGear()->m_GearId, 27);
    for (Unit* a : attackers)
        hero->AddAttacker(a);
    GameCoverage::Reset();
    GearGame::Computer()->OnUnitAttacked(hero, attackers[0]);
    int32_t turns = 0;
    while (peasant->GetCurrentOrderKind() != ORDER_HOLD && turns < 10) {
        ASSERT_TRUE(game.Run(1));
        ++turns;
    }
    ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_HOLD);
    EXPECT_EQ(GameCoverage::Get(COVERAGE_ABILITY_FIRED, 28), 1u);
    // The attackers, 18 from the mire, are not held.
    EXPECT_NE(attackers[0]->GetCurrentOrderKind(), ORDER_HOLD);
    ASSERT_TRUE(game.Run(40));
    EXPECT_EQ(peasant->GetCurrentOrderKind(), ORDER_HOLD) << "the mire lasts 5 seconds";
    ASSERT_TRUE(game.Run(20));
    EXPECT_NE(peasant->GetCurrentOrderKind(), ORDER_HOLD);
    EXPECT_TRUE(hero->IsAbilityReady());
    game.Stop();
}

// Clan 2's staff hero (90) with the gale of the lotus shrine (gear 28)
// raises it as it attacks an enemy with two more beside it; the gale then
// blows at each of the hero's strikes and wounds the enemy's units within 8
// of where it rose.
TEST(ComputerGearAbilityTest, TheGaleOfAnAttackingHeroWoundsTheEnemiesAroundItAtItsStrikes)
{
    GearGame game;
    ASSERT_TRUE(game.Start(2, "0 create_unit 90 1 40 40\n0 create_unit 7 0 41.2 40\n0 create_unit 7 0 41.2 41.5\n"
                              "0 create_unit 7 0 41.2 38.5\n0 create_unit 7 0 34 40\n"));
    Unit* hero = GearGame::Units(1, 90).at(0);
    const std::vector<Unit*> enemies = GearGame::Units(0, 7);
    ASSERT_EQ(enemies.size(), 4u);
    Unit* target = enemies[0];
    Unit* behind = enemies[3];
    hero->EquipBattleGear(28);
    ASSERT_EQ(hero->GetBattleGear()->m_GearId, 28);
    const int32_t whole = behind->GetHealth();
    GameCoverage::Reset();
    GearGame::Computer()->OnUnitAttacking(hero, target, nullptr);
    ASSERT_TRUE(game.Run(2));
    ASSERT_NE(hero->m_BattleGearActive, 0);
    hero->IssueAttack(target, 1, 0, 1, 0);
    for (int32_t t = 0; t < 60 && GameCoverage::Get(COVERAGE_ABILITY_FIRED, 8) == 0; ++t)
        ASSERT_TRUE(game.Run(1));
    ASSERT_EQ(GameCoverage::Get(COVERAGE_ABILITY_FIRED, 8), 1u);
    // The unit 6 behind the hero is not fought but stands in the gale.
    EXPECT_EQ(whole - behind->GetHealth(), 4 << 16);
    game.Stop();
}
