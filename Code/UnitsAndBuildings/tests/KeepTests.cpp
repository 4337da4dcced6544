// The keep's heroes and units, the crypt's summons, ravens and storm units,
// and the serpent clan's raising of the dead, on the building tests' small
// game (two clan-0 players; player 0 is the local player).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "UnitTestSupport.h"
#include "BuildingTestFixture.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "Game/FeedbackRecorder.h"
#include "Game/GameClock.h"
#include "Game/GameCoverage.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "NetGame/TurnManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "z_standard/Z_Random.h"

namespace {

// The door heard one minimap alert since it was cleared, at the point given.
void ExpectMinimapAlertAt(const FeedbackRecorder& door, float x, float y)
{
    EXPECT_EQ(door.Count("MinimapAlert"), 1u);
    std::string alert;
    for (const std::string& line : door.Lines())
        if (line.rfind("MinimapAlert ", 0) == 0)
            alert = line;
    std::ostringstream expected;
    expected << "MinimapAlert " << x << " " << y;
    EXPECT_EQ(alert, expected.str());
}

constexpr int32_t kPoint = 65536;

class KeepTest : public BuildingTest
{
protected:
    // The door hears the minimap alerts the keeps raise.
    FeedbackRecorder m_Door;
    ScopedFeedback m_UseDoor{&m_Door};

    std::map<std::string, std::string> ExtraTables() const override
    {
        return {
            // Keep 5 (clan 0): heroes 85 (60 s), 86 (90 s), 87 (no recharge
            // time), 88; keep 45 (clan 2) and 29 (clan 3); crypt 43.
            {"Data_Buildings",
             "default C2=-1 C16=400 C17=1.0 C24=8 C25=50 C26=20\n"
             "    C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 C50=-1\n"
             "    C53=1 C54=1 C70=-1 C74=4 C75=30 C76=-1 C81=40.0 C82=0.2 C83=0.8 C84=-1 C86=-1\n"
             "row 5 C30=85 C32=60.0 C34=86 C36=90.0 C38=87 C42=88 C44=30.0\n"
             "row 45 C14=2 C30=89 C32=60.0\n"
             "row 29 C14=3 C30=93 C32=60.0\n"
             "row 43 C14=2\n"},
            {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=100 C8=100.0 C9=100 C10=8 C13=1.0 C15=-1 "
                           "C18=0.5 C98=-1 C52=0.0 C93=-1 C31=1.0 C32=1.0 C33=1.0 C34=1.0 C35=1.0 C36=1.0\n"
                           "row 85 C29=400 C30=200 C47=2\n"
                           "row 86 C29=300 C30=100 C47=1\n"
                           "row 89 C29=100 C30=100 C47=3\n"
                           "row 110 C29=10 C30=10\n"
                           "row 66 C29=100 C30=50 C47=1\n"
                           "row 68 C29=100 C30=50 C47=1\n"
                           "row 31 C29=200 C30=100 C47=1 C7=100 C9=100\n"
                           "row 32 C29=200 C30=100 C47=1 C7=100 C9=100\n"
                           "row 33 C29=200 C30=100 C47=1 C7=100 C9=100\n"},
            {"Data_Clans", "default C5=3000 C8=3000 C9=900 C12=2000 C15=2000 C16=500 C10=200 C17=100 C20=10.0 "
                           "C21=5\n"},
            // The game's own abilities: the storm (147) looks 30 around it
            // with three strike slots, its strike (169) hurts the other
            // players' units where a bolt lands, the raise (85) stands a
            // raised unit up where a corpse lay.
            {"Data_Abilities", ShippedTable("Data_Abilities")},
            {"Data_Techniques", "default C4=-1 C5=-1 C6=-1 C7=-1 C8=-1 C11=-1 C12=-1 C19=-1 C21=-1 C23=-1\n"
                                "row 41 C4=2 C19=26 C20=0.5\n"},
            {"Data_WorldVariables", "row 0 C1=100 C2=50 C21=10 C24=5.0 C30=10.0\n"},
        };
    }

    void SetUp() override
    {
        BuildingTest::SetUp();
        KeepManager::Reset();
        CrypManager::Reset();
        SerpentManager::Reset();
        ASSERT_EQ(MagicAbilityManager::Init(), 1);
        const Terrain* t = gLevel.GetTerrain();
        InitProximityIndices(static_cast<float>(t->GetWorldWidth()), static_cast<float>(t->GetWorldHeight()));
    }

