// BuildingDemo: buildings and projectiles drawn through the game's own world
// pass on a small level of its own, written as PNG files and, given a folder
// of reference images, compared with them (each channel within 8, at most
// 1% of the pixels off). Six frames:
//
//   buildings.png   a hut at its three construction stages, a burning
//                   hut at its worst damage, a layered hut of clan 5, and
//                   two complete huts in the colours of players 0 and 1;
//   fog.png         an enemy keep fading in on first sight (halfway) and the
//                   remembered image of an enemy hut gone under the fog;
//   projectiles.png arrows in flight, arrows stuck in the ground and a
//                   float bobbing on the pond;
//   occupants.png   a stable with two horses at rest and a third fading in,
//                   and a dock with two units settled and a third
//                   arriving (drawn with the dock's own model);
//   dock_full.png   the same dock full: its ring of standing stones
//                   instead of its banner;
//   sprites.png     the game's own sprite projectiles: arrows in flight and
//                   stuck in the ground, bolts, a fire pot and stones;
//   decals.png      the ground's decals: a construction site's ground, the
//                   stone footings of standing huts of the four clans, and
//                   the three scorches lightning leaves. Drawn again without
//                   the scorches and without the footings, each must have
//                   shown.
//
// The game folder is the built one, with the demo's own game data (the
// shipped tables plus two projectile rows with a model) and its level.
// Exit codes: 0 match (or no reference), 1 a mismatch or failure, 77 no
// display.
//
//   BuildingDemo --out DIR [--reference DIR] [--size WxH]
#include "FrontEnd/PresentationFeedback.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/VisualBuilding.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceManager.h"
#include "Models/TeamColors.h"
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Shell/RenderPasses.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/MaterialWriter/MatWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/DecalManager.h"
#include "World/Level.h"
#include "World/SkyBox.h"
#include "World/Terrain.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_Screen.h"
#include "z_standard/Z_File.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using DemoImage::Image;

// The least the decal frame's scorches and footings cover (a third of what
// they drew when the reference was made).
constexpr uint32_t kScorchPixels = 290;
constexpr uint32_t kFootingPixels = 5600;

// 96 x 64 world units at height 2 with a pond at (70, 14); the
// players start far from the buildings so that nothing of theirs shows.
const char* const kLevel = R"(
name "Building Demo"
size 48 32
players 2
header 4 1
textureset "Meadow" 2
texture "grass_a01.tga"
texture "dirt_a01.tga"
ground 0 0
paint 1 1 0 0 40 6
height flat 2
height hill 70 14 9 -3
water 1 1.6 58 4 82 24
light 3 1 FFF0E8D8 0 0 0 0.4 0.7 -0.6 0
light 3 5 FF404048 0 0 0 -0.4 -0.7 -0.6 0
player 0 0 0 0
player 1 1 1 1
start 6 58
start 90 58
)";

// The demo's projectile rows (the team colours are the game's own): 90 an arrow with a model that sticks where it
// strikes (kept 60 s), 91 a float that lies on water.
const char* const kExtraRows[][2] = {
    {"Data_Models", "row 300 C1=\"demo_arrow.mdl\"\nrow 301 C1=\"demo_float.mdl\"\n"},
    {"Data_Projectiles", "row 90 C2=2 C3=300 C6=15.0 C8=3 C9=2 C25=1 C13=2 C14=300 C15=50 C16=60.0 C12=60.0 C53=1.0 "
                         "C56=0 C57=0 C58=0 C59=0 C60=0 C61=0 C62=0 C63=0 C64=0 C65=0\n"
                         "row 91 C2=2 C3=301 C6=12.0 C8=3 C9=2 C25=1 C12=60.0 C53=1.4 C68=50.0 C69=60.0 "
                         "C60=6 C61=6 C62=6 C63=6 C64=6 C65=6\n"},
};

