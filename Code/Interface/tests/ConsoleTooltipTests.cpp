#include <gtest/gtest.h>

#include <string>

#include "Buildings/BuildingManager.h"
#include "Interface/Console.h"
#include "Interface/ConsoleTooltip.h"
#include "Interface/InterfaceManager.h"
#include "gui/Z_Tooltip.h"
#include "support/ConsoleTestGame.h"
#include "support/InterfaceScratch.h"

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
        m_Game.Stop();
        InterfaceScratchTest::TearDown();
    }

    static const std::vector<ConsoleTooltipLine>& Box(int32_t b) { return GetConsoleTooltipBox(b); }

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

}  // namespace
