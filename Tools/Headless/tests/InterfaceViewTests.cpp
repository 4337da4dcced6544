// The game view end to end in one process: a two-player game run by the
// harness, seen by a top-down camera on the recording renderer, with mouse
// and keyboard input injected at the platform layer and delivered through
// the engine's input module and binding sets on the fake clock. What the
// player does reaches the command buffer as lockstep records; the records
// change the game only when their turn executes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/VisualBuilding.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Interface/GameCamera.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/KeyCommands.h"
#include "Interface/KeyMap.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Interface/SelectionManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatInput.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatTime.h"
#include "Platform/PlatWindow.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Data/DatLoader.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/EffectManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "Z_Input/Z_Input.h"
#include "Z_Input/Z_InputKeys.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/Model.h"
#include "support/GameViewTest.h"
#include "support/TestEffects.h"
#include "z_standard/Z_ByteOrder.h"

namespace {

using game_view_test::BufferedRecords;
using game_view_test::GameViewTest;
using game_view_test::kHeight;
using game_view_test::kWidth;
using game_view_test::Record;
using test_level::WriteTestLevel;

// 64 x 64 world units of flat meadow for two players, with a pond and its
// water point in the east and a pine near the corner at (0, 0).
const char* const kViewLevel = R"(
name "View Test"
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
static 10 4 8 0 1 1 1
player 0 0 0 0
player 1 1 1 1
start 8 56
start 56 56
)";

constexpr int32_t kSoldierKind = 7, kPeasantKind = 5, kKeepKind = 5;
// The local player's five soldiers and five peasants stand in a row at
// y = 20, the other player's ten soldiers at y = 40.
constexpr float kOwnRowY = 20.0f, kOtherRowY = 40.0f;

float UnitX(int i)
{
    return 14.0f + 3.0f * static_cast<float>(i);
}

// --- Executors for the records this test sends, where the game has none --------

int32_t SelectExecutor(NetCommandBuffer& b, const uint8_t* r, uint32_t, uint32_t)
{
    Unit* u = GetObjectByHandle(Z_ReadLE16(r + 2), 0);
    if (Z_ReadLE16(r) == NETCMD_SELECT_UNIT)
        PlayerSelections::AddToPlayerSelection(b.GetSender(), u);
    else
        PlayerSelections::RemoveFromPlayerSelection(b.GetSender(), u);
    return 1;
}

int32_t DeselectAllExecutor(NetCommandBuffer& b, const uint8_t*, uint32_t, uint32_t)
{
    PlayerSelections::ClearPlayerSelection(b.GetSender());
    return 1;
}

int32_t GroupExecutor(NetCommandBuffer& b, const uint8_t* r, uint32_t, uint32_t)
{
    const int32_t n = static_cast<int16_t>(Z_ReadLE16(r + 2));
    switch (Z_ReadLE16(r)) {
    case NETCMD_SET_GROUP:
        PlayerSelections::ApplySetGroup(b.GetSender(), n);
        break;
    case NETCMD_ADD_TO_GROUP:
        PlayerSelections::ApplyAddToGroup(b.GetSender(), n);
        break;
    default:
        PlayerSelections::ApplySelectGroup(b.GetSender(), n);
        break;
    }
    return 1;
}

int32_t MoveExecutor(NetCommandBuffer& b, const uint8_t* r, uint32_t, uint32_t)
{
    const uint16_t keys = Z_ReadLE16(r + 2);
    OrderUnitsToMove(b.GetSender(), Z_ReadLEFloat(r + 4), Z_ReadLEFloat(r + 8), (keys & NETKEY_SHIFT_MASK) != 0, 0,
                     keys);
    return 1;
}

size_t CountRecords(const std::vector<Record>& records, uint16_t id)
{
    size_t n = 0;
    for (const Record& r : records)
        n += r.id == id ? 1 : 0;
    return n;
}

class InterfaceViewTest : public GameViewTest
{
protected:
    void SetUp() override
    {
        InstallMissingExecutor(NETCMD_SELECT_UNIT, SelectExecutor);
        InstallMissingExecutor(NETCMD_DESELECT_UNIT, SelectExecutor);
        InstallMissingExecutor(NETCMD_DESELECT_ALL_UNITS, DeselectAllExecutor);
        InstallMissingExecutor(NETCMD_SET_GROUP, GroupExecutor);
        InstallMissingExecutor(NETCMD_ADD_TO_GROUP, GroupExecutor);
        InstallMissingExecutor(NETCMD_SELECT_GROUP, GroupExecutor);
        InstallMissingExecutor(NETCMD_MOVE, MoveExecutor);

        std::string records;
        for (int i = 0; i < 10; ++i) {
            records += "0 create_unit " + std::to_string(i < 5 ? kSoldierKind : kPeasantKind) + " 0 " +
                       std::to_string(UnitX(i)) + " " + std::to_string(kOwnRowY) + "\n";
            records += "0 create_unit " + std::to_string(kSoldierKind) + " 1 " + std::to_string(UnitX(i)) + " " +
                       std::to_string(kOtherRowY) + "\n";
        }
        static const std::string level = WriteTestLevel(kViewLevel, "ot_view_test", "View Test");
        StartView(level, records);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Z_Input::IsActive, 1);
        CollectUnits();
        ASSERT_EQ(m_Own.size(), 10u);
        ASSERT_EQ(m_Other.size(), 10u);
    }

    void CollectUnits()
    {
        m_Own.clear();
        m_Other.clear();
        uint32_t cursor = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor)) {
            if (u->GetOwner() == 0)
                m_Own.push_back(u);
            else if (u->GetOwner() == 1)
                m_Other.push_back(u);
        }
    }

    static void Key(SDL_Scancode key, bool down)
    {
        PlatInjectKey(key, down ? 1 : 0);
        Frame();
    }

    // A left drag over five own units from the first one given: the
    // soldiers (0..4) or the peasants (5..9).
    void DragOverFiveOwnUnits(int first = 0)
    {
        int32_t x0, y0, x1, y1;
        Screen(m_Own[first]->m_Position, &x0, &y0);
        Screen(m_Own[first + 4]->m_Position, &x1, &y1);
        const int32_t margin = (x1 - x0) / 8;
        Move(x0 - margin, y0 - 3 * margin);
        Button(SDL_BUTTON_LEFT, true, x0 - margin, y0 - 3 * margin);
        Move(x1 + margin, y1 + 3 * margin, SDL_BUTTON_LMASK);
        Move(x1 + margin, y1 + 3 * margin, SDL_BUTTON_LMASK);
        ASSERT_EQ(InterfaceMouse::IsBoxSelecting(), 1);
        Button(SDL_BUTTON_LEFT, false, x1 + margin, y1 + 3 * margin);
        Frame();
    }

    // Hovers the point (a pixel aside first, so that the hover is
    // classified anew there) and right-clicks it: the hover cursor before the
    // click, and the records the click buffered (the buffer is emptied before
    // and after).
    std::vector<Record> HoverAndRightClick(const Z_Vector& p, int32_t* cursor)
    {
        gNetCommandBuffer.Reset();
        int32_t x, y;
        Hover(p, &x, &y);
        *cursor = InterfaceMouse::GetHoverCursor();
        Button(SDL_BUTTON_RIGHT, true, x, y);
        Button(SDL_BUTTON_RIGHT, false, x, y);
        std::vector<Record> records = BufferedRecords();
        gNetCommandBuffer.Reset();
        return records;
    }

    // Exactly these units selected, and the turn replicated it.
    void SelectUnits(const std::vector<Unit*>& units)
    {
        SelectionManager::DeselectAllUnits();
        for (Unit* u : units)
            ASSERT_EQ(SelectionManager::SelectUnit(u), 1) << u->GetKindId();
        RunTurns(6);
    }

    std::vector<Unit*> m_Own, m_Other;
};

TEST_F(InterfaceViewTest, ADragOverFiveOwnUnitsSendsFiveSelectsAndTheTurnReplicatesThem)
{
    gNetCommandBuffer.Reset();
    DragOverFiveOwnUnits();
    const std::vector<Record> records = BufferedRecords();
    EXPECT_EQ(CountRecords(records, NETCMD_SELECT_UNIT), 5u);
    EXPECT_EQ(CountRecords(records, NETCMD_DESELECT_ALL_UNITS), 0u);
    ASSERT_EQ(SelectionManager::GetSelectedCount(), 5u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_Own[i]->m_Selected, i < 5 ? 1 : 0) << i;
    // Nothing changed on the replicated side before the turn executes.
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 0u);

    RunTurns(6);
    ASSERT_EQ(PlayerSelections::GetPlayerSelectionCount(0), SelectionManager::GetSelectedCount());
    for (uint32_t i = 0; i < SelectionManager::GetSelectedCount(); ++i)
        EXPECT_EQ(PlayerSelections::IsInPlayerSelection(SelectionManager::GetSelectedUnit(i), 0), 1) << i;
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(1), 0u);
}

