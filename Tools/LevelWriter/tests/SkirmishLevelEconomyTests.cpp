// Every skirmish level of the game's data gives each start position what a
// computer player's economy needs near it: rice paddies of its own inside the
// square around the start that the economy planner takes its rice centre
// from (every paddy there on dry land the start's peasants walk to), and a
// water point within that reach whose shore a peasant walks to from the start.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AI/EconomyData.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "World/LevelFormat.h"
#include "World/WorldObject.h"

namespace {

// Fewer paddies than this keep too few gatherers busy for the rice store to
// pay for a town. They are a start's own when no other start is as near:
// paddies halfway to an enemy are where the armies meet, and peasants are
// not sent where enemies are.
constexpr int kLeastPaddiesPerStart = 4;

std::string ReadLevelSource(const std::filesystem::path& path)
{
    std::string text;
    FILE* f = std::fopen(path.string().c_str(), "rb");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

std::vector<std::filesystem::path> LevelSources()
{
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(OT_LEVEL_SOURCES))
        if (e.path().extension() == ".txt")
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

bool IsSkirmishLevel(const Level& l)
{
    return (l.m_Flags & LEVEL_FLAG_HIDDEN) == 0 && l.m_HeaderValues[2] >= 2 && l.m_HeaderValues[2] <= 8;
}

// The walker component of a point, REGION_NONE where nobody walks.
uint32_t WalkerComponent(const Level& l, float x, float y)
{
    const PathingRegionMap& map = *l.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER);
    const uint16_t region = map.GetRegionAt(x, y);
    return region == REGION_NONE ? REGION_NONE : map.GetRegionId(region);
}

bool IsWater(const Level& l, float x, float y)
{
    uint32_t body = 0;
    return l.GetTerrain()->GetWaterBodyAt(x, y, &body);
}

// The last dry point on the way from the start to the water point, as a
// peasant sent for water finds the shore: halve the way while the ends are
// more than 2 apart.
void ShorePoint(const Level& l, float landX, float landY, float waterX, float waterY, float* x, float* y)
{
    while ((landX - waterX) * (landX - waterX) + (landY - waterY) * (landY - waterY) > 4.0f) {
        const float mx = (landX + waterX) / 2, my = (landY + waterY) / 2;
        if (IsWater(l, mx, my)) {
            waterX = mx;
            waterY = my;
        } else {
            landX = mx;
            landY = my;
        }
    }
    *x = landX;
    *y = landY;
}

TEST(SkirmishLevelTest, EveryStartHasRicePaddiesAndWaterWithinThePlannersReach)
{
    const float reach = EconomyData::RICE_CENTRE_REACH;
    int skirmishLevels = 0;
    for (const std::filesystem::path& path : LevelSources()) {
        SCOPED_TRACE(path.filename().string());
        static Level l;
        std::string error;
        ASSERT_TRUE(LevelWriter::BuildLevel(ReadLevelSource(path), l, &error)) << error;
        if (!IsSkirmishLevel(l))
            continue;
        ++skirmishLevels;
        ASSERT_GE(l.m_StartPositions.size(), static_cast<size_t>(l.m_HeaderValues[2]));
        for (const StartPosition& s : l.m_StartPositions) {
            const float sx = s.m_Position[0], sy = s.m_Position[1];
            SCOPED_TRACE("start " + std::to_string(sx) + ", " + std::to_string(sy));
            const uint32_t home = WalkerComponent(l, sx, sy);
            ASSERT_NE(home, REGION_NONE);

            int paddies = 0;
            for (const ObjectPlacement& o : l.m_ObjectPlacements) {
                const float px = o.m_Position[0], py = o.m_Position[1];
                if (o.m_Kind != WORLD_KIND_RICE_PADDY || std::fabs(px - sx) > reach || std::fabs(py - sy) > reach)
                    continue;
                const float mine = std::hypot(px - sx, py - sy);
                bool own = true;
                for (const StartPosition& other : l.m_StartPositions)
                    if (&other != &s && std::hypot(px - other.m_Position[0], py - other.m_Position[1]) <= mine)
                        own = false;
                paddies += own ? 1 : 0;
                EXPECT_FALSE(IsWater(l, px, py)) << "paddy at " << px << ", " << py << " stands in water";
                EXPECT_EQ(WalkerComponent(l, px, py), home) << "paddy at " << px << ", " << py << " is out of reach";
            }
            EXPECT_GE(paddies, kLeastPaddiesPerStart);

            bool water = false;
            for (const WaterPointRecord& w : l.m_WaterPoints) {
                const float wx = w.m_Position[0], wy = w.m_Position[1];
                if (std::hypot(wx - sx, wy - sy) > reach || !IsWater(l, wx, wy))
                    continue;
                float x = 0, y = 0;
                ShorePoint(l, sx, sy, wx, wy, &x, &y);
                water = water || WalkerComponent(l, x, y) == home;
            }
            EXPECT_TRUE(water) << "no water point within " << reach << " whose shore the start reaches";
        }
    }
    EXPECT_GE(skirmishLevels, 2);
}

}  // namespace
