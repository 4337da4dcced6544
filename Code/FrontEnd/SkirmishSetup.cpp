/*
 * Runs the skirmish set-up screen and keeps gGameSetup in step with its controls. A choice reaches
 * ComboChanged, which picks a reader by control id; the reader takes the value back from the shown
 * text or row and stores it, and RefreshSlot and UpdateStart then bring the visible controls and
 * the start button in line. Choices set by code, such as a profile's, select a row first and then
 * go through the same readers. OnOpen either builds a fresh set-up from the player's profile or
 * restores the kept one. Start passes the result on by changing the application state.
 */
#include "FrontEnd/SkirmishSetup.h"

#include <algorithm>
#include <vector>

#include "AI/AIPlayerProfileManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MapList.h"
#include "FrontEnd/MenuScreen.h"
#include "FrontEnd/SettingsTexts.h"
#include "Interface/InterfaceManager.h"
#include "Platform/PlatTime.h"
#include "Game/AppState.h"
#include "Game/ProgramLog.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Interface/PlayerProfile.h"
#include "Interface/PlayerProfileManager.h"
#include "World/Level.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_StateButton.h"
#include "z_standard/Z_Random.h"

namespace {

constexpr uint32_t kTextClosed = 66;
constexpr uint32_t kTextComputer = 221;
constexpr uint32_t kTextNone = 27;
constexpr int32_t kTeams = 5;  // no team, then teams 1 to 4
constexpr uint32_t kMaxAiProfiles = 256;

enum : int32_t { SKIRMISH_ACTION_BACK = 0, SKIRMISH_ACTION_PROFILE = 1 };

// Ties a game-wide combo to its setting. The default is a setting value, not a row, and
// ReadGameWide uses it when the combo has no row chosen.
struct GameWide
{
    uint32_t control;
    SettingKind kind;
    int32_t defaultValue;
};

constexpr GameWide kGameWide[] = {
    {SKIRMISH_ARMY_SIZE, SETTING_ARMY_SIZE, 1},     {SKIRMISH_RESOURCES, SETTING_RESOURCES, 0},
    {SKIRMISH_HORSES, SETTING_HORSES, 0},           {SKIRMISH_PEASANT_CAP, SETTING_PEASANT_CAP, 0},
    {SKIRMISH_RICE_REGROW, SETTING_RICE_REGROW, 0}, {SKIRMISH_YIN_YANG, SETTING_YIN_YANG, 1},
    {SKIRMISH_MATCH_TYPE, SETTING_MATCH_TYPE, 0},
};

// The profile preference each game-wide value is kept in.
struct ProfileField
{
    uint32_t control;
    uint32_t preference;
};
// Joined to kGameWide by control id when a profile is loaded or saved. The match type stands last
// so that, on loading, ApplyMatchType runs after the resources and rice values are in place.
constexpr ProfileField kProfileFields[] = {
    {SKIRMISH_ARMY_SIZE, PROFILE_PREF_EDITOR_8},    {SKIRMISH_RESOURCES, PROFILE_PREF_EDITOR_10},
    {SKIRMISH_HORSES, PROFILE_PREF_EDITOR_11},      {SKIRMISH_PEASANT_CAP, PROFILE_PREF_EDITOR_12},
    {SKIRMISH_RICE_REGROW, PROFILE_PREF_EDITOR_13}, {SKIRMISH_YIN_YANG, PROFILE_PREF_EDITOR_14},
    {SKIRMISH_MATCH_TYPE, PROFILE_PREF_EDITOR_15},
};

// The prefix is part of how an entry is recognised: BuildComputerEntries writes it, PlayerChanged
// tests for it and ShowSlotChoices compares with it, so all three must use this one function.
Z_String ComputerPrefix()
{
    return SettingsTexts::Text(kTextComputer) + " - ";
}

bool BeginsWith(const Z_String& text, const Z_String& prefix)
{
    if (text.GetLength() < prefix.GetLength())
        return false;
    Z_String head(text);
    head.Left(static_cast<int32_t>(prefix.GetLength()) - 1);
    return head == prefix;
}

// The value the slot keeps when no other used slot 0..7 has it, else the
// lowest value no used slot has.
uint16_t FreeColour(uint16_t colour, uint32_t slot)
{
    auto taken = [&](uint16_t c) {
        // The slot itself is skipped, so it may keep its own colour. With slots 0 and 1 holding
        // colours 0 and 1, slot 2 asking for 0 gets 2.
        for (uint32_t s = 0; s < SKIRMISH_SLOTS; ++s)
            if (s != slot && gGameSetup.m_Slots[s].m_bUsed && gGameSetup.m_Slots[s].m_Colour == c)
                return true;
        return false;
    };
    if (!taken(colour))
        return colour;
    for (uint16_t c = 0; c < SETTING_COLOR_COUNT; ++c)
        if (!taken(c))
            return c;
    return colour;
}

// Per-slot controls are numbered from a base id, so slot 3's team combo is SKIRMISH_TEAM_COMBO +
// 3. Slot 0 is the local player and lists profiles; the other slots list computer players.
class SkirmishScreen : public MenuScreen
{
public:
    SkirmishScreen() { m_LogName = "skirmish set-up"; }

