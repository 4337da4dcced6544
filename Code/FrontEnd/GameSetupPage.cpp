/*
 * Lets the host edit the settings of a game before it is played. On opening, the page copies the
 * game set-up into its own members, and the handlers change mostly those copies; the password and
 * its flag go into gGameSetup directly. Leaving by either button runs Accept, which closes the
 * page, sends a net command for each copy that differs from the set-up and fits the player slots
 * to the map. LoadDefaults works the other way, filling the set-up from the player's profile and
 * then the controls from the set-up.
 */
#include "FrontEnd/GameSetupPage.h"

#include "Audio/SoundManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MapList.h"
#include "FrontEnd/SettingsTexts.h"
#include "NetGame/NetCommandBuffer.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Interface/PlayerProfile.h"
#include "Interface/PlayerProfileManager.h"
#include "World/Level.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_StateButton.h"
#include "z_standard/Z_Registry.h"

namespace {

constexpr int32_t kSetupToggleOn = 8;
constexpr int32_t kSetupToggleOff = 9;
const char kSetupLastGameName[] = "LastGameName";

// The game-wide combos in the order their records go out, with the value a
// text that matches nothing falls back to and the profile preference that
// keeps them.
struct SetupCombo
{
    uint32_t control;
    SettingKind kind;
    int32_t fallback;
    uint32_t preference;
};
// A row's position is also its index in m_Values, so the two must stay in step. A new row needs a
// case in SetupValue, StoreSetupValue and SendSetupValue, and room in m_Values.
constexpr SetupCombo kSetupCombos[] = {
    {SETUP_ARMY_SIZE, SETTING_ARMY_SIZE, 1, PROFILE_PREF_EDITOR_8},
    {SETUP_RESOURCES, SETTING_RESOURCES, 0, PROFILE_PREF_EDITOR_10},
    {SETUP_HORSES, SETTING_HORSES, 0, PROFILE_PREF_EDITOR_11},
    {SETUP_PEASANT_CAP, SETTING_PEASANT_CAP, 0, PROFILE_PREF_EDITOR_12},
    {SETUP_RICE_REGROW, SETTING_RICE_REGROW, 0, PROFILE_PREF_EDITOR_13},
    {SETUP_YIN_YANG, SETTING_YIN_YANG, 1, PROFILE_PREF_EDITOR_14},
    {SETUP_MATCH_TYPE, SETTING_MATCH_TYPE, 0, PROFILE_PREF_EDITOR_15},
};
constexpr uint32_t kSetupComboCount = sizeof(kSetupCombos) / sizeof(kSetupCombos[0]);

// Finds a control's row in kSetupCombos, or -1 for a control that is not one of these combos.
int32_t ComboIndex(uint32_t control)
{
    for (uint32_t i = 0; i < kSetupComboCount; ++i)
        if (kSetupCombos[i].control == control)
            return static_cast<int32_t>(i);
    return -1;
}

// The game set-up's value of a combo.
int32_t SetupValue(uint32_t control)
{
    const GameSetup& g = gGameSetup;
    switch (control) {
    case SETUP_ARMY_SIZE:
        return g.m_ArmyLevel;
    case SETUP_RESOURCES:
        return g.m_StartResources;
    case SETUP_HORSES:
        return g.m_OptionCE;
    case SETUP_PEASANT_CAP:
        return g.m_OptionD0;
    case SETUP_RICE_REGROW:
        return g.m_RiceWatering;
    case SETUP_YIN_YANG:
        return g.m_OptionD4;
    case SETUP_MATCH_TYPE:
        return static_cast<int32_t>(g.m_StartMode);
    default:
        return -1;
    }
}

// Writes the set-up directly, without a net command; LoadDefaults uses it. Values are narrowed to
// 16 bits, so they must lie between 0 and 65535.
void StoreSetupValue(uint32_t control, int32_t value)
{
    GameSetup& g = gGameSetup;
    const uint16_t v = static_cast<uint16_t>(value);
    switch (control) {
    case SETUP_ARMY_SIZE:
        g.m_ArmyLevel = v;
        break;
    case SETUP_RESOURCES:
        g.m_StartResources = v;
        break;
    case SETUP_HORSES:
        g.m_OptionCE = v;
        break;
    case SETUP_PEASANT_CAP:
        g.m_OptionD0 = v;
        break;
    case SETUP_RICE_REGROW:
        g.m_RiceWatering = v;
        break;
    case SETUP_YIN_YANG:
        g.m_OptionD4 = v;
        break;
    case SETUP_MATCH_TYPE:
        g.m_StartMode = v;
        break;
    default:
        break;
    }
}

// The sending counterpart of StoreSetupValue: it issues the command for a combo and does not
// itself write gGameSetup. The value is narrowed to 16 bits here too.
void SendSetupValue(uint32_t control, int32_t value)
{
    NetCommandBuffer& b = gNetCommandBuffer;
    const uint16_t v = static_cast<uint16_t>(value);
    switch (control) {
    case SETUP_ARMY_SIZE:
        b.SendOptionC8(v);
        break;
    case SETUP_RESOURCES:
        b.SendStartResources(v);
        break;
    case SETUP_HORSES:
        b.SendOptionCE(v);
        break;
    case SETUP_PEASANT_CAP:
        b.SendOptionD0(v);
        break;
    case SETUP_RICE_REGROW:
        b.SendRiceWatering(v);
        break;
    case SETUP_YIN_YANG:
        b.SendOptionD4(v);
        break;
    case SETUP_MATCH_TYPE:
        b.SendOptionC0(v);
        break;
    default:
        break;
    }
}

}  // namespace

