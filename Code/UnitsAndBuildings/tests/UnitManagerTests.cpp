/*
 * Exercises the fixed pool of units and the records kept beside it: counts by player, kind and
 * job, order nodes, side codes and the sync image. Units come from the fixture's Make or, where a
 * test needs a certain slot, from UnitManager::CreateUnit, and the checks read back the static
 * managers and the unit's own fields. A kill order marks a unit dead at once, but the unit leaves
 * the pool in the next UnitManager::Update. A slot's new unit has the old one's address, so the
 * handle is what tells them apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "UnitsAndBuildings/ScanPresence.h"
#include "UnitsAndBuildings/UnitSyncImage.h"
#include "Game/SyncRecords.h"
#include "UnitTestSupport.h"

namespace {

using UnitManagerTest = UnitFixture;

TEST_F(UnitManagerTest, ThePoolHoldsTwoThousandUnits)
{
    // The owners run over 0 to 8 and leave out the neutral player 9. 1998 units make 222 full
    // rounds, and the last two fall to players 0 and 1, hence 223 for player 0.
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i)
        ASSERT_NE(Make(3, static_cast<int32_t>(i % 9)), nullptr) << i;
    EXPECT_EQ(Make(3, 0), nullptr);
    EXPECT_EQ(UnitManager::GetUnitCount(), UNIT_POOL_CAPACITY);
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 3), 223u);  // 2000 over players 0..8
    UnitManager::Reset();
    EXPECT_EQ(UnitManager::GetUnitCount(), 0u);
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 3), 0u);
    EXPECT_EQ(OrderManager::GetUsedCount(), 0u);
}

TEST_F(UnitManagerTest, CreationIsRefusedWithoutAFreeOrderNodeOrSlot)
{
    std::vector<OrderNode*> taken;
    while (OrderNode* n = OrderManager::AllocNode())
        taken.push_back(n);
    EXPECT_EQ(Make(3, 0), nullptr);
    EXPECT_EQ(UnitManager::GetUnitCount(), 0u);
    // One free node is enough for this unit: it holds its base order.
    OrderManager::FreeNode(taken.back());
    Unit* u = Make(3, 0);
    ASSERT_NE(u, nullptr);
    // A slot that is in use, or outside the pool, gives no unit.
    const Z_Matrix at(Z_Vector(5, 5, 0), Z_Quaternion());
    // Frees all nodes so that the refusals below come from the slot, kind or owner and not from a
    // lack of nodes.
    OrderManager::FreeAll();
    EXPECT_EQ(UnitManager::CreateUnit(3, 0, at, 0, static_cast<int32_t>(u->GetPoolIndex())), nullptr);
    // The request is 1999 + 16384 = 18383, yet the unit lands in slot 1999: the 0x4000 bit takes
    // no part in choosing the slot.
    EXPECT_EQ(UnitManager::CreateUnit(3, 0, at, 0, 1999 | 0x4000)->GetPoolIndex(), 1999u);
    EXPECT_EQ(UnitManager::CreateUnit(-1, 0, at, 0, -1), nullptr);
    EXPECT_EQ(UnitManager::CreateUnit(3, 10, at, 0, -1), nullptr);
}

TEST_F(UnitManagerTest, HorsesBelongToTheNeutralPlayer)
{
    for (int32_t kind : {79, 81, 82}) {
        Unit* horse = Make(kind, 3);
        ASSERT_NE(horse, nullptr) << kind;
        EXPECT_EQ(horse->GetOwner(), 9) << kind;
        EXPECT_EQ(UnitManager::CountUnitsOfKind(9, kind), 1u) << kind;
        EXPECT_EQ(UnitManager::CountUnitsOfKind(3, kind), 0u) << kind;
    }
    EXPECT_EQ(UnitManager::GetPlayerUnitCount(3), 0u);
    EXPECT_EQ(UnitManager::GetPlayerUnitCount(9), 3u);
    EXPECT_EQ(Make(79, 3)->GetCurrentOrder()->m_Kind, ORDER_HORSE);
    EXPECT_EQ(Make(82, 3)->GetCurrentOrder()->m_Kind, ORDER_FOLLOWER);
    EXPECT_EQ(Make(55, 3)->GetCurrentOrder()->m_Kind, ORDER_ROAM);
    EXPECT_EQ(Make(3, 3)->GetCurrentOrder()->m_Kind, ORDER_IDLE);
}

TEST_F(UnitManagerTest, PeasantsAreFiledByJobAndCountedOverEveryPeasantKind)
{
    Make(5, 2);
    Make(24, 2);
    Unit* c = Make(40, 2);
    Make(3, 2);
    // Kinds 5, 24 and 40 count as one group, so asking for 24 finds all three; kind 3 stays
    // outside it.
    EXPECT_EQ(UnitManager::CountUnitsOfKind(2, 24), 3u);
    EXPECT_EQ(UnitManager::GetJobCount(2, 0), 3u);
    // Filing follows m_JobCategory, so the unit is taken out under its old job and filed again
    // under the new one. Changing the field alone would leave it in the record of job 0.
    UnitManager::UnfileUnit(c);
    c->m_JobCategory = 5;
    UnitManager::FileUnit(c);
    EXPECT_EQ(UnitManager::GetJobCount(2, 5), 1u);
    // The 5 is a peasant kind here, not the job. Positions count from 0: the two peasants of job 0
    // come first, then c at 2, and position 3 is past the end.
    EXPECT_EQ(UnitManager::GetNthUnitOfKind(2, 5, 2), c);  // job records in job order
    EXPECT_EQ(UnitManager::GetNthUnitOfKind(2, 5, 3), nullptr);
    EXPECT_EQ(UnitManager::CountUnitsOfKind(2, 3), 1u);
    EXPECT_EQ(UnitManager::IsInJobRecord(c), 1);
    EXPECT_EQ(UnitManager::IsInKindRecord(c), 0);
}

TEST_F(UnitManagerTest, AKilledStackLeavesTheGameInItsTurnAndItsSlotComesBackWithANewHandle)
{
    Unit* a = Make(3, 0, 10, 10);
    Unit* b = Make(3, 0, 20, 20);
    const uint32_t index = a->GetPoolIndex();
    const uint16_t handle = a->GetHandle();
    a->m_Orders.PushOrder(MakeOrder(ORDER_CLEAR_ALL), 1);
    EXPECT_EQ(a->IsDead(), 1);
    // Writes the position and leaves m_PrevPos alone, so the 21 found there later must come from
    // b's own step. Removing a during the turn must not make the walk skip b.
    b->m_Position = Z_Vector(21, 20, 0);
    UnitManager::Update(100);
    EXPECT_EQ(UnitManager::GetUnitCount(), 1u);
    uint32_t cursor = 0;
    EXPECT_EQ(UnitManager::NextUnit(&cursor), b);
    EXPECT_EQ(UnitManager::NextUnit(&cursor), nullptr);
    EXPECT_EQ(b->m_PrevPos.x, 21.0f);  // b stepped in the same turn
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 3), 1u);
    EXPECT_EQ(UnitManager::GetPlayerUnitCount(0), 1u);
    const Z_Matrix at(Z_Vector(5, 5, 0), Z_Quaternion());
    Unit* again = UnitManager::CreateUnit(3, 1, at, 0, static_cast<int32_t>(index));
    ASSERT_EQ(again, a);
    EXPECT_EQ(again->GetPoolIndex(), index);
    EXPECT_NE(again->GetHandle(), handle);
}

TEST_F(UnitManagerTest, AMorphKeepsTheHealthShare)
{
    Unit* u = Make(3, 0);
    // Health is 16.16 fixed point. The share 50/100 applied to the new maximum of 200 gives 100
    // points; the owner argument -1 keeps the current owner.
    u->m_Health = 50 * 65536;  // half of 100
    u->ChangeType(6, -1);      // maximum 200
    EXPECT_EQ(u->m_Health, 100 * 65536);
    EXPECT_EQ(u->GetOwner(), 0);
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 6), 1u);
    EXPECT_EQ(UnitManager::CountUnitsOfKind(0, 3), 0u);
    u->m_Orders.PushOrder(MakeOrder(ORDER_DIE_IN_TOWER), 1);
    EXPECT_EQ(u->IsDead(), 1);
    // No Update has run since the killing order, so the unit still sits in its slot and ChangeType
    // itself has to turn the change down.
    u->ChangeType(3, -1);  // nothing for a dead unit
    EXPECT_EQ(u->GetKindId(), 6);
}

// The side code the unit index's visits ask instead of the unit follows
// every change of a pool unit's kind, owner and play.
TEST_F(UnitManagerTest, ThePoolUnitsSideCodesFollowTheirKindOwnerAndPlay)
{
    const auto side = [](const Unit* u) { return static_cast<uint32_t>(gUnitSides[u->GetPoolIndex()]); };
    ASSERT_TRUE(UnitSidesHold());
    EXPECT_EQ(gUnitSides[0], kSideOtherOwner + kSideOutOfPlay);  // a free slot: no owner
    Unit* a = Make(3, 2, 10, 10);
    Unit* herd = Make(82, 3, 20, 20);  // a herd horse belongs to the neutral player
    EXPECT_EQ(side(a), 2u);
    EXPECT_EQ(side(herd), UNIT_NEUTRAL_OWNER + kSideHerdHorse);
    struct Change
    {
        int32_t kind, owner;
        uint32_t code;
    };
    // The changes build on each other: owner 4 from the first step is kept by the -1 of the
    // second. Unlike creation, a change to kind 82 does not hand the unit to the neutral player.
    // The third step must also drop the herd horse part of the code.
    for (const Change& c : {Change{6, 4, 4u}, Change{82, -1, 4u + kSideHerdHorse}, Change{3, 7, 7u}}) {
        a->ChangeType(c.kind, c.owner);
        EXPECT_EQ(side(a), c.code) << c.kind << " " << c.owner;
        EXPECT_TRUE(UnitSidesHold());
    }
    // Out of play once its killed stack leaves the game, in play again when
    // its slot is given to a new unit.
    const uint32_t index = a->GetPoolIndex();
    a->m_Orders.PushOrder(MakeOrder(ORDER_CLEAR_ALL), 1);
    UnitManager::Update(100);
    EXPECT_EQ(gUnitSides[index], kSideOtherOwner + kSideOutOfPlay);
    EXPECT_TRUE(UnitSidesHold());
    const Z_Matrix at(Z_Vector(5, 5, 0), Z_Quaternion());
    ASSERT_EQ(UnitManager::CreateUnit(3, 1, at, 0, static_cast<int32_t>(index)), a);
    EXPECT_EQ(side(a), 1u);
    UnitManager::Reset();
    // The pointer is used after the reset just to find the slot, whose code must be cleared
    // although the unit was never killed.
    EXPECT_EQ(side(herd), kSideOtherOwner + kSideOutOfPlay);
    EXPECT_TRUE(UnitSidesHold());
}

TEST_F(UnitManagerTest, RootMotionMovesTheUnitAndItsCarriedRider)
{
    Unit* horse = Make(79, 0, 10, 10);
    Unit* rider = Make(3, 0, 10, 10);
    // The link is set on both units, pointer and flag, as MoveBy is to carry the rider along with
    // the horse.
    horse->m_pRider = rider;
    horse->m_Riding = 1;
    rider->m_pMount = horse;
    rider->m_Riding = 1;
    // A quarter turn: the local forward displacement goes along +y.
    horse->m_Orientation = Z_Quaternion(Z_Vector(0, 0, 1), 1.5707963f);
    // The first vector is local and gets turned by the orientation, (0.1, 0, 0) becoming (0, 0.1,
    // 0); the second is added in world axes. The rider's anchor must move with its position.
    horse->MoveBy(Z_Vector(0.1f, 0, 0), Z_Vector(0, 0, 0));
    EXPECT_NEAR(horse->m_Position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(horse->m_Position.y, 10.1f, 1e-5f);
    EXPECT_NEAR(rider->m_Position.y, 10.1f, 1e-5f);
    EXPECT_NEAR(rider->m_AnchorPos.y, 10.1f, 1e-5f);
}

TEST_F(UnitManagerTest, TheSyncImageChangesOnlyAtTheTechniqueWordWhenABitFlips)
{
    Unit* a = Make(3, 0, 10, 10);
    UnitSyncImage before, after;
    before.Fill(*a);
    a->m_Techniques.Set(12);
    after.Fill(*a);
    for (uint32_t i = 0; i < UNIT_SYNC_IMAGE_BYTES; ++i) {
        const bool inTechniqueWord = i >= UNIT_SYNC_TECHNIQUES_OFFSET && i < UNIT_SYNC_TECHNIQUES_OFFSET + 4;
        if (!inTechniqueWord) {
            EXPECT_EQ(before.GetBytes()[i], after.GetBytes()[i]) << i;
        }
    }
    EXPECT_NE(before.GetWord(UNIT_SYNC_TECHNIQUES_OFFSET), after.GetWord(UNIT_SYNC_TECHNIQUES_OFFSET));
    EXPECT_EQ(after.GetWord(0), a->GetHandle());
    EXPECT_EQ(after.GetWord(80), 3u);
    EXPECT_EQ(after.GetWord(312), 1u);  // the base order
    EXPECT_NE(before.AddToChecksum(0), after.AddToChecksum(0));
}

// The image's checksum and its technique word come by shorter ways than the
// plain ones (only the words the image writes are summed; whole words of
// techniques are folded at once): they must give what the plain ways give.
TEST_F(UnitManagerTest, TheSyncImageChecksumAndTechniqueWordAreThoseOfTheWholeImageAndEveryBit)
{
    Unit* a = Make(3, 0, 10, 10);
    // The plain reference: rotate left by one, then mix in the next bit, from bit 0 up. With 5
    // bits and only bit 0 set, the 1 is rotated four times and gives 16. Set bits 32 apart land on
    // the same place and cancel out, so bit order and count both matter.
    const auto bitByBit = [](const Z_BitArray& t) {
        uint32_t folded = 0;
        for (uint32_t i = 0; t.GetWords() != nullptr && i < t.GetBitCount(); ++i)
            folded = ((folded << 1) | (folded >> 31)) ^ ((t.GetWords()[i / 32] >> (i % 32)) & 1u);
        return folded;
    };
    const uint32_t count = a->m_Techniques.GetBitCount();
    ASSERT_GT(count, 33u);
    UnitSyncImage image;
    // Bits stay set from pass to pass, so later passes fold a growing pattern on both sides of the
    // word border. Bits 32 and 33 are why the count must exceed 33.
    for (uint32_t bit : {0u, 12u, 31u, 32u, count - 1, 1u, 63u % count, 33u}) {
        a->m_Techniques.Set(bit);
        a->m_Health = static_cast<int32_t>(bit) * 977 + 5;
        a->m_Position.x = 10.0f + static_cast<float>(bit);
        image.Fill(*a);
        EXPECT_EQ(image.GetWord(UNIT_SYNC_TECHNIQUES_OFFSET), bitByBit(a->m_Techniques)) << bit;
        // The sums are gathered once without a seed, and Result brings the seed in afterwards, so
        // one gathering serves all three seeds.
        SyncChecksumSums sums;
        image.AddTo(sums);
        for (uint32_t seed : {0u, 0xFFFF0001u, 0x12345678u}) {
            EXPECT_EQ(image.AddToChecksum(seed), ComputeSyncChecksum(image.GetBytes(), UNIT_SYNC_IMAGE_BYTES, seed));
            EXPECT_EQ(sums.Result(seed), image.AddToChecksum(seed)) << bit << " " << seed;
        }
    }
    // Odd bit counts: the last word's rest.
    const uint32_t words[3] = {0x80000001u, 0xDEADBEEFu, 0xFFFFFFFFu};
    // The sizes lie on and around the word borders: 70 bits, for example, are two whole words and
    // 6 bits of the third. Zero bits must fold to 0.
    for (uint32_t bits : {0u, 1u, 5u, 31u, 32u, 33u, 64u, 70u, 95u, 96u}) {
        Z_BitArray t;
        t.Create(bits);
        for (uint32_t i = 0; i < bits; ++i)
            if ((words[i / 32] >> (i % 32)) & 1u)
                t.Set(i);
        EXPECT_EQ(UnitSyncImage::FoldTechniques(t.GetWords(), bits), bitByBit(t)) << bits;
    }
}

TEST_F(UnitManagerTest, MountingAtOnceSeatsTheRiderOnANeutralHorse)
{
    Unit* rider = Make(3, 2, 10, 10);
    Unit* horse = Make(81, 2, 14, 10);
    ASSERT_EQ(horse->GetOwner(), 9);
    // Mounting turns the horse from kind 81 into 79, gives it the rider's owner and base order
    // ORDER_HORSE, and moves the rider to the horse, from x 10 to 14.
    rider->MountAtOnce(horse->GetHandle());
    EXPECT_EQ(horse->GetKindId(), 79);
    EXPECT_EQ(horse->GetOwner(), 2);
    EXPECT_EQ(horse->GetCurrentOrder()->m_Kind, ORDER_HORSE);
    EXPECT_EQ(rider->GetMount(), horse);
    EXPECT_EQ(horse->GetCarried(), rider);
    EXPECT_EQ(rider->m_Position.x, 14.0f);
    // The horse carries the rider; the player's list walks both.
    horse->MoveBy(Z_Vector(0, 0, 0), Z_Vector(1, 0, 0));
    EXPECT_EQ(rider->m_Position.x, 15.0f);
    uint32_t cursor = 0, n = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(2, &cursor); u != nullptr; u = UnitManager::NextPlayerUnit(2, &cursor))
        ++n;
    EXPECT_EQ(n, 2u);
}

TEST_F(UnitManagerTest, NudgesAreRefusedForUnitsThatCannotBeOrdered)
{
    Unit* u = Make(3, 0, 10, 10);
    EXPECT_EQ(u->StartNudge(Z_Vector(1, 0, 0), 0, 500, 0), 1);
    EXPECT_EQ(u->GetNudgeTimeLeft(), 500u);
    // Ends the accepted nudge first, so that the time left of 0 below shows the refusal and not a
    // leftover.
    u->StopNudge();
    u->m_InBuilding = 1;
    EXPECT_EQ(u->StartNudge(Z_Vector(1, 0, 0), 0, 500, 0), 0);
    EXPECT_EQ(u->GetNudgeTimeLeft(), 0u);
    // A docked unit takes only its building orders.
    EXPECT_EQ(u->AddOrder(MakeOrder(ORDER_MOVE)), 0);
    EXPECT_EQ(u->AddOrder(MakeOrder(ORDER_ATTACK)), 1);
    u->m_InBuilding = 0;
}

}  // namespace
