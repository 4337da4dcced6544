#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "EconomyTestGame.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"

namespace {

int32_t CurrentKind(const Unit* u)
{
    const Order* o = u->GetCurrentOrder();
    return o != nullptr ? o->m_Kind : ORDER_NONE;
}

int32_t CountOrders(const std::vector<Unit*>& units, int32_t kind)
{
    int32_t n = 0;
    for (const Unit* u : units)
        n += u->FindOrder(kind, 0) >= 0 ? 1 : 0;
    return n;
}

WorldObject* FirstPaddy()
{
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node))
        if (o->IsRicePaddy())
            return o;
    return nullptr;
}

}  // namespace

TEST_F(EconomyTest, WithoutWaterGatherersTheFirstIdlePeasantFetchesWater)
{
    SetPaddyGrowth(0.5f);
    Place(6, 0, 20.0f, 40.0f, 1);
    Unit* a = Spawn(5, 0, 18.0f, 40.0f);
    Unit* b = Spawn(5, 0, 18.0f, 42.0f);
    Settle();
    m_Economy.AssignPeasants();
    EXPECT_EQ(CurrentKind(a), ORDER_GATHER_WATER);
    // The first one is not on the water task yet, so the second may be sent
    // to water as well; neither is left idle.
    EXPECT_TRUE(CurrentKind(b) == ORDER_GATHER_WATER || CurrentKind(b) == ORDER_GATHER_RICE);
}

TEST_F(EconomyTest, OneWatererForEverySevenRiceGatherers)
{
    SetPaddyGrowth(0.5f);
    Place(6, 0, 20.0f, 40.0f, 1);
    for (const auto& [gatherers, waterers] : std::vector<std::pair<int32_t, int32_t>>{{6, 0}, {7, 1}, {14, 2}}) {
        std::vector<Unit*> units;
        for (int32_t i = 0; i < gatherers; ++i)
            units.push_back(Spawn(5, 0, 22.0f + static_cast<float>(i % 7), 36.0f + static_cast<float>(i / 7)));
        Settle();
        for (Unit* u : units) {
            SetTask(u, PEASANT_TASK_RICE);
            Order o;
            o.m_Kind = ORDER_GATHER_RICE;
            o.m_Priority = 1;
            o.SetInt(20, FirstPaddy()->GetHandle());
            u->PushOrder(o, 0);
        }
        Unit* water = Spawn(5, 0, 20.0f, 44.0f);
        SetTask(water, PEASANT_TASK_WATER);
        m_Economy.AssignPeasants();
        EXPECT_EQ(CountOrders(units, ORDER_WATER_RICE), waterers) << gatherers;
        for (Unit* u : units)
            UnitManager::DestroyUnit(u);
        UnitManager::DestroyUnit(water);
    }
}

TEST_F(EconomyTest, SurplusWaterersStopWatering)
{
    SetPaddyGrowth(0.5f);
    std::vector<Unit*> waterers;
    for (int32_t i = 0; i < 2; ++i) {
        Unit* u = Spawn(5, 0, 22.0f + static_cast<float>(i), 36.0f);
        SetTask(u, PEASANT_TASK_WATERING);
        Order o;
        o.m_Kind = ORDER_WATER_RICE;
        o.m_Priority = 1;
        o.SetInt(20, FirstPaddy()->GetHandle());
        o.SetInt(28, 40);
        u->PushOrder(o, 0);
        waterers.push_back(u);
    }
    m_Economy.AssignPeasants();  // no rice gatherers: no waterer is wanted
    EXPECT_EQ(CountOrders(waterers, ORDER_WATER_RICE), 0);
}

TEST_F(EconomyTest, AFullRiceStoreStopsTheRiceGatherers)
{
    SetPaddyGrowth(0.5f);
    Place(6, 0, 20.0f, 40.0f, 1);
    Unit* u = Spawn(5, 0, 22.0f, 36.0f);
    SetTask(u, PEASANT_TASK_RICE);
    Order o;
    o.m_Kind = ORDER_GATHER_RICE;
    o.m_Priority = 1;
    o.SetInt(20, FirstPaddy()->GetHandle());
    u->PushOrder(o, 0);
    Player* p = PlayerManager::GetPlayer(0);
    SetStock(0, p->GetRiceLimit(), 0);
    m_Economy.AssignPeasants();
    EXPECT_NE(CurrentKind(u), ORDER_GATHER_RICE);
}

