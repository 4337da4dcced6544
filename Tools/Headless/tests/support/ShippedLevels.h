// A shipped level (its file name without the extension) and the players it
// is made for; the skirmish levels.
#pragma once

#include "Tools/Headless/HeadlessGame.h"

#include <cstdint>
#include <string>

struct ShippedLevel
{
    const char* level;
    int32_t players;
};

inline constexpr ShippedLevel kShippedSkirmishLevels[] = {
    {"AI Farms (2)", 2},       {"Boulder Ridge (2)", 2}, {"Center Ring (8)", 8},    {"Horse Meadow (2)", 2},
    {"Peasant Fields (2)", 2}, {"Six Fords (6)", 6},     {"Test Crossing (4)", 4}, {"Test Valley (2)", 2},
    {"Three Hills (3)", 3},    {"Wall Gap (2)", 2}};

// The options of a headless game of a shipped level with all its players, on
// seed 1.
inline HeadlessOptions ShippedLevelOptions(const ShippedLevel& l)
{
    HeadlessOptions o;
    o.seed = 1;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = std::string(OT_GAME_DIR "/Levels/") + l.level + ".kdk";
    o.players = l.players;
    return o;
}

// Two players on "Test Crossing (4)" who keep the truce the skirmish starts
// in, so that the records decide who fights.
inline HeadlessOptions CrossingTruceOptions(uint32_t seed)
{
    HeadlessOptions o = ShippedLevelOptions({"Test Crossing (4)", 2});
    o.seed = seed;
    o.keepTruce = true;
    return o;
}
