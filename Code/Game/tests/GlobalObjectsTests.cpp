#include "Game/GlobalObjects.h"

#include <gtest/gtest.h>

#include "Units/OrderManager.h"
#include "Units/Unit.h"
#include "Units/UnitManager.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"

namespace {

TEST(GlobalObjectsTest, ObjectIdRanges)
{
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_UNIT, 0), 0);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_UNIT, 1999), 1999);
    EXPECT_EQ(GetObjectId(OBJECT_CLASS_BUILDING, 0), 2000);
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

TEST(GlobalObjectsTest, HandleGenerations)
{
    EXPECT_EQ(NextHandleGeneration(0x0005), 0x4005);
    EXPECT_EQ(NextHandleGeneration(0xC005), 0x0005);
    EXPECT_EQ(HandleToIndex(0xC005), 5u);
}

TEST(GlobalObjectsTest, VersionAndColours)
{
    EXPECT_STREQ(gVersionText.GetNarrow(), "0.99");
    EXPECT_FLOAT_EQ(gConsoleShade.a, 0.35f);
    EXPECT_FLOAT_EQ(gConsoleGreen.a, 1.0f);
    EXPECT_FLOAT_EQ(gConsoleAqua.b, 0.86f);
}

TEST(GlobalObjectsTest, UnitLookUpsByHandle)
{
    ASSERT_EQ(OrderManager::Init(), 1);
    ASSERT_EQ(UnitManager::Init(), 1);
    Unit* u = UnitManager::GetUnit(7);
    u->Activate();
    ASSERT_EQ(u->GetHandle(), 0x4007);
    u->m_Kind = 24;
    EXPECT_EQ(GetObjectByHandle(0x4007, 0), nullptr);  // no order: no current state
    Order attack;
    attack.m_Kind = 3;
    ASSERT_EQ(u->m_Orders.SetBaseOrder(10, attack), 1);
    EXPECT_EQ(GetObjectByHandle(0x4007, 0), u);
    EXPECT_EQ(GetObjectByHandle(0x8007, 0), nullptr);  // another generation
    // The slot released and handed out again: the old handle no longer
    // resolves, except in the saved-game readers' stale form.
    u->GameObject::Release();
    u->Activate();
    EXPECT_EQ(u->GetHandle(), 0x8007);
    EXPECT_EQ(GetObjectByHandle(0x4007, 0), nullptr);
    EXPECT_EQ(GetObjectByHandle(0x4007, 1), u);
    EXPECT_EQ(GetObjectByHandle(0x8007, 0), u);
    EXPECT_EQ(GetObjectByHandle(2000, 1), nullptr);
    EXPECT_EQ(GetObjectByHandle(0x3FFF, 1), nullptr);
    EXPECT_EQ(GetObjectByHandle(NO_HANDLE, 1), nullptr);
    EXPECT_EQ(IsObjectDead(u), 0);
    EXPECT_EQ(IsPeasantType(u), 1);
    for (int32_t kind : {10, 32, 39, 47}) {
        Order death;
        death.m_Kind = kind;
        ASSERT_EQ(u->m_Orders.PushOrder(death, 1), 1);
        EXPECT_EQ(IsObjectDead(u), 1) << kind;
        EXPECT_EQ(HasNoCurrentState(u), 0) << kind;
        u->m_Orders.PopCurrent();
    }
    u->GetCurrentOrder()->m_Kind = -1;
    EXPECT_EQ(IsObjectDead(u), 1);
    EXPECT_EQ(GetObjectByHandle(0x8007, 1), nullptr);
    u->m_Kind = 6;
    EXPECT_EQ(IsPeasantType(u), 0);
    u->m_Kind = -1;
    u->m_Orders.Kill();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
}

TEST(GlobalObjectsTest, StaticObjectLookUpsByHandle)
{
    StaticObjectManager::BuildPool(4000);
    StaticObject* s = GetPooledStaticObject(3999);
    for (int i = 0; i < 2; ++i) {
        s->Activate();
        s->Release();
    }
    s->Activate();
    ASSERT_EQ(s->GetHandle(), 0xCF9F);  // index 3999, generation 3
    EXPECT_EQ(GetStaticObjectByHandle(0xCF9F, 0), nullptr);  // no hit points: destroyed
    s->m_Kind = STATIC_KIND_WATER_POINT;  // markers are never destroyed
    EXPECT_EQ(GetStaticObjectByHandle(0xCF9F, 0), s);
    s->m_Kind = 3;
    s->m_HitPoints = 1 << 16;
    EXPECT_EQ(GetStaticObjectByHandle(0xCF9F, 0), s);
    EXPECT_EQ(GetStaticObjectByHandle(NextHandleGeneration(0xCF9F), 0), nullptr);
    EXPECT_EQ(GetStaticObjectByHandle(NextHandleGeneration(0xCF9F), 1), s);
    EXPECT_EQ(GetStaticObjectByHandle(4000, 1), nullptr);
    s->m_Kind = -1;
    // Slots past the level's object count do not resolve.
    StaticObjectManager::BuildPool(3999);
    EXPECT_EQ(GetStaticObjectByHandle(0xCF9F, 1), nullptr);
    StaticObjectManager::Shutdown();
}

}  // namespace
