#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/FeedbackRecorder.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "ScriptHost/BattleScriptManager.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitTestSupport.h"
#include "UnitsAndBuildings/UnitData.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_File.h"

namespace {

// A flat 64 by 64 level for players 0, 1 and 2 (0 and 2 allied), with three
// placed units (one named, one of no kind, one for a player not in the
// game) and horse markers of values 0, 1 and 3.
const char kLinksLevel[] = R"(
name "Links"
size 32 32
height flat 0
pathing 0 10 pass
player 0 0 0 0
player 1 0 1 1
player 2 0 0 1
start 10 10
start 54 10
start 10 54
unit 3 0 20 20 "Captain"
unit -1 0 22 20
unit 3 5 24 20
unit 81 1 26 20
horse 0 40 40 2 0
horse 0 12 40 2 1
horse 0 50 50 2 1
horse 0 14 14 2 3
)";

class UnitLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadUnitTestData());
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        gGameSetup.m_TeamStarts = 0;
        gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
        gLevel.Clear();
        std::string error;
        ASSERT_TRUE(LevelWriter::BuildLevel(kLinksLevel, gLevel, &error)) << error;
        PlayerManager::CreatePlayers();
        PlayerManager::SetLocalPlayer(0);
        InitProximityIndices(64.0f, 64.0f);
        ASSERT_EQ(OrderManager::Init(), 1);
        ASSERT_EQ(UnitManager::Init(), 1);
        BuildingManager::Reset();
    }
    void TearDown() override
    {
        BuildingManager::Reset();
        StaticObjectManager::Shutdown();
        UnitManager::Shutdown();
        OrderManager::Shutdown();
        gObjectGridTree.Free();
        FreeProximityIndices();
        PlayerManager::DestroyPlayers();
        gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
        gLevel.Clear();
    }
    static Unit* At(int32_t kind, int32_t owner, float x, float y)
    {
        return UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
    }
    static Building* PlacedBuilding(int32_t kind, float x, float y)
    {
        Building* b = BuildingManager::CreateBuilding(kind, 0);
        if (b != nullptr)
            BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 0.0f), 0.0f);
        return b;
    }
};

TEST_F(UnitLinksTest, LevelPlacementsCreateTheirUnitsAndNameThem)
{
    UnitManager::CreateLevelUnits();
    // The record of no kind and the one of a player not in the game are
    // skipped; the horse goes to the neutral player and is no starting unit.
    EXPECT_EQ(UnitManager::GetUnitCount(), 2u);
    EXPECT_TRUE(gLevel.m_UnitPlacements.empty());
    Unit* captain = UnitManager::GetPlayerListHead(0);
    ASSERT_NE(captain, nullptr);
    EXPECT_EQ(captain->m_Kind, 3);
    EXPECT_FLOAT_EQ(captain->m_Position.x, 20.0f);
    EXPECT_EQ(UnitManager::GetPlayerListHead(1), nullptr);
    ASSERT_NE(UnitManager::GetPlayerListHead(UNIT_NEUTRAL_OWNER), nullptr);
    EXPECT_EQ(UnitManager::GetPlayerListHead(UNIT_NEUTRAL_OWNER)->m_Kind, KIND_WILD_HORSE);
    uint32_t id = 0;
    BattleScriptManager::FindNamedObject(Z_String("Captain"), id);
    EXPECT_EQ(id, captain->GetHandle());
}

TEST_F(UnitLinksTest, BuildingSlotsAreTakenNearestFirstAndGivenBackByOrders)
{
    Building* b = PlacedBuilding(1, 30.0f, 30.0f);
    ASSERT_NE(b, nullptr);
    Unit* south = At(3, 0, 30.0f, 20.0f);
    Unit* east = At(3, 0, 40.0f, 30.0f);
    ASSERT_EQ(south->ReserveBuildingSlot(b), 1);
    ASSERT_EQ(east->ReserveBuildingSlot(b), 1);
    EXPECT_NE(south->m_BuildingSlot, east->m_BuildingSlot);
    EXPECT_LT(south->m_BuildingSlot, 4);                                  // the south side
    EXPECT_TRUE(east->m_BuildingSlot >= 4 && east->m_BuildingSlot < 8);  // the east side
    const int32_t held = south->m_BuildingSlot;
    EXPECT_EQ(south->ReserveBuildingSlot(b), 1);  // already there: kept
    EXPECT_EQ(south->m_BuildingSlot, held);
    EXPECT_EQ(b->m_SlotOccupant[held], south);

    // A new order gives the slot back; the building fills up at 16.
    Order idle;
    idle.m_Kind = ORDER_IDLE;
    idle.m_Priority = 1;
    south->AddOrder(idle);
    EXPECT_EQ(south->m_BuildingSlot, -1);
    EXPECT_EQ(b->m_SlotOccupant[held], nullptr);
    int32_t taken = 0;
    for (int32_t i = 0; i < 20; ++i)
        taken += At(3, 0, 30.0f, 25.0f)->ReserveBuildingSlot(b);
    EXPECT_EQ(taken, 15);

    // A building that left the game is not asked again.
    BuildingManager::DestroyBuilding(b);
    east->ReleaseBuildingSlot();
    EXPECT_EQ(east->m_pSlotBuilding, nullptr);
    EXPECT_EQ(east->m_AvoidBuildings, 1);
}

