// The list server with a reporting host and a list client in one process on
// 127.0.0.1: the host's heartbeat arrives at once, the server's status probe
// gets the game's keys and its secure probe validates; the client answers its
// own challenge and lists the host with its keys. Every socket is real; the
// clock is the fake one, and every wait is a bounded number of rounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "FrontEnd/InternetSettings.h"
#include "FrontEnd/MasterServerList.h"
#include "FrontEnd/QueryReporter.h"
#include "FrontEnd/ServerChallenge.h"
#include "Game/GameSetup.h"
#include "Platform/PlatTcp.h"
#include "Platform/PlatTime.h"
#include "Tools/Master/MasterServer.h"

namespace {

std::vector<ListedServer> sAnswered;

void OnListEvent(MasterServerList*, int event, int, ListedServer* server, int)
{
    if (event == 2)
        sAnswered.push_back(*server);
}

class MasterServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Clock = std::make_unique<PlatFakeClockScope>(5000);
        MasterServerConfig config;
        config.address = "127.0.0.1";
        config.listPort = 0;
        config.heartbeatPort = 0;
        config.gameKeys["orvanetessel"] = "Ab3dE6";
        std::string error;
        ASSERT_TRUE(m_Server.Start(config, error)) << error;
        m_Server.SetLog([this](const std::string& line) { m_Log.push_back(line); });
        InternetSettings settings;
        settings.masterServer = "127.0.0.1";
        settings.masterListPort = m_Server.GetListPort();
        settings.masterHeartbeatPort = m_Server.GetHeartbeatPort();
        settings.gameKey = m_Key;
        settings.queryPortBase = 0;
        InternetSettings::Set(settings);
        m_SavedSetup = gGameSetup;
        gGameSetup.Reset();
        gGameSetup.m_GameName = "Shore party";
        gGameSetup.m_MapName = "Twin Rivers (2).kdk";
        gGameSetup.m_Slots[0].m_bUsed = 1;
        gGameSetup.m_Slots[0].m_SlotState = SLOT_STATE_HUMAN;
        gGameSetup.m_Slots[0].m_Name = "Aki";
        sAnswered.clear();
    }
    void TearDown() override
    {
        QueryReporter::Stop();
        InternetSettings::Set(InternetSettings());
        gGameSetup = m_SavedSetup;
    }
    // Rounds of every side until the condition holds (at most 2000 rounds of
    // at most 2 ms of waiting each).
    template <class Done>
    bool Run(Done done, MasterServerList* list = nullptr)
    {
        for (int i = 0; i < 2000; ++i) {
            QueryReporter::Think();
            m_Server.Step(1);
            if (list) {
                const int result = list->Process();
                if (m_ListResult == 0)
                    m_ListResult = result;
            }
            if (done())
                return true;
        }
        return false;
    }
    bool Logged(const std::string& start) const
    {
        for (const std::string& line : m_Log)
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }

    std::unique_ptr<PlatFakeClockScope> m_Clock;
    MasterServer m_Server;
    std::vector<std::string> m_Log;
    std::string m_Key = "Ab3dE6";
    GameSetup m_SavedSetup;
    int m_ListResult = 0;
};

}  // namespace

