#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AI/EconomyData.h"
#include "AI/EconomyQueries.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "EconomyTestGame.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Weather.h"

namespace {

std::vector<uint32_t> Ranks(const std::vector<EconomyRequest>& q)
{
    std::vector<uint32_t> r;
    for (const EconomyRequest& n : q)
        r.push_back(n.rank);
    return r;
}

}  // namespace

TEST_F(EconomyTest, QueueServesLowestRankFirstThenOldest)
{
    m_Economy.RequestTraining(5, 22, 3);
    m_Economy.RequestTraining(6, 22, 1);
    m_Economy.RequestTraining(7, 22, 3);
    m_Economy.RequestTraining(8, 22, 0);
    const std::vector<EconomyRequest> q = m_Economy.GetQueue(ECONOMY_QUEUE_TRAINING);
    ASSERT_EQ(Ranks(q), (std::vector<uint32_t>{0, 1, 3, 3}));
    EXPECT_EQ(q[2].kind, 5);  // of two equal ranks the older is served first
    EXPECT_EQ(q[3].kind, 7);
}

TEST_F(EconomyTest, RepeatedTrainingKeepsTheLowerRank)
{
    m_Economy.RequestTraining(5, 22, 2);
    m_Economy.RequestTraining(5, 22, 4);  // not better: the older stays
    ASSERT_EQ(Ranks(m_Economy.GetQueue(ECONOMY_QUEUE_TRAINING)), (std::vector<uint32_t>{2}));
    m_Economy.RequestTraining(5, 22, 1);  // better: the node moves
    EXPECT_EQ(Ranks(m_Economy.GetQueue(ECONOMY_QUEUE_TRAINING)), (std::vector<uint32_t>{1}));
    EXPECT_EQ(m_Economy.GetRequestNodesUsed(), 1);
}

TEST_F(EconomyTest, RequestsBeyondTheTwentyNodesAreLost)
{
    for (int32_t i = 0; i < 25; ++i)
        m_Economy.RequestTraining(i, 22, static_cast<uint32_t>(i));
    m_Economy.RequestBuilding(20);
    EXPECT_EQ(m_Economy.GetQueue(ECONOMY_QUEUE_TRAINING).size(), 20u);
    EXPECT_TRUE(m_Economy.GetQueue(ECONOMY_QUEUE_BUILD).empty());
    m_Economy.ClearQueues();
    EXPECT_EQ(m_Economy.GetRequestNodesUsed(), 0);
    m_Economy.RequestBuilding(20);
    EXPECT_EQ(m_Economy.GetQueue(ECONOMY_QUEUE_BUILD).size(), 1u);
}

TEST_F(EconomyTest, BuildingRankFollowsCategoryAndProfile)
{
    struct Case
    {
        int32_t kind;
        float aggressiveness, gearUsage;
        uint32_t rank;
    };
    const Case cases[] = {
        {30, 0.0f, 50.0f, 100},  // 2 + (0 - 5) is negative: 100
        {31, 80.0f, 50.0f, 13},  // 10 + (8 - 5)
        {32, 60.0f, 50.0f, 12},  // 10 + 60 / 25
        {33, 30.0f, 50.0f, 12},  // 10 + (5 - 3)
        {34, 50.0f, 80.0f, 7},   // 10 - (8 - 5) - (2 - 2)
        {35, 0.0f, 0.0f, 7},     // other categories keep the base
    };
    for (const Case& c : cases) {
        m_Owner.aggressiveness = c.aggressiveness;
        m_Owner.gearUsage = c.gearUsage;
        m_Economy.ClearQueues();
        m_Economy.RequestBuilding(c.kind);
        const std::vector<EconomyRequest> q = m_Economy.GetQueue(ECONOMY_QUEUE_BUILD);
        ASSERT_EQ(q.size(), 1u) << c.kind;
        EXPECT_EQ(q[0].rank, c.rank) << c.kind;
    }
    // Each owned building of the kind adds 10; huts are exempt.
    Place(35, 0, 10.0f, 10.0f, 1);
    Place(35, 0, 20.0f, 10.0f, 1);
    Place(6, 0, 30.0f, 10.0f, 1);
    m_Economy.ClearQueues();
    m_Economy.RequestBuilding(35);
    m_Economy.RequestBuilding(6);
    const std::vector<EconomyRequest> q = m_Economy.GetQueue(ECONOMY_QUEUE_BUILD);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].kind, 6);
    EXPECT_EQ(q[1].rank, 27u);
}

TEST_F(EconomyTest, BuildingRequestsAreNotRepeated)
{
    m_Economy.RequestBuilding(21);
    m_Economy.RequestBuilding(21);
    EXPECT_EQ(m_Economy.GetQueue(ECONOMY_QUEUE_BUILD).size(), 1u);
    Place(22, 0, 10.0f, 10.0f, 0);  // under construction
    m_Economy.RequestBuilding(22);
    EXPECT_EQ(m_Economy.GetQueue(ECONOMY_QUEUE_BUILD).size(), 1u);
}

TEST_F(EconomyTest, CanBuildRequestsTheMissingPrerequisitesThatCanBeBuilt)
{
    EXPECT_EQ(m_Economy.CanBuild(24), 0);
    // 24 needs 22 and 23; of the chain only 20 has everything it needs.
    std::vector<int32_t> kinds;
    for (const EconomyRequest& n : m_Economy.GetQueue(ECONOMY_QUEUE_BUILD))
        kinds.push_back(n.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{20}));
    Place(20, 0, 10.0f, 10.0f, 1);
    Place(21, 0, 20.0f, 10.0f, 1);
    m_Economy.ClearQueues();
    EXPECT_EQ(m_Economy.CanBuild(22), 1);
    EXPECT_EQ(m_Economy.CanBuild(24), 0);
    kinds.clear();
    for (const EconomyRequest& n : m_Economy.GetQueue(ECONOMY_QUEUE_BUILD))
        kinds.push_back(n.kind);
    // 23's prerequisite 21 is owned but still buildable, so it is asked for
    // again (a second one, rank 10 higher).
    EXPECT_EQ(kinds, (std::vector<int32_t>{22, 21}));
}

