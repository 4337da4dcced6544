// otheadless: runs the game's lockstep and game turns with no window,
// renderer or sound and prints one line per game turn: the turn number, the
// sync checksum in hex and the draw counts of the thirteen random streams;
// then the game turns per second of wall time on standard error.
//
//   otheadless [--level FILE] [--data FILE] [--players N] [--start-mode N] [--army-level N] [--seed N]
//              [--turns N] [--records FILE] [--script NAME] [--frame-step MS] [--detail N] [--view X,Y,HALF]
//              [--ai | --ai-slots S,S...] [--clans C,C...] [--profiles P,P...] [--truce | --no-truce]
//              [--save-at TURN FILE] [--load FILE] [--tutorial N [--bot]] [--state]
//              [--coverage FILE]
//   --save-at writes the game as a saved game to FILE once TURN game turns
//   have run (0: before the first) and goes on; --load starts the level
//   from a saved game instead of a new skirmish (the saved set-up replaces
//   the player options; the level is the one given; records before the
//   saved turn are skipped, they happened before the save). A saved game that is
//   refused stops the run with exit status 1 before any turn.
//   With a level, a skirmish on it is started through the level start:
//   slot 0 human, the other players computer-controlled; with --ai every
//   slot is a computer player, with --ai-slots only the slots listed (the
//   others are people who give no orders). --clans gives the clans of slots
//   0, 1, ... (0, 2, 3 or 5; missing entries play clan 0), --profiles their
//   computer players' profiles (a list index or a profile file's name). With a script name
//   the level start also starts that mission script (its plug-in is taken
//   from the Scripts folder of the current folder), and each line ends with
//   "s" and a checksum of the script state.
//   --tutorial N starts the drill N (1..4) from the current folder as the
//   tutorial menu does ("Levels/Drill N.kdk" with its script "Drill N"), the
//   view on its start; --bot plays it as a player would (HeadlessTutorialBot),
//   printing each step reached and each input among the turns, and ends the
//   run when the drill opens its end-of-tutorial menu ("tutorial N complete
//   after T turns", T the game turn); a drill that does not get there within
//   the turns exits with 1. With --bot, --save-at saves at the first turn
//   from TURN on at which no script call waits and the bot's inputs have been
//   carried out, even though the drills switch the game's saving off (that
//   is the player's save menu), and tells the turn and the view on standard
//   error ("saved at game turn N, view X,Y,HALF"); --load with --tutorial
//   and --bot goes on from such a save (give that --view for the same view).
//   --state prints, before the first turn, what the game holds after its
//   start or its load: "state TURN units U buildings B objects O statics S
//   projectiles P peasants E ai A docked D draws C... humidity H", the sync
//   checksums of each part of the game in hex (units and buildings are the
//   two values the lockstep queues and logs on the turns divisible by 3 and
//   those after them), the draw counts of the thirteen random streams and the
//   weather's humidity (its float bits), then "view X,Y", where the camera of
//   a saved game looked (0,0 for a new game). Two saved games of one game at
//   one turn give the same state line whatever else they hold (their camera,
//   the lockstep's pacing), so a game saved by the windowed game can be
//   compared with one saved here.
//   --layout with --save-at prints where the saved file's parts lie, one line
//   "layout: section N START END" per section and "layout: extension START"
//   (byte offsets), before the turns' lines (for tests that spoil one part).
//   A level needs the game data: without --data the game folder's data file
//   (the parent of the level's folder) is taken when it is there.
//   A game that ends before the turns ran out prints one more line naming
//   how it ended (the winner and the end turn) and exits with 0; with
//   computer players, standard error gets how often each war-party mission
//   reached its fight or hold state and how long parties stalled; a run refused or stalled exits with 1,
//   a bad command line with 2.
//   --coverage FILE writes, once the turns have run, what the game did kind
//   by kind (Tools/Headless/HeadlessCoverage.h): how often each ability fired,
//   each clan's tower special went off, each battle gear was fitted, each
//   projectile kind was launched, each building kind was completed, each
//   technique was learned, each unit kind came out of a building and each
//   unit kind appeared, and how often each war-party mission fought or held
//   (bench/AI/coverage_sweep.sh joins many games' files).
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "AI/AIMission.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "Game/GameFeedback.h"
#include "NetGame/TurnManager.h"
#include "SaveGame/SaveGameLoad.h"
#include "SaveGame/SavedGameFiles.h"
#include "Tools/Headless/HeadlessCoverage.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Tools/Headless/HeadlessPeasantActions.h"
#include "Tools/Headless/HeadlessTutorialBot.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/Weather.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"

