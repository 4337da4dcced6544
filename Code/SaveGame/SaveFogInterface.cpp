// Saved-game sections of the fog of war's script settings and of the in-game
// interface's visible state.
#include "SaveGame/SaveRestChecks.h"
#include "SaveGame/SaveRestSections.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameFeedback.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/FogOfWar.h"

// --- Fog of war ----------------------------------------------------------------------------

void WriteFogSection(SaveGameWriter& out)
{
    // Layout of the section: version, enabled flag, player count, then the sharing table row by
    // row, row a holding what GetVisionShare gives for a with each b. ReadFogSection takes the
    // words in this same order, so a change here needs a new version number and a branch there.
    out.I32(SAVE_FOG_VERSION);
    out.I32(FogOfWar::IsEnabled());
    out.U32(SAVE_PLAYERS);
    for (uint32_t a = 0; a < SAVE_PLAYERS; ++a)
        for (uint32_t b = 0; b < SAVE_PLAYERS; ++b)
            out.I32(FogOfWar::GetVisionShare(static_cast<int32_t>(a), static_cast<int32_t>(b)));
}

// Reads and range-checks into the record without touching the running fog; ApplyFogSection does
// that later. The present flag is cleared first and set again at the end if nothing failed, so a
// half-read record is not applied.
bool ReadFogSection(SaveGameReader& in, FogSection& out)
{
    out.present = 0;
    out.version = in.Version({100, 101}, "fog of war: bad version number");
    out.enabled = SaveChecks::Range(in, 0, 1, "fog of war: bad flag");
    // Version 100 files end after the enabled flag. Their sharing table is left unread here, and
    // ApplyFogSection then leaves the running one alone.
    if (out.version == 101) {
        SaveChecks::Exact(in, SAVE_PLAYERS, "fog of war: bad player count");
        for (auto& row : out.share)
            for (int32_t& v : row)
                v = SaveChecks::Range(in, 0, 2, "fog of war: bad sharing word");
    }
    out.present = in.Ok() ? 1 : 0;
    return in.Ok();
}

namespace {

// The fog's turn state of the game being loaded, from its section's apply
// to the end of the level start.
bool sFogPending = false;
// Holds the viewers as handles, not pointers, until FinishLoadedFog looks them up.
FogSection sFogTurn;

// The most sight-map words a file may give (a map of 2048 x 2048 vertices).
constexpr uint32_t kMaxFogWords = 2048u * 2048u / 32u;

}  // namespace

// Writes the fog's turn state: the map size in words, two state words, two dirty flags and four
// sight maps per player, and at the end the viewers' handles. The order of the four maps is part
// of the format, because the reader keeps them by index 0 to 3.
void WriteFogExtension(SaveGameWriter& out)
{
    FogOfWar::TurnState t;
    FogOfWar::CaptureTurnState(t);
    const uint32_t words = FogOfWar::GetMapWords();
    out.U32(words);
    out.I32(t.nextPlayer);
    out.I32(t.locked);
    for (uint32_t p = 0; p < SAVE_PLAYERS; ++p) {
        out.I32(t.buildingDirty[p]);
        out.I32(t.unitDirty[p]);
        // Each map takes exactly the announced number of words. One that is shorter is padded with
        // zeros, so a single count serves all the maps: with 1000 words announced and 990 held,
        // the last 10 are written as 0.
        for (const std::vector<uint32_t>* map : {&t.buildingSight[p], &t.unitSight[p], &t.ownSight[p], &t.visible[p]})
            for (uint32_t w = 0; w < words; ++w)
                out.U32(w < map->size() ? (*map)[w] : 0u);
    }
    // An empty viewer slot is kept as -1 instead of being left out, so the list comes back with
    // the same length and order.
    out.U32(static_cast<uint32_t>(t.viewers.size()));
    for (SightedObject* u : t.viewers)
        out.I32(u != nullptr ? static_cast<int32_t>(u->GetHandle()) : -1);
}

// Reads the turn state into the record and sets hasTurnState if all of it was in range. That flag
// is separate from the section's present flag, so a file without this entry still loads its fog
// settings.
bool ReadFogExtension(SaveGameReader& in, FogSection& out)
{
    // One map word stands for four maps of four bytes for each player, 160 bytes with ten players.
    // Count can therefore refuse a size the remaining bytes cannot hold before any map is resized.
    // The largest size, 131072 words, comes to 20971520 bytes, which is charged in 64 bits before
    // the memory is taken.
    const uint32_t words = in.Count(kMaxFogWords, SAVE_PLAYERS * 4 * 4);
    if (!in.Charge(uint64_t(words) * SAVE_PLAYERS * 4 * 4))
        return false;
    // The player after the last one made (10 wraps to 0 at the next turn).
    out.nextPlayer = SaveChecks::Range(in, 0, SAVE_PLAYERS, "fog of war: bad player");
    out.locked = SaveChecks::Range(in, 0, 1, "fog of war: bad flag");
    for (uint32_t p = 0; p < SAVE_PLAYERS && in.Ok(); ++p) {
        out.buildingDirty[p] = SaveChecks::Range(in, 0, 1, "fog of war: bad flag");
        out.unitDirty[p] = SaveChecks::Range(in, 0, 1, "fog of war: bad flag");
        for (std::vector<uint32_t>& map : out.maps[p]) {
            map.resize(words);
            for (uint32_t& w : map)
                w = in.U32();
        }
    }
    // Each viewer is one four-byte handle word, and the list can be no longer than the unit pool.
    out.viewers.resize(in.Count(UNIT_POOL_CAPACITY, 4));
    for (int32_t& h : out.viewers)
        h = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "fog of war: bad viewer");
    out.hasTurnState = in.Ok() ? 1 : 0;
    return in.Ok();
}

