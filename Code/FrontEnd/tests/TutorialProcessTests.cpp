// Each drill started from the tutorial menu of the real executable, end to
// end: the program run from a private copy of the game folder on the display
// and driven by injected clicks, as in the front-end road test. The drill's
// script speaks its first line once the level is in play; pictures of the
// tutorial menu and of that first line are kept in the build folder's
// test-artefacts/tutorial. The first, second and fourth drills are played
// to their end-of-tutorial menus with the mouse and keys alone, as their
// narrator asks, the fourth's scenes skipped.
#include <algorithm>
#include <cmath>
#include <regex>

#include "support/GameProcessTest.h"

namespace {

struct DrillButton
{
    int drill;
    float y;        // the middle of its button on the tutorial menu
    int firstLine;  // the narrator's first line
    int nextLine;   // his next one, spoken when Esc does not skip the scene
    int lastLine;   // the last of the scene, before the player's control
    bool skippable;  // the drill lets the player skip its scenes
};

// The test's name shows the drill.
void PrintTo(const DrillButton& d, std::ostream* out)
{
    *out << d.drill;
}

// A unit the view showed when it came to rest, where its middle showed.
struct SeenUnit
{
    int kind = -1, player = -1;
    float x = 0, y = 0;
};

// The game's line of the view at rest: where it looks, where the middle of
// the world view shows, and the units and the buildings in view.
struct ViewAtRest
{
    bool found = false;
    float lookX = 0, lookY = 0, midX = 0.5f, midY = 0.4f;
    std::vector<SeenUnit> units, buildings;
};

// The last "View at rest" line of the log; with an anchor, only one after the
// anchor's last line counts, and with `first` the first of those.
ViewAtRest LastViewAtRest(const std::string& log, const std::string& anchor = "", bool first = false)
{
    ViewAtRest v;
    const size_t from = anchor.empty() ? 0 : log.rfind(anchor);
    if (from == std::string::npos)
        return v;
    const size_t at = first ? log.find("View at rest at ", from) : log.rfind("View at rest at ");
    if (at == std::string::npos || at < from)
        return v;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    std::smatch m;
    if (!std::regex_search(line, m,
                           std::regex(R"(View at rest at ([-0-9.]+) ([-0-9.]+), its middle at ([0-9.]+) ([0-9.]+))")))
        return v;
    v.found = true;
    v.lookX = std::stof(m[1]);
    v.lookY = std::stof(m[2]);
    v.midX = std::stof(m[3]);
    v.midY = std::stof(m[4]);
    const size_t split = line.find("; buildings in view:");
    const std::regex seen(R"(kind (\d+) of player (\d+) at ([0-9.]+) ([0-9.]+);)");
    const auto read = [&seen](const std::string& part, std::vector<SeenUnit>* out) {
        for (std::sregex_iterator it(part.begin(), part.end(), seen), end; it != end; ++it)
            out->push_back(
                SeenUnit{std::stoi((*it)[1]), std::stoi((*it)[2]), std::stof((*it)[3]), std::stof((*it)[4])});
    };
    read(line.substr(0, split), &v.units);
    if (split != std::string::npos)
        read(line.substr(split), &v.buildings);
    return v;
}

// The last "Cursor N" of the log: the cursor the game shows now; -1 before
// any.
int LastCursor(const std::string& log)
{
    const size_t at = log.rfind("] Cursor ");
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 9);
}

