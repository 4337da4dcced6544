// LayerDemo: the layers the world pass draws over the world, each in a frame
// of its own compared with the same frame without it, on a level of the game
// folder seen from above the local player's army:
//
//   marker.png  the clan's move marker where a move order points (a burst
//               of bright motes over the ground)
//   bolt.png    a lightning bolt between the sky and the ground, with its
//               flash lighting the whole frame
//   fade.png    a fade to black half way (every pixel at about half its
//               brightness)
//   bars.png    a cut scene's bars over the top and bottom
//   rain.png    rain at the wettest weather (streaks of falling drops)
//
// and base.png, the frame without them. Each subject must change the frame
// as it should; the counts are printed.
//
// Exit codes: 0 every layer shows, 1 one does not (what on stderr), 77 no
// display.
//
//   LayerDemo --out DIR [--size WxH] [--level NAME]
#include <cstdio>
#include <string>

#include "Game/GameClock.h"
#include "ScriptHost/CinematicCamera.h"
#include "Interface/GameCamera.h"
#include "Platform/PlatWindow.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/WorldScene/WorldScene.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "World/LightningManager.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ParticleRendering.h"
#include "z_standard/Z_Archive.h"

namespace {

using DemoImage::Image;

constexpr int32_t kMoveMarker = 521;  // the clans' move-marker effect

struct Channels
{
    int r, g, b;
};

Channels Split(uint32_t c)
{
    return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)};
}

// Pixels brighter than they were by more than `by` in every channel.
uint32_t Brightened(const Image& before, const Image& after, int by)
{
    uint32_t n = 0;
    for (size_t i = 0; i < after.argb.size() && i < before.argb.size(); ++i) {
        const Channels a = Split(before.argb[i]), b = Split(after.argb[i]);
        if (b.r - a.r > by && b.g - a.g > by && b.b - a.b > by)
            ++n;
    }
    return n;
}

// Pixels bluer and brighter than in the frame without the bolt: the bolt's
// own blue-white.
uint32_t BoltPixels(const Image& before, const Image& bolt)
{
    uint32_t n = 0;
    for (size_t i = 0; i < bolt.argb.size() && i < before.argb.size(); ++i) {
        const Channels a = Split(before.argb[i]), b = Split(bolt.argb[i]);
        if (b.b - a.b > 40 && b.r - a.r > 20)
            ++n;
    }
    return n;
}

