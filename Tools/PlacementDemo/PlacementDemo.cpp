// PlacementDemo: the footprint marker of a large building while the player
// places it, seen from straight above. A peasant of the local player is
// selected and the placement of the clan's keep (a 6 x 6 footprint) begins:
//
//   1. over open ground, the marker in the valid colour;
//   2. the same spot while the right button is held and dragged a 24th of
//      the screen to the right: the ghost and its marker turned by 45
//      degrees;
//   3. with the keep's middle over the edge of a hut of the player: the
//      marker in the refusing colour, drawn a second time over the cells
//      the hut takes;
//   4. the same view after the placement is cancelled;
//   5. the clan's dock over open ground, which stands with its landing
//      (its placement bone) on the ground.
//
// Each frame is drawn through the game's own world pass and written as a
// PNG. The demo fails unless the marker covers the keep's whole footprint
// (not a 3 x 3 one) and nothing beyond it, unless it turns with the ghost,
// and unless it is red only while the keep would overlap the hut, redder
// over the hut's cells than over the free ones, and gone without the
// placement.
//
// Exit codes: 0 the marker shows as it should, 1 it does not (or a
// failure), 77 no display.
//
//   PlacementDemo --out DIR [--size WxH]
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/SelectionManager.h"
#include "Platform/PlatInput.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatWindow.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/WorldScene/WorldScene.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using DemoImage::Image;

// Where the scene looks, the open ground of the valid placement and the
// hut beside which the refused one is tried. The hut stands on an odd
// coordinate: its footprint (3.6 on a side) then takes terrain cells up to
// 1.2 units beyond its edge, which the refused keep covers where no model
// stands.
constexpr float kLookX = 20.0f, kLookY = 50.0f;
constexpr float kOpenX = 24.0f, kOpenY = 46.0f;
constexpr float kHutX = 15.0f, kHutY = 53.0f;
constexpr float kRefusedX = kHutX + 2.0f, kRefusedY = kHutY;

struct Frame
{
    WorldSceneCapture capture;
};

void Pump()
{
    PlatMessage m;
    while (PlatPeekMessage(&m))
        Z_Input::HandleWindowMessage(m);
    Z_Input::Update();
}

