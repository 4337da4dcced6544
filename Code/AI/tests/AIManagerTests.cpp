/*
 * Checks the computer-player manager from outside: which slots get an AI, how its updates rotate
 * through the slots, which switches reach whom, what the snapshot holds and how a unit is valued.
 * Each test starts from the fixture's fresh game, where slots 1 and 2 are computers, and drives
 * the manager through its static functions. The manager keeps its results between calls, so the
 * order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AIGameFixture.h"
#include "Game/GameClock.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

using AIManagerTest = AIGameTest;

namespace {

// Copies four bytes in the machine's own byte order, which works at an unaligned offset too. There
// is no bounds check: offset + 4 must not pass the end of the buffer.
uint32_t SnapshotWord(const std::vector<uint8_t>& bytes, uint32_t offset)
{
    uint32_t w;
    std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}

}  // namespace

TEST_F(AIManagerTest, OnlyComputerSlotsInTheGameGetAnAI)
{
    EXPECT_EQ(AIManager::GetAICount(), 2u);
    EXPECT_EQ(AIManager::GetAI(0), nullptr);
    EXPECT_EQ(AIManager::GetAI(3), nullptr);
    // Slot 9 has no player in the fixture's level, and the lookup still answers null.
    EXPECT_EQ(AIManager::GetAI(9), nullptr);
    ASSERT_NE(AIManager::GetAI(1), nullptr);
    EXPECT_EQ(AIManager::GetAI(1)->GetPlayerSlot(), 1);
    EXPECT_EQ(AIManager::GetAI(2)->GetPlayerSlot(), 2);
    EXPECT_GT(AIManager::GetAI(1)->GetRegionCount(), 0u);
    EXPECT_EQ(AIManager::GetAI(1)->GetHomeRegion(), RegionAt(100, 100));
}

// Turns of 70 ms: a step once more than 250 ms have passed, the surplus
// carried to the next. The rotation reaches slot 1 first and slot 0 last.
TEST_F(AIManagerTest, TheRotationStepsOnceMoreThan250MsPassedAndCarriesTheSurplus)
{
    std::vector<uint32_t> stepTurns, slots;
    uint32_t rotation = AIManager::GetRotationIndex();
    // Eight steps need just over 2000 ms, which is turn 29 at 70 ms a turn; the limit of 60 only
    // keeps a rotation that stands still from looping forever.
    for (uint32_t turn = 1; turn <= 60 && slots.size() < 8; ++turn) {
        Turn(70);
        AIManager::Update(gGameClock.GetGameTime());
        if (AIManager::GetRotationIndex() != rotation) {
            rotation = AIManager::GetRotationIndex();
            stepTurns.push_back(turn);
            slots.push_back(rotation);
        }
    }
    // Guards the iterator range below, which needs four entries.
    ASSERT_GE(stepTurns.size(), 4u);
    // Turn 4 reaches 280 ms and carries 30; turn 8 reaches 30 + 280 = 310 and carries 60; turn 11
    // reaches 60 + 210 = 270 and carries 20; turn 15 reaches 20 + 280 = 300.
    EXPECT_EQ(std::vector<uint32_t>(stepTurns.begin(), stepTurns.begin() + 4), (std::vector<uint32_t>{4, 8, 11, 15}));
    EXPECT_EQ(slots, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST_F(AIManagerTest, ScriptSwitchesReachOnlyComputerPlayers)
{
    struct Switch
    {
        const char* name;
        void (*off)(int32_t);
        void (*on)(int32_t);
        int32_t (*query)(int32_t);
    };
    const Switch switches[] = {
        {"building", &AIManager::DisableAIBuilding, &AIManager::EnableAIBuilding, &AIManager::IsAIBuildingEnabled},
        {"training", &AIManager::DisableAITraining, &AIManager::EnableAITraining, &AIManager::IsAITrainingEnabled},
        {"harvesting", &AIManager::DisableAIHarvesting, &AIManager::EnableAIHarvesting,
         &AIManager::IsAIHarvestingEnabled},
        {"fighting", &AIManager::DisableAIFighting, &AIManager::EnableAIFighting, &AIManager::IsAIFightingEnabled},
    };
    for (const Switch& s : switches) {
        EXPECT_EQ(s.query(1), 1) << s.name;
        s.off(1);
        EXPECT_EQ(s.query(1), 0) << s.name;
        // Switching slot 1 off must leave the other computer alone.
        EXPECT_EQ(s.query(2), 1) << s.name;
        s.on(1);
        EXPECT_EQ(s.query(1), 1) << s.name;
        // A person's slot has no AI: nothing happens and the answer is 0.
        s.on(0);
        EXPECT_EQ(s.query(0), 0) << s.name;
    }
    // Peasant fighting starts off, unlike the four switches above, and has one setter that takes
    // the value, so it is tested apart from the table.
    EXPECT_EQ(AIManager::IsAIPeasantFightingEnabled(1), 0);
    AIManager::SetAIPeasantFighting(1, 1);
    EXPECT_EQ(AIManager::IsAIPeasantFightingEnabled(1), 1);
}

// Only war party 0 takes a new fighting switch at once.
TEST_F(AIManagerTest, DisablingFightingReachesOnlyWarPartyZeroAtOnce)
{
    AI* ai = AIManager::GetAI(1);
    // The free parties must come out as 0 and 1, because the checks below look them up by those
    // indices.
    ASSERT_EQ(ai->TakeFreeWarParty(), 0);
    ASSERT_EQ(ai->TakeFreeWarParty(), 1);
    AIManager::DisableAIFighting(1);
    EXPECT_EQ(ai->GetWarParty(0)->m_Fighting, 0);
    EXPECT_EQ(ai->GetWarParty(1)->m_Fighting, 1);
    EXPECT_EQ(ai->GetWarParty(AI_HOME_WAR_PARTY)->m_Fighting, 1);
}

TEST_F(AIManagerTest, TheSnapshotHoldsEachComputerSlotAtItsPlaceAndNothingForPeople)
{
    // Every byte is written, whatever the buffer held before.
    std::vector<uint8_t> a(AI_SNAPSHOT_BYTES), b(AI_SNAPSHOT_BYTES, 0xA5);
    const uint32_t checksum = AIManager::FillSnapshot(a.data());
    EXPECT_EQ(AIManager::FillSnapshot(b.data()), checksum);
    EXPECT_EQ(a, b);
    // The slot records start at byte 12 and lie in slot order, so slot s begins at 12 + s *
    // record. A record's first word is the player slot and its second the region count.
    const uint32_t state = 12, record = AI_STATE_WORDS * 4;
    EXPECT_EQ(SnapshotWord(a, state + 1 * record), 1u);  // player slot
    EXPECT_EQ(SnapshotWord(a, state + 2 * record), 2u);
    EXPECT_EQ(SnapshotWord(a, state + 1 * record + 4), AIManager::GetAI(1)->GetRegionCount());
    for (uint32_t i = 0; i < record; ++i)
        ASSERT_EQ(a[state + i], 0) << "slot 0 is a person's";
    // The state changes the checksum.
    AIManager::GetAI(1)->SetEnemyPlayer(3);
    EXPECT_NE(AIManager::FillSnapshot(b.data()), checksum);
}

// Each damage type's factor is t + 1 in the fixture's data; the armour values
// mix the kind's factors with health x the unit's own.
TEST_F(AIManagerTest, UnitValuesMixTheKindsFactorsWithHealth)
{
    Unit* u = Spawn(AI_TEST_SOLDIER, 2, 50, 50);
    AIManager::ComputeUnitValues(u);
    const AIUnitValues& v = AIManager::GetUnitValues();
    // The six factors 1 to 6 add up to 21, and the soldier's health is 100.
    EXPECT_FLOAT_EQ(v.healthShare, 100.0f / 21.0f);
    // The first value, for example, is 3 + 100 x 3 = 303, and the second is 6 + 100 x 1 = 106.
    const float expected[6] = {303, 106, 604, 502, 205, 421};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(v.armour[i], expected[i]) << "A" << i + 1;
    // A horse counts for nothing.
    Unit* horse = Spawn(AI_TEST_HORSE, 9, 60, 60);
    // Replaces the soldier's results, so the zeros below also show that nothing of them is left
    // over.
    AIManager::ComputeUnitValues(horse);
    EXPECT_EQ(AIManager::GetUnitValues().healthShare, 0.0f);
    EXPECT_EQ(AIManager::GetUnitValues().armour[5], 0.0f);
}
