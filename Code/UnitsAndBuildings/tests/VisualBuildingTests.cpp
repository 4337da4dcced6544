// Visual buildings on the building fixture's game (no models, no renderer):
// the first-sight fade, the remembered image, highlights, the shown state
// and the spare team colours.
#include "BuildingTestFixture.h"

#include "UnitsAndBuildings/VisualBuilding.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Data/DatLoader.h"
#include "Models/ModelSystem.h"
#include "Models/TeamColors.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Tools/ModelWriter/ModelText.h"
#include "World/FogOfWar.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

class VisualBuildingTest : public BuildingTest
{
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        ASSERT_EQ(VisualBuildingManager::Init(), 1);
    }
    // The fog settings are static and outlive a test, so they are switched back here; a test that
    // ended blind would otherwise pass its lock on to the next one. The visual manager is shut
    // down last, so that the base class tears its buildings down while the visuals' pool still
    // exists.
    void TearDown() override
    {
        FogOfWar::SetLocked(0);
        FogOfWar::SetEnabled(0);
        BuildingTest::TearDown();
        VisualBuildingManager::Shutdown();
    }
    // The local player (0) sees nothing but its own buildings.
    static void Blind() { FogOfWar::SetLocked(1); }
    static void Sees() { FogOfWar::SetLocked(0); }
};

// The own building must be opaque as soon as it is updated, although the fog is locked. The
// enemy's fade is timed from the first update that sees it, not from its placing or from the blind
// update at 1000.
TEST_F(VisualBuildingTest, AnEnemyBuildingFadesInOnFirstSightOwnBuildingsDoNot)
{
    Blind();
    Building* enemy = Place(6, 1, 40.0f, 40.0f, 1);
    Building* own = Place(6, 0, 20.0f, 20.0f, 1);
    VisualBuilding* e = enemy->m_pVisual;
    VisualBuilding* o = own->m_pVisual;
    ASSERT_NE(e, nullptr);
    ASSERT_NE(o, nullptr);
    VisualBuildingManager::UpdateAll(1000);
    EXPECT_TRUE(o->IsSeen());
    EXPECT_FALSE(o->IsFadingIn());
    EXPECT_FLOAT_EQ(o->GetAlpha(), 1.0f);
    EXPECT_FALSE(e->IsSeen());  // never seen: not drawn, not updated on

    Sees();
    struct Step
    {
        uint32_t t;
        float alpha;
        bool fading;
    };
    // The fade lasts 1200 ms from the first sight at 5000, so alpha is (t - 5000) / 1200: 5300
    // gives 300 / 1200 = 0.25, and 6199 is still fading one millisecond short of the end. The last
    // step checks that the fade doesn't start again.
    const Step steps[] = {{5000, 0.0f, true},  {5300, 0.25f, true}, {5600, 0.5f, true}, {6199, 1199.0f / 1200.0f, true},
                          {6200, 1.0f, false}, {9000, 1.0f, false}};
    for (const Step& s : steps) {
        VisualBuildingManager::UpdateAll(s.t);
        EXPECT_NEAR(e->GetAlpha(), s.alpha, 1e-5f) << "at " << s.t;
        EXPECT_EQ(e->IsFadingIn() != 0, s.fading) << "at " << s.t;
    }
    EXPECT_TRUE(e->IsSeen());
    EXPECT_EQ(e->GetDisplayedState(), BUILDING_STATE_COMPLETE);
}

