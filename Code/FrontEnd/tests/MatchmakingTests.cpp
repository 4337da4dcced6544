// The matchmaking protocol pieces: the challenge answer, the query
// responder's replies and heartbeat timing, the reporter's notice throttle,
// the game's reply keys and the list client's record parsing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FrontEnd/InternetSettings.h"
#include "FrontEnd/KeyValueText.h"
#include "FrontEnd/MasterServerList.h"
#include "FrontEnd/QueryReporter.h"
#include "FrontEnd/QueryResponder.h"
#include "FrontEnd/ServerChallenge.h"
#include "Platform/PlatTime.h"
#include "Game/GameSetup.h"

namespace {

const uint8_t kLoopback[4] = {127, 0, 0, 1};

// Each of the four replies holds one pair of its own, so a captured datagram shows which callbacks
// ran and in what order.
void ReplyA(char* b, int n, int)
{
    snprintf(b, static_cast<size_t>(n), "\\a\\1");
}
void ReplyB(char* b, int n, int)
{
    snprintf(b, static_cast<size_t>(n), "\\b\\2");
}
void ReplyC(char* b, int n, int)
{
    snprintf(b, static_cast<size_t>(n), "\\c\\3");
}
void ReplyD(char* b, int n, int)
{
    snprintf(b, static_cast<size_t>(n), "\\d\\4");
}
// A reply of 60 pairs of 20 characters each: longer than one datagram.
void ReplyLong(char* b, int n, int)
{
    // A pair is 23 characters: 6 for "\key00" and 17 for "\value" with its eleven digits. Sixty of
    // them make 1380, just over the 1350 that one datagram may carry. The two-digit number keeps
    // the pairs equally long and their keys distinct.
    std::string s;
    for (int i = 0; i < 60; ++i) {
        char pair[32];
        snprintf(pair, sizeof pair, "\\key%02d\\value%011d", i, i);
        s += pair;
    }
    snprintf(b, static_cast<size_t>(n), "%s", s.c_str());
}

class QueryResponderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock stands at 1000 ms and moves when a test advances it, so the 30 s and 300 s
        // rules can be checked to the millisecond without waiting.
        m_Clock = std::make_unique<PlatFakeClockScope>(1000);
        InternetSettings settings;
        // The settings are shared by the whole process. The heartbeats need a list server to go
        // to, and TearDown puts the defaults back so that later tests start without one.
        settings.masterServer = "127.0.0.1";
        settings.masterHeartbeatPort = 9;
        InternetSettings::Set(settings);
    }
    void TearDown() override
    {
        // The pointer stays null in the reporter test, which works with the reporter's own
        // responder and does not call Make.
        if (m_Responder)
            m_Responder->Shutdown();
        InternetSettings::Set(InternetSettings());
    }
    void Make(QueryReplyCallback info = ReplyB)
    {
        ASSERT_EQ(
            QueryResponder::Start(&m_Responder, nullptr, 0, "orvanetessel", "Ab3dE6", ReplyA, info, ReplyC, ReplyD, 0),
            0);
        // Capturing begins after Start, so m_Sent holds what later calls send, beginning with the
        // first heartbeat or reply.
        m_Responder->SetCapture(&m_Sent);
    }
    void Ask(const std::string& query) { m_Responder->Answer(query.data(), query.size(), kLoopback, 5000); }

    std::unique_ptr<PlatFakeClockScope> m_Clock;
    QueryResponder* m_Responder = nullptr;
    std::vector<std::string> m_Sent;
};

}  // namespace

TEST(ServerChallengeTest, AnswerIsEightCharactersOfBase64AndDependsOnTheKey)
{
    const std::string a = ServerChallenge::Answer("QWERTY", "Ab3dE6");
    // Six bytes are two groups of three, and each group becomes four characters.
    ASSERT_EQ(a.size(), 8u);
    // The check leaves out '=', so a padded answer would fail here. The cast keeps a negative char
    // from reaching isalnum, where it would be undefined.
    for (char c : a)
        EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/') << a;
    EXPECT_EQ(a, ServerChallenge::Answer("QWERTY", "Ab3dE6"));
    EXPECT_NE(a, ServerChallenge::Answer("QWERTY", "Ab3dE7"));
    EXPECT_NE(a, ServerChallenge::Answer("QWERTZ", "Ab3dE6"));
    // Seven bytes fill a last group with zero bytes, without padding.
    EXPECT_EQ(ServerChallenge::Answer("1234567", "k").size(), 12u);
    EXPECT_EQ(ServerChallenge::Answer("QWERTY", ""), "");
    EXPECT_EQ(ServerChallenge::Make().size(), 6u);
}

