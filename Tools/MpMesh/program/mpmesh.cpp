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
//   mpmesh --test --direct
//     The same game by direct address, without a list server: the host
//     hosts from the direct-address set-up on 127.0.0.1, the other player
//     types 127.0.0.1 on the direct-address screen and joins; the address is
//     remembered in its settings store (read back after reopening it); then
//     staging, the computer player, ready, start and 300 turns as above.
//   mpmesh --test --direct --send-map
//     The direct game on a two-player map that only the host has: the
//     second player runs in a folder of its own whose Levels lack the map;
//     the host's start button leads to the transfer while the file is on its
//     way; the file arrives whole (the same bytes as the host's), the second
//     player gets ready, the host starts, and both run 300 game turns alike.
//   mpmesh --node host|join [--direct] [--send-map] [--folder F] --list P
//          --heartbeat P --key K [--port N]
//     One player of that check (started by --test), talking on stdout; with
//     --folder it plays from that game folder.
//
// Every wait is bounded; the check fails when a step does not happen in time.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AI/AIPlayerProfileManager.h"
#include "Data/DatLoader.h"
#include "FrontEnd/DirectIpScreen.h"
#include "FrontEnd/FrontEndLobbyView.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/GameBrowser.h"
#include "FrontEnd/InternetSettings.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/QueryReporter.h"
#include "FrontEnd/SettingsTexts.h"
#include "FrontEnd/PresentationFeedback.h"
#include "Interface/InterfaceManager.h"
#include "Interface/PlayerProfileManager.h"
#include "Models/ModelSystem.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatTime.h"
#include "Shell/GameApp.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "GameFlow/LevelStart.h"
#include "Tools/ChildProcess/ChildProcess.h"
#include "Tools/Master/MasterServer.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_ListBox.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_Registry.h"

namespace {

constexpr uint32_t kGameTurns = 300;
const char kKey[] = "Mq7tZ2";
// The map the host sends in the --send-map check.
const char kSentMap[] = "Test Valley (2).kdk";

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
    bool direct = false;
    bool sendMap = false;
    std::string folder;
    std::string key;
};

// The number of map transfers the session runs.
uint32_t CountTransfers()
{
    uint32_t n = 0;
    gNetGameManager.EnumerateTransfers([](const SessionTransfer&, void* u) { ++*static_cast<uint32_t*>(u); }, &n);
    return n;
}

