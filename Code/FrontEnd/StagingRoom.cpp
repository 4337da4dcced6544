/*
 * Runs the room in which a multiplayer game gathers, with one shared class behind a host object
 * and a client object. Player choices enter through OnClick, OnToggled and OnComboChanged and
 * leave as records sent through gNetCommandBuffer. The way back is separate: the Refresh methods
 * read gGameSetup and redraw the controls, so a sent choice is not shown by the code that sent it.
 * LoadRoom must have succeeded before the other methods can do much, and OnOpen then resets the
 * view at each opening. Closing passes an exit code to OnAction, which goes on to another screen
 * or leaves the session.
 */
#include "FrontEnd/StagingRoom.h"

#include <algorithm>
#include <set>

#include "AI/AIPlayerProfileManager.h"
#include "Audio/SoundManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/GameSetupPage.h"
#include "Interface/LevelText.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/SettingsTexts.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatTime.h"
#include "Game/ProgramLog.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "World/Level.h"
#include "gui/Z_Button.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_StateButton.h"
#include "z_standard/Z_File.h"

namespace {

constexpr uint32_t kRoomTextOpen = 65;
constexpr uint32_t kRoomTextClosed = 66;
constexpr uint32_t kRoomTextComputer = 221;
constexpr uint32_t kRoomTextNoTeam = 27;
constexpr uint32_t kRoomTextMaxPlayers = 275;
constexpr int32_t kRoomTeams = 5;  // no team, then teams 1 to 4
// Upper limit on the profiles that FillKindSelectors lists; further ones are not offered.
constexpr uint32_t kRoomMaxAiProfiles = 256;
constexpr int32_t kRoomToggleOn = 8;
constexpr int32_t kRoomToggleOff = 9;
// The lowest ping drawn in red: 1000 is still white, 1001 is red.
constexpr int32_t kRoomPingRed = 1001;

// Exit codes handed to RequestClose and told apart in OnAction, where a code other than setup or
// transfer ends in Leave.
enum : int32_t { ROOM_EXIT_LEAVE = 0, ROOM_EXIT_SETUP = 1, ROOM_EXIT_TRANSFER = 2 };
// The start button's caption while map files are on their way.
constexpr uint32_t kRoomTextSendMap = 334;
constexpr uint32_t kRoomTextStart = 64;

// The settings labels and the option records that redraw them.
struct RoomSetting
{
    uint32_t record;
    uint32_t label;
    SettingKind kind;
};
// RefreshOption searches this table by record id. A record added here also needs a case in
// OptionValue, or its label is given -1.
constexpr RoomSetting kRoomSettings[] = {
    {LOBBYCMD_OPTION_C8, ROOM_ARMY_SIZE, SETTING_ARMY_SIZE},
    {LOBBYCMD_START_RESOURCES, ROOM_RESOURCES, SETTING_RESOURCES},
    {LOBBYCMD_OPTION_CE, ROOM_HORSES, SETTING_HORSES},
    {LOBBYCMD_OPTION_D0, ROOM_PEASANT_CAP, SETTING_PEASANT_CAP},
    {LOBBYCMD_RICE_WATERING, ROOM_RICE_REGROW, SETTING_RICE_REGROW},
    {LOBBYCMD_OPTION_D4, ROOM_YIN_YANG, SETTING_YIN_YANG},
    {LOBBYCMD_OPTION_C0, ROOM_MATCH_TYPE, SETTING_MATCH_TYPE},
};

// Maps a record id to the game set-up field behind it; -1 stands for a record without a field
// here.
int32_t OptionValue(uint32_t record)
{
    const GameSetup& g = gGameSetup;
    switch (record) {
    case LOBBYCMD_OPTION_C8:
        return g.m_ArmyLevel;
    case LOBBYCMD_START_RESOURCES:
        return g.m_StartResources;
    case LOBBYCMD_OPTION_CE:
        return g.m_OptionCE;
    case LOBBYCMD_OPTION_D0:
        return g.m_OptionD0;
    case LOBBYCMD_RICE_WATERING:
        return g.m_RiceWatering;
    case LOBBYCMD_OPTION_D4:
        return g.m_OptionD4;
    case LOBBYCMD_OPTION_C0:
        return static_cast<int32_t>(g.m_StartMode);
    default:
        return -1;
    }
}

// FillKindSelectors builds the computer rows with this prefix and KindChosen recognises them by
// it, so both must go through this one function.
Z_String RoomComputerPrefix()
{
    return SettingsTexts::Text(kRoomTextComputer) + " - ";
}

bool StartsWith(const Z_String& text, const Z_String& prefix)
{
    if (text.GetLength() < prefix.GetLength())
        return false;
    Z_String head(text);
    head.Left(static_cast<int32_t>(prefix.GetLength()) - 1);
    return head == prefix;
}

// The sign is tested before the cast, so that -1, the value of m_LocalSlot while no slot is
// assigned, is refused.
bool SlotInRange(int32_t slot)
{
    return slot >= 0 && static_cast<uint32_t>(slot) < ROOM_SLOTS;
}

uint32_t U(int32_t slot)
{
    return static_cast<uint32_t>(slot);
}

}  // namespace

