// FightDemo: two armies of swordsmen and archers fight on the open plain of
// the eight-player level beside a burning hall, drawn through the game's
// world pass from close above the middle of the fight (the records of the
// fight are a file of the headless harness's form, by default the one the
// sound test of the same fight plays). Once the fight is under way (shots in
// the air, the effects of several strikes live, the hall on fire) a scorch is
// laid on the ground and a lightning bolt strikes beside the fight; then the
// frame is drawn again and again at the same game and drawing time, taking
// one subject away each time:
//
//   fight.png      everything
//   no_bolt.png    without the lightning bolt
//   no_scorch.png  without the scorch too
//   no_fire.png    without the hall's fire too
//   no_sparks.png  without the sparks and sprays of strikes too
//   no_shots.png   without the shots in the air and their trails too
//
// Each subject must have changed enough pixels (each channel by more than
// 24) inside its region of the frame: the box around
// the bolt, the scorch or the hall, the whole frame for the strikes and the
// shots, spread over the fight. The counts are printed.
//
// Exit codes: 0 every subject shows, 1 one does not or a step failed (what on
// stderr), 77 no display.
//
//   FightDemo --out DIR [--size WxH] [--records FILE]
#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "Platform/PlatWindow.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/WorldScene/WorldScene.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "World/DecalManager.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "World/LightningManager.h"
#include "World/Terrain.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ParticleRendering.h"
#include "models/ParticleSystem.h"
#include "z_standard/Z_Archive.h"

namespace {

using DemoImage::Image;

constexpr uint32_t kEffectPoolSize = 400;  // the effect manager's main pool
constexpr int32_t kScorch = 3;             // the first of lightning's scorches (Data_Decals)

// The kinds of effect each subject is made of.
bool IsStrike(int32_t kind)
{
    return kind == 188 || (kind >= 452 && kind <= 455);
}
bool IsShot(int32_t kind)
{
    return kind == 450 || kind == 451;
}
bool IsFire(int32_t kind)
{
    return kind >= 84 && kind <= 86;
}

uint32_t EffectsLive(bool (*of)(int32_t))
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < kEffectPoolSize; ++i) {
        const Effect* e = EffectManager::GetEffect(i);
        if (e != nullptr && e->GetInstance() != nullptr && of(e->m_Kind))
            ++n;
    }
    return n;
}

void RemoveEffects(bool (*of)(int32_t))
{
    for (uint32_t i = 0; i < kEffectPoolSize; ++i) {
        Effect* e = EffectManager::GetEffect(i);
        if (e != nullptr && e->GetInstance() != nullptr && of(e->m_Kind))
            EffectManager::RemoveEffect(e);
    }
}

// A box of the frame, in pixels, inclusive.
struct Box
{
    int32_t left, top, right, bottom;
};

// The box around the points' places on screen (as the last frame's camera
// sees them), widened by `margin`.
Box AroundPoints(std::initializer_list<Z_Vector> points, int32_t margin)
{
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Z_Vector& p : points) {
        int32_t x = 0, y = 0;
        RasterizerProjectToScreen(p, &x, &y);
        b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    }
    return {b.left - margin, b.top - margin, b.right + margin, b.bottom + margin};
}

// Pixels inside the box that differ by more than 24 in a channel.
uint32_t Changed(const Image& a, const Image& b, const Box& box)
{
    uint32_t n = 0;
    if (a.width != b.width || a.height != b.height)
        return 0;
    const int32_t w = static_cast<int32_t>(a.width), h = static_cast<int32_t>(a.height);
    for (int32_t y = std::max(box.top, 0); y <= std::min(box.bottom, h - 1); ++y)
        for (int32_t x = std::max(box.left, 0); x <= std::min(box.right, w - 1); ++x) {
            const size_t i = static_cast<size_t>(y) * a.width + static_cast<size_t>(x);
            for (int shift = 0; shift < 24; shift += 8) {
                const int d =
                    static_cast<int>((a.argb[i] >> shift) & 0xFF) - static_cast<int>((b.argb[i] >> shift) & 0xFF);
                if (d > 24 || d < -24) {
                    ++n;
                    break;
                }
            }
        }
    return n;
}