// Covers both ways an enemy building can go: out of sight, where its visual stays active without a
// building until the place is seen again, and in sight, where the visual goes with it.
TEST_F(VisualBuildingTest, ABuildingGoneUnderTheFogLeavesItsImageUntilThePlaceIsSeen)
{
    Building* enemy = Place(6, 1, 40.0f, 40.0f, 1);
    VisualBuilding* v = enemy->m_pVisual;
    // This sighting comes before the fog is locked, because the image that stays behind is that of
    // a building already seen.
    VisualBuildingManager::UpdateAll(1000);
    ASSERT_TRUE(v->IsSeen());
    const uint32_t active = VisualBuildingManager::GetActiveCount();

    Blind();
    BuildingManager::DestroyBuilding(enemy);
    EXPECT_EQ(v->GetBuilding(), nullptr);
    EXPECT_EQ(VisualBuildingManager::GetActiveCount(), active);
    VisualBuildingManager::UpdateAll(2000);
    EXPECT_EQ(VisualBuildingManager::GetActiveCount(), active);  // remembered
    EXPECT_TRUE(v->IsSeen());

    Sees();
    VisualBuildingManager::UpdateAll(3000);
    EXPECT_EQ(VisualBuildingManager::GetActiveCount(), active - 1);
    // The visual is a pooled record, so v can still be read after it has been given back.
    EXPECT_TRUE(v->IsFree());

    // A building that goes while its place is in sight takes its visual along.
    Building* hut = Place(6, 1, 50.0f, 50.0f, 1);
    // The hut raises the count back to active and is seen by this update. Destroying it must bring
    // the count to active - 1 at once, with no further UpdateAll.
    VisualBuildingManager::UpdateAll(4000);
    BuildingManager::DestroyBuilding(hut);
    EXPECT_EQ(VisualBuildingManager::GetActiveCount(), active - 1);
}

TEST_F(VisualBuildingTest, TheShownStateFollowsTheBuildingAndRemainsGoToTheBlendedPass)
{
    // The last argument of Place is 0 for a site still to be built and 1 for a finished building.
    Building* site = Place(6, 0, 30.0f, 30.0f, 0);
    VisualBuilding* v = site->m_pVisual;
    VisualBuildingManager::UpdateAll(100);
    EXPECT_EQ(v->GetDisplayedState(), BUILDING_STATE_UNDER_CONSTRUCTION);
    EXPECT_FALSE(v->NeedsDeferredPass());
    site->CompleteConstruction();
    VisualBuildingManager::UpdateAll(200);
    EXPECT_EQ(v->GetDisplayedState(), BUILDING_STATE_COMPLETE);
    // Takes away exactly the hit points the building has now, so the test doesn't depend on the
    // kind's maximum.
    site->ChangeHitPoints(-(site->GetHitPoints()));
    VisualBuildingManager::UpdateAll(300);
    EXPECT_EQ(v->GetDisplayedState(), BUILDING_STATE_DESTROYED);
    EXPECT_TRUE(v->NeedsDeferredPass());
}

TEST_F(VisualBuildingTest, AHighlightEndsAfterASecondOfGameTime)
{
    Building* own = Place(6, 0, 20.0f, 20.0f, 1);
    Building* enemy = Place(6, 1, 40.0f, 40.0f, 1);
    VisualBuildingManager::Highlight(enemy->m_pVisual);  // only the local player's
    EXPECT_FALSE(enemy->m_pVisual->IsHighlighted());
    VisualBuildingManager::Highlight(own->m_pVisual);
    EXPECT_TRUE(own->m_pVisual->IsHighlighted());
    EXPECT_EQ(VisualBuildingManager::GetHighlightCount(), 1u);
    const uint32_t start = gGameClock.GetGameTime();
    // Game time moves on by whole turns, so the loop ends at the first turn at or past 900 ms. The
    // check after it holds as long as that turn lands before 1000 ms.
    while (gGameClock.GetGameTime() - start < 900) {
        Turn();
        VisualBuildingManager::UpdateAll(gGameClock.GetGameTime());
    }
    EXPECT_TRUE(own->m_pVisual->IsHighlighted());
    // UpdateAll runs after each turn here too, so the highlight gets its chance to end at the
    // first game time at or past 1000 ms.
    while (gGameClock.GetGameTime() - start < 1000) {
        Turn();
        VisualBuildingManager::UpdateAll(gGameClock.GetGameTime());
    }
    EXPECT_FALSE(own->m_pVisual->IsHighlighted());
    EXPECT_EQ(VisualBuildingManager::GetHighlightCount(), 0u);
}

