// The net game manager's lobby services: the settings steps for players
// entering the host's lobby, the settings string, the ping table, the
// password check of late joiners, the session messages and the map files
// players send each other.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Game/GameOptions.h"
#include "NetGame/MapFiles.h"
#include "Z_Network/SessionPTP.h"
#include "support/LobbyFixture.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_File.h"

namespace {

class NetGameLobbyTest : public LobbyTest
{
protected:
    // One step of the settings sequence and the records it wrote.
    static std::vector<uint8_t> Step()
    {
        return Built([](NetCommandBuffer&) { gNetGameManager.SendSettingsToNewPlayers(); });
    }
};

TEST_F(NetGameLobbyTest, PlayersEnteringOneAfterAnotherRestartTheStepsAndAreAllReleasedAtTheEnd)
{
    gNetGameManager.SendSlotSettings(1);
    EXPECT_EQ(gNetGameManager.GetSettingsStep(), 0);
    Step();
    Step();
    gNetGameManager.SendSlotSettings(2);
    EXPECT_EQ(gNetGameManager.GetSettingsStep(), 0);
    std::vector<std::vector<uint16_t>> steps;
    while (gNetGameManager.GetSettingsStep() < SETTINGS_STEP_IDLE)
        steps.push_back(Ids(Step()));
    ASSERT_EQ(steps.size(), 10u);
    EXPECT_EQ(steps[0].front(), LOBBYCMD_MAP);
    EXPECT_EQ(steps[1].back(), LOBBYCMD_GAME_SPEED);
    const std::vector<uint16_t> release = {LOBBYCMD_PLAYER_SYNCED, LOBBYCMD_SLOT_STATE, LOBBYCMD_PLAYER_SYNCED,
                                           LOBBYCMD_SLOT_STATE};
    ASSERT_GE(steps[9].size(), release.size());
    EXPECT_EQ(std::vector<uint16_t>(steps[9].end() - 4, steps[9].end()), release);
    EXPECT_TRUE(Step().empty());
}

TEST_F(NetGameLobbyTest, TheSettingsStepsRebuildTheHostsGameSetUp)
{
    GameSetup& g = gGameSetup;
    g.m_MapName = Z_String("Test Crossing (4).kdk");
    g.m_GameName = Z_String("Evening Duel");
    g.m_StartMode = 1;
    g.m_OptionC4 = 2;
    g.m_TimeLimit = 3;
    g.m_ArmyLevel = 2;
    g.m_TownLevel = 1;
    g.m_StartResources = 4;
    g.m_OptionCE = 5;
    g.m_OptionD0 = 6;
    g.m_RiceWatering = 1;
    g.m_OptionD4 = 7;
    g.m_SlotLevels = 1;
    g.m_TeamStarts = 1;
    g.m_GameSpeed = 8;
    UseSlot(0, 4, 1);
    g.m_Slots[0].m_Name = Z_String("Hostess");
    g.m_Slots[0].m_Clan = 3;
    g.m_Slots[0].m_bClanGroup = 1;
    g.m_Slots[0].m_EffectiveLevel = g.m_Slots[0].m_RequestedLevel = 3;
    float traits[AIPlayerProfileManager::TRAIT_COUNT] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    UseSlot(1, 2, 2);
    g.m_Slots[1].m_SlotState = SLOT_STATE_COMPUTER;
    g.m_Slots[1].m_Name = Z_String("Iron Will");
    g.m_Slots[1].m_AiProfileIndex = AIPlayerProfileManager::RegisterProfile(g.m_Slots[1].m_Name, traits);
    g.m_Slots[1].m_AiProfileValue = 9;
    g.m_Slots[1].m_Clan = 5;
    g.m_Slots[2].m_SlotState = SLOT_STATE_CLOSED;
    const GameSetup host = g;

    gNetGameManager.SendSlotSettings(1);
    std::vector<uint8_t> all;
    while (gNetGameManager.GetSettingsStep() < SETTINGS_STEP_IDLE) {
        const std::vector<uint8_t> step = Step();
        all.insert(all.end(), step.begin(), step.end());
    }
    g.Reset();
    // Applied as a client's executors apply the host's records (one
    // buffer of them at a time on the wire; the order is what counts).
    gNetCommandBuffer.SetSender(0);
    for (size_t at = 0; at < all.size();) {
        const uint16_t id = Z_ReadLE16(all.data() + at);
        uint32_t size = LobbyCommandSize(id), lo = 0, hi = 0;
        const bool variable = LobbyCommandVariableLimits(id, &lo, &hi);
        const uint32_t left = static_cast<uint32_t>(all.size() - at);
        LobbyCommandExecutor exec = NetCommandBuffer::GetLobbyExecutor(id);
        ASSERT_NE(exec, nullptr) << id;
        const uint32_t used = exec(gNetCommandBuffer, all.data() + at, variable ? std::min(left, hi) : size);
        ASSERT_NE(used, 0u) << id;
        at += variable ? used : size;
    }
    gNetCommandBuffer.SetSender(-1);

    EXPECT_TRUE(g.m_MapName.IsEqual(host.m_MapName));
    EXPECT_TRUE(g.m_GameName.IsEqual(host.m_GameName));
    EXPECT_EQ(g.m_StartMode, host.m_StartMode);
    EXPECT_EQ(g.m_OptionC4, host.m_OptionC4);
    EXPECT_EQ(g.m_TimeLimit, host.m_TimeLimit);
    EXPECT_EQ(g.m_ArmyLevel, host.m_ArmyLevel);
    EXPECT_EQ(g.m_TownLevel, host.m_TownLevel);
    EXPECT_EQ(g.m_StartResources, host.m_StartResources);
    EXPECT_EQ(g.m_OptionCE, host.m_OptionCE);
    EXPECT_EQ(g.m_OptionD0, host.m_OptionD0);
    EXPECT_EQ(g.m_RiceWatering, host.m_RiceWatering);
    EXPECT_EQ(g.m_OptionD4, host.m_OptionD4);
    EXPECT_EQ(g.m_SlotLevels, host.m_SlotLevels);
    EXPECT_EQ(g.m_TeamStarts, host.m_TeamStarts);
    EXPECT_EQ(g.m_GameSpeed, host.m_GameSpeed);
    for (uint32_t s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        const GameSetupSlot &a = g.m_Slots[s], &b = host.m_Slots[s];
        EXPECT_EQ(a.m_bUsed, b.m_bUsed);
        EXPECT_EQ(a.m_SlotState, b.m_SlotState);
        EXPECT_TRUE(a.m_Name.IsEqual(b.m_Name));
        EXPECT_EQ(a.m_EffectiveLevel, b.m_EffectiveLevel);
        EXPECT_EQ(a.m_Clan, b.m_Clan);
        EXPECT_EQ(a.m_bClanGroup, b.m_bClanGroup);
        EXPECT_EQ(a.m_Colour, b.m_Colour);
        EXPECT_EQ(a.m_Team, b.m_Team);
        EXPECT_EQ(a.m_bReady, b.m_bReady);
        EXPECT_EQ(a.m_AiProfileValue, b.m_AiProfileValue);
    }
}

// A feedback recorder that knows one player profile's choices, as the
// player's profiles would answer for its name.
class ProfileRecorder : public FeedbackRecorder
{
public:
    bool FindProfileChoices(const Z_String& name, ProfileChoices& out) override
    {
        FeedbackRecorder::FindProfileChoices(name, out);
        if (!name.IsEqual(m_Name))
            return false;
        out = m_Choices;
        return true;
    }
    Z_String m_Name;
    ProfileChoices m_Choices;
};

// A lobby recorder that shows the local player's name, ready.
class NamedLobbyRecorder : public LobbyRecorder
{
public:
    Z_String PlayerName() override { return m_Name; }
    int32_t LocalReady() override { return 1; }
    Z_String m_Name;
};

TEST_F(NetGameLobbyTest, TheHostAnnouncesItsOwnSlotFromTheProfileOfItsName)
{
    // The lobby's player name and the player's profiles are the front end's:
    // their doors answer here.
    ProfileRecorder feedback;
    feedback.m_Name = Z_String("hostess");
    feedback.m_Choices.level = 4;
    feedback.m_Choices.clan = 3;
    feedback.m_Choices.colour = 5;
    feedback.m_Choices.consoleMode = 1;
    NamedLobbyRecorder lobby;
    lobby.m_Name = Z_String("hostess");
    InstallFeedback(&feedback);
    InstallLobbyView(&lobby);

    const std::vector<uint8_t> records = Built([](NetCommandBuffer&) { gNetGameManager.SendSlotSettings(0); });
    EXPECT_EQ(feedback.Lines().back(), "FindProfileChoices hostess");
    EXPECT_EQ(Ids(records),
              (std::vector<uint16_t>{LOBBYCMD_SLOT_STATE, LOBBYCMD_SLOT_NAME, LOBBYCMD_SLOT_LEVEL, LOBBYCMD_SLOT_CLAN,
                                     LOBBYCMD_SLOT_COLOUR, LOBBYCMD_SLOT_TEAM, LOBBYCMD_SLOT_READY}));
    EXPECT_EQ(gGameSetup.m_ChatSound, 1u);
    EXPECT_EQ(Run(0, records), 1);
    const GameSetupSlot& slot = gGameSetup.m_Slots[0];
    EXPECT_EQ(slot.m_SlotState, SLOT_STATE_HUMAN);
    EXPECT_STREQ(slot.m_Name.GetNarrow(), "hostess");
    EXPECT_EQ(slot.m_RequestedLevel, 4u);
    EXPECT_EQ(slot.m_Clan, 3u);
    EXPECT_EQ(slot.m_Colour, 5);
    EXPECT_EQ(slot.m_bReady, 1u);

    InstallLobbyView(&m_Lobby);
    InstallFeedback(&m_Feedback);
}

TEST_F(NetGameLobbyTest, TheSettingsStringNamesTheGameForSearchingClients)
{
    gGameOptions.SetGameMode(GAME_MODE_LAN);
    gGameSetup.m_GameName = Z_String("Duel");
    gGameSetup.m_MapName = Z_String("Test Crossing (4).kdk");
    gGameSetup.m_ArmyLevel = 2;
    gGameSetup.m_GameSpeed = 6;
    gGameSetup.m_LateJoinFlag = 1;
    UseSlot(0, 0);
    gGameSetup.m_Slots[1].m_SlotState = SLOT_STATE_COMPUTER;
    gGameSetup.m_Slots[5].m_SlotState = SLOT_STATE_CLOSED;
    gNetGameManager.BuildSettingsString();
    const Z_String& text = gNetGameManager.GetLastSettingsString();
    std::vector<std::string> fields;
    std::string field;
    for (char c : text.GetUtf8()) {
        if (c == 30) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.empty()) << "every field ends with the separator";
    ASSERT_EQ(fields.size(), 16u);
    EXPECT_EQ(fields[0], "1");
    EXPECT_EQ(fields[1], "0.99");
    EXPECT_EQ(fields[2], "Duel");
    EXPECT_EQ(fields[3], "2 / 7");
    EXPECT_EQ(fields[4], "Test Crossing (4).kdk");
    EXPECT_EQ(fields[6], "2");
    EXPECT_EQ(fields[14], "6");
    EXPECT_EQ(fields[15], "1");
    // The session carries it as its name.
    char name[256] = {};
    const uint32_t length = gNetGameManager.GetSession().GetSessionName(name, sizeof name - 1);
    EXPECT_EQ(std::string(name, length), text.GetUtf8());
    // A direct-address game says so; a skirmish is never listed.
    gGameOptions.SetGameMode(GAME_MODE_DIRECT);
    gNetGameManager.BuildSettingsString();
    EXPECT_EQ(gNetGameManager.GetLastSettingsString().GetUtf8()[0], '0');
    gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
    gGameSetup.m_GameName = Z_String("Other");
    gNetGameManager.BuildSettingsString();
    EXPECT_EQ(gNetGameManager.GetLastSettingsString().GetUtf8()[0], '0');
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
}

TEST_F(NetGameLobbyTest, APingSlotInUseIsFreedAndTheNewPingNotRecorded)
{
    EXPECT_TRUE(gNetGameManager.RegisterPing(1, 5));
    EXPECT_FALSE(gNetGameManager.RegisterPing(1, 105));
    EXPECT_EQ(gNetGameManager.CompletePing(5), -1);
    EXPECT_TRUE(gNetGameManager.RegisterPing(2, 7));
    PlatTime_FakeAdvance(250);
    EXPECT_EQ(gNetGameManager.CompletePing(107), 250);
    EXPECT_EQ(gNetGameManager.CompletePing(7), -1);
}

// A lobby recorder whose staging room is open or not.
class RoomRecorder : public LobbyRecorder
{
public:
    bool HasStagingRoom() override { return m_Open; }
    bool m_Open = false;
};

TEST_F(NetGameLobbyTest, LatencyFiguresReachTheLobbyOnlyWhileAStagingRoomIsOpen)
{
    RoomRecorder room;
    InstallLobbyView(&room);
    UseSlot(0, 0);
    gNetCommandBuffer.SetSender(-1);
    auto probe = [] {
        gTurnManager.PollLatency(PlatTime_GetTickCount() + 5000);
        for (int i = 0; i < 4; ++i) {
            PlatTime_FakeAdvance(10);
            gNetGameManager.Update();
        }
    };
    gTurnManager.PollLatency(PlatTime_GetTickCount());
    probe();
    EXPECT_EQ(room.Count("SlotSetting"), 0u);
    // With the room open the probes and the latency display give the lobby
    // the round trip of every present player's slot.
    room.m_Open = true;
    probe();
    bool answered = false;
    for (const std::string& line : room.Lines())
        answered = answered || line.rfind("SlotSetting 0 ", 0) == 0;
    EXPECT_TRUE(answered);
    InstallLobbyView(&m_Lobby);
}

TEST_F(NetGameLobbyTest, ALateJoinerIsKickedAtItsTurnUnlessItsPasswordArrivesFirst)
{
    gGameSetup.m_Password = Z_String("Sesame");
    auto message = [](uint16_t type, const char* text) {
        Bytes b;
        b.U16(type);
        for (const char* p = text; *p; ++p)
            b.U16(static_cast<uint8_t>(*p));
        return b.U16(0).Data();
    };
    const uint32_t turn = gNetGameManager.GetNetTurn();
    gNetGameManager.AddLateJoin(1, turn);
    gNetGameManager.AddLateJoin(2, turn);
    gNetCommandBuffer.SetSender(1);
    std::vector<uint8_t> m = message(NETMSG_PASSWORD, "Wrong");
    HandleSessionMessage(m.data(), static_cast<uint32_t>(m.size()));
    m = message(NETMSG_PASSWORD, "sesame");
    gNetCommandBuffer.SetSender(2);
    HandleSessionMessage(m.data(), static_cast<uint32_t>(m.size()));
    gNetCommandBuffer.SetSender(-1);
    EXPECT_EQ(gNetGameManager.GetLateJoinCount(), 1u);
    gNetGameManager.Update();
    uint32_t size = 0;
    const uint8_t* data = gNetCommandBuffer.GetData(&size);
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), Bytes().U16(LOBBYCMD_KICK).U16(1).Data());
    EXPECT_EQ(gNetGameManager.GetLateJoinCount(), 0u);
    gNetCommandBuffer.Reset();

    // In a running game the record would read as another command: the host
    // drops the player itself, and its slot opens again.
    UseSlot(3, 3);
    gNetGameManager.SetInGameCommands(1);
    gNetGameManager.AddLateJoin(3, gNetGameManager.GetNetTurn());
    gNetGameManager.Update();
    gNetCommandBuffer.GetData(&size);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(gNetGameManager.GetLateJoinCount(), 0u);
    EXPECT_EQ(gGameSetup.m_Slots[3].m_SlotState, SLOT_STATE_OPEN);
}