int RunNode(const NodeArgs& a)
{
    if (!a.folder.empty()) {
        // The process's folder for the checks here, the game's own for its files.
        if (chdir(a.folder.c_str()) != 0 || !Z_SetCurrentDirectory(Z_String(a.folder.c_str()))) {
            fprintf(stderr, "mpmesh: the game folder %s cannot be entered\n", a.folder.c_str());
            return 2;
        }
        Z_RefreshStartupDirectory();
    }
    Level_SetStateSetter(SetStateFromLevel);
    // What the game and the network game tell the player and the lobby goes
    // to the interface and the front end, as the game's start-up installs it.
    static PresentationFeedback sFeedback;
    static FrontEndLobbyView sLobbyView(&LoadLevel);
    InstallFeedback(&sFeedback);
    InstallLobbyView(&sLobbyView);
    if (!gDatLoader.Load(Z_String("Orvane Tessel.Dat")) || !ObjectManager::Init() || !OrderManager::Init() ||
        !UnitManager::Init()) {
        fprintf(stderr, "mpmesh: the game data or the object pools could not be set up\n");
        return 2;
    }
    // The units' models lie in the Models folder of the game folder, as the
    // start-up finds them.
    if (!GameModels::IsStarted() && std::filesystem::is_directory("Models"))
        GameModels::Start(Z_String(std::filesystem::absolute("Models").string().c_str()));
    // The tenth-degree trigonometric table that the game's turns read, as
    // the start-up builds it.
    Z_InitTrigTables();
    InternetSettings settings;
    settings.masterServer = "127.0.0.1";
    settings.masterListPort = a.list;
    settings.masterHeartbeatPort = a.heartbeat;
    settings.gameKey = a.key;
    settings.queryPortBase = 0;
    InternetSettings::Set(settings);
    gGameApp.SetState(APP_STATE_FRONT_END);
    gGameSetup.Reset();
    gGameOptions.SetGameMode(a.direct ? GAME_MODE_DIRECT : GAME_MODE_INTERNET);
    Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
    gNetGameManager.SetPortOverride(0);
    InterfaceManager::SetDisplayMode(INTERFACE_MODE_MENU);
    if (a.host) {
        // The computer players' profiles are those of the game folder; the
        // host's choice of room counts its player as ready.
        AIPlayerProfileManager::Init();
        if (!Lobby::EnterAsHost(Z_String("Hostess"), Z_String())) {
            fprintf(stderr, "mpmesh: the game could not be hosted\n");
            return 2;
        }
        Say("HOSTED");
        gGameSetup.m_GameName = Z_String("Mesh Room");
        gGameSetup.m_MapName = Z_String(a.sendMap ? kSentMap : "Test Crossing (4).kdk");
        QueryReporter::NotifyStateChanged();
        gNetGameManager.BuildSettingsString();
        if (!a.direct && !QueryReporter::IsActive()) {
            fprintf(stderr, "mpmesh: the game is not reported\n");
            return 2;
        }
    } else if (a.direct) {
        // The direct-address screen: the typed address, then Join.
        GameBrowser::SetGamePort(a.port);
        PlayerProfileManager::SetPlayerName(Z_String("Guest"));
        if (!CreateDirectIpScreen() || !DirectIpScreen::Get().Open()) {
            fprintf(stderr, "mpmesh: the direct-address screen could not be opened\n");
            return 2;
        }
        Z_Control* edit = DirectIpScreen::Get().Find(DIRECT_IP_ADDRESS);
        if (edit == nullptr || edit->GetType() != ZCT_EDITBOX) {
            fprintf(stderr, "mpmesh: the direct-address screen has no address box\n");
            return 2;
        }
        static_cast<Z_EditBox*>(edit)->SetText(Z_String("127.0.0.1"));
        DirectIpScreen::Get().Join();
        // The staging rooms are not built: the join's waiting box goes away
        // without an answer (which would leave), the screen leaves the menu
        // stack and the join goes on under the lobby layer.
        MessageBoxScreen::Dismiss();
        InterfaceManager::CloseAllScreens();
        Z_RegClose();
        Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
        Z_String remembered;
        Z_RegReadString(Z_String("LastDirectIPAddress"), &remembered);
        Say("REMEMBERED " + remembered.GetUtf8());
    } else {
        GameBrowser::SetGamePort(a.port);
        if (!GameBrowser::Create() || !GameBrowser::Get().Open()) {
            fprintf(stderr, "mpmesh: the game browser could not be opened\n");
            return 2;
        }
    }

    bool listed = a.direct, joined = a.direct && !a.host, staged = false, computerSet = false, readySent = false;
    bool startSent = false, saidStart = false, saidTurns = false, saidPort = false, saidSending = false;
    bool mapArrived = false;
    uint32_t turnHash = 2166136261u, lastTurn = 0, syncErrors = 0, lastTrace = 0;
    const bool trace = getenv("MPMESH_TRACE") != nullptr;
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
        // Searching players learn the game from its settings string, built
        // once the host's own slot is taken.
        if (a.host && !saidPort && !gNetGameManager.GetLastSettingsString().IsEmpty()) {
            Say("PORT " + std::to_string(gNetGameManager.GetSession().GetPort()));
            saidPort = true;
        }
        // MPMESH_TRACE=1: each node's state once a second on stderr.
        if (trace && now - lastTrace > 1000) {
            lastTrace = now;
            fprintf(stderr, "%s: join %d/%d local %d net %u slot1 %s state %u room %d box %s failure %u\n",
                    a.host ? "host" : "join", gNetGameManager.IsJoinActive(), gNetGameManager.GetJoinState(),
                    gNetGameManager.GetLocalPlayerId(), gNetGameManager.GetNetTurn(), guest.m_Name.GetNarrow(),
                    guest.m_SlotState, Lobby::GetRoomChoice(), MessageBoxScreen::GetText().GetNarrow(),
                    gNetGameManager.GetJoinFailure());
        }
        if (!a.host && !listed && GameBrowser::Get().IsOpen() && !GameBrowser::Get().IsOpening()) {
            Z_Screen* screen = GameBrowser::Get().GetScreen();
            Z_Control* c = screen->FindControl(BROWSER_NAMES);
            Z_ListBox* names = c != nullptr && c->GetType() == ZCT_LISTBOX ? static_cast<Z_ListBox*>(c) : nullptr;
            GameListEntry e;
            // The host's own slot is taken once its first net turns ran:
            // until then the game shows "0 / 8". The list is fetched again
            // after each pass.
            if (names != nullptr && names->GetRowCount() > 0 && GameList::GetDisplayedEntry(0, e) &&
                e.players.IsEqual(Z_String("1 / 8"))) {
                Say("ROW " + std::to_string(names->GetRowCount()) + " " + e.name.GetUtf8() + " | " +
                    e.players.GetUtf8() + " | " + e.mapName.GetUtf8() + " | " + e.mapFile.GetUtf8());
                names->SetSelection(0);
                screen->m_Callbacks.listSelection(names, screen);
                listed = true;
                PlayerProfileManager::SetPlayerName(Z_String("Guest"));
                if (!GameBrowser::Get().JoinSelectedGame()) {
                    fprintf(stderr, "mpmesh: the join was refused: %s\n", MessageBoxScreen::GetText().GetNarrow());
                    return 2;
                }
                // The staging rooms are not built: the join's waiting box
                // goes away without an answer (which would leave), the
                // browser leaves the menu stack and the join goes on under
                // the lobby layer.
                MessageBoxScreen::Dismiss();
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
        // The host's start button leads to the transfer while the map is on
        // its way.
        if (a.sendMap && a.host && !saidSending && CountTransfers() > 0) {
            Say("SENDING " + std::to_string(CountTransfers()));
            saidSending = true;
        }
        if (a.sendMap && !a.host && !mapArrived && gGameSetup.m_MapName.IsEqual(Z_String(kSentMap)) &&
            CountTransfers() == 0 && std::filesystem::is_regular_file(std::string("Levels/") + kSentMap)) {
            Say("MAP " + std::to_string(std::filesystem::file_size(std::string("Levels/") + kSentMap)));
            mapArrived = true;
        }
        if (a.host && staged && !computerSet && !a.sendMap && gNetGameManager.GetSettingsStep() == SETTINGS_STEP_IDLE) {
            // The kind selector's random computer row: a profile drawn from
            // those offered (the first, default one is not offered when there
            // are several).
            const uint32_t count = AIPlayerProfileManager::GetCount();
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
        if (!a.host && staged && !readySent &&
            (a.sendMap ? mapArrived : gGameSetup.m_Slots[2].m_SlotState == SLOT_STATE_COMPUTER)) {
            gNetCommandBuffer.SendSlotReady(1, 1);
            readySent = true;
            Say("READY");
        }
        if (a.host && !startSent && guest.m_bReady && (a.sendMap || gGameSetup.m_Slots[2].m_bUsed) &&
            CountTransfers() == 0 && gNetGameManager.GetSettingsStep() == SETTINGS_STEP_IDLE) {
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
    return WaitForLine(c, prefix, ms, [&] { master.Step(2); });
}

bool MasterSaid(const std::string& start)
{
    for (const std::string& l : sMasterLog)
        if (l.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

// A game folder for the second player of the --send-map check: every entry
// of the game folder linked, but a Levels folder of its own without the map.
bool MakeFolderWithoutMap(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path game = fs::current_path();
    std::error_code e;
    for (const fs::directory_entry& entry : fs::directory_iterator(game, e))
        if (entry.path().filename() != "Levels" && !e)
            fs::create_symlink(entry.path(), folder / entry.path().filename(), e);
    if (e || !fs::create_directory(folder / fs::path("Levels"), e))
        return false;
    for (const fs::directory_entry& level : fs::directory_iterator(game / "Levels", e))
        if (level.path().filename() != kSentMap && !e)
            fs::create_symlink(level.path(), folder / fs::path("Levels") / level.path().filename(), e);
    return !e && fs::is_regular_file(game / "Levels" / kSentMap);
}

std::string FileBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

int RunCheck(bool direct, bool sendMap)
{
    signal(SIGPIPE, SIG_IGN);
    // The players' settings stores live in a folder of this run.
    char stores[] = "/tmp/mpmesh-XXXXXX";
    if (mkdtemp(stores) == nullptr) {
        fprintf(stderr, "mpmesh: no folder for the settings stores\n");
        return 1;
    }
    setenv("OT_REGISTRY_DIR", stores, 1);
    const std::string joinFolder = std::string(stores) + "/game";
    if (sendMap && (!std::filesystem::create_directory(joinFolder) || !MakeFolderWithoutMap(joinFolder))) {
        fprintf(stderr, "mpmesh: no game folder without the map for the second player\n");
        std::filesystem::remove_all(stores);
        return 1;
    }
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
        const std::string mode = direct ? "--direct" : "--internet";
        std::vector<std::string> hostArgs = {"mpmesh", "--node",      "host",    mode,    "--list",
                                             list,     "--heartbeat", heartbeat, "--key", kKey};
        if (sendMap)
            hostArgs.push_back("--send-map");
        if (!SpawnChild(host, hostArgs)) {
            result = fail("the host could not be started");
            break;
        }
        if (WaitFor(master, host, "HOSTED", 30000).empty()) {
            result = fail("the host did not host its game");
            break;
        }
        // The first heartbeat goes at the host's first frame: within a second
        // of its hosting.
        const uint32_t reported = PlatTime_GetTickCount();
        while (!direct && !MasterSaid("heartbeat ") && PlatTime_GetTickCount() - reported < 5000)
            master.Step(2);
        const uint32_t heardAfter = PlatTime_GetTickCount() - reported;
        const std::string portLine = WaitFor(master, host, "PORT ", 30000);
        if (portLine.empty()) {
            result = fail("the host did not open its session");
            break;
        }
        const std::string gamePort = portLine.substr(5, portLine.find(' ', 5) - 5);
        if (direct) {
            std::vector<std::string> joinArgs = {"mpmesh",      "--node",  "join",  mode, "--list", list,
                                                 "--heartbeat", heartbeat, "--key", kKey, "--port", gamePort};
            if (sendMap)
                joinArgs.insert(joinArgs.end(), {"--send-map", "--folder", joinFolder});
            if (!SpawnChild(join, joinArgs)) {
                result = fail("the second player could not be started");
                break;
            }
            if (WaitFor(master, join, "REMEMBERED 127.0.0.1", 30000).empty()) {
                result = fail("the joined address was not remembered");
                break;
            }
        }
        if (direct) {
            if (MasterSaid("heartbeat ")) {
                result = fail("a direct-address game was reported to the list server");
                break;
            }
        } else if (!MasterSaid("heartbeat ") || heardAfter > 1000) {
            result = fail("the list server did not have the host's heartbeat within a second");
            break;
        }
        if (!direct) {
            while (!MasterSaid("validated ") && PlatTime_GetTickCount() - reported < 10000)
                master.Step(2);
            if (!MasterSaid("validated ") || master.GetHosts().empty()) {
                result = fail("the host did not answer the secure probe");
                break;
            }
            const MasterServer::Host& h = master.GetHosts()[0];
            for (const char* key : {"gamename", "gamever", "hostname", "hostport", "mapfile", "numplayers",
                                    "maxplayers", "gamemode", "version", "sarmysize", "stimelimit", "password"}) {
                if (h.keys.find(key) == h.keys.end()) {
                    fprintf(stderr, "mpmesh: the status probe lacks the key %s\n", key);
                    result = 2;
                }
            }
            if (result == 2)
                break;
            if (!SpawnChild(join, {"mpmesh", "--node", "join", mode, "--list", list, "--heartbeat", heartbeat, "--key",
                                   kKey, "--port", gamePort})) {
                result = fail("the second player could not be started");
                break;
            }
            const std::string row = WaitFor(master, join, "ROW ", 60000);
            if (row.find("ROW 1 Mesh Room | 1 / 8 | ") != 0 || row.find("Test Crossing (4).kdk") == std::string::npos) {
                result = fail("the browser did not list the one game with its room, players and map");
                break;
            }
        }
        if (WaitFor(master, join, "STAGING join", 60000).empty() ||
            WaitFor(master, host, "STAGING host", 30000).empty()) {
            result = fail("the two players are not both in the staging room");
            break;
        }
        if (sendMap) {
            const std::string sent = std::string("Levels/") + kSentMap;
            if (WaitFor(master, host, "SENDING 1", 30000).empty() || WaitFor(master, join, "MAP ", 60000).empty()) {
                result = fail("the map was not sent, or did not arrive");
                break;
            }
            const std::string original = FileBytes(sent);
            if (original.empty() || FileBytes(joinFolder + "/" + sent) != original) {
                result = fail("the map that arrived is not the host's");
                break;
            }
        } else if (WaitFor(master, host, "COMPUTER ", 30000).empty()) {
            result = fail("slot 2 did not become a computer player");
            break;
        }
        if (WaitFor(master, join, "READY", 30000).empty()) {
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
        if (hostStart.find(sendMap ? " reporting 0" : " slot2 1 reporting 0") == std::string::npos) {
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
            // The wait reaps a child that ended: its pid is then -1, which kill
            // would take for every process there is.
            if (c->pid > 0) {
                kill(c->pid, SIGKILL);
                waitpid(c->pid, nullptr, 0);
            }
        }
    }
    std::filesystem::remove_all(stores);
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
        else if (arg == "--direct")
            a.direct = true;
        else if (arg == "--send-map")
            a.sendMap = true;
        else if (arg == "--folder" && more)
            a.folder = argv[++i];
        else if (arg == "--key" && more)
            a.key = argv[++i];
    }
    if (test)
        return RunCheck(a.direct, a.sendMap);
    if (a.list == 0 || a.heartbeat == 0 || a.key.empty()) {
        fprintf(stderr, "usage: mpmesh --test\n");
        return 2;
    }
    return RunNode(a);
}
