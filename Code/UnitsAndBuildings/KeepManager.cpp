/*
 * Keeps one static record per player, holding the keep, the hero slots and the keep-unit numbers,
 * so the class needs no instance. RequestHero and RequestKeepUnit act for the local player and
 * send a lockstep command instead of spawning; paying and spawning happen in StartHero and
 * TrainKeepUnit. Deaths come back through OnHeroDied and OnKeepUnitDied, which free the slot or
 * lower the count. A new game needs Reset before InitHeroSlots, because the latter writes only
 * slot kinds and the keep-unit choice. Player and slot numbers passed in are range-checked, and a
 * bad one gives a neutral result.
 */
#include "UnitsAndBuildings/KeepManager.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/UnitPrice.h"
#include "Game/LockstepOutbox.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

constexpr int32_t kKeepUnitMonk = 66;
constexpr int32_t kKeepUnitNinja = 68;
constexpr int32_t kDragonExtraHero = 110;

// One hero button of a player. A kind of -1 marks the slot empty, and SlotOfKind relies on that
// value to find a free slot.
struct HeroSlot
{
    int32_t kind = -1;
    // Stays 0 or 1, because CountPresentHeroes adds these values up to get its count.
    int32_t present = 0;
    int32_t requested = 0;
    uint32_t lastDeathTime = 0;
    // Holds the recharge off until the first request. With lastDeathTime still 0, a 60 second
    // recharge at game time 15000 would otherwise read as 0.25 done and block a hero that has
    // never died.
    int32_t firstCallFree = 1;
};

struct KeepPlayer
{
    // Not owned: the building lives elsewhere, and SetKeep with null must clear the pointer before
    // the building goes away.
    Building* keep = nullptr;
    int32_t monkNinja = 1;
    int32_t monkNinjaEnabled = 1;
    // Taken from the clan row by SetKeep and read by IsKeepUnitAtLimit; IsKeepUnitBelowLimit works
    // with its own fixed numbers instead.
    int32_t keepUnitLimit = 0;
    int32_t keepUnitCount = 0;
    HeroSlot slots[KEEP_HERO_SLOTS];
};

KeepPlayer sKeepPlayers[KEEP_PLAYERS];
uint32_t sKeepStepTime = 0;

KeepPlayer* KeepOf(int32_t player)
{
    return player >= 0 && player < KEEP_PLAYERS ? &sKeepPlayers[player] : nullptr;
}

HeroSlot* KeepSlot(int32_t player, int32_t slot)
{
    KeepPlayer* k = KeepOf(player);
    return k != nullptr && slot >= 0 && slot < KEEP_HERO_SLOTS ? &k->slots[slot] : nullptr;
}

// The first slot (lowest number) that holds the kind; -1 none.
int32_t SlotOfKind(const KeepPlayer& k, int32_t kind)
{
    for (int32_t s = 0; s < KEEP_HERO_SLOTS; ++s)
        if (k.slots[s].kind == kind)
            return s;
    return -1;
}

// The keep kind of a clan; -1 for a clan without one.
int32_t KeepKindOfClan(int32_t clan)
{
    switch (clan) {
    case 0:
        return 5;
    case 2:
        return 45;
    case 3:
        return 29;
    case 5:
        return 58;
    default:
        return -1;
    }
}

// The hero kind and recharge seconds of training pair k of a keep row.
int32_t PairHero(const DatBuildingsRow* row, int32_t k)
{
    const int32_t kinds[KEEP_HERO_SLOTS] = {row->trainOutput0, row->trainOutput1, row->trainOutput2,
                                            row->trainOutput3, row->trainOutput4, row->trainOutput5};
    return kinds[k];
}

int32_t PairRechargeSeconds(const DatBuildingsRow* row, int32_t k)
{
    const float times[KEEP_HERO_SLOTS] = {row->trainTime0, row->trainTime1, row->trainTime2,
                                          row->trainTime3, row->trainTime4, row->trainTime5};
    const float t = times[k];
    // The upper bound keeps the later multiplication by 1000 inside int32_t: 2.0e6 seconds give
    // 2.0e9 milliseconds, below 2147483647. Zero, negative and NaN times fail the test and become
    // 0, which means no recharge. Fractions are cut off, so 90.5 becomes 90.
    return t > 0.0f && t < 2.0e6f ? static_cast<int32_t>(t) : 0;
}