TEST_F(EconomyTest, EntryCostCountsTheCheapestRouteAndItsBuildings)
{
    // Nothing owned: unit 9 comes from building 24 (8 -> 9, 3 points) and
    // its input 8 from building 22 (5 -> 8, 2 points), each with the whole
    // chain of buildings still to build.
    const EconomyCost b20{10, 5, 1}, b21 = EconomyCost{20, 10, 0} += b20;
    EconomyCost b22 = EconomyCost{30, 15, 0};
    b22 += b20;
    b22 += b21;
    EconomyCost e8 = EconomyCost{60, 20, 2};
    e8 += b22;
    EXPECT_EQ(m_Economy.ComputeEntryCost(8), e8);
    EXPECT_EQ(m_Economy.ComputeBuildingCost(22), b22);
    // The gear's price and its building join the geared entry.
    const EconomyCost plain = m_Economy.ComputeEntryCost(9);
    EconomyCost geared = plain;
    geared += EconomyCost{30, 10, 0};
    geared += EconomyCost{50, 20, 0};  // building 4 at the default price
    EXPECT_EQ(m_Economy.ComputeEntryCost(10), geared);
}

TEST_F(EconomyTest, RememberedCostsEqualRecomputedOnes)
{
    EconomyManager naive;
    naive.Init(0, &m_Owner);
    naive.SetCostMemo(0);
    const auto same = [&](const char* when) {
        for (int32_t entry = 8; entry <= 10; ++entry)
            EXPECT_EQ(m_Economy.ComputeEntryCost(entry), naive.ComputeEntryCost(entry)) << when << " " << entry;
        for (int32_t kind = 19; kind <= 25; ++kind)
            EXPECT_EQ(m_Economy.ComputeBuildingCost(kind), naive.ComputeBuildingCost(kind)) << when << " " << kind;
    };
    same("nothing owned");
    Place(20, 0, 10.0f, 10.0f, 1);
    Place(21, 0, 20.0f, 10.0f, 1);
    same("20 and 21 owned");  // the remembered costs see the new buildings
    Unit* idle8 = Spawn(8, 0, 30.0f, 30.0f);
    m_Owner.idle.push_back(idle8);
    same("an idle unit 8");
    Place(24, 0, 40.0f, 10.0f, 1);
    m_Owner.idle.clear();
    same("24 owned, no idle unit");
}

TEST_F(EconomyTest, DataThatLoopsBackOnItselfEndsThePlanning)
{
    for (int32_t kind : {25, 26, 27}) {
        EXPECT_EQ(m_Economy.CanBuild(kind), 0) << kind;
        EXPECT_EQ(m_Economy.ComputeBuildingCost(kind).Total() > 0, true) << kind;
    }
    EXPECT_TRUE(m_Economy.GetQueue(ECONOMY_QUEUE_BUILD).empty());
    // Units 10 and 11 are each trained from the other: neither can be had.
    int32_t kind = 10, gear = -1;
    Place(28, 0, 10.0f, 10.0f, 1);
    EXPECT_EQ(m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector()), 0);
    EXPECT_TRUE(m_Economy.IsUnitKindPlanned(10));
    // A gift entry whose cheapest giver is the same entry again.
    kind = 35;
    gear = 30;
    EXPECT_EQ(m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector()), 0);
}

// The planner fills a dock up to the docking capacity the docking rules use,
// not to its batch size nor another planning column.
TEST_F(EconomyTest, TheDockingCapacityIsTheDockingRulesOwn)
{
    EXPECT_EQ(EconomyData::DockCapacity(36), 4);
    EXPECT_EQ(EconomyData::DockCapacity(20), 0);
}

TEST_F(EconomyTest, AnEmptyTowersGarrisonRequestWaitsForTheNextStep)
{
    Place(6, 0, 10.0f, 60.0f, 1);
    Place(13, 0, 20.0f, 60.0f, 1);
    m_Economy.Update();
    // Unit 9 is wanted for the tower: its chain starts with building 20,
    // requested after the queues were served and kept for the next step.
    std::vector<int32_t> kinds;
    for (const EconomyRequest& n : m_Economy.GetQueue(ECONOMY_QUEUE_BUILD))
        kinds.push_back(n.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{20}));
}

namespace {

// Three clan-0 buildings (22, 23, 24) and two of clan 5 (40, 41) train the
// peasant 5 into unit 8.
class EconomyProducerTest : public EconomyTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Buildings", "default C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1 C45=-1 C46=-1\n"
                                   "    C49=-1 C50=-1\n"
                                   "row 22 C29=5 C30=8\nrow 23 C29=5 C30=8\nrow 24 C33=5 C34=8\n"
                                   "row 40 C14=5 C29=5 C30=8\nrow 41 C14=5 C37=5 C38=8\n"}};
    }
};

}  // namespace

