// ModelDemo: fifty troopers of Data/models over a ground grid, lit by one
// light: each textured in one of four team colours, carrying its rider and
// its torch, idling, walking, fighting or fidgeting. The models are updated
// in 100 ms game turns and posed and drawn at 40 frames a second of demo
// time; the frame at 2.0 s is written as a PNG and, given a reference image,
// compared with it (each channel within 8, at most 0.5% of the pixels off).
// Then more frames are drawn as fast as the renderer goes and the frame rate
// is printed. Exit codes: 0 match, 1 a mismatch or failure, 77 no display.
//
//   ModelDemo --out DIR [--reference FILE] [--size WxH] [--frames N]
#include "Models/TeamColors.h"
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Tools/MaterialWriter/MatWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Tools/ParticleWriter/ParticleWriter.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/Model.h"
#include "models/ModelRasterHooks.h"
#include "models/ModelSystem.h"
#include "models/ParticleManager.h"
#include "models/ParticleRendering.h"
#include "models/ParticleTemplateCache.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"
#include "Tools/DemoImage/DemoImage.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kModels = 50;
constexpr uint32_t kColumns = 10;
// Distance between neighbours in the grid: ten columns span 9 * 2.4 = 21.6 units across and five
// rows span 4 * 2.4 = 9.6 in depth.
constexpr float kSpacing = 2.4f;
constexpr uint32_t kTurnMs = 100;
constexpr uint32_t kFrameMs = 25;
// Has to be a multiple of kFrameMs. The reference loop in main grabs the picture when its time
// equals this value exactly, so with, say, 30 ms frames it would step from 1980 to 2010 and the
// image would stay empty.
constexpr uint32_t kReferenceMs = 2000;
const char* const kTeams[4] = {"red", "blue", "green", "gold"};
const Z_Color kTeamColors[4] = {Z_Color(0.85f, 0.12f, 0.1f), Z_Color(0.15f, 0.3f, 0.9f), Z_Color(0.1f, 0.7f, 0.2f),
                                Z_Color(0.95f, 0.75f, 0.1f)};
// The numbers matter, not just the names: Scene::Load picks a state as i % 4 and hands the value
// straight to ChangeAnimation.
enum State { kIdle = 0, kWalk = 1, kAttack = 2, kFidget = 3 };

using DemoImage::Image;
using DemoImage::PixelsOff;
using DemoImage::ReadPng;
using DemoImage::WritePng;

// A file that cannot be opened gives an empty string and no error of its own; the caller's parser
// then has to deal with empty text.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The content of the scene, written into a scratch folder: the models, the
// torch, a texture per model and team (black texels take the team colour)
// and the materials.
bool WriteContent(const std::string& dir, std::string& error)
{
    for (const char* source : {"trooper.txt", "rider.txt"}) {
        ModelProject project;
        if (!ParseModelText(ReadText(std::string(OT_MODEL_SOURCES) + "/" + source), project, error) ||
            !WriteModelFiles(project, dir, error))
            return false;
    }
    ParticleDescription torch;
    std::filesystem::create_directories(dir + "/EFFECT");
    if (!ParticleParseText(ReadText(std::string(OT_MODEL_SOURCES) + "/torch.txt"), torch, error) ||
        !ParticleWriteFile(torch, dir + "/EFFECT/torch.psy")) {
        // ParticleWriteFile is not given the error string, so after a failed write the prefix may
        // be all that says which file was at fault.
        error = "torch: " + error;
        return false;
    }

    const uint32_t n = 32;
    for (const char* model : {"trooper", "rider"}) {
        for (uint32_t t = 0; t < 4; ++t) {
            std::vector<uint32_t> pixels(n * n);
            for (uint32_t y = 0; y < n; ++y) {
                for (uint32_t x = 0; x < n; ++x) {
                    const bool border = x < 3 || y < 3 || x >= n - 3 || y >= n - 3;
                    // Diagonal bands, four texels out of every twelve along x + y: sums 12 to 15
                    // give 3 % 3 == 0 and are striped, 16 to 23 give 1 or 2 and stay black for the
                    // team colour. The border test comes first, so the three outer texels on each
                    // side never show a band.
                    const bool stripe = ((x + y) / 4) % 3 == 0;
                    uint32_t rgba = 0x000000FFu;  // team colour
                    if (border)
                        rgba = 0x50505AFFu;
                    else if (stripe)
                        rgba = 0xD8D0C0FFu;
                    pixels[y * n + x] = rgba;
                }
            }
            // Has to run before the encoding, since the colour is baked into the file. The pattern
            // is rebuilt for each team because this call changes the pixels in place.
            TeamColors::Recolour(pixels.data(), n * n, kTeamColors[t]);
            std::vector<uint8_t> tga;
            // The texture and the material of a model and team share this stem, as in
            // trooper_red.tga and trooper_red.mat.
            const std::string name = std::string(model) + "_" + kTeams[t];
            if (!TgaEncode(pixels.data(), n, n, 32, true, tga) || !TexWriteFile(dir + "/" + name + ".tga", tga)) {
                error = "cannot write " + name + ".tga";
                return false;
            }
            MatDescription md;
            md.version = 6;
            md.name = name + ".mat";
            md.diffuse = 0xFFFFFFFFu;
            md.ambient = 0xFFFFFFFFu;
            md.emissive = 0xFF000000u;
            md.diffuseSource = 0;
            md.ambientSource = 0;
            md.stageMask = 1;
            md.stages[0] = {MAT_TEXTURED0_COLOR, MAT_TEXTURED0_ALPHA, ""};
            if (!MatWriteFile(md, dir + "/" + name + ".mat")) {
                error = "cannot write " + name + ".mat";
                return false;
            }
        }
    }
    return true;
}