// Only notes which screen to use and which role to play; the screen itself is loaded later by
// LoadRoom.
StagingRoom::StagingRoom(int32_t screenId, bool host) : m_ScreenId(screenId), m_IsHost(host)
{
    m_LogName = host ? "host staging room" : "client staging room";
}

// Two room objects can exist, and the input handlers use this test to ignore events for the one
// that is not in use.
bool StagingRoom::IsCurrent() const
{
    return Lobby::GetCurrentRoom() == this;
}

// Loads the screen and fills the selectors whose rows stay the same. While the screen is loaded, a
// further call returns at once, which also keeps the slot reset below from wiping a set-up in
// progress.
bool StagingRoom::LoadRoom()
{
    if (IsLoaded())
        return true;
    if (!LoadById(m_ScreenId))
        return false;
    m_Active = false;
    m_Random.Seed(PlatTime_GetTickCount());
    for (uint32_t s = 0; s < ROOM_SLOTS; ++s) {
        SettingsTexts::FillColorCombo(Combo(ROOM_COLOUR_COMBO + s));
        SettingsTexts::FillCombo(SETTING_SLOT_LEVEL, Combo(ROOM_LEVEL_COMBO + s));
        SettingsTexts::FillCombo(SETTING_CLAN, Combo(ROOM_CLAN_COMBO + s), true);
        // The row number has to equal the team number: OnComboChanged sends the chosen index as
        // the team and RefreshSlot selects the row by m_Team. Row 0 is no team, rows 1 to 4 are
        // teams 1 to 4.
        if (Z_ComboBox* team = Combo(ROOM_TEAM_COMBO + s)) {
            team->Clear();
            team->AddItem(SettingsTexts::Text(kRoomTextNoTeam), 0);
            for (int32_t t = 1; t < kRoomTeams; ++t)
                team->AddItem(Z_String("%d", t), static_cast<uint32_t>(t));
        }
    }
    for (uint32_t s = 0; s < GAME_SETUP_SLOTS; ++s)
        gGameSetup.ResetSlot(s);
    // Nine states, 0 to 8, match the range RefreshOption computes from the game speed.
    if (Z_StateButton* speed = State(ROOM_SPEED))
        speed->SetStateCount(9);
    m_LocalSlot = -1;
    if (m_IsHost)
        FillKindSelectors();
    // The host starts out ready, a client not; OnOpen copies the host's flag into its check box.
    m_LocalReady = m_IsHost;
    // The callback captures nothing, so it asks the lobby for the current room and checks that the
    // room owns this screen. It returns 0 when the room cannot take the key. Otherwise it returns
    // 1, even when the focus is not in the chat entry and nothing is sent.
    GetScreen()->m_Callbacks.enterDown = [](Z_Screen* s) -> int {
        StagingRoom* room = Lobby::GetCurrentRoom();
        if (room == nullptr || room->GetScreen() != s || room->IsOpening() || room->IsClosing())
            return 0;
        if (s->GetFocus() == room->Find(ROOM_CHAT_ENTRY))
            room->SendChatEntry(ROOM_CHAT_ENTRY);
        return 1;
    };
    return true;
}

void StagingRoom::FillKindSelectors()
{
    // The host's room reads the profile folder afresh each time it opens and
    // offers every profile, the default one (whose Intelligence is the
    // chosen difficulty) first.
    AIPlayerProfileManager::Load();
    // Index i of m_ComputerRows is profile i of the manager. KindChosen relies on this when it
    // turns a found row back into a profile number, so no row may be left out or reordered.
    m_ComputerRows.clear();
    const uint32_t count = std::min<uint32_t>(AIPlayerProfileManager::GetCount(), kRoomMaxAiProfiles);
    Z_String name;
    float traits[AIPlayerProfileManager::TRAIT_COUNT];
    for (uint32_t p = 0; p < count; ++p) {
        AIPlayerProfileManager::GetProfile(p, &name, traits);
        m_ComputerRows.push_back(RoomComputerPrefix() + name);
    }
    // Slot 0 is left out because its kind cannot be chosen.
    for (uint32_t s = 1; s < ROOM_SLOTS; ++s) {
        Z_ComboBox* kind = Combo(ROOM_KIND_COMBO + s);
        if (kind == nullptr)
            continue;
        kind->Clear();
        kind->AddItem(SettingsTexts::Text(kRoomTextOpen), SLOT_STATE_OPEN);
        kind->AddItem(SettingsTexts::Text(kRoomTextClosed), SLOT_STATE_CLOSED);
        // The random row is put in the combo but not in m_ComputerRows; failing to find it there
        // is how KindChosen knows that it was picked. The combo's rows are thus open, closed,
        // random, then the profiles.
        kind->AddItem(RoomComputerPrefix() + SettingsTexts::Text(TEXT_RANDOM), SLOT_STATE_COMPUTER);
        for (const Z_String& row : m_ComputerRows)
            kind->AddItem(row, SLOT_STATE_COMPUTER);
        kind->SetSelection(0);
    }
}

// --- Opening, closing, leaving --------------------------------------------------------------

