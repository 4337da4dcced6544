// The lobby services of NetGameManager: the joining client's connection flow,
// the settings string, the settings sent to players entering the lobby, the
// password check of late joiners, the ping table, server pings, the lag
// monitor, the latency display, file offers and the transfer text.
#include <cstring>

#include "Game/FileNameSanitizer.h"
#include "AI/AIPlayerProfileManager.h"
#include "Game/AppState.h"
#include "Game/GameClock.h"
#include "Game/GameFeedback.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/ProgramLog.h"
#include "NetGame/LobbyCommands.h"
#include "NetGame/LobbyView.h"
#include "NetGame/MapFiles.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatTime.h"
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_File.h"

namespace {

// Fields are split on this character with no escaping, so a field that held it would shift the
// numbers of the fields after it.
constexpr char16_t kFieldSeparator = 30;
constexpr uint32_t kServerPingsPerPoll = 5;
constexpr int32_t kLagLeaveButton = 5;

// Milliseconds cut to 32 bits. Callers subtract two readings and use the difference, which stays
// right when the count wraps.
uint32_t RealNow()
{
    return static_cast<uint32_t>(gRealTimer.GetTime());
}

// The menu opened over a running game counts as being in the game, so the lag monitor applies the
// same rules there.
bool InGame()
{
    const int32_t state = GetAppState();
    return state == APP_STATE_IN_GAME || state == APP_STATE_IN_GAME_MENU;
}

// Field n (0 first) of a text whose fields end with the separator; false when
// the text has fewer fields.
bool SettingsField(const Z_String& text, uint32_t n, Z_String& out)
{
    // The loop also visits the position just past the text, so an unterminated last field is still
    // copied out but reported as false. For a text of "a", the separator and "b", field 0 gives
    // "a" and true, while field 1 gives "b" and false.
    const uint32_t length = text.GetLength();
    const char16_t* wide = text.GetWide();
    uint32_t field = 0, start = 0;
    for (uint32_t i = 0; i <= length; ++i) {
        if (i < length && wide[i] != kFieldSeparator)
            continue;
        if (field == n) {
            out.Assign(wide + start, i - start);
            return i < length;
        }
        ++field;
        start = i + 1;
    }
    return false;
}

// Session callback that adds one line to the vector passed as user. ParseSessionEntry and the
// search step of UpdateJoinFlow take these lines apart again, so the format here must change
// together with them.
void CollectSession(const SessionFound& found, void* user)
{
    Z_String address;
    found.address.ToText(address);
    Z_String name;
    char16_t units[256];
    // The stated length is held to the size of the array, so the copy does not read past the name
    // field.
    const uint32_t n = found.nameLength < sizeof found.name ? found.nameLength : sizeof found.name;
    for (uint32_t i = 0; i < n; ++i)
        units[i] = static_cast<char16_t>(found.name[i]);
    name.Assign(units, n);
    static_cast<std::vector<Z_String>*>(user)->push_back(
        Z_String("[%s:%d] %d - %s", address, static_cast<uint32_t>(found.address.GetPort()), found.sessionId, name));
}

// "[host:port] id - name": host, port and session id.
bool ParseSessionEntry(const Z_String& line, Z_String& host, uint16_t& port, uint32_t& sessionId)
{
    // Each search starts behind the mark found before it, so the four marks have to come in this
    // order. A mark that is missing gives a negative index, which the combined test below rejects
    // before any index is used for a copy.
    const int32_t open = line.Find(u'[');
    const int32_t colon = line.Find(u':', open + 1);
    const int32_t close = line.Find(u']', colon + 1);
    const int32_t dash = line.Find(Z_String(" -"), close + 1);
    if (open != 0 || colon < 0 || close < 0 || dash < 0)
        return false;
    host.Assign(line.GetWide() + open + 1, static_cast<uint32_t>(colon - open - 1));
    Z_String portText, idText;
    portText.Assign(line.GetWide() + colon + 1, static_cast<uint32_t>(close - colon - 1));
    // In "[host:7175] 12 - name" the closing bracket is at 10 and " -" at 14, so the id starts at
    // 12 and is 14 - 10 - 2 = 2 characters long. The lower bound of 0 covers an entry with nothing
    // between bracket and dash.
    idText.Assign(line.GetWide() + close + 2, static_cast<uint32_t>(dash - close - 2 > 0 ? dash - close - 2 : 0));
    // The range is tested on the wide value; narrowing first would turn 65537 into port 1.
    const uint32_t p = portText.ToULong();
    if (p == 0 || p > 0xFFFF)
        return false;
    port = static_cast<uint16_t>(p);
    sessionId = idText.ToULong();
    return true;
}

void AppendTransfer(const SessionTransfer& t, void* user)
{
    // A fraction from the bytes done and the full size: 512 of 2048 gives 0.25. A transfer of size
    // 0 shows 0 instead of dividing by zero.
    const float progress =
        t.size != 0 ? static_cast<float>(static_cast<double>(t.done) / static_cast<double>(t.size)) : 0.0f;
    *static_cast<Z_String*>(user) += Z_String("%s - %f;", t.name, progress);
}

void CountTransfer(const SessionTransfer&, void* user)
{
    ++*static_cast<uint32_t*>(user);
}

}  // namespace

