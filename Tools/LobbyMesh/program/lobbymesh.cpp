// lobbymesh: a multiplayer lobby in two processes on 127.0.0.1, through the
// game's own net game manager, turn manager and pre-game records.
//
//   lobbymesh --test
//     Runs the whole check in the game folder (the working directory) and
//     exits 0 when it holds: a host sets a game up (map, name, options, a
//     computer player); a client finds it by a direct search and joins; the
//     host's settings steps give the client the host's game set-up; the
//     client asks for the host's colour and the host corrects it to the
//     lowest free one; a forged record of the client for the host's slot is
//     ignored on both machines; the client gets ready, the host starts, and
//     both load the level at the same start net turn with the same seed and
//     run their first game turns with the same sync checksums; the client
//     then stays silent for 6 s, the host's lag monitor shows the box of the
//     players it waits for and takes it down once the client is back.
//   lobbymesh --node host|join [--port N]
//     One player of that check (started by --test), talking on stdout; with
//     LOBBYMESH_TRACE set it reports its state once a second on stderr.
//
// Every wait is bounded; the check fails when a step does not happen in time.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AI/AIPlayerProfileManager.h"
#include "Data/DatLoader.h"
#include "Interface/PlayerProfileManager.h"
#include "Models/ModelSystem.h"
#include "FrontEnd/FrontEndLobbyView.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/PresentationFeedback.h"
#include "NetGame/LobbyCommands.h"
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
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "z_standard/Z_Fixed.h"