TEST_F(EconomyTest, FireFightersAreCappedAndEnemyRegionsBurn)
{
    Building* b = Place(20, 0, 20.0f, 40.0f, 1);
    b->SetFireLevel(0.5f);
    std::vector<Unit*> gatherers;
    for (int32_t i = 0; i < 3; ++i) {
        Unit* u = Spawn(5, 0, 22.0f + static_cast<float>(i), 36.0f);
        SetTask(u, PEASANT_TASK_WATER);
        gatherers.push_back(u);
    }
    m_Economy.FightFires();
    EXPECT_EQ(CountOrders(gatherers, ORDER_EXTINGUISH_FIRE), 1);  // one a step
    // Five on the fire already: nobody more.
    for (int32_t i = 0; i < 5; ++i)
        SetTask(Spawn(5, 0, 30.0f, 30.0f + static_cast<float>(i)), PEASANT_TASK_FIRE);
    m_Economy.FightFires();
    EXPECT_EQ(CountOrders(gatherers, ORDER_EXTINGUISH_FIRE), 1);
}

TEST_F(EconomyTest, ABuildingWithEnemiesNearIsLeftToBurn)
{
    Building* b = Place(20, 0, 20.0f, 40.0f, 1);
    b->SetFireLevel(0.5f);
    Unit* u = Spawn(5, 0, 22.0f, 36.0f);
    SetTask(u, PEASANT_TASK_WATER);
    Z_Vector at;
    b->GetPosition(at);
    m_Owner.enemyRegion = static_cast<int32_t>(BuildingGeometry::RegionAt(at.x, at.y));
    m_Economy.FightFires();
    EXPECT_LT(u->FindOrder(ORDER_EXTINGUISH_FIRE, 0), 0);
}

TEST_F(EconomyTest, APaddyIsWateredOnlyWithWaterWithinAHundred)
{
    SetPaddyGrowth(0.5f);
    Unit* near = Spawn(5, 0, 30.0f, 60.0f);  // the pond (4, 76) is 31 away
    EXPECT_EQ(m_Economy.SendToWaterRice(near, FirstPaddy()), 1);
    Unit* far = Spawn(5, 0, 79.0f, 1.0f);  // over 100 from the pond and no well
    EXPECT_EQ(m_Economy.SendToWaterRice(far, FirstPaddy()), 0);
    EXPECT_LT(far->FindOrder(ORDER_WATER_RICE, 0), 0);
}

// Fewer than seven rice gatherers want no waterer, yet idle peasants with no
// ripe paddy and a full water store must water the paddies (bare ones too),
// or the rice never grows back; the waterer count must not stop them again
// in the same step, nor once they are on their way.
TEST_F(EconomyTest, IdlePeasantsWaterUnripePaddiesAndKeepWatering)
{
    for (const float growth : {0.0f, 0.1f}) {
        SetPaddyGrowth(growth);
        Place(6, 0, 20.0f, 40.0f, 1);
        SetStock(0, 0, PlayerManager::GetPlayer(0)->GetWaterLimit());
        std::vector<Unit*> idle = {Spawn(5, 0, 22.0f, 36.0f), Spawn(5, 0, 22.0f, 44.0f)};
        Settle();
        m_Economy.AssignPeasants();
        EXPECT_EQ(CountOrders(idle, ORDER_WATER_RICE), 2) << growth;
        Settle();  // on their way to the water
        m_Economy.AssignPeasants();
        EXPECT_EQ(CountOrders(idle, ORDER_WATER_RICE), 2) << growth;
        for (Unit* u : idle)
            UnitManager::DestroyUnit(u);
    }
}

// Full stores send the gatherers home: no pool has spare peasants, yet the
// idle ones are trained, or the player would never train again.
TEST_F(EconomyTest, IdlePeasantsAreTrainedWhileTheStoresAreFull)
{
    Place(22, 0, 20.0f, 40.0f, 1);
    std::vector<Unit*> peasants;
    for (int32_t i = 0; i < 3; ++i)
        peasants.push_back(Spawn(5, 0, 24.0f + static_cast<float>(i), 36.0f));
    Settle();
    Player* p = PlayerManager::GetPlayer(0);
    SetStock(0, p->GetRiceLimit(), p->GetWaterLimit());
    int32_t kind = 8, gear = -1;
    ASSERT_EQ(m_Economy.RequestUnits(&kind, &gear, 1, Z_Vector()), 1);
    m_Economy.AssignPeasants();
    EXPECT_EQ(CountOrders(peasants, ORDER_TRAIN_AT_BUILDING), 1);
}