// Puts the lobby members back to their starting values. It only forgets state: it cancels no
// transfer and closes no message box.
void NetGameManager::ResetLobbyState()
{
    m_JoinDeadline = 0;
    m_JoinActive = 0;
    m_JoinState = JOIN_SEARCH;
    // Neither value matches a real countdown or state, so the first ShowJoinStatus call writes its
    // text.
    m_JoinShownSeconds = -1000000;
    m_JoinShownState = -1;
    m_JoinFailure = 0;
    m_EnumerationStarted = 0;
    m_PingServers = 0;
    m_LastPingPoll = 0;
    m_NextLatencyTime = 0;
    m_LagBoxShown = 0;
    m_LagBoxTime = 0;
    // Milliseconds between two rounds of server pings; the latency display uses twice this value.
    m_PollInterval = 200;
    for (Z_RunningAverageInt& a : m_Latency)
        a = Z_RunningAverageInt(20);
    // A key of -1 marks a free entry, which is what RegisterPing and CompletePing test.
    for (PingEntry& e : m_PingTable)
        e = PingEntry{-1, 0, 0};
    m_SessionList.clear();
    m_LateJoins.clear();
    m_NewPlayers.clear();
    m_SettingsStep = SETTINGS_STEP_IDLE;
    m_TransferText.Empty();
    m_MapOffers.clear();
    m_MapReceipt = MapReceipt();
    m_MapHere = MapHere();
    m_HeldMapOffer = 0;
}

// --- Settings string ---------------------------------------------------------------

void NetGameManager::BuildSettingsString()
{
    const int32_t mode = gGameOptions.GetGameMode();
    if (mode == GAME_MODE_SKIRMISH) {
        m_Session.SetListed(false);
        SetOpen(false);
        return;
    }
    // Until a slot is taken nothing is published, and the session keeps the name it had. The
    // search step of a joining client allows for this by waiting for a name that has the player
    // field.
    if (CountUsedSlots() == 0)
        return;
    const GameSetup& g = gGameSetup;
    const char16_t c = kFieldSeparator;
    // A joining client cuts this text at the slash and at a fixed offset, so the blanks matter.
    // One human, five open and two closed slots give "1 / 6".
    Z_String players("%d / %d", CountUsedSlots(), CountOpenSlots());
    // The order of the fields is a contract with the reader: the player counts must stay field 3,
    // counted from 0. The last field ends with a separator too, because SettingsField reports a
    // field as complete only when one follows it.
    Z_String text("%d%c%s%c%s%c%s%c%s%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c", mode == GAME_MODE_DIRECT ? 0 : 1,
                  c, "0.99", c, g.m_GameName, c, players, c, g.m_MapName, c, g.m_StartMode, c,
                  static_cast<uint32_t>(g.m_ArmyLevel), c, static_cast<uint32_t>(g.m_TownLevel), c,
                  static_cast<uint32_t>(g.m_StartResources), c, static_cast<uint32_t>(g.m_OptionCE), c,
                  static_cast<uint32_t>(g.m_OptionD0), c, static_cast<uint32_t>(g.m_RiceWatering), c,
                  static_cast<uint32_t>(g.m_TimeLimit), c, static_cast<uint32_t>(g.m_OptionD4), c, g.m_GameSpeed, c,
                  g.m_LateJoinFlag, c);
    // Unchanged settings cause no session update. Besides IsEqual the units themselves must match,
    // and the lengths are compared first so that memcmp stays inside both texts; a unit is two
    // bytes.
    if (text.IsEqual(m_LastSettingsString) && text.GetLength() == m_LastSettingsString.GetLength() &&
        memcmp(text.GetWide(), m_LastSettingsString.GetWide(), 2 * text.GetLength()) == 0)
        return;
    SetSessionName(text);
    m_LastSettingsString = text;
}

// The session gets the narrow form of the name with its length, not counting the terminating zero.
void NetGameManager::SetSessionName(const Z_String& name)
{
    const char* narrow = name.GetNarrow();
    m_Session.SetSessionName(narrow, static_cast<uint32_t>(strlen(narrow)));
}

// Computer players count as used; slots that are open or closed do not.
int32_t NetGameManager::CountUsedSlots() const
{
    int32_t n = 0;
    for (uint32_t s = 0; s < 8; ++s) {
        const uint32_t state = gGameSetup.m_Slots[s].m_SlotState;
        n += (state == SLOT_STATE_COMPUTER || state == SLOT_STATE_HUMAN) ? 1 : 0;
    }
    return n;
}

// Counts what is not closed, so taken slots are included: the result is the capacity of the game,
// not the number of free places.
int32_t NetGameManager::CountOpenSlots() const
{
    int32_t n = 8;
    for (uint32_t s = 0; s < 8; ++s)
        n -= gGameSetup.m_Slots[s].m_SlotState == SLOT_STATE_CLOSED ? 1 : 0;
    return n;
}

// --- Forwarding to the session -------------------------------------------------------

void NetGameManager::EnumerateSessions(SessionFoundCallback callback, void* user)
{
    // The first call starts the search, directed at one target if that is set and over the local
    // network otherwise. Later calls only list what was found, until ResetLobbyState clears the
    // flag.
    if (!m_EnumerationStarted) {
        if (m_LanSearchTarget.IsSet())
            m_Session.StartDirectSearch(m_LanSearchTarget);
        else
            m_Session.StartLanSearch(7175);
        m_EnumerationStarted = 1;
    }
    m_Session.EnumerateSessions(callback, user);
}

bool NetGameManager::SendMessage(const void* data, uint32_t length, uint32_t recipients, uint32_t player)
{
    return m_Session.SendMessage(data, length, recipients, player);
}

void NetGameManager::CloseSlot(uint16_t player)
{
    m_Session.CloseSlot(player);
}

void NetGameManager::OpenSlot(uint16_t player)
{
    m_Session.OpenSlot(player);
}

