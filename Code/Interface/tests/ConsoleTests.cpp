#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Interface/Console.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyCommands.h"
#include "Interface/MouseCursor.h"
#include "Interface/SelectionManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/ScreenWriter/ScreenWriter.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "gui/Z_Label.h"
#include "support/ConsoleTestGame.h"
#include "support/InterfaceScratch.h"
#include "z_standard/Z_File.h"

namespace {

const char* const kSkinNames[5] = {"", "Dragon", "Serpent", "Lotus", "Wolf"};

// Every control id the console's parts name, common to the four skins.
std::vector<uint32_t> CommonIds()
{
    std::vector<uint32_t> ids = {1,   2,   3,   4,   5,   6,   40,  43,  44,  45,  46,  47,  48,  49,  50,
                                 55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  73,  74,  75,
                                 76,  78,  95,  96,  97,  98,  99,  100, 141, 15,  41,  152, 161, 162, 163,
                                 164, 165, 166, 167, 168, 170, 171, 172, 173, 174, 182, 201, 351, 489, 595};
    auto range = [&](uint32_t a, uint32_t b) {
        for (uint32_t i = a; i <= b; ++i)
            ids.push_back(i);
    };
    range(7, 14), range(16, 39), range(67, 72), range(79, 94), range(101, 108), range(117, 124), range(125, 132);
    range(133, 140), range(142, 149), range(153, 160), range(254, 259), range(696, 761);
    return ids;
}

class ConsoleTest : public InterfaceScratchTest
{
protected:
    ConsoleTest() : InterfaceScratchTest("ot_console_") {}

    void SetUp() override
    {
        InterfaceScratchTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(m_Game.Start(m_Root, &error)) << error;
    }

    void TearDown() override
    {
        m_Game.Stop();
        InterfaceScratchTest::TearDown();
    }

    // Builds the skin's console and shows it on the game stack.
    Z_Screen* Build(int32_t skin)
    {
        Z_Screen* s = Z_Screen::FromHandle(Console::SetSkin(skin, 1));
        if (s != nullptr)
            InterfaceManager::ShowConsole(skin, 0, s);
        return s;
    }

    static void SetRice(uint32_t rice, uint32_t water) { ConsoleTestGame::SetResources(rice, water); }

    static Unit* Make(int32_t kind, int32_t player, float x = 20.0f, float y = 20.0f)
    {
        Unit* u = ConsoleTestGame::MakeUnit(kind, player, x, y);
        EXPECT_NE(u, nullptr);
        return u;
    }

    static Building* MakeBuilding(int32_t kind, int32_t player, float x, float y)
    {
        return ConsoleTestGame::MakeBuilding(kind, player, x, y);
    }

    static void Frame() { ConsoleTestGame::Frame(); }

    static bool Shown(uint32_t id)
    {
        const Z_Control* c = Console::FindControl(id);
        return c != nullptr && (c->GetFlags() & ZCF_VISIBLE) != 0;
    }
    static bool Active(uint32_t id)
    {
        const Z_Control* c = Console::FindControl(id);
        return c != nullptr && (c->GetFlags() & ZCF_ACTIVE) != 0;
    }

    ConsoleTestGame m_Game;
};

}  // namespace