// Puts back the turn state that ApplyFogSection set aside. It belongs at the end of the level
// start, when the units the viewer handles name can be looked up. Without a pending state it does
// nothing, and clearing the flag first makes a second call harmless.
void FinishLoadedFog()
{
    if (!sFogPending)
        return;
    sFogPending = false;
    FogOfWar::TurnState t;
    t.nextPlayer = sFogTurn.nextPlayer;
    t.locked = sFogTurn.locked;
    for (uint32_t p = 0; p < SAVE_PLAYERS; ++p) {
        t.buildingDirty[p] = sFogTurn.buildingDirty[p];
        t.unitDirty[p] = sFogTurn.unitDirty[p];
        // The indices follow the writing order: building sight, unit sight, own sight, visible.
        // The maps are moved out, which empties the kept record; it is reset below.
        t.buildingSight[p] = std::move(sFogTurn.maps[p][0]);
        t.unitSight[p] = std::move(sFogTurn.maps[p][1]);
        t.ownSight[p] = std::move(sFogTurn.maps[p][2]);
        t.visible[p] = std::move(sFogTurn.maps[p][3]);
    }
    // A word that names no unit becomes a null entry, so the viewers keep their positions in the
    // list.
    for (int32_t h : sFogTurn.viewers)
        t.viewers.push_back(SaveChecks::Names(h) ? GetObjectByHandle(static_cast<uint16_t>(h), 0) : nullptr);
    sFogTurn = FogSection();
    // A file of another map's size keeps the sight the level start made.
    FogOfWar::RestoreTurnState(t);
}

// Applies the settings at once but only sets the turn state aside for FinishLoadedFog. Resetting
// the kept record first drops anything left from an earlier load, also when this file brings no
// turn state.
void ApplyFogSection(const FogSection& in)
{
    sFogPending = in.hasTurnState != 0;
    sFogTurn = FogSection();
    if (sFogPending) {
        sFogTurn.nextPlayer = in.nextPlayer;
        sFogTurn.locked = in.locked;
        for (uint32_t p = 0; p < SAVE_PLAYERS; ++p) {
            sFogTurn.buildingDirty[p] = in.buildingDirty[p];
            sFogTurn.unitDirty[p] = in.unitDirty[p];
            for (int k = 0; k < 4; ++k)
                sFogTurn.maps[p][k] = in.maps[p][k];
        }
        sFogTurn.viewers = in.viewers;
    }
    if (!in.present)
        return;
    if (FogOfWar::IsEnabled() != in.enabled)
        FogOfWar::SetEnabled(in.enabled);
    if (in.version >= 101)
        for (uint32_t a = 0; a < SAVE_PLAYERS; ++a)
            for (uint32_t b = 0; b < SAVE_PLAYERS; ++b)
                FogOfWar::RestoreVisionShare(static_cast<int32_t>(a), static_cast<int32_t>(b), in.share[a][b]);
    // The switch and the sharing table may have changed, so the sight is marked for renewal. A
    // pending turn state brings its own dirty flags later.
    FogOfWar::MarkAllBuildingSightDirty();
    FogOfWar::MarkAllUnitSightDirty();
}

// --- In-game interface ---------------------------------------------------------------------

void WriteInterfaceSection(SaveGameWriter& out)
{
    GameFeedback::SavedInterface s;
    Feedback().CaptureInterface(s);
    if (s.techniques.GetWordCount() == 0)
        s.techniques.Create(0);
    out.I32(SAVE_INTERFACE_VERSION);
    out.U32(static_cast<uint32_t>(s.fadeMode));
    out.U32(s.fadedOut ? 1u : 0u);
    out.I32(s.goal);
    out.BitArray(s.techniques);
    out.I32(s.demolish);
}

