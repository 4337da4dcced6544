// The two passes of a drawn frame. Each first advances what changes per
// drawn frame, then draws in one fixed order of layers, each layer with its
// own renderer states: that order is what makes transparent objects, the fog
// of war and the interface come out right. Drawing reads the game and never
// writes what a game turn reads.
#include "Shell/RenderPasses.h"

#include <cmath>

#include "Audio/SoundManager.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Interface/Console.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/MiniMap.h"
#include "Interface/MouseCursor.h"
#include "Interface/TextMessageList.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/CinematicCamera.h"
#include "Shell/GameApp.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Shell/MainLoop.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/DecalManager.h"
#include "World/EffectManager.h"
#include "World/FogOfWar.h"
#include "World/GameBeams.h"
#include "World/Level.h"
#include "World/LightningManager.h"
#include "World/ObjectGridTree.h"
#include "World/ObjectManager.h"
#include "World/SkyBox.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/VisualObjectManager.h"
#include "World/Weather.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ParticleRendering.h"
#include "models/ParticleSystem.h"
#include "z_standard/Z_Color.h"

int32_t gRefreshAfterActivation = 0;

namespace {

uint32_t sInterfacePasses = 0;
uint32_t sWorldPasses = 0;
// The view moved in an earlier frame and has not been reported at rest.
bool sViewMoving = true;
// The player had control of the mouse in the last frame.
bool sHadControl = false;
RenderPasses::FrameCapture sCapture = nullptr;
void* sCaptureUser = nullptr;

constexpr uint32_t kBlendSourceAlpha = 5;
constexpr uint32_t kBlendInverseSourceAlpha = 6;

void FogAndSpecular(uint32_t on)
{
    RastSetFogEnable(on);
    RastSetSpecular(on);
}

// Alpha blend off, cut-out alpha test, fog and specular on.
void SolidState()
{
    RastSetAlphaBlend(0, kBlendSourceAlpha, kBlendInverseSourceAlpha);
    RastSetAlphaTest(1, 0.9f);
    FogAndSpecular(1);
}

// Alpha test for blended geometry, alpha blend on.
void BlendedState()
{
    RastSetAlphaTest(1, 0.01f);
    RastSetAlphaBlend(1, kBlendSourceAlpha, kBlendInverseSourceAlpha);
}

void FullScreenViewport()
{
    uint32_t w = 0, h = 0;
    RastGetScreenSize(&w, &h);
    Z_RastViewport v{};
    v.x = 0;
    v.y = 0;
    v.width = w;
    v.height = h;
    v.minZ = 0.0f;
    v.maxZ = 1.0f;
    RastSetViewport(&v);
}

// The game camera's own viewport (the whole screen unless it set one).
void CameraViewport()
{
    uint32_t w = 0, h = 0;
    if (!GameCamera::GetViewportSize(&w, &h)) {
        FullScreenViewport();
        return;
    }
    Z_RastViewport v{};
    v.width = w;
    v.height = h;
    v.maxZ = 1.0f;
    RastSetViewport(&v);
}

}  // namespace