TEST_F(InterfaceViewTest, ARightClickOnOpenGroundSendsAMoveToTheTerrainPickAndTheUnitsMove)
{
    DragOverFiveOwnUnits();
    RunTurns(6);
    gNetCommandBuffer.Reset();

    int32_t x, y;
    Screen(Z_Vector(30.0f, 30.0f, 2.0f), &x, &y);
    Move(x, y);
    EXPECT_EQ(InterfaceMouse::GetHoverCursor(), 24);  // a move
    Button(SDL_BUTTON_RIGHT, true, x, y);
    Button(SDL_BUTTON_RIGHT, false, x, y);
    const std::vector<Record> records = BufferedRecords();
    ASSERT_EQ(CountRecords(records, NETCMD_MOVE), 1u);
    const Record& move = records.back();
    ASSERT_EQ(move.id, NETCMD_MOVE);

    // The terrain pick of the same pixel.
    Look();
    Z_Vector origin, dir, hit;
    InterfaceMouse::MakePickRay(x, y, &origin, &dir);
    ASSERT_TRUE(gLevel.GetTerrain()->PickRay(origin, dir, &hit, nullptr));
    EXPECT_NEAR(Z_ReadLEFloat(move.bytes.data() + 4), hit.x, 0.01f);
    EXPECT_NEAR(Z_ReadLEFloat(move.bytes.data() + 8), hit.y, 0.01f);

    RunTurns(50);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_Own[i]->GetCurrentOrderKind(), ORDER_MOVE) << i;
    for (int i = 5; i < 10; ++i)
        EXPECT_NE(m_Own[i]->GetCurrentOrderKind(), ORDER_MOVE) << i;
    // They are on their way: nearer the point than where they stood.
    for (int i = 0; i < 5; ++i) {
        const float before = std::hypot(UnitX(i) - hit.x, kOwnRowY - hit.y);
        EXPECT_LT(std::hypot(m_Own[i]->m_Position.x - hit.x, m_Own[i]->m_Position.y - hit.y), before - 2.0f) << i;
    }
}

TEST_F(InterfaceViewTest, CtrlOneThenOneSendsTheGroupCommandsAndTheGroupIsReplicated)
{
    KeyBinding keys[KEY_MAP_BINDINGS];
    for (KeyBinding& k : keys)
        k = KeyBinding{-1, 0, 0};
    keys[9] = KeyBinding{DIK_1, 3, 1};   // set group 0
    keys[97] = KeyBinding{DIK_1, 0, 1};  // select group 0
    KeyMap::SetBindings(keys);
    InputBindings::Setup();
    InputBindings::SetMode(INPUT_MODE_GAME);

    DragOverFiveOwnUnits();
    RunTurns(6);
    gNetCommandBuffer.Reset();
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_1, true);
    Key(SDL_SCANCODE_1, false);
    Key(SDL_SCANCODE_LCTRL, false);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_Own[i]->m_GroupLabel, i < 5 ? 0 : -1) << i;
    // A click on open ground empties the selection, then 1 takes the group.
    int32_t x, y;
    Screen(Z_Vector(50.0f, 50.0f, 2.0f), &x, &y);
    Move(x, y);
    Button(SDL_BUTTON_LEFT, true, x, y);
    Button(SDL_BUTTON_LEFT, false, x, y);
    EXPECT_EQ(SelectionManager::GetSelectedCount(), 0u);
    Key(SDL_SCANCODE_1, true);
    Key(SDL_SCANCODE_1, false);
    EXPECT_EQ(SelectionManager::GetSelectedCount(), 5u);
    EXPECT_EQ(SelectionManager::GetSelectionGroup(), 0);

    std::vector<uint16_t> ids;
    for (const Record& r : BufferedRecords())
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<uint16_t>{NETCMD_SET_GROUP, NETCMD_DESELECT_ALL_UNITS, NETCMD_SELECT_GROUP}));
    for (const Record& r : BufferedRecords()) {
        if (r.id != NETCMD_DESELECT_ALL_UNITS) {
            EXPECT_EQ(Z_ReadLE16(r.bytes.data() + 2), 0u);
        }
    }

    RunTurns(6);
    EXPECT_EQ(PlayerSelections::GetPlayerSelectionCount(0), 5u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_Own[i]->m_GroupLabel2, i < 5 ? 0 : -1) << i;
}

TEST_F(InterfaceViewTest, PlacingABuildingSendsOnePlacementAndAOnceOnlyKindTwiceSendsNothing)
{
    DragOverFiveOwnUnits(5);
    RunTurns(6);
    gNetCommandBuffer.Reset();

    int32_t x, y;
    Screen(Z_Vector(30.0f, 30.0f, 2.0f), &x, &y);
    Move(x, y);
    InterfaceMouse::BeginPlacement(kKeepKind);
    ASSERT_EQ(InterfaceMouse::IsPlacing(), 1);
    Frame();
    EXPECT_EQ(InterfaceMouse::IsPlacementValid(), 1);
    // The hover cursor shows the ghost's cursor of the frame before.
    Frame();
    EXPECT_EQ(InterfaceMouse::GetHoverCursor(), 26);
    Button(SDL_BUTTON_RIGHT, true, x, y);
    Button(SDL_BUTTON_RIGHT, false, x, y);
    EXPECT_EQ(InterfaceMouse::IsPlacing(), 0);
    std::vector<Record> records = BufferedRecords();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].id, NETCMD_PLACE_BUILDING);
    const uint8_t* r = records[0].bytes.data();
    EXPECT_EQ(Z_ReadLE16(r + 2), static_cast<uint16_t>(kKeepKind));
    EXPECT_NEAR((Z_ReadLEFloat(r + 4) + Z_ReadLEFloat(r + 12)) * 0.5f, 30.0f, 2.0f);
    EXPECT_NEAR((Z_ReadLEFloat(r + 8) + Z_ReadLEFloat(r + 16)) * 0.5f, 30.0f, 2.0f);

    // The record executes at its turn: the peasants walk there, the first
    // to arrive pays and lays out the site, and they raise it.
    Player* owner = PlayerManager::GetPlayer(0);
    ASSERT_NE(owner, nullptr);
    const uint32_t riceBefore = owner->GetRice(), waterBefore = owner->GetWater();
    const DatBuildingsRow* row = static_cast<const DatBuildingsRow*>(gDatLoader.FindRow(DAT_Buildings, kKeepKind));
    ASSERT_NE(row, nullptr);
    for (int turn = 0; turn < 400 && !BuildingManager::IsKindUnderConstruction(0, kKeepKind); ++turn)
        RunTurns(1);
    ASSERT_EQ(BuildingManager::IsKindUnderConstruction(0, kKeepKind), 1) << "no site was laid out";
    const Building* site = nullptr;
    for (uint32_t i = 0; i < BuildingManager::GetPlayerBuildingCount(0); ++i)
        if (const Building* b = BuildingManager::GetPlayerBuilding(0, i); b != nullptr && b->GetKind() == kKeepKind)
            site = b;
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->IsUnderConstruction(), 1);
    EXPECT_NEAR(site->m_Position.x, 30.0f, 2.0f);
    EXPECT_NEAR(site->m_Position.y, 30.0f, 2.0f);
    if (PlayerManager::GetBuildChecks() != 0) {
        EXPECT_EQ(owner->GetRice(), riceBefore - static_cast<uint32_t>(row->c25));
        EXPECT_EQ(owner->GetWater(), waterBefore - static_cast<uint32_t>(row->c26));
    }
    RunTurns(20);
    size_t builders = 0;
    for (int i = 5; i < 10; ++i)
        builders += m_Own[i]->HasOrder(ORDER_BUILD) ? 1u : 0u;
    EXPECT_GE(builders, 1u);

    // With the keep under construction, a second keep sends nothing and the
    // placement ends.
    ASSERT_EQ(BuildingManager::IsKindBarred(0, kKeepKind), 1);
    gNetCommandBuffer.Reset();
    Screen(Z_Vector(50.0f, 30.0f, 2.0f), &x, &y);
    Move(x, y);
    InterfaceMouse::BeginPlacement(kKeepKind);
    Frame();
    Button(SDL_BUTTON_RIGHT, true, x, y);
    Button(SDL_BUTTON_RIGHT, false, x, y);
    EXPECT_EQ(InterfaceMouse::IsPlacing(), 0);
    EXPECT_TRUE(BufferedRecords().empty());
}

}  // namespace