TEST_F(MasterServerTest, HostIsHeardProbedValidatedAndListed)
{
    StartQueryReporting();
    ASSERT_TRUE(QueryReporter::IsActive());
    const uint32_t started = PlatTime_GetTickCount();
    ASSERT_TRUE(Run([&] { return !m_Server.GetHosts().empty(); }));
    EXPECT_LT(PlatTime_GetTickCount() - started, 1000u) << "the first heartbeat goes at the first frame";
    ASSERT_TRUE(Run([&] { return m_Server.GetHosts()[0].validated; }));
    const MasterServer::Host& host = m_Server.GetHosts()[0];
    EXPECT_EQ(host.queryPort, QueryReporter::GetResponder()->GetQueryPort());
    // The status probe got the game's keys.
    EXPECT_EQ(host.keys.at("hostname"), "Shore party");
    EXPECT_EQ(host.keys.at("numplayers"), "1");
    EXPECT_EQ(host.keys.at("mapfile"), "Twin Rivers (2).kdk");
    EXPECT_EQ(host.keys.at("gamename"), "orvanetessel");
    EXPECT_TRUE(Logged("validated 127.0.0.1:"));

    std::unique_ptr<MasterServerList> list(
        MasterServerList::Create("orvanetessel", "orvanetessel", m_Key.c_str(), 10, OnListEvent, 0));
    ASSERT_EQ(list->Refresh(1), SERVER_LIST_OK);
    ASSERT_TRUE(Run([&] { return list->GetState() == SERVER_LIST_IDLE || m_ListResult != 0; }, list.get()));
    EXPECT_EQ(m_ListResult, SERVER_LIST_OK);
    ASSERT_EQ(list->GetServerCount(), 1u);
    ASSERT_EQ(sAnswered.size(), 1u);
    EXPECT_EQ(sAnswered[0].GetText("hostname", "(NONE)"), "Shore party");
    EXPECT_EQ(sAnswered[0].GetInt("maxplayers", 0), 8);
    EXPECT_EQ(sAnswered[0].GetAddressText(), "127.0.0.1");
}

TEST_F(MasterServerTest, WrongKeysAreRefusedOnBothSides)
{
    // A host whose key differs is heard but never listed.
    InternetSettings settings = InternetSettings::Get();
    settings.gameKey = "ZZZZZZ";
    InternetSettings::Set(settings);
    StartQueryReporting();
    ASSERT_TRUE(Run([&] { return Logged("refused 127.0.0.1:"); }));
    EXPECT_FALSE(m_Server.GetHosts()[0].validated);

    // A client whose answer is wrong gets no records: the list is missing.
    std::unique_ptr<MasterServerList> list(
        MasterServerList::Create("orvanetessel", "orvanetessel", "ZZZZZZ", 10, OnListEvent, 0));
    ASSERT_EQ(list->Refresh(1), SERVER_LIST_OK);
    ASSERT_TRUE(Run([&] { return list->GetState() == SERVER_LIST_IDLE || m_ListResult != 0; }, list.get()));
    EXPECT_TRUE(Logged("refused list"));
    EXPECT_EQ(m_ListResult, SERVER_LIST_NETWORK) << "the server closed the connection";
    EXPECT_EQ(list->GetServerCount(), 0u);
}

TEST_F(MasterServerTest, ChallengeWithoutSecureGivesNoListAndNoRequest)
{
    // A stand-in server that greets without a challenge.
    const uint8_t loopback[4] = {127, 0, 0, 1};
    const PlatSocketHandle listen = PlatTcp_Listen(loopback, 0);
    ASSERT_NE(listen, PLAT_INVALID_SOCKET);
    InternetSettings settings = InternetSettings::Get();
    settings.masterListPort = PlatSocket_GetSockPort(listen);
    InternetSettings::Set(settings);
    std::unique_ptr<MasterServerList> list(
        MasterServerList::Create("orvanetessel", "orvanetessel", m_Key.c_str(), 10, OnListEvent, 0));
    ASSERT_EQ(list->Refresh(1), SERVER_LIST_OK);
    PlatSocketHandle peer = PLAT_INVALID_SOCKET;
    std::string received;
    int result = 0;
    for (int i = 0; i < 2000 && result == 0; ++i) {
        if (peer == PLAT_INVALID_SOCKET) {
            peer = PlatTcp_Accept(listen, nullptr, nullptr);
            if (peer != PLAT_INVALID_SOCKET)
                PlatTcp_Send(peer, "\\basic\\\\nothing\\", 16);
        }
        result = list->Process();
        usleep(500);
    }
    EXPECT_EQ(result, SERVER_LIST_NO_LIST);
    char buffer[64];
    EXPECT_LE(PlatTcp_Recv(peer, buffer, sizeof buffer), 0) << "no list request was sent";
    list->Process();
    EXPECT_EQ(list->GetState(), SERVER_LIST_IDLE);
    PlatSocket_Close(peer);
    PlatSocket_Close(listen);
}

