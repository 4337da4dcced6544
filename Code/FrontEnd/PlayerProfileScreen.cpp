/*
 * Edits the stored player profiles: choosing one in the profile combo fills the other controls,
 * and Save writes the controls back to it or, from the default row, to a new profile.
 * ProfileChosen is the centre of the showing side and runs at the open, on a new choice and after
 * a delete. The key bindings have no control here and live in m_Keys between load and save. A
 * visit to the key configuration closes the page, so OnAction stashes the controls and OnOpen puts
 * them back on return.
 */
#include "FrontEnd/PlayerProfileScreen.h"

#include "Audio/SoundManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/KeyConfig.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MapList.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/SettingsTexts.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Interface/PlayerProfile.h"
#include "Interface/PlayerProfileManager.h"
#include "World/Level.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_StateButton.h"

namespace {

constexpr uint32_t kProfileTextDefaultShown = 262;
constexpr uint32_t kProfileTextSaved = 263;
constexpr uint32_t kProfileTextNoName = 249;
constexpr uint32_t kProfileTextNameTaken = 250;
constexpr uint32_t kProfileTextDeleteFailed = 264;
constexpr uint32_t kProfileTextAskDelete = 147;
constexpr uint32_t kProfileTextNotAvailable = 326;
constexpr uint32_t kProfileTextPlayers = 275;
constexpr int32_t kProfileToggleOn = 8;
constexpr int32_t kProfileToggleOff = 9;

enum : int32_t { PROFILE_EXIT_BACK = 0, PROFILE_EXIT_KEYS = 2 };

// The settings combos: the setting, the profile preference, and (for those
// that write the game set-up at once) the fallback of a text that matches
// nothing (-1: the combo only selects its first row then).
struct ProfileSetting
{
    uint32_t control;
    SettingKind kind;
    uint32_t preference;
    int32_t fallback;
};
constexpr ProfileSetting kProfileSettings[] = {
    {PROFILE_LEVEL, SETTING_SLOT_LEVEL, PROFILE_PREF_SETUP_CHOICE, -1},
    {PROFILE_RECIPIENTS, SETTING_CHAT_RECIPIENTS, PROFILE_PREF_CONSOLE_OPTION, -1},
    {PROFILE_ARMY_SIZE, SETTING_ARMY_SIZE, PROFILE_PREF_EDITOR_8, 1},
    {PROFILE_RESOURCES, SETTING_RESOURCES, PROFILE_PREF_EDITOR_10, 0},
    {PROFILE_HORSES, SETTING_HORSES, PROFILE_PREF_EDITOR_11, -1},
    {PROFILE_PEASANT_CAP, SETTING_PEASANT_CAP, PROFILE_PREF_EDITOR_12, 0},
    {PROFILE_RICE_REGROW, SETTING_RICE_REGROW, PROFILE_PREF_EDITOR_13, 0},
    {PROFILE_YIN_YANG, SETTING_YIN_YANG, PROFILE_PREF_EDITOR_14, -1},
    {PROFILE_MATCH_TYPE, SETTING_MATCH_TYPE, PROFILE_PREF_EDITOR_15, 0},
};

// Has a case for each table row whose fallback is 0 or more; other controls are ignored. The value
// is narrowed to 16 bits, so a negative one must be replaced before the call, as ReadSetting does.
void StoreInSetup(uint32_t control, int32_t value)
{
    const uint16_t v = static_cast<uint16_t>(value);
    switch (control) {
    case PROFILE_ARMY_SIZE:
        gGameSetup.m_ArmyLevel = v;
        break;
    case PROFILE_RESOURCES:
        gGameSetup.m_StartResources = v;
        break;
    case PROFILE_PEASANT_CAP:
        gGameSetup.m_OptionD0 = v;
        break;
    case PROFILE_RICE_REGROW:
        gGameSetup.m_RiceWatering = v;
        break;
    case PROFILE_MATCH_TYPE:
        gGameSetup.m_StartMode = v;
        break;
    default:
        break;
    }
}

// The default profile is expected in row 0. No choice (-1) and a missing combo count as default
// too, which keeps Save from renaming and DeleteShown from deleting a profile nobody chose.
bool IsDefaultRow(const Z_ComboBox* combo)
{
    return combo == nullptr || combo->GetChosenIndex() <= 0;
}

// Compares lowered copies, so names that differ only in case count as the same and the arguments
// stay unchanged.
bool SameName(const Z_String& a, const Z_String& b)
{
    Z_String x(a), y(b);
    x.MakeLower();
    y.MakeLower();
    return x == y;
}

void OnDeleteAnswer(int32_t result, void*)
{
    // Other answers do nothing. The profile to delete is the one shown when the answer arrives, as
    // DeleteShown reads the combo itself.
    if (result == MENU_BOX_YES)
        PlayerProfileScreen::Get().DeleteShown();
}

}  // namespace

