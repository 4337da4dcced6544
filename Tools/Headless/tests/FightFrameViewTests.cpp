// The world frame of a running game on the recording renderer: a fight of
// archers and swordsmen in the rain, seen from a slant with the zoomed-out
// view's strip, the console, a message, the click feedback of a move order,
// a lightning flash and a fade. Each layer the frame names must come in the
// world pass's order and must send its own draws to the device: a layer that
// is updated but not drawn leaves its part of the frame empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FrontEnd/FontSet.h"
#include "Game/GameClock.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Interface/GameCamera.h"
#include "Interface/TextMessageList.h"
#include "Shell/RenderPasses.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "models/ParticleRendering.h"
#include "models/ParticleSystem.h"
#include "support/GameViewTest.h"
#include "z_standard/Z_Archive.h"

namespace {

using game_view_test::GameViewTest;
using test_level::WriteTestLevel;

// 64 x 64 world units of flat meadow with a pond in the east.
const char* const kFightLevel = R"(
name "Layer Test"
size 32 32
players 2
header 4 1
textureset "Meadow" 2
texture "grass_a01.tga"
ground 0 0
height flat 2
water 1 1.0 40 24 52 40
player 0 0 0 0
player 1 1 1 1
start 8 56
start 56 56
)";

constexpr int32_t kSwordsman = 10, kArcher = 11, kMoveMarker = 521;

// Every layer of the world pass, in its order.
const std::vector<std::string> kWorldPassOrder = {"sky",
                                                  "buildings",
                                                  "ground",
                                                  "decals",
                                                  "building footings",
                                                  "unit shadows",
                                                  "boulder shadows",
                                                  "markers and meters",
                                                  "placement",
                                                  "static objects",
                                                  "visual objects",
                                                  "magic objects",
                                                  "units",
                                                  "translucent units",
                                                  "world objects",
                                                  "blended visual objects",
                                                  "blended magic objects",
                                                  "building overlays",
                                                  "blended static objects",
                                                  "lightning",
                                                  "projectiles",
                                                  "beams",
                                                  "water",
                                                  "particles",
                                                  "late static objects",
                                                  "interface effects",
                                                  "flash",
                                                  "band",
                                                  "interface",
                                                  "fade",
                                                  "letterbox",
                                                  "text lists",
                                                  "cursor"};

// What the scene puts in the frame: each of these layers draws.
const std::vector<std::string> kSceneLayers = {
    "ground", "unit shadows", "units",     "projectiles", "particles", "interface effects",
    "flash",  "band",         "interface", "fade",        "text lists"};

struct LayerTrace
{
    const PlatDeviceRecorder* recorder = nullptr;
    // Each named layer with the index of the device's next call.
    std::vector<std::pair<std::string, size_t>> starts;
    // The particles queued when the particle layer starts, and of them the
    // rain's drops.
    size_t particles = 0, drops = 0;
};

void NoteLayer(const char* layer, void* user)
{
    LayerTrace& t = *static_cast<LayerTrace*>(user);
    t.starts.emplace_back(layer, t.recorder->calls.size());
    if (std::string(layer) == "particles") {
        t.particles = ParticleDrawList().size();
        t.drops = Weather::GetRainDropCount();
    }
}

