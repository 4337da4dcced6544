// The coverage plug-in's script globals: how far its mission got and what
// its own checks found.
#pragma once

#include <cstdint>

enum : uint32_t {
    COVERAGE_GLOBAL_STAGE = 0,     // the last stage reached (COVERAGE_STAGE_*)
    COVERAGE_GLOBAL_FAILURES = 1,  // checks that did not hold (bit per check)
    COVERAGE_GLOBAL_EVENTS = 2,    // Event calls received
    COVERAGE_GLOBAL_KILLED = 3,    // 1 once the enemy's death was reported
    COVERAGE_GLOBAL_HERD = 4,      // bits of COVERAGE_HERD_* reported by events
};

enum : uint32_t {
    COVERAGE_HERD_TWO_WOLVES = 1,  // player 0 has exactly two creatures of kind 82
    COVERAGE_HERD_FOLLOWED = 2,    // a wolf reached the square its master walked to
};

enum : uint32_t {
    COVERAGE_STAGE_CREATED = 1,
    COVERAGE_STAGE_MOVED = 2,
    COVERAGE_STAGE_ATTACKED = 3,
    COVERAGE_STAGE_PLAYERS = 4,
    COVERAGE_STAGE_WORLD = 5,
    COVERAGE_STAGE_MEDIA = 6,
    COVERAGE_STAGE_REFUSALS = 7,
    COVERAGE_STAGE_ENDING = 8,
    COVERAGE_STAGE_PRESENTATION = 9,  // between media and refusals
    COVERAGE_STAGE_HERD = 10,         // between presentation and refusals
};