PlayerProfileScreen& PlayerProfileScreen::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static PlayerProfileScreen* screen = new PlayerProfileScreen;
    return *screen;
}

bool PlayerProfileScreen::LoadPage()
{
    // The combos are filled once per load; a second call leaves the page as it is.
    if (IsLoaded())
        return true;
    if (!LoadById(SCREEN_PROFILE_EDITOR))
        return false;
    KeyMap::GetBuiltInBindings(m_Keys);
    SettingsTexts::FillColorCombo(Combo(PROFILE_COLOUR));
    SettingsTexts::FillCombo(SETTING_CLAN, Combo(PROFILE_CLAN), true);
    for (const ProfileSetting& s : kProfileSettings)
        SettingsTexts::FillCombo(s.kind, Combo(s.control));
    // Nine states stand for the game speeds 0 to 8, which ShowProfile and Save turn round.
    if (Z_StateButton* speed = State(PROFILE_GAME_SPEED))
        speed->SetStateCount(9);
    // The hook cannot capture anything, so it finds the page through Get. It reacts to the name
    // box only, which lets CleanName work while the player types.
    GetScreen()->m_Callbacks.editChanged = [](Z_Control* c, Z_Screen*) -> int {
        PlayerProfileScreen& p = Get();
        if (c != nullptr && c == p.Find(PROFILE_NAME))
            p.TypeName(static_cast<Z_EditBox*>(c)->GetText());
        return 1;
    };
    return true;
}

// Copies the text without the characters in kRefused and stops adding at PROFILE_SCREEN_NAME_MAX.
// The count in removed covers refused characters only, not those dropped for length: "a*b?c" gives
// "abc" and 2.
Z_String PlayerProfileScreen::CleanName(const Z_String& name, uint32_t* removed)
{
    static const char16_t kRefused[] = u"\"*./:<>?\\|";
    Z_String out;
    uint32_t gone = 0;
    for (uint32_t i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name[static_cast<int32_t>(i)];
        bool refused = false;
        for (const char16_t* r = kRefused; *r != 0; ++r)
            refused = refused || c == *r;
        if (refused)
            ++gone;
        else if (out.GetLength() < PROFILE_SCREEN_NAME_MAX)
            out += Z_String(std::u16string(1, c).c_str());
    }
    if (removed != nullptr)
        *removed = gone;
    return out;
}

void PlayerProfileScreen::TypeName(const Z_String& text)
{
    Z_EditBox* edit = Edit(PROFILE_NAME);
    if (edit == nullptr)
        return;
    uint32_t removed = 0;
    const Z_String clean = CleanName(text, &removed);
    // A clean text is left alone, so the box is not rewritten and the caret not moved on ordinary
    // typing.
    if (clean == text)
        return;
    const uint32_t caret = edit->GetCaret();
    edit->SetText(clean);
    // The caret is read before SetText and moved back by the number of refused characters: with
    // "ab*" and the caret at 3 it ends at 2. The test avoids an unsigned result below zero.
    edit->SetCaret(caret > removed ? caret - removed : 0);
}

// --- Showing ----------------------------------------------------------------------------------

