/*
 * Runs the list of joinable games and the ways out of it. Update drives either the local network
 * step or the Internet step; both feed entries to GameList, and RefreshGameList then rebuilds
 * eight parallel list boxes whose row numbers match GameList's displayed entries. A selection in
 * another column is copied to the names list, and from there m_Selected and the details are
 * filled. Leaving has two stages: StartTransition asks the screen to close, and OnAction later
 * does the work for the chosen target. m_Ready is set in OnOpen and cleared by OnAction or
 * Withdrawn, and m_Failed halts Internet work until the next opening.
 */
#include "FrontEnd/GameBrowser.h"
#include "Game/ProgramLog.h"

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/InternetSettings.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MasterServerList.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/PatchCheck.h"
#include "FrontEnd/PlayerProfileScreen.h"
#include "FrontEnd/QueryReporter.h"
#include "FrontEnd/SettingsTexts.h"
#include "NetGame/NetGameManager.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Interface/PlayerProfileManager.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_StateButton.h"
#include "z_standard/Z_Registry.h"

namespace {

// The order must match the texts array in RefreshGameList, which pairs the two by index.
constexpr uint32_t kColumns[8] = {BROWSER_NAMES, BROWSER_PLAYERS,  BROWSER_MAPS,      BROWSER_MATCH_TYPES,
                                  BROWSER_PINGS, BROWSER_VERSIONS, BROWSER_PASSWORDS, BROWSER_NAMES_2};
// Details labels and the setting each shows.
const struct
{
    uint32_t label;
    SettingKind kind;
    GameListSetting setting;
} kDetails[7] = {
    {591, SETTING_MATCH_TYPE, GAME_SETTING_MATCH_TYPE},   {629, SETTING_ARMY_SIZE, GAME_SETTING_ARMY_SIZE},
    {630, SETTING_RESOURCES, GAME_SETTING_RESOURCES},     {592, SETTING_HORSES, GAME_SETTING_HORSES},
    {641, SETTING_PEASANT_CAP, GAME_SETTING_PEASANT_CAP}, {620, SETTING_RICE_REGROW, GAME_SETTING_RICE_REGROW},
    {642, SETTING_YIN_YANG, GAME_SETTING_YIN_YANG},
};
// Shown and hidden together with the selected game's details.
constexpr uint32_t kDecorations[2] = {97, 96};
const char kGameName[] = "orvanetessel";
// "The game could not be hosted." (the direct-address screen's message)
constexpr uint32_t kTextBrowserHostFailed = 281;
const Z_String kLastGameName("LastGameName");

// Created at the first Internet step and then kept: later openings reset this object instead of
// making another.
MasterServerList* sServerList = nullptr;
uint16_t sGamePort = GAME_LIST_GAME_PORT;

// Null for a missing screen, a missing control or one of another type. The type test is what makes
// the cast valid, and callers must test the result.
Z_EditBox* Edit(const Z_Screen* screen, uint32_t id)
{
    Z_Control* c = screen != nullptr ? screen->FindControl(id) : nullptr;
    return c != nullptr && c->GetType() == ZCT_EDITBOX ? static_cast<Z_EditBox*>(c) : nullptr;
}

Z_ComboBox* Combo(const Z_Screen* screen, uint32_t id)
{
    Z_Control* c = screen != nullptr ? screen->FindControl(id) : nullptr;
    return c != nullptr && c->GetType() == ZCT_COMBOBOX ? static_cast<Z_ComboBox*>(c) : nullptr;
}

Z_String EditText(const Z_Screen* screen, uint32_t id)
{
    Z_EditBox* e = Edit(screen, id);
    return e != nullptr ? e->GetText() : Z_String();
}

// Busy and no-list results count as accepted, so the browser keeps waiting on them; other results
// lead to ServerListFailed.
bool AcceptedResult(int result)
{
    return result == SERVER_LIST_OK || result == SERVER_LIST_BUSY || result == SERVER_LIST_NO_LIST;
}

void OnFailureBox(int32_t, void*)
{
    GameBrowser::Get().StartTransition(BROWSER_TO_MENU);
}

void OnProgressBox(int32_t, void*)
{
    GameBrowser::Get().StartTransition(BROWSER_TO_MENU);
}

}  // namespace

