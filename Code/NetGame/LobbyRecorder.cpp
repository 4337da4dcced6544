/*
 * Keeps the pointer to the view that the network game talks to, and supplies a view that writes
 * each reported event to the call log. The lobby and report calls leave a line and change nothing
 * else. The message box calls also share a small state: a kind must be accepted before the box can
 * show, and closing or withdrawing a shown box clears the kind, so the next box starts from
 * SetMessageBoxKind again.
 */
#include "NetGame/LobbyRecorder.h"

#include <cstdio>
#include <initializer_list>

namespace {

std::string LobbyNumbers(std::initializer_list<double> values)
{
    return CallLog::Numbers(values);
}

// The 64-bit parameter takes signed slots and unsigned record ids alike; any 32-bit value also
// passes through double exactly.
std::string LobbyNumber(int64_t value)
{
    return LobbyNumbers({static_cast<double>(value)});
}

LobbyRecorder sLobbyRecorder;
LobbyView* sLobbyView = &sLobbyRecorder;

}  // namespace

LobbyView& GetLobbyView()
{
    return *sLobbyView;
}

void InstallLobbyView(LobbyView* view)
{
    // The view isn't owned here. Null brings back the same recorder object, so its log goes on
    // after the lines it already had.
    sLobbyView = view != nullptr ? view : &sLobbyRecorder;
}

// --- The lobby's pages -------------------------------------------------------------------

void LobbyRecorder::ChatLine(int32_t sender, const Z_String& text)
{
    Note("ChatLine", LobbyNumber(sender) + " " + text.GetUtf8());
}

void LobbyRecorder::SlotChanged(int32_t slot)
{
    Note("SlotChanged", LobbyNumber(slot));
}

void LobbyRecorder::OptionChanged(uint32_t recordId)
{
    Note("OptionChanged", LobbyNumber(recordId));
}

void LobbyRecorder::EnableRoomButtons(int32_t on)
{
    Note("EnableRoomButtons", LobbyNumber(on));
}

void LobbyRecorder::SlotSetting(int32_t slot, int32_t value, int32_t kind)
{
    Note("SlotSetting",
         LobbyNumbers({static_cast<double>(slot), static_cast<double>(value), static_cast<double>(kind)}));
}

void LobbyRecorder::MapChanged()
{
    Note("MapChanged");
}

void LobbyRecorder::SetMapPresent(int32_t present)
{
    Note("SetMapPresent", LobbyNumber(present));
}

void LobbyRecorder::FirstPlayerSynced()
{
    Note("FirstPlayerSynced");
}

void LobbyRecorder::LocalPlayerJoined(int32_t player)
{
    Note("LocalPlayerJoined", LobbyNumber(player));
}

void LobbyRecorder::PlayerEnteredSlot(int32_t slot)
{
    Note("PlayerEnteredSlot", LobbyNumber(slot));
}

void LobbyRecorder::PlayerLeftSlot(int32_t slot)
{
    Note("PlayerLeftSlot", LobbyNumber(slot));
}

void LobbyRecorder::CloseTopScreen()
{
    Note("CloseTopScreen");
}

int32_t LobbyRecorder::LoadLevel()
{
    Note("LoadLevel");
    // 0 tells the caller that no level load started.
    return 0;
}

// --- The server-list report and the game browser --------------------------------------------

void LobbyRecorder::StartReporting()
{
    Note("StartReporting");
}

void LobbyRecorder::ReportStateChanged()
{
    Note("ReportStateChanged");
}

void LobbyRecorder::StopReporting()
{
    Note("StopReporting");
}

void LobbyRecorder::PingResult(const NetAddress& address, float seconds)
{
    Z_String text;
    address.ToText(text);
    Note("PingResult", text.GetUtf8() + " " + LobbyNumbers({seconds}));
}

// --- The message box ---------------------------------------------------------------------

bool LobbyRecorder::SetMessageBoxKind(int32_t kind, int32_t mode)
{
    Note("SetMessageBoxKind", LobbyNumbers({static_cast<double>(kind), static_cast<double>(mode)}));
    // The line is noted before this check, so a refused call shows in the log too. A refusal keeps
    // the earlier kind.
    if (m_BoxUp || kind < 0 || kind > 8)
        return false;
    m_BoxKind = kind;
    return true;
}

void LobbyRecorder::SetMessageBoxText(const Z_String& text)
{
    // Closing doesn't clear the text, so it can still be read once the box is gone.
    m_BoxText = text;
    Note("SetMessageBoxText", text.GetUtf8());
}

void LobbyRecorder::SetMessageBoxButton(int32_t button, int32_t textId, bool enabled)
{
    Note("SetMessageBoxButton",
         LobbyNumbers({static_cast<double>(button), static_cast<double>(textId), enabled ? 1.0 : 0.0}));
}

void LobbyRecorder::SetMessageBoxCallback(LobbyBoxCallback callback, void* user)
{
    m_BoxCallback = callback;
    m_BoxUser = user;
    Note("SetMessageBoxCallback");
}

void LobbyRecorder::ShowMessageBox()
{
    Note("ShowMessageBox");
    // Without an accepted kind the box stays down: a second show right after a close only adds a
    // line.
    if (!m_BoxUp && m_BoxKind >= 0)
        m_BoxUp = true;
}

void LobbyRecorder::CloseMessageBox()
{
    Note("CloseMessageBox");
    // Closing a box that isn't up calls nobody and leaves a callback set for the next box in
    // place.
    if (!m_BoxUp)
        return;
    m_BoxUp = false;
    // The callback may set up another box. The state is therefore copied and cleared first: with
    // the box still up a new kind would be refused, and clearing afterwards would wipe the new
    // box.
    const LobbyBoxCallback callback = m_BoxCallback;
    void* user = m_BoxUser;
    m_BoxKind = -1;
    m_BoxCallback = nullptr;
    m_BoxUser = nullptr;
    if (callback != nullptr)
        callback(-1, user);
}

void LobbyRecorder::WithdrawMessageBox()
{
    Note("WithdrawMessageBox");
    // The callback is dropped even when the box is down, but a kind already chosen then stays.
    m_BoxCallback = nullptr;
    m_BoxUser = nullptr;
    if (!m_BoxUp)
        return;
    m_BoxUp = false;
    m_BoxKind = -1;
}