    void TearDown() override
    {
        KeepManager::Reset();
        CrypManager::Reset();
        SerpentManager::Reset();
        BuildingTest::TearDown();
        MagicAbilityManager::Shutdown();
        FreeProximityIndices();
    }

    static Player* Give(int32_t player, uint32_t rice, uint32_t water, uint32_t points)
    {
        Player* p = PlayerManager::GetPlayer(player);
        p->SetRice(rice);
        p->SetWater(water);
        p->SpendYin(p->GetYin());
        p->SpendYang(p->GetYang());
        p->AddToYinPoints(points);
        p->AddToYangPoints(points);
        return p;
    }

    // One game turn of the clock, the units and the crypt and serpent
    // managers.
    void ManagerTurn(bool units = false)
    {
        m_Real += gTurnManager.GetTurnLength();
        gGameClock.Tick(m_Real, gTurnManager.GetTurnLength());
        if (units)
            UnitManager::Update(Now());
        CrypManager::Update(Now());
        SerpentManager::Update(Now());
    }

    void RunFor(uint32_t ms, bool units = false)
    {
        const uint32_t end = Now() + ms;
        while (Now() < end)
            ManagerTurn(units);
    }
};

// --- Keep -------------------------------------------------------------------------------

TEST_F(KeepTest, ACompleteKeepRegistersWithItsClansLimitAndOtherKindsAreRefused)
{
    Building* keep = Place(5, 0, 30, 30, 1);
    EXPECT_EQ(KeepManager::GetKeep(0), keep);
    EXPECT_EQ(KeepManager::GetKeepUnitLimit(0), 5);
    Building* hall = Place(2, 1, 60, 60, 1);
    EXPECT_EQ(KeepManager::SetKeep(1, hall), 0);
    EXPECT_EQ(KeepManager::GetKeep(1), nullptr);
    EXPECT_EQ(KeepManager::SetKeep(0, nullptr), 0);
    EXPECT_EQ(KeepManager::GetKeepUnitLimit(0), 0);
}

TEST_F(KeepTest, GameStartFillsFourSlotsFromTheKeepRowAndGivesTheDragonHeroOneMore)
{
    PlayerManager::GetPlayer(1)->SetClan(2);
    KeepManager::InitHeroSlots();
    const int32_t dragon[6] = {85, 86, 87, 88, 110, -1};
    for (int32_t s = 0; s < 6; ++s)
        EXPECT_EQ(KeepManager::GetHeroSlotType(0, s), dragon[s]) << s;
    EXPECT_EQ(KeepManager::GetHeroSlotType(1, 0), 89);
    EXPECT_EQ(KeepManager::HasHeroSlot(1, 4), 0);
    EXPECT_EQ(KeepManager::GetMonkNinja(0), 1);
    EXPECT_EQ(KeepManager::GetMonkNinja(1), 0);
}

TEST_F(KeepTest, CallingAHeroChargesItsPriceAndKeepsOneLivePerKind)
{
    Building* keep = Place(5, 0, 30, 30, 1);
    KeepManager::InitHeroSlots();
    Player* p = Give(0, 1000, 500, 5);
    m_Door.Clear();
    EXPECT_EQ(KeepManager::StartHero(0, 85, keep), 1);
    ExpectMinimapAlertAt(m_Door, 30, 30);  // the local player's keep
    EXPECT_EQ(p->GetRice(), 600u);
    EXPECT_EQ(p->GetWater(), 300u);
    EXPECT_EQ(p->GetYang(), 3u);  // clan 0 pays in Yang
    EXPECT_EQ(p->GetYin(), 5u);
    EXPECT_EQ(CountUnitsOfKind(0, 85), 1u);
    EXPECT_EQ(KeepManager::IsHeroPresent(0, 0), 1);
    EXPECT_EQ(KeepManager::CountPresentHeroes(0), 1);
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_HEROES_STARTED + 0), 1);
    // A second hero of the kind while the first lives: refused, nothing paid,
    // the slot's flags untouched.
    KeepManager::SetHeroAsAlreadyActive(0, 85);
    EXPECT_EQ(KeepManager::StartHero(0, 85, keep), 0);
    EXPECT_EQ(p->GetRice(), 600u);
    EXPECT_EQ(KeepManager::IsHeroRequested(0, 0), 1);
    EXPECT_EQ(CountUnitsOfKind(0, 85), 1u);
    // Short of rice: refused, and the slot's button is free again.
    Give(0, 100, 500, 5);
    KeepManager::SetHeroAsAlreadyActive(0, 86);
    EXPECT_EQ(KeepManager::IsHeroRequested(0, 1), 1);
    EXPECT_EQ(KeepManager::StartHero(0, 86, keep), 0);
    EXPECT_EQ(KeepManager::IsHeroRequested(0, 1), 0);
    EXPECT_EQ(CountUnitsOfKind(0, 86), 0u);
    // A keep under construction or of another player calls nobody.
    Building* site = Place(5, 1, 80, 80, 0);
    Give(1, 1000, 500, 5);
    EXPECT_EQ(KeepManager::StartHero(1, 85, site), 0);
    EXPECT_EQ(KeepManager::StartHero(1, 85, nullptr), 0);
}