namespace {

// The placement's footprint is the one the building is made with (its
// model's, the keep's 6 x 6): a keep whose middle would stand on a hut is
// refused where it is released and nothing is sent; released where only its
// edge would reach the hut, it is put down clear of the hut, never across
// it; and on open ground it is sent there and laid out.
TEST_F(InterfaceViewTest, ALargeBuildingOverlappingANeighbourIsRefusedAndPlacedClearOfIt)
{
    constexpr int32_t kHutKind = 6;
    const Terrain* terrain = gLevel.GetTerrain();
    Building* hut = BuildingManager::CreateBuilding(kHutKind, 0, -1, 1);
    ASSERT_NE(hut, nullptr);
    BuildingManager::PlaceBuilding(hut, Z_Vector(30.0f, 30.0f, terrain->GetHeight(30.0f, 30.0f)), 0.0f);
    hut->SetHealthPct(100 << 16);
    DragOverFiveOwnUnits(5);
    RunTurns(6);

    float w = 0.0f, d = 0.0f;
    InterfaceMouse::BeginPlacement(kHutKind);
    InterfaceMouse::GetPlacementFootprint(&w, &d);
    EXPECT_FLOAT_EQ(w, 2.0f * hut->m_FootprintHalfExtents.x);
    EXPECT_FLOAT_EQ(d, 2.0f * hut->m_FootprintHalfExtents.y);
    InterfaceMouse::CancelPlacement();
    InterfaceMouse::BeginPlacement(kKeepKind);
    InterfaceMouse::GetPlacementFootprint(&w, &d);
    EXPECT_FLOAT_EQ(w, 6.0f);
    EXPECT_FLOAT_EQ(d, 6.0f);
    const float hutHalf = hut->m_FootprintHalfExtents.x;

    // The keep's middle over the hut's edge: refused, the placement goes on.
    gNetCommandBuffer.Reset();
    int32_t x, y;
    Screen(Z_Vector(32.0f, 30.0f, 2.0f), &x, &y);
    Move(x, y);
    Frame();
    EXPECT_EQ(InterfaceMouse::IsPlacementValid(), 0);
    Button(SDL_BUTTON_RIGHT, true, x, y);
    Button(SDL_BUTTON_RIGHT, false, x, y);
    EXPECT_EQ(InterfaceMouse::IsPlacing(), 1);
    EXPECT_TRUE(BufferedRecords().empty());

    // Only the keep's edge over the hut (a 3 x 3 box there would be clear):
    // whatever is sent lies clear of the hut.
    Screen(Z_Vector(33.5f, 30.0f, 2.0f), &x, &y);
    Move(x, y);
    Frame();
    Button(SDL_BUTTON_RIGHT, true, x, y);
    Button(SDL_BUTTON_RIGHT, false, x, y);
    std::vector<Record> records = BufferedRecords();
    ASSERT_LE(records.size(), 1u);
    if (records.size() == 1) {
        const uint8_t* r = records[0].bytes.data();
        const float x0 = Z_ReadLEFloat(r + 4), y0 = Z_ReadLEFloat(r + 8), x1 = Z_ReadLEFloat(r + 12),
                    y1 = Z_ReadLEFloat(r + 16);
        EXPECT_NEAR(x1 - x0, 6.0f, 0.01f);
        EXPECT_NEAR(y1 - y0, 6.0f, 0.01f);
        const bool apart = x0 >= 30.0f + hutHalf - 0.01f || x1 <= 30.0f - hutHalf + 0.01f ||
                           y0 >= 30.0f + hutHalf - 0.01f || y1 <= 30.0f - hutHalf + 0.01f;
        EXPECT_TRUE(apart) << x0 << " " << y0 << " " << x1 << " " << y1;
    } else {
        InterfaceMouse::CancelPlacement();
    }
    // What was sent is laid out (below) before anything else is tried.
    for (int turn = 0; turn < 400 && !records.empty() && !BuildingManager::IsKindUnderConstruction(0, kKeepKind);
         ++turn)
        RunTurns(1);

    // On open ground it is sent where it was released and laid out there.
    gNetCommandBuffer.Reset();
    if (records.empty()) {
        InterfaceMouse::BeginPlacement(kKeepKind);
        Screen(Z_Vector(46.0f, 30.0f, 2.0f), &x, &y);
        Move(x, y);
        Frame();
        EXPECT_EQ(InterfaceMouse::IsPlacementValid(), 1);
        Button(SDL_BUTTON_RIGHT, true, x, y);
        Button(SDL_BUTTON_RIGHT, false, x, y);
        records = BufferedRecords();
        ASSERT_EQ(records.size(), 1u);
        const uint8_t* r = records[0].bytes.data();
        EXPECT_NEAR((Z_ReadLEFloat(r + 4) + Z_ReadLEFloat(r + 12)) * 0.5f, 46.0f, 0.5f);
    }
    for (int turn = 0; turn < 400 && !BuildingManager::IsKindUnderConstruction(0, kKeepKind); ++turn)
        RunTurns(1);
    ASSERT_EQ(BuildingManager::IsKindUnderConstruction(0, kKeepKind), 1) << "no site was laid out";
    for (uint32_t i = 0; i < BuildingManager::GetPlayerBuildingCount(0); ++i) {
        const Building* b = BuildingManager::GetPlayerBuilding(0, i);
        if (b == nullptr || b->GetKind() != kKeepKind)
            continue;
        EXPECT_FLOAT_EQ(b->m_FootprintHalfExtents.x, 3.0f);
        const float dx = std::fabs(b->m_Position.x - 30.0f), dy = std::fabs(b->m_Position.y - 30.0f);
        EXPECT_TRUE(dx >= 3.0f + hutHalf - 0.01f || dy >= 3.0f + hutHalf - 0.01f)
            << "the keep stands across the hut at " << b->m_Position.x << " " << b->m_Position.y;
    }
}

// Centring on a group: its building when it has one; else its unit that
// ranks highest as a target (the healthier of equal kinds), not the first.
TEST_F(InterfaceViewTest, CentringOnAGroupTakesItsBuildingElseItsHighestRankingUnit)
{
    constexpr int32_t kGroup = 3;
    m_Own[0]->m_GroupLabel2 = kGroup;
    m_Own[3]->m_GroupLabel2 = kGroup;
    m_Own[0]->SetHealth(m_Own[3]->GetHealth() / 2);
    auto lookAt = []() {
        GameCamera::Update(0);
        float x = 0.0f, y = 0.0f, z = 0.0f;
        GameCamera::GetLookAt(&x, &y, &z);
        return Z_Vector(x, y, 0.0f);
    };
    GameCamera::SetLookAt(10.0f, 50.0f);
    lookAt();
    GameCamera::CentreOnGroup(kGroup);
    Z_Vector at = lookAt();
    EXPECT_NEAR(at.x, m_Own[3]->m_Position.x, 0.01f);
    EXPECT_NEAR(at.y, m_Own[3]->m_Position.y, 0.01f);

    Building* hall = BuildingManager::CreateBuilding(2, 0, -1, 1);
    ASSERT_NE(hall, nullptr);
    BuildingManager::PlaceBuilding(hall, Z_Vector(44.0f, 30.0f, gLevel.GetTerrain()->GetHeight(44.0f, 30.0f)), 0.0f);
    hall->m_Group2 = kGroup;
    GameCamera::CentreOnGroup(kGroup);
    at = lookAt();
    EXPECT_NEAR(at.x, 44.0f, 0.01f);
    EXPECT_NEAR(at.y, 30.0f, 0.01f);

    // A group with no one in it leaves the view where it is.
    GameCamera::CentreOnGroup(7);
    at = lookAt();
    EXPECT_NEAR(at.x, 44.0f, 0.01f);
}

TEST_F(InterfaceViewTest, OverAnEnemyTheCursorAttacksAndARightClickTargetsIt)
{
    DragOverFiveOwnUnits();
    RunTurns(6);
    // The enemy row lies beyond the peasants' sight: no attack cursor there.
    int32_t x, y;
    Screen(m_Other[2]->m_Position + Z_Vector(0.0f, 0.0f, 1.0f), &x, &y);
    Move(x, y);
    EXPECT_EQ(InterfaceMouse::GetHoverCursor(), 24);
    // Without the fog of war it shows.
    const int32_t fog = FogOfWar::IsEnabled();
    FogOfWar::SetEnabled(0);
    gNetCommandBuffer.Reset();
    Move(x + 1, y);
    Move(x, y);
    // Soldiers of one kind whose swords hit it as usual.
    EXPECT_EQ(InterfaceMouse::GetHoverCursor(), 2);
    Button(SDL_BUTTON_RIGHT, true, x, y);
    Button(SDL_BUTTON_RIGHT, false, x, y);
    const std::vector<Record> records = BufferedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, NETCMD_TARGET_UNIT);
    EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 12), m_Other[2]->GetHandle());
    FogOfWar::SetEnabled(fog);
}

// Gear 2's technique blesses the unit it is aimed at (target cursor 19);
// gear 1's takes no target.
constexpr int32_t kAimedGear = 2, kPlainGear = 1, kAimedCursor = 19;

// A technique that takes a target waits for the player's aim: its grid key
// arms the target cursor, a right click on a unit sends the one cast at it
// and disarms, and the turn aims the caster's technique at that unit.
TEST_F(InterfaceViewTest, AnArmedTechniqueIsCastAtTheUnitOfTheRightClick)
{
    Unit* caster = m_Own[0];
    Unit* ally = m_Own[1];
    caster->EquipBattleGear(kAimedGear);
    ASSERT_NE(caster->GetBattleGear(), nullptr);
    int32_t x, y;
    Screen(caster->m_Position + Z_Vector(0.0f, 0.0f, 1.0f), &x, &y);
    Move(x, y);
    Button(SDL_BUTTON_LEFT, true, x, y);
    Button(SDL_BUTTON_LEFT, false, x, y);
    ASSERT_EQ(SelectionManager::GetSelectedCount(), 1u);
    ASSERT_EQ(SelectionManager::GetSelectedUnit(0), caster);
    gNetCommandBuffer.Reset();

    KeyCommands::Run(136);  // the grid's first slot
    EXPECT_TRUE(BufferedRecords().empty()) << "arming sends nothing";
    ASSERT_EQ(InterfaceManager::IsTechniqueArmed(), 1);
    EXPECT_EQ(InterfaceManager::GetTechniqueUnit(), caster->GetHandle());
    EXPECT_EQ(InterfaceManager::GetArmedOrderKind(), kAimedCursor);
    EXPECT_EQ(InterfaceManager::GetCursor(), kAimedCursor);
    EXPECT_EQ(InterfaceManager::IsOrderArmed(), 0);

    // Aimed at an enemy: one cast at that unit; the technique is disarmed.
    const int32_t fog = FogOfWar::IsEnabled();
    FogOfWar::SetEnabled(0);
    Screen(m_Other[2]->m_Position + Z_Vector(0.0f, 0.0f, 1.0f), &x, &y);
    Move(x, y);
    EXPECT_EQ(InterfaceManager::IsArmedTargetValid(), 0) << "the blessing takes no enemy";
    Button(SDL_BUTTON_RIGHT, true, x, y);
    Button(SDL_BUTTON_RIGHT, false, x, y);
    std::vector<Record> records = BufferedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, NETCMD_CAST_ABILITY);
    EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 2), caster->GetHandle());
    EXPECT_EQ(Z_ReadLE32(records[0].bytes.data() + 4), 0u) << "a unit target";
    EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 8), m_Other[2]->GetHandle());
    EXPECT_EQ(InterfaceManager::IsTechniqueArmed(), 0);
    EXPECT_EQ(InterfaceManager::GetTechniqueUnit(), 0xFFFF);
    EXPECT_EQ(InterfaceManager::GetArmedOrderKind(), -1);
    gNetCommandBuffer.Reset();

    // The special-action key arms it too; aimed at an ally, the turn blesses
    // that ally.
    KeyCommands::Run(132);
    ASSERT_EQ(InterfaceManager::IsTechniqueArmed(), 1);
    Screen(ally->m_Position + Z_Vector(0.0f, 0.0f, 1.0f), &x, &y);
    Move(x, y);
    EXPECT_EQ(InterfaceManager::IsArmedTargetValid(), 1);
    Button(SDL_BUTTON_RIGHT, true, x, y);
    Button(SDL_BUTTON_RIGHT, false, x, y);
    records = BufferedRecords();
    ASSERT_EQ(CountRecords(records, NETCMD_CAST_ABILITY), 1u);
    EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 8), ally->GetHandle());
    FogOfWar::SetEnabled(fog);
    RunTurns(6);
    const MagicAbility* a = caster->GetGearAbilityInUse();
    ASSERT_NE(a, nullptr) << "the technique came on";
    EXPECT_EQ(a->GetFirstTarget(), ally->GetHandle());
}

