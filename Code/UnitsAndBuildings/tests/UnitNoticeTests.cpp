// What a hit or a death tells the rest of the game: the player's attack
// alert, the computer players and their war parties, the keep, crypt,
// serpent and peasant managers, the horse spawner and the score table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "Game/FeedbackRecorder.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Models/ModelSystem.h"
#include "NetGame/TurnManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitTestGame.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Weather.h"
#include "z_standard/Z_Random.h"

namespace {

constexpr int32_t kNoticePoint = 65536;

// Every state stands still, except the one-second falls 3, 4, 5 and 36.
std::string NoticeModelText()
{
    std::string text = "model herald version 302 group 1\nbone Root - 0 0 0 flags 0x1\n"
                       "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                       "clip Fall 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 1 0 0\n"
                       "mesh herald\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    for (int s = 0; s <= 36; ++s) {
        const bool fall = s == 3 || s == 4 || s == 5 || s == 36;
        text += "state S" + std::to_string(s) + (fall ? "\nentry clip Fall\n" : " loop\nentry clip Stand\n");
    }
    return text;
}

// Kinds 56 and 58 are the creatures of marker types 13 and 14; only type
// 13's creature keeps near its marker.
const char kNoticeUnits[] =
    "default C21=-1 C22=-1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=1 C18=0.5\n"
    "    C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 C28=-1 C31=1.0 C32=1.0 C33=1.0 C34=1.0 C35=1.0 C36=1.0\n"
    "    C52=2.0 C61=1.0 C62=1.0 C69=1.0 C71=1.0 C92=1.0 C93=-1 C98=-1\n";

// Player 0 (this machine) and player 2 are people, player 1 a computer;
// horse markers of types 13 and 14 with a radius of 3.
const char kNoticeLevel[] = R"(name "Notices"
size 32 32
header 4 1
ground 0 -1
height flat 0
player 0 0 0 0
player 1 0 1 1
player 2 0 2 0
horse 13 30 30 2 3
horse 14 30 30 2 3
)";

class UnitNoticeTest : public ::testing::Test
{
protected:
    // The door hears the attack alerts the units raise.
    FeedbackRecorder m_Door;
    ScopedFeedback m_UseDoor{&m_Door};

    void SetUp() override
    {
        const std::map<std::string, std::string> sources = {
            {"Data_Units", kNoticeUnits},
            {"Data_Models", "row 1 C1=\"herald.mdl\"\n"},
            {"Data_AmbientLife", "row 13 C17=8\n"},
            {"Data_Creatures", "default C1=-1\nrow 13 C1=13\nrow 14 C1=14\n"},  // marker type -> creature row
        };
        ASSERT_TRUE(StartUnitTestGame("unit_notice_models", NoticeModelText(), sources, kNoticeLevel));
        PlayerManager::SetLocalPlayer(0);
        RunTo(2000);
        TakeAllNotices();
    }
    void TearDown() override
    {
        StaticObjectManager::Shutdown();
        StopUnitTestGame();
    }

    static Unit* Make(int32_t kind, int32_t owner, float x = 10.0f, float y = 10.0f)
    {
        return UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
    }
    static void Hit(Unit* u, int32_t points, int32_t player, Unit* attacker)
    {
        u->ApplyDamage(player, attacker, points * kNoticePoint, 0, 0, u->m_Position, Z_Vector(0, 1, 0), 0, 0, 0);
    }
    void RunTo(uint32_t time)
    {
        while (m_Now < time) {
            m_Now += 100;
            UnitManager::Update(m_Now);
        }
    }
    // Every log of the notices, each line tagged with its receiver.
    std::string TakeAllNotices()
    {
        std::string all;
        auto add = [&all](const char* tag, const std::string& log) {
            size_t start = 0;
            while (start < log.size()) {
                const size_t end = log.find('\n', start);
                all += std::string(tag) + " " + log.substr(start, end - start) + "\n";
                start = end + 1;
            }
        };
        add("Alerts", TakeAttackAlerts());
        add("Horses", TakeHorseCountChanges());
        return all;
    }
    // The attack alerts the door heard since the last call, one line each
    // ("AttackAlert x y z").
    std::string TakeAttackAlerts()
    {
        std::string log;
        for (const std::string& line : m_Door.Lines())
            if (line.rfind("AttackAlert ", 0) == 0)
                log += line + "\n";
        m_Door.Clear();
        return log;
    }
    // What the horse spawner counted since the last call: a line for each
    // horse and each creature (by its ambient-life row, which the fixture's
    // Creatures rows number like the marker types) fewer.
    static std::string TakeHorseCountChanges()
    {
        static int32_t sHorses = 0;
        static int32_t sPlaced[HORSE_SPAWNER_AMBIENT_COUNT] = {};
        std::string log;
        for (; sHorses > HorseSpawner::GetHorseCount(); --sHorses)
            log += "OnHorseRemoved\n";
        sHorses = HorseSpawner::GetHorseCount();
        for (int32_t i = 0; i < HORSE_SPAWNER_AMBIENT_COUNT; ++i) {
            for (; sPlaced[i] > HorseSpawner::GetPlacedCount(i); --sPlaced[i])
                log += "OnAmbientRemoved " + std::to_string(i) + "\n";
            sPlaced[i] = HorseSpawner::GetPlacedCount(i);
        }
        return log;
    }
    uint32_t m_Now = 1000;
};