TEST_F(EconomyProducerTest, AClanCountsOnlyItsOwnProducers)
{
    const auto producers = [](int32_t clan) {
        std::vector<int32_t> kinds;
        for (int32_t i = 0; i < 5; ++i)
            kinds.push_back(EconomyData::Producer(8, i, clan));
        return kinds;
    };
    EXPECT_EQ(producers(-1), (std::vector<int32_t>{22, 23, 24, 40, 41}));
    // The planner looks at three producers: clan 5's halls must be among
    // them, and a clan never counts on another clan's buildings.
    EXPECT_EQ(producers(0), (std::vector<int32_t>{22, 23, 24, -1, -1}));
    EXPECT_EQ(producers(5), (std::vector<int32_t>{40, 41, -1, -1, -1}));
    // All of them at once: the same list, cut at the count asked for.
    for (int32_t clan : {-1, 0, 5, 3})
        for (int32_t count : {2, 5}) {
            int32_t all[5] = {7, 7, 7, 7, 7};
            EconomyData::Producers(8, clan, all, count);
            const std::vector<int32_t> one = producers(clan);
            EXPECT_EQ(std::vector<int32_t>(all, all + count), std::vector<int32_t>(one.begin(), one.begin() + count))
                << clan;
            EXPECT_EQ(all[count == 5 ? 4 : 2], count == 5 ? one[4] : 7) << "wrote past the count";
        }
    int32_t none[3] = {7, 7, 7};
    EconomyData::Producers(-1, 0, none, 3);
    EXPECT_EQ(std::vector<int32_t>(none, none + 3), (std::vector<int32_t>{-1, -1, -1}));
}

namespace {

// The clan-0 hall 22 trains unit 3 into unit 8; only building 1, of a clan
// that no player plays (4), makes unit 3 (from the peasant 5).
class EconomyForeignProducerTest : public EconomyTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Buildings", "default C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1 C45=-1 C46=-1\n"
                                   "    C49=-1 C50=-1\n"
                                   "row 1 C14=4 C29=5 C30=3\nrow 22 C29=3 C30=8\n"}};
    }
};

}  // namespace

TEST_F(EconomyForeignProducerTest, AnotherClansBuildingIsNeverPlanned)
{
    Place(22, 0, 10.0f, 10.0f, 1);
    int32_t kind = 8, gear = -1;
    EXPECT_EQ(m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector()), 0);
    for (const EconomyRequest& n : m_Economy.GetQueue(ECONOMY_QUEUE_BUILD))
        EXPECT_NE(n.kind, 1);
}

// Gear 5 is fitted at building 4, a clan-0 kind: a player of clan 0 plans
// it; a player of another clan never builds it, nor counts on it for gear.
TEST_F(EconomyTest, AGearBuildingIsPlannedOnlyByItsOwnClan)
{
    struct Case
    {
        int32_t clan;
        int32_t answer, needed, building;
        bool requested;
        EconomyCost cost;  // of gear 5 for unit 9
    };
    const Case cases[] = {
        {0, 0, 1, 4, true, EconomyCost{80, 30, 0}},  // the gear and building 4
        {5, 0, 1, -1, false, EconomyCost{}},         // never bought
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clan);
        PlayerManager::GetPlayer(0)->SetClan(c.clan);
        m_Economy.ClearQueues();
        int32_t needed = 0, building = 0;
        EXPECT_EQ(m_Economy.GetGearBuilding(5, &needed, &building, 1), c.answer);
        EXPECT_EQ(needed, c.needed);
        EXPECT_EQ(building, c.building);
        bool requested = false;
        for (const EconomyRequest& n : m_Economy.GetQueue(ECONOMY_QUEUE_BUILD))
            requested = requested || n.kind == 4;
        EXPECT_EQ(requested, c.requested);
        EXPECT_EQ(m_Economy.ComputeGearCost(9, 5), c.cost);
    }
    // Even one that stands on its ground (a level may give it one) fits no
    // gear for the computer player of another clan.
    Place(4, 0, 10.0f, 10.0f, 1);
    int32_t needed = 0, building = 0;
    EXPECT_EQ(m_Economy.GetGearBuilding(5, &needed, &building, 1), 0);
    EXPECT_EQ(building, -1);
}

namespace {

// Unit 9 takes gear 5 at building 4 and starts without gear (C98 -1), as the
// soldiers and bowmen do.
class EconomyGearFittingTest : public EconomyTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                               "C15=1 C18=0.5 C98=-1 C100=-1 C101=-1 C102=-1\n"
                               "row 8 C29=60 C30=20\nrow 9 C29=90 C30=30 C47=2 C21=1 C100=5\n"}};
    }
};

}  // namespace

// A war party's request for unit 9 with gear 5 sends the idle unit 9 to the
// gear house to take it, when the player can pay for the gear; otherwise
// the gear's price becomes the planner's demand and the unit stays.
TEST_F(EconomyGearFittingTest, AUnitWithoutGearOfItsOwnIsSentToTheGearHouse)
{
    Building* house = Place(4, 0, 30.0f, 60.0f, 1);
    ASSERT_NE(house, nullptr);
    Unit* unit = Spawn(9, 0, 20.0f, 50.0f);
    ASSERT_NE(unit, nullptr);
    Settle();
    for (const bool paid : {false, true}) {
        SCOPED_TRACE(paid);
        SetStock(0, paid ? 1000 : 0, paid ? 1000 : 0);
        m_Owner.idle = {unit};
        int32_t kind = 9, gear = 5;
        m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector());
        ASSERT_EQ(m_Economy.GetQueue(ECONOMY_QUEUE_GEAR).size(), 1u);
        m_Economy.Update();
        const int32_t at = unit->FindOrder(ORDER_ACQUIRE_AT_BUILDING, 0);
        EXPECT_EQ(at >= 0, paid);
        if (at >= 0) {
            EXPECT_EQ(unit->GetOrderAt(at)->GetTargetHandle(), house->GetHandle());
        }
    }
}