void StagingRoom::OnOpen()
{
    Z_Screen* screen = GetScreen();
    m_Active = true;
    screen->HideControl(Find(ROOM_OUTSIDE_LOBBY));
    SetEnabled(Find(ROOM_LEAVE), true);
    SetEnabled(Find(ROOM_SETUP), true);
    if (!m_IsHost) {
        screen->HideControl(Find(ROOM_SETUP));
        screen->HideControl(Find(ROOM_START));
    } else {
        // Flag and caption are reset together, because OnFrame changes the caption only when the
        // flag changes.
        m_TransferPending = false;
        SetStartCaption(kRoomTextStart);
    }
    if (Z_EditBox* entry = Edit(ROOM_CHAT_ENTRY)) {
        entry->Clear();
        screen->SetFocus(entry);
    }
    ShowChat(ROOM_CHAT_LIST);
    // A client cannot get ready or leave by button until its own slot is known. ApplySlotRules
    // enables both controls when it draws the local slot in use, so this must come before
    // RefreshAllSlots below, which would otherwise have its work undone.
    if (!m_IsHost) {
        m_LocalReady = false;
        if (Z_CheckBox* ready = Check(ROOM_READY))
            ready->m_Checked = 0;
        SetEnabled(Find(ROOM_READY), false);
        SetEnabled(Find(ROOM_LEAVE), false);
    } else if (Z_CheckBox* ready = Check(ROOM_READY)) {
        // The host's ready state survives a visit to the settings or transfer screen.
        ready->m_Checked = m_LocalReady ? 1u : 0u;
    }
    RefreshAllSlots();
    RefreshSettings();
    // With the remembered name emptied, RefreshMapInfo logs the map again at each opening.
    m_ShownMap.Empty();
    RefreshMapInfo();
    m_OpenNetTurn = gNetGameManager.GetNetTurn();
}

void StagingRoom::OnInputLive()
{
    // The speed control only displays the setting here, so it takes no input even from the host.
    GetScreen()->DeactivateControl(Find(ROOM_SPEED));
    if (!m_IsHost) {
        GetScreen()->DeactivateControl(Find(ROOM_SETUP));
        GetScreen()->DeactivateControl(Find(ROOM_START));
    }
    GetScreen()->DeactivateControl(Find(ROOM_OUTSIDE_LOBBY));
    // Puts the slot rules back in force on the selectors.
    RefreshAllSlots();
}

void StagingRoom::SetStartCaption(uint32_t text)
{
    Z_Control* start = Find(ROOM_START);
    // The type is checked first, since the cast is valid only for a real button.
    if (start != nullptr && start->GetType() == ZCT_BUTTON)
        static_cast<Z_Button*>(start)->SetText(SettingsTexts::Text(text));
}

void StagingRoom::OnFrame(uint32_t)
{
    // Map files on their way: the host's start button leads to the
    // transfers instead.
    uint32_t transfers = 0;
    // The callback is a plain function without captures, so the counter travels through the void
    // pointer.
    if (m_IsHost)
        gNetGameManager.EnumerateTransfers([](const SessionTransfer&, void* n) { ++*static_cast<uint32_t*>(n); },
                                           &transfers);
    // Without a transfer screen to go to, the button keeps its start role even while files are
    // being sent.
    const bool pending = transfers > 0 && FrontEndScreens::Get(SCREEN_MAP_TRANSFER) != nullptr;
    if (pending != m_TransferPending) {
        m_TransferPending = pending;
        SetStartCaption(pending ? kRoomTextSendMap : kRoomTextStart);
    }
    // Done on each frame, so the button also follows changes that did not come through
    // RefreshSlot.
    UpdateStartButton();
}

void StagingRoom::OnClosed()
{
    // The screen may already be gone when the room is closed, hence the null test; the room is
    // marked inactive either way.
    if (Z_Screen* screen = GetScreen())
        screen->StopEffects();
    m_Active = false;
}

void StagingRoom::OnCancel()
{
    if (IsCurrent())
        RequestClose(ROOM_EXIT_LEAVE);
}

void StagingRoom::OnAction(int32_t action)
{
    Z_Screen* screen = GetScreen();
    screen->DeactivateAll();
    screen->HideAll();
    SortLists();
    if (action == ROOM_EXIT_TRANSFER) {
        // If the next screen does not open, the room opens again, so that the player is not left
        // without a screen. The settings page below is treated the same way.
        if (!FrontEndScreens::Open(SCREEN_MAP_TRANSFER))
            Open();
        return;
    }
    if (action == ROOM_EXIT_SETUP) {
        GameSetupPage& page = GameSetupPage::Get();
        if (!page.IsLoaded() || !page.Open())
            Open();
        return;
    }
    Leave();
}

// Ends the session before the set-up is reset, then returns to the entry screen.
void StagingRoom::Leave()
{
    m_Active = false;
    gNetGameManager.LeaveSession();
    gNetGameManager.CloseSession();
    gGameSetup.Reset();
    // A message box that is up is taken down before the entry screen opens and shown again
    // afterwards, so the message outlives the change of screen.
    const bool boxUp = MessageBoxScreen::IsUp();
    if (boxUp)
        MessageBoxScreen::Dismiss();
    OpenEntryScreen(false);
    if (boxUp)
        MessageBoxScreen::Show();
}

// --- Clicks and choices -----------------------------------------------------------------------

