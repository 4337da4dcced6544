/*
 * Keeps each player's crypt and its three summon slots, and runs the timers of raven and storm
 * units, all in file-level state shared by the static methods. A local click only sends a command;
 * Summon later does the spawning and paying, and OnCrypUnitDied frees the slot and stores the
 * stamina for the next summon. Update is the turn step: it drops stale slots, kills the units of
 * fallen crypts, then grows ravens and makes storm strikes. Units and buildings are held as plain
 * pointers that this code does not own, so the Remove and death calls must come before a unit is
 * gone. Capture and Restore copy the whole state for saved games.
 */
#include "UnitsAndBuildings/CrypManager.h"

#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "UnitsAndBuildings/UnitPrice.h"
#include "Data/DatLoader.h"
#include "World/EffectManager.h"
#include "Game/LockstepOutbox.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/GameCoverage.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/DecalManager.h"
#include "World/FogOfWar.h"
#include "World/LightningManager.h"
#include "World/ProximityIndex.h"
#include "World/Weather.h"
#include "World/WorldModel.h"
#include "models/ChildAttachment.h"
#include "models/Model.h"
#include "z_standard/Z_Random.h"

namespace {

// Must match the literal 10 that sizes the per-player arrays of CrypSavedState, since saving and
// restoring index them up to this count.
constexpr int32_t kCrypPlayers = 10;
constexpr int32_t kSummonEffect = 75;
constexpr int32_t kSummonSound = 57;
constexpr int32_t kSummonDeathEffect = 252;
constexpr int32_t kStormStrikeAbility = ABILITY_STORM_STRIKE;
constexpr int32_t kStrikeRestMs = 10000;
constexpr uint32_t kDeathStampGapMs = 5000;
constexpr int32_t kRavenGrowthTechnique = 26;
constexpr int32_t kRavenShowEffect = 352;
constexpr int32_t kRavenHideEffect = 349;

// One player's crypt state. Slot k of both arrays belongs to unit kind CRYP_FIRST_SUMMON_UNIT + k,
// so slot 2 is unit kind 33.
struct CrypPlayer
{
    Building* cryp = nullptr;
    // Stays 1 once set, even after the crypt is lost, so that rebuilding does not give the Yin
    // point again.
    int32_t firstCrypGiven = 0;
    uint32_t deathStamp = 0;
    Unit* units[CRYP_SUMMON_KINDS] = {};
    // In 16.16, so 50 << 16 is 50.0 stamina. There is one initialiser per kind; a further summon
    // kind without its own would start at 0.
    int32_t keptStamina[CRYP_SUMMON_KINDS] = {CRYP_START_STAMINA, CRYP_START_STAMINA, CRYP_START_STAMINA};
};

// A null unit marks an entry that was removed and waits for GrowRavens to erase it.
struct RavenEntry
{
    Unit* unit;
    int32_t count;
    uint32_t lastGrowth;
};

struct StormEntry
{
    Unit* unit;
    // The time each slot's rest counts from. It carries the random shift of the last strike, so it
    // can lie up to 2 s before or after the real moment.
    uint32_t strikes[CRYP_STORM_SLOTS];
};

CrypPlayer sCrypPlayers[kCrypPlayers];
// Has no player index: it describes the local player alone and so differs between machines.
// Nothing that changes the game may depend on it.
int32_t sCrypRequested[CRYP_SUMMON_KINDS] = {};
std::vector<RavenEntry> sRavens;
std::vector<StormEntry> sStorms;
// Scratch list of the target search, kept between calls to reuse its memory and cleared before
// each search.
std::vector<Unit*> sStormCandidates;
uint32_t sCrypStepTime = 0;
uint32_t sStrikeCount = 0;
// Decal choices are seen only where the strike is seen: a stream of this
// machine's own that the simulation never reads.
Z_Random sStrikeDecalRand;

CrypPlayer* CrypOf(int32_t player)
{
    return player >= 0 && player < kCrypPlayers ? &sCrypPlayers[player] : nullptr;
}

bool ValidSummonKind(int32_t kind)
{
    return kind >= 0 && kind < CRYP_SUMMON_KINDS;
}

// The result is in whole stamina points, not 16.16; 0 stands for a missing row, and callers test
// for it before dividing.
int32_t RowMaxStamina(int32_t unitKind)
{
    const auto* row = static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, unitKind));
    return row != nullptr ? UnitKindData::GetMaxStamina(row) : 0;
}

