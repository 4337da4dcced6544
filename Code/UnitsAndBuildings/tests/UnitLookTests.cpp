// How a unit looks to the local player: opacity in the fog, a horse's lean
// on a slope, the pick tests over the model's hit boxes, the harness at the
// head bone, always-blended models and loop sounds that ended on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ActorUnitFixture.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/FeedbackRecorder.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/EffectManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/VisualObjectManager.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

namespace {

constexpr int32_t kLookGhost = 7;  // a kind whose model row is always blended

// A horse model: body box from the ground up to 2, a "Bone Head" bone ahead
// at (0, 1.2, 1.8), one hit box for the body and one on the head bone.
std::string LookHorseModelText()
{
    std::string t = "model lookhorse version 302 group 1\n"
                    "bone Root - 0 0 0 flags 0x1\n"
                    "bone Head Root 0 1.2 1.8\n"
                    "clip Hold 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                    "mesh lookhorse\nbox -0.5 -1 0 0.5 1 2 bone Root\n"
                    "point 2 box 0 0 1 0.5 1 1\n"
                    "point 2 box 0 0 0 0.25 0.25 0.25 bone Head\n";
    for (int s = 0; s <= 72; ++s)
        t += "state S" + std::to_string(s) + " loop\nentry clip Hold\n";
    return t;
}

// A tree 2 x 2 x 6: footprint, drawing box and obstacle box (attachment
// group 4, index 1).
const char* const kLookTreeModel = "model looktree version 302 group 1\n"
                                   "bone Root - 0 0 0 flags 0x1\n"
                                   "clip Hold 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                                   "mesh looktree\nbox -1 -1 0 1 1 6 bone Root\n"
                                   "point 0 footprint 0 0 2 2\n"
                                   "point 1 box 0 0 3 1 1 3\n"
                                   "point 4 box 0 0 3 1 1 3\n"
                                   "point 4 box 0 0 3 1 1 3\n"
                                   "state S0 loop\nentry clip Hold\n";

class UnitLookTest : public ActorUnitFixture
{
protected:
    // The camera's eye is the presentation's: the door answers it.
    FeedbackRecorder m_Door;
    ScopedFeedback m_UseDoor{&m_Door};