// The arrow: from its fletching at the origin along y to its head, as long
// as a turn's flight at its speed (so that stuck it reaches its mark).
const char* const kArrowModel = R"(
model demo_arrow version 302 group 3
mesh demo_arrow
box -0.04 0 -0.04 0.04 1.5 0.04
box -0.09 1.3 -0.09 0.09 1.6 0.09
box -0.15 0 -0.015 0.15 0.3 0.015
textureset ids 0 names demo_arrow.tga
)";

// The float: a ball with a mast.
const char* const kFloatModel = R"(
model demo_float version 302 group 3
mesh demo_float
sphere 0 0 0 0.45 slices 10 stacks 6
box -0.05 -0.05 0 0.05 0.05 1.1
textureset ids 0 names demo_float.tga
)";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteSolidTexture(const std::string& path, uint32_t rgba)
{
    std::vector<uint32_t> pixels(16 * 16, rgba);
    std::vector<uint8_t> tga;
    return TgaEncode(pixels.data(), 16, 16, 32, true, tga) && TexWriteFile(path, tga);
}

bool WriteMaterial(const std::string& path)
{
    MatDescription md;
    md.version = 6;
    md.name = fs::path(path).filename().string();
    md.diffuse = 0xFFFFFFFFu;
    md.ambient = 0xFF707070u;
    md.emissive = 0xFF000000u;
    md.diffuseSource = 0;
    md.ambientSource = 0;
    md.stageMask = 1;
    md.stages[0] = {MAT_TEXTURED0_COLOR, MAT_TEXTURED0_ALPHA, ""};
    return MatWriteFile(md, path);
}

// Links every entry of the folder `from` into `to` (made), except `skip`.
bool LinkEntries(const fs::path& from, const fs::path& to, const std::vector<std::string>& skip)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
        const std::string name = e.path().filename().string();
        bool skipped = false;
        for (const std::string& s : skip)
            skipped = skipped || s == name;
        if (!skipped)
            fs::create_symlink(e.path(), to / name, ec);
        if (ec)
            return false;
    }
    return !ec;
}

