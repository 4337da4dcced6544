// The peasant manager's schedule: per player the next due time, the cap and
// the population last seen; the spawn at the first hut and the huts' turns.
#include "UnitsAndBuildings/PeasantManager.h"

#include <algorithm>

#include <cstring>

#include "Game/ComputerPlayers.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/SyncRecords.h"
#include "Game/GameFeedback.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "z_standard/Z_FatalError.h"

namespace {

// Clan, hut, peasant, extra housing, well; the rows are fetched in the order
// of clans 5, 2, 3 and 0.
const PeasantClanKinds kPeasantClans[4] = {
    {5, 59, 51, 64, 67},
    {2, 46, 40, 50, 54},
    {3, 32, 24, 38, 40},
    {0, 6, 5, 12, 14},
};

// The population constant of the cubic curve.
constexpr int32_t kCurveTop = 40;

// The per-player arrays are saved and enter the sync record. The clan rows are pointers into game
// data and are looked up again after loading.
struct PeasantState
{
    int32_t enabled[PEASANT_MANAGER_PLAYERS] = {};
    // Parallel to kPeasantClans: entry i is the row of that table's clan i.
    const DatClansRow* clans[4] = {};
    uint32_t cap[PEASANT_MANAGER_PLAYERS] = {};
    // Refreshed only while a wait is running, where a change triggers a new calculation of the due
    // time.
    uint32_t lastPopulation[PEASANT_MANAGER_PLAYERS] = {};
    // The start of the current wait, to which the interval is added. It also moves when a wait
    // begins without a spawn.
    uint32_t lastSpawn[PEASANT_MANAGER_PLAYERS] = {};
    uint32_t dueStore[PEASANT_MANAGER_PLAYERS] = {};  // 0: nothing scheduled
    uint32_t stepTime = 0;
    // The local player's latest interval. It differs between machines, and GetSyncRecord leaves it
    // out.
    uint32_t localInterval = 0;
};

PeasantState sPeasants;

bool ValidPlayer(int32_t player)
{
    return player >= 0 && player < static_cast<int32_t>(PEASANT_MANAGER_PLAYERS);
}

// Does no range check, so callers test ValidPlayer first.
uint32_t& DueOf(int32_t player)
{
    return sPeasants.dueStore[player];
}

const PeasantClanKinds* KindsOfPlayer(int32_t player)
{
    const Player* p = PlayerManager::GetPlayer(player);
    return p != nullptr ? GetPeasantClanKinds(p->GetClan()) : nullptr;
}

const DatClansRow* ClanRowOf(int32_t clan)
{
    // Uses the row cached by Init or RestoreLinks and looks it up afresh when the cache is empty,
    // as after Shutdown. A clan outside the table gives null.
    for (uint32_t i = 0; i < 4; ++i)
        if (kPeasantClans[i].clan == clan)
            return sPeasants.clans[i] != nullptr ? sPeasants.clans[i] : UnitKindData::GetClanRow(clan);
    return nullptr;
}

uint32_t CountOfKind(int32_t player, int32_t kind)
{
    uint32_t n = 0;
    const uint32_t count = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < count; ++i) {
        const Building* b = BuildingManager::GetPlayerBuilding(player, i);
        // Unfinished buildings count as well, unlike in CountCompleteHuts; only the unused state
        // is left out.
        n += (b != nullptr && b->GetKind() == kind && b->GetState() != BUILDING_STATE_UNUSED) ? 1u : 0u;
    }
    return n;
}

int32_t Population(int32_t player)
{
    const Player* p = PlayerManager::GetPlayer(player);
    return p != nullptr ? p->GetAvailablePopulation() : 0;
}

bool IsComputerPlayerInGame(int32_t player)
{
    return player != NEUTRAL_PLAYER && PlayerManager::IsPlayerInGame(player) && PlayerManager::IsComputerPlayer(player);
}

