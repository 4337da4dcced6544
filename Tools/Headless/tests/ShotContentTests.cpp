// Shots of the shipped game data on a shipped level, played from the game
// folder (where the level's ground kinds come from): what a player hears of
// them comes from the tables, a sound as each is let fly and one where it
// lands.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Game/FeedbackRecorder.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/GameObject.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "z_standard/Z_File.h"

namespace {

// The sound events played at a point, by event, from the recorder's lines
// ("SoundEventAt EVENT X Y Z").
std::map<int32_t, int> SoundsAt(const FeedbackRecorder& recorder)
{
    std::map<int32_t, int> out;
    for (const std::string& line : recorder.Lines())
        if (line.rfind("SoundEventAt ", 0) == 0)
            ++out[std::stoi(line.substr(13))];
    return out;
}

TEST(ShotContentTest, EachShotSoundsAsItIsLetFlyAndAsItLands)
{
    Z_String before, folder;
    Z_GetCurrentDirectory(before);
    Z_HostPathToText(OT_GAME_DIR, folder);
    ASSERT_TRUE(Z_SetCurrentDirectory(folder));
    Z_RefreshStartupDirectory();
    FeedbackRecorder recorder;
    HeadlessOptions o;
    o.seed = 9;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/AI Farms (2).kdk";
    o.players = 2;
    o.computerSlots = 1u << 7;  // nobody but the test acts
    o.feedback = &recorder;
    std::vector<HeadlessRecord> records;
    std::string error;
    HeadlessGame game;
    ASSERT_TRUE(game.Start(o, records, &error)) << error;
    HeadlessTurnReport report;
    ASSERT_TRUE(game.RunTurn(&report));
    Unit* shooter = nullptr;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY && shooter == nullptr; ++i) {
        Unit* u = UnitManager::GetUnit(i);
        if (u != nullptr && u->IsInUse() && u->GetOwner() == 0)
            shooter = u;
    }
    ASSERT_NE(shooter, nullptr);
    const Terrain* t = gLevel.GetTerrain();
    // Open grass, away from the paddies and ponds, 20 to 30 from the shooter.
    const float x = shooter->m_Position.x - 24.0f, y = shooter->m_Position.y - 10.0f;
    ASSERT_GE(t->GetTerrainTypeAt(x, y), 0) << "the level's ground kinds were not loaded";
    struct Shot
    {
        int32_t type, launch, landing;
    };
    // An arrow, a bolt, a sling stone and a fire pot.
    for (const Shot& s : {Shot{0, 670, 676}, Shot{1, 671, 676}, Shot{4, 672, 676}, Shot{3, 672, 678}}) {
        SCOPED_TRACE(s.type);
        std::map<int32_t, int> was = SoundsAt(recorder);
        Projectile* p = ProjectileManager::CreateProjectile(s.type, 0, shooter->GetHandle(), OBJECT_CLASS_UNIT, 0.0f);
        ASSERT_NE(p, nullptr);
        p->SetTargetPoint(Z_Vector(x, y, t->GetHeight(x, y)));
        p->Launch(shooter->m_Position + Z_Vector(0.0f, 0.0f, 1.5f));
        for (int turn = 0; turn < 40; ++turn)
            ASSERT_TRUE(game.RunTurn(&report));
        std::map<int32_t, int> now = SoundsAt(recorder);
        EXPECT_EQ(now[s.launch] - was[s.launch], 1);
        EXPECT_GE(now[s.landing] - was[s.landing], 1);
    }
    game.Stop();
    Z_SetCurrentDirectory(before);
    Z_RefreshStartupDirectory();
}

}  // namespace
