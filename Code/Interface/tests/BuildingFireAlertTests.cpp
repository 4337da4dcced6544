// The console's fire alerts for this machine's burning buildings, which the
// buildings raise through the interface's door, on the building tests' small
// game (two clan-0 players; player 0 is the local player).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "UnitsAndBuildings/tests/BuildingTestFixture.h"
#include "Interface/Console.h"
#include "FrontEnd/PresentationFeedback.h"

namespace {

std::string ShippedBuildingTable(const char* name)
{
    std::ifstream in(std::string(OT_DATA_TABLES) + "/" + name + ".txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sparks of a fire are real projectiles (the shipped ember, type 29):
// they need its row and the projectile pool.
class BuildingFireTest : public BuildingTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Projectiles", ShippedBuildingTable("Data_Projectiles")}};
    }
};

// This machine's burning buildings share one fire alert when they stand
// within ten units; it stays while any of them burns and ends in the frame
// in which the last one stops burning or dies. Another player's fire has none.
TEST_F(BuildingFireTest, AFireAlertStaysWhileAnyOfItsBuildingsBurns)
{
    constexpr uint32_t kFireAlerts = 2;
    // The console keeps the alerts the buildings raise.
    PresentationFeedback door;
    ScopedFeedback useDoor(&door);
    Console::ResetMinimapArea();
    Building* a = Place(6, 0, 30, 30, 1);
    Building* b = Place(6, 0, 36, 30, 1);
    Building* far = Place(6, 0, 80, 30, 1);
    Building* theirs = Place(6, 1, 30, 80, 1);
    a->ChangeFireLevel(0.1f, 1);
    b->ChangeFireLevel(0.1f, 1);
    theirs->ChangeFireLevel(0.1f, 0);
    EXPECT_EQ(Console::CountAlerts(kFireAlerts), 1);
    far->ChangeFireLevel(0.1f, 1);
    EXPECT_EQ(Console::CountAlerts(kFireAlerts), 2);
    a->ChangeFireLevel(-1.0f, -1);  // put out
    Console::UpdateTimers(Now());
    EXPECT_EQ(Console::CountAlerts(kFireAlerts), 2) << "b still burns";
    b->SetFireLevel(0.0f);  // out without a word to the console: the frame finds it
    Console::UpdateTimers(Now());
    EXPECT_EQ(Console::CountAlerts(kFireAlerts), 1);
    far->ChangeHitPoints(-(300 << 16));
    Console::UpdateTimers(Now());
    EXPECT_EQ(Console::CountAlerts(kFireAlerts), 0);
}

}  // namespace