size_t CountOf(const std::string& log, const std::string& text)
{
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

// The cursors the game shows over the map for what a right click there would
// have the selected peasants do.
constexpr int kCursorGatherRice = 32, kCursorFetchWater = 51, kCursorWaterRice = 52, kCursorTrain = 48,
              kCursorLeadHorse = 47, kCursorManTower = 50, kCursorPush = 27;

class TutorialProcessTest : public GameProcessTest, public ::testing::WithParamInterface<DrillButton>
{
protected:
    TutorialProcessTest() : GameProcessTest("tutorial") {}

    // The log names a screen or a line before the frames that show it (a
    // screen fades in): the picture, an artefact only and no verdict, is
    // taken a while later.
    void ShotOnceDrawn(const std::string& name, int milliseconds)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        Shot(name);
    }

    static std::string Line(int n) { return "Script line: actor 10 line " + std::to_string(n); }

    void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

    // From the tutorial menu into the drill of the button at that height,
    // to its in-game state.
    void StartTheDrill(float buttonY)
    {
        StartToTheTutorialMenu();
        if (HasFatalFailure())
            return;
        Click(0.5f, buttonY);
        ASSERT_TRUE(WaitLog("Application state 1 (in game)")) << Log();
    }

    // The goals panel, open on the drill's goal, closed with its Back button.
    void CloseTheGoals(const std::string& goal)
    {
        ASSERT_TRUE(WaitLog("Screen live: goals; controls")) << Log();
        if (!goal.empty()) {
            EXPECT_NE(Log().find("Goals panel lists: " + goal), std::string::npos) << Log();
        }
        LayoutBox back;
        ASSERT_TRUE(ReadLayoutBox("Goals_Panel", 334, &back));
        Click(back.MidX(), back.MidY());
        ASSERT_TRUE(WaitLog("Panel closed: goals")) << Log();
    }

    void MoveTo(float x, float y)
    {
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(x), Y(y)}), 0);
    }

    // Does the action, then again every `everyMs`, until the log has the
    // text: the drill gives the player control back a while after its last
    // line, and a click before that does nothing.
    bool Until(const std::string& text, const std::function<void()>& action, int everyMs = 3000,
               double seconds = kPatience)
    {
        return Until([&](const std::string& log) { return log.find(text) != std::string::npos; }, action, everyMs,
                     seconds);
    }
    // The same until the log shows what `done` looks for (one of the ways a
    // drill goes on).
    bool Until(const std::function<bool(const std::string&)>& done, const std::function<void()>& action,
               int everyMs = 3000, double seconds = kPatience)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done(Log())) {
            if (std::chrono::steady_clock::now() > end || HasFatalFailure())
                return false;
            action();
            if (WaitUntil(done, everyMs / 1000.0))
                return true;
        }
        return true;
    }

    // The minimap's point for a world point: the map is 128 units square,
    // north up, filling the minimap control where the console's layout puts
    // it.
    float MapX(float wx) const { return m_Minimap.x + m_Minimap.w * (wx / 128.0f); }
    float MapY(float wy) const { return m_Minimap.y + m_Minimap.h * (1.0f - wy / 128.0f); }

    // The view brought over the world point by clicks on the minimap: one
    // aside first (the view comes to rest anew, and the game lists what it
    // shows now), then the point; the game says where the view went (the
    // minimap takes it to whole cells of two units) and a further click
    // makes up a difference. The view where it rests.
    ViewAtRest LookAt(float wx, float wy)
    {
        // (A busy game rests its view late: the rest near the point clicked
        // is the one that answers the click.)
        const auto clickAt = [&](float x, float y) {
            const size_t before = CountOf(Log(), "View at rest at ");
            Click(MapX(x), MapY(y));
            WaitUntil(
                [&](const std::string& log) {
                    const ViewAtRest v = LastViewAtRest(log);
                    return CountOf(log, "View at rest at ") > before && std::abs(v.lookX - x) <= 3.0f &&
                           std::abs(v.lookY - y) <= 3.0f;
                },
                4.0);
        };
        clickAt(wx + 5.0f, wy);
        float aimX = wx, aimY = wy;
        for (int tries = 0; tries < 3; ++tries) {
            clickAt(aimX, aimY);
            const ViewAtRest v = LastViewAtRest(Log());
            if (!v.found || (std::abs(v.lookX - wx) <= 1.5f && std::abs(v.lookY - wy) <= 1.5f))
                return v;
            // (Within the map: a view that does not follow the minimap now
            // must not drive the pointer off it, to an edge that scrolls.)
            aimX = std::clamp(aimX + wx - v.lookX, 1.0f, 127.0f);
            aimY = std::clamp(aimY + wy - v.lookY, 1.0f, 127.0f);
        }
        return LastViewAtRest(Log());
    }

    // Moves the pointer round the point, the nearest places first, until the
    // game shows the cursor there; false when no place within the reach does.
    bool HoverFor(float cx, float cy, int cursor, float* x, float* y, float reach = 0.3f)
    {
        const float step = 0.03f;
        const int rings = static_cast<int>(reach / step);
        for (int ring = 0; ring <= rings; ++ring)
            for (int i = -ring; i <= ring; ++i)
                for (int j = -ring; j <= ring; ++j) {
                    if (std::max(std::abs(i), std::abs(j)) != ring)
                        continue;
                    const float px = cx + static_cast<float>(i) * step, py = cy + static_cast<float>(j) * step;
                    if (px < 0.02f || px > 0.98f || py < 0.03f || py > 0.74f)
                        continue;
                    MoveTo(px, py);
                    if (WaitUntil([&](const std::string& log) { return LastCursor(log) == cursor; }, 0.25)) {
                        // Still so a moment later (not a unit passing by).
                        Pause(150);
                        if (LastCursor(Log()) == cursor) {
                            *x = px;
                            *y = py;
                            return true;
                        }
                    }
                }
        return false;
    }

    // The first unit of the kind and player that the view showed at its last
    // rest, away from the edges of the view (the pointer there scrolls it).
    bool SeenOf(int kind, int player, SeenUnit* out)
    {
        for (const SeenUnit& u : LastViewAtRest(Log()).units)
            if (u.kind == kind && u.player == player && u.x > 0.04f && u.x < 0.96f && u.y > 0.05f && u.y < 0.74f) {
                *out = u;
                return true;
            }
        return false;
    }

    // The building of the kind and player that the view shows.
    static bool SeenBuilding(const ViewAtRest& v, int kind, int player, SeenUnit* out)
    {
        for (const SeenUnit& b : v.buildings)
            if (b.kind == kind && b.player == player) {
                *out = b;
                return true;
            }
        return false;
    }

    // A left click (a double click: every unit of the kind in view) on a
    // unit of the kind of the player right after the view showed it (they
    // walk); true when the game selected one.
    bool SelectUnits(int kind, bool all = false)
    {
        SeenUnit p;
        if (!SeenOf(kind, 0, &p))
            return false;
        const size_t before = CountOf(Log(), "Click selection: ");
        MoveTo(p.x, p.y);
        if (all)
            EXPECT_EQ(RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}), 0);
        else
            EXPECT_EQ(RunTool({"xdotool", "click", "1"}), 0);
        if (!WaitUntil([&](const std::string& log) { return CountOf(log, "Click selection: ") > before; }, 10.0))
            return false;
        const std::string log = Log();
        return log.find("the first of player 0, kind " + std::to_string(kind) + ",",
                        log.rfind("Click selection: ")) != std::string::npos;
    }
    bool SelectPeasants(bool all = false) { return SelectUnits(5, all); }

    // The player's last click selected a peasant of his (and no click has
    // emptied the selection since).
    bool PeasantSelected() const
    {
        const std::string log = Log();
        const size_t at = log.rfind("Click selection: ");
        return at != std::string::npos &&
               log.substr(at, log.find('\n', at) - at).find("the first of player 0, kind 5") != std::string::npos;
    }

    // The place of a button of the console's last build menu ("kind 6",
    // "water the rice (65)"); false when the menu does not offer it now.
    bool BuildMenuPlace(const std::string& what, float* x, float* y)
    {
        const std::string log = Log();
        const size_t at = log.rfind("Console build menu:");
        if (at == std::string::npos)
            return false;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        std::string pattern = " ";
        for (char c : what)
            pattern += (c == '(' || c == ')') ? std::string("\\") + c : std::string(1, c);
        std::smatch m;
        if (!std::regex_search(line, m, std::regex(pattern + " at ([0-9.]+) ([0-9.]+)[ ;]")))
            return false;
        *x = std::stof(m[1]);
        *y = std::stof(m[2]);
        return true;
    }

    // The building of the kind chosen from the console's build menu and
    // placed with a right click on open ground of the view: the first place
    // of a few where the game lays out the site.
    bool PlaceBuilding(int kind)
    {
        const std::string laidOut = "Building site laid out: kind " + std::to_string(kind) + " for player 0";
        const float places[][2] = {{0.6f, 0.4f}, {0.35f, 0.25f}, {0.65f, 0.2f}, {0.3f, 0.55f}, {0.7f, 0.55f}};
        for (const auto& place : places) {
            float bx = 0, by = 0;
            if (!BuildMenuPlace("kind " + std::to_string(kind), &bx, &by))
                return false;
            Click(bx, by);
            // The ghost follows the pointer.
            MoveTo(place[0] - 0.01f, place[1]);
            Pause(300);
            MoveTo(place[0], place[1]);
            Pause(300);
            Click(place[0], place[1], "3");
            if (WaitLog(laidOut, 5.0))
                return true;
        }
        return false;
    }

    // Moves the view by the arrow keys towards the world point, a short
    // press at a time, until the view at rest shows a unit of the kind (and
    // the player, -1 any) away from its edges.
    bool ScrollUntilSeen(int kind, int player, float wx, float wy, SeenUnit* out)
    {
        for (int step = 0; step < 24; ++step) {
            for (const SeenUnit& u : LastViewAtRest(Log()).units)
                if (u.kind == kind && (player < 0 || u.player == player) && u.x > 0.04f && u.x < 0.96f &&
                    u.y > 0.05f && u.y < 0.74f) {
                    *out = u;
                    return true;
                }
            const ViewAtRest v = LastViewAtRest(Log());
            const float dx = wx - v.lookX, dy = wy - v.lookY;
            const char* key = std::abs(dx) > std::abs(dy) ? (dx > 0 ? "Right" : "Left") : (dy > 0 ? "Up" : "Down");
            const size_t before = CountOf(Log(), "View at rest at ");
            EXPECT_EQ(RunTool({"xdotool", "keydown", key, "sleep", "0.3", "keyup", key}), 0);
            WaitUntil([&](const std::string& log) { return CountOf(log, "View at rest at ") > before; }, 5.0);
        }
        return false;
    }

    // The view nudged aside by a key and the game's new view at rest: where
    // the units stand now.
    void Nudge(const char* key = "Left", const char* seconds = "0.15")
    {
        const size_t before = CountOf(Log(), "View at rest at ");
        EXPECT_EQ(RunTool({"xdotool", "keydown", key, "sleep", seconds, "keyup", key}), 0);
        WaitUntil([&](const std::string& log) { return CountOf(log, "View at rest at ") > before; }, 5.0);
    }

    // Where a view that does not scroll now (the drill holds it) shows its
    // units: the wheel tilts it (up, or with "5" back) and the game lists
    // them once it rests.
    void Tilt(const char* wheel = "4")
    {
        const size_t before = CountOf(Log(), "View at rest at ");
        MoveTo(0.5f, 0.35f);  // over the world, not the console
        EXPECT_EQ(RunTool({"xdotool", "click", wheel}), 0);
        WaitUntil([&](const std::string& log) { return CountOf(log, "View at rest at ") > before; }, 5.0);
    }

    // The line spoken, then Esc: the rest of the scene skipped.
    void SkipFrom(int line)
    {
        ASSERT_TRUE(WaitLog(Line(line))) << Log();
        const size_t before = CountOf(Log(), "Scene skipped by the player");
        Key("Escape");
        ASSERT_TRUE(
            WaitUntil([&](const std::string& log) { return CountOf(log, "Scene skipped by the player") > before; }, 30.0))
            << Log();
    }

    LayoutBox m_Minimap;
};

