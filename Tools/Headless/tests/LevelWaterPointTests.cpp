// The drills' water point stands where a peasant can fetch water:
// on the walkable shore of their pond, reached from every start position,
// and still of their pond's water body (a click on the pond finds them).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "support/ShippedLevels.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "World/Level.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "z_standard/Z_List.h"

namespace {

// The nearest shore vertex of the body that a walker reaches from the
// point, for the message of a point that fails.
std::string NearestReachableShore(const Terrain& t, PathGenerator& g, const Z_Vector& from, const Z_Vector& at,
                                  int32_t body)
{
    float best = -1.0f, bx = 0.0f, by = 0.0f;
    for (uint32_t j = 0; j < t.GetVerticesDown(); ++j)
        for (uint32_t i = 0; i < t.GetVerticesAcross(); ++i) {
            const TerrainVertex& v = t.GetVertex(i, j);
            if ((v.m_Flags & Terrain::kFlagShore) == 0 || static_cast<int32_t>(v.m_WaterBody) != body)
                continue;
            const Z_Vector p(2.0f * static_cast<float>(i), 2.0f * static_cast<float>(j), 0.0f);
            const float d = std::hypot(p.x - at.x, p.y - at.y);
            if ((best < 0.0f || d < best) && g.CanReach(from, p) && g.IsPassable(p))
                best = d, bx = p.x, by = p.y;
        }
    return best < 0.0f ? std::string("none") : std::to_string(bx) + " " + std::to_string(by);
}

TEST(LevelWaterPointTest, TheDrillsWaterPointLiesOnAShoreThePlayerReaches)
{
    // The drills' pond, from the player's start. (The skirmish levels'
    // points still stand in their ponds: moved to the walkable shore, one
    // start of the crossing had none within its planner's reach.)
    const ShippedLevel levels[] = {{"Drill 1", 1}, {"Drill 2", 1}, {"Drill 3", 1}, {"Drill 4", 1}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        HeadlessOptions o = ShippedLevelOptions(l);
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(o, {}, &error)) << error;
        const Terrain* terrain = gLevel.GetTerrain();
        ASSERT_NE(terrain, nullptr);
        PathGenerator* walker = gPathGenerators[PATHING_CATEGORY_WALKER];
        ASSERT_NE(walker, nullptr);
        int points = 0;
        Z_List<StaticObject*>::Node* node = nullptr;
        for (StaticObject* s = StaticObjectManager::GetFirst(&node); s != nullptr;
             s = StaticObjectManager::GetNext(&node)) {
            if (!s->IsKind70())
                continue;
            ++points;
            const Z_Vector at = s->m_Position;
            EXPECT_GT(s->m_WaterBody, 0) << "the water point at " << at.x << " " << at.y << " has no water body";
            EXPECT_TRUE(walker->IsPassable(at)) << "the water point at " << at.x << " " << at.y << " is not walkable";
            for (int32_t p = 0; p < l.players; ++p) {
                const Player* player = PlayerManager::GetPlayer(p);
                ASSERT_NE(player, nullptr);
                const Z_Vector start = player->m_StartPosition;
                EXPECT_TRUE(walker->CanReach(start, at))
                    << "the water point at " << at.x << " " << at.y << " is out of reach of start " << p
                    << "; the nearest shore of its pond that start reaches: "
                    << NearestReachableShore(*terrain, *walker, start, at, s->m_WaterBody);
            }
        }
        EXPECT_GT(points, 0);
        game.Stop();
    }
}

}  // namespace
