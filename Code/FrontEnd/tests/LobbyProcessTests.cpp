// A network game end to end: two copies of the game on this display, driven
// by injected input. The first hosts by direct address, the second joins it
// at 127.0.0.1; both reach their staging rooms, the host makes slot 2 a
// computer player of a random profile, the joining player gets ready, the
// host starts, and both play the same game turns (the same
// checksum at the same turn, no sync error). Pictures of each step of both
// windows are kept in the build folder's test-artefacts/lobby. Every wait
// ends at its log line; the deadlines only stop a game that never gets
// there.
#include "support/TwoGamesProcessTest.h"

#include <cstring>

namespace {

// The game turn both players report a checksum for.
constexpr const char* kCheckedTurn = "Network game turn 300: checksum ";

class LobbyProcessTest : public TwoGamesProcessTest
{
protected:
    LobbyProcessTest() : TwoGamesProcessTest("lobby") {}

    // The checksum a player logged for the checked turn; empty without one.
    std::string Checksum() const
    {
        const std::string log = Log();
        const size_t at = log.find(kCheckedTurn);
        return at == std::string::npos ? std::string() : log.substr(at + strlen(kCheckedTurn), 8);
    }
};

TEST_F(LobbyProcessTest, TwoGamesMeetInTheStagingRoomsAndPlayTheSameTurns)
{
    // The host.
    Use(0);
    m_Players[0].pid = -1;
    ToDirectAddress();
    if (HasFatalFailure())
        return;
    Click(0.19f, 0.835f);  // Host
    ASSERT_TRUE(WaitLog("Screen live: host staging room")) << Log();
    // Slot 2 becomes a computer player of a random profile: the kind list's
    // third row.
    Click(0.115f, 0.254f);
    Click(0.115f, 0.354f);
    ASSERT_TRUE(WaitLog("Staging room: slot 2 set to computer profile")) << Log();
    ASSERT_NE(Log().find("(random)"), std::string::npos) << Log();
    Shot("01_host_room");

    // The joining player, at the loop-back address.
    Use(1);
    ToDirectAddress();
    if (HasFatalFailure())
        return;
    JoinAt("127.0.0.1");
    ASSERT_TRUE(WaitLog("Screen live: client staging room")) << Log();
    ASSERT_TRUE(WaitLog("Staging room: slot 1 is this player's")) << Log();
    Click(0.485f, 0.93f);  // Ready
    Shot("02_client_room_ready");

    // The host sees both players ready and starts. The host alone with its
    // computer player could already start; the joining player's arrival
    // stops that until its ready reaches the host.
    Use(0);
    ASSERT_TRUE(WaitUntil([](const std::string& log) {
        const size_t can = log.rfind("Staging room: the game can start");
        const size_t cannot = log.rfind("Staging room: the game cannot start");
        return cannot != std::string::npos && can != std::string::npos && can > cannot;
    })) << Log();
    Focus();
    Shot("03_host_room_both");
    Click(0.87f, 0.93f);  // Start
    ASSERT_TRUE(WaitLog("Staging room: start sent, 3 players")) << Log();
    for (int p : {0, 1}) {
        Use(p);
        ASSERT_TRUE(WaitLog("Application state 1 (in game)")) << Log();
    }
    for (int p : {0, 1}) {
        Use(p);
        ASSERT_TRUE(WaitLog(kCheckedTurn)) << Log();
        Focus();
        Shot(p == 0 ? "04_host_in_game" : "05_client_in_game");
    }
    Use(0);
    const std::string host = Checksum();
    Use(1);
    const std::string client = Checksum();
    EXPECT_EQ(host, client);
    for (int p : {0, 1}) {
        Use(p);
        EXPECT_EQ(Log().find("Sync error"), std::string::npos) << "player " << p << "\n" << Log();
    }

    for (int p : {1, 0}) {
        Use(p);
        kill(m_Pid, SIGTERM);
        EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
    }
}

}  // namespace