// What one trooper keeps between turns. Scene::Turn moves the position; Scene::Draw builds the
// world matrix from position and heading.
struct Trooper
{
    Model model;
    Z_Vector position;
    float heading = 0.0f;  // radians about z
    float startX = 0.0f;
    int32_t state = kIdle;
};

// The ground's vertices go to RastDrawTriList along with the format word 0x42, so the fields,
// their order and that word have to change together.
struct CVertex
{
    float x, y, z;
    uint32_t diffuse;
};

// Owns the troopers. Load must have succeeded before Turn or Draw is called, as both go through
// all kModels entries without a test; Free ends the cycle.
class Scene
{
public:
    // Stops at the first model that fails to load and returns false; the troopers after it are
    // then still unloaded.
    bool Load(ModelSystem& system)
    {
        troopers.reset(new Trooper[kModels]);
        for (uint32_t i = 0; i < kModels; ++i) {
            Trooper& t = troopers[i];
            ModelHandle h;
            h.system = &system;
            h.name = Z_String("trooper.mdl");
            h.variant = 0;
            if (!t.model.Load(h)) {
                fprintf(stderr, "ModelDemo: Model Initialization Failed : (trooper.mdl)\n");
                return false;
            }
            // The grid is centred on the origin: 4.5 and 2 are the middle column and row. Trooper
            // 23 gets column 3, row 2, so x = (3 - 4.5) * 2.4 = -3.6 and y = 0.
            const uint32_t column = i % kColumns, row = i / kColumns;
            t.position = Z_Vector((static_cast<float>(column) - 4.5f) * kSpacing,
                                  (static_cast<float>(row) - 2.0f) * kSpacing, 0.0f);
            t.startX = t.position.x;
            // Headings run in seven steps from -1.0 to 1.1 radians.
            t.heading = 0.35f * static_cast<float>(i % 7) - 1.0f;
            // Halving the index first keeps colour and state from going in step. Troopers 0 and 4
            // both idle but use sets 0 and 2; with a plain i % 4 each state would have a single
            // colour.
            t.model.SetTextureSet(static_cast<int32_t>((i / 2) % 4));
            t.model.SetRootLocked(1);
            t.state = static_cast<int32_t>(i % 4);
            t.model.ChangeAnimation(t.state, 0, 0, 1);
            if (t.state == kAttack)
                t.model.SetAnimationLoop(1, 0);
            // Five speeds from 0.8 to 1.0, so troopers in the same state drift out of step.
            t.model.SetSpeed(0.8f + 0.05f * static_cast<float>(i % 5), 1);
        }
        return true;
    }

    // One game turn: animation, and the walkers moved by their root motion.
    void Turn(uint32_t time)
    {
        for (uint32_t i = 0; i < kModels; ++i) {
            Trooper& t = troopers[i];
            // The update comes first, so that the root motion read below belongs to this turn.
            t.model.Update(time, 0, 0, -1);
            Z_Vector offset;
            Z_Quaternion rotation;
            t.model.GetRootMotion(offset, rotation);
            // The forward step (0, d) is turned by the heading into (-d sin, d cos) and halved.
            // With heading 0 and d = 0.2 the trooper moves 0.1 along +y. The sideways and vertical
            // parts of the offset and the rotation are not applied.
            const float c = std::cos(t.heading), s = std::sin(t.heading);
            // The clip walks along +y; the trooper faces its heading.
            t.position.x += -offset.y * s * 0.5f;
            t.position.y += offset.y * c * 0.5f;
            // A walker leaving one edge comes back at the opposite one: y = 7.1 becomes -6.9. The
            // amount taken off is the full width of the field, 14 in y and 26 in x, so the jump
            // keeps the overshoot.
            if (t.position.y > 7.0f)
                t.position.y -= 14.0f;
            if (t.position.y < -7.0f)
                t.position.y += 14.0f;
            if (t.position.x > 13.0f)
                t.position.x -= 26.0f;
            if (t.position.x < -13.0f)
                t.position.x += 26.0f;
        }
    }