namespace {

const char kUsage[] =
    "usage: otheadless [--level FILE] [--data FILE] [--players N] [--start-mode N] [--army-level N] [--seed N]\n"
    "                  [--turns N] [--records FILE] [--script NAME] [--frame-step MS] [--detail N] [--view X,Y,HALF]\n"
    "                  [--ai | --ai-slots S,S...] [--clans C,C...] [--profiles P,P...] [--truce | --no-truce]\n"
    "                  [--save-at TURN FILE [--layout]]\n"
    "                  [--load FILE] [--tutorial N [--bot]] [--state] [--coverage FILE]\n"
    "  --level FILE       start a skirmish on the level (slot 0 human, the others computer players)\n"
    "  --data FILE        the game data (default with a level: the game folder's Orvane Tessel.Dat)\n"
    "  --players N        players of the skirmish, 1..8 (default 2)\n"
    "  --start-mode N     0: a player stays while it has a village or units; 1: a starting town, stays\n"
    "                     while it has a building; 2: a keep, stays while it holds a finished keep;\n"
    "                     3: an army with heroes, stays while it has units (default 0)\n"
    "  --army-level N     the starting army, as the set-up page's army size: 0 none, 1 two soldiers,\n"
    "                     2 four units, 3 six units (default 1)\n"
    "  --seed N           seed of every random stream (default 1)\n"
    "  --turns N          game turns to run (default 100)\n"
    "  --records FILE     lockstep records and world actions to feed (see HeadlessGame.h)\n"
    "  --script NAME      start that mission script from the Scripts folder\n"
    "  --frame-step MS    advance the fake clock so much per frame (default: to the next due moment)\n"
    "  --detail N         run the unit manager's frame passes at that detail level\n"
    "  --view X,Y,HALF    look straight down on that square of the map each frame\n"
    "  --ai               every player slot of the skirmish is a computer player\n"
    "  --ai-slots S,S...  only these slots (0..7) are computer players\n"
    "  --clans C,C...     the clans (0, 2, 3 or 5) of slots 0, 1, ... (default: all clan 0)\n"
    "  --profiles P,P...  the computer-player profile of slots 0, 1, ...: a list index (0: the default\n"
    "                     profile) or a file name in the AIProfiles folder (default: the default profile)\n"
    "  --truce, --no-truce  the players keep their starting truce, or are enemies from the first turn\n"
    "                     (default: enemies from the first turn, as in the game)\n"
    "  --save-at TURN FILE  save the game to FILE once TURN game turns have run, then go on (with --bot:\n"
    "                     at the first turn from TURN on at which no script call waits)\n"
    "  --layout           with --save-at: print where each section of the saved file lies\n"
    "  --load FILE        restore the saved game FILE on the level instead of starting a new skirmish\n"
    "  --tutorial N       start the drill N (1..4) of the current folder as the tutorial menu does\n"
    "  --bot              play the drill to its end as a player would, printing the steps reached\n"
    "  --state            before the first turn, print the sync checksums of the game's parts, the random\n"
    "                     streams' draw counts and the humidity, and the view the saved game was saved with\n"
    "  --coverage FILE    after the turns, write how often each ability, tower special, gear, projectile,\n"
    "                     building, technique, unit kind and war-party mission came up in the game\n";

int Usage(const std::string& why)
{
    if (!why.empty())
        fprintf(stderr, "otheadless: %s\n", why.c_str());
    fputs(kUsage, stderr);
    return 2;
}

bool ParseCount(const char* text, uint32_t* value)
{
    if (!text || !*text || *text == '-' || *text == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull)
        return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

// X,Y,HALF: three finite numbers, HALF above 0.
bool ParseView(const char* text, float* x, float* y, float* half)
{
    char* end = nullptr;
    float v[3];
    const char* at = text;
    for (int i = 0; i < 3; ++i) {
        errno = 0;
        v[i] = strtof(at, &end);
        if (end == at || errno != 0 || !std::isfinite(v[i]) || *end != (i < 2 ? ',' : '\0'))
            return false;
        at = end + 1;
    }
    if (!(v[2] > 0.0f))
        return false;
    *x = v[0], *y = v[1], *half = v[2];
    return true;
}

// S,S...: slots 0..7, each once at most; a bit per slot.
bool ParseSlots(const char* text, uint32_t* mask)
{
    *mask = 0;
    const char* at = text;
    for (;;) {
        if (*at < '0' || *at > '7' || (at[1] != ',' && at[1] != '\0'))
            return false;
        const uint32_t bit = 1u << (*at - '0');
        if (*mask & bit)
            return false;
        *mask |= bit;
        if (at[1] == '\0')
            return true;
        at += 2;
    }
}

// C,C...: at most eight clans, each 0, 2, 3 or 5.
bool ParseClans(const char* text, std::vector<uint16_t>* clans)
{
    clans->clear();
    for (const char* at = text;; at += 2) {
        if ((*at != '0' && *at != '2' && *at != '3' && *at != '5') || (at[1] != ',' && at[1] != '\0') ||
            clans->size() == 8)
            return false;
        clans->push_back(static_cast<uint16_t>(*at - '0'));
        if (at[1] == '\0')
            return true;
    }
}

// P,P...: at most eight entries, each empty (the default profile), a list
// index or a bare file name.
bool ParseProfiles(const char* text, std::vector<std::string>* profiles)
{
    profiles->clear();
    std::string entry;
    for (const char* at = text;; ++at) {
        if (*at != ',' && *at != '\0') {
            const unsigned char c = static_cast<unsigned char>(*at);
            if (c < 0x20 || c == '/' || c == '\\' || c == ':' || entry.size() == 64)
                return false;
            entry += *at;
            continue;
        }
        if (entry == "." || entry == ".." || profiles->size() == 8)
            return false;
        profiles->push_back(entry);
        entry.clear();
        if (*at == '\0')
            return true;
    }
}

// The started or loaded game before its first turn (see the top): the state
// line and the view line.
void PrintState()
{
    const uint32_t parts[8] = {
        UnitManager::LogSyncData(0),          BuildingManager::LogSyncData(0),   ObjectManager::Sync(0),
        HeadlessStaticObjectChecksum(),       ProjectileManager::LogSyncData(0), HeadlessPeasantChecksum(),
        AIManager::ComputeSnapshotChecksum(), DockingManager::AddToChecksum(0)};
    static const char* const kNames[8] = {"units",       "buildings", "objects", "statics",
                                          "projectiles", "peasants",  "ai",      "docked"};
    std::string line = "state " + std::to_string(gTurnManager.GetGameTurn());
    char word[16];
    for (int i = 0; i < 8; ++i) {
        snprintf(word, sizeof word, " %08x", parts[i]);
        line += std::string(" ") + kNames[i] + word;
    }
    line += " draws";
    const Z_RandomStream* streams = Z_RandomStreams();
    for (int i = 0; i < Z_RANDOM_STREAM_COUNT; ++i)
        line += " " + std::to_string(static_cast<uint32_t>(streams[i].stream->m_Count));
    const float humidity = Weather::GetActualHumidity();
    uint32_t bits;
    memcpy(&bits, &humidity, 4);
    snprintf(word, sizeof word, " %08x", bits);
    line += std::string(" humidity") + word;
    GameFeedback::SavedCamera view;
    Feedback().CaptureCamera(view);
    printf("%s\nview %.2f,%.2f\n", line.c_str(), static_cast<double>(view.lookAtX), static_cast<double>(view.lookAtY));
}

// The game folder's data file for a level in its Levels folder.
std::string GameDataBeside(const std::string& levelPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path level = fs::absolute(levelPath, ec);
    if (ec)
        return {};
    const fs::path data = level.parent_path().parent_path() / "Orvane Tessel.Dat";
    return fs::is_regular_file(data, ec) ? data.string() : std::string();
}

}  // namespace

int main(int argc, char** argv)
{
    HeadlessOptions options;
    uint32_t turns = 100;
    const char* recordsPath = nullptr;
    std::string coveragePath;
    bool saveWanted = false;
    uint32_t saveAt = 0;
    std::string savePath;
    uint32_t tutorial = 0;
    bool bot = false;
    bool state = false;
    bool layout = false;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
    // Every switch but --ai, --bot, --layout, --state, --truce and --no-truce
    // takes a value.
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--ai") {
            options.computerSlots = 0xFFu;
            --i;
            continue;
        }
        if (a == "--layout") {
            layout = true;
            --i;
            continue;
        }
        if (a == "--bot") {
            bot = true;
            --i;
            continue;
        }
        if (a == "--state") {
            state = true;
            --i;
            continue;
        }
        if (a == "--truce" || a == "--no-truce") {
            options.keepTruce = a == "--truce";
            --i;
            continue;
        }
        if (a == "--save-at") {
            if (i + 2 >= argc)
                return Usage("--save-at needs a turn and a file");
            if (!ParseCount(argv[i + 1], &saveAt) || argv[i + 2][0] == '\0')
                return Usage("bad values for --save-at");
            saveWanted = true;
            savePath = argv[i + 2];
            ++i;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a.rfind("--", 0) != 0)
            return Usage("unexpected argument '" + a + "'");
        if (!value)
            return Usage(a + " needs a value");
        const std::string bad = "bad value '" + std::string(value) + "' for " + a;
        if (a == "--level")
            options.levelPath = value;
        else if (a == "--tutorial") {
            if (!ParseCount(value, &tutorial) || tutorial < 1 || tutorial > 4)
                return Usage(bad + " (1..4)");
        } else if (a == "--load")
            options.savedGamePath = value;
        else if (a == "--seed") {
            if (!ParseCount(value, &options.seed))
                return Usage(bad);
        } else if (a == "--turns") {
            if (!ParseCount(value, &turns))
                return Usage(bad);
        } else if (a == "--coverage") {
            coveragePath = value;
        } else if (a == "--records") {
            recordsPath = value;
        } else if (a == "--script") {
            options.scriptName = value;
        } else if (a == "--data") {
            options.dataPath = value;
        } else if (a == "--players") {
            if (!ParseCount(value, &options.players) || options.players < 1 || options.players > 8)
                return Usage(bad + " (1..8)");
        } else if (a == "--frame-step") {
            if (!ParseCount(value, &options.frameStepMs))
                return Usage(bad);
        } else if (a == "--detail") {
            if (!ParseCount(value, &options.detail))
                return Usage(bad);
        } else if (a == "--view") {
            if (!ParseView(value, &options.viewX, &options.viewY, &options.viewHalf))
                return Usage(bad + " (three finite numbers X,Y,HALF with HALF above 0)");
            options.hasView = 1;
        } else if (a == "--ai-slots") {
            if (!ParseSlots(value, &options.computerSlots))
                return Usage(bad + " (slots 0..7 separated by commas, each once)");
        } else if (a == "--clans") {
            if (!ParseClans(value, &options.clans))
                return Usage(bad + " (up to eight clans of 0, 2, 3 and 5, separated by commas)");
        } else if (a == "--profiles") {
            if (!ParseProfiles(value, &options.profiles))
                return Usage(bad + " (up to eight profile indices or file names, separated by commas)");
        } else if (a == "--start-mode") {
            if (!ParseCount(value, &options.startMode) || options.startMode > 3)
                return Usage(bad + " (0..3)");
        } else if (a == "--army-level") {
            uint32_t level = 0;
            if (!ParseCount(value, &level) || level > 3)
                return Usage(bad + " (0..3)");
            options.armyLevel = static_cast<uint16_t>(level);
        } else
            return Usage("unknown option '" + a + "'");
    }
    if (bot && tutorial == 0)
        return Usage("--bot plays a tutorial: give --tutorial N");
    if (tutorial != 0) {
        if (!options.levelPath.empty() || !options.scriptName.empty())
            return Usage("--tutorial brings its own level and script");
        // As the tutorial menu starts it; the view looks at its start.
        static const float kStarts[4][2] = {{20.1f, 20.81f}, {43.54f, 108.26f}, {24.33f, 95.49f}, {34.87f, 98.83f}};
        options.levelPath = "Levels/Drill " + std::to_string(tutorial) + ".kdk";
        options.scriptName = "Drill " + std::to_string(tutorial);
        options.tutorial = true;
        if (!options.hasView) {
            options.hasView = 1;
            options.viewX = kStarts[tutorial - 1][0];
            options.viewY = kStarts[tutorial - 1][1];
            options.viewHalf = 16.0f;
        }
    }
    if (!options.levelPath.empty() && options.dataPath.empty()) {
        options.dataPath = GameDataBeside(options.levelPath);
        if (options.dataPath.empty()) {
            fprintf(stderr,
                    "otheadless: a level needs the game data: give --data FILE (no Orvane Tessel.Dat in the folder "
                    "above the level's)\n");
            return 1;
        }
    }

    // The game's own files beside its data (the levels' terrain sets among
    // them, whose ground types the units walk on) are found from the folder
    // the game starts in: take the data file's folder for it, whatever folder
    // the harness was started from, so that a game plays the same from
    // anywhere. The files named on the command line stay relative to where
    // the harness was started.
    if (!options.dataPath.empty()) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::absolute(options.dataPath, ec).parent_path();
        Z_String was;
        Z_GetCurrentDirectory(was);
        if (!ec && Z_SetCurrentDirectory(Z_String(folder.string().c_str()))) {
            Z_RefreshStartupDirectory();
            Z_SetCurrentDirectory(was);
        }
    }

    std::vector<HeadlessRecord> records;
    if (recordsPath) {
        std::string error;
        if (!ReadHeadlessRecordsFile(recordsPath, &records, &error)) {
            fprintf(stderr, "otheadless: %s\n", error.c_str());
            return 1;
        }
    }

    HeadlessGame game;
    std::string error;
    AIMission::ResetCounters();
    if (!game.Start(options, records, &error)) {
        fprintf(stderr, "otheadless: %s\n", error.c_str());
        return 1;
    }
    // Which profile each computer player plays (standard error, so that the
    // turn lines stay the game's alone).
    for (int32_t slot = 0; slot < 8; ++slot)
        if (const AI* ai = AIManager::GetAI(slot))
            if (const AIPlayerProfile* profile = AIPlayerProfileManager::GetProfile(ai->GetProfileIndex()))
                fprintf(stderr, "computer player %d: profile %u \"%s\", Intelligence %d\n", slot,
                        ai->GetProfileIndex(), profile->Name.GetUtf8().c_str(),
                        static_cast<int32_t>(profile->GetTrait(AI_TRAIT_INTELLIGENCE)));
    if (state)
        PrintState();
    const auto begin = std::chrono::steady_clock::now();
    uint32_t ran = 0;
    HeadlessTurnReport report;
    bool saveFailed = false;
    HeadlessTutorialBot tutorialBot(tutorial);
    auto saveIfDue = [&]() {
        // The bot's runs save once it is quiet (see the top).
        if (!saveWanted || ran < saveAt || (!bot && ran != saveAt) || (bot && !tutorialBot.IsQuiet()))
            return;
        saveWanted = false;
        Z_String path;
        path.AssignUtf8(savePath.c_str());
        // The harness saves as a test does, not through the player's menu
        // that a drill switches off.
        const int32_t allowed = IsSaveGameEnabled();
        if (bot)
            SetSaveGameEnabled(1);
        if (layout) {
            // Written from memory, so that the offsets printed are the file's.
            std::vector<uint8_t> bytes;
            SavedGameLayout parts;
            saveFailed = SaveGameToBytes(bytes, &parts) == 0;
            std::FILE* f = saveFailed ? nullptr : std::fopen(savePath.c_str(), "wb");
            saveFailed = f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size();
            if (f != nullptr)
                saveFailed = std::fclose(f) != 0 || saveFailed;
            for (int32_t n = 1; !saveFailed && n < 30; ++n)
                printf("layout: section %d %llu %llu\n", n, static_cast<unsigned long long>(parts.sectionStart[n]),
                       static_cast<unsigned long long>(parts.sectionEnd[n]));
            if (!saveFailed)
                printf("layout: extension %llu\n", static_cast<unsigned long long>(parts.extensionStart));
        } else {
            saveFailed = SaveGameToPath(path) == 0;
        }
        SetSaveGameEnabled(allowed);
        if (saveFailed)
            fprintf(stderr, "otheadless: the game could not be saved to %s\n", savePath.c_str());
        else if (bot)
            fprintf(stderr, "otheadless: saved at game turn %u, view %.2f,%.2f,%g\n", gTurnManager.GetGameTurn(),
                    static_cast<double>(game.GetViewX()), static_cast<double>(game.GetViewY()),
                    static_cast<double>(options.viewHalf));
    };
    if (!bot)
        saveIfDue();
    if (bot && !options.savedGamePath.empty())
        tutorialBot.Resume();
    std::vector<std::string> botLines;
    while (!saveFailed && ran < turns && game.RunTurn(&report)) {
        printf("%s\n", FormatHeadlessReport(report).c_str());
        ++ran;
        if (!bot)
            saveIfDue();
        if (bot) {
            botLines.clear();
            tutorialBot.AfterTurn(game, &botLines);
            for (const std::string& line : botLines)
                printf("%s\n", line.c_str());
            if (tutorialBot.IsComplete())
                break;
            saveIfDue();
        }
    }
    if (bot) {
        game.Stop();
        fflush(stdout);
        if (!tutorialBot.IsComplete()) {
            fprintf(stderr, "otheadless: tutorial %u stopped at step %u after %u game turns\n", tutorial,
                    tutorialBot.GetStep(), ran);
            return 1;
        }
        printf("tutorial %u complete after %u turns\n", tutorial, gTurnManager.GetGameTurn());
        return ferror(stdout) ? 1 : 0;
    }
    if (saveFailed) {
        game.Stop();
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const bool ended = game.HasEnded();
    if (ended)
        printf("%s\n", game.DescribeEnd().c_str());
    if (AIManager::GetAICount() > 0) {
        int32_t stallMission = -1;
        const int32_t stallState = AIMission::GetLongestStallState(&stallMission);
        std::string missions = "ai missions:";
        for (int32_t m = 0; m < AI_MISSION_KIND_COUNT; ++m)
            missions += std::string(" ") + AIMission::Get(m)->GetName() + " " +
                        std::to_string(AIMission::GetFightOrHoldCount(m));
        fprintf(stderr, "%s; longest stall %u s (mission %d state %d); stalled parties %u\n", missions.c_str(),
                AIMission::GetLongestStall() / 1000, stallMission, stallState, AIMission::CountStalledParties(600000));
    }
    std::string coverageWhy;
    const bool coverageFailed = !coveragePath.empty() && !WriteHeadlessCoverage(coveragePath, &coverageWhy);
    if (coverageFailed)
        fprintf(stderr, "otheadless: cannot write the coverage report %s: %s\n", coveragePath.c_str(),
                coverageWhy.c_str());
    game.Stop();
    fflush(stdout);
    fprintf(stderr, "%.1f game turns per second\n", seconds > 0.0 ? ran / seconds : 0.0);
    if (options.hasView) {
        fprintf(stderr, "%u frames showed units\n", game.GetFramesWithUnitsInView());
        fprintf(stderr, "%u frames showed buildings\n", game.GetFramesWithBuildingsDrawn());
        fprintf(stderr, "%u projectiles drawn\n", game.GetProjectilesDrawn());
    }
    if (ran < turns && !ended) {
        fprintf(stderr, "otheadless: the lockstep stalled after %u of %u game turns\n", ran, turns);
        return 1;
    }
    if (ferror(stdout)) {
        fprintf(stderr, "otheadless: cannot write the turns to standard output\n");
        return 1;
    }
    return coverageFailed ? 1 : 0;
}
