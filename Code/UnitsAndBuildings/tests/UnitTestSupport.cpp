/*
 * Compiles two small in-memory tables into a game-data image, loads it into the global gDatLoader
 * and starts the order and unit pools on top of it for a test. The data has to be in place before
 * either Init, and TearDown closes the pools in the reverse order of SetUp. A separate helper
 * reads the text of a shipped table.
 */
#include "UnitTestSupport.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"

bool LoadUnitTestData()
{
    const std::map<std::string, std::string> sources = {
        {"Data_Units", "default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C14=1.0 C15=-1 C18=0.5\n"
                       "row 6 C5=200\n"},
        {"Data_Clans", "default C3=10 C4=10 C40=25 C41=25\n"},
    };
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error))
        return false;
    // The old data is dropped only after the new image has compiled, so a compile error leaves the
    // loader as it was.
    gDatLoader.Free();
    return gDatLoader.LoadMemory(image.data(), image.size()) == 1;
}

void UnitFixture::SetUp()
{
    ASSERT_TRUE(LoadUnitTestData());
    ASSERT_EQ(OrderManager::Init(), 1);
    ASSERT_EQ(UnitManager::Init(), 1);
}

void UnitFixture::TearDown()
{
    UnitManager::Shutdown();
    OrderManager::Shutdown();
}

Unit* UnitFixture::Make(int32_t kind, int32_t owner, float x, float y)
{
    return UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
}

Order UnitFixture::MakeOrder(int32_t kind, int32_t priority)
{
    Order o;
    o.m_Kind = kind;
    o.m_Priority = priority;
    return o;
}

std::string ShippedTable(const char* name)
{
    // A table that can't be opened gives an empty string, not an error.
    std::ifstream in(std::string(OT_DATA_TABLES) + "/" + name + ".txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
