/*
 * Pins the version text and single colour components of the console colour globals.
 */
#include "Game/GlobalObjects.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobalObjectsTest, VersionAndColours)
{
    EXPECT_STREQ(gVersionText.GetNarrow(), "0.99");
    EXPECT_FLOAT_EQ(gConsoleShade.a, 0.35f);
    EXPECT_FLOAT_EQ(gConsoleGreen.a, 1.0f);
    EXPECT_FLOAT_EQ(gConsoleAqua.b, 0.86f);
}

}  // namespace
