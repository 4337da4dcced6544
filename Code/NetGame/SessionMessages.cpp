// The out-of-band session messages: the latency probe and its answer, chat,
// the password exchange of players who enter a game under way and the
// map-file announcement. Their senders are NetCommandBuffer's; the net game
// manager hands every received message to HandleSessionMessage with the
// command buffer's sender set to the message's player.
#include <vector>

#include "Game/FileNameSanitizer.h"
#include "Game/GameFeedback.h"
#include "Game/GameSetup.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "NetGame/LobbyCommands.h"
#include "NetGame/LobbyView.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_File.h"

namespace {

// One of these goes to SendMessage as its recipients argument. The player argument beside it is a
// real slot number only with kRecipientsPlayer; the other senders here pass 0 for it.
constexpr uint32_t kRecipientsAll = 0;
constexpr uint32_t kRecipientsHost = 2;
constexpr uint32_t kRecipientsPlayer = 3;

// The message's type word, then the text cut to maxChars and its terminator.
std::vector<uint8_t> TextMessage(uint16_t type, const Z_String& text, uint32_t maxChars)
{
    // Text beyond maxChars is dropped without notice to the caller.
    uint32_t n = text.GetLength();
    if (n > maxChars)
        n = maxChars;
    // Two bytes for the type, two for each character and two for the terminator, which the zero
    // fill supplies. "Hi" gives 2 + 2 * 3 = 8 bytes.
    std::vector<uint8_t> m(2 + 2 * (n + 1), 0);
    Z_WriteLE16(m.data(), type);
    const char16_t* wide = text.GetWide();
    for (uint32_t i = 0; i < n; ++i)
        Z_WriteLE16(m.data() + 2 + 2 * i, static_cast<uint16_t>(wide[i]));
    return m;
}

// The text after the type word, up to its terminator or the message's end.
Z_String MessageText(const uint8_t* data, uint32_t length)
{
    Z_String text;
    std::vector<char16_t> units;
    // The bound needs both bytes of a character, so an odd last byte is ignored: with length 5
    // only the character at offset 2 is read. A bare type word gives an empty text.
    for (uint32_t p = 2; p + 2 <= length; p += 2) {
        const uint16_t c = Z_ReadLE16(data + p);
        if (c == 0)
            break;
        units.push_back(static_cast<char16_t>(c));
    }
    if (!units.empty())
        text.Assign(units.data(), static_cast<uint32_t>(units.size()));
    return text;
}

void HandleChat(const Z_String& text)
{
    // HandleSessionMessage has already checked the sender's range, so it may index m_Slots below.
    const int32_t sender = gNetCommandBuffer.GetSender();
    if (Feedback().IsChatFiltered(sender))
        return;
    const Player* from = PlayerManager::GetPlayer(sender);
    if (from == nullptr)
        return;
    const Player* local = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
    // An observer's chat is shown only where the local player is an observer too. A missing local
    // player counts as a non-observer, so the line is dropped.
    if (from->IsObserver() && (local == nullptr || !local->IsObserver()))
        return;
    Z_String line = gGameSetup.m_Slots[sender].m_Name;
    line += ">> ";
    line += text;
    Feedback().ChatMessage(line);
    if (gGameSetup.m_ChatSound != 0)
        Feedback().PlayInterfaceSound(PlayerManager::GetLocalPlayer(), 19, 0);
}

void HandleMapFile(const Z_String& name)
{
    // The name comes from another machine and is joined to a local path below, so anything but a
    // bare name of limited length ends here, before a box that is up is closed.
    if (!IsBareName(name, 255))
        return;
    Z_String path(Z_GetStartupDirectory());
    path += u"\\Levels\\";
    path += name;
    LobbyView& lobby = GetLobbyView();
    if (lobby.MessageBoxUp())
        lobby.CloseMessageBox();
    Z_String text = LobbyText(339);
    text.Replace(Z_String("<FILENAME>"), path);
    text.Replace(Z_String("<PLAYERNAME>"), gGameSetup.m_Slots[gNetCommandBuffer.GetSender()].m_Name);
    // If the box refuses this kind, neither the text nor the box is shown, though an earlier box
    // has already been closed.
    if (lobby.SetMessageBoxKind(0, 0)) {
        lobby.SetMessageBoxText(text);
        lobby.ShowMessageBox();
    }
}

}  // namespace

// --- Senders ---------------------------------------------------------------------------

bool NetCommandBuffer::SendPing(uint16_t player)
{
    // The sequence travels in 16 bits, so after 65535 it wraps to 0.
    const uint16_t sequence = static_cast<uint16_t>(NextPingSequence() + 1);
    uint8_t m[4];
    Z_WriteLE16(m, NETMSG_PING);
    Z_WriteLE16(m + 2, sequence);
    if (!gNetGameManager.SendMessage(m, sizeof m, kRecipientsPlayer, player))
        return false;
    // Registered only once the message has gone out, so a failed send leaves no ping waiting for
    // an answer. The false return also keeps PollLatency from marking the slot as probed.
    gNetGameManager.RegisterPing(player, sequence);
    return true;
}

// Returns the sequence unchanged, because the asking machine passes it to CompletePing to get the
// round trip.
void NetCommandBuffer::SendPingAnswer(uint16_t player, uint16_t sequence)
{
    uint8_t m[4];
    Z_WriteLE16(m, NETMSG_PING_ANSWER);
    Z_WriteLE16(m + 2, sequence);
    gNetGameManager.SendMessage(m, sizeof m, kRecipientsPlayer, player);
}

