// The trig table before it is built (a program of its own, so nothing has
// built the table yet).

#include <gtest/gtest.h>

#include "z_standard/Z_Fixed.h"

namespace {

TEST(TrigTableUnbuiltTest, LookupsReadZerosUntilBuilt)
{
    for (int32_t a : {0, 900, 2700, -1, 3599, 123456})
        EXPECT_EQ(Z_SinTenths(a), 0.0f) << a;
    EXPECT_EQ(Z_CosTenths(0), 0.0f);
    Z_InitTrigTables();
    EXPECT_EQ(Z_SinTenths(900), 1.0f);
    EXPECT_EQ(Z_CosTenths(0), 1.0f);
}

} // namespace