TEST_F(KeepTest, AClanTwoKeepTakesItsPointsInYin)
{
    PlayerManager::GetPlayer(1)->SetClan(2);
    Building* keep = Place(45, 1, 60, 60, 1);
    Player* p = Give(1, 1000, 500, 5);
    EXPECT_EQ(KeepManager::StartHero(1, 89, keep), 1);
    EXPECT_EQ(p->GetYin(), 2u);
    EXPECT_EQ(p->GetYang(), 5u);
}

TEST_F(KeepTest, WithCostsOffAHeroAndASummonComeWithoutPaying)
{
    Building* keep = Place(5, 0, 30, 30, 1);
    KeepManager::InitHeroSlots();
    Player* p = Give(0, 0, 0, 0);
    PlayerManager::SetBuildChecks(0);
    EXPECT_EQ(KeepManager::StartHero(0, 85, keep), 1);
    EXPECT_EQ(p->GetRice(), 0u);
    EXPECT_EQ(p->GetYang(), 0u);
    EXPECT_EQ(CountUnitsOfKind(0, 85), 1u);
    PlayerManager::SetBuildChecks(1);
    // With costs on again the empty stores refuse the next one.
    EXPECT_EQ(KeepManager::StartHero(0, 86, keep), 0);
}

TEST_F(KeepTest, ASlotRechargesForItsPairsTimeAfterItsHeroDied)
{
    Building* keep = Place(5, 0, 30, 30, 1);
    KeepManager::InitHeroSlots();
    Give(0, 3000, 2000, 20);
    // The first call is free of recharge.
    EXPECT_EQ(KeepManager::IsHeroRecharging(0), 0);
    EXPECT_EQ(KeepManager::CanRequestHero(0), 1);
    KeepManager::RequestHero(0);
    EXPECT_EQ(KeepManager::IsHeroRequested(0, 0), 1);
    ASSERT_EQ(KeepManager::StartHero(0, 85, keep), 1);
    Unit* hero = UnitManager::GetUnitOfKind(0, 85);
    ASSERT_NE(hero, nullptr);
    RunFor(1000);
    const uint32_t died = Now();
    hero->Die();
    EXPECT_EQ(KeepManager::IsHeroPresent(0, 0), 0);
    EXPECT_EQ(KeepManager::IsHeroRequested(0, 0), 0);
    EXPECT_EQ(KeepManager::GetHeroDeathTime(0, 0), died);
    RunFor(30000);
    EXPECT_EQ(KeepManager::IsHeroRecharging(0), 1);
    EXPECT_EQ(KeepManager::CanRequestHero(0), 0);
    EXPECT_NEAR(KeepManager::GetHeroRechargeProgress(0), static_cast<float>(Now() - died) / 60000.0f, 1e-6f);
    RunFor(30000);
    EXPECT_EQ(KeepManager::IsHeroRecharging(0), 0);
    EXPECT_EQ(KeepManager::CanRequestHero(0), 1);
}

TEST_F(KeepTest, KindsWithoutARechargeTimeOrOutsideTheKeepRowNeverRecharge)
{
    Place(5, 0, 30, 30, 1);
    KeepManager::InitHeroSlots();
    // Slot 2 holds kind 87 (recharge 0), slot 4 kind 110 (in no pair).
    for (int32_t slot : {2, 4}) {
        KeepManager::RequestHero(slot);  // clears the first call's freedom
        KeepManager::OnHeroDied(0, KeepManager::GetHeroSlotType(0, slot));
        EXPECT_FLOAT_EQ(KeepManager::GetHeroRechargeProgress(slot), 1.0f) << slot;
        EXPECT_EQ(KeepManager::IsHeroRecharging(slot), 0) << slot;
    }
}

