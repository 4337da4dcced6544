// The front end's lobby view: what the network game tells the lobby reaches
// the lobby and the message box, what it asks comes from them, and the start
// record loads its level through the application's loader; the recorder that
// stands in for it without a front end keeps the box as the real box does.
//
// Every test of this program runs with the presentation's doors installed
// before it starts, as the application installs them at start-up; a test may
// install others for itself.
#include <gtest/gtest.h>

#include <vector>

#include "FrontEnd/FrontEndLobbyView.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "Game/GameFeedback.h"
#include "GameFlow/LevelStart.h"
#include "FrontEnd/PresentationFeedback.h"
#include "Interface/PlayerProfileManager.h"
#include "NetGame/LobbyRecorder.h"

namespace {

class PresentationDoors : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        static PresentationFeedback sFeedback;
        static FrontEndLobbyView sLobbyView(&LoadLevel);
        InstallFeedback(&sFeedback);
        InstallLobbyView(&sLobbyView);
    }
};

const bool sDoorsInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new PresentationDoors);
    return true;
}();

uint32_t sViewLoads = 0;

TEST(FrontEndLobbyViewTest, TheLobbyHearsAndAnswersAndTheStartLoadsThroughTheLoader)
{
    ASSERT_TRUE(sDoorsInstalled);
    sViewLoads = 0;
    FrontEndLobbyView view([] {
        ++sViewLoads;
        return 1;
    });
    Lobby::ClearChat();
    view.ChatLine(-1, Z_String("the host left"));
    ASSERT_EQ(Lobby::GetChatCount(), 1u);
    EXPECT_EQ(Lobby::GetChatLine(0).GetUtf8(), "the host left");
    EXPECT_EQ(Lobby::GetChatSender(0), -1);

    PlayerProfileManager::SetPlayerName(Z_String("Hostess"));
    EXPECT_EQ(view.PlayerName().GetUtf8(), "Hostess");
    // Without a room page the host counts as ready and a joining player not.
    Lobby::SelectRoom(LOBBY_ROOM_HOST);
    EXPECT_EQ(view.LocalReady(), 1);
    Lobby::SelectRoom(LOBBY_ROOM_JOIN);
    EXPECT_EQ(view.LocalReady(), 0);
    Lobby::SelectRoom(LOBBY_ROOM_NONE);
    PlayerProfileManager::SetPlayerName(Z_String());
    Lobby::ClearChat();

    EXPECT_EQ(view.LoadLevel(), 1);
    EXPECT_EQ(sViewLoads, 1u);
    EXPECT_EQ(FrontEndLobbyView(nullptr).LoadLevel(), 0);
}

// The answers a view gives to one sequence of message-box calls: whether the
// kind was taken, whether the box is up, and what reached the callback.
std::vector<int32_t> BoxAnswers(LobbyView& view)
{
    static std::vector<int32_t> sResults;
    sResults.clear();
    const LobbyBoxCallback note = [](int32_t result, void*) { sResults.push_back(100 + result); };
    std::vector<int32_t> answers;
    answers.push_back(view.SetMessageBoxKind(9, 0));
    answers.push_back(view.SetMessageBoxKind(6, 1));
    view.SetMessageBoxText(Z_String("waiting for Bren"));
    view.SetMessageBoxCallback(note, nullptr);
    view.ShowMessageBox();
    answers.push_back(view.MessageBoxUp());
    answers.push_back(view.SetMessageBoxKind(0, 0));
    view.CloseMessageBox();
    answers.push_back(view.MessageBoxUp());
    view.CloseMessageBox();
    answers.push_back(view.SetMessageBoxKind(0, 0));
    view.SetMessageBoxCallback(note, nullptr);
    view.ShowMessageBox();
    view.WithdrawMessageBox();
    answers.push_back(view.MessageBoxUp());
    answers.insert(answers.end(), sResults.begin(), sResults.end());
    return answers;
}

TEST(FrontEndLobbyViewTest, TheRecorderKeepsTheMessageBoxAsTheBoxDoesWithoutItsScreen)
{
    FrontEndLobbyView view(nullptr);
    MessageBoxScreen::Close();
    const std::vector<int32_t> real = BoxAnswers(view);
    LobbyRecorder recorder;
    EXPECT_EQ(BoxAnswers(recorder), real);
    // A kind outside 0..8 refused, one taken, up, another refused while up,
    // down after the close, taken again, down after the withdrawal; only the
    // close answered, with no button pressed (-1).
    EXPECT_EQ(real, (std::vector<int32_t>{0, 1, 1, 0, 0, 1, 0, 99}));
    EXPECT_EQ(recorder.MessageBoxText().GetUtf8(), "waiting for Bren");
    MessageBoxScreen::Close();
}

}  // namespace