// The special-action key over a selection: techniques without a target are
// switched at once by the lockstep toggle; the target cursor is armed only
// when exactly one selected unit needs a target.
TEST_F(InterfaceViewTest, TheSpecialActionKeyArmsOnlyASingleTechniqueThatNeedsATarget)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> gear;  // per selected unit
        int32_t armed;
        size_t toggles;
    };
    const Case cases[] = {
        {"one aimed", {kAimedGear}, 1, 0},
        {"two aimed", {kAimedGear, kAimedGear}, 0, 0},
        {"one plain", {kPlainGear}, 0, 1},
        {"plain and aimed", {kPlainGear, kAimedGear}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionManager::DeselectAllUnits();
        for (size_t i = 0; i < c.gear.size(); ++i) {
            m_Own[i]->EquipBattleGear(c.gear[i]);
            ASSERT_EQ(SelectionManager::SelectUnit(m_Own[i]), 1);
        }
        gNetCommandBuffer.Reset();
        KeyCommands::Run(132);
        EXPECT_EQ(InterfaceManager::IsTechniqueArmed(), c.armed);
        EXPECT_EQ(CountRecords(BufferedRecords(), NETCMD_TOGGLE_ABILITY), c.toggles);
        if (c.armed) {
            EXPECT_EQ(InterfaceManager::GetTechniqueUnit(), m_Own[c.gear.size() - 1]->GetHandle());
        }
        InterfaceManager::ArmTechnique(0, 0xFFFF);
    }
}

// Arming refusals, and what disarming leaves: the paddy order only while rice
// regrows; a technique without a target cursor is never armed; disarming a
// technique ends its unit's wait for a target.
TEST_F(InterfaceViewTest, ArmingIsRefusedWithoutItsSettingOrCursorAndDisarmingEndsTheWait)
{
    const uint16_t watering = gGameSetup.m_RiceWatering;
    for (const uint16_t setting : {uint16_t{0}, uint16_t{2}}) {
        gGameSetup.m_RiceWatering = setting;
        InterfaceManager::ArmOrder(3, 1);
        EXPECT_EQ(InterfaceManager::IsOrderArmed(), setting != 0 ? 1 : 0) << setting;
        InterfaceManager::ArmOrder(3, 0);
        EXPECT_EQ(InterfaceManager::IsOrderArmed(), 0);
    }
    gGameSetup.m_RiceWatering = watering;

    m_Own[1]->EquipBattleGear(kPlainGear);
    InterfaceManager::ArmTechnique(1, m_Own[1]->GetHandle());
    EXPECT_EQ(InterfaceManager::IsTechniqueArmed(), 0);

    // A technique armed over an armed order takes the armed kind.
    InterfaceManager::ArmOrder(1, 1);
    m_Own[0]->EquipBattleGear(kAimedGear);
    InterfaceManager::ArmTechnique(1, m_Own[0]->GetHandle());
    ASSERT_EQ(InterfaceManager::IsTechniqueArmed(), 1);
    EXPECT_EQ(InterfaceManager::IsOrderArmed(), 0);
    m_Own[0]->SetGearAwaitingTarget(1);
    InterfaceManager::ArmTechnique(0, 0xFFFF);
    EXPECT_EQ(InterfaceManager::IsTechniqueArmed(), 0);
    EXPECT_EQ(m_Own[0]->m_GearAwaitingTarget, 0);
    EXPECT_EQ(InterfaceManager::GetArmedOrderKind(), -1);
}

TEST_F(InterfaceViewTest, ADoubleClickSelectsTheKindOnScreenAndItsSecondReleaseIsSwallowed)
{
    int32_t x, y;
    Screen(m_Own[3]->m_Position + Z_Vector(0.0f, 0.0f, 1.0f), &x, &y);
    Move(x, y);
    Button(SDL_BUTTON_LEFT, true, x, y);
    Button(SDL_BUTTON_LEFT, false, x, y);
    ASSERT_EQ(SelectionManager::GetSelectedCount(), 1u);
    EXPECT_EQ(SelectionManager::GetSelectedUnit(0), m_Own[3]);
    PlatInjectMouseButton(SDL_BUTTON_LEFT, 1, 2, x, y);
    Frame();
    // Every own soldier: the peasants are of another kind.
    EXPECT_EQ(SelectionManager::GetSelectedCount(), 5u);
    // The release after the double-click does not click-select one unit.
    Button(SDL_BUTTON_LEFT, false, x, y);
    ASSERT_EQ(SelectionManager::GetSelectedCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(SelectionManager::GetSelectedUnit(i)->GetKindId(), kSoldierKind) << i;
}

TEST_F(InterfaceViewTest, AShortRightPressIsNoDragAndARightDoubleClickOrdersWithAlt)
{
    DragOverFiveOwnUnits();
    RunTurns(6);
    gNetCommandBuffer.Reset();
    int32_t x, y;
    Screen(Z_Vector(30.0f, 30.0f, 2.0f), &x, &y);
    Move(x, y);
    Button(SDL_BUTTON_RIGHT, true, x, y);
    PlatInjectMouseMove(x + 200, y, SDL_BUTTON_RMASK);
    Frame(100);  // 116 ms after the press: far, but not long enough
    EXPECT_EQ(InterfaceMouse::IsRightDragging(), 0);
    Button(SDL_BUTTON_RIGHT, false, x + 200, y);
    Move(x, y);
    PlatInjectMouseButton(SDL_BUTTON_RIGHT, 1, 2, x, y);
    Frame();
    Button(SDL_BUTTON_RIGHT, false, x, y);
    const std::vector<Record> records = BufferedRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, NETCMD_MOVE);
    EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 2), 0u);
    EXPECT_EQ(records[1].id, NETCMD_MOVE);
    EXPECT_EQ(Z_ReadLE16(records[1].bytes.data() + 2), static_cast<uint16_t>(NETKEY_ALT_MASK));
}

TEST_F(InterfaceViewTest, ALeftClickCancelsAPlacementAndLosingThePeasantsEndsIt)
{
    DragOverFiveOwnUnits(5);
    int32_t x, y;
    Screen(Z_Vector(30.0f, 30.0f, 2.0f), &x, &y);
    Move(x, y);
    InterfaceMouse::BeginPlacement(kKeepKind);
    Frame();
    ASSERT_EQ(InterfaceMouse::IsPlacing(), 1);
    gNetCommandBuffer.Reset();
    Button(SDL_BUTTON_LEFT, true, x, y);
    Button(SDL_BUTTON_LEFT, false, x, y);
    EXPECT_EQ(InterfaceMouse::IsPlacing(), 0);
    EXPECT_TRUE(BufferedRecords().empty());
    EXPECT_EQ(SelectionManager::GetSelectedCount(), 5u);

    InterfaceMouse::BeginPlacement(kKeepKind);
    Frame();
    ASSERT_EQ(InterfaceMouse::IsPlacing(), 1);
    for (int i = 5; i < 10; ++i)
        SelectionManager::DeselectUnit(m_Own[i]);
    Frame();
    EXPECT_EQ(InterfaceMouse::IsPlacing(), 0);
}

TEST_F(InterfaceViewTest, GroupsStampOnlyOwnLeadingUnitsAndTellTheirGroupExactly)
{
    DragOverFiveOwnUnits();
    SelectionManager::SetGroup(3);
    EXPECT_EQ(SelectionManager::GetSelectionGroup(), 3);
    EXPECT_EQ(SelectionManager::CountGroup(3), 5u);
    // One more unit of the group outside the selection: no longer exact.
    m_Own[7]->m_GroupLabel = 3;
    EXPECT_EQ(SelectionManager::GetSelectionGroup(), -1);
    SelectionManager::AddToGroup(-1);  // nothing for no group

    // A selection led by another player's unit stamps nothing, yet the
    // command goes out.
    SelectionManager::DeselectAllUnits();
    ASSERT_EQ(SelectionManager::SelectUnit(m_Other[0]), 1);
    ASSERT_EQ(SelectionManager::SelectUnit(m_Own[9]), 1);
    gNetCommandBuffer.Reset();
    SelectionManager::SetGroup(4);
    EXPECT_EQ(m_Own[9]->m_GroupLabel, -1);
    EXPECT_EQ(m_Other[0]->m_GroupLabel, -1);
    const std::vector<Record> records = BufferedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, NETCMD_SET_GROUP);
    EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 2), 4u);
}

}  // namespace