GameSetupPage::GameSetupPage()
{
    m_LogName = "game set-up page";
}

GameSetupPage& GameSetupPage::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static GameSetupPage* page = new GameSetupPage;
    return *page;
}

// The lobby decides which set-up page is in use; the input handlers and callbacks of this page
// test this first and do nothing when it is another one.
bool GameSetupPage::IsCurrent() const
{
    return Lobby::GetCurrentSetupPage() == this;
}

// The combos, the map list and the callbacks are set up on the first successful load; later calls
// return true at once.
bool GameSetupPage::LoadPage()
{
    if (IsLoaded())
        return true;
    if (!LoadById(SCREEN_GAME_SETUP))
        return false;
    for (const SetupCombo& c : kSetupCombos)
        SettingsTexts::FillCombo(c.kind, Combo(c.control));
    if (Z_ListBox* maps = List(SETUP_MAP_LIST)) {
        maps->Clear();
        Lobby::FillMapList(maps);
    }
    // Nine states for speeds 0 to 8. The slider runs backwards: state = 8 - speed, here and
    // wherever the state is read.
    if (Z_StateButton* speed = State(SETUP_GAME_SPEED))
        speed->SetStateCount(9);
    Z_ScreenCallbacks& cb = GetScreen()->m_Callbacks;
    // Returns 0 when this page is not the one taking input, otherwise 1, even if the focus was not
    // on the chat entry and nothing was sent.
    cb.enterDown = [](Z_Screen* s) -> int {
        GameSetupPage& page = Get();
        if (!page.IsCurrent() || page.GetScreen() != s || page.IsOpening() || page.IsClosing())
            return 0;
        if (s->GetFocus() == page.Find(SETUP_CHAT_ENTRY))
            page.SendChatEntry(SETUP_CHAT_ENTRY);
        return 1;
    };
    // Text typed into the name and password boxes is picked up when they lose the focus.
    cb.focusLost = [](Z_Control* c, Z_Screen*) -> int {
        if (Get().IsCurrent())
            Get().FocusLost(c);
        return 0;
    };
    return true;
}

// --- Showing ----------------------------------------------------------------------------------

