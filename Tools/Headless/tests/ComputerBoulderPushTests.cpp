// A computer player's soldier rolls a boulder of the shipped ridge level down
// at an enemy below: the rule picks the boulder, the soldier and the enemy
// only when the enemy lies below along the slope and no friend is in the
// way; carried out, the soldier walks round behind the boulder and pushes
// it, and the small boulder rolls down, strikes and bursts into its six
// shards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AI/AIBoulders.h"
#include "Game/GameClock.h"
#include "Game/GameCoverage.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/WorldObject.h"

namespace {

// The small boulder on the western knoll's side toward the grove, and the
// soldiers' kind.
constexpr float kBoulderX = 35.0f, kBoulderY = 76.0f;
constexpr int32_t kSoldier = 2;

struct Placed
{
    int32_t player;
    float x, y;
};

// The shipped ridge level with the two players' starting towns and no
// computer player acting, then the units placed.
std::unique_ptr<HeadlessGame> StartRidge(const std::vector<Placed>& units, std::vector<Unit*>* made)
{
    HeadlessOptions o;
    o.seed = 7;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Boulder Ridge (2).kdk";
    o.players = 2;
    o.startMode = 1;
    o.armyLevel = 0;
    o.horseSetting = 0;
    o.computerSlots = 1u << 7;
    auto game = std::make_unique<HeadlessGame>();
    std::string error;
    EXPECT_TRUE(game->Start(o, {}, &error)) << error;
    HeadlessTurnReport report;
    EXPECT_TRUE(game->RunTurn(&report));
    for (const Placed& p : units) {
        Unit* u = UnitManager::CreateUnit(kSoldier, p.player, Z_Vector(p.x, p.y, 0.0f), 0.0f);
        EXPECT_NE(u, nullptr);
        made->push_back(u);
    }
    return game;
}

TEST(ComputerBoulderPushTest, ASoldierIsSentOnlyAtAnEnemyBelowWithNoFriendInTheWay)
{
    const struct {
        const char* name;
        std::vector<Placed> units;  // the pusher first, the enemy second
        bool pushed;
    } cases[] = {
        {"an enemy below along the slope", {{0, 31.0f, 75.0f}, {1, 45.0f, 81.5f}}, true},
        {"an own soldier in the way", {{0, 31.0f, 75.0f}, {1, 45.0f, 81.5f}, {0, 40.0f, 78.6f}}, false},
        {"the enemy up on the knoll", {{0, 26.0f, 78.0f}, {1, 31.0f, 71.5f}}, false},
        {"no soldier near enough", {{0, 12.0f, 50.0f}, {1, 45.0f, 81.5f}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Unit*> units;
        auto game = StartRidge(c.units, &units);
        WorldObject* boulder = ObjectManager::FindObjectAt(kBoulderX, kBoulderY);
        ASSERT_NE(boulder, nullptr);
        ASSERT_EQ(boulder->m_Kind, WORLD_KIND_BOULDER_SMALL);
        const AIBoulderPush push = AIBoulders::FindPush(0);
        if (!c.pushed) {
            EXPECT_NE(push.m_Boulder, boulder);
            game->Stop();
            continue;
        }
        ASSERT_EQ(push.m_Boulder, boulder);
        EXPECT_EQ(push.m_Pusher, units[0]);
        EXPECT_EQ(push.m_Target, units[1]);
        // The stand lies on the far side of the boulder from the enemy.
        const Z_Vector toStand = push.m_Stand - boulder->m_Position;
        const Z_Vector toEnemy = units[1]->m_Position - boulder->m_Position;
        EXPECT_LT(toStand.x * toEnemy.x + toStand.y * toEnemy.y, 0.0f);
        // The computer player's own soldiers are never rolled at.
        EXPECT_EQ(AIBoulders::FindPush(1).m_Boulder, nullptr);
        game->Stop();
    }
}

TEST(ComputerBoulderPushTest, ThePushedBoulderRollsDownStrikesAndBurstsIntoItsSixShards)
{
    std::vector<Unit*> units;
    auto game = StartRidge({{0, 30.0f, 74.0f}, {1, 40.0f, 78.5f}}, &units);
    WorldObject* boulder = ObjectManager::FindObjectAt(kBoulderX, kBoulderY);
    ASSERT_NE(boulder, nullptr);
    const uint16_t handle = boulder->GetHandle();
    StaticObject* thicket = StaticObjectManager::FindAt(43.0f, 79.0f);
    ASSERT_NE(thicket, nullptr);
    const int32_t thicketPoints = thicket->m_HitPoints;
    const int32_t enemyHealth = units[1]->m_Health;
    GameCoverage::Reset();
    ASSERT_EQ(AIBoulders::RollBouldersAtEnemies(0), 1);
    EXPECT_TRUE(units[0]->HasOrder(ORDER_PUSH_BOULDER));
    // While the push is under way no second soldier is sent.
    EXPECT_EQ(AIBoulders::FindPush(0).m_Boulder, nullptr);
    HeadlessTurnReport report;
    bool rolled = false;
    for (int turn = 0; turn < 600 && !boulder->m_Removed && boulder->GetHandle() == handle; ++turn) {
        ASSERT_TRUE(game->RunTurn(&report));
        rolled = rolled || !boulder->m_AtRest;
    }
    EXPECT_TRUE(rolled);
    EXPECT_TRUE(boulder->m_Removed || boulder->GetHandle() != handle) << "the boulder never burst";
    EXPECT_FALSE(units[0]->HasOrder(ORDER_PUSH_BOULDER));
    // Six shards, one of each kind, flew from it.
    for (int32_t kind = 8; kind <= 13; ++kind)
        EXPECT_EQ(GameCoverage::Get(COVERAGE_PROJECTILE_LAUNCHED, kind), 1u) << kind;
    // What it struck paid for it: the enemy it was rolled at, or the
    // thicket behind.
    EXPECT_TRUE(units[1]->IsDead() || units[1]->m_Health < enemyHealth || thicket->m_HitPoints < thicketPoints);
    game->Stop();
}

TEST(ComputerBoulderPushTest, APushThatCannotComeOffEndsOrIsTakenBackAfterThirtySeconds)
{
    // Sent at a boulder high on the ridge, where no soldier can climb: its
    // walk brings it no nearer and the push ends well before the patience.
    std::vector<Unit*> units;
    auto game = StartRidge({{0, 31.0f, 75.0f}}, &units);
    WorldObject* high = ObjectManager::FindObjectAt(50.0f, 58.0f);
    ASSERT_NE(high, nullptr);
    AIBoulderPush push;
    push.m_Boulder = high;
    push.m_Pusher = units[0];
    push.m_Stand = Z_Vector(50.0f, 56.0f, 0.0f);
    AIBoulders::OrderPush(push);
    ASSERT_TRUE(units[0]->HasOrder(ORDER_PUSH_BOULDER));
    const uint32_t given = gGameClock.GetGameTime();
    HeadlessTurnReport report;
    while (gGameClock.GetGameTime() - given <= 29000 && units[0]->HasOrder(ORDER_PUSH_BOULDER))
        ASSERT_TRUE(game->RunTurn(&report));
    EXPECT_FALSE(units[0]->HasOrder(ORDER_PUSH_BOULDER)) << "still walking at the boulder";
    EXPECT_EQ(high->m_AtRest, 1);
    // A push still on its pusher's orders once the patience has run out
    // (held up on its way) is taken back with them.
    AIBoulders::OrderPush(push);
    const int32_t at = units[0]->FindOrder(ORDER_PUSH_BOULDER, 1);
    ASSERT_GE(at, 0);
    const uint32_t now = gGameClock.GetGameTime();
    units[0]->GetOrderAt(at)->SetInt(AIBoulders::kPushGivenWord,
                                     static_cast<int32_t>(now - AIBoulders::kPushPatience + 1));
    AIBoulders::FindPush(0);
    EXPECT_TRUE(units[0]->HasOrder(ORDER_PUSH_BOULDER)) << "taken back early";
    units[0]->GetOrderAt(at)->SetInt(AIBoulders::kPushGivenWord,
                                     static_cast<int32_t>(now - AIBoulders::kPushPatience));
    AIBoulders::FindPush(0);
    EXPECT_FALSE(units[0]->HasOrder(ORDER_PUSH_BOULDER));
    game->Stop();
}

}  // namespace