void PlayerProfileScreen::OnOpen()
{
    // Back from the key configuration, which wrote its edits into the
    // working key map: those stay until Save, over the profile shown again.
    KeyBinding edited[KEY_MAP_BINDINGS];
    // Copied first, because ProfileChosen below loads the profile's own bindings into m_Keys.
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        edited[i] = m_Keys[i];
    GetScreen()->SetFocus(nullptr);
    if (Z_ComboBox* profiles = Combo(PROFILE_COMBO)) {
        profiles->Clear();
        PlayerProfileManager::FillComboBox(*profiles);
        Z_String name;
        PlayerProfileManager::GetPlayerName(name);
        profiles->SelectByText(name);
        // The stored player name may match no row; the first one is shown then.
        if (profiles->GetChosenIndex() < 0)
            profiles->SetSelection(0);
    }
    ProfileChosen();
    // The order counts: the profile is shown first, then the stashed control values go over it,
    // then the picture and player count follow the restored map row, and last the edited keys
    // replace the loaded ones.
    if (m_Returning) {
        Unstash();
        MapSelected();
        for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
            m_Keys[i] = edited[i];
        m_Returning = false;
    }
}

void PlayerProfileScreen::ProfileChosen()
{
    Z_ComboBox* profiles = Combo(PROFILE_COMBO);
    if (profiles == nullptr)
        return;
    if (profiles->GetChosenIndex() < 0)
        profiles->SetSelection(0);
    // Choosing a profile makes it the current player at once, without Save.
    PlayerProfileManager::SetPlayerName(profiles->GetShownText().GetText());
    ShowProfile();
    const bool isDefault = IsDefaultRow(profiles);
    SetLabelText(GetScreen(), PROFILE_STATUS, isDefault ? SettingsTexts::Text(kProfileTextDefaultShown) : Z_String());
    // ShowProfile has just put the default's name in the box. It is cleared because Save refuses
    // that name; a new profile needs one of its own.
    if (isDefault)
        if (Z_EditBox* name = Edit(PROFILE_NAME))
            name->Clear();
    SetEnabled(Find(PROFILE_DELETE), !isDefault);
}

void PlayerProfileScreen::ShowProfile()
{
    Z_ComboBox* profiles = Combo(PROFILE_COMBO);
    if (profiles == nullptr)
        return;
    const Z_String shown = profiles->GetShownText().GetText();
    PlayerProfile profile;
    // With no such profile the controls and m_Keys keep what they had.
    if (PlayerProfileManager::FindProfile(profile, shown) == nullptr)
        return;
    if (Z_EditBox* name = Edit(PROFILE_NAME))
        name->SetText(shown);
    for (const ProfileSetting& s : kProfileSettings)
        SettingsTexts::SelectInCombo(s.kind, Combo(s.control),
                                     static_cast<int32_t>(profile.GetPreference(s.preference)));
    Z_ComboBox* clan = Combo(PROFILE_CLAN);
    SettingsTexts::SelectInCombo(SETTING_CLAN, clan, static_cast<int32_t>(profile.GetClan()),
                                 profile.GetRandomClan() != 0);
    // A clan value that matches no row leaves the combo without a choice; the first row stands in.
    if (clan != nullptr && clan->GetChosenIndex() < 0)
        clan->SetSelection(0);
    SettingsTexts::SelectColor(Combo(PROFILE_COLOUR), static_cast<int32_t>(profile.GetColour()));
    if (Z_CheckBox* sound = Check(PROFILE_CHAT_SOUND))
        sound->m_Checked = profile.GetPreference(PROFILE_PREF_CONSOLE_MODE) != 0 ? 1u : 0u;
    // The button counts against the speed: speed 3 shows state 5, and a stored speed above 8 is
    // taken as 8 and shows state 0. Save reverses it with 8 - state.
    if (Z_StateButton* speed = State(PROFILE_GAME_SPEED))
        speed->SetState(8u - (profile.GetGameSpeed() > 8 ? 8u : profile.GetGameSpeed()));
    if (Z_CheckBox* levels = Check(PROFILE_SLOT_LEVELS))
        levels->m_Checked = profile.GetPreference(PROFILE_PREF_CHECK_18) != 0 ? 1u : 0u;
    if (Z_CheckBox* fixed = Check(PROFILE_FIXED_STARTS))
        fixed->m_Checked = profile.GetPreference(PROFILE_PREF_CHECK_19) != 0 ? 1u : 0u;
    // Reads the match type back from its combo, so it must follow the loop that selected it.
    ApplyMatchType();
    if (Z_ListBox* maps = List(PROFILE_MAP_LIST)) {
        maps->Clear();
        MapList::Fill(maps);
        const int32_t row = MapList::FindFile(profile.GetLastMap());
        // A last map that is no longer in the list falls back to the first row.
        maps->SetSelection(row >= 0 ? row : 0);
    }
    MapSelected();
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        m_Keys[i] = profile.GetKeyBindings()[i];
}

