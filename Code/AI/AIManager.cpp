/*
 * Keeps one AI object per computer-controlled player slot and stands between them and the rest of
 * the game. Update advances a rotation on the game clock and lets at most one slot think per step,
 * while unit events go straight to the AI of the unit's owner. For a tally pass, BeginTick clears
 * the sums, then ObserveUnit and TallyBuilding hand each object to the served AIs. Script switches
 * reach an AI or its economy by slot. The snapshot functions lay the counters and the state of the
 * AIs out in a fixed byte layout for checksums and sync records.
 */
#include "AI/AIManager.h"

#include <cstring>
#include <memory>

#include "AI/AI.h"
#include "AI/AIPlayerProfileManager.h"
#include "AI/EconomyManager.h"
#include "UnitsAndBuildings/Building.h"
#include "Game/SyncRecords.h"
#include "Game/GameClock.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"

namespace {

struct AIManagerState
{
    std::unique_ptr<AI> ais[AI_SLOT_COUNT];
    // Set once by Init and not lowered when a computer player leaves the game.
    uint32_t count = 0;
    uint32_t rotation = 0;
    uint32_t lastStepTime = 0;
    uint32_t startTime = 0;
    uint32_t stepTime = 0;
};

AIManagerState sAIs;
// One record shared by all units: each ComputeUnitValues call overwrites it, so a reference from
// GetUnitValues shows the latest unit only.
AIUnitValues sUnitValues;
uint8_t sSnapshot[AI_SNAPSHOT_BYTES];

// The first 12 bytes hold three counter words: rotation, last step time and start time. The AI
// states, economies and war parties follow, each block ordered by slot.
constexpr uint32_t kSnapshotAIStates = 12;
constexpr uint32_t kSnapshotEconomies = kSnapshotAIStates + AI_SLOT_COUNT * AI_STATE_WORDS * 4;
constexpr uint32_t kSnapshotWarParties = kSnapshotEconomies + AI_SLOT_COUNT * ECONOMY_SNAPSHOT_SIZE;
// Pins the offsets: the states take 2532 - 12 = 2520 bytes and the economies 3576 - 2532 = 1044. A
// change to a slot count or record size stops the build here instead of silently shifting the
// layout.
static_assert(kSnapshotEconomies == 2532 && kSnapshotWarParties == 3576, "snapshot layout");
static_assert(kSnapshotWarParties + AI_SLOT_COUNT * AI_WAR_PARTY_COUNT * AI_WAR_PARTY_SNAPSHOT_BYTES ==
                  AI_SNAPSHOT_BYTES,
              "snapshot size");

// A slot whose player is in the game and computer-controlled.
bool IsComputerSlot(int32_t slot)
{
    return slot >= 0 && slot < AI_SLOT_COUNT && PlayerManager::GetPlayer(slot) != nullptr &&
           PlayerManager::IsPlayerInGame(slot) && PlayerManager::IsComputerPlayer(slot);
}

// The AI of a slot that is in the game and computer-controlled.
AI* ServedAI(int32_t slot)
{
    // The player is asked about on each call, so an AI whose player has left the game stays
    // allocated but is no longer served.
    return IsComputerSlot(slot) ? sAIs.ais[slot].get() : nullptr;
}

// Unlike ServedAI this checks only the range and the pointer, so the script switches still reach
// the economy of an AI that is no longer served.
EconomyManager* EconomyOf(int32_t slot)
{
    AI* ai = slot >= 0 && slot < AI_SLOT_COUNT ? sAIs.ais[slot].get() : nullptr;
    return ai ? ai->GetEconomy() : nullptr;
}

void PutWord(uint8_t* at, uint32_t w)
{
    // The copy works at any alignment and keeps the machine's byte order.
    std::memcpy(at, &w, 4);
}

}  // namespace

void AIManager::Init()
{
    Shutdown();
    // Counted in a pass of its own, so that GetAICount already gives the full number while the AIs
    // are being initialised below.
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s)
        if (IsComputerSlot(s))
            ++sAIs.count;
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s) {
        if (!IsComputerSlot(s))
            continue;
        // The pointer is stored before Init runs, so GetAI finds this slot's AI during its own
        // initialisation; higher slots are still empty then.
        sAIs.ais[s] = std::make_unique<AI>();
        sAIs.ais[s]->Init(s);
    }
    sAIs.rotation = 0;
    sAIs.lastStepTime = sAIs.startTime = gGameClock.GetGameTime();
}

void AIManager::Shutdown()
{
    // The manager is left as constructed: the next game starts afresh.
    for (std::unique_ptr<AI>& ai : sAIs.ais)
        ai.reset();
    sAIs.count = sAIs.rotation = sAIs.lastStepTime = sAIs.startTime = 0;
}