// Every skin's screen loads through its screen-table row and holds every id
// the console names; the build buttons sit on distinct cells.
TEST_F(ConsoleTest, EverySkinLoadsWithEveryNamedControl)
{
    const uint32_t buildRanges[5][2] = {{0, 0}, {762, 774}, {790, 802}, {818, 829}, {845, 856}};
    const uint32_t techniqueRanges[5][2] = {{0, 0}, {775, 789}, {803, 817}, {830, 844}, {857, 871}};
    const uint32_t actionButtons[5] = {0, 183, 694, 354, 695};
    const size_t buildCounts[5] = {0, 13, 13, 12, 12};
    for (int32_t skin = 1; skin <= 4; ++skin) {
        SCOPED_TRACE(kSkinNames[skin]);
        Z_Screen* s = Build(skin);
        ASSERT_NE(s, nullptr) << Z_Screen::GetLoadError().GetUtf8();
        std::vector<uint32_t> ids = CommonIds();
        for (uint32_t id = buildRanges[skin][0]; id <= techniqueRanges[skin][1]; ++id)
            ids.push_back(id);
        ids.push_back(actionButtons[skin]);
        if (skin == 3)
            ids.insert(ids.end(), {510, 511, 512});
        std::string missing;
        for (uint32_t id : ids)
            if (s->FindControl(id) == nullptr)
                missing += " " + std::to_string(id);
        for (int32_t element : {0, 2, 3, 4, 5})
            if (s->FindElement(element) == nullptr)
                missing += " element" + std::to_string(element);
        EXPECT_EQ(missing, "") << "missing controls";

        ASSERT_EQ(Console::m_BuildButtons.size(), buildCounts[skin]);
        std::set<std::pair<float, float>> cells;
        for (const Z_Control* c : Console::m_BuildButtons)
            cells.insert({c->GetX(), c->GetY()});
        EXPECT_EQ(cells.size(), buildCounts[skin]) << "two build buttons share a cell";
        EXPECT_EQ(Console::m_TechniqueButtons.size(), techniqueRanges[skin][1] - techniqueRanges[skin][0] + 1);
        EXPECT_TRUE(Shown(76) && Active(76)) << "the menu button";
        EXPECT_FALSE(Shown(1)) << "the paused indicator";
        Console::Reset();
        InterfaceManager::Reset();
        InterfaceManager::SetDisplayMode(INTERFACE_MODE_GAME);
    }
    EXPECT_EQ(Console::SetSkin(7, 1), nullptr);
}

// The console's own buttons lie on the console's blocks: a click on one of
// them never reaches the world under it as well (where it would, for
// example, empty the selection that the idle-peasant button just made).
TEST_F(ConsoleTest, EveryButtonOfEverySkinLiesOverTheConsole)
{
    for (int32_t skin = 1; skin <= 4; ++skin) {
        SCOPED_TRACE(kSkinNames[skin]);
        Z_Screen* s = Build(skin);
        ASSERT_NE(s, nullptr) << Z_Screen::GetLoadError().GetUtf8();
        for (uint32_t id : {46u, 47u, 48u, 49u, 55u, 62u, 74u, 76u, 78u}) {
            const Z_Control* c = s->FindControl(id);
            ASSERT_NE(c, nullptr) << id;
            for (const float fx : {0.0f, 1.0f})
                for (const float fy : {0.0f, 1.0f})
                    EXPECT_EQ(InterfaceManager::IsPointOverConsole(c->GetX() + fx * c->GetWidth(),
                                                                   c->GetY() + fy * c->GetHeight()),
                              1)
                        << "a corner of button " << id << " lies off the console";
        }
        Console::Reset();
        InterfaceManager::Reset();
        InterfaceManager::SetDisplayMode(INTERFACE_MODE_GAME);
    }
}

// A campaign keeps the console of the same skin; a skirmish rebuilds it.
TEST_F(ConsoleTest, SameSkinRebuildsOnlyOutsideCampaigns)
{
    Z_ScreenHandle first = Console::SetSkin(CONSOLE_SKIN_DRAGON, 1);
    ASSERT_NE(first, nullptr);
    Console::m_Mode = CONSOLE_MODE_UNIT;
    Console::SetSkin(CONSOLE_SKIN_DRAGON, 1);
    EXPECT_EQ(Console::m_Mode, CONSOLE_MODE_NONE) << "a skirmish rebuilds the console";
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
    Console::m_Mode = CONSOLE_MODE_UNIT;
    EXPECT_EQ(Console::SetSkin(CONSOLE_SKIN_DRAGON, 1), Console::m_hScreen);
    EXPECT_EQ(Console::m_Mode, CONSOLE_MODE_UNIT) << "a campaign keeps it";
}

