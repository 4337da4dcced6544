// Every skirmish level has ground where a war party can lie hidden: at least
// one region of the computer players' map holds as many covered terrain
// points as an ambush route asks of the regions it passes through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Headless/HeadlessGame.h"
#include "World/Level.h"
#include "World/PathingRegionMap.h"

namespace {

// The least cover of the regions an ambush route keeps to.
constexpr float kAmbushCover = 20.0f;

TEST(LevelCoverTest, EverySkirmishLevelHasARegionCoveredEnoughForAnAmbush)
{
    const struct
    {
        const char* level;
        int32_t players;
    } levels[] = {{"AI Farms (2)", 2},    {"Boulder Ridge (2)", 2}, {"Center Ring (8)", 8}, {"Horse Meadow (2)", 2},
                  {"Peasant Fields (2)", 2}, {"Six Fords (6)", 6},  {"Test Crossing (4)", 4}, {"Test Valley (2)", 2},
                  {"Three Hills (3)", 3}, {"Wall Gap (2)", 2}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        HeadlessOptions o;
        o.seed = 1;
        o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
        o.levelPath = std::string(OT_GAME_DIR "/Levels/") + l.level + ".kdk";
        o.players = l.players;
        o.computerSlots = 1u << 7;
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(o, {}, &error)) << error;
        const PathingRegionMap* regions = gLevel.GetPathingCategoryGrid(PATHING_CATEGORY_AI);
        ASSERT_NE(regions, nullptr);
        float most = 0.0f;
        for (uint32_t r = 0; r < regions->GetRegionCount(); ++r)
            most = gLevel.CountRegionMarks(r) > most ? gLevel.CountRegionMarks(r) : most;
        EXPECT_GE(most, kAmbushCover);
        game.Stop();
    }
}

}  // namespace