// Brings picture and player count in line with the selected row, choosing the first when none is
// selected. An empty list leaves both as they are, and a map whose header cannot be read keeps the
// old count text.
void PlayerProfileScreen::MapSelected()
{
    Z_ListBox* maps = List(PROFILE_MAP_LIST);
    if (maps == nullptr || maps->GetRowCount() == 0)
        return;
    if (maps->GetSelection() < 0)
        maps->SetSelection(0);
    Z_String file;
    MapList::GetFile(static_cast<uint32_t>(maps->GetSelection()), file);
    Lobby::ShowMapThumbnail(Find(PROFILE_MAP_PICTURE), file);
    Level header;
    if (header.ReadHeader(file))
        SetLabelText(GetScreen(), PROFILE_MAP_INFO,
                     SettingsTexts::Text(kProfileTextPlayers) + Z_String(" %d", header.m_HeaderValues[2]));
}

// Settles one combo after a change. Table rows with a fallback of 0 or more go into the game
// set-up; the rest, and combos not in the table, only get their first row when nothing is chosen.
void PlayerProfileScreen::ReadSetting(uint32_t control)
{
    for (const ProfileSetting& s : kProfileSettings) {
        if (s.control != control)
            continue;
        Z_ComboBox* combo = Combo(control);
        if (combo == nullptr)
            return;
        if (s.fallback < 0) {
            if (combo->GetChosenIndex() < 0)
                combo->SetSelection(0);
            return;
        }
        int32_t value = SettingsTexts::ReadCombo(s.kind, combo);
        // A text that matches no value is replaced in the combo and in the set-up alike: the army
        // size falls back to 1, so m_ArmyLevel becomes 1 and the combo shows it.
        if (value < 0) {
            SettingsTexts::SelectInCombo(s.kind, combo, s.fallback);
            value = s.fallback;
        }
        StoreInSetup(control, value);
        return;
    }
    if (Z_ComboBox* combo = Combo(control); combo != nullptr && combo->GetChosenIndex() < 0)
        combo->SetSelection(0);
}

void PlayerProfileScreen::ApplyMatchType()
{
    ApplyMatchTypeRows(PROFILE_RESOURCES, PROFILE_RICE_REGROW,
                       SettingsTexts::ReadCombo(SETTING_MATCH_TYPE, Combo(PROFILE_MATCH_TYPE)));
}

// --- Input ------------------------------------------------------------------------------------

void PlayerProfileScreen::OnComboChanged(Z_Control* combo)
{
    if (combo == nullptr)
        return;
    const uint32_t id = combo->GetId();
    if (id == PROFILE_COMBO) {
        ProfileChosen();
        return;
    }
    ReadSetting(id);
    if (id == PROFILE_MATCH_TYPE) {
        ApplyMatchType();
        // The match type works on the resources and rice rows, so these settings are read again;
        // otherwise the set-up could keep values the combos no longer show.
        for (uint32_t c : {PROFILE_RESOURCES, PROFILE_RICE_REGROW, PROFILE_PEASANT_CAP})
            ReadSetting(c);
    }
}