float Ground(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

void ToScreen(float x, float y, int32_t* sx, int32_t* sy)
{
    RasterizerProjectToScreen(Z_Vector(x, y, Ground(x, y)), sx, sy);
}

// The mean of how far each channel leans to green (valid) or to red
// (refused) over a square of pixels around the world point.
struct Lean
{
    float green = 0.0f, red = 0.0f;
};

Lean LeanAt(const Image& image, float x, float y, int32_t half = 2)
{
    int32_t cx = 0, cy = 0;
    ToScreen(x, y, &cx, &cy);
    Lean lean;
    int n = 0;
    for (int32_t py = cy - half; py <= cy + half; ++py)
        for (int32_t px = cx - half; px <= cx + half; ++px) {
            if (px < 0 || py < 0 || px >= static_cast<int32_t>(image.width) || py >= static_cast<int32_t>(image.height))
                continue;
            const uint32_t p = image.argb[static_cast<size_t>(py) * image.width + static_cast<size_t>(px)];
            const float r = static_cast<float>((p >> 16) & 255), g = static_cast<float>((p >> 8) & 255),
                        b = static_cast<float>(p & 255);
            lean.green += g - (r + b) * 0.5f;
            lean.red += r - (g + b) * 0.5f;
            ++n;
        }
    if (n > 0) {
        lean.green /= static_cast<float>(n);
        lean.red /= static_cast<float>(n);
    }
    return lean;
}

bool Check(bool ok, const char* what)
{
    if (!ok)
        fprintf(stderr, "PlacementDemo: %s\n", what);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    args.width = 640;
    args.height = 480;
    const int parsed = DemoImage::ParseArgs("PlacementDemo", argc, argv, args, "",
                                            [](const std::string&, const char*) { return false; });
    if (parsed >= 0)
        return parsed;
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = WorldSceneOpenRenderer("PlacementDemo", width, height, window); opened >= 0)
        return opened;
    WorldSceneOptions options;
    options.gameDir = OT_GAME_DIR;
    options.level = "Test Valley (2)";
    options.players = 2;
    options.extraUnits = 1;
    options.drawBuildings = true;
    WorldScene scene;
    std::string error;
    scene.LookAt(kLookX, kLookY, 30.0f, 0.02f, 0.0f);
    if (!scene.Start(options, &error)) {
        fprintf(stderr, "PlacementDemo: the level did not start: %s\n", error.c_str());
        RasterizerShutdown();
        return 1;
    }
    scene.LookAt(kLookX, kLookY, 30.0f, 0.02f, 0.0f);
    Z_Input::Init(nullptr, window, 50);
    InputBindings::Setup();
    InputBindings::SetMode(INPUT_MODE_GAME);

    const int32_t local = PlayerManager::GetLocalPlayer();
    const Player* player = PlayerManager::GetPlayer(local);
    Unit* peasant = nullptr;
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        if (u->GetOwner() == local && IsPeasantKind(u->GetKindId()))
            peasant = u;
    if (peasant == nullptr || player == nullptr || !SelectionManager::SelectUnit(peasant)) {
        fprintf(stderr, "PlacementDemo: no peasant of the local player to select\n");
        return 1;
    }
    Building* hut = BuildingManager::CreateBuilding(ClanPeasantHutKind(player->GetClan()), local, -1, 1);
    if (hut == nullptr) {
        fprintf(stderr, "PlacementDemo: no hut could be made\n");
        return 1;
    }
    BuildingManager::PlaceBuilding(hut, Z_Vector(kHutX, kHutY, Ground(kHutX, kHutY)), 0.0f);
    hut->SetHealthPct(100 << 16);

    Frame open, turned, refused, cancelled;
    for (Frame* f : {&open, &turned, &refused, &cancelled}) {
        f->capture.image.width = width;
        f->capture.image.height = height;
        f->capture.image.argb.assign(static_cast<size_t>(width) * height, 0);
    }
    auto draw = [&](Frame& f) {
        for (int i = 0; i < 3; ++i)
            scene.DrawFrame(i == 2 ? WorldSceneGrab : nullptr, &f.capture);
    };
    // The pointer over a world point (the frames' camera projects it).
    int32_t sx = 0, sy = 0;
    auto pointAt = [&](float x, float y) {
        scene.DrawFrame(nullptr, nullptr);
        ToScreen(x, y, &sx, &sy);
        PlatInjectMouseMove(sx, sy, 0);
        Pump();
    };

    InterfaceMouse::BeginPlacement(ClanKeepKind(player->GetClan()));
    float footW = 0.0f, footD = 0.0f;
    InterfaceMouse::GetPlacementFootprint(&footW, &footD);
    pointAt(kOpenX, kOpenY);
    draw(open);
    const int32_t openValid = InterfaceMouse::IsPlacementValid();
    const Z_Vector openAt = InterfaceMouse::GetPlacementPosition();

    // Held and dragged: the ghost turns about the press point.
    PlatInjectMouseButton(SDL_BUTTON_RIGHT, 1, 1, sx, sy);
    Pump();
    const int32_t dx = static_cast<int32_t>(std::lround(static_cast<float>(width) / 24.0f));
    PlatInjectMouseMove(sx + dx, sy, SDL_BUTTON_RMASK);
    Pump();
    draw(turned);
    const float rotation = InterfaceMouse::GetPlacementRotation();
    const Z_Vector turnedAt = InterfaceMouse::GetPlacementPosition();
    InterfaceMouse::CancelPlacement();
    PlatInjectMouseButton(SDL_BUTTON_RIGHT, 0, 1, sx + dx, sy);
    Pump();

    InterfaceMouse::BeginPlacement(ClanKeepKind(player->GetClan()));
    pointAt(kRefusedX, kRefusedY);
    draw(refused);
    const int32_t refusedValid = InterfaceMouse::IsPlacementValid();
    const Z_Vector refusedAt = InterfaceMouse::GetPlacementPosition();
    const uint32_t passes = InterfaceMouse::GetMarkerPassCount();
    InterfaceMouse::CancelPlacement();
    draw(cancelled);

    // The clan's dock stands with its landing (its placement bone, on its
    // front edge) on the ground, not its middle.
    float dockLanding = 0.0f, dockZ = 0.0f, dockMiddle = 0.0f;
    int32_t dockValid = -1;
    if (player->GetClan() == 0) {
        constexpr int32_t kDockKind = 3;
        InterfaceMouse::BeginPlacement(kDockKind);
        float dockW = 0.0f, dockD = 0.0f;
        InterfaceMouse::GetPlacementFootprint(&dockW, &dockD);
        pointAt(kOpenX, kOpenY);
        for (int i = 0; i < 2; ++i)
            scene.DrawFrame(nullptr, nullptr);
        dockValid = InterfaceMouse::IsPlacementValid();
        const Z_Vector at = InterfaceMouse::GetPlacementPosition();
        dockZ = at.z;
        dockLanding = Ground(at.x, at.y - dockD * 0.5f);
        dockMiddle = Ground(at.x, at.y);
        InterfaceMouse::CancelPlacement();
    }

    // What the frames show, read with the scene's camera still in place.
    // The marker is drawn over the ghost. Open: green to the middle of the
    // footprint's side (the keep's true size, not a 3 x 3 box's), nothing
    // beyond it; where that side lies after a turn by 45 degrees, less green
    // (the corner of the keep's frame is off it).
    const float half = footW * 0.5f;
    const float rim = half - 0.28f;
    const float ca = std::cos(rotation), sa = std::sin(rotation);
    const Lean openSide = LeanAt(open.capture.image, openAt.x + rim, openAt.y);
    const Lean openBeyond = LeanAt(open.capture.image, openAt.x + half + 0.6f, openAt.y);
    const Lean openTurnedSide = LeanAt(open.capture.image, openAt.x + rim * ca, openAt.y + rim * sa);
    // Turned: the frame moved with the ghost.
    const Lean turnedSide = LeanAt(turned.capture.image, turnedAt.x + rim * ca, turnedAt.y + rim * sa);
    const Lean turnedOldSide = LeanAt(turned.capture.image, turnedAt.x + rim, turnedAt.y);
    // Refused: red to the footprint's edge, redder over the hut's cells
    // (the cells up to x 18, the hut's own walls included) than over the
    // free ones; the plain view has none.
    const Lean hutCells = LeanAt(refused.capture.image, kHutX + 2.4f, kHutY);
    const Lean hutWalls = LeanAt(refused.capture.image, kHutX + 0.6f, kHutY);
    const Lean freeCells = LeanAt(refused.capture.image, refusedAt.x + 1.5f, refusedAt.y);
    const Lean edge = LeanAt(refused.capture.image, refusedAt.x + half - 0.3f, refusedAt.y - 1.0f);
    const Lean outside = LeanAt(refused.capture.image, refusedAt.x + half + 0.6f, refusedAt.y - 1.0f);
    const Lean hutPlain = LeanAt(cancelled.capture.image, kHutX + 2.4f, kHutY);
    const Lean wallsPlain = LeanAt(cancelled.capture.image, kHutX + 0.6f, kHutY);
    const Lean freePlain = LeanAt(cancelled.capture.image, refusedAt.x + 1.5f, refusedAt.y);

    scene.Stop();
    Z_Input::Shutdown();
    RasterizerShutdown();
    PlatWindowDestroy(window);

    printf("footprint %.1f x %.1f; open valid %d at %.1f %.1f; turned %.2f rad at %.1f %.1f; refused valid %d at "
           "%.1f %.1f; %u marker passes\n",
           footW, footD, openValid, openAt.x, openAt.y, rotation, turnedAt.x, turnedAt.y, refusedValid, refusedAt.x,
           refusedAt.y, passes);
    printf("green lean: open side %.0f, beyond %.0f, the turned side %.0f; turned: side %.0f, the old side %.0f\n",
           openSide.green, openBeyond.green, openTurnedSide.green, turnedSide.green, turnedOldSide.green);
    printf("red lean: hut cells %.0f (over its walls %.0f), free cells %.0f, edge %.0f, outside %.0f; without: hut "
           "cells %.0f (walls %.0f), free %.0f\n",
           hutCells.red, hutWalls.red, freeCells.red, edge.red, outside.red, hutPlain.red, wallsPlain.red,
           freePlain.red);
    printf("dock: valid %d, stands at %.3f, the ground under its landing %.3f, under its middle %.3f\n", dockValid,
           dockZ, dockLanding, dockMiddle);
    for (const auto& [frame, name] : {std::pair<Frame*, const char*>{&open, "open"},
                                      {&turned, "turned"},
                                      {&refused, "refused"},
                                      {&cancelled, "cancelled"}}) {
        if (!frame->capture.ok) {
            fprintf(stderr, "PlacementDemo: the frames could not be read back\n");
            return 1;
        }
        if (!DemoImage::WritePng(args.outDir + "/placement_" + name + ".png", frame->capture.image)) {
            fprintf(stderr, "PlacementDemo: cannot write into %s\n", args.outDir.c_str());
            return 1;
        }
    }
    bool ok = Check(footW == 6.0f && footD == 6.0f, "the footprint is not the keep's 6 x 6");
    ok = Check(openValid == 1 && refusedValid == 0, "the placements are not valid and refused as set up") && ok;
    ok = Check(std::fabs(rotation - 0.7854f) < 0.06f, "the drag did not turn the ghost by 45 degrees") && ok;
    ok = Check(openSide.green > 25.0f && openSide.green > openBeyond.green + 20.0f,
               "the valid marker does not reach the keep's footprint's edge alone") &&
         ok;
    ok = Check(turnedSide.green > openTurnedSide.green + 20.0f && turnedOldSide.green + 20.0f < openSide.green,
               "the marker does not turn with the ghost") &&
         ok;
    ok = Check(edge.red > outside.red + 20.0f && freeCells.red > freePlain.red + 15.0f,
               "the refused marker is not red over the keep's whole footprint") &&
         ok;
    ok = Check(hutCells.red > freeCells.red + 15.0f && hutCells.red > hutPlain.red + 30.0f &&
                   hutWalls.red > wallsPlain.red + 30.0f,
               "the cells the hut takes are not marked redder") &&
         ok;
    ok = Check(dockValid != 1 || std::fabs(dockZ - dockLanding) < 0.01f,
               "the dock does not stand with its landing on the ground") &&
         ok;
    return ok ? 0 : 1;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
