// The peasant manager's spawn schedule (interval formula, huts taking
// turns, the cap, no huts, game type 3, a death) and its searches.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "NetGame/TurnManager.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitTestGame.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/StaticObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"

namespace {

std::string PeasantModelText()
{
    std::string text = "model farmhand version 302 group 1\nbone Root - 0 0 0 flags 0x1\n"
                       "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                       "mesh farmhand\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    // The work states play once (one second), the others repeat.
    for (int s = 0; s <= 71; ++s) {
        const bool once = s == 59 || s == 60 || s == 62 || s == 63 || s == 66 || s == 67 || s == 68 || s == 71;
        text += "state S" + std::to_string(s) + (once ? "" : " loop") + "\nentry clip Stand\n";
    }
    return text;
}

// Clan 0: spawn intervals 20..60 s, caps 10 / 40 / 60, fraction 0.25.
const std::map<std::string, std::string> kPeasantSources = {
    {"Data_Units", "default C21=-1 C22=-1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 C18=0.5\n"
                   "    C93=-1 C98=-1\nrow 5 C15=1\nrow 40 C2=2 C15=1\n"},
    {"Data_Models", "row 1 C1=\"farmhand.mdl\"\n"},
    {"Data_Clans", "default C3=10 C4=10 C8=100 C15=100 C5=3000 C12=3000 C10=200 C17=100 C23=100 C24=50\n"
                   "    C27=100 C28=20 C29=60 C30=10 C31=40 C32=60 C33=0.25\nrow 2 C4=2\n"},
    {"Data_Buildings", "default C16=300 C53=1 C54=1 C70=-1 C76=-1 C84=-1 C86=-1 C27=30\n"},
    {"Data_Objects", "default C2=-1\nrow 50 C6=10 C18=10\nrow 55 C6=10 C18=10\nrow 56 C6=100\n"},
    {"Data_Climates", "row 0 C1=0 C2=1000 C7=50\n"},
    {"Data_WorldVariables", "row 0 C29=2.0\n"},
};

const char kPeasantLevel[] = R"(name "Farm"
size 32 32
header 4 1
ground 0 -1
height flat 0
player 0 0 0 0
player 1 0 1 0
)";

// The interval of the schedule, written from the rules: c + trunc((d - c)
// u), with l = 1 - 0.9^(huts - 1) built hut by hut, t = trunc(e cap) - 1,
// w = (P - t) / (40 - t), u = w (1 - l) + w^3 l above t.
uint32_t ExpectedInterval(int32_t population, int32_t cap, uint32_t huts)
{
    const uint32_t c = 20000, d = 60000;
    if (cap == population)
        return c;
    float l = 0.0f;
    for (uint32_t h = 1; h < huts; ++h)
        l = l + (1.0f - l) / 10.0f;
    const int32_t t = static_cast<int32_t>(0.25f * static_cast<float>(cap)) - 1;
    float u = 0.0f;
    if (population > t) {
        const float w = static_cast<float>(population - t) / static_cast<float>(40 - t);
        u = w * (1.0f - l) + w * w * w * l;
    }
    return c + static_cast<uint32_t>(static_cast<float>(d - c) * u);
}

class PeasantManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartUnitTestGame("peasant_manager_models", PeasantModelText(), kPeasantSources, kPeasantLevel));
        gGameSetup.m_OptionD0 = 1;  // cap 40
        ASSERT_TRUE(ObjectManager::IsInitialised() || ObjectManager::Init());
        PeasantManager::Init();
        m_Now = 0;
    }
    void TearDown() override
    {
        PeasantManager::Shutdown();
        BuildingManager::Reset();
        ObjectManager::Reset();
        StopUnitTestGame();
        gGameSetup.Reset();
    }
    static Building* Hut(int32_t player, float x, float y)
    {
        Building* b = BuildingManager::CreateBuilding(6, player, -1, 1);
        EXPECT_NE(b, nullptr);
        if (b != nullptr)
            BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 0.0f), 0.0f);
        return b;
    }
    static int32_t Population(int32_t player) { return PlayerManager::GetPlayer(player)->GetAvailablePopulation(); }
    // Runs 100 ms turns up to the time; the times at which player 0's
    // population grew.
    std::vector<uint32_t> RunTo(uint32_t end)
    {
        std::vector<uint32_t> spawns;
        while (m_Now < end) {
            m_Now += 100;
            const int32_t before = Population(0);
            PeasantManager::Update(m_Now);
            if (Population(0) > before)
                spawns.push_back(m_Now);
        }
        return spawns;
    }
    uint32_t m_Now = 0;
};