TEST_F(NetGameLobbyTest, ChatToAllComesBackThroughTheSessionAndAnUnknownNameIsReported)
{
    gGameSetup.m_Slots[0].m_Name = Z_String("Ann");
    gNetCommandBuffer.SendChatToAll(Z_String("hello"));
    gNetCommandBuffer.SendChatToAll(Z_String());
    gNetCommandBuffer.SendChatToName(Z_String("psst"), Z_String("Zed"));
    for (int i = 0; i < 3; ++i) {
        PlatTime_FakeAdvance(10);
        gNetGameManager.Update();
    }
    ASSERT_EQ(m_Feedback.Count("ChatMessage"), 1u);
    EXPECT_EQ(m_Feedback.Lines().back(), "ChatMessage Ann>> hello");
    ASSERT_EQ(m_Feedback.Count("GeneralMessage"), 1u);
    bool reported = false;
    for (const std::string& line : m_Feedback.Lines())
        reported = reported || (line.rfind("GeneralMessage ", 0) == 0 && line.find("Zed") != std::string::npos);
    EXPECT_TRUE(reported);
}

// A feedback recorder where the local player filtered one player's chat out.
class ChatFilterRecorder : public FeedbackRecorder
{
public:
    int32_t IsChatFiltered(int32_t player) override { return player == m_Filtered ? 1 : 0; }
    int32_t m_Filtered = -1;
};

