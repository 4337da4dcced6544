// What the buildings tell their owner as their work ends or stalls: the
// minimap alert and the message of a building completed, a unit trained or
// fitted with gear, research ended, and a unit at the door whose owner cannot
// pay. Read from the recorder that stands in for the presentation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "AI/EconomyManager.h"
#include "BuildingTestFixture.h"
#include "Data/DatLoader.h"
#include "Game/FeedbackRecorder.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

// The recorder's lines that tell the player something (alerts, messages,
// interface sounds), in order; the log is emptied.
std::vector<std::string> Told(FeedbackRecorder& door)
{
    std::vector<std::string> out;
    for (const std::string& line : door.Lines())
        if (line.rfind("MinimapAlert", 0) == 0 || line.rfind("TableMessage", 0) == 0 ||
            line.rfind("InterfaceSound", 0) == 0)
            out.push_back(line);
    door.Clear();
    return out;
}

// The recorder of a game whose console is hidden.
class HiddenConsoleRecorder : public FeedbackRecorder
{
public:
    int32_t IsConsoleHidden() override { return 1; }
};

using Lines = std::vector<std::string>;

// A construction site of this machine's player completes with the sound, a
// minimap alert at it and message 33; another player's only plays the
// sound (for that player, which the sound itself leaves unheard here). A
// building made complete at once (a level's, a morph's result) has its
// message but no alert, which comes only from the work that completed it.
TEST_F(BuildingTest, ACompletedSiteOfThisMachineFlashesOnTheMinimapAndSaysSo)
{
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    Building* mine = Place(2, 0, 40, 40, 0);
    Building* theirs = Place(2, 1, 80, 80, 0);
    door.Clear();
    mine->AddConstruction(300 << 16);
    EXPECT_EQ(Told(door), Lines{}) << "half built";
    mine->AddConstruction(300 << 16);
    ASSERT_EQ(mine->IsComplete(), 1);
    EXPECT_EQ(Told(door), (Lines{"InterfaceSound 0 11", "TableMessage 0 33", "MinimapAlert 40 40"}));
    theirs->AddConstruction(600 << 16);
    ASSERT_EQ(theirs->IsComplete(), 1);
    EXPECT_EQ(Told(door), Lines{"InterfaceSound 1 11"});
    Place(2, 0, 80, 40, 1);
    EXPECT_EQ(Told(door), (Lines{"InterfaceSound 0 11", "TableMessage 0 33"}));
}

// A trained unit, a fitted one and ended research each flash the minimap at
// the building and put their message in the list (190 of the front end's
// table for a unit that came out, 34 for research); the gear counts in the
// player's statistics. Another player's building tells this machine nothing.
TEST_F(BuildingTest, TrainingGearAndResearchEndWithAnAlertAndAMessageForThisMachine)
{
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    Building* hall = Place(2, 0, 40, 40, 1);
    Building* theirHall = Place(2, 1, 80, 80, 1);
    Building* forge = Place(4, 0, 40, 80, 1);
    ASSERT_EQ(hall->AcceptTrainee(Spawn(3, 0, 40, 30)), 1);
    ASSERT_EQ(theirHall->AcceptTrainee(Spawn(3, 1, 80, 70)), 1);
    ASSERT_EQ(forge->AcceptGearUnit(Spawn(7, 0, 40, 70)), 1);
    door.Clear();
    const uint32_t trainTurns = TurnsFor(20.0f), gearTurns = TurnsFor(15.0f);
    ASSERT_LT(gearTurns, trainTurns);
    for (uint32_t t = 1; t < gearTurns; ++t)
        Turn();
    EXPECT_EQ(Told(door), Lines{});
    Turn();
    EXPECT_EQ(Told(door), (Lines{"MinimapAlert 40 80", "TableMessage 1 190"}));
    EXPECT_EQ(PlayerManager::GetPlayer(0)->m_Statistics.GetGearFitted(), 1u);
    for (uint32_t t = gearTurns + 1; t < trainTurns; ++t)
        Turn();
    EXPECT_EQ(Told(door), Lines{});
    Turn();
    ASSERT_EQ(hall->HasOccupant(), 0);
    ASSERT_EQ(theirHall->HasOccupant(), 0);
    EXPECT_EQ(Told(door), (Lines{"MinimapAlert 40 40", "TableMessage 1 190"}));

    Player* p = PlayerManager::GetPlayer(0);
    p->AddToYinPoints(5);
    ASSERT_TRUE(p->StartTechnique(gDatLoader.GetTechniques(2), forge));
    door.Clear();
    for (uint32_t t = 0; t < TurnsFor(10.0f); ++t)
        Turn();
    ASSERT_EQ(p->TestUnlockBit(2), true);
    EXPECT_EQ(Told(door), (Lines{"MinimapAlert 40 80", "TableMessage 0 34"}));
}

