// ViewDemo: the game view of a level while the player places a building. A
// peasant of the local player is selected, the placement of the clan's
// peasant hut begins, and the pointer (moved by an injected window event)
// holds the ghost over open ground. The frame is drawn through the game's
// own world pass and written as a PNG; a second frame after the placement is
// cancelled shows the same view without the ghost. The demo fails unless the
// footprint's green shows around the place where the ghost stands in the
// first frame and not in the second, and unless the building's model (pixels
// that change between the frames without being that green) stands there,
// unless the model shows the local player's team colour, and unless the
// interface's screen-box test takes a box there and refuses one under the
// ground or far off to the side.
//
// Exit codes: 0 the ghost shows, 1 it does not (or a failure), 77 no display.
//
//   ViewDemo --out DIR [--size WxH]
#include "Interface/InterfaceMouse.h"
#include "Interface/SelectionManager.h"
#include "Models/TeamColors.h"
#include "Platform/PlatDevice.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatWindow.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/WorldScene/WorldScene.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/GameObject.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using DemoImage::Image;

using Capture = WorldSceneCapture;
constexpr auto Grab = WorldSceneGrab;

// The pixels in a square around a point (inside the image) for which the
// test, given the pixel's index, holds.
template <typename Test>
uint32_t CountAround(const Image& image, int32_t cx, int32_t cy, int32_t half, Test test)
{
    uint32_t n = 0;
    for (int32_t y = cy - half; y <= cy + half; ++y)
        for (int32_t x = cx - half; x <= cx + half; ++x) {
            if (x < 0 || y < 0 || x >= static_cast<int32_t>(image.width) || y >= static_cast<int32_t>(image.height))
                continue;
            n += test(static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) ? 1u : 0u;
        }
    return n;
}

bool IsGhostGreen(uint32_t p)
{
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return g > 150 && r < 110 && b < 110;
}

// Pixels of the ghost's green (the footprint and box of a valid placement)
// in a square around a point.
uint32_t GhostPixels(const Image& image, int32_t cx, int32_t cy, int32_t half)
{
    return CountAround(image, cx, cy, half, [&](size_t i) { return IsGhostGreen(image.argb[i]); });
}

// Pixels around a point that differ between the two frames by more than a
// little in some channel and are not the ghost's green: what the building's
// model covers (its box alone is drawn in green lines).
uint32_t ModelPixels(const Image& with, const Image& without, int32_t cx, int32_t cy, int32_t half)
{
    return CountAround(with, cx, cy, half, [&](size_t i) {
        const uint32_t p = with.argb[i], q = without.argb[i];
        if (IsGhostGreen(p))
            return false;
        bool differs = false;
        for (int shift = 0; shift <= 16; shift += 8)
            differs =
                differs || std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)) > 24;
        return differs;
    });
}

// Pixels around a point whose colour has the hue of the team colour (the
// direction of its red, green and blue within a few degrees), lit or shaded.
uint32_t TeamPixels(const Image& image, int32_t cx, int32_t cy, int32_t half, const Z_Color& team)
{
    const float tn = std::sqrt(team.r * team.r + team.g * team.g + team.b * team.b);
    return CountAround(image, cx, cy, half, [&](size_t i) {
        const uint32_t p = image.argb[i];
        const float r = static_cast<float>((p >> 16) & 255), g = static_cast<float>((p >> 8) & 255),
                    b = static_cast<float>(p & 255);
        const float pn = std::sqrt(r * r + g * g + b * b);
        return pn >= 40.0f && tn > 0.0f && (r * team.r + g * team.g + b * team.b) / (pn * tn) > 0.99f;
    });
}

