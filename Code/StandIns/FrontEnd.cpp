// Stand-in for the lobby's pages (the staging rooms and the game set-up page)
// as the game shell and the network call them: what they are told is kept
// for the tests.
#include <vector>

#include "FrontEnd/Lobby.h"

// No room or set-up page exists: these reach nothing.
void Lobby::ClearChat() {}
void Lobby::SetLocalSlot(int32_t) {}
void Lobby::LoadSetupDefaults() {}
Z_Screen* Lobby::GetRoomScreen() { return nullptr; }
Z_Screen* Lobby::GetSetupScreen() { return nullptr; }

// --- Lobby pages -------------------------------------------------------------------
namespace {
// Everything the lobby was told, in one struct, so that assigning a fresh one restores all the
// defaults at once. A map counts as present until told otherwise.
struct LobbyRecords {
    std::vector<Z_String> chat;
    std::vector<int32_t> chatSenders;
    uint32_t cannotStart = 0;
    uint32_t slotRefreshes[10] = {};
    int32_t settings[10][3] = {};
    int32_t mapPresent = 1;
    int32_t hostRoom = 0;
    bool stagingRoom = false;
};
// The record is built on the first call, so it is ready even for a caller that runs during static
// initialisation.
LobbyRecords& LR()
{
    static LobbyRecords r;
    return r;
}
// GetChatLine returns a reference, so a bad index needs a string that outlives the call.
const Z_String kNoLine;
}  // namespace

// Text and sender go into parallel vectors and must be pushed together, so that one index finds
// both.
void Lobby::OnChatMessage(int32_t sender, const Z_String& text)
{
    LR().chat.push_back(text);
    LR().chatSenders.push_back(sender);
}

void Lobby::RefreshPlayerSlot(int32_t slot)
{
    if (slot >= 0 && slot < 10)
        ++LR().slotRefreshes[slot];
}

void Lobby::RefreshOption(uint32_t) {}
void Lobby::ShowCannotStart(int32_t) { ++LR().cannotStart; }

// Keeps only the latest value for each slot and kind; slots outside 0 to 9 and kinds outside 0 to
// 2 are ignored.
void Lobby::OnSettingChanged(int32_t slot, int32_t value, int32_t kind)
{
    if (slot >= 0 && slot < 10 && kind >= 0 && kind < 3)
        LR().settings[slot][kind] = value;
}

int32_t Lobby::IsHostRoom() { return LR().hostRoom; }
void Lobby::SetHostRoom(int32_t on) { LR().hostRoom = on; }
bool Lobby::HasStagingRoom() { return LR().stagingRoom; }
void Lobby::SetStagingRoom(bool open) { LR().stagingRoom = open; }
void Lobby::OnMapChanged() {}
void Lobby::SetMapPresent(int32_t present) { LR().mapPresent = present; }
void Lobby::OnFirstPlayerSynced() {}
void Lobby::OnLocalPlayerJoined(int32_t) {}
uint32_t Lobby::GetChatCount() { return static_cast<uint32_t>(LR().chat.size()); }
// The reference points into the chat vector, so a later OnChatMessage or ResetRecords can
// invalidate it; copy the line to keep it.
const Z_String& Lobby::GetChatLine(uint32_t i) { return i < LR().chat.size() ? LR().chat[i] : kNoLine; }
// A bad index gives -1.
int32_t Lobby::GetChatSender(uint32_t i) { return i < LR().chatSenders.size() ? LR().chatSenders[i] : -1; }
uint32_t Lobby::GetCannotStartCount() { return LR().cannotStart; }

uint32_t Lobby::GetSlotRefreshCount(int32_t slot)
{
    return slot >= 0 && slot < 10 ? LR().slotRefreshes[slot] : 0;
}

int32_t Lobby::GetLastSetting(int32_t slot, int32_t kind)
{
    return slot >= 0 && slot < 10 && kind >= 0 && kind < 3 ? LR().settings[slot][kind] : 0;
}

int32_t Lobby::GetMapPresent() { return LR().mapPresent; }

// Clears the chat, counters, settings and map flag but keeps the two room flags, which describe
// the current room rather than past calls.
void Lobby::ResetRecords()
{
    // Both flags must be saved before the assignment below overwrites the whole record.
    const int32_t hostRoom = LR().hostRoom;
    const bool staging = LR().stagingRoom;
    LR() = LobbyRecords();
    LR().hostRoom = hostRoom;
    LR().stagingRoom = staging;
}
