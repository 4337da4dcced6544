// The pre-game builders of NetCommandBuffer.
#include <vector>

#include "NetGame/LobbyCommands.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "Platform/PlatTime.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"

// The array's length has to equal the id's entry in kLobbySizes, here 4, because a reader finds
// the next record by that table. The same holds for the three helpers below with 6, 6 and 8 bytes.
void NetCommandBuffer::SendLobbyValue16(uint16_t id, uint16_t value)
{
    uint8_t r[4];
    Z_WriteLE16(r, id);
    Z_WriteLE16(r + 2, value);
    AppendRecord(r, sizeof r);
}

void NetCommandBuffer::SendLobbyValue32(uint16_t id, uint32_t value)
{
    uint8_t r[6];
    Z_WriteLE16(r, id);
    Z_WriteLE32(r + 2, value);
    AppendRecord(r, sizeof r);
}

// The slot comes before the value here, while the public builders take the slot last. Both are
// 16-bit, so the compiler does not notice a swap.
void NetCommandBuffer::SendSlotValue16(uint16_t id, uint16_t slot, uint16_t value)
{
    uint8_t r[6];
    Z_WriteLE16(r, id);
    Z_WriteLE16(r + 2, slot);
    Z_WriteLE16(r + 4, value);
    AppendRecord(r, sizeof r);
}

void NetCommandBuffer::SendSlotValue32(uint16_t id, uint16_t slot, uint32_t value)
{
    uint8_t r[8];
    Z_WriteLE16(r, id);
    Z_WriteLE16(r + 2, slot);
    Z_WriteLE32(r + 4, value);
    AppendRecord(r, sizeof r);
}

// The id word, the head (the fixed part after it), the text cut to maxChars
// characters and its terminator.
void NetCommandBuffer::SendLobbyText(uint16_t id, const uint8_t* head, uint32_t headSize, const Z_String& text,
                                     uint32_t maxChars)
{
    uint32_t n = text.GetLength();
    if (n > maxChars)
        n = maxChars;
    // Filled with zeros, so the last two bytes are already the terminator and the loops need not
    // write it. "abc" without a head takes 2 + 0 + 2 * 4 = 10 bytes; an empty text still takes its
    // terminator.
    std::vector<uint8_t> r(2 + headSize + 2 * (n + 1), 0);
    Z_WriteLE16(r.data(), id);
    // With headSize 0 the head is not read, so callers without a fixed part pass null.
    for (uint32_t i = 0; i < headSize; ++i)
        r[2 + i] = head[i];
    const char16_t* wide = text.GetWide();
    for (uint32_t i = 0; i < n; ++i)
        Z_WriteLE16(r.data() + 2 + headSize + 2 * i, static_cast<uint16_t>(wide[i]));
    AppendRecord(r.data(), static_cast<uint32_t>(r.size()));
}

void NetCommandBuffer::SendLobbyChat(const Z_String& text)
{
    if (!text.IsEmpty())
        SendLobbyText(LOBBYCMD_CHAT, nullptr, 0, text, LOBBY_CHAT_MAX);
}

// Unlike chat and the game name, an empty name is still sent, as a 6-byte record of id, slot and
// terminator.
void NetCommandBuffer::SendSlotName(const Z_String& name, uint16_t slot)
{
    uint8_t head[2];
    Z_WriteLE16(head, slot);
    SendLobbyText(LOBBYCMD_SLOT_NAME, head, sizeof head, name, LOBBY_SLOT_NAME_MAX);
}

void NetCommandBuffer::SendSlotLevel(uint16_t level, uint16_t slot)
{
    SendSlotValue16(LOBBYCMD_SLOT_LEVEL, slot, level);
}

void NetCommandBuffer::SendSlotClan(uint16_t clan, uint16_t slot, uint32_t random)
{
    uint8_t r[10];
    Z_WriteLE16(r, LOBBYCMD_SLOT_CLAN);
    Z_WriteLE16(r + 2, slot);
    Z_WriteLE16(r + 4, clan);
    Z_WriteLE32(r + 6, random);
    AppendRecord(r, sizeof r);
}

// Only picks the clan and writes no record. The draw is an index into the table, not the clan
// itself: a draw of 1 gives clan 3.
uint16_t NetCommandBuffer::DrawRandomClan()
{
    static constexpr uint16_t kClans[4] = {0, 3, 2, 5};
    return kClans[gRand.NextMod(4)];
}

void NetCommandBuffer::SendMap(const Z_String& name)
{
    uint32_t size = 0;
    // Sets the size again on failure, so that nothing the call may have left in it is sent as a
    // file size.
    if (!Z_GetFileSize(LobbyMapPath(name), size))
        size = 0;
    uint8_t head[8];
    // The head is a zero word followed by the file size, which puts the name at offset 10 of the
    // record.
    Z_WriteLE32(head, 0);
    Z_WriteLE32(head + 4, size);
    SendLobbyText(LOBBYCMD_MAP, head, sizeof head, name, LOBBY_MAP_NAME_MAX);
}