class FightFrameViewTest : public GameViewTest
{
protected:
    void SetUp() override
    {
        // The effects and the rain are read from the game folder, as the
        // game's start-up does.
        Z_GetCurrentDirectory(m_Directory);
        Z_String game;
        Z_HostPathToText(OT_GAME_DIR, game);
        ASSERT_TRUE(Z_SetCurrentDirectory(game));
        Z_RefreshStartupDirectory();
        // Fonts an earlier test's screens loaded keep the pages of its
        // renderer, gone since.
        Z_FontFamily::FreeAll();

        // Six archers of the local player, with three swordsmen behind
        // them, against six swordsmen of the other, a bow shot apart across
        // the middle, enemies, sent at each other.
        static const std::string level = WriteTestLevel(kFightLevel, "ot_layer_test", "Layer Test");
        std::string records;
        for (int k = 0; k < 6; ++k) {
            const std::string x = std::to_string(24 + 3 * k);
            records += "0 create_unit " + std::to_string(kArcher) + " 0 " + x + " 24\n";
            records += "0 create_unit " + std::to_string(kSwordsman) + " 1 " + x + " 38\n";
            if (k < 3)
                records += "0 create_unit " + std::to_string(kSwordsman) + " 0 " + x + " 21\n";
        }
        records += "1 fight 0 1\n2 order_attack_move 0 32 38\n2 order_attack_move 1 32 24\n";
        StartView(level, records);
        if (HasFatalFailure())
            return;
        m_Effects = Z_MountArchive(Z_String(u"effects\\Effects.KPX"));
        ASSERT_TRUE(InitParticleRendering());
        ASSERT_TRUE(EffectManager::Init());
        Weather::Init(4);
        // The game's font, for the message lists, as the start-up loads it.
        ASSERT_EQ(gFontSet.Load(), 1);
        TextMessageList::ClearAll();
        TextMessageList::LayOut();
        m_Detail = UnitManager::GetObjectDetail();
        // A slanted view over the fight, over the whole screen with the
        // zoomed-out view's strip at the bottom.
        GameCamera::InitFromTerrain();
        GameCamera::SetBarViewport(0);
        GameCamera::SetDrawBand(1);
        GameCamera::SetLookAt(32.0f, 31.0f, gLevel.GetTerrain()->GetHeight(32.0f, 31.0f));
        GameCamera::SetOrbit(34.0f, 0.8f, 0.0f);
        GameCamera::SetViewWidth(40.0f);
    }

    void TearDown() override
    {
        RenderPasses::SetLayerObserver(nullptr, nullptr);
        Weather::StartFadeColor(Z_Color(0.0f, 0.0f, 0.0f, 0.0f), 0, 0);
        Weather::Init(4);
        TextMessageList::ClearAll();
        gFontSet.Release();
        EffectManager::Shutdown();
        ShutdownParticleRendering();
        if (m_Effects != 0)
            Z_UnmountArchive(m_Effects);
        UnitManager::SetObjectDetail(m_Detail);
        GameCamera::SetDrawBand(0);
        GameViewTest::TearDown();
        GameCamera::Reset();
        Z_SetCurrentDirectory(m_Directory);
        Z_RefreshStartupDirectory();
    }

    // A frame of the drawing clock, 10 ms after the last.
    void DrawFrame() { RenderPasses::RenderWorld(m_Game.GetNow() + 10 * m_Frame++); }

    // A turn and a frame after it, as the game draws them.
    void TurnAndFrame()
    {
        RunTurns(1);
        DrawFrame();
    }

    // The layers of one frame with the number of draws each sent.
    std::vector<std::pair<std::string, size_t>> TracedFrame(LayerTrace* trace)
    {
        trace->recorder = &m_Recorder;
        m_Recorder.ClearCalls();
        RenderPasses::SetLayerObserver(NoteLayer, trace);
        DrawFrame();
        RenderPasses::SetLayerObserver(nullptr, nullptr);
        std::vector<std::pair<std::string, size_t>> layers;
        for (size_t i = 0; i < trace->starts.size(); ++i) {
            const size_t from = trace->starts[i].second;
            const size_t to = i + 1 < trace->starts.size() ? trace->starts[i + 1].second : m_Recorder.calls.size();
            size_t draws = 0;
            for (size_t c = from; c < to; ++c)
                draws += m_Recorder.calls[c].rfind("Draw", 0) == 0 ? 1 : 0;
            layers.emplace_back(trace->starts[i].first, draws);
        }
        return layers;
    }

    Z_String m_Directory;
    Z_MountHandle m_Effects = 0;
    int32_t m_Detail = 0;
    uint32_t m_Frame = 0;
};

std::string Listed(const std::vector<std::pair<std::string, size_t>>& layers)
{
    std::string s;
    for (const auto& [name, draws] : layers)
        s += name + " " + std::to_string(draws) + "; ";
    return s;
}