namespace {

// The game's own buildings, tech tree, units, gear and computer-player
// entries, each kind drawn with the fixture's model, for a player of clan 2:
// its hall (47) trains the soldier into the bowman (30), who takes gear 15,
// 26 and 87 at the three gear houses 42, 44 and 51.
class ShippedClan2GearTest : public EconomyTest
{
protected:
    static std::string Table(const char* name)
    {
        std::ifstream in(std::string(OT_DATA_TABLES) + "/" + name + ".txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Buildings", std::regex_replace(Table("Data_Buildings"), std::regex(" C2=[0-9]+"), " C2=-1")},
                {"Data_Units", std::regex_replace(Table("Data_Units"), std::regex(" C15=[0-9]+"), " C15=1")},
                {"Data_BuildingTechTree", Table("Data_BuildingTechTree")},
                {"Data_BattleGear", Table("Data_BattleGear")},
                {"Data_UnitAndBattleGear", Table("Data_UnitAndBattleGear")},
                {"Data_UnitToUnitAndBattleGear", Table("Data_UnitToUnitAndBattleGear")}};
    }
    void SetUp() override
    {
        EconomyTest::SetUp();
        PlayerManager::GetPlayer(0)->SetClan(2);
        ASSERT_NE(Place(47, 0, 16.0f, 20.0f, 1), nullptr);
    }
};

struct Clan2Gear
{
    int32_t entry, gear, house;
    EconomyCost price;  // the gear's and its house's
};

const Clan2Gear kClan2Gears[] = {
    {76, 15, 42, EconomyCost{40 + 120, 20 + 60, 0}},
    {77, 26, 44, EconomyCost{40 + 120, 20 + 60, 0}},
    {78, 87, 51, EconomyCost{50 + 120, 20 + 60, 0}},
};

// Hero 85 comes from keep 5 wearing its own gear 88 and may take gear 67 at
// the gear house 4; unit 8 is clan 0's soldier. Entries: 20 the plain hero,
// 21 the hero with gear 67.
class EconomyHeroFittingTest : public EconomyTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                               "C15=1 C18=0.5 C98=-1 C100=-1 C101=-1 C102=-1\n"
                               "row 8 C29=60 C30=20\nrow 9 C29=90 C30=30 C47=2 C21=1\n"
                               "row 85 C29=400 C30=200 C47=2 C59=1 C21=1 C98=88 C100=67\n"},
                {"Data_Buildings",
                 "default C2=-1 C16=400 C25=50 C26=20 C27=30 C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1\n"
                 "    C45=-1 C46=-1 C49=-1 C50=-1 C28=1 C53=1 C54=1 C70=-1 C76=-1 C84=-1 C86=-1 C77=10 C61=3\n"
                 "row 5 C30=85 C32=120.0 C68=\"1\"\n"},
                {"Data_BattleGear", "row 5 C1=30 C2=10 C4=0 C7=15\nrow 67 C1=60 C2=30 C4=0 C7=10\nrow 88 C4=20\n"},
                {"Data_UnitToUnitAndBattleGear", "default C1=-1 C2=-1 C3=-1 C4=-1\nrow 8 C1=8\nrow 9 C1=9 C2=10\n"
                                                 "row 85 C1=20 C2=21\n"},
                {"Data_UnitAndBattleGear", "default C1=-1 C2=-1\nrow 8 C1=8\nrow 9 C1=9\nrow 10 C1=9 C2=5\n"
                                           "row 20 C1=85\nrow 21 C1=85 C2=67\n"}};
    }
};

}  // namespace

// A war party's geared bowman costs its gear and the gear house still to
// build, and asking for it has the house built: an entry that cost nothing
// and named no house was asked for and never filled.
TEST_F(ShippedClan2GearTest, ABowmansGearCostsItsGearHouseAndHasItBuilt)
{
    const EconomyCost plain = m_Economy.ComputeEntryCost(74);
    for (const Clan2Gear& c : kClan2Gears) {
        SCOPED_TRACE(c.entry);
        EconomyCost geared = plain;
        geared += c.price;
        EXPECT_EQ(m_Economy.ComputeEntryCost(c.entry), geared);
        m_Economy.ClearQueues();
        int32_t needed = 0, building = 0;
        EXPECT_EQ(m_Economy.GetGearBuilding(c.gear, &needed, &building, 1), 0);
        EXPECT_EQ(building, c.house);
        std::vector<int32_t> kinds;
        for (const EconomyRequest& n : m_Economy.GetQueue(ECONOMY_QUEUE_BUILD))
            kinds.push_back(n.kind);
        EXPECT_EQ(kinds, (std::vector<int32_t>{c.house}));
    }
}

// With the houses standing, a request for the bowman with each gear sends an
// idle bowman into the house that fits it.
TEST_F(ShippedClan2GearTest, AnIdleBowmanIsSentToTheHouseOfTheAskedGear)
{
    std::map<int32_t, Building*> houses;
    float x = 30.0f;
    for (const Clan2Gear& c : kClan2Gears) {
        houses[c.house] = Place(c.house, 0, x, 60.0f, 1);
        ASSERT_NE(houses[c.house], nullptr);
        x += 14.0f;
    }
    SetStock(0, 1000, 1000);
    for (const Clan2Gear& c : kClan2Gears) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(m_Economy.ComputeEntryCost(c.entry).Total() - m_Economy.ComputeEntryCost(74).Total(),
                  c.price.Total() - 180);  // the gear alone
        Unit* bowman = Spawn(30, 0, 20.0f, 50.0f);
        ASSERT_NE(bowman, nullptr);
        Settle();
        m_Owner.idle = {bowman};
        m_Economy.ClearQueues();
        int32_t kind = 30, gear = c.gear;
        m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector());
        ASSERT_EQ(m_Economy.GetQueue(ECONOMY_QUEUE_GEAR).size(), 1u);
        m_Economy.Update();
        const int32_t at = bowman->FindOrder(ORDER_ACQUIRE_AT_BUILDING, 0);
        ASSERT_GE(at, 0);
        EXPECT_EQ(bowman->GetOrderAt(at)->GetTargetHandle(), houses[c.house]->GetHandle());
    }
}

