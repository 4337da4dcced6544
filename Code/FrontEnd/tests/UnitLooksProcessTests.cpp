// What the player sees of units and world objects in a skirmish, end to end:
// the real executable run from a private copy of the game folder on the
// display and driven by injected clicks, as in the front-end road test. Two
// armies start side by side on a small meadow with a boulder, a rice paddy
// and wild horses beside them; the test finds the units in pictures of the
// window by their players' colours and clicks them there. Pictures are kept
// in the build folder's test-artefacts/unit-looks.
#include <cmath>
#include <map>
#include <regex>

#include "support/GameProcessTest.h"
#include "support/MeadowLevel.h"

namespace {

// The armies start six paces apart, near enough to see each other from the
// first turn; the boulder, the paddy and the horse marker lie around them.
// Its name sorts it first in the set-up's map list.
const std::string kCloseLookLevel = MeadowLevel("A Close Look", "Two armies, a boulder, a paddy and horses.", 29, 35,
                                                "object 41 24 20\n"
                                                "object 56 26 29\n"
                                                "horse 0 33 30 2 3 \"wild horses\"\n");

// The close look's boulder, paddy and horses with the armies far apart: a
// picture of them is never taken in the middle of a fight (bodies and the
// shadows of a melee heaped on one spot).
const std::string kCalmLookLevel = MeadowLevel("A Calm Look", "A boulder, a paddy and horses; the armies far apart.",
                                               29, 56,
                                               "object 41 24 20\n"
                                               "object 56 26 29\n"
                                               "horse 0 33 30 2 3 \"wild horses\"\n");

// The same meadow with the armies far apart, out of each other's sight for
// the first seconds: nobody fights or dies while a test orders its units.
// Its name sorts it before the close look.
const std::string kCalmLevel = MeadowLevel("A Calm Meadow", "Two armies far apart.", 8, 56);

struct Rgb
{
    float r = 0, g = 0, b = 0;
};

// A colour's chromaticity: its share of red, green and blue.
Rgb Chroma(float r, float g, float b)
{
    const float sum = r + g + b;
    return sum > 0.0f ? Rgb{r / sum, g / sum, b / sum} : Rgb{};
}

float Distance(const Rgb& a, const Rgb& b)
{
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// A group of neighbouring pixels of one colour: its middle and its size.
struct Blob
{
    int x = 0, y = 0, pixels = 0;
    Rgb mean;
};

// A kept picture and the rows of it that show the world: those above the
// console, whose panels rise from the bottom edge.
struct Picture
{
    int width = 0, height = 0, worldRows = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

class UnitLooksProcessTest : public GameProcessTest
{
protected:
    UnitLooksProcessTest() : GameProcessTest("unit-looks") {}

    // The level, the highest detail (shadows are drawn from the middle level
    // up) as a player who chose it finds it in his settings store, and the
    // team colours of the game data.
    void SetUp() override
    {
        GameProcessTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallLevel(m_Game, kCloseLookLevel, "A Close Look (2).kdk");
        if (HasFatalFailure())
            return;
        const fs::path store = m_Root / "registry" / "Zorvan Entertainment" / "Orvane Tessel";
        fs::create_directories(store);
        std::ofstream reg(store / "Version 1.0.reg", std::ios::trunc);
        reg << "OTREG 1\nd\tGlobalLOD\t00000004\n";
        ASSERT_TRUE(reg.good());
        std::ifstream colours(fs::path(OT_SOURCE_DIR) / "Data" / "tables" / "Data_TeamColors.txt");
        std::string line;
        while (std::getline(colours, line)) {
            int id = 0;
            Rgb c;
            if (std::sscanf(line.c_str(), "row %d C1=%f C2=%f C3=%f", &id, &c.r, &c.g, &c.b) == 4)
                m_TeamColours[id] = c;
        }
        ASSERT_EQ(m_TeamColours.size(), 8u);
    }

    // From the main menu into a skirmish on the level (or, for a town start,
    // on the farms); the players' colour indices from the log.
    void StartOnTheLevel(bool townStart = false, const std::string& map = "A Close Look (2).kdk")
    {
        StartToTheSkirmishSetUp();
        if (HasFatalFailure())
            return;
        // The match type's list, and its second row: each player starts
        // with a town (its finished buildings) instead of an army.
        for (int tries = 0; townStart && tries < 20; ++tries) {
            Click(0.115f, 0.637f);
            Click(0.075f, 0.706f);
            if (WaitLog("Skirmish choice: control 448, Town start", 3.0))
                break;
        }
        if (townStart) {
            ASSERT_NE(Log().find("Skirmish choice: control 448, Town start"), std::string::npos) << Log();
        }
        if (townStart) {
            // The towns want room: the farms, the list's second map.
            Click(0.875f, 0.18f);
            ASSERT_TRUE(WaitLog("Skirmish map: AI Farms (2).kdk for 2 players")) << Log();
        } else {
            Click(0.875f, 0.147f);  // the first map of the list
            ASSERT_TRUE(WaitLog("Skirmish map: " + map + " for 2 players")) << Log();
        }
        Click(0.85f, 0.92f);  // Start
        ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();
        ASSERT_TRUE(WaitLog("Player 1 in colour")) << Log();
        const std::string log = Log();
        for (int player = 0; player < 2; ++player) {
            const std::string key = "Player " + std::to_string(player) + " in colour ";
            const size_t at = log.find(key);
            ASSERT_NE(at, std::string::npos) << log;
            m_Colour[player] = std::atoi(log.c_str() + at + key.size());
            ASSERT_EQ(m_TeamColours.count(m_Colour[player]), 1u) << m_Colour[player];
        }
        ASSERT_NE(m_Colour[0], m_Colour[1]);
        ASSERT_EQ(log.find("Player 0 in colour " + std::to_string(m_Colour[0]) + " (the local player)"),
                  log.find("Player 0 in colour "))
            << log;
    }

    void MoveTo(int x, int y)
    {
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), std::to_string(x),
                           std::to_string(y)}),
                  0);
    }

    // A picture of the window with the pointer resting on the console, out
    // of the world's way. The frame after the move is given a moment to show.
    Picture Take(const std::string& name)
    {
        Picture p;
        MoveTo(m_Width / 2, m_Height - 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        Shot(name);
        EXPECT_TRUE(ReadShot(name, &p.width, &p.height, &p.rgb)) << name;
        if (p.rgb.empty())
            return p;
        // The console's left panel: the red of its face, up from the bottom
        // of the left edge.
        int y = p.height - 1;
        while (y > 0) {
            const unsigned char* c = p.At(2, y);
            if (!(c[0] > 100 && c[0] > c[1] + 40 && c[0] > c[2] + 40))
                break;
            --y;
        }
        p.worldRows = y + 1;
        EXPECT_GT(p.worldRows, p.height / 2) << name;
        EXPECT_LT(p.worldRows, p.height) << name;
        return p;
    }

    // The pixels of the world that show a team colour (its chromaticity,
    // saturated and lit: the brightest channel at least `bright`, the
    // dullest `saturation` below it), gathered into blobs, the largest first.
    std::vector<Blob> Blobs(const Picture& p, int colour, int bright = 90, int saturation = 60) const
    {
        const Rgb& team = m_TeamColours.at(colour);
        const Rgb want = Chroma(team.r, team.g, team.b);
        std::vector<Blob> blobs;
        std::vector<Rgb> sums;
        for (int y = 0; y < p.worldRows; ++y)
            for (int x = 0; x < p.width; ++x) {
                const unsigned char* c = p.At(x, y);
                const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
                if (hi < bright || hi - lo < saturation || Distance(Chroma(c[0], c[1], c[2]), want) > 0.12f)
                    continue;
                size_t i = 0;
                for (; i < blobs.size(); ++i)
                    if (std::abs(blobs[i].x / blobs[i].pixels - x) < 16 &&
                        std::abs(blobs[i].y / blobs[i].pixels - y) < 16)
                        break;
                if (i == blobs.size()) {
                    blobs.push_back(Blob{});
                    sums.push_back(Rgb{});
                }
                blobs[i].x += x;
                blobs[i].y += y;
                ++blobs[i].pixels;
                sums[i].r += c[0];
                sums[i].g += c[1];
                sums[i].b += c[2];
            }
        for (size_t i = 0; i < blobs.size(); ++i) {
            blobs[i].x /= blobs[i].pixels;
            blobs[i].y /= blobs[i].pixels;
            blobs[i].mean = Rgb{sums[i].r / blobs[i].pixels, sums[i].g / blobs[i].pixels, sums[i].b / blobs[i].pixels};
        }
        std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.pixels > b.pixels; });
        // Stray pixels (a spear's tip) are no unit.
        while (!blobs.empty() && blobs.back().pixels < 12)
            blobs.pop_back();
        return blobs;
    }

    // What a left click at a point selected, from the game's line for it.
    struct Selection
    {
        int count = -1, player = -1, kind = -1, x = 0, y = 0;
    };
    Selection ClickAndRead(int x, int y)
    {
        Selection s;
        const size_t before = Count("Click selection: ");
        MoveTo(x, y);
        EXPECT_EQ(RunTool({"xdotool", "click", "1"}), 0);
        if (!WaitUntil([&](const std::string& log) { return Count(log, "Click selection: ") > before; }, 30.0))
            return s;
        const std::string log = Log();
        const std::string line = log.substr(log.rfind("Click selection: "));
        std::smatch m;
        if (std::regex_search(
                line, m,
                std::regex(
                    R"(Click selection: (\d+) units; the first of player (\d+), kind (\d+), at (-?\d+),(-?\d+))")))
            s = Selection{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
        else
            s.count = 0;
        return s;
    }

    using GameProcessTest::Count;
    size_t Count(const std::string& text) const { return Count(Log(), text); }

    // Clicks the largest blob of a player's colour until the game says it
    // selected one of that player's units there (the armies fight: a unit
    // may step away between the picture and the click). False when no try
    // found one.
    bool SelectPlayersUnit(int player, const std::string& name, Selection* out)
    {
        for (int tries = 0; tries < 8; ++tries) {
            const Picture p = Take(name + "_" + std::to_string(tries));
            const std::vector<Blob> blobs = Blobs(p, m_Colour[player]);
            if (blobs.empty())
                continue;
            const Selection s = ClickAndRead(blobs[0].x, blobs[0].y);
            if (s.count >= 1 && s.player == player) {
                // The clicked unit, not a neighbour: its middle shows near
                // the click (a unit is some 25 pixels wide here and its
                // neighbours stand some 60 apart; one walking between the
                // picture and the click moves a few pixels on a busy
                // machine).
                EXPECT_LT(std::abs(s.x - blobs[0].x), 30) << name;
                EXPECT_LT(std::abs(s.y - blobs[0].y), 40) << name;
                *out = s;
                return true;
            }
        }
        return false;
    }

    bool WaitCount(const std::string& text, size_t count, double seconds = kPatience)
    {
        return WaitUntil([&](const std::string& log) { return Count(log, text) >= count; }, seconds);
    }

    // Escape until the game menu is live (count: the menus seen so far, this
    // one included).
    void OpenGameMenu(size_t count)
    {
        for (int tries = 0; tries < 40; ++tries) {
            Key("Escape");
            if (WaitCount("Screen live: game menu; controls", count, 3.0))
                return;
        }
        FAIL() << "the game menu never came: " << Log();
    }

    // The pixels of the world in a player's colour, in the shade of a roof
    // too.
    size_t ColourPixels(const Picture& p, int player) const
    {
        size_t n = 0;
        for (const Blob& b : Blobs(p, m_Colour[player], 60, 40))
            n += static_cast<size_t>(b.pixels);
        return n;
    }

    std::map<int, Rgb> m_TeamColours;
    int m_Colour[2] = {-1, -1};
};