void GameSetupPage::OnOpen()
{
    if (!IsCurrent())
        return;
    Z_Screen* screen = GetScreen();
    gGameSetup.GameType = GAME_TYPE_HOST;
    if (Z_EditBox* entry = Edit(SETUP_CHAT_ENTRY)) {
        entry->Clear();
        screen->SetFocus(entry);
    }
    if (gGameOptions.GetGameMode() != GAME_MODE_SKIRMISH)
        screen->HideControl(Find(SETUP_OUTSIDE_LOBBY));
    ShowChat(SETUP_CHAT_LIST);
    // Has to run before the copies below are taken: it may replace a map name that is not in the
    // list, and it writes m_Values through ReadCombo.
    ShowSettings();
    Z_String player;
    PlayerProfileManager::GetPlayerName(player);
    const bool isDefault = player == PlayerProfileManager::GetDefaultName();
    // The default player name cannot be saved to, as SaveToProfile refuses it, so the box is
    // cleared and disabled.
    if (Z_CheckBox* save = Check(SETUP_SAVE_TO_PROFILE); save != nullptr && isDefault)
        save->m_Checked = 0;
    SetEnabled(Find(SETUP_SAVE_TO_PROFILE), !isDefault);
    // From here the members equal the set-up, so a page left untouched has nothing for SendChanges
    // to send. The loop also overwrites any fallback that ReadCombo stored while the settings were
    // being shown.
    m_MapFile = gGameSetup.m_MapName;
    m_GameName = gGameSetup.m_GameName;
    for (uint32_t i = 0; i < kSetupComboCount; ++i)
        m_Values[i] = SetupValue(kSetupCombos[i].control);
    m_GameSpeed = static_cast<int32_t>(gGameSetup.m_GameSpeed);
    m_SlotLevels = static_cast<int32_t>(gGameSetup.m_SlotLevels);
    m_FixedPositions = static_cast<int32_t>(gGameSetup.m_TeamStarts);
}

// The password box takes input only while its check box is ticked.
void GameSetupPage::OnInputLive()
{
    Z_CheckBox* protect = Check(SETUP_PASSWORD_ON);
    if (protect == nullptr || !protect->m_Checked)
        GetScreen()->DeactivateControl(Find(SETUP_PASSWORD));
    GetScreen()->DeactivateControl(Find(SETUP_OUTSIDE_LOBBY));
}

void GameSetupPage::ShowSettings()
{
    for (const SetupCombo& c : kSetupCombos)
        SettingsTexts::SelectInCombo(c.kind, Combo(c.control), SetupValue(c.control));
    // Reads the match type back from its combo, so it must come after the loop that selects it.
    ApplyMatchType();
    if (Z_CheckBox* fixed = Check(SETUP_FIXED_STARTS))
        fixed->m_Checked = gGameSetup.m_TeamStarts != 0 ? 1u : 0u;
    if (Z_CheckBox* levels = Check(SETUP_SLOT_LEVELS))
        levels->m_Checked = gGameSetup.m_SlotLevels != 0 ? 1u : 0u;
    // Speeds above 8 are held at 8 to keep the unsigned subtraction from wrapping: speed 3 gives
    // state 5, speed 12 gives state 0.
    if (Z_StateButton* speed = State(SETUP_GAME_SPEED))
        speed->SetState(8u - (gGameSetup.m_GameSpeed > 8 ? 8u : gGameSetup.m_GameSpeed));
    if (Z_EditBox* name = Edit(SETUP_GAME_NAME))
        name->SetText(gGameSetup.m_GameName);
    // m_LateJoinFlag is what tells whether the game has a password; OnToggled sets it from the
    // same check box.
    const bool protect = gGameSetup.m_LateJoinFlag != 0;
    if (Z_CheckBox* on = Check(SETUP_PASSWORD_ON))
        on->m_Checked = protect ? 1u : 0u;
    if (Z_EditBox* password = Edit(SETUP_PASSWORD)) {
        if (protect) {
            password->SetText(gGameSetup.m_Password);
        } else {
            password->Clear();
            GetScreen()->DeactivateControl(password);
        }
    }
    if (Z_ListBox* maps = List(SETUP_MAP_LIST); maps != nullptr && maps->GetRowCount() > 0) {
        // A map missing from the list falls back to the first row, and that row's file is written
        // into the set-up so that both name the same map.
        const int32_t row = MapList::FindFile(gGameSetup.m_MapName);
        maps->SetSelection(row >= 0 ? row : 0);
        if (row < 0)
            Lobby::GetMapFile(0, gGameSetup.m_MapName);
    }
}