// Hands the waiting window events to the input module, as the window
// procedure does.
void Pump()
{
    PlatMessage m;
    while (PlatPeekMessage(&m))
        Z_Input::HandleWindowMessage(m);
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    args.width = 640;
    args.height = 480;
    const int parsed =
        DemoImage::ParseArgs("ViewDemo", argc, argv, args, "", [](const std::string&, const char*) { return false; });
    if (parsed >= 0)
        return parsed;
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = WorldSceneOpenRenderer("ViewDemo", width, height, window); opened >= 0)
        return opened;
    const float lookX = 40.0f, lookY = 40.0f;
    WorldSceneOptions options;
    options.gameDir = OT_GAME_DIR;
    options.level = "Test Valley (2)";
    options.players = 2;
    options.extraUnits = 1;
    WorldScene scene;
    std::string error;
    scene.LookAt(lookX, lookY, 40.0f, 0.7f, 0.0f);
    if (!scene.Start(options, &error)) {
        fprintf(stderr, "ViewDemo: the level did not start: %s\n", error.c_str());
        RasterizerShutdown();
        return 1;
    }
    scene.LookAt(lookX, lookY, 40.0f, 0.7f, 0.0f);
    Z_Input::Init(nullptr, window, 50);

    // The local player's newest peasant is selected; the hut's placement
    // begins with the pointer over the meadow left of the middle.
    const int32_t local = PlayerManager::GetLocalPlayer();
    Unit* peasant = nullptr;
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        if (u->GetOwner() == local && IsPeasantKind(u->GetKindId()))
            peasant = u;
    const Player* player = PlayerManager::GetPlayer(local);
    if (peasant == nullptr || player == nullptr || !SelectionManager::SelectUnit(peasant)) {
        fprintf(stderr, "ViewDemo: no peasant of the local player to select\n");
        return 1;
    }
    const int32_t px = static_cast<int32_t>(width) / 4, py = static_cast<int32_t>(height) / 2;
    PlatInjectMouseMove(px, py, 0);
    Pump();
    Z_Input::Update();
    InterfaceMouse::BeginPlacement(ClanPeasantHutKind(player->GetClan()));

    Capture with, without;
    for (Capture* c : {&with, &without}) {
        c->image.width = width;
        c->image.height = height;
        c->image.argb.assign(static_cast<size_t>(width) * height, 0);
    }
    for (int i = 0; i < 4; ++i)
        scene.DrawFrame(i == 3 ? Grab : nullptr, &with);
    const int32_t placing = InterfaceMouse::IsPlacing(), valid = InterfaceMouse::IsPlacementValid();
    int32_t gx = px, gy = py;
    const Z_Vector spot = InterfaceMouse::GetPlacementPosition();
    RasterizerProjectToScreen(spot, &gx, &gy);
    // The interface's screen-box test against the drawn frame's frustum: a
    // box where the ghost stands shows; one under the ground there, or far
    // off to the side, does not.
    const Z_Vector unit(1.0f, 1.0f, 1.0f);
    const Z_Frustum& frustum = GetViewFrustum();
    const int32_t boxShows =
        InterfaceMouse::IsBoxOnScreen(spot + Z_Vector(0.0f, 0.0f, 1.0f), unit, frustum, width, height);
    const int32_t buriedShows =
        InterfaceMouse::IsBoxOnScreen(spot - Z_Vector(0.0f, 0.0f, 10.0f), unit, frustum, width, height);
    const int32_t farShows =
        InterfaceMouse::IsBoxOnScreen(spot + Z_Vector(400.0f, -400.0f, 0.0f), unit, frustum, width, height);
    InterfaceMouse::CancelPlacement();
    for (int i = 0; i < 2; ++i)
        scene.DrawFrame(i == 1 ? Grab : nullptr, &without);
    // The player record goes with the scene.
    const Z_Color team = gTeamColors.GetColor(player->GetColour());
    scene.Stop();
    Z_Input::Shutdown();
    RasterizerShutdown();
    PlatWindowDestroy(window);

    const int32_t half = static_cast<int32_t>(height) / 8;
    const uint32_t ghost = GhostPixels(with.image, gx, gy, half), plain = GhostPixels(without.image, gx, gy, half);
    const uint32_t model = ModelPixels(with.image, without.image, gx, gy, half);
    const uint32_t teamWith = TeamPixels(with.image, gx, gy, half, team),
                   teamWithout = TeamPixels(without.image, gx, gy, half, team);
    printf("team colour pixels: %u with the ghost, %u without\n", teamWith, teamWithout);
    printf("placing %d, valid %d, ghost at %d,%d: %u ghost pixels, %u without the placement, %u of the model\n",
           placing, valid, gx, gy, ghost, plain, model);
    if (!with.ok || !without.ok) {
        fprintf(stderr, "ViewDemo: the frames could not be read back\n");
        return 1;
    }
    if (!DemoImage::WritePng(args.outDir + "/view.png", with.image) ||
        !DemoImage::WritePng(args.outDir + "/view_without_ghost.png", without.image)) {
        fprintf(stderr, "ViewDemo: cannot write into %s\n", args.outDir.c_str());
        return 1;
    }
    // The model stands over most of its footprint's green: some of it shows.
    printf("screen-box test: at the ghost %d, under the ground %d, far off %d\n", boxShows, buriedShows, farShows);
    if (boxShows != 1 || buriedShows != 0 || farShows != 0) {
        fprintf(stderr, "ViewDemo: the screen-box test is wrong\n");
        return 1;
    }
    // The ghost wears the local player's team colour (its skin alone has
    // none of that hue).
    if (teamWith < 100 || teamWith <= teamWithout) {
        fprintf(stderr, "ViewDemo: the ghost does not show the team colour\n");
        return 1;
    }
    if (!placing || !valid || ghost <= plain || model < 100) {
        fprintf(stderr, "ViewDemo: the building ghost does not show\n");
        return 1;
    }
    return 0;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