void NetGameManager::SetOpen(bool open)
{
    m_Session.SetOpen(open);
}

// Downloads are reported before uploads through the same callback, so a counter or text built from
// it covers both directions.
void NetGameManager::EnumerateTransfers(SessionTransferCallback callback, void* user)
{
    m_Session.EnumerateReceiving(callback, user);
    m_Session.EnumerateSending(callback, user);
}

void NetGameManager::CancelTransfer(uint32_t id, uint32_t reason)
{
    m_Session.CancelTransfer(id, reason);
}

// --- Ping table ----------------------------------------------------------------------

bool NetGameManager::RegisterPing(uint16_t player, uint16_t sequence)
{
    // The sequence number modulo the table size picks the entry. If it is still taken by a ping
    // that was not completed, this call frees it and registers nothing; the next ping that falls
    // on the entry can then use it.
    PingEntry& e = m_PingTable[sequence % NET_PING_TABLE_SIZE];
    if (e.key != -1) {
        e.key = -1;
        return false;
    }
    // The key holds the table index, not the full sequence number; other code here only asks
    // whether it is -1.
    e = PingEntry{static_cast<int16_t>(sequence % NET_PING_TABLE_SIZE), player, RealNow()};
    return true;
}

int32_t NetGameManager::CompletePing(uint16_t sequence)
{
    // Gives the milliseconds since RegisterPing, or -1 if no ping is pending in the entry. Freeing
    // the entry makes a second answer to the same ping return -1.
    PingEntry& e = m_PingTable[sequence % NET_PING_TABLE_SIZE];
    if (e.key == -1)
        return -1;
    e.key = -1;
    return static_cast<int32_t>(RealNow() - e.time);
}

// --- Password check of late joiners --------------------------------------------------

void NetGameManager::AddLateJoin(uint16_t player, uint32_t netTurn)
{
    // The entry gives the player until the stated net turn. TakeLateJoin removes it before then;
    // if it is still listed when that turn is processed, ProcessLateJoins puts the player out.
    m_LateJoins.push_back(LateJoin{player, netTurn});
}