// Takes over the selected map: its file, its picture, its player count for ApplyPlayerCount, and
// whether horses may be chosen. With an empty list nothing changes.
void GameSetupPage::MapSelected()
{
    Z_ListBox* maps = List(SETUP_MAP_LIST);
    if (maps == nullptr || maps->GetRowCount() == 0)
        return;
    if (maps->GetSelection() < 0)
        maps->SetSelection(0);
    Lobby::GetMapFile(static_cast<uint32_t>(maps->GetSelection()), m_MapFile);
    Lobby::ShowMapThumbnail(Find(SETUP_MAP_PICTURE), m_MapFile);
    Level header;
    // Horses stay allowed, and m_MapPlayers keeps its earlier value, when the map header cannot be
    // read.
    int32_t horsesAllowed = 1;
    if (header.ReadHeader(m_MapFile)) {
        m_MapPlayers = header.m_HeaderValues[2];
        horsesAllowed = header.m_HeaderValues[3];
    }
    Z_ComboBox* horses = Combo(SETUP_HORSES);
    if (horsesAllowed != 0) {
        SetEnabled(horses, true);
    } else {
        // Sets the combo to 0 before locking it; the ReadCombo below then carries that 0 into
        // m_Values, so it is sent like a choice of the player.
        SettingsTexts::SelectInCombo(SETTING_HORSES, horses, 0);
        SetEnabled(horses, false);
    }
    ReadCombo(SETUP_HORSES);
}

// Copies what a combo shows into m_Values. If the text matches no value, the table's fallback is
// selected and read again; should that fail too, the fallback number itself is stored. An
// unmatched army size thus ends as 1, and m_Values does not get a negative number from here.
void GameSetupPage::ReadCombo(uint32_t control)
{
    const int32_t i = ComboIndex(control);
    Z_ComboBox* combo = Combo(control);
    if (i < 0 || combo == nullptr)
        return;
    const SetupCombo& c = kSetupCombos[i];
    int32_t value = SettingsTexts::ReadCombo(c.kind, combo);
    if (value < 0) {
        SettingsTexts::SelectInCombo(c.kind, combo, c.fallback);
        value = SettingsTexts::ReadCombo(c.kind, combo);
    }
    m_Values[i] = value >= 0 ? value : c.fallback;
}

// The rows for resources and rice are adjusted to the match type first, then read again so that
// m_Values agrees with what they show.
void GameSetupPage::ApplyMatchType()
{
    ApplyMatchTypeRows(SETUP_RESOURCES, SETUP_RICE_REGROW,
                       SettingsTexts::ReadCombo(SETTING_MATCH_TYPE, Combo(SETUP_MATCH_TYPE)));
    ReadCombo(SETUP_RESOURCES);
    ReadCombo(SETUP_RICE_REGROW);
    ReadCombo(SETUP_PEASANT_CAP);
}

// --- Input ------------------------------------------------------------------------------------

void GameSetupPage::OnComboChanged(Z_Control* combo)
{
    if (!IsCurrent() || combo == nullptr)
        return;
    ReadCombo(combo->GetId());
    // The match type bears on other combos, so a change of it has to be carried on to them.
    if (combo->GetId() == SETUP_MATCH_TYPE) {
        ReadCombo(SETUP_MATCH_TYPE);
        ApplyMatchType();
    }
}

void GameSetupPage::OnListSelected(Z_Control* list)
{
    if (IsCurrent() && list != nullptr && list->GetId() == SETUP_MAP_LIST)
        MapSelected();
}

