// A grove disturbed on a shipped level lets out its birds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/GlobalObjects.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"

namespace {

constexpr int32_t kForestAlertKind = 6;
constexpr int32_t kNeutralPlayer = 9;

WorldObject* FindGrove()
{
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node))
        if (o->m_Kind == kForestAlertKind)
            return o;
    return nullptr;
}

std::vector<Unit*> AmbientCreatures()
{
    std::vector<Unit*> out;
    for (uint32_t i = 0; i < UnitManager::GetUnitCount(); ++i) {
        Unit* u = UnitManager::GetUnit(i);
        if (u != nullptr && u->IsInUse() && u->m_IsAmbient && !u->IsDead())
            out.push_back(u);
    }
    return out;
}

bool EventPlaysASound(int32_t event)
{
    const auto* e = static_cast<const DatSoundEventsRow*>(gDatLoader.FindRow(DAT_SoundEvents, event));
    return e != nullptr && e->c5 != -1;
}

// Runs the unit back and forth across the grove, `reach` either side of it,
// until the grove is alerted (3,000 turns at most); the turns it took.
uint32_t RunThroughGrove(HeadlessGame& game, Unit* runner, const WorldObject* grove, float reach)
{
    const float groveX = grove->m_Position.x, groveY = grove->m_Position.y;
    float side = 1.0f;
    uint32_t turns = 0;
    for (; turns < 3000 && !grove->m_Alerted; ++turns) {
        if (turns % 80 == 0) {
            runner->IssueMove(groveX + side * reach, groveY, 1, 1, 2, 0.0f, nullptr, 0);
            side = -side;
        }
        HeadlessTurnReport report;
        if (!game.RunTurn(&report))
            break;
    }
    return turns;
}

}  // namespace

// A soldier runs back and forth through Boulder Ridge's grove until it
// startles the birds: five creatures of the kind its ambient-life row names
// fly out of a tree at flying height, neutral, never soldiers, and vanish
// three seconds later. The grove's two sounds are sounds the game has.
TEST(ForestAlertTest, ASoldierRunningThroughBoulderRidgesGroveStartlesItsBirds)
{
    HeadlessOptions o;
    o.levelPath = OT_GAME_DIR "/Levels/Boulder Ridge (2).kdk";
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.players = 2;
    o.seed = 5;
    o.speed = 5;  // 100 ms turns
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;

    WorldObject* grove = FindGrove();
    ASSERT_NE(grove, nullptr);
    EXPECT_TRUE(EventPlaysASound(grove->m_AmbientEvent)) << "ambient sound event " << grove->m_AmbientEvent;
    EXPECT_TRUE(EventPlaysASound(grove->m_AlertSound)) << "alert sound event " << grove->m_AlertSound;
    const DatAmbientLifeRow* life = UnitKindData::GetAmbientLifeRow(grove->m_AmbientLifeRow);
    ASSERT_NE(life, nullptr);
    const int32_t creature = UnitKindData::GetCreatureKind(life);
    EXPECT_NE(creature, 0) << "the grove would let out the soldier kind 0";
    const auto* kind = static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, creature));
    ASSERT_NE(kind, nullptr);
    EXPECT_NE(kind->c15, -1) << "kind " << creature << " has no model";
    EXPECT_EQ(kind->firstWeapon, -1);
    EXPECT_EQ(kind->secondWeapon, -1);

    const float groveX = grove->m_Position.x, groveY = grove->m_Position.y;
    Unit* runner = UnitManager::CreateUnit(7, 0, Z_Vector(groveX - 12.0f, groveY, 0.0f), 0.0f);
    ASSERT_NE(runner, nullptr);
    ASSERT_TRUE(AmbientCreatures().empty());

    const uint32_t turns = RunThroughGrove(game, runner, grove, 12.0f);
    ASSERT_TRUE(grove->m_Alerted) << "no alert in " << turns << " turns";

    const std::vector<Unit*> birds = AmbientCreatures();
    ASSERT_EQ(birds.size(), 5u);
    const Terrain* terrain = gLevel.GetTerrain();
    ASSERT_NE(terrain, nullptr);
    for (Unit* b : birds) {
        EXPECT_EQ(b->GetKindId(), creature);
        EXPECT_NE(b->GetKindId(), 0);
        EXPECT_EQ(b->GetOwner(), kNeutralPlayer);
        EXPECT_EQ(b->GetCurrentOrderKind(), ORDER_ROAM);
        EXPECT_GE(b->m_Position.z, terrain->GetHeight(b->m_Position.x, b->m_Position.y) + 7.9f)
            << "a bird on the ground";
    }
    // Three seconds on they are gone.
    for (int i = 0; i < 40; ++i) {
        HeadlessTurnReport report;
        ASSERT_TRUE(game.RunTurn(&report));
    }
    EXPECT_TRUE(AmbientCreatures().empty());
    game.Stop();
}

// Wall Gap's groves lie on the ways to the gap. A unit of player 1 running
// through the west grove startles its birds, and player 0, whose soldier
// stands within 45 of it, gets the forest's stir there (magic object 3,
// holding "Forest Stir", 35): it sees 6 around the place for a while. The
// runner's own player gets none.
TEST(ForestAlertTest, ARunnerInWallGapsGroveTellsTheOtherPlayerNearbyWhereItRan)
{
    HeadlessOptions o;
    o.levelPath = OT_GAME_DIR "/Levels/Wall Gap (2).kdk";
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.players = 2;
    o.seed = 5;
    o.speed = 5;
    o.keepTruce = true;         // the two soldiers do not fight
    o.computerSlots = 1u << 7;  // nobody but the test moves them
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, {}, &error)) << error;

    WorldObject* grove = nullptr;
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* w = ObjectManager::GetFirst(&node); w != nullptr; w = ObjectManager::GetNext(&node))
        if (w->m_Kind == kForestAlertKind && w->m_Position.x < 128.0f)
            grove = w;
    ASSERT_NE(grove, nullptr) << "no grove west of the gap";
    const float groveX = grove->m_Position.x, groveY = grove->m_Position.y;
    Unit* runner = UnitManager::CreateUnit(7, 1, Z_Vector(groveX - 10.0f, groveY, 0.0f), 0.0f);
    Unit* watcher = UnitManager::CreateUnit(7, 0, Z_Vector(groveX + 25.0f, groveY, 0.0f), 0.0f);
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(watcher, nullptr);
    const uint32_t before = MagicObjectManager::GetPlayerObjectCount(0);

    const uint32_t turns = RunThroughGrove(game, runner, grove, 10.0f);
    ASSERT_TRUE(grove->m_Alerted) << "no alert in " << turns << " turns";

    ASSERT_EQ(MagicObjectManager::GetPlayerObjectCount(0), before + 1);
    const auto* stir = static_cast<const MagicObject*>(MagicObjectManager::GetPlayerObject(0, before));
    ASSERT_NE(stir, nullptr);
    EXPECT_EQ(stir->GetKind(), 3);
    EXPECT_NEAR(stir->m_Position.x, groveX, 8.0f);
    EXPECT_NEAR(stir->m_Position.y, groveY, 8.0f);
    EXPECT_EQ(stir->m_SightRadius, 6.0f);
    ASSERT_NE(stir->GetAbility(0), nullptr);
    EXPECT_EQ(stir->GetAbility(0)->GetKind(), 35);
    for (uint32_t i = 0; i < MagicObjectManager::GetPlayerObjectCount(1); ++i)
        EXPECT_NE(static_cast<const MagicObject*>(MagicObjectManager::GetPlayerObject(1, i))->GetKind(), 3)
            << "the runner's own player was told";
    game.Stop();
}