// A keep at its limit makes no more keep units, so a request for one is the
// clan's soldier; but a request for a gear of the keep unit's own sends the
// idle keep unit the player has to the house that fits it (clan 0's unit 66
// with gear 32 at the talisman house 4, clan 3's 68 with 72 at the gear shed
// 37), and the crypt's units go to clan 2's gear houses for theirs.
TEST_F(ShippedClan2GearTest, IdleKeepAndCrypUnitsAreSentToTheHouseOfTheirAskedGear)
{
    struct Case
    {
        int32_t clan, kind, gear, house;
    };
    const Case cases[] = {{0, 66, 32, 4}, {3, 68, 72, 37}, {2, 31, 53, 42}, {2, 32, 62, 51}, {2, 33, 66, 44}};
    float x = 30.0f;
    SetStock(0, 1000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PlayerManager::GetPlayer(0)->SetClan(c.clan);
        Building* house = Place(c.house, 0, x, 60.0f, 1);
        ASSERT_NE(house, nullptr);
        x += 14.0f;
        Unit* u = Spawn(c.kind, 0, 20.0f, 50.0f);
        ASSERT_NE(u, nullptr);
        Settle();
        for (const bool idle : {false, true}) {
            SCOPED_TRACE(idle);
            m_Owner.idle = idle ? std::vector<Unit*>{u} : std::vector<Unit*>{};
            m_Economy.ClearQueues();
            int32_t kind = c.kind, gear = c.gear;
            m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector());
            if (!idle) {
                // Only the keep units are held to a limit (none is set here).
                if (c.kind == 66 || c.kind == 68) {
                    ASSERT_TRUE(KeepManager::IsKeepUnitAtLimit(0));
                    EXPECT_EQ(kind, EconomyData::ClanBasicUnit(c.clan));
                    EXPECT_EQ(gear, -1);
                }
                continue;
            }
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(gear, c.gear);
            ASSERT_EQ(m_Economy.GetQueue(ECONOMY_QUEUE_GEAR).size(), 1u);
            m_Economy.Update();
            const int32_t at = u->FindOrder(ORDER_ACQUIRE_AT_BUILDING, 0);
            ASSERT_GE(at, 0);
            EXPECT_EQ(u->GetOrderAt(at)->GetTargetHandle(), house->GetHandle());
        }
    }
}

namespace {

// The shipped tables with the world's raised-unit decay, for the units the
// planner fits while they wait idle.
class ShippedIdleFittingTest : public ShippedClan2GearTest
{
protected:
    // Every kind walks 2 units a second (its walking state, 28).
    std::string ModelText() const override
    {
        std::string text = "model dier version 302 group 1\nbone Root - 0 0 0 flags 0x1\n"
                           "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                           "clip Walk 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 2 0\n"
                           "mesh dier\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
        for (int32_t s = 0; s <= 36; ++s)
            text += "state S" + std::to_string(s) + " loop\nentry clip " + (s == 28 ? "Walk" : "Stand") + "\n";
        return text;
    }
    std::map<std::string, std::string> ExtraTables() const override
    {
        auto tables = ShippedClan2GearTest::ExtraTables();
        tables["Data_WorldVariables"] = Table("Data_WorldVariables");
        return tables;
    }
    void TearDown() override
    {
        Weather::SetHumidity(0.0f);
        ShippedClan2GearTest::TearDown();
    }
    // The building the unit was sent into to be fitted; none: nullptr.
    static int32_t SentTo(const Unit* u)
    {
        const int32_t at = u->FindOrder(ORDER_ACQUIRE_AT_BUILDING, 0);
        return at >= 0 ? static_cast<int32_t>(u->GetOrderAt(at)->GetTargetHandle()) : -1;
    }
    int32_t Step(Unit* u)
    {
        u->ClearOrders();
        Settle();
        m_Owner.idle = {u};
        m_Economy.Update();
        return SentTo(u);
    }
};

}  // namespace

// Clan 3's bound dead and raised dead, which no war party's request fits:
// an idle one goes to the house of the gear fewer of the player's units of
// its kind wear, the nearer on a tie (bound: meditation 82 at the training
// hall 30, the mending circle 91 at the gear shed 37); a raised unit, which
// withers in some 20 seconds, only while it can still walk there in half of
// what is left of its life (the ember field, 75, at the hall).
TEST_F(ShippedIdleFittingTest, IdleBoundAndRaisedDeadGoToTheHousesOfTheirOwnGear)
{
    PlayerManager::GetPlayer(0)->SetClan(3);
    SetStock(0, 1000, 1000);
    Building* hall = Place(30, 0, 20.0f, 60.0f, 1);
    Building* shed = Place(37, 0, 60.0f, 60.0f, 1);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(shed, nullptr);
    Unit* first = Spawn(27, 0, 56.0f, 48.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Step(first), shed->GetHandle());
    // With the mending circle worn, the next goes to the farther hall.
    first->ClearOrders();
    first->EquipBattleGear(91);
    Unit* second = Spawn(27, 0, 56.0f, 48.0f);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Step(second), hall->GetHandle());
    // A gathering war party waiting for the kind keeps it.
    second->DropBattleGear();
    m_Owner.gatheringParty = true;
    m_Owner.gathering = {EconomyData::PlainEntry(27)};
    EXPECT_EQ(Step(second), -1);
    m_Owner.gatheringParty = false;

    // At 2 units a second a fresh raised unit (20 seconds to live) walks 20
    // in half its life: 14 from the hall it goes, 22 away it stays, as it
    // does 14 away with 4 seconds' life left.
    Unit* raised = Spawn(SERPENT_RAISED_KIND, 0, 30.0f, 50.0f);
    ASSERT_NE(raised, nullptr);
    ASSERT_FLOAT_EQ(UnitManager::GetWalkSpeed(raised), 2.0f);
    EXPECT_EQ(Step(raised), hall->GetHandle());
    raised->SetHealth((raised->GetMaxHealth() << 16) / 5);
    EXPECT_EQ(Step(raised), -1);
    Unit* far = Spawn(SERPENT_RAISED_KIND, 0, 36.0f, 44.0f);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(Step(far), -1);
}