// Called by the server list, which InternetStep creates with this function as its callback. Event
// 2 with a server adds one incoming entry, and event 1 during querying empties the incoming
// entries, so that a new round does not pile up on the last.
void OnServerListEvent(MasterServerList* list, int event, int, ListedServer* server, int progress)
{
    GameBrowser& b = GameBrowser::Get();
    if (event == 2 && server != nullptr) {
        if (b.m_Failed)
            return;
        // At capacity the query is halted and this server is dropped, which bounds the incoming
        // entries.
        if (GameList::GetIncomingCount() >= GAME_LIST_CAPACITY) {
            list->Halt();
            return;
        }
        GameList::ReadServerEntry(*server);
        const Z_String progressText = SettingsTexts::Text(337);
        // The box is shared, so it is rewritten only while it still shows the progress text;
        // another message stays as it is. At progress 40 the text becomes text 337 followed by
        // "40%". The empty test keeps a missing text 337 from being searched for.
        if (MessageBoxScreen::IsUp() && !progressText.IsEmpty() && MessageBoxScreen::GetText().Find(progressText) >= 0)
            MessageBoxScreen::SetText(progressText + Z_String("%u%%", static_cast<uint32_t>(progress)));
    } else if (event == 1 && list->GetState() == SERVER_LIST_QUERYING) {
        GameList::ClearIncoming();
    }
}

GameBrowser& GameBrowser::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static GameBrowser* browser = new GameBrowser;
    return *browser;
}

bool GameBrowser::Create()
{
    GameBrowser& b = Get();
    // Registration comes after the load, so a failed load leaves the number without a screen and
    // Open returns false for it.
    if (!b.LoadById(SCREEN_GAME_BROWSER))
        return false;
    FrontEndScreens::Register(SCREEN_GAME_BROWSER, &b);
    CreatePlayerProfileScreen();
    Z_Screen* screen = b.GetScreen();
    SetLabelText(screen, BROWSER_TITLE, SettingsTexts::Text(269) + Z_String(" ") + gVersionText);
    Z_ScreenCallbacks& cb = screen->m_Callbacks;
    // The handlers are plain functions without captures, so they reach the browser through Get.
    cb.enterDown = [](Z_Screen*) -> int {
        Get().OnEnterKey();
        return 1;
    };
    cb.editChanged = [](Z_Control* c, Z_Screen*) -> int {
        Get().OnEditChanged(c);
        return 1;
    };
    cb.listDoubleClick = [](Z_Control* c, Z_Screen*) -> int {
        Get().OnListDoubleClick(c);
        return 1;
    };
    return true;
}

MasterServerList* GameBrowser::GetServerList()
{
    return sServerList;
}
void GameBrowser::SetGamePort(uint16_t port)
{
    sGamePort = port;
}
uint16_t GameBrowser::GetGamePort()
{
    return sGamePort;
}

// --- The list steps ----------------------------------------------------------------

void GameBrowser::Withdrawn()
{
    // Stops RefreshGameList and also Update's exception for a box on top, which would otherwise go
    // on working for a browser that is gone.
    Get().m_Ready = false;
}

void GameBrowser::Update()
{
    // The browser works while it is the top screen, and the Internet's also
    // under the box of its list's progress (which the list's first answer
    // takes down), but not while it closes.
    GameBrowser& b = Get();
    const int32_t mode = gGameOptions.GetGameMode();
    const bool underProgress = mode == GAME_MODE_INTERNET && b.m_Ready && !b.IsClosing() && MessageBoxScreen::IsUp();
    if (!b.IsOpen() && !underProgress)
        return;
    if (mode == GAME_MODE_LAN)
        Get().LanStep();
    else if (mode == GAME_MODE_INTERNET)
        Get().InternetStep();
}

void GameBrowser::LanStep()
{
    const Z_String target(InternetSettings::Get().lanTarget.c_str());
    // A configured target directs the search to one address at the game port. If the text does not
    // parse as an address, the search target is left as it was.
    if (!target.IsEmpty()) {
        NetAddress address;
        if (address.SetIP(NET_ADDRESS_UDP, target, sGamePort))
            gNetGameManager.SetLanSearchTarget(address);
    }
    gNetGameManager.EnumerateSessions(
        [](const SessionFound& found, void*) {
            if (!Get().GetScreen())
                return;
            Z_String address;
            found.address.ToText(address);
            char16_t units[256];
            // The reported length is cut to the size of the name buffer, so a longer claim cannot
            // make the loop read past its end.
            const uint32_t n = found.nameLength < sizeof found.name ? found.nameLength : sizeof found.name;
            for (uint32_t i = 0; i < n; ++i)
                units[i] = static_cast<char16_t>(found.name[i]);
            Z_String settings;
            settings.Assign(units, n);
            GameList::ReadLanEntry(address, found.address.GetPort(), settings);
        },
        nullptr);
    // Runs on each step, even when no game answered, so the rows follow what GameList currently
    // holds.
    RefreshGameList();
}

