// Game data for the player tests: clans, world variables, a few buildings,
// techniques and units with known values.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

// Clan 0 earns Yin: rice limit 1000 (max 2000), starting rice 301, water
// limit 800 (max 1500), starting water 200, point factor 1.5. Clan 2 earns
// Yang with the same amounts. World variables: point cost 10 to 110, point
// price 50 rice, reveal delay 5000 ms, slot factors 0.5 / 0.75 / 1.0 / 1.5
// for the levels 0, 1, 2, 4. Building 6 (clan 0's hut) costs 120 rice and 60
// water. Technique 3 costs 2 Yin, technique 4 one Yang. Unit 7 scores 2.5.
// Extra sources replace or add tables. True when gDatLoader holds it.
bool LoadPlayerTestData(const std::map<std::string, std::string>& extra = {});

// A single-player skirmish's set-up: no team starts and an empty level.
void ResetSkirmishSetUp();

// The level's start positions: these points, in order.
void SetPlayerStarts(std::initializer_list<std::pair<float, float>> points);

// A single-player skirmish on a level cleared of everything but the start
// positions the test sets, with the player test data loaded and the streams
// seeded; the players are destroyed afterwards.
class PlayerSkirmishTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