void StagingRoom::OnClick(uint32_t id)
{
    // Clicks during opening or closing are dropped, so a second click on a button cannot ask for
    // another close.
    if (!IsCurrent() || IsOpening() || IsClosing())
        return;
    switch (id) {
    case ROOM_LEAVE:
        RequestClose(ROOM_EXIT_LEAVE);
        break;
    case ROOM_SETUP:
        if (m_IsHost)
            RequestClose(ROOM_EXIT_SETUP);
        break;
    case ROOM_START:
        // A pending transfer comes first: the button then leads to the transfer screen, even when
        // the players are not ready to start.
        if (m_IsHost && m_TransferPending)
            RequestClose(ROOM_EXIT_TRANSFER);
        else if (m_IsHost)
            Start();
        break;
    default:
        break;
    }
}

void StagingRoom::Start()
{
    // Uses the answer last stored by UpdateStartButton rather than working it out again.
    if (!m_StartAllowed)
        return;
    const uint32_t netTurn = gNetGameManager.GetNetTurn();
    if (m_OpenNetTurn >= netTurn + 2 * gTurnManager.GetTurnDelay() || !gNetGameManager.AllPlayersSynced())
        return;
    // Once the start is sent the host can no longer leave or change settings by button; OnOpen
    // enables the buttons again.
    SetExitButtonsEnabled(false);
    ShellLog(Z_String("Staging room: start sent, %u players", gGameSetup.CountPlayers()));
    gNetCommandBuffer.SendStartGame();
}

void StagingRoom::OnToggled(Z_Control* control)
{
    if (!IsCurrent() || control == nullptr || control != Find(ROOM_READY))
        return;
    // The cast-free lookup by id is enough here, as the test above has shown that the toggled
    // control is the ready box.
    Z_CheckBox* ready = Check(ROOM_READY);
    m_LocalReady = ready->m_Checked != 0;
    SoundManager::PlayUISound(0, m_LocalReady ? kRoomToggleOn : kRoomToggleOff, 1);
    // Before a slot is assigned only the local flag changes and no record is sent.
    if (SlotInRange(m_LocalSlot))
        gNetCommandBuffer.SendSlotReady(m_LocalReady ? 1u : 0u, static_cast<uint16_t>(m_LocalSlot));
}

void StagingRoom::SetReadyMarker(int32_t state)
{
    // Comparing with the current flag keeps repeated calls quiet. With the flag false, a first
    // call with 1 sets the box and goes through OnToggled, which plays the sound and sends the
    // record; a second call with 1 returns here.
    if (!IsLoaded() || !SlotInRange(m_LocalSlot) || m_LocalReady == (state != 0))
        return;
    if (Z_CheckBox* ready = Check(ROOM_READY)) {
        ready->m_Checked = state != 0 ? 1u : 0u;
        OnToggled(ready);
    }
}

void StagingRoom::ChooseRow(uint32_t control, int32_t row)
{
    if (control == ROOM_READY) {
        if (Z_CheckBox* ready = Check(ROOM_READY)) {
            ready->m_Checked = row != 0 ? 1u : 0u;
            OnToggled(ready);
        }
        return;
    }
    if (Z_ComboBox* combo = Combo(control)) {
        // The row is selected first, because the handler reads the choice back from the combo.
        combo->SetSelection(row);
        OnComboChanged(combo);
    }
}

void StagingRoom::OnComboChanged(Z_Control* combo)
{
    if (!IsCurrent() || combo == nullptr)
        return;
    const uint32_t id = combo->GetId();
    // Gives the slot if the id lies in the eight ids from the base, otherwise -1. Id 559 with base
    // 557 is slot 2. The ranges tested below do not overlap: clan ends at 532 and colour begins at
    // 533.
    auto slotOf = [id](uint32_t base) { return id >= base && id < base + ROOM_SLOTS ? int32_t(id - base) : -1; };
    if (int32_t s = slotOf(ROOM_KIND_COMBO); s >= 0) {
        KindChosen(s);
    } else if (int32_t s = slotOf(ROOM_CLAN_COMBO); s >= 0) {
        ClanChosen(s);
    } else if (int32_t s = slotOf(ROOM_LEVEL_COMBO); s >= 0) {
        const int32_t level = SettingsTexts::ReadCombo(SETTING_SLOT_LEVEL, Combo(id));
        // Levels are sent only while the set-up allows them per slot, the same condition under
        // which ApplySlotRules makes the selector live.
        if (gGameSetup.m_SlotLevels != 0 && level >= 0)
            gNetCommandBuffer.SendSlotLevel(static_cast<uint16_t>(level), static_cast<uint16_t>(s));
    } else if (int32_t s = slotOf(ROOM_COLOUR_COMBO); s >= 0) {
        // A row that shows no swatch names no colour: nothing is sent (the
        // executor would take the word as a colour number).
        const int32_t colour = SettingsTexts::ReadColor(Combo(id));
        if (colour >= 0)
            gNetCommandBuffer.SendSlotColour(static_cast<uint16_t>(colour), static_cast<uint16_t>(s));
    } else if (int32_t s = slotOf(ROOM_TEAM_COMBO); s >= 0) {
        const int32_t team = Combo(id)->GetChosenIndex();
        if (team >= 0)
            gNetCommandBuffer.SendSlotTeam(static_cast<uint16_t>(team), static_cast<uint16_t>(s));
    }
}