int32_t LocalCrypPlayer()
{
    return PlayerManager::GetLocalPlayer();
}

void SpawnCrypEffect(int32_t kind, const Z_Vector& at)
{
    if (Effect* e = EffectManager::SpawnEffect(kind, nullptr))
        e->SetPosition(at);
}

RavenEntry* FindRaven(const GameObject* object)
{
    // Removed entries hold a null unit, so without this test a null lookup would match one of
    // them.
    if (object == nullptr)
        return nullptr;
    for (RavenEntry& r : sRavens)
        if (r.unit == object)
            return &r;
    return nullptr;
}

StormEntry* FindStorm(const Unit* unit)
{
    // Null would otherwise match an entry already removed, as in FindRaven.
    if (unit == nullptr)
        return nullptr;
    for (StormEntry& s : sStorms)
        if (s.unit == unit)
            return &s;
    return nullptr;
}

// The raven growth window of a unit: 16 s, shortened by every learned Lotus
// technique (40..53) with an effect of type 26.
int32_t RavenWindow(const Unit* u)
{
    int32_t window = CRYP_RAVEN_WINDOW_MS;
    for (int32_t id = 40; id <= 53; ++id) {
        if (!u->m_Techniques.IsSet(static_cast<uint32_t>(id)))
            continue;
        const auto* t = static_cast<const DatTechniquesRow*>(gDatLoader.FindRow(DAT_Techniques, id));
        if (t == nullptr)
            continue;
        // Each of the four parameters is tested, and the factors multiply with the fraction cut
        // off each time: two factors of 0.75 turn 16000 into 12000 and then 9000.
        for (int32_t p = 0; p < 4; ++p)
            if (UnitKindData::GetTechniqueKey(t, p) == kRavenGrowthTechnique)
                window = static_cast<int32_t>(static_cast<float>(window) * UnitKindData::GetTechniqueValue(t, p));
    }
    return window;
}