TEST_F(UnitLooksProcessTest, EachPlayersUnitsWearTheirColourAndAnEnemyShowsItsInformation)
{
    StartOnTheLevel();
    if (HasFatalFailure())
        return;
    // Both armies, each in its colour: the bands of the two players' units
    // measured apart, each near its player's colour and far from the other's.
    const Picture first = Take("01_both_armies");
    Blob band[2];
    for (int player = 0; player < 2; ++player) {
        const std::vector<Blob> blobs = Blobs(first, m_Colour[player]);
        ASSERT_FALSE(blobs.empty()) << "no unit in the colour of player " << player;
        band[player] = blobs[0];
        const Rgb& team = m_TeamColours[m_Colour[player]];
        EXPECT_LT(Distance(Chroma(band[player].mean.r, band[player].mean.g, band[player].mean.b),
                           Chroma(team.r, team.g, team.b)),
                  0.12f)
            << player;
    }
    EXPECT_GT(Distance(Chroma(band[0].mean.r, band[0].mean.g, band[0].mean.b),
                       Chroma(band[1].mean.r, band[1].mean.g, band[1].mean.b)),
              0.3f);

    // The console's information area, empty while nothing is selected.
    const auto infoColours = [](const Picture& p) {
        std::vector<bool> seen(1u << 15, false);
        size_t count = 0;
        for (int y = p.height * 86 / 100; y < p.height * 97 / 100; ++y)
            for (int x = p.width * 24 / 100; x < p.width * 76 / 100; ++x) {
                const unsigned char* c = p.At(x, y);
                const unsigned key = (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3);
                if (!seen[key]) {
                    seen[key] = true;
                    ++count;
                }
            }
        return count;
    };
    const size_t emptyInfo = infoColours(first);

    // The armies stand in reach of each other and their fight ends the game
    // within seconds (on a slow machine the test's own steps take longer than
    // the fight's first blows): the checks that need both armies come first,
    // the enemy's information before the cursors.
    // A click on an enemy selects it and the console shows it; the enemy's
    // kind is the player's own (both start with the same army).
    Selection enemy, own;
    ASSERT_TRUE(SelectPlayersUnit(1, "02_enemy_clicked", &enemy)) << Log();
    // The console draws the selection at its own pace: pictures until it shows.
    size_t shown = 0;
    const auto patience = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
    do
        shown = infoColours(Take("03_enemy_information"));
    while (shown < emptyInfo + 3 && std::chrono::steady_clock::now() < patience);
    EXPECT_GE(shown, emptyInfo + 3) << "the information area shows nothing of the enemy";
    ASSERT_TRUE(SelectPlayersUnit(0, "04_own_clicked", &own)) << Log();
    EXPECT_EQ(own.kind, enemy.kind);
    // With the own unit selected the cursor turns into an attack over an
    // enemy (cursors 1..8) and into the move over open ground (24). The
    // move cursor is counted from the moment the attack cursor showed: an
    // enemy that falls under the pointer turns it back into the move cursor
    // by itself, which is the move cursor over open ground too.
    bool attack = false;
    size_t moves = 0;
    for (int tries = 0; tries < 8 && !attack; ++tries) {
        const Picture p = Take("05_hover_" + std::to_string(tries));
        const std::vector<Blob> enemies = Blobs(p, m_Colour[1]);
        if (enemies.empty())
            continue;
        const size_t before = Count("Cursor ");
        moves = Count("Cursor 24");
        MoveTo(enemies[0].x, enemies[0].y);
        WaitUntil([&](const std::string& log) { return Count(log, "Cursor ") > before; }, 5.0);
        const std::string log = Log();
        const size_t last = log.rfind("Cursor ");
        const int id = last != std::string::npos ? std::atoi(log.c_str() + last + 7) : -1;
        attack = id >= 1 && id <= 8;
        if (attack)
            Shot("05_attack_cursor");
    }
    EXPECT_TRUE(attack) << Log();
    MoveTo(m_Width / 10, m_Height / 10);
    EXPECT_TRUE(WaitUntil([&](const std::string& log) { return Count(log, "Cursor 24") > moves; }, 30.0)) << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

// The armies' fight ends the game within seconds: the clicks on two
// neighbours have a game of their own, with the armies far apart (on a busy
// machine the close armies' fight killed the neighbours between the clicks).
TEST_F(UnitLooksProcessTest, OfTwoNeighboursAClickSelectsTheOneClicked)
{
    InstallLevel(m_Game, kCalmLevel, "A Calm Meadow (2).kdk");
    if (HasFatalFailure())
        return;
    StartOnTheLevel(false, "A Calm Meadow (2).kdk");
    if (HasFatalFailure())
        return;
    // Of two own units standing close together, a click on each selects
    // that one and not its neighbour.
    bool each = false;
    for (int tries = 0; tries < 8 && !each; ++tries) {
        const Picture p = Take("06_neighbours_" + std::to_string(tries));
        const std::vector<Blob> mine = Blobs(p, m_Colour[0]);
        if (mine.size() < 2 || std::abs(mine[0].x - mine[1].x) + std::abs(mine[0].y - mine[1].y) < 20)
            continue;
        const Selection a = ClickAndRead(mine[0].x, mine[0].y);
        // Apart in time, or the second click would be a double click.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const Selection b = ClickAndRead(mine[1].x, mine[1].y);
        // Each click's selection stands nearer the blob clicked than the
        // other one.
        const auto near = [](const Selection& s, const Blob& to, const Blob& other) {
            return std::abs(s.x - to.x) + std::abs(s.y - to.y) < std::abs(s.x - other.x) + std::abs(s.y - other.y);
        };
        each = a.player == 0 && b.player == 0 && near(a, mine[0], mine[1]) && near(b, mine[1], mine[0]);
    }
    EXPECT_TRUE(each) << Log();
}

TEST_F(UnitLooksProcessTest, ARightClickShowsTheMoveMarkerOnTheGroundWhereTheUnitIsSent)
{
    InstallLevel(m_Game, kCalmLevel, "A Calm Meadow (2).kdk");
    if (HasFatalFailure())
        return;
    StartOnTheLevel(false, "A Calm Meadow (2).kdk");
    if (HasFatalFailure())
        return;
    // One of the player's units selected by a click on it.
    Selection unit;
    for (int tries = 0; tries < 8 && !(unit.count >= 1 && unit.player == 0); ++tries) {
        const std::vector<Blob> mine = Blobs(Take("08_marker_select_" + std::to_string(tries)), m_Colour[0]);
        if (!mine.empty())
            unit = ClickAndRead(mine[0].x, mine[0].y);
    }
    ASSERT_TRUE(unit.count >= 1 && unit.player == 0) << Log();
    // Open ground a quarter of the window beside the unit, away from the
    // enemy's side. The picture before has the pointer resting there
    // already (the game draws it: it is in every picture), the click does
    // not move it.
    const int x = unit.x < m_Width / 2 ? unit.x + m_Width / 4 : unit.x - m_Width / 4;
    const int y = unit.y;
    const Picture world = Take("08_marker_world");
    ASSERT_LT(y + 30, world.worldRows);
    MoveTo(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("08_marker_before");
    Picture before;
    ASSERT_TRUE(ReadShot("08_marker_before", &before.width, &before.height, &before.rgb));
    // Held a tenth of a second, as a player's click is.
    ASSERT_EQ(RunTool({"xdotool", "mousedown", "3", "sleep", "0.1", "mouseup", "3"}), 0);
    // The marker's motes live a second: the pictures taken one after the
    // other from the click (the first may still show the frame before it)
    // show them, bright over the ground around the point.
    bool shown = false;
    std::string seen;
    for (int shot = 0; shot < 10 && !shown; ++shot) {
        const std::string name = "08_marker_after_" + std::to_string(shot);
        Shot(name);
        Picture after;
        ASSERT_TRUE(ReadShot(name, &after.width, &after.height, &after.rgb));
        ASSERT_EQ(after.width, before.width);
        int lit = 0;
        for (int py = std::max(0, y - 30); py < y + 30; ++py)
            for (int px = std::max(0, x - 30); px < std::min(before.width, x + 30); ++px) {
                const unsigned char* a = before.At(px, py);
                const unsigned char* b = after.At(px, py);
                if (b[0] - a[0] > 30 && b[1] - a[1] > 30 && b[2] - a[2] > 30)
                    ++lit;
            }
        shown = lit >= 8;
        seen += " " + std::to_string(lit);
    }
    EXPECT_TRUE(shown) << "no move marker where the right click sent the unit (pixels lit:" << seen << ")\n"
                       << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

TEST_F(UnitLooksProcessTest, ObjectsAndHorsesAreTexturedAndCastSoftShadows)
{
    InstallLevel(m_Game, kCalmLookLevel, "A Calm Look (2).kdk");
    if (HasFatalFailure())
        return;
    StartOnTheLevel(false, "A Calm Look (2).kdk");
    if (HasFatalFailure())
        return;
    // The boulder, the paddy's frame and the horses show their skins (an
    // object without one draws flat white, lit to greys up to white), and
    // the shadows under units, horses and the boulder are soft blots (a
    // shadow without its image is a black square over whole ground cells).
    const Picture p = Take("07_objects_and_horses");
    size_t white = 0, black = 0, stone = 0, world = 0;
    for (int y = 0; y < p.worldRows; ++y)
        for (int x = 0; x < p.width; ++x, ++world) {
            const unsigned char* c = p.At(x, y);
            const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
            if (lo > 170 && hi - lo < 30)
                ++white;
            if (hi < 30)
                ++black;
            if (hi - lo < 40 && hi > 60 && hi <= 170)
                ++stone;
        }
    EXPECT_LT(white, world / 1000) << "white pixels: " << white;
    EXPECT_LT(black, world / 1000) << "black pixels: " << black;
    // The boulder is there, in its grey stone.
    EXPECT_GT(stone, world / 400) << "grey pixels: " << stone;

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

TEST_F(UnitLooksProcessTest, ALoadedGameDrawsTheFinishedStartingBuildingsFinished)
{
    StartOnTheLevel(true);
    if (HasFatalFailure())
        return;
    // The starting town stands finished, its roofs in the player's colour
    // (a building under construction shows no team colour).
    const Picture before = Take("08_town_before_saving");
    const size_t coloured = ColourPixels(before, 0);
    ASSERT_GT(coloured, 2000u) << "no finished building in the player's colour";

    OpenGameMenu(1);
    if (HasFatalFailure())
        return;
    Click(0.5f, 0.425f);  // Save
    ASSERT_TRUE(WaitLog("Screen live: save game; controls")) << Log();
    ASSERT_EQ(RunTool({"xdotool", "type", "--delay", "20", "Town"}), 0);
    Key("Return");
    ASSERT_TRUE(WaitLog("Saved game \"Town\" written")) << Log();
    ASSERT_TRUE(WaitLog("Screen live: game saved; controls")) << Log();
    Click(0.5f, 0.465f);  // OK: back to the game
    OpenGameMenu(2);
    if (HasFatalFailure())
        return;
    Click(0.5f, 0.365f);  // Load
    ASSERT_TRUE(WaitLog("Screen live: load game; controls")) << Log();
    Click(0.29f, 0.665f);  // Load, the first (only) row selected
    ASSERT_TRUE(WaitLog("Saved game \"Town\" loaded")) << Log() << Errors();
    ASSERT_TRUE(WaitCount("Application state 1 (in game)", 2)) << Log() << Errors();
    ASSERT_TRUE(WaitCount("First game turn drawn", 2)) << Log() << Errors();

    // The same town, finished as it was: its colour as before, give or take
    // a unit that stepped out.
    const Picture after = Take("09_town_after_loading");
    EXPECT_GT(ColourPixels(after, 0), coloured * 7 / 10) << "before saving: " << coloured;

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
