// What the local player's buildings tell him, through the real interface:
// the building his units are sent to with a right click blinks on the
// ground, and a site completed, a unit trained, research ended and a unit
// that cannot pay each show their line in the game's message list, the
// finished work also its alert on the minimap; a hall at work shows its
// work effects and a unit it trains steps out in the burst of its effect. A two-player game run by the
// harness, seen by a top-down camera on the recording renderer, with mouse
// input injected at the platform layer on the fake clock.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FrontEnd/PresentationFeedback.h"
#include "Game/FrontEndText.h"
#include "Game/GameClock.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Interface/Console.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/SelectionManager.h"
#include "Interface/TextMessageList.h"
#include "NetGame/NetCommandBuffer.h"
#include "Platform/PlatDeviceRecorder.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/VisualBuilding.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "models/ChildAttachment.h"
#include "models/Model.h"
#include "models/ParticleRendering.h"
#include "models/ParticleTemplateCache.h"
#include "support/GameViewTest.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

// Named: the test programs are built as unity sources.
namespace building_notice {

using game_view_test::BufferedRecords;
using game_view_test::GameViewTest;
using game_view_test::Record;
using test_level::WriteTestLevel;

// 64 x 64 world units of flat meadow for two players.
const char* const kNoticeLevel = R"(
name "Notice Test"
size 32 32
players 2
header 4 1
textureset "Meadow" 2
texture "grass_a01.tga"
ground 0 0
height flat 2
player 0 0 0 0
player 1 1 1 1
start 8 56
start 56 56
)";

// Clan 0's training hall (peasant 5 -> soldier 7, soldier 7 -> archer 12 for
// 30 rice and 10 water; technique 0 researched there) and its peasants.
constexpr int32_t kHall = 2, kPeasantKind = 5, kSoldierKind = 7;
constexpr uint32_t kSoundNoRice = 20, kSoundNoWater = 21;

// The interface's door, noting the interface sounds it plays (the sound
// itself goes to the sound manager as in the game).
class NotingDoor : public PresentationFeedback
{
public:
    void PlayInterfaceSound(int32_t player, int32_t kind, int32_t anyClan) override
    {
        sounds.push_back(static_cast<uint32_t>(kind));
        PresentationFeedback::PlayInterfaceSound(player, kind, anyClan);
    }
    std::vector<uint32_t> sounds;
};

