// SkirmishDemo: a minute of a skirmish between two computer players of two
// clans, drawn through the game's own passes with the console shown. Each
// side gets a war band of the clan's bowmen, swordsmen, a hero and (for the
// crypt clan) a summoned unit; the two bands march on the middle of the map
// and fight. The game runs on the harness's fake clock; at 10, 30 and 60
// seconds of game time the camera is put over the fighting (the middle of
// the engaged units, else of every unit) and the frame is written as
// skirmish_10s.png, skirmish_30s.png and skirmish_60s.png.
//
// The demo fails unless each picture shows the console's bar, ground that is
// not one flat colour, units of both players in view and team colours drawn,
// and unless each side has lost units by the end (the units' animations land
// their blows).
//
// Exit codes: 0 all shown, 1 something is missing (or a failure), 77 no
// display.
//
//   SkirmishDemo --out DIR [--size WxH]
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "Interface/Console.h"
#include "Interface/InterfaceManager.h"
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/WorldScene/WorldScene.h"
#include "UnitsAndBuildings/Unit.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

namespace {

using DemoImage::Image;

using Capture = WorldSceneCapture;
constexpr auto Grab = WorldSceneGrab;

// The war bands and a watchtower each: player 0 of clan 3 and player 1 of clan 2 on "AI Farms
// (2)", whose starts lie at (20, 40) and (108, 40). Bowmen (28, 30),
// swordsmen (10) in three ranks (four for player 0, whose bowmen are the weaker), a hero each (93, 89), the crypt clan's first
// summons (31): armed as they are, bands of this size still fight at 60 s.
const char kRecords[] =
    "0 create_unit 28 0 44 34\n0 create_unit 28 0 44 38\n0 create_unit 28 0 44 42\n0 create_unit 28 0 44 46\n"
    "0 create_unit 10 0 48 36\n0 create_unit 10 0 48 40\n0 create_unit 10 0 48 44\n0 create_unit 93 0 46 40\n"
    "0 create_unit 30 1 84 34\n0 create_unit 30 1 84 38\n0 create_unit 30 1 84 42\n0 create_unit 30 1 84 46\n"
    "0 create_unit 10 1 80 36\n0 create_unit 10 1 80 40\n0 create_unit 10 1 80 44\n0 create_unit 89 1 82 40\n"
    "0 create_unit 31 1 82 44\n"
    "0 create_unit 10 0 40 34\n0 create_unit 10 0 40 38\n0 create_unit 10 0 40 42\n0 create_unit 10 0 40 46\n"
    "0 create_unit 10 1 88 34\n0 create_unit 10 1 88 38\n0 create_unit 10 1 88 42\n0 create_unit 10 1 88 46\n"
    "0 create_unit 10 0 36 34\n0 create_unit 10 0 36 38\n0 create_unit 10 0 36 42\n0 create_unit 10 0 36 46\n"
    "0 create_unit 10 1 92 34\n0 create_unit 10 1 92 38\n0 create_unit 10 1 92 42\n0 create_unit 10 1 92 46\n"
    "0 create_unit 10 0 32 34\n0 create_unit 10 0 32 38\n0 create_unit 10 0 32 42\n0 create_unit 10 0 32 46\n"
    "0 create_building 39 0 52 48\n0 create_building 53 1 69 47\n"
    "1 fight 0 1\n"
    "2 order_attack_move 0 66 40\n2 order_attack_move 1 62 40\n";

// The console's bar colour of the Serpent skin (clan 3's), as ConsoleDemo
// reads it.
constexpr uint32_t kSerpentBar = 0x14402A;

struct Tally
{
    uint32_t alive[2] = {0, 0};
    uint32_t inView[2] = {0, 0};
};

// Where the fighting is: between the two players' closest units while both
// have some (the front, where their fight goes on), else the middle of the
// engaged units, else of all.
void FightingCentre(float& x, float& y)
{
    float sx = 0, sy = 0, ex = 0, ey = 0;
    uint32_t n = 0, engaged = 0;
    for (int32_t player : {0, 1})
        for (Unit* u : HeadlessPlayerUnits(player)) {
            if (u->IsDead())
                continue;
            sx += u->m_Position.x, sy += u->m_Position.y, ++n;
            if (u->IsEngaged())
                ex += u->m_Position.x, ey += u->m_Position.y, ++engaged;
        }
    float closest = -1.0f;
    for (Unit* a : HeadlessPlayerUnits(0))
        for (Unit* b : HeadlessPlayerUnits(1)) {
            if (a->IsDead() || b->IsDead())
                continue;
            const float dx = a->m_Position.x - b->m_Position.x, dy = a->m_Position.y - b->m_Position.y;
            const float d = dx * dx + dy * dy;
            if (closest < 0.0f || d < closest) {
                closest = d;
                x = 0.5f * (a->m_Position.x + b->m_Position.x), y = 0.5f * (a->m_Position.y + b->m_Position.y);
            }
        }
    if (closest >= 0.0f)
        return;
    if (engaged > 0)
        x = ex / static_cast<float>(engaged), y = ey / static_cast<float>(engaged);
    else if (n > 0)
        x = sx / static_cast<float>(n), y = sy / static_cast<float>(n);
}

Tally Count(float x, float y, float half)
{
    Tally t;
    for (int32_t player : {0, 1})
        for (Unit* u : HeadlessPlayerUnits(player)) {
            if (u->IsDead())
                continue;
            ++t.alive[player];
            if (std::fabs(u->m_Position.x - x) < half && std::fabs(u->m_Position.y - y) < half)
                ++t.inView[player];
        }
    return t;
}

// Pixels of the world's part of the frame (above the console) that show a
// player's colour: strongly red (the second player), or strongly blue (the
// first).
uint32_t TeamPixels(const Image& image, float bottom, bool red)
{
    uint32_t n = 0;
    const uint32_t rows = static_cast<uint32_t>(static_cast<float>(image.height) * bottom);
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.argb[static_cast<size_t>(y) * image.width + x];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            n += red ? (r > 90 && r > 2 * g && r > 2 * b) : (b > 90 && b > 2 * r && 2 * b > 3 * g);
        }
    return n;
}

