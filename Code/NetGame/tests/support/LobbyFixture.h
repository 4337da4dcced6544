// The lobby on a hosted local session: player 0 hosts and is the local
// player, the pre-game table is in force, the application is in the front
// end, the command buffer and the lobby recorder are empty (the start
// record's level load is a line of the recorder).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "LockstepFixture.h"
#include "NetGame/LobbyCommands.h"
#include "z_standard/Z_ByteOrder.h"

class LobbyTest : public LockstepTest
{
protected:
    void SetUp() override
    {
        LockstepTest::SetUp();
        StartGame();
        ASSERT_EQ(gNetGameManager.ProcessTurns(), 1);
        SetAppState(APP_STATE_FRONT_END);
        gNetGameManager.SetInGameCommands(0);
        gGameSetup.m_StartNetTurn = 0;
        gNetCommandBuffer.Reset();
        m_Lobby.Clear();
    }
    void TearDown() override
    {
        gNetCommandBuffer.SetSender(-1);
        gNetCommandBuffer.Reset();
        LockstepTest::TearDown();
    }

    // The records a builder call writes (the buffer is emptied again).
    static std::vector<uint8_t> Built(const std::function<void(NetCommandBuffer&)>& build)
    {
        gNetCommandBuffer.Reset();
        build(gNetCommandBuffer);
        uint32_t size = 0;
        const uint8_t* data = gNetCommandBuffer.GetData(&size);
        std::vector<uint8_t> records(data, data + size);
        gNetCommandBuffer.Reset();
        return records;
    }
    // Runs the records as the packet of the sender; 1 when it was accepted.
    static int32_t Run(int32_t sender, const std::vector<uint8_t>& records)
    {
        gNetCommandBuffer.SetSender(sender);
        const std::vector<uint8_t> packet = TurnPacket(0, records, 0);
        const int32_t result = gNetGameManager.ParseTurnPacket(packet.data(), static_cast<uint32_t>(packet.size()));
        gNetCommandBuffer.SetSender(-1);
        return result;
    }
    static void UseSlot(uint32_t slot, uint16_t colour, uint16_t team = 0, uint32_t ready = 1)
    {
        GameSetupSlot& s = gGameSetup.m_Slots[slot];
        s.m_bUsed = 1;
        s.m_SlotState = SLOT_STATE_HUMAN;
        s.m_Colour = colour;
        s.m_Team = team;
        s.m_bReady = ready;
    }

    // The ids of the records, in order.
    static std::vector<uint16_t> Ids(const std::vector<uint8_t>& records)
    {
        std::vector<uint16_t> ids;
        for (size_t at = 0; at + 2 <= records.size();) {
            const uint16_t id = Z_ReadLE16(records.data() + at);
            ids.push_back(id);
            uint32_t size = LobbyCommandSize(id), lo = 0, hi = 0;
            if (LobbyCommandVariableLimits(id, &lo, &hi)) {
                const uint32_t textAt = id == LOBBYCMD_MAP ? 10 : id == LOBBYCMD_SLOT_AI_PROFILE ? 52 : id == 1 ? 4 : 2;
                size = textAt;
                while (Z_ReadLE16(records.data() + at + size) != 0)
                    size += 2;
                size += 2;
            }
            at += size;
        }
        return ids;
    }

    // The levels the start record loaded since the recorder was cleared.
    uint32_t Loads() const { return m_Lobby.Count("LoadLevel"); }
};

// The chat lines a lobby recorder kept, oldest first: the sender (-1: the
// system's own line) and the text.
struct RecordedChat
{
    int32_t sender;
    std::string text;
};
inline std::vector<RecordedChat> ChatLines(const LobbyRecorder& lobby)
{
    static const std::string kPrefix = "ChatLine ";
    std::vector<RecordedChat> chat;
    for (const std::string& line : lobby.Lines()) {
        if (line.compare(0, kPrefix.size(), kPrefix) != 0)
            continue;
        const size_t space = line.find(' ', kPrefix.size());
        const std::string sender = line.substr(kPrefix.size(), space - kPrefix.size());
        chat.push_back({std::stoi(sender), space == std::string::npos ? std::string() : line.substr(space + 1)});
    }
    return chat;
}
