#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Buildings/Building.h"
#include "Buildings/BuildingManager.h"
#include "Interface/Console.h"
#include "Interface/ConsoleControls.h"
#include "Interface/ConsoleTooltip.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/SelectionManager.h"
#include "Tools/TextTableCompiler/TextTableCompiler.h"
#include "Units/Unit.h"
#include "gui/Z_Tooltip.h"
#include "support/ConsoleTestGame.h"
#include "support/InterfaceScratch.h"
#include "z_standard/Z_TextTable.h"

namespace {

class ConsoleTooltipTest : public InterfaceScratchTest
{
protected:
    ConsoleTooltipTest() : InterfaceScratchTest("ot_tooltip_") {}

    void SetUp() override
    {
        InterfaceScratchTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(m_Game.Start(m_Root, &error)) << error;
        Z_Screen* s = Z_Screen::FromHandle(Console::SetSkin(CONSOLE_SKIN_DRAGON, 1));
        ASSERT_NE(s, nullptr);
        InterfaceManager::ShowConsole(CONSOLE_SKIN_DRAGON, 0, s);
        ASSERT_NE(Console::m_TooltipFrame[0], nullptr);
    }
    void TearDown() override
    {
        TearDownTips();
        m_Game.Stop();
        InterfaceScratchTest::TearDown();
    }

    static const std::vector<ConsoleTooltipLine>& Box(int32_t b) { return GetConsoleTooltipBox(b); }
    static std::string Line(int32_t b, size_t i)
    {
        if (i >= Box(b).size())
            return "<none>";
        const char* text = Box(b)[i].text.GetNarrow();
        return text != nullptr ? text : "";
    }

    // Gives the tooltip rows texts of their own (row n names text n).
    void LoadTipTexts()
    {
        std::string error;
        const std::string file = std::string("tips.zt") + static_cast<char>(Z_GetLanguageLetter() & 0xFF);
        ASSERT_TRUE(TextTableCompiler::CompileFile(WriteSource(), HostPath(file), &error)) << error;
        Z_String path;
        Z_HostPathToText(HostPath("tips").c_str(), path);
        m_Tips = Z_LoadTextTable(path);
        ASSERT_NE(m_Tips, nullptr);
        m_SavedTips = Console::m_pTooltipText;
        Console::m_pTooltipText = Z_GetTextTable(m_Tips);
    }
    std::string WriteSource()
    {
        const std::string source = HostPath("tips.txt");
        std::ofstream(source) << "0 Hall\n23 Buy a point\n39 Herd\n44 Gather\n82 Rice:\n84 Nothing to gather\n"
                                 "96 Makes a <Unit> of you, <Unit>\n101 Water:\n110 Gear title\n111 Gear text\n"
                                 "120 Walker\n651 At the limit\n";
        return source;
    }
    void TearDownTips()
    {
        if (m_Tips == nullptr)
            return;
        Console::m_pTooltipText = m_SavedTips;
        Z_ReleaseTextTable(m_Tips);
        m_Tips = nullptr;
    }

    Z_TextTableHandle m_Tips = nullptr;
    Z_TextTable* m_SavedTips = nullptr;