// Adds at most one raven per unit and call, however late the call comes, because the timer
// restarts from now rather than from the due time.
void GrowRavens(uint32_t now)
{
    for (size_t i = 0; i < sRavens.size();) {
        RavenEntry& r = sRavens[i];
        if (r.unit == nullptr) {
            // The next entry moves into place i, so i must not advance here.
            sRavens.erase(sRavens.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (r.count < 3) {
            // The sum is made in 64 bits so that a late game time cannot wrap. With growth at 1000
            // and a window of 16000 the raven comes at the first step after 17000, not at 17000
            // itself.
            const int64_t due = static_cast<int64_t>(r.lastGrowth) + RavenWindow(r.unit);
            if (static_cast<int64_t>(now) > due) {
                // The old count is the zero-based index of the new raven, so it is shown before
                // the count goes up.
                CrypManager::ShowRaven(r.unit, r.count, 1);
                ++r.count;
                r.lastGrowth = now;
            }
        }
        ++i;
    }
}

// --- Storm strikes ---------------------------------------------------------------------------

struct StormSearch
{
    // What CollectStormTargets receives through its untyped user pointer: the striking unit and
    // the most targets the list may hold.
    Unit* storm;
    uint32_t slots;
};

// Height is left out. The squares are only compared with each other, so no root is needed.
float GroundDistanceSquared(const Unit* a, const Unit* b)
{
    const float dx = a->m_Position.x - b->m_Position.x, dy = a->m_Position.y - b->m_Position.y;
    return dx * dx + dy * dy;
}

// The nearest enemies of the storm unit, at most `slots`: while the list has
// room a unit is appended; afterwards it replaces the first listed unit that
// lies farther away, taking the end of the list.
int32_t CollectStormTargets(uint32_t id, void* user)
{
    const StormSearch& s = *static_cast<const StormSearch*>(user);
    Unit* u = UnitManager::GetUnit(id);
    // The storm unit is tested for each candidate as well: one that has died since its slots began
    // to run gathers no targets.
    if (u == nullptr || !u->IsInUse() || u->IsDead() || s.storm->IsDead() ||
        !PlayerManager::AreEnemies(u->GetOwner(), s.storm->GetOwner()))
        return 1;
    if (sStormCandidates.size() < s.slots) {
        sStormCandidates.push_back(u);
        return 1;
    }
    const float d = GroundDistanceSquared(u, s.storm);
    for (size_t i = 0; i < sStormCandidates.size(); ++i) {
        if (GroundDistanceSquared(sStormCandidates[i], s.storm) > d) {
            // With two slots and listed distances 30 and 10, a unit at 20 removes the 30 and
            // leaves 10, 20. The list is not kept sorted, and a slot's number picks a place in it,
            // not a rank by distance.
            sStormCandidates.erase(sStormCandidates.begin() + static_cast<std::ptrdiff_t>(i));
            sStormCandidates.push_back(u);
            break;
        }
    }
    return 1;
}

// The bolt is the visible part, drawn from 20 units above the point down to it; the ability is a
// separate object created for the storm unit's owner.
void StrikeAt(Unit* storm, const Z_Vector& d)
{
    ++sStrikeCount;
    // The storm's own row (its reach and strike slots) is what struck; the
    // strike where the bolt lands counts as it fires below.
    GameCoverage::Count(COVERAGE_ABILITY_FIRED, CRYP_STORM_ABILITY);
    LightningManager::CreateBolt(Z_Vector(d.x, d.y, d.z + 20.0f), d, 500, 278, 278, 410);
    Weather::LowerAfterStrike();
    // The ability must be switched on before the handle is released, as it is not touched here
    // afterwards.
    if (MagicAbility* a = MagicAbilityManager::CreateAbility(kStormStrikeAbility, storm->GetOwner(), d, -1)) {
        a->SetActive(1);
        MagicAbilityManager::ReleaseAbility(a);
    }
    // Visibility depends on the local player, so this branch runs on some machines and not on
    // others. Drawing from gMiscRand here would shift the strike timing, which uses that stream.
    if (FogOfWar::IsPointVisible(PlayerManager::GetLocalPlayer(), d.x, d.y))
        DecalManager::SpawnDecalOnGround(3 + sStrikeDecalRand.NextRange(0, 2), d.x, d.y);
    Weather::FlashLightning(1, &d);
}

void StrikeStorms(uint32_t now)
{
    const auto* row = static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, CRYP_STORM_ABILITY));
    int32_t slots = row != nullptr ? static_cast<int32_t>(row->c14) : 0;
    // The row's slot count is cut to 0..5 because it indexes the strikes array; a missing row
    // gives 0 and thus no strikes.
    slots = slots < 0 ? 0 : (slots > CRYP_STORM_SLOTS ? CRYP_STORM_SLOTS : slots);
    // Half the side of the square that is searched, so a unit in a corner can be farther away than
    // this value.
    const float half = row != nullptr ? static_cast<float>(static_cast<int32_t>(row->c11)) : 0.0f;
    for (size_t e = 0; e < sStorms.size();) {
        if (sStorms[e].unit == nullptr) {
            sStorms.erase(sStorms.begin() + static_cast<std::ptrdiff_t>(e));
            continue;
        }
        Unit* storm = sStorms[e].unit;
        // Advanced early so that each continue below moves on to the next storm unit; from here on
        // the current entry is e - 1.
        ++e;
        if (storm->IsDead())
            continue;
        // While it is too dry the slots are held at now, so the first strike comes only after more
        // than 10 s of wet weather and not at once when the rain starts.
        if (Weather::GetHumidity() < static_cast<int32_t>(Weather::GetRainThreshold())) {
            for (int32_t i = 0; i < slots; ++i)
                sStorms[e - 1].strikes[i] = now;
            continue;
        }
        // A strike can have effects that remove this storm unit, which sets its entry to null. The
        // entry is therefore read again by index for each slot instead of through a kept
        // reference.
        for (int32_t i = 0; i < slots && sStorms[e - 1].unit == storm; ++i) {
            if (static_cast<int64_t>(sStorms[e - 1].strikes[i]) + kStrikeRestMs >= static_cast<int64_t>(now))
                continue;
            sStormCandidates.clear();
            StormSearch search{storm, static_cast<uint32_t>(slots)};
            const Z_Vector& at = storm->m_Position;
            const ProximityRect rect = {at.x - half, at.y - half, at.x + half, at.y + half};
            if (gUnitProximity.IsInitialised())
                gUnitProximity.QueryRect(CollectStormTargets, &search, rect);
            // Slot i takes the i-th listed target, which spreads slots that fire together over
            // different enemies. With two enemies in reach, slots 2 to 4 find nothing.
            if (static_cast<size_t>(i) < sStormCandidates.size())
                StrikeAt(storm, sStormCandidates[static_cast<size_t>(i)]->m_Position);
            // A strike made or not, the slot rests 8 to 12 s.
            const float r = gMiscRand.NextFloat(-0.2f, 0.2f);
            // The shift is put into the stored time and the rest stays fixed at 10 s. For r = 0.2
            // the product is -2000, so now + 2000 is stored and the slot is free after 12 s; for r
            // = -0.2 it is now - 2000 and 8 s.
            sStorms[e - 1].strikes[i] =
                now - static_cast<uint32_t>(static_cast<int32_t>(static_cast<double>(r) * -10000.0));
        }
    }
}

}  // namespace

