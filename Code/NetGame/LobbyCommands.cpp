/*
 * Carries out the lobby records that players send before a game: chat, slot settings, game
 * options, map choice, start and kick. An executor typically checks the record's form, then
 * whether the game has started and whether the sender has the right, and then changes the shared
 * game setup and refreshes the lobby view. On the host, many changes also renew the server report
 * and settings string. Executors return 0 for a malformed record and nonzero for a consumed one,
 * even if it was ignored. They must be installed before records arrive, and the announcing helpers
 * at the end send records that come back through them.
 */
#include "Game/FileNameSanitizer.h"
#include "NetGame/LobbyCommands.h"

#include <cmath>
#include <set>

#include "AI/AIPlayerProfileManager.h"
#include "Game/FrontEndText.h"
#include "Game/GameFeedback.h"
#include "Game/GameSetup.h"
#include "Game/ProgramLog.h"
#include "NetGame/LobbyView.h"
#include "NetGame/MapFiles.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

namespace {

constexpr uint32_t kLobbySlots = 8;

uint32_t sRefused = 0;

bool Started()
{
    // A nonzero start turn doubles as the "game has started" flag, which is why ExecStartGame
    // ignores a start record with turn 0.
    return gGameSetup.m_StartNetTurn != 0;
}

int32_t Sender()
{
    return gNetCommandBuffer.GetSender();
}

bool FromHost()
{
    const int32_t host = gNetGameManager.GetSession().GetHostId();
    // A negative host id means no host is known. Without the first test, a negative sender id
    // could match it and gain the host's rights.
    return host >= 0 && Sender() == host;
}

// Logs a record that its sender may not send; it then executes nothing.
bool Refuse(uint32_t id, int32_t slot)
{
    ++sRefused;
    ShellLog(Z_String("Lobby record %d from player %d for slot %d ignored: the sender may not change it", id, Sender(),
                      slot));
    // The constant false lets the permission checks end in "|| Refuse(...)", so that a refusal is
    // counted and logged exactly when the other conditions fail.
    return false;
}

bool HostOnly(uint32_t id)
{
    return FromHost() || Refuse(id, -1);
}

// Player ids and slot indexes share one numbering: player 3 may change slot 3, and the host may
// change any slot.
bool MayChangeSlot(uint32_t id, uint32_t slot)
{
    return FromHost() || Sender() == static_cast<int32_t>(slot) || Refuse(id, static_cast<int32_t>(slot));
}

// On the host: the server-list report and the settings string follow.
void HostUpdates()
{
    if (!gNetGameManager.GetSession().IsHost())
        return;
    GetLobbyView().ReportStateChanged();
    gNetGameManager.BuildSettingsString();
}

void SystemChat(const Z_String& line)
{
    GetLobbyView().ChatLine(-1, line);
}

// The text of a record from textAt: 16-bit units up to the terminator within
// limit. The bytes consumed up to and with the terminator; 0 without one.
uint32_t ReadText(const uint8_t* record, uint32_t textAt, uint32_t limit, Z_String& out)
{
    // With textAt 2 and the text "Hi", the units lie at 2 and 4 and the terminator at 6, so count
    // is 2 and the result 8. An empty text still returns textAt + 2, which keeps 0 free to mean
    // malformed.
    for (uint32_t p = textAt; p + 2 <= limit; p += 2) {
        if (Z_ReadLE16(record + p) != 0)
            continue;
        const uint32_t count = (p - textAt) / 2;
        char16_t units[256];
        // The array holds 256 units, so texts of up to 255 are accepted and longer ones count as
        // malformed.
        if (count >= sizeof units / sizeof units[0])
            return 0;
        for (uint32_t i = 0; i < count; ++i)
            units[i] = static_cast<char16_t>(Z_ReadLE16(record + textAt + 2 * i));
        out.Assign(units, count);
        return p + 2;
    }
    return 0;
}

// Control characters are taken out of a name shown to every player.
void StripControls(Z_String& text)
{
    Z_String clean;
    const uint32_t length = text.GetLength();
    const char16_t* wide = text.GetWide();
    for (uint32_t i = 0; i < length; ++i)
        if (wide[i] >= 0x20 && wide[i] != 0x7F)
            clean += Z_String(wide[i]);
    text = clean;
}

GameSetupSlot* SlotOf(const uint8_t* record, uint32_t* index)
{
    const uint32_t slot = Z_ReadLE16(record + 2);
    // *index stays unwritten for a slot of 8 or more, so callers start it at 0 and must test the
    // returned pointer first.
    if (slot >= kLobbySlots)
        return nullptr;
    *index = slot;
    return &gGameSetup.m_Slots[slot];
}

// The slot that a slot record may change; null when it changes nothing, with
// *result the executor's answer (0 malformed, 1 consumed).
GameSetupSlot* SlotToChange(const uint8_t* record, uint32_t* index, uint32_t* result)
{
    GameSetupSlot* slot = SlotOf(record, index);
    *result = slot == nullptr ? 0 : 1;
    // The id's top bit is masked off so that the logged id matches the LOBBYCMD constants. The
    // null test has to come before MayChangeSlot, because *index is set only for a valid slot.
    const uint32_t id = Z_ReadLE16(record) & 0x7FFFu;
    if (slot == nullptr || Started() || !MayChangeSlot(id, *index))
        return nullptr;
    return slot;
}

// --- Executors ---------------------------------------------------------------------

uint32_t ExecChat(NetCommandBuffer&, const uint8_t* record, uint32_t size)
{
    Z_String text;
    const uint32_t used = ReadText(record, 2, size, text);
    if (used != 0 && !Started())
        GetLobbyView().ChatLine(Sender(), text);
    return used;
}

// The form is checked before the sender's rights, so a malformed record gives 0 whoever sent it,
// while an ignored one still reports its full length.
uint32_t ExecSlotName(NetCommandBuffer&, const uint8_t* record, uint32_t size)
{
    uint32_t s = 0;
    GameSetupSlot* slot = SlotOf(record, &s);
    Z_String name;
    const uint32_t used = ReadText(record, 4, size, name);
    if (slot == nullptr || used == 0)
        return 0;
    if (Started() || !MayChangeSlot(LOBBYCMD_SLOT_NAME, s))
        return used;
    // Cleaning and shortening come before the comparison, since the stored name went through the
    // same steps. Sending the same name again then causes no chat line.
    StripControls(name);
    if (name.GetLength() > LOBBY_SLOT_NAME_MAX)
        name.Left(static_cast<int32_t>(LOBBY_SLOT_NAME_MAX) - 1);
    if (!slot->m_Name.IsEqual(name)) {
        // An empty old name means the player has just arrived, which gives a different line, and
        // none on that player's own computer. This must run before m_Name is overwritten below.
        if (!slot->m_Name.IsEmpty()) {
            SystemChat(slot->m_Name + " " + LobbyText(213) + " " + name);
        } else if (static_cast<int32_t>(s) != gNetGameManager.GetLocalPlayerId()) {
            SystemChat(name + " " + LobbyText(214));
        }
    }
    slot->m_Name = name;
    GetLobbyView().SlotChanged(static_cast<int32_t>(s));
    HostUpdates();
    return used;
}

uint32_t ExecSlotLevel(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    uint32_t s = 0;
    GameSetupSlot* slot = SlotOf(record, &s);
    const uint16_t level = Z_ReadLE16(record + 4);
    if (slot == nullptr || level >= 5)
        return 0;
    if (Started() || !MayChangeSlot(LOBBYCMD_SLOT_LEVEL, s))
        return 1;
    // The requested level is kept even while slot levels are off. A request for 4 then takes
    // effect as 2, and ExecSlotLevels brings the 4 back when the option is switched on.
    slot->m_EffectiveLevel = gGameSetup.m_SlotLevels ? level : 2;
    slot->m_RequestedLevel = level;
    GetLobbyView().SlotChanged(static_cast<int32_t>(s));
    HostUpdates();
    return 1;
}

uint32_t ExecSlotClan(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    uint32_t s = 0;
    GameSetupSlot* slot = SlotOf(record, &s);
    const uint16_t clan = Z_ReadLE16(record + 4);
    const uint32_t rem = clan % 6u;
    // Remainders 1 and 4 are rejected, leaving 0, 2, 3 and 5. Clan 8 has remainder 2 and sets
    // m_bClanGroup to 1, clan 5 sets it to 0, and clan 7 is malformed.
    if (slot == nullptr || rem == 1 || rem == 4)
        return 0;
    if (Started() || !MayChangeSlot(LOBBYCMD_SLOT_CLAN, s))
        return 1;
    slot->m_Clan = clan;
    slot->m_bClanWasRandom = Z_ReadLE32(record + 6);
    slot->m_bClanGroup = (rem == 2 || rem == 3) ? 1 : 0;
    GetLobbyView().SlotChanged(static_cast<int32_t>(s));
    HostUpdates();
    return 1;
}

// The map name starts at byte 10, and the four bytes at 6 hold the file size that the local copy
// is compared with.
uint32_t ExecMap(NetCommandBuffer&, const uint8_t* record, uint32_t size)
{
    Z_String name;
    const uint32_t used = ReadText(record, 10, size, name);
    if (used == 0)
        return 0;
    if (Started() || !HostOnly(LOBBYCMD_MAP))
        return used;
    // The name becomes part of a path in LobbyMapPath, so even the host may send just a bare file
    // name. An empty name skips the test and clears the choice.
    if (!name.IsEmpty() && !IsBareName(name, LOBBY_MAP_NAME_MAX)) {
        Refuse(LOBBYCMD_MAP, -1);
        return used;
    }
    // Repeating the current name does nothing, so the host makes no new offer and the other
    // players see no second chat line.
    if (name.IsEqual(gGameSetup.m_MapName))
        return used;
    gGameSetup.m_MapName = name;
    const Z_String display = GetLobbyView().MapDisplayName(name);
    GetLobbyView().MapChanged();
    // A player without this map (or with another file of its name) stays in
    // the room, not ready, while the host's copy comes (the host offers it
    // below, and again with its send-map button). A copy of the host's map
    // received before stands for it.
    uint32_t size32 = 0;
    const Z_String here = gNetGameManager.MapFileHere(name);
    // The copy counts as missing if no local file stands for the name, its size cannot be read, or
    // the size differs from the host's. Contents are not compared here.
    if (here.IsEmpty() || !Z_GetFileSize(LobbyMapPath(here), size32) || size32 != Z_ReadLE32(record + 6)) {
        GetLobbyView().SetMapPresent(0);
        ShellLog(Z_String("Lobby: map %s missing here, waiting for the host's copy", name));
    }
    if (gNetGameManager.GetSession().IsHost()) {
        gNetGameManager.OfferMap(-1);
        HostUpdates();
    } else {
        SystemChat(LobbyText(215) + " " + display);
        // An offer held back earlier is looked at again now that m_MapName holds the new name.
        gNetGameManager.ConsiderHeldMapOffer();
    }
    return used;
}

uint32_t ExecStartGame(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    if (Started() || !HostOnly(LOBBYCMD_START_GAME))
        return 1;
    const uint32_t turn = Z_ReadLE32(record + 2);
    // Storing 0 would leave Started() false, and lobby records would go on changing the setup of a
    // running game.
    if (turn == 0)
        return 1;
    std::set<uint16_t> teams;
    uint32_t used = 0;
    for (uint32_t s = 0; s < kLobbySlots; ++s) {
        const GameSetupSlot& slot = gGameSetup.m_Slots[s];
        if (!slot.m_bUsed)
            continue;
        ++used;
        teams.insert(slot.m_Team);
        // One used slot that is not ready stops the start, and the room buttons come back so that
        // the host can try again.
        if (!slot.m_bReady) {
            GetLobbyView().EnableRoomButtons(1);
            return 1;
        }
    }
    // At least two slots must be used, and they may not all share one nonzero team. Teams {2, 2}
    // stop the start, while {0, 0} and {1, 2} pass, so players on team 0 do not count as allies.
    if (used < 2 || (teams.size() == 1 && *teams.begin() != 0)) {
        GetLobbyView().EnableRoomButtons(1);
        return 1;
    }
    LobbyView& lobby = GetLobbyView();
    lobby.CloseTopScreen();
    gNetGameManager.SetOpen(false);
    if (gNetGameManager.GetSession().IsHost() && lobby.IsReporting()) {
        // The final report has to go out before StopReporting ends the reports.
        lobby.ReportStateChanged();
        lobby.StopReporting();
    }
    gGameSetup.m_PlaceLevelObjects = 0;
    // From here on Started() is true, and lobby records other than a kick no longer change
    // anything.
    gGameSetup.m_StartNetTurn = turn;
    gGameSetup.m_GameSeed = Z_ReadLE32(record + 6);
    // This computer plays the host's map from the file that holds it here
    // (a copy received beside the player's own file of the name, say).
    gGameSetup.m_MapName = gNetGameManager.MapFileHere(gGameSetup.m_MapName);
    // The CRC is just logged and decides nothing. Logs from two computers can be compared to see
    // whether they loaded the same map file.
    uint32_t crc = 0;
    if (MapFileCrc(LobbyMapPath(gGameSetup.m_MapName), crc))
        ShellLog(Z_String("Lobby: the game starts on map %s, CRC-32 %08x", gGameSetup.m_MapName, crc));
    else
        ShellLog(Z_String("Lobby: the game starts on map %s, which cannot be read here", gGameSetup.m_MapName));
    lobby.LoadLevel();
    return 1;
}

uint32_t ExecSlotReady(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    uint32_t s = 0, result = 0;
    GameSetupSlot* slot = SlotToChange(record, &s, &result);
    if (slot == nullptr)
        return result;
    const uint32_t ready = Z_ReadLE32(record + 4);
    // An unchanged flag redraws nothing, and a changed one brings no host updates, unlike the team
    // and clan group records.
    if (slot->m_bReady != ready) {
        slot->m_bReady = ready;
        GetLobbyView().SlotChanged(static_cast<int32_t>(s));
    }
    return 1;
}

uint32_t ExecSlotTeam(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    uint32_t s = 0, result = 0;
    GameSetupSlot* slot = SlotToChange(record, &s, &result);
    if (slot == nullptr)
        return result;
    slot->m_Team = Z_ReadLE16(record + 4);
    GetLobbyView().SlotChanged(static_cast<int32_t>(s));
    HostUpdates();
    return 1;
}

uint32_t ExecSlotClanGroup(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    uint32_t s = 0, result = 0;
    GameSetupSlot* slot = SlotToChange(record, &s, &result);
    if (slot == nullptr)
        return result;
    // Replaces the value that ExecSlotClan derived from the clan number, so the later of the two
    // records wins.
    slot->m_bClanGroup = Z_ReadLE32(record + 4);
    GetLobbyView().SlotChanged(static_cast<int32_t>(s));
    HostUpdates();
    return 1;
}

uint32_t ExecSlotColour(NetCommandBuffer& buffer, const uint8_t* record, uint32_t)
{
    uint32_t s = 0, result = 0;
    GameSetupSlot* slot = SlotToChange(record, &s, &result);
    if (slot == nullptr)
        return result;
    const uint16_t colour = Z_ReadLE16(record + 4);
    slot->m_Colour = colour;
    // The wish is stored on every computer first, even if the colour is taken, and the host alone
    // settles the clash by sending a correction. If slot 1 asks for 3 and slot 0 has it, the host
    // sends 0. That colour is free when the correction is executed, so no further one follows.
    if (gNetGameManager.GetSession().IsHost()) {
        const uint16_t free = FindFreeSlotValue(colour, static_cast<uint16_t>(s));
        if (free != colour)
            buffer.SendSlotColour(free, static_cast<uint16_t>(s));
    }
    GetLobbyView().SlotChanged(static_cast<int32_t>(s));
    return 1;
}

// The option records: where the value goes and what follows.
struct OptionRecord
{
    uint16_t id;
    bool refresh;
    bool hostUpdates;
};

// Most options keep 16 bits, while the start mode and game speed have wider fields. ExecOption
// reads a 16-bit value, so those two also receive at most 65535. An unknown id changes nothing.
void StoreOption(uint16_t id, uint32_t value)
{
    GameSetup& g = gGameSetup;
    const uint16_t v16 = static_cast<uint16_t>(value);
    switch (id) {
    case LOBBYCMD_OPTION_C0:
        g.m_StartMode = value;
        break;
    case LOBBYCMD_OPTION_C4:
        g.m_OptionC4 = v16;
        break;
    case LOBBYCMD_OPTION_C6:
        g.m_TimeLimit = v16;
        break;
    case LOBBYCMD_OPTION_C8:
        g.m_ArmyLevel = v16;
        break;
    case LOBBYCMD_OPTION_CA:
        g.m_TownLevel = v16;
        break;
    case LOBBYCMD_START_RESOURCES:
        g.m_StartResources = v16;
        break;
    case LOBBYCMD_OPTION_CE:
        g.m_OptionCE = v16;
        break;
    case LOBBYCMD_OPTION_D0:
        g.m_OptionD0 = v16;
        break;
    case LOBBYCMD_RICE_WATERING:
        g.m_RiceWatering = v16;
        break;
    case LOBBYCMD_OPTION_D4:
        g.m_OptionD4 = v16;
        break;
    case LOBBYCMD_GAME_SPEED:
        g.m_GameSpeed = value;
        break;
    default:
        break;
    }
}

uint32_t ExecOption(NetCommandBuffer& buffer, const uint8_t* record, uint32_t)
{
    (void)buffer;
    // One executor serves eleven option ids, so it reads the id back from the record to know which
    // field to set.
    const uint16_t id = Z_ReadLE16(record) & 0x7FFF;
    if (Started() || !HostOnly(id))
        return 1;
    StoreOption(id, Z_ReadLE16(record + 2));
    // C4 changes only its word; CA and the time limit redraw nothing.
    if (id == LOBBYCMD_OPTION_C4)
        return 1;
    if (id != LOBBYCMD_OPTION_CA && id != LOBBYCMD_OPTION_C6)
        GetLobbyView().OptionChanged(id);
    HostUpdates();
    return 1;
}

// The name is limited just by ReadText, to 255 units; unlike a slot name it is not shortened
// further.
uint32_t ExecGameName(NetCommandBuffer&, const uint8_t* record, uint32_t size)
{
    Z_String name;
    const uint32_t used = ReadText(record, 2, size, name);
    if (used == 0)
        return 0;
    if (Started() || !HostOnly(LOBBYCMD_GAME_NAME))
        return used;
    StripControls(name);
    gGameSetup.m_GameName = name;
    HostUpdates();
    return used;
}

uint32_t ExecSlotLevels(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    if (Started() || !HostOnly(LOBBYCMD_SLOT_LEVELS))
        return 1;
    const uint32_t on = Z_ReadLE32(record + 2);
    gGameSetup.m_SlotLevels = on;
    SystemChat(LobbyText(on ? 236 : 237));
    for (uint32_t s = 0; s < kLobbySlots; ++s) {
        GameSetupSlot& slot = gGameSetup.m_Slots[s];
        // All eight slots are recomputed, used or not. Switching off forces level 2 but leaves
        // m_RequestedLevel alone, so switching on again restores each choice.
        slot.m_EffectiveLevel = on ? slot.m_RequestedLevel : 2;
        GetLobbyView().SlotChanged(static_cast<int32_t>(s));
    }
    HostUpdates();
    return 1;
}

uint32_t ExecTeamStarts(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    if (Started() || !HostOnly(LOBBYCMD_TEAM_STARTS))
        return 1;
    const uint32_t on = Z_ReadLE32(record + 2);
    gGameSetup.m_TeamStarts = on;
    SystemChat(LobbyText(on ? 238 : 239));
    HostUpdates();
    return 1;
}

uint32_t ExecSlotState(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    uint32_t s = 0;
    GameSetupSlot* slot = SlotOf(record, &s);
    const uint16_t state = Z_ReadLE16(record + 4);
    if (slot == nullptr || state > SLOT_STATE_HUMAN)
        return 0;
    // Asking for the state a slot already has is consumed without effect, so a repeated record
    // cannot reset a computer player's settings.
    if (Started() || !HostOnly(LOBBYCMD_SLOT_STATE) || slot->m_SlotState == state)
        return 1;
    const uint16_t s16 = static_cast<uint16_t>(s);
    const bool present = gNetGameManager.IsPlayerPresent(static_cast<int32_t>(s));
    const bool local = static_cast<int32_t>(s) == gNetGameManager.GetLocalPlayerId();
    switch (state) {
    case SLOT_STATE_OPEN:
        // A slot with a player in it cannot simply be opened; the record is consumed and the
        // player stays.
        if (present)
            return 1;
        gNetGameManager.OpenSlot(s16);
        gGameSetup.ResetSlot(s);
        slot->m_SlotState = SLOT_STATE_OPEN;
        break;
    case SLOT_STATE_COMPUTER:
        if (present) {
            // The kick line uses the slot's name, so it must come before anything that clears the
            // slot. The named player's own computer shows the line but drops nobody.
            AnnounceKick(s16);
            if (!local) {
                slot->m_SlotState = SLOT_STATE_COMPUTER;
                gNetGameManager.DropPlayer(s16);
            }
        } else {
            // The reset has to come first, since the values below would otherwise be wiped. The
            // colour left by the reset is the first choice, and FindFreeSlotValue replaces it if
            // another used slot has it.
            gGameSetup.ResetSlot(s);
            slot->m_bUsed = 1;
            slot->m_Name = LobbyText(67) + Z_String(static_cast<int32_t>(s));
            slot->m_EffectiveLevel = 2;
            slot->m_Clan = 0;
            slot->m_Colour = FindFreeSlotValue(slot->m_Colour, s16);
            slot->m_Team = 0;
            slot->m_bReady = 1;
            GetLobbyView().SlotSetting(static_cast<int32_t>(s), 0, 2);
            gNetGameManager.CloseSlot(s16);
            slot->m_SlotState = SLOT_STATE_COMPUTER;
        }
        break;
    case SLOT_STATE_CLOSED:
        if (present) {
            AnnounceKick(s16);
            if (!local) {
                slot->m_SlotState = SLOT_STATE_CLOSED;
                gNetGameManager.DropPlayer(s16);
            }
        } else {
            gNetGameManager.CloseSlot(s16);
        }
        gGameSetup.ResetSlot(s);
        // Set again after ResetSlot, so that the closed state holds whatever the reset leaves in
        // the slot.
        slot->m_SlotState = SLOT_STATE_CLOSED;
        break;
    default:
        // A slot becomes human only when a player is really present in it.
        if (!present)
            return 1;
        slot->m_bUsed = 1;
        slot->m_SlotState = SLOT_STATE_HUMAN;
        break;
    }
    GetLobbyView().SlotChanged(static_cast<int32_t>(s));
    HostUpdates();
    return 1;
}

// The named player, on its own machine (a joining client), announces its
// own slot.
uint32_t ExecPlayerSynced(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    if (Started() || !HostOnly(LOBBYCMD_PLAYER_SYNCED))
        return 1;
    const uint16_t player = Z_ReadLE16(record + 2);
    // Every other computer, and the host itself, consumes the record without answering, so a
    // single announcement follows.
    if (static_cast<int32_t>(player) != gNetGameManager.GetLocalPlayerId() || gNetGameManager.GetSession().IsHost())
        return 1;
    if (GetLobbyView().MessageBoxUp())
        GetLobbyView().WithdrawMessageBox();
    AnnounceOwnSlot(player, false);
    return 1;
}

uint32_t ExecSlotAiProfile(NetCommandBuffer&, const uint8_t* record, uint32_t size)
{
    uint32_t s = 0;
    GameSetupSlot* slot = SlotOf(record, &s);
    Z_String name;
    // The slot is at byte 2, the traits start at 4, a 32-bit value is at 48 and the name at 52. A
    // terminator found from 52 on proves that the record reaches past the value at 48.
    const uint32_t used = ReadText(record, 52, size, name);
    if (slot == nullptr || used == 0)
        return 0;
    float traits[AIPlayerProfileManager::TRAIT_COUNT];
    for (uint32_t i = 0; i < AIPlayerProfileManager::TRAIT_COUNT; ++i) {
        traits[i] = Z_ReadLEFloat(record + 4 + 4 * i);
        // One infinite or NaN trait makes the whole record malformed, before any part of the slot
        // or the profile list is changed.
        if (!std::isfinite(traits[i]))
            return 0;
    }
    if (Started() || !HostOnly(LOBBYCMD_SLOT_AI_PROFILE))
        return used;
    StripControls(name);
    slot->m_bUsed = 1;
    slot->m_SlotState = SLOT_STATE_COMPUTER;
    slot->m_Name = name;
    slot->m_AiProfileIndex = AIPlayerProfileManager::RegisterProfile(name, traits);
    slot->m_AiProfileValue = Z_ReadLE32(record + 48);
    GetLobbyView().SlotChanged(static_cast<int32_t>(s));
    return used;
}

// There is no Started() test here, so the host can also remove a player while a game is running.
uint32_t ExecKick(NetCommandBuffer&, const uint8_t* record, uint32_t)
{
    if (!HostOnly(LOBBYCMD_KICK))
        return 1;
    const uint16_t player = Z_ReadLE16(record + 2);
    if (player >= NET_PLAYER_SLOTS)
        return 0;
    if (static_cast<int32_t>(player) == gNetGameManager.GetLocalPlayerId()) {
        // On the kicked player's computer the session is left first. An open message box is
        // withdrawn before the menus return, so that the notice shown afterwards does not compete
        // with it.
        gNetGameManager.LeaveSession();
        LobbyView& lobby = GetLobbyView();
        if (lobby.MessageBoxUp())
            lobby.WithdrawMessageBox();
        Feedback().ReturnToMenus();
        if (lobby.SetMessageBoxKind(0, 0)) {
            lobby.SetMessageBoxText(LobbyText(41));
            lobby.ShowMessageBox();
        }
    } else {
        gNetGameManager.DropPlayer(player);
    }
    return 1;
}

}  // namespace