    ConsoleTestGame m_Game;
};

TEST_F(ConsoleTooltipTest, ACostThePlayerCannotPayIsRedWithItsShortfall)
{
    Console::m_TooltipKind = 0;
    Console::BuildTooltip();
    Console::m_LastRice = 120;
    Console::m_LastWater = 500;
    Console::ShowCosts(300, 50, 0, 0);
    const std::vector<ConsoleTooltipLine>& values = Box(TOOLTIP_BOX_VALUES);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_STREQ(values[0].text.GetNarrow(), "300");
    EXPECT_STREQ(values[1].text.GetNarrow(), "(-180)");
    EXPECT_EQ(values[1].newLine, 0) << "the shortfall stays on the cost's line";
    EXPECT_EQ(values[0].colour, TOOLTIP_SHORT);
    EXPECT_EQ(values[1].colour, TOOLTIP_SHORT);
    EXPECT_STREQ(values[2].text.GetNarrow(), "50");
    EXPECT_EQ(values[2].colour, TOOLTIP_WATER);
    EXPECT_EQ(Box(TOOLTIP_BOX_LABELS).size(), 2u) << "no third cost, no third label";

    // Points: compared with yin for kind 0, with yang for kind 1.
    Console::m_TooltipKind = 0;
    Console::BuildTooltip();
    Console::m_YinShown = 5;
    Console::m_YangShown = 50;
    Console::ShowPointCost(20, 1);
    ASSERT_EQ(Box(TOOLTIP_BOX_VALUES).size(), 1u);
    EXPECT_EQ(Box(TOOLTIP_BOX_VALUES)[0].colour, TOOLTIP_POINTS);
    Console::ShowPointCost(20, 0);
    EXPECT_STREQ(Box(TOOLTIP_BOX_VALUES).back().text.GetNarrow(), "(-15)");
}

TEST_F(ConsoleTooltipTest, ABuildButtonAtTheBuildingLimitShowsOnlyItsTitle)
{
    LoadTipTexts();
    Z_Control* hall = Console::FindControl(762);  // building kind 2: 100 rice, 50 water
    ASSERT_NE(hall, nullptr);
    Console::m_LastRice = 40;
    Console::m_LastWater = 1000;
    Console::SetTooltip(2, hall);
    Console::BuildTooltip();
    ASSERT_EQ(Box(TOOLTIP_BOX_VALUES).size(), 3u);
    EXPECT_STREQ(Box(TOOLTIP_BOX_VALUES)[1].text.GetNarrow(), "(-60)");
    EXPECT_EQ(Console::m_TooltipFrameState[TOOLTIP_BOX_VALUES], 4u);

    for (int i = 0; i < 50; ++i)
        ASSERT_NE(ConsoleTestGame::MakeBuilding(2, 0, 2.0f + (i % 10) * 6.0f, 2.0f + (i / 10) * 6.0f), nullptr);
    Console::BuildTooltip();
    EXPECT_EQ(Box(TOOLTIP_BOX_TITLE).size(), 2u);
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 1), "At the limit") << "text 651 itself, not tip row 651";
    for (int32_t b = TOOLTIP_BOX_LABELS; b < TOOLTIP_BOX_COUNT; ++b) {
        EXPECT_TRUE(Box(b).empty()) << b;
        EXPECT_EQ(Console::m_TooltipFrameState[b], 0u) << b;
    }
}

TEST_F(ConsoleTooltipTest, ATitleOnlyTipIsThreeLinesHighAtLeast)
{
    Console::SetTooltip(23, nullptr);
    Console::BuildTooltip();
    EXPECT_EQ(Box(TOOLTIP_BOX_TITLE).size(), 1u);
    for (int32_t b = TOOLTIP_BOX_LABELS; b < TOOLTIP_BOX_COUNT; ++b)
        EXPECT_TRUE(Box(b).empty()) << b;
    const Z_Tooltip* title = Console::m_TooltipFrame[0];
    EXPECT_FLOAT_EQ(title->m_Height, 2.0f * title->m_MarginY + 3.0f * title->m_TextSize);
}

TEST_F(ConsoleTooltipTest, TheWorldCursorPicksTheKind)
{
    const struct
    {
        int32_t cursor, current, kind;
    } cases[] = {{1, 0, 23},  {8, 0, 24}, {13, 0, 52}, {33, 0, 39}, {52, 0, 47},  {0, 7, -1},
                 {12, 4, -1}, {9, 4, 0},  {25, 4, 0},  {53, 4, 0},  {34, 27, -1}, {34, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TooltipKindOfCursor(c.cursor, c.current), c.kind) << c.cursor << " " << c.current;
}

TEST_F(ConsoleTooltipTest, TrainingAndLearningTipsNameTheBuildingTheResultAndItsCosts)
{
    LoadTipTexts();
    Console::m_LastRice = 25;
    Console::m_LastWater = 1000;
    Console::m_TooltipKind = 0;
    Console::BuildTooltip();
    Console::ShowTrainingTip(7, 2);
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 0), "Hall");
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 1), "Makes a Walker of you, Walker") << "every <Unit> is replaced";
    ASSERT_EQ(Box(TOOLTIP_BOX_LABELS).size(), 2u);
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 0), "30");
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 1), "(-5)");
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 2), "20");

    Console::m_TooltipKind = 0;
    Console::BuildTooltip();
    Console::ShowLearningTip(ConsoleGearRow(3), 2);
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 1), "Gear title");
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 0), "40");
    EXPECT_EQ(Line(TOOLTIP_BOX_DESCRIPTION, 0), "Gear text");
    Console::ShowLearningTip(nullptr, 2);  // no gear: nothing more, no crash
    EXPECT_EQ(Box(TOOLTIP_BOX_TITLE).size(), 2u);
}

TEST_F(ConsoleTooltipTest, ThePointButtonShowsThePriceThePurchaseTakes)
{
    LoadTipTexts();
    Console::m_LastRice = 60;
    Console::SetTooltip(18, Console::FindControl(49));
    Console::BuildTooltip();
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 0), "Buy a point");
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 0), "100") << "the world variables' point price";
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 1), "(-40)");
}