TEST_F(UnitLinksTest, TargetBuildingTraineeAndTowerTop)
{
    Building* tower = PlacedBuilding(13, 30.0f, 30.0f);
    Building* hut = PlacedBuilding(1, 10.0f, 30.0f);
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(hut, nullptr);
    Unit* u = At(3, 0, 20.0f, 20.0f);
    Z_Vector top;
    EXPECT_EQ(u->GetTowerTopPosition(tower, top), 1);
    EXPECT_FLOAT_EQ(top.x, 30.0f);
    EXPECT_GT(top.z, 0.0f);
    EXPECT_EQ(u->GetTowerTopPosition(hut, top), 0);
    EXPECT_EQ(u->GetTowerTopPosition(nullptr, top), 0);

    u->m_TargetBuilding = hut->GetHandle();
    ASSERT_EQ(hut->SetTrainee(u, 1), 1);
    EXPECT_EQ(hut->SetTrainee(At(3, 0, 20.0f, 22.0f), 1), 0);
    EXPECT_EQ(u->IsTrainingAtTarget(), 0);  // nothing to produce
    hut->m_Occupant.kind = 3;  // a unit inside
    EXPECT_EQ(u->IsTrainingAtTarget(), 1);
    u->ReleaseTargetBuilding();
    EXPECT_EQ(u->m_TargetBuilding, 0xFFFF);
    EXPECT_EQ(hut->IsTrainee(u), 0);
}

TEST_F(UnitLinksTest, HorseMarkersAreFoundByValueNearestFirst)
{
    StaticObjectManager::Init(static_cast<uint32_t>(gLevel.m_HorseMarkers.size()));
    Unit* u = At(3, 0, 44.0f, 44.0f);
    StaticObject* zero = u->FindMarkerState0();
    StaticObject* one = u->FindMarkerState1();
    StaticObject* three = u->FindMarkerOfValue(3);
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_FLOAT_EQ(zero->m_Position.x, 40.0f);
    EXPECT_FLOAT_EQ(one->m_Position.x, 50.0f);  // the nearer of the two of value 1
    EXPECT_FLOAT_EQ(three->m_Position.x, 14.0f);
    EXPECT_EQ(u->FindMarkerOfValue(2), nullptr);
}

TEST(UnitSpeechTest, SoundClassesPickTheirSlotOfTheKindsSpeechRow)
{
    const struct {
        int32_t soundClass, slot, positioned;
    } cases[] = {{26, 0, 0}, {15, 1, 0}, {27, 1, 0}, {2, 2, 0}, {4, 2, 0}, {5, 3, 1},  {3, 4, 1},
                 {8, 5, 1},  {13, 5, 1}, {19, 6, 1}, {21, 7, 1}, {17, 8, 1}, {14, 9, 1}, {0, -1, 0},
                 {1, -1, 0}, {22, -1, 0}, {28, -1, 0}};
    for (const auto& c : cases) {
        int32_t positioned = -1;
        EXPECT_EQ(UnitData::SpeechSlotOfClass(c.soundClass, &positioned), c.slot) << c.soundClass;
        EXPECT_EQ(positioned, c.positioned) << c.soundClass;
    }
}