// Turns the host's choice of a slot's kind into records. A computer player takes three, sent in
// this order: the state, the profile, the clan.
void StagingRoom::KindChosen(int32_t slot)
{
    Z_ComboBox* kind = Combo(ROOM_KIND_COMBO + U(slot));
    if (!m_IsHost || slot < 1 || kind == nullptr || kind->GetChosenIndex() < 0)
        return;
    // The choice is judged by its text, not its row number, because RemoveOpenRow and
    // RestoreOpenRow shift the rows of a single slot's combo.
    const Z_String text = kind->GetShownText().GetText();
    const uint16_t s16 = static_cast<uint16_t>(slot);
    if (text == SettingsTexts::Text(kRoomTextClosed)) {
        gNetCommandBuffer.SendSlotState(SLOT_STATE_CLOSED, s16);
        return;
    }
    if (text == SettingsTexts::Text(kRoomTextOpen)) {
        gNetCommandBuffer.SendSlotState(SLOT_STATE_OPEN, s16);
        return;
    }
    if (!StartsWith(text, RoomComputerPrefix()))
        return;
    uint32_t profile = 0;
    uint32_t random = 0;
    size_t row = 0;
    while (row < m_ComputerRows.size() && !(m_ComputerRows[row] == text))
        ++row;
    // The random row draws among the profile files when there are any.
    const uint32_t count = static_cast<uint32_t>(m_ComputerRows.size());
    if (row < m_ComputerRows.size()) {
        profile = static_cast<uint32_t>(row);
    } else {
        random = 1;
        // Profile 0, the default one, is not drawn while there is another. With two profiles the
        // choice must be 1, with four the range asked for is 1 to 3, and with one or none profile
        // stays 0.
        if (count == 2)
            profile = 1;
        else if (count >= 3)
            profile = static_cast<uint32_t>(m_Random.NextRange(1, static_cast<int32_t>(count) - 1));
    }
    ShellLog(Z_String("Staging room: slot %d set to computer profile %u%s", slot, profile, random ? " (random)" : ""));
    gNetCommandBuffer.SendSlotState(SLOT_STATE_COMPUTER, s16);
    Z_String name;
    // Starts at zero so that the traits sent are defined values in any case.
    float traits[AIPlayerProfileManager::TRAIT_COUNT] = {};
    AIPlayerProfileManager::GetProfile(profile, &name, traits);
    gNetCommandBuffer.SendSlotAiProfile(s16, text, traits, random);
    // A new computer player begins with a random clan: the random row is selected, and ClanChosen
    // then reads it back, draws a clan and sends it.
    SettingsTexts::SelectInCombo(SETTING_CLAN, Combo(ROOM_CLAN_COMBO + U(slot)), 0, true);
    ClanChosen(slot);
}

void StagingRoom::ClanChosen(int32_t slot)
{
    Z_ComboBox* combo = Combo(ROOM_CLAN_COMBO + U(slot));
    if (combo == nullptr)
        return;
    int32_t clan = SettingsTexts::ReadCombo(SETTING_CLAN, combo);
    uint32_t random = 0;
    // A negative reading means the random row. The clan is drawn here, on one machine, and the
    // result is sent, so the others need not draw for themselves. The flag goes with it so that
    // the slot can go on showing "random" instead of the clan drawn.
    if (clan < 0) {
        clan = NetCommandBuffer::DrawRandomClan();
        random = 1;
    }
    gNetCommandBuffer.SendSlotClan(static_cast<uint16_t>(clan), static_cast<uint16_t>(slot), random);
}

// --- What the room shows ----------------------------------------------------------------------