// --- Life cycle -----------------------------------------------------------------------------

void CrypManager::Reset()
{
    // Assigning a fresh value brings back the default kept stamina. Units and buildings are only
    // forgotten here, not killed, and the decal random stream runs on.
    for (CrypPlayer& p : sCrypPlayers)
        p = CrypPlayer();
    for (int32_t& r : sCrypRequested)
        r = 0;
    sRavens.clear();
    sStorms.clear();
    sStormCandidates.clear();
    sCrypStepTime = 0;
    sStrikeCount = 0;
}

void CrypManager::Update(uint32_t now)
{
    sCrypStepTime = now;
    // A summoned unit that changed hands or left the pool without telling
    // the crypt no longer holds its slot.
    for (int32_t player = 0; player < kCrypPlayers; ++player)
        for (int32_t k = 0; k < CRYP_SUMMON_KINDS; ++k) {
            // A reference to the slot, so that the assignment below empties the slot itself. The
            // kind is compared too, since the same object may by now be another kind of unit.
            Unit*& u = sCrypPlayers[player].units[k];
            if (u != nullptr && (u->GetOwner() != player || u->GetKindId() != CRYP_FIRST_SUMMON_UNIT + k))
                u = nullptr;
        }
    // Needs the dead crypt to be still registered: a crypt already cleared through SetCryp with
    // null is passed over, and its units live on.
    for (CrypPlayer& p : sCrypPlayers) {
        if (p.cryp == nullptr || !p.cryp->IsDead())
            continue;
        for (Unit*& u : p.units)
            if (u != nullptr && !u->IsDead())
                u->Die();
        // Cleared after the deaths. OnCrypUnitDied treats a dead crypt and a null one alike, so
        // the units lost with it keep 0 stamina.
        p.cryp = nullptr;
    }
    GrowRavens(now);
    StrikeStorms(now);
}

uint32_t CrypManager::GetStepTime()
{
    return sCrypStepTime;
}

// --- Crypts and summons ---------------------------------------------------------------------