TEST_F(MasterServerTest, SettingsFileGivesPortsAndKeys)
{
    char path[] = "/tmp/otmaster-settings-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "[Master]\nListPort = 29001\nHeartbeatPort=29002\n[Games]\norvanetessel = Ab3dE6\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    MasterServerConfig config;
    std::string error;
    ASSERT_TRUE(config.Load(path, error)) << error;
    EXPECT_EQ(config.listPort, 29001);
    EXPECT_EQ(config.heartbeatPort, 29002);
    EXPECT_EQ(config.gameKeys.at("orvanetessel"), "Ab3dE6");
    std::ofstream(path) << "[Master]\nListPort=1\n";
    EXPECT_FALSE(MasterServerConfig().Load(path, error));
    EXPECT_NE(error.find("names no game"), std::string::npos);
    unlink(path);
}

namespace {

// Reads what a connection got so far; -1 once the server closed it.
int ReadState(PlatSocketHandle s)
{
    char buffer[256];
    const int got = PlatTcp_Recv(s, buffer, sizeof buffer);
    if (got == 0)
        return -1;
    return got > 0 ? got : 0;
}

}  // namespace

// More idle connections than the server serves: each new one is taken (the
// oldest idle one gives way), so none waits in the backlog, the server's wait
// never turns into a spin, and a real list client is served at once, long
// before any idle connection's timeout.
TEST_F(MasterServerTest, IdleConnectionsPastTheLimitNeitherStallNorKeepAClientWaiting)
{
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::vector<PlatSocketHandle> idle;
    // A few at a time, each batch taken before the next (the listening
    // socket's backlog is short).
    for (size_t i = 0; i < MASTER_MAX_CLIENTS + 1; ++i) {
        idle.push_back(PlatTcp_Connect(loopback, m_Server.GetListPort()));
        ASSERT_NE(idle.back(), PLAT_INVALID_SOCKET);
        if (idle.size() % 8 == 0 && idle.size() <= MASTER_MAX_CLIENTS) {
            ASSERT_TRUE(Run([&] { return m_Server.GetClientCount() == idle.size(); }));
        }
    }
    bool closed = false;
    ASSERT_TRUE(Run([&] {
        closed = closed || ReadState(idle[0]) < 0;
        return m_Server.GetClientCount() == MASTER_MAX_CLIENTS && closed;
    })) << "the connection past the limit was never taken: "
        << m_Server.GetClientCount();
    // The newest connection was greeted with its challenge.
    bool greeted = false;
    for (int i = 0; i < 200 && !greeted; ++i) {
        m_Server.Step(1);
        greeted = ReadState(idle.back()) > 0;
    }
    EXPECT_TRUE(greeted);
    // A real host and a real client, with every idle connection still open.
    StartQueryReporting();
    ASSERT_TRUE(Run([&] { return !m_Server.GetHosts().empty() && m_Server.GetHosts()[0].validated; }));
    const uint32_t before = PlatTime_GetTickCount();
    std::unique_ptr<MasterServerList> list(
        MasterServerList::Create("orvanetessel", "orvanetessel", m_Key.c_str(), 10, OnListEvent, 0));
    ASSERT_EQ(list->Refresh(1), SERVER_LIST_OK);
    ASSERT_TRUE(Run([&] { return list->GetState() == SERVER_LIST_IDLE || m_ListResult != 0; }, list.get()));
    EXPECT_EQ(m_ListResult, SERVER_LIST_OK);
    EXPECT_EQ(list->GetServerCount(), 1u);
    EXPECT_LT(PlatTime_GetTickCount() - before, MASTER_CLIENT_TIMEOUT_MS);
    EXPECT_LE(m_Server.GetClientCount(), MASTER_MAX_CLIENTS);
    for (PlatSocketHandle s : idle)
        PlatSocket_Close(s);
}

