// A small game for the building tests: two clan-0 players (0 a person, 1 a
// computer), a flat map of 128 by 128, the unit and building pools, and
// game data whose buildings have known values:
// - kind 2, the training hall: 600 hit points, walker (3) -> soldier (7) in
//   20 s; rice 100 and water 40;
// - kind 3: a docking building whose batch of four units of kind 7 makes one
//   of kind 24 in 30 s; kind 7 the same, making one of kind 39;
// - kind 4: a gear building (unit 7's default gear 5: 30 rice, 10 water,
//   15 s); technique 2 (clan 0) researched there in 10 s for 3 Yin;
// - kind 6, the peasant hut: 300 hit points, Models row 1 (loaded only by
//   a test that starts the models); kind 13, the watchtower: range 7; kind
//   10 the stable, 49 a clan-2 stable and 68 the creature stable,
//   where a walker (3) becomes a creature keeper (50, herd size 3) in 1 s;
// - fire: rate 1.0, burn damage 40 per second, die-down 0.2, spread 0.8;
//   armour factors 0.5, 0.6, 0.7, 0.8, 0.9, 1.1 for damage types 0..5.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"

class Unit;

class BuildingTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the game data with some tables replaced.
    static bool LoadData(const std::map<std::string, std::string>& extra);
    // Tables a test's game data adds to the fixture's own, loaded before
    // anything keeps a row of them.
    virtual std::map<std::string, std::string> ExtraTables() const { return {}; }
    // A building of the kind for the player at the point; built (mode 1, at
    // full hit points) or a construction site (mode 0).
    Building* Place(int32_t kind, int32_t player, float x, float y, int32_t mode);
    Unit* Spawn(int32_t kind, int32_t player, float x, float y);
    // One game turn of the buildings; the game clock moves on by a turn.
    void Turn();
    uint32_t Now() const;
    // Game turns that a run of `seconds` takes (100 % in steps per turn).
    static uint32_t TurnsFor(float seconds);
    static uint32_t CountUnitsOfKind(int32_t player, int32_t kind);

    uint32_t m_Real = 1000;
};