int32_t CrypManager::SetCryp(int32_t player, Building* cryp)
{
    CrypPlayer* p = CrypOf(player);
    if (p == nullptr)
        return 0;
    if (cryp == nullptr) {
        p->cryp = nullptr;
        return 1;
    }
    if (cryp->GetKind() != CRYP_KIND)
        return 0;
    // Only the first registration gets here, so a second crypt or a repeated call gives nothing
    // more.
    if (!p->firstCrypGiven) {
        if (Player* owner = PlayerManager::GetPlayer(player))
            owner->AddToYinPoints(1);
        p->firstCrypGiven = 1;
    }
    p->cryp = cryp;
    return 1;
}

Building* CrypManager::GetCryp(int32_t player)
{
    const CrypPlayer* p = CrypOf(player);
    return p != nullptr ? p->cryp : nullptr;
}

void CrypManager::Summon(int32_t player, int32_t kind)
{
    CrypPlayer* p = CrypOf(player);
    if (p == nullptr || !ValidSummonKind(kind))
        return;
    Unit* u = nullptr;
    // A fallen crypt summons nothing (the next turn clears it).
    const Player* owner = PlayerManager::GetPlayer(player);
    const bool atLimit = owner != nullptr && owner->IsAtUnitLimit();
    // CanAfford also returns 0 when the player object is missing, which is why the owner can be
    // dereferenced below without a test.
    if (p->cryp != nullptr && !p->cryp->IsDead() && p->units[kind] == nullptr && CanAfford(player, kind) && !atLimit) {
        const int32_t unitKind = CRYP_FIRST_SUMMON_UNIT + kind;
        u = p->cryp->SpawnUnit(unitKind, p->cryp->GetOwner());
        if (u != nullptr) {
            Player* owner = PlayerManager::GetPlayer(player);
            // Paid only once the unit exists, so a failed spawn costs nothing.
            UnitPrice price = UnitPrice::AtBuilding(*owner, unitKind, p->cryp->GetKind());
            // Each summon costs one Yin point; CanAfford sets the same value, and the two must
            // stay equal.
            price.yin = 1;
            price.Pay(*owner);
            const Z_Vector at = p->cryp->m_Position;
            if (player == LocalCrypPlayer())
                Feedback().MinimapAlert(at.x, at.y);
            SpawnCrypEffect(kSummonEffect, at);
            const float where[3] = {at.x, at.y, at.z};
            Feedback().PlaySoundEventAt(kSummonSound, where, 0.0f, 1, -1.0f, 20.0f, 40.0f);
            u->SetStamina(p->keptStamina[kind]);
            p->units[kind] = u;
        }
    }
    // A summon that failed sets the local mark afresh: 1 if the slot is already taken, else 0, so
    // that the kind can be asked for again. After a success the mark stays until the unit dies.
    if (u == nullptr && player == LocalCrypPlayer())
        sCrypRequested[kind] = HasLiveUnit(player, kind);
}

void CrypManager::RequestSummon(int32_t kind)
{
    const int32_t local = LocalCrypPlayer();
    // These tests only spare a useless command; Summon decides again when the command runs. The
    // requested mark is not tested, so a quick second click sends twice, and the second summon
    // finds the slot taken.
    if (!ValidSummonKind(kind) || PlayerManager::GetPlayer(local) == nullptr || HasLiveUnit(local, kind) ||
        !CanAfford(local, kind))
        return;
    Lockstep().SendSummonCryptUnit(static_cast<uint16_t>(kind));
    sCrypRequested[kind] = 1;
}

int32_t CrypManager::IsRequested(int32_t kind)
{
    return ValidSummonKind(kind) ? sCrypRequested[kind] : 0;
}

int32_t CrypManager::CanAfford(int32_t player, int32_t kind)
{
    const Player* p = CrypOf(player) != nullptr ? PlayerManager::GetPlayer(player) : nullptr;
    if (p == nullptr || !ValidSummonKind(kind))
        return 0;
    UnitPrice price = UnitPrice::Plain(CRYP_FIRST_SUMMON_UNIT + kind, p->GetClan());
    price.yin = 1;
    return price.CanPay(*p);
}

int32_t CrypManager::HasLiveUnit(int32_t player, int32_t kind)
{
    return GetLiveUnit(player, kind) != nullptr ? 1 : 0;
}

