// mpmesh: an Internet game set up through the list server, in three
// processes' worth of roles on 127.0.0.1.
//
//   mpmesh --test
//     Runs the whole check in the game folder (the working directory) and
//     exits 0 when it holds: a list server runs in this process; a host
//     process hosts an Internet game and reports it (its first heartbeat
//     arrives within a second, the server's status probe gets the game's
//     keys and its secure probe validates); a second process opens the game
//     browser for Internet play, lists the game in one row with its room,
//     "1 / 8" players and its map, and joins it; both are in the staging
//     room; the host sets slot 2 to a computer player of a random profile;
//     both get ready, the host starts, and both run 300 game turns with the
//     same sync checksums and no sync error.
//   mpmesh --node host|join --list P --heartbeat P --key K [--port N]
//     One player of that check (started by --test), talking on stdout.
//
// Every wait is bounded; the check fails when a step does not happen in time.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AI/AIPlayerProfileManager.h"
#include "Data/DatLoader.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/GameBrowser.h"
#include "FrontEnd/InternetSettings.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/QueryReporter.h"
#include "FrontEnd/SettingsTexts.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatTime.h"
#include "Shell/GameApp.h"
#include "Shell/GameOptions.h"
#include "Shell/GameSetup.h"
#include "Shell/GlobalObjects.h"
#include "Shell/LevelStart.h"
#include "Tools/ChildProcess/ChildProcess.h"
#include "Tools/Master/MasterServer.h"
#include "Units/OrderManager.h"
#include "Units/UnitManager.h"
#include "World/ObjectManager.h"
#include "gui/Z_ListBox.h"
#include "z_standard/Z_Random.h"