void GameBrowser::InternetStep()
{
    // After a failure nothing more is queried; OnOpen clears the flag.
    if (m_Failed)
        return;
    StepPatchCheck();
    if (sServerList == nullptr) {
        const std::string key = InternetSettings::Get().gameKey;
        sServerList = MasterServerList::Create(kGameName, kGameName, key.c_str(), 10, OnServerListEvent, 0);
    }
    // While a query is under way a step only processes it. The step that finds the list idle goes
    // on below: it shows what was gathered and starts the next round.
    if (sServerList->GetState() != SERVER_LIST_IDLE) {
        if (!AcceptedResult(sServerList->Process()))
            ServerListFailed();
        return;
    }
    // The offer of a new version uses the same message box, so dismissing it here during the
    // prompt would take that question away instead of the progress.
    if (!GetPatchOffer().promptActive)
        MessageBoxScreen::Dismiss();
    RefreshGameList();
    const int reset = sServerList->Reset();
    // When the reset is refused its result is passed on, so the single test below covers both
    // calls and no refresh is started on a list that was not reset.
    const int refresh = AcceptedResult(reset) ? sServerList->Refresh(1) : reset;
    if (!AcceptedResult(refresh))
        ServerListFailed();
}

// The flag is set first to stop further steps. A box already up, such as the progress, is
// withdrawn before the failure message takes its place; answering that message leads back to the
// menu through OnFailureBox.
void GameBrowser::ServerListFailed()
{
    m_Failed = true;
    if (MessageBoxScreen::IsUp())
        MessageBoxScreen::Withdraw();
    ShowMenuBox(0, 1, SettingsTexts::Text(313), OnFailureBox);
    gNetGameManager.LeaveSession();
    gNetGameManager.CloseSession();
}

void GameBrowser::RefreshGameList()
{
    Z_Screen* screen = GetScreen();
    if (!m_Ready || screen == nullptr)
        return;
    Z_ListBox* names = FindListBox(screen, BROWSER_NAMES);
    Z_String remembered;
    bool haveRemembered = false;
    // The address is saved before the lists are cleared and PlaceIncoming changes the entries,
    // because the row number may mean another game afterwards.
    if (names != nullptr && names->GetSelection() >= 0) {
        GameListEntry e;
        if (GameList::GetDisplayedEntry(names->GetSelection(), e)) {
            remembered = e.address;
            haveRemembered = true;
        }
    }
    for (uint32_t id : kColumns)
        if (Z_ListBox* l = FindListBox(screen, id))
            l->Clear();
    // Moves the incoming entries into the displayed ones; the count must be read after this.
    GameList::PlaceIncoming();
    const uint32_t count = GameList::GetDisplayedCount();
    for (uint32_t row = 0; row < count; ++row) {
        GameListEntry e;
        GameList::GetDisplayedEntry(static_cast<int32_t>(row), e);
        Z_String matchType;
        SettingsTexts::GetText(SETTING_MATCH_TYPE, e.settings[GAME_SETTING_MATCH_TYPE], matchType);
        const Z_String texts[8] = {e.name,
                                   e.players,
                                   e.mapName,
                                   matchType,
                                   GameList::PingText(e.address),
                                   e.version,
                                   SettingsTexts::Text(e.passwordProtected ? 271 : 272),
                                   e.name};
        // A column missing from the screen file is skipped while the others are still filled, so
        // rows stay aligned across the lists that exist.
        for (uint32_t c = 0; c < 8; ++c)
            if (Z_ListBox* l = FindListBox(screen, kColumns[c]))
                l->AddColoredItem(texts[c], e.rowColour, row);
    }
    int32_t found = -1;
    // For example, a game selected at row 2 is found again at row 3 when a new game is sorted in
    // ahead of it.
    if (haveRemembered)
        for (uint32_t row = 0; row < count && found < 0; ++row) {
            GameListEntry e;
            GameList::GetDisplayedEntry(static_cast<int32_t>(row), e);
            if (e.address.IsEqual(remembered))
                found = static_cast<int32_t>(row);
        }
    // Logs only when the number changes, as this runs repeatedly. OnOpen sets -1, so the first
    // refresh is logged even with 0 games.
    if (static_cast<int32_t>(count) != m_ShownCount) {
        m_ShownCount = static_cast<int32_t>(count);
        ShellLog(Z_String("Game browser: %u games listed", count));
    }
    if (found >= 0 && names != nullptr) {
        // Going through OnListSelected reads the entry again, so the details and m_Selected pick
        // up settings the host has changed meanwhile.
        names->SetSelection(found);
        OnListSelected(names);
    } else {
        if (haveRemembered)
            ShellLog(Z_String("Game browser: the selected game left the list"));
        // With no selected row there is nothing to join, so the button goes off with the details.
        screen->DisableControl(Find(BROWSER_JOIN));
        HideDetails();
    }
    // The lists were emptied and refilled, so the scroll position last recorded by OnFrame is
    // applied to the columns again.
    for (uint32_t id : kColumns)
        if (Z_ListBox* l = FindListBox(screen, id)) {
            l->GetVerticalBar().SetPosition(m_Scroll);
            l->Refresh();
        }
    SortLists();
}