// The cap of a player present in the game from its clan's row and the
// game's peasant-cap setting; 0 for an absent player or a clan without
// peasants.
uint32_t ClanCapOf(int32_t player)
{
    const Player* p = PlayerManager::GetPlayer(player);
    if (p == nullptr || !PlayerManager::IsPlayerInGame(player))
        return 0;
    const PeasantClanKinds* k = GetPeasantClanKinds(p->GetClan());
    // A setting above 2 is treated as 1.
    const int32_t setting = gGameSetup.m_OptionD0 <= 2 ? static_cast<int32_t>(gGameSetup.m_OptionD0) : 1;
    return k != nullptr ? UnitKindData::GetPeasantCap(ClanRowOf(k->clan), setting) : 0u;
}

void PutLE32(uint8_t* out, uint32_t v)
{
    // Writes the lowest byte first on any machine, so 0x12345678 becomes 78 56 34 12.
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

const PeasantClanKinds* GetPeasantClanKinds(int32_t clan)
{
    for (const PeasantClanKinds& k : kPeasantClans)
        if (k.clan == clan)
            return &k;
    return nullptr;
}

// --- Life cycle -------------------------------------------------------------------

void PeasantManager::Init()
{
    Shutdown();
    // Also resets the step time, local interval and other values that Shutdown leaves alone.
    sPeasants = PeasantState();
    for (uint32_t i = 0; i < 4; ++i)
        sPeasants.clans[i] = UnitKindData::GetClanRow(kPeasantClans[i].clan);
    for (int32_t p = 0; p < static_cast<int32_t>(PEASANT_MANAGER_PLAYERS); ++p) {
        sPeasants.enabled[p] = 1;
        sPeasants.lastSpawn[p] = 0;
        // The players must already be set up, since an absent one gets a cap of 0 and UpdatePlayer
        // spawns nothing at that cap.
        sPeasants.cap[p] = ClanCapOf(p);
    }
}

void PeasantManager::RestoreLinks()
{
    // The clan rows of the game data the restored game runs on; the saved
    // schedules (read later) are left as they are. A player present without
    // a cap (its clan changed since the start) takes its clan's.
    for (uint32_t i = 0; i < 4; ++i)
        sPeasants.clans[i] = UnitKindData::GetClanRow(kPeasantClans[i].clan);
    // A cap of 0 stands for "none", so one set to 0 through SetPeasantCap is refilled here too.
    for (int32_t p = 0; p < static_cast<int32_t>(PEASANT_MANAGER_PLAYERS); ++p)
        if (sPeasants.cap[p] == 0)
            sPeasants.cap[p] = ClanCapOf(p);
}

void PeasantManager::Shutdown()
{
    // Only the schedule and the row pointers are cleared. Caps, switches and last spawn times stay
    // until Init replaces the state.
    std::memset(sPeasants.dueStore, 0, sizeof sPeasants.dueStore);
    for (const DatClansRow*& row : sPeasants.clans)
        row = nullptr;
}

void PeasantManager::Update(uint32_t gameTime)
{
    sPeasants.stepTime = gameTime;
    for (int32_t p = 0; p < static_cast<int32_t>(PEASANT_MANAGER_PLAYERS); ++p)
        if (PlayerManager::IsPlayerInGame(p) && sPeasants.enabled[p])
            UpdatePlayer(p, gameTime);
}

uint32_t PeasantManager::GetStepTime()
{
    return sPeasants.stepTime;
}

// Runs one player's wait. A due time of 0 means no wait is running, so the next call starts one
// instead of spawning. A due time that has passed spawns a peasant and starts the next wait, while
// one still ahead is recalculated only when the population has changed.
void PeasantManager::UpdatePlayer(int32_t player, uint32_t time)
{
    if (!ValidPlayer(player))
        return;
    uint32_t& due = DueOf(player);
    // Losing the last hut cancels the wait, so a new hut begins with a full one.
    if (GetHutCount(player) == 0) {
        due = 0;
        return;
    }
    const int32_t population = Population(player);
    const int32_t cap = static_cast<int32_t>(sPeasants.cap[player]);
    const Player* owner = PlayerManager::GetPlayer(player);
    const bool atLimit = owner != nullptr && owner->IsAtUnitLimit();
    // At the cap or unit limit the wait is cancelled and, further down, begun again on each call.
    // Once there is room, the peasant therefore comes a full interval after the last blocked call,
    // not at once.
    if (population >= cap || atLimit)
        due = 0;
    // The comparison is strict. With due at 0 and time 5000, an interval of 8000 sets due to
    // 13000, and the spawn comes at the first call whose time is above 13000.
    if (due < time) {
        if (due != 0) {
            if (cap - population <= 0 || atLimit)
                return;
            if (Player* p = PlayerManager::GetPlayer(player))
                p->m_Statistics.CountUnit();
            // A failed spawn leaves the due and last spawn times as they are, so the next call
            // tries again.
            if (!SpawnPeasant(player))
                return;
        }
        // Reached after a spawn and also when a wait merely begins; either way the new interval
        // counts from now.
        sPeasants.lastSpawn[player] = time;
    } else {
        // While the wait runs, a changed population gives a new interval from the same starting
        // time, so the due time can move either way.
        if (static_cast<uint32_t>(population) == sPeasants.lastPopulation[player])
            return;
        sPeasants.lastPopulation[player] = static_cast<uint32_t>(population);
    }
    ScheduleNextPeasant(player, time, 1);
}

// The wait is the minimum plus a share u of the span up to the maximum. The share grows with the
// population and shrinks with more huts.
uint32_t PeasantManager::ComputeInterval(const PeasantSpawnValues& values, int32_t population, int32_t cap,
                                         uint32_t huts)
{
    // A maximum below the minimum is raised to it, which keeps the unsigned difference d - c from
    // wrapping.
    const uint32_t c = values.minimumMs, d = values.maximumMs > values.minimumMs ? values.maximumMs : values.minimumMs;
    // Only a population exactly at the cap returns here; one above it goes through the curve.
    if (cap - population == 0)
        return c;
    // l = 1 - 0.9^(huts - 1), built up one hut at a time.
    float l = 0.0f;
    // Each further hut closes a tenth of the remaining gap to 1: one hut gives 0, two give 0.1 and
    // three give 0.19.
    for (uint32_t h = 1; h < huts; ++h)
        l += (1.0f - l) / 10.0f;
    // The population up to which the wait stays at its minimum. A fraction of 0.25 and a cap of 40
    // give 10 - 1 = 9, so the curve starts at a population of 10.
    const int32_t t = static_cast<int32_t>(values.fraction * static_cast<float>(cap)) - 1;
    float u = 0.0f;
    if (population > t) {
        // The curve runs to the population constant, not to the cap: with a
        // larger cap the populations beyond it wait longer than the maximum.
        // Clan data whose threshold reaches the constant would divide by
        // zero or go negative: the curve then counts as run through.
        float w = 1.0f;
        if (t < kCurveTop)
            w = static_cast<float>(population - t) / static_cast<float>(kCurveTop - t);
        const float v = w * w * w;
        // Blends the straight line w with its cube v, and more huts give the lower cube more
        // weight. For w = 0.5 and three huts, u is 0.5 * 0.81 + 0.125 * 0.19 = 0.42875; between
        // 5000 and 25000 ms that is a wait of about 13575 ms, against 15000 with one hut.
        u = w * (1.0f - l) + v * l;
    }
    // A cap far beyond the constant could carry the wait past the clock's
    // range: it stops at about twelve days, which never comes in a game.
    constexpr uint32_t kLongestWait = 0x40000000u;
    const float extra = static_cast<float>(d - c) * u;
    // Tested before the cast, because converting a float beyond the integer's range is undefined.
    // The negated form also catches a value that is not a number.
    if (!(extra < 1073741824.0f))
        return kLongestWait;
    return std::min(c + static_cast<uint32_t>(extra), kLongestWait);
}

// Sets the due time from lastSpawn, not from the time argument, so the caller must update
// lastSpawn first when a new wait begins.
void PeasantManager::ScheduleNextPeasant(int32_t player, uint32_t time, int32_t local)
{
    (void)time;
    if (!ValidPlayer(player))
        return;
    const PeasantClanKinds* kinds = KindsOfPlayer(player);
    const DatClansRow* row = kinds != nullptr ? ClanRowOf(kinds->clan) : nullptr;
    const uint32_t huts = GetHutCount(player);
    // Without clan data or huts the existing due time is left unchanged.
    if (row == nullptr || huts == 0)
        return;
    PeasantSpawnValues values;
    values.minimumMs = UnitKindData::GetSpawnMinimumSeconds(row) * 1000u;
    values.maximumMs = UnitKindData::GetSpawnMaximumSeconds(row) * 1000u;
    values.fraction = UnitKindData::GetSpawnFraction(row);
    if (IsComputerPlayerInGame(player)) {
        // Computer players wait less the higher their intelligence: a value of 100 gives a factor
        // of 0.75, which turns 20000 ms into 15000.
        const float f = 1.0f - TheComputerPlayers().GetIntelligence(player) / 400.0f;
        values.minimumMs = static_cast<uint32_t>(static_cast<float>(values.minimumMs) * f);
        values.maximumMs = static_cast<uint32_t>(static_cast<float>(values.maximumMs) * f);
    }
    uint32_t interval = ComputeInterval(values, Population(player), static_cast<int32_t>(sPeasants.cap[player]), huts);
    // The complement makes the sum below exactly 0xFFFFFFFF whatever the last spawn time was. No
    // 32-bit time is greater, so in this mode the due time never passes.
    if (gGameSetup.m_StartMode == 3)
        interval = ~sPeasants.lastSpawn[player];
    // Callers pass local as 0 to leave the stored interval untouched.
    if (local && player == PlayerManager::GetLocalPlayer())
        sPeasants.localInterval = interval;
    DueOf(player) = sPeasants.lastSpawn[player] + interval;
}

int32_t PeasantManager::SpawnPeasant(int32_t player)
{
    if (!ValidPlayer(player) || GetHutCount(player) == 0)
        return 0;
    // The count above includes unfinished huts, so there may still be no completed, living hut to
    // spawn from.
    Building* hut = GetFirstHut(player);
    if (hut == nullptr)
        return 0;
    const Player* p = PlayerManager::GetPlayer(player);
    const PeasantClanKinds* kinds = p != nullptr ? GetPeasantClanKinds(p->GetClan()) : nullptr;
    if (kinds == nullptr)
        Z_FatalStop(Z_String("Invalid Clan Type."), "PeasantManager", __LINE__);
    // When the hut cannot place the unit nothing else is changed, and UpdatePlayer keeps the due
    // time for another attempt.
    if (hut->SpawnUnit(kinds->peasant, player) == nullptr)
        return 0;
    // GetFirstHut takes the first usable hut in this list, so relinking the one just used is what
    // lets the huts take turns.
    BuildingManager::RelinkInKindList(BuildingManager::GetKindRecord(player, hut->GetKind()), hut);
    if (player == PlayerManager::GetLocalPlayer())
        Feedback().MinimapAlert(hut->m_Position.x, hut->m_Position.y);
    PlayerManager::CountPeasantProduced(player);
    return 1;
}

// --- Switches and schedule ------------------------------------------------------------

void PeasantManager::EnablePeasantCreation(int32_t player)
{
    // A negative player switches every player on; a number past the last player matches none.
    for (int32_t p = 0; p < static_cast<int32_t>(PEASANT_MANAGER_PLAYERS); ++p)
        if (player < 0 || p == player)
            sPeasants.enabled[p] = 1;
}

void PeasantManager::DisablePeasantCreation(int32_t player)
{
    // Only stops Update from handling the player. The due time stays, so if it passes in the
    // meantime, a peasant can appear on the first update after creation is enabled again.
    for (int32_t p = 0; p < static_cast<int32_t>(PEASANT_MANAGER_PLAYERS); ++p)
        if (player < 0 || p == player)
            sPeasants.enabled[p] = 0;
}

int32_t PeasantManager::IsPeasantCreationEnabled(int32_t player)
{
    // A negative player asks whether creation is on for at least one player.
    if (player < 0) {
        for (int32_t e : sPeasants.enabled)
            if (e)
                return 1;
        return 0;
    }
    return ValidPlayer(player) ? sPeasants.enabled[player] : 0;
}

uint32_t PeasantManager::GetNextPeasantTime(int32_t player)
{
    return ValidPlayer(player) ? DueOf(player) : 0;
}
int32_t PeasantManager::IsPeasantDue(int32_t player, uint32_t time)
{
    // Also 1 for a due time of 0 once time is above 0, although nothing is scheduled then.
    return ValidPlayer(player) && DueOf(player) < time ? 1 : 0;
}
uint32_t PeasantManager::GetPeasantCap(int32_t player)
{
    return ValidPlayer(player) ? sPeasants.cap[player] : 0;
}
void PeasantManager::SetPeasantCap(int32_t player, uint32_t cap)
{
    // The due time is not recalculated here. UpdatePlayer compares against the new cap on its next
    // call, but a running wait keeps its length until the population changes or a new wait starts.
    if (ValidPlayer(player))
        sPeasants.cap[player] = cap;
}
uint32_t PeasantManager::GetLastSpawnTime(int32_t player)
{
    return ValidPlayer(player) ? sPeasants.lastSpawn[player] : 0;
}
uint32_t PeasantManager::GetLocalInterval()
{
    return sPeasants.localInterval;
}

// --- Huts -----------------------------------------------------------------------------

uint32_t PeasantManager::GetHutCount(int32_t player)
{
    // Includes huts still being built, so the first one starts the schedule before it can produce
    // a peasant.
    const PeasantClanKinds* k = KindsOfPlayer(player);
    return k != nullptr ? CountOfKind(player, k->hut) : 0;
}

uint32_t PeasantManager::GetExtraHousingCount(int32_t player)
{
    const PeasantClanKinds* k = KindsOfPlayer(player);
    return k != nullptr ? CountOfKind(player, k->extraHousing) : 0;
}

uint32_t PeasantManager::CountCompleteHuts(int32_t player)
{
    const PeasantClanKinds* k = KindsOfPlayer(player);
    uint32_t n = 0;
    // Walks the kind list, where a destroyed hut may still be linked, hence the test for dead
    // ones.
    if (k != nullptr)
        for (Building* b = BuildingManager::GetFirstOfKind(player, k->hut); b != nullptr; b = b->GetNextOfKind())
            n += (b->IsComplete() && !b->IsDead()) ? 1u : 0u;
    return n;
}

Building* PeasantManager::GetFirstHut(int32_t player)
{
    const PeasantClanKinds* k = KindsOfPlayer(player);
    if (k != nullptr)
        for (Building* b = BuildingManager::GetFirstOfKind(player, k->hut); b != nullptr; b = b->GetNextOfKind())
            if (b->IsComplete() && !b->IsDead())
                return b;
    return nullptr;
}

namespace {

int32_t LimitRaised(int32_t player, bool rice)
{
    const Player* p = PlayerManager::GetPlayer(player);
    const PeasantClanKinds* k = KindsOfPlayer(player);
    if (p == nullptr || k == nullptr)
        return 0;
    const DatClansRow* row = ClanRowOf(k->clan);
    // Signed 64-bit values keep huts - 1 at -1 for a player without huts, where unsigned
    // arithmetic would wrap.
    const int64_t huts = PeasantManager::GetHutCount(player);
    const int64_t extra = PeasantManager::GetExtraHousingCount(player);
    const int64_t base = rice ? UnitKindData::GetBaseRiceLimit(row) : UnitKindData::GetBaseWaterLimit(row);
    const int64_t perHut = rice ? UnitKindData::GetHutRice(row) : UnitKindData::GetHutWater(row);
    const int64_t perExtra = rice ? UnitKindData::GetExtraHousingRice(row) : UnitKindData::GetExtraHousingWater(row);
    const int64_t limit = rice ? p->GetRiceLimit() : p->GetWaterLimit();
    // The base already covers the first hut, so only further ones add to it. A base of 10, 5 per
    // hut, 2 per extra housing, three huts and one extra housing require 10 + 10 + 2 = 22.
    return limit >= base + perHut * (huts - 1) + perExtra * extra ? 1 : 0;
}

}  // namespace

int32_t PeasantManager::IsRiceLimitRaised(int32_t player)
{
    return LimitRaised(player, true);
}
int32_t PeasantManager::IsWaterLimitRaised(int32_t player)
{
    return LimitRaised(player, false);
}

// --- Sync -------------------------------------------------------------------------------

void PeasantManager::GetSyncRecord(uint8_t out[PEASANT_SYNC_RECORD_SIZE])
{
    // The order of these arrays is the record's layout: all players' due times first, then all
    // switches, and so on. Changing it changes the checksum, so every machine in a game must use
    // the same order.
    const uint32_t* arrays[5] = {sPeasants.dueStore, reinterpret_cast<const uint32_t*>(sPeasants.enabled),
                                 sPeasants.cap, sPeasants.lastPopulation, sPeasants.lastSpawn};
    uint8_t* at = out;
    for (const uint32_t* a : arrays)
        for (uint32_t p = 0; p < PEASANT_MANAGER_PLAYERS; ++p, at += 4)
            PutLE32(at, a[p]);
}

uint32_t PeasantManager::LogSyncData(int32_t flag)
{
    uint8_t record[PEASANT_SYNC_RECORD_SIZE];
    GetSyncRecord(record);
    // A nonzero flag writes the record to the log and returns 0; the checksum is returned only
    // without it.
    if (flag) {
        WriteSyncRecord(GAMELOG_PEASANTS, record, PEASANT_SYNC_RECORD_SIZE);
        return 0;
    }
    return ComputeSyncChecksum(record, PEASANT_SYNC_RECORD_SIZE, 0);
}

// --- Saved games ---------------------------------------------------------------------------

void PeasantManager::CaptureSavedState(PeasantSavedState& out)
{
    // The clan rows are not captured, as pointers mean nothing in a later run; RestoreLinks
    // fetches them.
    for (uint32_t i = 0; i < PEASANT_MANAGER_PLAYERS; ++i) {
        out.due[i] = sPeasants.dueStore[i];
        out.enabled[i] = sPeasants.enabled[i];
        out.cap[i] = sPeasants.cap[i];
        out.lastPopulation[i] = sPeasants.lastPopulation[i];
        out.lastSpawn[i] = sPeasants.lastSpawn[i];
    }
    out.stepTime = sPeasants.stepTime;
    out.localInterval = sPeasants.localInterval;
}

void PeasantManager::RestoreSavedState(const PeasantSavedState& in)
{
    // Values are taken over without checks or recalculation. Due and last spawn times are
    // absolute, so they fit only if the game clock is restored to match.
    for (uint32_t i = 0; i < PEASANT_MANAGER_PLAYERS; ++i) {
        sPeasants.dueStore[i] = in.due[i];
        sPeasants.enabled[i] = in.enabled[i];
        sPeasants.cap[i] = in.cap[i];
        sPeasants.lastPopulation[i] = in.lastPopulation[i];
        sPeasants.lastSpawn[i] = in.lastSpawn[i];
    }
    sPeasants.stepTime = in.stepTime;
    sPeasants.localInterval = in.localInterval;
}