namespace {

TEST_F(InterfaceViewTest, ABoxOverFiftyOneUnitsSelectsTheFirstFiftyWithFiftyCommands)
{
    // Forty-one more soldiers in rows below the first: 51 own in all.
    for (int i = 0; i < 41; ++i)
        ASSERT_NE(UnitManager::CreateUnit(
                      kSoldierKind, 0, Z_Vector(UnitX(i % 10), 8.0f + 2.5f * static_cast<float>(i / 10), 2.0f), 0.0f),
                  nullptr);
    RunTurns(3);
    gNetCommandBuffer.Reset();
    int32_t x0, y0, x1, y1;
    Screen(Z_Vector(UnitX(0) - 1.5f, kOwnRowY + 1.5f, 2.0f), &x0, &y0);
    Screen(Z_Vector(UnitX(9) + 1.5f, 6.5f, 2.0f), &x1, &y1);
    Move(x0, y0);
    Button(SDL_BUTTON_LEFT, true, x0, y0);
    Move(x1, y1, SDL_BUTTON_LMASK);
    Move(x1, y1, SDL_BUTTON_LMASK);
    Button(SDL_BUTTON_LEFT, false, x1, y1);
    EXPECT_EQ(SelectionManager::GetSelectedCount(), SELECTION_CAPACITY);
    EXPECT_EQ(CountRecords(BufferedRecords(), NETCMD_SELECT_UNIT), SELECTION_CAPACITY);
    uint32_t flagged = 0, cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        flagged += u->m_Selected ? 1u : 0u;
    EXPECT_EQ(flagged, SELECTION_CAPACITY);
}

TEST_F(InterfaceViewTest, ASelectedEnemyLostInTheFogIsDeselectedWithACommandByTheTurnCheck)
{
    const int32_t fog = FogOfWar::IsEnabled();
    ASSERT_EQ(fog, 1);
    FogOfWar::SetEnabled(0);
    int32_t x, y;
    Screen(m_Other[6]->m_Position + Z_Vector(0.0f, 0.0f, 1.0f), &x, &y);
    Move(x, y);
    Button(SDL_BUTTON_LEFT, true, x, y);
    Button(SDL_BUTTON_LEFT, false, x, y);
    ASSERT_EQ(SelectionManager::GetSelectedCount(), 1u);
    EXPECT_EQ(SelectionManager::IsSelectionForeign(), 1);
    FogOfWar::SetEnabled(fog);
    gNetCommandBuffer.Reset();
    SelectionManager::Validate();
    EXPECT_EQ(SelectionManager::GetSelectedCount(), 0u);
    const std::vector<Record> records = BufferedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, NETCMD_DESELECT_UNIT);
    EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 2), m_Other[6]->GetHandle());
}

// A move order puts the clan's marker where it points, on the ground; the
// next order takes it away to its own point.
TEST_F(InterfaceViewTest, AMoveOrderShowsTheClansMarkerWhereItPoints)
{
    TestEffects effects;
    std::string why;
    ASSERT_TRUE(effects.Start(&why, {"MoveMarker.psys"})) << why;
    DragOverFiveOwnUnits();
    EXPECT_EQ(InterfaceMouse::GetMoveMarker(), nullptr);
    const uint32_t before = EffectManager::GetInterfaceActiveCount();
    for (const Z_Vector& at : {Z_Vector(30.0f, 30.0f, 2.0f), Z_Vector(20.0f, 34.0f, 2.0f)}) {
        int32_t x, y;
        Screen(at, &x, &y);
        Move(x, y);
        ASSERT_EQ(InterfaceMouse::GetHoverCursor(), 24);
        const Z_Vector g = InterfaceMouse::GetGroundPoint();
        Button(SDL_BUTTON_RIGHT, true, x, y);
        Button(SDL_BUTTON_RIGHT, false, x, y);
        const Effect* marker = InterfaceMouse::GetMoveMarker();
        ASSERT_NE(marker, nullptr) << at.x << "," << at.y;
        EXPECT_NEAR(marker->m_Position.x, g.x, 0.01f);
        EXPECT_NEAR(marker->m_Position.y, g.y, 0.01f);
        EXPECT_NEAR(marker->m_Position.z, gLevel.GetTerrain()->GetHeight(g.x, g.y), 0.05f);
        EXPECT_EQ(EffectManager::GetInterfaceActiveCount(), before + 1) << "one marker at a time";
    }
}

// A box that holds no unit but an own building selects the building; one
// over units and the building selects only the units.
TEST_F(InterfaceViewTest, ABoxOverABuildingAloneSelectsTheBuilding)
{
    Building* hall = BuildingManager::CreateBuilding(2, 0, -1, 1);
    ASSERT_NE(hall, nullptr);
    BuildingManager::PlaceBuilding(hall, Z_Vector(44.0f, 30.0f, gLevel.GetTerrain()->GetHeight(44.0f, 30.0f)), 0.0f);
    int32_t x0, y0, x1, y1;
    Screen(hall->m_Position + Z_Vector(-3.0f, -3.0f, 0.0f), &x0, &y0);
    Screen(hall->m_Position + Z_Vector(3.0f, 3.0f, 0.0f), &x1, &y1);
    Move(x0, y0);
    Button(SDL_BUTTON_LEFT, true, x0, y0);
    Move(x1, y1, SDL_BUTTON_LMASK);
    Move(x1, y1, SDL_BUTTON_LMASK);
    ASSERT_EQ(InterfaceMouse::IsBoxSelecting(), 1);
    Button(SDL_BUTTON_LEFT, false, x1, y1);
    Frame();
    EXPECT_EQ(SelectionManager::GetSelectedBuilding(), hall);
    EXPECT_EQ(SelectionManager::GetSelectedCount(), 0u);

    // From the units' row to past the building: the units win.
    Screen(Z_Vector(UnitX(0) - 1.5f, kOwnRowY - 1.5f, 2.0f), &x0, &y0);
    Move(x0, y0);
    Button(SDL_BUTTON_LEFT, true, x0, y0);
    Move(x1, y1, SDL_BUTTON_LMASK);
    Move(x1, y1, SDL_BUTTON_LMASK);
    Button(SDL_BUTTON_LEFT, false, x1, y1);
    Frame();
    EXPECT_GT(SelectionManager::GetSelectedCount(), 0u);
    EXPECT_FALSE(SelectionManager::HasSelectedBuilding());
}

// Over an own building that trains the selected peasants the cursor offers
// the visit, and a right click sends them in.
TEST_F(InterfaceViewTest, OverAnOwnBuildingThatTrainsThemTheCursorSendsTheUnitsIn)
{
    Building* hall = BuildingManager::CreateBuilding(2, 0, -1, 1);
    ASSERT_NE(hall, nullptr);
    BuildingManager::PlaceBuilding(hall, Z_Vector(44.0f, 30.0f, gLevel.GetTerrain()->GetHeight(44.0f, 30.0f)), 0.0f);
    hall->SetHealthPct(100 << 16);
    int32_t x, y;
    Screen(hall->m_Position, &x, &y);

    DragOverFiveOwnUnits(5);
    RunTurns(6);
    gNetCommandBuffer.Reset();
    Move(x, y);
    ASSERT_EQ(InterfaceMouse::GetHoverCursor(), 48);
    Button(SDL_BUTTON_RIGHT, true, x, y);
    Button(SDL_BUTTON_RIGHT, false, x, y);
    const std::vector<Record> records = BufferedRecords();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].id, NETCMD_TARGET_BUILDING);
    EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 14), hall->GetHandle());
}

// Over own buildings the cursor tells what the selected soldiers or peasants
// would do there, and the right click sends that building order; a building
// with nothing for them gets the hint cursor and the click a move.
TEST_F(InterfaceViewTest, OverOwnBuildingsTheCursorAndTheClickFollowWhatTheUnitsDoThere)
{
    auto place = [](int32_t kind, float x, float y, int32_t complete) {
        Building* b = BuildingManager::CreateBuilding(kind, 0, -1, complete);
        EXPECT_NE(b, nullptr) << kind;
        if (b == nullptr)
            return b;
        BuildingManager::PlaceBuilding(b, Z_Vector(x, y, gLevel.GetTerrain()->GetHeight(x, y)), 0.0f);
        if (complete)
            b->SetHealthPct(100 << 16);
        return b;
    };
    Building* well = place(14, 12.0f, 30.0f, 1);
    Building* tower = place(13, 26.0f, 30.0f, 1);
    Building* hut = place(6, 40.0f, 30.0f, 1);
    Building* stable = place(10, 54.0f, 30.0f, 1);
    Building* site = place(2, 20.0f, 52.0f, 0);
    Building* stabled = place(10, 44.0f, 52.0f, 1);  // holds a warhorse
    ASSERT_TRUE(well && tower && hut && stable && site && stabled);
    Unit* horse = UnitManager::CreateUnit(79, 0, Z_Vector(60.0f, 8.0f, 2.0f), 0.0f);
    ASSERT_NE(horse, nullptr);
    ASSERT_EQ(stabled->AddHorse(horse), 1);
    const struct
    {
        int firstUnit;  // 0: the five soldiers, 5: the five peasants
        Building* building;
        bool carryRice;
        int32_t cursor;
        uint16_t command;
    } cases[] = {
        {0, tower, false, 50, NETCMD_TARGET_BUILDING},
        {0, well, false, 0, NETCMD_MOVE},
        {0, stable, false, 0, NETCMD_MOVE},
        {5, well, false, 51, NETCMD_TARGET_BUILDING},
        {5, tower, false, 11, NETCMD_TARGET_BUILDING},
        {5, hut, true, 31, NETCMD_TARGET_BUILDING},
        {5, hut, false, 24, NETCMD_MOVE},
        {5, site, false, 28, NETCMD_TARGET_BUILDING},
        {5, stabled, false, 33, NETCMD_TARGET_BUILDING},
    };
    int selected = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE("building kind " + std::to_string(c.building->GetKind()) + " for units from " +
                     std::to_string(c.firstUnit));
        if (c.firstUnit != selected) {
            DragOverFiveOwnUnits(c.firstUnit);
            RunTurns(6);
            selected = c.firstUnit;
        }
        for (int i = 5; i < 10; ++i)
            m_Own[i]->m_Rice = c.carryRice ? 5 : 0;
        int32_t cursor = -1;
        const std::vector<Record> records = HoverAndRightClick(c.building->m_Position, &cursor);
        EXPECT_EQ(cursor, c.cursor);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].id, c.command);
        if (c.command == NETCMD_TARGET_BUILDING) {
            EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 14), c.building->GetHandle());
        }
    }
}

