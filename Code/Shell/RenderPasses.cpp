// The two passes of a drawn frame. Each first advances what changes per
// drawn frame, then draws in one fixed order of layers, each layer with its
// own renderer states: that order is what makes transparent objects, the fog
// of war and the interface come out right. Drawing reads the game and never
// writes what a game turn reads.
#include "Shell/RenderPasses.h"

#include <cmath>

#include "Audio/SfxPlayer.h"
#include "Audio/SoundManager.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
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
#include "Shell/MainLoop.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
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
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_RUT.h"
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
RenderPasses::LayerObserver sLayerObserver = nullptr;
void* sLayerObserverUser = nullptr;

// The world frame starts the named layer.
void Layer(const char* name)
{
    if (sLayerObserver != nullptr)
        sLayerObserver(name, sLayerObserverUser);
}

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

// One quad over the whole screen in the colour, blended by the factors
// (5, 6: over what is drawn; 2, 2: added to it), without depth.
void ScreenQuad(const Z_Color& colour, uint32_t source, uint32_t destination)
{
    if (RastDrawTriStrip == nullptr)
        return;
    uint32_t w = 0, h = 0;
    RastGetScreenSize(&w, &h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const uint32_t c = colour.packed;
    // Bottom edge first: the winding the renderer keeps (the other is culled).
    const Z_RUTVertex44 v[4] = {{0.0f, fh, RUT_SCREEN_Z, RUT_SCREEN_RHW, c},
                                {fw, fh, RUT_SCREEN_Z, RUT_SCREEN_RHW, c},
                                {0.0f, 0.0f, RUT_SCREEN_Z, RUT_SCREEN_RHW, c},
                                {fw, 0.0f, RUT_SCREEN_Z, RUT_SCREEN_RHW, c}};
    if (RastSetDefaultMaterial != nullptr)
        RastSetDefaultMaterial();
    const uint32_t lighting = RastSetLighting != nullptr ? RastSetLighting(0, 0) : 0;
    uint32_t oldSource = 0, oldDestination = 0;
    const uint32_t oldBlend = RastSetBlendMode(1, &oldSource, &oldDestination, source, destination);
    const uint32_t oldZWrite = RastSetZWrite(0);
    const uint32_t oldZ = RastSetZEnable(0);
    // Whatever its alpha, the quad is drawn.
    const uint32_t oldTest = RastSetAlphaTest(0, 0.0f);
    RastDrawTriStrip(v, 4, 0x44);
    RastSetAlphaTest(oldTest, 0.01f);
    RastSetZEnable(oldZ);
    RastSetZWrite(oldZWrite);
    RastSetBlendMode(oldBlend, nullptr, nullptr, oldSource, oldDestination);
    if (RastSetLighting != nullptr)
        RastSetLighting(lighting, 1);
}

// The lightning flash's light for this frame, added over the world.
void DrawWeatherFlash(const Z_Vector& eye)
{
    float grey = 0.0f;
    // A flash at a point lights the screen when the point is in view.
    Z_Vector at;
    uint32_t clip = 0;
    const int32_t onScreen = Weather::GetFlashPosition(at) ? FrustumTestPoint(at, 0.0f, &clip) : 1;
    if (Weather::DrawFlash(eye, onScreen, &grey)) {
        Layer("flash");
        ScreenQuad(Z_Color(grey, grey, grey, 0.5f), 2, 2);
    }
}

// The scripts' fade to a colour, blended over everything drawn before.
void DrawWeatherFade(uint32_t time)
{
    Z_Color colour;
    if (Weather::DrawFade(time, &colour) && colour.a > 0.0f) {
        Layer("fade");
        ScreenQuad(colour, kBlendSourceAlpha, kBlendInverseSourceAlpha);
    }
}

// The sound listener at the eye of the game camera (or of the cut scene's
// camera while there is no game camera), turned as it looks.
void UpdateListener()
{
    Z_Vector eye, target, forward, up(0.0f, 0.0f, 1.0f);
    if (GameCamera::Exists()) {
        GameCamera::GetEyePosition(eye, target);
        forward = Z_Vector(target.x - eye.x, target.y - eye.y, target.z - eye.z);
        const float len = forward.Length();
        if (len > 0.0f)
            forward = forward * (1.0f / len);
    } else if (gCinematicCamera.IsActive()) {
        gCinematicCamera.GetEye(eye);
        gCinematicCamera.GetOrientation(forward, up);
    } else {
        return;
    }
    const float position[3] = {eye.x, eye.y, eye.z};
    const float front[3] = {forward.x, forward.y, forward.z};
    const float top[3] = {up.x, up.y, up.z};
    SfxPlayer::SetListenerPosition(position);
    SfxPlayer::SetListenerOrientation(front, top);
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
    if (gCinematicCamera.HasViewChanged() || gCinematicCamera.IsActive())
        cameraMoved = 1;
    UpdateListener();
    gGameOptions.UpdateAdaptiveDetail(gFrameRate.GetRate());
    if (terrain != nullptr && (cameraMoved || !terrain->IsCulled()))
        terrain->PrepareFrame();
    if (gObjectGridTree.IsBuilt()) {
        uint32_t w = 0, h = 0;
        RastGetScreenSize(&w, &h);
        gObjectGridTree.UpdateBounds();
        gObjectGridTree.CollectVisible(w, h);
    }
    if (terrain != nullptr) {
        // A frame that took no measurable time (the first after a load) has
        // the rate counter's largest float: the fog takes a whole rate of 1
        // to 254 frames a second.
        const float rate = gFrameRate.GetRate();
        terrain->UpdateFogDisplay(rate >= 254.0f ? 254 : rate >= 1.0f ? static_cast<int32_t>(rate) : 1);
    }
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
    // The interface's click feedback is stepped here and drawn over the
    // world at the end (its particles are queued again there).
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
    Layer("sky");
    if (GameCamera::Exists() || !gCinematicCamera.IsActive()) {
        SkyBox::Draw(gRastView.eye);
    } else {
        Z_Vector forward, up;
        gCinematicCamera.GetOrientation(forward, up);
        SkyBox::DrawCinematic(gRastView.eye, forward);
    }

    SolidState();
    BuildingManager::UpdateFrame(t);
    VisualBuildingManager::UpdateFrame(t);
    Layer("buildings");
    VisualBuildingManager::DrawPass(1);

    FogAndSpecular(0);
    RastSetAlphaBlend(0, kBlendSourceAlpha, kBlendInverseSourceAlpha);
    RastSetAlphaTest(0, 0.0f);

    Z_Color fog;
    FogOfWar::GetFogColour(fog);
    FogAndSpecular(1);
    RastSetFogColor(fog);
    if (terrain != nullptr) {
        Layer("ground");
        terrain->DrawGround();
        terrain->AnimateWater(t, lod);
    }

    SoundManager::Update();
    VisualObjectManager::Update(t);

    BlendedState();
    if (lod >= 1) {
        FogAndSpecular(1);
        Layer("decals");
        DecalManager::Render();
        Layer("building footings");
        VisualBuildingManager::DrawPass(2);
        FogAndSpecular(0);
        Layer("unit shadows");
        UnitManager::DrawShadows();
        Layer("boulder shadows");
        VisualObjectManager::DrawBoulderShadows();
    }

    if (BattleScriptInterface::IsInterfaceEnabled() && InterfaceMouse::IsEnabled()) {
        RastSetDefaultMaterial();
        Layer("markers and meters");
        UnitManager::DrawMarkers();
        UnitManager::DrawMeters();
        VisualBuildingManager::DrawInterface();
    }
    Layer("placement");
    InterfaceMouse::Render();

    SolidState();
    Layer("static objects");
    StaticObjectManager::Draw(t);
    Layer("visual objects");
    VisualObjectManager::Draw(t);
    Layer("magic objects");
    MagicObjectManager::Draw(1);

    FogAndSpecular(0);
    Layer("units");
    UnitManager::DrawUnits();
    BlendedState();
    Layer("translucent units");
    UnitManager::DrawTranslucentUnits();
    FogAndSpecular(1);
    Layer("world objects");
    ObjectManager::Render();
    Layer("blended visual objects");
    VisualObjectManager::DrawBlended(t);
    Layer("blended magic objects");
    MagicObjectManager::Draw(2);
    Layer("building overlays");
    VisualBuildingManager::DrawPass(3);
    Layer("blended static objects");
    StaticObjectManager::DrawBlended(t);
    Layer("lightning");
    LightningManager::Draw();

    FogAndSpecular(0);
    ProjectileManager::UpdateFrame(t);
    Layer("projectiles");
    ProjectileManager::Draw();
    Layer("beams");
    GameBeams::Render();
    if (terrain != nullptr) {
        Layer("water");
        terrain->DrawWater();
    }
    // The main pool's effects and the rain.
    Layer("particles");
    DrawParticles();

    FogAndSpecular(1);
    Layer("late static objects");
    StaticObjectManager::DrawLate(t);
    FogAndSpecular(0);

    // The interface's click feedback (the move marker) over everything.
    if (EffectManager::GetInterfaceActiveCount() > 0) {
        BlendedState();
        RastSetZEnable(0);
        EffectManager::UpdateInterfaceEffects(t);
        Layer("interface effects");
        DrawParticles();
        RastSetZEnable(1);
    }

    // The lightning's light over the world.
    DrawWeatherFlash(gRastView.eye);

    FullScreenViewport();
    // A zoomed-out view drawn over the whole screen leaves the bottom fifth
    // to an opaque black strip.
    Layer("band");
    GameCamera::DrawBand();
    Layer("interface");
    RenderInterfaceLayer(now);
    DrawWeatherFade(gGameClock.GetLastReported());
    Layer("letterbox");
    gCinematicCamera.DrawLetterbox();
    if (!InterfaceManager::UsesOwnCamera()) {
        Layer("text lists");
        TextMessageList::RenderAll(gCinematicCamera.IsActive());
    }

    BlendedState();
    RastSetAlphaTest(0, 0.0f);
    Layer("cursor");
    MouseCursor::Draw();
    RastEndScene();
    if (sCapture != nullptr)
        sCapture(sCaptureUser);
    RastPresent();
    CameraViewport();

    // The first frame after the application became active again, once the
    // game clock runs: the console, the clouds and the minimap are made
    // afresh.
    if (!gGameClock.IsPaused() && gRefreshAfterActivation) {
        Console::Render();
        Weather::RefreshClouds();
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
        gCinematicCamera.Update();
    } else {
        UpdateCursor(now);
    }
    FullScreenViewport();
    RastClear(3, Z_Color(0.0f, 0.0f, 0.0f, 1.0f));
    if (RastBeginScene() < 0)
        return;
    BlendedState();
    FogAndSpecular(0);
    // The menus' models are lit by a white light shining down the scene
    // (along -z), for their drawing only: the world keeps its own lights.
    Z_RastHandle menuLight = 0;
    if (gGameApp.GetState() == APP_STATE_FRONT_END) {
        menuLight = Z_LightMgr::CreateLight();
        if (Z_Light* l = static_cast<Z_Light*>(RastHandleToObject(menuLight)))
            l->SetDirectional(Z_Color(1.0f, 1.0f, 1.0f, 1.0f), Z_Vector(0.0f, 0.0f, -1.0f));
        if (menuLight != 0)
            Z_LightMgr::EnableLight(menuLight, 1);
    }
    InterfaceManager::Render(now);
    if (menuLight != 0) {
        Z_LightMgr::EnableLight(menuLight, 0);
        Z_LightMgr::DestroyLight(menuLight);
    }
    if (gGameApp.GetState() == APP_STATE_IN_GAME_MENU)
        ParticleDrawList().clear();
    else
        DrawParticles();
    if (InterfaceManager::GetDisplayMode() == 2) {
        // The cinematic view: the cut scene's camera for this frame, the
        // fade, the bars and the cut scene's texts.
        const bool entered = !gCinematicCamera.IsActive();
        if (entered)
            gCinematicCamera.Activate();
        DrawWeatherFade(gGameClock.GetLastReported());
        gCinematicCamera.DrawLetterbox();
        TextMessageList::RenderAll(1);
        if (entered)
            gCinematicCamera.Deactivate();
    } else {
        gCinematicCamera.DrawLetterbox();
        if (gGameApp.GetState() == APP_STATE_IN_GAME && gFirstTurnPending && !gCinematicCamera.IsActive())
            GameMessages.Render();
    }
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

void RenderPasses::SetLayerObserver(LayerObserver observer, void* user)
{
    sLayerObserver = observer;
    sLayerObserverUser = user;
}