int32_t KeepLocalPlayer()
{
    return PlayerManager::GetLocalPlayer();
}

}  // namespace

// --- Life cycle -----------------------------------------------------------------------------

void KeepManager::Reset()
{
    for (KeepPlayer& k : sKeepPlayers)
        k = KeepPlayer();
    sKeepStepTime = 0;
}

void KeepManager::InitHeroSlots()
{
    for (int32_t p = 0; p < KEEP_PLAYERS; ++p) {
        const Player* player = PlayerManager::GetPlayer(p);
        if (player == nullptr)
            continue;
        const int32_t clan = player->GetClan();
        const auto* row = static_cast<const DatBuildingsRow*>(gDatLoader.FindRow(DAT_Buildings, KeepKindOfClan(clan)));
        if (row == nullptr)
            continue;
        KeepPlayer& k = sKeepPlayers[p];
        // Pairs 4 and 5 are not copied. Slot 4 is filled below for clan 0 alone, and a slot left
        // at -1 stays free for ActivateHero.
        for (int32_t s = 0; s < 4; ++s)
            k.slots[s].kind = PairHero(row, s);
        if (clan == 0)
            k.slots[4].kind = kDragonExtraHero;
        SetMonkNinja(p, clan == 0 || clan == 5 ? 1 : 0);
    }
}

void KeepManager::SetClanGroup(int32_t player, int32_t on)
{
    // The sense is inverted: on 0 stores choice 1, and any other value stores choice 0.
    SetMonkNinja(player, on == 0 ? 1 : 0);
}

void KeepManager::Update(uint32_t gameTime)
{
    sKeepStepTime = gameTime;
}

uint32_t KeepManager::GetStepTime()
{
    return sKeepStepTime;
}

// --- Keeps ------------------------------------------------------------------------------------

int32_t KeepManager::SetKeep(int32_t player, Building* keep)
{
    KeepPlayer* k = KeepOf(player);
    if (k == nullptr)
        return 0;
    if (keep == nullptr) {
        k->keep = nullptr;
        k->keepUnitLimit = 0;
        return 0;
    }
    if (!Building::IsKeepKind(keep->GetKind()))
        return 0;
    k->keep = keep;
    // Cleared before the lookups, so a keep whose own row or clan row is missing ends with limit 0
    // and not with the limit of the keep before it.
    k->keepUnitLimit = 0;
    if (const DatBuildingsRow* row = keep->GetRow())
        if (const auto* clan = static_cast<const DatClansRow*>(gDatLoader.FindRow(DAT_Clans, row->clan)))
            k->keepUnitLimit = clan->keepUnitLimit;
    return k->keepUnitLimit;
}

Building* KeepManager::GetKeep(int32_t player)
{
    const KeepPlayer* k = KeepOf(player);
    return k != nullptr ? k->keep : nullptr;
}

// --- Heroes -----------------------------------------------------------------------------------

int32_t KeepManager::StartHero(int32_t player, int32_t kind, Building* keep)
{
    KeepPlayer* k = KeepOf(player);
    Player* owner = PlayerManager::GetPlayer(player);
    if (k == nullptr || owner == nullptr || keep == nullptr || keep->IsDead() || !keep->IsKeep(1))
        return 0;
    if (owner->IsAtUnitLimit())
        return 0;
    if (gDatLoader.FindRow(DAT_Units, kind) == nullptr)
        return 0;
    const UnitPrice price = UnitPrice::AtBuilding(*owner, kind, keep->GetKind());
    if (!price.CanPay(*owner)) {
        const int32_t s = SlotOfKind(*k, kind);
        // Clearing the flag takes back the mark RequestHero set when the command was sent: the
        // player could pay at the click but no longer can when the command is carried out.
        if (s >= 0)
            k->slots[s].requested = 0;
        return 0;
    }
    if (UnitManager::GetUnitOfKind(player, kind) != nullptr)
        return 0;
    price.Pay(*owner);
    PlayerManager::CountUnitTrained(player);
    if (keep->SpawnUnit(kind, player) == nullptr)
        return 0;
    // Feedback for the owner's machine alone; it leaves the simulation untouched, so machines may
    // differ here.
    if (player == KeepLocalPlayer())
        Feedback().MinimapAlert(keep->m_Position.x, keep->m_Position.y);
    const int32_t s = SlotOfKind(*k, kind);
    // A kind that no slot holds can still be spawned, for example by a script, but then it is
    // neither marked present nor counted as a started hero.
    if (s >= 0) {
        k->slots[s].present = 1;
        PlayerManager::CountHeroStarted(player, s);
    }
    return 1;
}

