// UnitDemo: units of the game drawn by their own drawing code over a plain
// background: a row of soldiers of four players in their team colours and
// a neutral one of a clan that wears no team colour, a row of units fading in after
// their spawn and a warhorse fading out, and a row of dead bodies darkening
// after their death. The frame is written as a PNG and, given a reference
// image, compared with it (each channel within 8, at most 0.5% of the pixels
// off). Exit codes: 0 match, 1 a mismatch or failure, 77 no display.
//
//   UnitDemo --out DIR [--reference FILE] [--size WxH]
#include "Data/DatLoader.h"
#include "Models/ModelSystem.h"
#include "Models/TeamColors.h"
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/MaterialWriter/MatWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "World/Level.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ModelRasterHooks.h"
#include "z_standard/Z_File.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The drawing time of the frame: spawn fades, the horse's fade and the
// bodies' darkening are all taken at this time.
constexpr uint32_t kFrameTime = 20000;
constexpr int32_t kSoldier = 3, kPlainSoldier = 20;

// A soldier: legs, a body, a head and a shield arm on one skinned mesh.
// States 0..9 stand, 10 idles, 11 is a death that falls over in 0.5 s.
const char kSoldierModel[] = R"(model soldier version 302 group 1
bone Root - 0 0 0 flags 0x1
bone Body Root 0 0 0.9 flags 0x2
bone Head Body 0 0 0.7
bone ArmL Body -0.35 0 0.5
clip Stand 1.0
key Root 0 pos 0 0 0
key Root 1 pos 0 0 0
clip Fall 0.5
key Body 0 rot 1 0 0 0
key Body 1 rot 1 0 0 80
mesh soldier material soldier_base.mat
box -0.3 -0.18 0.9 0.3 0.18 1.55 bone Body
sphere 0 0 1.8 0.22 slices 10 stacks 6 bone Head
box -0.55 -0.05 0.9 -0.3 0.25 1.5 bone ArmL
box -0.25 -0.1 0 -0.05 0.1 0.9 bone Root
box 0.05 -0.1 0 0.25 0.1 0.9 bone Root
skin
state S0 loop
entry clip Stand
state S1 loop
entry clip Stand
state S2 loop
entry clip Stand
state S3 loop
entry clip Stand
state S4 loop
entry clip Stand
state S5 loop
entry clip Stand
state S6 loop
entry clip Stand
state S7 loop
entry clip Stand
state S8 loop
entry clip Stand
state S9 loop
entry clip Stand
state Idle loop
entry clip Stand
state Die
entry clip Fall
textureset ids 0 names soldier_base.tga
)";

using DemoImage::Image;

// The base texture (light cloth with darker seams) and the team texture
// (white, with the black band that takes the owner's colour).
bool WriteContent(const std::string& dir, std::string& error)
{
    ModelProject project;
    if (!ParseModelText(kSoldierModel, project, error) || !WriteModelFiles(project, dir, error))
        return false;
    const uint32_t n = 32;
    std::vector<uint32_t> base(n * n), team(n * n);
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            const bool seam = x % 8 == 0 || y % 8 == 0;
            base[y * n + x] = seam ? 0x9C968CFFu : 0xE8E0D0FFu;
            const bool band = (y / 4) % 2 == 0;
            team[y * n + x] = band ? 0x000000FFu : 0xFFFFFFFFu;
        }
    }
    const std::pair<const char*, std::vector<uint32_t>*> textures[] = {{"soldier_base", &base},
                                                                      {"soldier_team", &team}};
    for (const auto& [name, pixels] : textures) {
        std::vector<uint8_t> tga;
        if (!TgaEncode(pixels->data(), n, n, 32, true, tga) || !TexWriteFile(dir + "/" + name + ".tga", tga)) {
            error = std::string("cannot write ") + name + ".tga";
            return false;
        }
    }
    MatDescription md;
    md.version = 6;
    md.name = "soldier_base.mat";
    md.diffuse = 0xFFFFFFFFu;
    md.ambient = 0xFFFFFFFFu;
    md.emissive = 0xFF000000u;
    md.diffuseSource = 0;
    md.ambientSource = 0;
    md.stageMask = 1;
    md.stages[0] = {MAT_TEXTURED0_COLOR, MAT_TEXTURED0_ALPHA, ""};
    if (!MatWriteFile(md, dir + "/soldier_base.mat")) {
        error = "cannot write soldier_base.mat";
        return false;
    }
    return true;
}