TEST_F(UnitNoticeTest, OnlyAComputerPlayerInTheGameHasAnAI)
{
    EXPECT_EQ(AIManager::GetAI(0), nullptr);
    EXPECT_EQ(AIManager::GetAI(9), nullptr);
    ASSERT_NE(AIManager::GetAI(1), nullptr);
    EXPECT_EQ(AIManager::GetAI(1)->GetWarParty(-1), nullptr);
    EXPECT_NE(AIManager::GetAI(1)->GetWarParty(27), nullptr);
}

TEST_F(UnitNoticeTest, AHitTellsTheAlertAndTheComputerPlayersWhatConcernsThem)
{
    struct Case {
        const char* name;
        int32_t victimKind, victimOwner, victimParty;
        int32_t attackerKind, attackerOwner, attackerParty;  // kind -1: no attacking unit
        const char* expected;
    };
    const Case cases[] = {
        {"this machine's unit attacked by kind 23", 4, 0, -1, 23, 1, -1, "Alerts AttackAlert 10 10 0\n"},
        {"another player's unit attacked by kind 23", 4, 2, -1, 23, 1, -1, ""},
        {"this machine's unit attacked by another kind", 4, 0, -1, 8, 2, -1, ""},
        {"a computer's soldier in a war party", 4, 1, 3, 8, 0, -1, ""},
        {"a computer's peasant", 5, 1, -1, 8, 2, -1, ""},
        {"a computer's attacker in a war party", 4, 2, -1, 8, 1, 2, ""},
        {"a computer's attacker outside war parties", 4, 2, -1, 8, 1, -1, ""},
        {"a hit without an attacking unit", 4, 1, 3, -1, 0, -1, ""},
    };
    // Computer player 1's war parties 2 and 3 have set out.
    AI* ai = AIManager::GetAI(1);
    ASSERT_NE(ai, nullptr);
    for (int32_t id : {2, 3}) {
        ai->GetWarParty(id)->Start(1, ai, id);
        ai->GetWarParty(id)->m_Launched = 1;
    }
    for (const Case& c : cases) {
        Unit* victim = Make(c.victimKind, c.victimOwner);
        victim->m_WarParty = c.victimParty;
        Unit* attacker = c.attackerKind >= 0 ? Make(c.attackerKind, c.attackerOwner, 12.0f, 10.0f) : nullptr;
        if (attacker != nullptr)
            attacker->m_WarParty = c.attackerParty;
        TakeAllNotices();
        Hit(victim, 10, c.attackerOwner, attacker);
        EXPECT_EQ(TakeAllNotices(), c.expected) << c.name;
    }
    // The victim's party counted one hit from player 0; the attacker's party
    // the ten health points it dealt.
    EXPECT_EQ(ai->GetWarParty(3)->m_HitsFrom[0], 1);
    EXPECT_FLOAT_EQ(ai->GetWarParty(2)->m_DamageDealt, 10.0f);
}