float Ground(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    args.width = 480;
    args.height = 360;
    std::string recordsPath = OT_FIGHT_RECORDS;
    const int parsed = DemoImage::ParseArgs("FightDemo", argc, argv, args, " [--records FILE]",
                                            DemoImage::ValueOption("--records", recordsPath));
    if (parsed >= 0)
        return parsed;
    std::stringstream recordsText;
    if (std::ifstream in(recordsPath); in)
        recordsText << in.rdbuf();
    else {
        fprintf(stderr, "FightDemo: cannot read the records %s\n", recordsPath.c_str());
        return 1;
    }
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
    options.records = recordsText.str();
    options.drawBuildings = true;
    WorldScene scene;
    std::string error;
    if (!scene.Start(options, &error)) {
        fprintf(stderr, "FightDemo: the level did not start: %s\n", error.c_str());
        RasterizerShutdown();
        return 1;
    }
    if (!WorldSceneStartEffects("FightDemo") || !DecalManager::Init()) {
        fprintf(stderr, "FightDemo: the effects or the decals did not start\n");
        scene.Stop();
        RasterizerShutdown();
        return 1;
    }
    scene.LookAt(206.0f, 35.0f, 18.0f, 0.8f, 0.0f);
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
    // The hall the records set on fire.
    Building* hall = nullptr;
    for (uint32_t i = 0; i < BuildingManager::GetBuildingCount() && hall == nullptr; ++i)
        if (Building* b = BuildingManager::GetBuilding(i); b != nullptr && !b->IsDead() && b->GetOwner() == 1)
            hall = b;
    // The fight, a frame after every turn (the drawing clock follows the
    // game's), until it is well under way: shots in the air, the effects of
    // several strikes live at once and the hall burning.
    Image all;
    bool ok = hall != nullptr;
    if (!ok)
        fprintf(stderr, "FightDemo: the records made no hall\n");
    uint32_t turn = 0;
    HeadlessTurnReport report;
    for (; ok && turn < 1500; ++turn) {
        if (!scene.Game().RunTurn(&report)) {
            fprintf(stderr, "FightDemo: a game turn failed\n");
            ok = false;
            break;
        }
        ok = frame(&all, false) && ok;
        if (turn >= 75 && EffectsLive(IsStrike) >= 4 && ProjectileManager::GetActiveCount() > 0 &&
            EffectsLive(IsFire) > 0)
            break;
    }
    const uint32_t strikes = EffectsLive(IsStrike), trails = EffectsLive(IsShot), fires = EffectsLive(IsFire);
    const uint32_t shots = ProjectileManager::GetActiveCount();
    const float fire = hall != nullptr ? hall->m_FireLevel : 0.0f;

    // A scorch on the ground west of the hall and a bolt striking east of it.
    const Z_Vector scorch(201.0f, 40.0f, Ground(201.0f, 40.0f));
    const Z_Vector boltFoot(211.0f, 40.0f, Ground(211.0f, 40.0f));
    const Z_Vector boltTop(boltFoot.x, boltFoot.y, boltFoot.z + 30.0f);
    Decal* mark = DecalManager::SpawnDecalOnGround(kScorch, scorch.x, scorch.y);
    LightningManager::CreateBolt(boltTop, boltFoot, 60000, -1, -1, -1);
    ok = mark != nullptr && frame(&all, false) && ok;
    const Z_Vector hallAt = hall != nullptr ? hall->m_Position : Z_Vector(206.0f, 42.0f, 0.0f);
    const Box boltBox = AroundPoints({boltTop, boltFoot}, 24);
    const Box scorchBox = AroundPoints({scorch}, 48);
    const Box hallBox = AroundPoints({hallAt, Z_Vector(hallAt.x, hallAt.y, hallAt.z + 6.0f)}, 64);
    const Box whole{0, 0, static_cast<int32_t>(width) - 1, static_cast<int32_t>(height) - 1};

    // The same frame again changes nothing; then one subject after another
    // is taken away.
    Image again, noBolt, noScorch, noFire, noSparks, noShots;
    ok = frame(&again, true) && ok;
    const uint32_t still = Changed(all, again, whole);
    LightningManager::Clear();
    ok = frame(&noBolt, true) && ok;
    if (mark != nullptr)
        DecalManager::RemoveDecal(mark);
    ok = frame(&noScorch, true) && ok;
    RemoveEffects(IsFire);
    ok = frame(&noFire, true) && ok;
    RemoveEffects(IsStrike);
    ok = frame(&noSparks, true) && ok;
    RemoveEffects(IsShot);
    ProjectileManager::Reset();
    ok = frame(&noShots, true) && ok;

    struct Subject
    {
        const char* what;
        const Image* with;
        const Image* without;
        Box box;
        uint32_t wanted;  // about a third of what each drew when the demo was made
        uint32_t changed;
    } subjects[] = {
        {"the lightning bolt", &again, &noBolt, boltBox, 400, 0},
        {"the scorch", &noBolt, &noScorch, scorchBox, 250, 0},
        {"the hall's fire", &noScorch, &noFire, hallBox, 35, 0},
        {"the strikes' sparks", &noFire, &noSparks, whole, 60, 0},
        {"the shots and their trails", &noSparks, &noShots, whole, 170, 0},
    };
    for (Subject& s : subjects)
        s.changed = Changed(*s.with, *s.without, s.box);

    DecalManager::Shutdown();
    WorldSceneStopEffects();
    scene.Stop();
    RasterizerShutdown();
    PlatWindowDestroy(window);

    printf("turn %u: %u shots in the air with %u launch and trail effects, %u effects of strikes, %u fire "
           "effects (fire level %.2f); the same frame again changed %u pixels\n",
           turn, shots, trails, strikes, fires, fire, still);
    for (const Subject& s : subjects)
        printf("%s: %u pixels changed in its box (%d,%d)-(%d,%d)\n", s.what, s.changed, s.box.left, s.box.top,
               s.box.right, s.box.bottom);
    if (!args.outDir.empty()) {
        const std::pair<const char*, const Image*> shotsOut[] = {{"fight", &all},        {"no_bolt", &noBolt},
                                                                 {"no_scorch", &noScorch}, {"no_fire", &noFire},
                                                                 {"no_sparks", &noSparks}, {"no_shots", &noShots}};
        for (const auto& [name, image] : shotsOut)
            ok = DemoImage::WritePng(args.outDir + "/" + name + ".png", *image) && ok;
    }
    if (!ok) {
        fprintf(stderr, "FightDemo: a frame could not be drawn or written\n");
        return 1;
    }
    if (still != 0) {
        fprintf(stderr, "FightDemo: the same frame drawn again changed %u pixels\n", still);
        ok = false;
    }
    for (const Subject& s : subjects)
        if (s.changed < s.wanted) {
            fprintf(stderr, "FightDemo: %s changed %u pixels, fewer than %u\n", s.what, s.changed, s.wanted);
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