// Clan 2's tomb colossus and storm caller: without a house of their gears
// the planner has the first built (the lotus shrine, 42); an idle colossus
// goes to the veil house for the blood price (66); the storm caller keeps
// its weather call until the storm is up, then takes the gale (60) at the
// lotus shrine.
TEST_F(ShippedIdleFittingTest, AnIdleColossusAndStormCallerGoToTheirGearHouses)
{
    SetStock(0, 5000, 5000);
    ASSERT_NE(Place(46, 0, 8.0f, 8.0f, 1), nullptr);  // the hut, which the planner sees to first
    std::vector<Unit*> peasants;
    for (int32_t i = 0; i < 4; ++i)
        peasants.push_back(Spawn(40, 0, 10.0f + 2.0f * static_cast<float>(i), 14.0f));
    Unit* colossus = Spawn(33, 0, 40.0f, 40.0f);
    ASSERT_NE(colossus, nullptr);
    EXPECT_EQ(Step(colossus), -1);
    bool shrine = false;
    for (const Unit* p : peasants)
        shrine = shrine || PlacedKind(p) == 42;
    EXPECT_TRUE(shrine);
    for (Unit* p : peasants)
        p->ClearOrders();

    Building* veil = Place(44, 0, 60.0f, 60.0f, 1);
    ASSERT_NE(veil, nullptr);
    EXPECT_EQ(Step(colossus), veil->GetHandle());

    Building* lotus = Place(42, 0, 30.0f, 60.0f, 1);
    ASSERT_NE(lotus, nullptr);
    Unit* caller = Spawn(114, 0, 28.0f, 50.0f);
    ASSERT_NE(caller, nullptr);
    ASSERT_EQ(EconomyQueries::GearOf(caller), caller->GetDefaultBattleGear());
    EXPECT_EQ(Step(caller), -1);
    Weather::SetHumidity(static_cast<float>(Weather::GetRainThreshold()));
    EXPECT_EQ(Step(caller), lotus->GetHandle());
}

// The keep calls a hero once: a request for the hero the player already has
// sends that hero to the gear house when it asks for gear of its own and the
// hero is in no war party, and is the clan's soldier otherwise. No second
// call of the hero is planned.
TEST_F(EconomyHeroFittingTest, AHeroThePlayerHasIsFittedWithItsOwnGearOrReplacedBySoldiers)
{
    ASSERT_NE(Place(5, 0, 40.0f, 20.0f, 1), nullptr);
    Building* house = Place(4, 0, 30.0f, 60.0f, 1);
    ASSERT_NE(house, nullptr);
    Unit* hero = Spawn(85, 0, 20.0f, 50.0f);
    ASSERT_NE(hero, nullptr);
    Settle();
    SetStock(0, 1000, 1000);
    ASSERT_EQ(EconomyQueries::GearOf(hero), 88);
    struct Case
    {
        int32_t gear, warParty, kind, askedGear;
    };
    const Case cases[] = {
        {67, -1, 85, 67},  // its own gear: the hero goes to be fitted
        {-1, -1, 8, -1},   // no gear: a soldier
        {67, 2, 8, -1},    // the hero serves a war party already
        {5, -1, 8, -1},    // gear that is not the hero's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gear * 100 + c.warParty);
        hero->m_WarParty = c.warParty;
        m_Owner.idle = {hero};
        int32_t kind = 85, gear = c.gear;
        m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector());
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(gear, c.askedGear);
        for (const EconomyRequest& r : m_Economy.GetQueue(ECONOMY_QUEUE_TRAINING))
            EXPECT_NE(r.kind, 85);
        const bool fitted = c.kind == 85;
        EXPECT_EQ(m_Economy.GetQueue(ECONOMY_QUEUE_GEAR).size(), fitted ? 1u : 0u);
        m_Economy.Update();
        const int32_t at = hero->FindOrder(ORDER_ACQUIRE_AT_BUILDING, 0);
        EXPECT_EQ(at >= 0, fitted);
        if (at >= 0) {
            EXPECT_EQ(hero->GetOrderAt(at)->GetTargetHandle(), house->GetHandle());
            hero->ClearOrders();
        }
        m_Economy.ClearQueues();
    }
}

namespace {

// Buildings 22 and 23 make units 8 and 9 with no input unit; unit 8 names
// its tip row (C57), only unit 9 carries the produced-directly flag (C59).
class EconomyDirectTest : public EconomyTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Buildings", "default C2=-1 C16=400 C25=50 C26=20 C27=30 C29=-1 C30=-1 C33=-1 C34=-1 C37=-1\n"
                                   "    C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 C50=-1 C28=1 C53=1 C54=1 C70=-1 C76=-1\n"
                                   "    C84=-1 C86=-1 C77=10 C61=3\n"
                                   "row 22 C30=8 C32=10.0\nrow 23 C30=9 C32=10.0\n"},
                {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                               "C15=1 C18=0.5 C98=-1\n"
                               "row 8 C57=448\nrow 9 C59=1\n"}};
    }
};

}  // namespace

TEST_F(EconomyDirectTest, OnlyTheProducedDirectlyFlagTrainsAKindWithoutInput)
{
    Place(22, 0, 10.0f, 10.0f, 1);
    Place(23, 0, 20.0f, 10.0f, 1);
    for (int32_t kind : {8, 9}) {
        int32_t k = kind, gear = -1;
        m_Economy.RequestUnits(&k, &gear, 1, Z_Vector());
    }
    std::vector<int32_t> kinds;
    for (const EconomyRequest& n : m_Economy.GetQueue(ECONOMY_QUEUE_TRAINING))
        kinds.push_back(n.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{9}));
}