// The information mode follows the selection.
TEST_F(ConsoleTest, ModeFollowsTheSelection)
{
    ASSERT_NE(Build(CONSOLE_SKIN_DRAGON), nullptr);
    struct Case
    {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> units;  // kind, owner
        bool placing;
        int32_t mode;
    };
    const Case cases[] = {
        {"three peasants and a soldier", {{5, 0}, {5, 0}, {5, 0}, {7, 0}}, false, CONSOLE_MODE_UNITS},
        {"a soldier", {{7, 0}}, false, CONSOLE_MODE_UNIT},
        {"an enemy peasant", {{5, 1}}, false, CONSOLE_MODE_UNITS},
        {"three own peasants", {{5, 0}, {5, 0}, {5, 0}}, false, CONSOLE_MODE_BUILD},
        {"an own peasant placing a building", {{5, 0}}, true, CONSOLE_MODE_PLACEMENT},
        {"nothing", {}, false, CONSOLE_MODE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectionManager::DeselectAllUnits();
        for (const auto& [kind, owner] : c.units)
            ASSERT_EQ(SelectionManager::SelectUnit(Make(kind, owner)), 1);
        if (c.placing)
            InterfaceMouse::BeginPlacement(6);
        Frame();
        EXPECT_EQ(Console::GetMode(), c.mode);
        if (c.placing) {
            EXPECT_EQ(Console::m_CancelButton->GetId(), 52u) << "the cancel button cancels the placement";
            InterfaceMouse::CancelPlacement();
        }
    }
    EXPECT_EQ(Console::m_CancelButton->GetId(), 50u) << "leaving the mode gives the id back";
}

// With three own peasants selected the clan's build buttons show; each is
// enabled while affordable and greyed otherwise, and with 50 buildings owned
// every one is disabled.
TEST_F(ConsoleTest, BuildButtonsFollowPricesAndTheBuildingLimit)
{
    ASSERT_NE(Build(CONSOLE_SKIN_DRAGON), nullptr);
    for (int i = 0; i < 3; ++i)
        SelectionManager::SelectUnit(Make(5, 0, 10.0f + i, 10.0f));
    Frame();
    ASSERT_EQ(Console::GetMode(), CONSOLE_MODE_BUILD);
    Z_Control* hall = Console::FindControl(762);    // kind 2
    Z_Control* dock = Console::FindControl(763);    // kind 3 needs a kind 2
    Z_Control* unused = Console::FindControl(774);  // names no kind
    ASSERT_TRUE(hall && dock && unused);
    EXPECT_TRUE(Shown(762) && Active(762));
    EXPECT_FALSE(Shown(774));
    EXPECT_FALSE(hall->IsDisabled());
    EXPECT_EQ(hall->GetColor(), COLOR_BUTTON_READY);
    EXPECT_TRUE(dock->IsDisabled()) << "its requirement is missing";
    EXPECT_EQ(dock->GetDisabledColor(), COLOR_BUTTON_UNAVAILABLE);

    SetRice(99, 1000);
    Frame();
    EXPECT_TRUE(hall->IsDisabled());
    EXPECT_EQ(hall->GetDisabledColor(), COLOR_BUTTON_UNAFFORDABLE);

    SetRice(1000, 1000);
    for (int i = 0; i < 50; ++i)
        ASSERT_NE(MakeBuilding(2, 0, 2.0f + (i % 10) * 6.0f, 2.0f + (i / 10) * 6.0f), nullptr);
    ASSERT_EQ(BuildingManager::GetPlayerBuildingCount(0), 50u);
    Frame();
    for (const Z_Control* c : Console::m_BuildButtons) {
        SCOPED_TRACE(c->GetId());
        EXPECT_TRUE(c->IsDisabled());
        EXPECT_EQ(c->GetDisabledColor(), COLOR_BUTTON_UNAVAILABLE);
    }
}

// A building shows the technique buttons its mission (or, without one, the
// game) opened, greyed until the player can pay; the set of open techniques
// grows as a mission opens them one by one, a high number first.
TEST_F(ConsoleTest, ABuildingShowsTheOpenedTechniqueButtonsUsableOnceAffordable)
{
    ASSERT_NE(Build(CONSOLE_SKIN_DRAGON), nullptr);
    for (int32_t t : {23, 7, 0})
        Console::EnableTechnique(t, 0);
    Console::EnableTechnique(4, 1);
    Console::EnableTechnique(5, 1);
    Building* hall = MakeBuilding(2, 0, 20.0f, 20.0f);
    ASSERT_NE(hall, nullptr);
    ASSERT_EQ(SelectionManager::SelectBuilding(hall), 1);
    Frame();
    ASSERT_EQ(Console::GetMode(), CONSOLE_MODE_BUILDING);
    EXPECT_TRUE(Shown(775) && Active(775)) << "technique 4";
    EXPECT_TRUE(Shown(776) && Active(776)) << "technique 5";
    EXPECT_FALSE(Shown(777)) << "technique 0 is not open";
    EXPECT_TRUE(Console::FindControl(775)->IsDisabled()) << "no Yang point yet";
    PlayerManager::GetPlayer(0)->m_Yang = 1;
    Frame();
    EXPECT_FALSE(Console::FindControl(775)->IsDisabled());
    EXPECT_FALSE(Console::FindControl(776)->IsDisabled());
}

// Paging the grid: twelve units page to the last full page, five stay on
// the first; the arrows show where a page is left.
TEST_F(ConsoleTest, GridPagesStopAtTheLastFullPage)
{
    ASSERT_NE(Build(CONSOLE_SKIN_SERPENT), nullptr);
    for (int i = 0; i < 12; ++i)
        SelectionManager::SelectUnit(Make(7, 0, 5.0f + i, 20.0f));
    Frame();
    ASSERT_EQ(Console::GetMode(), CONSOLE_MODE_UNITS);
    EXPECT_TRUE(Shown(96));
    EXPECT_FALSE(Shown(97));
    Console::PageGridForward();
    EXPECT_EQ(Console::m_GridFirst, 4u);
    Frame();
    EXPECT_FALSE(Shown(96));
    EXPECT_TRUE(Shown(97));
    EXPECT_EQ(Console::m_Grid[7].kind, 7);
    Console::PageGridBack();
    EXPECT_EQ(Console::m_GridFirst, 0u);

    while (SelectionManager::GetSelectedCount() > 5)
        SelectionManager::DeselectUnit(SelectionManager::GetSelectedUnit(0), 1);
    Console::PageGridForward();
    EXPECT_EQ(Console::m_GridFirst, 0u);
    Frame();
    EXPECT_EQ(Console::m_GridShown, 5u);
    EXPECT_FALSE(Shown(702 + 5)) << "slots past the units are cleared";
}

// A grid slot's number shows its unit's gear charges; gear without a count,
// or no gear, shows none.
TEST_F(ConsoleTest, GridNumbersShowTheGearsCharges)
{
    ASSERT_NE(Build(CONSOLE_SKIN_SERPENT), nullptr);
    Unit* counted = Make(7, 0, 5.0f, 20.0f);
    Unit* plain = Make(7, 0, 6.0f, 20.0f);
    Unit* bare = Make(7, 0, 7.0f, 20.0f);
    ASSERT_TRUE(counted && plain && bare);
    counted->EquipBattleGear(4);
    plain->EquipBattleGear(3);
    ASSERT_EQ(counted->GetGearCharges(), 3);
    for (Unit* u : {counted, plain, bare})
        ASSERT_TRUE(SelectionManager::SelectUnit(u));
    Frame();
    ASSERT_EQ(Console::GetMode(), CONSOLE_MODE_UNITS);
    ASSERT_TRUE(Shown(125));
    const Z_Control* number = Console::FindControl(125);
    ASSERT_NE(number, nullptr);
    EXPECT_STREQ(static_cast<const Z_Label*>(number)->GetText().GetNarrow(), "3");
    EXPECT_FALSE(Shown(126)) << "gear without a count";
    EXPECT_FALSE(Shown(127)) << "no gear";
}

// A gear whose ability is always on shows its button, which cannot be
// pressed: a press does nothing. A gear whose ability is ready has its
// button enabled, and a press acts on it.
TEST_F(ConsoleTest, GridAbilityButtonOfAnAlwaysOnAbilityCannotBePressed)
{
    ASSERT_NE(Build(CONSOLE_SKIN_SERPENT), nullptr);
    Unit* switched = Make(7, 0, 5.0f, 20.0f);
    Unit* always = Make(7, 0, 6.0f, 20.0f);
    ASSERT_TRUE(switched && always);
    switched->EquipBattleGear(4);
    always->EquipBattleGear(5);
    for (Unit* u : {switched, always})
        ASSERT_TRUE(SelectionManager::SelectUnit(u));
    Frame();
    ASSERT_EQ(Console::GetMode(), CONSOLE_MODE_UNITS);
    const Z_Control* first = Console::FindControl(730);
    const Z_Control* second = Console::FindControl(731);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(Shown(730) && Shown(731));
    EXPECT_FALSE(first->IsDisabled());
    EXPECT_TRUE(second->IsDisabled());
    const int32_t awaiting = always->m_GearAwaitingTarget;
    Console::UseGridAbility(1);
    EXPECT_EQ(always->m_GearAwaitingTarget, awaiting);
    EXPECT_FALSE(InterfaceManager::IsTechniqueArmed());
    // Ability 1 takes a target here: the press waits for it.
    Console::UseGridAbility(0);
    EXPECT_TRUE(InterfaceManager::IsTechniqueArmed());
    EXPECT_EQ(InterfaceManager::GetTechniqueUnit(), switched->GetHandle());
    // Nor does the special-action key switch it.
    InterfaceManager::ArmTechnique(0, 0);
    InterfaceManager::SetInputEnabled(1);
    KeyCommands::Install();
    SelectionManager::DeselectAllUnits();
    ASSERT_TRUE(SelectionManager::SelectUnit(always));
    always->SetGearAwaitingTarget(0);
    Frame();
    KeyCommands::Run(132);
    EXPECT_EQ(always->m_GearAwaitingTarget, 0);
    EXPECT_FALSE(InterfaceManager::IsTechniqueArmed());
    // While the key arms the other unit's aimed gear.
    SelectionManager::DeselectAllUnits();
    ASSERT_TRUE(SelectionManager::SelectUnit(switched));
    Frame();
    KeyCommands::Run(132);
    EXPECT_TRUE(InterfaceManager::IsTechniqueArmed());
}

// Counters: a label is rewritten only when its pair changes; tokens stop at
// ten.
TEST_F(ConsoleTest, CountersAndTokens)
{
    ASSERT_NE(Build(CONSOLE_SKIN_WOLF), nullptr);
    Player* p = PlayerManager::GetPlayer(0);
    p->m_RiceLimit = 2000;
    SetRice(120, 30);
    p->m_Yin = 12;
    Frame();
    const auto* rice = static_cast<const Z_Label*>(Console::FindControl(170));
    EXPECT_EQ(rice->GetText().GetUtf8(), "120/2000");
    uint32_t shownTokens = 0;
    for (uint32_t id = 710; id <= 719; ++id)
        shownTokens += Shown(id) ? 1u : 0u;
    EXPECT_EQ(shownTokens, 10u);
    EXPECT_EQ(Console::m_YinShown, 12u);

    // A label changed behind the console's back stays until its pair changes.
    const_cast<Z_Label*>(rice)->SetText(Z_String("x"));
    Frame();
    EXPECT_EQ(rice->GetText().GetUtf8(), "x");
    SetRice(121, 30);
    Frame();
    EXPECT_EQ(rice->GetText().GetUtf8(), "121/2000");
}

// While the clock is paused only the menu and roster buttons act, the
// paused indicator shows and the hover frames hide.
TEST_F(ConsoleTest, PausedConsoleTakesOnlyMenuAndRoster)
{
    ASSERT_NE(Build(CONSOLE_SKIN_DRAGON), nullptr);
    gGameClock.Pause(0);
    Frame();
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(73));

    Console::OnButton(Console::FindControl(56), Console::GetScreen());
    EXPECT_EQ(Console::m_DemolishArmed, 0) << "a paused game ignores the demolish button";
    Console::OnButton(Console::FindControl(55), Console::GetScreen());
    EXPECT_EQ(Console::m_RosterOpen, 1) << "the roster button still works";

    gGameClock.Resume(0);
    Frame();
    EXPECT_FALSE(Shown(1));
    Console::OnButton(Console::FindControl(74), Console::GetScreen());
    EXPECT_TRUE(InterfaceManager::IsOrderArmed());
    EXPECT_EQ(InterfaceManager::GetArmedOrderKind(), 0);
    Console::OnButton(Console::FindControl(74), Console::GetScreen());
    EXPECT_FALSE(InterfaceManager::IsOrderArmed()) << "a second click disarms";
}