void AIManager::Update(uint32_t gameTime)
{
    // Taken on every call, even when no step is due, so GetStepTime can be ahead of the last step.
    sAIs.stepTime = gameTime;
    const uint32_t e = gGameClock.ElapsedSince(sAIs.lastStepTime);
    if (e <= 250)
        return;
    // The index moves before it is used, so after Init slot 1 comes first and slot 0 last. An
    // empty slot uses up its turn too, which keeps each slot at one turn in eight steps, about
    // every 2000 ms.
    sAIs.rotation = (sAIs.rotation + 1) % 8;
    // Carries the overshoot into the next step. With a last step at 1000 and the clock at 1300, e
    // is 300 and the new stamp is 1250, not 1300, so steps do not drift. After a long gap each
    // call makes up one step.
    sAIs.lastStepTime = gGameClock.GetGameTime() + 250 - e;
    const int32_t slot = static_cast<int32_t>(sAIs.rotation);
    Player* player = PlayerManager::GetPlayer(slot);
    if (player == nullptr)
        return;
    // Runs for human players as well, and before the AI's step, so the AI decides on income that
    // is already up to date.
    player->ExpireRiceIncome();
    player->ExpireWaterIncome();
    AI* ai = ServedAI(slot);
    // A computer player with no available population gets no step, though its turn is spent.
    if (ai != nullptr && player->GetAvailablePopulation() != 0)
        ai->Update(gameTime);
}

uint32_t AIManager::GetStepTime()
{
    return sAIs.stepTime;
}
uint32_t AIManager::GetAICount()
{
    return sAIs.count;
}
uint32_t AIManager::GetRotationIndex()
{
    return sAIs.rotation;
}
uint32_t AIManager::GetLastStepTime()
{
    return sAIs.lastStepTime;
}
uint32_t AIManager::GetStartTime()
{
    return sAIs.startTime;
}

AI* AIManager::GetAI(int32_t slot)
{
    return ServedAI(slot);
}

void AIManager::SetPlayerProfile(int32_t player, uint32_t profileIndex)
{
    if (AI* ai = ServedAI(player))
        ai->SetProfile(profileIndex);
}

float AIManager::GetIntelligence(int32_t player)
{
    // A slot without a served AI, such as a human player's, gives 0.
    AI* ai = ServedAI(player);
    return ai ? ai->GetTrait(AI_TRAIT_INTELLIGENCE) : 0.0f;
}

// --- Region tallies -----------------------------------------------------------------------

void AIManager::BeginTick()
{
    // Has to come before the units and buildings of a pass are tallied, or the old sums would be
    // lost too late and take the new ones with them.
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s)
        if (AI* ai = ServedAI(s))
            ai->ClearRegionTallies();
}

void AIManager::ComputeUnitValues(Unit* unit)
{
    AIUnitValues& v = sUnitValues;
    // Reset first, so a dead unit, kind 79 or 81, or a unit without kind data leaves the default
    // values behind rather than the previous unit's.
    v = AIUnitValues();
    if (unit->IsDead() || unit->m_Kind == 79 || unit->m_Kind == 81 || unit->m_pKindData == nullptr)
        return;
    // Health is 16.16 fixed point: a stored 6553600 becomes 100.0.
    const float h = static_cast<float>(unit->m_Health) * (1.0f / 65536.0f);
    float k[6], f[6];
    for (int32_t t = 0; t < 6; ++t) {
        k[t] = UnitKindData::GetDamageFactor(unit->m_pKindData, t);
        f[t] = unit->GetDamageFactor(t);
    }
    // The order of the additions is part of the result: float sums round at each step, so another
    // order can change the last bits.
    float m = k[2];
    m += k[0];
    m += k[4];
    m += k[3];
    m += k[5];
    m += k[1];
    // Keeps the division for healthShare below finite when all six factors are zero.
    if (m == 0.0f)
        m = 0.01f;
    v.armour[0] += k[2];
    v.armour[1] += k[5];
    v.armour[2] += k[3];
    v.armour[3] += k[1];
    v.armour[4] += k[4];
    v.armour[5] += m;
    // The ranged weapon is the second one.
    const int32_t selector = unit->HasWeapon(1) ? 1 : 0;
    const float u = unit->GetWeaponDamage(selector, nullptr);
    float w = unit->GetWeaponRate(selector);
    // A zero rate counts as 100, so damage 20 then gives a strength of 5 * 20 / 100 = 1.
    if (w == 0.0f)
        w = 100.0f;
    v.healthShare += h / m;
    static const int32_t kTypes[6] = {2, 5, 3, 1, 4, 0};
    static const int32_t kArmour[6] = {0, 2, 5, 4, 3, 1};
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t t = kTypes[i];
        // Health is scaled by the unit's own factor for the type. With health 50 and factor 0.5
        // this adds 25, but if the kind's factor is zero it adds 50 * 100 = 5000.
        v.armour[kArmour[i]] += k[t] != 0.0f ? h * f[t] : h * 100.0f;
    }
    v.strength += 5.0f * u / w;
    // Attack values are kept in the order of damage types 0, 1, 4, 2, 5, 3.
    static const int32_t kAttackSlot[6] = {0, 1, 3, 5, 2, 4};
    const int32_t type = unit->GetWeaponDamageType(selector);
    // A type outside 0 to 5 adds no attack value, while its damage has already counted towards
    // strength. Type 4, for example, lands in slot 2.
    if (type >= 0 && type < 6)
        v.attack[kAttackSlot[type]] += u;
}