// What waits in the queues between two steps comes back in a planner of its
// own: the same requests in the same serving order, and new requests take
// the nodes the original would.
TEST_F(EconomyTest, CarriedStateRestoresTheQueuesAndPlannedKinds)
{
    m_Economy.RequestTraining(5, 22, 3);
    m_Economy.RequestTraining(6, 22, 1);
    m_Economy.RequestBuilding(20);
    m_Economy.RequestGear(10, 4, 31, 2);
    EconomyCarriedState saved;
    m_Economy.CaptureCarriedState(saved);
    saved.plannedUnitKinds[12] = 1;
    ASSERT_TRUE(saved.IsConsistent());

    EconomyManager other;
    other.Init(0, nullptr);
    ASSERT_TRUE(other.RestoreCarriedState(saved));
    for (int32_t q : {ECONOMY_QUEUE_BUILD, ECONOMY_QUEUE_TRAINING, ECONOMY_QUEUE_GEAR}) {
        const std::vector<EconomyRequest> a = m_Economy.GetQueue(q), b = other.GetQueue(q);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].rank == b[i].rank && a[i].kind == b[i].kind && a[i].building == b[i].building &&
                        a[i].gear == b[i].gear);
    }
    EXPECT_EQ(other.GetRequestNodesUsed(), m_Economy.GetRequestNodesUsed());
    EXPECT_TRUE(other.IsUnitKindPlanned(12));
    EconomyCarriedState again;
    other.CaptureCarriedState(again);
    EXPECT_EQ(std::memcmp(&again.nodes, &saved.nodes, sizeof saved.nodes), 0);
}

// A saved state whose links or kinds would corrupt the planner is refused
// and leaves the planner as it was.
TEST_F(EconomyTest, InconsistentCarriedStatesAreRefused)
{
    m_Economy.RequestTraining(5, 22, 3);
    m_Economy.RequestTraining(6, 22, 1);
    EconomyCarriedState good;
    m_Economy.CaptureCarriedState(good);
    const int32_t head = good.front[ECONOMY_QUEUE_TRAINING];
    const int32_t tail = good.back[ECONOMY_QUEUE_TRAINING];
    ASSERT_NE(head, tail);
    struct Case
    {
        const char* what;
        void (*spoil)(EconomyCarriedState&, int32_t head, int32_t tail);
    } cases[] = {
        {"a loop", [](EconomyCarriedState& s, int32_t h, int32_t t) { s.nodes[t].next = h; }},
        {"a link past the pool", [](EconomyCarriedState& s, int32_t, int32_t t) { s.nodes[t].next = 20; }},
        {"a back link that disagrees", [](EconomyCarriedState& s, int32_t h, int32_t) { s.nodes[h].prev = h; }},
        {"a used count that disagrees", [](EconomyCarriedState& s, int32_t, int32_t) { s.nodesUsed = 5; }},
        {"a used node in no queue",
         [](EconomyCarriedState& s, int32_t h, int32_t t) {
             for (int32_t i = 0; i < ECONOMY_REQUEST_NODES; ++i)
                 if (i != h && i != t) {
                     s.nodes[i].queue = 0;
                     s.nodes[i].kind = 1;
                     ++s.nodesUsed;
                     break;
                 }
         }},
        {"a node filed in the wrong queue", [](EconomyCarriedState& s, int32_t h, int32_t) { s.nodes[h].queue = 2; }},
        {"a building kind past the table",
         [](EconomyCarriedState& s, int32_t h, int32_t) { s.nodes[h].building = ECONOMY_BUILDING_KINDS; }},
        {"a unit kind past the table",
         [](EconomyCarriedState& s, int32_t h, int32_t) { s.nodes[h].kind = ECONOMY_UNIT_KINDS; }},
        {"a planned flag that is not 0 or 1",
         [](EconomyCarriedState& s, int32_t, int32_t) { s.plannedUnitKinds[3] = 7; }},
    };
    for (const Case& c : cases) {
        EconomyCarriedState bad = good;
        c.spoil(bad, head, tail);
        EXPECT_FALSE(bad.IsConsistent()) << c.what;
        EXPECT_FALSE(m_Economy.RestoreCarriedState(bad)) << c.what;
        EXPECT_EQ(m_Economy.GetQueue(ECONOMY_QUEUE_TRAINING).size(), 2u) << c.what;
    }
}

namespace {

// A clan-2 player with the crypt's first summon (unit 31: 200 rice, 150
// water, 1 point) and its war-party entry 71; the crypt is building 43.
class EconomyCrypTest : public EconomyTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Buildings", "default C2=-1 C16=400 C25=50 C26=20 C27=30 C29=-1 C30=-1 C33=-1 C34=-1 C37=-1\n"
                                   "    C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 C50=-1 C28=1 C53=1 C54=1 C70=-1 C76=-1\n"
                                   "    C84=-1 C86=-1 C77=10 C61=3\n"
                                   "row 43 C14=2 C25=200 C26=100 C68=\"1\"\n"},
                {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                               "C15=1 C18=0.5 C98=-1\n"
                               "row 31 C2=2 C29=200 C30=150 C47=1 C7=100\n"},
                {"Data_UnitToUnitAndBattleGear", "default C1=-1 C2=-1 C3=-1 C4=-1\nrow 31 C1=71\n"},
                {"Data_UnitAndBattleGear", "default C1=-1 C2=-1\nrow 71 C1=31 C3=1\n"}};
    }
    void SetUp() override
    {
        EconomyTest::SetUp();
        PlayerManager::SetYinYangEnabled(1);
        PlayerManager::GetPlayer(0)->SetClan(CLAN_2);
        CrypManager::Reset();
    }
    void TearDown() override
    {
        CrypManager::Reset();
        EconomyTest::TearDown();
    }
    void AskForTheFirstSummon()
    {
        int32_t kind = 31, gear = -1;
        m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector());
    }
};

}  // namespace