TEST_F(KeepTest, KeepUnitsFollowTheChoiceStopAtTheLimitAndCountTheirDeaths)
{
    EXPECT_EQ(KeepManager::TrainKeepUnit(0), 0);  // no keep
    Place(5, 0, 30, 30, 1);
    Give(0, 3000, 2000, 20);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(KeepManager::TrainKeepUnit(0), 1) << i;
    EXPECT_EQ(KeepManager::GetKeepUnitCount(0), 4);  // the trained limit is 4
    EXPECT_EQ(CountUnitsOfKind(0, 66), 4u);
    EXPECT_EQ(KeepManager::IsKeepUnitAtLimit(0), 0);  // the clan row's limit is 5
    // With a live hero of kind 110 a Dragon keep trains up to 6.
    Spawn(110, 0, 60, 60);
    EXPECT_EQ(KeepManager::IsKeepUnitBelowLimit(0), 1);
    KeepManager::SetMonkNinja(0, 0);
    EXPECT_EQ(KeepManager::TrainKeepUnit(0), 1);
    EXPECT_EQ(CountUnitsOfKind(0, 68), 1u);
    EXPECT_EQ(KeepManager::GetKeepUnitCount(0), 5);
    EXPECT_EQ(KeepManager::IsKeepUnitAtLimit(0), 1);
    UnitManager::GetUnitOfKind(0, 66)->Die();
    EXPECT_EQ(KeepManager::GetKeepUnitCount(0), 4);
    EXPECT_EQ(KeepManager::GetPlayerCount(0), 4u);
    // Short of rice: nothing trained (still a success), nothing paid.
    Player* p = Give(0, 10, 2000, 20);
    EXPECT_EQ(KeepManager::TrainKeepUnit(0), 1);
    EXPECT_EQ(KeepManager::GetKeepUnitCount(0), 4);
    EXPECT_EQ(p->GetRice(), 10u);
}

TEST_F(KeepTest, ScriptsFillAndEmptySlotsByKind)
{
    KeepManager::ActivateHero(0, 90);
    KeepManager::ActivateHero(0, 5);  // outside the hero kinds: still a slot
    EXPECT_EQ(KeepManager::GetHeroSlotType(0, 0), 90);
    EXPECT_EQ(KeepManager::GetHeroSlotType(0, 1), 5);
    KeepManager::DeactivateHero(0, 90);
    EXPECT_EQ(KeepManager::HasHeroSlot(0, 0), 0);
    KeepManager::ActivateHero(0, 91);
    EXPECT_EQ(KeepManager::GetHeroSlotType(0, 0), 91);
    KeepManager::SetHeroAsAlreadyActive(0, 91);
    EXPECT_EQ(KeepManager::IsHeroPresent(0, 0), 1);
    KeepManager::OnHeroDied(0, 92);  // no slot holds it
    EXPECT_EQ(KeepManager::IsHeroPresent(0, 0), 1);
}

// --- Crypt ------------------------------------------------------------------------------