// Over a paddy with rice left the selected peasants' cursor and click gather
// it; soldiers, an empty paddy or one nearly so get a move. A selected hut
// points its peasants at a paddy. The armed rice-paddy order waters it.
TEST_F(InterfaceViewTest, OverAPaddyPeasantsGatherRiceAndAHutPointsItsPeasantsThere)
{
    const Z_Vector at(40.0f, 30.0f, gLevel.GetTerrain()->GetHeight(40.0f, 30.0f));
    WorldObject* paddy = ObjectManager::CreateObject(WORLD_KIND_RICE_PADDY, -1, Z_Matrix(at, Z_Quaternion()), -1);
    ASSERT_NE(paddy, nullptr);
    ASSERT_NE(paddy->m_pKindRow, nullptr);
    const int32_t full = paddy->m_pKindRow->c6 << 16;
    ASSERT_GT(full, 0);
    Building* hut = BuildingManager::CreateBuilding(6, 0, -1, 1);
    ASSERT_NE(hut, nullptr);
    BuildingManager::PlaceBuilding(hut, Z_Vector(20.0f, 52.0f, gLevel.GetTerrain()->GetHeight(20.0f, 52.0f)), 0.0f);
    hut->SetHealthPct(100 << 16);
    RunTurns(2);
    const struct
    {
        int firstUnit;  // 0: the five soldiers, 5: the five peasants, -1: the hut
        int32_t amount;
        int32_t cursor;
        uint16_t command;
    } cases[] = {
        {5, full, 32, NETCMD_TARGET_WORLD_OBJECT},
        {5, full / 25, 24, NETCMD_MOVE},
        {5, 0, 24, NETCMD_MOVE},
        {0, full, 24, NETCMD_MOVE},
        {-1, full, 32, NETCMD_TARGET_WORLD_OBJECT},
    };
    int selected = -2;
    for (const auto& c : cases) {
        SCOPED_TRACE("units from " + std::to_string(c.firstUnit) + ", rice " + std::to_string(c.amount));
        if (c.firstUnit != selected) {
            if (c.firstUnit >= 0) {
                DragOverFiveOwnUnits(c.firstUnit);
            } else {
                int32_t x, y;
                Screen(hut->m_Position, &x, &y);
                Move(x, y);
                Button(SDL_BUTTON_LEFT, true, x, y);
                Button(SDL_BUTTON_LEFT, false, x, y);
            }
            RunTurns(6);
            selected = c.firstUnit;
        }
        ASSERT_EQ(SelectionManager::GetSelectedCount(), c.firstUnit >= 0 ? 5u : 0u);
        ASSERT_EQ(SelectionManager::GetSelectedBuilding(), c.firstUnit >= 0 ? nullptr : hut);
        paddy->m_Amount = c.amount;
        int32_t cursor = -1;
        const std::vector<Record> records = HoverAndRightClick(paddy->m_Position, &cursor);
        EXPECT_EQ(cursor, c.cursor);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].id, c.command);
        if (c.command == NETCMD_TARGET_WORLD_OBJECT) {
            ASSERT_EQ(records[0].bytes.size(), 16u);
            EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 4), 0);
            EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 14), paddy->GetHandle());
        }
    }

    // With the rice-paddy order armed the peasants' cursor over the paddy is
    // the order's while the game waters rice, and the click sends the order
    // (its flag set) and disarms it; once watering stops (the order is armed
    // only while it is on) the cursor is the arrow and the click a move.
    DragOverFiveOwnUnits(5);
    RunTurns(6);
    paddy->m_Amount = full;
    const uint16_t watering = gGameSetup.m_RiceWatering;
    for (const uint16_t on : {1, 0}) {
        SCOPED_TRACE("rice watering " + std::to_string(on));
        gGameSetup.m_RiceWatering = 1;
        InterfaceManager::ArmOrder(3, 1);
        ASSERT_EQ(InterfaceManager::IsOrderArmed(), 1);
        gGameSetup.m_RiceWatering = on;
        int32_t cursor = -1;
        const std::vector<Record> records = HoverAndRightClick(paddy->m_Position, &cursor);
        ASSERT_EQ(records.size(), 1u);
        if (on) {
            EXPECT_EQ(cursor, 52);
            ASSERT_EQ(records[0].id, NETCMD_TARGET_WORLD_OBJECT);
            EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 4), 1);
            EXPECT_EQ(InterfaceManager::IsOrderArmed(), 0);
        } else {
            EXPECT_EQ(cursor, 26);
            EXPECT_EQ(records[0].id, NETCMD_MOVE);
        }
    }
    InterfaceManager::ArmOrder(3, 0);
    gGameSetup.m_RiceWatering = watering;
}

// Over the pond the selected peasants' cursor and click fetch water from it;
// soldiers get none.
TEST_F(InterfaceViewTest, OverWaterPeasantsFetchItFromThatPond)
{
    const Z_Vector pond(60.0f, 44.0f, 0.0f);
    uint32_t body = 0;
    ASSERT_TRUE(gLevel.GetTerrain()->GetWaterBodyAt(pond.x, pond.y, &body));
    for (const int first : {5, 0}) {
        SCOPED_TRACE("units from " + std::to_string(first));
        DragOverFiveOwnUnits(first);
        RunTurns(6);
        int32_t cursor = -1;
        const std::vector<Record> records = HoverAndRightClick(pond, &cursor);
        ASSERT_EQ(records.size(), 1u);
        if (first == 5) {
            EXPECT_EQ(cursor, 51);
            ASSERT_EQ(records[0].id, NETCMD_GATHER_WATER_AT);
            ASSERT_EQ(records[0].bytes.size(), 14u);
            EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 12), body);
        } else {
            EXPECT_NE(cursor, 51);
            EXPECT_EQ(records[0].id, NETCMD_MOVE);
        }
    }
}

// Over a warhorse peasants may mount it, over a wild horse lead it: the click
// sends them at the horse; soldiers that can do neither get the arrow.
TEST_F(InterfaceViewTest, OverHorsesTheCursorAndTheClickFollowWhoMayMountOrLeadThem)
{
    Unit* warhorse = UnitManager::CreateUnit(KIND_WARHORSE, 0, Z_Vector(30.0f, 30.0f, 2.0f), 0.0f);
    Unit* wild = UnitManager::CreateUnit(KIND_WILD_HORSE, 9, Z_Vector(46.0f, 30.0f, 2.0f), 0.0f);
    ASSERT_TRUE(warhorse && wild);
    RunTurns(2);
    ASSERT_FALSE(m_Own[0]->CanMount(warhorse));
    ASSERT_FALSE(m_Own[0]->CanLead(wild));
    const struct
    {
        int firstUnit;  // 0: the five soldiers, 5: the five peasants
        Unit* horse;
        int32_t cursor;
        uint16_t command;
    } cases[] = {
        {5, warhorse, 33, NETCMD_TARGET_UNIT},
        {5, wild, 47, NETCMD_TARGET_UNIT},
        {0, warhorse, 26, NETCMD_MOVE},
        {0, wild, 26, NETCMD_MOVE},
    };
    int selected = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE("horse kind " + std::to_string(c.horse->GetKindId()) + " for units from " +
                     std::to_string(c.firstUnit));
        if (c.firstUnit != selected) {
            DragOverFiveOwnUnits(c.firstUnit);
            RunTurns(6);
            selected = c.firstUnit;
        }
        int32_t cursor = -1;
        const std::vector<Record> records =
            HoverAndRightClick(c.horse->m_Position + Z_Vector(0.0f, 0.0f, 1.0f), &cursor);
        EXPECT_EQ(cursor, c.cursor);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].id, c.command);
        if (c.command == NETCMD_TARGET_UNIT) {
            EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 12), c.horse->GetHandle());
        }
    }
}

// A unit's kind row swapped for a changed copy while the object lives.
class KindRowPatch
{
public:
    KindRowPatch(Unit* u, const std::function<void(DatUnitsRow&)>& change)
        : m_Unit(u), m_Original(u->m_pKindData), m_Row(*u->m_pKindData)
    {
        change(m_Row);
        u->m_pKindData = &m_Row;
    }
    ~KindRowPatch() { m_Unit->m_pKindData = m_Original; }
    KindRowPatch(const KindRowPatch&) = delete;
    KindRowPatch& operator=(const KindRowPatch&) = delete;

private:
    Unit* m_Unit;
    const DatUnitsRow* m_Original;
    DatUnitsRow m_Row;
};

void SetDamageFactors(DatUnitsRow& row, float f)
{
    row.c31 = row.c32 = row.c33 = row.c34 = row.c35 = row.c36 = f;
}