void StagingRoom::RefreshSlot(int32_t slot)
{
    // Calls for a room that is not loaded, or for no slot at all (-1), are ignored, so callers
    // need not check first.
    if (!IsLoaded() || !SlotInRange(slot))
        return;
    const uint32_t n = U(slot);
    const GameSetupSlot& s = gGameSetup.m_Slots[n];
    Z_Label* name = Label(ROOM_NAME_LABEL + n);
    if (s.m_bUsed) {
        // A computer player with a non-zero m_AiProfileValue appears under the random text, which
        // keeps its profile name hidden.
        if (name != nullptr)
            name->SetText(s.m_SlotState == SLOT_STATE_COMPUTER && s.m_AiProfileValue != 0
                              ? SettingsTexts::Text(TEXT_RANDOM)
                              : s.m_Name);
        SettingsTexts::ShowInLabel(SETTING_SLOT_LEVEL, Label(ROOM_LEVEL_LABEL + n),
                                   static_cast<int32_t>(s.m_EffectiveLevel));
        // A clan that was drawn stays hidden in the label, and the combo below likewise gets the
        // random flag along with the clan.
        if (s.m_bClanWasRandom) {
            if (Z_Label* clan = Label(ROOM_CLAN_LABEL + n))
                clan->SetText(SettingsTexts::Text(TEXT_RANDOM));
        } else {
            SettingsTexts::ShowInLabel(SETTING_CLAN, Label(ROOM_CLAN_LABEL + n), static_cast<int32_t>(s.m_Clan));
        }
        SettingsTexts::ShowColorInLabel(Label(ROOM_COLOUR_LABEL + n), s.m_Colour);
        SettingsTexts::SelectInCombo(SETTING_SLOT_LEVEL, Combo(ROOM_LEVEL_COMBO + n),
                                     static_cast<int32_t>(s.m_EffectiveLevel));
        SettingsTexts::SelectInCombo(SETTING_CLAN, Combo(ROOM_CLAN_COMBO + n), static_cast<int32_t>(s.m_Clan),
                                     s.m_bClanWasRandom != 0);
        SettingsTexts::SelectColor(Combo(ROOM_COLOUR_COMBO + n), s.m_Colour);
        if (Z_ComboBox* team = Combo(ROOM_TEAM_COMBO + n))
            team->SetSelection(s.m_Team);
        if (Z_Label* team = Label(ROOM_TEAM_LABEL + n))
            team->SetText(s.m_Team == 0 ? Z_String("-") : Z_String("%u", static_cast<uint32_t>(s.m_Team)));
    } else {
        // A slot not in use is named after its state; in a state other than open or closed the
        // name label keeps its text.
        if (name != nullptr && s.m_SlotState == SLOT_STATE_OPEN)
            name->SetText(SettingsTexts::Text(kRoomTextOpen));
        else if (name != nullptr && s.m_SlotState == SLOT_STATE_CLOSED)
            name->SetText(SettingsTexts::Text(kRoomTextClosed));
        // Clears what the last occupant left behind. The name is not in this list because it was
        // handled just above.
        for (uint32_t base : {ROOM_PING_LABEL, ROOM_LEVEL_LABEL, ROOM_CLAN_LABEL, ROOM_COLOUR_LABEL, ROOM_TEAM_LABEL})
            if (Z_Label* label = Label(base + n))
                label->SetText(Z_String());
    }
    // Comes after the drawing, and the start button after that, since a slot filled, emptied or
    // made ready can change whether the game may start.
    ApplySlotRules(slot);
    UpdateStartButton();
}

void StagingRoom::RefreshAllSlots()
{
    for (uint32_t s = 0; s < ROOM_SLOTS; ++s)
        RefreshSlot(static_cast<int32_t>(s));
}

// Decides which of a slot's controls take input. The cases are an unused slot, a slot seen by a
// client, another player's slot seen by the host, and the host's own or a computer's slot.
void StagingRoom::ApplySlotRules(int32_t slot)
{
    const uint32_t n = U(slot);
    const GameSetupSlot& s = gGameSetup.m_Slots[n];
    Z_Screen* screen = GetScreen();
    if (s.m_bReady)
        screen->ShowControl(Find(ROOM_READY_MARKER + n));
    else
        screen->HideControl(Find(ROOM_READY_MARKER + n));
    if (Z_Label* name = Label(ROOM_NAME_LABEL + n))
        name->SetTextColor(s.m_bReady ? Z_Color(0.0f, 1.0f, 0.0f) : Z_Color(1.0f, 1.0f, 1.0f));
    // The four choice selectors switch together, except that the level also needs per-slot levels
    // to be allowed by the set-up.
    auto selectors = [&](bool on) {
        SetLive(Find(ROOM_LEVEL_COMBO + n), on && gGameSetup.m_SlotLevels != 0);
        for (uint32_t base : {ROOM_CLAN_COMBO, ROOM_COLOUR_COMBO, ROOM_TEAM_COMBO})
            SetLive(Find(base + n), on);
    };
    if (!s.m_bUsed) {
        selectors(false);
        // The host alone may change what an empty slot is, and slot 0 stays fixed.
        SetLive(Find(ROOM_KIND_COMBO + n), m_IsHost && n != 0);
    } else if (!m_IsHost) {
        // Another player's slot is shown, never edited here.
        const bool local = slot == m_LocalSlot;
        if (local) {
            // The ready box is disabled from OnOpen until this point, so the line is logged once
            // per opening and not at each redraw.
            if (Find(ROOM_READY) != nullptr && Find(ROOM_READY)->IsDisabled())
                ShellLog(Z_String("Staging room: slot %d is this player's", slot));
            SetEnabled(Find(ROOM_READY), true);
            SetEnabled(Find(ROOM_LEAVE), true);
        }
        // A client's own choices are locked while it is ready; it has to take the ready mark back
        // before changing them.
        selectors(local && !s.m_bReady);
    } else if (n != 0 && s.m_SlotState != SLOT_STATE_COMPUTER) {
        // For another player's slot the host may change the kind, and so put something else in the
        // player's place, but not that player's own choices.
        SetLive(Find(ROOM_KIND_COMBO + n), true);
        selectors(false);
    } else {
        SetLive(Find(ROOM_KIND_COMBO + n), slot != m_LocalSlot && n != 0);
        // Unlike a client, the host can go on editing its own slot while ready.
        selectors(true);
    }
    SortLists();
}

bool StagingRoom::CanStart()
{
    // Collects the distinct teams in use, so a size of 1 means that all the players share one
    // value.
    std::set<uint16_t> teams;
    uint32_t used = 0;
    for (uint32_t s = 0; s < ROOM_SLOTS; ++s) {
        const GameSetupSlot& slot = gGameSetup.m_Slots[s];
        if (!slot.m_bUsed)
            continue;
        if (!slot.m_bReady)
            return false;
        ++used;
        teams.insert(slot.m_Team);
    }
    // Team 0 is no team, so two players both on 0 are opponents and may start. Two on team 1 may
    // not, while teams 1 and 2, or 0 and 1, may.
    return used >= 2 && !(teams.size() == 1 && *teams.begin() != 0);
}