bool GameBrowser::NextPingAddress(NetAddress& address)
{
    return GameList::NextPingAddress(address);
}

void GameBrowser::OnPingResult(const NetAddress& address, float seconds)
{
    // Results below 2 leave the rows alone.
    if (GameList::OnPingResult(address, seconds, nullptr) < 2)
        return;
    Z_ListBox* pings = FindListBox(Get().GetScreen(), BROWSER_PINGS);
    if (pings == nullptr)
        return;
    const uint32_t count = GameList::GetDisplayedCount();
    // Bounded by both counts, because the list box may hold fewer rows than GameList has entries.
    for (uint32_t row = 0; row < count && row < pings->GetRowCount(); ++row) {
        GameListEntry e;
        GameList::GetDisplayedEntry(static_cast<int32_t>(row), e);
        NetAddress a;
        a.SetIP(NET_ADDRESS_UDP, e.address, GAME_LIST_GAME_PORT);
        // Only the ping cell is replaced, which keeps the selection and the other columns as they
        // are. The loop does not stop at a match, so each row with this address is updated.
        if (a.Equals(address))
            pings->SetItem(row, GameList::PingText(e.address), row);
    }
}

// --- The screen ----------------------------------------------------------------------

void GameBrowser::OnOpen()
{
    Z_Screen* screen = GetScreen();
    const bool internet = gGameOptions.GetGameMode() == GAME_MODE_INTERNET;
    gGameSetup.GameType = GAME_TYPE_JOIN;
    m_ShownCount = -1;
    m_Selected.Reset();
    gNetGameManager.OpenSession(7177);
    gNetGameManager.SetPingServers(internet);
    // Must be set before the RefreshGameList call below, which otherwise returns at once.
    m_Ready = true;
    if (!internet)
        screen->HideControl(Find(BROWSER_INTERNET_ONLY));
    if (Z_ComboBox* profiles = Combo(screen, BROWSER_PROFILE_COMBO)) {
        profiles->Clear();
        PlayerProfile p;
        for (PlayerProfileHandle h = PlayerProfileManager::First(p); h != nullptr; h = PlayerProfileManager::Next(h, p))
            profiles->AddItem(p.GetName(), 0);
        Z_String name;
        PlayerProfileManager::GetPlayerName(name);
        profiles->SelectByText(name);
        // If the stored player name matches no profile, the first one is selected.
        if (profiles->GetList().GetSelection() < 0)
            profiles->SetSelection(0);
    }
    // Cleared before the reset, since a refused reset sets it again through ServerListFailed.
    m_Failed = false;
    if (sServerList != nullptr && !AcceptedResult(sServerList->Reset()))
        ServerListFailed();
    RefreshGameList();
    if (Z_EditBox* password = Edit(screen, BROWSER_PASSWORD))
        password->Clear();
    Z_String lastName;
    // The name last hosted under is offered again; a missing or empty value falls back to text 1.
    if (!Z_RegReadString(kLastGameName, &lastName) || lastName.IsEmpty())
        lastName = SettingsTexts::Text(1);
    if (Z_EditBox* name = Edit(screen, BROWSER_GAME_NAME)) {
        name->SetText(lastName);
        name->SetMaxLength(100);
        screen->SetFocus(name);
    }
    screen->EnableControl(Find(BROWSER_HOST));
    screen->DisableControl(Find(BROWSER_JOIN));
    if (internet) {
        // A fresh offer clears any promptActive left from an earlier visit, which would keep
        // InternetStep from dismissing the progress box.
        GetPatchOffer() = PatchOffer();
        // The box must start with text 337, because OnServerListEvent recognises the progress box
        // by that text.
        ShowMenuBox(1, 1, SettingsTexts::Text(337) + Z_String("0%"), OnProgressBox);
    }
    HideDetails();
    m_JustOpened = true;
    if (internet)
        CheckForNewVersion(PATCH_PRODUCT_ID, gVersionText.GetNarrow(), PATCH_DISTRIBUTION_ID, OnPatchCheckResult, 0, 0);
}