// Hovering a control sets the tooltip kind by its id, with its cost parts.
TEST_F(ConsoleTest, HoverChoosesTheTooltipKind)
{
    ASSERT_NE(Build(CONSOLE_SKIN_LOTUS), nullptr);
    struct Case
    {
        uint32_t id;
        int32_t kind;
        uint32_t parts[3];
    };
    const Case cases[] = {
        {818, 2, {4, 4, 4}},  {830, 5, {0, 0, 0}},  {733, 6, {0, 0, 4}}, {705, 7, {0, 0, 0}},  {6, 11, {0, 0, 0}},
        {49, 18, {4, 4, 0}},  {69, 8, {4, 4, 4}},   {78, 19, {0, 0, 0}}, {100, 17, {0, 0, 0}}, {511, 9, {4, 4, 0}},
        {595, 10, {4, 4, 0}}, {715, 14, {4, 4, 0}}, {76, 1, {0, 0, 0}},  {790, 2, {4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Z_Control* control = Console::FindControl(c.id);
        Console::OnLeave(nullptr, nullptr);
        if (control == nullptr) {
            // Another skin's build button: the kind does not depend on the skin.
            Z_Button other;
            other.m_Id = c.id;
            Console::OnHover(&other, nullptr);
        } else {
            Console::OnHover(control, nullptr);
        }
        EXPECT_EQ(Console::m_TooltipKind, c.kind);
        EXPECT_EQ(Console::m_TooltipFrameState[0], 4u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Console::m_TooltipFrameState[i + 1], c.parts[i]) << "part " << i + 3;
    }
    Console::OnLeave(nullptr, nullptr);
    EXPECT_EQ(Console::m_TooltipKind, 0);
}

// The screen edges scroll the camera with the corner and side cursors.
TEST_F(ConsoleTest, EdgeScrollCursors)
{
    ASSERT_NE(Build(CONSOLE_SKIN_DRAGON), nullptr);
    struct Case
    {
        int32_t x, y;
        int32_t cursor;  // -1: not handled
    };
    const Case cases[] = {
        {0, 10, 40},    {0, 600, 35},   {0, 300, 37},  {50, 0, 40},    {780, 0, 41},   {400, 0, 39},   {50, 599, 35},
        {780, 599, 36}, {400, 599, 34}, {799, 50, 41}, {799, 560, 36}, {799, 300, 38}, {400, 300, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        InterfaceManager::SetCursor(26);
        EXPECT_EQ(Console::EdgeScroll(c.x, c.y, 800, 600), c.cursor >= 0 ? 1 : 0);
        EXPECT_EQ(InterfaceManager::GetCursor(), c.cursor >= 0 ? c.cursor : 26);
    }
}

// Panels: the menu pauses a running game and resumes it; a game that was
// paused stays paused; the roster closes under the menu and comes back;
// kind 8 opens nothing; a script can forbid every panel.
TEST_F(ConsoleTest, GameMenuPausesAndRestores)
{
    ASSERT_NE(Build(CONSOLE_SKIN_DRAGON), nullptr);
    // A stand-in menu panel: a screen with its sliding frame.
    ScreenDesc desc;
    desc.Add("picture", {{"id", "348"}, {"x", "0.3"}, {"y", "0.2"}, {"w", "0.4"}, {"h", "0.5"}});
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ScreenEncode(desc, bytes, error)) << error;
    ASSERT_TRUE(ScreenWriteFile(HostPath("Interface/Menu.zsr"), bytes));
    ConsolePanel menu;
    menu.screen = Z_Screen::Load(Z_String(Z_GetStartupDirectory()) + u"\\Interface\\Menu.zsr");
    ASSERT_NE(menu.screen, nullptr);
    menu.home = Z_Vector(0.3f, 0.2f, 0.5f);
    Console::m_Panels[CONSOLE_SLOT_GAME_MENU] = &menu;

    InputBindings::SetMode(0);
    Console::m_RosterOpen = 1;
    Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 1);
    EXPECT_TRUE(gGameClock.IsPaused());
    EXPECT_EQ(menu.in, 1);
    EXPECT_EQ(InterfaceManager::IsModalPanelOpen(), 1);
    EXPECT_EQ(InterfaceManager::IsConsoleShown(), 0);
    EXPECT_EQ(InputBindings::GetMode(), 1);
    EXPECT_EQ(Console::m_RosterOpen, 0) << "the menu closes the roster";
    EXPECT_FALSE(Shown(76));

    Console::m_ResumeGame = 1;
    Console::CloseGameMenu();
    EXPECT_FALSE(gGameClock.IsPaused());
    EXPECT_EQ(Console::m_RosterOpen, 1) << "and reopens it";
    EXPECT_EQ(InterfaceManager::IsModalPanelOpen(), 0);
    EXPECT_EQ(InterfaceManager::IsConsoleShown(), 1);
    EXPECT_EQ(InputBindings::GetMode(), 0);
    EXPECT_TRUE(Shown(76));

    gGameClock.Pause(0);
    Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 1);
    Console::m_ResumeGame = 1;
    Console::CloseGameMenu();
    EXPECT_TRUE(gGameClock.IsPaused()) << "a game paused before the menu stays paused";
    gGameClock.Resume(0);

    const uint32_t pushed = InterfaceManager::GetStack(INTERFACE_MODE_GAME).GetCount();
    Console::OpenPanel(8, 1);
    EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_GAME).GetCount(), pushed);
    Console::SetSaveLoadFlag(0);
    Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 1);
    EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_GAME).GetCount(), pushed);
    EXPECT_FALSE(gGameClock.IsPaused());
    Console::m_Panels[CONSOLE_SLOT_GAME_MENU] = nullptr;
    Z_Screen::Release(menu.screen);
}

