// A small game for the computer-player tests: compiled game data, a flat
// 64 x 64-cell level with its region maps, players 0 (a person), 1 and 2
// (computers) and 3 (a person), each on its own team, and the unit, building
// and computer-player managers started.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

class Building;
class Unit;

// Unit kinds of the fixture's data: clan 0's peasant, a soldier, the kind
// that is never war-ready, and the wild horse.
constexpr int32_t AI_TEST_PEASANT = 5;
constexpr int32_t AI_TEST_SOLDIER = 7;
constexpr int32_t AI_TEST_EXCLUDED = 36;
constexpr int32_t AI_TEST_HORSE = 79;
// A clan-0 watchtower with a computer-player strength of 40 and value 7.
constexpr int32_t AI_TEST_TOWER = 13;

class AIGameTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Unit* Spawn(int32_t kind, int32_t player, float x, float y);
    Building* Place(int32_t kind, int32_t player, float x, float y);
    // Advances the game clock by one turn of the length.
    void Turn(uint32_t length);
    // The category-0 region at a point.
    static uint32_t RegionAt(float x, float y);
};