    bool Create();
    void LoadFromProfile(const Z_String& name);
    void SaveToProfile();
    void Start();
    bool CanStart() const;
    void ChooseRow(uint32_t control, int32_t row);

    // Makes the next OnOpen start afresh; OnOpen clears it, so coming back from the profile editor
    // keeps the choices already made.
    bool m_InitFromProfile = false;

protected:
    void OnOpen() override;
    void OnInputLive() override
    {
        // SetActive does not activate controls while the screen is opening, so the slots are
        // refreshed once more when input goes live.
        for (uint32_t s = 0; s < SKIRMISH_SLOTS; ++s)
            RefreshSlot(s);
        SortLists();
    }
    void OnClick(uint32_t id) override;
    void OnCancel() override { RequestClose(SKIRMISH_ACTION_BACK); }
    void OnAction(int32_t action) override;
    void OnComboChanged(Z_Control* combo) override
    {
        const uint32_t id = combo->GetId();
        if (Z_ComboBox* box = Combo(id))
            ShellLog(Z_String("Skirmish choice: control %u, %s", id, box->GetShownText().GetText()));
        ComboChanged(id);
    }
    void OnListSelected(Z_Control* list) override
    {
        if (list->GetId() == SKIRMISH_MAP_LIST)
            MapSelected();
    }

private:
    // Null for a missing control as well as for one of another type, so the cast is valid and
    // callers test one thing. The three finders below work the same way.
    Z_ComboBox* Combo(uint32_t id) const
    {
        Z_Control* c = Find(id);
        return c != nullptr && c->GetType() == ZCT_COMBOBOX ? static_cast<Z_ComboBox*>(c) : nullptr;
    }
    Z_ListBox* MapBox() const
    {
        Z_Control* c = Find(SKIRMISH_MAP_LIST);
        return c != nullptr && c->GetType() == ZCT_LISTBOX ? static_cast<Z_ListBox*>(c) : nullptr;
    }
    Z_CheckBox* Check(uint32_t id) const
    {
        Z_Control* c = Find(id);
        return c != nullptr && c->GetType() == ZCT_CHECKBOX ? static_cast<Z_CheckBox*>(c) : nullptr;
    }
    Z_StateButton* Speed() const
    {
        Z_Control* c = Find(SKIRMISH_GAME_SPEED);
        return c != nullptr && c->GetType() == ZCT_STATEBUTTON ? static_cast<Z_StateButton*>(c) : nullptr;
    }
    void SetActive(Z_Control* c, bool on)
    {
        if (c == nullptr)
            return;
        // Unused slots have their controls hidden as well as inactive, while SetEnabled leaves a
        // control in view. Showing and activating are separate because activation has to wait
        // until the screen is neither opening nor closing.
        if (on) {
            GetScreen()->ShowControl(c);
            if (!IsOpening() && !IsClosing())
                GetScreen()->ActivateControl(c);
        } else {
            GetScreen()->HideControl(c);
            GetScreen()->DeactivateControl(c);
        }
    }
    void SetEnabled(Z_Control* c, bool on)
    {
        if (c == nullptr)
            return;
        if (on)
            GetScreen()->EnableControl(c);
        else
            GetScreen()->DisableControl(c);
    }

    void BuildComputerEntries();
    void ShowSlotChoices();
    void ComboChanged(uint32_t id);
    void PlayerChanged(uint32_t slot);
    void CloseSlot(uint32_t slot);
    void ReadLevel(uint32_t slot);
    void ReadClan(uint32_t slot);
    void ReadColour(uint32_t slot);
    void ReadTeam(uint32_t slot);
    void ReadGameWide(uint32_t control);
    void ApplyMatchType();
    void MapSelected();
    void RefreshSlot(uint32_t slot);
    void UpdateStart();
    void SetGameWide(uint32_t control, int32_t value);

