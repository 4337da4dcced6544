#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Interface/ChatInput.h"
#include "FrontEnd/PresentationFeedback.h"
#include "Interface/TextMessageList.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "Platform/PlatTime.h"
#include "Shell/GameApp.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "World/Level.h"
#include "z_standard/Z_Timer.h"

namespace {

// A started local session with one player (slot 0, human): every chat
// message this machine sends to itself comes back as a chat line (the
// network game writes it through the interface's door, as in the game).
class ChatInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatTime_InstallFakeClock(5000);
        InstallFeedback(&m_Feedback);
        gRealTimer.Reset();
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        gGameApp.SetState(APP_STATE_IN_GAME);
        gLevel.Clear();
        LevelPlayerSlot slot{};
        slot.m_Player = 0;
        gLevel.m_PlayerSlots.push_back(slot);
        PlayerManager::CreatePlayers();
        PlayerManager::SetLocalPlayer(0);
        GameSetupSlot& s = gGameSetup.m_Slots[0];
        s.m_bUsed = 1;
        s.m_SlotState = SLOT_STATE_HUMAN;
        s.m_Name = Z_String("bob");
        ASSERT_TRUE(gNetGameManager.OpenSession(0));
        gGameSetup.m_GameSpeed = 4;
        ASSERT_TRUE(gNetGameManager.StartSession());
        TextMessageList::LayOut();
    }
    void TearDown() override
    {
        gNetGameManager.CloseSession();
        PlayerManager::DestroyPlayers();
        gGameApp.SetState(APP_STATE_NONE);
        for (int32_t i = 0; i < MESSAGE_LIST_COUNT; ++i)
            TextMessageList::Get(i)->Reset();
        InstallFeedback(nullptr);
        PlatTime_RemoveFakeClock();
    }

    // The chat lines that came back after the line was sent.
    static std::vector<std::string> Send(const char* line)
    {
        ChatMessages.Clear();
        ParseChatInput(Z_String(line));
        for (int i = 0; i < 3; ++i) {
            PlatTime_FakeAdvance(10);
            gNetGameManager.Update();
        }
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < static_cast<uint32_t>(ChatMessages.GetLineCount()); ++i)
            lines.push_back(ChatMessages.GetLine(i)->GetUtf8());
        return lines;
    }

    PresentationFeedback m_Feedback;
};

TEST_F(ChatInputTest, PrefixesPickTheRecipientsAndAreDropped)
{
    // Team chat first echoes the team notice, then the line comes back.
    std::vector<std::string> lines = Send("/t hello");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bob>> hello");
    lines = Send("/TEAM together");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bob>> together");
    EXPECT_EQ(Send("/MSG bob hi there"), std::vector<std::string>{"bob>> hi there"});
}

TEST_F(ChatInputTest, ALineWithoutAPrefixGoesWholeByTheRecipientsChoice)
{
    // No roster: the recipients choice is "the ticked players", and no one
    // is ticked.
    EXPECT_TRUE(Send("/TEAMX hello").empty());
    EXPECT_TRUE(Send("").empty());
}

TEST_F(ChatInputTest, ALineLongerThanAChatPacketCarriesIsCut)
{
    const std::string text(NET_CHAT_MAX + 50, 'a');
    const std::vector<std::string> lines = Send(("/MSG bob " + text).c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 6 + std::string::size_type(NET_CHAT_MAX)) << lines[0];
}

}  // namespace