// Over units and enemy buildings the cursor tells what the selection would
// do there, and the right click sends it: an attack (near 1..4 by the first
// weapon's effect, far 5..8 by the second's, a mixed selection 1 or 8), a
// heal of a hurt ally, the transfer of an ability, work on a body; an own
// creature gets the arrow, an enemy's is attacked.
TEST_F(InterfaceViewTest, OverUnitsTheCursorAndTheClickFollowWhatTheSelectionDoesThere)
{
    struct FogOff
    {
        int32_t was = FogOfWar::IsEnabled();
        FogOff() { FogOfWar::SetEnabled(0); }
        ~FogOff() { FogOfWar::SetEnabled(was); }
    } fogOff;
    auto create = [](int32_t kind, int32_t owner, float x, float y) {
        Unit* u = UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 2.0f), 0.0f);
        EXPECT_NE(u, nullptr) << kind;
        return u;
    };
    Unit* archer1 = create(12, 0, 40.0f, 10.0f);
    Unit* archer2 = create(12, 0, 43.0f, 10.0f);
    Unit* healer = create(13, 0, 46.0f, 10.0f);
    Unit* raven = create(34, 0, 49.0f, 10.0f);
    Unit* worker = create(19, 0, 52.0f, 10.0f);
    // Out of the armies' sight: nobody fights them by themselves.
    Unit* ownDeer = create(55, 0, 4.0f, 30.0f);
    Unit* enemyDeer = create(55, 1, 60.0f, 30.0f);
    Unit* body = create(kSoldierKind, 1, 6.0f, 50.0f);
    ASSERT_TRUE(archer1 && archer2 && healer && raven && worker && ownDeer && enemyDeer && body);
    Building* hall = BuildingManager::CreateBuilding(2, 1, -1, 1);
    ASSERT_NE(hall, nullptr);
    BuildingManager::PlaceBuilding(hall, Z_Vector(40.0f, 52.0f, gLevel.GetTerrain()->GetHeight(40.0f, 52.0f)), 0.0f);

    Unit* enemy = m_Other[2];
    Unit* hardy = m_Other[3];
    Unit* frail = m_Other[4];
    Unit* hurt = m_Own[1];
    Unit* absorbed = m_Own[9];
    const std::vector<Unit*> soldiers(m_Own.begin(), m_Own.begin() + 5);
    const std::vector<Unit*> archers{archer1, archer2};
    const std::vector<Unit*> mixed{m_Own[3], m_Own[4], m_Own[5], m_Own[6]};
    const std::vector<Unit*> archerFirst{archer1, m_Own[0]};
    std::vector<std::unique_ptr<KindRowPatch>> patches;
    auto patch = [&](Unit* u, const std::function<void(DatUnitsRow&)>& change) {
        patches.push_back(std::make_unique<KindRowPatch>(u, change));
    };
    patch(hardy, [](DatUnitsRow& r) { SetDamageFactors(r, 0.25f); });
    patch(frail, [](DatUnitsRow& r) { SetDamageFactors(r, 2.0f); });
    // The soldiers may absorb the peasant and take over its ability; the
    // archers too, but as fighters of category 2 they lack gear of type 6.
    patch(absorbed, [](DatUnitsRow& r) { r.c86 = 1; });
    for (Unit* u : soldiers)
        patch(u, [](DatUnitsRow& r) { r.c85 = 1; });
    for (Unit* u : archers)
        patch(u, [](DatUnitsRow& r) {
            r.c85 = 1;
            r.c6 = 2;
        });
    // A raven healer whose crypt keeps nothing for it.
    patch(raven, [](DatUnitsRow& r) {
        r.c6 = 1;
        r.c54 = 4;
    });
    hurt->SetHealth((hurt->GetMaxHealth() / 2) << 16);
    ASSERT_EQ(CrypManager::FindTrackedValue(raven), 0);

    const uint16_t kNone = 0xFFFF;
    const struct
    {
        const char* what;
        std::vector<Unit*> selection;
        const GameObject* at;  // looked at when hovered: units move
        int32_t cursor;
        uint16_t command;
        uint16_t target;  // the unit or building the record names
        int32_t valid;    // the cursor-valid flag; -1: not looked at
    } cases[] = {
        {"soldiers at an enemy", soldiers, enemy, 2, NETCMD_TARGET_UNIT, enemy->GetHandle(), -1},
        {"soldiers at a hardy enemy", soldiers, hardy, 4, NETCMD_TARGET_UNIT, hardy->GetHandle(), -1},
        {"soldiers at a frail enemy", soldiers, frail, 3, NETCMD_TARGET_UNIT, frail->GetHandle(), -1},
        {"archers at an enemy", archers, enemy, 5, NETCMD_TARGET_UNIT, enemy->GetHandle(), -1},
        {"archers at a hardy enemy", archers, hardy, 7, NETCMD_TARGET_UNIT, hardy->GetHandle(), -1},
        {"archers at a frail enemy", archers, frail, 6, NETCMD_TARGET_UNIT, frail->GetHandle(), -1},
        {"soldiers and peasants", mixed, frail, 1, NETCMD_TARGET_UNIT, frail->GetHandle(), -1},
        {"an archer before a soldier", archerFirst, frail, 8, NETCMD_TARGET_UNIT, frail->GetHandle(), -1},
        {"a healer at an enemy", {healer}, enemy, 24, NETCMD_MOVE, kNone, -1},
        {"soldiers at an enemy hall", soldiers, hall, 4, NETCMD_TARGET_BUILDING, hall->GetHandle(), -1},
        {"archers at an enemy hall", archers, hall, 7, NETCMD_TARGET_BUILDING, hall->GetHandle(), -1},
        {"soldiers at an own creature", soldiers, ownDeer, 26, NETCMD_MOVE, kNone, -1},
        {"soldiers at an enemy creature", soldiers, enemyDeer, 2, NETCMD_TARGET_UNIT, enemyDeer->GetHandle(), -1},
        {"a healer at a hurt soldier", {healer}, hurt, 19, NETCMD_TARGET_UNIT, hurt->GetHandle(), 1},
        {"a raven at a hurt soldier", {raven}, hurt, 19, NETCMD_TARGET_UNIT, hurt->GetHandle(), 0},
        {"the raven before a healer", {raven, healer}, hurt, 19, NETCMD_TARGET_UNIT, hurt->GetHandle(), 1},
        {"a healer at a sound soldier", {healer}, m_Own[2], 24, NETCMD_MOVE, kNone, -1},
        {"soldiers at a peasant to absorb", soldiers, absorbed, 10, NETCMD_TARGET_UNIT, absorbed->GetHandle(), -1},
        {"archers at a peasant to absorb", archers, absorbed, 24, NETCMD_MOVE, kNone, -1},
        {"the worker of the dead at a body", {worker}, body, 22, NETCMD_TARGET_UNIT, body->GetHandle(), -1},
        {"soldiers at a body", soldiers, body, 24, NETCMD_MOVE, kNone, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The body falls just before its cases: a body lies 11.5 s after
        // its fall and is gone after that.
        if (c.at == body && !body->IsDead()) {
            body->SetHealth(0);
            RunTurns(2);
            ASSERT_TRUE(body->IsDead());
        }
        SelectUnits(c.selection);
        int32_t cursor = -1;
        const std::vector<Record> records = HoverAndRightClick(c.at->m_Position + Z_Vector(0.0f, 0.0f, 1.0f), &cursor);
        EXPECT_EQ(cursor, c.cursor);
        if (c.valid >= 0) {
            EXPECT_EQ(InterfaceManager::IsCursorValid(), c.valid);
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].id, c.command);
        if (c.command == NETCMD_TARGET_UNIT) {
            EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 12), c.target);
        } else if (c.command == NETCMD_TARGET_BUILDING) {
            EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 14), c.target);
        }
    }

    // The healer's click, executed, sends it to heal.
    SelectUnits({healer});
    gNetCommandBuffer.Reset();
    int32_t x, y;
    Screen(hurt->m_Position + Z_Vector(0.0f, 0.0f, 1.0f), &x, &y);
    Move(x, y);
    Button(SDL_BUTTON_RIGHT, true, x, y);
    Button(SDL_BUTTON_RIGHT, false, x, y);
    ASSERT_EQ(CountRecords(BufferedRecords(), NETCMD_TARGET_UNIT), 1u);
    RunTurns(6);
    EXPECT_EQ(healer->HasOrder(ORDER_CAST_SPELL), 1);
}

// Over objects the cursor tells what the selected units do with them and the
// click sends it: any unit pushes a boulder (27) but one the mission holds,
// which is ground to walk to (24), peasants pick up dropped rice or water
// (20); soldiers get a move there. In attack mode a tree is
// attacked like an enemy, its kind's factor for the swords' damage telling
// how well.
TEST_F(InterfaceViewTest, OverObjectsTheCursorAndTheClickFollowWhatTheUnitsDoWithThem)
{
    auto ground = [](float x, float y) { return Z_Vector(x, y, gLevel.GetTerrain()->GetHeight(x, y)); };
    auto object = [&](int32_t kind, float x, float y) {
        WorldObject* w = ObjectManager::CreateObject(kind, -1, Z_Matrix(ground(x, y), Z_Quaternion()), -1);
        EXPECT_NE(w, nullptr) << kind;
        return w;
    };
    WorldObject* boulder = object(WORLD_KIND_BOULDER, 30.0f, 30.0f);
    WorldObject* held = object(WORLD_KIND_BOULDER, 26.0f, 30.0f);
    WorldObject* rice = object(WORLD_KIND_RICE, 40.0f, 30.0f);
    // Near the middle of the view, where the ground under the cursor lies
    // within the small pile.
    WorldObject* water = object(WORLD_KIND_WATER, 34.0f, 34.0f);
    const StaticObject* pine = StaticObjectManager::FindAt(4.0f, 8.0f);
    ASSERT_TRUE(boulder && held && rice && water);
    held->SetPushable(0);
    ASSERT_NE(pine, nullptr);
    ASSERT_EQ(pine->IsDamageable(), 1);
    RunTurns(2);
    const uint16_t kNone = 0xFFFF;
    const struct
    {
        int firstUnit;  // 0: the five soldiers, 5: the five peasants
        Z_Vector at;
        int32_t attackMode;
        int32_t cursor;
        uint16_t command;
        uint16_t target;  // the world object the record names
    } cases[] = {
        {0, boulder->m_Position, 0, 27, NETCMD_TARGET_WORLD_OBJECT, boulder->GetHandle()},
        {0, held->m_Position, 0, 24, NETCMD_MOVE, kNone},
        {5, rice->m_Position, 0, 20, NETCMD_TARGET_WORLD_OBJECT, rice->GetHandle()},
        {5, water->m_Position, 0, 20, NETCMD_TARGET_WORLD_OBJECT, water->GetHandle()},
        {0, rice->m_Position, 0, 24, NETCMD_MOVE, kNone},
        {0, pine->m_Position, 1, 2, NETCMD_ATTACK_POSITION, kNone},
    };
    int selected = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE("units from " + std::to_string(c.firstUnit) + ", cursor " + std::to_string(c.cursor));
        if (c.firstUnit != selected) {
            DragOverFiveOwnUnits(c.firstUnit);
            RunTurns(6);
            selected = c.firstUnit;
        }
        InterfaceMouse::SetAttackMode(c.attackMode);
        int32_t cursor = -1;
        // Aimed a little above the ground, into the object.
        const std::vector<Record> records = HoverAndRightClick(c.at + Z_Vector(0.0f, 0.0f, 0.2f), &cursor);
        EXPECT_EQ(cursor, c.cursor);
        EXPECT_EQ(InterfaceMouse::IsAttackMode(), 0);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].id, c.command);
        if (c.command == NETCMD_TARGET_WORLD_OBJECT) {
            EXPECT_EQ(Z_ReadLE16(records[0].bytes.data() + 14), c.target);
        }
    }
}