    std::vector<Z_String> m_Entries;        // the computer entries after "closed" and "random"
    // Runs parallel to m_Entries: entry e is combo row e + 2 in each computer slot.
    std::vector<uint32_t> m_EntryProfiles;  // the AI profile of each entry
    Z_Random m_Random;
    // These stand until a level header is read, and a header that cannot be read leaves the last
    // values in force.
    int32_t m_LevelPlayers = 8;
    int32_t m_LevelHorses = 1;
};

SkirmishScreen* sSkirmish = nullptr;
// Holds a request made before the screen exists; Create copies it into the new screen.
bool sInitFromProfile = false;

// --- Creation -----------------------------------------------------------------------------------

bool SkirmishScreen::Create()
{
    if (!LoadById(SCREEN_SKIRMISH_SETUP))
        return false;
    m_Random.Seed(PlatTime_GetTickCount());
    for (uint32_t s = 0; s < SKIRMISH_SLOTS; ++s) {
        SettingsTexts::FillColorCombo(Combo(SKIRMISH_COLOUR_COMBO + s));
        SettingsTexts::FillCombo(SETTING_SLOT_LEVEL, Combo(SKIRMISH_LEVEL_COMBO + s));
        SettingsTexts::FillCombo(SETTING_CLAN, Combo(SKIRMISH_CLAN_COMBO + s), true);
        if (Z_ComboBox* team = Combo(SKIRMISH_TEAM_COMBO + s)) {
            team->Clear();
            // Row number and team number are the same, which ReadTeam relies on: row 0 is no team,
            // row 3 is team 3.
            team->AddItem(SettingsTexts::Text(kTextNone), 0);
            for (int32_t t = 1; t < kTeams; ++t)
                team->AddItem(Z_String("%d", t), static_cast<uint32_t>(t));
        }
    }
    for (const GameWide& g : kGameWide)
        SettingsTexts::FillCombo(g.kind, Combo(g.control));
    if (MapList::GetCount() == 0)
        MapList::Scan();
    if (Z_ListBox* maps = MapBox()) {
        maps->Clear();
        MapList::Fill(maps);
    }
    // Nine states, 0 to 8, stand for speeds 8 to 0: the state is 8 minus the speed, so speed 6
    // shows as state 2.
    if (Z_StateButton* speed = Speed())
        speed->SetStateCount(9);
    BuildComputerEntries();
    m_InitFromProfile = sInitFromProfile;
    FrontEndScreens::Register(SCREEN_SKIRMISH_SETUP, this);
    return true;
}

// Clearing the combos loses their selections, so ShowSlotChoices has to run afterwards when slots
// are in use; OnOpen does this.
void SkirmishScreen::BuildComputerEntries()
{
    // Every profile is offered, the default one (whose Intelligence is the
    // chosen difficulty) first, then one per profile file.
    m_Entries.clear();
    m_EntryProfiles.clear();
    const uint32_t count = std::min<uint32_t>(AIPlayerProfileManager::GetCount(), kMaxAiProfiles);
    Z_String name;
    float traits[AIPlayerProfileManager::TRAIT_COUNT];
    for (uint32_t p = 0; p < count; ++p) {
        AIPlayerProfileManager::GetProfile(p, &name, traits);
        m_Entries.push_back(ComputerPrefix() + name);
        m_EntryProfiles.push_back(p);
    }
    // Slot 0 is left out because it holds the human player. Rows are closed, random, then one per
    // profile; the profile rows all carry the value 2, so it is the row number that identifies the
    // profile.
    for (uint32_t s = 1; s < SKIRMISH_SLOTS; ++s) {
        Z_ComboBox* combo = Combo(SKIRMISH_PLAYER_COMBO + s);
        if (combo == nullptr)
            continue;
        combo->Clear();
        combo->AddItem(SettingsTexts::Text(kTextClosed), 0);
        combo->AddItem(ComputerPrefix() + SettingsTexts::Text(TEXT_RANDOM), 1);
        for (const Z_String& entry : m_Entries)
            combo->AddItem(entry, 2);
    }
}

void SkirmishScreen::ShowSlotChoices()
{
    // The rebuilt boxes show what each slot holds: closed, a random
    // computer player, or its profile's entry, found by its name since a
    // file added to the folder can move the profiles' indices (a profile
    // that is gone from the folder leaves the slot as a random one).
    for (uint32_t slot = 1; slot < SKIRMISH_SLOTS; ++slot) {
        Z_ComboBox* combo = Combo(SKIRMISH_PLAYER_COMBO + slot);
        GameSetupSlot& s = gGameSetup.m_Slots[slot];
        if (combo == nullptr || !s.m_bUsed || s.m_SlotState != SLOT_STATE_COMPUTER) {
            if (combo != nullptr)
                combo->SetSelection(0);
            continue;
        }
        int32_t row = 1;
        // m_AiProfileValue 0 means a named profile, nonzero a random one. Row 1 doubles as "not
        // found yet" and ends the search at the first match: the third entry has e = 2 and selects
        // row 4.
        if (s.m_AiProfileValue == 0) {
            for (size_t e = 0; e < m_EntryProfiles.size() && row == 1; ++e)
                if (m_Entries[e] == ComputerPrefix() + s.m_Name) {
                    row = static_cast<int32_t>(e) + 2;
                    s.m_AiProfileIndex = m_EntryProfiles[e];
                }
            if (row == 1)
                s.m_AiProfileValue = 1;
        }
        // A random slot's stored index may be past the end of a shrunken list. It moves to 1, the
        // first profile after the default, or to 0 when there is at most one profile.
        if (row == 1 && s.m_AiProfileIndex >= m_EntryProfiles.size())
            s.m_AiProfileIndex = m_EntryProfiles.size() > 1 ? 1u : 0u;
        combo->SetSelection(row);
    }
}

// --- Open and close -----------------------------------------------------------------------------

void SkirmishScreen::OnOpen()
{
    // The profile folder is read afresh each time the screen opens, so a
    // profile file added since shows up.
    AIPlayerProfileManager::Load();
    BuildComputerEntries();
    ShowSlotChoices();
    Z_ComboBox* local = Combo(SKIRMISH_PLAYER_COMBO);
    Z_String remembered;
    if (local != nullptr) {
        remembered = local->GetShownText().GetText();
        local->Clear();
        PlayerProfileManager::FillComboBox(*local);
    }
    if (m_InitFromProfile) {
        gGameSetup.Reset();
        if (Z_ListBox* maps = MapBox(); maps != nullptr && maps->GetSelection() < 0 && maps->GetRowCount() > 0) {
            maps->SetSelection(0);
            MapList::GetFile(0, gGameSetup.m_MapName);
        }
        Z_String profile = local != nullptr ? local->GetShownText().GetText() : Z_String();
        LoadFromProfile(profile);
        // A fresh set-up has two players: the human and one random computer player. ChooseRow runs
        // the full PlayerChanged path, so slot 1 also gets a name, colour, level and clan.
        ChooseRow(SKIRMISH_PLAYER_COMBO + 1, 1);
        for (uint32_t s = 2; s < SKIRMISH_SLOTS; ++s)
            CloseSlot(s);
        // LoadFromProfile has already applied the map, but slot 1 was opened after that; a map for
        // one player must close it again.
        MapSelected();
        m_InitFromProfile = false;
    } else if (local != nullptr) {
        local->SelectByText(remembered);
        // The remembered profile may be gone from the list. The first one then takes its place,
        // but just the name changes; the other values of slot 0 stay.
        if (local->GetChosenIndex() < 0) {
            local->SetSelection(0);
            gGameSetup.m_Slots[0].m_Name = local->GetShownText().GetText();
        }
    }
    for (uint32_t s = 0; s < SKIRMISH_SLOTS; ++s)
        RefreshSlot(s);
    gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    // The set-up's values make the start, not the level's own forces.
    gGameSetup.m_ScriptName.Empty();
    gGameSetup.m_PlaceLevelObjects = 0;
    UpdateStart();
}

void SkirmishScreen::OnClick(uint32_t id)
{
    const bool remember = Check(SKIRMISH_REMEMBER) != nullptr && Check(SKIRMISH_REMEMBER)->m_Checked;
    switch (id) {
    case SKIRMISH_START:
        if (remember)
            SaveToProfile();
        Start();
        break;
    case SKIRMISH_PROFILE:
        // Without an editor screen the click does nothing, not even the save.
        if (FrontEndScreens::Get(SCREEN_PROFILE_EDITOR) == nullptr)
            break;
        if (remember)
            SaveToProfile();
        RequestClose(SKIRMISH_ACTION_PROFILE);
        break;
    case SKIRMISH_BACK:
        RequestClose(SKIRMISH_ACTION_BACK);
        break;
    default:
        break;
    }
}

void SkirmishScreen::OnAction(int32_t action)
{
    Z_Screen* s = GetScreen();
    s->HideAll();
    s->DeactivateAll();
    SortLists();
    // The set-up is kept for the return from the editor; leaving by Back resets it.
    if (action == SKIRMISH_ACTION_PROFILE) {
        FrontEndScreens::Open(SCREEN_PROFILE_EDITOR);
        return;
    }
    gGameSetup.Reset();
    MainMenu::BeginTransition(Now(), MAIN_MENU_ITEM_NEW_GAME, 0);
}

// --- Choices ------------------------------------------------------------------------------------

void SkirmishScreen::ChooseRow(uint32_t control, int32_t row)
{
    if (control == SKIRMISH_MAP_LIST) {
        if (Z_ListBox* maps = MapBox()) {
            maps->SetSelection(row);
            MapSelected();
        }
        return;
    }
    // Check boxes and the speed button have no change handler: OnClick, Start and SaveToProfile
    // read them when needed. The combos and the map list must be handled at once.
    if (control == SKIRMISH_FIXED_STARTS || control == SKIRMISH_REMEMBER) {
        if (Z_CheckBox* box = Check(control))
            box->m_Checked = row != 0 ? 1u : 0u;
        return;
    }
    if (control == SKIRMISH_GAME_SPEED) {
        if (Z_StateButton* speed = Speed())
            speed->SetState(static_cast<uint32_t>(row));
        return;
    }
    if (Z_ComboBox* combo = Combo(control)) {
        combo->SetSelection(row);
        ComboChanged(control);
    }
}

// Each range is half-open, base to base + SKIRMISH_SLOTS, so the id minus its base is the slot.
// Any other id goes to ReadGameWide, which ignores controls it does not list.
void SkirmishScreen::ComboChanged(uint32_t id)
{
    if (id >= SKIRMISH_PLAYER_COMBO && id < SKIRMISH_PLAYER_COMBO + SKIRMISH_SLOTS)
        PlayerChanged(id - SKIRMISH_PLAYER_COMBO);
    else if (id >= SKIRMISH_LEVEL_COMBO && id < SKIRMISH_LEVEL_COMBO + SKIRMISH_SLOTS)
        ReadLevel(id - SKIRMISH_LEVEL_COMBO);
    else if (id >= SKIRMISH_CLAN_COMBO && id < SKIRMISH_CLAN_COMBO + SKIRMISH_SLOTS)
        ReadClan(id - SKIRMISH_CLAN_COMBO);
    else if (id >= SKIRMISH_COLOUR_COMBO && id < SKIRMISH_COLOUR_COMBO + SKIRMISH_SLOTS)
        ReadColour(id - SKIRMISH_COLOUR_COMBO);
    else if (id >= SKIRMISH_TEAM_COMBO && id < SKIRMISH_TEAM_COMBO + SKIRMISH_SLOTS)
        ReadTeam(id - SKIRMISH_TEAM_COMBO);
    else
        ReadGameWide(id);
}

void SkirmishScreen::PlayerChanged(uint32_t slot)
{
    Z_ComboBox* combo = Combo(SKIRMISH_PLAYER_COMBO + slot);
    if (combo == nullptr || combo->GetChosenIndex() < 0)
        return;
    const Z_String text = combo->GetShownText().GetText();
    GameSetupSlot& s = gGameSetup.m_Slots[slot];
    // Choosing a profile for slot 0 loads its settings, the map included. SaveToProfile never
    // writes to the default profile, so the remember box is unticked and disabled for it.
    if (slot == 0) {
        LoadFromProfile(text);
        PlayerProfileManager::SetPlayerName(text);
        if (Z_CheckBox* remember = Check(SKIRMISH_REMEMBER)) {
            const bool isDefault = text == PlayerProfileManager::GetDefaultName();
            if (isDefault)
                remember->m_Checked = 0;
            SetEnabled(remember, !isDefault);
        }
        RefreshSlot(0);
        return;
    }
    // Closing clears just the used flag and the state, so the slot's colour and team are still
    // there if it is opened again.
    if (text == SettingsTexts::Text(kTextClosed)) {
        s.m_bUsed = 0;
        s.m_SlotState = SLOT_STATE_CLOSED;
        RefreshSlot(slot);
        return;
    }
    if (!BeginsWith(text, ComputerPrefix()))
        return;
    s.m_bUsed = 1;
    s.m_SlotState = SLOT_STATE_COMPUTER;
    s.m_AiProfileValue = 0;
    const int32_t row = combo->GetChosenIndex();
    uint32_t profile = 0;
    // The random entry draws among the profile files when there are any.
    const uint32_t count = static_cast<uint32_t>(m_Entries.size());
    if (row >= 2 && static_cast<size_t>(row - 2) < m_EntryProfiles.size()) {
        profile = m_EntryProfiles[static_cast<size_t>(row - 2)];
    } else {
        // Index 0 is the default profile and is taken only when there is no other. Five entries
        // give NextRange(1, 4); two give 1 without a draw.
        profile =
            count < 2
                ? 0u
                : (count < 3 ? 1u : static_cast<uint32_t>(m_Random.NextRange(1, static_cast<int32_t>(count) - 1)));
        // Set even though a profile has been drawn, so the label shows the random text and not the
        // drawn name.
        s.m_AiProfileValue = 1;
    }
    s.m_AiProfileIndex = profile;
    Z_String name;
    float traits[AIPlayerProfileManager::TRAIT_COUNT];
    if (!AIPlayerProfileManager::GetProfile(profile, &name, traits) || name.IsEmpty())
        name = SettingsTexts::Text(kTextComputer) + Z_String(" %u", slot);
    s.m_Name = name;
    s.m_Colour = FreeColour(s.m_Colour, slot);
    // Each new choice of computer player puts the slot back to level 2 and a random clan. The
    // combos are set first and then read, so the set-up holds what the screen shows; the colour is
    // already stored.
    SettingsTexts::SelectInCombo(SETTING_SLOT_LEVEL, Combo(SKIRMISH_LEVEL_COMBO + slot), 2);
    SettingsTexts::SelectInCombo(SETTING_CLAN, Combo(SKIRMISH_CLAN_COMBO + slot), 0, true);
    SettingsTexts::SelectColor(Combo(SKIRMISH_COLOUR_COMBO + slot), s.m_Colour);
    if (Z_ComboBox* team = Combo(SKIRMISH_TEAM_COMBO + slot))
        team->SetSelection(s.m_Team);
    ReadLevel(slot);
    ReadClan(slot);
    ReadTeam(slot);
    RefreshSlot(slot);
}

void SkirmishScreen::CloseSlot(uint32_t slot)
{
    if (Z_ComboBox* combo = Combo(SKIRMISH_PLAYER_COMBO + slot))
        combo->SetSelection(0);
    gGameSetup.m_Slots[slot].m_bUsed = 0;
    gGameSetup.m_Slots[slot].m_SlotState = SLOT_STATE_CLOSED;
    RefreshSlot(slot);
}

void SkirmishScreen::ReadLevel(uint32_t slot)
{
    const int32_t level = SettingsTexts::ReadCombo(SETTING_SLOT_LEVEL, Combo(SKIRMISH_LEVEL_COMBO + slot));
    if (level >= 0) {
        gGameSetup.m_Slots[slot].m_RequestedLevel = static_cast<uint32_t>(level);
        gGameSetup.m_Slots[slot].m_EffectiveLevel = static_cast<uint32_t>(level);
    }
}

void SkirmishScreen::ReadClan(uint32_t slot)
{
    Z_ComboBox* combo = Combo(SKIRMISH_CLAN_COMBO + slot);
    if (combo == nullptr)
        return;
    if (combo->GetChosenIndex() < 0)
        SettingsTexts::SelectInCombo(SETTING_CLAN, combo, 0);
    GameSetupSlot& s = gGameSetup.m_Slots[slot];
    // Tested before ReadCombo, which has no value for the random text. The clan is drawn at once
    // from the four values, and m_bClanWasRandom keeps the fact that it was a draw for
    // SaveToProfile.
    if (combo->GetShownText().GetText() == SettingsTexts::Text(TEXT_RANDOM)) {
        static constexpr uint32_t kDrawn[4] = {0, 3, 2, 5};
        s.m_Clan = kDrawn[m_Random.NextRange(0, 3)];
        s.m_bClanWasRandom = 1;
        return;
    }
    const int32_t clan = SettingsTexts::ReadCombo(SETTING_CLAN, combo);
    if (clan >= 0) {
        s.m_Clan = static_cast<uint32_t>(clan);
        s.m_bClanWasRandom = 0;
    }
}

void SkirmishScreen::ReadColour(uint32_t slot)
{
    Z_ComboBox* combo = Combo(SKIRMISH_COLOUR_COMBO + slot);
    const int32_t chosen = SettingsTexts::ReadColor(combo);
    if (chosen < 0)
        return;
    GameSetupSlot& s = gGameSetup.m_Slots[slot];
    // A colour in use elsewhere is replaced and the combo corrected: if slot 0 has 0 and slot 1
    // picks 0 with no other slot used, slot 1 gets 1.
    s.m_Colour = FreeColour(static_cast<uint16_t>(chosen), slot);
    SettingsTexts::SelectColor(combo, s.m_Colour);
}

void SkirmishScreen::ReadTeam(uint32_t slot)
{
    if (Z_ComboBox* combo = Combo(SKIRMISH_TEAM_COMBO + slot); combo != nullptr && combo->GetChosenIndex() >= 0)
        gGameSetup.m_Slots[slot].m_Team = static_cast<uint16_t>(combo->GetChosenIndex());
    UpdateStart();
}

// A control added to kGameWide needs a case here too, or its value is read from the combo and
// dropped.
void SkirmishScreen::SetGameWide(uint32_t control, int32_t value)
{
    switch (control) {
    case SKIRMISH_ARMY_SIZE:
        gGameSetup.m_ArmyLevel = static_cast<uint16_t>(value);
        break;
    case SKIRMISH_RESOURCES:
        gGameSetup.m_StartResources = static_cast<uint16_t>(value);
        break;
    case SKIRMISH_HORSES:
        gGameSetup.m_OptionCE = static_cast<uint16_t>(value);
        break;
    case SKIRMISH_PEASANT_CAP:
        gGameSetup.m_OptionD0 = static_cast<uint16_t>(value);
        break;
    case SKIRMISH_RICE_REGROW:
        gGameSetup.m_RiceWatering = static_cast<uint16_t>(value);
        break;
    case SKIRMISH_YIN_YANG:
        gGameSetup.m_OptionD4 = static_cast<uint16_t>(value);
        break;
    case SKIRMISH_MATCH_TYPE:
        gGameSetup.m_StartMode = static_cast<uint32_t>(value);
        break;
    default:
        break;
    }
}

void SkirmishScreen::ReadGameWide(uint32_t control)
{
    for (const GameWide& g : kGameWide) {
        if (g.control != control)
            continue;
        Z_ComboBox* combo = Combo(control);
        if (combo == nullptr)
            return;
        // For the yin-yang combo with no row chosen, the default 1 selects text 34, which then
        // reads back as 1.
        if (combo->GetChosenIndex() < 0)
            SettingsTexts::SelectInCombo(g.kind, combo, g.defaultValue);
        const int32_t value = SettingsTexts::ReadCombo(g.kind, combo);
        if (value >= 0)
            SetGameWide(control, value);
        // ApplyMatchType calls this method again for resources, rice and peasants; none of them is
        // the match type, so the recursion stops after one level.
        if (control == SKIRMISH_MATCH_TYPE)
            ApplyMatchType();
        return;
    }
}

// Match type 3 takes away the resources value 0 and fixes rice regrowth at 0; the other types put
// the resources row back and unlock the rice combo.
void SkirmishScreen::ApplyMatchType()
{
    Z_ComboBox* resources = Combo(SKIRMISH_RESOURCES);
    Z_ComboBox* rice = Combo(SKIRMISH_RICE_REGROW);
    const Z_String scarce = SettingsTexts::Text(292);
    if (resources != nullptr) {
        // Inserting or removing row 0 shifts the others, so the choice is kept as text and
        // selected again.
        const Z_String previous = resources->GetShownText().GetText();
        // Looking at the first row lets this method run repeatedly, as the row is not added or
        // removed twice. The row count test guards the read of row 0 in an empty list.
        const bool hasScarce = resources->GetList().GetRowCount() > 0 && [&] {
            Z_String first;
            resources->GetList().GetItemText(0, first);
            return first == scarce;
        }();
        if (gGameSetup.m_StartMode != 3 && !hasScarce) {
            resources->InsertItem(0, scarce, 0);
            resources->SelectByText(previous);
        } else if (gGameSetup.m_StartMode == 3 && hasScarce) {
            resources->RemoveItem(0);
            resources->SelectByText(previous);
            // The removed row was the chosen one; the new first row has the value 1.
            if (resources->GetChosenIndex() < 0)
                resources->SetSelection(0);
        }
    }
    if (gGameSetup.m_StartMode == 3) {
        SettingsTexts::SelectInCombo(SETTING_RICE_REGROW, rice, 0);
        SetEnabled(rice, false);
    } else {
        SetEnabled(rice, true);
    }
    // The combos may have been changed above by code, so the set-up is brought up to date from
    // them.
    ReadGameWide(SKIRMISH_RESOURCES);
    ReadGameWide(SKIRMISH_RICE_REGROW);
    ReadGameWide(SKIRMISH_PEASANT_CAP);
}

void SkirmishScreen::MapSelected()
{
    Z_ListBox* maps = MapBox();
    if (maps != nullptr && maps->GetSelection() < 0 && maps->GetRowCount() > 0)
        maps->SetSelection(0);
    if (maps != nullptr && maps->GetSelection() >= 0)
        MapList::GetFile(static_cast<uint32_t>(maps->GetSelection()), gGameSetup.m_MapName);
    Level header;
    if (!gGameSetup.m_MapName.IsEmpty() && header.ReadHeader(gGameSetup.m_MapName)) {
        m_LevelPlayers = header.m_HeaderValues[2];
        m_LevelHorses = header.m_HeaderValues[3];
    }
    InterfaceManager::SetMapThumbnail(gGameSetup.m_MapName);
    InterfaceManager::ApplyMapThumbnail(Find(SKIRMISH_MAP_PREVIEW));
    ShellLog(Z_String("Skirmish map: %s for %d players", gGameSetup.m_MapName, m_LevelPlayers));
    if (m_LevelPlayers < 2) {
        for (uint32_t s = 1; s < SKIRMISH_SLOTS; ++s) {
            CloseSlot(s);
            SetEnabled(Find(SKIRMISH_PLAYER_COMBO + s), false);
        }
    } else {
        for (uint32_t s = 1; s < SKIRMISH_SLOTS; ++s) {
            // A map for four players leaves slots 1 to 3 open to choice and closes the rest. A
            // slot closed here stays closed when a larger map is picked later.
            const bool open = static_cast<int32_t>(s) < m_LevelPlayers;
            if (!open)
                CloseSlot(s);
            SetEnabled(Find(SKIRMISH_PLAYER_COMBO + s), open);
        }
    }
    Z_ComboBox* horses = Combo(SKIRMISH_HORSES);
    // Without horses in the level the combo is set to 0 and locked; the read below stores that in
    // the set-up.
    if (m_LevelHorses != 0) {
        SetEnabled(horses, true);
    } else {
        SettingsTexts::SelectInCombo(SETTING_HORSES, horses, 0);
        SetEnabled(horses, false);
    }
    ReadGameWide(SKIRMISH_HORSES);
    UpdateStart();
}

void SkirmishScreen::RefreshSlot(uint32_t slot)
{
    const GameSetupSlot& s = gGameSetup.m_Slots[slot];
    if (Z_Control* c = Find(SKIRMISH_NAME_LABEL + slot); c != nullptr && c->GetType() == ZCT_LABEL) {
        Z_Label* label = static_cast<Z_Label*>(c);
        if (!s.m_bUsed)
            label->SetText(SettingsTexts::Text(kTextClosed));
        else if (s.m_SlotState == SLOT_STATE_COMPUTER && s.m_AiProfileValue != 0)
            label->SetText(SettingsTexts::Text(TEXT_RANDOM));
        else
            label->SetText(s.m_Name);
    }
    const bool used = s.m_bUsed != 0;
    for (uint32_t base : {SKIRMISH_LEVEL_COMBO, SKIRMISH_CLAN_COMBO, SKIRMISH_COLOUR_COMBO, SKIRMISH_TEAM_COMBO})
        SetActive(Find(base + slot), used);
    UpdateStart();
}

bool SkirmishScreen::CanStart() const
{
    uint32_t used = 0;
    int32_t firstTeam = -1;
    bool mixed = false;
    for (uint32_t s = 0; s < SKIRMISH_SLOTS; ++s) {
        const GameSetupSlot& slot = gGameSetup.m_Slots[s];
        if (!slot.m_bUsed)
            continue;
        ++used;
        // Team 0 means no team, so one such player is enough for opponents. Two players in teams 1
        // and 1 cannot start; 1 and 2 can, and so can 0 and 0.
        if (slot.m_Team == 0)
            mixed = true;
        if (firstTeam < 0)
            firstTeam = slot.m_Team;
        else if (firstTeam != slot.m_Team)
            mixed = true;
    }
    return used >= 2 && mixed;
}

void SkirmishScreen::UpdateStart()
{
    SetEnabled(Find(SKIRMISH_START), CanStart());
}

// --- Profiles and the start -------------------------------------------------------------------

void SkirmishScreen::LoadFromProfile(const Z_String& name)
{
    PlayerProfile profile;
    if (PlayerProfileManager::FindProfile(profile, name) == nullptr)
        profile.SetDefaults();
    GameSetupSlot& s = gGameSetup.m_Slots[0];
    s.m_bUsed = 1;
    s.m_Name = name;
    s.m_SlotState = SLOT_STATE_HUMAN;
    SettingsTexts::SelectInCombo(SETTING_SLOT_LEVEL, Combo(SKIRMISH_LEVEL_COMBO),
                                 static_cast<int32_t>(profile.GetPreference(PROFILE_PREF_SETUP_CHOICE)));
    ReadLevel(0);
    SettingsTexts::SelectInCombo(SETTING_CLAN, Combo(SKIRMISH_CLAN_COMBO), static_cast<int32_t>(profile.GetClan()),
                                 profile.GetRandomClan() != 0);
    ReadClan(0);
    SettingsTexts::SelectColor(Combo(SKIRMISH_COLOUR_COMBO), static_cast<int32_t>(profile.GetColour()));
    ReadColour(0);
    // The team is not taken from the profile; the slot's own one is shown.
    if (Z_ComboBox* team = Combo(SKIRMISH_TEAM_COMBO))
        team->SetSelection(s.m_Team);
    for (const ProfileField& f : kProfileFields) {
        for (const GameWide& g : kGameWide)
            if (g.control == f.control)
                SettingsTexts::SelectInCombo(g.kind, Combo(f.control),
                                             static_cast<int32_t>(profile.GetPreference(f.preference)));
        ReadGameWide(f.control);
    }
    if (Z_StateButton* speed = Speed())
        speed->SetState(8u - profile.GetGameSpeed());
    if (Z_CheckBox* fixed = Check(SKIRMISH_FIXED_STARTS))
        fixed->m_Checked = profile.GetPreference(PROFILE_PREF_CHECK_19) != 0 ? 1u : 0u;
    gGameSetup.m_GameName = Z_String("%s's Game", name);
    gGameSetup.m_MapName = profile.GetLastMap();
    if (Z_ListBox* maps = MapBox()) {
        // A last map that is no longer listed falls back to row 0, and MapSelected then replaces
        // the map name set above with that row's file.
        const int32_t row = MapList::FindFile(profile.GetLastMap());
        maps->SetSelection(row >= 0 ? row : 0);
    }
    MapSelected();
}

void SkirmishScreen::SaveToProfile()
{
    const GameSetupSlot& s = gGameSetup.m_Slots[0];
    if (s.m_Name.IsEmpty() || s.m_Name == PlayerProfileManager::GetDefaultName())
        return;
    PlayerProfile profile;
    // FindProfile fills a copy; nothing is stored until UpdateProfile writes it back through the
    // handle.
    PlayerProfileHandle handle = PlayerProfileManager::FindProfile(profile, s.m_Name);
    if (handle == nullptr)
        return;
    profile.SetSetupChoice(static_cast<int32_t>(s.m_RequestedLevel));
    // A random clan is saved as the random choice, not as the clan that was drawn this time.
    if (s.m_bClanWasRandom)
        profile.SetRandomClan(1);
    else
        profile.SetClan(static_cast<int32_t>(s.m_Clan));
    profile.SetColour(s.m_Colour);
    for (const ProfileField& f : kProfileFields)
        for (const GameWide& g : kGameWide)
            if (g.control == f.control) {
                const int32_t value = SettingsTexts::ReadCombo(g.kind, Combo(f.control));
                // A combo with no readable value leaves the stored preference as it was.
                if (value >= 0)
                    profile.SetPreference(f.preference, value);
            }
    if (Z_StateButton* speed = Speed())
        profile.SetGameSpeed(8 - static_cast<int32_t>(speed->GetState()));
    if (Z_CheckBox* fixed = Check(SKIRMISH_FIXED_STARTS))
        profile.SetEditorCheck19(static_cast<int32_t>(fixed->m_Checked));
    profile.SetLastMap(gGameSetup.m_MapName);
    PlayerProfileManager::UpdateProfile(handle, profile);
}

void SkirmishScreen::Start()
{
    // StartSkirmish gets here without the button, so its enabled state is not enough of a check.
    if (IsOpening() || IsClosing() || !CanStart())
        return;
    if (Z_CheckBox* fixed = Check(SKIRMISH_FIXED_STARTS))
        gGameSetup.m_TeamStarts = fixed->m_Checked;
    gGameSetup.m_SlotLevels = 1;
    gGameSetup.m_PlaceLevelObjects = 0;
    if (Z_StateButton* speed = Speed())
        gGameSetup.m_GameSpeed = 8u - speed->GetState();
    ShellLog(Z_String("Skirmish start: map %s, %u players", gGameSetup.m_MapName, gGameSetup.CountPlayers()));
    SetAppState(APP_STATE_LOAD_LEVEL);
}

}  // namespace

