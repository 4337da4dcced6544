// WorldObjectDemo: a small level's world and static objects drawn through
// the game's own passes over a plain background: pines, a rock outcrop,
// boulders, goods on the ground and three rice paddies at their three growth
// stages with their rice quads. The level is run by the headless harness for
// a few turns; then one frame is drawn with a fixed camera and written as a
// PNG and, given a reference image, compared with it (each channel within 8,
// at most 0.5% of the pixels off). Exit codes: 0 match, 1 a mismatch or
// failure, 77 no display.
//
//   WorldObjectDemo --out DIR [--reference FILE] [--size WxH]
#include "FrontEnd/PresentationFeedback.h"
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/MaterialWriter/MatWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/StaticObjectManager.h"
#include "World/VisualObjectManager.h"
#include "World/WorldObject.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_File.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// 64 x 64 world units of flat ground at height 2; the objects stand in a
// band across the middle, the local player's start beside them.
const char* const kLevel = R"(
name "Object Demo"
size 32 32
players 2
header 4 1
textureset "Meadow" 2
texture "grass_a01.tga"
ground 0 0
height flat 2
player 0 0 0 0
player 1 1 1 1
start 32 22
start 60 60
object 56 26 30
object 56 31 30
object 56 36 30
object 41 39 35
object 49 41 31
object 50 22 30
object 55 23 27
static 10 20 37 2 1 1 1
static 10 25 41 2 1 1 1
static 10 42 39 2 1 1 1
static 12 32 40 2 1 1 1
)";

// Each model's texture colour (0xRRGGBBAA) and the rice cells' colours.
struct Skin {
    const char* name;
    uint32_t colour;
};
const Skin kSkins[] = {{"boulder", 0x8C8478FFu}, {"pine", 0x2F6B35FFu},    {"outcrop", 0x9A8F80FFu},
                       {"stump", 0x5A4030FFu},   {"bucket", 0x3A6FB0FFu},  {"rice_bundle", 0xD8C060FFu},
                       {"glow", 0xF08030FFu},    {"rice_paddy", 0x6A4A2AFFu}};

using DemoImage::Image;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A texture of one colour, a little darker along its border.
bool WriteSolidTexture(const std::string& path, uint32_t rgba)
{
    const uint32_t n = 16;
    std::vector<uint32_t> pixels(n * n, rgba);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x)
            if (x == 0 || y == 0 || x == n - 1 || y == n - 1) {
                const uint32_t r = (rgba >> 24) * 3 / 4, g = ((rgba >> 16) & 0xFF) * 3 / 4,
                               b = ((rgba >> 8) & 0xFF) * 3 / 4;
                pixels[y * n + x] = r << 24 | g << 16 | b << 8 | 0xFF;
            }
    std::vector<uint8_t> tga;
    return TgaEncode(pixels.data(), n, n, 32, true, tga) && TexWriteFile(path, tga);
}

bool WriteMaterial(const std::string& path, uint32_t diffuseSource)
{
    MatDescription md;
    md.version = 6;
    md.name = std::filesystem::path(path).filename().string();
    md.diffuse = 0xFFFFFFFFu;
    md.ambient = 0xFFFFFFFFu;
    md.emissive = 0xFF000000u;
    md.diffuseSource = diffuseSource;
    md.ambientSource = 0;
    md.stageMask = 1;
    md.stages[0] = {MAT_TEXTURED0_COLOR, MAT_TEXTURED0_ALPHA, ""};
    return MatWriteFile(md, path);
}