// The hut (kind 6) with a model whose three stage states each choose
// between two entries at random.
class VisualBuildingModelTest : public VisualBuildingTest
{
protected:
    // The model files are written and GameModels is started before the base set-up creates the
    // game, and TearDown undoes this in the opposite order. A failed ASSERT returns from this
    // method early.
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        m_Folder = ::testing::TempDir() + "visual_building_models_" + std::to_string(getpid());
        std::filesystem::create_directories(m_Folder);
        std::string text = "model hut version 302 group 1\n"
                           "bone Root - 0 0 0 flags 0x1\n"
                           "clip Still 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                           "mesh hut\nbox -1 -1 0 1 1 2 bone Root\n";
        // Two identical entries under "loop random" force a random choice on entering a state,
        // while the clip played is the same whichever is chosen. The test can therefore count
        // draws without caring about their result.
        for (const char* state : {"Site", "Standing", "Remains"})
            text += std::string("state ") + state + " loop random\nentry clip Still\nentry clip Still\n";
        ModelProject project;
        std::string error;
        ASSERT_TRUE(ParseModelText(text, project, error) && WriteModelFiles(project, m_Folder, error)) << error;
        ASSERT_EQ(GameModels::Start(Z_String(m_Folder.c_str())), 1);
        VisualBuildingTest::SetUp();
    }
    void TearDown() override
    {
        VisualBuildingTest::TearDown();
        GameModels::Shutdown();
        // With an error code, a folder that can't be removed doesn't throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
    }
    // Adds the Data_Models row that names the model file written by SetUp.
    std::map<std::string, std::string> ExtraTables() const override
    {
        return {{"Data_Models", "row 1 C1=\"hut.mdl\"\n"}};
    }

    std::string m_Folder;
};

// The drawn frame changes the visual's state (and with it a random entry)
// from the visuals' own stream: the synchronised model stream stays where
// the turns left it.
TEST_F(VisualBuildingModelTest, TheFramesEntryChoicesLeaveTheModelStreamAlone)
{
    Building* site = Place(6, 0, 30.0f, 30.0f, 0);
    ASSERT_NE(site, nullptr);
    ASSERT_NE(site->m_pModel, nullptr);
    VisualBuilding* v = site->m_pVisual;
    ASSERT_TRUE(v != nullptr && v->GetModel() != nullptr);
    // A baseline rather than zero, since placing the site may already have drawn from the stream.
    const int32_t visualDraws = VisualBuildingManager::GetEntryRandom()->m_Count;
    // The model stream's count is taken anew for each frame, because the game-side calls between
    // frames may draw from it; only a draw made inside UpdateAll counts as a failure.
    const auto frame = [](uint32_t t) {
        const int32_t before = gModelRand.m_Count;
        VisualBuildingManager::UpdateAll(t);
        EXPECT_EQ(gModelRand.m_Count, before) << "frame at " << t;
    };
    // The site is already under construction, so this frame must add no draw. The 2 expected at
    // the end belong to the frames at 200 and 300.
    frame(100);
    EXPECT_EQ(v->GetDisplayedState(), BUILDING_STATE_UNDER_CONSTRUCTION);
    site->CompleteConstruction();
    frame(200);
    EXPECT_EQ(v->GetDisplayedState(), BUILDING_STATE_COMPLETE);
    site->ChangeHitPoints(-(site->GetHitPoints()));
    frame(300);
    EXPECT_EQ(v->GetDisplayedState(), BUILDING_STATE_DESTROYED);
    // The two state changes chose their next entries from the visuals' stream.
    EXPECT_EQ(VisualBuildingManager::GetEntryRandom()->m_Count - visualDraws, 2);
}

TEST_F(VisualBuildingTest, OwnerlessBuildingsTakeTheEightColoursInTurn)
{
    gTeamColors.Init(gDatLoader);
    // The spare colour is a static counter, so it is set back to its start whatever earlier tests
    // took from it.
    VisualBuilding::ResetSpareColour();
    // Nine buildings for eight colours show the wrap: after the eighth (i = 7) the counter is 8 %
    // 8 = 0, and after the ninth it is 1.
    for (int32_t i = 0; i < 9; ++i) {
        Building* b = Place(6, 7, 10.0f + 5.0f * static_cast<float>(i), 60.0f, 1);  // no such player
        ASSERT_NE(b, nullptr);
        b->m_pVisual->UpdateStage();
        EXPECT_EQ(VisualBuilding::GetSpareColour(), (i + 1) % 8);
    }
}

