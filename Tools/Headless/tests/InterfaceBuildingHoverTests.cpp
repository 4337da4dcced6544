// The game view with one of the local player's buildings selected: what the
// cursor shows over the map, what the console's tooltip tells, and what a
// right click sends. A two-player game run by the harness, seen by a
// top-down camera on the recording renderer, with mouse input injected at
// the platform layer on the fake clock.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Interface/Console.h"
#include "Interface/GameCamera.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/SelectionManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatInput.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatTime.h"
#include "Platform/PlatWindow.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_Tooltip.h"
#include "support/GameViewTest.h"
#include "z_standard/Z_ByteOrder.h"

// Named: the test programs are built as unity sources.
namespace building_hover {

using game_view_test::BufferedRecords;
using game_view_test::GameViewTest;
using game_view_test::Record;
using test_level::WriteTestLevel;

// 64 x 64 world units of flat meadow for two players, with a pond in the
// east.
const char* const kHoverLevel = R"(
name "Hover Test"
size 32 32
players 2
header 4 1
textureset "Meadow" 2
texture "grass_a01.tga"
ground 0 0
height flat 2
height hill 60 44 5 -3
water 1 1.0 55 38 64 50
waterpoint "pond" 56 44
player 0 0 0 0
player 1 1 1 1
start 8 56
start 56 56
)";

// Clan 0's training hall (walker 3 and peasant 5 -> soldier 7, soldier 7 ->
// archer 12), its talisman house (soldiers and archers take gear of the
// type fitted there), well and peasant hut; clan 2's watchtower.
constexpr int32_t kHall = 2, kTalismanHouse = 4, kWell = 14, kHut = 6, kLinkedTower = 53;
constexpr int32_t kSoldierKind = 7;

class BuildingHoverTest : public GameViewTest
{
protected:
    void SetUp() override
    {
        static const std::string level = WriteTestLevel(kHoverLevel, "ot_hover_test", "Hover Test");
        // A soldier each keeps both players in the game.
        StartView(level, "0 create_unit 7 0 4 60\n0 create_unit 7 1 60 60\n");
        if (HasFatalFailure())
            return;
        // The harness builds no console skin: the tooltip state needs its
        // background element to take a kind.
        Console::m_TooltipFrame[0] = &m_TooltipFrame;
    }

    void TearDown() override
    {
        Console::m_TooltipFrame[0] = nullptr;
        GameViewTest::TearDown();
    }

    static Building* Place(int32_t kind, int32_t owner, float x, float y, int32_t complete = 1)
    {
        Building* b = BuildingManager::CreateBuilding(kind, owner, -1, complete);
        EXPECT_NE(b, nullptr) << kind;
        if (b == nullptr)
            return nullptr;
        BuildingManager::PlaceBuilding(b, Z_Vector(x, y, gLevel.GetTerrain()->GetHeight(x, y)), 0.0f);
        if (complete)
            b->SetHealthPct(100 << 16);
        return b;
    }

    // A right click where the cursor rests: the records it buffered.
    static std::vector<Record> RightClick()
    {
        gNetCommandBuffer.Reset();
        int32_t x, y;
        InterfaceMouse::GetCursor(&x, &y);
        Button(SDL_BUTTON_RIGHT, true, x, y);
        Button(SDL_BUTTON_RIGHT, false, x, y);
        return BufferedRecords();
    }

    // Selects the building with a left click and lets the selection reach
    // every player's replicated state.
    void Select(Building* b)
    {
        Hover(b->m_Position);
        int32_t x, y;
        InterfaceMouse::GetCursor(&x, &y);
        Button(SDL_BUTTON_LEFT, true, x, y);
        Button(SDL_BUTTON_LEFT, false, x, y);
        RunTurns(6);
        ASSERT_EQ(SelectionManager::GetSelectedBuilding(), b);
    }

    Z_Tooltip m_TooltipFrame;
};