const AIUnitValues& AIManager::GetUnitValues()
{
    return sUnitValues;
}

void AIManager::ObserveUnit(Unit* unit)
{
    // Done once, before the loop, so that all AIs tally the same values. Units that left the
    // record at its defaults are still passed on.
    ComputeUnitValues(unit);
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s)
        if (AI* ai = ServedAI(s))
            ai->TallyUnit(unit);
}

void AIManager::TallyBuilding(Building* building)
{
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s)
        if (AI* ai = ServedAI(s))
            ai->TallyBuilding(building);
}

void AIManager::OnUnitEnteringBuilding(Unit* unit)
{
    // Owner 9 is left out of the unit events even if that slot is served. The unit must not be
    // null here, unlike in the handlers below.
    if (AI* ai = ServedAI(unit->m_Owner); ai && unit->m_Owner != 9)
        ai->RemoveIdleUnit(unit);
}

void AIManager::OnUnitEngaged(Unit* unit, GameObject* target)
{
    if (unit == nullptr)
        return;
    if (AI* ai = ServedAI(unit->m_Owner); ai && unit->m_Owner != 9)
        ai->OnUnitEngaged(unit, target);
}

void AIManager::OnUnitDisengaged(Unit* unit)
{
    if (unit == nullptr)
        return;
    if (AI* ai = ServedAI(unit->m_Owner); ai && unit->m_Owner != 9)
        ai->OnUnitDisengaged(unit);
}

void AIManager::OnHelpGiven(Unit* responder, Unit* victim, Unit* attacker)
{
    if (responder == nullptr || victim == nullptr)
        return;
    // The victim's owner is told, not the responder's; the attacker is passed on unchecked and may
    // be null.
    if (AI* ai = ServedAI(victim->m_Owner); ai && victim->m_Owner != 9)
        ai->OnHelpGiven(responder, victim, attacker);
}

void AIManager::OnUnitProduced(Building*, Unit* unit)
{
    if (unit == nullptr)
        return;
    if (AI* ai = ServedAI(unit->m_Owner); ai && unit->m_Owner != 9)
        ai->AddIdleUnit(unit);
}

void AIManager::OnGearFitted(Unit* unit)
{
    if (unit == nullptr)
        return;
    if (AI* ai = ServedAI(unit->m_Owner); ai && unit->m_Owner != 9)
        ai->OnGearFitted(unit);
}

uint32_t AIManager::ExtrasGate()
{
    // Game time since stamp 1 (start time within the first 45 minutes) or
    // stamp 0: any non-zero answer passes.
    return gGameClock.ElapsedSince(sAIs.startTime <= 2700000 ? 1u : 0u);
}

// --- Script switches ----------------------------------------------------------------------

void AIManager::DisableAIBuilding(int32_t slot)
{
    if (EconomyManager* e = EconomyOf(slot))
        e->SetBuilding(0);
}
void AIManager::EnableAIBuilding(int32_t slot)
{
    if (EconomyManager* e = EconomyOf(slot))
        e->SetBuilding(1);
}
void AIManager::DisableAITraining(int32_t slot)
{
    if (EconomyManager* e = EconomyOf(slot))
        e->SetTraining(0);
}
void AIManager::EnableAITraining(int32_t slot)
{
    if (EconomyManager* e = EconomyOf(slot))
        e->SetTraining(1);
}
void AIManager::DisableAIHarvesting(int32_t slot)
{
    if (EconomyManager* e = EconomyOf(slot))
        e->SetHarvesting(0);
}
void AIManager::EnableAIHarvesting(int32_t slot)
{
    if (EconomyManager* e = EconomyOf(slot))
        e->SetHarvesting(1);
}

namespace {
void SetFighting(int32_t slot, int32_t on)
{
    // Looked up directly, like EconomyOf, so the switch also works on an AI that is not being
    // served.
    AI* ai = slot >= 0 && slot < AI_SLOT_COUNT ? sAIs.ais[slot].get() : nullptr;
    if (ai == nullptr)
        return;
    ai->SetFightingSwitch(on);
    // Only war party 0 takes the new value at once; the others copy it when
    // they are next started.
    ai->GetWarParty(0)->m_Fighting = on;
}
}  // namespace

