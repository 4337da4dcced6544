// Bowmen ordered against an enemy building shoot it down: from afar, from
// the foot of its wall (a bowman that may melee but holds no close weapon
// takes its bow to the wall), and when a short order pushed over their
// attack stopped their shot and they take the attack up again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Game/GameCoverage.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

// The level's wild horses take unit slots 0..3: the bowmen come next.
constexpr uint32_t kFirstBowman = 4;

struct Siege
{
    const char* name;
    int building;  // player 1's, at (60, 40)
    int bowman;    // kind of player 0's bowmen
    std::vector<std::pair<float, float>> bowmen;
};

// Runs the siege, calling `each` after every turn with the turn and the
// bowmen, until the building falls or the turns run out; the turn it fell,
// 0 when it still stands.
uint32_t RunSiege(const Siege& c, uint32_t turns,
                  const std::function<void(uint32_t, const std::vector<Unit*>&)>& each = {})
{
    std::string text = "0 place_building " + std::to_string(c.building) + " 1 60 40 1\n";
    for (const auto& [x, y] : c.bowmen)
        text += "0 create_unit " + std::to_string(c.bowman) + " 0 " + std::to_string(x) + " " + std::to_string(y) + "\n";
    text += "5 order_building 0 0";
    for (size_t i = 0; i < c.bowmen.size(); ++i)
        text += " " + std::to_string(kFirstBowman + i);
    text += "\n";
    std::vector<HeadlessRecord> records;
    std::string error;
    EXPECT_TRUE(ParseHeadlessRecords(text, &records, &error)) << error;
    HeadlessOptions o;
    o.seed = 5;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.horseSetting = 0;  // no wild horses: the records name the players' units by their slots
    o.players = 2;
    o.computerSlots = 1u << 7;  // no computer player: only the records move the units
    HeadlessGame game;
    EXPECT_TRUE(game.Start(o, records, &error)) << error;
    HeadlessTurnReport report;
    report.gameTurn = 0;
    // The records place the building and the bowmen on the first turn.
    EXPECT_TRUE(game.RunTurn(&report));
    Building* b = BuildingManager::GetBuilding(0);
    EXPECT_TRUE(b != nullptr && !b->IsDead() && b->GetOwner() == 1) << c.name << ": the building was not placed";
    std::vector<Unit*> bowmen;
    for (uint32_t i = 0; i < c.bowmen.size(); ++i) {
        Unit* u = UnitManager::GetUnit(kFirstBowman + i);
        EXPECT_TRUE(u != nullptr && u->IsInUse() && u->GetKindId() == c.bowman && u->GetOwner() == 0) << c.name;
        bowmen.push_back(u);
    }
    const uint16_t handle = b != nullptr ? b->GetHandle() : 0;
    uint32_t fell = 0;
    while (b != nullptr && fell == 0 && report.gameTurn < turns && game.RunTurn(&report)) {
        if (b->GetHandle() != handle || b->IsDead())
            fell = report.gameTurn;
        else if (each)
            each(report.gameTurn, bowmen);
    }
    game.Stop();
    return fell;
}

TEST(ArcherSiegeTest, BowmenOrderedAgainstABuildingBringItDown)
{
    // Three bowmen take a 300-point hut or a 500-point house down in less
    // than 200 turns.
    const Siege cases[] = {
        {"archers from afar", 6, 11, {{30, 40}, {30, 42}, {30, 38}}},
        {"archers at the wall", 6, 11, {{57, 40}, {60, 42.6f}, {62.9f, 38}}},
        {"bowmen at the wall", 4, 12, {{55, 40}, {60, 45}, {65, 35}}},
        {"bowmen from afar", 4, 12, {{40, 40}, {40, 42}, {40, 38}}},
    };
    for (const Siege& c : cases)
        EXPECT_GT(RunSiege(c, 2000), 0u) << c.name << ": the building still stands";
}

TEST(ArcherSiegeTest, BowmenGoOnShootingWhenTheirAttackResumes)
{
    // Once they shoot, each bowman settles where it stands (a move to its
    // own spot pushed over the attack, as an attack does when it has
    // nothing left to do): its shot plays to its end and stops, the move
    // ends at once and the attack on the house resumes.
    for (int bowman : {11, 12}) {
        const Siege c{"interrupted", 4, bowman, {{45, 40}, {45, 42}, {45, 38}}};
        std::vector<bool> pushed(c.bowmen.size(), false);
        const uint32_t fell = RunSiege(c, 2000, [&](uint32_t turn, const std::vector<Unit*>& bowmen) {
            if (turn < 60)
                return;
            for (size_t i = 0; i < bowmen.size(); ++i)
                if (!pushed[i] && bowmen[i]->m_RangedEngaged) {
                    pushed[i] = true;
                    Unit* u = bowmen[i];
                    u->PushMoveToPoint(u->m_Position.x, u->m_Position.y, 0, 0, 1, u->GetFootprintRadius(), nullptr, 0);
                }
        });
        EXPECT_EQ(std::count(pushed.begin(), pushed.end(), true), 3);
        EXPECT_GT(fell, 0u) << "bowman kind " << bowman << ": the house still stands";
    }
}

// Each shot at the house sets down a tell-tale mark for the besieged player
// where the bowman stood (the shipped kind 5): the mark holds its sight
// ability (34, "Tell-tale") and lets that player see 4 around it, and the
// coverage report counts the ability as come up.
TEST(ArcherSiegeTest, TheBesiegedPlayerSeesWhereTheShotsComeFrom)
{
    GameCoverage::Reset();
    const Siege c{"bowmen from afar", 4, 12, {{40, 40}, {40, 42}, {40, 38}}};
    uint32_t marks = 0;
    RunSiege(c, 2000, [&](uint32_t, const std::vector<Unit*>&) {
        for (uint32_t i = 0; i < MagicObjectManager::GetPlayerObjectCount(1); ++i) {
            const auto* m = static_cast<const MagicObject*>(MagicObjectManager::GetPlayerObject(1, i));
            if (m == nullptr || m->GetKind() != 5)
                continue;
            ++marks;
            EXPECT_NEAR(m->m_Position.x, 40.0f, 1.5f);
            EXPECT_NEAR(m->m_Position.y, 40.0f, 3.5f);
            EXPECT_EQ(m->m_SightRadius, 4.0f);
            const MagicAbility* a = m->GetAbility(0);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetKind(), 34);
            EXPECT_TRUE(a->IsActive());
        }
    });
    EXPECT_GT(marks, 0u) << "no shot left its mark";
    EXPECT_GT(GameCoverage::Get(COVERAGE_ABILITY_FIRED, 34), 0u);
}

}  // namespace