    void SetUp() override
    {
        ActorUnitFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The horse model goes beside the fixture's model; the wild horse
        // and one more kind take their own Models rows.
        ModelProject project;
        std::string error;
        ASSERT_TRUE(ParseModelText(LookHorseModelText(), project, error)) << error;
        for (AnimBoneDesc& bone : project.skeleton.bones)
            if (bone.name == "Head")
                bone.name = "Bone Head";
        ASSERT_TRUE(WriteModelFiles(project, ModelFolder(), error)) << error;
        const std::map<std::string, std::string> sources = {
            {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                           "C15=-1 C18=0.5\n"
                           "row 3 C15=1\nrow 7 C15=3\nrow 79 C15=1\nrow 81 C15=2\n"},
            {"Data_Models", "row 1 C1=\"actor.mdl\"\nrow 2 C1=\"lookhorse.mdl\"\nrow 3 C1=\"actor.mdl\" C6=1\n"},
            {"Data_Clans", "default C3=10 C4=10 C40=25 C41=25\n"},
            {"Data_Buildings", "row 1 C1=\"Hall\"\n"},
            {"Data_Effects", TestEffectRows({198})},
        };
        std::vector<uint8_t> image;
        ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
    }
    void TearDown() override
    {
        FogOfWar::Free();
        PlayerManager::DestroyPlayers();
        PlayerManager::SetLocalPlayer(0);
        ActorUnitFixture::TearDown();
    }
    static Z_Quaternion Facing(float radians) { return Z_Quaternion(Z_Vector(0, 0, 1), radians); }
};

TEST_F(UnitLookTest, AnotherPlayersUnitInThinFogIsNotDrawnAndFromPointEightFully)
{
    // The local player's unit sees 8 units around (30, 30); other players'
    // units along a line leaving its sight get the drawn fog's opacity.
    // Two hostile players, 0 at this machine.
    for (int32_t p = 0; p < 2; ++p) {
        LevelPlayerSlot slot{};
        slot.m_Player = p;
        slot.m_Clan = 1;
        for (int32_t& relation : slot.m_Relations)
            relation = 1;
        slot.m_Relations[p] = 0;
        gLevel.m_PlayerSlots.push_back(slot);
    }
    PlayerManager::CreatePlayers();
    PlayerManager::SetLocalPlayer(0);
    gLevel.m_pTerrain->ResizeMarks();
    Unit* viewer = Spawn(kActorSoldier, 30.0f, 30.0f, 0);
    viewer->SetSightRadius(8.0f);
    viewer->SnapshotSightPosition();
    ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
    FogOfWar::MarkAllUnitSightDirty();
    FogOfWar::Update();
    std::vector<uint32_t> all(FogOfWar::GetCellsAcross() * FogOfWar::GetCellsDown());
    for (uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    FogOfWar::UpdateDisplay(all.data(), static_cast<uint32_t>(all.size()), 30, nullptr);

    Unit* other = Spawn(kActorSoldier, 30.0f, 30.0f, 1);
    int thin = 0, between = 0, full = 0, unseen = 0;
    for (float x = 30.0f; x < 48.0f; x += 0.25f) {
        other->m_Position = Z_Vector(x, 30.0f, 0.0f);
        other->ComputeAlpha(1000);
        const float fog = FogOfWar::GetVisibility(x, 30.0f);
        if (!FogOfWar::IsPointVisible(0, x, 30.0f)) {
            EXPECT_EQ(other->m_Alpha, 0.0f) << x;
            ++unseen;
        } else if (fog < 0.3f) {
            EXPECT_EQ(other->m_Alpha, 0.0f) << x << " fog " << fog;
            ++thin;
        } else if (fog >= 0.8f) {
            EXPECT_FLOAT_EQ(other->m_Alpha, 1.0f) << x << " fog " << fog;
            ++full;
        } else {
            EXPECT_NEAR(other->m_Alpha, (fog - 0.3f) * 2.0f, 1e-5f) << x;
            EXPECT_GT(other->m_Alpha, 0.0f);
            ++between;
        }
    }
    EXPECT_GT(thin, 0);
    EXPECT_GT(between, 0);
    EXPECT_GT(full, 0);
    EXPECT_GT(unseen, 0);
    // The local player's own units ignore the fog.
    Unit* own = Spawn(kActorSoldier, 46.0f, 30.0f, 0);
    own->ComputeAlpha(1000);
    EXPECT_FLOAT_EQ(own->m_Alpha, 1.0f);
}

TEST_F(UnitLookTest, AHorseLeansToTheSlopeAheadByAtMostAFifthOfARadianACall)
{
    // Ground rising half a unit per unit toward +x.
    Terrain& ground = *gLevel.m_pTerrain;
    for (uint32_t j = 0; j <= 64; ++j)
        for (uint32_t i = 0; i <= 64; ++i)
            ground.GetVertex(i, j).m_Height = static_cast<float>(i);
    ground.ComputeGeometry();
    Unit* horse = Spawn(KIND_WARHORSE, 20.5f, 20.5f);
    const float slope = std::atan(0.5f);
    const struct
    {
        float heading;  // about z; 0 faces +y
        float pitch;    // the nose's final rise along the ground, radians
    } cases[] = {{-1.5707964f, slope}, {1.5707964f, -slope}, {0.0f, 0.0f}, {3.1415927f, 0.0f}};
    for (const auto& c : cases) {
        Z_Vector at(20.5f, 20.5f, 0.0f);
        Z_Quaternion orient = Facing(c.heading);
        float previous = 0.0f;
        for (int call = 0; call < 4; ++call) {
            horse->AlignToSlope(at, orient);
            Z_Vector up(0, 0, 1), forward(0, 1, 0);
            orient.Rotate(up);
            orient.Rotate(forward);
            const float tilt = std::acos(std::fmin(1.0f, up.z));
            EXPECT_LE(tilt - previous, 0.201f) << c.heading << " call " << call;
            previous = tilt;
            EXPECT_NEAR(at.z, 10.25f + horse->GetGroundOffset(), 1e-4f);
        }
        Z_Vector forward(0, 1, 0), up(0, 0, 1);
        orient.Rotate(forward);
        orient.Rotate(up);
        EXPECT_NEAR(std::asin(forward.z), c.pitch, 1e-3f) << c.heading;
        EXPECT_NEAR(forward.Dot(up), 0.0f, 1e-4f);
        // The heading over the ground is kept.
        const Z_Vector ahead(-std::sin(c.heading), std::cos(c.heading), 0.0f);
        EXPECT_GT(forward.Dot(ahead), 0.85f) << c.heading;
    }
}

TEST_F(UnitLookTest, PickingUsesTheModelsHitBoxesAtTheDrawingTransform)
{
    Unit* horse = Spawn(KIND_WILD_HORSE, 10.0f, 10.0f);
    horse->UpdateModel(100);
    horse->m_PrevPos = Z_Vector(10.0f, 10.0f, horse->GetGroundOffset());
    horse->m_DrawOrient = Facing(0.0f);
    ASSERT_EQ(horse->GetPartCount(), 2u);
    Z_OrientedBox head;
    ASSERT_EQ(horse->GetPartBox(1, head), 1);
    EXPECT_NEAR(head.m_Centre.y, 11.2f, 1e-4f);
    EXPECT_NEAR(head.m_Centre.z, 1.8f, 1e-4f);
    EXPECT_EQ(horse->GetPartBox(2, head), 0);

    const Z_Vector down(0, 0, -1);
    const struct
    {
        float heading, x, y;
        int32_t hit;
        float distance;  // from z = 10
    } rays[] = {
        {0.0f, 10.0f, 10.5f, 1, 8.0f},        // the body's top at 2
        {0.0f, 10.0f, 11.2f, 1, 7.95f},       // the head sticks out ahead of the drawing box
        {0.0f, 10.8f, 10.0f, 0, 0.0f},        // beside the body
        {1.5707964f, 8.8f, 10.0f, 1, 7.95f},  // turned to face -x: the head is there
        {1.5707964f, 10.0f, 11.2f, 0, 0.0f},  // and no longer here
    };
    for (const auto& r : rays) {
        horse->m_DrawOrient = Facing(r.heading);
        float distance = -1.0f;
        EXPECT_EQ(horse->HitByRay(Z_Vector(r.x, r.y, 10.0f), down, &distance), r.hit) << r.x << "," << r.y;
        if (r.hit) {
            EXPECT_NEAR(distance, r.distance, 1e-3f) << r.x << "," << r.y;
        }
    }
    // A ray pointing away from the unit does not pick it.
    horse->m_DrawOrient = Facing(0.0f);
    EXPECT_EQ(horse->HitByRay(Z_Vector(10.0f, 10.5f, 10.0f), Z_Vector(0, 0, 1), nullptr), 0);
    // Sunk below the ground every box is skipped.
    horse->m_PrevPos.z = -5.0f;
    EXPECT_EQ(horse->HitByRay(Z_Vector(10.0f, 10.5f, 10.0f), down, nullptr), 0);
}

TEST_F(UnitLookTest, ALedHorsesHarnessShowsAtItsHeadBone)
{
    Unit* horse = Spawn(KIND_WILD_HORSE, 10.0f, 10.0f);
    Unit* peasant = Spawn(kActorSoldier, 12.0f, 10.0f);
    horse->m_Orientation = Facing(1.5707964f);  // facing -x
    horse->UpdateModel(100);
    horse->m_Led = 1;
    horse->m_pClaimingRider = peasant;
    horse->m_HorseClan = 2;
    horse->EffectStep(200);
    ASSERT_NE(horse->m_pAttachedEffect, nullptr);
    EXPECT_EQ(horse->m_pAttachedEffect->m_Kind, 198);
    const Z_Vector& at = horse->m_pAttachedEffect->m_Position;
    EXPECT_NEAR(at.x, 8.8f, 1e-3f);
    EXPECT_NEAR(at.y, 10.0f, 1e-3f);
    EXPECT_NEAR(at.z, horse->m_Position.z + 1.8f, 1e-3f);
    // A horse whose model has no such bone shows it at its position.
    Unit* other = Spawn(KIND_WARHORSE, 20.0f, 10.0f);
    EXPECT_EQ(other->GetHarnessPoint().x, other->m_Position.x);
    EXPECT_EQ(other->GetHarnessPoint().z, other->m_Position.z);
}

TEST_F(UnitLookTest, ABuildingBetweenTheCameraAndAUnitIsWhereItsSilhouetteShows)
{
    // A hall 6 x 6 x 6 at (20, 10); the camera low at (20, 0, 4).
    Building* hall = Place(1, 20.0f, 10.0f);
    ASSERT_NE(hall, nullptr);
    hall->m_FootprintHalfExtents.Set(3.0f, 3.0f, 0.0f);
    hall->m_BoxHalfExtents.Set(3.0f, 3.0f, 3.0f);
    hall->SetRotation(0.0f);
    m_Door.SetCameraEye(Z_Vector(20.0f, 0.0f, 4.0f));
    Unit* u = Spawn(kActorSoldier, 20.0f, 20.0f);
    const struct
    {
        float x, y;
        bool hidden;
    } cases[] = {
        {20.0f, 20.0f, true},   // behind the hall
        {30.0f, 20.0f, false},  // beside it
        {20.0f, 4.0f, false},   // between the camera and the hall
        {20.0f, 11.0f, false},  // inside it
    };
    for (const auto& c : cases) {
        u->m_PrevPos = Z_Vector(c.x, c.y, 0.0f);
        EXPECT_EQ(u->GetSilhouetteOccluder(), c.hidden ? hall : nullptr) << c.x << "," << c.y;
    }
    u->m_PrevPos = Z_Vector(20.0f, 20.0f, 0.0f);
    Unit::SetSeeBehind(0);
    EXPECT_EQ(u->GetSilhouetteOccluder(), nullptr);
    Unit::SetSeeBehind(1);
    BuildingManager::DestroyBuilding(hall);
    EXPECT_EQ(u->GetSilhouetteOccluder(), nullptr);
}

TEST_F(UnitLookTest, AModelMarkedTranslucentIsBlendedAtFullOpacity)
{
    Unit* ghost = Spawn(kLookGhost, 10.0f, 10.0f);
    Unit* soldier = Spawn(kActorSoldier, 12.0f, 10.0f);
    ASSERT_FLOAT_EQ(ghost->m_Alpha, 1.0f);
    EXPECT_EQ(ghost->IsTranslucent(), 1);
    EXPECT_EQ(soldier->IsTranslucent(), 0);
    soldier->m_Alpha = 0.5f;
    EXPECT_EQ(soldier->IsTranslucent(), 1);
}

TEST_F(UnitLookTest, ALoopSoundThatEndedOnItsOwnIsStartedAgain)
{
    // The handle names no voice any more (stolen or dropped): the galloping
    // horse starts its sound again instead of moving a sound that is gone.
    Unit* horse = Spawn(KIND_WARHORSE, 10.0f, 10.0f);
    Play(horse, 20);
    horse->m_LoopSoundId = 314;
    horse->m_LoopSound = 77;
    horse->LoopSoundStep();
    EXPECT_EQ(horse->m_LoopSoundId, 314);
    EXPECT_EQ(horse->m_LoopSound, 0u);  // sound is off here: the new start gives no voice
}

// The local player's unit seen by a real camera on the recording device:
// trees (static objects that leave remains) between the eye and the unit
// fade while they hide it.
class UnitTreeFadeTest : public UnitLookTest
{
protected:
    void SetUp() override
    {
        setenv("OT_HEADLESS", "1", 1);
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(&m_Recorder);
        m_Window = PlatWindow{};
        m_Window.width = 800;
        m_Window.height = 600;
        Z_DisplaySettings settings;
        ASSERT_EQ(RasterizerInit(1, &settings, &m_Window), 0);
        Z_Matrix m;
        RasterizerSetPerspective(m, 1.5707964f, 4.0f / 3.0f, 1.0f, 200.0f);
        const Z_Vector eye(20, 0, 4), target(20, 20, 0), up(0, 0, 1);
        RasterizerSetView(m, &eye, &target, &up);
        UnitLookTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Door.SetCameraEye(eye);
        ModelProject project;
        std::string error;
        ASSERT_TRUE(ParseModelText(kLookTreeModel, project, error)) << error;
        ASSERT_TRUE(WriteModelFiles(project, ModelFolder(), error)) << error;
        // Kind 10 leaves remains (a tree); kind 11 does not (a rock).
        const std::map<std::string, std::string> sources = {
            {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                           "C15=-1 C18=0.5\nrow 3 C15=1\nrow 81 C15=2\n"},
            {"Data_Models", "row 1 C1=\"actor.mdl\"\nrow 2 C1=\"lookhorse.mdl\"\nrow 4 C1=\"looktree.mdl\"\n"},
            {"Data_Clans", "default C3=10 C4=10 C40=25 C41=25\n"},
            {"Data_StaticObjects", "default C2=-1 C11=1.0 C12=1.0 C13=1.0 C14=1.0 C15=1.0 C16=1.0\n"
                                   "row 10 C1=\"Tree\" C2=4 C6=100 C9=1 C19=1 C20=1\n"
                                   "row 11 C1=\"Rock\" C2=4 C6=100 C9=1 C20=1\n"},
        };
        std::vector<uint8_t> image;
        ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
        PlayerManager::SetLocalPlayer(0);
        gObjectGridTree.Build(128.0f, 128.0f, 5);
        ASSERT_EQ(VisualObjectManager::Init(), 1);
        StaticObjectManager::BuildPool(8);
        gObjectGridTree.SetInViewHandlers(OBJECT_CLASS_STATIC_OBJECT, nullptr, &StaticObjectManager::MarkVisualDrawn);
        StaticObjectManager::SetTreeFade(1);
    }
    void TearDown() override
    {
        StaticObjectManager::SetTreeFade(0);
        VisualObjectManager::Shutdown();
        StaticObjectManager::Shutdown();
        gObjectGridTree.Free();
        UnitLookTest::TearDown();
        RasterizerShutdown();
        RastForgetWindow();
        PlatSetDevice(nullptr);
    }
    static StaticObject* Put(int32_t kind, float x, float y)
    {
        StaticObject* o = StaticObjectManager::CreateObject(kind, Z_Vector(x, y, 0.0f), Z_Quaternion());
        EXPECT_NE(o, nullptr);
        return o;
    }
    // A frame that draws what is in view, then the next frame's view walk
    // (which is when the trees know they were drawn).
    static void Look()
    {
        for (int frame = 0; frame < 2; ++frame) {
            gObjectGridTree.UpdateBounds();
            gObjectGridTree.CollectVisible(800, 600);
        }
    }

    PlatDeviceRecorder m_Recorder;
    PlatWindow m_Window;
};

TEST_F(UnitTreeFadeTest, TreesBetweenTheCameraAndAnOwnUnitFadeWhileTheyHideIt)
{
    StaticObject* between = Put(10, 20.0f, 10.0f);  // on the line from the eye to the unit
    StaticObject* rock = Put(11, 20.0f, 14.0f);     // on it too, but leaves no remains
    StaticObject* aside = Put(10, 28.0f, 10.0f);    // off the line
    StaticObject* behind = Put(10, 20.0f, 26.0f);   // on the line's continuation past the unit
    // The own unit's sight point stands 3 high, so that the line from the
    // eye through it also crosses the tree behind it.
    Unit* own = Spawn(kActorSoldier, 20.0f, 20.0f, 0);
    own->SnapshotSightPosition();
    own->m_SightPosition.z = 3.0f + own->GetGroundOffset();
    // Another player's unit whose line crosses the tree aside.
    Unit* enemy = Spawn(kActorSoldier, 36.0f, 20.0f, 1);
    enemy->SnapshotSightPosition();
    Look();
    ASSERT_EQ(gObjectGridTree.GetInViewList(OBJECT_CLASS_STATIC_OBJECT)->GetCount(), 4u);
    own->UpdateFrame(1000);
    own->UpdateFrame(1600);
    EXPECT_NEAR(between->m_Alpha, 0.3f + 0.69f * 0.5f, 1e-4f);  // half-way through its 1.2 s fade
    EXPECT_EQ(between->m_TreeFadeOut, 1);
    for (StaticObject* o : {rock, aside, behind})
        EXPECT_EQ(o->m_Alpha, 1.0f);
    // Only the local player's units fade what hides them.
    enemy->UpdateFrame(2000);
    EXPECT_EQ(aside->m_Alpha, 1.0f);
    // Tree fade off: nothing more happens.
    StaticObjectManager::SetTreeFade(0);
    own->UpdateFrame(2200);
    EXPECT_NEAR(between->m_Alpha, 0.3f + 0.69f * 0.5f, 1e-4f);
}

TEST_F(UnitTreeFadeTest, ARectangleOnTheScreenMeetsAUnitsHitBoxes)
{
    // The horse's head box sticks out ahead of its position: a small
    // rectangle around the head's place on the screen takes the horse.
    Unit* horse = Spawn(KIND_WILD_HORSE, 20.0f, 20.0f);
    horse->UpdateModel(100);
    horse->m_PrevPos = Z_Vector(20.0f, 20.0f, horse->GetGroundOffset());
    horse->m_DrawOrient = Z_Quaternion();
    Z_OrientedBox head;
    ASSERT_EQ(horse->GetPartBox(1, head), 1);
    int32_t x = 0, y = 0, fx = 0, fy = 0;
    RasterizerProjectToScreen(head.m_Centre, &x, &y);
    RasterizerProjectToScreen(horse->m_PrevPos, &fx, &fy);
    ASSERT_GT(std::abs(fy - y), 6);  // the position itself lies outside the rectangle
    EXPECT_EQ(horse->InScreenRect(x - 3, y - 3, x + 3, y + 3), 1);
    EXPECT_EQ(horse->InScreenRect(x + 3, y + 3, x - 3, y - 3), 1);  // corners in any order
    EXPECT_EQ(horse->InScreenRect(0, 0, 20, 20), 0);
    // Sunk below the ground no box counts.
    horse->m_PrevPos.z = -5.0f;
    EXPECT_EQ(horse->InScreenRect(x - 3, y - 3, x + 3, y + 3), 0);
}

}  // namespace