    void DrawGround()
    {
        // The squares carry their own vertex colours, so lighting is off while they are drawn. It
        // has to be switched on again at the end, as the troopers drawn next are lit.
        RastSetLighting(0, 1);
        RastSetDefaultMaterial();
        std::vector<CVertex> v;
        for (int j = -16; j < 24; ++j) {
            for (int i = -18; i < 18; ++i) {
                const float x0 = static_cast<float>(i) * 1.0f, y0 = static_cast<float>(j) * 1.0f;
                // The lowest bit of i + j makes the chequer pattern; it alternates correctly for
                // negative sums too.
                const uint32_t c = ((i + j) & 1) ? 0xFF5A6E48u : 0xFF4E6040u;
                const CVertex q[6] = {{x0, y0, 0, c},         {x0 + 1, y0, 0, c}, {x0 + 1, y0 + 1, 0, c},
                                      {x0, y0, 0, c},         {x0 + 1, y0 + 1, 0, c}, {x0, y0 + 1, 0, c}};
                v.insert(v.end(), q, q + 6);
            }
        }
        RasterizerSetWorldMatrix(Z_Matrix());
        // The count is in triangles: 36 by 40 squares of six vertices make 8640 vertices, hence
        // 2880.
        RastDrawTriList(v.data(), static_cast<uint32_t>(v.size() / 3), 0x42);
        RastSetLighting(1, 1);
    }

    void Draw(ModelSystem& system, uint32_t time, uint32_t width, uint32_t height)
    {
        Z_Matrix m;
        RasterizerSetPerspective(m, 1.05f, static_cast<float>(width) / static_cast<float>(height), 0.5f, 80.0f);
        Z_Vector eye(0.0f, -17.0f, 11.0f), target(0.0f, -1.0f, 0.5f), up(0, 0, 1);
        RasterizerSetView(m, &eye, &target, &up);
        DrawGround();
        for (uint32_t i = 0; i < kModels; ++i) {
            Trooper& t = troopers[i];
            Z_Matrix world;
            world.SetRotationZ(t.heading);
            world.SetTranslation(t.position);
            // Posing takes the frame's time and not the turn's, so limbs can move every 25 ms
            // while the position changes only in Turn. Pose and Render must get the same world
            // matrix.
            t.model.Pose(time, world);
            t.model.Render(world);
        }
        // Particles are advanced after all troopers have been posed for this frame and are drawn
        // last, over the finished models.
        system.GetParticles().Update(time);
        DrawParticles();
    }

    // Does nothing if Load never ran or Free has run already. It has to be called while the model
    // system is still up, as the models were loaded through it.
    void Free()
    {
        for (uint32_t i = 0; troopers && i < kModels; ++i)
            troopers[i].model.Free();
        troopers.reset();
    }

private:
    std::unique_ptr<Trooper[]> troopers;
};

