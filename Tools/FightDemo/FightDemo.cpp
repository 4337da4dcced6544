// FightDemo: two armies of swordsmen and archers fight on the open plain of
// the eight-player level, drawn through the game's world pass from close
// above the middle of the fight. Once the fight is under way the frame is
// drawn with the effects its shots and blows start (a shot's flick and
// trail, the sparks and spray where it strikes, a blow's spray), then the
// same frame (the same game and drawing time) again with every effect taken
// away:
//
//   fight.png       the frame with the effects
//   no_effects.png  the same frame without them
//
// The effects must have changed at least the given number of pixels (each
// channel by more than 24); the counts are printed.
//
// Exit codes: 0 the effects show, 1 they do not or a step failed (what on
// stderr), 77 no display.
//
//   FightDemo --out DIR [--size WxH] [--pixels N]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/PlatWindow.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/WorldScene/WorldScene.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "World/EffectManager.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ParticleRendering.h"
#include "models/ParticleSystem.h"
#include "z_standard/Z_Archive.h"

namespace {

using DemoImage::Image;

constexpr uint32_t kEffectPoolSize = 400;  // the effect manager's main pool

// Six swordsmen (kind 10, in armour) before six archers (kind 11) a side,
// the two fronts 16 apart on the plain south of the ring, enemies, sent at
// each other.
std::string FightRecords()
{
    std::string r;
    for (int side = 0; side < 2; ++side) {
        const float front = side == 0 ? 198.0f : 214.0f, step = side == 0 ? -2.5f : 2.5f;
        for (int k = 0; k < 6; ++k) {
            r += "0 create_unit 10 " + std::to_string(side) + " " + std::to_string(front) + " " +
                 std::to_string(24.0f + 2.5f * static_cast<float>(k)) + "\n";
            r += "0 create_unit 11 " + std::to_string(side) + " " + std::to_string(front + 3.0f * step) + " " +
                 std::to_string(24.0f + 2.5f * static_cast<float>(k)) + "\n";
        }
    }
    return r + "1 fight 0 1\n2 order_attack_move 0 206 30\n2 order_attack_move 1 206 30\n";
}

// The effects of strikes (on a body, timber, metal or stone) live now.
constexpr uint32_t kHitsWanted = 4;
uint32_t HitEffectsLive()
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < kEffectPoolSize; ++i) {
        const Effect* e = EffectManager::GetEffect(i);
        if (e != nullptr && e->GetInstance() != nullptr && (e->m_Kind == 188 || (e->m_Kind >= 452 && e->m_Kind <= 454)))
            ++n;
    }
    return n;
}

// Pixels that differ by more than 24 in a channel.
uint32_t Changed(const Image& a, const Image& b)
{
    uint32_t n = 0;
    for (size_t i = 0; i < a.argb.size() && i < b.argb.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = static_cast<int>((a.argb[i] >> shift) & 0xFF) - static_cast<int>((b.argb[i] >> shift) & 0xFF);
            if (d > 24 || d < -24) {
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
    args.width = 480;
    args.height = 360;
    std::string pixelsText = "300";
    const int parsed = DemoImage::ParseArgs("FightDemo", argc, argv, args, " [--pixels N]",
                                            DemoImage::ValueOption("--pixels", pixelsText));
    if (parsed >= 0)
        return parsed;
    const uint32_t wanted = static_cast<uint32_t>(std::strtoul(pixelsText.c_str(), nullptr, 10));
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = WorldSceneOpenRenderer("FightDemo", width, height, window); opened >= 0)
        return opened;

    WorldSceneOptions options;
    options.gameDir = OT_GAME_DIR;
    options.level = "Center Ring (8)";
    options.players = 2;
    options.seed = 61;
    options.turns = 1;
    options.computerSlots = 1u << 7;  // both armies only do what the records say
    options.records = FightRecords();
    WorldScene scene;
    std::string error;
    if (!scene.Start(options, &error)) {
        fprintf(stderr, "FightDemo: the level did not start: %s\n", error.c_str());
        RasterizerShutdown();
        return 1;
    }
    if (!WorldSceneStartEffects("FightDemo")) {
        scene.Stop();
        RasterizerShutdown();
        return 1;
    }
    scene.LookAt(206.0f, 30.0f, 14.0f, 0.8f, 0.0f);
    auto frame = [&](Image* out, bool again) {
        WorldSceneCapture c;
        c.image.width = width;
        c.image.height = height;
        c.image.argb.assign(static_cast<size_t>(width) * height, 0);
        if (again)
            scene.DrawFrameAgain(WorldSceneGrab, &c);
        else
            scene.DrawFrame(WorldSceneGrab, &c);
        *out = c.image;
        return c.ok;
    };
    // The fight, a frame after every turn (the drawing clock follows the
    // game's), until it is well under way: shots in the air and the effects
    // of several strikes live at once.
    Image with, without;
    bool ok = true;
    uint32_t turn = 0, most = 0;
    HeadlessTurnReport report;
    for (; turn < 1500; ++turn) {
        if (!scene.Game().RunTurn(&report)) {
            fprintf(stderr, "FightDemo: a game turn failed\n");
            ok = false;
            break;
        }
        ok = frame(&with, false) && ok;
        const uint32_t live = EffectManager::GetActiveCount();
        most = live > most ? live : most;
        if (HitEffectsLive() >= kHitsWanted && ProjectileManager::GetActiveCount() > 0)
            break;
    }
    const uint32_t live = EffectManager::GetActiveCount(), shots = ProjectileManager::GetActiveCount();
    const uint32_t hits = HitEffectsLive();
    ok = frame(&with, true) && ok;
    EffectManager::Reset();
    ok = frame(&without, true) && ok;
    const uint32_t changed = Changed(with, without);

    WorldSceneStopEffects();
    scene.Stop();
    RasterizerShutdown();
    PlatWindowDestroy(window);

    printf("turn %u: %u effects live (%u of strikes, most %u), %u shots in the air; %u pixels changed by the "
           "effects\n",
           turn, live, hits, most, shots, changed);
    if (!args.outDir.empty()) {
        ok = DemoImage::WritePng(args.outDir + "/fight.png", with) && ok;
        ok = DemoImage::WritePng(args.outDir + "/no_effects.png", without) && ok;
    }
    if (!ok) {
        fprintf(stderr, "FightDemo: a frame could not be drawn or written\n");
        return 1;
    }
    if (changed < wanted) {
        fprintf(stderr, "FightDemo: the fight's effects changed %u pixels, fewer than %u\n", changed, wanted);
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