void KeepManager::RequestHero(int32_t slot)
{
    const int32_t local = KeepLocalPlayer();
    HeroSlot* s = KeepSlot(local, slot);
    const Player* player = PlayerManager::GetPlayer(local);
    if (s == nullptr || player == nullptr || s->kind == -1)
        return;
    if (!UnitPrice::Plain(s->kind, player->GetClan()).CanPay(*player))
        return;
    if (UnitManager::GetUnitOfKind(local, s->kind) != nullptr)
        return;
    // Indexing without a check is fine here, because KeepSlot has returned a slot and so proved
    // the player number to be in range.
    const Building* keep = sKeepPlayers[local].keep;
    Lockstep().SendStartHero(slot, keep != nullptr ? keep->GetHandle() : NO_OBJECT_HANDLE);
    s->requested = 1;
    s->firstCallFree = 0;
}

int32_t KeepManager::CanRequestHero(int32_t slot)
{
    const int32_t local = KeepLocalPlayer();
    const HeroSlot* s = KeepSlot(local, slot);
    const Player* player = PlayerManager::GetPlayer(local);
    if (s == nullptr || player == nullptr || s->kind == -1)
        return 0;
    if (!UnitPrice::Plain(s->kind, player->GetClan()).CanPay(*player))
        return 0;
    return IsHeroRecharging(slot) ? 0 : 1;
}

int32_t KeepManager::IsHeroRecharging(int32_t slot)
{
    const HeroSlot* s = KeepSlot(KeepLocalPlayer(), slot);
    if (s == nullptr || s->firstCallFree)
        return 0;
    return GetHeroRechargeProgress(slot) < 1.0f ? 1 : 0;
}

float KeepManager::GetHeroRechargeProgress(int32_t slot)
{
    const int32_t local = KeepLocalPlayer();
    const HeroSlot* s = KeepSlot(local, slot);
    if (s == nullptr)
        return 1.0f;
    // Without a keep the local player's clan names the keep row.
    const Building* keep = sKeepPlayers[local].keep;
    const DatBuildingsRow* row = keep != nullptr ? keep->GetRow() : nullptr;
    if (row == nullptr) {
        const Player* player = PlayerManager::GetPlayer(local);
        row = player != nullptr ? static_cast<const DatBuildingsRow*>(
                                      gDatLoader.FindRow(DAT_Buildings, KeepKindOfClan(player->GetClan())))
                                : nullptr;
    }
    if (row == nullptr)
        return 1.0f;
    for (int32_t k = 0; k < KEEP_HERO_SLOTS; ++k) {
        if (PairHero(row, k) != s->kind)
            continue;
        const int32_t seconds = PairRechargeSeconds(row, k);
        if (seconds == 0)
            return 1.0f;
        // Unsigned subtraction stays right even if the game clock wraps. With 60 seconds and a
        // death 45000 ms ago the result is 45000 / 60000 = 0.75. It is not clamped: after 90000 ms
        // it is 1.5, so callers must compare with 1.0 and not expect a ceiling.
        const uint32_t since = gGameClock.GetGameTime() - s->lastDeathTime;
        return static_cast<float>(since) / static_cast<float>(seconds * 1000);
    }
    return 1.0f;
}

void KeepManager::OnHeroDied(int32_t player, int32_t kind)
{
    KeepPlayer* k = KeepOf(player);
    const int32_t s = k != nullptr ? SlotOfKind(*k, kind) : -1;
    if (s < 0)
        return;
    k->slots[s].present = 0;
    k->slots[s].requested = 0;
    k->slots[s].lastDeathTime = gGameClock.GetGameTime();
}

// --- Keep units -------------------------------------------------------------------------------