TEST_F(KeepTest, ASummonedUnitKeepsItsStaminaAcrossDeathsUntilItsCryptIsLost)
{
    Player* p = PlayerManager::GetPlayer(0);
    p->SetClan(2);
    p->SpendYin(p->GetYin());
    Building* cryp = Place(43, 0, 30, 30, 1);
    EXPECT_EQ(CrypManager::GetCryp(0), cryp);
    EXPECT_EQ(p->GetYin(), 1u);  // the first crypt gives a Yin point
    Give(0, 3000, 2000, 20);
    m_Door.Clear();
    CrypManager::Summon(0, 1);
    ExpectMinimapAlertAt(m_Door, 30, 30);
    Unit* u = CrypManager::GetLiveUnit(0, 1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->GetKindId(), 32);
    EXPECT_EQ(u->GetStamina(), 50 * kPoint);
    EXPECT_EQ(p->GetRice(), 2800u);
    EXPECT_EQ(p->GetYin(), 19u);
    EXPECT_EQ(CrypManager::CountLiveUnits(0), 1);
    CrypManager::Summon(0, 1);  // one live unit of a kind
    EXPECT_EQ(CountUnitsOfKind(0, 32), 1u);
    // It dies with 80.0 and comes back with 80.0.
    u->SetStamina(80 * kPoint);
    u->Die();
    EXPECT_EQ(CrypManager::HasLiveUnit(0, 1), 0);
    EXPECT_EQ(CrypManager::GetKeptStamina(0, 1), 80 * kPoint);
    EXPECT_FLOAT_EQ(CrypManager::GetProgress(0, 1), 0.8f);
    CrypManager::Summon(0, 1);
    u = CrypManager::GetLiveUnit(0, 1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->GetStamina(), 80 * kPoint);
    CrypManager::Summon(0, 0);
    CrypManager::Summon(0, 2);
    EXPECT_EQ(CrypManager::CountLiveUnits(0), 3);
    // The crypt falls: the next turn every summoned unit dies, the crypt is
    // forgotten and the kept stamina is gone.
    cryp->ChangeHitPoints(-cryp->GetHitPoints());
    ASSERT_TRUE(cryp->IsDead());
    ManagerTurn();
    EXPECT_EQ(CrypManager::GetCryp(0), nullptr);
    EXPECT_EQ(CrypManager::CountLiveUnits(0), 0);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(CrypManager::GetKeptStamina(0, k), 0) << k;
    EXPECT_EQ(CountUnitsOfKind(0, 31) + CountUnitsOfKind(0, 32) + CountUnitsOfKind(0, 33), 0u);
    // A second crypt gives no Yin point, and summons start from nothing.
    const uint32_t yin = p->GetYin();
    Place(43, 0, 60, 60, 1);
    EXPECT_EQ(p->GetYin(), yin);
    CrypManager::Summon(0, 0);
    ASSERT_NE(CrypManager::GetLiveUnit(0, 0), nullptr);
    EXPECT_EQ(CrypManager::GetLiveUnit(0, 0)->GetStamina(), 0);
}