// The game folder of the demo: the game data, the object models with a
// texture and material each, the rice cell animation with its texture and
// material, and the level.
bool WriteContent(const std::string& dir, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* sub : {"Models", "MATERIALS", "Textures", "Levels"})
        fs::create_directories(dir + "/" + sub, ec);
    fs::copy_file(OT_GAME_DATA_FILE, dir + "/Orvane Tessel.Dat", fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy the game data: " + ec.message();
        return false;
    }
    for (const fs::directory_entry& e : fs::directory_iterator(OT_OBJECT_MODEL_SOURCES)) {
        if (e.path().extension() != ".txt")
            continue;
        ModelProject project;
        if (!ParseModelText(ReadText(e.path().string()), project, error) ||
            !WriteModelFiles(project, dir + "/Models", error)) {
            error = e.path().filename().string() + ": " + error;
            return false;
        }
    }
    for (const Skin& s : kSkins) {
        if (!WriteSolidTexture(dir + "/Models/" + s.name + ".tga", s.colour) ||
            !WriteMaterial(dir + "/MATERIALS/" + s.name + ".mat", 0)) {
            error = std::string("cannot write the skin of ") + s.name;
            return false;
        }
    }

    // Rice: three cells side by side, from dense to sparse stalks; the
    // quads' colour comes from their vertices.
    const uint32_t w = 48, h = 16;
    std::vector<uint32_t> cells(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t cell = x / 16, column = x % 16;
            const bool stalk = column % (2 + cell * 2) == 0 && y >= cell * 4;
            cells[y * w + x] = stalk ? 0xF0F0E0FFu : 0x607040FFu;
        }
    std::vector<uint8_t> tga;
    UvaDescription uva;
    uva.frames = 3;
    uva.columns = 3;
    uva.cellWidth = 1.0f / 3.0f;
    uva.cellHeight = 1.0f;
    uva.texture = "Rice.tga";
    if (!TgaEncode(cells.data(), w, h, 32, true, tga) || !TexWriteFile(dir + "/Textures/Rice.tga", tga) ||
        !TexWriteFile(dir + "/Textures/Rice.uva", UvaEncode(uva)) ||
        !WriteMaterial(dir + "/MATERIALS/RiceMaterial.mat", 1)) {
        error = "cannot write the rice cells";
        return false;
    }

    return LevelWriter::WriteLevelFile(kLevel, dir + "/Levels/Object Demo.kdk", &error);
}

// The frame: the world's object passes in the game's order under a fixed
// camera looking north over the band of objects.
bool DrawFrame(uint32_t time, uint32_t width, uint32_t height, Image& grab)
{
    if (RastClear(3, Z_Color(0xFF7890A8u)) < 0 || RastBeginScene() < 0)
        return false;
    Z_Matrix m;
    RasterizerSetPerspective(m, 1.0f, static_cast<float>(width) / static_cast<float>(height), 0.5f, 120.0f);
    Z_Vector eye(31.0f, 14.0f, 14.0f), target(31.0f, 34.0f, 2.0f), up(0.0f, 0.0f, 1.0f);
    RasterizerSetView(m, &eye, &target, &up);
    StaticObjectManager::UpdateFrame(time);
    StaticObjectManager::Draw(time);
    VisualObjectManager::Draw(time);
    ObjectManager::Render();
    StaticObjectManager::DrawLate(time);
    VisualObjectManager::DrawBlended(time);
    StaticObjectManager::DrawBlended(time);
    RastEndScene();
    grab.width = width;
    grab.height = height;
    grab.argb.assign(static_cast<size_t>(width) * height, 0);
    if (PlatGetDevice()->ReadPixels(grab.argb.data(), width, height) < 0)
        return false;
    RastPresent();
    return true;
}