void AIManager::DisableAIFighting(int32_t slot)
{
    SetFighting(slot, 0);
}
void AIManager::EnableAIFighting(int32_t slot)
{
    SetFighting(slot, 1);
}

void AIManager::SetAIPeasantFighting(int32_t slot, int32_t value)
{
    if (slot >= 0 && slot < AI_SLOT_COUNT && sAIs.ais[slot])
        sAIs.ais[slot]->SetPeasantFightingSwitch(value);
}

int32_t AIManager::IsAIBuildingEnabled(int32_t slot)
{
    // The 0 for a slot without an AI cannot be told from a switch that is off.
    EconomyManager* e = EconomyOf(slot);
    return e ? e->IsBuildingEnabled() : 0;
}
int32_t AIManager::IsAITrainingEnabled(int32_t slot)
{
    EconomyManager* e = EconomyOf(slot);
    return e ? e->IsTrainingEnabled() : 0;
}
int32_t AIManager::IsAIHarvestingEnabled(int32_t slot)
{
    EconomyManager* e = EconomyOf(slot);
    return e ? e->IsHarvestingEnabled() : 0;
}
int32_t AIManager::IsAIFightingEnabled(int32_t slot)
{
    // Reports the AI's own switch; a war party other than 0 may still run with an older value.
    AI* ai = slot >= 0 && slot < AI_SLOT_COUNT ? sAIs.ais[slot].get() : nullptr;
    return ai ? ai->GetFightingSwitch() : 0;
}
int32_t AIManager::IsAIPeasantFightingEnabled(int32_t slot)
{
    AI* ai = slot >= 0 && slot < AI_SLOT_COUNT ? sAIs.ais[slot].get() : nullptr;
    return ai ? ai->GetPeasantFightingSwitch() : 0;
}

// --- Snapshot -----------------------------------------------------------------------------

uint32_t AIManager::FillSnapshot(uint8_t* bytes)
{
    // The counters and a served slot's state, economy and parties write
    // every byte of their parts; only an empty slot's parts are cleared.
    PutWord(bytes + 0, sAIs.rotation);
    PutWord(bytes + 4, sAIs.lastStepTime);
    PutWord(bytes + 8, sAIs.startTime);
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s) {
        AI* ai = ServedAI(s);
        if (ai == nullptr) {
            // The buffer is reused between calls, so stale bytes from a slot that was served
            // earlier would otherwise enter the checksum. A slot whose player has left is zeroed
            // too, although its AI still exists.
            std::memset(bytes + kSnapshotAIStates + s * AI_STATE_WORDS * 4, 0, AI_STATE_WORDS * 4);
            std::memset(bytes + kSnapshotEconomies + s * ECONOMY_SNAPSHOT_SIZE, 0, ECONOMY_SNAPSHOT_SIZE);
            std::memset(bytes + kSnapshotWarParties + s * AI_WAR_PARTY_COUNT * AI_WAR_PARTY_SNAPSHOT_BYTES, 0,
                        AI_WAR_PARTY_COUNT * AI_WAR_PARTY_SNAPSHOT_BYTES);
            continue;
        }
        uint32_t words[AI_STATE_WORDS];
        ai->WriteSnapshot(words);
        for (uint32_t i = 0; i < AI_STATE_WORDS; ++i)
            PutWord(bytes + kSnapshotAIStates + (s * AI_STATE_WORDS + i) * 4, words[i]);
        ai->WriteEconomySnapshot(bytes + kSnapshotEconomies + s * ECONOMY_SNAPSHOT_SIZE);
        for (int32_t p = 0; p < AI_WAR_PARTY_COUNT; ++p)
            ai->GetWarParty(p)->WriteSnapshot(bytes + kSnapshotWarParties +
                                              (s * AI_WAR_PARTY_COUNT + p) * AI_WAR_PARTY_SNAPSHOT_BYTES);
    }
    // Covers the whole buffer, so the caller must supply at least AI_SNAPSHOT_BYTES.
    return ComputeSyncChecksum(bytes, AI_SNAPSHOT_BYTES, 0);
}

uint32_t AIManager::ComputeSnapshotChecksum()
{
    return FillSnapshot(sSnapshot);
}

void AIManager::LogSyncData()
{
    FillSnapshot(sSnapshot);
    WriteSyncRecord(AI_SNAPSHOT_RECORD_TYPE, sSnapshot, AI_SNAPSHOT_BYTES);
}

// --- Saved games ---------------------------------------------------------------------------

void AIManager::RestoreCounters(uint32_t rotation, uint32_t lastStepTime, uint32_t startTime)
{
    // Sets the same three counters the snapshot starts with and creates no AIs. It has to come
    // after Init, which would overwrite them.
    sAIs.rotation = rotation;
    sAIs.lastStepTime = lastStepTime;
    sAIs.startTime = startTime;
}