// The demo's game folder: the built one's files, its own data and level,
// the arrow model, and materials for the building skins.
bool WriteContent(const std::string& dir, std::string& error)
{
    const fs::path game(OT_GAME_DIR), out(dir);
    if (!LinkEntries(game, out, {"Orvane Tessel.Dat", "Levels", "Models", "MATERIALS"}) ||
        !LinkEntries(game / "Models", out / "Models", {}) || !LinkEntries(game / "MATERIALS", out / "MATERIALS", {})) {
        error = "cannot link the game folder " + game.string();
        return false;
    }
    std::map<std::string, std::string> sources;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(OT_DATA_TABLES, ec))
        if (e.path().extension() == ".txt")
            sources[e.path().stem().string()] = ReadText(e.path().string());
    for (const auto& extra : kExtraRows)
        sources[extra[0]] += std::string("\n") + extra[1];
    std::vector<uint8_t> image;
    if (!GdcCompile(sources, image, error))
        return false;
    std::ofstream(out / "Orvane Tessel.Dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

    ModelProject arrow, buoy;
    if (!ParseModelText(kArrowModel, arrow, error) || !WriteModelFiles(arrow, (out / "Models").string(), error) ||
        !WriteSolidTexture((out / "Models" / "demo_arrow.tga").string(), 0xE8D8A0FFu) ||
        !WriteMaterial((out / "MATERIALS" / "demo_arrow.mat").string()) || !ParseModelText(kFloatModel, buoy, error) ||
        !WriteModelFiles(buoy, (out / "Models").string(), error) ||
        !WriteSolidTexture((out / "Models" / "demo_float.tga").string(), 0xD03020FFu) ||
        !WriteMaterial((out / "MATERIALS" / "demo_float.mat").string())) {
        error = "the projectile models: " + error;
        return false;
    }
    for (const char* clan : {"0", "2", "3", "5"})
        if (!WriteMaterial((out / "MATERIALS" / (std::string("bld_clan") + clan + ".mat")).string())) {
            error = "cannot write the building materials";
            return false;
        }

    Level level;
    std::vector<uint8_t> bytes;
    fs::create_directories(out / "Levels", ec);
    if (!LevelWriter::BuildLevel(kLevel, level, &error) ||
        !LevelWriter::WriteLevel(level, LevelWriter::SupportedVersions().back(), bytes, &error))
        return false;
    std::ofstream(out / "Levels" / "Building Demo.kdk", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return true;
}

float GroundAt(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

Building* Place(int32_t kind, int32_t owner, int32_t mode, float x, float y)
{
    Building* b = BuildingManager::CreateBuilding(kind, owner, -1, mode);
    if (b != nullptr)
        BuildingManager::PlaceBuilding(b, Z_Vector(x, y, GroundAt(x, y)), 0.35f);
    return b;
}

// Under construction at a share (16.16) of its hit points built.
void Build(Building* b, int32_t share)
{
    b->m_BuildProgress = static_cast<int32_t>((static_cast<int64_t>(b->GetMaxHitPoints()) << 16) * share >> 16);
    b->UpdateConstructionStage();
}

struct Demo
{
    HeadlessGame game;
    uint32_t frame = 0;
    uint32_t width = 0, height = 0;

    void Turns(uint32_t n)
    {
        HeadlessTurnReport report;
        for (uint32_t i = 0; i < n; ++i)
            game.RunTurn(&report);
    }
    // One world frame at the drawing time, the camera looking at (x, y).
    bool Draw(uint32_t time, float x, float y, float distance, float pitch, float heading, Image* grab)
    {
        GameCamera::SetLookAt(x, y, GroundAt(x, y));
        GameCamera::SetOrbit(distance, pitch, heading);
        struct Capture
        {
            Image* image;
            bool ok;
        } capture{grab, grab == nullptr};
        if (grab != nullptr)
            RenderPasses::SetFrameCapture(
                [](void* user) {
                    Capture& c = *static_cast<Capture*>(user);
                    c.image->argb.assign(static_cast<size_t>(c.image->width) * c.image->height, 0);
                    c.ok = PlatGetDevice()->ReadPixels(c.image->argb.data(), c.image->width, c.image->height) >= 0;
                },
                &capture);
        if (grab != nullptr) {
            grab->width = width;
            grab->height = height;
        }
        RenderPasses::RenderWorld(time);
        RenderPasses::SetFrameCapture(nullptr, nullptr);
        return capture.ok;
    }
    // The frame drawn again now (after the caller took something away):
    // the pixels that differ from `with`, printed under the name; false
    // when the frame fails.
    bool PixelsGone(const Image& with, float x, float y, float distance, float pitch, const char* name,
                    uint32_t* off)
    {
        Image without;
        if (!Draw(game.GetNow(), x, y, distance, pitch, 0.0f, &without)) {
            fprintf(stderr, "BuildingDemo: the %s frame without them failed\n", name);
            return false;
        }
        *off = DemoImage::PixelsOff(with, without);
        printf("%s: %u pixels are theirs\n", name, *off);
        return true;
    }
};

int Compare(const std::string& name, const Image& image, const std::string& outDir, const std::string& reference)
{
    const std::string png = outDir + "/" + name;
    if (!DemoImage::WritePng(png, image)) {
        fprintf(stderr, "BuildingDemo: cannot write %s\n", png.c_str());
        return 1;
    }
    if (reference.empty())
        return 0;
    Image ref;
    if (!DemoImage::ReadPng(reference + "/" + name, ref)) {
        fprintf(stderr, "BuildingDemo: cannot read the reference image %s/%s\n", reference.c_str(), name.c_str());
        return 1;
    }
    const uint32_t off = DemoImage::PixelsOff(image, ref);
    const bool ok = DemoImage::FewEnoughOff(off, image, 0.01);
    printf("%s: %u pixels off: %s\n", name.c_str(), off, ok ? "ok" : "MISMATCH");
    return ok ? 0 : 1;
}

int Run(const std::string& dir, const std::string& outDir, const std::string& reference, uint32_t width,
        uint32_t height)
{
    Z_SetCurrentDirectory(Z_String(dir.c_str()));
    Z_RefreshStartupDirectory();
    Demo demo;
    demo.width = width;
    demo.height = height;
    HeadlessOptions o;
    // Drawn as the game draws: meters, selection and sounds go to the interface.
    static PresentationFeedback sInterfaceDoor;
    o.feedback = &sInterfaceDoor;
    o.levelPath = dir + "/Levels/Building Demo.kdk";
    o.dataPath = dir + "/Orvane Tessel.Dat";
    o.seed = 9;
    o.players = 2;
    o.keepTruce = true;
    std::string error;
    if (!demo.game.Start(o, {}, &error)) {
        fprintf(stderr, "BuildingDemo: the level did not start: %s\n", error.c_str());
        return 1;
    }
    gGameOptions.SetGlobalLOD(2, 1);
    // The world alone: the console the level start shows is taken away.
    InterfaceManager::GetStack(INTERFACE_MODE_GAME).Clear();
    gTeamColors.Init(gDatLoader);
    // The two players' colours (the harness's skirmish gives both the first).
    for (int32_t p = 0; p < 2; ++p)
        if (Player* player = PlayerManager::GetPlayer(p))
            player->SetColour(p);
    if (!VisualBuildingManager::Init() || !DecalManager::Init()) {
        fprintf(stderr, "BuildingDemo: no visual buildings or decals\n");
        return 1;
    }
    SkyBox::SetEnabled(1);
    GameCamera::InitFromTerrain();

    // Frame 1: construction stages, fire, a layered hut, two team colours.
    Building* stages[3] = {Place(6, 0, 0, 14.0f, 20.0f), Place(6, 0, 0, 22.0f, 20.0f), Place(6, 0, 0, 30.0f, 20.0f)};
    Building* burning = Place(6, 0, 1, 38.0f, 20.0f);
    Building* layered = Place(59, 0, 1, 46.0f, 20.0f);
    Building* ours = Place(6, 0, 1, 22.0f, 30.0f);
    Building* theirs = Place(6, 1, 1, 28.5f, 30.0f);
    // Frame 2: the fog. A hut of player 0 gives sight over the keep that
    // player 1 puts up later; the hut far east is seen, then gone.
    Building* watcher = Place(6, 0, 1, 12.0f, 46.0f);
    Building* gone = Place(6, 1, 1, 44.0f, 48.0f);
    Building* scout = Place(6, 0, 1, 44.0f, 42.0f);  // sees it, then goes
    // Frame 3: a hut that gives sight over the pond.
    Building* lookout = Place(6, 0, 1, 64.0f, 22.0f);
    for (Building* b : {stages[0], stages[1], stages[2], burning, layered, ours, theirs, watcher, gone, scout, lookout})
        if (b == nullptr) {
            fprintf(stderr, "BuildingDemo: a building was not placed\n");
            return 1;
        }
    Build(stages[0], 10000);  // under a third: the foundation
    Build(stages[1], 32768);  // half: the walls
    Build(stages[2], 60000);  // over two thirds: walls and roof
    for (Building* b : {burning, layered, ours, theirs, watcher, gone, scout, lookout})
        b->SetHealthPct(100 << 16);
    burning->SetHealthPct(15 << 16);
    burning->ChangeFireLevel(0.9f, -1);
    demo.Turns(20);

    int result = 0;
    uint32_t now = demo.game.GetNow();
    Image image;
    // The enemy hut of frame 1 fades in over 1.2 s of drawing time (which
    // the game clock keeps within its turns): let it.
    demo.Draw(now, 28.0f, 23.0f, 30.0f, 1.0f, 0.0f, nullptr);
    demo.Turns(20);
    now = demo.game.GetNow();
    if (!demo.Draw(now, 28.0f, 23.0f, 30.0f, 1.0f, 0.0f, &image)) {
        fprintf(stderr, "BuildingDemo: the first frame failed\n");
        return 1;
    }
    printf("buildings: %u drawn, %u blended; team textures %u and %u\n", VisualBuildingManager::GetDrawnOpaque(),
           VisualBuildingManager::GetDrawnDeferred(), ours->m_pVisual->GetTeamTexture(),
           theirs->m_pVisual->GetTeamTexture());
    result |= Compare("buildings.png", image, outDir, reference);

    // Frame 2: the scout goes, then the hut it saw while its place is
    // unseen; the keep appears beside the watcher and is caught halfway
    // through its fade.
    BuildingManager::DestroyBuilding(scout);
    demo.Turns(10);
    BuildingManager::DestroyBuilding(gone);
    Building* keep = Place(45, 1, 1, 19.0f, 48.0f);
    if (keep == nullptr) {
        fprintf(stderr, "BuildingDemo: the keep was not placed\n");
        return 1;
    }
    keep->SetHealthPct(100 << 16);
    demo.Turns(10);
    demo.Draw(demo.game.GetNow(), 29.0f, 46.0f, 34.0f, 1.0f, 0.0f, nullptr);  // first sight
    const uint32_t sighted = keep->m_pVisual != nullptr ? keep->m_pVisual->m_FadeStart : 0;
    while (gGameClock.GetGameTime() < sighted + VISUAL_BUILDING_FADE_MS / 2)
        demo.Turns(1);
    if (!demo.Draw(demo.game.GetNow(), 29.0f, 46.0f, 34.0f, 1.0f, 0.0f, &image)) {
        fprintf(stderr, "BuildingDemo: the second frame failed\n");
        return 1;
    }
    printf("fog: %u visuals (%u blended); the keep's at alpha %.2f\n", VisualBuildingManager::GetActiveCount(),
           VisualBuildingManager::GetDrawnDeferred(), keep->m_pVisual != nullptr ? keep->m_pVisual->GetAlpha() : -1.0f);
    result |= Compare("fog.png", image, outDir, reference);

    // Frame 3: arrows at the hut and the ground, a float onto the pond.
    auto shoot = [](int32_t type, const Z_Vector& from, const Z_Vector& at) {
        if (Projectile* p = ProjectileManager::CreateProjectile(type, 0, NO_HANDLE, -1, at.z)) {
            p->SetTargetPoint(at);
            p->Launch(from);
        }
    };
    for (int i = 0; i < 5; ++i)
        shoot(90, Z_Vector(34.0f, 10.0f + 2.0f * i, 4.0f), Z_Vector(47.0f + 0.7f * i, 12.0f + 2.0f * i, 2.0f));
    shoot(91, Z_Vector(56.0f, 20.0f, 5.0f), Z_Vector(66.0f, 16.0f, 1.0f));
    demo.Turns(40);
    // A second volley, caught in flight.
    for (int i = 0; i < 3; ++i)
        shoot(90, Z_Vector(36.0f, 12.0f + 3.0f * i, 5.0f), Z_Vector(60.0f, 14.0f + 3.0f * i, 2.0f));
    demo.Turns(5);
    now = demo.game.GetNow();
    if (!demo.Draw(now, 56.0f, 16.0f, 30.0f, 1.0f, 0.0f, &image)) {
        fprintf(stderr, "BuildingDemo: the third frame failed\n");
        return 1;
    }
    printf("projectiles: %u live, %u drawn\n", ProjectileManager::GetActiveCount(), ProjectileManager::GetDrawnCount());
    for (uint32_t i = 0; i < ProjectileManager::GetActiveCount(); ++i) {
        const Projectile* p = ProjectileManager::GetActive(i);
        printf("  type %d state %d at %.2f %.2f %.2f\n", p->m_Type, p->m_State, p->m_VisualPosition.x,
               p->m_VisualPosition.y, p->m_VisualPosition.z);
    }
    result |= Compare("projectiles.png", image, outDir, reference);

    // Frame 4: a stable's horses and a dock's units, each with one still
    // fading in.
    Building* stable = Place(10, 0, 1, 60.0f, 44.0f);
    Building* dock = Place(3, 0, 1, 71.0f, 44.0f);
    if (stable == nullptr || dock == nullptr) {
        fprintf(stderr, "BuildingDemo: the stable or the dock was not placed\n");
        return 1;
    }
    stable->SetHealthPct(100 << 16);
    dock->SetHealthPct(100 << 16);
    demo.Turns(2);
    auto stableHorse = [&](int32_t coat) {
        Unit* horse = UnitManager::CreateUnit(UNIT_KIND_HORSE, 0, Z_Vector(60.0f, 36.0f, GroundAt(60.0f, 36.0f)), 0.0f);
        if (horse == nullptr)
            return false;
        horse->SetTextureSet(coat);
        const bool added = stable->AddHorse(horse) == 1;
        UnitManager::DestroyUnit(horse);
        return added;
    };
    auto dockSoldier = [&]() {
        Unit* u = UnitManager::CreateUnit(7, 0, Z_Vector(71.0f, 36.0f, GroundAt(71.0f, 36.0f)), 0.0f);
        if (u == nullptr)
            return false;
        const bool docked = DockingManager::Dock(dock, u) == 1;
        UnitManager::DestroyUnit(u);
        return docked;
    };
    if (!stableHorse(5) || !stableHorse(7) || !dockSoldier() || !dockSoldier()) {
        fprintf(stderr, "BuildingDemo: the stable or the dock did not take its occupants\n");
        return 1;
    }
    demo.Turns(25);
    if (!stableHorse(6) || !dockSoldier()) {
        fprintf(stderr, "BuildingDemo: the last horse or soldier was not taken\n");
        return 1;
    }
    demo.Turns(5);
    if (!demo.Draw(demo.game.GetNow(), 65.5f, 43.0f, 18.0f, 0.9f, 0.0f, &image)) {
        fprintf(stderr, "BuildingDemo: the fourth frame failed\n");
        return 1;
    }
    printf("occupants: %d horses in the stable, %u units in the dock\n", stable->GetStableHorseCount(),
           DockingManager::CountDocked(dock));
    result |= Compare("occupants.png", image, outDir, reference);
    // The same frame without them: the horses and units must have shown
    // (they are small beside the buildings, so the reference's tolerance
    // alone would not notice them missing).
    for (BuildingStableSlot& slot : stable->m_StableSlots)
        slot = BuildingStableSlot();
    DockingManager::RemoveAllDocked(dock);
    uint32_t shown = 0;
    if (!demo.PixelsGone(image, 65.5f, 43.0f, 18.0f, 0.9f, "occupants", &shown))
        return 1;
    if (shown < 200) {
        fprintf(stderr, "BuildingDemo: the stable's horses and the dock's units did not show\n");
        result = 1;
    }

    // Frame 5: the dock full. Its ring of stones shows instead of its banner
    // (a clan-0 dock is let go only by its owner's command: it stays full).
    demo.Turns(2);
    for (int i = 0; i < 4; ++i)
        if (!dockSoldier()) {
            fprintf(stderr, "BuildingDemo: the dock did not fill\n");
            return 1;
        }
    demo.Turns(15);
    Image full;
    if (!demo.Draw(demo.game.GetNow(), 65.5f, 43.0f, 18.0f, 0.9f, 0.0f, &full)) {
        fprintf(stderr, "BuildingDemo: the fifth frame failed\n");
        return 1;
    }
    printf("dock_full: %u units in the dock\n", DockingManager::CountDocked(dock));
    result |= Compare("dock_full.png", full, outDir, reference);
    DockingManager::RemoveAllDocked(dock);
    uint32_t fullLook = 0;
    if (!demo.PixelsGone(full, 65.5f, 43.0f, 18.0f, 0.9f, "dock_full", &fullLook))
        return 1;
    if (fullLook < 300) {
        fprintf(stderr, "BuildingDemo: the full dock did not show its look\n");
        result = 1;
    }

    // Frame 6: the game's own sprite rows beside three huts that see them:
    // arrows (row 0) stuck in the ground and a second volley in flight,
    // bolts (1), a fire pot (3) and stones (4).
    for (float x : {30.0f, 38.0f, 46.0f}) {
        Building* field = Place(6, 0, 1, x, 59.5f);
        if (field == nullptr) {
            fprintf(stderr, "BuildingDemo: a hut by the field was not placed\n");
            return 1;
        }
        field->SetHealthPct(100 << 16);
    }
    for (int i = 0; i < 4; ++i)
        shoot(0, Z_Vector(30.0f, 50.0f + 1.5f * i, 4.0f), Z_Vector(38.0f + 0.8f * i, 52.0f + 1.5f * i, 2.0f));
    demo.Turns(30);
    for (int i = 0; i < 3; ++i)
        shoot(0, Z_Vector(28.0f, 51.0f + 2.0f * i, 5.0f), Z_Vector(44.0f, 51.0f + 2.0f * i, 2.0f));
    shoot(1, Z_Vector(30.0f, 58.0f, 4.0f), Z_Vector(46.0f, 59.0f, 3.0f));
    shoot(1, Z_Vector(31.0f, 49.0f, 4.0f), Z_Vector(46.0f, 49.0f, 3.0f));
    shoot(3, Z_Vector(32.0f, 55.0f, 4.0f), Z_Vector(41.0f, 55.0f, 2.0f));
    shoot(4, Z_Vector(33.0f, 53.0f, 4.0f), Z_Vector(41.0f, 50.0f, 2.0f));
    shoot(4, Z_Vector(33.0f, 57.0f, 4.0f), Z_Vector(40.0f, 58.0f, 2.0f));
    demo.Turns(3);
    Image sprites;
    if (!demo.Draw(demo.game.GetNow(), 38.0f, 52.0f, 16.0f, 0.9f, 0.0f, &sprites)) {
        fprintf(stderr, "BuildingDemo: the sixth frame failed\n");
        return 1;
    }
    const uint32_t spritesDrawn = ProjectileManager::GetDrawnSpriteCount();
    printf("sprites: %u live, %u drawn, %u as sprites\n", ProjectileManager::GetActiveCount(),
           ProjectileManager::GetDrawnCount(), spritesDrawn);
    for (uint32_t i = 0; i < ProjectileManager::GetActiveCount(); ++i) {
        const Projectile* p = ProjectileManager::GetActive(i);
        printf("  type %d state %d at %.2f %.2f %.2f\n", p->m_Type, p->m_State, p->m_VisualPosition.x,
               p->m_VisualPosition.y, p->m_VisualPosition.z);
    }
    result |= Compare("sprites.png", sprites, outDir, reference);
    // The same frame without them: they must have shown.
    ProjectileManager::Reset();
    uint32_t spritePixels = 0;
    if (!demo.PixelsGone(sprites, 38.0f, 52.0f, 16.0f, 0.9f, "sprites", &spritePixels))
        return 1;
    if (spritesDrawn < 8 || spritePixels < 120) {
        fprintf(stderr, "BuildingDemo: the sprite projectiles did not show\n");
        result = 1;
    }

    // Frame 7: the ground's decals. A site and a clan-0 hut, huts of clans
    // 2, 3 and 5 below them, and the three scorches of lightning beside.
    Building* site = Place(6, 0, 0, 78.0f, 28.0f);
    Building* footed[4] = {Place(6, 0, 1, 84.0f, 28.0f), Place(46, 0, 1, 90.0f, 28.0f),
                           Place(32, 0, 1, 78.0f, 36.0f), Place(59, 0, 1, 84.0f, 36.0f)};
    if (site == nullptr || footed[0] == nullptr || footed[1] == nullptr || footed[2] == nullptr ||
        footed[3] == nullptr) {
        fprintf(stderr, "BuildingDemo: a building of the decal frame was not placed\n");
        return 1;
    }
    Build(site, 10000);
    for (Building* b : footed)
        b->SetHealthPct(100 << 16);
    demo.Turns(3);
    // (Where the huts see: the decal of a point out of sight is refused.)
    Decal* scorches[3] = {DecalManager::SpawnDecalOnGround(3, 88.5f, 33.5f),
                          DecalManager::SpawnDecalOnGround(4, 92.5f, 33.0f),
                          DecalManager::SpawnDecalOnGround(5, 90.0f, 38.5f)};
    if (scorches[0] == nullptr || scorches[1] == nullptr || scorches[2] == nullptr) {
        fprintf(stderr, "BuildingDemo: a scorch was not laid\n");
        return 1;
    }
    demo.Turns(3);
    Image decals;
    if (!demo.Draw(demo.game.GetNow(), 85.0f, 33.0f, 24.0f, 1.0f, 0.0f, &decals)) {
        fprintf(stderr, "BuildingDemo: the seventh frame failed\n");
        return 1;
    }
    uint32_t footings = 0;
    for (Building* b : {site, footed[0], footed[1], footed[2], footed[3]})
        footings += b->m_pVisual != nullptr && b->m_pVisual->m_pDecal != nullptr ? 1u : 0u;
    printf("decals: %u active, %u footings\n", DecalManager::GetActiveCount(), footings);
    result |= Compare("decals.png", decals, outDir, reference);
    // Without the scorches, then without the footings too: each must have
    // shown.
    for (Decal* d : scorches)
        DecalManager::RemoveDecal(d);
    Image bare;
    if (!demo.Draw(demo.game.GetNow(), 85.0f, 33.0f, 24.0f, 1.0f, 0.0f, &bare)) {
        fprintf(stderr, "BuildingDemo: the decal frame without the scorches failed\n");
        return 1;
    }
    const uint32_t scorchPixels = DemoImage::PixelsOff(decals, bare);
    printf("scorches: %u pixels are theirs\n", scorchPixels);
    for (Building* b : {site, footed[0], footed[1], footed[2], footed[3]})
        if (b->m_pVisual != nullptr && b->m_pVisual->m_pDecal != nullptr) {
            DecalManager::RemoveDecal(b->m_pVisual->m_pDecal);
            b->m_pVisual->m_pDecal = nullptr;
        }
    uint32_t footingPixels = 0;
    if (!demo.PixelsGone(bare, 85.0f, 33.0f, 24.0f, 1.0f, "footings", &footingPixels))
        return 1;
    if (footings != 5 || scorchPixels < kScorchPixels || footingPixels < kFootingPixels) {
        fprintf(stderr, "BuildingDemo: the scorches or the footings did not show\n");
        result = 1;
    }

    demo.game.Stop();
    DecalManager::Shutdown();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    args.width = 320;
    args.height = 240;
    const int parsed = DemoImage::ParseArgs("BuildingDemo", argc, argv, args);
    if (parsed >= 0)
        return parsed;
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = DemoImage::OpenWindow("BuildingDemo", width, height, window); opened >= 0)
        return opened;
    const DemoImage::ScratchFolder scratch("BuildingDemo", "/tmp/ot_buildingdemo_XXXXXX");
    if (scratch.Path().empty())
        return 1;
    std::string error;
    if (!WriteContent(scratch.Path(), error)) {
        fprintf(stderr, "BuildingDemo: %s\n", error.c_str());
        return 1;
    }
    Z_DisplaySettings settings;
    settings.modeIndex = RasterizerSizeToDisplayMode(&width, &height);
    if (const int32_t r = RasterizerInit(1, &settings, window); r != 0) {
        fprintf(stderr, "BuildingDemo: RasterizerInit failed (0x%08x)\n", static_cast<unsigned>(r));
        return 1;
    }
    const int result = Run(scratch.Path(), args.outDir, args.reference, width, height);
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