// The common path of all chat senders; an empty text sends nothing.
void NetCommandBuffer::SendChatMessage(const Z_String& text, uint32_t recipients, uint32_t player)
{
    if (text.IsEmpty())
        return;
    const std::vector<uint8_t> m = TextMessage(NETMSG_CHAT, text, NET_CHAT_MAX);
    gNetGameManager.SendMessage(m.data(), static_cast<uint32_t>(m.size()), recipients, player);
}

void NetCommandBuffer::SendChatToAll(const Z_String& text)
{
    SendChatMessage(text, kRecipientsAll, 0);
}

// Team chat has no recipient code of its own: each allied slot that is in use and not a computer
// gets a separate message. An observer's text goes to everyone instead, and HandleChat on the
// receiving side shows it to observers only.
void NetCommandBuffer::SendChatToTeam(const Z_String& text)
{
    const int32_t localId = PlayerManager::GetLocalPlayer();
    const Player* local = PlayerManager::GetPlayer(localId);
    if (local == nullptr || text.IsEmpty())
        return;
    if (local->IsObserver()) {
        SendChatToAll(text);
        return;
    }
    // Stands ahead of the loop, so it appears even when no slot qualifies.
    Feedback().ChatMessage(LobbyText(265));
    for (uint32_t s = 0; s < NET_PLAYER_SLOTS; ++s) {
        const GameSetupSlot& slot = gGameSetup.m_Slots[s];
        if (slot.m_bUsed && slot.m_SlotState != SLOT_STATE_COMPUTER &&
            PlayerManager::AreAllies(localId, static_cast<int32_t>(s)))
            SendChatMessage(text, kRecipientsPlayer, s);
    }
}

void NetCommandBuffer::SendChatToPlayer(const Z_String& text, uint32_t player)
{
    if (player < NET_PLAYER_SLOTS)
        SendChatMessage(text, kRecipientsPlayer, player);
}

// Matches the start of a player's name, and the lowest slot wins: "Ann" reaches "Anna" in slot 2
// before "Ann" in slot 5. An empty name matches nobody and ends in the local notice below.
void NetCommandBuffer::SendChatToName(const Z_String& text, const Z_String& name)
{
    for (uint32_t s = 0; s < NET_PLAYER_SLOTS; ++s) {
        if (!name.IsEmpty() && gGameSetup.m_Slots[s].m_Name.Find(name, 0) == 0) {
            SendChatMessage(text, kRecipientsPlayer, s);
            return;
        }
    }
    Feedback().GeneralMessage(LobbyText(114) + " " + name + " " + LobbyText(191));
}

void NetCommandBuffer::SendPasswordRequest(uint16_t player)
{
    uint8_t m[2];
    Z_WriteLE16(m, NETMSG_PASSWORD_REQUEST);
    gNetGameManager.SendMessage(m, sizeof m, kRecipientsPlayer, player);
}

// Unlike chat, an empty password is still sent, as the type word and a terminator. It is cut at
// the same length as chat.
void NetCommandBuffer::SendPassword(const Z_String& text)
{
    const std::vector<uint8_t> m = TextMessage(NETMSG_PASSWORD, text, NET_CHAT_MAX);
    gNetGameManager.SendMessage(m.data(), static_cast<uint32_t>(m.size()), kRecipientsHost, 0);
}

// --- Handler ---------------------------------------------------------------------------

void HandleSessionMessage(const uint8_t* data, uint32_t length)
{
    // The two bytes are needed for the type word, and the sender must be a valid slot because the
    // handlers index the setup's slots with it.
    const int32_t sender = gNetCommandBuffer.GetSender();
    if (data == nullptr || length < 2 || sender < 0 || sender >= static_cast<int32_t>(NET_PLAYER_SLOTS))
        return;
    const uint16_t player = static_cast<uint16_t>(sender);
    switch (Z_ReadLE16(data)) {
    case NETMSG_PING:
        // Type word and sequence take four bytes; a shorter ping gets no answer.
        if (length > 3)
            gNetCommandBuffer.SendPingAnswer(player, Z_ReadLE16(data + 2));
        break;
    case NETMSG_PING_ANSWER:
        if (length > 3) {
            // Clearing the mark lets PollLatency probe this slot again on a later round.
            gTurnManager.ClearProbeSent(player);
            // The ping is completed whether or not a staging room is open; only the display of the
            // result depends on the room.
            const int32_t rtt = gNetGameManager.CompletePing(Z_ReadLE16(data + 2));
            if (GetLobbyView().HasStagingRoom())
                GetLobbyView().SlotSetting(sender, rtt, 0);
        }
        break;
    case NETMSG_CHAT:
        HandleChat(MessageText(data, length));
        break;
    case NETMSG_PASSWORD_REQUEST:
        gNetCommandBuffer.SendPassword(gGameSetup.m_Password);
        break;
    case NETMSG_PASSWORD:
        // Only the host judges a password. A wrong one is dropped without a reply, and a match
        // hands the sender's slot on to TakeLateJoin.
        if (gNetGameManager.GetSession().IsHost() && MessageText(data, length).IsEqual(gGameSetup.m_Password))
            gNetGameManager.TakeLateJoin(player);
        break;
    case NETMSG_MAP_FILE:
        HandleMapFile(MessageText(data, length));
        break;
    default:
        break;
    }
}
