// A single-player game's lockstep on the fake clock: player 0 and the neutral
// player created from a one-player level, the local session opened
// (and, with StartGame, started, which sends the first empty net turn), the
// in-game state set, the executor tables empty. What the network game tells
// the player and the lobby goes to recorders the tests read.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/AppState.h"
#include "Game/FeedbackRecorder.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "NetGame/GameLog.h"
#include "NetGame/LobbyRecorder.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatTime.h"
#include "World/Level.h"

// A file in the shared temporary folder named for this process, so that two
// runs of the tests at once do not share it.
inline std::filesystem::path ProcessTempPath(const std::string& stem)
{
    return std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + ".bin");
}

class LockstepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatTime_InstallFakeClock(5000);
        InstallFeedback(&m_Feedback);
        InstallLobbyView(&m_Lobby);
        NetCommandBuffer::ClearExecutors();
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        SetAppState(APP_STATE_IN_GAME);
        gDesyncChecker.Reset();
        gLevel.Clear();
        LevelPlayerSlot slot{};
        slot.m_Player = 0;
        gLevel.m_PlayerSlots.push_back(slot);
        PlayerManager::CreatePlayers();
        ASSERT_TRUE(gNetGameManager.OpenSession(0));
    }

    void TearDown() override
    {
        gNetGameManager.CloseSession();
        PlayerManager::DestroyPlayers();
        SetAppState(APP_STATE_NONE);
        NetCommandBuffer::ClearExecutors();
        InstallLobbyView(nullptr);
        InstallFeedback(nullptr);
        PlatTime_RemoveFakeClock();
    }

    void StartGame(uint32_t speed = 4)
    {
        gGameSetup.m_GameSpeed = speed;
        ASSERT_TRUE(gNetGameManager.StartSession());
    }

    FeedbackRecorder m_Feedback;
    LobbyRecorder m_Lobby;
};

// Little-endian record and packet assembly for tests.
class Bytes
{
public:
    Bytes& U16(uint16_t v)
    {
        m_Data.push_back(static_cast<uint8_t>(v));
        m_Data.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& F32(float f)
    {
        uint32_t v;
        memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& Raw(const std::vector<uint8_t>& more)
    {
        m_Data.insert(m_Data.end(), more.begin(), more.end());
        return *this;
    }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    std::vector<uint8_t> m_Data;
};

// A turn packet of the given game turn around the records.
inline std::vector<uint8_t> TurnPacket(uint32_t gameTurn, const std::vector<uint8_t>& records, uint32_t checksum)
{
    Bytes b;
    b.U32(TURN_PACKET_MAGIC).U32(gameTurn).U32(0).U32(0).U16(1).Raw(records).U32(checksum);
    return b.Data();
}