// "Live" means that the slot is filled. The unit's own state is not tested, so a dying unit is
// returned until OnCrypUnitDied or Update empties the slot.
Unit* CrypManager::GetLiveUnit(int32_t player, int32_t kind)
{
    const CrypPlayer* p = CrypOf(player);
    return p != nullptr && ValidSummonKind(kind) ? p->units[kind] : nullptr;
}

int32_t CrypManager::CountLiveUnits(int32_t player)
{
    int32_t n = 0;
    for (int32_t k = 0; k < CRYP_SUMMON_KINDS; ++k)
        n += HasLiveUnit(player, k);
    return n;
}

int32_t CrypManager::GetKeptStamina(int32_t player, int32_t kind)
{
    const CrypPlayer* p = CrypOf(player);
    return p != nullptr && ValidSummonKind(kind) ? p->keptStamina[kind] : 0;
}

uint32_t CrypManager::GetDeathStamp(int32_t player)
{
    const CrypPlayer* p = CrypOf(player);
    return p != nullptr ? p->deathStamp : 0;
}

float CrypManager::GetProgress(int32_t player, int32_t kind)
{
    const CrypPlayer* p = CrypOf(player);
    if (p == nullptr || !ValidSummonKind(kind))
        return 0.0f;
    if (const Unit* u = p->units[kind]) {
        const int32_t max = u->GetMaxStamina();
        // Stamina is 16.16 and the maximum is in whole points: 50 << 16 against a maximum of 200
        // gives 0.25.
        return max > 0 ? static_cast<float>(u->GetStamina()) / 65536.0f / static_cast<float>(max) : 0.0f;
    }
    const int32_t max = RowMaxStamina(CRYP_FIRST_SUMMON_UNIT + kind);
    return max > 0 ? static_cast<float>(p->keptStamina[kind]) / 65536.0f / static_cast<float>(max) : 0.0f;
}

float CrypManager::GetStaminaWorth(int32_t unitKind)
{
    // The worth is measured against the maximum of the first summon kind, whatever unit is asked
    // about: with a maximum of 200 the two groups are worth 50 and 100.
    const float max = static_cast<float>(RowMaxStamina(CRYP_FIRST_SUMMON_UNIT));
    switch (unitKind) {
    case 30:
    case 35:
    case 37:
    case 38:
    case 41:
    case 42:
        return max * 0.25f;
    case 39:
    case 43:
        return max * 0.5f;
    default:
        return 0.0f;
    }
}

void CrypManager::OnCrypUnitDied(int32_t player, int32_t unitKind)
{
    CrypPlayer* p = CrypOf(player);
    const int32_t k = unitKind - CRYP_FIRST_SUMMON_UNIT;
    // An empty slot ends the call, so a death reported twice cannot overwrite the kept stamina or
    // spawn a second effect.
    if (p == nullptr || !ValidSummonKind(k) || p->units[k] == nullptr)
        return;
    Unit* u = p->units[k];
    SpawnCrypEffect(kSummonDeathEffect, u->m_Position);
    p->keptStamina[k] = u->GetStamina();
    p->units[k] = nullptr;
    if (player == LocalCrypPlayer())
        sCrypRequested[k] = 0;
    // Overrides the value stored just above: without a standing crypt the next summon of this kind
    // starts with 0.
    if (p->cryp == nullptr || p->cryp->IsDead())
        p->keptStamina[k] = 0;
    const uint32_t now = gGameClock.GetGameTime();
    // Deaths close together share the stamp of the first. With a stamp of 10000, deaths up to
    // 15000 leave it alone and one at 15001 moves it.
    if (now - p->deathStamp > kDeathStampGapMs)
        p->deathStamp = now;
}

// --- Ravens -----------------------------------------------------------------------------------

void CrypManager::AddRavenUnit(Unit* unit)
{
    // A unit that already has an entry keeps its count and timer.
    if (unit != nullptr && FindRaven(unit) == nullptr)
        sRavens.push_back({unit, 0, gGameClock.GetGameTime()});
}