// The same level seen by a top-down camera (800 by 600 screen, the level's
// centre in the middle) on the recording device.
class UnitPickingTest : public UnitLinksTest
{
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&rec);
        window = PlatWindow{};
        window.width = 800;
        window.height = 600;
        Z_DisplaySettings settings;
        ASSERT_EQ(RasterizerInit(1, &settings, &window), 0);
        Z_Matrix m;
        RasterizerSetPerspective(m, 1.5707964f, 4.0f / 3.0f, 1.0f, 200.0f);
        const Z_Vector eye(32, 32, 60), target(32, 32, 0), up(0, 1, 0);
        RasterizerSetView(m, &eye, &target, &up);
        UnitLinksTest::SetUp();
        gObjectGridTree.Build(64.0f, 64.0f, 5);
        PlayerManager::GetPlayer(0)->SetAlly(2);
        PlayerManager::GetPlayer(2)->SetAlly(0);
    }
    void TearDown() override
    {
        UnitLinksTest::TearDown();
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
    }
    static void Look()
    {
        gObjectGridTree.UpdateBounds();
        gObjectGridTree.CollectVisible(800, 600);
    }
    static uint32_t SelectedCount()
    {
        uint32_t n = 0, cursor = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor))
            n += u->m_Selected ? 1u : 0u;
        return n;
    }
    static void Down(float x, float y) { UnitManager::SelectAllOfKind(Z_Vector(x, y, 50.0f), Z_Vector(0, 0, -1)); }

    PlatDeviceRecorder rec;
    PlatWindow window;
};

TEST_F(UnitPickingTest, RectanglesPreferOwnUnitsThenEnemiesThenAllies)
{
    // Left of the centre: an own unit and an enemy; right: an enemy and an
    // ally; a horse in the left half is highlighted but never selected.
    Unit* own = At(3, 0, 24.0f, 32.0f);
    Unit* enemyLeft = At(3, 1, 26.0f, 32.0f);
    Unit* enemyRight = At(3, 1, 40.0f, 32.0f);
    Unit* ally = At(3, 2, 42.0f, 32.0f);
    Unit* horse = At(KIND_HERD_HORSE, 0, 25.0f, 30.0f);
    Look();
    int32_t lx, ly, rx, ry;
    RasterizerProjectToScreen(own->m_PrevPos, &lx, &ly);
    RasterizerProjectToScreen(ally->m_PrevPos, &rx, &ry);
    ASSERT_LT(lx, 400);
    ASSERT_GT(rx, 400);

    UnitManager::HighlightInRect(0, 0, 399, 599);  // corners in either order would do
    EXPECT_EQ(own->m_Highlighted, 1);
    EXPECT_EQ(enemyLeft->m_Highlighted, 1);
    EXPECT_EQ(enemyRight->m_Highlighted, 0);
    EXPECT_EQ(horse->m_Highlighted, 1);

    UnitManager::SelectInRect(399, 599, 0, 0, 0, 0);
    EXPECT_EQ(own->m_Selected, 1);
    EXPECT_EQ(horse->m_Selected, 0);
    EXPECT_EQ(SelectedCount(), 1u);
    UnitManager::SelectInRect(401, 0, 799, 599, 0, 0);
    EXPECT_EQ(enemyRight->m_Selected, 1);
    EXPECT_EQ(SelectedCount(), 1u);
    // Shift keeps the selection and takes only the selected relation.
    UnitManager::SelectInRect(0, 0, 799, 599, 0, 1);
    EXPECT_EQ(enemyLeft->m_Selected, 1);
    EXPECT_EQ(own->m_Selected, 0);
    EXPECT_EQ(ally->m_Selected, 0);
    // An ally alone is taken when nothing own or hostile is there.
    enemyRight->Kill();
    UnitManager::Update(100);
    Look();
    UnitManager::SelectInRect(401, 0, 799, 599, 0, 0);
    EXPECT_EQ(ally->m_Selected, 1);
    EXPECT_EQ(SelectedCount(), 1u);
}