void PlayerProfileScreen::OnListSelected(Z_Control* list)
{
    if (list != nullptr && list->GetId() == PROFILE_MAP_LIST)
        MapSelected();
}

void PlayerProfileScreen::OnToggled(Z_Control* control)
{
    // Check gives null for a control that is no check box, which then makes no sound.
    Z_CheckBox* box = control != nullptr ? Check(control->GetId()) : nullptr;
    if (box != nullptr)
        SoundManager::PlayUISound(0, box->m_Checked ? kProfileToggleOn : kProfileToggleOff, 1);
}

// Sets a control by code as if the player had used it. The value is set directly, so the matching
// handler is called by hand; the state button has none here. What row means depends on the
// control: a row number, a state, or for a check box 0 for off and other values for on.
void PlayerProfileScreen::ChooseRow(uint32_t control, int32_t row)
{
    if (Z_ListBox* list = List(control)) {
        list->SetSelection(row);
        OnListSelected(list);
    } else if (Z_CheckBox* box = Check(control)) {
        box->m_Checked = row != 0 ? 1u : 0u;
        OnToggled(box);
    } else if (Z_StateButton* state = State(control)) {
        state->SetState(static_cast<uint32_t>(row));
    } else if (Z_ComboBox* combo = Combo(control)) {
        combo->SetSelection(row);
        OnComboChanged(combo);
    }
}

void PlayerProfileScreen::OnClick(uint32_t id)
{
    // Clicks during the opening or closing movement are dropped, so a save or a delete question
    // cannot start on a page that is on its way out.
    if (IsOpening() || IsClosing())
        return;
    switch (id) {
    case PROFILE_SAVE:
        Save();
        break;
    case PROFILE_DELETE:
        GetScreen()->SetFocus(nullptr);
        // Only asks; the deletion happens in OnDeleteAnswer.
        ShowMenuBox(MENU_BOX_QUESTION, 1, SettingsTexts::Text(kProfileTextAskDelete), OnDeleteAnswer);
        break;
    case PROFILE_BACK:
        RequestClose(PROFILE_EXIT_BACK);
        break;
    case PROFILE_KEYS:
        // Tested before closing, since the page would otherwise close with no key screen to follow
        // it.
        if (FrontEndScreens::Get(SCREEN_KEY_CONFIGURATION) != nullptr)
            RequestClose(PROFILE_EXIT_KEYS);
        break;
    case PROFILE_MUSIC:
        ShowMenuBox(MENU_BOX_PLAIN, 1, SettingsTexts::Text(kProfileTextNotAvailable), nullptr);
        break;
    default:
        break;
    }
}

void PlayerProfileScreen::OnCancel()
{
    RequestClose(PROFILE_EXIT_BACK);
}

// --- Save and delete --------------------------------------------------------------------------

