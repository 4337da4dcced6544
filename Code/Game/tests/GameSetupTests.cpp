// The game set-up record's reset values and its player count.
#include <gtest/gtest.h>

#include "Platform/PlatTime.h"
#include "Game/GameSetup.h"

namespace {

TEST(GameSetupTest, AFreshRecordHasTheDefaultOptionsAndOpenSlots)
{
    // The constructor takes the game seed from the clock, so the fake one must be in place before
    // the record is built. It can go right afterwards, because the seed is already stored.
    PlatTime_InstallFakeClock(123456);
    GameSetup setup;
    PlatTime_RemoveFakeClock();
    EXPECT_EQ(setup.m_GameSpeed, 4u);
    EXPECT_EQ(setup.m_ArmyLevel, 1);
    EXPECT_EQ(setup.m_TownLevel, 0);
    EXPECT_EQ(setup.m_StartResources, 2);
    EXPECT_EQ(setup.m_RiceWatering, 2);
    EXPECT_EQ(setup.m_TeamStarts, 1u);
    EXPECT_EQ(setup.GameType, GAME_TYPE_SINGLE_PLAYER);
    EXPECT_EQ(setup.m_MissionIndex, -1);
    EXPECT_EQ(setup.m_LoadingText1, -1);
    EXPECT_EQ(setup.m_FreshStart, 1u);
    EXPECT_EQ(setup.m_StartNetTurn, 0u);
    EXPECT_EQ(setup.m_GameSeed, 123456u);
    EXPECT_FALSE(setup.m_HostAddress.IsSet());
    for (uint32_t i = 0; i < GAME_SETUP_SLOTS; ++i) {
        EXPECT_EQ(setup.m_Slots[i].m_SlotState, SLOT_STATE_OPEN) << i;
        EXPECT_EQ(setup.m_Slots[i].m_EffectiveLevel, 2u) << i;
        EXPECT_EQ(setup.m_Slots[i].m_RequestedLevel, 2u) << i;
        EXPECT_EQ(setup.m_SlotValue[i], 10u) << i;
    }
}

TEST(GameSetupTest, CountPlayersCountsHumansAndComputersOfTheFirstEightSlots)
{
    GameSetup setup;
    // Slots 0 and 3 count. The closed slot 5 and the open ones do not, nor do slots 8 and 9,
    // although they are taken: the count stops after slot 7.
    setup.m_Slots[0].m_SlotState = SLOT_STATE_HUMAN;
    setup.m_Slots[3].m_SlotState = SLOT_STATE_COMPUTER;
    setup.m_Slots[5].m_SlotState = SLOT_STATE_CLOSED;
    setup.m_Slots[8].m_SlotState = SLOT_STATE_HUMAN;
    setup.m_Slots[9].m_SlotState = SLOT_STATE_COMPUTER;
    EXPECT_EQ(setup.CountPlayers(), 2u);
}

TEST(GameSetupTest, ResetSlotClearsOneSlotAndIgnoresSlotsPastTheTen)
{
    GameSetup setup;
    GameSetupSlot& slot = setup.m_Slots[2];
    slot.m_bUsed = 1;
    slot.m_Name = Z_String(u"Kaito");
    slot.m_Clan = 5;
    slot.m_SlotState = SLOT_STATE_HUMAN;
    slot.m_RequestedLevel = 4;
    // A reset brings back the defaults of a fresh record, which are not all zero: the slot is open
    // again and the requested level is 2.
    setup.ResetSlot(2);
    EXPECT_EQ(slot.m_bUsed, 0u);
    EXPECT_TRUE(slot.m_Name.IsEmpty());
    EXPECT_EQ(slot.m_Clan, 0u);
    EXPECT_EQ(slot.m_SlotState, SLOT_STATE_OPEN);
    EXPECT_EQ(slot.m_RequestedLevel, 2u);

    // Slot 10 is past the ten: every slot, and what lies right after the
    // set-up, stays as it was.
    struct Guarded
    {
        GameSetup setup;
        // Must stay declared after the set-up, since a write to a slot numbered 10 would land
        // behind the array.
        GameSetupSlot after;
    } guarded;
    // The first and last slots are marked because an index of 10 wrapped round would hit slot 0,
    // and one clamped would hit slot 9.
    for (GameSetupSlot* s : {&guarded.setup.m_Slots[0], &guarded.setup.m_Slots[9], &guarded.after}) {
        s->m_bUsed = 1;
        s->m_Name = Z_String(u"Kaito");
        s->m_SlotState = SLOT_STATE_HUMAN;
    }
    guarded.setup.ResetSlot(10);
    // The largest index, which is also what -1 becomes as a uint32_t.
    guarded.setup.ResetSlot(0xFFFFFFFFu);
    for (const GameSetupSlot* s : {&guarded.setup.m_Slots[0], &guarded.setup.m_Slots[9], &guarded.after}) {
        EXPECT_EQ(s->m_bUsed, 1u);
        EXPECT_EQ(s->m_Name.GetUtf8(), "Kaito");
        EXPECT_EQ(s->m_SlotState, SLOT_STATE_HUMAN);
    }
}

}  // namespace