TEST_F(ConsoleTooltipTest, TheGatheringHintFollowsTheFirstSelectedUnit)
{
    LoadTipTexts();
    Unit* peasant = ConsoleTestGame::MakeUnit(5, 0);
    Unit* wolfPeasant = ConsoleTestGame::MakeUnit(51, 0, 22.0f, 20.0f);
    Unit* soldier = ConsoleTestGame::MakeUnit(7, 0, 24.0f, 20.0f);
    ASSERT_TRUE(peasant && wolfPeasant && soldier);
    const struct
    {
        Unit* selected;
        const char* line;
    } cases[] = {
        {nullptr, "Nothing to gather"}, {peasant, "Gather"}, {wolfPeasant, "Herd"}, {soldier, "Nothing to gather"}};
    for (const auto& c : cases) {
        SelectionManager::DeselectAllUnits();
        if (c.selected != nullptr) {
            ASSERT_TRUE(SelectionManager::SelectUnit(c.selected));
        }
        Console::SetTooltip(39, nullptr);
        Console::BuildTooltip();
        EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 0), c.line) << (c.selected ? c.selected->GetKindId() : -1);
        EXPECT_TRUE(Box(TOOLTIP_BOX_LABELS).empty());
    }
}

// A unit over an own building that trains it gets the visit cursor and the
// building's training tip; other units, other buildings and an unfinished or
// damaged one do not.
TEST_F(ConsoleTooltipTest, AUnitOverABuildingThatTrainsItShowsTheVisitTip)
{
    LoadTipTexts();
    Unit* peasant = ConsoleTestGame::MakeUnit(5, 0);
    Unit* soldier = ConsoleTestGame::MakeUnit(7, 0, 24.0f, 20.0f);
    Building* trainer = ConsoleTestGame::MakeBuilding(4, 0, 40.0f, 40.0f);
    Building* other = ConsoleTestGame::MakeBuilding(6, 0, 60.0f, 40.0f);
    Building* enemy = ConsoleTestGame::MakeBuilding(4, 1, 40.0f, 60.0f);
    Building* unfinished = BuildingManager::CreateBuilding(4, 0, -1, 0);
    ASSERT_TRUE(peasant && soldier && trainer && other && enemy && unfinished);
    BuildingManager::PlaceBuilding(unfinished, Z_Vector(60.0f, 60.0f, 10.0f), 0.0f);
    // A building made complete starts at a tenth of its strength: mended.
    for (Building* b : {trainer, other, enemy})
        b->ChangeHitPoints(b->GetMaxHitPoints() << 16);
    ASSERT_FALSE(other->IsDamaged());
    const struct
    {
        std::vector<Unit*> selected;
        Building* building;
        int32_t cursor;
    } cases[] = {
        {{peasant}, trainer, 48},    {{soldier, peasant}, trainer, 48},
        {{soldier}, trainer, -1},    {{peasant}, other, -1},
        {{peasant}, enemy, -1},      {{peasant}, unfinished, 28},
        {{soldier}, unfinished, -1},
    };
    for (const auto& c : cases) {
        SelectionManager::DeselectAllUnits();
        for (Unit* u : c.selected)
            ASSERT_TRUE(SelectionManager::SelectUnit(u));
        Console::SetTooltip(0, nullptr);
        EXPECT_EQ(InterfaceMouse::HoverOverOwnBuilding(c.building), c.cursor)
            << c.building->GetKind() << " of " << c.building->GetOwner() << " for " << c.selected.size();
        if (c.cursor != 48) {
            EXPECT_EQ(Console::m_TooltipKind, 0);
            continue;
        }
        EXPECT_EQ(Console::m_TooltipKind, 20);
        EXPECT_EQ(Console::m_pTooltipObject, peasant) << "the unit the building trains, not the first selected";
        EXPECT_EQ(Console::m_pTooltipObject2, trainer);
        // The cursor leaves the kind as it is; the tip is the training tip.
        EXPECT_EQ(TooltipKindOfCursor(48, 20), -1);
        Console::BuildTooltip();
        EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 1).rfind("Makes a ", 0), 0u) << Line(TOOLTIP_BOX_TITLE, 1);
    }
    // A damaged building takes repairs.
    SelectionManager::DeselectAllUnits();
    ASSERT_TRUE(SelectionManager::SelectUnit(soldier) && SelectionManager::SelectUnit(peasant));
    EXPECT_EQ(InterfaceMouse::HoverOverOwnBuilding(other), -1);
    other->ChangeHitPoints(-(10 << 16));
    EXPECT_EQ(InterfaceMouse::HoverOverOwnBuilding(other), 28);
}

}  // namespace