// The mean of each pixel's brightness over its brightness in the frame
// before, over pixels bright enough to measure.
double BrightnessRatio(const Image& before, const Image& after)
{
    double sum = 0.0;
    uint32_t n = 0;
    for (size_t i = 0; i < after.argb.size() && i < before.argb.size(); ++i) {
        const Channels a = Split(before.argb[i]), b = Split(after.argb[i]);
        const int was = a.r + a.g + a.b;
        if (was < 90)
            continue;
        sum += static_cast<double>(b.r + b.g + b.b) / was;
        ++n;
    }
    return n > 0 ? sum / n : 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    args.width = 320;
    args.height = 240;
    std::string level = "Test Valley (2)";
    const int parsed = DemoImage::ParseArgs("LayerDemo", argc, argv, args, " [--level NAME]",
                                            DemoImage::ValueOption("--level", level));
    if (parsed >= 0)
        return parsed;
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = WorldSceneOpenRenderer("LayerDemo", width, height, window); opened >= 0)
        return opened;

    WorldSceneOptions options;
    options.gameDir = OT_GAME_DIR;
    options.level = level;
    options.players = 2;
    WorldScene scene;
    std::string error;
    if (!scene.Start(options, &error)) {
        fprintf(stderr, "LayerDemo: the level did not start: %s\n", error.c_str());
        RasterizerShutdown();
        return 1;
    }
    if (!WorldSceneStartEffects("LayerDemo")) {
        scene.Stop();
        RasterizerShutdown();
        return 1;
    }
    // The camera where the level start put it, over the local player's army,
    // looking down at a slant.
    float x = 0, y = 0, z = 0;
    GameCamera::GetLookAt(&x, &y, &z);
    scene.LookAt(x, y, 20.0f, 0.7f, 0.0f);

    auto frame = [&](Image* out) {
        WorldSceneCapture c;
        c.image.width = width;
        c.image.height = height;
        c.image.argb.assign(static_cast<size_t>(width) * height, 0);
        scene.DrawFrame(WorldSceneGrab, &c);
        *out = c.image;
        return c.ok;
    };
    // A few frames let the drawn fog settle; then the frame without a layer.
    Image base, marker, flash, bolt, fade;
    for (int i = 0; i < 4; ++i)
        frame(&base);
    bool ok = frame(&base);

    // The move marker, as a right click puts it: in the interface's own
    // effect pool, at the ground under the view's middle.
    Effect* slot = nullptr;
    const Terrain* terrain = gLevel.GetTerrain();
    const float mx = x + 3.0f, my = y - 3.0f;
    if (Effect* e = EffectManager::SpawnInterfaceEffect(kMoveMarker, &slot))
        e->SetPositionXYZ(mx, my, terrain != nullptr ? terrain->GetHeight(mx, my) : z);
    frame(&marker);
    ok = frame(&marker) && ok;
    if (slot != nullptr)
        EffectManager::RemoveInterfaceEffect(slot);
    const uint32_t markerPixels = Brightened(base, marker, 30);
    // The marker's motes last half a second: gone again.
    for (int i = 0; i < 60; ++i)
        frame(&base);
    ok = frame(&base) && ok;

    // A close flash alone; once its light is over, a bolt beside the view's
    // middle.
    Weather::FlashLightning(1, nullptr);
    ok = frame(&flash) && ok;
    const uint32_t lit = Brightened(base, flash, 30);
    for (int i = 0; i < 30; ++i)
        frame(&base);
    ok = frame(&base) && ok;
    LightningManager::CreateBolt(Z_Vector(x + 4.0f, y, z + 30.0f), Z_Vector(x + 4.0f, y, z), 60000, -1, -1, -1);
    ok = frame(&bolt) && ok;
    const uint32_t boltPixels = BoltPixels(base, bolt);
    LightningManager::Clear();
    for (int i = 0; i < 30; ++i)
        frame(&base);
    ok = frame(&base) && ok;

    // A fade to black over a second of game time, drawn half way.
    const uint32_t now = gGameClock.GetLastReported();
    Weather::StartFadeColor(Z_Color(0.0f, 0.0f, 0.0f, 1.0f), 1000, now - 500);
    ok = frame(&fade) && ok;
    const double ratio = BrightnessRatio(base, fade);
    Weather::StartFadeColor(Z_Color(0.0f, 0.0f, 0.0f, 0.0f), 0, now);
    for (int i = 0; i < 4; ++i)
        frame(&base);
    ok = frame(&base) && ok;

    // A cut scene's bars, closed at once: black over the top and bottom
    // of the frame (the picture between them keeps the wide screen's
    // proportion).
    Image bars;
    gCinematicCamera.Activate();
    gCinematicCamera.EnterLetterbox(0.0f);
    frame(&bars);
    ok = frame(&bars) && ok;
    gCinematicCamera.Deactivate();
    const uint32_t barRows = (height - static_cast<uint32_t>(static_cast<float>(width) / 1.7777778f)) / 2;
    uint32_t barPixels = 0, black = 0;
    for (uint32_t row = 0; row + 1 < barRows; ++row)
        for (uint32_t col = 0; col < width; ++col) {
            barPixels += 2;
            black += (bars.argb[static_cast<size_t>(row) * width + col] & 0xFFFFFF) == 0;
            black += (bars.argb[static_cast<size_t>(height - 1 - row) * width + col] & 0xFFFFFF) == 0;
        }
    for (int i = 0; i < 4; ++i)
        frame(&base);
    ok = frame(&base) && ok;

    // Rain: the wettest weather, as a saved game brings it back (humidity
    // 100, the most rain, no lightning), over a few game turns with a frame
    // after each (the drawing clock follows the game's).
    Image rain;
    HeadlessTurnReport report;
    for (int i = 0; i < 6; ++i) {
        scene.Game().RunTurn(&report);
        Weather::SetSavedRecord(WeatherSavedRecord{100.0f, 200.0f, 100.0f, 0, 0});
        frame(&rain);
    }
    ok = frame(&rain) && ok;
    const uint32_t drops = Brightened(base, rain, 20);

    WorldSceneStopEffects();
    scene.Stop();
    RasterizerShutdown();
    PlatWindowDestroy(window);

    printf("move marker: %u pixels lit\n", markerPixels);
    printf("flash: %u pixels lit; bolt: %u pixels of the bolt\n", lit, boltPixels);
    printf("fade half way: %.2f of the brightness\n", ratio);
    printf("cut-scene bars: %u of %u pixels black\n", black, barPixels);
    printf("rain: %u pixels of falling drops (rain amount %.0f)\n", drops, Weather::GetRainAmount());
    const std::pair<const char*, const Image*> shots[] = {{"base", &base}, {"marker", &marker}, {"flash", &flash},
                                                          {"bolt", &bolt}, {"fade", &fade},     {"rain", &rain}};
    for (const auto& [name, image] : shots)
        if (!DemoImage::WritePng(args.outDir + "/" + name + ".png", *image)) {
            fprintf(stderr, "LayerDemo: cannot write %s.png\n", name);
            ok = false;
        }
    const uint32_t pixels = width * height;
    if (!ok)
        fprintf(stderr, "LayerDemo: a frame could not be read back\n");
    if (markerPixels < 20) {
        fprintf(stderr, "LayerDemo: the move marker was not drawn\n");
        ok = false;
    }
    if (lit < pixels / 2) {
        fprintf(stderr, "LayerDemo: the lightning's flash did not light the frame\n");
        ok = false;
    }
    if (boltPixels < 20) {
        fprintf(stderr, "LayerDemo: the lightning bolt was not drawn\n");
        ok = false;
    }
    if (ratio < 0.4 || ratio > 0.6) {
        fprintf(stderr, "LayerDemo: the fade half way is not at half the brightness\n");
        ok = false;
    }
    if (barPixels == 0 || black < barPixels * 9 / 10) {
        fprintf(stderr, "LayerDemo: the cut scene's bars were not drawn\n");
        ok = false;
    }
    if (drops < 20) {
        fprintf(stderr, "LayerDemo: no rain fell\n");
        ok = false;
    }
    return ok ? 0 : 1;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