TEST(KeyValueTextTest, FindsValuesAndWalksPairsUntilAnEmptyKey)
{
    std::string v;
    EXPECT_TRUE(KeyValueText::Find("\\a\\1\\newver\\1\\dlurl\\http://x", "dlurl", v));
    EXPECT_EQ(v, "http://x");
    EXPECT_FALSE(KeyValueText::Find("\\a\\1", "b", v));
    // The last argument caps the length of the value: "abcdef" is cut to "abc".
    EXPECT_TRUE(KeyValueText::Find("\\name\\abcdef", "name", v, 3));
    EXPECT_EQ(v, "abc");
    std::vector<std::string> seen;
    // An empty value does not end the walk, but an empty key does: b is reported with nothing,
    // then the doubled backslash after 3 gives an empty key, and d=4 is not reached.
    KeyValueText::ForEachPair("\\a\\1\\b\\\\c\\3\\\\d\\4", [&](std::string_view k, std::string_view val) {
        seen.push_back(std::string(k) + "=" + std::string(val));
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=", "c=3"}));
    seen.clear();
    // A key at the end of the text, with no value after it, is still reported, with an empty
    // value.
    KeyValueText::ForEachPair("\\last", [&](std::string_view k, std::string_view val) {
        seen.push_back(std::string(k) + "=" + std::string(val));
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"last="}));
    // Reading stops at the first character that is not a digit, text without a number gives 0, and
    // a number too large for an int is held at the largest one.
    EXPECT_EQ(KeyValueText::ToInt("-12x"), -12);
    EXPECT_EQ(KeyValueText::ToInt("x"), 0);
    EXPECT_EQ(KeyValueText::ToInt("99999999999"), 2147483647);
}

TEST_F(QueryResponderTest, StatusPacketsAndEchoQueries)
{
    Make();
    Ask("\\status\\");
    ASSERT_EQ(m_Sent.size(), 1u);
    // The query id is the number of the query, a dot and the number of the datagram within its
    // reply. The first query gets 2 and each later one the next number, which is why the count is
    // 4 after three queries.
    EXPECT_EQ(m_Sent[0], "\\a\\1\\b\\2\\c\\3\\d\\4\\final\\\\queryid\\2.1");

    m_Sent.clear();
    Ask("\\packets\\");
    ASSERT_EQ(m_Sent.size(), 4u);
    // The packets query sends each of the four replies in a datagram of its own. They share query
    // number 3 and count from .1 to .4, and the final key stands in the last one, which tells the
    // asker that the reply is whole.
    EXPECT_EQ(m_Sent[0], "\\a\\1\\queryid\\3.1");
    EXPECT_EQ(m_Sent[2], "\\c\\3\\queryid\\3.3");
    EXPECT_EQ(m_Sent[3], "\\d\\4\\final\\\\queryid\\3.4");

    m_Sent.clear();
    Ask("\\echo\\abc\\");
    ASSERT_EQ(m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent[0], "\\echo\\abc\\final\\\\queryid\\4.1");
    EXPECT_EQ(m_Responder->GetQueryCount(), 4);
}

TEST_F(QueryResponderTest, SecureChallengeIsAnsweredWithTheWholeKeyAndOverlongOnesGetNothing)
{
    Make();
    // One query asks two things, basic with an empty value and secure with the challenge, and both
    // answers come back in one datagram.
    Ask("\\basic\\\\secure\\XYZ123");
    ASSERT_EQ(m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent[0],
              "\\a\\1\\validate\\" + ServerChallenge::Answer("XYZ123", "Ab3dE6") + "\\final\\\\queryid\\2.1");

    m_Sent.clear();
    // A challenge of 129 characters silences the whole query, its basic part included; 128 is the
    // longest that is answered.
    Ask("\\basic\\\\secure\\" + std::string(129, 'x'));
    EXPECT_TRUE(m_Sent.empty());
    Ask("\\basic\\\\secure\\" + std::string(128, 'x'));
    EXPECT_EQ(m_Sent.size(), 1u);
}

TEST_F(QueryResponderTest, LongRepliesAreCutAtKeyStartsIntoDatagramsBelowTheLimit)
{
    Make(ReplyLong);
    Ask("\\info\\");
    ASSERT_EQ(m_Sent.size(), 2u);
    std::string joined;
    for (const std::string& d : m_Sent) {
        // The 20 characters on top leave room for the query id that ends each datagram;
        // "\queryid\2.1" takes 12 of them.
        EXPECT_LE(d.size(), 1350u + 20u);
        const size_t id = d.find("\\queryid\\");
        ASSERT_NE(id, std::string::npos);
        // The query id is cut off before joining, or its key would be counted among the keys of
        // the reply.
        joined += d.substr(0, id);
    }
    // No pair is cut in two: every key start of the reply survives.
    std::vector<std::string> keys;
    KeyValueText::ForEachPair(joined, [&](std::string_view k, std::string_view) {
        keys.emplace_back(k);
        return true;
    });
    // The 60 keys of the reply and the closing final key.
    ASSERT_EQ(keys.size(), 61u);
    EXPECT_EQ(keys[59], "key59");
    EXPECT_EQ(keys[60], "final");
}

TEST_F(QueryResponderTest, HeartbeatsGoFastUntilTheFirstQueryThenSlow)
{
    Make();
    // Advance is in milliseconds since the step before, and heartbeats is the running total
    // expected after the step.
    struct Step
    {
        uint32_t advance;
        bool query;
        uint32_t heartbeats;
    };
    // First at once; every 30 s while fast; a query ends the fast ones; then 300 s.
    const Step steps[] = {{0, false, 1}, {29000, false, 1}, {1001, false, 2},   {30001, false, 3},
                          {0, true, 3},  {30001, false, 3}, {240000, false, 3}, {30000, false, 4}};
    int i = 0;
    // Traced: heartbeats go at 1000, 31001 and 61002 ms. The query then comes at 61002, so nothing
    // is sent at 91003, nor at 331003, which is 270001 ms after the last one. At 361003 the gap is
    // 300001 ms and the fourth goes out.
    for (const Step& s : steps) {
        PlatTime_FakeAdvance(s.advance);
        if (s.query)
            Ask("\\basic\\");
        // The query is answered before Process runs, so the same step already works at the slow
        // pace.
        m_Responder->Process();
        EXPECT_EQ(m_Responder->GetHeartbeatCount(), s.heartbeats) << "step " << i;
        ++i;
    }
    // The port is asked of the responder because Make passes 0 and leaves the choice to the
    // system.
    EXPECT_EQ(m_Sent.front(),
              "\\heartbeat\\" + std::to_string(m_Responder->GetQueryPort()) + "\\gamename\\orvanetessel");
}

TEST_F(QueryResponderTest, ReporterSendsOneStateChangeNoticeEvery30Seconds)
{
    QueryReporter::SetGameName("orvanetessel");
    QueryReporter::SetGameKey("Ab3dE6");
    QueryReporter::SetQueryPort(0);
    // Start then falls at 41000 ms. The first notice below is asked for at 70000, 29 s after it
    // but well over 30 s from clock zero, so its being held back shows that the wait counts from
    // the start.
    PlatTime_FakeAdvance(40000);
    QueryReporter::Start();
    ASSERT_TRUE(QueryReporter::IsActive());
    QueryReporter::GetResponder()->SetCapture(&m_Sent);
    QueryReporter::Think();
    PlatTime_FakeAdvance(1000);
    auto changes = [&] {
        int n = 0;
        for (const std::string& d : m_Sent)
            n += d.find("\\statechanged\\1") != std::string::npos;
        return n;
    };
    PlatTime_FakeAdvance(28000);
    QueryReporter::NotifyStateChanged();
    EXPECT_EQ(changes(), 0) << "within 30 s of the start: pending";
    PlatTime_FakeAdvance(1001);
    QueryReporter::Think();
    // At 71001 ms the wait is over and Think sends the pending notice. The next is asked for at
    // 81001, too early, and goes at 101001, exactly 30000 ms after the first.
    EXPECT_EQ(changes(), 1);
    PlatTime_FakeAdvance(10000);
    QueryReporter::NotifyStateChanged();
    QueryReporter::Think();
    EXPECT_EQ(changes(), 1);
    PlatTime_FakeAdvance(20000);
    QueryReporter::Think();
    EXPECT_EQ(changes(), 2);
    // The fixture shuts down just its own responder, so the test has to stop the reporter itself.
    QueryReporter::Stop();
    EXPECT_FALSE(QueryReporter::IsActive());
}

TEST_F(QueryResponderTest, AFloodOfQueriesCostsAFrameAtMostAFixedNumberOfAnswers)
{
    // A real socket on a port of the system's choice; the replies are
    // captured.
    Make();
    const PlatSocketHandle flood = PlatSocket_Open(PLAT_AF_INET);
    ASSERT_NE(flood, PLAT_INVALID_SOCKET);
    for (int i = 0; i < 200; ++i)
        PlatSocket_SendTo(flood, "\\status\\", 8, kLoopback, static_cast<uint16_t>(m_Responder->GetQueryPort()));
    // The count does not begin at zero, so the frames are measured against its value before the
    // flood.
    const int before = m_Responder->GetQueryCount();
    for (int frame = 1; frame <= 5; ++frame) {
        m_Responder->Process();
        EXPECT_LE(m_Responder->GetQueryCount() - before, frame * static_cast<int>(QUERY_MAX_PER_PROCESS));
    }
    // Exact equality shows that the queries over the limit stay queued in the socket. It needs
    // five full frames' worth among the 200 sent, so the limit per Process can be at most 40 here.
    EXPECT_EQ(m_Responder->GetQueryCount() - before, 5 * static_cast<int>(QUERY_MAX_PER_PROCESS))
        << "the flood waits for later frames";
    PlatSocket_Close(flood);
}

TEST(QueryReporterTest, NoListServerInTheSettingsMeansNoReporting)
{
    // The reporter's state is static, so anything left running by another test is stopped first.
    QueryReporter::Stop();
    InternetSettings::Set(InternetSettings());
    StartQueryReporting();
    EXPECT_FALSE(QueryReporter::IsActive());
    EXPECT_EQ(QueryReporter::GetResponder(), nullptr);
}

TEST(QueryReporterTest, GameRepliesHoldTheKeysInOrder)
{
    // The game setup is global. The copy goes back on the last line, which is reached even after a
    // failure because the checks between are EXPECTs, not ASSERTs.
    GameSetup saved = gGameSetup;
    gGameSetup.Reset();
    gGameSetup.m_GameName = "Shore\\party";
    gGameSetup.m_MapName = "Twin Rivers (2).kdk";
    gGameSetup.m_ArmyLevel = 2;
    gGameSetup.m_TimeLimit = 3;
    gGameSetup.m_Password = "pw";
    gGameSetup.m_Slots[0].m_bUsed = 1;
    gGameSetup.m_Slots[0].m_Name = "Aki";
    gGameSetup.m_Slots[0].m_Clan = 3;
    gGameSetup.m_Slots[0].m_Team = 2;
    char buffer[QUERY_REPLY_BUFFER] = {};
    ReportRules(buffer, sizeof buffer, 0);
    std::vector<std::string> keys;
    KeyValueText::ForEachPair(buffer, [&](std::string_view k, std::string_view) {
        keys.emplace_back(k);
        return true;
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"sarmysize", "stownsize", "sresources", "shorses", "speasantcap",
                                              "sriceregrow", "syinyang", "sgamespeed", "password", "stimelimit"}));
    std::string v;
    EXPECT_TRUE(KeyValueText::Find(buffer, "stimelimit", v));
    EXPECT_EQ(v, "3");
    EXPECT_TRUE(KeyValueText::Find(buffer, "password", v));
    // The reply says that a password is set, not what it is: "pw" is reported as 1.
    EXPECT_EQ(v, "1");

    // Empties the text, so the keys found next can come only from the report that follows.
    buffer[0] = 0;
    ReportInfo(buffer, sizeof buffer, 0);
    EXPECT_TRUE(KeyValueText::Find(buffer, "hostname", v));
    EXPECT_EQ(v, "Shore party") << "a backslash of a name never starts a key";
    EXPECT_TRUE(KeyValueText::Find(buffer, "mapfile", v));
    EXPECT_EQ(v, "Twin Rivers (2).kdk");
    EXPECT_TRUE(KeyValueText::Find(buffer, "hostport", v));
    EXPECT_EQ(v, "7175");
    EXPECT_TRUE(KeyValueText::Find(buffer, "gamemode", v));
    EXPECT_EQ(v, "openplaying");

    buffer[0] = 0;
    ReportPlayers(buffer, sizeof buffer, 0);
    // The slot's index ends each key, unused slots are left out, and the clan goes out as a name
    // while the team stays a number.
    EXPECT_STREQ(buffer, "\\player_0\\Aki\\ping_0\\200\\clan_0\\Serpent\\team_0\\2\\");
    gGameSetup = saved;
}