void GameBrowser::OnInputLive()
{
    // This button only displays the selected game's speed, so it must not take input.
    if (Z_Screen* screen = GetScreen())
        screen->DeactivateControl(Find(BROWSER_SPEED));
}

void GameBrowser::OnFrame(uint32_t)
{
    // Done once, on the first frame after opening. A local network search starts here at once; the
    // Internet list is left to the regular Update calls.
    if (m_JustOpened) {
        m_JustOpened = false;
        if (gGameOptions.GetGameMode() == GAME_MODE_LAN)
            Update();
        if (Z_Screen* screen = GetScreen())
            screen->ShowControl(Find(BROWSER_THUMBNAIL));
    }
    if (IsOpening() || IsClosing())
        return;
    // The names list leads and the other seven columns follow it. The position is kept in m_Scroll
    // for RefreshGameList to restore.
    FollowListScroll(GetScreen(), BROWSER_NAMES,
                     {BROWSER_PLAYERS, BROWSER_MAPS, BROWSER_MATCH_TYPES, BROWSER_PINGS, BROWSER_VERSIONS,
                      BROWSER_PASSWORDS, BROWSER_NAMES_2},
                     &m_Scroll);
}

void GameBrowser::OnClick(uint32_t id)
{
    switch (id) {
    case BROWSER_BACK:
        StartTransition(BROWSER_TO_MENU);
        break;
    case BROWSER_HOST:
        // HostGame opens a session, so a second click while the screen is opening or closing must
        // not run it again. The transition starts only when hosting succeeded.
        if (!IsOpening() && !IsClosing() && HostGame())
            StartTransition(BROWSER_TO_HOST_ROOM);
        break;
    case BROWSER_PROFILE:
        StartTransition(BROWSER_TO_PROFILE);
        break;
    case BROWSER_JOIN:
        if (!IsOpening() && !IsClosing() && JoinSelectedGame())
            StartTransition(BROWSER_TO_JOIN_ROOM);
        break;
    default:
        break;
    }
}

void GameBrowser::OnEnterKey()
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr || IsOpening() || IsClosing())
        return;
    Z_Control* focus = screen->GetFocus();
    // Enter in the name field hosts under the same condition that enables the host button: the
    // name must not be empty.
    if (focus == Find(BROWSER_GAME_NAME) && !EditText(screen, BROWSER_GAME_NAME).IsEmpty()) {
        if (HostGame())
            StartTransition(BROWSER_TO_HOST_ROOM);
    } else if (focus == Find(BROWSER_NAMES)) {
        Z_ListBox* names = FindListBox(screen, BROWSER_NAMES);
        if (names != nullptr && names->GetSelection() >= 0 && JoinSelectedGame())
            StartTransition(BROWSER_TO_JOIN_ROOM);
    }
}

void GameBrowser::OnCancel()
{
    StartTransition(BROWSER_TO_MENU);
}

Z_ListBox* GameBrowser::RowSelectionOf(Z_Control* list)
{
    Z_Screen* screen = GetScreen();
    Z_ListBox* names = FindListBox(screen, BROWSER_NAMES);
    if (names == nullptr || list == nullptr)
        return nullptr;
    if (list == names)
        return names;
    for (uint32_t id : kColumns)
        if (Z_ListBox* column = FindListBox(screen, id); column == list) {
            // Copying the row makes the names list the one place where the selection is read,
            // whichever column was clicked.
            names->SetSelection(column->GetSelection());
            return names;
        }
    return nullptr;
}