int32_t KeepManager::TrainKeepUnit(int32_t player)
{
    KeepPlayer* k = KeepOf(player);
    if (k == nullptr || k->keep == nullptr)
        return 0;
    const int32_t kind = k->monkNinja ? kKeepUnitMonk : kKeepUnitNinja;
    Player* owner = PlayerManager::GetPlayer(player);
    // CanAffordKeepUnit gives 0 for a missing player, so once this line is passed owner cannot be
    // null and the dereferences below hold.
    if (!IsKeepUnitBelowLimit(player) || !CanAffordKeepUnit(player) || (owner != nullptr && owner->IsAtUnitLimit()))
        return 1;
    UnitPrice::Plain(kind, owner->GetClan()).Pay(*owner);
    if (k->keep->IsDead() || k->keep->SpawnUnit(kind, k->keep->GetOwner()) == nullptr)
        return 0;
    // Counted only after the spawn succeeded; OnKeepUnitDied takes the same unit off again.
    ++k->keepUnitCount;
    if (player == KeepLocalPlayer())
        Feedback().MinimapAlert(k->keep->m_Position.x, k->keep->m_Position.y);
    return 1;
}

void KeepManager::RequestKeepUnit()
{
    const int32_t local = KeepLocalPlayer();
    if (PlayerManager::GetPlayer(local) == nullptr)
        return;
    if (IsKeepUnitBelowLimit(local) && CanAffordKeepUnit(local))
        Lockstep().SendKeepUnit();
}

int32_t KeepManager::CanAffordKeepUnit(int32_t player)
{
    const Player* p = KeepOf(player) != nullptr ? PlayerManager::GetPlayer(player) : nullptr;
    if (p == nullptr)
        return 0;
    const int32_t clan = p->GetClan();
    const int32_t kind = clan == 0 || clan == 5 ? kKeepUnitMonk : kKeepUnitNinja;
    return UnitPrice::Plain(kind, clan).CanPay(*p);
}

int32_t KeepManager::IsKeepUnitBelowLimit(int32_t player)
{
    const KeepPlayer* k = KeepOf(player);
    const Player* p = PlayerManager::GetPlayer(player);
    if (k == nullptr)
        return 0;
    // If the kind 110 unit dies while five keep units live, the limit falls from 6 to 4. The five
    // stay, but 5 < 4 fails, so training waits until only three are left.
    const int32_t limit =
        p != nullptr && p->GetClan() == 0 && UnitManager::GetUnitOfKind(player, kDragonExtraHero) != nullptr ? 6 : 4;
    return k->keepUnitCount < limit ? 1 : 0;
}

int32_t KeepManager::IsKeepUnitAtLimit(int32_t player)
{
    const KeepPlayer* k = KeepOf(player);
    // Without a keep both numbers may be 0, and 0 >= 0 answers 1, at the limit. A player number
    // out of range answers 0.
    return k != nullptr && k->keepUnitCount >= k->keepUnitLimit ? 1 : 0;
}

void KeepManager::OnKeepUnitDied(int32_t player)
{
    KeepPlayer* k = KeepOf(player);
    if (k != nullptr && k->keepUnitCount > 0)
        --k->keepUnitCount;
}

// --- Scripts ----------------------------------------------------------------------------------

void KeepManager::ActivateHero(int32_t player, int32_t kind)
{
    KeepPlayer* k = KeepOf(player);
    // Takes the lowest empty slot; with all six in use nothing happens. Only the kind is written,
    // and the slot's flags and death time stay as they are.
    const int32_t s = k != nullptr ? SlotOfKind(*k, -1) : -1;
    if (s >= 0)
        k->slots[s].kind = kind;
}

void KeepManager::DeactivateHero(int32_t player, int32_t kind)
{
    KeepPlayer* k = KeepOf(player);
    const int32_t s = k != nullptr && kind != -1 ? SlotOfKind(*k, kind) : -1;
    if (s >= 0)
        k->slots[s].kind = -1;
}

void KeepManager::SetHeroAsAlreadyActive(int32_t player, int32_t kind)
{
    KeepPlayer* k = KeepOf(player);
    // The test for -1 is needed because SlotOfKind would otherwise hand back an empty slot and
    // mark it as holding a live hero.
    const int32_t s = k != nullptr && kind != -1 ? SlotOfKind(*k, kind) : -1;
    if (s >= 0) {
        // Sets the flags alone: nothing is spawned, paid or counted, so the caller must see to it
        // that the hero is on the map.
        k->slots[s].present = 1;
        k->slots[s].requested = 1;
    }
}

void KeepManager::SetMonkNinja(int32_t player, int32_t value)
{
    if (KeepPlayer* k = KeepOf(player))
        k->monkNinja = value;
}

void KeepManager::SetMonkNinjaActive(int32_t player, int32_t value)
{
    if (KeepPlayer* k = KeepOf(player))
        k->monkNinjaEnabled = value;
}

