/*
 * Checks that a class and an index map to one id space without overlap, and that a static object's
 * handle, an index plus a generation, resolves only while its slot is in range and its state
 * allows it.
 */
#include "World/GameObject.h"

#include <gtest/gtest.h>

#include "Game/GlobalObjects.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"

namespace {

TEST(ObjectIdTest, ObjectIdRanges)
{
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_UNIT, 0), 0);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_UNIT, 1999), 1999);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_BUILDING, 0), 2000);
    // World objects start at 6499 - 3999 = 2500, directly after the buildings' ids from 2000.
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_WORLD_OBJECT, 3999), 6499);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_EFFECT, 0), 6500);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_PROJECTILE, 999), 7899);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_DECAL, 299), 8199);
    EXPECT_EQ(gHighestObjectId, 8199u);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_STATIC_OBJECT, 0), NO_OBJECT_ID);
    EXPECT_EQ(GetObjectId(7, 0), NO_OBJECT_ID);
    // An index past its pool never names an object of the next class.
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_UNIT, 2000), NO_OBJECT_ID);
    // The high half of the word is the index and the low half holds the class: 2000 + 12 = 2012.
    EXPECT_EQ(GetObjectIdFromWord((12u << 16) | OBJECT_CLASS_BUILDING), 2012);
    EXPECT_EQ(GetObjectIdFromWord((12u << 16) | 0x8000u | OBJECT_CLASS_BUILDING), NO_OBJECT_ID);
}

TEST(ObjectIdTest, HandleGenerations)
{
    // The generation sits in the top two bits, so a step adds 0x4000 and leaves index 5 alone;
    // generation 3 wraps to 0.
    EXPECT_EQ(NextHandleGeneration(0x0005), 0x4005);
    EXPECT_EQ(NextHandleGeneration(0xC005), 0x0005);
    EXPECT_EQ(HandleToIndex(0xC005), 5u);
}

TEST(ObjectIdTest, StaticObjectLookUpsByHandle)
{
    StaticObjectManager::BuildPool(4000);
    StaticObject* s = GetPooledStaticObject(3999);
    for (int i = 0; i < 2; ++i) {
        s->Activate();
        s->Release();
    }
    s->Activate();
    ASSERT_EQ(s->GetHandle(), 0xCF9F);                       // index 3999, generation 3
    EXPECT_EQ(GetStaticObjectByHandle(0xCF9F, 0), nullptr);  // no hit points: destroyed
    s->m_Kind = STATIC_KIND_WATER_POINT;                     // markers are never destroyed
    EXPECT_EQ(GetStaticObjectByHandle(0xCF9F, 0), s);
    s->m_Kind = 3;
    s->m_HitPoints = 1 << 16;
    EXPECT_EQ(GetStaticObjectByHandle(0xCF9F, 0), s);
    // The next generation wraps to 0x0F9F, the same slot under another generation: refused with 0,
    // accepted with 1.
    EXPECT_EQ(GetStaticObjectByHandle(NextHandleGeneration(0xCF9F), 0), nullptr);
    EXPECT_EQ(GetStaticObjectByHandle(NextHandleGeneration(0xCF9F), 1), s);
    // Index 4000 is one past the pool's last slot, so even 1 does not help.
    EXPECT_EQ(GetStaticObjectByHandle(4000, 1), nullptr);
    s->m_Kind = -1;
    // Slots past the level's object count do not resolve.
    StaticObjectManager::BuildPool(3999);
    EXPECT_EQ(GetStaticObjectByHandle(0xCF9F, 1), nullptr);
    StaticObjectManager::Shutdown();
}

}  // namespace
