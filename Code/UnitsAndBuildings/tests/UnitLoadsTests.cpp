/*
 * Checks how units carry rice and water and how those loads turn into piles on the ground. The
 * fixture compiles a small set of data tables in memory and starts the order, unit and object
 * managers on them, so each test runs with known capacities. Loads are set on units in
 * thousandths, while the piles are read back from the object manager in whole units.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"

namespace {

class UnitLoadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Peasants of clan 1 carry 10 of each; a pack horse of clan 1 carries
        // 30; water piles hold 10, rice piles 20.
        const std::map<std::string, std::string> sources = {
            {"Data_Units", "default C21=-1 C22=-1 C2=1 C5=100 C15=-1 C18=0.5\n"},
            {"Data_Clans", "default C3=10 C4=10 C40=30 C41=30\n"},
            {"Data_Objects", "default C2=-1\nrow 50 C6=10\nrow 55 C6=20\n"},
        };
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
        // The loader is global and TearDown leaves it loaded, so the tables of an earlier test are
        // released here before the new image goes in.
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
        ASSERT_EQ(OrderManager::Init(), 1);
        ASSERT_EQ(UnitManager::Init(), 1);
        ASSERT_EQ(ObjectManager::Init(), 1);
    }
    void TearDown() override
    {
        // Shut down in the reverse of the order in which SetUp started them.
        ObjectManager::Shutdown();
        UnitManager::Shutdown();
        OrderManager::Shutdown();
    }
    // Lists the amounts in the manager's walking order, so comparisons with the result also fix
    // the order of the piles. Amounts are 16.16 fixed point; the shift drops the fraction.
    static std::vector<int32_t> Piles(int32_t kind)
    {
        std::vector<int32_t> amounts;  // whole units
        Z_List<WorldObject*>::Node* node = nullptr;
        for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node))
            if (o->m_Kind == kind)
                amounts.push_back(o->GetAmount() >> 16);
        return amounts;
    }
};

TEST_F(UnitLoadsTest, LoadsAreCappedAndALedPackHorseDropsItsWaterInPiles)
{
    Unit* peasant = UnitManager::CreateUnit(5, 1, Z_Vector(20, 20, 0), 0.0f);
    Unit* horse = UnitManager::CreateUnit(79, 1, Z_Vector(22, 20, 0), 0.0f);
    ASSERT_NE(peasant, nullptr);
    ASSERT_NE(horse, nullptr);
    peasant->SetWater(15000);
    EXPECT_EQ(peasant->GetWater(), 10000u);  // capped
    // Taking more than is held must stop at zero, as the unsigned amount could otherwise wrap.
    peasant->TakeWater(20000);
    EXPECT_EQ(peasant->GetWater(), 0u);
    peasant->m_pClaimedHorse = horse;
    horse->m_pClaimingRider = peasant;
    horse->m_HorseClan = 1;
    EXPECT_EQ(horse->IsLedByPeasant(), 1);
    horse->SetWater(25000);
    EXPECT_EQ(horse->GetWater(), 25000u);
    peasant->SetWater(3000);
    peasant->DropAllWater();
    EXPECT_EQ(peasant->GetWater(), 0u);
    EXPECT_EQ(horse->GetWater(), 0u);
    // The peasant's 3000 gives one pile of 3; the horse's 25000 splits at the water pile limit of
    // 10 into 10, 10 and 5.
    EXPECT_EQ(Piles(50), (std::vector<int32_t>{3, 10, 10, 5}));
}

TEST_F(UnitLoadsTest, AnOrderToGatherWaterDropsTheRiceOfAPeasantThatIsNotCarryingIt)
{
    Unit* peasant = UnitManager::CreateUnit(24, 1, Z_Vector(20, 20, 0), 0.0f);
    peasant->SetRice(4000);
    peasant->SetWater(2000);
    Order gather;
    gather.m_Kind = ORDER_GATHER_WATER;
    peasant->OnOrderChangeLoads(&gather);
    EXPECT_EQ(peasant->GetRice(), 0u);
    EXPECT_EQ(peasant->GetWater(), 2000u);  // untouched
    EXPECT_EQ(Piles(55), (std::vector<int32_t>{4}));
    Order move;
    move.m_Kind = ORDER_MOVE;
    peasant->OnOrderChangeLoads(&move);  // a plain move keeps the loads
    EXPECT_EQ(peasant->GetWater(), 2000u);
    // The same move order with this field set to 1 drops the water: 2000 becomes one pile of 2.
    move.m_Reserved = 1;
    peasant->OnOrderChangeLoads(&move);
    EXPECT_EQ(peasant->GetWater(), 0u);
    EXPECT_EQ(Piles(50), (std::vector<int32_t>{2}));
}

}  // namespace
