/*
 * Pushes orders onto freshly spawned units and steps them, checking that consuming, sacrificing,
 * casting and boulder pushing either act on the target, walk towards it or drop off the stack. The
 * fixture supplies the data rows for two more unit kinds, a spell and an ability, then makes the
 * players from a level slot. One test runs a table of named lambdas. They share one level and one
 * set of players, so each case spawns its units at coordinates of its own.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ActorUnitFixture.h"
#include "Game/GameSetup.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"

namespace {

// Kind 43 regains its strength by consuming, kind 19 sacrifices bodies for
// the rice and water of ability 6. Spell 1
// reaches 5, costs 10 stamina and plays state 30.
constexpr int32_t kConsumer = 43, kSacrificer = 19;
constexpr int32_t kSpell = 1, kSpellState = 30;

class UnitActionOrderTest : public ActorUnitFixture
{
protected:
    // Data_Units and Data_Clans are appended to, which keeps rows already in the map, while
    // Data_Spells and Data_Abilities are replaced whole. The spell's reach is C1, its stamina cost
    // C2 and its state C7; the ability gives its rice through C30 and its water through C33.
    void AddSources(std::map<std::string, std::string>& sources) override
    {
        sources["Data_Units"] += "row 43 C15=1\nrow 19 C15=1\n";
        sources["Data_Spells"] = "row 1 C1=5.0 C2=10 C5=1 C7=30\n";
        sources["Data_Abilities"] = "row 6 C30=50 C33=20\n";
        // Room in every clan's stores.
        for (int32_t clan = 0; clan < 6; ++clan)
            sources["Data_Clans"] += "row " + std::to_string(clan) + " C8=1000 C15=1000\n";
    }
    void SetUp() override
    {
        ActorUnitFixture::SetUp();
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        LevelPlayerSlot slot{};
        // The slot has to be in the level before CreatePlayers runs, as the sacrifice case reads
        // the stores of player 0.
        gLevel.m_PlayerSlots.push_back(slot);
        PlayerManager::CreatePlayers();
    }

    // The target travels as a handle at offset 20 and the reach as a float at offset 24.
    static Order TargetOrder(int32_t kind, const Unit* target, float reach)
    {
        Order o = Make(kind);
        o.SetInt(20, target->GetHandle());
        o.SetFloat(24, reach);
        return o;
    }
    // Steps the unit (its model first) until the kind leaves its stack.
    static void RunOut(Unit* u, int32_t kind)
    {
        // Time runs from 100 to 4900, so an order that does not end stops the loop after 49 turns
        // and the caller's own checks have to catch it.
        for (uint32_t now = 100; now < 5000 && u->GetOrderCount() > 0 && u->HasOrder(kind); now += 100) {
            UnitModel::SetClock(now);
            u->UpdateModel(now);
            if (GetUnitOrderStep(u->GetCurrentOrderKind()) != nullptr)
                Step(u, now);
        }
    }
};

TEST_F(UnitActionOrderTest, ActionOrdersActOnTheirTargetOrEndWhenItIsGone)
{
    struct Case
    {
        const char* name;
        std::function<void(void)> run;
    };
    const Case cases[] = {
        {"a consumer beside a friendly unit drains it and regains its strength",
         [] {
             Unit* u = Spawn(kConsumer, 30, 30);
             Unit* target = Spawn(kActorSoldier, 30, 30.5f);
             // Health and stamina are 16.16 fixed point, so 10 << 16 is ten points. The maximum
             // getters give whole points and are shifted before the comparison below.
             u->SetHealth(10 << 16);
             u->SetStamina(0);
             ASSERT_EQ(u->PushOrder(TargetOrder(ORDER_CONSUME_UNIT, target, 0.2f), 1), 1);
             Step(u, 100);
             EXPECT_EQ(u->GetAnimation(), 23);
             EXPECT_NE(target->IsDead(), 0);  // dies as the drain begins
             RunOut(u, ORDER_CONSUME_UNIT);
             EXPECT_EQ(u->GetHealth(), u->GetMaxHealth() << 16);
             EXPECT_EQ(u->GetStamina(), u->GetMaxStamina() << 16);
         }},
        {"a consumer far from its target walks up to it",
         [] {
             Unit* u = Spawn(kConsumer, 30, 30);
             Unit* target = Spawn(kActorSoldier, 36, 30);
             ASSERT_EQ(u->PushOrder(TargetOrder(ORDER_CONSUME_UNIT, target, 0.2f), 1), 1);
             Step(u, 100);
             ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
             EXPECT_EQ(u->GetCurrentOrder()->m_Priority, 2);
             EXPECT_EQ(u->GetCurrentOrder()->GetInt(40), 1);
         }},
        {"a sacrifice of a body pays the rice and water of ability 6 once",
         [] {
             Player* p = PlayerManager::GetPlayer(0);
             // Only the difference is checked, 50 rice and 20 water; a second payment would show
             // as 100 and 40.
             const uint32_t rice = p->GetRice(), water = p->GetWater();
             Unit* u = Spawn(kSacrificer, 40, 30);
             Unit* body = Spawn(kActorSoldier, 40, 30.1f);
             body->Die();
             ASSERT_NE(body->IsDead(), 0);
             ASSERT_EQ(u->PushOrder(TargetOrder(ORDER_SACRIFICE_UNIT, body, 0.2f), 1), 1);
             RunOut(u, ORDER_SACRIFICE_UNIT);
             EXPECT_FALSE(u->HasOrder(ORDER_SACRIFICE_UNIT));
             EXPECT_EQ(p->GetRice(), rice + 50);
             EXPECT_EQ(p->GetWater(), water + 20);
         }},
        {"a sacrifice whose target lives ends",
         [] {
             Unit* u = Spawn(kSacrificer, 50, 30);
             Unit* living = Spawn(kActorSoldier, 50, 30.1f);
             ASSERT_EQ(u->PushOrder(TargetOrder(ORDER_SACRIFICE_UNIT, living, 0.2f), 1), 1);
             // In reach, the living unit is used like a body.
             Step(u, 100);
             EXPECT_EQ(u->GetAnimation(), 21);
             Unit* far = Spawn(kActorSoldier, 60, 40);
             Unit* v = Spawn(kSacrificer, 50, 50);
             // The two stand about 14.1 apart, 10 on each axis, against a reach of 0.2. The order
             // is dropped outright and is not kept beneath a walk.
             ASSERT_EQ(v->PushOrder(TargetOrder(ORDER_SACRIFICE_UNIT, far, 0.2f), 1), 1);
             Step(v, 100);
             EXPECT_FALSE(v->HasOrder(ORDER_SACRIFICE_UNIT));
         }},
        {"a spell in range plays its state; out of range the caster walks; without stamina it stands",
         [] {
             Unit* target = Spawn(kActorSoldier, 70, 70);
             for (const float dy : {3.0f, 20.0f}) {
                 // Four runs: 3 is inside the reach of 5 and 20 is outside, 50 stamina covers the
                 // cost of 10 and 5 does not. Beyond the reach the caster walks with either
                 // stamina, so distance is decided first.
                 for (const int32_t stamina : {50, 5}) {
                     Unit* u = Spawn(kActorSoldier, 70, 70 - dy);
                     u->SetStamina(stamina << 16);
                     Order cast = Make(ORDER_CAST_SPELL);
                     cast.SetInt(20, kSpell);
                     cast.SetInt(24, target->GetHandle());
                     cast.SetInt(28, 0);
                     ASSERT_EQ(u->PushOrder(cast, 1), 1);
                     Step(u, 100);
                     if (dy > 5.0f)
                         EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
                     else
                         EXPECT_EQ(u->GetAnimation(), stamina >= 10 ? kSpellState : 10);
                     // Runs that differ only in stamina spawn their caster on the same spot, so
                     // this one is removed first.
                     UnitManager::DestroyUnit(u);
                 }
             }
         }},
        {"a boulder that is not there ends the push",
         [] {
             Unit* u = Spawn(kActorSoldier, 80, 30);
             Order push = Make(ORDER_PUSH_BOULDER);
             push.SetInt(20, 0x1234);
             ASSERT_EQ(u->PushOrder(push, 1), 1);
             Step(u, 100);
             EXPECT_NE(u->GetCurrentOrderKind(), ORDER_PUSH_BOULDER);
         }},
    };
    // An ASSERT that fails inside a lambda returns from that lambda only, so the cases after it
    // still run. The trace puts the case's name into the failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

}  // namespace