void RenderPasses::RenderInterfaceLayer(uint32_t now)
{
    if (!InterfaceManager::UsesOwnCamera()) {
        InterfaceManager::Render(now);
        return;
    }
    // A camera over the whole screen, 60 units from the origin, looking
    // level at it from the heading of 40 degrees.
    uint32_t w = 0, h = 0;
    RastGetScreenSize(&w, &h);
    const float aspect = h != 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    Z_Matrix m;
    RasterizerSetPerspective(m, 2.0f * std::atan2(13.0f, 60.0f), aspect, 8.0f, 200.0f);
    const float theta = 90.0f * 3.14159265f / 180.0f, phi = 40.0f * 3.14159265f / 180.0f;
    const Z_Vector eye(60.0f * std::sin(theta) * std::cos(phi), 60.0f * std::sin(theta) * std::sin(phi),
                       60.0f * std::cos(theta));
    const Z_Vector target(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    RasterizerSetView(m, &eye, &target, &up);
    InterfaceManager::Render(now);
    FullScreenViewport();
}

void RenderPasses::RenderWorld(uint32_t now)
{
    if (!RasterizerIsReady())
        return;
    ++sWorldPasses;
    const int32_t lod = gGameOptions.GetGlobalLOD();
    const uint32_t t = gGameClock.GetTime(now);
    Terrain* terrain = gLevel.GetTerrain();

    // Per-frame updates.
    UpdateCursor(now);
    int32_t cameraMoved = GameCamera::UpdateFrame(now);
    // A cut scene's camera sets the view over the game camera's.
    gCinematicCamera.Update();
    if (gCinematicCamera.HasViewChanged())
        cameraMoved = 1;
    gGameOptions.UpdateAdaptiveDetail(gFrameRate.GetRate());
    if (terrain != nullptr && (cameraMoved || !terrain->IsCulled()))
        terrain->PrepareFrame();
    if (gObjectGridTree.IsBuilt()) {
        uint32_t w = 0, h = 0;
        RastGetScreenSize(&w, &h);
        gObjectGridTree.UpdateBounds();
        gObjectGridTree.CollectVisible(w, h);
    }
    if (terrain != nullptr)
        terrain->UpdateFogDisplay(static_cast<int32_t>(gFrameRate.GetRate()));
    InterfaceMouse::Update();
    StaticObjectManager::UpdateFrame(t);
    UnitManager::UpdateFrame(t);
    // The first frame of a view at rest after a move, or of the player's
    // control back (a mission script hands it over): one line of what the
    // view shows (where the units are, as the player sees them). A glide
    // that stood still for a frame (no game time passed) is not at rest.
    const bool control = InterfaceMouse::IsEnabled() != 0;
    if (cameraMoved || GameCamera::IsPathRunning() != 0) {
        sViewMoving = true;
    } else if (sViewMoving || (control && !sHadControl)) {
        sViewMoving = false;
        InterfaceMouse::LogViewAtRest();
    }
    sHadControl = control;
    EffectManager::UpdateInterfaceEffects(t);
    ParticleDrawList().clear();
    EffectManager::Update(t + 10);
    DecalManager::Update(t);
    InterfaceManager::Update(now);
    Z_Vector target;
    GameCamera::GetLookAt(&target.x, &target.y, &target.z);
    Weather::DrawFrame(t, target);
    LightningManager::UpdateFrame(t);
    UpdateCursor(now);

    // Drawing.
    FullScreenViewport();
    RastClear(3, Z_Color(0.0f, 0.0f, 0.0f, 1.0f));
    CameraViewport();
    RastBeginScene();
    SkyBox::Draw(gRastView.eye);

    SolidState();
    BuildingManager::UpdateFrame(t);
    VisualBuildingManager::UpdateFrame(t);
    VisualBuildingManager::DrawPass(1);

    FogAndSpecular(0);
    RastSetAlphaBlend(0, kBlendSourceAlpha, kBlendInverseSourceAlpha);
    RastSetAlphaTest(0, 0.0f);

    Z_Color fog;
    FogOfWar::GetFogColour(fog);
    FogAndSpecular(1);
    RastSetFogColor(fog);
    if (terrain != nullptr) {
        terrain->DrawGround();
        terrain->AnimateWater(t, lod);
    }

    SoundManager::Update();
    VisualObjectManager::Update(t);

    BlendedState();
    if (lod >= 1) {
        FogAndSpecular(1);
        DecalManager::Render();
        VisualBuildingManager::DrawPass(2);
        FogAndSpecular(0);
        UnitManager::DrawShadows();
        VisualObjectManager::DrawBoulderShadows();
    }

    if (BattleScriptInterface::IsInterfaceEnabled() && InterfaceMouse::IsEnabled()) {
        RastSetDefaultMaterial();
        UnitManager::DrawMarkers();
        UnitManager::DrawMeters();
        VisualBuildingManager::DrawInterface();
    }
    InterfaceMouse::Render();

    SolidState();
    StaticObjectManager::Draw(t);
    VisualObjectManager::Draw(t);
    MagicObjectManager::Draw(1);

    FogAndSpecular(0);
    UnitManager::DrawUnits();
    BlendedState();
    UnitManager::DrawTranslucentUnits();
    FogAndSpecular(1);
    ObjectManager::Render();
    VisualObjectManager::DrawBlended(t);
    MagicObjectManager::Draw(2);
    VisualBuildingManager::DrawPass(3);
    StaticObjectManager::DrawBlended(t);
    LightningManager::Draw();

    FogAndSpecular(0);
    ProjectileManager::UpdateFrame(t);
    ProjectileManager::Draw();
    GameBeams::Render();
    if (terrain != nullptr)
        terrain->DrawWater();
    DrawParticles();

    FogAndSpecular(1);
    StaticObjectManager::DrawLate(t);
    FogAndSpecular(0);

    FullScreenViewport();
    gCinematicCamera.DrawLetterbox();
    TextMessageList::RenderAll(gCinematicCamera.IsActive());
    RenderInterfaceLayer(now);
    MouseCursor::Draw();

    BlendedState();
    RastSetAlphaTest(0, 0.0f);
    RastEndScene();
    if (sCapture != nullptr)
        sCapture(sCaptureUser);
    RastPresent();
    CameraViewport();

    // The first frame after the application became active again, once the
    // game clock runs: the minimap is drawn afresh from the terrain.
    if (!gGameClock.IsPaused() && gRefreshAfterActivation) {
        Console::Render();
        MiniMap::Update(1);
        gRefreshAfterActivation = 0;
    }
}

void RenderPasses::RenderInterface(uint32_t now)
{
    ++sInterfacePasses;
    if (!RasterizerIsReady())
        return;
    if (gGameApp.GetState() != APP_STATE_FRONT_END) {
        const uint32_t t = gGameClock.GetTime(now);
        InterfaceManager::Update(t);
        InterfaceMouse::Update();
        UpdateCursor(t);
    } else {
        UpdateCursor(now);
    }
    FullScreenViewport();
    RastClear(3, Z_Color(0.0f, 0.0f, 0.0f, 1.0f));
    if (RastBeginScene() < 0)
        return;
    BlendedState();
    FogAndSpecular(0);
    InterfaceManager::Render(now);
    if (gGameApp.GetState() == APP_STATE_IN_GAME_MENU)
        ParticleDrawList().clear();
    else
        DrawParticles();
    MouseCursor::Draw();
    RastEndScene();
    RastPresent();
}

uint32_t RenderPasses::GetInterfacePasses()
{
    return sInterfacePasses;
}
uint32_t RenderPasses::GetWorldPasses()
{
    return sWorldPasses;
}

void RenderPasses::SetFrameCapture(FrameCapture capture, void* user)
{
    sCapture = capture;
    sCaptureUser = user;
}