TEST_P(TutorialProcessTest, TheDrillStartsFromTheTutorialMenuSpeaksItsFirstLineAndEscSkipsOnlyWhereAllowed)
{
    const DrillButton d = GetParam();
    const std::string name = "drill" + std::to_string(d.drill);
    StartToTheTutorialMenu();
    if (HasFatalFailure())
        return;
    ShotOnceDrawn(name + "_01_tutorial_menu", 2000);
    Click(0.5f, d.y);
    ASSERT_TRUE(WaitLog("Application state 1 (in game)")) << Log();
    // The introduction fades the screen in and the narrator speaks.
    const std::string first = "Script line: actor 10 line " + std::to_string(d.firstLine);
    ASSERT_TRUE(WaitLog(first)) << Log();
    ShotOnceDrawn(name + "_02_first_line", 700);
    EXPECT_EQ(Log().find("Application state 8"), std::string::npos) << Log();

    // Esc: the fourth drill lets the player skip its introduction (he has
    // the control at once, the rest of the scene unheard, some two minutes
    // of it); the others keep him listening.
    Key("Escape");
    if (d.skippable) {
        ASSERT_TRUE(WaitLog("Scene skipped by the player", 30.0)) << Log();
        // The goals open with the player's control.
        ASSERT_TRUE(WaitAfter("Scene skipped by the player", "Screen live: goals; controls", 30.0)) << Log();
        EXPECT_EQ(Log().find("Script line: actor 10 line " + std::to_string(d.lastLine)), std::string::npos) << Log();
    } else {
        ASSERT_TRUE(WaitAfter(first, "Script line: actor 10 line " + std::to_string(d.nextLine))) << Log();
        EXPECT_EQ(Log().find("Scene skipped"), std::string::npos) << Log();
    }

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

INSTANTIATE_TEST_SUITE_P(EveryDrill, TutorialProcessTest,
                         ::testing::Values(DrillButton{1, 0.365f, 200, 210, 260, false},
                                           DrillButton{2, 0.455f, 1030, 1040, 1100, false},
                                           DrillButton{3, 0.545f, 1320, 1330, 1350, false},
                                           DrillButton{4, 0.635f, 2100, 2110, 2230, true}),
                         [](const ::testing::TestParamInfo<DrillButton>& info) {
                             return std::to_string(info.param.drill);
                         });

TEST_F(TutorialProcessTest, TheFirstDrillIsPlayedToItsEndOfTutorialMenuByClicksAndKeys)
{
    ASSERT_TRUE(ReadLayoutBox("Console_Dragon", 161, &m_Minimap));
    ASSERT_GT(m_Minimap.w, 0.0f);
    StartTheDrill(0.365f);  // the first drill
    if (HasFatalFailure())
        return;

    // The introduction, then the goals: the hero to the farm, a hut.
    ASSERT_TRUE(WaitLog(Line(260))) << Log();
    CloseTheGoals("Select your hero");
    if (HasFatalFailure())
        return;
    ShotOnceDrawn("play1_01_start", 500);

    // "Click on your hero to select him."
    SeenUnit hero;
    ASSERT_TRUE(SeenOf(92, 0, &hero)) << Log();
    ASSERT_TRUE(Until(Line(270), [&] { Click(hero.x, hero.y); })) << Log();
    EXPECT_NE(Log().find("Click selection: 1 units; the first of player 0, kind 92"), std::string::npos) << Log();

    // "Walk north along the road to the farm": right clicks on the minimap,
    // each a little further north of where the view stands, until the
    // narrator greets the farmer.
    ASSERT_TRUE(WaitLog(Line(290))) << Log();
    const ViewAtRest start = LastViewAtRest(Log());
    ASSERT_TRUE(start.found) << Log();
    int leg = 0;
    ASSERT_TRUE(Until(
        Line(300),
        [&] {
            leg = std::min(leg + 1, 6);
            Click(MapX(start.lookX), MapY(start.lookY + 8.0f * static_cast<float>(leg)), "3");
        },
        4000))
        << Log();
    ShotOnceDrawn("play1_02_farm", 300);

    // "Select the peasant by clicking on him": the farmer's, now the
    // player's.
    ASSERT_TRUE(WaitLog(Line(370))) << Log();
    SeenUnit farmer;
    ASSERT_TRUE(SeenOf(5, 3, &farmer) || SeenOf(5, 0, &farmer)) << Log();
    ASSERT_TRUE(Until(Line(380), [&] { Click(farmer.x, farmer.y); })) << Log();

    // "Choose the hut, then click on open ground to place it."
    ASSERT_TRUE(WaitLog(Line(420))) << Log();
    ASSERT_TRUE(Until(
        "Building site laid out: kind 6 for player 0",
        [&] {
            Click(farmer.x, farmer.y);
            PlaceBuilding(6);
        },
        1000))
        << Log();
    ShotOnceDrawn("play1_03_hut_site", 300);
    ASSERT_TRUE(WaitLog("Building complete: kind 6 of player 0")) << Log();
    ASSERT_TRUE(WaitLog(Line(430))) << Log();  // "The hut is finished."
    ASSERT_TRUE(WaitLog(Line(460))) << Log();  // "A second peasant has joined the village."

    // The narrator shows the rice fields: where the player sends the
    // peasants.
    ASSERT_TRUE(WaitLog(Line(590))) << Log();
    ASSERT_TRUE(WaitUntil([&](const std::string& log) { return LastViewAtRest(log, Line(580), true).found; })) << Log();
    ViewAtRest fields = LastViewAtRest(Log(), Line(580), true);
    // The fields lie east of where his view stood.
    fields.lookX += 6.0f;
    fields.lookY += 2.0f;

    // "Select a peasant when you are ready." (The farmer may still be
    // selected: then the drill goes on at once.)
    ASSERT_TRUE(WaitLog(Line(665))) << Log();
    ASSERT_TRUE(Until(Line(670), [&] {
        LookAt(17.5f, 72.0f);
        SelectPeasants();
    })) << Log();

    // "Send your peasants to the rice fields": every peasant in view chosen
    // with a double click, the view over the fields, a right click where the
    // pointer shows the rice cursor.
    ASSERT_TRUE(WaitLog(Line(680))) << Log();
    bool ordered = false;
    ASSERT_TRUE(Until(
        Line(690),
        [&] {
            if (ordered)
                return;
            LookAt(17.5f, 72.0f);
            if (!SelectPeasants(true))
                return;
            const ViewAtRest v = LookAt(fields.lookX, fields.lookY);
            float x = 0, y = 0;
            if (HoverFor(v.midX, v.midY, kCursorGatherRice, &x, &y)) {
                Click(x, y, "3");
                ordered = true;
                ShotOnceDrawn("play1_04_rice", 300);
            }
        },
        5000, 2 * kPatience))
        << Log();  // "Good. The storehouse is filling." (110 rice gathered)

    // "Now the pond. Send a peasant to fetch water": the view the narrator
    // showed the pond in.
    ASSERT_TRUE(WaitLog(Line(710))) << Log();
    ASSERT_TRUE(WaitUntil([&](const std::string& log) { return LastViewAtRest(log, Line(690), true).found; })) << Log();
    const ViewAtRest pond = LastViewAtRest(Log(), Line(690), true);
    // The drill takes the view back to the village and gives the player
    // control; the order is given again a while later, as long as the
    // narrator does not answer (a right click before the player has control
    // does nothing).
    ASSERT_TRUE(WaitUntil([&](const std::string& log) { return LastViewAtRest(log, Line(710)).found; })) << Log();
    ASSERT_TRUE(Until(
        Line(720),
        [&] {
            const ViewAtRest v = LookAt(pond.lookX, pond.lookY);
            float x = 0, y = 0;
            if (HoverFor(v.midX, v.midY, kCursorFetchWater, &x, &y)) {
                Click(x, y, "3");
                ShotOnceDrawn("play1_05_water", 300);
            }
        },
        40000, 2 * kPatience))
        << Log();  // "That is enough water for now."

    // "Select a peasant again." Then "Choose the training hall from the
    // console. Place it near the village."
    ASSERT_TRUE(WaitLog(Line(750))) << Log();
    // The village is where the hut stands.
    std::smatch hut;
    const std::string huts = Log();
    ASSERT_TRUE(
        std::regex_search(huts, hut, std::regex(R"(Building complete: kind 6 of player 0 at ([0-9.]+) ([0-9.]+))")))
        << huts;
    ViewAtRest village;
    village.lookX = std::stof(hut[1]);
    village.lookY = std::stof(hut[2]);
    // (Peasants walk between the pond and the hut: the view goes to one
    // and the other in turn.)
    int look = 0;
    const auto selectAPeasant = [&] {
        for (int tries = 0; tries < 6 && !PeasantSelected(); ++tries) {
            const ViewAtRest& v = ++look % 2 == 0 ? pond : village;
            LookAt(v.lookX, v.lookY);
            SelectPeasants();
        }
    };
    ASSERT_TRUE(Until(Line(760), selectAPeasant)) << Log();
    ASSERT_TRUE(WaitLog(Line(800))) << Log();
    ASSERT_TRUE(Until(
        "Building site laid out: kind 2 for player 0",
        [&] {
            selectAPeasant();
            LookAt(village.lookX + 10.0f, village.lookY + 8.0f);
            if (PeasantSelected())
                PlaceBuilding(2);
        },
        1000))
        << Log();
    ShotOnceDrawn("play1_06_hall_site", 300);
    ASSERT_TRUE(WaitLog("Building complete: kind 2 of player 0")) << Log();
    ASSERT_TRUE(WaitLog(Line(830))) << Log();  // "The training hall stands."
    std::smatch hall;
    const std::string built = Log();
    ASSERT_TRUE(
        std::regex_search(built, hall, std::regex(R"(Building complete: kind 2 of player 0 at ([0-9.]+) ([0-9.]+))")))
        << built;
    const float hallX = std::stof(hall[1]), hallY = std::stof(hall[2]);
    // Peasants wherever they work now: the fields, the village, the pond,
    // the hall, looked over in turn.
    const auto selectPeasantsSomewhere = [&](bool all) {
        const float views[][2] = {
            {fields.lookX, fields.lookY}, {village.lookX, village.lookY}, {pond.lookX, pond.lookY}, {hallX, hallY}};
        for (const auto& view : views) {
            LookAt(view[0], view[1]);
            if (SelectPeasants(all))
                return true;
        }
        return false;
    };

    // "Select a peasant and send him to water the rice fields." "Water two
    // fields."
    ASSERT_TRUE(WaitLog(Line(880))) << Log();
    ASSERT_TRUE(Until(Line(890), selectAPeasant)) << Log();
    ASSERT_TRUE(WaitLog(Line(900))) << Log();
    int watered = 0;
    ASSERT_TRUE(Until(
        Line(910),
        [&] {
            if (watered >= 2)
                return;
            if (!selectPeasantsSomewhere(true))
                return;
            const ViewAtRest v = LookAt(fields.lookX, fields.lookY);
            float bx = 0, by = 0, x = 0, y = 0;
            if (!BuildMenuPlace("water the rice (65)", &bx, &by))
                return;
            Click(bx, by);
            // One field, then another further right.
            if (HoverFor(v.midX + 0.25f * static_cast<float>(watered), v.midY, kCursorWaterRice, &x, &y, 0.2f)) {
                Click(x, y, "3");
                ++watered;
            }
        },
        3000, 2 * kPatience))
        << Log();  // "The fields are green again."
    ShotOnceDrawn("play1_07_watered", 300);

    // The rice grows: the peasants gather it until the narrator says "Your
    // village has rice and water".
    ordered = false;
    ASSERT_TRUE(Until(
        Line(950),
        [&] {
            if (ordered || !selectPeasantsSomewhere(true))
                return;
            const ViewAtRest v = LookAt(fields.lookX, fields.lookY);
            float x = 0, y = 0;
            if (HoverFor(v.midX, v.midY, kCursorGatherRice, &x, &y)) {
                Click(x, y, "3");
                ordered = true;
            }
        },
        5000, 2 * kPatience))
        << Log();

    // "Now send a peasant into the training hall."
    ASSERT_TRUE(WaitLog(Line(970))) << Log();
    ASSERT_TRUE(Until(
        Line(980),
        [&] {
            if (!selectPeasantsSomewhere(false))
                return;
            const ViewAtRest v = LookAt(hallX, hallY);
            SeenUnit at{2, 0, v.midX, v.midY};
            SeenBuilding(v, 2, 0, &at);
            float x = 0, y = 0;
            if (HoverFor(at.x, at.y, kCursorTrain, &x, &y, 0.2f))
                Click(x, y, "3");
        },
        8000))
        << Log();  // "The peasant trains."
    ShotOnceDrawn("play1_08_training", 300);

    // "Your first spearman!" ... "The first drill is complete." Then the
    // end-of-tutorial menu.
    ASSERT_TRUE(WaitLog(Line(1000))) << Log();
    ASSERT_TRUE(WaitLog(Line(1020))) << Log();
    ASSERT_TRUE(WaitLog("Screen live: tutorial complete; controls")) << Log();
    ShotOnceDrawn("play1_09_complete", 1000);
    EXPECT_EQ(Log().find("Application state 8"), std::string::npos) << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

// The second drill: the spearman into the target range, then the peasant
// who comes from the next village into the peasants' hall. The view and the
// minimap are the drill's alone until its end: the player works in what the
// drill shows.
TEST_F(TutorialProcessTest, TheSecondDrillIsPlayedToItsEndOfTutorialMenuByClicks)
{
    StartTheDrill(0.455f);  // the second drill
    if (HasFatalFailure())
        return;

    // "Here comes your spearman. Send him into the target range." The goals
    // panel opens with the player's control; Back closes it.
    ASSERT_TRUE(WaitLog(Line(1100))) << Log();
    CloseTheGoals("Send your spearman into the target range");
    if (HasFatalFailure())
        return;
    ShotOnceDrawn("play2_01_start", 500);

    // The spearman selected where the view shows him, then a right click on
    // the target range where the pointer offers training.
    ASSERT_TRUE(Until(
        Line(1110),
        [&] {
            const ViewAtRest v = LastViewAtRest(Log());
            SeenUnit spearman, range;
            if (!SeenOf(8, 0, &spearman) || !SeenBuilding(v, 11, 0, &range))
                return;
            Click(spearman.x, spearman.y);
            float x = 0, y = 0;
            if (HoverFor(range.x, range.y, kCursorTrain, &x, &y, 0.15f))
                Click(x, y, "3");
        },
        20000))
        << Log();  // "A warrior!"
    ShotOnceDrawn("play2_02_warrior", 300);

    // "The village and its people are now yours." The peasant from the next
    // village into the peasants' hall.
    ASSERT_TRUE(WaitLog(Line(1220))) << Log();
    ASSERT_TRUE(WaitUntil([&](const std::string& log) { return LastViewAtRest(log, Line(1220)).found; })) << Log();
    ShotOnceDrawn("play2_03_peasant", 300);
    ASSERT_TRUE(Until(
        Line(1250),
        [&] {
            const ViewAtRest v = LastViewAtRest(Log());
            SeenUnit hall;
            if (!SeenBuilding(v, 1, 0, &hall) || !SelectPeasants())
                return;
            float x = 0, y = 0;
            if (HoverFor(hall.x, hall.y, kCursorTrain, &x, &y, 0.15f))
                Click(x, y, "3");
        },
        10000))
        << Log();  // "The peasant trains."

    // "Well done." ... "The second drill is complete." Then the
    // end-of-tutorial menu.
    ASSERT_TRUE(WaitLog(Line(1310))) << Log();
    ASSERT_TRUE(WaitLog("Screen live: tutorial complete; controls")) << Log();
    ShotOnceDrawn("play2_04_complete", 1000);
    EXPECT_EQ(Log().find("Application state 8"), std::string::npos) << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

// The third drill: the warriors against the raid, the burning bathhouse
// saved by the peasants and mended, the watchtower built and manned, four
// soldiers trained and led against the camp in the east, and the boulders
// rolled onto it once the narrator asks for them. Its scenes cannot be
// skipped; between them the player finds what the narrator asks for with the
// arrow keys, the minimap and the mouse, in the view the drill leaves him.
// Its play takes some twenty minutes.
TEST_F(TutorialProcessTest, TheThirdDrillIsPlayedToItsEndOfTutorialMenuByClicksAndKeys)
{
    ASSERT_TRUE(ReadLayoutBox("Console_Dragon", 161, &m_Minimap));
    ASSERT_GT(m_Minimap.w, 0.0f);
    StartTheDrill(0.545f);  // the third drill
    if (HasFatalFailure())
        return;
    // The view held by the drill shows its units anew when the wheel tilts
    // it, up and back by turns.
    bool tilted = false;
    const auto tilt = [&] {
        Tilt(tilted ? "5" : "4");
        tilted = !tilted;
    };
    const auto either = [](int a, int b) {
        return [a, b](const std::string& log) {
            return log.find(Line(a)) != std::string::npos || log.find(Line(b)) != std::string::npos;
        };
    };

    // "Move the view south to see them": the goals open with the player's
    // control, Back closes them, and the arrow key moves the view.
    ASSERT_TRUE(WaitLog(Line(1350))) << Log();
    CloseTheGoals("Move the view south");
    if (HasFatalFailure())
        return;
    ShotOnceDrawn("play3_01_start", 500);
    ASSERT_TRUE(Until(Line(1380), [&] { Nudge("Down", "0.4"); }, 1000)) << Log();

    // "The village is in danger. Look at it." The view stays where the
    // drill put it; the minimap takes it there.
    ASSERT_TRUE(WaitLog(Line(1420))) << Log();
    ASSERT_TRUE(Until(Line(1430), [&] { LookAt(42.2f, 108.8f); })) << Log();
    ShotOnceDrawn("play3_02_village", 300);

    // "Every enemy must fall." The warriors wait west of the raiders, out of
    // their bows' reach; while a cannoneer is left, they are chosen with a
    // box dragged round them where they stand, then sent at him by a right
    // click where a view between the raiders' start and the huts finds him.
    ASSERT_TRUE(WaitLog(Line(1450))) << Log();
    bool warriors = false;
    ASSERT_TRUE(Until(
        Line(1490),
        [&] {
            if (!warriors) {
                LookAt(10.0f, 40.0f);
                float x0 = 1.0f, y0 = 1.0f, x1 = 0.0f, y1 = 0.0f;
                for (const SeenUnit& u : LastViewAtRest(Log()).units)
                    if (u.kind == 2 && u.player == 0) {
                        x0 = std::min(x0, u.x);
                        y0 = std::min(y0, u.y);
                        x1 = std::max(x1, u.x);
                        y1 = std::max(y1, u.y);
                    }
                if (x1 < x0)
                    return;
                const size_t before = CountOf(Log(), "Box selection: ");
                Drag(std::max(0.03f, x0 - 0.06f), std::max(0.04f, y0 - 0.08f), std::min(0.97f, x1 + 0.06f),
                     std::min(0.72f, y1 + 0.06f));
                if (!WaitUntil([&](const std::string& log) { return CountOf(log, "Box selection: ") > before; },
                               5.0))
                    return;
                const std::string log = Log();
                warriors = log.find("the first of player 0, kind 2,", log.rfind("Box selection: ")) != std::string::npos;
                if (!warriors)
                    return;
                ShotOnceDrawn("play3_03_warriors", 100);
            }
            const float views[][2] = {{44.0f, 48.0f}, {36.0f, 62.0f}, {32.0f, 76.0f}, {30.0f, 88.0f}};
            for (const auto& view : views) {
                LookAt(view[0], view[1]);
                SeenUnit cannoneer;
                if (SeenOf(20, 1, &cannoneer)) {
                    Click(cannoneer.x, cannoneer.y, "3");
                    return;
                }
            }
        },
        8000, 2 * kPatience))
        << Log();  // "The raiders are beaten."
    EXPECT_EQ(CountOf(Log(), "(kind 20 of player 1) falls with animation"), 2u) << Log();

    // "Move the view east": the arrow keys toward the bathhouse. On the way
    // the village's peasant is chosen where the view passes him and sent on
    // east ahead of it, so that he stands by the fire with the other one
    // when the narrator asks for the peasants: "The more peasants you send,
    // the sooner the fire is out."
    ASSERT_TRUE(WaitLog(Line(1586))) << Log();
    bool villager = false;
    ASSERT_TRUE(Until(
        Line(1587),
        [&] {
            const ViewAtRest v = LastViewAtRest(Log());
            if (!villager)
                villager = SelectPeasants();
            if (villager)
                Click(0.88f, v.midY, "3");
            const float dx = 84.0f - v.lookX, dy = 112.0f - v.lookY;
            Nudge(std::abs(dx) > std::abs(dy) ? (dx > 0 ? "Right" : "Left") : (dy > 0 ? "Up" : "Down"), "0.4");
        },
        1000))
        << Log();

    // "Select your peasants and right-click on the burning building." Every
    // peasant the view shows there, the village's and the one beside it,
    // carries water from the well to the fire, and the fire is put out.
    ASSERT_TRUE(WaitLog(Line(1630))) << Log();
    ShotOnceDrawn("play3_04_fire", 300);
    int calls = 0;
    bool ordered = false;
    ASSERT_TRUE(Until(
        either(1640, 1670),
        [&] {
            // Once, then again only after a minute: a new order starts the
            // work afresh, and a peasant at the well puts the fire out some
            // twenty seconds after the first.
            if (ordered && ++calls % 20 != 0)
                return;
            tilt();
            SeenUnit bathhouse;
            if (!SeenBuilding(LastViewAtRest(Log()), 2, 0, &bathhouse) || !SelectPeasants(true))
                return;
            Click(bathhouse.x, bathhouse.y, "3");
            ordered = true;
        },
        3000, 3 * kPatience))
        << Log();
    // "The fire is out." "The bathhouse is saved."
    EXPECT_TRUE(villager);
    ASSERT_NE(Log().find(Line(1640)), std::string::npos) << Log();
    // "Select the peasant who fought the fire": each peasant the view shows
    // in turn, until the one the drill means. "Right-click on the bathhouse
    // to repair it."
    ASSERT_TRUE(WaitLog(Line(1662))) << Log();
    size_t pick = 0;
    ASSERT_TRUE(Until(Line(1663), [&] {
        tilt();
        std::vector<SeenUnit> peasants;
        for (const SeenUnit& u : LastViewAtRest(Log()).units)
            if (u.kind == 5 && u.player == 0 && u.x > 0.04f && u.x < 0.96f && u.y > 0.05f && u.y < 0.74f)
                peasants.push_back(u);
        if (peasants.empty())
            return;
        const SeenUnit& p = peasants[pick++ % peasants.size()];
        Click(p.x, p.y);
    })) << Log();
    ASSERT_TRUE(WaitLog(Line(1665))) << Log();
    ASSERT_TRUE(Until(
        either(1666, 1669),
        [&] {
            tilt();
            SeenUnit bathhouse;
            if (!SeenBuilding(LastViewAtRest(Log()), 2, 0, &bathhouse))
                return;
            if (PeasantSelected() || SelectPeasants())
                Click(bathhouse.x, bathhouse.y, "3");
        },
        20000, 2 * kPatience))
        << Log();  // "The bathhouse is whole again."
    ShotOnceDrawn("play3_05_after_the_fire", 300);

    // "Soldiers are trained in the target range." Then a peasant selected
    // in the village the view shows.
    ASSERT_TRUE(WaitLog(Line(1700))) << Log();
    ASSERT_TRUE(Until(Line(1710), [&] {
        tilt();
        SelectPeasants();
    })) << Log();

    // "Build a watchtower near the village. Select a peasant and choose the
    // tower."
    ASSERT_TRUE(WaitLog(Line(1740))) << Log();
    ASSERT_TRUE(Until(
        "Building site laid out: kind 13 for player 0",
        [&] {
            if (!PeasantSelected()) {
                tilt();
                SelectPeasants();
            }
            if (PeasantSelected())
                PlaceBuilding(13);
        },
        1000))
        << Log();
    std::smatch site;
    const std::string laidOut = Log();
    ASSERT_TRUE(std::regex_search(laidOut, site,
                                  std::regex(R"(Building site laid out: kind 13 for player 0 at ([0-9.]+) ([0-9.]+))")))
        << laidOut;
    const float towerX = std::stof(site[1]), towerY = std::stof(site[2]);
    ShotOnceDrawn("play3_06_tower_site", 300);

    // "Meanwhile train a soldier. Send a peasant into the target range."
    // One peasant goes to the range; every peasant in view of the tower
    // builds it until it stands (the one who laid it out may be the one
    // sent).
    constexpr float kRangeX = 54.0f, kRangeY = 84.0f;
    const auto sendToTheRange = [&] {
        const ViewAtRest v = LookAt(kRangeX, kRangeY);
        SeenUnit range;
        float x = 0, y = 0;
        if (SeenBuilding(v, 11, 0, &range) && HoverFor(range.x, range.y, kCursorTrain, &x, &y, 0.15f)) {
            Click(x, y, "3");
            return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitLog(Line(1765))) << Log();
    bool sent = false;
    ASSERT_TRUE(Until(
        Line(1770),
        [&] {
            if (!sent) {
                LookAt(towerX, towerY);
                sent = SelectPeasants() && sendToTheRange();
                return;
            }
            if (Log().find("Building complete: kind 13 of player 0") != std::string::npos)
                return;
            // A view that shows the tower and peasants: the minimap places
            // the view only roughly, so east of the tower too, toward the
            // huts where the peasants stand.
            for (const float dx : {0.0f, 5.0f, 10.0f}) {
                const ViewAtRest v = LookAt(towerX + dx, towerY - dx / 2.0f);
                SeenUnit tower;
                if (SeenBuilding(v, 13, 0, &tower) && SelectPeasants(true)) {
                    Click(tower.x, tower.y, "3");
                    return;
                }
            }
        },
        8000, 3 * kPatience))
        << Log();  // "The tower is finished and you have a soldier."
    ShotOnceDrawn("play3_07_tower", 300);

    // "Send the soldier into the tower." The soldier is found by the range
    // or by the tower.
    const auto selectSoldiers = [&](bool all) {
        const float views[][2] = {{kRangeX, kRangeY}, {towerX, towerY}, {kRangeX, kRangeY - 8.0f}};
        for (const auto& view : views) {
            LookAt(view[0], view[1]);
            if (SelectUnits(0, all))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitLog(Line(1790))) << Log();
    ASSERT_TRUE(Until(
        Line(1800),
        [&] {
            if (!selectSoldiers(false))
                return;
            const ViewAtRest v = LookAt(towerX, towerY);
            SeenUnit tower;
            float x = 0, y = 0;
            if (SeenBuilding(v, 13, 0, &tower) && HoverFor(tower.x, tower.y, kCursorManTower, &x, &y, 0.15f))
                Click(x, y, "3");
        },
        8000, 2 * kPatience))
        << Log();  // "The soldier keeps watch."

    // "Select the watchtower." The drill holds the view over the village.
    ASSERT_TRUE(WaitLog(Line(1820))) << Log();
    ASSERT_TRUE(Until(Line(1830), [&] {
        tilt();
        SeenUnit tower;
        if (SeenBuilding(LastViewAtRest(Log()), 13, 0, &tower))
            Click(tower.x, tower.y);
    })) << Log();
    EXPECT_NE(Log().find("Click selection: building of player 0, kind 13"), std::string::npos) << Log();

    // "First you need more soldiers: train four of them." "Then march
    // east." The peasants left go to the range.
    ASSERT_TRUE(WaitLog(Line(1940))) << Log();
    ASSERT_TRUE(Until(
        Line(1950),
        [&] {
            const float views[][2] = {{towerX, towerY}, {33.0f, 83.0f}, {kRangeX, kRangeY}};
            for (const auto& view : views) {
                LookAt(view[0], view[1]);
                if (SelectPeasants(true)) {
                    sendToTheRange();
                    return;
                }
            }
        },
        15000, 3 * kPatience))
        << Log();  // "Your army is ready."
    ShotOnceDrawn("play3_08_army", 300);

    // "The marker shows where to fight. Lead your soldiers there." The
    // soldiers chosen by the range, sent by a right click on the minimap,
    // and at the enemies once a view over the camp shows them.
    ASSERT_TRUE(WaitLog(Line(1960))) << Log();
    bool army = false;
    ASSERT_TRUE(Until(
        Line(1970),
        [&] {
            if (!army && !(army = selectSoldiers(true)))
                return;
            // The guards stand by the camp and south of it.
            for (const float y : {26.0f, 16.0f}) {
                LookAt(114.0f, y);
                SeenUnit enemy;
                if (SeenOf(21, 1, &enemy)) {
                    Click(enemy.x, enemy.y, "3");
                    return;
                }
            }
            Click(MapX(114.28f), MapY(34.02f), "3");
        },
        10000, 3 * kPatience))
        << Log();  // "The camp's guards are beaten."
    EXPECT_EQ(CountOf(Log(), "(kind 21 of player 1) falls with animation"), 3u) << Log();
    ShotOnceDrawn("play3_09_guards_beaten", 300);

    // "Select a unit and right-click on a boulder." "Roll all three onto
    // the camp." A soldier for each boulder where the pointer offers the
    // push; then the soldiers at what is left of the camp.
    ASSERT_TRUE(WaitLog(Line(2010))) << Log();
    const float boulders[3][2] = {{108.0f, 27.0f}, {109.0f, 19.0f}, {106.0f, 29.0f}};
    // The boulders pushed so far: where the game says a push met one.
    const auto pushedAt = [&](int i) {
        const std::string log = Log();
        const std::regex push(R"(Boulder pushed at ([0-9.]+) ([0-9.]+))");
        for (std::sregex_iterator it(log.begin(), log.end(), push), end; it != end; ++it)
            if (std::abs(std::stof((*it)[1]) - boulders[i][0]) < 1.0f &&
                std::abs(std::stof((*it)[2]) - boulders[i][1]) < 1.0f)
                return true;
        return false;
    };
    size_t pushOrdered = 0;
    int waited = 0;
    ASSERT_TRUE(Until(
        Line(2020),
        [&] {
            const size_t rolled = CountOf(Log(), "Boulder pushed at ");
            // (A rolling boulder may knock another off: "All three boulders
            // have rolled" ends the pushing.)
            int next = Log().find(Line(2030)) != std::string::npos ? 3 : 0;
            while (next < 3 && pushedAt(next))
                ++next;
            if (next < 3) {
                // The soldier on his way; after a while the order is given
                // again.
                if (pushOrdered > rolled && ++waited % 4 != 0)
                    return;
                pushOrdered = rolled;
                // A soldier where the fight left them, by the camp or south
                // of it.
                bool soldier = false;
                for (const float y : {30.0f, 22.0f, 14.0f}) {
                    LookAt(112.0f, y);
                    if ((soldier = SelectUnits(0)))
                        break;
                }
                if (!soldier)
                    return;
                const ViewAtRest v = LookAt(boulders[next][0], boulders[next][1]);
                float x = 0, y = 0;
                if (HoverFor(v.midX, v.midY, kCursorPush, &x, &y, 0.15f)) {
                    Click(x, y, "3");
                    pushOrdered = rolled + 1;
                }
                return;
            }
            // What is left of the camp: the soldiers chosen where they are,
            // then a right click on a building of the camp the view shows,
            // or, while none shows (the soldiers do not see that far), on
            // the middle of the camp on the minimap.
            for (const float y : {34.0f, 26.0f, 18.0f}) {
                LookAt(112.0f, y);
                if (SelectUnits(0, true))
                    break;
            }
            const ViewAtRest v = LookAt(114.0f, 34.0f);
            for (const SeenUnit& b : v.buildings)
                if (b.player == 6) {
                    Click(b.x, b.y, "3");
                    return;
                }
            Click(MapX(115.0f), MapY(35.0f), "3");
        },
        8000, 3 * kPatience))
        << Log();  // "The camp is destroyed."
    ShotOnceDrawn("play3_10_camp_destroyed", 300);

    // "The third drill is complete." Then the end-of-tutorial menu.
    ASSERT_TRUE(WaitLog(Line(2090))) << Log();
    ASSERT_TRUE(WaitLog("Screen live: tutorial complete; controls")) << Log();
    ShotOnceDrawn("play3_11_complete", 1000);
    EXPECT_EQ(Log().find("Application state 8"), std::string::npos) << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace

namespace {

// The fourth drill played to its end-of-tutorial menu, its scenes skipped
// with Esc as the drill allows: the peasant befriends a wild horse that the
// player finds by scrolling the view with the arrow keys, and leads it home
// to the stable; the spearman comes and rides it; the warrior takes battle
// gear at the armoury and uses it; the training hall starts a technique and
// learns it. From the horse on the view stays where the drill puts it.
TEST_F(TutorialProcessTest, TheFourthDrillIsPlayedToItsEndOfTutorialMenuByClicksAndKeys)
{
    StartTheDrill(0.635f);  // the fourth drill
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitLog(Line(2100))) << Log();
    Key("Escape");
    ASSERT_TRUE(WaitLog("Scene skipped by the player")) << Log();
    ASSERT_TRUE(WaitAfter("Scene skipped by the player", "Screen live: goals; controls")) << Log();
    CloseTheGoals("");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitAfter("Scene skipped by the player", "View at rest at ")) << Log();
    ShotOnceDrawn("play4_01_start", 500);

    // "Befriend a wild horse": the peasant selected where the view shows
    // him, the view moved by the arrow keys to the horses' meadow (south
    // east of him, where the narrator showed it), a right click on a wild
    // horse in view.
    ASSERT_TRUE(Until(
        Line(2240),
        [&] {
            if (!PeasantSelected() && !SelectPeasants())
                return;
            SeenUnit horse;
            if (!ScrollUntilSeen(81, -1, 112.0f, 72.0f, &horse))
                return;
            float x = 0, y = 0;
            if (HoverFor(horse.x, horse.y, kCursorLeadHorse, &x, &y, 0.12f))
                Click(x, y, "3");
            // Where the horses graze now.
            Nudge();
        },
        20000))
        << Log();
    ShotOnceDrawn("play4_02_befriended", 300);

    // The peasant leads the horse home (the narrator speaks meanwhile, the
    // player in control: nothing to skip); then the spearman comes.
    SkipFrom(2260);
    ShotOnceDrawn("play4_03_spearman", 300);

    // The view does not scroll from now on: the wheel tilts it, one way and
    // back, and the game lists where the units stand once it rests.
    bool tiltUp = true;
    const auto rest = [&] {
        const size_t before = CountOf(Log(), "View at rest at ");
        EXPECT_EQ(RunTool({"xdotool", "click", tiltUp ? "4" : "5"}), 0);
        tiltUp = !tiltUp;
        WaitUntil([&](const std::string& log) { return CountOf(log, "View at rest at ") > before; }, 5.0);
    };

    // "Let the spearman ride the horse": the spearman selected, a right
    // click on the stable.
    ASSERT_TRUE(Until(
        Line(2280),
        [&] {
            rest();
            SeenUnit spearman, stable;
            if (!SeenOf(8, 0, &spearman) || !SeenBuilding(LastViewAtRest(Log()), 10, 0, &stable))
                return;
            Click(spearman.x, spearman.y);
            Click(stable.x, stable.y, "3");
        },
        10000))
        << Log();
    ShotOnceDrawn("play4_04_mounted", 300);

    // "Select the rider": the spearman on his horse clicked where he shows.
    SkipFrom(2280);
    ASSERT_TRUE(Until(
        Line(2320),
        [&] {
            rest();
            SeenUnit rider;
            if (SeenOf(8, 0, &rider))
                Click(rider.x, rider.y);
        },
        5000))
        << Log();

    // The long scene of riders; then "Here comes a warrior. Send him into
    // the armoury": the warrior selected where the view shows him, a right
    // click on the armoury where the pointer offers training.
    SkipFrom(2320);
    ASSERT_TRUE(WaitAfter("Scene skipped by the player", "View at rest at ")) << Log();
    ShotOnceDrawn("play4_05_warrior", 300);
    ASSERT_TRUE(Until(
        Line(2450),
        [&] {
            rest();
            SeenUnit warrior, armoury;
            if (!SeenOf(2, 0, &warrior) || !SeenBuilding(LastViewAtRest(Log()), 9, 0, &armoury))
                return;
            Click(warrior.x, warrior.y);
            float x = 0, y = 0;
            if (HoverFor(armoury.x, armoury.y, kCursorTrain, &x, &y, 0.15f))
                Click(x, y, "3");
        },
        10000))
        << Log();

    // "Select him when he comes out" (with his gear), then "Use it now": the
    // special action's key (B) with him selected.
    SkipFrom(2450);
    ASSERT_TRUE(Until(
        Line(2480),
        [&] {
            rest();
            SeenUnit warrior;
            if (SeenOf(2, 0, &warrior))
                Click(warrior.x, warrior.y);
        },
        5000))
        << Log();
    SkipFrom(2480);
    ASSERT_TRUE(Until(
        Line(2500),
        [&] {
            rest();
            SeenUnit warrior;
            if (!SeenOf(2, 0, &warrior))
                return;
            Click(warrior.x, warrior.y);
            Key("b");
        },
        5000))
        << Log();
    ShotOnceDrawn("play4_06_gear", 300);

    // "Well done", the scene of techniques; then "Select the training
    // hall": a click on it where the view shows it.
    SkipFrom(2500);
    ASSERT_TRUE(WaitAfter("Scene skipped by the player", "View at rest at ")) << Log();
    ASSERT_TRUE(Until(
        Line(2640),
        [&] {
            rest();
            SeenUnit hall;
            if (SeenBuilding(LastViewAtRest(Log()), 2, 0, &hall))
                Click(hall.x, hall.y);
        },
        5000))
        << Log();

    // "These are the training hall's techniques. ... Choose one": the
    // hall's first button of technique 4 or 5 that the console offers.
    SkipFrom(2640);
    ASSERT_TRUE(Until(
        Line(2690),
        [&] {
            const std::string log = Log();
            const size_t at = log.rfind("Console technique buttons of building kind 2:");
            if (at == std::string::npos)
                return;
            const std::string line = log.substr(at, log.find('\n', at) - at);
            std::smatch m;
            if (std::regex_search(line, m, std::regex(R"( technique [45] at ([0-9.]+) ([0-9.]+);)")))
                Click(std::stof(m[1]), std::stof(m[2]));
        },
        5000))
        << Log();
    const std::regex started(R"(Research started: technique [45] at building kind 2 of player 0)");
    EXPECT_TRUE(std::regex_search(Log(), started)) << Log();
    ShotOnceDrawn("play4_07_technique", 300);

    // "Wait until it is done": the technique learned in its time, then "The
    // fourth drill is complete" and the end-of-tutorial menu.
    SkipFrom(2690);
    ASSERT_TRUE(WaitLog(Line(2710))) << Log();
    const std::regex done(R"(Research done: technique [45] at building kind 2 of player 0)");
    EXPECT_TRUE(std::regex_search(Log(), done)) << Log();
    SkipFrom(2710);
    ASSERT_TRUE(WaitLog("Screen live: tutorial complete; controls")) << Log();
    ShotOnceDrawn("play4_08_complete", 1000);
    EXPECT_EQ(Log().find("Application state 8"), std::string::npos) << Log();
    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
