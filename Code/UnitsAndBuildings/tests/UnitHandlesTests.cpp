/*
 * Checks that a handle finds its unit only while the generation matches and the unit has a current
 * order, and that the current order's kind decides whether the unit counts as dead.
 */
#include "UnitsAndBuildings/Unit.h"

#include <gtest/gtest.h>

#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

TEST(UnitHandlesTest, UnitLookUpsByHandle)
{
    ASSERT_EQ(OrderManager::Init(), 1);
    ASSERT_EQ(UnitManager::Init(), 1);
    Unit* u = UnitManager::GetUnit(7);
    u->Activate();
    // The handle is the slot number 7 plus 0x4000 for the generation; the next activation adds
    // another 0x4000, giving 0x8007.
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
    // Each kind is pushed above the base attack order and popped again, so every pass starts from
    // a living unit.
    for (int32_t kind : {10, 32, 39, 47}) {
        Order death;
        death.m_Kind = kind;
        ASSERT_EQ(u->m_Orders.PushOrder(death, 1), 1);
        EXPECT_EQ(IsObjectDead(u), 1) << kind;
        EXPECT_EQ(HasNoCurrentState(u), 0) << kind;
        u->m_Orders.PopCurrent();
    }
    // Overwriting the base order's kind leaves no current state, so even the matching handle
    // 0x8007 finds nothing.
    u->GetCurrentOrder()->m_Kind = -1;
    EXPECT_EQ(IsObjectDead(u), 1);
    EXPECT_EQ(GetObjectByHandle(0x8007, 1), nullptr);
    u->m_Kind = 6;
    EXPECT_EQ(IsPeasantType(u), 0);
    u->m_Kind = -1;
    // The orders go while both managers still run.
    u->m_Orders.Kill();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
}

}  // namespace
