/*
 * Checks the campaign overmap against the repository's own screen and province sources, compiled
 * afresh for each test. The fixture writes the compiled screen into its temporary folder, loads a
 * two-table data image into the global loader and then shows the overmap, so each test starts with
 * it open. The tests share the global overmap and loader, which is why teardown has to reset both.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Data/DatLoader.h"
#include "FrontEnd/CampaignOvermap.h"
#include "Interface/InterfaceManager.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/ScreenWriter/ScreenWriter.h"
#include "support/FrontEndFixture.h"

namespace {

// An unreadable file gives an empty string rather than an error; for the province table, the
// search for row 5 in SetUp then fails the test.
std::string Source(const std::string& rel)
{
    std::ifstream in(std::string(OT_SOURCE_DIR) + "/" + rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped overmap screen and province table; province 5's control is
// left out of the table's screen (its row names control 999).
class CampaignOvermapTest : public FrontEndFixture
{
protected:
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        std::string error;
        ASSERT_TRUE(ScreenCompileFile(std::string(OT_SOURCE_DIR) + "/Data/screens/Campaign_Overmap.txt",
                                      (m_Dir / "Interface" / "Campaign_Overmap.zsr").string(), error))
            << error;
        std::string provinces = Source("Data/tables/Data_Provinces.txt");
        // The space after the 5 keeps the search from stopping at a row such as 50. The
        // replacement ends before the newline, so the next row stays on its own line.
        const size_t row5 = provinces.find("row 5 ");
        ASSERT_NE(row5, std::string::npos);
        provinces.replace(row5, provinces.find('\n', row5) - row5, "row 5 C3=2 C4=999");
        std::vector<uint8_t> image;
        ASSERT_TRUE(GdcCompile(
            {{"Data_Screens", Source("Data/tables/Data_Screens.txt")}, {"Data_Provinces", provinces}}, image, error))
            << error;
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
        ASSERT_EQ(gOvermap.Show(0), 1);
    }
    // Runs even when an assertion in SetUp failed. Exit comes before Free because it puts the
    // owners back from the province table.
    void TearDown() override
    {
        gOvermap.Exit();
        gDatLoader.Free();
        FrontEndFixture::TearDown();
    }
    // Calls the screen's click callback directly, with no mouse input, so a click arrives even
    // while input is disabled. A failed assertion here leaves only this helper, not the calling
    // test.
    static void Click(uint32_t id)
    {
        Z_Screen* s = gOvermap.GetScreen();
        ASSERT_NE(s, nullptr);
        s->m_Callbacks.clicked(s->FindControl(id), s);
    }
};

TEST_F(CampaignOvermapTest, ClicksCountOnlyWhileASelectionRuns)
{
    EXPECT_EQ(InterfaceManager::GetDisplayMode(), INTERFACE_MODE_OVERMAP);
    EXPECT_EQ(InterfaceManager::IsInputEnabled(), 0);
    Click(670);
    EXPECT_EQ(gOvermap.HasPicked(), 0);
    gOvermap.StartSelection();
    Click(900);  // a province that is only shown
    EXPECT_EQ(gOvermap.HasPicked(), 0);
    // Controls run on from 667 for province 1, so 670 is province 4.
    Click(670);
    EXPECT_EQ(gOvermap.HasPicked(), 1);
    EXPECT_EQ(gOvermap.GetPickedProvince(), 4);
}

TEST_F(CampaignOvermapTest, ExitPutsOwnersAndEnabledFlagsBackFromTheTable)
{
    gOvermap.SetProvinceOwner(3, 1);
    gOvermap.EnableProvince(3);
    gOvermap.SetProvinceTooltip(3, 1001);
    // Shows that the changes took hold, so the values after Exit prove a reset.
    EXPECT_EQ(gOvermap.GetProvinceOwner(3), 1);
    EXPECT_EQ(gOvermap.IsProvinceEnabled(3), 1);
    gOvermap.Exit();
    EXPECT_EQ(gOvermap.GetProvinceOwner(3), 3);
    EXPECT_EQ(gOvermap.IsProvinceEnabled(3), 0);
    EXPECT_EQ(gOvermap.GetProvinceTooltip(3), -1);
    EXPECT_EQ(InterfaceManager::GetDisplayMode(), INTERFACE_MODE_GAME);
    EXPECT_EQ(InterfaceManager::IsInputEnabled(), 1);
}

TEST_F(CampaignOvermapTest, OwnersGiveTheColoursAndAMissingControlIsSkipped)
{
    Z_Screen* s = gOvermap.GetScreen();
    Z_Control* c = s->FindControl(667);  // province 1, owner 1
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetColor(), gOvermap.GetClanHighlightColor(1));
    gOvermap.SetClanHighlightColor(2, Z_Color(0.1f, 0.2f, 0.3f, 1.0f));
    gOvermap.SetProvinceOwner(1, 2);
    gOvermap.UpdateProvinces();  // province 5 has no control: skipped
    // The control found earlier takes its new owner's changed colour without being looked up
    // again.
    EXPECT_EQ(c->GetColor(), Z_Color(0.1f, 0.2f, 0.3f, 1.0f));
    gOvermap.EnableAllProvinces();
    EXPECT_FALSE(s->GetInputList().empty());
    gOvermap.DisableAllProvinces();
    EXPECT_TRUE(s->GetInputList().empty());
}

}  // namespace