// A batch of four docked units that becomes one unit tells this machine as
// a trained unit does: the alert at the building and message 190.
TEST_F(BuildingTest, ABatchMadeIntoOneUnitEndsWithTheAlertAndTheMessage)
{
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    Building* dock = Place(3, 0, 40, 40, 1);
    for (int32_t i = 0; i < 4; ++i) {
        Unit* u = Spawn(7, 0, 30.0f + 2.0f * static_cast<float>(i), 30);
        ASSERT_EQ(DockingManager::Dock(dock, u), 1);
        u->Kill();
    }
    Turn();
    ASSERT_EQ(dock->StartQueue(Now()), 1);
    door.Clear();
    for (uint32_t t = 1; t < TurnsFor(30.0f); ++t)
        Turn();
    EXPECT_EQ(Told(door), Lines{});
    Turn();
    ASSERT_EQ(dock->IsQueueRunning(), 0);
    EXPECT_EQ(Told(door), (Lines{"MinimapAlert 40 40", "TableMessage 1 190"}));
}

// A walker at the hall's door (100 rice, 40 water) whose owner lacks the
// rice hears message 32 and sound 20; lacking only water, message 31 and
// sound 21; lacking both, both messages and sound 20 alone. Each unit is
// told once until it pays; with the console hidden nothing is told.
TEST_F(BuildingTest, AUnitThatCannotPayIsToldOnceWhichStoreIsShort)
{
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    Building* hall = Place(2, 0, 40, 40, 1);
    Player* p = PlayerManager::GetPlayer(0);
    const struct
    {
        uint32_t rice, water;
        Lines told;
    } cases[] = {
        {99, 40, {"TableMessage 0 32", "InterfaceSound 0 20"}},
        {100, 39, {"TableMessage 0 31", "InterfaceSound 0 21"}},
        {0, 0, {"TableMessage 0 32", "InterfaceSound 0 20", "TableMessage 0 31"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rice) + " rice, " + std::to_string(c.water) + " water");
        p->SetRice(c.rice);
        p->SetWater(c.water);
        Unit* walker = Spawn(3, 0, 40, 30);
        door.Clear();
        EXPECT_EQ(hall->AcceptTrainee(walker), 0);
        EXPECT_EQ(Told(door), c.told);
        EXPECT_EQ(hall->AcceptTrainee(walker), 0);
        EXPECT_EQ(Told(door), Lines{}) << "told once";
        UnitManager::DestroyUnit(walker);
    }

    // A unit that paid once is told again at its next shortage.
    Unit* walker = Spawn(3, 0, 40, 30);
    p->SetRice(0);
    EXPECT_EQ(hall->AcceptTrainee(walker), 0);
    p->SetRice(100);
    p->SetWater(40);
    ASSERT_EQ(hall->AcceptTrainee(walker), 1);
    hall->EjectOccupant();
    p->SetRice(0);
    door.Clear();
    EXPECT_EQ(hall->AcceptTrainee(walker), 0);
    EXPECT_EQ(Told(door), (Lines{"TableMessage 0 32", "InterfaceSound 0 20"}));

    HiddenConsoleRecorder hidden;
    ScopedFeedback useHidden(&hidden);
    EXPECT_EQ(hall->AcceptTrainee(Spawn(3, 0, 42, 30)), 0);
    EXPECT_EQ(Told(hidden), Lines{});
}

// A computer player's unit that cannot pay for its training or its gear
// adds the cost to its economy planner's demand, and tells this machine
// nothing.
TEST_F(BuildingTest, AComputerOwnersShortageBecomesItsPlannersDemand)
{
    float traits[AIPlayerProfileManager::TRAIT_COUNT] = {};
    AIManager::Init();
    AIManager::SetPlayerProfile(1, AIPlayerProfileManager::AddProfile(Z_String("Thrifty"), traits));
    AI* ai = AIManager::GetAI(1);
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(ai->GetEconomy(), nullptr);
    const EconomyManager& economy = *ai->GetEconomy();
    const int32_t rice = economy.GetRiceDemand(), water = economy.GetWaterDemand();
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    Building* hall = Place(2, 1, 40, 40, 1);
    Building* forge = Place(4, 1, 40, 80, 1);
    Player* p = PlayerManager::GetPlayer(1);
    p->SetRice(0);
    p->SetWater(0);
    door.Clear();
    EXPECT_EQ(hall->AcceptTrainee(Spawn(3, 1, 40, 30)), 0);
    EXPECT_EQ(economy.GetRiceDemand(), rice + 100);
    EXPECT_EQ(economy.GetWaterDemand(), water + 40);
    EXPECT_EQ(forge->AcceptGearUnit(Spawn(7, 1, 40, 70)), 0);
    EXPECT_EQ(economy.GetRiceDemand(), rice + 130);
    EXPECT_EQ(economy.GetWaterDemand(), water + 50);
    EXPECT_EQ(Told(door), Lines{});
}

}  // namespace