class BuildingNoticeViewTest : public GameViewTest
{
protected:
    void SetUp() override
    {
        // The game's texts are read from the game folder, as the game's own
        // start-up does.
        Z_GetCurrentDirectory(m_Directory);
        Z_String game;
        Z_HostPathToText(OT_GAME_DIR, game);
        ASSERT_TRUE(Z_SetCurrentDirectory(game));
        Z_RefreshStartupDirectory();
        m_FrontEnd = gFrontEndText;
        gFrontEndText = Z_LoadTextTable(Z_String(OT_GAME_DIR "/Interface/Text/Front_End"));
        ASSERT_NE(gFrontEndText, nullptr);

        static const std::string level = WriteTestLevel(kNoticeLevel, "ot_notice_test", "Notice Test");
        std::string records;
        for (int i = 0; i < 5; ++i)
            records += "0 create_unit " + std::to_string(kPeasantKind) + " 0 " + std::to_string(14 + 3 * i) + " 20\n";
        for (int i = 0; i < 3; ++i)
            records += "0 create_unit " + std::to_string(kSoldierKind) + " 0 " + std::to_string(14 + 3 * i) + " 12\n";
        records += "0 create_unit " + std::to_string(kSoldierKind) + " 1 60 60\n";
        StartView(level, records);
        if (HasFatalFailure())
            return;
        m_Door = std::make_unique<ScopedFeedback>(&m_Noting);
        uint32_t cursor = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor))
            if (u->GetOwner() == 0)
                (u->GetKindId() == kPeasantKind ? m_Peasants : m_Soldiers).push_back(u);
        ASSERT_EQ(m_Peasants.size(), 5u);
        ASSERT_EQ(m_Soldiers.size(), 3u);
    }

    void TearDown() override
    {
        m_Door.reset();
        GameViewTest::TearDown();
        Z_ReleaseTextTable(gFrontEndText);
        gFrontEndText = m_FrontEnd;
        Z_SetCurrentDirectory(m_Directory);
        Z_RefreshStartupDirectory();
    }

    static Building* Place(int32_t kind, int32_t owner, float x, float y, int32_t complete)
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

    // The units selected, and the selection replicated.
    void SelectUnits(const std::vector<Unit*>& units)
    {
        SelectionManager::DeselectAllUnits();
        for (Unit* u : units)
            ASSERT_EQ(SelectionManager::SelectUnit(u), 1);
        RunTurns(6);
    }

    // A right click on the building with the cursor resting on it: it sends
    // the building order, and the order's turn runs.
    void RightClickOn(Building* b)
    {
        gNetCommandBuffer.Reset();
        int32_t x, y;
        Hover(b->m_Position, &x, &y);
        Button(SDL_BUTTON_RIGHT, true, x, y);
        Button(SDL_BUTTON_RIGHT, false, x, y);
        const std::vector<Record> records = BufferedRecords();
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0].id, NETCMD_TARGET_BUILDING);
        ASSERT_EQ(Z_ReadLE16(records[0].bytes.data() + 14), b->GetHandle());
        RunTurns(6);
    }

    // The draw calls of the buildings' interface layer (footprints and
    // meters) at a frame time, with the building's visual in view.
    size_t OverlayDraws(Building* b, uint32_t frameTime)
    {
        VisualBuildingManager::UpdateFrame(frameTime);
        VisualBuildingManager::ClearInViewSet();
        VisualBuildingManager::MarkInView(b->m_pVisual);
        m_Recorder.ClearCalls();
        VisualBuildingManager::DrawInterface();
        return m_Recorder.Count("DrawPrimitive") + m_Recorder.Count("DrawIndexedPrimitive");
    }

    // The lines of the game's message list that read so.
    static uint32_t MessagesReading(const char* text)
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < TextMessageList::GetMessageCount(MESSAGE_LIST_GENERAL); ++i)
            n += *TextMessageList::GetMessage(MESSAGE_LIST_GENERAL, i) == Z_String(text) ? 1u : 0u;
        return n;
    }

    // Runs turns until the test holds, at most the count; whether it held.
    template <typename Test>
    bool RunUntil(uint32_t most, Test test)
    {
        HeadlessTurnReport report;
        for (uint32_t i = 0; i < most && !test(); ++i)
            if (!m_Game.RunTurn(&report)) {
                ADD_FAILURE() << m_Game.DescribeEnd();
                return false;
            }
        return test();
    }

    // The minimap alerts shown now, and whether one was raised at the point
    // (the newest points the console keeps).
    static bool AlertedAt(const Z_Vector& at)
    {
        for (uint32_t i = 0; i < Console::GetJumpPointCount(); ++i) {
            const Z_Vector p = Console::GetJumpPoint(i);
            if (p.x == at.x && p.y == at.y)
                return true;
        }
        return false;
    }

    NotingDoor m_Noting;
    std::unique_ptr<ScopedFeedback> m_Door;
    std::vector<Unit*> m_Peasants, m_Soldiers;
    Z_String m_Directory;
    Z_TextTableHandle m_FrontEnd = nullptr;
};

// Peasants sent to a site with a right click: the site blinks (its
// footprint drawn 250 ms on, 250 ms off) for a second of game time; the
// peasants build it, and its completion shows "Construction complete." and
// a minimap alert at it. An enemy building the units are sent against does
// not blink.
TEST_F(BuildingNoticeViewTest, ASiteThePeasantsAreSentToBlinksAndItsCompletionIsAnnounced)
{
    Building* site = Place(kHall, 0, 40.0f, 34.0f, 0);
    ASSERT_NE(site, nullptr);
    ASSERT_NE(site->m_pVisual, nullptr);
    SelectUnits(m_Peasants);
    EXPECT_EQ(VisualBuildingManager::GetHighlightCount(), 0u);
    RightClickOn(site);
    ASSERT_EQ(site->m_pVisual->IsHighlighted(), 1);
    EXPECT_EQ(VisualBuildingManager::GetHighlightCount(), 1u);
    const uint32_t since = site->m_pVisual->m_HighlightTime;
    const size_t on = OverlayDraws(site, since + 100), off = OverlayDraws(site, since + 300);
    EXPECT_GT(on, off) << "the footprint shows in the first quarter second only";
    EXPECT_EQ(OverlayDraws(site, since + 600), on);
    EXPECT_EQ(OverlayDraws(site, since + 800), off);
    ASSERT_TRUE(RunUntil(40, [&] { return gGameClock.GetGameTime() - since >= 1000; }));
    VisualBuildingManager::UpdateFrame(gGameClock.GetGameTime());
    EXPECT_EQ(site->m_pVisual->IsHighlighted(), 0) << "the blink ends after a second";
    EXPECT_EQ(VisualBuildingManager::GetHighlightCount(), 0u);

    EXPECT_EQ(MessagesReading("Construction complete."), 0u);
    ASSERT_TRUE(RunUntil(6000, [&] { return site->IsComplete() != 0; })) << "the peasants built it";
    EXPECT_EQ(MessagesReading("Construction complete."), 1u);
    EXPECT_GE(Console::CountAlerts(0), 1);
    EXPECT_TRUE(AlertedAt(site->m_Position));

    // Sent against another player's building, nothing blinks here.
    Building* theirs = Place(kHall, 1, 24.0f, 44.0f, 1);
    ASSERT_NE(theirs, nullptr);
    RightClickOn(theirs);
    EXPECT_EQ(VisualBuildingManager::GetHighlightCount(), 0u);
    EXPECT_EQ(theirs->m_pVisual->IsHighlighted(), 0);
}