// Closes the session to newcomers before the start record is written, so the list of players is
// not still open while the start is on its way.
void NetCommandBuffer::SendStartGame()
{
    gNetGameManager.GetSession().SetListed(false);
    gNetGameManager.SetOpen(false);
    uint8_t r[10];
    Z_WriteLE16(r, LOBBYCMD_START_GAME);
    // The start is a turn number and not a moment in time, which lets every machine begin on the
    // same turn: with 120 as the sent net turn, the game starts at 130.
    Z_WriteLE32(r + 2, gNetGameManager.GetSentNetTurn() + 10);
    // The game clock stands still in the lobby (its time is 0 until a game
    // runs), which would give every game the seed 0: the tick count alone
    // seeds it then.
    const uint32_t now = static_cast<uint32_t>(gRealTimer.GetTime());
    const uint32_t ticks = PlatTime_GetTickCount();
    // The product wraps at 32 bits, which does no harm to a seed. A clock of 0 with 5000 ticks
    // gives 0, so 5000 is sent; a clock of 3 gives 15000. The seed travels in the record so that
    // the machines need not agree on their own clocks.
    const uint32_t seed = gGameClock.GetTime(now) * ticks;
    Z_WriteLE32(r + 6, seed != 0 ? seed : ticks);
    AppendRecord(r, sizeof r);
}

void NetCommandBuffer::SendSlotReady(uint32_t ready, uint16_t slot)
{
    SendSlotValue32(LOBBYCMD_SLOT_READY, slot, ready);
}

void NetCommandBuffer::SendSlotTeam(uint16_t team, uint16_t slot)
{
    SendSlotValue16(LOBBYCMD_SLOT_TEAM, slot, team);
}

void NetCommandBuffer::SendSlotClanGroup(uint32_t value, uint16_t slot)
{
    SendSlotValue32(LOBBYCMD_SLOT_CLAN_GROUP, slot, value);
}

void NetCommandBuffer::SendSlotColour(uint16_t colour, uint16_t slot)
{
    SendSlotValue16(LOBBYCMD_SLOT_COLOUR, slot, colour);
}

// The local set-up changes at once, before the record is sent; the other option builders here only
// send.
void NetCommandBuffer::SendOptionC0(uint16_t value)
{
    gGameSetup.m_StartMode = value;
    SendLobbyValue16(LOBBYCMD_OPTION_C0, value);
}

void NetCommandBuffer::SendGameName(const Z_String& name)
{
    if (!name.IsEmpty())
        SendLobbyText(LOBBYCMD_GAME_NAME, nullptr, 0, name, LOBBY_GAME_NAME_MAX);
}

void NetCommandBuffer::SendOptionC4(uint16_t value)
{
    SendLobbyValue16(LOBBYCMD_OPTION_C4, value);
}
void NetCommandBuffer::SendOptionC6(uint16_t value)
{
    SendLobbyValue16(LOBBYCMD_OPTION_C6, value);
}
void NetCommandBuffer::SendOptionC8(uint16_t value)
{
    SendLobbyValue16(LOBBYCMD_OPTION_C8, value);
}
void NetCommandBuffer::SendOptionCA(uint16_t value)
{
    SendLobbyValue16(LOBBYCMD_OPTION_CA, value);
}
void NetCommandBuffer::SendStartResources(uint16_t value)
{
    SendLobbyValue16(LOBBYCMD_START_RESOURCES, value);
}
void NetCommandBuffer::SendOptionCE(uint16_t value)
{
    SendLobbyValue16(LOBBYCMD_OPTION_CE, value);
}
void NetCommandBuffer::SendOptionD0(uint16_t value)
{
    SendLobbyValue16(LOBBYCMD_OPTION_D0, value);
}
void NetCommandBuffer::SendRiceWatering(uint16_t value)
{
    SendLobbyValue16(LOBBYCMD_RICE_WATERING, value);
}
void NetCommandBuffer::SendOptionD4(uint16_t value)
{
    SendLobbyValue16(LOBBYCMD_OPTION_D4, value);
}
void NetCommandBuffer::SendSlotLevels(uint32_t on)
{
    SendLobbyValue32(LOBBYCMD_SLOT_LEVELS, on);
}
void NetCommandBuffer::SendTeamStarts(uint32_t on)
{
    SendLobbyValue32(LOBBYCMD_TEAM_STARTS, on);
}
void NetCommandBuffer::SendGameSpeed(uint16_t speed)
{
    SendLobbyValue16(LOBBYCMD_GAME_SPEED, speed);
}
void NetCommandBuffer::SendSlotState(uint16_t state, uint16_t slot)
{
    SendSlotValue16(LOBBYCMD_SLOT_STATE, slot, state);
}
void NetCommandBuffer::SendPlayerSynced(uint16_t player)
{
    SendLobbyValue16(LOBBYCMD_PLAYER_SYNCED, player);
}
void NetCommandBuffer::SendKick(uint16_t player)
{
    SendLobbyValue16(LOBBYCMD_KICK, player);
}

// traits must point to at least eleven floats; neither null nor a shorter array is caught.
void NetCommandBuffer::SendSlotAiProfile(uint16_t slot, const Z_String& name, const float* traits, uint32_t value)
{
    uint8_t head[50];
    Z_WriteLE16(head, slot);
    // Trait i lies at head offset 2 + 4 * i, so the last one (i = 10) takes bytes 42 to 45 and
    // value follows at 46, filling the 50 bytes exactly. With the id word and a name of 39
    // characters the record reaches 2 + 50 + 80 = 132 bytes, the upper limit that
    // LobbyCommandVariableLimits gives for id 26.
    for (uint32_t i = 0; i < 11; ++i)
        Z_WriteLE32(head + 2 + 4 * i, Z_FloatBits(traits[i]));
    Z_WriteLE32(head + 46, value);
    SendLobbyText(LOBBYCMD_SLOT_AI_PROFILE, head, sizeof head, name, LOBBY_AI_PROFILE_NAME_MAX);
}
