// WorldDemo: a level of the game folder drawn from a camera into a PNG through
// the game's own world pass: the textured ground with its water, the sky,
// the objects and units, under the fog of war of the local player (player 0)
// after a few game turns. Given a reference image the frame is compared with
// it (each channel within 8, at most 1% of the pixels off). With --frames N it
// draws N frames more and prints the mean time of one. With --meters N every
// unit is then marked (selected units show the same meters as highlighted
// ones) and the frame drawn again into meters.png: at
// least N pixels must have changed to the health or stamina colour of the
// meters.
//
// Exit codes: 0 match (or no reference), 1 a mismatch or failure, 77 no
// display.
//
//   WorldDemo --out DIR [--reference FILE] [--size WxH] [--level NAME]
//             [--look X,Y,DISTANCE,PITCH,HEADING] [--units N] [--frames N] [--meters N]
#include "Interface/InterfaceColors.h"
#include "Platform/PlatDevice.h"
#include "Platform/PlatTime.h"
#include "Platform/PlatWindow.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/WorldScene/WorldScene.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using DemoImage::Image;

using Capture = WorldSceneCapture;
constexpr auto Grab = WorldSceneGrab;

// Pixels that differ between the frames and lie near one of the colours.
uint32_t ChangedTo(const Image& before, const Image& after, const uint32_t* colours, uint32_t count)
{
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d < -24 || d > 24)
                return false;
        }
        return true;
    };
    uint32_t n = 0;
    for (size_t i = 0; i < after.argb.size() && i < before.argb.size(); ++i) {
        if ((after.argb[i] & 0xFFFFFF) == (before.argb[i] & 0xFFFFFF))
            continue;
        for (uint32_t k = 0; k < count; ++k)
            if (near(after.argb[i], colours[k])) {
                ++n;
                break;
            }
    }
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    args.width = 320;
    args.height = 240;
    std::string level = "Test Valley (2)", look = "72,40,70,0.8,-0.3", units = "0", frames = "0", meters = "";
    const int parsed = DemoImage::ParseArgs("WorldDemo", argc, argv, args,
                                            " [--level NAME] [--look X,Y,D,P,H] [--units N] [--frames N] [--meters N]",
                                            [&](const std::string& option, const char* value) {
                                                return DemoImage::ValueOption("--level", level)(option, value) ||
                                                       DemoImage::ValueOption("--look", look)(option, value) ||
                                                       DemoImage::ValueOption("--units", units)(option, value) ||
                                                       DemoImage::ValueOption("--frames", frames)(option, value) ||
                                                       DemoImage::ValueOption("--meters", meters)(option, value);
                                            });
    if (parsed >= 0)
        return parsed;
    float cam[5] = {};
    if (sscanf(look.c_str(), "%f,%f,%f,%f,%f", &cam[0], &cam[1], &cam[2], &cam[3], &cam[4]) != 5) {
        fprintf(stderr, "WorldDemo: --look takes X,Y,DISTANCE,PITCH,HEADING\n");
        return 2;
    }
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = WorldSceneOpenRenderer("WorldDemo", width, height, window); opened >= 0)
        return opened;

    WorldSceneOptions options;
    options.gameDir = OT_GAME_DIR;
    options.level = level;
    options.players = 2;
    options.extraUnits = static_cast<uint32_t>(strtoul(units.c_str(), nullptr, 10));
    WorldScene scene;
    std::string error;
    scene.LookAt(cam[0], cam[1], cam[2], cam[3], cam[4]);
    if (!scene.Start(options, &error)) {
        fprintf(stderr, "WorldDemo: the level did not start: %s\n", error.c_str());
        RasterizerShutdown();
        return 1;
    }
    scene.LookAt(cam[0], cam[1], cam[2], cam[3], cam[4]);
    Capture capture;
    capture.image.width = width;
    capture.image.height = height;
    capture.image.argb.assign(static_cast<size_t>(width) * height, 0);
    // A few frames let the drawn fog settle on the sight of the local player.
    for (int i = 0; i < 4; ++i)
        scene.DrawFrame(i == 3 ? Grab : nullptr, &capture);
    const uint32_t triangles = scene.GetTerrainTriangles(), water = scene.GetWaterVertices();
    printf("%u ground triangles and %u water vertices drawn\n", triangles, water);

    const uint32_t timed = static_cast<uint32_t>(strtoul(frames.c_str(), nullptr, 10));
    if (timed > 0) {
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < timed; ++i)
            scene.DrawFrame(i + 1 == timed ? Grab : nullptr, &capture);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / timed;
        printf("%ux%u, %u frames: %.2f ms a frame\n", width, height, timed, ms);
    }
    uint32_t meterPixels = 0;
    Capture highlighted;
    if (!meters.empty()) {
        highlighted.image = capture.image;
        scene.HighlightUnits();
        scene.DrawFrame(Grab, &highlighted);
        const uint32_t colours[2] = {COLOR_GOOD.packed, COLOR_PROGRESS.packed};
        meterPixels = ChangedTo(capture.image, highlighted.image, colours, 2);
        printf("%u pixels of meters drawn\n", meterPixels);
    }
    scene.Stop();
    RasterizerShutdown();
    PlatWindowDestroy(window);

    int result = 0;
    if (!capture.ok || triangles == 0 || (level == "Test Valley (2)" && water == 0)) {
        fprintf(stderr, "WorldDemo: the ground or its river was not drawn\n");
        result = 1;
    }
    const std::string png = args.outDir + "/world.png";
    if (result == 0 && !DemoImage::WritePng(png, capture.image)) {
        fprintf(stderr, "WorldDemo: cannot write %s\n", png.c_str());
        result = 1;
    }
    if (!meters.empty()) {
        const std::string shot = args.outDir + "/meters.png";
        if (!highlighted.ok || !DemoImage::WritePng(shot, highlighted.image)) {
            fprintf(stderr, "WorldDemo: cannot write %s\n", shot.c_str());
            return 1;
        }
        if (meterPixels < strtoul(meters.c_str(), nullptr, 10)) {
            fprintf(stderr, "WorldDemo: the meters of the highlighted units were not drawn\n");
            return 1;
        }
    }
    if (result != 0 || args.reference.empty())
        return result;
    Image ref;
    if (!DemoImage::ReadPng(args.reference, ref)) {
        fprintf(stderr, "WorldDemo: cannot read the reference image %s\n", args.reference.c_str());
        return 1;
    }
    const uint32_t off = DemoImage::PixelsOff(capture.image, ref);
    const bool ok = DemoImage::FewEnoughOff(off, capture.image, 0.01);
    printf("frame: %u pixels off: %s\n", off, ok ? "ok" : "MISMATCH");
    return ok ? 0 : 1;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