// Soldiers sent to train at the hall while the player has no rice stand at
// its door: the first at the door is told once "Not enough rice to train
// this unit." with the rice sound; with the rice given they go in, and the
// first one out shows "A unit is ready." and its minimap alert at the hall.
TEST_F(BuildingNoticeViewTest, SoldiersSentToTrainWithoutRiceAreToldSoAndTrainOnceItComes)
{
    Building* hall = Place(kHall, 0, 40.0f, 34.0f, 1);
    ASSERT_NE(hall, nullptr);
    Player* p = PlayerManager::GetPlayer(0);
    p->SetRice(0);
    SelectUnits(m_Soldiers);
    RightClickOn(hall);
    EXPECT_EQ(hall->m_pVisual->IsHighlighted(), 1) << "the hall they are sent to blinks";
    const char* const noRice = "Not enough rice to train this unit.";
    ASSERT_TRUE(RunUntil(3000, [&] { return MessagesReading(noRice) >= 1; })) << "a soldier reached the door";
    EXPECT_EQ(MessagesReading("Not enough water to train this unit."), 0u);
    EXPECT_EQ(std::count(m_Noting.sounds.begin(), m_Noting.sounds.end(), kSoundNoRice), 1);
    EXPECT_EQ(std::count(m_Noting.sounds.begin(), m_Noting.sounds.end(), kSoundNoWater), 0);
    RunTurns(100);
    EXPECT_EQ(MessagesReading(noRice), 1u) << "told once while it waits";
    EXPECT_EQ(std::count(m_Noting.sounds.begin(), m_Noting.sounds.end(), kSoundNoRice), 1);
    EXPECT_EQ(hall->HasOccupant(), 0);

    p->SetRice(1000);
    const char* const ready = "A unit is ready.";
    ASSERT_TRUE(RunUntil(3000, [&] { return MessagesReading(ready) >= 1; })) << "an archer came out";
    EXPECT_TRUE(AlertedAt(hall->m_Position));
    EXPECT_GE(Console::CountAlerts(0), 1);
}

// Research started as the console's technique button sends it ends with
// "Research complete." and a minimap alert at the hall.
TEST_F(BuildingNoticeViewTest, FinishedResearchIsAnnouncedWithItsAlert)
{
    Building* hall = Place(kHall, 0, 40.0f, 34.0f, 1);
    ASSERT_NE(hall, nullptr);
    Player* p = PlayerManager::GetPlayer(0);
    p->AddToYangPoints(5);
    gNetCommandBuffer.Reset();
    gNetCommandBuffer.SendStartTechnique(0, hall->GetHandle());
    RunTurns(6);
    ASSERT_EQ(hall->IsResearching(), 1);
    const char* const done = "Research complete.";
    EXPECT_EQ(MessagesReading(done), 0u);
    ASSERT_TRUE(RunUntil(3000, [&] { return p->TestUnlockBit(0); }));
    EXPECT_EQ(MessagesReading(done), 1u);
    EXPECT_TRUE(AlertedAt(hall->m_Position));
    EXPECT_GE(Console::CountAlerts(0), 1);
}

// The same game with the effects started as the game's start-up starts
// them.
class BuildingWorkEffectsViewTest : public BuildingNoticeViewTest
{
protected:
    void SetUp() override
    {
        BuildingNoticeViewTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Effects = Z_MountArchive(Z_String(u"effects\\Effects.KPX"));
        ASSERT_TRUE(InitParticleRendering());
        ASSERT_TRUE(EffectManager::Init());
        // Model descriptors load their effects' templates through the
        // particle cache, as the start-up installs it.
        InstallParticleEffectLoader();
    }

    void TearDown() override
    {
        EffectManager::Shutdown();
        ShutdownParticleRendering();
        if (m_Effects != nullptr)
            Z_UnmountArchive(m_Effects);
        BuildingNoticeViewTest::TearDown();
    }

