// Saved-game sections of the peasant manager's spawn schedules and of the
// serpent clan's raisers, bound units and raised units.
#include "SaveGame/SaveRestChecks.h"
#include "SaveGame/SaveRestSections.h"

#include "UnitsAndBuildings/SerpentManager.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"

// --- Peasants ------------------------------------------------------------------------------

void WritePeasantsSection(SaveGameWriter& out)
{
    // The whole manager state is captured, but this section writes just the per-player arrays;
    // stepTime and localInterval are left to WritePeasantsExtension. The values carry no tags, so
    // their order has to match ReadPeasantsSection.
    PeasantSavedState s;
    PeasantManager::CaptureSavedState(s);
    out.I32(SAVE_PEASANTS_VERSION);
    out.U32(PEASANT_MANAGER_PLAYERS);
    for (uint32_t i = 0; i < PEASANT_MANAGER_PLAYERS; ++i) {
        out.U32(s.due[i]);
        out.I32(s.enabled[i]);
        out.U32(s.cap[i]);
        out.U32(s.lastPopulation[i]);
        out.U32(s.lastSpawn[i]);
    }
}

bool ReadPeasantsSection(SaveGameReader& in, PeasantsSection& out)
{
    PeasantSavedState& s = out.state;
    in.Version({SAVE_PEASANTS_VERSION}, "PeasantManager load failed: bad version number");
    // Passes the most rows the arrays can hold and the size of one row: five four-byte words make
    // 20 bytes.
    const uint32_t n = in.Count(PEASANT_MANAGER_PLAYERS, 20);
    for (uint32_t i = 0; i < n; ++i) {
        s.due[i] = in.U32();
        s.enabled[i] = SaveChecks::Range(in, 0, 1, "peasants: bad flag");
        s.cap[i] = in.U32();
        s.lastPopulation[i] = in.U32();
        s.lastSpawn[i] = in.U32();
    }
    // Cleared here and set by ReadPeasantsExtension, so the extension has to be read after this
    // section. A save without the extension then takes the rescheduling path in
    // ApplyPeasantsSection.
    out.exact = 0;
    return in.Ok();
}

// The exact schedule: the due times as they stood and the step words.
void WritePeasantsExtension(SaveGameWriter& out)
{
    PeasantSavedState s;
    PeasantManager::CaptureSavedState(s);
    for (uint32_t v : s.due)
        out.U32(v);
    out.U32(s.stepTime);
    out.U32(s.localInterval);
}