TEST_F(PeasantManagerTest, SpawnTimesOverTwentyMinutesFollowTheFormulaForOneTwoAndThreeHuts)
{
    for (uint32_t huts = 1; huts <= 3; ++huts) {
        SCOPED_TRACE(huts);
        TearDown();
        SetUp();
        for (uint32_t h = 0; h < huts; ++h)
            Hut(0, 8.0f + 8.0f * static_cast<float>(h), 8.0f);
        EXPECT_EQ(PeasantManager::GetPeasantCap(0), 40u);
        const std::vector<uint32_t> spawns = RunTo(20 * 60 * 1000);
        ASSERT_GT(spawns.size(), 20u);
        // The first turn only starts the schedule; each spawn comes on the
        // first turn after the due time, which is the last spawn plus the
        // interval of the population then.
        uint32_t last = 100;
        int32_t population = 0;
        for (uint32_t at : spawns) {
            const uint32_t due = last + ExpectedInterval(population, 40, huts);
            EXPECT_EQ(at, (due / 100 + 1) * 100) << "peasant " << population + 1;
            last = at;
            ++population;
        }
        EXPECT_EQ(PlayerManager::GetScore(0, SCORE_PEASANTS_PRODUCED), static_cast<int32_t>(spawns.size()));
    }
}

TEST_F(PeasantManagerTest, MoreHutsMakePeasantsSooner)
{
    // At population 20 of cap 40 the cubic curve of more huts stays lower.
    EXPECT_LT(ExpectedInterval(20, 40, 3), ExpectedInterval(20, 40, 1));
    PeasantSpawnValues v;
    v.minimumMs = 20000;
    v.maximumMs = 60000;
    v.fraction = 0.25f;
    for (int32_t p : {0, 9, 10, 20, 39, 40})
        for (uint32_t h : {1u, 2u, 3u})
            EXPECT_EQ(PeasantManager::ComputeInterval(v, p, 40, h), ExpectedInterval(p, 40, h)) << p << " " << h;
    // The worked example: one hut, e x cap = 10, P = 39.
    EXPECT_EQ(PeasantManager::ComputeInterval(v, 39, 40, 1),
              20000u + static_cast<uint32_t>(40000.0f * (30.0f / 31.0f)));
}