// Removes the first entry of the player and tells whether there was one, so a repeated call for a
// single entry returns false.
bool NetGameManager::TakeLateJoin(uint16_t player)
{
    for (size_t i = 0; i < m_LateJoins.size(); ++i) {
        if (m_LateJoins[i].player == player) {
            m_LateJoins.erase(m_LateJoins.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// The turn is compared for equality, not for having passed, so this has to run on every net turn
// for an entry to be acted on.
void NetGameManager::ProcessLateJoins()
{
    const uint32_t turn = GetNetTurn();
    for (size_t i = 0; i < m_LateJoins.size();) {
        if (m_LateJoins[i].netTurn == turn) {
            // Machines in the running game read id 27 of the in-game table
            // (summon a crypt unit): there the host drops the player from the
            // session itself, and the others see it leave.
            if (m_InGameCommands == 1)
                DropPlayer(m_LateJoins[i].player);
            else
                gNetCommandBuffer.SendKick(m_LateJoins[i].player);
            // Erasing moves the next entry to index i, so i advances only in the other branch;
            // advancing here as well would skip an entry.
            m_LateJoins.erase(m_LateJoins.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// --- Settings for players entering the lobby ------------------------------------------

void NetGameManager::SendSlotSettings(uint16_t player)
{
    if (static_cast<int32_t>(player) != GetLocalPlayerId()) {
        // Another player is queued and the sequence starts over, even if it was half done for
        // someone else. The newcomer thus gets every step, and earlier ones receive some records
        // twice.
        m_NewPlayers.push_back(player);
        m_SettingsStep = 0;
        return;
    }
    AnnounceOwnSlot(player, true);
}

// Sends one step of the settings per call: two steps of game options, then one slot per step. It
// must be called repeatedly until the step reaches the idle value, and only then are the queued
// players marked as synced.
void NetGameManager::SendSettingsToNewPlayers()
{
    // Steps from 0 up to the idle value are live; anything outside means that nothing is being
    // sent.
    if (m_SettingsStep >= SETTINGS_STEP_IDLE || m_SettingsStep < 0)
        return;
    const GameSetup& g = gGameSetup;
    NetCommandBuffer& b = gNetCommandBuffer;
    const int32_t step = m_SettingsStep;
    if (step == 0) {
        // The map file goes first to whoever lacks it.
        for (int32_t player : m_NewPlayers)
            OfferMap(player);
        b.SendMap(g.m_MapName);
        b.SendGameName(g.m_GameName);
        b.SendOptionC0(static_cast<uint16_t>(g.m_StartMode));
        b.SendOptionC4(g.m_OptionC4);
        b.SendOptionC6(g.m_TimeLimit);
        b.SendOptionC8(g.m_ArmyLevel);
        b.SendOptionCA(g.m_TownLevel);
        b.SendStartResources(g.m_StartResources);
    } else if (step == 1) {
        b.SendOptionCE(g.m_OptionCE);
        b.SendOptionD0(g.m_OptionD0);
        b.SendRiceWatering(g.m_RiceWatering);
        b.SendOptionD4(g.m_OptionD4);
        b.SendSlotLevels(g.m_SlotLevels);
        b.SendTeamStarts(g.m_TeamStarts);
        b.SendGameSpeed(static_cast<uint16_t>(g.m_GameSpeed));
    } else {
        // Slot steps begin at 2, so step 5 sends slot 3.
        const uint16_t n = static_cast<uint16_t>(step - 2);
        const GameSetupSlot& slot = g.m_Slots[n];
        // Index 0 means the slot has no computer player profile. The command carries the slot's
        // own name, not the name stored in the profile.
        if (slot.m_AiProfileIndex != 0) {
            Z_String profileName;
            float traits[AIPlayerProfileManager::TRAIT_COUNT] = {};
            AIPlayerProfileManager::GetProfile(slot.m_AiProfileIndex, &profileName, traits);
            b.SendSlotAiProfile(n, slot.m_Name, traits, slot.m_AiProfileValue);
        }
        b.SendSlotState(static_cast<uint16_t>(slot.m_SlotState), n);
        b.SendSlotName(slot.m_Name, n);
        b.SendSlotLevel(static_cast<uint16_t>(slot.m_EffectiveLevel), n);
        b.SendSlotClan(static_cast<uint16_t>(slot.m_Clan), n, slot.m_bClanWasRandom);
        b.SendSlotColour(slot.m_Colour, n);
        b.SendSlotTeam(slot.m_Team, n);
        b.SendSlotReady(slot.m_bReady, n);
    }
    m_SettingsStep = step + 1;
    // The last slot has just been sent. The human state has to follow the slot records, since the
    // record of a newcomer's slot carried whatever state the table held.
    if (m_SettingsStep == SETTINGS_STEP_IDLE) {
        for (int32_t player : m_NewPlayers) {
            b.SendPlayerSynced(static_cast<uint16_t>(player));
            b.SendSlotState(SLOT_STATE_HUMAN, static_cast<uint16_t>(player));
        }
        m_NewPlayers.clear();
    }
}

// --- Join flow -------------------------------------------------------------------------

void NetGameManager::ShowJoinStatus(const Z_String& line, int32_t seconds)
{
    // Rewrites the box only when the state or the whole second changes. A change elsewhere in the
    // line, such as the connection count, appears with the next second.
    if (m_JoinShownState == m_JoinState && m_JoinShownSeconds == seconds)
        return;
    m_JoinShownState = m_JoinState;
    m_JoinShownSeconds = seconds;
    GetLobbyView().SetMessageBoxText(line);
}

// Shows the reason and sets a fresh deadline of ten seconds, replacing the old one. UpdateJoinFlow
// keeps the message up until then and afterwards returns to the menus.
void NetGameManager::FailJoin(uint32_t textId)
{
    GetLobbyView().SetMessageBoxText(LobbyText(textId));
    m_JoinFailure = textId;
    m_JoinState = JOIN_FAILED;
    m_JoinDeadline = RealNow() + 10000;
}

void NetGameManager::OnJoinLeave(int32_t, void* user)
{
    NetGameManager* self = static_cast<NetGameManager*>(user);
    // Cleared first, so UpdateJoinFlow does nothing more for a join the player has given up.
    self->m_JoinActive = 0;
    self->LeaveSession();
    self->CloseSession();
    GetLobbyView().CloseMessageBox();
    Feedback().ReturnToMenus();
}

// Advances the join by polling: search, connect, wait for a connection, wait for a player number,
// done. Each success adds time to the existing deadline, so seconds left over from one stage carry
// into the next. A failure goes to JOIN_FAILED, which ends the flow after its message has been
// shown.
void NetGameManager::UpdateJoinFlow()
{
    if (!m_JoinActive)
        return;
    // Whole seconds to the deadline, rounded down: negative once it passed.
    const int32_t left = static_cast<int32_t>(m_JoinDeadline - RealNow());
    // 2500 ms left gives 2, and 1 ms past the deadline gives -(1000 / 1000) = -1. Plain division
    // would give 0 for the whole first second after the deadline, and the tests for s < 0 would
    // fire late.
    const int32_t s = left >= 0 ? left / 1000 : -((999 - left) / 1000);
    switch (m_JoinState) {
    case JOIN_SEARCH: {
        ShowJoinStatus(Z_String("%s,       %d", LobbyText(294), s), s);
        m_SessionList.clear();
        // The list is rebuilt on every poll. This asks the session directly and not through the
        // member EnumerateSessions, so it does not start a search itself.
        m_Session.EnumerateSessions(CollectSession, &m_SessionList);
        if (m_SessionList.empty()) {
            if (s < 0)
                FailJoin(316);
            return;
        }
        Z_String players;
        // Only the first session found is considered. The first " - " ends the address and id
        // part, so a later one inside the settings does no harm; the 3 added below skips the mark
        // itself.
        const int32_t name = m_SessionList[0].Find(Z_String(" - "));
        Z_String settings;
        if (name >= 0)
            settings.Assign(m_SessionList[0].GetWide() + name + 3, m_SessionList[0].GetLength() - name - 3);
        // A host that has only just opened its game answers with a bare name
        // until its own slot is taken and its settings are written: the
        // search goes on for them until its deadline.
        const int32_t slash = SettingsField(settings, 3, players) ? players.Find(u'/') : -1;
        // Covers both a missing player field and one without a slash. Either way the search
        // repeats until the deadline.
        if (slash < 0) {
            if (s < 0)
                FailJoin(316);
            return;
        }
        Z_String usedText, capacityText;
        // For "2 / 8" the slash is at 2, so the used part is "2 " and the capacity, taken from
        // offset 3, is " 8". The fixed offset relies on a one-digit used count, which holds with
        // eight slots.
        usedText.Assign(players.GetWide(), static_cast<uint32_t>(slash));
        if (players.GetLength() > 3)
            capacityText.Assign(players.GetWide() + 3, players.GetLength() - 3);
        // A full game fails at once instead of using up the search time.
        if (usedText.ToLong() >= capacityText.ToLong()) {
            FailJoin(317);
            return;
        }
        m_JoinDeadline += 15000;
        m_JoinState = JOIN_CONNECT;
        // Runs the next state in the same call, so its status text appears without waiting for
        // another poll.
        UpdateJoinFlow();
        return;
    }
    case JOIN_CONNECT: {
        ShowJoinStatus(Z_String("%s      %d", LobbyText(295), s), s);
        Z_String host;
        uint16_t port = 0;
        uint32_t sessionId = 0;
        NetAddress address;
        // Uses the entry the search step left in the list. The order of the tests matters:
        // ParseSessionEntry must fill host and port before SetIP reads them.
        if (m_SessionList.empty() || !ParseSessionEntry(m_SessionList[0], host, port, sessionId) ||
            !address.SetIP(gGameSetup.m_HostAddress.IsSet() ? gGameSetup.m_HostAddress.GetKind() : 2, host, port)) {
            FailJoin(318);
            return;
        }
        static const char kPlayer[] = "Kodaku Join Player";
        if (!m_Session.Join(address, sessionId, kPlayer, sizeof kPlayer - 1)) {
            FailJoin(319);
            return;
        }
        m_JoinDeadline += 45000;
        // A count left from an earlier connection would let JOIN_WAIT pass immediately.
        m_ConnectedCount = 0;
        m_JoinState = JOIN_WAIT;
        UpdateJoinFlow();
        return;
    }
    case JOIN_WAIT:
        ShowJoinStatus(Z_String("%s %d %s                                      %d", LobbyText(296), m_ConnectedCount,
                                LobbyText(297), s),
                       s);
        // Success is tested before the deadline, so a connection that arrives just as time runs
        // out still counts.
        if (m_ConnectedCount >= 1) {
            m_JoinDeadline += 30000;
            m_JoinState = JOIN_START;
            UpdateJoinFlow();
        } else if (s < 0) {
            FailJoin(320);
        }
        return;
    case JOIN_START:
        ShowJoinStatus(Z_String("%s %d", LobbyText(298), s), s);
        // An id of -1 means this machine has no player number yet, and turns are not started
        // without one.
        if (GetLocalPlayerId() == -1) {
            if (s < 0)
                FailJoin(321);
            return;
        }
        gTurnManager.Start();
        m_JoinActive = 0;
        GetLobbyView().SetMessageBoxText(LobbyText(322));
        m_JoinState = JOIN_DONE;
        return;
    case JOIN_FAILED:
        // FailJoin set this deadline, so the failure text stays readable for about ten seconds
        // before the session is closed.
        if (s < 0) {
            m_JoinActive = 0;
            GetLobbyView().WithdrawMessageBox();
            LeaveSession();
            CloseSession();
            Feedback().ReturnToMenus();
        }
        return;
    default:
        return;
    }
}

// --- Server pings, latency display, transfer text ------------------------------------

void NetGameManager::OnPingResult(const NetAddress& address, float seconds, void*)
{
    GetLobbyView().PingResult(address, seconds);
}

void NetGameManager::UpdateServerPings()
{
    const uint32_t now = PlatTime_GetTickCount();
    // The unsigned difference gives the elapsed time even when the tick count has wrapped between
    // the two readings.
    if (!m_PingServers || now - m_LastPingPoll < m_PollInterval)
        return;
    m_LastPingPoll = now;
    for (uint32_t i = 0; i < kServerPingsPerPoll; ++i) {
        NetAddress address;
        // The view hands out the addresses one after another; a round ends early when it has none
        // to give.
        if (!GetLobbyView().NextPingAddress(address))
            break;
        m_Session.SendPing(address);
    }
}

void NetGameManager::UpdateLatencyDisplay()
{
    const uint32_t now = PlatTime_GetTickCount();
    if (!GetLobbyView().HasStagingRoom() || static_cast<int32_t>(now - m_NextLatencyTime) < 0)
        return;
    for (uint32_t i = 0; i < NET_PLAYER_SLOTS; ++i) {
        if (!IsPlayerPresent(static_cast<int32_t>(i)))
            continue;
        // The local player's own connection is the loop-back, which measures
        // no round trip (its estimate stays at the transport's first guess,
        // 125 ms): its row shows "-".
        if (static_cast<int32_t>(i) == GetLocalPlayerId()) {
            GetLobbyView().SlotSetting(static_cast<int32_t>(i), 0, 1);
            continue;
        }
        const int32_t rtt = m_Session.GetPlayerLatency(i);
        // An estimate that is zero or negative enters the average as 0, since the conversion to
        // unsigned would make a negative one huge.
        m_Latency[i].Add(rtt > 0 ? static_cast<uint32_t>(rtt) : 0u);
        GetLobbyView().SlotSetting(static_cast<int32_t>(i), static_cast<int32_t>(m_Latency[i].GetAverage()), 0);
    }
    // With the interval of 200 ms set by ResetLobbyState, the rows are refreshed about every 400
    // ms.
    m_NextLatencyTime = now + 2 * m_PollInterval;
}

void NetGameManager::UpdateTransferText()
{
    uint32_t count = 0;
    EnumerateTransfers(CountTransfer, &count);
    // With no transfer running the last text is kept, not cleared.
    if (count == 0)
        return;
    m_TransferText.Empty();
    EnumerateTransfers(AppendTransfer, &m_TransferText);
}

// --- Lag monitor ------------------------------------------------------------------------

void NetGameManager::CheckLag()
{
    // Works only between OnLagStarted and OnLagEnded. While a pause lasts, nobody is dropped and
    // the box is not touched.
    if (!m_LagCheckOn || gGameClock.IsPaused())
        return;
    const uint32_t now = PlatTime_GetTickCount();
    const bool inGame = InGame();
    // Game turns 0 to 4 allow 90 seconds of silence; later turns, and the lobby, allow 15.
    const bool early = inGame && gTurnManager.GetGameTurn() < 5;
    const uint32_t limit = early ? 90000u : 15000u;
    const int32_t local = GetLocalPlayerId();
    Z_String waiting;
    for (uint32_t i = 0; i < NET_PLAYER_SLOTS; ++i) {
        if (!IsPlayerPresent(static_cast<int32_t>(i)))
            continue;
        // Stays 0 for the local player, who is therefore never listed or dropped. For the others
        // the longer of the two session measurements counts, with a negative gap taken as 0.
        uint32_t silence = 0;
        if (static_cast<int32_t>(i) != local) {
            const int32_t gap = m_Session.GetGap(i, 0);
            const uint32_t oldest = gap > 0 ? static_cast<uint32_t>(gap) : 0u;
            const uint32_t quiet = m_Session.GetSilence(i);
            silence = oldest > quiet ? oldest : quiet;
        }
        // A silence of 3000 ms only puts a name in the box, while 16000 ms after the early turns
        // also removes the player. In a running game the session gives up on the player; in the
        // lobby DropPlayer is used.
        if (silence > limit) {
            if (inGame)
                m_Session.GiveUpOnPlayer(i);
            else
                DropPlayer(static_cast<uint16_t>(i));
        }
        if (silence > 2000) {
            if (!waiting.IsEmpty())
                waiting += ", ";
            waiting += gGameSetup.m_Slots[i].m_Name;
        }
    }
    if (!waiting.IsEmpty())
        waiting = LobbyText(198) + " " + waiting;
    LobbyView& lobby = GetLobbyView();
    // A box already up gets the current names on each call, even when the list is empty; closing
    // it is left to OnLagEnded or the leave button. The button's last argument becomes true once
    // two seconds have passed.
    if (m_LagBoxShown) {
        lobby.SetMessageBoxText(waiting);
        if (static_cast<int32_t>(now - m_LagBoxTime) > 0)
            lobby.SetMessageBoxButton(kLagLeaveButton, 5, true);
        return;
    }
    // If the view refuses the box, the shown flag stays clear and the next call tries again.
    if (waiting.IsEmpty() || !lobby.SetMessageBoxKind(6, inGame ? 0 : 1))
        return;
    lobby.SetMessageBoxButton(kLagLeaveButton, 5, false);
    m_LagBoxTime = now + 2000;
    lobby.SetMessageBoxText(waiting);
    lobby.SetMessageBoxCallback(OnLagLeave, this);
    lobby.ShowMessageBox();
    m_LagBoxShown = 1;
    // This push needs exactly one pop. OnLagLeave and OnLagEnded do it where they clear
    // m_LagBoxShown, which is why both test that flag first.
    Feedback().PushInputMode(1);
}

void NetGameManager::OnLagLeave(int32_t button, void* user)
{
    // Other buttons of the box are ignored and leave the session running.
    if (button != kLagLeaveButton)
        return;
    NetGameManager* self = static_cast<NetGameManager*>(user);
    self->LeaveSession();
    self->CloseSession();
    LobbyView& lobby = GetLobbyView();
    if (lobby.MessageBoxUp() && self->m_LagBoxShown) {
        Feedback().PopInputMode();
        lobby.CloseMessageBox();
        self->m_LagBoxShown = 0;
    }
    // Leaving a running game goes through the game over menu; from the lobby the player returns to
    // the menus.
    if (InGame())
        SetAppState(APP_STATE_GAME_OVER_MENU);
    else
        Feedback().ReturnToMenus();
}

// --- Session events of the lobby --------------------------------------------------------

void NetGameManager::OnLocalPlayerJoined(uint32_t, uint32_t value, void*)
{
    GetLobbyView().LocalPlayerJoined(static_cast<int32_t>(value));
}

void NetGameManager::OnMessage(uint32_t, uint32_t, void* user)
{
    NetGameManager* self = static_cast<NetGameManager*>(user);
    uint32_t player = 0;
    // Takes one message per event. The handle is owned here from now on and has to go back to the
    // pool.
    NetBufferHandle message = self->m_Session.TakeMessage(&player);
    if (message == nullptr)
        return;
    uint32_t size = 0;
    const uint8_t* data = self->m_Pool.GetData(message, &size);
    // A message longer than the buffer is cut to the buffer's size.
    const uint32_t length = size < sizeof self->m_Message ? size : static_cast<uint32_t>(sizeof self->m_Message);
    if (data != nullptr && length != 0)
        memcpy(self->m_Message, data, length);
    // The bytes were copied first because the pool may reuse the buffer after this. Releasing
    // before the length test means a message that is too short is returned as well.
    self->m_Pool.Release(message);
    if (data == nullptr || length < 2)
        return;
    // Command handling reads the sender from the shared command buffer, so it is set for this
    // message and the previous value is put back afterwards.
    const int32_t previous = gNetCommandBuffer.GetSender();
    gNetCommandBuffer.SetSender(static_cast<int32_t>(player));
    HandleSessionMessage(self->m_Message, length);
    gNetCommandBuffer.SetSender(previous);
}

void NetGameManager::OnLagStarted(uint32_t, uint32_t, void* user)
{
    static_cast<NetGameManager*>(user)->m_LagCheckOn = 1;
}

void NetGameManager::OnLagEnded(uint32_t, uint32_t, void* user)
{
    NetGameManager* self = static_cast<NetGameManager*>(user);
    self->m_LagCheckOn = 0;
    LobbyView& lobby = GetLobbyView();
    if (lobby.MessageBoxUp()) {
        lobby.CloseMessageBox();
        // The input mode is popped only if the box was the lag monitor's own; another box had no
        // matching push here.
        if (self->m_LagBoxShown) {
            self->m_LagBoxShown = 0;
            Feedback().PopInputMode();
        }
    }
}

// --- Map files ----------------------------------------------------------------------------

namespace {

// Front_End texts of the map transfers.
constexpr uint32_t kMapArrivedText = 700;
constexpr uint32_t kMapTooLargeText = 701;
constexpr uint32_t kMapDamagedText = 702;
constexpr uint32_t kMapCancelledText = 703;
constexpr uint32_t kMapReceivingText = 704;

void MapChat(uint32_t text, const Z_String& name)
{
    const Z_String line = LobbyText(text) + " " + name;
    ShellLog(line);
    GetLobbyView().ChatLine(-1, line);
}

}  // namespace

// A negative player offers the map to every active peer, otherwise only the given one gets it.
// Nothing is offered unless this machine is the host and can read the map file to compute its CRC.
void NetGameManager::OfferMap(int32_t player)
{
    if (!m_Session.IsHost() || gGameSetup.m_MapName.IsEmpty())
        return;
    const Z_String path = LobbyMapPath(gGameSetup.m_MapName);
    uint32_t crc = 0;
    if (!MapFileCrc(path, crc))
        return;
    for (uint32_t p = 0; p < NET_PLAYER_SLOTS; ++p) {
        if ((player >= 0 && p != static_cast<uint32_t>(player)) || static_cast<int32_t>(p) == GetLocalPlayerId() ||
            m_Session.GetPeerState(p) != PEER_ACTIVE)
            continue;
        // A map offered to the player before (the host chose another since)
        // gives way to this one.
        for (size_t i = m_MapOffers.size(); i-- > 0;)
            if (m_MapOffers[i].player == p) {
                // The loop runs from the end, so erasing an entry does not move those still to be
                // visited.
                m_Session.CancelTransfer(m_MapOffers[i].id, SESSION_FILE_CANCELLED);
                m_MapOffers.erase(m_MapOffers.begin() + static_cast<std::ptrdiff_t>(i));
            }
        // The CRC travels as the value of the offer: the receiver uses it to recognise a map it
        // already has and to check the finished download. The final 0 is the flags value
        // ConsiderMapOffer insists on.
        const uint32_t id = m_Session.OfferFile(p, path, gGameSetup.m_MapName.GetUtf8().c_str(), crc, 0);
        // An id of 0 means no offer was made, so there is nothing to track.
        if (id != 0)
            m_MapOffers.push_back(MapOffer{id, p});
    }
}

void NetGameManager::OnFileOffer(uint32_t, uint32_t value, void* user)
{
    static_cast<NetGameManager*>(user)->ConsiderMapOffer(value);
}

void NetGameManager::ConsiderHeldMapOffer()
{
    const uint32_t held = m_HeldMapOffer;
    // Cleared before the offer is considered, because ConsiderMapOffer may put the same offer on
    // hold again.
    m_HeldMapOffer = 0;
    if (held != 0)
        ConsiderMapOffer(held);
}

// Decides on one offer by its id: reject it, hold it until the map record names it, use a file
// already here, or start the download. The checks on sender and name come before any path is
// formed from the offered name.
void NetGameManager::ConsiderMapOffer(uint32_t value)
{
    struct Find
    {
        uint32_t id;
        bool found;
        SessionTransfer transfer;
    } find{value, false, {}};
    m_Session.EnumerateOffers(
        [](const SessionTransfer& t, void* u) {
            Find* f = static_cast<Find*>(u);
            if (!f->found && !t.outgoing && t.id == f->id) {
                // Copied out because the record is needed after the enumeration has ended.
                f->transfer = t;
                f->found = true;
            }
        },
        &find);
    if (!find.found)
        return;
    const SessionTransfer& t = find.transfer;
    Z_String name;
    name.AssignUtf8(t.name);
    // Map files come from the host only, under a bare level name.
    if (t.flags != 0 || static_cast<int32_t>(t.player) != m_Session.GetHostId() ||
        !IsBareName(name, LOBBY_MAP_NAME_MAX) || !IsLevelFileName(name) || m_MapReceipt.id != 0) {
        // A download already under way also leads here: one map receipt is kept at a time.
        m_Session.RejectFile(value, SESSION_FILE_UNWANTED);
        return;
    }
    // Only the map the game asked for. The host offers it before its map
    // record reaches this player, so an offer of another name waits for the
    // record (the newest one waiting).
    if (!name.IsEqual(gGameSetup.m_MapName)) {
        // Only one offer can wait, so the older one is answered before its id is overwritten. The
        // same offer arriving again is simply kept.
        if (m_HeldMapOffer != 0 && m_HeldMapOffer != value)
            m_Session.RejectFile(m_HeldMapOffer, SESSION_FILE_UNWANTED);
        m_HeldMapOffer = value;
        return;
    }
    if (m_HeldMapOffer == value)
        m_HeldMapOffer = 0;
    // Written only as a new file: never over a file this player has (a
    // shipped level, the level archives' levels, the player's own map of
    // that name), which the transfer could not give back. A file of the
    // name that is another map (another size, or the same size with another
    // CRC-32 than the offer's) stays as it is, and the host's map comes
    // beside it under a name of its own, which this game plays.
    const MapFileChoice choice = ChooseMapFile(name, t.size, t.value);
    if (choice.decision == MAP_FILE_HELD) {
        m_Session.RejectFile(value, SESSION_FILE_UNWANTED);
        // Remembers which local file stands for the host's map name; MapFileHere answers from this
        // pair.
        m_MapHere = MapHere{name, choice.file};
        if (!choice.file.IsEqual(name)) {
            ShellLog(Z_String("Lobby: map %s is played from %s here", name, choice.file));
            GetLobbyView().MapChanged();
        }
        return;
    }
    if (choice.decision == MAP_FILE_NO_ROOM) {
        // No name left for a copy: the player cannot have the host's map.
        m_Session.RejectFile(value, SESSION_FILE_UNWANTED);
        // An empty file name records that this player has no file for the map, and MapFileHere
        // then returns an empty name.
        m_MapHere = MapHere{name, Z_String()};
        GetLobbyView().SetMapPresent(0);
        ShellLog(Z_String("Lobby: map %s differs here and no name is left for the host's", name));
        MapChat(kMapCancelledText, name);
        return;
    }
    // Tested only after the choice of file, so a large map that is already present can still be
    // played.
    if (t.size > LOBBY_MAP_FILE_MAX) {
        m_Session.RejectFile(value, SESSION_FILE_TOO_LARGE);
        MapChat(kMapTooLargeText, name);
        return;
    }
    if (!m_Session.AcceptFile(value, LobbyMapPath(choice.file))) {
        MapChat(kMapCancelledText, name);
        return;
    }
    if (!choice.file.IsEqual(name))
        ShellLog(Z_String("Lobby: map %s differs here, the host's comes as %s", name, choice.file));
    // The map counts as not chosen while it downloads. OnFileReceived puts the name back if it is
    // still empty, so a map selected in the meantime is not overwritten.
    gGameSetup.m_MapName.Empty();
    GetLobbyView().SetMapPresent(0);
    m_MapReceipt.id = value;
    m_MapReceipt.crc = t.value;
    m_MapReceipt.name = name;
    m_MapReceipt.file = choice.file;
    MapChat(kMapReceivingText, name);
}

// Translates the game's map name to the file used on this machine. A name other than the recorded
// one comes back unchanged.
Z_String NetGameManager::MapFileHere(const Z_String& name) const
{
    return !name.IsEmpty() && name.IsEqual(m_MapHere.name) ? m_MapHere.file : name;
}

void NetGameManager::OnFileReceived(uint32_t, uint32_t value, void* user)
{
    NetGameManager* self = static_cast<NetGameManager*>(user);
    // Only the map download being tracked is handled; the test for 0 keeps an empty receipt from
    // matching.
    if (value != self->m_MapReceipt.id || value == 0)
        return;
    // Copied and then cleared, so whether the check below passes or fails, a later offer can be
    // accepted.
    const MapReceipt receipt = self->m_MapReceipt;
    self->m_MapReceipt = MapReceipt();
    // The file is the new one the transfer wrote; bytes that are not the
    // offer's go.
    const Z_String path = LobbyMapPath(receipt.file);
    uint32_t crc = 0;
    if (!MapFileCrc(path, crc) || crc != receipt.crc) {
        Z_DeleteFile(path);
        MapChat(kMapDamagedText, receipt.name);
        return;
    }
    MapChat(kMapArrivedText, receipt.file);
    if (gGameSetup.m_MapName.IsEmpty())
        gGameSetup.m_MapName = receipt.name;
    // If another map was selected during the download, the file stays on disk but the record of
    // the current map is left alone.
    if (gGameSetup.m_MapName.IsEqual(receipt.name))
        self->m_MapHere = MapHere{receipt.name, receipt.file};
    GetLobbyView().MapChanged();
}

// Forgets an offer and returns the player it was made to, or -1 if the id is not listed. Each way
// an offer can end passes through here.
int32_t NetGameManager::TakeMapOffer(uint32_t id)
{
    for (size_t i = 0; i < m_MapOffers.size(); ++i)
        if (m_MapOffers[i].id == id) {
            const int32_t player = static_cast<int32_t>(m_MapOffers[i].player);
            m_MapOffers.erase(m_MapOffers.begin() + static_cast<std::ptrdiff_t>(i));
            return player;
        }
    return -1;
}

// A rejection only removes the record and does not drop the player, since a player who already has
// the map rejects the offer too.
void NetGameManager::OnFileRejected(uint32_t, uint32_t value, void* user)
{
    static_cast<NetGameManager*>(user)->TakeMapOffer(value);
}

void NetGameManager::OnFileSent(uint32_t, uint32_t value, void* user)
{
    static_cast<NetGameManager*>(user)->TakeMapOffer(value);
    // The receiver emptied its map name when the download began, so the map record is sent once
    // more after the file.
    gNetCommandBuffer.SendMap(gGameSetup.m_MapName);
}

// The other side ended a map transfer: a player that cannot have the map
// cannot play and leaves the session; this player is told when its own
// download ended.
void NetGameManager::OnTransferCancelled(uint32_t, uint32_t value, void* user)
{
    NetGameManager* self = static_cast<NetGameManager*>(user);
    // This player's own download is tested first; the test for 0 is needed because an idle receipt
    // has id 0.
    if (value != 0 && value == self->m_MapReceipt.id) {
        MapChat(kMapCancelledText, self->m_MapReceipt.name);
        self->m_MapReceipt = MapReceipt();
        return;
    }
    const int32_t player = self->TakeMapOffer(value);
    // An id that is not among the offers gives -1, and nobody is dropped.
    if (player >= 0)
        self->DropPlayer(static_cast<uint16_t>(player));
}