// A selected hall's cursor sends its units on to another own complete
// building that takes them (by training them further or fitting their
// gear), else to a gathering point where they can walk, and the click sends
// that building or the point; a hut points its peasants at water. The
// console tells the selected building's name.
TEST_F(BuildingHoverTest, TheCursorOfASelectedBuildingFollowsWhereItsUnitsGo)
{
    Building* hall = Place(kHall, 0, 16.0f, 30.0f);
    Building* house = Place(kTalismanHouse, 0, 30.0f, 30.0f);
    Building* otherHall = Place(kHall, 0, 44.0f, 30.0f);
    Building* well = Place(kWell, 0, 16.0f, 44.0f);
    Building* site = Place(kTalismanHouse, 0, 30.0f, 44.0f, 0);
    Building* foreign = Place(kTalismanHouse, 1, 44.0f, 44.0f);
    Building* hut = Place(kHut, 0, 24.0f, 56.0f);
    ASSERT_TRUE(hall && house && otherHall && well && site && foreign && hut);
    RunTurns(2);
    const Z_Vector pond(60.0f, 44.0f, 0.0f), meadow(36.0f, 54.0f, 2.0f);
    const struct
    {
        Building* selected;
        Building* over;  // null: the point
        Z_Vector point;
        int32_t cursor;
        uint16_t command;
    } cases[] = {
        {hall, house, {}, 48, NETCMD_TARGET_BUILDING},      // its soldiers' gear is fitted there
        {hall, otherHall, {}, 48, NETCMD_TARGET_BUILDING},  // trains its soldiers on
        {hall, well, {}, 17, NETCMD_TARGET_BUILDING},
        {hall, site, {}, 17, NETCMD_TARGET_BUILDING},
        {hall, foreign, {}, 17, NETCMD_TARGET_BUILDING},
        {hall, hall, {}, 17, NETCMD_TARGET_BUILDING},
        {hall, nullptr, meadow, 17, NETCMD_MOVE},
        {hall, nullptr, pond, 25, NETCMD_MOVE},
        {hut, house, {}, 17, NETCMD_TARGET_BUILDING},  // a hut trains nothing
        {hut, nullptr, pond, 51, NETCMD_GATHER_WATER_AT},
    };
    Building* selected = nullptr;
    for (const auto& c : cases) {
        const Z_Vector at = c.over != nullptr ? c.over->m_Position : c.point;
        SCOPED_TRACE("selected kind " + std::to_string(c.selected->GetKind()) + " over " +
                     (c.over != nullptr ? "kind " + std::to_string(c.over->GetKind())
                                        : std::to_string(at.x) + "," + std::to_string(at.y)));
        if (c.selected != selected) {
            Select(c.selected);
            selected = c.selected;
        }
        Hover(at);
        EXPECT_EQ(InterfaceMouse::GetHoverCursor(), c.cursor);
        EXPECT_EQ(Console::m_TooltipKind, 27);
        EXPECT_EQ(Console::m_pTooltipObject, c.selected);
        const std::vector<Record> records = RightClick();
        gNetCommandBuffer.Reset();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].id, c.command);
        if (c.command == NETCMD_TARGET_BUILDING) {
            EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 14), c.over->GetHandle());
        }
    }
}

// The garrison of a selected clan-2 tower moves to another of the player's
// empty towers: the cursor offers it, the console names the move, and the
// click's turn sends the garrison over. A tower that is taken, or a selected
// tower without a garrison, only gets the gathering point.
TEST_F(BuildingHoverTest, AGarrisonMovesBetweenTowersWhereTheCursorOffersIt)
{
    Building* from = Place(kLinkedTower, 0, 20.0f, 30.0f);
    Building* to = Place(kLinkedTower, 0, 44.0f, 30.0f);
    Building* taken = Place(kLinkedTower, 0, 20.0f, 50.0f);
    Building* empty = Place(kLinkedTower, 0, 44.0f, 50.0f);
    ASSERT_TRUE(from && to && taken && empty);
    Unit* guard = UnitManager::CreateUnit(kSoldierKind, 0, Z_Vector(10.0f, 10.0f, 2.0f), 0.0f);
    Unit* other = UnitManager::CreateUnit(kSoldierKind, 0, Z_Vector(12.0f, 10.0f, 2.0f), 0.0f);
    ASSERT_TRUE(guard && other);
    guard->PutInTowerAtOnce(from);
    other->PutInTowerAtOnce(taken);
    RunTurns(2);
    ASSERT_EQ(from->GetGarrison(), guard);

    Select(empty);
    Hover(to->m_Position);
    EXPECT_EQ(InterfaceMouse::GetHoverCursor(), 17);

    Select(from);
    Hover(taken->m_Position);
    EXPECT_EQ(InterfaceMouse::GetHoverCursor(), 17);
    Hover(to->m_Position);
    EXPECT_EQ(InterfaceMouse::GetHoverCursor(), 48);
    EXPECT_EQ(Console::m_TooltipKind, 51);
    EXPECT_EQ(Console::m_pTooltipObject, from);
    EXPECT_EQ(Console::m_pTooltipObject2, to);
    const std::vector<Record> records = RightClick();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].id, NETCMD_TARGET_BUILDING);
    EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 14), to->GetHandle());
    for (int i = 0; i < 10 && guard->GetCurrentOrderKind() != ORDER_TOWER_TELEPORT; ++i)
        RunTurns(1);
    ASSERT_EQ(guard->GetCurrentOrderKind(), ORDER_TOWER_TELEPORT);
    // On its way the garrison is offered no second move.
    Hover(empty->m_Position);
    EXPECT_EQ(InterfaceMouse::GetHoverCursor(), 17);
    for (int i = 0; i < 100 && to->GetGarrison() != guard; ++i)
        RunTurns(1);
    EXPECT_EQ(to->GetGarrison(), guard);
    EXPECT_EQ(from->GetGarrison(), nullptr);
}

}  // namespace building_hover
