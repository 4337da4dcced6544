// ConsoleDemo: the game view of a level with the console of each of the four
// skins (Dragon, Serpent, Lotus, Wolf) built from the game folder's screens,
// three of the local player's peasants selected so that the build buttons
// show. Each frame is drawn through the game's own passes and written as
// console_<skin>.png. The demo fails unless every skin's console loads, its
// bar shows the skin's own colour, its menu button shows its picture (the
// dark strokes of the pictogram on the skin-tinted plate) and the player's
// Yin and Yang tokens show theirs (the dark rim and pip of the ivory Yin coin,
// the light ones of the charcoal Yang coin).
//
// Exit codes: 0 every skin shows, 1 one does not (or a failure), 77 no display.
//
//   ConsoleDemo --out DIR [--size WxH]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Interface/Console.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SelectionManager.h"
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/WorldScene/WorldScene.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

namespace {

using DemoImage::Image;

using Capture = WorldSceneCapture;
constexpr auto Grab = WorldSceneGrab;

struct Skin
{
    int32_t number;
    const char* name;
    uint32_t bar;  // the middle block's colour in the skin's screen file
};

const Skin kSkins[4] = {
    {CONSOLE_SKIN_DRAGON, "dragon", 0x5A1A14},
    {CONSOLE_SKIN_SERPENT, "serpent", 0x14402A},
    {CONSOLE_SKIN_LOTUS, "lotus", 0x3A1A4A},
    {CONSOLE_SKIN_WOLF, "wolf", 0x1E2A3A},
};

// Pixels inside the control's rectangle of the picture that are darker than
// a quarter of full brightness in every channel (or, light, brighter than
// five eighths).
uint32_t PixelsIn(const Image& image, const Z_Control* c, bool light)
{
    if (c == nullptr || image.width == 0 || image.height == 0)
        return 0;
    uint32_t dark = 0;
    const uint32_t x0 = static_cast<uint32_t>(c->GetX() * image.width);
    const uint32_t y0 = static_cast<uint32_t>(c->GetY() * image.height);
    const uint32_t x1 = static_cast<uint32_t>((c->GetX() + c->GetWidth()) * image.width);
    const uint32_t y1 = static_cast<uint32_t>((c->GetY() + c->GetHeight()) * image.height);
    for (uint32_t y = y0; y < y1 && y < image.height; ++y)
        for (uint32_t x = x0; x < x1 && x < image.width; ++x) {
            const uint32_t p = image.argb[static_cast<size_t>(y) * image.width + x];
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (light ? (r > 160 && g > 160 && b > 160) : (r < 64 && g < 64 && b < 64))
                ++dark;
        }
    return dark;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    args.width = 800;
    args.height = 600;
    const int parsed = DemoImage::ParseArgs("ConsoleDemo", argc, argv, args, "",
                                            [](const std::string&, const char*) { return false; });
    if (parsed >= 0)
        return parsed;
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = WorldSceneOpenRenderer("ConsoleDemo", width, height, window); opened >= 0)
        return opened;
    WorldSceneOptions options;
    options.gameDir = OT_GAME_DIR;
    options.level = "Test Valley (2)";
    options.players = 2;
    options.extraUnits = 3;
    WorldScene scene;
    std::string error;
    if (!scene.Start(options, &error)) {
        fprintf(stderr, "ConsoleDemo: the level did not start: %s\n", error.c_str());
        RasterizerShutdown();
        return 1;
    }
    scene.LookAt(40.0f, 40.0f, 40.0f, 0.7f, 0.0f);

    int failures = 0;
    for (const Skin& skin : kSkins) {
        InterfaceManager::ResetForNextGame();
        InterfaceManager::SetDisplayMode(INTERFACE_MODE_GAME);
        Z_Screen* screen = Z_Screen::FromHandle(Console::SetSkin(skin.number, 1));
        if (screen == nullptr || !InterfaceManager::ShowConsole(skin.number, 0, screen)) {
            fprintf(stderr, "ConsoleDemo: the %s console did not load\n", skin.name);
            ++failures;
            continue;
        }
        // Three of the local player's peasants: the build buttons show.
        SelectionManager::DeselectAllUnits();
        uint32_t cursor = 0, selected = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor))
            if (selected < 3 && u->GetOwner() == PlayerManager::GetLocalPlayer() && IsPeasantType(u))
                selected += SelectionManager::SelectUnit(u) ? 1u : 0u;

        // Three Yin points and two Yang points: their first tokens show.
        if (Player* local = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer())) {
            local->m_Yin = 3;
            local->m_Yang = 2;
        }

        Capture c;
        c.image.width = width;
        c.image.height = height;
        c.image.argb.assign(static_cast<size_t>(width) * height, 0);
        for (int i = 0; i < 3; ++i)
            scene.DrawFrame(i == 2 ? Grab : nullptr, &c);
        const std::string path = args.outDir + "/console_" + skin.name + ".png";
        if (!c.ok || !DemoImage::WritePng(path, c.image)) {
            fprintf(stderr, "ConsoleDemo: cannot capture %s\n", path.c_str());
            ++failures;
            continue;
        }
        const uint32_t bar = c.image.At(0.5f, 0.81f);
        const bool shows = DemoImage::ColoursNear(bar, skin.bar, 12);
        // The flat button of a screen without pictures has no dark pixel.
        const uint32_t strokes = PixelsIn(c.image, screen->FindControl(76), false);
        // A plain white Yin box has no dark pixel, a plain dark Yang box no
        // light one.
        const uint32_t yin = PixelsIn(c.image, screen->FindControl(710), false);
        const uint32_t yang = PixelsIn(c.image, screen->FindControl(720), true);
        const bool tokens = yin > 2 && yang > 2;
        printf("%s: %u peasants selected, mode %d, bar 0x%06X, menu button strokes %u, Yin token marks %u, Yang "
               "token marks %u: %s\n",
               skin.name, selected, Console::GetMode(), bar, strokes, yin, yang,
               shows && strokes > 8 && tokens ? "ok" : "WRONG");
        if (!shows || strokes <= 8 || !tokens)
            ++failures;
    }
    InterfaceManager::ResetForNextGame();
    scene.Stop();
    RasterizerShutdown();
    PlatWindowDestroy(window);
    return failures ? 1 : 0;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
