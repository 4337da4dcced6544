/*
 * Converts a GameSetup to and from the fixed-size settings block in a saved game's head.
 * BuildSettingsBlock and ApplySettingsBlock walk the same fields in the same order with no tags
 * between them, so a change to one must be mirrored in the other and in SAVE_SETTINGS_BLOCK_BYTES.
 * Reading also checks the slots, the map and script names and the game type before it accepts the
 * block. The host address and the synced-player count are written but not restored.
 */
#include "Game/FileNameSanitizer.h"
#include "SaveGame/SaveGameSettings.h"

#include "SaveGame/SaveGameSections.h"
#include "SaveGame/SaveGameStream.h"
#include "Game/GameSetup.h"

namespace {

// The part of a map path after its last backslash.
Z_String MapFileName(const Z_String& path)
{
    const char16_t* wide = path.GetWide();
    const uint32_t length = path.GetLength();
    uint32_t start = 0;
    // Either kind of slash ends a folder part, so maps\a/b.map gives b.map, and a text with
    // neither is kept whole.
    for (uint32_t i = 0; i < length; ++i)
        if (wide[i] == u'\\' || wide[i] == u'/')
            start = i + 1;
    Z_String name;
    name.Assign(wide != nullptr ? wide + start : nullptr, length - start);
    return name;
}

constexpr uint32_t kNameChars = 255;

}  // namespace

void BuildSettingsBlock(const GameSetup& setup, SaveGameWriter& out)
{
    out.TextField(MapFileName(setup.m_MapName));
    out.TextField(setup.m_ScriptName);
    out.TextField(setup.m_GameName);
    out.U32(setup.m_LateJoinFlag);
    out.TextField(setup.m_Password);
    out.TextField(setup.m_SavedGamePath);
    out.I32(setup.GameType);
    Z_String address;
    if (setup.m_HostAddress.IsSet())
        setup.m_HostAddress.ToText(address);
    out.TextField(address);
    out.Zeros(4);
    out.U32(setup.m_FreshStart);
    out.U32(setup.m_SyncedPlayers);
    out.U32(setup.m_PlaceLevelObjects);
    out.U32(setup.m_GameSeed);
    // ApplySettingsBlock reads this place into m_StartNetTurn, so a block written here gives a
    // start turn of 0.
    out.U32(0);
    out.U16(static_cast<uint16_t>(setup.m_StartMode));
    const uint16_t options[8] = {setup.m_OptionC4,       setup.m_TimeLimit, setup.m_ArmyLevel, setup.m_TownLevel,
                                 setup.m_StartResources, setup.m_OptionCE,  setup.m_OptionD0,  setup.m_RiceWatering};
    for (uint16_t o : options)
        out.U16(o);
    // The start mode and eight options take 18 bytes; these two bring the run to 20, a multiple of
    // four.
    out.Zeros(2);
    for (uint32_t v : setup.m_SlotValue)
        out.U32(v);
    out.U32(setup.m_SlotLevels);
    out.U32(setup.m_TeamStarts);
    for (const GameSetupSlot& s : setup.m_Slots) {
        out.U32(s.m_bUsed);
        out.TextField(s.m_Name);
        out.U32(s.m_EffectiveLevel);
        out.U32(s.m_RequestedLevel);
        out.U32(s.m_Clan);
        out.U16(s.m_Team);
        out.Zeros(2);
        out.U32(s.m_bClanGroup);
        out.U16(s.m_Colour);
        out.Zeros(2);
        out.U32(s.m_SlotState);
        out.U32(s.m_AiProfileIndex);
    }
}

// Fields go straight into setup as they are read, so after a false return it may be partly
// overwritten and must not be used as a valid set-up.
bool ApplySettingsBlock(GameSetup& setup, SaveGameReader& in)
{
    // The block need not begin at position 0, so its size is taken as a difference: from 17 it
    // must end at 8669.
    const uint32_t start = in.Position();
    Z_String address;
    in.TextField(setup.m_MapName);
    in.TextField(setup.m_ScriptName);
    in.TextField(setup.m_GameName);
    setup.m_LateJoinFlag = in.U32();
    in.TextField(setup.m_Password);
    in.TextField(setup.m_SavedGamePath);
    setup.GameType = in.I32();
    in.TextField(address);
    in.Skip(4);
    setup.m_FreshStart = in.U32();
    // Read only to move past the stored count, which the next line replaces with 0.
    in.U32();
    setup.m_SyncedPlayers = 0;
    setup.m_PlaceLevelObjects = in.U32();
    setup.m_GameSeed = in.U32();
    setup.m_StartNetTurn = in.U32();
    setup.m_StartMode = in.U16();
    uint16_t* options[8] = {&setup.m_OptionC4,       &setup.m_TimeLimit, &setup.m_ArmyLevel, &setup.m_TownLevel,
                            &setup.m_StartResources, &setup.m_OptionCE,  &setup.m_OptionD0,  &setup.m_RiceWatering};
    for (uint16_t* o : options)
        *o = in.U16();
    in.Skip(2);
    for (uint32_t& v : setup.m_SlotValue)
        v = in.U32();
    setup.m_SlotLevels = in.U32();
    setup.m_TeamStarts = in.U32();
    for (GameSetupSlot& s : setup.m_Slots) {
        s.m_bUsed = in.U32();
        in.TextField(s.m_Name);
        s.m_EffectiveLevel = in.U32();
        s.m_RequestedLevel = in.U32();
        s.m_Clan = in.U32();
        s.m_Team = in.U16();
        in.Skip(2);
        s.m_bClanGroup = in.U32();
        s.m_Colour = in.U16();
        in.Skip(2);
        s.m_SlotState = in.U32();
        s.m_AiProfileIndex = in.U32();
        // Neither flag is stored in the block, so both are reset rather than left at what setup
        // held before.
        s.m_bReady = 0;
        s.m_bClanWasRandom = 0;
        // Tested before the range checks, so a failed read is not reported as a bad clan or slot.
        if (!in.Ok())
            return false;
        if (s.m_Clan != 0 && s.m_Clan != 2 && s.m_Clan != 3 && s.m_Clan != 5)
            return in.Fail("a player slot names no clan");
        if (s.m_Colour > 7 || s.m_SlotState > SLOT_STATE_HUMAN || s.m_Team > 10)
            return in.Fail("a player slot is out of range");
    }
    if (!in.Ok() || in.Position() - start != SAVE_SETTINGS_BLOCK_BYTES)
        return in.Fail("the settings block is cut short");
    // Names that the level start turns into paths.
    if (!IsBareName(setup.m_MapName, kNameChars))
        return in.Fail("the map name is not a plain file name");
    // An empty script name is accepted without the name check; the map name above gets no such
    // exception.
    if (!setup.m_ScriptName.IsEmpty() && !IsBareName(setup.m_ScriptName, kNameChars))
        return in.Fail("the mission-script name is not a plain name");
    if (setup.GameType < GAME_TYPE_NONE || setup.GameType > GAME_TYPE_JOIN)
        return in.Fail("the game type is out of range");
    return true;
}