// Entries leave their lists as "none" and are taken out by the next turn
// step, so that a step walking a list never loses its place.
void CrypManager::RemoveRavenUnit(Unit* unit)
{
    if (RavenEntry* r = unit != nullptr ? FindRaven(unit) : nullptr)
        r->unit = nullptr;
}

int32_t CrypManager::FindTrackedValue(const GameObject* object)
{
    const RavenEntry* r = FindRaven(object);
    return r != nullptr ? r->count : 0;
}

void CrypManager::TrackValue(const GameObject* object, int32_t value)
{
    // Only this class test makes the cast to Unit below valid.
    if (object == nullptr || object->GetClassId() != OBJECT_CLASS_UNIT)
        return;
    // Only the number changes: the growth timer runs on, and the ravens on the model are neither
    // shown nor hidden.
    if (RavenEntry* r = FindRaven(object)) {
        r->count = value;
        return;
    }
    sRavens.push_back({static_cast<Unit*>(const_cast<GameObject*>(object)), value, gGameClock.GetGameTime()});
}

void CrypManager::SpendRavens(Unit* unit, int32_t n)
{
    RavenEntry* r = FindRaven(unit);
    if (r == nullptr)
        return;
    if (n > r->count)
        n = r->count;
    if (n <= 0)
        return;
    // A full set does not grow, so its last growth may be long past; without the restart the next
    // step would give a raven back at once. Below three the running timer is kept.
    if (r->count == 3)
        r->lastGrowth = gGameClock.GetGameTime();
    // The highest indices go first: spending 2 of 3 hides ravens 1 and 2 and leaves 0, so the
    // visible ones are still 0 to count - 1 and the next growth shows the right one.
    for (int32_t i = r->count - n; i < r->count; ++i)
        ShowRaven(unit, i, 0);
    r->count -= n;
}

void CrypManager::ShowRaven(Unit* unit, int32_t index, int32_t show)
{
    Model* model = unit != nullptr ? unit->GetModel() : nullptr;
    if (model == nullptr || index < 0)
        return;
    const uint32_t count = model->GetChildCount();
    for (uint32_t i = 0; i < count; ++i) {
        const ChildAttachment* a = model->GetChildAttachmentRecord(i);
        // Raven index 0 belongs to attachment group 1. Only the first attachment found in the
        // group is switched.
        if (a == nullptr || !a->InGroup(static_cast<uint32_t>(index + 1)))
            continue;
        model->SetPartVisible(1, i, show ? 1u : 0u);
        const uint32_t bone = a->GetBindingWord(ChildAttachment::kParentBone);
        // Visibility has already changed at this point; an attachment without a usable parent bone
        // merely goes without the effect.
        if (a->GetBindingWord(ChildAttachment::kParentKind) != 1 || bone >= WorldModel::GetBoneCount(model))
            return;
        Z_Vector at;
        WorldModel::GetBonePosition(model, bone, at);
        // The bone position is relative to the unit, so it is turned by the unit's orientation
        // before the unit's position is added.
        unit->m_Orientation.Rotate(at);
        // The effects follow each other by index: 349 to 351 for hiding ravens 0 to 2, and 352 to
        // 354 for showing them.
        SpawnCrypEffect((show ? kRavenShowEffect : kRavenHideEffect) + index, unit->m_Position + at);
        return;
    }
}

uint32_t CrypManager::GetRavenCount()
{
    uint32_t n = 0;
    // Entries marked as removed stay in the list until the next step, so the size of the list
    // would count too many.
    for (const RavenEntry& r : sRavens)
        n += r.unit != nullptr ? 1u : 0u;
    return n;
}

// --- Storm units ------------------------------------------------------------------------------

void CrypManager::AddStormUnit(Unit* unit)
{
    if (unit == nullptr || FindStorm(unit) != nullptr)
        return;
    StormEntry e{unit, {}};
    // Starting at the current time makes a new storm unit wait out a full rest before its first
    // strike.
    for (uint32_t& t : e.strikes)
        t = gGameClock.GetGameTime();
    sStorms.push_back(e);
}

