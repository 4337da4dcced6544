/*
 * Puts the game set-up record into its starting state and counts the players in it. The
 * constructor relies on Reset, which clears the names, calls ResetOptions and then runs ResetSlot
 * over the slots. Callers can also renew the options or a single slot alone.
 */
#include "Game/GameSetup.h"

#include "Platform/PlatTime.h"

GameSetup::GameSetup()
{
    Reset();
}

void GameSetup::Reset()
{
    m_MapName.Empty();
    m_GameName.Empty();
    m_Password.Empty();
    m_ScriptName.Empty();
    m_SavedGamePath.Empty();
    ResetOptions();
    m_LoadingText1 = -1;
    m_LoadingText2 = -1;
    m_ChatSound = 0;
    m_LateJoinFlag = 0;
    // Taken from the clock, so the seed varies with the moment of the reset.
    m_GameSeed = PlatTime_GetTickCount();
    m_StartNetTurn = 0;
    GameType = GAME_TYPE_SINGLE_PLAYER;
    m_HostAddress.Clear();
    m_MissionIndex = -1;
    m_bInternetGame = 0;
    m_FreshStart = 1;
    for (uint32_t i = 0; i < GAME_SETUP_SLOTS; ++i) {
        ResetSlot(i);
        // Set here and not in ResetSlot, so resetting a single slot keeps its value.
        m_SlotValue[i] = 10;
    }
}

void GameSetup::ResetOptions()
{
    m_LobbyOption = 0;
    m_PlaceLevelObjects = 1;
    m_StartMode = 0;
    m_OptionC4 = 0;
    m_TimeLimit = 0;
    m_ArmyLevel = 1;
    m_TownLevel = 0;
    m_StartResources = 2;
    m_OptionCE = 2;
    m_OptionD0 = 1;
    m_RiceWatering = 2;
    m_OptionD4 = 1;
    m_GameSpeed = 4;
    m_SlotLevels = 0;
    m_TeamStarts = 1;
    m_SyncedPlayers = 0;
    m_PlayerCount = 0;
}

void GameSetup::ResetSlot(uint32_t slot)
{
    if (slot >= GAME_SETUP_SLOTS)
        return;
    GameSetupSlot& s = m_Slots[slot];
    s.m_bUsed = 0;
    s.m_bReady = 0;
    s.m_Name.Empty();
    s.m_Clan = 0;
    s.m_bClanWasRandom = 0;
    s.m_bClanGroup = 0;
    s.m_Colour = 0;
    s.m_Team = 0;
    s.m_SlotState = SLOT_STATE_OPEN;
    s.m_AiProfileIndex = 0;
    s.m_AiProfileValue = 0;
    s.m_EffectiveLevel = 2;
    s.m_RequestedLevel = 2;
}

uint32_t GameSetup::CountPlayers() const
{
    uint32_t n = 0;
    // Stops at 8 although there are ten slots: a human in slot 8 or 9 is not counted.
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t state = m_Slots[i].m_SlotState;
        if (state == SLOT_STATE_HUMAN || state == SLOT_STATE_COMPUTER)
            ++n;
    }
    return n;
}