// --- The list client's record parsing ------------------------------------------------

namespace {

std::string Record(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port)
{
    const char r[6] = {static_cast<char>(a), static_cast<char>(b),         static_cast<char>(c),
                       static_cast<char>(d), static_cast<char>(port >> 8), static_cast<char>(port & 255)};
    return std::string(r, 6);
}

// True means that the end marker of the list has been read.
bool Feed(MasterServerList& list, const std::string& bytes)
{
    return list.TakeListBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(MasterServerListTest, RecordsSplitAcrossReceivesAndTheEndInTheSameReceive)
{
    std::unique_ptr<MasterServerList> list(
        MasterServerList::Create("orvanetessel", "orvanetessel", "Ab3dE6", 10, nullptr, 0));
    const std::string a = Record(10, 0, 0, 5, 7174);
    const std::string b = Record(10, 0, 0, 6, 7175);
    // Ten bytes arrive: one whole record, and four that must be kept until the next receive.
    EXPECT_FALSE(Feed(*list, a + b.substr(0, 4)));
    EXPECT_EQ(list->GetServerCount(), 1u);
    // The rest of the split record, a duplicate, and the end with a split
    // "\final\" in front of it.
    EXPECT_FALSE(Feed(*list, b.substr(4) + "\\final"));
    EXPECT_EQ(list->GetServerCount(), 2u) << "an end marker cut after six bytes is not a record";
    EXPECT_TRUE(Feed(*list, "\\"));
    EXPECT_EQ(list->GetServer(0)->GetAddressText(), "10.0.0.5");
    EXPECT_EQ(list->GetServer(1)->GetQueryPort(), 7175);
    EXPECT_EQ(list->GetServer(1)->GetPing(), 9999);
    EXPECT_EQ(list->Reset(), SERVER_LIST_OK);
    EXPECT_EQ(list->GetServerCount(), 0u);

    EXPECT_TRUE(Feed(*list, Record(1, 2, 3, 4, 80) + "\\final\\" + Record(5, 6, 7, 8, 80)));
    EXPECT_EQ(list->GetServerCount(), 1u);
}

TEST(MasterServerListTest, AnswersFillTheKeyTableAndMissingKeysGiveDefaults)
{
    const uint8_t ip[4] = {192, 0, 2, 7};
    ListedServer s(ip, 7174);
    // An answer may come in several datagrams; AddAnswer returns true at the one that holds the
    // final key.
    EXPECT_FALSE(s.AddAnswer("\\hostname\\Shore\\numplayers\\1\\queryid\\2.1"));
    EXPECT_TRUE(s.AddAnswer("\\MaxPlayers\\8\\final\\\\queryid\\2.2"));
    EXPECT_EQ(s.GetText("HOSTNAME", "(NONE)"), "Shore");
    EXPECT_EQ(s.GetInt("maxplayers", 0), 8);
    EXPECT_EQ(s.GetText("mapfile", "UNKNOWN"), "UNKNOWN");
    // The address comes from the constructor and 9999 stands for a ping not yet measured; neither
    // was in an answer, and neither counts as a key below.
    EXPECT_EQ(s.GetText("hostaddr", ""), "192.0.2.7");
    EXPECT_EQ(s.GetInt("ping", 0), 9999);
    EXPECT_EQ(s.GetText("queryid", "-"), "-");
    // The three are hostname, numplayers and MaxPlayers; final and queryid serve the protocol and
    // are not stored.
    EXPECT_EQ(s.GetKeyCount(), 3u);
    // One answer cannot grow the table without bound.
    std::string many;
    for (int i = 0; i < 500; ++i)
        many += "\\k" + std::to_string(i) + "\\v";
    s.AddAnswer(many);
    EXPECT_EQ(s.GetKeyCount(), SERVER_LIST_MAX_KEYS);
}

TEST(MasterServerListTest, RefreshWithoutAListServerFails)
{
    InternetSettings::Set(InternetSettings());
    std::unique_ptr<MasterServerList> list(
        MasterServerList::Create("orvanetessel", "orvanetessel", "", 10, nullptr, 0));
    EXPECT_EQ(list->Refresh(1), SERVER_LIST_NO_HOST);
    EXPECT_EQ(list->GetState(), SERVER_LIST_IDLE);
}