    // The hall's visual drawn a frame in view; whether the work effects of
    // its model (effect group 1) show, and how many of them run.
    bool WorkEffectsShown(Building* b, uint32_t* running)
    {
        VisualBuildingManager::ClearInViewSet();
        VisualBuildingManager::MarkInView(b->m_pVisual);
        VisualBuildingManager::UpdateFrame(gGameClock.GetGameTime() + 10 * ++m_Frame);
        const Model* m = b->m_pVisual->GetModel();
        bool any = false, shown = true;
        *running = 0;
        for (uint32_t i = 0; m != nullptr && i < m->GetEffectCount(); ++i) {
            EffectAttachment a;
            m->GetEffectAttachment(i, a);
            if (!a.InGroup(kWorkGroup))
                continue;
            any = true;
            shown = shown && m->IsEffectShown(i);
            *running += m->GetEffectInstance(i) != nullptr ? 1u : 0u;
        }
        EXPECT_TRUE(any) << "the hall's model has no work effect";
        return any && shown;
    }

    static constexpr uint32_t kWorkGroup = 1;
    Z_MountHandle m_Effects = nullptr;
    uint32_t m_Frame = 0;
};

// Research at the hall shows the work effects of its model (the embers over
// its roof) until it ends; before, nothing of them shows.
TEST_F(BuildingWorkEffectsViewTest, AHallResearchingShowsItsWorkEffectsUntilTheResearchEnds)
{
    Building* hall = Place(kHall, 0, 40.0f, 34.0f, 1);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(hall->m_pVisual, nullptr);
    uint32_t running = 0;
    EXPECT_FALSE(WorkEffectsShown(hall, &running)) << "an idle hall";
    EXPECT_EQ(running, 0u);
    Player* p = PlayerManager::GetPlayer(0);
    p->AddToYangPoints(5);
    gNetCommandBuffer.Reset();
    gNetCommandBuffer.SendStartTechnique(0, hall->GetHandle());
    RunTurns(6);
    ASSERT_EQ(hall->IsResearching(), 1);
    EXPECT_TRUE(WorkEffectsShown(hall, &running)) << "a hall at research";
    EXPECT_GT(running, 0u) << "the embers run";
    ASSERT_TRUE(RunUntil(3000, [&] { return p->TestUnlockBit(0); }));
    RunTurns(2);
    EXPECT_FALSE(WorkEffectsShown(hall, &running)) << "the research is over";
    EXPECT_EQ(running, 0u);
}

// A soldier trained at the hall shows the work effects while it is inside,
// and the archer that comes out carries the hall's produced-unit effect.
TEST_F(BuildingWorkEffectsViewTest, AUnitTrainedStepsOutInItsBurstAfterTheHallWorked)
{
    Building* hall = Place(kHall, 0, 40.0f, 34.0f, 1);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(hall->m_pVisual, nullptr);
    PlayerManager::GetPlayer(0)->SetRice(1000);
    SelectUnits({m_Soldiers[0]});
    RightClickOn(hall);
    ASSERT_TRUE(RunUntil(3000, [&] { return hall->HasOccupant() != 0; })) << "the soldier went in";
    uint32_t running = 0;
    EXPECT_TRUE(WorkEffectsShown(hall, &running)) << "a hall training";
    const int32_t produced = hall->m_pRow != nullptr ? hall->m_pRow->producedEffect : -1;
    ASSERT_NE(produced, -1) << "the hall names no effect for the units it makes";
    const Effect* burst = nullptr;
    ASSERT_TRUE(RunUntil(3000, [&] {
        for (uint32_t i = 0; i < 400 && burst == nullptr; ++i) {
            const Effect* e = EffectManager::GetEffect(i);
            if (e != nullptr && e->m_Kind == produced && e->GetInstance() != nullptr)
                burst = e;
        }
        return burst != nullptr;
    })) << "no unit came out in the hall's effect";
    const Unit* u = nullptr;
    uint32_t cursor = 0;
    while (Unit* v = UnitManager::NextUnit(&cursor))
        if (v->GetHandle() == burst->m_AttachedUnit)
            u = v;
    ASSERT_NE(u, nullptr) << "the effect rides with the unit";
    EXPECT_EQ(u->GetOwner(), 0);
    EXPECT_EQ(u->GetKindId(), 12) << "the archer the soldier became";
    RunTurns(2);
    EXPECT_FALSE(WorkEffectsShown(hall, &running)) << "the hall is idle again";
}

}  // namespace building_notice