// Each version added words at the end: 101 the goal, 102 the technique bits and the demolish flag.
// A version 100 file gets goal -1 without a word being read for it.
bool ReadInterfaceSection(SaveGameReader& in, InterfaceSection& out)
{
    out.present = 0;
    out.version = in.Version({100, 101, 102}, "interface: bad version number");
    out.fadeMode = SaveChecks::Range(in, 0, 2, "interface: bad fade mode");
    out.hidden = SaveChecks::Range(in, 0, 1, "interface: bad flag");
    out.goal = out.version >= 101 ? SaveChecks::Range(in, -1, 0xFFFF, "interface: bad goal") : -1;
    if (out.version >= 102) {
        in.BitArray(out.techniques, SAVE_MAX_TECHNIQUE_BITS);
        out.demolish = SaveChecks::Range(in, 0, 1, "interface: bad flag");
    }
    out.present = in.Ok() ? 1 : 0;
    return in.Ok();
}

namespace {

// One selection is a count, that many unit handles and one building handle, with -1 for none.
// ReadSelection expects the same shape, for the local selection and the players' alike.
void WriteSelection(SaveGameWriter& out, const std::vector<Unit*>& units, Building* building)
{
    out.U32(static_cast<uint32_t>(units.size()));
    for (Unit* u : units)
        out.I32(u != nullptr ? static_cast<int32_t>(u->GetHandle()) : -1);
    out.I32(building != nullptr ? static_cast<int32_t>(building->GetHandle()) : -1);
}

void ReadSelection(SaveGameReader& in, std::vector<int32_t>& units, int32_t& building)
{
    units.resize(in.Count(SELECTION_CAPACITY, 4));
    for (int32_t& h : units)
        h = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "interface: bad unit handle");
    building = SaveChecks::Handle(in, BUILDING_POOL_CAPACITY, "interface: bad building handle");
}

// Turns handle words back into pointers. Unlike the fog's viewers, words that name nothing are
// dropped: 5, -1, 9 gives two entries. The units are appended, so the caller passes an empty list.
void ResolveSelection(const std::vector<int32_t>& words, int32_t building, std::vector<Unit*>& units,
                      Building*& b)
{
    for (int32_t h : words)
        if (SaveChecks::Names(h))
            units.push_back(GetObjectByHandle(static_cast<uint16_t>(h), 0));
    b = SaveChecks::Names(building) ? GetBuildingFromHandle(static_cast<uint16_t>(building), 0) : nullptr;
}

}  // namespace

// The selections the orders of the next turns act on (the replicated ones)
// and that the player's next commands name (the local one).
void WriteInterfaceExtension(SaveGameWriter& out)
{
    GameFeedback::SavedSelection local;
    Feedback().CaptureSelection(local);
    PlayerSelections::SavedState players;
    PlayerSelections::CaptureSavedState(players);
    WriteSelection(out, local.units, local.building);
    out.U32(SAVE_PLAYERS);
    for (uint32_t p = 0; p < SAVE_PLAYERS; ++p)
        WriteSelection(out, players.players[p], players.playerBuildings[p]);
}

// The local selection comes first, then one for each player. The stored player count must match
// exactly, as the selections are kept by player index.
bool ReadInterfaceExtension(SaveGameReader& in, InterfaceSection& out)
{
    ReadSelection(in, out.localUnits, out.localBuilding);
    SaveChecks::Exact(in, SAVE_PLAYERS, "interface: bad player count");
    for (uint32_t p = 0; p < SAVE_PLAYERS && in.Ok(); ++p)
        ReadSelection(in, out.playerUnits[p], out.playerBuildings[p]);
    out.hasSelections = in.Ok() ? 1 : 0;
    return in.Ok();
}

// The selections and the visible state are applied independently, each under its own flag, so a
// file may bring one without the other. The handles are resolved here, so the units and buildings
// must already be loaded.
void ApplyInterfaceSection(const InterfaceSection& in)
{
    if (in.hasSelections) {
        GameFeedback::SavedSelection local;
        PlayerSelections::SavedState players;
        ResolveSelection(in.localUnits, in.localBuilding, local.units, local.building);
        for (uint32_t p = 0; p < SAVE_PLAYERS; ++p)
            ResolveSelection(in.playerUnits[p], in.playerBuildings[p], players.players[p], players.playerBuildings[p]);
        // The local selection first, then the replicated ones.
        Feedback().RestoreSelection(local);
        PlayerSelections::RestoreSavedState(players);
    }
    if (!in.present)
        return;
    // The game screens are hidden or shown at once; a console already as
    // wanted is left alone. Old files bring the interface up to the game
    // time; from version 102 on the buttons are the saved ones.
    GameFeedback::SavedInterface s;
    s.fadeMode = in.fadeMode;
    s.fadedOut = in.hidden;
    // Version 100 sets update alone, version 101 neither flag, and version 102 buttons alone. The
    // technique bits and the demolish flag are handed over with buttons set, since older files
    // have none.
    s.update = in.version == 100 ? 1 : 0;
    s.buttons = in.version >= 102 ? 1 : 0;
    s.goal = in.goal;
    if (s.buttons) {
        s.techniques = in.techniques;
        s.demolish = in.demolish;
    }
    Feedback().RestoreInterface(s);
}
