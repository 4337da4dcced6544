// What one game did, kind by kind: how often each ability fired (an ability
// a magic object holds that never fires, a lasting sight or stir, counts when
// its object is set down), each tower special went off, each battle gear was fitted, each projectile kind was
// launched, each building kind was completed, each technique was learned,
// each unit kind came out of a building and each unit kind appeared at all.
// The game's rules only add to it and never read it, so it changes no game
// turn; the headless harness writes it out for the coverage sweeps.
#pragma once

#include <cstdint>
#include <map>

enum GameCoverageKind : int32_t
{
    COVERAGE_ABILITY_FIRED = 0,  // or held by a magic object set down
    COVERAGE_TOWER_SPECIAL,  // by the tower's clan
    COVERAGE_GEAR_FITTED,
    COVERAGE_PROJECTILE_LAUNCHED,
    COVERAGE_BUILDING_COMPLETED,
    COVERAGE_TECHNIQUE_LEARNED,
    COVERAGE_UNIT_TRAINED,  // came out of a building: trained, called, summoned or batched
    COVERAGE_UNIT_CREATED,  // every unit that entered the game, whatever made it
    COVERAGE_KIND_COUNT
};

namespace GameCoverage {

void Count(GameCoverageKind kind, int32_t id);
uint32_t Get(GameCoverageKind kind, int32_t id);
// The ids counted so far under the kind, with their counts, in id order.
const std::map<int32_t, uint32_t>& All(GameCoverageKind kind);
// The word the written report names the kind with ("ability", "gear", ...).
const char* Name(GameCoverageKind kind);
void Reset();

}  // namespace GameCoverage