TEST_F(VisualBuildingTest, APoolOfFiveHundredThenBuildingsGoWithoutVisuals)
{
    // Gives back the visuals in use, so that the loop can take exactly VISUAL_BUILDING_POOL
    // records.
    VisualBuildingManager::Reset();
    std::vector<VisualBuilding*> taken;
    for (uint32_t i = 0; i < VISUAL_BUILDING_POOL; ++i) {
        VisualBuilding* v = VisualBuildingManager::CreateVisualBuilding(nullptr);
        ASSERT_NE(v, nullptr);
        taken.push_back(v);
    }
    EXPECT_EQ(VisualBuildingManager::CreateVisualBuilding(nullptr), nullptr);
    // An exhausted pool must not stop the building itself: it is placed with a null m_pVisual.
    Building* b = Place(6, 0, 20.0f, 20.0f, 1);
    EXPECT_EQ(b->m_pVisual, nullptr);
    VisualBuildingManager::DestroyVisualBuilding(taken[7]);
    // With a single record free, the next request has to return that very one.
    EXPECT_EQ(VisualBuildingManager::CreateVisualBuilding(nullptr), taken[7]);  // the freed record again
}

TEST_F(VisualBuildingTest, TheSavedRecordComesBackAndOutOfRangeFieldsAreRefused)
{
    Building* hut = Place(6, 1, 40.0f, 40.0f, 1);
    VisualBuildingManager::UpdateAll(1000);
    VisualBuilding* v = hut->m_pVisual;
    const std::string path = "/tmp/ot_visual_record_" + std::to_string(getpid()) + ".bin";
    Z_String name;
    Z_HostPathToText(path, name);
    {
        Z_File out;
        ASSERT_TRUE(out.OpenWrite(name));
        ASSERT_TRUE(v->Save(out));
        // Closed before the file is read back, so that everything written has reached it.
        out.Close();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    // The fuzz seed is a record of this layout (a remembered hut).
    std::ifstream seedFile(std::string(OT_DATA_TABLES) +
                               "/../../fuzz-seeds/UnitsAndBuildings_VisualBuildingLoad/remembered_hut.bin",
                           std::ios::binary);
    const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(seedFile)), std::istreambuf_iterator<char>());
    // Compares sizes, not contents: a field added to or dropped from the record shows up here, a
    // change that keeps the size doesn't.
    EXPECT_EQ(bytes.size(), seed.size());

    VisualBuilding back;
    Z_File block;
    ASSERT_TRUE(block.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ASSERT_TRUE(back.Load(block));
    EXPECT_EQ(back.m_Kind, 6);
    EXPECT_EQ(back.m_Owner, 1);
    EXPECT_EQ(back.m_Seen, 1);
    EXPECT_EQ(back.m_DisplayedState, BUILDING_STATE_COMPLETE);
    EXPECT_EQ(back.m_Position, v->m_Position);

    // A kind outside the table, a state beyond 2: refused.
    for (const size_t word : {size_t{1}, size_t{3}}) {
        std::vector<uint8_t> bad = bytes;
        const int32_t wild = 999;
        // The words are counted from byte 4 + 64 = 68, so word 1 lies at byte 72 and word 3 at
        // byte 80. Each pass spoils a fresh copy, so one bad field at a time is tested.
        std::memcpy(&bad[4 + 64 + 4 * word], &wild, 4);
        Z_File f;
        ASSERT_TRUE(f.OpenBlock(bad.data(), static_cast<uint32_t>(bad.size())));
        VisualBuilding refused;
        EXPECT_FALSE(refused.Load(f)) << "word " << word;
    }
    // A short record: refused.
    Z_File shortFile;
    // Three bytes short cuts into the end of the record, so Load has to notice a read that runs
    // out of data.
    ASSERT_TRUE(shortFile.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size() - 3)));
    VisualBuilding cut;
    EXPECT_FALSE(cut.Load(shortFile));
}

}  // namespace