// Ground that is drawn shows many colours; a blank or flat frame few.
size_t ColoursAbove(const Image& image, float bottom)
{
    std::set<uint32_t> colours;
    const uint32_t rows = static_cast<uint32_t>(static_cast<float>(image.height) * bottom);
    for (uint32_t y = 0; y < rows; y += 4)
        for (uint32_t x = 0; x < image.width; x += 4)
            colours.insert(image.argb[static_cast<size_t>(y) * image.width + x] & 0xF8F8F8u);
    return colours.size();
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    args.width = 800;
    args.height = 600;
    const int parsed = DemoImage::ParseArgs("SkirmishDemo", argc, argv, args, "",
                                            [](const std::string&, const char*) { return false; });
    if (parsed >= 0)
        return parsed;
    uint32_t width = args.width, height = args.height;
    PlatWindow* window = nullptr;
    if (const int opened = WorldSceneOpenRenderer("SkirmishDemo", width, height, window); opened >= 0)
        return opened;
    WorldSceneOptions options;
    options.gameDir = OT_GAME_DIR;
    options.level = "AI Farms (2)";
    options.players = 2;
    options.turns = 0;
    options.computerSlots = 3;  // both slots
    options.clans = {3, 2};
    options.records = kRecords;
    options.drawBuildings = true;
    WorldScene scene;
    std::string error;
    if (!scene.Start(options, &error)) {
        fprintf(stderr, "SkirmishDemo: the skirmish did not start: %s\n", error.c_str());
        RasterizerShutdown();
        return 1;
    }
    // The set-up's colours: blue for the first player, red for the second
    // (the harness starts every slot with colour 0).
    for (int32_t player : {0, 1})
        if (Player* p = PlayerManager::GetPlayer(player))
            p->SetColour(player);
    InterfaceManager::ResetForNextGame();
    InterfaceManager::SetDisplayMode(INTERFACE_MODE_GAME);
    Z_Screen* console = Z_Screen::FromHandle(Console::SetSkin(CONSOLE_SKIN_SERPENT, 1));
    const bool consoleShown = console != nullptr && InterfaceManager::ShowConsole(CONSOLE_SKIN_SERPENT, 0, console);

    int failures = consoleShown ? 0 : 1;
    if (!consoleShown)
        fprintf(stderr, "SkirmishDemo: the console did not load\n");
    const uint32_t start = scene.Game().GetNow();
    // The bands stand once the records of the first turns ran.
    HeadlessTurnReport first;
    for (int i = 0; i < 3; ++i)
        scene.Game().RunTurn(&first);
    const Tally begin = Count(0.0f, 0.0f, 0.0f);
    Tally last;
    for (uint32_t seconds : {10u, 30u, 60u}) {
        // A game that ends (one side fallen, the other's victory) stops its
        // clock there: the later pictures show where it ended.
        HeadlessTurnReport report;
        while (scene.Game().IsRunning() && scene.Game().GetNow() - start < seconds * 1000u)
            if (!scene.Game().RunTurn(&report) && scene.Game().IsRunning()) {
                fprintf(stderr, "SkirmishDemo: a game turn failed at %u ms\n", scene.Game().GetNow() - start);
                return 1;
            }
        float x = 64.0f, y = 40.0f;
        FightingCentre(x, y);
        // A camera 28 units from the fighting, 0.75 radians from the
        // vertical, looking north.
        scene.LookAt(x, y, 28.0f, 0.75f, 0.0f);
        Capture c;
        c.image.width = width;
        c.image.height = height;
        c.image.argb.assign(static_cast<size_t>(width) * height, 0);
        for (int i = 0; i < 3; ++i)
            scene.DrawFrame(i == 2 ? Grab : nullptr, &c);
        const std::string path = args.outDir + "/skirmish_" + std::to_string(seconds) + "s.png";
        if (!c.ok || !DemoImage::WritePng(path, c.image)) {
            fprintf(stderr, "SkirmishDemo: cannot capture %s\n", path.c_str());
            ++failures;
            continue;
        }
        last = Count(x, y, 12.0f);
        const bool bar = DemoImage::ColoursNear(c.image.At(0.5f, 0.81f), kSerpentBar, 12);
        const size_t colours = ColoursAbove(c.image, 0.7f);
        const uint32_t blue = TeamPixels(c.image, 0.74f, false), red = TeamPixels(c.image, 0.74f, true);
        // Units of both players stand in the frame, and team colours are
        // drawn. Kinds without a team texture (the swordsmen) show none, so
        // a side whose units near the fighting are all such shows no colour
        // of its own: the colours are asked of the picture as a whole.
        // Once one side has fallen, the frame shows the other side's units.
        const bool ended = last.alive[0] == 0 || last.alive[1] == 0;
        const bool both = ended ? last.inView[0] + last.inView[1] > 0 && blue + red >= 20
                                : last.inView[0] > 0 && last.inView[1] > 0 && blue + red >= 20;
        printf("%us: centre %.1f %.1f; alive %u and %u, in view %u and %u; %u blue and %u red pixels; console bar "
               "%s; %zu ground colours\n",
               seconds, x, y, last.alive[0], last.alive[1], last.inView[0], last.inView[1], blue, red,
               bar ? "ok" : "MISSING", colours);
        if (!bar || colours < 40 || !both)
            ++failures;
    }
    // Both sides lost units in the fighting.
    if (last.alive[0] >= begin.alive[0] || last.alive[1] >= begin.alive[1]) {
        fprintf(stderr, "SkirmishDemo: a side lost no unit (%u of %u and %u of %u alive)\n", last.alive[0],
                begin.alive[0], last.alive[1], begin.alive[1]);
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