TEST_F(PeasantManagerTest, WithACapOfSixtyTheCurveRunsToFortyAndBeyondTheMaximum)
{
    // e x cap = 15, so t = 14; w = (P - 14) / 26 passes 1 above population 40.
    PeasantSpawnValues v;
    v.minimumMs = 20000;
    v.maximumMs = 60000;
    v.fraction = 0.25f;
    const struct
    {
        int32_t population;
        uint32_t huts;
        uint32_t interval;
    } cases[] = {
        {14, 1, 20000u},
        {40, 1, 60000u},
        {41, 1, 20000u + static_cast<uint32_t>(40000.0f * (27.0f / 26.0f))},
        {50, 1, 20000u + static_cast<uint32_t>(40000.0f * (36.0f / 26.0f))},
        {59, 1, 20000u + static_cast<uint32_t>(40000.0f * (45.0f / 26.0f))},
        {60, 1, 20000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeasantManager::ComputeInterval(v, c.population, 60, c.huts), c.interval) << c.population;
    for (int32_t p = 41; p < 60; ++p)
        for (uint32_t h : {1u, 2u, 3u}) {
            EXPECT_GT(PeasantManager::ComputeInterval(v, p, 60, h), 60000u) << p << " " << h;
            EXPECT_EQ(PeasantManager::ComputeInterval(v, p, 60, h), ExpectedInterval(p, 60, h)) << p << " " << h;
        }
    // A threshold at the constant or beyond counts as the curve run through;
    // a cap far beyond it stops at the clock's range.
    v.fraction = 0.5f;
    EXPECT_EQ(PeasantManager::ComputeInterval(v, 90, 100, 1), 60000u);
    v.fraction = 0.0f;
    v.maximumMs = 0x7FFFFFFFu;
    EXPECT_EQ(PeasantManager::ComputeInterval(v, 60000, 70000, 1), 0x40000000u);
}

TEST_F(PeasantManagerTest, HutsTakeTurnsAndAPlayerWithoutHutsGetsNoPeasant)
{
    Building* a = Hut(0, 8.0f, 8.0f);
    Building* b = Hut(0, 24.0f, 24.0f);
    std::vector<Unit*> seen;
    RunTo(90 * 1000);
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(0, &cursor); u != nullptr; u = UnitManager::NextPlayerUnit(0, &cursor))
        seen.push_back(u);
    ASSERT_GE(seen.size(), 3u);
    // Peasants appear alternately at the first and the second hut.
    auto nearer = [&](const Unit* u) {
        const float da = (u->m_Position - a->m_Position).Length(), db = (u->m_Position - b->m_Position).Length();
        return da < db ? 0 : 1;
    };
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(nearer(seen[i]), nearer(seen[i - 1])) << i;
    EXPECT_EQ(PeasantManager::GetNextPeasantTime(1), 0u);
    EXPECT_EQ(Population(1), 0);
}

TEST_F(PeasantManagerTest, AComputerPlayerOfIntelligenceHundredWaitsThreeQuartersAsLong)
{
    PlayerManager::GetPlayer(1)->m_Computer = 1;
    float traits[AIPlayerProfileManager::TRAIT_COUNT] = {50, 50, 50, 50, 100, 50, 50, 50, 50, 50, 50};
    AIManager::Init();
    AIManager::SetPlayerProfile(1, AIPlayerProfileManager::AddProfile(Z_String("Clever"), traits));
    Hut(1, 20.0f, 20.0f);
    std::vector<uint32_t> spawns;
    while (m_Now < 40000) {
        m_Now += 100;
        const int32_t before = Population(1);
        PeasantManager::Update(m_Now);
        if (Population(1) > before)
            spawns.push_back(m_Now);
    }
    // 20 s x 0.75 = 15 s after the first turn, then 15 s after each spawn.
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[0], 15200u);
    EXPECT_EQ(spawns[1], 30300u);
    AIManager::Shutdown();
    AIPlayerProfileManager::Clear();
}

TEST_F(PeasantManagerTest, APlayerAtItsCapWaitsAndGameTypeThreeMakesNone)
{
    PeasantManager::SetPeasantCap(0, 2);
    Hut(0, 8.0f, 8.0f);
    RunTo(5 * 60 * 1000);
    EXPECT_EQ(Population(0), 2);
    // Below the cap again: the next peasant comes one interval after the
    // turn at which that was seen.
    uint32_t cursor = 0;
    Unit* first = UnitManager::FirstPlayerUnit(0, &cursor);
    ASSERT_NE(first, nullptr);
    UnitManager::DestroyUnit(first);
    const uint32_t seenAt = m_Now + 100;
    const std::vector<uint32_t> spawns = RunTo(m_Now + 60 * 1000);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0], ((seenAt - 100 + ExpectedInterval(2, 2, 1)) / 100 + 1) * 100);

    TearDown();
    SetUp();
    gGameSetup.m_StartMode = 3;
    Hut(0, 8.0f, 8.0f);
    EXPECT_TRUE(RunTo(10 * 60 * 1000).empty());
    EXPECT_EQ(PeasantManager::GetNextPeasantTime(0), 0xFFFFFFFFu);
}