void CrypManager::RemoveStormUnit(Unit* unit)
{
    if (StormEntry* e = unit != nullptr ? FindStorm(unit) : nullptr) {
        e->unit = nullptr;
        // Runs when any listed storm unit leaves, even if others remain; a second call for the
        // same unit finds no entry and leaves the weather alone.
        Weather::BeginClearing();
    }
}

uint32_t CrypManager::GetStormCount()
{
    uint32_t n = 0;
    for (const StormEntry& e : sStorms)
        n += e.unit != nullptr ? 1u : 0u;
    return n;
}

uint32_t CrypManager::GetStrikeTime(const Unit* unit, int32_t slot)
{
    const StormEntry* e = FindStorm(unit);
    return e != nullptr && slot >= 0 && slot < CRYP_STORM_SLOTS ? e->strikes[slot] : 0;
}

uint32_t CrypManager::GetStrikeCount()
{
    return sStrikeCount;
}

// --- Saved games ---------------------------------------------------------------------------

void CrypManager::CaptureSavedState(CrypSavedState& out)
{
    for (int32_t p = 0; p < kCrypPlayers; ++p) {
        const CrypPlayer& c = sCrypPlayers[p];
        out.cryps[p] = c.cryp;
        out.firstGiven[p] = c.firstCrypGiven;
        out.deathStamp[p] = c.deathStamp;
        for (int32_t k = 0; k < CRYP_SUMMON_KINDS; ++k) {
            out.units[p][k] = c.units[k];
            out.kept[p][k] = c.keptStamina[k];
        }
    }
    for (int32_t k = 0; k < CRYP_SUMMON_KINDS; ++k)
        out.requested[k] = sCrypRequested[k];
    out.ravens.clear();
    // Entries marked as removed are copied as well; RestoreSavedState leaves them out.
    for (const RavenEntry& r : sRavens)
        out.ravens.push_back(CrypSavedState::Raven{r.unit, r.count, r.lastGrowth});
    out.storms.clear();
    for (const StormEntry& e : sStorms) {
        CrypSavedState::Storm s{e.unit, {}};
        for (int32_t i = 0; i < CRYP_STORM_SLOTS; ++i)
            s.strikes[i] = e.strikes[i];
        out.storms.push_back(s);
    }
    out.stormCandidates = sStormCandidates;
    out.stepTime = sCrypStepTime;
    out.strikeCount = sStrikeCount;
}

void CrypManager::RestoreSavedState(const CrypSavedState& in)
{
    for (int32_t p = 0; p < kCrypPlayers; ++p) {
        CrypPlayer& c = sCrypPlayers[p];
        // Written directly instead of through SetCryp, so loading gives no Yin point. The pointers
        // are taken as they are and must already refer to the objects of the loaded game.
        c.cryp = in.cryps[p];
        c.firstCrypGiven = in.firstGiven[p];
        c.deathStamp = in.deathStamp[p];
        for (int32_t k = 0; k < CRYP_SUMMON_KINDS; ++k) {
            c.units[k] = in.units[p][k];
            c.keptStamina[k] = in.kept[p][k];
        }
    }
    for (int32_t k = 0; k < CRYP_SUMMON_KINDS; ++k)
        sCrypRequested[k] = in.requested[k];
    sRavens.clear();
    for (const CrypSavedState::Raven& r : in.ravens)
        if (r.unit != nullptr)
            sRavens.push_back(RavenEntry{r.unit, r.count, r.lastGrowth});
    sStorms.clear();
    for (const CrypSavedState::Storm& s : in.storms) {
        if (s.unit == nullptr)
            continue;
        StormEntry e{s.unit, {}};
        for (int32_t i = 0; i < CRYP_STORM_SLOTS; ++i)
            e.strikes[i] = s.strikes[i];
        sStorms.push_back(e);
    }
    sStormCandidates.clear();
    for (Unit* u : in.stormCandidates)
        if (u != nullptr)
            sStormCandidates.push_back(u);
    sCrypStepTime = in.stepTime;
    sStrikeCount = in.strikeCount;
}
