// The host's own slot in the lobby, announced from the player profile of the
// lobby's player name: the front end's lobby and its profile store on disk
// answer the network game through their doors.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "FrontEnd/FrontEndLobbyView.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/PlayerProfileManager.h"
#include "Interface/InterfaceFeedback.h"
#include "NetGame/tests/support/LobbyFixture.h"

namespace {

using LobbyHostProfileTest = LobbyTest;

TEST_F(LobbyHostProfileTest, TheHostAnnouncesItsOwnSlotFromTheProfileOfItsName)
{
    char folder[] = "/tmp/ot_lobby_profiles_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Z_String folderText;
    Z_HostPathToText(folder, folderText);
    PlayerProfileManager::SetFolder(folderText);
    PlayerProfileManager::LoadAll();
    PlayerProfile p;
    PlayerProfileHandle h = PlayerProfileManager::CreateProfile(p);
    p.SetName(Z_String("Hostess"));
    p.SetSetupChoice(4);
    p.SetClan(3);
    p.SetColour(5);
    p.SetConsoleMode(1);
    ASSERT_TRUE(PlayerProfileManager::UpdateProfile(h, p));
    // The lobby's player name and room and the player's profiles are the
    // front end's and the application's: their doors answer here.
    static InterfaceFeedback sFeedback;
    static FrontEndLobbyView sLobbyView(nullptr);
    InstallFeedback(&sFeedback);
    InstallLobbyView(&sLobbyView);
    Lobby::SetPlayerName(Z_String("hostess"));
    Lobby::SelectRoom(LOBBY_ROOM_HOST);

    const std::vector<uint8_t> records = Built([](NetCommandBuffer&) { gNetGameManager.SendSlotSettings(0); });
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

    Lobby::SelectRoom(LOBBY_ROOM_NONE);
    Lobby::SetPlayerName(Z_String());
    InstallLobbyView(&m_Lobby);
    InstallFeedback(&m_Feedback);
    PlayerProfileManager::SaveAll();
    PlayerProfileManager::SetFolder(Z_String());
    std::filesystem::remove_all(folder);
}

}  // namespace