// The managers that follow special kinds list them when they are made; a
// living one that leaves the game (a dead one has already told them) leaves
// those lists, and a horse leaving alive is counted by the horse spawner.
TEST_F(UnitNoticeTest, SpecialKindsJoinTheirManagersWhenMadeAndLeaveWhenReleasedAlive)
{
    // Whether the unit stands in its manager's list.
    const struct {
        int32_t kind;
        bool (*listed)(Unit* u);
        const char* released;
    } cases[] = {
        {34, [](Unit*) { return CrypManager::GetRavenCount() == 1; }, ""},
        {114, [](Unit*) { return CrypManager::GetStormCount() == 1; }, ""},
        {115, [](Unit*) { return CrypManager::GetStormCount() == 1; }, ""},
        {104, [](Unit* u) { return SerpentManager::GetRaiser(0) == u; }, ""},
        {27, [](Unit* u) { return SerpentManager::GetBoundUnit(0, 0) == u; }, ""},
        {83, [](Unit* u) { return SerpentManager::GetRaisedUnit(0) == u; }, ""},
        {KIND_WARHORSE, nullptr, "Horses OnHorseRemoved\n"},
        {4, nullptr, ""},
    };
    for (const auto& c : cases) {
        TakeAllNotices();
        Unit* u = Make(c.kind, 0);
        ASSERT_NE(u, nullptr) << c.kind;
        if (c.listed) {
            EXPECT_TRUE(c.listed(u)) << "kind " << c.kind;
        }
        UnitManager::DestroyUnit(u);
        CrypManager::Update(m_Now);  // the crypt's lists drop what left them
        if (c.listed) {
            EXPECT_FALSE(c.listed(u)) << "kind " << c.kind;
        }
        EXPECT_EQ(TakeAllNotices(), c.released) << "kind " << c.kind;
    }
    // A unit that died has told the managers already: its release is silent.
    Unit* raven = Make(34, 0);
    Hit(raven, 500, 1, nullptr);
    ASSERT_TRUE(raven->IsDying());
    TakeAllNotices();
    UnitManager::DestroyUnit(raven);
    EXPECT_EQ(TakeAllNotices(), "");
}

TEST_F(UnitNoticeTest, ADeathTellsTheManagersOfItsKindOnceAndCountsHeroKills)
{
    struct Case {
        int32_t kind, owner, killer;
        const char* expected;
        int32_t heroKills;     // counted for the killer
    };
    const Case cases[] = {
        {66, 0, 1, "", 0},
        {90, 1, 0, "", 1},
        {90, 1, -1, "", 0},
        {32, 0, 1, "", 0},
        {114, 2, 0, "", 1},
        {83, 0, 1, "", 0},
        {27, 0, 1, "", 0},
        {4, 0, 1, "", 0},
        {4, 9, 1, "", 0},
    };
    // The keep holds a slot of hero 90 for player 1 with its hero present.
    KeepManager::ActivateHero(1, 90);
    for (const Case& c : cases) {
        PlayerManager::ResetScores();
        Unit* u = Make(c.kind, c.owner);
        TakeAllNotices();  // what its making told the managers
        KeepManager::SetHeroAsAlreadyActive(1, 90);
        // Killed twice in one turn: one death, one count.
        Hit(u, 500, c.killer, nullptr);
        Hit(u, 500, c.killer, nullptr);
        ASSERT_TRUE(u->IsDying()) << c.kind;
        EXPECT_EQ(TakeAllNotices(), c.expected) << "kind " << c.kind << " of " << c.owner;
        int32_t heroKills = 0;
        for (int32_t p = 0; p < 10; ++p)
            heroKills += PlayerManager::GetScore(p, SCORE_HEROES_KILLED);
        EXPECT_EQ(heroKills, c.heroKills) << "kind " << c.kind;
        if (c.killer >= 0) {
            EXPECT_EQ(PlayerManager::GetScore(c.killer, SCORE_HEROES_KILLED), c.heroKills) << "kind " << c.kind;
        }
        // The managers saw the death: the hero's slot recharges from now,
        // the storm and serpent lists let the unit go.
        if (c.kind == 90) {
            EXPECT_EQ(KeepManager::IsHeroPresent(1, 0), 0);
            EXPECT_EQ(KeepManager::GetHeroDeathTime(1, 0), gGameClock.GetGameTime());
        }
        CrypManager::Update(m_Now);
        EXPECT_EQ(CrypManager::GetStormCount(), 0u) << "kind " << c.kind;
        EXPECT_EQ(SerpentManager::GetRaisedCount(), 0u) << "kind " << c.kind;
        EXPECT_EQ(SerpentManager::GetBoundUnit(0, 0), nullptr) << "kind " << c.kind;
    }
}

