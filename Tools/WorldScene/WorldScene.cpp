#include "Tools/WorldScene/WorldScene.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/MeterGraphic.h"
#include "Platform/PlatDevice.h"
#include "Game/GameOptions.h"
#include "Shell/RenderPasses.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/EffectManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/SkyBox.h"
#include "World/Terrain.h"
#include "World/TerrainBlock.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_Screen.h"
#include "models/ParticleRendering.h"
#include "z_standard/Z_Archive.h"
#include "z_standard/Z_File.h"

bool WorldScene::Start(const WorldSceneOptions& options, std::string* error)
{
    Z_String game;
    Z_HostPathToText(options.gameDir.c_str(), game);
    if (!Z_SetCurrentDirectory(game)) {
        *error = "no game folder " + options.gameDir;
        return false;
    }
    Z_RefreshStartupDirectory();
    HeadlessOptions o;
    o.levelPath = options.gameDir + "/Levels/" + options.level + ".kdk";
    o.dataPath = options.gameDir + "/Orvane Tessel.Dat";
    o.seed = options.seed;
    o.players = options.players;
    o.computerSlots = options.computerSlots;
    o.clans = options.clans;
    // The scene is drawn as the game draws it: meters, selection and sounds
    // go to the interface.
    o.feedback = &m_InterfaceDoor;
    std::vector<HeadlessRecord> records;
    if (!options.records.empty() && !ParseHeadlessRecords(options.records, &records, error))
        return false;
    // A scene with a person's slot or with records keeps the starting truce:
    // what fights is what the records say.
    const uint32_t everyComputer = options.players >= 32 ? ~0u : (1u << options.players) - 1u;
    o.keepTruce = (o.computerSlots & everyComputer) != everyComputer || !records.empty();
    if (!m_Game.Start(o, records, error))
        return false;
    // After the start, which stops what a previous game left running; the
    // buildings of the records get their visuals as they are made.
    if (options.drawBuildings && !VisualBuildingManager::Init()) {
        *error = "cannot allocate the visual building pool";
        return false;
    }
    gGameOptions.SetGlobalLOD(options.globalLOD, 1);
    // The world alone: the console the level start shows is taken away (a
    // demo that draws it shows it again).
    InterfaceManager::GetStack(INTERFACE_MODE_GAME).Clear();
    if (options.extraUnits > 0) {
        float x = 0, y = 0, z = 0;
        GameCamera::GetLookAt(&x, &y, &z);
        const uint32_t side = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<float>(options.extraUnits))));
        for (uint32_t k = 0; k < options.extraUnits; ++k) {
            const float ux = x + 3.0f * (static_cast<float>(k % side) - side / 2.0f);
            const float uy = y + 3.0f * (static_cast<float>(k / side) - side / 2.0f);
            UnitManager::CreateUnit(5, 0, Z_Vector(ux, uy, 0.0f), 0.0f);
        }
    }
    HeadlessTurnReport report;
    for (uint32_t i = 0; i < options.turns; ++i)
        if (!m_Game.RunTurn(&report)) {
            *error = "a game turn failed";
            return false;
        }
    SkyBox::SetEnabled(1);
    return true;
}

void WorldScene::Stop()
{
    MeterGraphic::Shutdown();
    m_Game.Stop();
}

void WorldScene::LookAt(float x, float y, float distance, float pitch, float heading)
{
    const Terrain* t = gLevel.GetTerrain();
    GameCamera::InitFromTerrain();
    // The picture is the whole frame, seen over a horizontal angle of 1.1
    // radians, without the zoomed-out view's strip at the bottom.
    GameCamera::SetBarViewport(0);
    GameCamera::SetDrawBand(0);
    GameCamera::SetLookAt(x, y, t != nullptr ? t->GetHeight(x, y) : 0.0f);
    GameCamera::SetOrbit(distance, pitch, heading);
    GameCamera::SetViewWidth(2.0f * distance * std::tan(0.55f));
}

void WorldScene::HighlightUnits()
{
    MeterGraphic::Init();
    InterfaceMouse::Enable(1);
    uint32_t cursor = 0;
    // Marked as selected: the mouse's hover highlighting of a running game
    // leaves that flag alone, and selected units show the same meters.
    for (Unit* u = UnitManager::NextUnit(&cursor); u != nullptr; u = UnitManager::NextUnit(&cursor))
        u->m_Selected = 1;
}

void WorldScene::DrawFrame(void (*capture)(void*), void* user)
{
    RenderPasses::SetFrameCapture(capture, user);
    // A frame every 10 ms of the drawing clock.
    RenderPasses::RenderWorld(m_Game.GetNow() + 10 * m_Frame++);
    RenderPasses::SetFrameCapture(nullptr, nullptr);
}

void WorldScene::DrawFrameAgain(void (*capture)(void*), void* user)
{
    RenderPasses::SetFrameCapture(capture, user);
    RenderPasses::RenderWorld(m_Game.GetNow() + 10 * (m_Frame > 0 ? m_Frame - 1 : 0));
    RenderPasses::SetFrameCapture(nullptr, nullptr);
}

uint32_t WorldScene::GetTerrainTriangles() const
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr && t->GetDrawState() != nullptr ? t->GetDrawState()->m_TriangleCount : 0;
}

uint32_t WorldScene::GetWaterVertices() const
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr && t->GetDrawState() != nullptr ? t->GetDrawState()->m_WaterVerticesDrawn : 0;
}

void WorldSceneGrab(void* capture)
{
    WorldSceneCapture& c = *static_cast<WorldSceneCapture*>(capture);
    c.ok = PlatGetDevice()->ReadPixels(c.image.argb.data(), c.image.width, c.image.height) >= 0;
}

int WorldSceneOpenRenderer(const char* name, uint32_t& width, uint32_t& height, PlatWindow*& window)
{
    if (const int opened = DemoImage::OpenWindow(name, width, height, window); opened >= 0)
        return opened;
    Z_DisplaySettings settings;
    settings.modeIndex = RasterizerSizeToDisplayMode(&width, &height);
    if (const int32_t r = RasterizerInit(1, &settings, window); r != 0) {
        fprintf(stderr, "%s: RasterizerInit failed (0x%08x)\n", name, static_cast<unsigned>(r));
        return 1;
    }
    return -1;
}

namespace {
Z_MountHandle sEffectsArchive = nullptr;
}  // namespace

bool WorldSceneStartEffects(const char* name)
{
    sEffectsArchive = Z_MountArchive(Z_String(u"effects\\Effects.KPX"));
    if (InitParticleRendering() && EffectManager::Init())
        return true;
    fprintf(stderr, "%s: the effects did not start\n", name);
    return false;
}

void WorldSceneStopEffects()
{
    EffectManager::Shutdown();
    ShutdownParticleRendering();
    Z_UnmountArchive(sEffectsArchive);
    sEffectsArchive = nullptr;
}
