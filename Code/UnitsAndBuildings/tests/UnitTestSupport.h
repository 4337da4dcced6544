// Shared set-up of the unit tests: a compiled game-data image with small
// unit kinds, the order and unit pools, and no level.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "z_standard/Z_Matrix.h"

bool LoadUnitTestData();

// The text of one of the game's own tables as shipped ("Data_Units", ...).
std::string ShippedTable(const char* name);

class UnitFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    static Unit* Make(int32_t kind, int32_t owner, float x = 10.0f, float y = 10.0f);
    static Order MakeOrder(int32_t kind, int32_t priority = 1);
};