// The password flag takes effect in gGameSetup at once, while fixed starts and slot levels wait in
// members for SendChanges. Any other box, such as the one for saving to the profile, just plays
// its sound here.
void GameSetupPage::OnToggled(Z_Control* control)
{
    if (!IsCurrent() || control == nullptr)
        return;
    Z_CheckBox* box = Check(control->GetId());
    if (box == nullptr)
        return;
    const bool on = box->m_Checked != 0;
    SoundManager::PlayUISound(0, on ? kSetupToggleOn : kSetupToggleOff, 1);
    switch (control->GetId()) {
    case SETUP_PASSWORD_ON:
        if (Z_EditBox* password = Edit(SETUP_PASSWORD)) {
            if (on) {
                GetScreen()->ActivateControl(password);
                GetScreen()->SetFocus(password);
            } else {
                GetScreen()->DeactivateControl(password);
                password->Clear();
            }
        }
        // Unticking discards the password from the set-up as well as from the box, so ticking
        // again starts with an empty one.
        if (!on)
            gGameSetup.m_Password.Empty();
        gGameSetup.m_LateJoinFlag = on ? 1u : 0u;
        break;
    case SETUP_FIXED_STARTS:
        m_FixedPositions = on ? 1 : 0;
        break;
    case SETUP_SLOT_LEVELS:
        m_SlotLevels = on ? 1 : 0;
        break;
    default:
        break;
    }
}

// The game name is kept in m_GameName to be compared and sent later, but the password goes
// straight into the set-up. Accept also calls this directly.
void GameSetupPage::FocusLost(Z_Control* control)
{
    if (control == nullptr)
        return;
    if (control->GetId() == SETUP_GAME_NAME) {
        if (Z_EditBox* name = Edit(SETUP_GAME_NAME))
            m_GameName = name->GetText();
    } else if (control->GetId() == SETUP_PASSWORD) {
        if (Z_EditBox* password = Edit(SETUP_PASSWORD))
            gGameSetup.m_Password = password->GetText();
    }
}

// Sets a control from code and then runs the handler that a player's input would run. The meaning
// of row depends on the control: a list or combo row, a slider state, or nonzero for a ticked box.
// The speed needs no handler, as Accept reads its state.
void GameSetupPage::ChooseRow(uint32_t control, int32_t row)
{
    if (control == SETUP_MAP_LIST) {
        if (Z_ListBox* maps = List(SETUP_MAP_LIST)) {
            maps->SetSelection(row);
            OnListSelected(maps);
        }
    } else if (control == SETUP_GAME_SPEED) {
        if (Z_StateButton* speed = State(SETUP_GAME_SPEED))
            speed->SetState(static_cast<uint32_t>(row));
    } else if (Z_CheckBox* box = Check(control)) {
        box->m_Checked = row != 0 ? 1u : 0u;
        OnToggled(box);
    } else if (Z_ComboBox* combo = Combo(control)) {
        combo->SetSelection(row);
        OnComboChanged(combo);
    }
}

// Gives the choice pending on this page, which can differ from the set-up until the changes are
// sent; -1 for a control outside the table.
int32_t GameSetupPage::GetValue(uint32_t control) const
{
    const int32_t i = ComboIndex(control);
    return i >= 0 ? m_Values[i] : -1;
}

void GameSetupPage::OnClick(uint32_t id)
{
    if (IsCurrent() && id == SETUP_ACCEPT)
        Accept(false);
}

// Cancelling still applies the choices. The flag's one effect in Accept is that the profile is not
// saved.
void GameSetupPage::OnCancel()
{
    if (IsCurrent())
        Accept(true);
}

// --- Leaving ----------------------------------------------------------------------------------