// Heartbeats from thousands of addresses that never answer the secure probe
// hold a bounded, short-lived part of the table: a real host that reports
// afterwards is probed, validated and listed, and the silent ones are gone
// once their probe time is over.
TEST_F(MasterServerTest, AHeartbeatFloodFromSilentAddressesKeepsNoRealHostOut)
{
    const std::string beat = "\\heartbeat\\7000\\gamename\\orvanetessel\\";
    for (uint32_t i = 0; i < 5000; ++i) {
        // Loop-back addresses whose ports nobody listens on.
        const uint8_t ip[4] = {127, static_cast<uint8_t>(1 + i / 65000), static_cast<uint8_t>((i >> 8) & 255),
                               static_cast<uint8_t>(i & 255)};
        m_Server.TakeDatagram(beat.data(), beat.size(), ip, static_cast<uint16_t>(20000 + i % 1000));
    }
    EXPECT_LE(m_Server.GetHosts().size(), MASTER_MAX_UNVALIDATED);
    StartQueryReporting();
    ASSERT_TRUE(Run([&] {
        for (const MasterServer::Host& h : m_Server.GetHosts())
            if (h.validated)
                return true;
        return false;
    })) << "the real host was never validated";
    std::unique_ptr<MasterServerList> list(
        MasterServerList::Create("orvanetessel", "orvanetessel", m_Key.c_str(), 10, OnListEvent, 0));
    ASSERT_EQ(list->Refresh(1), SERVER_LIST_OK);
    ASSERT_TRUE(Run([&] { return list->GetState() == SERVER_LIST_IDLE || m_ListResult != 0; }, list.get()));
    EXPECT_EQ(list->GetServerCount(), 1u);
    // Past the probe time only the real host is left (it keeps reporting).
    PlatTime_FakeAdvance(MASTER_PROBE_TIMEOUT_MS + 1);
    m_Server.Step(0);
    ASSERT_EQ(m_Server.GetHosts().size(), 1u);
    EXPECT_TRUE(m_Server.GetHosts()[0].validated);
}

// A host that only sent a heartbeat keeps no status keys; a validated one
// keeps them within their bounds, however many and long it sends.
TEST_F(MasterServerTest, StatusKeysAreKeptOnlyForValidatedHostsAndBounded)
{
    const uint8_t ip[4] = {127, 0, 0, 9};
    const uint16_t port = 40000;
    const std::string beat = "\\heartbeat\\7000\\gamename\\orvanetessel\\";
    m_Server.TakeDatagram(beat.data(), beat.size(), ip, port);
    ASSERT_EQ(m_Server.GetHosts().size(), 1u);
    std::string flood;
    for (int k = 0; k < 200; ++k)
        flood += "\\key" + std::to_string(k) + "\\" + std::string(700, 'v');
    m_Server.TakeDatagram(flood.data(), flood.size(), ip, port);
    EXPECT_TRUE(m_Server.GetHosts()[0].keys.empty()) << "keys kept before validation";
    const std::string wrong = flood + "\\validate\\nonsense\\final\\";
    m_Server.TakeDatagram(wrong.data(), wrong.size(), ip, port);
    EXPECT_FALSE(m_Server.GetHosts()[0].validated);
    EXPECT_TRUE(m_Server.GetHosts()[0].keys.empty());

    // Probed again later, it answers right, with the flood and long names.
    PlatTime_FakeAdvance(MASTER_PROBE_INTERVAL_MS);
    m_Server.TakeDatagram(beat.data(), beat.size(), ip, port);
    const std::string challenge = m_Server.GetHosts()[0].challenge;
    ASSERT_FALSE(challenge.empty());
    std::string right = "\\hostname\\Shore party\\" + std::string(MASTER_KEY_CHARS + 1, 'k') + "\\x" + flood +
                        "\\validate\\" + ServerChallenge::Answer(challenge, m_Key) + "\\final\\";
    m_Server.TakeDatagram(right.data(), right.size(), ip, port);
    const MasterServer::Host& host = m_Server.GetHosts()[0];
    ASSERT_TRUE(host.validated);
    EXPECT_EQ(host.keys.at("hostname"), "Shore party");
    size_t bytes = 0;
    for (const auto& kv : host.keys) {
        EXPECT_LE(kv.first.size(), MASTER_KEY_CHARS);
        EXPECT_LE(kv.second.size(), MASTER_VALUE_CHARS);
        bytes += kv.first.size() + kv.second.size();
    }
    EXPECT_LE(bytes, MASTER_HOST_KEY_BYTES);
}
