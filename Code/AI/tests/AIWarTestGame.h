// The computer players' small game with the war-party tables: two unit
// kinds (the soldier 7 of class 2 and the archer 12 of class 3) with one
// entry each, and make-ups for the assault (mission 2) and the flank
// (mission 10), and the one-short make-ups of the raid (5) and explore (6).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "AIGameFixture.h"

class AI;
class AIWarParty;

constexpr int32_t AI_WAR_TEST_ARCHER = 12;
// Entries of the soldier and the archer.
constexpr int32_t AI_WAR_TEST_SOLDIER_ENTRY = 0;
constexpr int32_t AI_WAR_TEST_ARCHER_ENTRY = 1;

class AIWarGameTest : public AIGameTest
{
protected:
    void SetUp() override;
    // Rows a fixture adds to the tables' sources (appended to each named
    // table's text) before the game data is compiled.
    virtual void AddSources(std::map<std::string, std::string>& /*sources*/) const {}

    // Computer player 1 and its party, taken with TakeFreeWarParty.
    AI* Computer() const;
    AIWarParty* TakeParty();
};