// --- Queries ----------------------------------------------------------------------------------

int32_t KeepManager::GetMonkNinja(int32_t player)
{
    const KeepPlayer* k = KeepOf(player);
    return k != nullptr ? k->monkNinja : 0;
}

int32_t KeepManager::IsMonkNinjaCleared(int32_t player)
{
    return GetMonkNinja(player) == 0 ? 1 : 0;
}

int32_t KeepManager::IsMonkNinjaActive(int32_t player)
{
    const KeepPlayer* k = KeepOf(player);
    return k != nullptr ? k->monkNinjaEnabled : 0;
}

int32_t KeepManager::GetKeepUnitCount(int32_t player)
{
    const KeepPlayer* k = KeepOf(player);
    return k != nullptr ? k->keepUnitCount : 0;
}

int32_t KeepManager::GetKeepUnitLimit(int32_t player)
{
    const KeepPlayer* k = KeepOf(player);
    return k != nullptr ? k->keepUnitLimit : 0;
}

int32_t KeepManager::CountPresentHeroes(int32_t player)
{
    const KeepPlayer* k = KeepOf(player);
    int32_t n = 0;
    if (k != nullptr)
        for (const HeroSlot& s : k->slots)
            n += s.present;
    return n;
}

int32_t KeepManager::HasHeroSlot(int32_t player, int32_t slot)
{
    const HeroSlot* s = KeepSlot(player, slot);
    return s != nullptr && s->kind != -1 ? 1 : 0;
}

int32_t KeepManager::GetHeroSlotType(int32_t player, int32_t slot)
{
    const HeroSlot* s = KeepSlot(player, slot);
    return s != nullptr ? s->kind : -1;
}

int32_t KeepManager::IsHeroPresent(int32_t player, int32_t slot)
{
    const HeroSlot* s = KeepSlot(player, slot);
    return s != nullptr ? s->present : 0;
}

int32_t KeepManager::IsHeroRequested(int32_t player, int32_t slot)
{
    const HeroSlot* s = KeepSlot(player, slot);
    return s != nullptr ? s->requested : 0;
}

uint32_t KeepManager::GetHeroDeathTime(int32_t player, int32_t slot)
{
    const HeroSlot* s = KeepSlot(player, slot);
    return s != nullptr ? s->lastDeathTime : 0;
}

// --- Saved games ---------------------------------------------------------------------------

void KeepManager::CaptureSavedState(KeepSavedState& out)
{
    for (int32_t p = 0; p < KEEP_PLAYERS; ++p) {
        const KeepPlayer& k = sKeepPlayers[p];
        out.keeps[p] = k.keep;
        out.words[p][0] = k.monkNinja;
        out.words[p][1] = k.monkNinjaEnabled;
        out.words[p][2] = k.keepUnitLimit;
        out.words[p][3] = k.keepUnitCount;
        for (int32_t s = 0; s < KEEP_HERO_SLOTS; ++s) {
            const HeroSlot& h = k.slots[s];
            int32_t* w = out.slots[p][s];
            w[0] = h.kind;
            w[1] = h.present;
            w[2] = h.requested;
            // The cast keeps the bit pattern, and the opposite cast on restoring gives back the
            // same time even above 2147483647.
            w[3] = static_cast<int32_t>(h.lastDeathTime);
            w[4] = h.firstCallFree;
        }
    }
    out.stepTime = sKeepStepTime;
}

void KeepManager::RestoreSavedState(const KeepSavedState& in)
{
    for (int32_t p = 0; p < KEEP_PLAYERS; ++p) {
        KeepPlayer& k = sKeepPlayers[p];
        // The pointer is taken over as it stands, so it must already point to a building of the
        // restored game.
        k.keep = in.keeps[p];
        k.monkNinja = in.words[p][0];
        k.monkNinjaEnabled = in.words[p][1];
        k.keepUnitLimit = in.words[p][2];
        k.keepUnitCount = in.words[p][3];
        for (int32_t s = 0; s < KEEP_HERO_SLOTS; ++s) {
            HeroSlot& h = k.slots[s];
            const int32_t* w = in.slots[p][s];
            h.kind = w[0];
            h.present = w[1];
            h.requested = w[2];
            h.lastDeathTime = static_cast<uint32_t>(w[3]);
            h.firstCallFree = w[4];
        }
    }
    sKeepStepTime = in.stepTime;
}
