// The host's game set-up page (screen 78), reached from the host's staging
// room: the map and the game settings, with the room's chat beside them. It
// edits a private copy of the settings; leaving it (accept or Escape) sends
// one pre-game record for each value that differs from the game set-up, then
// applies the chosen map's player count to the room's slots. It also fills
// the game set-up from the host's player profile when a hosted game begins.
#pragma once

#include <cstdint>

#include "FrontEnd/LobbyPage.h"
#include "z_standard/Z_String.h"

// Control ids of the page.
enum : uint32_t {
    SETUP_ACCEPT = 446,
    SETUP_PASSWORD_ON = 447,
    SETUP_MATCH_TYPE = 448,
    SETUP_HORSES = 449,
    SETUP_RICE_REGROW = 450,
    SETUP_ARMY_SIZE = 451,
    SETUP_RESOURCES = 452,
    SETUP_PEASANT_CAP = 455,
    SETUP_YIN_YANG = 456,
    SETUP_CHAT_ENTRY = 457,
    SETUP_GAME_NAME = 458,
    SETUP_PASSWORD = 459,
    SETUP_CHAT_LIST = 460,
    SETUP_MAP_LIST = 461,
    SETUP_SAVE_TO_PROFILE = 464,
    SETUP_FIXED_STARTS = 522,
    SETUP_SLOT_LEVELS = 523,
    SETUP_GAME_SPEED = 199,
    SETUP_MAP_PICTURE = 445,
    SETUP_OUTSIDE_LOBBY = 370,
};

class GameSetupPage : public LobbyPage
{
public:
    static GameSetupPage& Get();

    bool LoadPage() override;
    bool IsCurrent() const override;

    // Fills the game set-up from the local player's profile (made when
    // missing), shows it, selects the map and applies its player count.
    void LoadDefaults();
    void AddChatLine(int32_t sender, const Z_String& text);
    void ClearChat();

    // Choosing an entry as the player would (combo row, list row, check
    // state, speed state); tests and the end-to-end path.
    void ChooseRow(uint32_t control, int32_t row);
    // Accept (saving to the profile when asked) or the cancel key (never
    // saving): the differing values go out and the room comes back.
    void Accept(bool fromCancel);
    // The values the page holds now.
    int32_t GetValue(uint32_t control) const;
    const Z_String& GetMapFile() const { return m_MapFile; }

protected:
    void OnOpen() override;
    void OnInputLive() override;
    void OnClick(uint32_t id) override;
    void OnCancel() override;
    void OnAction(int32_t action) override;
    void OnComboChanged(Z_Control* combo) override;
    void OnListSelected(Z_Control* list) override;
    void OnToggled(Z_Control* control) override;
    void OnClosed() override;

private:
    GameSetupPage();
    void ShowSettings();
    void MapSelected();
    void ReadCombo(uint32_t control);
    void ApplyMatchType();
    void SaveToProfile();
    void SendChanges();
    void ApplyPlayerCount();
    void FocusLost(Z_Control* control);

    Z_String m_MapFile;
    Z_String m_GameName;
    int32_t m_Values[8] = {};  // the game-wide values, in the order of the page's table
    int32_t m_GameSpeed = 4;
    int32_t m_SlotLevels = 0;
    int32_t m_FixedPositions = 1;
    int32_t m_MapPlayers = 8;
};