int Run(const std::string& dir, const std::string& outDir, const std::string& reference, uint32_t width,
        uint32_t height)
{
    HeadlessOptions o;
    // Drawn as the game draws: meters, selection and sounds go to the interface.
    static PresentationFeedback sInterfaceDoor;
    o.feedback = &sInterfaceDoor;
    o.levelPath = dir + "/Levels/Object Demo.kdk";
    o.dataPath = dir + "/Orvane Tessel.Dat";
    o.seed = 5;
    o.players = 2;
    o.keepTruce = true;
    // No start army: the demo's folder holds the object models only.
    o.armyLevel = 0;
    o.hasView = 1;
    o.viewX = o.viewY = o.viewHalf = 32.0f;
    HeadlessGame game;
    std::string error;
    if (!game.Start(o, {}, &error)) {
        fprintf(stderr, "WorldObjectDemo: the level did not start: %s\n", error.c_str());
        return 1;
    }
    if (!ObjectManager::HasRiceMaterial()) {
        fprintf(stderr, "WorldObjectDemo: the rice material did not load\n");
        return 1;
    }
    // Two paddies lose rice: the three show the three growth stages.
    if (WorldObject* p = ObjectManager::FindObjectAt(31.0f, 30.0f))
        p->SetAmount(50 << 16);
    if (WorldObject* p = ObjectManager::FindObjectAt(36.0f, 30.0f))
        p->SetAmount(20 << 16);
    HeadlessTurnReport report;
    for (int i = 0; i < 5; ++i)
        if (!game.RunTurn(&report)) {
            fprintf(stderr, "WorldObjectDemo: a turn failed\n");
            return 1;
        }

    // Every object shown, as in a game restored from a saved game (a new
    // game keeps boulders hidden until the player has seen them).
    VisualObjectManager::ShowAll(0);

    Image image;
    if (!DrawFrame(1000, width, height, image)) {
        fprintf(stderr, "WorldObjectDemo: the frame failed\n");
        return 1;
    }
    const uint32_t quads = ObjectManager::GetRiceQuadsDrawn(), statics = StaticObjectManager::GetDrawnCount();
    game.Stop();
    printf("%u static objects and %u rice quads drawn\n", statics, quads);
    if (statics != 4 || quads != 3) {
        fprintf(stderr, "WorldObjectDemo: expected 4 static objects and 3 rice quads\n");
        return 1;
    }
    const std::string png = outDir + "/objects.png";
    if (!DemoImage::WritePng(png, image)) {
        fprintf(stderr, "WorldObjectDemo: cannot write %s\n", png.c_str());
        return 1;
    }
    if (reference.empty())
        return 0;
    Image ref;
    if (!DemoImage::ReadPng(reference, ref)) {
        fprintf(stderr, "WorldObjectDemo: cannot read the reference image %s\n", reference.c_str());
        return 1;
    }
    const uint32_t off = DemoImage::PixelsOff(image, ref);
    const bool ok = DemoImage::FewEnoughOff(off, image, 0.005);
    printf("frame: %u pixels off: %s\n", off, ok ? "ok" : "MISMATCH");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    const int parsed = DemoImage::ParseArgs("WorldObjectDemo", argc, argv, args);
    if (parsed >= 0)
        return parsed;
    const std::string& outDir = args.outDir;
    const std::string& reference = args.reference;
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = DemoImage::OpenWindow("WorldObjectDemo", width, height, window); opened >= 0)
        return opened;

    const DemoImage::ScratchFolder scratch("WorldObjectDemo", "/tmp/ot_objectdemo_XXXXXX");
    if (scratch.Path().empty())
        return 1;
    const std::string& dir = scratch.Path();
    std::string error;
    if (!WriteContent(dir, error)) {
        fprintf(stderr, "WorldObjectDemo: %s\n", error.c_str());
        return 1;
    }

    Z_DisplaySettings settings;
    settings.modeIndex = RasterizerSizeToDisplayMode(&width, &height);
    if (const int32_t r = RasterizerInit(1, &settings, window); r != 0) {
        fprintf(stderr, "WorldObjectDemo: RasterizerInit failed (0x%08x)\n", static_cast<unsigned>(r));
        return 1;
    }
    Z_SetCurrentDirectory(Z_String(dir.c_str()));
    gMaterialFolder = Z_String((dir + "/MATERIALS").c_str());

    // One light: a low sun from the south-west, with a dim ambient term.
    Z_LightMgr::SetAmbient(1.0f, Z_Color(0.4f, 0.4f, 0.45f, 1.0f));
    Z_RastHandle sun = Z_LightMgr::CreateLight();
    static_cast<Z_Light*>(RastHandleToObject(sun))
        ->SetDirectional(Z_Color(1.0f, 0.95f, 0.85f, 1.0f), Z_Vector(0.4f, 0.7f, -0.6f));
    Z_LightMgr::EnableLight(sun, 1);

    const int result = Run(dir, outDir, reference, width, height);
    ObjectManager::Shutdown();
    RasterizerShutdown();
    PlatWindowDestroy(window);
    return result;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
