/*
 * Runs units with a real model through simulated turns and checks what the animation does to them:
 * root motion, state requests, events and bone positions. The fixture writes the text model to
 * disk, starts the model system, compiles a small data set in memory and then starts the order and
 * unit managers. Kind 3 gets the walker model and kind 4 none, so a test can pair an animated unit
 * with one that merely gets carried. Turn times passed to the updates are absolute milliseconds,
 * not steps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Models/ModelSystem.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitSyncImage.h"

namespace {

// A walker whose states 0..9 stand still and whose state 10 (idle) moves its
// root one unit a second along its local x, and a second model without
// states beyond 5.
const char kWalker[] = R"(model walker version 302 group 1
bone Root - 0 0 0 flags 0x1
bone Hand Root 0.5 0 1 flags 0x6
clip Stand 1.0
key Root 0 pos 0 0 0
key Root 1 pos 0 0 0
clip Stride 1.0
key Root 0 pos 0 0 0
key Root 1 pos 1 0 0
mesh walker
box -0.3 -0.3 0 0.3 0.3 1.8 bone Root
state S0 loop
entry clip Stand
state S1 loop
entry clip Stand
state S2 loop
entry clip Stand
state S3 loop
entry clip Stand
state S4 loop
entry clip Stand
state S5 loop
entry clip Stand
state S6 loop
entry clip Stand
state S7 loop
entry clip Stand
state S8 loop
entry clip Stand
state S9 loop
entry clip Stand
state Idle loop
entry clip Stride
marker 7 0.25 Strike
)";

// A quarter turn about z, which takes local +x to world +y.
Z_Quaternion FacingY()
{
    Z_Quaternion q;
    q.SetAxisAngle(0.0f, 0.0f, 1.0f, 1.5707964f);
    return q;
}

class UnitModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string folder = ::testing::TempDir() + "unit_models";
        std::filesystem::create_directories(folder);
        ModelProject project;
        std::string error;
        ASSERT_TRUE(ParseModelText(kWalker, project, error) && WriteModelFiles(project, folder, error)) << error;
        ASSERT_EQ(GameModels::Start(Z_String(folder.c_str())), 1);
        // The default row sets C15 to -1, which leaves a unit without a model. Row 3 overrides it
        // with 1, the row of Data_Models that names the walker file, so kind 3 is animated while
        // kind 4 falls back to the default.
        const std::map<std::string, std::string> sources = {
            {"Data_Units", "default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 C18=0.5\n"
                           "row 3 C15=1\n"},
            {"Data_Models", "row 1 C1=\"walker.mdl\"\n"},
        };
        std::vector<uint8_t> image;
        ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
        // The loader is global and TearDown does not empty it, so data loaded before is dropped
        // first.
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
        // Units hold order nodes, so the order manager starts before the unit manager and is shut
        // down after it.
        ASSERT_EQ(OrderManager::Init(), 1);
        ASSERT_EQ(UnitManager::Init(), 1);
    }
    void TearDown() override
    {
        UnitManager::Shutdown();
        OrderManager::Shutdown();
        GameModels::Shutdown();
    }
};

TEST_F(UnitModelTest, RootMotionMovesTheUnitByItsSpeedEachTurnAndCarriesItsRider)
{
    Unit* walker = UnitManager::CreateUnit(3, 0, Z_Vector(10, 10, 0), 0.0f);
    Unit* rider = UnitManager::CreateUnit(4, 0, Z_Vector(10, 10, 0), 0.0f);  // no model
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->GetModel(), nullptr);
    EXPECT_EQ(walker->GetAnimation(), 10);
    walker->m_pRider = rider;
    walker->m_Riding = 1;
    rider->m_pMount = walker;
    rider->m_Riding = 1;
    // The idle clip moves the root 1 unit in 1 second, so a turn of 100 ms adds 0.1: after turn 3
    // the walker stands at 10.3. The rider has no root motion of its own and must end each turn at
    // the walker's x.
    for (uint32_t turn = 1; turn <= 5; ++turn) {
        UnitManager::Update(100 * turn);
        EXPECT_NEAR(walker->m_Position.x, 10.0f + 0.1f * static_cast<float>(turn), 1e-4f) << turn;
        EXPECT_NEAR(rider->m_Position.x, walker->m_Position.x, 1e-5f) << turn;
    }
    EXPECT_NEAR(walker->m_Position.y, 10.0f, 1e-5f);
    EXPECT_NEAR(UnitManager::GetWalkSpeed(walker), 0.0f, 1e-6f);  // the model has no state 28
}

TEST_F(UnitModelTest, TheSimulationIsTheSameOnAndOffScreen)
{
    // Two identical walkers, one posed for drawing between the turns as the
    // frame step does: their positions, playback and the bones game code
    // reads (the hand, off the root) agree turn by turn.
    Unit* a = UnitManager::CreateUnit(3, 0, Z_Vector(10, 10, 0), 0.0f);
    Unit* b = UnitManager::CreateUnit(3, 0, Z_Vector(10, 30, 0), 0.0f);
    for (uint32_t turn = 1; turn <= 6; ++turn) {
        a->UpdateModel(100 * turn);
        b->UpdateModel(100 * turn);
        // Poses just a, at 60 ms past the turn. If posing advanced the playback or moved the unit,
        // a would run ahead of b and the comparisons would fail.
        a->GetModel()->Pose(100 * turn + 60, Z_Matrix(a->m_Position, a->m_Orientation));
        EXPECT_FLOAT_EQ(a->m_Position.x, b->m_Position.x) << turn;
        EXPECT_FLOAT_EQ(a->GetAnimationPosition(), b->GetAnimationPosition()) << turn;
        Z_Vector handA, handB;
        ASSERT_EQ(a->GetBonePosition(2, handA), 1);
        ASSERT_EQ(b->GetBonePosition(2, handB), 1);
        // The units stand 20 apart in y, so the hands are compared as offsets from their own unit.
        // Argument 2 is a flag bit, and the hand's flags 0x6 include it.
        EXPECT_FLOAT_EQ(handA.x - a->m_Position.x, handB.x - b->m_Position.x) << turn;
        EXPECT_FLOAT_EQ(handA.y - a->m_Position.y, handB.y - b->m_Position.y) << turn;
    }
}

TEST_F(UnitModelTest, AnimationRequestsForMissingStatesAreDropped)
{
    Unit* u = UnitManager::CreateUnit(3, 0, Z_Vector(10, 10, 0), 0.0f);
    AnimRequest r;
    r.State = 20;  // beyond the eleven states
    // The states run from 0 to 10. A request for a missing one leaves the running animation as it
    // was.
    u->SetAnimation(r);
    EXPECT_EQ(u->GetAnimation(), 10);
    r.State = 4;
    u->SetAnimation(r);
    EXPECT_EQ(u->GetAnimation(), 4);
    // While the unit finishes a swing only requests that say so pass.
    Order swing;
    swing.m_Kind = ORDER_FINISH_SWING;
    ASSERT_EQ(u->m_Orders.PushOrder(swing, 1), 1);
    r.State = 10;
    u->SetAnimation(r);
    EXPECT_EQ(u->GetAnimation(), 4);
    r.PassDuringSwing = 1;
    // Asks for state 10 again while the swing order is still on top; the flag alone makes the
    // difference.
    u->SetAnimation(r);
    EXPECT_EQ(u->GetAnimation(), 10);
}

TEST_F(UnitModelTest, EventsAndFlaggedBonesOfTheCurrentAnimation)
{
    Unit* u = UnitManager::CreateUnit(3, 0, Z_Vector(10, 10, 0), 0.0f);
    ASSERT_EQ(u->GetAnimation(), 10);
    float at = -1.0f;
    EXPECT_EQ(u->GetAnimationEventTime(7, &at), 1);
    EXPECT_FLOAT_EQ(at, 0.25f);
    // The marker sits at 0.25 in a clip of 1.0 second, which gives 250 ms.
    EXPECT_NEAR(u->GetAnimationEventMs(7), 250.0f, 1e-3f);
    EXPECT_EQ(u->GetAnimationEventTime(8, &at), 0);
    // The millisecond form returns 0 for a missing event, the same as for one at the very start;
    // the return value of GetAnimationEventTime tells the two apart.
    EXPECT_EQ(u->GetAnimationEventMs(8), 0.0f);
    AnimRequest r;
    r.State = 4;  // a state without events
    u->SetAnimation(r);
    EXPECT_EQ(u->GetAnimationEventTime(7, &at), 0);

    // The hand carries bits 1 and 2, the root bit 0; bit 5 is on no bone.
    // The unit faces along +y, so the hand's local +x lies along world +y.
    u->m_Orientation = FacingY();
    u->UpdateModel(100);
    Z_Vector hand, root;
    ASSERT_EQ(u->GetBonePosition(2, hand), 1);
    ASSERT_EQ(u->GetBonePosition(0, root), 1);
    // The hand's offset (0.5, 0, 1) from the root turns into (0, 0.5, 1). Taking the difference to
    // the root keeps the unit's own position out of the check.
    EXPECT_NEAR(hand.x - root.x, 0.0f, 1e-4f);
    EXPECT_NEAR(hand.y - root.y, 0.5f, 1e-4f);
    EXPECT_NEAR(hand.z - root.z, 1.0f, 1e-4f);
    float x = 0, y = 0;
    EXPECT_EQ(u->GetBonePosition2D(5, &x, &y), 0);
    EXPECT_EQ(x, 0.0f);
}

TEST_F(UnitModelTest, TheDrawingPositionMovesLikeThePositionWithItsOwnHeading)
{
    Unit* horse = UnitManager::CreateUnit(3, 0, Z_Vector(10, 10, 0), 0.0f);
    Unit* rider = UnitManager::CreateUnit(4, 0, Z_Vector(10, 10, 0), 0.0f);
    horse->m_pRider = rider;
    horse->m_Riding = rider->m_Riding = 1;
    rider->m_pMount = horse;
    // The previous turn's orientation faces +y; the current one +x.
    horse->m_PrevOrient = FacingY();
    const Z_Vector before = horse->m_Position;
    // Uses m_PrevOrient, so the local (2, 0, 0) becomes (0, 2, 0) and m_PrevPos goes from y 10 to
    // 12. With the current orientation it would have gone to x 12 instead. The rider's drawing
    // position follows, while m_Position must stay put because the simulation works with it.
    horse->MoveDrawPosition(Z_Vector(2, 0, 0), Z_Vector(0, 0, 0));
    EXPECT_NEAR(horse->m_PrevPos.x, 10.0f, 1e-4f);
    EXPECT_NEAR(horse->m_PrevPos.y, 12.0f, 1e-4f);
    EXPECT_NEAR(rider->m_PrevPos.y, 12.0f, 1e-4f);
    EXPECT_FLOAT_EQ(horse->m_Position.x, before.x);
    EXPECT_FLOAT_EQ(horse->m_Position.y, before.y);
}

}  // namespace