// A selected building: reselecting it keeps the display, another building
// rebuilds it in the same frame; the demolish button asks for a
// confirmation, which sends the demolish command and drops the selection.
TEST_F(ConsoleTest, BuildingModeAndDemolishConfirmation)
{
    ASSERT_NE(Build(CONSOLE_SKIN_DRAGON), nullptr);
    Building* hall = MakeBuilding(2, 0, 10.0f, 10.0f);
    Building* other = MakeBuilding(2, 0, 30.0f, 30.0f);
    ASSERT_TRUE(hall && other);
    hall->SetHealthPct(100 << 16);
    ASSERT_EQ(SelectionManager::SelectBuilding(hall), 1);
    Frame();
    ASSERT_EQ(Console::GetMode(), CONSOLE_MODE_BUILDING);
    EXPECT_EQ(Console::m_pBuilding, hall);
    EXPECT_TRUE(Shown(6) && Shown(163) && Shown(167));
    // A rebuilt display would show the building icon again.
    Console::GetScreen()->HideControl(Console::FindControl(6));
    Frame();
    EXPECT_FALSE(Shown(6)) << "reselecting keeps the display";
    SelectionManager::SelectBuilding(other);
    Frame();
    EXPECT_EQ(Console::m_pBuilding, other);
    EXPECT_TRUE(Shown(6)) << "another building rebuilds it";
    SelectionManager::SelectBuilding(hall);
    Frame();

    ASSERT_TRUE(hall->IsComplete());
    EXPECT_TRUE(Shown(56) && Active(56));
    Console::OnButton(Console::FindControl(56), Console::GetScreen());
    EXPECT_EQ(Console::m_DemolishArmed, 1);
    Frame();
    EXPECT_TRUE(Shown(58) && Shown(57) && Shown(168));
    EXPECT_FALSE(Shown(56));
    Console::OnButton(Console::FindControl(57), Console::GetScreen());
    EXPECT_EQ(Console::m_DemolishArmed, 0);
    EXPECT_FALSE(Shown(58));

    Console::OnButton(Console::FindControl(56), Console::GetScreen());
    Frame();
    gNetCommandBuffer.Reset();
    const int32_t commands = gNetGameManager.GetInGameCommands();
    gNetGameManager.SetInGameCommands(1);
    Console::OnButton(Console::FindControl(58), Console::GetScreen());
    gNetGameManager.SetInGameCommands(commands);
    uint32_t size = 0;
    const uint8_t* data = gNetCommandBuffer.GetData(&size);
    ASSERT_GE(size, 8u);
    EXPECT_EQ(data[0] | data[1] << 8, NETCMD_DESTROY_BUILDING);
    EXPECT_EQ(data[2] | data[3] << 8, hall->GetHandle());
    EXPECT_EQ(SelectionManager::GetSelectedBuilding(), nullptr);
    gNetCommandBuffer.Reset();
}

// Loading a skin's screen leaves the current folder where it was: the
// level's relative material and texture folders resolve against it.
TEST_F(ConsoleTest, LoadingTheConsoleKeepsTheCurrentFolder)
{
    MakeFolder("Level");
    Z_String level;
    Z_HostPathToText(HostPath("Level").c_str(), level);
    ASSERT_TRUE(Z_SetCurrentDirectory(level));
    Z_String before, after;
    Z_GetCurrentDirectory(before);
    ASSERT_NE(InterfaceManager::LoadScreenById(90), nullptr);
    Z_GetCurrentDirectory(after);
    EXPECT_EQ(after.GetUtf8(), before.GetUtf8());
    EXPECT_EQ(InterfaceManager::LoadScreenById(0), nullptr) << "a row without a screen file";
}