// The executors are set through a static function, so no buffer object is needed. A new record
// type needs both its executor and a line here.
void InstallLobbyExecutors()
{
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_CHAT, ExecChat);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_SLOT_NAME, ExecSlotName);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_SLOT_LEVEL, ExecSlotLevel);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_SLOT_CLAN, ExecSlotClan);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_MAP, ExecMap);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_START_GAME, ExecStartGame);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_SLOT_READY, ExecSlotReady);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_SLOT_TEAM, ExecSlotTeam);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_SLOT_CLAN_GROUP, ExecSlotClanGroup);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_SLOT_COLOUR, ExecSlotColour);
    for (uint16_t id : {LOBBYCMD_OPTION_C0, LOBBYCMD_OPTION_C4, LOBBYCMD_OPTION_C6, LOBBYCMD_OPTION_C8,
                        LOBBYCMD_OPTION_CA, LOBBYCMD_START_RESOURCES, LOBBYCMD_OPTION_CE, LOBBYCMD_OPTION_D0,
                        LOBBYCMD_RICE_WATERING, LOBBYCMD_OPTION_D4, LOBBYCMD_GAME_SPEED})
        NetCommandBuffer::SetLobbyExecutor(id, ExecOption);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_GAME_NAME, ExecGameName);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_SLOT_LEVELS, ExecSlotLevels);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_TEAM_STARTS, ExecTeamStarts);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_SLOT_STATE, ExecSlotState);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_PLAYER_SYNCED, ExecPlayerSynced);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_SLOT_AI_PROFILE, ExecSlotAiProfile);
    NetCommandBuffer::SetLobbyExecutor(LOBBYCMD_KICK, ExecKick);
}