TEST_F(FightFrameViewTest, AFightInTheRainDrawsEachLayerInThePassOrder)
{
    // The fight under way: arrows in the air and the effects of their
    // flight and strikes live.
    for (int turn = 0; turn < 600; ++turn) {
        TurnAndFrame();
        if (HasFatalFailure())
            return;
        if (ProjectileManager::GetActiveCount() > 0 && EffectManager::GetActiveCount() > 0)
            break;
    }
    ASSERT_GT(ProjectileManager::GetActiveCount(), 0u) << "no arrow flew";
    ASSERT_GT(EffectManager::GetActiveCount(), 0u) << "no effect is live";
    // The wettest weather, as a saved game brings it back, over a few turns
    // with a frame after each (the drops begin to fall).
    for (int i = 0; i < 3; ++i) {
        RunTurns(1);
        Weather::SetSavedRecord(WeatherSavedRecord{100.0f, 200.0f, 100.0f, 0, 0});
        DrawFrame();
    }
    ASSERT_EQ(Weather::IsRaining(), 1);
    // Units cast their shadows from the second object detail on (the
    // harness's turns draw at its own detail).
    UnitManager::SetObjectDetail(2);
    // The move marker where an order points, giving off its motes; a line
    // in the game's messages; then a close flash and a fade to black half
    // way for the traced frame.
    Effect* slot = nullptr;
    Effect* marker = EffectManager::SpawnInterfaceEffect(kMoveMarker, &slot);
    ASSERT_NE(marker, nullptr);
    marker->SetPositionXYZ(30.0f, 30.0f, gLevel.GetTerrain()->GetHeight(30.0f, 30.0f));
    GameMessages.AddMessage(Z_String(u"Archers in the rain"));
    for (int i = 0; i < 3; ++i) {
        // The message fades in over the real clock.
        PlatTime_FakeAdvance(100);
        DrawFrame();
    }
    const uint32_t now = gGameClock.GetLastReported();
    Weather::StartFadeColor(Z_Color(0.0f, 0.0f, 0.0f, 0.0f), 0, now - 10000);
    Weather::StartFadeColor(Z_Color(0.0f, 0.0f, 0.0f, 1.0f), 1000, now - 500);
    Weather::FlashLightning(1, nullptr);

    LayerTrace trace;
    const std::vector<std::pair<std::string, size_t>> layers = TracedFrame(&trace);
    const std::string all = Listed(layers);

    // The named layers keep the pass's order, each once.
    std::vector<std::string> names;
    for (const auto& [name, draws] : layers)
        names.push_back(name);
    std::vector<std::string> inOrder;
    for (const std::string& name : kWorldPassOrder)
        if (std::find(names.begin(), names.end(), name) != names.end())
            inOrder.push_back(name);
    EXPECT_EQ(names, inOrder) << all;
    // Each subject of the scene is there and drawn.
    std::map<std::string, size_t> drawn;
    for (const auto& [name, draws] : layers)
        drawn[name] += draws;
    for (const std::string& layer : kSceneLayers) {
        EXPECT_EQ(std::count(names.begin(), names.end(), layer), 1) << layer << " is not named: " << all;
        EXPECT_GT(drawn[layer], 0u) << layer << " draws nothing: " << all;
    }
    // The particle layer draws the rain's drops and the effects' particles.
    EXPECT_GT(trace.drops, 0u) << all;
    EXPECT_GT(trace.particles, trace.drops) << all;
    EffectManager::RemoveInterfaceEffect(slot);
}

// Friend and foe look apart: each player of the game wears a colour of his
// own, and the swordsmen of the two sides carry their owners' team textures.
TEST_F(FightFrameViewTest, EachSidesSwordsmenWearTheirOwnersTeamColour)
{
    const Player* own = PlayerManager::GetPlayer(0);
    const Player* other = PlayerManager::GetPlayer(1);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(own->GetColour(), other->GetColour());
    const Unit* swordsman[2] = {};
    uint32_t cursor = 0;
    while (const Unit* u = UnitManager::NextUnit(&cursor))
        if (u->GetKindId() == kSwordsman && (u->GetOwner() == 0 || u->GetOwner() == 1))
            swordsman[u->GetOwner()] = u;
    ASSERT_NE(swordsman[0], nullptr);
    ASSERT_NE(swordsman[1], nullptr);
    EXPECT_NE(swordsman[0]->m_TeamTexture, 0u);
    EXPECT_NE(swordsman[1]->m_TeamTexture, 0u);
    EXPECT_NE(swordsman[0]->m_TeamTexture, swordsman[1]->m_TeamTexture);
}

}  // namespace
