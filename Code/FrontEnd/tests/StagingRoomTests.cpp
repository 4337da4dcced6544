// The lobby's pages on a game hosted on the loop-back, on the fake clock:
// the current pages of a room choice, the host's and a joining player's
// staging rooms (slots, the start rule, pings, leaving) and the host's game
// set-up page (what it sends, the map's player count, the match-type rules),
// all through the pre-game records the way every machine applies them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "AI/AIPlayerProfileManager.h"
#include "FrontEnd/DirectIpScreen.h"
#include "FrontEnd/FrontEndLobbyView.h"
#include "FrontEnd/FrontEndMenuView.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/GameSetupPage.h"
#include "FrontEnd/KeyConfig.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MapList.h"
#include "FrontEnd/MapTransferScreen.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/PlayerProfileScreen.h"
#include "FrontEnd/PresentationFeedback.h"
#include "FrontEnd/SettingsTexts.h"
#include "FrontEnd/StagingRoom.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/LobbyCommands.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Shell/GameApp.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Interface/PlayerProfile.h"
#include "Interface/PlayerProfileManager.h"
#include "Tools/ScreenWriter/ScreenWriter.h"
#include "Z_Input/Z_Input.h"
#include "Z_Input/Z_InputKeys.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "support/FrontEndFixture.h"
#include "support/ScreenScratchFixture.h"
#include "z_standard/Z_Registry.h"
#include "z_standard/Z_TextTable.h"

namespace {

// Drives the lobby's pages as a player would and checks both what they show and what reaches
// gGameSetup. The fixture builds a scratch folder of screens, levels, profiles and registry, then
// enters the lobby. A test acts through Click, ChooseRow or a screen's callback and then calls
// Pump, because a choice sent as a command reaches the record only when the lockstep has run.
// Shown and Text read the controls afterwards. Pages, session, options and record are global, so
// SetUp and TearDown must bring them back to a known state around each test.
bool Shown(const Z_Control* c)
{
    return c != nullptr && (c->GetFlags() & ZCF_VISIBLE) != 0;
}

std::string Text(const Z_Control* c)
{
    return c != nullptr && (c->GetType() == ZCT_LABEL || c->GetType() == ZCT_BUTTON)
               ? static_cast<const Z_Label*>(c)->GetText().GetUtf8()
               : "<none>";
}

// Kept outside the fixture so that the lobby view's lambda, which captures nothing, can count in
// it; SetUp sets it back to 0.
uint32_t sLevelLoads = 0;

class StagingRoomTest : public FrontEndFixture
{
protected:
    // The order matters: screens, levels, profiles and registry folder must be in place before the
    // message box, the direct address screen and the lobby are created from them. The three
    // IsLoaded checks at the end catch a screen that did not compile or load.
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        // The table runs past 336, the highest id named in an expected text below, so a label
        // reading "t64" tells exactly which text a page asked for.
        for (uint32_t id = 0; id < 800; ++id)
            m_Texts.m_Entries.push_back({id, Z_String("t%u", id)});
        SettingsTexts::SetTextTable(&m_Texts);
        for (const char* name :
             {"Staging_Room_Host", "Staging_Room_Client", "Lobby_Game_Setup", "Message_Box", "Direct_IP",
              "Network2_File_Transfer", "Network2_Edit_Player_Profile_Demo", "Key_Configuration"}) {
            std::string error;
            const std::string source = std::string(OT_SOURCE_DIR) + "/Data/screens/" + name + ".txt";
            ASSERT_TRUE(ScreenCompileFile(source, (m_Dir / "Interface" / (std::string(name) + ".zsr")).string(), error))
                << error;
        }
        // Both levels must exist before Lobby::Enter scans for maps, as a later entry does not
        // scan again. The set-up test relies on their differences: Duel holds two players and has
        // its horses setting disabled, Crowd holds six and has it live.
        WriteLevel("Duel (2).kdk", 2, 0, "Duel");
        WriteLevel("Crowd (6).kdk", 6, 1, "Crowd");
        std::filesystem::create_directories(m_Dir / "Profiles");
        Z_String folder;
        Z_HostPathToText((m_Dir / "Profiles").string(), folder);
        PlayerProfileManager::SetFolder(folder);
        PlayerProfileManager::LoadAll();
        // The registry is closed first and opened again after the variable is set, so what the
        // tests store lands in the scratch folder.
        Z_RegClose();
        setenv("OT_REGISTRY_DIR", m_Dir.c_str(), 1);
        Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
        // One profile file beside the default profile; the host's room reads
        // the folder as it opens.
        AIPlayerProfileManager::Clear();
        std::filesystem::create_directories(m_Dir / "AIProfiles");
        std::ofstream(m_Dir / "AIProfiles" / "Bold.ini") << "[AIPlayerSettings]\nName=Bold\nIntelligence=40\n";
        ASSERT_EQ(CreateMessageBox(), 1);
        ASSERT_EQ(CreateDirectIpScreen(), 1);
        gGameSetup.Reset();
        gGameApp.SetState(APP_STATE_FRONT_END);
        gGameOptions.SetGameMode(GAME_MODE_DIRECT);
        // Port 0 lets the system pick a free port, so a port already in use can't break the tests.
        // Whoever wants to join has to ask the session which port it got.
        gNetGameManager.SetPortOverride(0);
        sLevelLoads = 0;
        // Installed before the lobby is entered, so that a start made from the room counts a level
        // load instead of loading a level.
        InstallLobbyView(&m_LobbyView);
        // Enter builds only once, so Reset has to come first: otherwise the pages and the map list
        // of an earlier test would stay.
        Lobby::Reset();
        Lobby::Enter();
        ASSERT_TRUE(HostStagingRoom::Get().IsLoaded());
        ASSERT_TRUE(ClientStagingRoom::Get().IsLoaded());
        ASSERT_TRUE(GameSetupPage::Get().IsLoaded());
    }
    // The session is closed first, while the pages it may still report to exist. The text table
    // and the lobby view are members of the fixture, so both pointers to them must be cleared
    // before it is destroyed. The registry is closed before its folder variable goes, and the base
    // class cleans up last, as it was set up first.
    void TearDown() override
    {
        gNetGameManager.CloseSession();
        gNetGameManager.SetPortOverride(-1);
        MessageBoxScreen::Close();
        Lobby::SelectRoom(LOBBY_ROOM_NONE);
        Lobby::ClearChat();
        Lobby::Reset();
        FrontEndScreens::ForgetAll();
        AIPlayerProfileManager::Clear();
        PlayerProfileManager::SetFolder(Z_String());
        gGameSetup.Reset();
        gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
        gGameApp.SetState(APP_STATE_NONE);
        SettingsTexts::SetTextTable(nullptr);
        Z_RegClose();
        unsetenv("OT_REGISTRY_DIR");
        InstallLobbyView(nullptr);
        FrontEndFixture::TearDown();
    }