void GameSetupPage::Accept(bool fromCancel)
{
    if (!IsLoaded() || IsOpening() || IsClosing())
        return;
    // What is typed counts even while its box still has the focus.
    FocusLost(Find(SETUP_GAME_NAME));
    FocusLost(Find(SETUP_PASSWORD));
    Z_CheckBox* save = Check(SETUP_SAVE_TO_PROFILE);
    if (!fromCancel && save != nullptr && save->m_Checked)
        SaveToProfile();
    // If the close is refused, no command is sent and the slots are left alone. The profile, saved
    // above, is not undone.
    if (!RequestClose(0))
        return;
    if (Z_ListBox* maps = List(SETUP_MAP_LIST); maps != nullptr && maps->GetSelection() >= 0)
        Lobby::GetMapFile(static_cast<uint32_t>(maps->GetSelection()), m_MapFile);
    // Nothing follows the slider while it moves, so its state is read here: state 3 means speed 5.
    if (Z_StateButton* speed = State(SETUP_GAME_SPEED))
        m_GameSpeed = 8 - static_cast<int32_t>(speed->GetState());
    SendChanges();
    ApplyPlayerCount();
}

// Compares each pending value with the set-up and sends a command just for those that differ. The
// combos go out in table order.
void GameSetupPage::SendChanges()
{
    NetCommandBuffer& b = gNetCommandBuffer;
    if (!(m_MapFile == gGameSetup.m_MapName))
        b.SendMap(m_MapFile);
    if (!(m_GameName == gGameSetup.m_GameName)) {
        // An empty name is sent but not remembered, so the last real name stays in the registry.
        if (!m_GameName.IsEmpty())
            Z_RegWriteString(Z_String(kSetupLastGameName), m_GameName);
        b.SendGameName(m_GameName);
    }
    for (uint32_t i = 0; i < kSetupComboCount; ++i)
        if (m_Values[i] != SetupValue(kSetupCombos[i].control))
            SendSetupValue(kSetupCombos[i].control, m_Values[i]);
    if (m_GameSpeed != static_cast<int32_t>(gGameSetup.m_GameSpeed))
        b.SendGameSpeed(static_cast<uint16_t>(m_GameSpeed));
    if (m_SlotLevels != static_cast<int32_t>(gGameSetup.m_SlotLevels))
        b.SendSlotLevels(static_cast<uint32_t>(m_SlotLevels));
    if (m_FixedPositions != static_cast<int32_t>(gGameSetup.m_TeamStarts))
        b.SendTeamStarts(static_cast<uint32_t>(m_FixedPositions));
}

// Slot 0 is left alone. For a map of 4 players, slots 1 to 3 are enabled and opened if they were
// closed, and slots 4 to 7 are closed and disabled. A count below 2 closes all of 1 to 7.
void GameSetupPage::ApplyPlayerCount()
{
    const int32_t n = m_MapPlayers;
    for (int32_t s = 1; s < 8; ++s) {
        if (n >= 2 && s < n) {
            Lobby::EnableSlot(s);
            if (Lobby::IsSlotClosed(s))
                Lobby::OpenSlot(s);
        } else {
            Lobby::CloseSlot(s);
            Lobby::DisableSlot(s);
        }
    }
}

// Ignores the action code: the page's controls are shut off and hidden before the lobby opens the
// room page.
void GameSetupPage::OnAction(int32_t)
{
    Z_Screen* screen = GetScreen();
    screen->DeactivateAll();
    screen->HideAll();
    SortLists();
    Lobby::OpenRoomPage();
}

void GameSetupPage::OnClosed()
{
    if (Z_Screen* screen = GetScreen())
        screen->StopEffects();
}