void GameBrowser::OnListDoubleClick(Z_Control* list)
{
    // Resolved before the checks, so the row is marked in the names list even when the join is
    // then refused.
    Z_ListBox* names = RowSelectionOf(list);
    if (IsOpening() || IsClosing() || names == nullptr || names->GetSelection() < 0)
        return;
    if (JoinSelectedGame())
        StartTransition(BROWSER_TO_JOIN_ROOM);
}

void GameBrowser::OnEditChanged(Z_Control* control)
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr || control == nullptr || control != Find(BROWSER_GAME_NAME))
        return;
    // A game cannot be hosted without a name, so the button follows the field's content.
    if (EditText(screen, BROWSER_GAME_NAME).IsEmpty())
        screen->DisableControl(Find(BROWSER_HOST));
    else
        screen->EnableControl(Find(BROWSER_HOST));
    SortLists();
}

void GameBrowser::OnComboChanged(Z_Control* combo)
{
    Z_ComboBox* profiles = Combo(GetScreen(), BROWSER_PROFILE_COMBO);
    if (profiles == nullptr || combo != profiles)
        return;
    // Keeps some profile selected, so that the name stored below comes from an entry of the list.
    if (profiles->GetList().GetSelection() < 0)
        profiles->SetSelection(0);
    PlayerProfileManager::SetPlayerName(profiles->GetShownText().GetText());
}

void GameBrowser::OnListSelected(Z_Control* list)
{
    Z_Screen* screen = GetScreen();
    Z_ListBox* names = RowSelectionOf(list);
    if (names == nullptr)
        return;
    // Without a selection the name and password fields are emptied, and the OnEditChanged call
    // then turns the host button off to match the empty name.
    if (names->GetSelection() < 0) {
        if (Z_EditBox* name = Edit(screen, BROWSER_GAME_NAME))
            name->Clear();
        OnEditChanged(Find(BROWSER_GAME_NAME));
        if (Z_EditBox* password = Edit(screen, BROWSER_PASSWORD))
            password->Clear();
        return;
    }
    Z_String text;
    names->GetSelectedText(text);
    // A row with an empty name counts as no game: joining is disabled and -1 is passed on in place
    // of the row.
    if (text.IsEmpty())
        screen->DisableControl(Find(BROWSER_JOIN));
    else
        screen->EnableControl(Find(BROWSER_JOIN));
    // Taken before ShowSelectedGame overwrites m_Selected. Refreshes come through here with the
    // same game again, and the comparison keeps them from logging it each time.
    const Z_String before = m_Selected.address;
    ShowSelectedGame(text.IsEmpty() ? -1 : names->GetSelection());
    if (!text.IsEmpty() && !(before == m_Selected.address))
        ShellLog(Z_String("Game browser: game at %s selected", m_Selected.address));
    SortLists();
}

void GameBrowser::ShowSelectedGame(int32_t row)
{
    Z_Screen* screen = GetScreen();
    // The entry is read straight into m_Selected, so when there is none it is reset rather than
    // left with the former game.
    if (!GameList::GetDisplayedEntry(row, m_Selected)) {
        m_Selected.Reset();
        HideDetails();
        return;
    }
    for (const auto& d : kDetails) {
        Z_String text;
        SettingsTexts::GetText(d.kind, m_Selected.settings[d.setting], text);
        SetLabelText(screen, d.label, text);
    }
    // The button's states run opposite to the speed setting: a speed of 3 gives state 8 - 3 = 5.
    // It is shown again because HideDetails hides it.
    if (Z_Control* speed = Find(BROWSER_SPEED)) {
        if (speed->GetType() == ZCT_STATEBUTTON)
            static_cast<Z_StateButton*>(speed)->SetState(
                static_cast<uint32_t>(8 - m_Selected.settings[GAME_SETTING_GAME_SPEED]));
        screen->ShowControl(speed);
    }
    for (uint32_t id : kDecorations)
        screen->ShowControl(Find(id));
    Lobby::ShowMapThumbnail(Find(BROWSER_THUMBNAIL), m_Selected.mapFile);
}