// Keeps the wanted colour if no other used slot has it, and otherwise takes the lowest free one:
// with 0, 1 and 3 taken, a wish for 3 gives 2. The slot's own colour is not counted as taken.
uint16_t FindFreeSlotValue(uint16_t colour, uint16_t slot)
{
    auto taken = [slot](uint16_t c) {
        for (uint32_t s = 0; s < kLobbySlots; ++s)
            if (s != slot && gGameSetup.m_Slots[s].m_bUsed && gGameSetup.m_Slots[s].m_Colour == c)
                return true;
        return false;
    };
    if (!taken(colour))
        return colour;
    uint16_t c = 0;
    // The search ends by 7 at the latest, because at most seven other slots can hold a colour.
    while (taken(c))
        ++c;
    return c;
}

void AnnounceOwnSlot(uint16_t player, bool host)
{
    const Z_String lobbyName = GetLobbyView().PlayerName();
    const Z_String name = lobbyName.IsEmpty() ? LobbyText(220) : lobbyName;
    uint16_t level = 2, clan = 0, colour = 0;
    uint32_t random = 0;
    GameFeedback::ProfileChoices profile;
    // The profile is looked up by the player's own name, not by the substitute text, so a nameless
    // player keeps level 2, clan 0 and colour 0.
    if (!lobbyName.IsEmpty() && Feedback().FindProfileChoices(lobbyName, profile)) {
        level = static_cast<uint16_t>(profile.level);
        clan = static_cast<uint16_t>(profile.clan);
        colour = static_cast<uint16_t>(profile.colour);
        random = profile.randomClan;
        if (host)
            gGameSetup.m_ChatSound = profile.consoleMode;
        else if (random)
            clan = NetCommandBuffer::DrawRandomClan();
    }
    NetCommandBuffer& b = gNetCommandBuffer;
    // ExecSlotState accepts this record from the host alone, so a client sending it would just be
    // refused and counted.
    if (host)
        b.SendSlotState(SLOT_STATE_HUMAN, player);
    b.SendSlotName(name, player);
    b.SendSlotLevel(level, player);
    b.SendSlotClan(clan, player, random);
    b.SendSlotColour(colour, player);
    b.SendSlotTeam(0, player);
    // Readiness goes last, after the other slot settings have been sent.
    b.SendSlotReady(static_cast<uint32_t>(GetLobbyView().LocalReady()), player);
}

void AnnounceKick(uint16_t slot)
{
    Z_String line;
    // The bound is tested before the slot is read. A slot without a name is called by text 114 and
    // its number instead.
    if (slot < GAME_SETUP_SLOTS && !gGameSetup.m_Slots[slot].m_Name.IsEmpty())
        line = gGameSetup.m_Slots[slot].m_Name;
    else
        line = LobbyText(114) + " " + Z_String(static_cast<int32_t>(slot));
    line += " ";
    line += LobbyText(219);
    GetLobbyView().ChatLine(-1, line);
}

uint32_t GetRefusedLobbyRecords()
{
    // The count runs from program start and is not reset between lobbies.
    return sRefused;
}

// Without a loaded text table the result is an empty string, so messages built from it lose those
// words but still appear.
Z_String LobbyText(uint32_t id)
{
    Z_String text;
    if (const Z_TextTable* table = Z_GetTextTable(gFrontEndText))
        Z_GetText(table, text, id);
    return text;
}

// Joins the path without checking that the file exists; callers find that out when they read its
// size or CRC.
Z_String LobbyMapPath(const Z_String& name)
{
    Z_String path(Z_GetStartupDirectory());
    path += u"\\Levels\\";
    path += name;
    return path;
}