// The game data: the soldier kinds (one of clan 1 with the team texture, one
// of clan 4 without), the warhorse, the model row and four team colours.
bool LoadData(std::string& error)
{
    const std::map<std::string, std::string> sources = {
        {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                       "C15=-1 C18=0.5\n"
                       "row 3 C15=1 C3=\"soldier_team.tga\"\n"
                       "row 20 C15=1 C2=4 C3=\"soldier_team.tga\"\n"
                       "row 79 C15=1 C3=\"soldier_team.tga\"\n"},
        {"Data_Models", "row 1 C1=\"soldier.mdl\"\n"},
        {"Data_TeamColors", "row 0 C1=0.85 C2=0.12 C3=0.1\nrow 1 C1=0.15 C2=0.3 C3=0.9\n"
                            "row 2 C1=0.1 C2=0.7 C3=0.2\nrow 3 C1=0.95 C2=0.75 C3=0.1\n"},
    };
    std::vector<uint8_t> image;
    if (!GdcCompile(sources, image, error))
        return false;
    gDatLoader.Free();
    if (gDatLoader.LoadMemory(image.data(), image.size()) != 1) {
        error = "the game data did not load";
        return false;
    }
    return true;
}

struct Scene {
    std::vector<Unit*> units;

    Unit* Add(int32_t kind, int32_t owner, float x, float y, float facing)
    {
        Unit* u = UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), facing);
        if (u != nullptr)
            units.push_back(u);
        return u;
    }

    bool Build()
    {
        UnitModel::SetClock(kFrameTime - 5000);
        // Front row: four players' colours and a unit of a clan without team
        // colour that no player but the neutral one owns (a player's unit
        // wears his colour whatever its clan).
        for (int32_t p = 0; p < 4; ++p)
            if (!Add(kSoldier, p, -4.0f + 2.0f * static_cast<float>(p), -3.0f, 0.3f * static_cast<float>(p)))
                return false;
        if (!Add(kPlainSoldier, NEUTRAL_PLAYER, 4.0f, -3.0f, -0.4f))
            return false;
        // Middle row: spawned 250, 500 and 750 ms before the frame, and a
        // warhorse half-way through a two-second fade-out.
        for (int32_t i = 0; i < 3; ++i) {
            Unit* u = Add(kSoldier, i + 1, -4.0f + 2.0f * static_cast<float>(i), 0.0f, 0.0f);
            if (u == nullptr)
                return false;
            u->m_SpawnFadeStart = kFrameTime - 250u * static_cast<uint32_t>(i + 1);
        }
        Unit* horse = Add(KIND_WARHORSE, 0, 3.0f, 0.0f, 1.2f);
        if (horse == nullptr)
            return false;
        horse->StartFadeOut(2000, kFrameTime - 1000);
        // Back row: bodies dead for 0, 1.5 and 3 seconds after their fall.
        for (int32_t i = 0; i < 3; ++i) {
            Unit* u = Add(kSoldier, i, -3.0f + 3.0f * static_cast<float>(i), 3.0f, 0.0f);
            if (u == nullptr)
                return false;
            Order die;
            die.m_Kind = ORDER_DIE;
            die.m_Priority = 1;
            if (!u->m_Orders.PushOrder(die, 1))
                return false;
            AnimRequest fall;
            fall.State = 11;
            u->SetAnimation(fall);
            for (uint32_t t = kFrameTime - 4900; t <= kFrameTime - 3000; t += 100)
                u->UpdateModel(t);
            u->m_DeathTime = kFrameTime - 1500u * static_cast<uint32_t>(i) - (i == 0 ? 1u : 0u);
        }
        return true;
    }

    // Opaque units first, then the translucent ones.
    void Draw(uint32_t width, uint32_t height)
    {
        Z_Matrix m;
        RasterizerSetPerspective(m, 1.0f, static_cast<float>(width) / static_cast<float>(height), 0.5f, 60.0f);
        Z_Vector eye(0.0f, -11.0f, 8.0f), target(0.0f, 0.5f, 0.6f), up(0, 0, 1);
        RasterizerSetView(m, &eye, &target, &up);
        for (Unit* u : units)
            u->UpdateFrame(kFrameTime);
        for (Unit* u : units)
            if (!u->IsTranslucent())
                u->Draw(kFrameTime);
        for (Unit* u : units)
            if (u->IsTranslucent())
                u->Draw(kFrameTime);
    }
};