bool ReadPeasantsExtension(SaveGameReader& in, PeasantsSection& out)
{
    // Overwrites the due times that the section read has already stored. The extension has no
    // version or count of its own; its length follows from the size of the due array.
    for (uint32_t& v : out.state.due)
        v = in.U32();
    out.state.stepTime = in.U32();
    out.state.localInterval = in.U32();
    // Set after the last word, so an extension that breaks off midway does not count as exact.
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

void ApplyPeasantsSection(const PeasantsSection& in)
{
    PeasantManager::RestoreSavedState(in.state);
    if (in.exact)
        return;
    // Without the exact schedule a pending spawn is scheduled again from
    // the load time.
    const uint32_t now = gGameClock.GetGameTime();
    // A due time of 0 means no spawn is pending and stays that way. The upper bound leaves out the
    // neutral player, the last of PLAYER_COUNT.
    for (int32_t p = 0; p < PLAYER_COUNT - 1; ++p)
        if (in.state.due[p] != 0 && PlayerManager::IsPlayerInGame(p))
            PeasantManager::ScheduleNextPeasant(p, now, 1);
}

// --- Serpents ------------------------------------------------------------------------------

namespace {

int32_t SerpentWord(Unit* u)
{
    // The handle as a signed word, or -1 for no unit. A dead unit is treated like an empty slot,
    // so the save does not name it.
    return u != nullptr && !u->IsDead() ? static_cast<int32_t>(u->GetHandle()) : -1;
}

Unit* SerpentUnit(int32_t word, int32_t version)
{
    // Version 100 also used 0 for an empty slot. From 101 on, 0 is looked up like other handles.
    if (word == -1 || (version == 100 && word == 0))
        return nullptr;
    return GetObjectByHandle(static_cast<uint16_t>(word), 1);
}

}  // namespace

void WriteSerpentsSection(SaveGameWriter& out)
{
    // Both table sizes go out before the tables, so the reader can take a file with fewer players
    // or slots than it has room for.
    out.I32(SAVE_SERPENTS_VERSION);
    out.U32(SAVE_PLAYERS);
    out.U32(SERPENT_BOUND_SLOTS);
    for (uint32_t p = 0; p < SAVE_PLAYERS; ++p)
        for (int32_t s = 0; s < SERPENT_BOUND_SLOTS; ++s)
            out.I32(SerpentWord(SerpentManager::GetBoundUnit(static_cast<int32_t>(p), s)));
    for (uint32_t p = 0; p < SAVE_PLAYERS; ++p)
        out.I32(SerpentWord(SerpentManager::GetRaiser(static_cast<int32_t>(p))));
    // Dead units leave the list: they are written as -1 and passed over.
    const uint32_t n = SerpentManager::GetRaisedCount();
    // The count includes dead units, because each of them still takes up one word of the list.
    out.U32(n);
    for (uint32_t i = 0; i < n; ++i)
        out.I32(SerpentWord(SerpentManager::GetRaisedUnit(i)));
}

bool ReadSerpentsSection(SaveGameReader& in, SerpentsSection& out)
{
    out.version = in.Version({100, 101}, "serpents: bad version number");
    const uint32_t players = in.Count(SAVE_PLAYERS, 4);
    const uint32_t slots = in.Count(SERPENT_BOUND_SLOTS, 4);
    // Everything starts as -1, so rows and slots beyond the counts in the file are restored as
    // empty and not as handle 0.
    for (auto& row : out.bound)
        for (int32_t& w : row)
            w = -1;
    for (int32_t& w : out.raisers)
        w = -1;
    for (uint32_t p = 0; p < players; ++p)
        for (uint32_t s = 0; s < slots; ++s)
            out.bound[p][s] = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "serpents: bad unit handle");
    for (uint32_t p = 0; p < players; ++p)
        out.raisers[p] = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "serpents: bad unit handle");
    const uint32_t n = in.Count(UNIT_POOL_CAPACITY, 4);
    // The list's size, four bytes for each handle, is charged before the resize, so a refused
    // count allocates nothing.
    if (!in.Charge(4ull * n))
        return false;
    out.raised.resize(n);
    for (int32_t& w : out.raised)
        w = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "serpents: bad unit handle");
    out.exact = 0;
    return in.Ok();
}

void WriteSerpentsExtension(SaveGameWriter& out)
{
    out.U32(SerpentManager::GetStepTime());
    out.U32(SerpentManager::GetRaiseCount());
}

bool ReadSerpentsExtension(SaveGameReader& in, SerpentsSection& out)
{
    // Both counters matter only with exact set; ApplySerpentsSection ignores them otherwise.
    out.stepTime = in.U32();
    out.raiseCount = in.U32();
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

void ApplySerpentsSection(const SerpentsSection& in)
{
    // Clears what the manager holds before refilling it. The handles are looked up in the live
    // unit pool, so the units have to be restored before this runs.
    SerpentManager::Reset();
    for (int32_t p = 0; p < static_cast<int32_t>(SAVE_PLAYERS); ++p) {
        for (int32_t s = 0; s < SERPENT_BOUND_SLOTS; ++s)
            SerpentManager::RestoreBoundUnit(p, s, SerpentUnit(in.bound[p][s], in.version));
        SerpentManager::RestoreRaiser(p, SerpentUnit(in.raisers[p], in.version));
    }
    for (int32_t w : in.raised)
        SerpentManager::RestoreRaisedUnit(SerpentUnit(w, in.version));
    // Comes after the Reset, which would otherwise act on the restored counters.
    if (in.exact)
        SerpentManager::RestoreCounters(in.stepTime, in.raiseCount);
}