namespace {

constexpr uint32_t kGameTurns = 300;
const char kKey[] = "Mq7tZ2";

void Say(const std::string& line)
{
    printf("%s\n", line.c_str());
    fflush(stdout);
}

uint32_t Mix(uint32_t h, uint32_t v)
{
    return (h ^ v) * 16777619u;
}

void SetStateFromLevel(int32_t state)
{
    gGameApp.SetState(state);
}

struct NodeArgs
{
    bool host = false;
    uint16_t list = 0;
    uint16_t heartbeat = 0;
    uint16_t port = 0;
    std::string key;
};

int RunNode(const NodeArgs& a)
{
    Level_SetStateSetter(SetStateFromLevel);
    if (!gDatLoader.Load(Z_String("Orvane Tessel.Dat")) || !ObjectManager::Init() || !OrderManager::Init() ||
        !UnitManager::Init()) {
        fprintf(stderr, "mpmesh: the game data or the object pools could not be set up\n");
        return 2;
    }
    InternetSettings settings;
    settings.masterServer = "127.0.0.1";
    settings.masterListPort = a.list;
    settings.masterHeartbeatPort = a.heartbeat;
    settings.gameKey = a.key;
    settings.queryPortBase = 0;
    InternetSettings::Set(settings);
    gGameApp.SetState(APP_STATE_FRONT_END);
    gGameSetup.Reset();
    gGameOptions.SetGameMode(GAME_MODE_INTERNET);
    gNetGameManager.SetPortOverride(0);
    InterfaceManager::SetDisplayMode(INTERFACE_MODE_MENU);
    if (a.host) {
        if (!Lobby::EnterAsHost(Z_String("Hostess"), Z_String())) {
            fprintf(stderr, "mpmesh: the game could not be hosted\n");
            return 2;
        }
        gGameSetup.m_GameName = Z_String("Mesh Room");
        gGameSetup.m_MapName = Z_String("Test Crossing (4).kdk");
        QueryReporter::NotifyStateChanged();
        gNetGameManager.BuildSettingsString();
        if (!QueryReporter::IsActive()) {
            fprintf(stderr, "mpmesh: the game is not reported\n");
            return 2;
        }
        Say("PORT " + std::to_string(gNetGameManager.GetSession().GetPort()) + " QUERY " +
            std::to_string(QueryReporter::GetResponder()->GetQueryPort()));
    } else {
        GameBrowser::SetGamePort(a.port);
        if (!GameBrowser::Create() || !GameBrowser::Get().Open()) {
            fprintf(stderr, "mpmesh: the game browser could not be opened\n");
            return 2;
        }
    }

    bool listed = false, joined = false, staged = false, computerSet = false, readySent = false;
    bool startSent = false, saidStart = false, saidTurns = false;
    uint32_t turnHash = 2166136261u, lastTurn = 0, syncErrors = 0;
    const uint32_t begin = PlatTime_GetTickCount();
    while (PlatTime_GetTickCount() - begin < 200000) {
        const uint32_t now = static_cast<uint32_t>(gRealTimer.GetTime());
        gTurnManager.SyncNetwork(now);
        if (gGameApp.GetState() == APP_STATE_FRONT_END)
            InterfaceManager::GetStack(INTERFACE_MODE_MENU).Update(PlatTime_GetTickCount());
        if (gTurnManager.IsTurnDue(now)) {
            gTurnManager.DoGameTurn(now);
            if (gNetGameManager.HadSyncErrorThisTurn())
                ++syncErrors;
            if (gTurnManager.GetGameTurn() != lastTurn && gTurnManager.GetGameTurn() <= kGameTurns) {
                lastTurn = gTurnManager.GetGameTurn();
                turnHash = Mix(Mix(turnHash, lastTurn), gTurnManager.GetLastSyncChecksum());
            }
        }
        const GameSetupSlot& guest = gGameSetup.m_Slots[1];
        if (!a.host && !listed && GameBrowser::Get().IsOpen() && !GameBrowser::Get().IsOpening()) {
            Z_Screen* screen = GameBrowser::Get().GetScreen();
            Z_Control* c = screen->FindControl(BROWSER_NAMES);
            Z_ListBox* names = c != nullptr && c->GetType() == ZCT_LISTBOX ? static_cast<Z_ListBox*>(c) : nullptr;
            if (names != nullptr && names->GetRowCount() > 0) {
                GameListEntry e;
                GameList::GetDisplayedEntry(0, e);
                Say("ROW " + std::to_string(names->GetRowCount()) + " " + e.name.GetUtf8() + " | " +
                    e.players.GetUtf8() + " | " + e.mapName.GetUtf8() + " | " + e.mapFile.GetUtf8());
                names->SetSelection(0);
                screen->m_Callbacks.listSelection(names, screen);
                listed = true;
                Lobby::SetPlayerName(Z_String("Guest"));
                if (!GameBrowser::Get().JoinSelectedGame()) {
                    fprintf(stderr, "mpmesh: the join was refused: %s\n", MessageBoxScreen::GetText().GetNarrow());
                    return 2;
                }
                // The staging rooms are not built: the browser leaves the
                // menu stack and the join goes on under the lobby layer.
                InterfaceManager::CloseAllScreens();
                joined = true;
            }
        }
        const bool guestIn = guest.m_SlotState == SLOT_STATE_HUMAN && guest.m_Name.IsEqual(Z_String("Guest"));
        if (!staged && guestIn && gNetGameManager.GetLocalPlayerId() >= 0 &&
            (a.host ? Lobby::GetRoomChoice() == LOBBY_ROOM_HOST
                    : joined && Lobby::GetRoomChoice() == LOBBY_ROOM_JOIN)) {
            Say(std::string("STAGING ") + (a.host ? "host" : "join") + " local " +
                std::to_string(gNetGameManager.GetLocalPlayerId()));
            staged = true;
        }
        if (a.host && staged && !computerSet && gNetGameManager.GetSettingsStep() == SETTINGS_STEP_IDLE) {
            // The kind selector's random computer row: a profile drawn from
            // those offered (the first, default one is not offered when there
            // are several).
            uint32_t count = 0;
            while (AIPlayerProfileManager::GetProfile(count) != nullptr && count < 64)
                ++count;
            Z_Random pick;
            pick.Seed(PlatTime_GetTickCount());
            const uint32_t index = count == 2 ? 1 : (count >= 3 ? 1 + pick.Next() % (count - 1) : 0);
            Z_String name;
            float traits[AIPlayerProfileManager::TRAIT_COUNT] = {};
            AIPlayerProfileManager::GetProfile(index, &name, traits);
            gNetCommandBuffer.SendSlotState(SLOT_STATE_COMPUTER, 2);
            gNetCommandBuffer.SendSlotAiProfile(2, SettingsTexts::Text(221) + Z_String(" - ") + name, traits, index);
            computerSet = true;
            Say("COMPUTER " + std::to_string(index) + " of " + std::to_string(count));
        }
        if (!a.host && staged && !readySent && gGameSetup.m_Slots[2].m_SlotState == SLOT_STATE_COMPUTER) {
            gNetCommandBuffer.SendSlotReady(1, 1);
            readySent = true;
            Say("READY");
        }
        if (a.host && !startSent && guest.m_bReady && gGameSetup.m_Slots[2].m_bUsed &&
            gNetGameManager.GetSettingsStep() == SETTINGS_STEP_IDLE) {
            gNetCommandBuffer.SendStartGame();
            startSent = true;
        }
        if (!saidStart && gGameSetup.m_StartNetTurn != 0 && gGameApp.GetState() == APP_STATE_IN_GAME) {
            Say("STARTED " + std::to_string(gGameSetup.m_StartNetTurn) + " " + std::to_string(gGameSetup.m_GameSeed) +
                " slot2 " + std::to_string(gGameSetup.m_Slots[2].m_SlotState) + " reporting " +
                std::to_string(QueryReporter::IsActive() ? 1 : 0));
            saidStart = true;
        }
        if (!saidTurns && lastTurn >= kGameTurns) {
            Say("TURNS " + std::to_string(turnHash) + " syncerrors " + std::to_string(syncErrors));
            saidTurns = true;
        }
        pollfd p{0, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
            char c[16];
            if (read(0, c, sizeof c) <= 0 || memchr(c, 'q', sizeof c) != nullptr)
                break;
        }
        PlatTime_Sleep(1);
    }
    Say("DONE");
    _exit(0);
}

// --- The check -------------------------------------------------------------------------

std::vector<std::string> sMasterLog;

// The first line of the child that starts with the prefix, while the list
// server keeps serving; empty when none came in time.
std::string WaitFor(MasterServer& master, ChildProcess& c, const std::string& prefix, uint32_t ms)
{
    const uint32_t start = PlatTime_GetTickCount();
    while (PlatTime_GetTickCount() - start < ms) {
        master.Step(2);
        DrainChild(c);
        for (const std::string& l : c.lines)
            if (l.compare(0, prefix.size(), prefix) == 0)
                return l;
        if (c.pid > 0 && waitpid(c.pid, nullptr, WNOHANG) == c.pid) {
            c.pid = -1;
            DrainChild(c);
        }
    }
    fprintf(stderr, "mpmesh: %s: timed out waiting for \"%s\"\n", c.name, prefix.c_str());
    return std::string();
}

bool MasterSaid(const std::string& start)
{
    for (const std::string& l : sMasterLog)
        if (l.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

int RunCheck()
{
    signal(SIGPIPE, SIG_IGN);
    MasterServer master;
    MasterServerConfig config;
    config.address = "127.0.0.1";
    config.listPort = 0;
    config.heartbeatPort = 0;
    config.gameKeys["orvanetessel"] = kKey;
    std::string error;
    if (!master.Start(config, error)) {
        fprintf(stderr, "mpmesh: the list server did not start: %s\n", error.c_str());
        return 1;
    }
    master.SetLog([](const std::string& line) {
        sMasterLog.push_back(line);
        printf("master: %s\n", line.c_str());
        fflush(stdout);
    });
    const std::string list = std::to_string(master.GetListPort());
    const std::string heartbeat = std::to_string(master.GetHeartbeatPort());
    ChildProcess host, join;
    host.name = "host";
    join.name = "join";
    int result = 1;
    auto fail = [](const char* what) {
        fprintf(stderr, "mpmesh: %s\n", what);
        return 1;
    };
    do {
        if (!SpawnChild(host, {"mpmesh", "--node", "host", "--list", list, "--heartbeat", heartbeat, "--key", kKey})) {
            result = fail("the host could not be started");
            break;
        }
        const std::string portLine = WaitFor(master, host, "PORT ", 30000);
        if (portLine.empty()) {
            result = fail("the host did not open its session");
            break;
        }
        // The first heartbeat goes at the host's first frame: within a second
        // of its start-up line.
        const uint32_t reported = PlatTime_GetTickCount();
        while (!MasterSaid("heartbeat ") && PlatTime_GetTickCount() - reported < 5000)
            master.Step(2);
        if (!MasterSaid("heartbeat ") || PlatTime_GetTickCount() - reported > 1000) {
            result = fail("the list server did not have the host's heartbeat within a second");
            break;
        }
        while (!MasterSaid("validated ") && PlatTime_GetTickCount() - reported < 10000)
            master.Step(2);
        if (!MasterSaid("validated ") || master.GetHosts().empty()) {
            result = fail("the host did not answer the secure probe");
            break;
        }
        const MasterServer::Host& h = master.GetHosts()[0];
        for (const char* key : {"gamename", "gamever", "hostname", "hostport", "mapfile", "numplayers", "maxplayers",
                                "gamemode", "version", "sarmysize", "stimelimit", "password"}) {
            if (h.keys.find(key) == h.keys.end()) {
                fprintf(stderr, "mpmesh: the status probe lacks the key %s\n", key);
                result = 2;
            }
        }
        if (result == 2)
            break;
        const std::string gamePort = portLine.substr(5, portLine.find(' ', 5) - 5);
        if (!SpawnChild(join, {"mpmesh", "--node", "join", "--list", list, "--heartbeat", heartbeat, "--key", kKey,
                               "--port", gamePort})) {
            result = fail("the second player could not be started");
            break;
        }
        const std::string row = WaitFor(master, join, "ROW ", 60000);
        if (row.find("ROW 1 Mesh Room | 1 / 8 | ") != 0 || row.find("Test Crossing (4).kdk") == std::string::npos) {
            result = fail("the browser did not list the one game with its room, players and map");
            break;
        }
        if (WaitFor(master, join, "STAGING join", 60000).empty() ||
            WaitFor(master, host, "STAGING host", 30000).empty()) {
            result = fail("the two players are not both in the staging room");
            break;
        }
        if (WaitFor(master, host, "COMPUTER ", 30000).empty() || WaitFor(master, join, "READY", 30000).empty()) {
            result = fail("slot 2 did not become a computer player, or the second player did not get ready");
            break;
        }
        const std::string hostStart = WaitFor(master, host, "STARTED ", 30000);
        const std::string joinStart = WaitFor(master, join, "STARTED ", 30000);
        if (hostStart.empty() ||
            hostStart.substr(0, hostStart.find(" reporting")) != joinStart.substr(0, joinStart.find(" reporting"))) {
            result = fail("the two machines did not start at the same net turn with the same seed");
            break;
        }
        if (hostStart.find(" slot2 1 reporting 0") == std::string::npos) {
            result = fail("slot 2 is not a computer player at the start, or the game is still reported");
            break;
        }
        const std::string hostTurns = WaitFor(master, host, "TURNS ", 120000);
        const std::string joinTurns = WaitFor(master, join, "TURNS ", 120000);
        if (hostTurns.empty() || hostTurns != joinTurns || hostTurns.find(" syncerrors 0") == std::string::npos) {
            result = fail("the 300 game turns differ or a sync error was seen");
            break;
        }
        result = 0;
    } while (false);
    for (ChildProcess* c : {&host, &join})
        if (c->in >= 0 && write(c->in, "q\n", 2) != 2)
            result = result ? result : 0;
    for (ChildProcess* c : {&host, &join}) {
        if (c->pid > 0) {
            WaitFor(master, *c, "DONE", 5000);
            kill(c->pid, SIGKILL);
            waitpid(c->pid, nullptr, 0);
        }
    }
    printf("mpmesh: %s\n", result == 0 ? "passed" : "FAILED");
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    bool test = false;
    NodeArgs a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--test")
            test = true;
        else if (arg == "--node" && more)
            a.host = std::string(argv[++i]) == "host";
        else if (arg == "--list" && more)
            a.list = static_cast<uint16_t>(atoi(argv[++i]));
        else if (arg == "--heartbeat" && more)
            a.heartbeat = static_cast<uint16_t>(atoi(argv[++i]));
        else if (arg == "--port" && more)
            a.port = static_cast<uint16_t>(atoi(argv[++i]));
        else if (arg == "--key" && more)
            a.key = argv[++i];
    }
    if (test)
        return RunCheck();
    if (a.list == 0 || a.heartbeat == 0 || a.key.empty()) {
        fprintf(stderr, "usage: mpmesh --test\n");
        return 2;
    }
    return RunNode(a);
}