void StagingRoom::UpdateStartButton()
{
    if (!IsLoaded())
        return;
    // A client never gets the button, and its m_StartAllowed stays false.
    if (!m_IsHost) {
        GetScreen()->HideControl(Find(ROOM_START));
        return;
    }
    const bool allowed = CanStart();
    // This runs on each frame, so only a change is logged.
    if (allowed != m_StartAllowed)
        ShellLog(Z_String(allowed ? "Staging room: the game can start" : "Staging room: the game cannot start"));
    m_StartAllowed = allowed;
    // A pending transfer also enables the button, as it then opens the transfer screen rather than
    // starting the game.
    SetEnabled(Find(ROOM_START), m_StartAllowed || m_TransferPending);
}

void StagingRoom::RefreshMapInfo()
{
    if (!IsLoaded())
        return;
    // The file that holds the host's map here (a copy received beside the
    // player's own file of the name, say).
    const Z_String map = gNetGameManager.MapFileHere(gGameSetup.m_MapName);
    if (!map.IsEqual(m_ShownMap)) {
        m_ShownMap = map;
        ShellLog(Z_String("Staging room: map %s", map));
    }
    Z_String inLevels(Z_GetStartupDirectory());
    inLevels += "\\Levels\\";
    inLevels += map;
    // The map counts as present if its name works as a path by itself or below the Levels folder
    // of the start-up directory. The header is read only after that.
    const bool present = !map.IsEmpty() && (Z_FileExists(map) || Z_FileExists(inLevels));
    Level header;
    if (!present || !header.ReadHeader(map)) {
        SetLabelText(GetScreen(), ROOM_MAP_INFO, Z_String());
        Lobby::ShowMapThumbnail(Find(ROOM_MAP_PICTURE), Z_String());
        return;
    }
    Lobby::ShowMapThumbnail(Find(ROOM_MAP_PICTURE), map);
    Z_String name;
    // A map without a readable level name shows an empty name, not a leftover one.
    if (!LevelText::GetLevelName(map, name))
        name.Empty();
    SetLabelText(GetScreen(), ROOM_MAP_NAME, name);
    SetLabelText(GetScreen(), ROOM_MAP_INFO,
                 SettingsTexts::Text(kRoomTextMaxPlayers) + Z_String(" %d", header.m_HeaderValues[2]));
}

void StagingRoom::RefreshOption(uint32_t recordId)
{
    if (!IsLoaded())
        return;
    if (recordId == LOBBYCMD_GAME_SPEED) {
        // The control counts the other way from the speed: speed 8 is state 0, speed 0 is state 8.
        // The cap comes before the subtraction because the values are unsigned; a speed of 12
        // counts as 8 and gives 0 instead of wrapping round.
        if (Z_StateButton* speed = State(ROOM_SPEED))
            speed->SetState(8u - (gGameSetup.m_GameSpeed > 8 ? 8u : gGameSetup.m_GameSpeed));
        return;
    }
    for (const RoomSetting& r : kRoomSettings)
        if (r.record == recordId)
            SettingsTexts::ShowInLabel(r.kind, Label(r.label), OptionValue(recordId));
}

void StagingRoom::RefreshSettings()
{
    for (const RoomSetting& r : kRoomSettings)
        RefreshOption(r.record);
    RefreshOption(LOBBYCMD_GAME_SPEED);
}

void StagingRoom::UpdatePing(int32_t slot, int32_t value, int32_t mode)
{
    // The slot is checked before the lookup, so a null label covers a room not loaded, a bad slot
    // and a missing control, and the array access below stays in range.
    Z_Label* label = IsLoaded() && SlotInRange(slot) ? Label(ROOM_PING_LABEL + U(slot)) : nullptr;
    if (label == nullptr)
        return;
    // An unused slot is blanked whatever the mode, so a late ping cannot reappear on a slot whose
    // player has gone.
    if (!gGameSetup.m_Slots[slot].m_bUsed) {
        label->SetText(Z_String());
    } else if (mode == 1) {
        label->SetText(Z_String("-"));
    } else if (mode == 2) {
        label->SetText(SettingsTexts::Text(kRoomTextComputer));
    } else if (mode == 0) {
        label->SetText(Z_String("%d", value));
        label->SetTextColor(value >= kRoomPingRed ? Z_Color(1.0f, 0.0f, 0.0f) : Z_Color(1.0f, 1.0f, 1.0f));
    }
}

void StagingRoom::AddChatLine(int32_t sender, const Z_String& text)
{
    Z_ListBox* list = IsLoaded() ? List(ROOM_CHAT_LIST) : nullptr;
    // Empty lines are dropped and add no row to the list.
    if (list == nullptr || text.IsEmpty())
        return;
    list->AddItem(ChatLine(sender, text), 0);
}

void StagingRoom::ClearChat()
{
    if (Z_ListBox* list = IsLoaded() ? List(ROOM_CHAT_LIST) : nullptr)
        list->Clear();
}