TEST_F(NetGameLobbyTest, ChatLinesComeFromPlayersThatAreInTheGameAndNotFiltered)
{
    ChatFilterRecorder feedback;
    InstallFeedback(&feedback);
    gGameSetup.m_Slots[0].m_Name = Z_String("Ann");
    const std::vector<uint8_t> chat = Bytes().U16(NETMSG_CHAT).U16('h').U16('i').U16(0).Data();
    const struct
    {
        int32_t sender;
        bool filtered;
        bool shown;
    } cases[] = {{0, false, true}, {0, true, false}, {3, false, false}};
    for (const auto& c : cases) {
        feedback.Clear();
        feedback.m_Filtered = c.filtered ? c.sender : -1;
        gNetCommandBuffer.SetSender(c.sender);
        HandleSessionMessage(chat.data(), static_cast<uint32_t>(chat.size()));
        ASSERT_EQ(feedback.Count("ChatMessage"), c.shown ? 1u : 0u) << c.sender;
        if (c.shown) {
            EXPECT_EQ(feedback.Lines().front(), "ChatMessage Ann>> hi");
        }
    }
    gNetCommandBuffer.SetSender(-1);
    InstallFeedback(&m_Feedback);
}

}  // namespace

// A joining client on 127.0.0.1 whose direct search is answered by injected
// search answers, on the fake clock.
class JoinFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatTime_InstallFakeClock(5000);
        InstallFeedback(&m_Feedback);
        InstallLobbyView(&m_Lobby);
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_JOIN;
        gGameSetup.m_HostAddress.SetIP(2, Z_String("127.0.0.1"), 9);
        m_Client.SetPortOverride(0);
    }
    void TearDown() override
    {
        m_Client.CloseSession();
        gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
        gGameSetup.Reset();
        InstallLobbyView(nullptr);
        InstallFeedback(nullptr);
        PlatTime_RemoveFakeClock();
    }
    void Start(int32_t mode)
    {
        gGameOptions.SetGameMode(mode);
        ASSERT_TRUE(m_Client.OpenSession(0));
        ASSERT_TRUE(m_Client.StartSession());
        ASSERT_TRUE(m_Client.IsJoinActive());
    }
    // A search answer from 127.0.0.1:9 naming a session.
    void Answer(const std::string& name)
    {
        Bytes b;
        b.Raw({SESSION_MSG_SEARCH_ANSWER}).U32(1).U32(1).U32(42);
        b.Raw(std::vector<uint8_t>(name.begin(), name.end()));
        NetAddress from;
        from.SetIP(2, Z_String("127.0.0.1"), 9);
        m_Client.GetSession().InjectDirect(from, b.Data().data(), static_cast<uint32_t>(b.Data().size()));
    }
    void RunFor(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 10) {
            m_Client.Update();
            PlatTime_FakeAdvance(10);
        }
        m_Client.Update();
    }
    static std::string Settings(const char* players)
    {
        std::string s = std::string("1\x1e") + "0.99\x1e" + "Duel\x1e" + players + "\x1e";
        return s + "Map.kdk\x1e" + "0\x1e";
    }

    FeedbackRecorder m_Feedback;
    LobbyRecorder m_Lobby;
    NetGameManager m_Client;
};