TEST_F(UnitNoticeTest, ADeadRavenLeavesTheCryptsListAndARaiserTakesItsOwnersServantsAlong)
{
    Unit* raven = Make(34, 0);
    CrypManager::TrackValue(raven, 2);
    raven->SetHealth(0);
    EXPECT_EQ(CrypManager::FindTrackedValue(raven), 0);

    Unit* raiser = Make(104, 0);
    Unit* bound = Make(27, 0);
    Unit* raised = Make(83, 0);
    Unit* othersBound = Make(27, 2);
    Unit* othersRaised = Make(83, 2);
    raiser->SetHealth(0);
    EXPECT_TRUE(bound->IsDying());
    EXPECT_TRUE(raised->IsDying());
    EXPECT_FALSE(othersBound->IsDying());
    EXPECT_FALSE(othersRaised->IsDying());
    EXPECT_EQ(SerpentManager::GetRaiser(0), nullptr);
    EXPECT_EQ(SerpentManager::GetBoundUnit(0, 0), nullptr);
    EXPECT_EQ(SerpentManager::GetBoundUnit(2, 0), othersBound);
}

TEST_F(UnitNoticeTest, AWildAnimalsBodyIsCountedByTheHorseSpawnerWhenItGoes)
{
    struct Case {
        int32_t kind;
        const char* expected;
    };
    const Case cases[] = {
        {KIND_WILD_HORSE, "Horses OnHorseRemoved\n"},
        {KIND_WARHORSE, "Horses OnHorseRemoved\n"},
        {58, "Horses OnAmbientRemoved 14\n"},
        {4, ""},
    };
    for (const Case& c : cases) {
        Unit* u = Make(c.kind, 9);
        u->SetHealth(0);
        ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_DIE) << c.kind;
        TakeAllNotices();
        // Nothing until the body goes, then one count.
        RunTo(m_Now + 12000);
        ASSERT_TRUE(u->IsInUse()) << c.kind;
        EXPECT_EQ(TakeAllNotices(), "") << c.kind;
        RunTo(m_Now + 1500);
        ASSERT_FALSE(u->IsInUse()) << c.kind;
        EXPECT_EQ(TakeAllNotices(), c.expected) << c.kind;
    }
}

TEST_F(UnitNoticeTest, ADyingLeadersHerdGoesBackToTheNeutralPlayer)
{
    Unit* leader = Make(6, 0);
    Unit* herd[2] = {Make(KIND_HERD_HORSE, 0, 14.0f, 10.0f), Make(KIND_HERD_HORSE, 0, 16.0f, 10.0f)};
    Unit* stranger = Make(KIND_HERD_HORSE, 0, 18.0f, 10.0f);
    for (Unit* h : {herd[0], herd[1], stranger})
        h->ChangeType(KIND_HERD_HORSE, 0);  // taken out of a stable by player 0
    for (Unit* h : herd) {
        h->m_pHerdLeader = leader;
        h->m_Led = 1;
        h->GetCurrentOrder()->SetInt(24, 27);  // following
    }
    leader->SetHealth(0);
    RunTo(m_Now + 100);
    for (Unit* h : herd) {
        EXPECT_EQ(h->m_pHerdLeader, nullptr);
        EXPECT_EQ(h->m_Led, 0);
        EXPECT_EQ(h->m_Owner, UNIT_NEUTRAL_OWNER);
        ASSERT_EQ(h->GetCurrentOrderKind(), ORDER_FOLLOWER);
        EXPECT_EQ(h->GetCurrentOrder()->GetInt(24), 25);  // wandering
    }
    EXPECT_EQ(stranger->m_Owner, 0);
}

TEST_F(UnitNoticeTest, AFleeingCreatureOnALeashStaysByItsMarker)
{
    StaticObjectManager::Init(static_cast<uint32_t>(gLevel.m_HorseMarkers.size()));
    const Z_Vector threat(28.0f, 30.0f, 0.0f);
    Unit* leashed = Make(56, 9, 31.0f, 30.0f);
    // The flight ends at the horse spawner's point near the marker, drawn
    // from its stream.
    const Z_Random before = gHorseRand;
    Z_Vector expected;
    ASSERT_EQ(HorseSpawner::PlaceNear(HorseSpawner::FindNearestMarker(13, 31.0f, 30.0f), expected), 1);
    gHorseRand = before;
    leashed->Flee(&threat);
    ASSERT_EQ(leashed->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(gHorseRand.m_Count, before.m_Count + 2);
    EXPECT_FLOAT_EQ(leashed->GetCurrentOrder()->GetFloat(20), expected.x);
    EXPECT_FLOAT_EQ(leashed->GetCurrentOrder()->GetFloat(24), expected.y);
    // Without the leash it runs its whole distance.
    Unit* free = Make(58, 9, 31.0f, 30.0f);
    free->Flee(&threat);
    ASSERT_EQ(free->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_GE(free->GetCurrentOrder()->GetFloat(20) - 31.0f, 9.99f);
}

}  // namespace
