// What the building kinds' rows tell beyond one building: which kinds take
// the units another kind trains, and where a kind's team textures lie.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "UnitTestSupport.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "BuildingTestFixture.h"

namespace {

// Kind 20 trains walkers (3) into soldiers (7) and names no output in its
// second pair; kind 21 trains soldiers into archers (12); kind 22 trains
// nothing. Soldiers list gear 14 (type 1, fitted at kind 9) between an
// unlisted and a zero gear id; gear row 0 is of type 0 (fitted at kind 4).
class BuildingKindDataTest : public BuildingTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {
            {"Data_Buildings", "default C2=-1 C16=400 C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1\n"
                               "    C45=-1 C46=-1 C49=-1 C50=-1 C70=-1 C76=-1 C84=-1 C86=-1\n"
                               "row 20 C29=3 C30=7 C33=5 C12=\"hall_team.tga\" C13=\"hall_roof.tga\"\n"
                               "row 21 C29=7 C30=12\n"},
            {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C5=100 C15=-1 C98=-1 C100=-1 C101=-1 C102=-1\n"
                           "row 7 C101=14 C102=0\n"},
            {"Data_BattleGear", "default C3=-1\nrow 14 C4=1\n"},
            {"Data_Clans", "default C5=3000 C8=1000 C9=900 C12=2000 C15=600 C16=500 C10=200 C17=100 C20=10.0\n"
                           "row 5 C48=\"layer_a.tga\"\n"},
        };
    }
};

TEST_F(BuildingKindDataTest, AKindTakesTheUnitsAnotherTrainsWhenItTrainsThemOnOrFitsTheirGear)
{
    const struct
    {
        int32_t kind, trainer, takes;
    } cases[] = {
        {21, 20, 1},  // soldiers are trained on there
        {9, 20, 1},   // the soldiers' listed gear is fitted there
        {4, 20, 0},   // gear ids 0 and -1 list no gear
        {42, 20, 0},  // a gear type the soldiers do not list
        {20, 21, 0},  // archers list no gear and are trained nowhere
        {22, 22, 0},  // no output: the unused pairs do not meet
        {21, 200, 0}, // an unknown trainer
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildingData::TakesUnitsTrainedBy(c.kind, c.trainer), c.takes)
            << "kind " << c.kind << " trainer " << c.trainer;
}

TEST_F(BuildingKindDataTest, TeamTexturesLieBesideTheSkinAndUnnamedOnesTakeTheSharedTexture)
{
    const DatBuildingsRow* hall = BuildingData::FindRow(20);
    const DatBuildingsRow* plain = BuildingData::FindRow(21);
    ASSERT_TRUE(hall && plain);
    const Z_String folder("Models/Hall");
    const struct
    {
        Z_String path;
        const char* expected;
    } cases[] = {
        {BuildingData::TeamTexturePath(hall, 0, folder), "Models/Hall/hall_team.tga"},
        {BuildingData::TeamTexturePath(hall, 1, Z_String()), "hall_roof.tga"},
        {BuildingData::TeamTexturePath(plain, 0, folder), "Models/Hall/bld_team.tga"},
        {BuildingData::TeamTexturePath(plain, 1, folder), ""},
        {BuildingData::TeamTexturePath(nullptr, 0, Z_String()), "bld_team.tga"},
        {BuildingData::LayerTexturePath(0, folder), "Models/Hall/layer_a.tga"},
        {BuildingData::LayerTexturePath(3, folder), "Models/Hall/bld_team.tga"},
        {BuildingData::LayerTexturePath(4, folder), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.path.IsEmpty() ? "" : c.path.GetNarrow()), c.expected);
}

// The gear houses on the game's own tables: every gear a unit kind lists is
// fitted at a building its clan builds, and the units the clans' halls train
// are taken in there (clan 3's bowman at its gear shed 37, clan 5's soldier
// at its paint lodge 56 and its bowman at its trap lodge 63; clan 0's
// soldier and archer at its talisman house 4).
class ShippedGearHousesTest : public BuildingTest
{
protected:
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Buildings", ShippedTable("Data_Buildings")},
                {"Data_Units", ShippedTable("Data_Units")},
                {"Data_BattleGear", ShippedTable("Data_BattleGear")}};
    }
};

TEST_F(ShippedGearHousesTest, EachClansHallTrainsUnitsItsGearHousesFit)
{
    const struct
    {
        int32_t house, hall, takes;
    } cases[] = {
        {37, 30, 1},  // clan 3's bowman (28): the iron charm
        {56, 60, 1},  // clan 5's soldier (7): the war paint
        {63, 60, 1},  // clan 5's bowman (46): the bolas
        {4, 2, 1},    // clan 0's soldier and archer: their charms
        {63, 30, 0},  // clan 3's bowman takes no bolas
        {37, 60, 0},  // nor clan 5's units the iron charm
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildingData::TakesUnitsTrainedBy(c.house, c.hall), c.takes) << c.house << " " << c.hall;
        const DatBuildingsRow* house = BuildingData::FindRow(c.house);
        const DatBuildingsRow* hall = BuildingData::FindRow(c.hall);
        ASSERT_TRUE(house != nullptr && hall != nullptr);
        EXPECT_NE(house->modelId, -1) << c.house;
        if (c.takes == 1) {
            EXPECT_EQ(house->clan, hall->clan) << c.house;
        }
    }
}

}  // namespace