TEST_F(KeepTest, AComputerPlayerWeighsUnitsInSummonStamina)
{
    const struct {
        int32_t kind;
        float worth;
    } cases[] = {{30, 25.0f}, {42, 25.0f}, {39, 50.0f}, {43, 50.0f}, {31, 0.0f}, {7, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CrypManager::GetStaminaWorth(c.kind), c.worth) << c.kind;
}

TEST_F(KeepTest, ASummonIsRefusedWithoutCryptOrPrice)
{
    PlayerManager::GetPlayer(0)->SetClan(2);
    Give(0, 3000, 2000, 20);
    CrypManager::Summon(0, 0);
    EXPECT_EQ(CrypManager::HasLiveUnit(0, 0), 0);
    Place(43, 0, 30, 30, 1);
    Give(0, 3000, 2000, 0);
    EXPECT_EQ(CrypManager::CanAfford(0, 0), 0);
    CrypManager::Summon(0, 0);
    EXPECT_EQ(CrypManager::HasLiveUnit(0, 0), 0);
    CrypManager::Summon(0, 7);  // no such summon kind
    EXPECT_EQ(CrypManager::CountLiveUnits(0), 0);
}

TEST_F(KeepTest, RavensGrowEverySixteenSecondsUpToThreeAndRestartFromAFullSet)
{
    Unit* raven = Spawn(CRYP_RAVEN_UNIT, 0, 30, 30);
    const uint32_t start = Now();
    EXPECT_EQ(CrypManager::FindTrackedValue(raven), 0);
    uint32_t grownAt[3] = {};
    while (Now() - start < 60000) {
        const int32_t before = CrypManager::FindTrackedValue(raven);
        ManagerTurn();
        if (CrypManager::FindTrackedValue(raven) != before)
            grownAt[before] = Now();
    }
    EXPECT_EQ(CrypManager::FindTrackedValue(raven), 3);
    const uint32_t turn = gTurnManager.GetTurnLength();
    // Each raven comes in the first turn past 16 s after the last.
    EXPECT_GT(grownAt[0] - start, 16000u);
    EXPECT_LE(grownAt[0] - start, 16000u + turn);
    EXPECT_GT(grownAt[1] - grownAt[0], 16000u);
    EXPECT_LE(grownAt[1] - grownAt[0], 16000u + turn);
    EXPECT_GT(grownAt[2] - grownAt[1], 16000u);
    // Spending from a full set starts the timer again now.
    RunFor(5000);
    CrypManager::SpendRavens(raven, 2);
    EXPECT_EQ(CrypManager::FindTrackedValue(raven), 1);
    const uint32_t spent = Now();
    while (CrypManager::FindTrackedValue(raven) == 1)
        ManagerTurn();
    EXPECT_GT(Now() - spent, 16000u);
    EXPECT_LE(Now() - spent, 16000u + turn);
    raven->Die();
    EXPECT_EQ(CrypManager::FindTrackedValue(raven), 0);
    ManagerTurn();
    EXPECT_EQ(CrypManager::GetRavenCount(), 0u);
}

TEST_F(KeepTest, ALotusTechniqueOfTypeTwentySixShortensTheRavensWindow)
{
    Unit* raven = Spawn(CRYP_RAVEN_UNIT, 0, 30, 30);
    raven->m_Techniques.Set(41);
    const uint32_t start = Now();
    while (CrypManager::FindTrackedValue(raven) == 0)
        ManagerTurn();
    EXPECT_GT(Now() - start, 8000u);
    EXPECT_LE(Now() - start, 8000u + gTurnManager.GetTurnLength());
}

TEST_F(KeepTest, AStormStrikesOnlyAboveTheHumidityThresholdAndEachSlotRestsEightToTwelveSeconds)
{
    Weather::Init(4);
    Weather::SetHumidity(50.0f);
    GameCoverage::Reset();
    Unit* storm = Spawn(114, 0, 30, 30);
    // Two enemies within reach, one beyond it: three slots, two targets.
    Unit* near1 = Spawn(7, 1, 34, 30);
    Unit* near2 = Spawn(7, 1, 30, 36);
    Unit* far = Spawn(7, 1, 70, 70);
    const int32_t full = near1->GetHealth();
    MagicAbilityManager::Update(Now());
    ManagerTurn(true);  // the units take their places in the proximity index
    ASSERT_TRUE(PlayerManager::AreEnemies(0, 1));
    RunFor(30000);
    EXPECT_EQ(CrypManager::GetStrikeCount(), 0u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(CrypManager::GetStrikeTime(storm, i), Now()) << i;
    EXPECT_EQ(GameCoverage::Get(COVERAGE_ABILITY_FIRED, ABILITY_CRYPT_STORM), 0u);
    // Stormy from now: the first strikes come more than 10 s later.
    Weather::SetHumidity(95.0f);
    const uint32_t stormy = Now();
    const int32_t draws = gMiscRand.m_Count;
    uint32_t first = 0;
    while (CrypManager::GetStrikeCount() == 0)
        ManagerTurn();
    first = Now();
    EXPECT_GT(first - stormy, 10000u);
    EXPECT_LE(first - stormy, 10000u + gTurnManager.GetTurnLength());
    // Two strikes (slots 0 and 1); slot 2 found no one but drew its next time.
    EXPECT_EQ(CrypManager::GetStrikeCount(), 2u);
    EXPECT_EQ(gMiscRand.m_Count - draws, 3);
    // The two within reach are hit (25 of lightning each), the one beyond
    // it is not.
    EXPECT_EQ(near1->GetHealth(), full - 25 * kPoint);
    EXPECT_EQ(near2->GetHealth(), full - 25 * kPoint);
    EXPECT_EQ(far->GetHealth(), full);
    // The coverage report shows the storm at each strike, and its strike.
    EXPECT_EQ(GameCoverage::Get(COVERAGE_ABILITY_FIRED, ABILITY_CRYPT_STORM), 2u);
    EXPECT_GE(GameCoverage::Get(COVERAGE_ABILITY_FIRED, ABILITY_STORM_STRIKE), 2u);
    // From here on they outlast the strikes, so the rhythm can be counted.
    near1->m_Invulnerable = near2->m_Invulnerable = 1;
    for (int32_t i = 0; i < 3; ++i) {
        const int64_t rest = static_cast<int64_t>(CrypManager::GetStrikeTime(storm, i)) - first;
        EXPECT_GE(rest, -2000) << i;
        EXPECT_LE(rest, 2000) << i;
    }
    // Over a minute the strikes keep their 8 to 12 s rhythm: at most two per
    // slot and turn window, never more than two targets a round.
    Weather::SetHumidity(99.0f);
    const uint32_t before = CrypManager::GetStrikeCount();
    RunFor(60000);
    const uint32_t made = CrypManager::GetStrikeCount() - before;
    EXPECT_GE(made, 2u * 5u - 2u);
    EXPECT_LE(made, 2u * 8u);
    // A storm unit that dies leaves the list and the weather clears.
    storm->Die();
    ManagerTurn();
    EXPECT_EQ(CrypManager::GetStormCount(), 0u);
    EXPECT_LT(Weather::GetDesiredHumidity(), 60.0f);
}

// --- Serpent ----------------------------------------------------------------------------

class SerpentTest : public KeepTest
{
protected:
    // A unit that died and whose body lies still.
    Unit* Corpse(int32_t kind, float x, float y)
    {
        Unit* u = Spawn(kind, 1, x, y);
        u->Die();
        u->m_DeathTime = Now() != 0 ? Now() : 1;
        return u;
    }
};

TEST_F(SerpentTest, ARaiserWithTwentyFiveStaminaRaisesOneFinishedCorpsePerTurn)
{
    Unit* raiser = Spawn(SERPENT_RAISER_KIND, 0, 30, 30);
    EXPECT_EQ(SerpentManager::GetRaiser(0), raiser);
    Unit* a = Corpse(7, 32, 30);
    Unit* b = Corpse(7, 30, 33);
    Unit* fresh = Spawn(7, 1, 31, 31);
    fresh->Die();  // its death animation is still playing
    Unit* far = Corpse(7, 40, 40);
    Corpse(85, 29, 30);  // heroes are never raised
    const uint32_t abilities = MagicAbilityManager::GetUsedCount();
    raiser->SetStamina(25 * kPoint - 1);
    ManagerTurn();
    EXPECT_EQ(SerpentManager::GetRaiseCount(), 0u);
    raiser->SetStamina(50 * kPoint);
    ManagerTurn();
    EXPECT_EQ(SerpentManager::GetRaiseCount(), 1u);
    EXPECT_EQ(raiser->GetStamina(), 25 * kPoint);
    const bool aCleared = a->GetCurrentOrderKind() == ORDER_CLEAR_ALL;
    const bool bCleared = b->GetCurrentOrderKind() == ORDER_CLEAR_ALL;
    EXPECT_NE(aCleared, bCleared);  // one corpse a turn
    ManagerTurn();
    EXPECT_EQ(SerpentManager::GetRaiseCount(), 2u);
    EXPECT_EQ(raiser->GetStamina(), 0);
    EXPECT_EQ(a->m_SilentDeath, 1);
    EXPECT_EQ(b->m_SilentDeath, 1);
    EXPECT_NE(fresh->GetCurrentOrderKind(), ORDER_CLEAR_ALL);
    EXPECT_NE(far->GetCurrentOrderKind(), ORDER_CLEAR_ALL);
    // Out of stamina: nothing more.
    ManagerTurn();
    EXPECT_EQ(SerpentManager::GetRaiseCount(), 2u);
    // The two corpses stood up again as the raiser's raised units; the
    // raises themselves are over.
    EXPECT_EQ(SerpentManager::GetRaisedCount(), 2u);
    EXPECT_EQ(CountUnitsOfKind(0, SERPENT_RAISED_KIND), 2u);
    MagicAbilityManager::Update(Now());
    EXPECT_EQ(MagicAbilityManager::GetUsedCount(), abilities);
}

TEST_F(SerpentTest, RaisedUnitsLoseTheirShareOfHealthEveryTurn)
{
    Unit* raised = Spawn(SERPENT_RAISED_KIND, 0, 30, 30);
    ASSERT_EQ(SerpentManager::GetRaisedCount(), 1u);
    ASSERT_EQ(raised->GetMaxHealth(), 100);
    const int32_t before = raised->GetHealth();
    ManagerTurn();
    // 10 % a second of 100 health over one turn, rounded toward zero.
    const float r = (static_cast<float>(gTurnManager.GetTurnLength()) / -1000.0f) * 0.1f;
    const int32_t loss = static_cast<int32_t>(100.0f * r * 65536.0f + 0.5f);
    EXPECT_EQ(raised->GetHealth() - before, loss);
    // It decays to death and leaves the list.
    RunFor(20000);
    EXPECT_TRUE(raised->IsDead());
    EXPECT_EQ(SerpentManager::GetRaisedCount(), 0u);
}

TEST_F(SerpentTest, ARaiserBindsTheBodiesItSacrificedWhileItsOwnerHasAFreeSlot)
{
    Unit* replaced = Spawn(SERPENT_RAISER_KIND, 0, 20, 20);
    Unit* raiser = Spawn(SERPENT_RAISER_KIND, 0, 30, 30);
    Unit* body = Corpse(7, 32, 30);
    // Bodies the raise never takes are never bound either, nor a body still
    // falling, a living unit, or a body for a raiser its owner replaced.
    Unit* hero = Corpse(85, 29, 30);
    Unit* fresh = Spawn(7, 1, 31, 31);
    fresh->Die();
    Unit* living = Spawn(7, 1, 31, 29);
    EXPECT_EQ(SerpentManager::Bind(raiser, hero), nullptr);
    EXPECT_EQ(SerpentManager::Bind(raiser, fresh), nullptr);
    EXPECT_EQ(SerpentManager::Bind(raiser, living), nullptr);
    EXPECT_EQ(SerpentManager::Bind(replaced, body), nullptr);
    EXPECT_EQ(CountUnitsOfKind(0, SERPENT_BOUND_KIND), 0u);
    EXPECT_NE(hero->GetCurrentOrderKind(), ORDER_CLEAR_ALL);

    // The body stands up as the raiser's owner's bound unit, where it lay,
    // and is cleared away; the raiser pays nothing.
    const int32_t stamina = raiser->GetStamina();
    Unit* bound = SerpentManager::Bind(raiser, body);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetKindId(), SERPENT_BOUND_KIND);
    EXPECT_EQ(bound->GetOwner(), 0);
    EXPECT_FALSE(bound->IsDead());
    EXPECT_FLOAT_EQ(bound->m_Position.x, 32.0f);
    EXPECT_FLOAT_EQ(bound->m_Position.y, 30.0f);
    EXPECT_EQ(SerpentManager::GetBoundUnit(0, 0), bound);
    EXPECT_EQ(body->GetCurrentOrderKind(), ORDER_CLEAR_ALL);
    EXPECT_EQ(body->m_SilentDeath, 1);
    EXPECT_EQ(raiser->GetStamina(), stamina);

    // Three slots: the fourth body stays where it lies.
    ASSERT_NE(SerpentManager::Bind(raiser, Corpse(7, 33, 33)), nullptr);
    ASSERT_NE(SerpentManager::Bind(raiser, Corpse(7, 34, 34)), nullptr);
    Unit* fourth = Corpse(7, 35, 35);
    EXPECT_EQ(SerpentManager::Bind(raiser, fourth), nullptr);
    EXPECT_NE(fourth->GetCurrentOrderKind(), ORDER_CLEAR_ALL);
    EXPECT_EQ(CountUnitsOfKind(0, SERPENT_BOUND_KIND), 3u);
    // A bound unit that falls frees its slot for the next body.
    bound->Die();
    EXPECT_EQ(SerpentManager::GetBoundUnit(0, 0), nullptr);
    Unit* next = SerpentManager::Bind(raiser, fourth);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(SerpentManager::GetBoundUnit(0, 0), next);
    // They die with their raiser.
    raiser->Die();
    EXPECT_TRUE(next->IsDead());
    EXPECT_EQ(CountUnitsOfKind(0, SERPENT_BOUND_KIND), 0u);
}

TEST_F(SerpentTest, TheOwnersBoundAndRaisedUnitsDieWithItsCurrentRaiser)
{
    Unit* first = Spawn(SERPENT_RAISER_KIND, 0, 30, 30);
    Unit* raisedEarlier = Spawn(SERPENT_RAISED_KIND, 0, 31, 30);
    Unit* second = Spawn(SERPENT_RAISER_KIND, 0, 40, 40);
    EXPECT_EQ(SerpentManager::GetRaiser(0), second);
    Unit* bound[4];
    for (Unit*& b : bound)
        b = Spawn(SERPENT_BOUND_KIND, 0, 35, 35);
    EXPECT_EQ(SerpentManager::GetBoundUnit(0, 2), bound[2]);
    Unit* othersRaised = Spawn(SERPENT_RAISED_KIND, 1, 50, 50);
    // The replaced raiser's death kills nothing.
    first->Die();
    EXPECT_FALSE(raisedEarlier->IsDead());
    EXPECT_EQ(SerpentManager::GetRaiser(0), second);
    second->Die();
    EXPECT_TRUE(raisedEarlier->IsDead());
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(bound[i]->IsDead()) << i;
    EXPECT_FALSE(bound[3]->IsDead());  // a fourth bound unit was never registered
    EXPECT_FALSE(othersRaised->IsDead());
    EXPECT_EQ(SerpentManager::GetRaiser(0), nullptr);
    EXPECT_EQ(SerpentManager::GetRaisedCount(), 1u);
}

}  // namespace
