/*
 * Checks that object classes occupy separate stretches of one id range, that a handle's generation
 * steps without touching its index, and that some shell globals hold fixed values.
 */
#include "Shell/GlobalObjects.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobalObjects, ObjectIdRanges)
{
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_UNIT, 0), 0);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_UNIT, 1999), 1999);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_BUILDING, 0), 2000);
    // 6499 - 3999 puts this class's first id at 2500; its last is followed directly by the first
    // effect, 6500.
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_WORLD_OBJECT, 3999), 6499);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_EFFECT, 0), 6500);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_PROJECTILE, 999), 7899);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_DECAL, 299), 8199);
    EXPECT_EQ(gHighestObjectId, 8199u);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_STATIC_OBJECT, 0), NO_OBJECT_ID);
    EXPECT_EQ(GetObjectId(7, 0), NO_OBJECT_ID);
    // An index past its pool never names an object of the next class.
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_UNIT, 2000), NO_OBJECT_ID);
    EXPECT_EQ(GetObjectIdFromWord((12u << 16) | OBJECT_CLASS_BUILDING), 2012);
    EXPECT_EQ(GetObjectIdFromWord((12u << 16) | 0x8000u | OBJECT_CLASS_BUILDING), NO_OBJECT_ID);
}

TEST(GlobalObjects, HandleGenerations)
{
    // The top two bits count generations in steps of 0x4000: 0xC005 wraps to 0x0005, and index 5
    // survives.
    EXPECT_EQ(NextHandleGeneration(0x0005), 0x4005);
    EXPECT_EQ(NextHandleGeneration(0xC005), 0x0005);
    EXPECT_EQ(HandleToIndex(0xC005), 5u);
}

TEST(GlobalObjects, VersionAndColours)
{
    EXPECT_STREQ(gVersionText.GetNarrow(), "0.99");
    EXPECT_FLOAT_EQ(gConsoleShade.a, 0.35f);
    EXPECT_FLOAT_EQ(gConsoleGreen.a, 1.0f);
    EXPECT_FLOAT_EQ(gConsoleAqua.b, 0.86f);
}

}  // namespace