TEST_F(JoinFlowTest, WithoutAnAnswerTheSearchGivesUpAtItsDeadline)
{
    for (const auto& c : {std::pair<int32_t, uint32_t>{GAME_MODE_LAN, 2000}, {GAME_MODE_DIRECT, 5000}}) {
        SCOPED_TRACE(c.first);
        Start(c.first);
        RunFor(c.second - 100);
        EXPECT_EQ(m_Client.GetJoinState(), JOIN_SEARCH);
        RunFor(200);
        EXPECT_EQ(m_Client.GetJoinState(), JOIN_FAILED);
        EXPECT_EQ(m_Client.GetJoinFailure(), 316u);
        // The box stays ten seconds, then the front end comes back.
        const uint32_t flows = m_Feedback.Count("ReturnToMenus");
        RunFor(9800);
        EXPECT_TRUE(m_Client.IsJoinActive());
        EXPECT_TRUE(m_Lobby.MessageBoxUp());
        RunFor(300);
        EXPECT_FALSE(m_Client.IsJoinActive());
        EXPECT_FALSE(m_Lobby.MessageBoxUp());
        EXPECT_EQ(m_Feedback.Count("ReturnToMenus"), flows + 1);
        m_Client.CloseSession();
    }
}

TEST_F(JoinFlowTest, TheFoundSessionsPlayerFieldDecides)
{
    const struct
    {
        const char* what;
        std::string name;
        int32_t state;
        uint32_t failure;
    } cases[] = {
        {"full", Settings("8 / 8"), JOIN_FAILED, 317},
        {"no slash", Settings("8"), JOIN_SEARCH, 0},
        {"no fields", "Evening game", JOIN_SEARCH, 0},
        {"a free place", Settings("1 / 8"), JOIN_WAIT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start(GAME_MODE_LAN);
        Answer(c.name);
        RunFor(20);
        EXPECT_EQ(m_Client.GetJoinState(), c.state);
        EXPECT_EQ(m_Client.GetJoinFailure(), c.failure);
        m_Client.CloseSession();
    }
}

// A host that has only just opened its game answers with its bare session
// name until its own slot is taken: the search waits for its settings, and
// gives up at its deadline when they never come.
TEST_F(JoinFlowTest, AHostStillOpeningItsGameIsSearchedUntilItsSettingsCome)
{
    Start(GAME_MODE_DIRECT);
    Answer("Game");
    RunFor(1000);
    EXPECT_EQ(m_Client.GetJoinState(), JOIN_SEARCH);
    Answer(Settings("1 / 8"));
    RunFor(20);
    EXPECT_EQ(m_Client.GetJoinState(), JOIN_WAIT);
    m_Client.CloseSession();

    Start(GAME_MODE_DIRECT);
    for (uint32_t ms = 0; ms < 4900; ms += 700) {
        Answer("Game");
        RunFor(700);
    }
    EXPECT_EQ(m_Client.GetJoinState(), JOIN_SEARCH);
    RunFor(200);
    EXPECT_EQ(m_Client.GetJoinState(), JOIN_FAILED);
    EXPECT_EQ(m_Client.GetJoinFailure(), 316u);
}

// The game hosts with the session defaults: a peer built to the defaults
// (message and turn-data sizes of 256) joins it and is admitted.
TEST(NetGameSessionTest, APeerBuiltToTheSessionDefaultsJoinsAHostedGame)
{
    PlatFakeClockScope clock(5000);
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_HOST;
    gGameOptions.SetGameMode(GAME_MODE_LAN);
    gNetGameManager.SetPortOverride(0);
    ASSERT_TRUE(gNetGameManager.OpenSession(0));
    ASSERT_TRUE(gNetGameManager.StartSession());
    const uint16_t port = gNetGameManager.GetSession().GetPort();
    ASSERT_NE(port, 0);

    NetBufferPool pool;
    pool.Init(1024, 256, 64);
    SessionPTPParams p;
    p.bufferPool = &pool;
    p.socketMode = 2;
    p.port = 0;
    SessionPTP peer;
    ASSERT_TRUE(peer.Create(p));
    std::vector<uint32_t> drops;
    peer.SetEventCallback(
        SESSION_EVENT_SESSION_LOST,
        [](uint32_t, uint32_t value, void* u) { static_cast<std::vector<uint32_t>*>(u)->push_back(value); }, &drops);
    NetAddress host;
    host.SetIP(2, Z_String("127.0.0.1"), port);
    peer.StartDirectSearch(host);
    uint32_t found = NET_TURN_NONE;
    bool joined = false;
    for (uint32_t t = 0; t < 20000 && !(peer.IsActive() && drops.empty() && t > 2000); t += 10) {
        gNetGameManager.GetSession().Update(true);
        peer.Update(true);
        if (found == NET_TURN_NONE) {
            peer.EnumerateSessions([](const SessionFound& f, void* u) { *static_cast<uint32_t*>(u) = f.sessionId; },
                                   &found);
            if (found != NET_TURN_NONE)
                joined = peer.Join(host, found, "peer", 4);
        }
        PlatTime_FakeAdvance(10);
    }
    EXPECT_TRUE(joined);
    EXPECT_TRUE(peer.IsActive());
    EXPECT_TRUE(drops.empty());
    EXPECT_GE(peer.GetLocalPlayerId(), 1);
    peer.Destroy();
    gNetGameManager.CloseSession();
    gNetGameManager.SetPortOverride(-1);
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
    gGameSetup.Reset();
}

// A joined player's net game manager and a host session of its own on
// 127.0.0.1, in a start-up folder of this test process with a Levels folder:
// the host offers map files, the player takes only what it lacks and keeps
// only what arrives intact.
class MapFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatTime_InstallFakeClock(5000);
        char dir[] = "/tmp/netgame-maps-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_Dir = dir;
        std::filesystem::create_directories(m_Dir + "/Levels");
        std::filesystem::create_directories(m_Dir + "/offered");
        Z_GetCurrentDirectory(m_OldFolder);
        ASSERT_TRUE(Z_SetCurrentDirectory(Z_String(m_Dir.c_str())));
        Z_RefreshStartupDirectory();
        InstallLobbyView(&m_Lobby);
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_JOIN;
        gGameOptions.SetGameMode(GAME_MODE_DIRECT);

        m_Pool.Init(1024, 256, 64);
        SessionPTPParams p;
        p.bufferPool = &m_Pool;
        p.socketMode = 2;
        p.port = 0;
        ASSERT_TRUE(m_Host.Create(p));
        m_Host.SetEventCallback(SESSION_EVENT_FILE_REJECTED, OnHostEvent, this);
        m_Host.SetEventCallback(SESSION_EVENT_FILE_SENT, OnHostEvent, this);
        ASSERT_TRUE(m_Host.Host("Maps", 4, "data", 4, "host", 4));
        m_Host.SetOpen(true);
        NetAddress host;
        host.SetIP(2, Z_String("127.0.0.1"), m_Host.GetPort());
        m_Client.SetPortOverride(0);
        ASSERT_TRUE(m_Client.OpenSession(0));
        ASSERT_TRUE(m_Client.GetSession().Join(host, m_Host.GetSessionId(), "p", 1));
        ASSERT_TRUE(
            PumpUntil([&] { return m_Client.GetSession().IsActive() && m_Host.GetPeerState(1) == PEER_ACTIVE; }));
    }
    void TearDown() override
    {
        m_Client.CloseSession();
        m_Host.Destroy();
        Z_SetCurrentDirectory(m_OldFolder);
        Z_RefreshStartupDirectory();
        std::filesystem::remove_all(m_Dir);
        gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
        gGameSetup.Reset();
        InstallLobbyView(nullptr);
        PlatTime_RemoveFakeClock();
    }
    static void OnHostEvent(uint32_t code, uint32_t value, void* user)
    {
        static_cast<MapFileTest*>(user)->m_HostEvents.push_back({code, value});
    }
    template <typename Done>
    bool PumpUntil(Done done)
    {
        for (uint32_t t = 0; t < 30000; t += 5) {
            m_Host.Update(true);
            m_Client.GetSession().Update(true);
            if (done())
                return true;
            PlatTime_FakeAdvance(5);
        }
        return false;
    }
    std::string Make(const char* name, uint32_t size)
    {
        const std::string path = m_Dir + "/offered/" + name;
        std::ofstream out(path, std::ios::binary);
        for (uint32_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7u + (i >> 8)));
        return path;
    }
    static uint32_t Crc(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Z_Crc32(b.data(), static_cast<uint32_t>(b.size()));
    }
    // The host's offer: 1 when the player took it (the file went), 0 when it
    // was refused, -1 when the player neither took nor refused it within a
    // few seconds (held).
    int Offer(const std::string& path, const char* name, uint32_t crc, uint32_t flags)
    {
        const uint32_t id = m_Host.OfferFile(1, Z_String(path.c_str()), name, crc, flags);
        EXPECT_NE(id, 0u);
        m_LastOffer = id;
        return Settle(id, 3000);
    }
    int Settle(uint32_t id, uint32_t ms)
    {
        int result = -1;
        for (uint32_t t = 0; t < ms && result < 0; t += 5) {
            m_Host.Update(true);
            m_Client.GetSession().Update(true);
            for (const auto& e : m_HostEvents)
                if (e.second == id)
                    result = e.first == SESSION_EVENT_FILE_SENT ? 1 : 0;
            PlatTime_FakeAdvance(5);
        }
        // The player's side settles (its checks run when the last chunk lands).
        for (int i = 0; i < 20; ++i) {
            m_Client.GetSession().Update(true);
            m_Host.Update(true);
            PlatTime_FakeAdvance(5);
        }
        return result;
    }
    std::string Contents(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool InLevels(const char* name) const { return std::filesystem::exists(m_Dir + "/Levels/" + name); }
    std::string LastChat() const
    {
        const std::vector<RecordedChat> chat = ChatLines(m_Lobby);
        return chat.empty() ? std::string() : chat.back().text;
    }

    LobbyRecorder m_Lobby;
    std::string m_Dir;
    Z_String m_OldFolder;
    NetBufferPool m_Pool;
    SessionPTP m_Host;
    NetGameManager m_Client;
    std::vector<std::pair<uint32_t, uint32_t>> m_HostEvents;
    uint32_t m_LastOffer = 0;
};