namespace {

constexpr uint32_t kGameTurnsCompared = 20;
// How long the client stays silent after the compared turns: past the
// session's lag threshold and the monitor's 2 s, short of its 15 s limit.
constexpr uint32_t kSilenceMs = 6000;

void Say(const std::string& line)
{
    printf("%s\n", line.c_str());
    fflush(stdout);
}

uint32_t Mix(uint32_t h, uint32_t v)
{
    return (h ^ v) * 16777619u;
}

uint32_t MixText(uint32_t h, const Z_String& text)
{
    for (char c : text.GetUtf8())
        h = Mix(h, static_cast<uint8_t>(c));
    return Mix(h, 0xFFu);
}

// A digest of the shared game set-up: map, name, options and slots 0..7.
uint32_t SetupDigest()
{
    const GameSetup& g = gGameSetup;
    uint32_t h = 2166136261u;
    h = MixText(h, g.m_MapName);
    h = MixText(h, g.m_GameName);
    for (uint32_t v :
         {g.m_StartMode, uint32_t(g.m_OptionC4), uint32_t(g.m_TimeLimit), uint32_t(g.m_ArmyLevel),
          uint32_t(g.m_TownLevel), uint32_t(g.m_StartResources), uint32_t(g.m_OptionCE), uint32_t(g.m_OptionD0),
          uint32_t(g.m_RiceWatering), uint32_t(g.m_OptionD4), g.m_GameSpeed, g.m_SlotLevels, g.m_TeamStarts})
        h = Mix(h, v);
    for (uint32_t s = 0; s < 8; ++s) {
        const GameSetupSlot& slot = g.m_Slots[s];
        h = MixText(h, slot.m_Name);
        for (uint32_t v : {slot.m_bUsed, slot.m_SlotState, slot.m_EffectiveLevel, slot.m_Clan, slot.m_bClanGroup,
                           uint32_t(slot.m_Colour), uint32_t(slot.m_Team), slot.m_bReady, slot.m_AiProfileValue})
            h = Mix(h, v);
    }
    return h;
}

void SetStateFromLevel(int32_t state)
{
    gGameApp.SetState(state);
}

int RunNode(bool host, uint16_t port)
{
    Level_SetStateSetter(SetStateFromLevel);
    // What the game and the network game tell the player and the lobby goes
    // to the interface and the front end, as the game's start-up installs it.
    static PresentationFeedback sFeedback;
    static FrontEndLobbyView sLobbyView(&LoadLevel);
    InstallFeedback(&sFeedback);
    InstallLobbyView(&sLobbyView);
    if (!gDatLoader.Load(Z_String("Orvane Tessel.Dat")) || !ObjectManager::Init() || !OrderManager::Init() ||
        !UnitManager::Init()) {
        fprintf(stderr, "lobbymesh: the game data or the object pools could not be set up\n");
        return 2;
    }
    // The units' models lie in the Models folder of the game folder, as the
    // start-up finds them.
    if (!GameModels::IsStarted() && std::filesystem::is_directory("Models"))
        GameModels::Start(Z_String(std::filesystem::absolute("Models").string().c_str()));
    // The tenth-degree trigonometric table that the game's turns read, as
    // the start-up builds it.
    Z_InitTrigTables();
    gGameApp.SetState(APP_STATE_FRONT_END);
    gGameSetup.Reset();
    gGameOptions.SetGameMode(GAME_MODE_LAN);
    gNetGameManager.SetPortOverride(0);
    if (host) {
        PlayerProfileManager::SetPlayerName(Z_String("Hostess"));
        Lobby::SelectRoom(LOBBY_ROOM_HOST);
        gGameSetup.GameType = GAME_TYPE_HOST;
        gGameSetup.m_GameName = Z_String("Mesh Duel");
        gGameSetup.m_MapName = Z_String("Test Crossing (4).kdk");
        gGameSetup.m_ArmyLevel = 2;
        gGameSetup.m_StartResources = 3;
        gGameSetup.m_GameSpeed = 6;
        gGameSetup.m_TeamStarts = 1;
    } else {
        PlayerProfileManager::SetPlayerName(Z_String("Guest"));
        gGameSetup.GameType = GAME_TYPE_JOIN;
        gGameSetup.m_HostAddress.SetIP(2, Z_String("127.0.0.1"), port);
    }
    if (!gNetGameManager.OpenSession(0) || !gNetGameManager.StartSession()) {
        fprintf(stderr, "lobbymesh: the session did not start\n");
        return 2;
    }
    if (host) {
        // A computer player of a profile the host knows.
        const float traits[AIPlayerProfileManager::TRAIT_COUNT] = {40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        gNetCommandBuffer.SendSlotState(SLOT_STATE_COMPUTER, 2);
        gNetCommandBuffer.SendSlotAiProfile(2, Z_String("Iron Will"), traits, 3);
    }

    bool saidLagBox = false, saidLagEnd = false;
    uint32_t joinFailure = 0, joins = 0;
    bool saidPort = false, asked = false, startSent = false, saidStart = false, saidTurns = false;
    uint32_t turnHash = 2166136261u, lastTurn = 0, lastTrace = 0;
    const bool trace = getenv("LOBBYMESH_TRACE") != nullptr;
    const uint32_t begin = PlatTime_GetTickCount();
    while (PlatTime_GetTickCount() - begin < 150000) {
        const uint32_t now = static_cast<uint32_t>(gRealTimer.GetTime());
        gTurnManager.SyncNetwork(now);
        if (gTurnManager.IsTurnDue(now)) {
            gTurnManager.DoGameTurn(now);
            if (gTurnManager.GetGameTurn() != lastTurn && gTurnManager.GetGameTurn() <= kGameTurnsCompared) {
                lastTurn = gTurnManager.GetGameTurn();
                turnHash = Mix(Mix(turnHash, lastTurn), gTurnManager.GetLastSyncChecksum());
            }
        }
        const GameSetupSlot& guest = gGameSetup.m_Slots[1];
        // Searching clients learn the game from its settings string.
        if (host && !saidPort && !gNetGameManager.GetLastSettingsString().IsEmpty()) {
            Say("PORT " + std::to_string(gNetGameManager.GetSession().GetPort()));
            saidPort = true;
        }
        // LOBBYMESH_TRACE=1: each node's state once a second on stderr.
        if (trace && now - lastTrace > 1000) {
            lastTrace = now;
            fprintf(stderr,
                    "%s: join %d/%d local %d net %u sent %u synced %d slot1 %s state %u step %d box %s found %u\n",
                    host ? "host" : "join", gNetGameManager.IsJoinActive(), gNetGameManager.GetJoinState(),
                    gNetGameManager.GetLocalPlayerId(), gNetGameManager.GetNetTurn(), gNetGameManager.GetSentNetTurn(),
                    gNetGameManager.GetSyncedCount(), guest.m_Name.GetNarrow(), guest.m_SlotState,
                    gNetGameManager.GetSettingsStep(), MessageBoxScreen::GetText().GetNarrow(),
                    gNetGameManager.GetSession().GetFoundCount());
        }
        // A join that failed or lost its session (a search answer late on a
        // loaded machine) is tried again, as a player would.
        if (!host && joinFailure != gNetGameManager.GetJoinFailure()) {
            joinFailure = gNetGameManager.GetJoinFailure();
            if (joinFailure != 0)
                fprintf(stderr, "lobbymesh: the join failed with text %u\n", joinFailure);
        }
        if (!host && !gNetGameManager.IsJoinActive() && !gNetGameManager.GetSession().IsCreated() && joins < 3) {
            ++joins;
            fprintf(stderr, "lobbymesh: joining again\n");
            if (!gNetGameManager.OpenSession(0) || !gNetGameManager.StartSession()) {
                fprintf(stderr, "lobbymesh: the session did not start again\n");
                return 2;
            }
        }
        if (!host && !asked && guest.m_Name.IsEqual(Z_String("Guest")) && guest.m_SlotState == SLOT_STATE_HUMAN) {
            // The host's colour for itself, a forged team for the host's slot,
            // then ready.
            gNetCommandBuffer.SendSlotColour(gGameSetup.m_Slots[0].m_Colour, 1);
            gNetCommandBuffer.SendSlotTeam(3, 0);
            gNetCommandBuffer.SendSlotReady(1, 1);
            asked = true;
            Say("ASKED");
        }
        if (host && !startSent && guest.m_bReady && guest.m_SlotState == SLOT_STATE_HUMAN &&
            guest.m_Colour != gGameSetup.m_Slots[0].m_Colour && gGameSetup.m_Slots[2].m_bUsed &&
            gNetGameManager.GetSettingsStep() == SETTINGS_STEP_IDLE) {
            Say("SETUP " + std::to_string(SetupDigest()) + " colour " + std::to_string(guest.m_Colour) + " refused " +
                std::to_string(GetRefusedLobbyRecords()) + " team0 " + std::to_string(gGameSetup.m_Slots[0].m_Team));
            gNetCommandBuffer.SendStartGame();
            startSent = true;
        }
        if (!saidStart && gGameSetup.m_StartNetTurn != 0 && gGameApp.GetState() == APP_STATE_IN_GAME) {
            if (!host)
                Say("SETUP " + std::to_string(SetupDigest()) + " colour " + std::to_string(guest.m_Colour) +
                    " refused " + std::to_string(GetRefusedLobbyRecords()) + " team0 " +
                    std::to_string(gGameSetup.m_Slots[0].m_Team));
            Say("STARTED " + std::to_string(gGameSetup.m_StartNetTurn) + " " + std::to_string(gGameSetup.m_GameSeed));
            saidStart = true;
        }
        if (!saidTurns && lastTurn >= kGameTurnsCompared) {
            Say("TURNS " + std::to_string(turnHash));
            saidTurns = true;
            // The client stops answering for a while: the host's lag monitor
            // shows the box of the players it waits for, and takes it down
            // when the client is back.
            if (!host) {
                PlatTime_Sleep(kSilenceMs);
                Say("RESUMED");
            }
        }
        if (host && !saidLagBox && gNetGameManager.IsLagBoxShown()) {
            Say("LAGBOX " + MessageBoxScreen::GetText().GetUtf8());
            saidLagBox = true;
        }
        if (host && saidLagBox && !saidLagEnd && !gNetGameManager.IsLagBoxShown()) {
            Say("LAGEND");
            saidLagEnd = true;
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
    // The process ends here; the session's peer notices it leave.
    _exit(0);
}

// --- The check -------------------------------------------------------------------------

typedef ChildProcess Child;

// The first line of the child that starts with the prefix; empty when none
// came in time.
std::string WaitFor(Child& c, const std::string& prefix, uint32_t ms)
{
    return WaitForLine(c, prefix, ms);
}

int RunCheck()
{
    signal(SIGPIPE, SIG_IGN);
    Child host, join;
    host.name = "host";
    join.name = "join";
    int result = 1;
    auto fail = [](const char* what) {
        fprintf(stderr, "lobbymesh: %s\n", what);
        return 1;
    };
    do {
        if (!SpawnChild(host, {"lobbymesh", "--node", "host"})) {
            result = fail("the host could not be started");
            break;
        }
        const std::string portLine = WaitFor(host, "PORT ", 20000);
        if (portLine.empty()) {
            result = fail("the host did not open its session");
            break;
        }
        if (!SpawnChild(join, {"lobbymesh", "--node", "join", "--port", portLine.substr(5)})) {
            result = fail("the client could not be started");
            break;
        }
        if (WaitFor(join, "ASKED", 90000).empty()) {
            result = fail("the client did not join and get its slot");
            break;
        }
        const std::string hostSetup = WaitFor(host, "SETUP ", 30000);
        const std::string joinSetup = WaitFor(join, "SETUP ", 30000);
        if (hostSetup.empty() || hostSetup != joinSetup) {
            result = fail("the two game set-ups differ at the start");
            break;
        }
        // The host and the computer player hold colours 0 and 1: the client's
        // request for 0 became 2. Its forged team for the host's slot was
        // ignored, and counted, on both machines.
        if (hostSetup.find(" colour 2 refused 1 team0 0") == std::string::npos) {
            result = fail("the colour was not corrected or the forged record not ignored");
            break;
        }
        const std::string hostStart = WaitFor(host, "STARTED ", 30000);
        const std::string joinStart = WaitFor(join, "STARTED ", 30000);
        if (hostStart.empty() || hostStart != joinStart) {
            result = fail("the two machines did not start at the same net turn with the same seed");
            break;
        }
        const std::string hostTurns = WaitFor(host, "TURNS ", 30000);
        const std::string joinTurns = WaitFor(join, "TURNS ", 30000);
        if (hostTurns.empty() || hostTurns != joinTurns) {
            result = fail("the first game turns differ");
            break;
        }
        if (WaitFor(host, "LAGBOX ", 30000).empty() || WaitFor(join, "RESUMED", 30000).empty() ||
            WaitFor(host, "LAGEND", 30000).empty()) {
            result = fail("the host's lag monitor did not wait for the silent client and let it go on");
            break;
        }
        result = 0;
    } while (false);
    for (Child* c : {&host, &join})
        if (c->in >= 0 && write(c->in, "q\n", 2) != 2)
            result = result ? result : 0;
    for (Child* c : {&host, &join}) {
        if (c->pid > 0) {
            WaitFor(*c, "DONE", 5000);
            // The wait reaps a child that ended: its pid is then -1, which kill
            // would take for every process there is.
            if (c->pid > 0) {
                kill(c->pid, SIGKILL);
                waitpid(c->pid, nullptr, 0);
            }
        }
    }
    printf("lobbymesh: %s\n", result == 0 ? "passed" : "FAILED");
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    bool test = false, host = false;
    uint16_t port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--test")
            test = true;
        else if (a == "--node" && i + 1 < argc)
            host = std::string(argv[++i]) == "host";
        else if (a == "--port" && i + 1 < argc)
            port = static_cast<uint16_t>(atoi(argv[++i]));
    }
    if (test)
        return RunCheck();
    if (argc < 3) {
        fprintf(stderr, "usage: lobbymesh --test\n");
        return 2;
    }
    return RunNode(host, port);
}