int32_t CreateSkirmishSetup()
{
    if (sSkirmish == nullptr) {
        sSkirmish = new SkirmishScreen();
        sSkirmish->Create();
    }
    return sSkirmish->GetScreen() != nullptr ? 1 : 0;
}

void DestroySkirmishSetup()
{
    // With the pointer null, the functions below that need the screen do nothing, or give false or
    // null, until it is created again.
    delete sSkirmish;
    sSkirmish = nullptr;
}

void SkirmishSetup::SetInitFromProfile(bool on)
{
    // Kept in both places, so it works before and after the screen is created.
    sInitFromProfile = on;
    if (sSkirmish != nullptr)
        sSkirmish->m_InitFromProfile = on;
}

void SkirmishSetup::LoadFromProfile(const Z_String& profileName)
{
    if (sSkirmish != nullptr)
        sSkirmish->LoadFromProfile(profileName);
}

void SkirmishSetup::SaveToProfile()
{
    if (sSkirmish != nullptr)
        sSkirmish->SaveToProfile();
}

void SkirmishSetup::StartSkirmish()
{
    if (sSkirmish != nullptr)
        sSkirmish->Start();
}

bool SkirmishSetup::CanStart()
{
    return sSkirmish != nullptr && sSkirmish->CanStart();
}

void SkirmishSetup::ChooseRow(uint32_t control, int32_t row)
{
    if (sSkirmish != nullptr)
        sSkirmish->ChooseRow(control, row);
}

Z_Control* SkirmishSetup::Find(uint32_t control)
{
    return sSkirmish != nullptr ? sSkirmish->Find(control) : nullptr;
}
