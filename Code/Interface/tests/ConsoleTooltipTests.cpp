/*
 * Checks the console's tooltips in a started test game: which kind of tip the pointer, the world
 * cursor or a hovered building brings up, and what then stands in the title, label, value and
 * description boxes. A test sets a kind directly or through a hover, builds the tooltip and reads
 * the boxes back line by line; some call the cost and training helpers themselves after an empty
 * build. The console's kind, stock figures and text table are static and shared, so a kind must be
 * set before the build that reads it, and a replaced text table has to be put back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Interface/Console.h"
#include "Interface/ConsoleControls.h"
#include "Interface/ConsoleTooltip.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/SelectionManager.h"
#include "Tools/TextTableCompiler/TextTableCompiler.h"
#include "UnitsAndBuildings/Unit.h"
#include "gui/Z_Label.h"
#include "gui/Z_Tooltip.h"
#include "support/ConsoleTestGame.h"
#include "support/InterfaceScratch.h"
#include "z_standard/Z_TextTable.h"

namespace {

// Starts a game and shows the dragon console for each test. The tip texts are loaded only by the
// tests that compare titles.
class ConsoleTooltipTest : public InterfaceScratchTest
{
protected:
    ConsoleTooltipTest() : InterfaceScratchTest("ot_tooltip_") {}

    void SetUp() override
    {
        InterfaceScratchTest::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function alone, so without this
        // check the game would start on a half-made set-up.
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(m_Game.Start(m_Root, &error)) << error;
        Z_Screen* s = Z_Screen::FromHandle(Console::SetSkin(CONSOLE_SKIN_DRAGON, 1));
        ASSERT_NE(s, nullptr);
        InterfaceManager::ShowConsole(CONSOLE_SKIN_DRAGON, 0, s);
        // Tests read the title's frame through this pointer without checking it again.
        ASSERT_NE(Console::m_TooltipFrame[0], nullptr);
    }
    void TearDown() override
    {
        // The console gets its own text table back before the game stops, so the shutdown does not
        // run with the test's table in place.
        TearDownTips();
        m_Game.Stop();
        InterfaceScratchTest::TearDown();
    }

    // Hands out a reference to the box's lines, not a copy; a later build changes what it shows.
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
        // The compiled file's extension ends in the current language's letter, while the load
        // below names only "tips" without an extension; the two must agree for the table to be
        // found.
        const std::string file = std::string("tips.zt") + static_cast<char>(Z_GetLanguageLetter() & 0xFF);
        ASSERT_TRUE(TextTableCompiler::CompileFile(WriteSource(), HostPath(file), &error)) << error;
        Z_String path;
        Z_HostPathToText(HostPath("tips").c_str(), path);
        m_Tips = Z_LoadTextTable(path);
        ASSERT_NE(m_Tips, nullptr);
        // The old pointer is saved only once the new table has loaded. If an ASSERT above returns
        // early, m_Tips is still null and TearDownTips leaves the console's pointer alone.
        m_SavedTips = Console::m_pTooltipText;
        Console::m_pTooltipText = Z_GetTextTable(m_Tips);
    }
    std::string WriteSource()
    {
        const std::string source = HostPath("tips.txt");
        // The temporary stream is closed at the end of this statement, so the whole source is on
        // disk before the compiler opens it. Row 96 holds <Unit> twice, which lets the training
        // test catch a replacement that stops after the first.
        std::ofstream(source) << "0 Hall\n23 Buy a point\n39 Herd\n44 Gather\n82 Rice:\n84 Nothing to gather\n"
                                 "96 Makes a <Unit> of you, <Unit>\n101 Water:\n110 Gear title\n111 Gear text\n"
                                 "36 Man it\n98 Trains your kind\n99 Nothing here\n"
                                 "120 Walker\n651 At the limit\n";
        return source;
    }
    void TearDownTips()
    {
        // Null means no table was loaded, so this can run after tests that never called
        // LoadTipTexts.
        if (m_Tips == nullptr)
            return;
        // The pointer is put back before the release; the other way round the console would
        // briefly point at a released table.
        Console::m_pTooltipText = m_SavedTips;
        Z_ReleaseTextTable(m_Tips);
        m_Tips = nullptr;
    }

    // Owned by the fixture. A non-null handle also marks that the console's text pointer has been
    // replaced.
    Z_TextTableHandle m_Tips = nullptr;
    // The console's earlier table, kept only to be put back; the fixture does not release it.
    Z_TextTable* m_SavedTips = nullptr;

    ConsoleTestGame m_Game;
};

TEST_F(ConsoleTooltipTest, ACostThePlayerCannotPayIsRedWithItsShortfall)
{
    Console::m_TooltipKind = 0;
    // Building kind 0 leaves the boxes empty, so the lines counted below come from ShowCosts
    // alone.
    Console::BuildTooltip();
    Console::m_LastRice = 120;
    Console::m_LastWater = 500;
    // Rice is short by 120 - 300 = -180, which adds a second value line; 50 water out of 500 is
    // covered and adds one. That makes three values, but two labels, as the zero costs add
    // nothing.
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
    // Clears the cost lines above; without it the single value expected below would be the fourth.
    Console::BuildTooltip();
    Console::m_YinShown = 5;
    Console::m_YangShown = 50;
    // The second argument is the kind: 1 compares 20 with the 50 yang, so there is no shortfall
    // line.
    Console::ShowPointCost(20, 1);
    ASSERT_EQ(Box(TOOLTIP_BOX_VALUES).size(), 1u);
    EXPECT_EQ(Box(TOOLTIP_BOX_VALUES)[0].colour, TOOLTIP_POINTS);
    // Kind 0 compares with yin: 5 - 20 = -15. The boxes were not cleared in between, so the new
    // lines follow the yang cost and the shortfall is the last one.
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
    // 40 rice against a cost of 100 leaves -60; the 50 water is covered, hence three values in
    // all.
    EXPECT_STREQ(Box(TOOLTIP_BOX_VALUES)[1].text.GetNarrow(), "(-60)");
    EXPECT_EQ(Console::m_TooltipFrameState[TOOLTIP_BOX_VALUES], 4u);

    // Fifty halls of player 0 in ten columns and five rows, 6 units apart, from (2, 2) to (56,
    // 26).
    for (int i = 0; i < 50; ++i)
        ASSERT_NE(ConsoleTestGame::MakeBuilding(2, 0, 2.0f + (i % 10) * 6.0f, 2.0f + (i / 10) * 6.0f), nullptr);
    // The kind and control set above are still in place, so this build differs from the first only
    // by the halls now standing.
    Console::BuildTooltip();
    EXPECT_EQ(Box(TOOLTIP_BOX_TITLE).size(), 2u);
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 1), "At the limit") << "text 651 itself, not tip row 651";
    // The title is box 0, so starting at the labels covers all the other boxes. An empty box must
    // also have its frame state back at 0, where the filled value box had 4.
    for (int32_t b = TOOLTIP_BOX_LABELS; b < TOOLTIP_BOX_COUNT; ++b) {
        EXPECT_TRUE(Box(b).empty()) << b;
        EXPECT_EQ(Console::m_TooltipFrameState[b], 0u) << b;
    }
}

// The screen's hover takes the focus without a callback: the console follows
// the hovered control each frame, and its tooltip element is started (and
// drawn once its delay is over) while the pointer rests on the control, and
// hidden when it leaves.
TEST_F(ConsoleTooltipTest, ThePointerRestingOnAButtonStartsItsTooltipAndLeavingHidesIt)
{
    Z_Screen* s = Console::GetScreen();
    Z_Control* menu = Console::FindControl(76);
    ASSERT_NE(menu, nullptr);
    Z_Tooltip* title = Console::m_TooltipFrame[0];
    uint32_t now = 1000;
    // One console frame: time moves on by 20, the console looks at the hover, and then the tooltip
    // is drawn with the same time.
    auto frame = [&] {
        now += 20;
        Console::OnFrame(now, s);
        Console::OnDrawTooltip(now, s);
    };
    // The hover is set on the screen at the control's middle, not passed to the console, so the
    // console has to pick it up in OnFrame.
    s->UpdateHover(menu->GetX() + menu->GetWidth() / 2, menu->GetY() + menu->GetHeight() / 2, 0);
    ASSERT_EQ(s->GetHover(), menu);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(Console::m_TooltipKind, 1);
    EXPECT_NE(title->GetState(), Z_Tooltip::HIDDEN);
    // Waits out the delay and the fade for at most 100 frames, or 2000 on the clock; a tooltip
    // that never shows fails the check below instead of hanging the test.
    for (int i = 0; i < 100 && title->GetState() != Z_Tooltip::SHOWN; ++i)
        frame();
    EXPECT_EQ(title->GetState(), Z_Tooltip::SHOWN);

    s->UpdateHover(0.5f, 0.3f, 0);  // over the world
    frame();
    EXPECT_EQ(Console::m_TooltipKind, 0);
    // One frame after leaving, the title may still be fading, so both states count as hidden.
    EXPECT_TRUE(title->GetState() == Z_Tooltip::HIDDEN || title->GetState() == Z_Tooltip::FADING_OUT);
}

TEST_F(ConsoleTooltipTest, ATitleOnlyTipIsThreeLinesHighAtLeast)
{
    Console::SetTooltip(23, nullptr);
    Console::BuildTooltip();
    EXPECT_EQ(Box(TOOLTIP_BOX_TITLE).size(), 1u);
    for (int32_t b = TOOLTIP_BOX_LABELS; b < TOOLTIP_BOX_COUNT; ++b)
        EXPECT_TRUE(Box(b).empty()) << b;
    const Z_Tooltip* title = Console::m_TooltipFrame[0];
    // There is one line of title, yet the height leaves room for three lines of text plus the
    // margin above and below.
    EXPECT_FLOAT_EQ(title->m_Height, 2.0f * title->m_MarginY + 3.0f * title->m_TextSize);
}

TEST_F(ConsoleTooltipTest, TheWorldCursorPicksTheKind)
{
    // A result of -1 keeps the current tip and 0 removes it. The current kind matters too: cursor
    // 34 keeps tip 27 but removes tip 4.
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
    // Unit kind 7 trained at building kind 2 costs 30 rice and 20 water. With 25 rice the
    // shortfall is 25 - 30 = -5, placed between the two costs.
    Console::ShowTrainingTip(7, 2);
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 0), "Hall");
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 1), "Makes a Walker of you, Walker") << "every <Unit> is replaced";
    ASSERT_EQ(Box(TOOLTIP_BOX_LABELS).size(), 2u);
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 0), "30");
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 1), "(-5)");
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 2), "20");

    // Empties the boxes again, as the tip helpers add to what is already there.
    Console::m_TooltipKind = 0;
    Console::BuildTooltip();
    Console::ShowLearningTip(ConsoleGearRow(3), 2);
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 1), "Gear title");
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 0), "40");
    EXPECT_EQ(Line(TOOLTIP_BOX_DESCRIPTION, 0), "Gear text");
    Console::ShowLearningTip(nullptr, 2);  // no gear: nothing more, no crash
    // Nothing has cleared the boxes since the gear's tip, so the two title lines are still that
    // tip's.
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
    // 60 rice against the price of 100 leaves -40.
    EXPECT_EQ(Line(TOOLTIP_BOX_VALUES, 1), "(-40)");
}

TEST_F(ConsoleTooltipTest, TheGatheringHintFollowsTheFirstSelectedUnit)
{
    LoadTipTexts();
    Unit* peasant = ConsoleTestGame::MakeUnit(5, 0);
    Unit* wolfPeasant = ConsoleTestGame::MakeUnit(51, 0, 22.0f, 20.0f);
    Unit* soldier = ConsoleTestGame::MakeUnit(7, 0, 24.0f, 20.0f);
    ASSERT_TRUE(peasant && wolfPeasant && soldier);
    // The expected line for each first selected unit; null stands for an empty selection.
    const struct
    {
        Unit* selected;
        const char* line;
    } cases[] = {
        {nullptr, "Nothing to gather"}, {peasant, "Gather"}, {wolfPeasant, "Herd"}, {soldier, "Nothing to gather"}};
    for (const auto& c : cases) {
        // A unit left selected from the previous case would stay first and decide the hint.
        SelectionManager::DeselectAllUnits();
        if (c.selected != nullptr) {
            ASSERT_TRUE(SelectionManager::SelectUnit(c.selected));
        }
        // Tooltip kinds and text rows are separate numbers: kind 39 shows row 44, 39 or 84,
        // depending on the selection.
        Console::SetTooltip(39, nullptr);
        Console::BuildTooltip();
        EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 0), c.line) << (c.selected ? c.selected->GetKindId() : -1);
        EXPECT_TRUE(Box(TOOLTIP_BOX_LABELS).empty());
    }
}

// A unit over an own building that trains it gets the visit cursor and the
// building's training tip; other units, other buildings and an unfinished or
// damaged one do not.
// Over a friendly building the selected units get the cursor of what a right
// click makes them do there, and the console the tooltip that goes with it.
TEST_F(ConsoleTooltipTest, OverAFriendlyBuildingTheCursorFollowsWhatTheUnitsDoThere)
{
    LoadTipTexts();
    // EXPECT is used because ASSERT needs a function returning void, and this one returns the
    // unit.
    auto unit = [](int32_t kind, float x, float y, int32_t owner = 0) {
        Unit* u = ConsoleTestGame::MakeUnit(kind, owner, x, y);
        EXPECT_NE(u, nullptr) << "unit kind " << kind;
        return u;
    };
    auto building = [](int32_t kind, float x, float y, int32_t owner = 0) {
        Building* b = ConsoleTestGame::MakeBuilding(kind, owner, x, y);
        EXPECT_NE(b, nullptr) << "building kind " << kind;
        // Hit points are changed in 1/65536 of a point, so whole points are shifted left by 16.
        if (b != nullptr)  // made complete at a tenth of its strength: mended
            b->ChangeHitPoints(b->GetMaxHitPoints() << 16);
        return b;
    };
    Unit* peasant = unit(5, 20.0f, 20.0f);
    Unit* soldier = unit(7, 24.0f, 20.0f);
    Unit* rider = unit(8, 28.0f, 20.0f);        // rides warhorses
    Unit* penPeasant = unit(51, 32.0f, 20.0f);  // the pen clan's peasant
    Unit* keeper = unit(55, 36.0f, 20.0f);      // a creature the pen keeps
    Unit* carrier = unit(5, 40.0f, 20.0f);
    Unit* horseman = unit(5, 44.0f, 20.0f);  // a peasant with a horse
    Unit* warhorse = unit(79, 48.0f, 20.0f);
    Building* trainer = building(4, 20.0f, 40.0f);  // peasant 5 -> soldier 7
    Building* hut = building(6, 30.0f, 40.0f);
    Building* tower = building(13, 40.0f, 40.0f);
    Building* stable = building(10, 50.0f, 40.0f);
    Building* pen = building(68, 60.0f, 40.0f);
    Building* well = building(14, 20.0f, 55.0f);
    Building* dock = building(52, 30.0f, 55.0f);  // docks soldiers
    Building* allyWell = building(14, 40.0f, 55.0f, 2);
    Building* allyHall = building(4, 50.0f, 55.0f, 2);
    Building* enemy = building(4, 60.0f, 55.0f, 1);
    // Created and placed directly, because MakeBuilding gives complete buildings and this one has
    // to stay a construction site.
    Building* site = BuildingManager::CreateBuilding(4, 0, -1, 0);
    ASSERT_NE(site, nullptr);
    BuildingManager::PlaceBuilding(site, Z_Vector(70.0f, 40.0f, 10.0f), 0.0f);
    // The alliance is declared from both sides. Player 1 is left out and serves as the enemy.
    PlayerManager::GetPlayer(0)->SetAlly(2);
    PlayerManager::GetPlayer(2)->SetAlly(0);
    ASSERT_TRUE(PlayerManager::AreAllies(0, 2));
    ASSERT_FALSE(PlayerManager::AreAllies(0, 1));
    // The load is what sets this peasant apart from the first one: at the hut it gets cursor 31,
    // the empty-handed one -1.
    carrier->m_Rice = 5;
    horseman->ClaimHorse(warhorse);
    Building* full = building(10, 70.0f, 55.0f);  // a stable with a horse in it
    Building* busyPen = building(68, 70.0f, 70.0f);
    // Both buildings are given the same horse; the rows for full and busyPen rest on their not
    // being empty.
    ASSERT_EQ(full->AddHorse(warhorse), 1);
    ASSERT_EQ(busyPen->AddHorse(warhorse), 1);
    // The docking row below relies on this game data, so a change in the data fails here first.
    ASSERT_EQ(dock->GetRow()->dockUnitKind, 7);

    // Units are selected in the order listed. A soldier ahead of a peasant still gets the
    // peasant's training visit at the trainer, but at the well the soldier decides. Cursor -1
    // means the building offers nothing, while cursor 0 comes with a hint, tip 21 or 22.
    const struct
    {
        std::vector<Unit*> selected;
        Building* building;
        int32_t cursor;
        int32_t tooltip;  // the console's tooltip kind the hover sets (0: none)
        Unit* tipUnit;    // the unit it is for
    } cases[] = {
        // Visits: training, docking, the kind the building makes.
        {{peasant}, trainer, 48, 20, peasant},
        {{soldier, peasant}, trainer, 48, 20, peasant},
        {{soldier}, dock, 48, 20, soldier},
        {{soldier}, trainer, 0, 21, soldier},
        // Peasants garrison a free tower; the others man it.
        {{peasant}, tower, 11, 0, nullptr},
        {{soldier, peasant}, tower, 50, 0, nullptr},
        // Stables: fetch a horse or a creature, bring a reserved horse back.
        {{rider}, full, 33, 0, nullptr},
        {{peasant}, full, 33, 0, nullptr},
        {{rider}, stable, 0, 22, rider},
        {{horseman}, stable, 45, 0, nullptr},
        {{penPeasant}, stable, 48, 20, penPeasant},
        {{keeper}, busyPen, 18, 0, nullptr},
        {{keeper}, pen, 0, 22, keeper},
        // Peasants' work: water, drop-off, building; the first unit decides.
        {{peasant}, well, 51, 0, nullptr},
        {{soldier, peasant}, well, 0, 22, soldier},
        {{carrier}, hut, 31, 0, nullptr},
        {{peasant}, hut, -1, 0, nullptr},
        {{soldier}, hut, -1, 0, nullptr},
        {{peasant}, site, 28, 0, nullptr},
        {{soldier}, site, 0, 22, soldier},
        // An ally's building: only the peasants' work; an enemy's: none.
        {{peasant}, allyWell, 51, 0, nullptr},
        {{peasant}, allyHall, -1, 0, nullptr},
        {{peasant}, enemy, -1, 0, nullptr},
    };
    for (const auto& c : cases) {
        SelectionManager::DeselectAllUnits();
        for (Unit* u : c.selected)
            ASSERT_TRUE(SelectionManager::SelectUnit(u));
        // Clears the previous row's tip; otherwise it could pass for this row's, and a row
        // expecting none would fail.
        Console::SetTooltip(0, nullptr);
        SCOPED_TRACE("building kind " + std::to_string(c.building->GetKind()) + " of player " +
                     std::to_string(c.building->GetOwner()) + ", first unit kind " +
                     std::to_string(c.selected[0]->GetKindId()));
        // The hover returns the cursor and sets the console's tooltip along the way, so the
        // tooltip checks have to follow it.
        EXPECT_EQ(InterfaceMouse::HoverOverBuilding(c.building, c.building->m_Position), c.cursor);
        EXPECT_EQ(Console::m_TooltipKind, c.tooltip);
        // The two object pointers are compared only where a tip is expected; they are not checked
        // for the other rows.
        if (c.tooltip != 0) {
            EXPECT_EQ(Console::m_pTooltipObject, c.tipUnit);
            EXPECT_EQ(Console::m_pTooltipObject2, c.building);
        }
    }

    // The cursor of a visit leaves the tip as it is: the training tip.
    SelectionManager::DeselectAllUnits();
    ASSERT_TRUE(SelectionManager::SelectUnit(peasant));
    ASSERT_EQ(InterfaceMouse::HoverOverBuilding(trainer, trainer->m_Position), 48);
    EXPECT_EQ(TooltipKindOfCursor(48, 20), -1);
    Console::BuildTooltip();
    // rfind with position 0 finds the text only at the very start, so this checks the beginning of
    // the line and leaves the unit's name open.
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 1).rfind("Makes a ", 0), 0u) << Line(TOOLTIP_BOX_TITLE, 1);
    // A damaged building takes the peasants' repairs.
    ASSERT_EQ(InterfaceMouse::HoverOverBuilding(hut, hut->m_Position), -1);
    hut->ChangeHitPoints(-(10 << 16));
    // The peasant is still selected and got -1 from the whole hut just before, so the ten lost
    // points alone bring up 28, the cursor also used for the construction site.
    EXPECT_EQ(InterfaceMouse::HoverOverBuilding(hut, hut->m_Position), 28);
    // A carried load goes to the hut first: water.
    carrier->m_Rice = 0;
    carrier->m_Water = 5;
    SelectionManager::DeselectAllUnits();
    ASSERT_TRUE(SelectionManager::SelectUnit(carrier));
    // The hut is still damaged, so 30 instead of 28 shows that the load comes before the repair.
    // The same amount of rice gave 31 in the table.
    EXPECT_EQ(InterfaceMouse::HoverOverBuilding(hut, hut->m_Position), 30);
}

// The tips a unit over a building brings up show their titles alone: the
// building makes the unit's kind (21), has nothing for it (22), or is a
// watchtower to man (cursor 50, tip 45).
TEST_F(ConsoleTooltipTest, TheTipsOfAUnitOverABuildingShowTheirTitles)
{
    LoadTipTexts();
    Unit* soldier = ConsoleTestGame::MakeUnit(7, 0);
    Building* trainer = ConsoleTestGame::MakeBuilding(4, 0, 40.0f, 40.0f);
    Building* well = ConsoleTestGame::MakeBuilding(14, 0, 60.0f, 40.0f);
    ASSERT_TRUE(soldier && trainer && well);
    ASSERT_TRUE(SelectionManager::SelectUnit(soldier));
    const struct
    {
        Building* building;
        int32_t kind;
        const char* title;
    } cases[] = {{trainer, 21, "Trains your kind"}, {well, 22, "Nothing here"}};
    for (const auto& c : cases) {
        // Starts from no tip, so the kind checked below can only come from this hover.
        Console::SetTooltip(0, nullptr);
        ASSERT_EQ(InterfaceMouse::HoverOverBuilding(c.building, c.building->m_Position), 0);
        ASSERT_EQ(Console::m_TooltipKind, c.kind);
        EXPECT_EQ(TooltipKindOfCursor(0, c.kind), -1) << "the hint cursor keeps the tip";
        Console::BuildTooltip();
        EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 0), c.title);
        EXPECT_EQ(Box(TOOLTIP_BOX_TITLE).size(), 1u);
        EXPECT_TRUE(Box(TOOLTIP_BOX_LABELS).empty() && Box(TOOLTIP_BOX_DESCRIPTION).empty());
    }
    ASSERT_EQ(TooltipKindOfCursor(50, 0), 45);
    // The tip is set by hand, as no tower stands in this test; the cursor's kind is checked above
    // and the kind's title here.
    Console::SetTooltip(45, nullptr);
    Console::BuildTooltip();
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 0), "Man it");
}

// A selected building shows its kind's name in the information area; a
// selected unit's portrait shows its kind's name as the tooltip, and an
// inactive portrait none.
TEST_F(ConsoleTooltipTest, TheSelectedBuildingAndUnitShowTheirKindsNames)
{
    LoadTipTexts();
    Building* hall = ConsoleTestGame::MakeBuilding(2, 0, 40.0f, 40.0f);
    Unit* walker = ConsoleTestGame::MakeUnit(7, 0);
    ASSERT_TRUE(hall && walker);
    hall->ChangeHitPoints(hall->GetMaxHitPoints() << 16);
    ASSERT_EQ(SelectionManager::SelectBuilding(hall), 1);
    // The console takes up the new selection in a frame, so its mode and label are read only after
    // one has run.
    ConsoleTestGame::Frame();
    ASSERT_EQ(Console::GetMode(), CONSOLE_MODE_BUILDING);
    // The cast is not checked at run time: control 167 has to be a label.
    const auto* name = static_cast<const Z_Label*>(Console::FindControl(167));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText().GetUtf8(), "Hall");

    SelectionManager::DeselectBuilding();
    ASSERT_TRUE(SelectionManager::SelectUnit(walker));
    ConsoleTestGame::Frame();
    ASSERT_EQ(Console::GetMode(), CONSOLE_MODE_UNIT);
    Z_Control* portrait = Console::FindControl(702);
    ASSERT_NE(portrait, nullptr);
    ASSERT_NE(portrait->GetFlags() & ZCF_ACTIVE, 0u);
    // Here the hover is handed straight to the console, without going through the screen's pointer
    // handling.
    Console::OnHover(portrait, nullptr);
    ASSERT_EQ(Console::m_TooltipKind, 7);
    Console::BuildTooltip();
    EXPECT_EQ(Line(TOOLTIP_BOX_TITLE, 0), "Walker");
    Console::OnHover(Console::FindControl(703), nullptr);
    // The rebuild has to remove the walker's name left in the title box by the first portrait.
    Console::BuildTooltip();
    EXPECT_TRUE(Box(TOOLTIP_BOX_TITLE).empty()) << "the second slot holds no unit";
}

}  // namespace