// Changes only the controls. m_Selected keeps its entry, so callers that need it emptied must
// reset it themselves.
void GameBrowser::HideDetails()
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    for (const auto& d : kDetails)
        SetLabelText(screen, d.label, Z_String());
    for (uint32_t id : kDecorations)
        screen->HideControl(Find(id));
    screen->HideControl(Find(BROWSER_SPEED));
    Lobby::ShowMapThumbnail(Find(BROWSER_THUMBNAIL), Z_String());
}

bool GameBrowser::HostGame()
{
    Z_Screen* screen = GetScreen();
    Z_ComboBox* profiles = Combo(screen, BROWSER_PROFILE_COMBO);
    // Without the combo box the host enters under an empty player name.
    const Z_String player = profiles != nullptr ? profiles->GetShownText().GetText() : Z_String();
    if (!Lobby::EnterAsHost(player, EditText(screen, BROWSER_PASSWORD))) {
        // A session that cannot be opened (another program holds the game
        // port) or started is said, as on the direct-address screen; the
        // browser stays.
        if (screen != nullptr)
            screen->SetFocus(nullptr);
        ShowMenuBox(MENU_BOX_PLAIN, 1, SettingsTexts::Text(kTextBrowserHostFailed), nullptr);
        return false;
    }
    // Reached only once the session is up. The name is stored first, so the reporter and the
    // settings string work from the updated set-up.
    gGameSetup.m_GameName = EditText(screen, BROWSER_GAME_NAME);
    QueryReporter::NotifyStateChanged();
    gNetGameManager.BuildSettingsString();
    Z_RegWriteString(kLastGameName, gGameSetup.m_GameName);
    return true;
}

// The row only decides whether there is something to join; the address comes from m_Selected. The
// selection must therefore have passed through OnListSelected beforehand.
bool GameBrowser::JoinSelectedGame()
{
    Z_Screen* screen = GetScreen();
    Z_ListBox* names = FindListBox(screen, BROWSER_NAMES);
    if (names == nullptr || names->GetSelection() < 0) {
        if (screen != nullptr)
            screen->DisableControl(Find(BROWSER_JOIN));
        return false;
    }
    // Checked before the lobby is entered, so a game of another version changes no session state.
    if (!CheckServerVersion())
        return false;
    Lobby::EnterAsJoiner(m_Selected.address, sGamePort, EditText(screen, BROWSER_PASSWORD));
    return true;
}

bool GameBrowser::CheckServerVersion()
{
    // Both text and length must match the own version.
    if (m_Selected.version.IsEqual(gVersionText) && m_Selected.version.GetLength() == gVersionText.GetLength())
        return true;
    ShowMenuBox(0, 1, SettingsTexts::Text(278), nullptr);
    return false;
}

void GameBrowser::OnAction(int32_t action)
{
    // Cleared for each target, since the browser must not refresh its rows or work under a box
    // once it has been left.
    m_Ready = false;
    switch (action) {
    case BROWSER_TO_MENU:
        gGameSetup.Reset();
        // The menu and profile targets close the session, while the room targets keep it because
        // the room page goes on using it.
        gNetGameManager.CloseSession();
        ReturnToMainMenu(MAIN_MENU_ITEM_MULTIPLAYER);
        break;
    case BROWSER_TO_HOST_ROOM:
        if (!Lobby::OpenRoomPage())
            Lobby::ReturnFromMissingRoom(SCREEN_GAME_BROWSER);
        break;
    case BROWSER_TO_JOIN_ROOM: {
        // A box that is up is taken down before the room page opens and shown again afterwards, so
        // that it lies over the new page. If the page does not open, the box stays down.
        const bool boxUp = MessageBoxScreen::IsUp();
        if (boxUp)
            MessageBoxScreen::Dismiss();
        if (!Lobby::OpenRoomPage()) {
            Lobby::ReturnFromMissingRoom(SCREEN_GAME_BROWSER);
            break;
        }
        if (boxUp)
            MessageBoxScreen::Show();
        break;
    }
    case BROWSER_TO_PROFILE:
        gNetGameManager.CloseSession();
        FrontEndScreens::Open(SCREEN_PROFILE_EDITOR);
        break;
    default:
        break;
    }
}

void GameBrowser::OnClosed()
{
    m_JustOpened = false;
    // The displayed entries go with the screen, so the next opening does not begin with rows from
    // this visit.
    GameList::ClearDisplayed();
    m_Selected.Reset();
    // Until the next opening, GetSelectedGame reports this placeholder address.
    m_Selected.address = "0";
}