TEST_F(PeasantManagerTest, ADeathOfAUnitReschedulesFromThePopulationLeft)
{
    Hut(0, 8.0f, 8.0f);
    RunTo(130 * 1000);
    ASSERT_GE(Population(0), 5);
    const uint32_t before = PeasantManager::GetNextPeasantTime(0);
    uint32_t cursor = 0;
    Unit* u = UnitManager::FirstPlayerUnit(0, &cursor);
    ASSERT_NE(u, nullptr);
    u->SetHealth(0);  // the death tells the peasant manager
    const uint32_t after = PeasantManager::GetNextPeasantTime(0);
    EXPECT_EQ(after, PeasantManager::GetLastSpawnTime(0) + ExpectedInterval(Population(0), 40, 1));
    (void)before;
}

TEST_F(PeasantManagerTest, RestoringLinksKeepsSavedCapsAndGivesAPlayerWithoutOneItsClans)
{
    Hut(0, 8.0f, 8.0f);
    RunTo(60 * 1000);
    const uint32_t due = PeasantManager::GetNextPeasantTime(0);
    ASSERT_NE(due, 0u);
    PeasantManager::SetPeasantCap(0, 7);
    PeasantManager::SetPeasantCap(1, 0);
    PeasantManager::RestoreLinks();
    EXPECT_EQ(PeasantManager::GetPeasantCap(0), 7u);
    EXPECT_EQ(PeasantManager::GetPeasantCap(1), 40u);
    EXPECT_EQ(PeasantManager::GetNextPeasantTime(0), due);
    // The schedule goes on from where it stood.
    EXPECT_FALSE(RunTo(m_Now + 60 * 1000).empty());
}

TEST_F(PeasantManagerTest, SearchesFindTheNearestWaterPreferringABucketThenAWell)
{
    // Clan 0's well is kind 14.
    Building* well = BuildingManager::CreateBuilding(14, 0, -1, 1);
    ASSERT_NE(well, nullptr);
    BuildingManager::PlaceBuilding(well, Z_Vector(20.0f, 10.0f, 0.0f), 0.0f);
    WorldObject* bucket =
        ObjectManager::CreateObject(WORLD_KIND_WATER, -1, Z_Matrix(Z_Vector(0.0f, 10.0f, 0.0f), Z_Quaternion()), -1);
    ASSERT_NE(bucket, nullptr);
    // Equal distance from (10, 10): the bucket wins.
    EXPECT_EQ(PeasantManager::FindNearestWater(0, 10.0f, 10.0f, -1), bucket);
    // Nearer to the well: the well.
    EXPECT_EQ(PeasantManager::FindNearestWater(0, 15.0f, 10.0f, -1), well);
    // Another player's well is not its water, nor a claimed bucket.
    bucket->SetClaim(1, 7);
    EXPECT_EQ(PeasantManager::FindNearestWater(1, 10.0f, 10.0f, -1), nullptr);
    EXPECT_EQ(PeasantManager::FindNearestHut(0, 10.0f, 10.0f, -1), nullptr);
    Building* hut = Hut(0, 30.0f, 30.0f);
    EXPECT_EQ(PeasantManager::FindNearestHut(0, 10.0f, 10.0f, -1), hut);
    EXPECT_EQ(PeasantManager::FindNearestHut(1, 10.0f, 10.0f, -1), nullptr);
}

// Two ponds with water points: a building's rally and a peasant sent to a
// pond go to that pond's points only, whatever other water lies nearer.
const char kPondLevel[] = R"(name "Ponds"
size 32 32
header 4 1
ground 0 -1
height flat 3
height hill 8 8 8 -3
height hill 44 8 8 -3
water 1 1.8 0 0 16 16
water 2 1.8 36 0 52 16
player 0 0 0 0
player 1 0 1 0
waterpoint "west a" 6 10
waterpoint "west b" 10 6
waterpoint "east" 42 6
)";

class WaterPointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartUnitTestGame("peasant_water_models", PeasantModelText(), kPeasantSources, kPondLevel));
        StaticObjectManager::Init(static_cast<uint32_t>(gLevel.m_WaterPoints.size()));
    }
    void TearDown() override
    {
        StaticObjectManager::Shutdown();
        StopUnitTestGame();
        gGameSetup.Reset();
    }
    static Z_Vector At(GameObject* o) { return o != nullptr ? o->m_Position : Z_Vector(-1.0f, -1.0f, -1.0f); }
};

TEST_F(WaterPointTest, ThePointsOfTheAskedPondNearestToTheClickOrToThePeasant)
{
    const DatUnitsRow* peasant = gDatLoader.GetUnits(5);
    ASSERT_NE(peasant, nullptr);
    // A peasant between the ponds, nearer the east point, sent to pond 1.
    EXPECT_FLOAT_EQ(At(PeasantManager::FindWaterPointForUnit(30.0f, 8.0f, 1, peasant)).x, 10.0f);
    EXPECT_FLOAT_EQ(At(PeasantManager::FindWaterPointForUnit(30.0f, 8.0f, 2, peasant)).x, 42.0f);
    EXPECT_FLOAT_EQ(At(PeasantManager::FindWaterPointForUnit(30.0f, 8.0f, 1, nullptr)).x, 10.0f);
    // A building at (20, 20): of pond 1's points the one nearest the click.
    EXPECT_FLOAT_EQ(At(PeasantManager::FindWaterPointNearBuilding(20.0f, 20.0f, 5.0f, 12.0f, 1, 3)).x, 6.0f);
    EXPECT_FLOAT_EQ(At(PeasantManager::FindWaterPointNearBuilding(20.0f, 20.0f, 12.0f, 5.0f, 1, 3)).x, 10.0f);
    // A pond without points, and no pond.
    for (const int32_t body : {3, 0, -1}) {
        EXPECT_EQ(PeasantManager::FindWaterPointForUnit(30.0f, 8.0f, body, peasant), nullptr) << body;
        EXPECT_EQ(PeasantManager::FindWaterPointNearBuilding(20.0f, 20.0f, 6.0f, 16.0f, body, 3), nullptr) << body;
    }
}

}  // namespace

// --- The peasants' orders ----------------------------------------------------------------------

namespace {

class PeasantOrderTest : public PeasantManagerTest
{
protected:
    Unit* Peasant(int32_t owner, float x, float y)
    {
        Unit* u = UnitManager::CreateUnit(5, owner, Z_Vector(x, y, 0.0f), 0.0f);
        EXPECT_NE(u, nullptr);
        return u;
    }
    void Turns(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i) {
            m_Now += 100;
            UnitManager::Update(m_Now);
        }
    }
};

TEST_F(PeasantOrderTest, ALoadIsCreditedInWholeUnitsAndTheRestIsLost)
{
    Building* hut = Hut(0, 10.0f, 10.0f);
    Player* p = PlayerManager::GetPlayer(0);
    for (const bool rice : {true, false}) {
        Z_Vector near;
        hut->GetNearestPoint(Z_Vector(14.0f, 10.0f, 0.0f), near);
        Unit* u = Peasant(0, near.x, near.y);
        (rice ? u->m_Rice : u->m_Water) = 2999;
        const uint32_t before = rice ? p->GetRice() : p->GetWater();
        Order o;
        o.m_Kind = rice ? ORDER_RETURN_RICE : ORDER_RETURN_WATER;
        o.SetInt(20, hut->GetHandle());
        o.SetInt(24, rice ? 34 : 36);
        ASSERT_TRUE(u->AddOrder(o));
        Turns(30);
        EXPECT_EQ((rice ? p->GetRice() : p->GetWater()) - before, 2u) << rice;
        EXPECT_EQ(rice ? u->m_Rice : u->m_Water, 0u);
    }
}