void StagingRoom::SetExitButtonsEnabled(bool on)
{
    SetEnabled(Find(ROOM_LEAVE), on);
    SetEnabled(Find(ROOM_SETUP), on);
}

// --- The host's slot operations ---------------------------------------------------------------

bool StagingRoom::IsSlotClosed(int32_t slot) const
{
    if (!IsLoaded() || !SlotInRange(slot))
        return false;
    const uint32_t state = gGameSetup.m_Slots[slot].m_SlotState;
    // Slot 0, and a slot without a kind selector, count as closed whatever their state, since they
    // cannot be opened to a player. A slot number out of range gives false instead.
    if (Find(ROOM_KIND_COMBO + U(slot)) == nullptr || slot == 0)
        return true;
    return state == SLOT_STATE_CLOSED;
}

void StagingRoom::OpenSlot(int32_t slot)
{
    if (!IsLoaded() || !m_IsHost || gGameSetup.GameType != GAME_TYPE_HOST || !SlotInRange(slot))
        return;
    // Redraws from the set-up as it stands; the open state asked for on the next line is not part
    // of it yet.
    RefreshSlot(slot);
    gNetCommandBuffer.SendSlotState(SLOT_STATE_OPEN, static_cast<uint16_t>(slot));
}

void StagingRoom::CloseSlot(int32_t slot)
{
    if (!IsLoaded() || !m_IsHost || gGameSetup.GameType != GAME_TYPE_HOST || !SlotInRange(slot))
        return;
    gNetCommandBuffer.SendSlotState(SLOT_STATE_CLOSED, static_cast<uint16_t>(slot));
}

// Works on the controls only: nothing is sent and the slot's state stays as it is. DisableSlot is
// its counterpart.
void StagingRoom::EnableSlot(int32_t slot)
{
    if (!IsLoaded() || !m_IsHost || gGameSetup.GameType != GAME_TYPE_HOST || !SlotInRange(slot))
        return;
    SetEnabled(Find(ROOM_KIND_COMBO + U(slot)), true);
    SetEnabled(Find(ROOM_NAME_LABEL + U(slot)), true);
}

void StagingRoom::DisableSlot(int32_t slot)
{
    if (!IsLoaded() || !m_IsHost || gGameSetup.GameType != GAME_TYPE_HOST || !SlotInRange(slot))
        return;
    SetEnabled(Find(ROOM_KIND_COMBO + U(slot)), false);
    SetEnabled(Find(ROOM_NAME_LABEL + U(slot)), false);
}

void StagingRoom::RemoveOpenRow(int32_t slot)
{
    Z_ComboBox* kind = IsLoaded() && SlotInRange(slot) ? Combo(ROOM_KIND_COMBO + U(slot)) : nullptr;
    if (kind == nullptr)
        return;
    const int32_t before = kind->GetChosenIndex();
    Z_String first;
    // The comma expression fetches the text of row 0 only once a row is known to exist. If that
    // row is not the open one, it has been removed already, so a repeated call cannot take away
    // the closed row.
    if (kind->GetList().GetRowCount() == 0 ||
        (kind->GetList().GetItemText(0, first), !(first == SettingsTexts::Text(kRoomTextOpen))))
        return;
    kind->RemoveItem(0);
    // The row chosen before keeps its place; a slot that was open shows no
    // kind at all: the player holds it, and its rows (closed, a computer)
    // are what the host may put in the player's place. Showing "Closed"
    // there read as a closed slot, and choosing Closed changed nothing.
    kind->SetSelection(before > 0 ? before - 1 : -1);
}

void StagingRoom::RestoreOpenRow(int32_t slot)
{
    Z_ComboBox* kind = IsLoaded() && SlotInRange(slot) ? Combo(ROOM_KIND_COMBO + U(slot)) : nullptr;
    if (kind == nullptr)
        return;
    Z_String first;
    // The open row is already in place, so a second call does not add it twice.
    if (kind->GetList().GetRowCount() > 0 &&
        (kind->GetList().GetItemText(0, first), first == SettingsTexts::Text(kRoomTextOpen)))
        return;
    const int32_t before = kind->GetChosenIndex();
    kind->InsertItem(0, SettingsTexts::Text(kRoomTextOpen), SLOT_STATE_OPEN);
    // Undoes the shift made by RemoveOpenRow: 2 becomes 3 again, and a combo without a choice goes
    // to the open row.
    kind->SetSelection(before >= 0 ? before + 1 : 0);
}

// --- The two rooms ----------------------------------------------------------------------------

HostStagingRoom::HostStagingRoom() : StagingRoom(SCREEN_HOST_ROOM, true)
{}

bool HostStagingRoom::LoadPage()
{
    return LoadRoom();
}

HostStagingRoom& HostStagingRoom::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static HostStagingRoom* room = new HostStagingRoom;
    return *room;
}

ClientStagingRoom::ClientStagingRoom() : StagingRoom(SCREEN_CLIENT_ROOM, false)
{}

bool ClientStagingRoom::LoadPage()
{
    return LoadRoom();
}

ClientStagingRoom& ClientStagingRoom::Get()
{
    // Created on first use and, like the host's room, never deleted.
    static ClientStagingRoom* room = new ClientStagingRoom;
    return *room;
}
