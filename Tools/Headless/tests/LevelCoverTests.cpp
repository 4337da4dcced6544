// Every skirmish level has ground where a war party can lie hidden: at least
// one region of the computer players' map holds as many covered terrain
// points as an ambush route asks of the regions it passes through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Headless/HeadlessGame.h"
#include "support/ShippedLevels.h"
#include "World/Level.h"
#include "World/PathingRegionMap.h"

namespace {

// The least cover of the regions an ambush route keeps to.
constexpr float kAmbushCover = 20.0f;

TEST(LevelCoverTest, EverySkirmishLevelHasARegionCoveredEnoughForAnAmbush)
{
    for (const ShippedLevel& l : kShippedSkirmishLevels) {
        SCOPED_TRACE(l.level);
        HeadlessOptions o = ShippedLevelOptions(l);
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