bool Frame(Scene& scene, uint32_t width, uint32_t height, Image& grab)
{
    if (RastClear(3, Z_Color(0xFF707880u)) < 0 || RastBeginScene() < 0)
        return false;
    RastSetLighting(1, 1);
    scene.Draw(width, height);
    RastEndScene();
    grab.width = width;
    grab.height = height;
    grab.argb.assign(static_cast<size_t>(width) * height, 0);
    if (PlatGetDevice()->ReadPixels(grab.argb.data(), width, height) < 0)
        return false;
    RastPresent();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    const int parsed = DemoImage::ParseArgs("UnitDemo", argc, argv, args);
    if (parsed >= 0)
        return parsed;
    const std::string& outDir = args.outDir;
    const std::string& reference = args.reference;
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = DemoImage::OpenWindow("UnitDemo", width, height, window); opened >= 0)
        return opened;

    const DemoImage::ScratchFolder scratch("UnitDemo", "/tmp/ot_unitdemo_XXXXXX");
    if (scratch.Path().empty())
        return 1;
    const std::string& dir = scratch.Path();
    std::string error;
    if (!WriteContent(dir, error) || !LoadData(error)) {
        fprintf(stderr, "UnitDemo: %s\n", error.c_str());
        return 1;
    }

    Z_DisplaySettings settings;
    settings.modeIndex = RasterizerSizeToDisplayMode(&width, &height);
    const int32_t r = RasterizerInit(1, &settings, window);
    if (r != 0) {
        fprintf(stderr, "UnitDemo: RasterizerInit failed (0x%08x)\n", static_cast<unsigned>(r));
        return 1;
    }
    gMaterialFolder = dir.c_str();
    Z_SetCurrentDirectory(Z_String(dir.c_str()));
    Z_LightMgr::SetAmbient(1.0f, Z_Color(0.4f, 0.4f, 0.45f, 1.0f));
    Z_RastHandle sun = Z_LightMgr::CreateLight();
    static_cast<Z_Light*>(RastHandleToObject(sun))
        ->SetDirectional(Z_Color(1.0f, 0.95f, 0.85f, 1.0f), Z_Vector(-0.4f, 0.6f, -0.7f));
    Z_LightMgr::EnableLight(sun, 1);

    if (!GameModels::Start(Z_String(dir.c_str()))) {
        fprintf(stderr, "UnitDemo: the model system could not be started\n");
        return 1;
    }
    // Four players of a skirmish (and the neutral player).
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameSetup.m_TeamStarts = 1;
    gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
    gLevel.Clear();
    for (int32_t i = 0; i < 4; ++i) {
        StartPosition start{};
        start.m_Position[0] = 4.0f * static_cast<float>(i);
        gLevel.m_StartPositions.push_back(start);
    }
    PlayerManager::CreatePlayers();
    for (int32_t p = 0; p < 10; ++p)
        if (Player* player = PlayerManager::GetPlayer(p))
            player->SetColour(p < 4 ? p : -1);
    PlayerManager::SetLocalPlayer(0);
    gTeamColors.Init(gDatLoader);
    if (OrderManager::Init() != 1 || UnitManager::Init() != 1) {
        fprintf(stderr, "UnitDemo: the unit pools could not be made\n");
        return 1;
    }

    int failures = 0;
    Scene scene;
    Image image;
    if (!scene.Build()) {
        fprintf(stderr, "UnitDemo: the units could not be made\n");
        ++failures;
    } else if (!Frame(scene, width, height, image)) {
        fprintf(stderr, "UnitDemo: the frame failed\n");
        ++failures;
    } else {
        const std::string png = outDir + "/units.png";
        if (!DemoImage::WritePng(png, image)) {
            fprintf(stderr, "UnitDemo: cannot write %s\n", png.c_str());
            ++failures;
        }
        if (!reference.empty()) {
            Image ref;
            if (!DemoImage::ReadPng(reference, ref)) {
                fprintf(stderr, "UnitDemo: cannot read the reference image %s\n", reference.c_str());
                ++failures;
            } else {
                const uint32_t off = DemoImage::PixelsOff(image, ref);
                const bool ok = DemoImage::FewEnoughOff(off, image, 0.005);
                printf("units: %u pixels off: %s\n", off, ok ? "ok" : "MISMATCH");
                failures += ok ? 0 : 1;
            }
        }
    }

    UnitManager::Shutdown();
    OrderManager::Shutdown();
    PlayerManager::DestroyPlayers();
    GameModels::Shutdown();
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