TEST_F(MapFileTest, OnlyAMissingMapIsTakenAndOnlyAnIntactOneKept)
{
    std::ofstream(m_Dir + "/Levels/Have (2).kdk", std::ios::binary) << std::string(300, 'h');
    std::ofstream(m_Dir + "/Levels/Levels_Multi.KPX", std::ios::binary) << std::string(400, 'a');
    const std::string other = Make("Have (2).kdk.other", 777);
    const std::string good = Make("Good (2).kdk", 5000);
    const std::string archive = Make("Levels_Multi.KPX", 900);
    // Refused: a name with a folder in it, a non-zero flags word, a file
    // that is no level, whatever map the game asked for.
    gGameSetup.m_MapName = Z_String("Good (2).kdk");
    EXPECT_EQ(Offer(good, "..\\Good (2).kdk", Crc(good), 0), 0);
    EXPECT_EQ(Offer(good, "Good (2).kdk", Crc(good), 1), 0);
    gGameSetup.m_MapName = Z_String("Levels_Multi.KPX");
    EXPECT_EQ(Offer(archive, "Levels_Multi.KPX", Crc(archive), 0), 0);
    EXPECT_EQ(Contents(m_Dir + "/Levels/Levels_Multi.KPX"), std::string(400, 'a'));
    // The map this player has: refused. Another map of its name offered with
    // a wrong CRC comes as a new file beside, which alone is deleted; the
    // player's own stays as it was.
    gGameSetup.m_MapName = Z_String("Have (2).kdk");
    const std::string same = m_Dir + "/offered/Same as here.kdk";
    std::ofstream(same, std::ios::binary) << std::string(300, 'h');
    EXPECT_EQ(Offer(same, "Have (2).kdk", Crc(same), 0), 0);
    EXPECT_EQ(Offer(other, "Have (2).kdk", Crc(other) ^ 1u, 0), 1);
    EXPECT_FALSE(InLevels("Have (2)~2.kdk"));
    EXPECT_EQ(LastChat(), (LobbyText(702) + " Have (2).kdk").GetUtf8());
    EXPECT_EQ(Contents(m_Dir + "/Levels/Have (2).kdk"), std::string(300, 'h'));
    // An offer from anyone but the host is refused (here the player's own
    // loop-back connection stands for another player).
    const size_t chatBefore = ChatLines(m_Lobby).size();
    Bytes notHost;
    notHost.Raw({SESSION_MSG_FILE_OFFER}).U32(77).U32(10).U32(0).U32(0).U32(0);
    notHost.Raw({'O', 't', 'h', 'e', 'r', '.', 'k', 'd', 'k', 0});
    m_Client.GetSession().InjectPayload(1, notHost.Data().data(), static_cast<uint32_t>(notHost.Data().size()));
    m_Client.GetSession().Update(true);
    uint32_t offers = 0;
    m_Client.GetSession().EnumerateReceiving([](const SessionTransfer&, void* n) { ++*static_cast<uint32_t*>(n); },
                                             &offers);
    m_Client.GetSession().EnumerateOffers([](const SessionTransfer&, void* n) { ++*static_cast<uint32_t*>(n); },
                                          &offers);
    EXPECT_EQ(offers, 0u);
    EXPECT_EQ(ChatLines(m_Lobby).size(), chatBefore);
    // Larger than any map: refused, and the player is told.
    const std::string huge = m_Dir + "/offered/Huge (2).kdk";
    std::ofstream(huge, std::ios::binary).put('x');
    std::filesystem::resize_file(huge, LOBBY_MAP_FILE_MAX + 1ull);
    gGameSetup.m_MapName = Z_String("Huge (2).kdk");
    EXPECT_EQ(Offer(huge, "Huge (2).kdk", 0, 0), 0);
    EXPECT_FALSE(InLevels("Huge (2).kdk"));
    EXPECT_EQ(LastChat(), (LobbyText(701) + " Huge (2).kdk").GetUtf8());
    // Bytes that do not match the offer's CRC are deleted once they arrive:
    // they were a new file.
    gGameSetup.m_MapName = Z_String("Good (2).kdk");
    EXPECT_EQ(Offer(good, "Good (2).kdk", Crc(good) ^ 1u, 0), 1);
    EXPECT_FALSE(InLevels("Good (2).kdk"));
    EXPECT_EQ(LastChat(), (LobbyText(702) + " Good (2).kdk").GetUtf8());
    // A map the game did not ask for waits for the map record: the host
    // offers it before its record arrives. The record names it: taken, and
    // the intact map kept as the game's map.
    gGameSetup.m_MapName = Z_String("Elsewhere (2).kdk");
    EXPECT_EQ(Offer(good, "Good (2).kdk", Crc(good), 0), -1);
    EXPECT_FALSE(InLevels("Good (2).kdk"));
    gGameSetup.m_MapName = Z_String("Good (2).kdk");
    m_Client.ConsiderHeldMapOffer();
    EXPECT_EQ(Settle(m_LastOffer, 3000), 1);
    EXPECT_TRUE(InLevels("Good (2).kdk"));
    EXPECT_EQ(Crc(m_Dir + "/Levels/Good (2).kdk"), Crc(good));
    EXPECT_EQ(LastChat(), (LobbyText(700) + " Good (2).kdk").GetUtf8());
    EXPECT_STREQ(gGameSetup.m_MapName.GetUtf8().c_str(), "Good (2).kdk");
    // Of two offers the game did not ask for, only the newer waits.
    gGameSetup.m_MapName = Z_String("Elsewhere (2).kdk");
    const std::string third = Make("Third (2).kdk", 600);
    const std::string fourth = Make("Fourth (2).kdk", 700);
    EXPECT_EQ(Offer(third, "Third (2).kdk", Crc(third), 0), -1);
    const uint32_t first = m_LastOffer;
    EXPECT_EQ(Offer(fourth, "Fourth (2).kdk", Crc(fourth), 0), -1);
    EXPECT_EQ(Settle(first, 100), 0);
    EXPECT_FALSE(InLevels("Third (2).kdk"));
    EXPECT_FALSE(InLevels("Fourth (2).kdk"));
}