// Two machines that look at different places write the same saved units:
// a turn with the units on screen leaves the section a turn with none on
// screen leaves.
TEST_F(UnitPickingTest, WhatIsOnScreenIsNoPartOfTheSavedUnits)
{
    At(3, 0, 30.0f, 32.0f);
    At(3, 1, 34.0f, 32.0f);
    const auto save = [] {
        std::vector<uint8_t> bytes;
        Z_File out;
        EXPECT_TRUE(out.OpenWriteSink(&bytes));
        EXPECT_EQ(UnitManager::SaveUnits(out), 1);
        out.Close();
        return bytes;
    };
    const auto unitsInView = [] {
        const Z_List<GameObject*>* seen = gObjectGridTree.GetInViewList(OBJECT_CLASS_UNIT);
        return seen != nullptr ? seen->GetCount() : 0u;
    };
    const std::vector<uint8_t> start = save();
    Look();
    ASSERT_GE(unitsInView(), 2u);
    UnitManager::Update(100);
    const std::vector<uint8_t> onScreen = save();

    // The other machine, from the same units, looks far off the map.
    UnitManager::Reset();
    Z_File in;
    ASSERT_TRUE(in.OpenBlock(start.data(), static_cast<uint32_t>(start.size())));
    ASSERT_EQ(UnitManager::LoadUnits(in), 1);
    Z_Matrix m;
    const Z_Vector eye(500, 500, 60), target(500, 500, 0), up(0, 1, 0);
    RasterizerSetView(m, &eye, &target, &up);
    Look();
    ASSERT_EQ(unitsInView(), 0u);
    UnitManager::Update(100);
    EXPECT_TRUE(save() == onScreen);
}

TEST_F(UnitPickingTest, SelectAllOfKindTakesTheRelationOfThePickedUnit)
{
    Unit* own3 = At(3, 0, 20.0f, 20.0f);
    Unit* own3b = At(3, 0, 30.0f, 40.0f);
    Unit* own4 = At(4, 0, 22.0f, 20.0f);
    Unit* enemy3 = At(3, 1, 40.0f, 40.0f);
    Unit* enemy4 = At(4, 1, 44.0f, 40.0f);
    Unit* ally = At(3, 2, 10.0f, 40.0f);
    Look();
    Down(20.0f, 20.0f);
    EXPECT_EQ(own3->m_Selected + own3b->m_Selected, 2);
    EXPECT_EQ(SelectedCount(), 2u);
    Down(44.0f, 40.0f);
    EXPECT_EQ(enemy3->m_Selected + enemy4->m_Selected, 2);
    EXPECT_EQ(SelectedCount(), 2u);
    Down(10.0f, 40.0f);
    EXPECT_EQ(ally->m_Selected, 1);
    EXPECT_EQ(SelectedCount(), 1u);
    Down(5.0f, 5.0f);  // nothing under the ray: the selection is emptied
    EXPECT_EQ(SelectedCount(), 0u);
    (void)own4;
    // The unit under the pointer is the interface's: the door answers it.
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    door.SetHoverUnit(own4);
    EXPECT_EQ(UnitManager::GetHoverUnit(), own4);
}

TEST_F(UnitPickingTest, ShadowMarkerAndMeterPassesDrawWhatTheyShow)
{
    // The meters are drawn through the game's door.
    FeedbackRecorder door;
    ScopedFeedback useDoor(&door);
    Unit* own = At(3, 0, 24.0f, 32.0f);
    Unit* enemy = At(3, 1, 40.0f, 32.0f);
    Unit* plain = At(3, 0, 30.0f, 30.0f);
    Unit* horse = At(KIND_WARHORSE, 0, 34.0f, 34.0f);
    Unit* rider = At(3, 0, 34.0f, 34.0f);
    Unit* docked = At(3, 0, 28.0f, 36.0f);
    rider->m_pMount = horse;
    horse->m_pRider = rider;
    rider->m_Riding = horse->m_Riding = 1;
    docked->m_InBuilding = 1;
    docked->m_DrawMarkerInBuilding = 1;
    own->m_Selected = 1;
    own->m_GroupLabel = 2;
    enemy->m_Highlighted = 1;
    docked->m_Selected = 1;
    Look();

    // Shadows from detail 2: every unit but the rider and the docked one,
    // whose marker is drawn by the marker pass instead.
    UnitManager::SetObjectDetail(1);
    UnitManager::DrawShadows();
    EXPECT_EQ(UnitManager::GetShadowCount(), 0u);
    UnitManager::SetObjectDetail(2);
    UnitManager::DrawShadows();
    EXPECT_EQ(UnitManager::GetShadowCount(), 4u);
    UnitManager::DrawMarkers();

    // Meters for the selected and the highlighted units in view, a bracket
    // and a group label for the selected one.
    door.Clear();
    UnitManager::DrawMeters();
    EXPECT_EQ(UnitManager::GetMeterCount(), 2u);
    EXPECT_EQ(door.Count("MeterBars"), 2u);
    EXPECT_EQ(door.Count("SelectionBracket"), 1u);
    EXPECT_EQ(door.Count("GroupLabel"), 1u);
    (void)plain;
}

}  // namespace