// A war party's request for a crypt unit asks for the crypt while the player
// has none; with the crypt it summons the unit there and pays its price,
// once: the crypt holds one unit of each kind.
TEST_F(EconomyCrypTest, ARequestForACrypUnitBuildsTheCrypThenSummons)
{
    SetStock(0, 1000, 1000);
    AskForTheFirstSummon();
    std::vector<int32_t> built;
    for (const EconomyRequest& n : m_Economy.GetQueue(ECONOMY_QUEUE_BUILD))
        built.push_back(n.kind);
    EXPECT_EQ(built, (std::vector<int32_t>{43}));
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 31), 0u);

    Building* cryp = Place(43, 0, 40.0f, 60.0f, 1);
    ASSERT_NE(cryp, nullptr);
    ASSERT_EQ(CrypManager::GetCryp(0), cryp);
    const Player* p = PlayerManager::GetPlayer(0);
    ASSERT_EQ(p->GetYin(), 1u);  // the first crypt's point
    const uint32_t rice = p->GetRice(), water = p->GetWater();
    AskForTheFirstSummon();
    ASSERT_EQ(UnitManager::CountUnitsOfKind(0, 31), 1u);
    EXPECT_EQ(CrypManager::HasLiveUnit(0, 0), 1);
    EXPECT_EQ(p->GetRice(), rice - 200);
    EXPECT_EQ(p->GetWater(), water - 150);
    EXPECT_EQ(p->GetYin(), 0u);

    SetStock(0, 1000, 1000);
    AskForTheFirstSummon();
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 31), 1u);
}

// A player who cannot pay the summon gets nothing from the crypt.
TEST_F(EconomyCrypTest, TheCrypSummonsNothingThePlayerCannotPay)
{
    ASSERT_NE(Place(43, 0, 40.0f, 60.0f, 1), nullptr);
    SetStock(0, 100, 1000);
    AskForTheFirstSummon();
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 31), 0u);
    EXPECT_EQ(PlayerManager::GetPlayer(0)->GetRice(), 100u);
}

namespace {

// A clan-2 player with the storm hall (52: four docked soldiers, 7, make one
// tomb colossus, 33, in a batch), the crypt (43) and their entries: 73 the
// colossus, 95 the soldier the hall takes in.
class EconomyStormHallTest : public EconomyTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Buildings", "default C2=-1 C16=400 C25=50 C26=20 C27=30 C29=-1 C30=-1 C33=-1 C34=-1 C37=-1\n"
                                   "    C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 C50=-1 C28=1 C53=1 C54=1 C70=-1 C76=-1\n"
                                   "    C84=-1 C86=-1 C77=10 C61=3\n"
                                   "row 43 C14=2 C25=200 C26=100 C68=\"1\"\n"
                                   "row 52 C14=2 C70=7 C71=4 C73=1 C74=4 C75=30 C76=33\n"},
                {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                               "C15=1 C18=0.5 C98=-1\n"
                               "row 33 C2=2 C29=300 C30=200 C47=2 C7=100\n"},
                {"Data_UnitToUnitAndBattleGear", "default C1=-1 C2=-1 C3=-1 C4=-1\nrow 33 C1=73\nrow 7 C1=95\n"},
                {"Data_UnitAndBattleGear", "default C1=-1 C2=-1\nrow 73 C1=33 C3=1\nrow 95 C1=7\n"}};
    }
    void SetUp() override
    {
        EconomyTest::SetUp();
        PlayerManager::SetYinYangEnabled(1);
        PlayerManager::GetPlayer(0)->SetClan(CLAN_2);
        CrypManager::Reset();
        SetStock(0, 5000, 5000);
    }
    void TearDown() override
    {
        CrypManager::Reset();
        EconomyTest::TearDown();
    }
};

std::vector<int32_t> BuildRequests(const EconomyManager& economy)
{
    std::vector<int32_t> kinds;
    for (const EconomyRequest& n : economy.GetQueue(ECONOMY_QUEUE_BUILD))
        kinds.push_back(n.kind);
    return kinds;
}

}  // namespace

// The crypt holds one colossus: while it lives, a second is asked of the
// storm hall, which the planner builds.
TEST_F(EconomyStormHallTest, AColossusTheCrypHoldsIsAskedOfTheStormHall)
{
    ASSERT_NE(Place(43, 0, 40.0f, 60.0f, 1), nullptr);
    PlayerManager::GetPlayer(0)->AddToYinPoints(1);  // the colossus's two points
    int32_t kind = 33, gear = -1;
    m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector());
    ASSERT_EQ(CrypManager::HasLiveUnit(0, 2), 1);
    EXPECT_TRUE(BuildRequests(m_Economy).empty());
    kind = 33;
    m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector());
    EXPECT_EQ(BuildRequests(m_Economy), (std::vector<int32_t>{52}));
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 33), 1u);
}

// A standing storm hall takes in an idle soldier of its owner each step.
TEST_F(EconomyStormHallTest, AStandingStormHallTakesInAnIdleSoldier)
{
    Building* hall = Place(52, 0, 40.0f, 60.0f, 1);
    ASSERT_NE(hall, nullptr);
    Unit* soldier = Spawn(7, 0, 30.0f, 50.0f);
    ASSERT_NE(soldier, nullptr);
    Settle();
    m_Owner.idle = {soldier};
    m_Economy.Update();
    const int32_t at = soldier->FindOrder(ORDER_DOCK, 0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(soldier->GetOrderAt(at)->GetTargetHandle(), hall->GetHandle());
    EXPECT_TRUE(m_Owner.idle.empty());
}