TEST_F(InterfaceViewTest, AGroupCarriedByABuildingSelectsOnlyThatBuilding)
{
    Building* hall = BuildingManager::CreateBuilding(2, 0);
    ASSERT_NE(hall, nullptr);
    BuildingManager::PlaceBuilding(hall, Z_Vector(40.0f, 50.0f, 2.0f), 0.0f);
    DragOverFiveOwnUnits();
    SelectionManager::SetGroup(2);
    ASSERT_EQ(SelectionManager::SelectBuilding(hall), 1);
    SelectionManager::SetGroup(2);
    EXPECT_EQ(hall->m_Group, 2);
    // The group moved from the units to the building.
    EXPECT_EQ(m_Own[0]->m_GroupLabel, -1);
    SelectionManager::DeselectBuilding();
    gNetCommandBuffer.Reset();
    SelectionManager::SelectGroup(2);
    EXPECT_EQ(SelectionManager::GetSelectedBuilding(), hall);
    EXPECT_EQ(SelectionManager::GetSelectedCount(), 0u);
    const std::vector<Record> records = BufferedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, NETCMD_SELECT_GROUP);
}

// A building is picked by its model's pick boxes where it is drawn; the
// gather flag over a selected building is its clan's (clans without their
// own take clan 0's).
TEST_F(InterfaceViewTest, ABuildingIsPickedByItsBoxesAndItsGatherFlagIsTheClansOwn)
{
    Building* hall = BuildingManager::CreateBuilding(2, 0, -1, 1);
    ASSERT_NE(hall, nullptr);
    BuildingManager::PlaceBuilding(hall, Z_Vector(44.0f, 30.0f, gLevel.GetTerrain()->GetHeight(44.0f, 30.0f)), 0.0f);
    hall->SetHealthPct(100 << 16);
    RunTurns(2);
    ASSERT_NE(hall->m_pVisual, nullptr);
    Look();
    gObjectGridTree.UpdateBounds();
    gObjectGridTree.CollectVisible(kWidth, kHeight);
    VisualBuildingManager::UpdateAll(gGameClock.GetGameTime());
    ASSERT_TRUE(hall->m_pVisual->IsSeen());

    int32_t x, y;
    Z_Vector origin, dir;
    Screen(hall->m_Position + Z_Vector(0.0f, 0.0f, 1.0f), &x, &y);
    InterfaceMouse::MakePickRay(x, y, &origin, &dir);
    EXPECT_EQ(VisualBuildingManager::PickAt(origin, dir), hall->m_pVisual);
    Screen(Z_Vector(20.0f, 28.0f, 2.0f), &x, &y);
    InterfaceMouse::MakePickRay(x, y, &origin, &dir);
    EXPECT_EQ(VisualBuildingManager::PickAt(origin, dir), nullptr);

    Model* flag = VisualBuildingManager::GetGatherFlagModel(0);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(VisualBuildingManager::GetGatherFlagModel(1), flag);
    EXPECT_EQ(VisualBuildingManager::GetGatherFlagModel(4), flag);
    ASSERT_NE(VisualBuildingManager::GetGatherFlagModel(3), nullptr);
    EXPECT_NE(VisualBuildingManager::GetGatherFlagModel(3), flag);
}

// A burning building's fire points carry their fires while the fire is high
// enough for them, and the fires go out with it.
TEST_F(InterfaceViewTest, ABurningBuildingShowsItsFiresAndTheyGoOutWithTheFire)
{
    TestEffects effects;
    std::string why;
    ASSERT_TRUE(effects.Start(&why, {"Fire.psys"})) << why;
    Building* hall = BuildingManager::CreateBuilding(2, 0, -1, 1);
    ASSERT_NE(hall, nullptr);
    BuildingManager::PlaceBuilding(hall, Z_Vector(44.0f, 30.0f, gLevel.GetTerrain()->GetHeight(44.0f, 30.0f)), 0.0f);
    hall->SetHealthPct(100 << 16);
    hall->SetUpFireEmitters();
    ASSERT_GT(hall->m_FireEmitterCount, 0u);
    auto fires = [hall] {
        uint32_t n = 0;
        for (uint32_t i = 0; i < hall->m_FireEmitterCount; ++i)
            n += hall->m_FireEmitters[i].effect != nullptr ? 1u : 0u;
        return n;
    };
    EXPECT_EQ(fires(), 0u);
    hall->SetFireLevel(1.0f);
    RunTurns(1);
    EXPECT_EQ(fires(), hall->m_FireEmitterCount);
    hall->SetFireLevel(0.0f);
    RunTurns(1);
    EXPECT_EQ(fires(), 0u);
}

}  // namespace

namespace {

// The height above its feet of the model's head bone, posed as the frame
// draws it at the game time.
float HeadHeight(const Unit* u)
{
    Model* m = u->GetModel();
    Z_Matrix identity;
    identity.SetIdentity();
    m->Pose(gGameClock.GetGameTime(), identity);
    const int32_t bone = m->FindBone(Z_String("Head"));
    if (bone < 0)
        return -1.0f;
    Z_Vector head;
    m->GetBonePosition(static_cast<uint32_t>(bone), head);
    return head.z;
}

// A soldier and a peasant of the shipped models are killed: each falls over
// with its death animation, its body lies where it fell and can no longer be
// picked or selected, fades out from 10 s to 11.5 s after it came to rest,
// and is gone after that.
TEST_F(InterfaceViewTest, ADeadUnitFallsOverLiesFadesAndIsGone)
{
    for (Unit* u : {m_Own[0], m_Own[5]}) {
        SCOPED_TRACE(u->GetKindId());
        const uint16_t handle = u->GetHandle();
        ASSERT_GT(HeadHeight(u), 1.2f) << "standing";
        u->SetHealth(0);
        RunTurns(1);
        ASSERT_TRUE(u->IsDead());
        const int32_t fall = UnitModel::GetState(u->GetModel());
        EXPECT_TRUE(fall == 3 || fall == 4 || fall == 5) << fall;
        for (int turn = 0; turn < 40 && !u->IsAnimationDone(); ++turn)
            RunTurns(1);
        ASSERT_EQ(u->IsAnimationDone(), 1) << "the fall never ends";
        RunTurns(1);
        EXPECT_LT(HeadHeight(u), 0.6f) << "the body does not lie down";
        const uint32_t rest = u->m_DeathTime;
        ASSERT_NE(rest, 0u) << "the body never came to rest";

        // Lying, the body is not picked for selection.
        int32_t x, y;
        Screen(u->m_Position, &x, &y);
        Move(x, y);
        Look();
        Z_Vector origin, dir;
        InterfaceMouse::MakePickRay(x, y, &origin, &dir);
        EXPECT_EQ(UnitManager::PickUnit(origin, dir, 1), nullptr);

        // Whole until 10 s after it came to rest, then fading for 1.5 s.
        EXPECT_FLOAT_EQ(u->GetCorpseFade(rest + 9999), 1.0f);
        EXPECT_NEAR(u->GetCorpseFade(rest + 10750), 0.5f, 0.01f);
        EXPECT_FLOAT_EQ(u->GetCorpseFade(rest + 11500), 0.0f);
        while (gGameClock.GetGameTime() < rest + 10500)
            RunTurns(1);
        EXPECT_EQ(GetObjectByHandle(handle, 0), u) << "gone before it faded";
        const float drawn = u->GetCorpseFade(gGameClock.GetGameTime());
        EXPECT_GT(drawn, 0.0f);
        EXPECT_LT(drawn, 1.0f);
        // Gone on the step after the body's 11.5 s.
        while (gGameClock.GetGameTime() <= rest + 11500 + 200)
            RunTurns(1);
        Unit* after = GetObjectByHandle(handle, 0);
        EXPECT_TRUE(after == nullptr || !after->IsInUse()) << "the body stays";
    }
}

}  // namespace

namespace {

// Every unit kind of the shipped data with a model ends its fall: a body
// whose death animation went on for ever would stand there and never go.
// (The heroes, kinds 85 to 115, are left out: a hero's death can end the
// game; their models follow the same rules as the other kinds'.)
TEST_F(InterfaceViewTest, EveryKindsDeathAnimationEnds)
{
    const uint32_t kinds = gDatLoader.GetRowCount(DAT_Units);
    ASSERT_GT(kinds, 0u);
    std::string endless;
    uint32_t tried = 0;
    for (uint32_t kind = 0; kind < kinds; ++kind) {
        if (kind >= 85 && kind <= 115)
            continue;
        const auto* row = static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, static_cast<int32_t>(kind)));
        if (row == nullptr || row->c15 < 0)
            continue;
        Unit* u = UnitManager::CreateUnit(static_cast<int32_t>(kind), 0, Z_Vector(40.0f, 12.0f, 2.0f), 0.0f);
        if (u == nullptr || u->GetModel() == nullptr)
            continue;
        RunTurns(1);
        if (u->IsDead() || !u->IsInUse())
            continue;
        u->SetHealth(0);
        ++tried;
        int turn = 0;
        for (; turn < 60 && !(u->IsDead() && u->IsAnimationDone()); ++turn)
            RunTurns(1);
        if (turn == 60)
            endless += " " + std::to_string(kind);
        u->SetDeathTime(0);
        RunTurns(2);
    }
    EXPECT_GE(tried, 20u);
    EXPECT_EQ(endless, "") << "kinds whose fall never ends";
}

}  // namespace