TEST_F(MapFileTest, AnotherMapUnderTheHostsNameComesAsANewFileBesideThePlayersOwnAndIsPlayed)
{
    // Same name and size, other contents: the player's own file is never
    // written over; the host's map comes as a new file beside it, which is
    // the one this player's game loads.
    const std::string hosts = Make("Same (2).kdk", 400);
    std::ofstream(m_Dir + "/Levels/Same (2).kdk", std::ios::binary) << std::string(400, 's');
    ASSERT_NE(Crc(m_Dir + "/Levels/Same (2).kdk"), Crc(hosts));
    gGameSetup.m_MapName = Z_String("Same (2).kdk");
    EXPECT_EQ(Offer(hosts, "Same (2).kdk", Crc(hosts), 0), 1);
    EXPECT_EQ(Contents(m_Dir + "/Levels/Same (2).kdk"), std::string(400, 's'));
    ASSERT_TRUE(InLevels("Same (2)~2.kdk"));
    EXPECT_EQ(Crc(m_Dir + "/Levels/Same (2)~2.kdk"), Crc(hosts));
    EXPECT_EQ(LastChat(), (LobbyText(700) + " Same (2)~2.kdk").GetUtf8());
    EXPECT_STREQ(gGameSetup.m_MapName.GetUtf8().c_str(), "Same (2).kdk");
    EXPECT_STREQ(m_Client.MapFileHere(Z_String("Same (2).kdk")).GetUtf8().c_str(), "Same (2)~2.kdk");
    EXPECT_STREQ(m_Client.MapFileHere(Z_String("Other (2).kdk")).GetUtf8().c_str(), "Other (2).kdk");

    // Offered again (the host chose the map once more): the copy is the
    // host's map, nothing comes.
    EXPECT_EQ(Offer(hosts, "Same (2).kdk", Crc(hosts), 0), 0);
    EXPECT_FALSE(InLevels("Same (2)~3.kdk"));
    EXPECT_STREQ(m_Client.MapFileHere(Z_String("Same (2).kdk")).GetUtf8().c_str(), "Same (2)~2.kdk");

    // A host with yet another version (another size) sends it beside both.
    const std::string longer = Make("Longer (2).kdk", 900);
    EXPECT_EQ(Offer(longer, "Same (2).kdk", Crc(longer), 0), 1);
    EXPECT_EQ(Crc(m_Dir + "/Levels/Same (2)~3.kdk"), Crc(longer));
    EXPECT_EQ(Crc(m_Dir + "/Levels/Same (2)~2.kdk"), Crc(hosts));
    EXPECT_EQ(Contents(m_Dir + "/Levels/Same (2).kdk"), std::string(400, 's'));
    EXPECT_STREQ(m_Client.MapFileHere(Z_String("Same (2).kdk")).GetUtf8().c_str(), "Same (2)~3.kdk");

    // A player whose own file is the host's map plays his own.
    EXPECT_EQ(Offer(m_Dir + "/Levels/Same (2).kdk", "Same (2).kdk", Crc(m_Dir + "/Levels/Same (2).kdk"), 0), 0);
    EXPECT_STREQ(m_Client.MapFileHere(Z_String("Same (2).kdk")).GetUtf8().c_str(), "Same (2).kdk");

    // Every copy name taken by other maps: refused, the player told, and no
    // file here stands for the host's map.
    for (uint32_t n = 4; n <= MAP_COPY_LAST; ++n)
        std::ofstream(m_Dir + "/Levels/" + MapCopyName(Z_String("Same (2).kdk"), n).GetUtf8(), std::ios::binary)
            << std::string(10, 'c');
    const std::string fourth = Make("Fourth version.kdk", 1000);
    EXPECT_EQ(Offer(fourth, "Same (2).kdk", Crc(fourth), 0), 0);
    EXPECT_EQ(LastChat(), (LobbyText(703) + " Same (2).kdk").GetUtf8());
    EXPECT_TRUE(m_Client.MapFileHere(Z_String("Same (2).kdk")).IsEmpty());
    EXPECT_EQ(Contents(m_Dir + "/Levels/Same (2).kdk"), std::string(400, 's'));
}