void PlayerProfileScreen::Save()
{
    Z_ComboBox* profiles = Combo(PROFILE_COMBO);
    Z_EditBox* edit = Edit(PROFILE_NAME);
    if (profiles == nullptr || edit == nullptr)
        return;
    // Cleaned again here, because text can reach the box without passing through TypeName.
    const Z_String name = CleanName(edit->GetText(), nullptr);
    const Z_String selected = profiles->GetShownText().GetText();
    const Z_String& defaultName = PlayerProfileManager::GetDefaultName();
    if (name.IsEmpty()) {
        SetLabelText(GetScreen(), PROFILE_STATUS, SettingsTexts::Text(kProfileTextNoName));
        return;
    }
    // The default's name is refused throughout. A name equal to the selected one but for case
    // passes, so "tiger" may become "Tiger", while a name held by another profile is refused.
    if (SameName(name, defaultName) || (!SameName(name, selected) && PlayerProfileManager::HasProfileNamed(name))) {
        SetLabelText(GetScreen(), PROFILE_STATUS, SettingsTexts::Text(kProfileTextNameTaken));
        return;
    }
    PlayerProfile profile;
    PlayerProfileHandle handle = nullptr;
    // From the default row a new profile is made and gets its own row; from another row the
    // profile is renamed in place, so no second copy appears.
    if (IsDefaultRow(profiles)) {
        handle = PlayerProfileManager::CreateProfile(profile);
        if (handle == nullptr || !profile.SetName(name))
            return;
        profiles->AddItem(name, 0);
    } else {
        handle = PlayerProfileManager::FindProfile(profile, selected);
        if (handle == nullptr || !profile.SetName(name))
            return;
        profiles->SetItem(static_cast<uint32_t>(profiles->GetChosenIndex()), name, 0);
    }
    // Must follow the branch above, as the row with the new name exists only now.
    profiles->SelectByText(name);
    for (const ProfileSetting& s : kProfileSettings) {
        const int32_t value = SettingsTexts::ReadCombo(s.kind, Combo(s.control));
        // A combo without a readable value leaves the profile's earlier preference untouched; clan
        // and colour below follow the same rule.
        if (value >= 0)
            profile.SetPreference(s.preference, value);
    }
    Z_ComboBox* clan = Combo(PROFILE_CLAN);
    const int32_t clanValue = SettingsTexts::ReadCombo(SETTING_CLAN, clan);
    // The random entry is known by its shown text and sets a flag in place of a clan number.
    if (clan != nullptr && clan->GetShownText().GetText() == SettingsTexts::Text(TEXT_RANDOM))
        profile.SetRandomClan(1);
    else if (clanValue >= 0)
        profile.SetClan(clanValue);
    const int32_t colour = SettingsTexts::ReadColor(Combo(PROFILE_COLOUR));
    if (colour >= 0)
        profile.SetColour(colour);
    if (Z_CheckBox* sound = Check(PROFILE_CHAT_SOUND))
        profile.SetConsoleMode(static_cast<int32_t>(sound->m_Checked));
    if (Z_StateButton* speed = State(PROFILE_GAME_SPEED))
        profile.SetGameSpeed(8 - static_cast<int32_t>(speed->GetState()));
    if (Z_CheckBox* levels = Check(PROFILE_SLOT_LEVELS))
        profile.SetEditorCheck18(static_cast<int32_t>(levels->m_Checked));
    if (Z_CheckBox* fixed = Check(PROFILE_FIXED_STARTS))
        profile.SetEditorCheck19(static_cast<int32_t>(fixed->m_Checked));
    // Stores the working bindings, including edits brought back from the key configuration.
    profile.SetKeyMap(m_Keys);
    if (Z_ListBox* maps = List(PROFILE_MAP_LIST); maps != nullptr && maps->GetSelection() >= 0) {
        Z_String map;
        MapList::GetFile(static_cast<uint32_t>(maps->GetSelection()), map);
        profile.SetLastMap(map);
    }
    if (!PlayerProfileManager::UpdateProfile(handle, profile))
        return;
    PlayerProfileManager::SetPlayerName(name);
    SetLabelText(GetScreen(), PROFILE_STATUS, SettingsTexts::Text(kProfileTextSaved));
    SetEnabled(Find(PROFILE_DELETE), true);
}

// Removes the chosen profile and shows the default one in its place. The default row is tested
// first, so that profile never reaches DeleteProfile; a failed lookup or delete shows a message
// and leaves the list unchanged.
void PlayerProfileScreen::DeleteShown()
{
    Z_ComboBox* profiles = Combo(PROFILE_COMBO);
    if (profiles == nullptr)
        return;
    PlayerProfile profile;
    if (IsDefaultRow(profiles) ||
        PlayerProfileManager::FindProfile(profile, profiles->GetShownText().GetText()) == nullptr ||
        !PlayerProfileManager::DeleteProfile(profile)) {
        ShowMenuBox(MENU_BOX_PLAIN, 1, SettingsTexts::Text(kProfileTextDeleteFailed), nullptr);
        return;
    }
    // The index is read before the selection moves to row 0, and ProfileChosen runs last to load
    // the controls and the player name from that row.
    profiles->RemoveItem(static_cast<uint32_t>(profiles->GetChosenIndex()));
    ApplyMatchTypeRows(PROFILE_RESOURCES, PROFILE_RICE_REGROW, 0);
    profiles->SetSelection(0);
    ProfileChosen();
}