TEST_F(PeasantOrderTest, APeasantAtAFullStoreHoldsItsLoadUntilTheLimitRises)
{
    Building* hut = Hut(0, 10.0f, 10.0f);
    Player* p = PlayerManager::GetPlayer(0);
    p->SetRice(p->GetRiceLimit());
    Z_Vector near;
    hut->GetNearestPoint(Z_Vector(14.0f, 10.0f, 0.0f), near);
    Unit* u = Peasant(0, near.x, near.y);
    u->m_Rice = 5000;
    Order o;
    o.m_Kind = ORDER_RETURN_RICE;
    o.SetInt(20, hut->GetHandle());
    o.SetInt(24, 34);
    ASSERT_TRUE(u->AddOrder(o));
    Turns(40);
    EXPECT_EQ(u->m_Rice, 5000u);
    EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_RETURN_RICE);
    const uint32_t full = p->GetRice();
    p->AddRiceLimit(100);
    Turns(30);
    EXPECT_EQ(u->m_Rice, 0u);
    EXPECT_EQ(p->GetRice(), full + 5);
}

TEST_F(PeasantOrderTest, WateringWithTwoThousandNineHundredNinetyNineThousandthsPoursTwoUnits)
{
    WorldObject* paddy = ObjectManager::CreateObject(WORLD_KIND_RICE_PADDY, -1,
                                                     Z_Matrix(Z_Vector(12.0f, 12.0f, 0.0f), Z_Quaternion()), -1);
    ASSERT_NE(paddy, nullptr);
    paddy->SetAmount(10 << 16);
    const int32_t water0 = paddy->m_Water;
    // A clan-2 peasant carries 2 units of water: 2999 thousandths are full.
    Unit* u = UnitManager::CreateUnit(40, 0, Z_Vector(12.0f, 12.0f - 0.1f, 0.0f), 0.0f);
    ASSERT_NE(u, nullptr);
    u->m_Water = 2999;
    Order o;
    o.m_Kind = ORDER_WATER_RICE;
    o.SetInt(20, paddy->GetHandle());
    o.SetInt(24, 0xFFFF);
    o.SetInt(28, 45);
    ASSERT_TRUE(u->AddOrder(o));
    Turns(30);
    const DatClimatesRow* climate = static_cast<const DatClimatesRow*>(gDatLoader.FindRow(DAT_Climates, 0));
    EXPECT_EQ(paddy->m_Water - water0, 2 * static_cast<int32_t>(climate->c7));
    EXPECT_EQ(u->m_Water, 0u);
    EXPECT_EQ(PlayerManager::GetScore(0, SCORE_RICE_WATERED), 2);
}

TEST_F(PeasantOrderTest, RepairRestoresHitPointsAtTheBuildRateOverTheRepairFactor)
{
    Building* hut = Hut(0, 10.0f, 10.0f);
    hut->SetHealthPct(50 << 16);
    ASSERT_TRUE(hut->IsDamaged());
    int32_t slot = -1;
    float distance = 0.0f;
    ASSERT_TRUE(hut->FindNearestFreeSlot(Z_Vector(14.0f, 10.0f, 0.0f), &slot, &distance));
    Z_Vector at;
    ASSERT_TRUE(hut->GetSlotPosition(slot, at));
    Unit* u = Peasant(0, at.x, at.y);
    Order o;
    o.m_Kind = ORDER_REPAIR;
    o.SetInt(20, hut->GetHandle());
    ASSERT_TRUE(u->AddOrder(o));
    Turns(2);
    ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_REPAIR);
    const int32_t hp0 = hut->GetHitPoints();
    Turns(10);
    // 300 points over 30 s x the repair factor 2, one tenth of a second a
    // turn; the building turns a gain into 0.9 of it in hit points.
    const int32_t max = 300 << 16;
    const int32_t rate = Z_FixedDiv(max, Z_ToFixedFloat(60.0f));
    const int32_t gain = Z_FixedMul(rate, gTurnManager.GetTurnSeconds());
    const int32_t points = Z_FixedMul(Z_FixedDiv(gain, max), Z_FixedMul(max, 58982));
    EXPECT_EQ(hut->GetHitPoints() - hp0, 10 * points);
}

}  // namespace