    // Frames of the menus and the lockstep, 50 ms apart.
    static void Pump(uint32_t ms)
    {
        // The clock moves first, then the commands due are applied, then the menus update, so a
        // page sees in the same frame what the lockstep has just changed. Pump(1500) makes 30
        // frames; a time that is no multiple of 50 is rounded up to a whole frame.
        for (uint32_t t = 0; t < ms; t += 50) {
            PlatTime_FakeAdvance(50);
            gTurnManager.SyncNetwork(static_cast<uint32_t>(gRealTimer.GetTime()));
            InterfaceManager::GetStack(INTERFACE_MODE_MENU).Update(PlatTime_GetTickCount());
        }
    }
    // Hosts as "Hostess" and opens the host room with its inputs live.
    void HostAndOpenRoom()
    {
        ASSERT_TRUE(Lobby::EnterAsHost(Z_String("Hostess"), Z_String()));
        ASSERT_TRUE(Lobby::OpenRoomPage());
        // 30 frames give the page time to open and the host's own entry time to reach slot 0; the
        // two checks below confirm both.
        Pump(1500);
        ASSERT_EQ(Top(), Room().GetScreen());
        ASSERT_TRUE(gGameSetup.m_Slots[0].m_bUsed);
    }
    static StagingRoom& Room() { return HostStagingRoom::Get(); }
    static Z_Screen* Top() { return InterfaceManager::GetStack(INTERFACE_MODE_MENU).Top(); }
    // Calls the screen's clicked handler directly, without mouse input. Nothing here stops a click
    // on a disabled control, so the tests check IsDisabled themselves.
    static void Click(MenuScreen& page, uint32_t id)
    {
        Z_Screen* s = page.GetScreen();
        s->m_Callbacks.clicked(s->FindControl(id), s);
    }
    // Finds a row by its text, so the tests don't depend on the order of rows. The first match
    // counts, and -1 means that no row has the text.
    static int32_t RowOf(Z_ComboBox* combo, const std::string& text)
    {
        for (uint32_t i = 0; i < combo->GetList().GetRowCount(); ++i) {
            Z_String t;
            combo->GetList().GetItemText(i, t);
            if (t.GetUtf8() == text)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    // A slot's control has the id of its group plus the slot number: ROOM_KIND_COMBO + 2 is the
    // kind box of slot 2. The cast is unchecked, so the id must be that of a combo box.
    static Z_ComboBox* RoomCombo(uint32_t id) { return static_cast<Z_ComboBox*>(Room().Find(id)); }
    static Z_ComboBox* SetupCombo(uint32_t id) { return static_cast<Z_ComboBox*>(GameSetupPage::Get().Find(id)); }

    Z_TextTable m_Texts;
    // The lobby of these tests counts the start record's level loads.
    FrontEndLobbyView m_LobbyView{[] {
        ++sLevelLoads;
        return 1;
    }};
};

}  // namespace

TEST_F(StagingRoomTest, EnterBuildsOnceAndTheRoomChoiceDecidesWhichPagesHearTheLobby)
{
    // A second entry scans nothing again.
    WriteLevel("Late (4).kdk", 4, 1);
    Lobby::Enter();
    // Three level files are in the folder by now, yet the list still holds the two found at the
    // first entry.
    EXPECT_EQ(MapList::GetCount(), 2u);

    Lobby::SelectRoom(LOBBY_ROOM_JOIN);
    EXPECT_EQ(Lobby::GetCurrentRoom(), &ClientStagingRoom::Get());
    EXPECT_EQ(Lobby::GetCurrentSetupPage(), nullptr);
    // Sender -1 is no slot, so the line begins with text 218 where a player's name would stand.
    Lobby::OnChatMessage(-1, Z_String("hello"));
    const Z_ListBox* roomChat = static_cast<Z_ListBox*>(ClientStagingRoom::Get().Find(ROOM_CHAT_LIST));
    const Z_ListBox* setupChat = static_cast<Z_ListBox*>(GameSetupPage::Get().Find(SETUP_CHAT_LIST));
    ASSERT_EQ(roomChat->GetRowCount(), 1u);
    Z_String line;
    roomChat->GetItemText(0, line);
    EXPECT_EQ(line.GetUtf8(), "t218: hello");
    EXPECT_EQ(setupChat->GetRowCount(), 0u) << "a joining player has no set-up page";

    Lobby::SelectRoom(LOBBY_ROOM_HOST);
    EXPECT_EQ(Lobby::GetCurrentRoom(), &HostStagingRoom::Get());
    EXPECT_EQ(Lobby::GetCurrentSetupPage(), &GameSetupPage::Get());
    // 7 is no room. The choice must fall back to none rather than stay with the host's room chosen
    // just before.
    Lobby::SelectRoom(7);
    EXPECT_EQ(Lobby::GetRoomChoice(), LOBBY_ROOM_NONE);
    EXPECT_EQ(Lobby::GetCurrentRoom(), nullptr);
    EXPECT_EQ(Lobby::GetCurrentSetupPage(), nullptr);
    EXPECT_EQ(Lobby::GetRoomScreen(), nullptr);
    // Without pages every forward does nothing.
    Lobby::OnChatMessage(0, Z_String("nobody hears"));
    Lobby::RefreshPlayerSlot(3);
    Lobby::CloseSlot(3);
    EXPECT_FALSE(Lobby::IsSlotClosed(3));
    // The joining player's page still exists and keeps its "hello", but as it is no longer
    // current, the second message did not reach it.
    EXPECT_EQ(roomChat->GetRowCount(), 1u);
}

TEST_F(StagingRoomTest, TheStartRuleNeedsTwoReadySlotsNotAllOnOneTeam)
{
    struct Case
    {
        const char* what;
        std::vector<uint16_t> teams;
        int notReady;
        bool starts;
    };
    // Team 0 means no team, so it never counts as the same side: {2, 0} may start while {2, 2} may
    // not. A single slot can't start even when ready.
    const Case cases[] = {
        {"both in team 2", {2, 2}, -1, false}, {"team 2 and no team", {2, 0}, -1, true},
        {"teams 2 and 3", {2, 3}, -1, true},   {"alone", {0}, -1, false},
        {"one not ready", {0, 0}, 1, false},
    };
    for (const Case& c : cases) {
        gGameSetup.Reset();
        for (size_t s = 0; s < c.teams.size(); ++s) {
            GameSetupSlot& slot = gGameSetup.m_Slots[s];
            slot.m_bUsed = 1;
            slot.m_SlotState = SLOT_STATE_HUMAN;
            slot.m_Team = c.teams[s];
            // A notReady of -1 matches no slot and leaves them all ready; in the last case 1
            // matches slot 1, and that alone stops the start.
            slot.m_bReady = static_cast<int>(s) == c.notReady ? 0 : 1;
        }
        EXPECT_EQ(StagingRoom::CanStart(), c.starts) << c.what;
    }
}

// The host's room offers the default profile too, at the chosen difficulty,
// and a slot set to it carries that Intelligence to every machine.
TEST_F(StagingRoomTest, TheDefaultProfileIsOfferedAtTheChosenDifficulty)
{
    // Chosen before the room opens, because the room reads the profiles as it opens. At difficulty
    // 0 the default profile's Intelligence comes out as 15.
    gGameOptions.SetDifficulty(0);
    HostAndOpenRoom();
    ASSERT_EQ(Room().GetComputerRows().size(), 2u);
    Z_ComboBox* kind = RoomCombo(ROOM_KIND_COMBO + 2);
    // Row 0 of the computer rows is the default profile. Its text is looked up in the box because
    // the box also holds rows for other kinds, so the two row numbers need not agree.
    Room().ChooseRow(ROOM_KIND_COMBO + 2, RowOf(kind, Room().GetComputerRows()[0].GetUtf8()));
    Pump(1000);
    const GameSetupSlot& computer = gGameSetup.m_Slots[2];
    EXPECT_EQ(computer.m_SlotState, SLOT_STATE_COMPUTER);
    EXPECT_EQ(computer.m_AiProfileValue, 0u);
    EXPECT_EQ(AIPlayerProfileManager::GetIntelligence(computer.m_AiProfileIndex), 15.0f);
    // TearDown resets the game mode but not the difficulty, so it is set back here for the tests
    // that follow.
    gGameOptions.SetDifficulty(1);
}

TEST_F(StagingRoomTest, TheHostFillsASlotWithARandomComputerAndStarts)
{
    HostAndOpenRoom();
    Z_Screen* s = Room().GetScreen();
    EXPECT_EQ(Text(s->FindControl(ROOM_NAME_LABEL)), "Hostess");
    EXPECT_TRUE(Shown(s->FindControl(ROOM_READY_MARKER))) << "the host counts as ready";
    EXPECT_FALSE(Shown(s->FindControl(ROOM_KIND_COMBO))) << "the host's own slot has no kind";
    EXPECT_TRUE(Shown(s->FindControl(ROOM_KIND_COMBO + 2)));
    EXPECT_FALSE(Shown(s->FindControl(ROOM_CLAN_COMBO + 2)));
    EXPECT_TRUE(s->FindControl(ROOM_START)->IsDisabled()) << "alone";
    EXPECT_EQ(Room().GetComputerRows().size(), 2u) << "the default profile and Bold";

    // The random row with two profiles (the default one and "Bold") is
    // always the second profile.
    Z_ComboBox* kind = RoomCombo(ROOM_KIND_COMBO + 2);
    // The row's text joins texts 221 and 277. Text 277 is also what a random clan shows, which is
    // why the name and clan labels below both read "t277".
    Room().ChooseRow(ROOM_KIND_COMBO + 2, RowOf(kind, "t221 - t277"));
    // The choice travels as a command, so the record is read only after some frames have passed.
    Pump(1000);
    const GameSetupSlot& computer = gGameSetup.m_Slots[2];
    EXPECT_EQ(computer.m_SlotState, SLOT_STATE_COMPUTER);
    EXPECT_EQ(computer.m_AiProfileValue, 1u);
    EXPECT_TRUE(computer.m_bClanWasRandom);
    // The record already holds the profile drawn, number 1, but the room goes on showing the
    // random text instead of "Bold". The clan is treated the same way: m_bClanWasRandom keeps the
    // label at "t277".
    EXPECT_EQ(Text(s->FindControl(ROOM_NAME_LABEL + 2)), "t277");
    EXPECT_EQ(Text(s->FindControl(ROOM_CLAN_LABEL + 2)), "t277");
    EXPECT_TRUE(Shown(s->FindControl(ROOM_CLAN_COMBO + 2)));
    EXPECT_TRUE(Shown(s->FindControl(ROOM_READY_MARKER + 2)));
    EXPECT_FALSE(s->FindControl(ROOM_START)->IsDisabled());

    // One team for both: the start is refused until the teams differ.
    Room().ChooseRow(ROOM_TEAM_COMBO, 2);
    Room().ChooseRow(ROOM_TEAM_COMBO + 2, 2);
    Pump(1000);
    EXPECT_EQ(Text(s->FindControl(ROOM_TEAM_LABEL + 2)), "2");
    EXPECT_TRUE(s->FindControl(ROOM_START)->IsDisabled());
    Room().ChooseRow(ROOM_TEAM_COMBO + 2, 3);
    Pump(1000);
    ASSERT_FALSE(s->FindControl(ROOM_START)->IsDisabled());

    // Leave is disabled at once, before any frame has run, so the host can't walk out of a game
    // that is already starting.
    Click(Room(), ROOM_START);
    EXPECT_TRUE(s->FindControl(ROOM_LEAVE)->IsDisabled());
    // The start takes effect at a later turn, kept in m_StartNetTurn, so the lockstep must run on.
    // The count must then be exactly 1: the start is carried out once, not again in each following
    // frame.
    Pump(2000);
    EXPECT_EQ(sLevelLoads, 1u);
    EXPECT_NE(gGameSetup.m_StartNetTurn, 0u);
    EXPECT_FALSE(Lobby::HasStagingRoom()) << "the start took the room off the stack";
}

// A player who joins an open slot: the host's kind box of that slot loses
// its open row and shows no kind (not "Closed"); its rows stay the host's
// ways to put someone else there. When the player leaves, the open row is
// back.
TEST_F(StagingRoomTest, AJoinedPlayersKindBoxShowsNoKindAndClosedStillRemovesThePlayer)
{
    HostAndOpenRoom();
    Z_ComboBox* kind = RoomCombo(ROOM_KIND_COMBO + 3);
    ASSERT_NE(kind, nullptr);
    // Text 65 is the open row and text 66 the closed one.
    EXPECT_EQ(kind->GetShownText().GetText().GetUtf8(), "t65");
    // The lobby is told directly that a player came; no second machine joins. This is enough to
    // change the rows of the box.
    Lobby::OnPlayerEnteredSlot(3);
    EXPECT_EQ(RowOf(kind, "t65"), -1) << "open is not offered for a player's slot";
    EXPECT_EQ(kind->GetChosenIndex(), -1);
    EXPECT_EQ(kind->GetShownText().GetText().GetUtf8(), "") << "the slot is not closed";
    const int32_t closed = RowOf(kind, "t66");
    ASSERT_GE(closed, 0);
    // The row still acts although the box showed no choice: it closes the slot in the record once
    // the command has run.
    Room().ChooseRow(ROOM_KIND_COMBO + 3, closed);
    Pump(1000);
    EXPECT_EQ(gGameSetup.m_Slots[3].m_SlotState, SLOT_STATE_CLOSED) << "choosing Closed closes the slot";
    Lobby::OnPlayerLeftSlot(3);
    // The open row returns in front, so the rows after it move down by one. The box has to follow
    // the row it had chosen, as the old row number now belongs to another text.
    EXPECT_EQ(RowOf(kind, "t65"), 0);
    EXPECT_EQ(kind->GetShownText().GetText().GetUtf8(), "t66") << "the row chosen last keeps its place";
}

TEST_F(StagingRoomTest, PingsAverageTurnRedFromASecondAndProbesRunWhileTheRoomIsOpen)
{
    HostAndOpenRoom();
    ASSERT_TRUE(Lobby::HasStagingRoom());
    Z_Label* ping = static_cast<Z_Label*>(Room().Find(ROOM_PING_LABEL));
    // The first reading after ClearChat is taken as it is: 120 shows as 120, not averaged with an
    // earlier value.
    Lobby::ClearChat();
    Lobby::OnSettingChanged(0, 120, 0);
    EXPECT_EQ(ping->GetText().GetUtf8(), "120");
    // A new reading counts for a quarter: (3 * 120 + 200) / 4 = 140. The next one gives (3 * 140 +
    // 5000) / 4 = 1355, which is over a second and so turns the label red.
    Lobby::OnSettingChanged(0, 200, 0);
    EXPECT_EQ(ping->GetText().GetUtf8(), "140");
    Lobby::OnSettingChanged(0, 5000, 0);
    EXPECT_EQ(Lobby::GetSlotPing(0), 1355);
    EXPECT_EQ(ping->GetTextColor().packed, Z_Color(1.0f, 0.0f, 0.0f).packed);
    // With 2 as the last argument the label shows text 221 in place of a number.
    Lobby::OnSettingChanged(0, 0, 2);
    EXPECT_EQ(ping->GetText().GetUtf8(), "t221");
    // A slot not in use shows no ping.
    Lobby::OnSettingChanged(5, 80, 0);
    EXPECT_EQ(Text(Room().Find(ROOM_PING_LABEL + 5)), "");

    // The host alone: no latency probe goes to its own slot, and the latency
    // display shows "-" on its row (its connection is the loop-back, whose
    // estimate stayed at the transport's first guess of 125 ms: a host read
    // a ping of 125 to itself).
    Lobby::ClearChat();
    // A reading of 90 is put in first, so the 0 and "-" expected at the end can't simply be left
    // over from ClearChat.
    Lobby::OnSettingChanged(0, 90, 0);
    // The time passed in lies 5000 ms ahead, so that a probe would be due without the fake clock
    // being moved that far.
    gTurnManager.PollLatency(PlatTime_GetTickCount() + 5000);
    // 20 steps of 50 ms give the network a full second to deliver an answer, had a probe been
    // sent.
    for (int i = 0; i < 20; ++i) {
        PlatTime_FakeAdvance(50);
        gNetGameManager.Update();
    }
    EXPECT_EQ(Lobby::GetSlotPing(0), 0);
    EXPECT_EQ(ping->GetText().GetUtf8(), "-");
}

TEST_F(StagingRoomTest, LeavingClosesTheSessionAndReturnsToTheDirectAddressScreen)
{
    HostAndOpenRoom();
    // Escape is given to the room through its callback, as the keyboard would do. It has to undo
    // the hosting as well as change the screen: the session is gone and the game type is back to
    // single player.
    Room().GetScreen()->m_Callbacks.escape(Room().GetScreen());
    Pump(200);
    EXPECT_FALSE(gNetGameManager.GetSession().IsCreated());
    EXPECT_EQ(gGameSetup.GameType, GAME_TYPE_SINGLE_PLAYER);
    EXPECT_EQ(Top(), DirectIpScreen::Get().GetScreen());
    EXPECT_FALSE(Lobby::HasStagingRoom());
}

// The network game's return to the front end, with the real menus behind
// the doors: a join that finds nobody leaves the dead room for the main menu
// (the failure's box stays its ten seconds first).
TEST_F(StagingRoomTest, AJoinThatFindsNobodyLeavesTheRoomForTheMainMenu)
{
    // The main menu is not among the screens SetUp compiles, so this test writes a small one with
    // only buttons.
    WriteScreen(ButtonScreen({423, 424, 425, 426, 427}), "Main_Menu.zsr");
    PresentationFeedback feedback;
    // The scoped objects are declared after what they install, so on leaving the test they are
    // destroyed before it.
    ScopedFeedback scopedFeedback(&feedback);
    FrontEndMenuView menus;
    ScopedMenuView scopedMenus(&menus);
    MainMenu::SetPlayIntro(0);

    // The test starts no host on port 9, so the join can only fail.
    Lobby::EnterAsJoiner(Z_String("127.0.0.1"), 9, Z_String());
    ASSERT_TRUE(Lobby::OpenRoomPage());
    // 6000 ms are enough for the join to give up. The failure's text id is 316, and the box with
    // it is up while the room still lies beneath.
    Pump(6000);
    EXPECT_EQ(gNetGameManager.GetJoinFailure(), 316u);
    EXPECT_TRUE(MessageBoxScreen::IsUp());
    // Just over the box's ten seconds, so that it closes by itself and the way back to the menu
    // runs.
    Pump(10500);
    MenuScreen* mainMenu = FrontEndScreens::Get(SCREEN_MAIN_MENU);
    ASSERT_NE(mainMenu, nullptr);
    EXPECT_EQ(Top(), mainMenu->GetScreen());
    // Exactly one screen on the stack: neither the dead room nor the direct address screen may
    // stay under the main menu.
    EXPECT_EQ(InterfaceManager::GetStack(INTERFACE_MODE_MENU).GetCount(), 1u);
    EXPECT_FALSE(Lobby::HasStagingRoom());
    EXPECT_FALSE(gNetGameManager.GetSession().IsCreated());

    MainMenu::Destroy();
}

TEST_F(StagingRoomTest, AJoiningPlayerEditsOnlyItsOwnSlotAndOnlyWhileNotReady)
{
    Lobby::SelectRoom(LOBBY_ROOM_JOIN);
    ClientStagingRoom& room = ClientStagingRoom::Get();
    gGameSetup.m_SlotLevels = 1;
    // The record is filled by hand, without a session: slot 0 is the host and ready, slot 1 the
    // joining player and not yet ready.
    for (uint32_t s : {0u, 1u}) {
        gGameSetup.m_Slots[s].m_bUsed = 1;
        gGameSetup.m_Slots[s].m_SlotState = SLOT_STATE_HUMAN;
        gGameSetup.m_Slots[s].m_bReady = s == 0 ? 1 : 0;
    }
    ASSERT_TRUE(room.Open());
    // The page's inputs become live only after its opening delay.
    Advance(MenuScreen::OPEN_DELAY_MS);
    Z_Screen* s = room.GetScreen();
    EXPECT_TRUE(s->FindControl(ROOM_READY)->IsDisabled()) << "no slot of its own yet";
    EXPECT_FALSE(Shown(s->FindControl(ROOM_START)));
    // Until the local slot is known, the page can't tell which row is the player's own, so Ready
    // stays disabled and no row can be edited.
    Lobby::SetLocalSlot(1);
    Lobby::RefreshPlayerSlot(1);
    EXPECT_FALSE(s->FindControl(ROOM_READY)->IsDisabled());
    for (uint32_t base : {ROOM_LEVEL_COMBO, ROOM_CLAN_COMBO, ROOM_COLOUR_COMBO, ROOM_TEAM_COMBO}) {
        EXPECT_TRUE(Shown(s->FindControl(base + 1))) << base;
        EXPECT_FALSE(Shown(s->FindControl(base))) << "the host's slot is shown only";
    }
    gGameSetup.m_Slots[1].m_bReady = 1;
    // The record was changed directly and no command told the page about it, so the test asks for
    // the refresh itself.
    Lobby::RefreshPlayerSlot(1);
    // Being ready locks the player's choices: the boxes that were shown a moment ago are hidden,
    // the marker appears and the name turns green.
    for (uint32_t base : {ROOM_LEVEL_COMBO, ROOM_CLAN_COMBO, ROOM_COLOUR_COMBO, ROOM_TEAM_COMBO})
        EXPECT_FALSE(Shown(s->FindControl(base + 1))) << base;
    EXPECT_TRUE(Shown(s->FindControl(ROOM_READY_MARKER + 1)));
    EXPECT_EQ(static_cast<Z_Label*>(s->FindControl(ROOM_NAME_LABEL + 1))->GetTextColor().packed,
              Z_Color(0.0f, 1.0f, 0.0f).packed);
}

TEST_F(StagingRoomTest, TheSetupPageSendsOnlyChangesAndAppliesTheMapsPlayerCount)
{
    HostAndOpenRoom();
    // The hosted game's defaults came from a new profile of the host's name
    // whose map is not listed: the first row, the two-player map, closes
    // slots 2 to 7.
    PlayerProfile profile;
    ASSERT_NE(PlayerProfileManager::FindProfile(profile, Z_String("Hostess")), nullptr);
    // Kept for the end of the test, where the stored profile must still name this map after a
    // set-up page left by Escape.
    const std::string profileMap = profile.GetLastMap().GetUtf8();
    EXPECT_EQ(gGameSetup.m_MapName.GetUtf8(), "Duel (2).kdk");
    EXPECT_EQ(gGameSetup.m_Slots[1].m_SlotState, SLOT_STATE_OPEN);
    // A slot is usable while its number is below the map's player count: with two players slot 0
    // is the host, slot 1 is open and 2 to 7 are closed.
    for (uint32_t slot = 2; slot < 8; ++slot)
        EXPECT_EQ(gGameSetup.m_Slots[slot].m_SlotState, SLOT_STATE_CLOSED) << slot;
    EXPECT_EQ(Text(Room().Find(ROOM_MAP_INFO)), "t275 2");
    // The room's picture shows the game's map whatever was shown before.
    InterfaceManager::SetMapThumbnail(Z_String("Crowd (6).kdk"));
    Lobby::OnMapChanged();
    EXPECT_EQ(InterfaceManager::GetThumbnailMap().GetUtf8(), "Duel (2).kdk");

    Click(Room(), ROOM_SETUP);
    Pump(600);
    GameSetupPage& page = GameSetupPage::Get();
    ASSERT_EQ(Top(), page.GetScreen());
    // The army level is not touched on the page, so it must come through Accept unchanged.
    const uint32_t armyBefore = gGameSetup.m_ArmyLevel;
    EXPECT_TRUE(page.Find(SETUP_HORSES)->IsDisabled()) << "the two-player map has no horses";
    // The page follows the map picked in its list at once: the horses setting comes alive and the
    // picture changes before anything is accepted.
    page.ChooseRow(SETUP_MAP_LIST, MapList::FindFile(Z_String("Crowd (6).kdk")));
    EXPECT_FALSE(page.Find(SETUP_HORSES)->IsDisabled());
    EXPECT_EQ(InterfaceManager::GetThumbnailMap().GetUtf8(), "Crowd (6).kdk");
    page.ChooseRow(SETUP_HORSES, 1);
    // The page's value is kept rather than the row number, because the record below stores values
    // and a row number need not equal its value.
    const int32_t horses = page.GetValue(SETUP_HORSES);
    // Match type 3 takes the scarce resources row away and fixes the rice
    // regrowth; back at 0 the row returns and the chosen resources stay.
    Z_ComboBox* resources = SetupCombo(SETUP_RESOURCES);
    const uint32_t rows = resources->GetList().GetRowCount();
    // The row is counted from the one with text 292, so the choice doesn't depend on where the
    // list begins.
    page.ChooseRow(SETUP_RESOURCES, RowOf(resources, "t292") + 2);
    const int32_t chosen = page.GetValue(SETUP_RESOURCES);
    page.ChooseRow(SETUP_MATCH_TYPE, 3);
    EXPECT_EQ(resources->GetList().GetRowCount(), rows - 1);
    EXPECT_TRUE(page.Find(SETUP_RICE_REGROW)->IsDisabled());
    EXPECT_EQ(page.GetValue(SETUP_RICE_REGROW), 0);
    page.ChooseRow(SETUP_MATCH_TYPE, 0);
    EXPECT_EQ(resources->GetList().GetRowCount(), rows);
    // The rows were taken away and put back in between, so the choice has to be kept by value; a
    // kept row number could now point to another amount.
    EXPECT_EQ(page.GetValue(SETUP_RESOURCES), chosen);
    static_cast<Z_EditBox*>(page.Find(SETUP_GAME_NAME))->SetText(Z_String("Dusk Crowd"));

    Click(page, SETUP_ACCEPT);
    Pump(1500);
    ASSERT_EQ(Top(), Room().GetScreen()) << "accept returns to the room";
    EXPECT_EQ(gGameSetup.m_MapName.GetUtf8(), "Crowd (6).kdk");
    EXPECT_EQ(gGameSetup.m_GameName.GetUtf8(), "Dusk Crowd");
    // m_OptionCE is the field of the record in which the horses choice arrives.
    EXPECT_EQ(gGameSetup.m_OptionCE, horses);
    EXPECT_EQ(gGameSetup.m_StartResources, chosen);
    EXPECT_EQ(gGameSetup.m_ArmyLevel, armyBefore);
    // Crowd holds six, so slots 1 to 5 are open and 6 and 7 closed. Slots 2 to 5 had been closed
    // by the two-player map, so a larger map must open them again. Slot 0 is the host's and is
    // left out.
    for (uint32_t slot = 1; slot < 8; ++slot)
        EXPECT_EQ(gGameSetup.m_Slots[slot].m_SlotState, slot < 6 ? SLOT_STATE_OPEN : SLOT_STATE_CLOSED) << slot;
    EXPECT_FALSE(Room().Find(ROOM_KIND_COMBO + 2)->IsDisabled());
    EXPECT_TRUE(Room().Find(ROOM_KIND_COMBO + 6)->IsDisabled());
    EXPECT_EQ(Text(Room().Find(ROOM_MAP_NAME)), "Crowd");
    Z_String horsesText;
    ASSERT_TRUE(SettingsTexts::GetText(SETTING_HORSES, horses, horsesText));
    EXPECT_EQ(Text(Room().Find(ROOM_HORSES)), horsesText.GetUtf8());
    Z_String remembered;
    // Closing and opening the registry again shows that the name was really stored and does not
    // live only as long as the registry is open.
    Z_RegClose();
    Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
    ASSERT_TRUE(Z_RegReadString(Z_String("LastGameName"), &remembered));
    EXPECT_EQ(remembered.GetUtf8(), "Dusk Crowd");

    // Escape applies too, but never writes the profile, even when asked to.
    Click(Room(), ROOM_SETUP);
    Pump(600);
    // Saving to the profile is asked for, so the unchanged map at the end proves that Escape
    // ignores the request and not merely that nobody made it.
    page.ChooseRow(SETUP_SAVE_TO_PROFILE, 1);
    page.ChooseRow(SETUP_MAP_LIST, MapList::FindFile(Z_String("Duel (2).kdk")));
    page.GetScreen()->m_Callbacks.escape(page.GetScreen());
    Pump(1500);
    EXPECT_EQ(gGameSetup.m_MapName.GetUtf8(), "Duel (2).kdk");
    EXPECT_EQ(InterfaceManager::GetThumbnailMap().GetUtf8(), "Duel (2).kdk");
    // Slot 2 was open under Crowd; going back to the two-player map closes it again.
    EXPECT_EQ(gGameSetup.m_Slots[2].m_SlotState, SLOT_STATE_CLOSED);
    // FindProfile fills the local copy anew. Without this call the comparison would only look at
    // the values read at the start of the test.
    ASSERT_NE(PlayerProfileManager::FindProfile(profile, Z_String("Hostess")), nullptr);
    EXPECT_EQ(profile.GetLastMap().GetUtf8(), profileMap);
}

namespace {

// The transfers the screen is to see. A test changes the list between frames to make a transfer
// appear, finish or vanish.
std::vector<SessionTransfer> sTransfers;

// Takes the place of the session's own list of transfers. The callback must not change sTransfers,
// as the loop is still walking through it.
void TestTransfers(SessionTransferCallback callback, void* user)
{
    for (const SessionTransfer& t : sTransfers)
        callback(t, user);
}

SessionTransfer Transfer(uint32_t id, uint32_t player, const char* file, uint64_t size, uint64_t done)
{
    // The braces set the fields not filled in below to zero, and snprintf cuts a long name to fit
    // and ends it with a zero.
    SessionTransfer t = {};
    snprintf(t.name, sizeof(t.name), "%s", file);
    t.id = id;
    t.player = player;
    t.size = size;
    t.done = done;
    return t;
}

// Copies a list box into strings, so that a whole column can be compared at once. The transfer
// screen keeps one list per column, and row i of each belongs to the same transfer.
std::vector<std::string> Rows(const MenuScreen& screen, uint32_t id)
{
    std::vector<std::string> rows;
    const Z_ListBox* list = static_cast<const Z_ListBox*>(screen.Find(id));
    for (uint32_t i = 0; i < list->GetRowCount(); ++i) {
        Z_String t;
        list->GetItemText(i, t);
        rows.push_back(t.GetUtf8());
    }
    return rows;
}

}  // namespace

TEST_F(StagingRoomTest, MapTransfersAreListedEveryFrameAndCancellingTheMapsDropsItsPlayer)
{
    HostAndOpenRoom();
    ASSERT_EQ(CreateMapTransferScreen(), 1);
    MapTransferScreen& screen = MapTransferScreen::Get();
    // The source stays set until it is replaced, so it is cleared again near the end of the test.
    MapTransferScreen::SetTransferSource(TestTransfers);
    GameSetupSlot& guest = gGameSetup.m_Slots[1];
    guest.m_bUsed = 1;
    guest.m_SlotState = SLOT_STATE_HUMAN;
    guest.m_Name = Z_String("Guest");
    // The third player starts as a copy of the guest, used and human, and differs only in the
    // name.
    gGameSetup.m_Slots[2] = guest;
    gGameSetup.m_Slots[2].m_Name = Z_String("Third");
    // Transfer 7 goes to slot 1 and carries the game's current map, transfer 9 goes to slot 2 with
    // another file. That difference decides below whether cancelling also costs the player the
    // slot.
    sTransfers = {Transfer(7, 1, "Duel (2).kdk", 40000, 10000), Transfer(9, 2, "Other (4).kdk", 3000, 0)};
    ASSERT_TRUE(FrontEndScreens::Open(SCREEN_MAP_TRANSFER));
    Pump(500);
    EXPECT_EQ(Rows(screen, TRANSFER_IDS), (std::vector<std::string>{"7", "9"}));
    EXPECT_EQ(Rows(screen, TRANSFER_PLAYERS), (std::vector<std::string>{"Guest", "Third"}));
    // Transfer 7 has sent a part and shows text 329; transfer 9 has sent nothing and shows text
    // 328.
    EXPECT_EQ(Rows(screen, TRANSFER_STATES), (std::vector<std::string>{"t329", "t328"}));
    // Sizes are shown in thousands, sent before total: 10000 of 40000 bytes reads "10 / 40".
    EXPECT_EQ(Rows(screen, TRANSFER_SIZES), (std::vector<std::string>{"10 / 40", "0 / 3"}));
    // 10000 of 40000 is 0.25, which appears as "0.2" with one decimal.
    EXPECT_EQ(Rows(screen, TRANSFER_PROGRESS), (std::vector<std::string>{"0.2", "0.0"}));
    EXPECT_TRUE(screen.Find(TRANSFER_CANCEL)->IsDisabled()) << "nothing selected";

    // The other file's transfer: cancelled, its player stays.
    static_cast<Z_ListBox*>(screen.Find(TRANSFER_IDS))->SetSelection(1);
    // Cancel follows the selection only when the screen updates, so one frame must pass.
    Pump(50);
    EXPECT_FALSE(screen.Find(TRANSFER_CANCEL)->IsDisabled());
    Click(screen, TRANSFER_CANCEL);
    ASSERT_TRUE(MessageBoxScreen::IsUp());
    MessageBoxScreen::Press(MENU_BOX_YES);
    // No frame has run since the answer and sTransfers still holds transfer 9, so the screen
    // itself takes the row out at once.
    EXPECT_EQ(Rows(screen, TRANSFER_IDS), (std::vector<std::string>{"7"}));
    EXPECT_EQ(gGameSetup.m_Slots[2].m_SlotState, SLOT_STATE_HUMAN);

    // The current map's transfer: its player is dropped.
    sTransfers.erase(sTransfers.begin() + 1);
    Pump(50);
    static_cast<Z_ListBox*>(screen.Find(TRANSFER_IDS))->SetSelection(0);
    // Called directly, without the button and its question. The slot is free again at once, with
    // no frame in between.
    screen.CancelSelected();
    EXPECT_EQ(gGameSetup.m_Slots[1].m_SlotState, SLOT_STATE_OPEN);
    EXPECT_FALSE(gGameSetup.m_Slots[1].m_bUsed);

    // A transfer that ends while selected leaves the list and Cancel with it.
    sTransfers = {Transfer(11, 2, "Duel (2).kdk", 1000, 1000)};
    Pump(50);
    static_cast<Z_ListBox*>(screen.Find(TRANSFER_IDS))->SetSelection(0);
    Pump(50);
    EXPECT_EQ(Rows(screen, TRANSFER_STATES), (std::vector<std::string>{"t336"}));
    sTransfers.clear();
    Pump(50);
    EXPECT_TRUE(Rows(screen, TRANSFER_IDS).empty());
    EXPECT_TRUE(screen.Find(TRANSFER_CANCEL)->IsDisabled());
    MapTransferScreen::SetTransferSource(nullptr);

    Click(screen, TRANSFER_BACK);
    Pump(200);
    EXPECT_EQ(Top(), Room().GetScreen());
}

// A player who lacks the game's map joins; the host offers it. While the file
// is on its way the host's start button reads "Send map" and leads to the
// transfer screen; once it has arrived the button starts the game again.
TEST_F(StagingRoomTest, WhileTheMapIsSentTheStartButtonLeadsToTheTransfer)
{
    HostAndOpenRoom();
    ASSERT_EQ(CreateMapTransferScreen(), 1);
    // Text 64 is the button's usual start text; it must be back at the end.
    EXPECT_EQ(Text(Room().Find(ROOM_START)), "t64");
    const std::filesystem::path peerFolder = m_Dir / "peer";
    std::filesystem::create_directories(peerFolder);
    // Declared before the peer that uses it, so that it outlives the peer.
    NetBufferPool pool;
    pool.Init(1024, 256, 64);
    SessionPTPParams params;
    params.bufferPool = &pool;
    params.socketMode = 2;
    params.port = 0;
    SessionPTP peer;
    ASSERT_TRUE(peer.Create(params));
    // Both callbacks get this through their user pointer: the offer needs the peer and the folder
    // to accept into, and the arrival leaves its id in received, which stays 0 until then.
    struct Seen
    {
        SessionPTP* peer;
        std::string folder;
        uint32_t received = 0;
    } seen{&peer, peerFolder.string()};
    peer.SetEventCallback(
        SESSION_EVENT_FILE_OFFER,
        [](uint32_t, uint32_t id, void* u) {
            Seen* s = static_cast<Seen*>(u);
            s->peer->AcceptFile(id, Z_String((s->folder + "/Duel (2).kdk").c_str()));
        },
        &seen);
    peer.SetEventCallback(
        SESSION_EVENT_FILE_RECEIVED, [](uint32_t, uint32_t id, void* u) { static_cast<Seen*>(u)->received = id; },
        &seen);
    NetAddress host;
    // The host was given port 0, so its real port is known only to the session.
    host.SetIP(2, Z_String("127.0.0.1"), gNetGameManager.GetSession().GetPort());
    ASSERT_TRUE(peer.Join(host, gNetGameManager.GetSession().GetSessionId(), "peer", 4));
    // Runs the peer and the host in turn, 50 ms at a time, and stops as soon as done holds. The
    // time given is therefore a limit and not a wait; false means that it ran out.
    auto pumpBoth = [&](uint32_t ms, const std::function<bool()>& done) {
        for (uint32_t t = 0; t < ms; t += 50) {
            peer.Update(true);
            Pump(50);
            if (done())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(pumpBoth(20000, [&] { return gNetGameManager.GetSession().GetPeerState(1) == PEER_ACTIVE; }));
    // The test makes the offer itself, to peer 1, which the wait above has found active.
    gNetGameManager.OfferMap(1);
    uint32_t sending = 0;
    // Counts the host's transfers afresh on each call. The inner lambda captures nothing and
    // reaches the counter through the user pointer. It serves to wait for the transfer to begin
    // and, negated, for it to be over.
    auto countSending = [&] {
        sending = 0;
        gNetGameManager.EnumerateTransfers([](const SessionTransfer&, void* n) { ++*static_cast<uint32_t*>(n); },
                                           &sending);
        return sending > 0;
    };
    ASSERT_TRUE(pumpBoth(5000, countSending));
    // The peer is held still: without its acknowledgements the host sends
    // no more than a few chunks, and the transfer waits.
    Pump(100);
    EXPECT_EQ(Text(Room().Find(ROOM_START)), "t334");
    EXPECT_FALSE(Room().Find(ROOM_START)->IsDisabled()) << "the transfer can be looked at before anyone is ready";
    Click(Room(), ROOM_START);
    Pump(600);
    ASSERT_EQ(Top(), MapTransferScreen::Get().GetScreen());
    // The same button that starts a game must not have started one here.
    EXPECT_EQ(sLevelLoads, 0u);
    // Both ends have to be finished: the peer has the file and the host no longer lists the
    // transfer, since the host's button depends on the latter.
    ASSERT_TRUE(pumpBoth(30000, [&] { return seen.received != 0 && !countSending(); }));
    std::ifstream a(m_Dir / "Levels" / "Duel (2).kdk", std::ios::binary),
        b(peerFolder / "Duel (2).kdk", std::ios::binary);
    const std::string sent((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string arrived((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    // Two files that could not be opened would both read as empty and so compare equal; this check
    // rules that out.
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(arrived, sent);
    Click(MapTransferScreen::Get(), TRANSFER_BACK);
    Pump(600);
    ASSERT_EQ(Top(), Room().GetScreen());
    EXPECT_EQ(Text(Room().Find(ROOM_START)), "t64");
    // seen was declared after the peer and so would be destroyed before it. Ending the peer here
    // makes sure that no callback can run with a dead pointer.
    peer.Destroy();
}

// The profile screen hands its working keys to the key configuration and
// gets them back with every setting the player had changed still shown;
// the keys reach the stored profile only on Save, and a cancelled visit
// changes nothing.
TEST_F(StagingRoomTest, KeysEditedFromTheProfileScreenComeBackAndAreSavedWithTheProfile)
{
    // The key configuration's commands and categories.
    std::vector<uint8_t> data;
    std::string error;
    ASSERT_TRUE(
        GdcCompile({{"Data_HotKeys", FrontEndHotKeys()},
                    {"Data_HotKeyGroups", "row 0 C1=990\nrow 1 C1=991\nrow 2 C1=992\nrow 3 C1=993\nrow 4 C1=994\n"}},
                   data, error))
        << error;
    // Data from an earlier test is dropped first. The compiled data stays alive until the Free at
    // the end of the test.
    gDatLoader.Free();
    ASSERT_EQ(gDatLoader.LoadMemory(data.data(), data.size()), 1);
    ASSERT_EQ(CreatePlayerProfileScreen(), 1);
    ASSERT_EQ(CreateKeyConfig(), 1);
    PlayerProfileScreen& screen = PlayerProfileScreen::Get();
    gGameOptions.SetGameMode(GAME_MODE_DIRECT);
    // Without a player name the screen opens on the default profile, so the Save below creates a
    // new one.
    PlayerProfileManager::SetPlayerName(Z_String());
    ASSERT_TRUE(screen.Open());
    Pump(500);
    Z_EditBox* name = static_cast<Z_EditBox*>(screen.Find(PROFILE_NAME));
    name->SetText(Z_String("Keys Player"));
    screen.Save();
    ASSERT_TRUE(PlayerProfileManager::HasProfileNamed(Z_String("Keys Player")));
    constexpr int32_t kCommand = 3;
    // A copy, because the working keys themselves are about to change.
    const KeyBinding before = screen.GetWorkingKeys()[kCommand];
    Z_ComboBox* colour = static_cast<Z_ComboBox*>(screen.Find(PROFILE_COLOUR));
    // Picks a colour other than the current one, so a screen that filled itself again from the
    // profile would be caught.
    const int32_t chosen = colour->GetChosenIndex() == 3 ? 4 : 3;
    screen.ChooseRow(PROFILE_COLOUR, chosen);
    // Typed but not saved: the stored profile is still called "Keys Player" until the last Save.
    name->SetText(Z_String("Keys Player Two"));

    // To the key configuration, Ctrl+Alt+J for the command, and back by the button.
    auto bindThroughKeys = [&](uint32_t button) {
        KeyConfig& keys = KeyConfig::Get();
        Click(screen, PROFILE_KEYS);
        Pump(600);
        ASSERT_EQ(Top(), keys.GetScreen());
        keys.SelectCommand(kCommand);
        ASSERT_EQ(keys.Capture(DIK_J, Z_MOD_LALT | Z_MOD_LCTRL), KEY_CAPTURE_STORED);
        Click(keys, button);
        Pump(600);
        ASSERT_EQ(Top(), screen.GetScreen());
    };
    // Out and back with Cancel: nothing changed, the edits on the screen stay.
    bindThroughKeys(KEY_CONFIG_CANCEL);
    EXPECT_EQ(screen.GetWorkingKeys()[kCommand].scanCode, before.scanCode);
    EXPECT_EQ(colour->GetChosenIndex(), chosen);
    EXPECT_EQ(name->GetText().GetUtf8(), "Keys Player Two");

    // With OK the binding comes back as the working key, beside the edits.
    bindThroughKeys(KEY_CONFIG_OK);
    EXPECT_EQ(screen.GetWorkingKeys()[kCommand].scanCode, DIK_J);
    EXPECT_EQ(colour->GetChosenIndex(), chosen);
    EXPECT_EQ(name->GetText().GetUtf8(), "Keys Player Two");
    PlayerProfile stored;
    ASSERT_NE(PlayerProfileManager::FindProfile(stored, Z_String("Keys Player")), nullptr);
    // OK changes only the working keys. The stored profile, still under its old name, keeps the
    // old binding.
    EXPECT_EQ(stored.GetKeyBindings()[kCommand].scanCode, before.scanCode) << "not saved yet";

    screen.Save();
    // The one Save stores the name typed earlier together with the new key, so the profile is now
    // found under the new name.
    ASSERT_NE(PlayerProfileManager::FindProfile(stored, Z_String("Keys Player Two")), nullptr);
    EXPECT_EQ(stored.GetKeyBindings()[kCommand].scanCode, DIK_J);
    // The keys were captured as left Alt and left Ctrl but are stored as plain Alt and Ctrl,
    // without the side.
    EXPECT_EQ(stored.GetKeyBindings()[kCommand].modifiers, static_cast<int32_t>(Z_MOD_ALT | Z_MOD_CTRL));
    gDatLoader.Free();
}

// CleanName is static and works on the text alone, so this test needs no fixture. The last case
// shows that a long name is cut, and that the part cut off doesn't count as removed characters:
// the count stays 0.
TEST(PlayerProfileScreenTest, TypedNamesLoseTheCharactersAFileNameCannotHold)
{
    const struct
    {
        const char* typed;
        const char* kept;
        uint32_t removed;
    } cases[] = {{"Ann:Lee?", "AnnLee", 2},
                 {"a\"b*c.d/e<f>g\\h|i", "abcdefghi", 8},
                 {"Plain Name", "Plain Name", 0},
                 {"0123456789012345678901234567890123456789012345678901234",
                  "01234567890123456789012345678901234567890123456789", 0}};
    for (const auto& c : cases) {
        // 99 is no expected count, so a call that left the counter alone when nothing was removed
        // would fail.
        uint32_t removed = 99;
        EXPECT_EQ(PlayerProfileScreen::CleanName(Z_String(c.typed), &removed).GetUtf8(), c.kept) << c.typed;
        EXPECT_EQ(removed, c.removed) << c.typed;
    }
}

TEST_F(StagingRoomTest, ProfilesAreCreatedRenamedAndDeletedOnlyAsTheRulesAllow)
{
    ASSERT_EQ(CreatePlayerProfileScreen(), 1);
    PlayerProfileScreen& screen = PlayerProfileScreen::Get();
    PlayerProfile other;
    // CreateProfile gives a handle, and UpdateProfile stores the new name under it. This makes the
    // second profile whose name the screen must refuse later on.
    PlayerProfileHandle h = PlayerProfileManager::CreateProfile(other);
    ASSERT_TRUE(other.SetName(Z_String("Other")));
    ASSERT_TRUE(PlayerProfileManager::UpdateProfile(h, other));
    gGameOptions.SetGameMode(GAME_MODE_DIRECT);
    PlayerProfileManager::SetPlayerName(Z_String());
    ASSERT_TRUE(screen.Open());
    Pump(500);
    auto status = [&] { return Text(screen.Find(PROFILE_STATUS)); };
    Z_ComboBox* profiles = static_cast<Z_ComboBox*>(screen.Find(PROFILE_COMBO));
    Z_EditBox* name = static_cast<Z_EditBox*>(screen.Find(PROFILE_NAME));
    EXPECT_EQ(profiles->GetChosenIndex(), 0) << "no multiplayer name yet: the default profile";
    EXPECT_EQ(status(), "t262");
    EXPECT_TRUE(screen.Find(PROFILE_DELETE)->IsDisabled());

    // Typing drops a colon and keeps the caret where the player was.
    name->SetText(Z_String("Ne:w"));
    // The caret stands at the end, after four characters. One character before it is dropped, so
    // it must move to 3.
    name->SetCaret(4);
    screen.TypeName(name->GetText());
    EXPECT_EQ(name->GetText().GetUtf8(), "New");
    EXPECT_EQ(name->GetCaret(), 3u);

    name->Clear();
    screen.Save();
    EXPECT_EQ(status(), "t249");
    // The stored name is "Other": names that differ only in case count as the same.
    name->SetText(Z_String("other"));
    screen.Save();
    EXPECT_EQ(status(), "t250") << "another profile has the name";

    // From the default row: a new profile, chosen, the default untouched.
    screen.ChooseRow(PROFILE_CLAN, RowOf(static_cast<Z_ComboBox*>(screen.Find(PROFILE_CLAN)), "t277"));
    name->SetText(Z_String("Newcomer"));
    screen.Save();
    EXPECT_EQ(status(), "t263");
    EXPECT_EQ(profiles->GetShownText().GetText().GetUtf8(), "Newcomer");
    Z_String lobbyName;
    // Saving also makes the new profile the one the player goes by in the lobby.
    PlayerProfileManager::GetPlayerName(lobbyName);
    EXPECT_EQ(lobbyName.GetUtf8(), "Newcomer");
    PlayerProfile stored;
    ASSERT_NE(PlayerProfileManager::FindProfile(stored, Z_String("Newcomer")), nullptr);
    EXPECT_EQ(stored.GetRandomClan(), 1u);
    PlayerProfile defaults;
    ASSERT_NE(PlayerProfileManager::FindProfile(defaults, PlayerProfileManager::GetDefaultName()), nullptr);
    // The random clan was picked while the default row was shown, so it must end up in the new
    // profile only.
    EXPECT_EQ(defaults.GetRandomClan(), 0u);

    // A rename keeps the profile; renaming onto another one is refused.
    name->SetText(Z_String("Renamed"));
    // The shown row is no longer the default one, so the same Save now renames the profile instead
    // of creating another.
    screen.Save();
    EXPECT_TRUE(PlayerProfileManager::HasProfileNamed(Z_String("Renamed")));
    EXPECT_FALSE(PlayerProfileManager::HasProfileNamed(Z_String("Newcomer")));
    name->SetText(Z_String("Other"));
    screen.Save();
    EXPECT_EQ(status(), "t250");

    // Delete asks, then removes the profile and shows the default one.
    Click(screen, PROFILE_DELETE);
    ASSERT_TRUE(MessageBoxScreen::IsUp());
    MessageBoxScreen::Press(MENU_BOX_YES);
    EXPECT_FALSE(PlayerProfileManager::HasProfileNamed(Z_String("Renamed")));
    EXPECT_EQ(profiles->GetChosenIndex(), 0);
    // The default profile is shown now. The box that comes up carries text 264 and is a refusal,
    // not the question asked before.
    screen.DeleteShown();
    EXPECT_TRUE(MessageBoxScreen::IsUp()) << "the default profile stays";
    EXPECT_EQ(MessageBoxScreen::GetText().GetUtf8(), "t264");
    MessageBoxScreen::Close();

    Click(screen, PROFILE_BACK);
    Pump(200);
    EXPECT_EQ(Top(), DirectIpScreen::Get().GetScreen());
}
