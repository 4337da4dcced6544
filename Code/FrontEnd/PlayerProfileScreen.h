// The player profile screen: pick, create, edit, rename and delete a player
// profile, the name a player plays under with its preferred slot settings,
// chat options, the settings and map of the games it hosts, and its key
// bindings. Choosing a profile also makes its name the local multiplayer
// name. Nothing reaches the stored profile before Save, except the settings
// combos that write the game set-up at once.
#pragma once

#include <cstdint>
#include <vector>

#include "FrontEnd/LobbyPage.h"
#include "Interface/KeyMap.h"
#include "z_standard/Z_String.h"

enum : uint32_t {
    PROFILE_COMBO = 483,
    PROFILE_NAME = 478,
    PROFILE_LEVEL = 557,
    PROFILE_CLAN = 466,
    PROFILE_COLOUR = 467,
    PROFILE_RECIPIENTS = 465,
    PROFILE_CHAT_SOUND = 133,
    PROFILE_ARMY_SIZE = 473,
    PROFILE_RESOURCES = 474,
    PROFILE_HORSES = 469,
    PROFILE_PEASANT_CAP = 477,
    PROFILE_RICE_REGROW = 471,
    PROFILE_YIN_YANG = 456,
    PROFILE_MATCH_TYPE = 468,
    PROFILE_GAME_SPEED = 199,
    PROFILE_SLOT_LEVELS = 523,
    PROFILE_FIXED_STARTS = 522,
    PROFILE_MAP_LIST = 461,
    PROFILE_MAP_PICTURE = 445,
    PROFILE_MAP_INFO = 462,
    PROFILE_STATUS = 1,
    PROFILE_SAVE = 464,
    PROFILE_BACK = 463,
    PROFILE_DELETE = 481,
    PROFILE_KEYS = 185,
    PROFILE_MUSIC = 651,
    PROFILE_ACCENT = 693,
};

// Longest profile name the screen lets a player type.
constexpr uint32_t PROFILE_SCREEN_NAME_MAX = 50;

class PlayerProfileScreen : public LobbyPage
{
public:
    static PlayerProfileScreen& Get();
    bool LoadPage() override;
    // The screen reacts whenever it is on the stack.
    bool IsCurrent() const override { return true; }

    // Removes the characters a file name cannot hold ('"', '*', '.', '/',
    // ':', '<', '>', '?', '\' and '|') and cuts the rest to 50 characters;
    // removed gets how many went.
    static Z_String CleanName(const Z_String& name, uint32_t* removed);

    // The profile of the combo's shown text into the controls.
    void ShowProfile();
    // Save and Delete as the buttons do them (Delete asks first).
    void Save();
    void DeleteShown();
    // Choosing an entry as the player would (tests).
    void ChooseRow(uint32_t control, int32_t row);
    void TypeName(const Z_String& text);
    const KeyBinding* GetWorkingKeys() const { return m_Keys; }

protected:
    void OnOpen() override;
    void OnClick(uint32_t id) override;
    void OnCancel() override;
    void OnAction(int32_t action) override;
    void OnComboChanged(Z_Control* combo) override;
    void OnListSelected(Z_Control* list) override;
    void OnToggled(Z_Control* control) override;

private:
    PlayerProfileScreen() { m_LogName = "player profile"; }
    void ProfileChosen();
    void MapSelected();
    void ReadSetting(uint32_t control);
    void ApplyMatchType();
    void Stash();
    void Unstash();
    static void ReturnFromKeys();

    KeyBinding m_Keys[KEY_MAP_BINDINGS] = {};
    struct Stashed
    {
        uint32_t id;
        int32_t value;
        Z_String text;
    };
    std::vector<Stashed> m_Stash;
    bool m_Returning = false;
};

// Creates the screen (once; the game browser does): 1 when its file loaded.
int32_t CreatePlayerProfileScreen();
