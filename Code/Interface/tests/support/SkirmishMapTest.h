// A fixture base for interface tests that need players and a map but no
// screens: the player tests' game data (plus extra tables), a skirmish of
// players 0..8 and 9 with this machine as player 0, and the level's flat
// terrain of the given size in cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

class SkirmishMapTest : public ::testing::Test
{
protected:
    // In SetUp: false (with a failure recorded) when the data did not load.
    bool StartSkirmishMap(uint32_t cells, const std::map<std::string, std::string>& extra = {});
    // In TearDown: players, level and data gone, the campaign mode back.
    void StopSkirmishMap();
};