// --- Leaving ----------------------------------------------------------------------------------

void PlayerProfileScreen::OnAction(int32_t action)
{
    GetScreen()->DeactivateAll();
    if (action == PROFILE_EXIT_KEYS) {
        // Taken before the key screen opens, as reopening this page loads the stored profile over
        // unsaved choices.
        Stash();
        KeyConfig& keys = KeyConfig::Get();
        // The key screen edits m_Keys itself, so the array must stay in place while it is open.
        keys.SetTarget(m_Keys);
        if (Z_Label* accent = Label(PROFILE_ACCENT))
            keys.SetTitleColor(accent->GetTextColor());
        keys.SetCloseHook(ReturnFromKeys);
        FrontEndScreens::Open(SCREEN_KEY_CONFIGURATION);
        return;
    }
    // Every action but the keys one leads here. Unsaved control values are not written, but the
    // player name set by the last choice stays.
    OpenEntryScreen(true);
}

void PlayerProfileScreen::ReturnFromKeys()
{
    PlayerProfileScreen& p = Get();
    // Set before Open, because OnOpen tests it to tell a return from a first visit.
    p.m_Returning = true;
    p.Open();
}

// Records each control that holds a choice, by id: a number for combos, lists, check boxes and
// state buttons, the text for edit boxes. Types without such a value are skipped by the continue
// and get no entry.
void PlayerProfileScreen::Stash()
{
    m_Stash.clear();
    for (Z_Control* c : GetScreen()->GetControls()) {
        Stashed s{c->GetId(), -1, Z_String()};
        switch (c->GetType()) {
        case ZCT_COMBOBOX:
            s.value = static_cast<Z_ComboBox*>(c)->GetChosenIndex();
            break;
        case ZCT_LISTBOX:
            s.value = static_cast<Z_ListBox*>(c)->GetSelection();
            break;
        case ZCT_CHECKBOX:
            s.value = static_cast<int32_t>(static_cast<Z_CheckBox*>(c)->m_Checked);
            break;
        case ZCT_STATEBUTTON:
            s.value = static_cast<int32_t>(static_cast<Z_StateButton*>(c)->GetState());
            break;
        case ZCT_EDITBOX:
            s.text = static_cast<Z_EditBox*>(c)->GetText();
            break;
        default:
            continue;
        }
        m_Stash.push_back(s);
    }
}

// Writes values straight into the controls without calling the change handlers, so OnOpen has to
// refresh the map picture itself. The type is taken from the control found now, and the list is
// emptied so that a stash serves one return only.
void PlayerProfileScreen::Unstash()
{
    for (const Stashed& s : m_Stash) {
        Z_Control* c = Find(s.id);
        if (c == nullptr)
            continue;
        switch (c->GetType()) {
        case ZCT_COMBOBOX:
            static_cast<Z_ComboBox*>(c)->SetSelection(s.value);
            break;
        case ZCT_LISTBOX:
            static_cast<Z_ListBox*>(c)->SetSelection(s.value);
            break;
        case ZCT_CHECKBOX:
            static_cast<Z_CheckBox*>(c)->m_Checked = static_cast<uint32_t>(s.value);
            break;
        case ZCT_STATEBUTTON:
            static_cast<Z_StateButton*>(c)->SetState(static_cast<uint32_t>(s.value));
            break;
        case ZCT_EDITBOX:
            static_cast<Z_EditBox*>(c)->SetText(s.text);
            break;
        default:
            break;
        }
    }
    m_Stash.clear();
}

int32_t CreatePlayerProfileScreen()
{
    PlayerProfileScreen& s = PlayerProfileScreen::Get();
    s.Detach();
    // Registered only after the page has loaded, so FrontEndScreens does not get a page without
    // controls.
    if (!s.LoadPage())
        return 0;
    FrontEndScreens::Register(SCREEN_PROFILE_EDITOR, &s);
    return 1;
}