// FindProfile fills a local copy and returns a handle; the changes are made to the copy and
// written back in one go by UpdateProfile. Without a matching profile nothing is saved.
void GameSetupPage::SaveToProfile()
{
    Z_String player;
    PlayerProfileManager::GetPlayerName(player);
    if (player.IsEmpty() || player == PlayerProfileManager::GetDefaultName())
        return;
    PlayerProfile profile;
    PlayerProfileHandle handle = PlayerProfileManager::FindProfile(profile, player);
    if (handle == nullptr)
        return;
    const GameSetupSlot& s = gGameSetup.m_Slots[0];
    // The requested level of slot 0 is saved only while the slot levels box is ticked; otherwise
    // the profile keeps its earlier choice.
    Z_CheckBox* levels = Check(SETUP_SLOT_LEVELS);
    if (levels != nullptr && levels->m_Checked)
        profile.SetSetupChoice(static_cast<int32_t>(s.m_RequestedLevel));
    // A clan that came from a random pick is stored as random, not as the clan that was drawn.
    if (s.m_bClanWasRandom)
        profile.SetRandomClan(1);
    else
        profile.SetClan(static_cast<int32_t>(s.m_Clan));
    profile.SetColour(s.m_Colour);
    for (const SetupCombo& c : kSetupCombos) {
        const int32_t value = SettingsTexts::ReadCombo(c.kind, Combo(c.control));
        // A combo whose text matches no value leaves the stored preference as it was, with no
        // fallback as in ReadCombo.
        if (value >= 0)
            profile.SetPreference(c.preference, value);
    }
    if (Z_StateButton* speed = State(SETUP_GAME_SPEED))
        profile.SetGameSpeed(8 - static_cast<int32_t>(speed->GetState()));
    profile.SetEditorCheck18(levels != nullptr ? static_cast<int32_t>(levels->m_Checked) : 0);
    if (Z_CheckBox* fixed = Check(SETUP_FIXED_STARTS))
        profile.SetEditorCheck19(static_cast<int32_t>(fixed->m_Checked));
    // Stays empty if no map is selected, and is then stored as such.
    Z_String map;
    if (Z_ListBox* maps = List(SETUP_MAP_LIST); maps != nullptr && maps->GetSelection() >= 0)
        Lobby::GetMapFile(static_cast<uint32_t>(maps->GetSelection()), map);
    profile.SetLastMap(map);
    PlayerProfileManager::UpdateProfile(handle, profile);
}

// --- Defaults of a hosted game ----------------------------------------------------------------

void GameSetupPage::LoadDefaults()
{
    // Needs the page loaded, since the map and the player count are worked out through its
    // controls.
    if (!IsLoaded())
        return;
    Z_String player;
    PlayerProfileManager::GetPlayerName(player);
    PlayerProfile profile;
    // A player without a profile gets a new one under that name, and the defaults below are then
    // read from it.
    if (PlayerProfileManager::FindProfile(profile, player) == nullptr) {
        PlayerProfileHandle handle = PlayerProfileManager::CreateProfile(profile);
        if (handle != nullptr && profile.SetName(player))
            PlayerProfileManager::UpdateProfile(handle, profile);
    }
    for (const SetupCombo& c : kSetupCombos)
        StoreSetupValue(c.control, static_cast<int32_t>(profile.GetPreference(c.preference)));
    gGameSetup.m_GameSpeed = profile.GetGameSpeed();
    gGameSetup.m_SlotLevels = profile.GetPreference(PROFILE_PREF_CHECK_18);
    gGameSetup.m_TeamStarts = profile.GetPreference(PROFILE_PREF_CHECK_19);
    gGameSetup.m_MapName = profile.GetLastMap();
    gGameSetup.m_TimeLimit = 0;
    // The order counts: ShowSettings selects the map's row, MapSelected reads that row's file and
    // header, and ApplyPlayerCount needs the player count from the header.
    ShowSettings();
    MapSelected();
    // Takes the file of the row actually selected, so that the set-up and the list agree even if
    // the profile's last map is gone.
    gGameSetup.m_MapName = m_MapFile;
    ApplyPlayerCount();
}

void GameSetupPage::AddChatLine(int32_t sender, const Z_String& text)
{
    // Chat can arrive before the page is loaded; such lines, and empty ones, are dropped.
    Z_ListBox* list = IsLoaded() ? List(SETUP_CHAT_LIST) : nullptr;
    if (list != nullptr && !text.IsEmpty())
        list->AddItem(ChatLine(sender, text), 0);
}

void GameSetupPage::ClearChat()
{
    if (Z_ListBox* list = IsLoaded() ? List(SETUP_CHAT_LIST) : nullptr)
        list->Clear();
}
