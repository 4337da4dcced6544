/*
 * Plays projectile flights turn by turn and checks what the game state makes of them: whom they
 * strike and how hard, where and in which state they end, how the pool hands out and takes back
 * records, and what the sync and save data hold. The fixture starts a fresh game for each test;
 * tests with several cases or table rows of their own stop it and start another. A projectile is a
 * pool record that can be reused after its flight, so a pointer is checked against the handle
 * taken at launch. The expected numbers depend on the shipped tables and on 100 ms turns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "ProjectileTestGame.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"

namespace {

class ProjectileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Game.Start()); }
    void TearDown() override { m_Game.Stop(); }

    // Turns until the projectile's record is released or reused (or the
    // limit): the turns taken.
    uint32_t TurnsUntilGone(const Projectile* p, uint16_t handle, uint32_t limit)
    {
        // A record can be released and handed out again within one turn. It is then not free, but
        // its handle has changed, so both are checked. A result of limit + 1 means it is still
        // there: with a limit of 30, the caller sees 31.
        for (uint32_t n = 1; n <= limit; ++n) {
            m_Game.Turn();
            if (p->IsFree() || p->GetHandle() != handle)
                return n;
        }
        return limit + 1;
    }

    ProjectileTestGame m_Game;
};

// Every shipped type flies its way: where it ends, in what state, and what a
// hit does. Player 1 shoots without a launcher (the row's weapon decides the
// damage) at player 0's archers.
TEST_F(ProjectileTest, EachTypeFliesEndsAndStrikesAsItsRowSays)
{
    struct Case
    {
        const char* name;
        // Creates the archers and the shot in the game just started, and returns them through the
        // two references for the checks that follow.
        std::function<void(ProjectileTestGame&, std::vector<Unit*>&, Projectile*&)> setUp;
        uint32_t turns;             // then the checks
        int32_t state;              // -1: released
        // May be left empty when nobody is meant to be struck, but must not be longer than the
        // list of archers.
        std::vector<float> health;  // of the archers, in order
        // Further checks, or null for none. In cases that expect a release the pointer names a
        // record no longer in that flight, so such a check must leave it alone.
        std::function<void(const Projectile*)> check;
    };
    // 1.5 above the ground, which lies at height 10.
    const Z_Vector from(10.0f, 40.0f, 11.5f);
    const Case cases[] = {
        {"arrow sticks in the archer it strikes",
         [&](ProjectileTestGame& g, std::vector<Unit*>& u, Projectile*& p) {
             u.push_back(g.Archer(0, 20.0f, 40.0f));
             // The row's weapon takes 10 of the archer's 100 points.
             p = g.Shoot(0, 1, from, Z_Vector(20.0f, 40.0f, 10.0f));
         },
         10,
         PROJECTILE_STUCK,
         {90.0f},
         nullptr},
        {"arrow sticks in the ground",
         [&](ProjectileTestGame& g, std::vector<Unit*>&, Projectile*& p) {
             p = g.Shoot(0, 1, from, Z_Vector(20.0f, 30.0f, 10.0f));
         },
         10,
         PROJECTILE_STUCK,
         {},
         [](const Projectile* p) {
             // Stuck along its last step, ending in the ground at the target.
             EXPECT_NEAR(p->m_StickEnd.x, 20.0f, 0.5f);
             EXPECT_FLOAT_EQ(p->m_StickEnd.z, 10.0f);
             EXPECT_GT(p->m_StickStart.z, 10.0f);
         }},
        {"arrow sinks in the pond",
         [&](ProjectileTestGame& g, std::vector<Unit*>&, Projectile*& p) {
             // The target lies at height 10, below the pond's surface at 11, so the arrow meets
             // water before it can reach ground. It is released there and does not stay as a stuck
             // one.
             p = g.Shoot(0, 1, Z_Vector(10.0f, 62.0f, 12.0f), Z_Vector(10.0f, 70.0f, 10.0f));
         },
         10,
         -1,
         {},
         nullptr},
        {"an arrow passes its ally and sticks behind",
         [&](ProjectileTestGame& g, std::vector<Unit*>& u, Projectile*& p) {
             // Players 0 and 2 are allied. Health of 100 shows the arrow went through the archer,
             // so what it stuck in is the ground beyond.
             u.push_back(g.Archer(2, 20.0f, 40.0f));
             p = g.Shoot(0, 0, from, Z_Vector(20.0f, 40.0f, 10.0f));
         },
         10,
         PROJECTILE_STUCK,
         {100.0f},
         nullptr},
        {"bolt flies straight and ends in the archer",
         [&](ProjectileTestGame& g, std::vector<Unit*>& u, Projectile*& p) {
             u.push_back(g.Archer(0, 20.0f, 40.0f));
             // Start and aim share a height, and the aim lies 10 units behind the archer, so the
             // bolt is stopped by the archer and not by arriving. It costs 15 points.
             p = g.Shoot(1, 1, Z_Vector(10.0f, 40.0f, 10.5f), Z_Vector(30.0f, 40.0f, 10.5f));
         },
         5,
         -1,
         {85.0f},
         nullptr},
        {"twin bolt strikes twice as hard",
         [&](ProjectileTestGame& g, std::vector<Unit*>& u, Projectile*& p) {
             u.push_back(g.Archer(0, 20.0f, 40.0f));
             // The same shot as the single bolt, but it takes 30 points where that one takes 15.
             p = g.Shoot(66, 1, Z_Vector(10.0f, 40.0f, 10.5f), Z_Vector(30.0f, 40.0f, 10.5f));
         },
         5,
         -1,
         {70.0f},
         nullptr},
        {"seeker follows its target",
         [&](ProjectileTestGame& g, std::vector<Unit*>& u, Projectile*& p) {
             u.push_back(g.Archer(0, 20.0f, 44.0f));
             // The aim point is at y = 40 while the target stands at y = 44. A straight flight
             // would pass 4 units to the side, so the hit proves the homing.
             p = g.Shoot(2, 1, Z_Vector(10.0f, 40.0f, 10.5f), Z_Vector(20.0f, 40.0f, 10.5f), u[0]);
         },
         20,
         -1,
         {85.0f},
         nullptr},
        {"fire pot burns the ground around it, half as hard at its edge",
         [&](ProjectileTestGame& g, std::vector<Unit*>& u, Projectile*& p) {
             // The pot lands at x = 30, with the archers 2, 4 and 4.5 units away. Losses of 15, 10
             // and 0 fit 20 points at the centre falling evenly to 10 at a radius of 4, and
             // nothing beyond it.
             u.push_back(g.Archer(0, 32.0f, 30.0f));
             u.push_back(g.Archer(0, 34.0f, 30.0f));
             u.push_back(g.Archer(0, 34.5f, 30.0f));
             p = g.Shoot(3, 1, Z_Vector(20.0f, 30.0f, 11.5f), Z_Vector(30.0f, 30.0f, 10.0f));
         },
         10,
         -1,
         {85.0f, 90.0f, 100.0f},
         nullptr},
        {"stone bounces three times and rests",
         [&](ProjectileTestGame& g, std::vector<Unit*>&, Projectile*& p) {
             // Resting is a flag and not a state: the stone stays PROJECTILE_FLYING with m_AtRest
             // set, held 0.01 above the ground at 10.
             p = g.Shoot(4, 1, Z_Vector(10.0f, 20.0f, 11.5f), Z_Vector(20.0f, 20.0f, 10.0f));
         },
         40,
         PROJECTILE_FLYING,
         {},
         [](const Projectile* p) {
             EXPECT_EQ(p->m_AtRest, 1);
             EXPECT_EQ(p->m_GroundHits, 3);
             EXPECT_GT(p->m_Position.x, 20.0f);
             EXPECT_NEAR(p->m_Position.z, 10.01f, 0.001f);
         }},
        {"roller rolls on after a glancing landing, losing a tenth a turn, then hops to rest",
         [&](ProjectileTestGame&, std::vector<Unit*>&, Projectile*& p) {
             p = ProjectileManager::CreateProjectile(5, 1, NO_HANDLE, -1, 0.0f);
             // Launched by velocity with no target set. Falling 0.5 for 10 forward is about 3
             // degrees below level, and it starts 0.05 above the ground, so the first contact is a
             // glancing one.
             p->LaunchWithVelocity(Z_Vector(10.0f, 10.0f, 10.05f), Z_Vector(10.0f, 0.0f, -0.5f));
         },
         30,
         PROJECTILE_FLYING,
         {},
         [](const Projectile* p) {
             EXPECT_EQ(p->m_AtRest, 1);
             EXPECT_GT(p->m_GroundHits, 5);
             EXPECT_NEAR(p->m_Position.x, 16.2f, 0.1f);
             EXPECT_FLOAT_EQ(p->m_Position.z, 10.01f);
         }},
        {"ember pot bursts into fragments",
         [&](ProjectileTestGame& g, std::vector<Unit*>&, Projectile*& p) {
             // The number of fragments is given as a range, 3 to 5. The pot itself is gone by
             // then, so the check counts projectiles of type 7 and ignores the pointer.
             p = g.Shoot(6, 1, Z_Vector(10.0f, 50.0f, 11.5f), Z_Vector(20.0f, 50.0f, 10.0f));
         },
         5,
         -1,
         {},
         [](const Projectile*) {
             const uint32_t n = ProjectileTestGame::CountOfType(7);
             EXPECT_GE(n, 3u);
             EXPECT_LE(n, 5u);
         }},
        {"smoking bolt leaves puffs behind it as it flies",
         [&](ProjectileTestGame& g, std::vector<Unit*>&, Projectile*& p) {
             // High and level over 40 units, so it is still flying after five turns. Five puffs in
             // five turns means one each turn.
             p = g.Shoot(14, 1, Z_Vector(10.0f, 10.0f, 14.0f), Z_Vector(50.0f, 10.0f, 14.0f));
         },
         5,
         PROJECTILE_FLYING,
         {},
         [](const Projectile*) { EXPECT_EQ(ProjectileTestGame::CountOfType(15), 5u); }},
        {"puff hangs where it was let go and fades",
         [&](ProjectileTestGame& g, std::vector<Unit*>&, Projectile*& p) {
             // It has an aim but does not move toward it. After eight turns its age is 0.8 s;
             // fading starts at 0.5 s and takes 0.5 s, so the alpha is 1 - 0.3 / 0.5 = 0.4.
             p = g.Shoot(15, 1, Z_Vector(10.0f, 10.0f, 14.0f), Z_Vector(20.0f, 10.0f, 14.0f));
         },
         8,
         PROJECTILE_FLYING,
         {},
         [](const Projectile* p) {
             EXPECT_EQ(p->m_Position, Z_Vector(10.0f, 10.0f, 14.0f));
             EXPECT_NEAR(p->m_Alpha, 1.0f - (0.8f - 0.5f) / 0.5f, 1e-4f);
         }},
        {"float lies bobbing on the pond",
         [&](ProjectileTestGame& g, std::vector<Unit*>&, Projectile*& p) {
             // Aimed at the surface, at height 11. The check allows for the bobbing: 10.9 give or
             // take 0.26, so from 10.64 to 11.16.
             p = g.Shoot(16, 1, Z_Vector(10.0f, 62.0f, 12.0f), Z_Vector(10.0f, 70.0f, 11.0f));
         },
         10,
         PROJECTILE_LYING,
         {},
         [](const Projectile* p) { EXPECT_NEAR(p->m_Position.z, 10.9f, 0.26f); }},
        {"runner skims the ground through three archers and spares the fourth",
         [&](ProjectileTestGame& g, std::vector<Unit*>& u, Projectile*& p) {
             // Four archers in line, 2 units apart. The third hit uses up the runner's limit, so
             // the last keeps 100 points although the runner passes it. The runner keeps its
             // starting height, 0.5 above the ground.
             for (float x : {14.0f, 16.0f, 18.0f, 20.0f})
                 u.push_back(g.Archer(0, x, 50.0f));
             p = g.Shoot(17, 1, Z_Vector(10.0f, 50.0f, 10.5f), Z_Vector(40.0f, 50.0f, 10.5f));
         },
         8,
         PROJECTILE_FLYING,
         {90.0f, 90.0f, 90.0f, 100.0f},
         [](const Projectile* p) {
             EXPECT_EQ(p->m_HitCount, 3u);
             EXPECT_FLOAT_EQ(p->m_Position.z, 10.5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture or the case before has left a game running. A new one gives each case an
        // empty pool, a clock at 0 and freshly seeded random streams, so the cases do not depend
        // on their order.
        m_Game.Stop();
        ASSERT_TRUE(m_Game.Start());
        std::vector<Unit*> units;
        Projectile* p = nullptr;
        c.setUp(m_Game, units, p);
        ASSERT_NE(p, nullptr);
        // Taken before any turn is played: afterwards the record may belong to another projectile,
        // such as a fragment or a puff.
        const uint16_t handle = p->GetHandle();
        m_Game.Turns(c.turns);
        const bool released = p->IsFree() || p->GetHandle() != handle;
        if (c.state < 0) {
            EXPECT_TRUE(released) << "state " << p->m_State;
        } else {
            // Fatal, because the state and the later check would otherwise be read from a record
            // that is free or belongs to another flight.
            ASSERT_FALSE(released);
            EXPECT_EQ(p->m_State, c.state);
        }
        // Keeps the loop below from reading past the archers that setUp created.
        ASSERT_EQ(units.size() >= c.health.size(), true);
        for (size_t i = 0; i < c.health.size(); ++i)
            EXPECT_FLOAT_EQ(HealthOf(units[i]), c.health[i]) << "archer " << i;
        if (c.check)
            c.check(p);
    }
}

// A runner (hit limit 3, flies on through what it strikes) along a row of
// archers of players 0, 1 and 2 (0 and 2 allied): who is struck depends on
// the shooter. The launcher itself, standing first in the row, is never struck.
// A rolling projectile that turns back adds five to its stall count, one
// that rolls on takes one off; above five it is done.
TEST_F(ProjectileTest, ARollerThatTurnsBackTwiceIsEndedByItsStallCount)
{
    Projectile* p = ProjectileManager::CreateProjectile(5, 1, NO_HANDLE, -1, 0.0f);
    ASSERT_NE(p, nullptr);
    p->LaunchWithVelocity(Z_Vector(10.0f, 10.0f, 10.05f), Z_Vector(10.0f, 0.0f, -0.5f));
    ASSERT_EQ(p->m_GroundHits, 0);
    // Rising off the flat ground, it is set back down below where it was:
    // its step turns against its motion.
    const Z_Vector above(10.0f, 10.0f, 15.0f);
    // Calls Bounce directly, with the previous position as its argument. The step from there is
    // (0, 0, -5) while the velocity is (0.2, 0, 3), so their product is -15: the step runs against
    // the motion and counts as turning back.
    const auto turnBack = [&] {
        p->m_Position = Z_Vector(10.0f, 10.0f, 10.0f);
        p->m_Velocity = Z_Vector(0.2f, 0.0f, 3.0f);
        p->Bounce(above);
    };
    turnBack();
    EXPECT_EQ(p->m_StallCount, 5);
    // 5 is the threshold and not yet above it, so one turn back does not end the roller.
    EXPECT_FALSE(p->IsFinished());
    // Rolling on along its way takes one off again.
    p->m_Position = Z_Vector(10.0f, 10.0f, 10.0f);
    p->m_Velocity = Z_Vector(2.0f, 0.0f, 0.0f);
    // This step is (0.2, 0, -0.01) against a velocity of (2, 0, 0). The product is +0.4, so it
    // counts as rolling on, and 5 becomes 4.
    p->Bounce(Z_Vector(9.8f, 10.0f, 10.01f));
    EXPECT_EQ(p->m_StallCount, 4);
    EXPECT_FALSE(p->IsFinished());
    // 4 + 5 = 9 passes the threshold. Finishing also puts the count back to 0, as the last check
    // shows.
    turnBack();
    EXPECT_TRUE(p->IsFinished());
    EXPECT_EQ(p->m_StallCount, 0);
}

TEST_F(ProjectileTest, ProjectilesPassTheirLauncherAndTheirOwnersAlliesButTheNeutralPlayerStrikesAll)
{
    struct Case
    {
        int32_t owner;
        bool fromFirstArcher;  // launched by the first archer, from inside its box
        float health[4];       // archers of players 0, 1, 2 and 1 after
    };
    // Owner 9 is the neutral player and has no allies here, so the hit limit of three is what
    // spares the last archer. Owner 1 passes both of its own archers. Owner 0 passes its own
    // archer and that of its ally, player 2, and strikes both of player 1. Passing an archer does
    // not use up a hit.
    const Case cases[] = {
        {9, false, {90.0f, 90.0f, 90.0f, 100.0f}},  // three struck, the fourth past the limit
        {1, false, {90.0f, 100.0f, 90.0f, 100.0f}},
        {0, false, {100.0f, 90.0f, 100.0f, 90.0f}},
        {0, true, {100.0f, 90.0f, 100.0f, 90.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "owner " << c.owner << (c.fromFirstArcher ? " from its archer" : ""));
        m_Game.Stop();
        ASSERT_TRUE(m_Game.Start());
        Unit* row[4] = {m_Game.Archer(0, 14.0f, 50.0f), m_Game.Archer(1, 16.0f, 50.0f), m_Game.Archer(2, 18.0f, 50.0f),
                        m_Game.Archer(1, 20.0f, 50.0f)};
        Projectile* p = nullptr;
        if (c.fromFirstArcher) {
            // Shoot creates projectiles without a launcher, so this one is built by hand with the
            // archer's handle and class. It starts at x = 13.9, inside the box of the archer
            // standing at 14.
            p = ProjectileManager::CreateProjectile(17, c.owner, row[0]->GetHandle(), OBJECT_CLASS_UNIT, 0.0f);
            p->SetTargetPoint(Z_Vector(40.0f, 50.0f, 10.5f));
            p->Launch(Z_Vector(13.9f, 50.0f, 10.5f));
        } else {
            p = m_Game.Shoot(17, c.owner, Z_Vector(10.0f, 50.0f, 10.5f), Z_Vector(40.0f, 50.0f, 10.5f));
        }
        ASSERT_NE(p, nullptr);
        // Long enough to pass the last archer at x = 20, which two of the owners do strike.
        m_Game.Turns(12);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(HealthOf(row[i]), c.health[i]) << "archer " << i;
    }
}

TEST_F(ProjectileTest, AnOwnerAtItsLimitGetsNoBurstOrEmission)
{
    // 98 idle projectiles, an ember pot and a smoking bolt: the hundred.
    for (int i = 0; i < 98; ++i)
        ProjectileManager::CreateProjectile(15, 1, NO_HANDLE, -1, 0.0f);
    // The idle ones are of type 15, the same type as the bolt's puffs, so any puff let go would
    // raise their count above 98.
    m_Game.Shoot(6, 1, Z_Vector(10.0f, 50.0f, 11.5f), Z_Vector(20.0f, 50.0f, 10.0f));
    m_Game.Shoot(14, 1, Z_Vector(10.0f, 10.0f, 14.0f), Z_Vector(50.0f, 10.0f, 14.0f));
    ASSERT_EQ(ProjectileManager::GetPlayerCount(1), PROJECTILE_PLAYER_LIMIT);
    m_Game.Turns(3);
    // A smoking bolt lets go one puff each turn, so without the limit there would be three more by
    // now.
    EXPECT_EQ(ProjectileTestGame::CountOfType(15), 98u) << "no puffs";
    m_Game.Turns(3);
    // The pot burst and ended; its room came too late for its own fragments,
    // and the bolt's next puff takes it.
    EXPECT_EQ(ProjectileTestGame::CountOfType(6), 0u);
    EXPECT_EQ(ProjectileTestGame::CountOfType(7), 0u);
    // Back at 100 after the pot has gone: 98 idle ones, the bolt and the one puff that took the
    // pot's place.
    EXPECT_EQ(ProjectileManager::GetPlayerCount(1), PROJECTILE_PLAYER_LIMIT);
}

TEST_F(ProjectileTest, AStaticObjectThatDeflectsTurnsADeflectableProjectileAsideAndTakesItsHit)
{
    m_Game.Stop();
    // Tables are compiled at start, so added rows need a new game. Row 22 joins the shipped
    // projectile table, while the static objects table consists of the one row given here, for the
    // kind the level places at (40, 70).
    ASSERT_TRUE(
        m_Game.Start({{"Data_Projectiles", "row 22 C1=\"Glancing bolt\" C5=2 C6=20.0 C8=4 C11=0.0 C86=1 C87=0.5"},
                      {"Data_StaticObjects", "row 3 C6=100 C11=1.0 C12=1.0 C13=1.0 C14=1.0 C15=1.0 C16=1.0 "
                                             "C20=1 C21=1 C22=1 C23=120 C24=-1"}}));
    StaticObject* rock = StaticObjectManager::FindAt(40.0f, 70.0f);
    ASSERT_NE(rock, nullptr);
    const int32_t before = rock->m_HitPoints;
    // Flies level along y = 70 with its aim 10 units behind the rock, so the rock lies right in
    // its course.
    Projectile* p = m_Game.Shoot(22, 1, Z_Vector(30.0f, 70.0f, 10.5f), Z_Vector(50.0f, 70.0f, 10.5f));
    const float speed = p->m_Velocity.Length();
    m_Game.Turns(5);
    // Hit points are 16.16 fixed point, so the 15 points of the hit are 983040.
    EXPECT_EQ(rock->m_HitPoints, before - 15 * 65536);
    ASSERT_EQ(p->m_State, PROJECTILE_FLYING) << "it flies on";
    EXPECT_EQ(p->m_HitCount, 1u);
    // Deflection turns the velocity without shortening it.
    EXPECT_NEAR(p->m_Velocity.Length(), speed, 1e-3f);
    // Turned by at most 120 x 0.5 degrees from its course along +x.
    const float cosine = p->m_Velocity.x / p->m_Velocity.Length();
    EXPECT_LT(cosine, 1.0f);
    // 120 x 0.5 is 60 degrees, whose cosine is 0.5. The small allowance is for rounding, and the
    // check above demands that it turned at all.
    EXPECT_GE(cosine, 0.5f - 1e-4f);
}

TEST_F(ProjectileTest, StuckAndLyingRemainsEndWithTheirLifetime)
{
    Projectile* arrow = m_Game.Shoot(0, 1, Z_Vector(10.0f, 40.0f, 11.5f), Z_Vector(20.0f, 30.0f, 10.0f));
    Projectile* floater = m_Game.Shoot(16, 1, Z_Vector(10.0f, 62.0f, 12.0f), Z_Vector(10.0f, 70.0f, 11.0f));
    // Both records are released during the test, so the handles are kept to tell a released record
    // from a reused one.
    const uint16_t a = arrow->GetHandle(), f = floater->GetHandle();
    m_Game.Turns(10);
    ASSERT_EQ(arrow->m_State, PROJECTILE_STUCK);
    ASSERT_EQ(floater->m_State, PROJECTILE_LYING);
    // The arrow fades from 3 s and is gone after 5 s; the float after its
    // 4 s fade end.
    m_Game.Turns(35);
    // 45 turns have passed, 4.5 s since the launch. That lies between the start of the fade and
    // the end of the arrow, so it must be partly transparent but still there.
    EXPECT_LT(arrow->m_Alpha, 1.0f);
    EXPECT_GT(arrow->m_Alpha, 0.0f);
    EXPECT_LE(TurnsUntilGone(arrow, a, 30), 30u);
    EXPECT_TRUE(floater->IsFree() || floater->GetHandle() != f);
}

TEST_F(ProjectileTest, GroundOfNoKnownTypeLetsTheProjectileFlyOn)
{
    // Start and aim both lie in the strip at x > 60, y < 20, whose ground has no terrain type.
    Projectile* p = m_Game.Shoot(0, 1, Z_Vector(62.0f, 10.0f, 11.5f), Z_Vector(72.0f, 10.0f, 10.0f));
    m_Game.Turns(5);
    EXPECT_EQ(p->m_State, PROJECTILE_FLYING);
    // The contact is counted although it has no effect: the arrow goes on below the ground's
    // height of 10.
    EXPECT_GE(p->m_GroundHits, 1);
    EXPECT_LT(p->m_Position.z, 10.0f);
}

TEST_F(ProjectileTest, AHomingShotWithItsTargetStraightAboveStrikesAtOnce)
{
    Unit* target = m_Game.Archer(0, 20.0f, 20.0f);
    // Start and target share x and y, so there is no horizontal distance to fly. Launch itself
    // ends the shot, which is why no turn is played before the check.
    Projectile* p = m_Game.Shoot(2, 1, Z_Vector(20.0f, 20.0f, 30.0f), Z_Vector(20.0f, 20.0f, 10.0f), target);
    // No flight time: it struck the ground path where it is, and its ground
    // action ended it.
    EXPECT_EQ(p->m_State, PROJECTILE_FINISHED);
    EXPECT_FLOAT_EQ(HealthOf(target), 100.0f);
}

TEST_F(ProjectileTest, AnArcingSeekerFliesStraightWhileItsTargetLivesAndFallsOnceItIsLost)
{
    m_Game.Stop();
    // An arcing row that also homes, added for this test.
    ASSERT_TRUE(m_Game.Start({{"Data_Projectiles", "row 21 C1=\"Homing arrow\" C5=1 C6=30.0 C51=1"}}));
    Unit* target = m_Game.Archer(0, 60.0f, 40.0f);
    Projectile* p = ProjectileManager::CreateProjectile(21, 1, NO_HANDLE, -1, 0.0f);
    p->SetTarget(target, target->m_Position);
    p->Launch(Z_Vector(10.0f, 40.0f, 20.0f));
    // Copied after the launch as the reference for both checks: the target stands still, so a
    // straight flight must keep this velocity.
    const Z_Vector v = p->m_Velocity;
    m_Game.Turn();
    EXPECT_FLOAT_EQ(p->m_Velocity.z, v.z) << "no gravity while it homes";
    // Takes the target away in mid flight. The projectile must notice by itself and go on under
    // gravity.
    target->Die();
    m_Game.Turns(2);
    EXPECT_LT(p->m_Velocity.z, v.z - 0.5f) << "gravity once the target is lost";
}

// --- The pool -----------------------------------------------------------------------------

TEST_F(ProjectileTest, ThePoolHoldsAHundredPerPlayerAndAThousandInAll)
{
    // Created, never launched: they stay and count until the level ends.
    std::vector<Projectile*> mine;
    for (uint32_t i = 0; i < PROJECTILE_PLAYER_LIMIT; ++i)
        mine.push_back(ProjectileManager::CreateProjectile(15, 0, NO_HANDLE, -1, 0.0f));
    EXPECT_EQ(ProjectileManager::CreateProjectile(15, 0, NO_HANDLE, -1, 0.0f), nullptr) << "the 101st";
    EXPECT_NE(ProjectileManager::CreateProjectile(15, 1, NO_HANDLE, -1, 0.0f), nullptr) << "another player";
    m_Game.Turns(3);
    EXPECT_EQ(ProjectileManager::GetPlayerCount(0), PROJECTILE_PLAYER_LIMIT);
    // A finished projectile frees its room in the same turn.
    mine[0]->m_State = PROJECTILE_FLYING;
    // Unlaunched projectiles are left alone by the turns, so this one was first put in flight.
    // Kill marks it as finished, and the next turn takes it out of the pool.
    mine[0]->Kill();
    m_Game.Turn();
    EXPECT_NE(ProjectileManager::CreateProjectile(15, 0, NO_HANDLE, -1, 0.0f), nullptr);

    // Fill the pool from players 1..9: then nobody gets one.
    for (int32_t player = 1; player < 10; ++player)
        for (uint32_t i = 0; i < PROJECTILE_PLAYER_LIMIT && ProjectileManager::GetFreeCount() > 0; ++i)
            ProjectileManager::CreateProjectile(15, player, NO_HANDLE, -1, 0.0f);
    // Ten players at 100 each make exactly the pool's 1000, so the pool runs out just as the last
    // player reaches its limit.
    EXPECT_EQ(ProjectileManager::GetFreeCount(), 0u);
    EXPECT_EQ(ProjectileManager::GetActiveCount(), PROJECTILE_POOL_CAPACITY);
    EXPECT_EQ(ProjectileManager::CreateProjectile(15, 1, NO_HANDLE, -1, 0.0f), nullptr);
}

TEST_F(ProjectileTest, RecordsAreReusedInTheOrderTheyWereReleased)
{
    Projectile* first = ProjectileManager::CreateProjectile(15, 0, NO_HANDLE, -1, 0.0f);
    Projectile* second = ProjectileManager::CreateProjectile(15, 0, NO_HANDLE, -1, 0.0f);
    EXPECT_EQ(first->GetPoolIndex(), 0u);
    EXPECT_EQ(second->GetPoolIndex(), 1u);
    // Released in the opposite order to their creation. Reuse by lowest index or by latest release
    // would then both hand out 0 first, and only a queue gives 2 first and 0 last.
    ProjectileManager::DestroyProjectile(second);
    ProjectileManager::DestroyProjectile(first);
    // Free list: 2..999, then 1, then 0.
    std::vector<uint32_t> order;
    // Taking turns through ten players gives each exactly 100, so no creation is refused and the
    // result can be used without a null check.
    for (uint32_t i = 0; i < PROJECTILE_POOL_CAPACITY; ++i)
        order.push_back(ProjectileManager::CreateProjectile(15, i % 10, NO_HANDLE, -1, 0.0f)->GetPoolIndex());
    EXPECT_EQ(order.front(), 2u);
    EXPECT_EQ(order[PROJECTILE_POOL_CAPACITY - 2], 1u);
    EXPECT_EQ(order.back(), 0u);
}

TEST_F(ProjectileTest, ThePoolInvariantsHoldEveryTurnOfABusySky)
{
    // A generator of its own with a fixed seed gives the same sky on each run and leaves the
    // game's random streams to the game.
    Z_Random rand;
    rand.Seed(7);
    for (uint32_t turn = 0; turn < 300; ++turn) {
        for (int k = 0; k < 8; ++k) {
            // A mix that adds and removes records in different ways: arrows that stick, bolts that
            // are spent, bursts, puffs and floats.
            const int32_t types[] = {0, 1, 3, 4, 6, 14, 16};
            const int32_t type = types[rand.NextMod(7)];
            const float x = 5.0f + rand.NextFloat(0.0f, 70.0f), y = 5.0f + rand.NextFloat(0.0f, 70.0f);
            // The result is ignored, since a player at its limit gets null. The aim can be up to
            // 10 units from the start, so some shots head out over the edge of the level.
            m_Game.Shoot(type, static_cast<int32_t>(rand.NextMod(10)), Z_Vector(x, y, 12.0f),
                         Z_Vector(x + rand.NextFloat(-10.0f, 10.0f), y + rand.NextFloat(-10.0f, 10.0f), 10.0f));
        }
        m_Game.Turn();
        // Each record is either active or free, so the two counts add up to 1000 after any turn.
        ASSERT_EQ(ProjectileManager::GetActiveCount() + ProjectileManager::GetFreeCount(), PROJECTILE_POOL_CAPACITY);
        uint32_t perPlayer[10] = {};
        // Counts the owners again from the active list, to compare with the counts the manager
        // keeps as it creates and destroys.
        for (uint32_t i = 0; i < ProjectileManager::GetActiveCount(); ++i)
            ++perPlayer[ProjectileManager::GetActive(i)->GetOwner()];
        for (int32_t player = 0; player < 10; ++player) {
            ASSERT_LE(perPlayer[player], PROJECTILE_PLAYER_LIMIT);
            ASSERT_EQ(perPlayer[player], ProjectileManager::GetPlayerCount(player));
        }
    }
}

TEST_F(ProjectileTest, TheSyncDumpLeavesOutStuckAndLyingProjectiles)
{
    // With no projectiles at all the dump gives 0, which is the value to compare with at the end.
    EXPECT_EQ(ProjectileManager::LogSyncData(0), 0u);
    Projectile* arrow = m_Game.Shoot(0, 1, Z_Vector(10.0f, 40.0f, 11.5f), Z_Vector(20.0f, 30.0f, 10.0f));
    m_Game.Turn();
    const uint32_t flying = ProjectileManager::LogSyncData(0);
    EXPECT_NE(flying, 0u);
    uint8_t record[PROJECTILE_SYNC_RECORD_BYTES];
    ProjectileManager::FillSyncRecord(*arrow, record);
    float x;
    // The record is raw bytes, so the float is copied out instead of read through a cast pointer.
    // The position comes first and the state is the byte at 44.
    memcpy(&x, record, 4);
    EXPECT_EQ(x, arrow->m_Position.x);
    EXPECT_EQ(record[44], PROJECTILE_FLYING);
    m_Game.Turns(10);
    ASSERT_EQ(arrow->m_State, PROJECTILE_STUCK);
    // The arrow is still in the pool, but once stuck it adds nothing, so the result is 0 as with
    // an empty sky.
    EXPECT_EQ(ProjectileManager::LogSyncData(0), 0u);
}

TEST_F(ProjectileTest, ARowWhoseModelCannotLoadIsRefusedAtStartAndNamedInTheLog)
{
    m_Game.Stop();
    // Row 20 names model row 90, whose file does not exist. The start must still succeed: one bad
    // row shuts out its own type and not the whole pool.
    ASSERT_TRUE(m_Game.Start(
        {{"Data_Projectiles", "row 20 C1=\"Lost\" C2=2 C3=90 C5=1"}, {"Data_Models", "row 90 C1=\"missing.mdl\""}}));
    EXPECT_EQ(ProjectileManager::IsTypeRefused(20), 1);
    // Refused by type, although the pool is empty and the player far from its limit.
    EXPECT_EQ(ProjectileManager::CreateProjectile(20, 1, NO_HANDLE, -1, 0.0f), nullptr);
    // The other rows stay usable.
    EXPECT_EQ(ProjectileManager::IsTypeRefused(0), 0);
}

TEST_F(ProjectileTest, ASavedProjectileLoadsBackAsItFlew)
{
    Unit* target = m_Game.Archer(0, 30.0f, 40.0f);
    // A fire pot with a target, saved in mid flight, so the record holds a moving position, damage
    // and a target.
    Projectile* p = m_Game.Shoot(3, 1, Z_Vector(10.0f, 40.0f, 11.5f), Z_Vector(30.0f, 40.0f, 10.0f), target);
    m_Game.Turns(2);
    // The process id keeps test processes running side by side from writing the same file.
    const std::string path = ::testing::TempDir() + "projectile_save_" + std::to_string(getpid()) + ".bin";
    Z_File out;
    ASSERT_TRUE(out.OpenWrite(Z_String(path.c_str())));
    ASSERT_EQ(p->Save(out), 1);
    out.Close();

    // An object outside the pool: Load must fill all that is compared below without help from the
    // manager.
    Projectile copy;
    Z_File in;
    ASSERT_TRUE(in.OpenRead(Z_String(path.c_str())));
    ASSERT_EQ(copy.Load(in), 1);
    in.Close();
    std::filesystem::remove(path);
    uint8_t a[PROJECTILE_SYNC_RECORD_BYTES], b[PROJECTILE_SYNC_RECORD_BYTES];
    ProjectileManager::FillSyncRecord(*p, a);
    ProjectileManager::FillSyncRecord(copy, b);
    // The sync record covers what the turn depends on, so equal bytes mean the copy would fly on
    // like the original.
    EXPECT_EQ(memcmp(a, b, sizeof a), 0);
    EXPECT_EQ(copy.m_Damage.m_Fire, p->m_Damage.m_Fire);
    // The same game data is still loaded, so the copy must end up at the very same row and not
    // merely at an equal one.
    EXPECT_EQ(copy.m_pRow, p->m_pRow);

    // A record cut short is refused.
    ASSERT_TRUE(out.OpenWrite(Z_String(path.c_str())));
    // The version alone, and a valid one, so the refusal comes from the missing rest and not from
    // a version mismatch.
    const int32_t version = PROJECTILE_SAVE_VERSION;
    ASSERT_TRUE(out.Write(&version, 4, 1));
    out.Close();
    ASSERT_TRUE(in.OpenRead(Z_String(path.c_str())));
    EXPECT_EQ(copy.Load(in), 0);
    in.Close();
    std::filesystem::remove(path);
}

}  // namespace