bool Frame(Scene& scene, ModelSystem& system, uint32_t time, uint32_t width, uint32_t height, Image* grab)
{
    if (RastClear(3, Z_Color(0xFF6080A8u)) < 0 || RastBeginScene() < 0)
        return false;
    scene.Draw(system, time, width, height);
    RastEndScene();
    // The pixels are read between the end of the scene and the present, because a back buffer's
    // content cannot be relied on once it has been presented.
    if (grab) {
        grab->width = width;
        grab->height = height;
        grab->argb.assign(static_cast<size_t>(width) * height, 0);
        if (PlatGetDevice()->ReadPixels(grab->argb.data(), width, height) < 0)
            return false;
    }
    RastPresent();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    uint32_t frames = 120;
    // ParseArgs and OpenWindow both answer with an exit code to leave with, or a negative number
    // to carry on.
    const int parsed = DemoImage::ParseArgs("ModelDemo", argc, argv, args, " [--frames N]",
                                            [&](const std::string& option, const char* value) {
                                                if (option != "--frames")
                                                    return false;
                                                frames = static_cast<uint32_t>(strtoul(value, nullptr, 10));
                                                return true;
                                            });
    if (parsed >= 0)
        return parsed;
    const std::string& outDir = args.outDir;
    const std::string& reference = args.reference;
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = DemoImage::OpenWindow("ModelDemo", width, height, window); opened >= 0)
        return opened;

    const DemoImage::ScratchFolder scratch("ModelDemo", "/tmp/ot_modeldemo_XXXXXX");
    if (scratch.Path().empty())
        return 1;
    const std::string& dir = scratch.Path();
    std::string error;
    if (!WriteContent(dir, error)) {
        fprintf(stderr, "ModelDemo: %s\n", error.c_str());
        return 1;
    }

    Z_DisplaySettings settings;
    // The size is passed by address; the aspect ratio, the grabbed image and the printed report
    // all use the values it holds after this call.
    settings.modeIndex = RasterizerSizeToDisplayMode(&width, &height);
    const int32_t r = RasterizerInit(1, &settings, window);
    if (r != 0) {
        fprintf(stderr, "ModelDemo: RasterizerInit failed (0x%08x)\n", static_cast<unsigned>(r));
        return 1;
    }
    gMaterialFolder = dir.c_str();
    ModelInstallRasterizerHooks();
    InstallParticleEffectLoader();
    if (!InitParticleRendering()) {
        fprintf(stderr, "ModelDemo: particle drawing could not be set up\n");
        return 1;
    }
    Z_SetCurrentDirectory(Z_String(dir.c_str()));

    // One light: a low sun, with a dim ambient term.
    Z_LightMgr::SetAmbient(1.0f, Z_Color(0.35f, 0.35f, 0.4f, 1.0f));
    Z_RastHandle sun = Z_LightMgr::CreateLight();
    static_cast<Z_Light*>(RastHandleToObject(sun))
        ->SetDirectional(Z_Color(1.0f, 0.95f, 0.85f, 1.0f), Z_Vector(-0.5f, 0.6f, -0.65f));
    Z_LightMgr::EnableLight(sun, 1);

    // Fixed seeds, set before the system gets the generators, make each run draw the same numbers;
    // without them the frame could not be compared with a stored picture.
    gModelRand.Seed(2024);
    gModelRand2.Seed(2025);
    ModelSystem system;
    if (!system.Init(&gModelRand, &gModelRand2, Z_String(dir.c_str()), 0)) {
        fprintf(stderr, "ModelDemo: the model system could not be started\n");
        return 1;
    }
    Scene scene;
    if (!scene.Load(system))
        return 1;

    // Demo time runs in fixed frames: turns when they fall due, then a pose.
    int failures = 0;
    // No turn runs at time 0, so the first four frames pose the troopers as loaded; the turn for
    // 100 ms runs just before the frame at 100. Both frame loops share this counter.
    uint32_t nextTurn = kTurnMs;
    auto runTo = [&](uint32_t time) {
        while (nextTurn <= time) {
            scene.Turn(nextTurn);
            nextTurn += kTurnMs;
        }
    };
    Image image;
    // All 81 frames are drawn though only the last is kept: the particles advance inside Draw, so
    // skipping frames would change the picture.
    for (uint32_t time = 0; time <= kReferenceMs; time += kFrameMs) {
        runTo(time);
        if (!Frame(scene, system, time, width, height, time == kReferenceMs ? &image : nullptr)) {
            fprintf(stderr, "ModelDemo: a frame failed at %u ms\n", time);
            return 1;
        }
    }
    // Written before the comparison, so the picture is there to look at when it does not match.
    const std::string png = outDir + "/models_2000ms.png";
    if (!WritePng(png, image)) {
        fprintf(stderr, "ModelDemo: cannot write %s\n", png.c_str());
        return 1;
    }
    if (!reference.empty()) {
        Image ref;
        if (!ReadPng(reference, ref)) {
            fprintf(stderr, "ModelDemo: cannot read the reference image %s\n", reference.c_str());
            // Counted and not returned at once, so the timing run and the shutdown still take
            // place; the count decides the exit code.
            ++failures;
        } else {
            const uint32_t off = PixelsOff(image, ref);
            // At 800x600, 0.005 of 480000 pixels allows 2400 to be off.
            const bool ok = DemoImage::FewEnoughOff(off, image, 0.005);
            printf("frame at 2.0 s: %u pixels off: %s\n", off, ok ? "ok" : "MISMATCH");
            if (!ok)
                ++failures;
        }
    }

    // The frame rate of the scene, demo time still advancing 25 ms a frame.
    const auto start = std::chrono::steady_clock::now();
    uint32_t time = kReferenceMs;
    for (uint32_t f = 0; f < frames; ++f) {
        time += kFrameMs;
        runTo(time);
        if (!Frame(scene, system, time, width, height, nullptr)) {
            fprintf(stderr, "ModelDemo: a frame failed at %u ms\n", time);
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // With --frames 0, or a value strtoul cannot read, there is nothing to divide by and no rate
    // is printed.
    if (frames > 0 && seconds > 0.0)
        printf("%u models at %ux%u: %u frames in %.2f s, %.1f frames per second (%.2f ms a frame)\n", kModels, width,
               height, frames, seconds, frames / seconds, 1000.0 * seconds / frames);

    // Taken down roughly in reverse of the set-up: models before their system, the drawing hooks
    // before the rasterizer, and the window last.
    scene.Free();
    system.Shutdown();
    ShutdownParticleRendering();
    ModelRemoveRasterizerHooks();
    ModelSetEffectLoader(nullptr);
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
