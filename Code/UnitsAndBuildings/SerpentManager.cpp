/*
 * Turns finished corpses into servants of a player's raiser and ties the servants' lives to that
 * raiser. Update wears down the raised units, then lets raisers with enough stamina look for a
 * corpse through Raise; Bind works on a corpse it is given. Neither files the new unit itself:
 * units enter through AddRaisedUnit and AddBoundUnit and leave through the matching Remove
 * methods. The tables hold plain pointers, so a unit has to be taken out before it ceases to
 * exist.
 */
#include "UnitsAndBuildings/SerpentManager.h"

#include <vector>

#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "Data/DatLoader.h"
#include "World/EffectManager.h"
#include "Game/TurnClock.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ProximityIndex.h"

namespace {

constexpr int32_t kSerpentPlayers = 10;
constexpr float kCorpseSearchHalf = 5.0f;
constexpr int32_t kCorpseEffect = 542;
constexpr int32_t kRaiserEffect = 543;

// One row per player, null meaning free. RemoveBoundUnit clears a slot in place, so there can be
// gaps between taken slots.
Unit* sBound[kSerpentPlayers][SERPENT_BOUND_SLOTS] = {};
Unit* sRaisers[kSerpentPlayers] = {};
std::vector<Unit*> sRaised;
uint32_t sSerpentStepTime = 0;
uint32_t sRaiseCount = 0;

// Gives -1 for a null unit as well as for an owner outside 0 to 9, so a caller that tests the
// result needs no null test of its own.
int32_t SerpentOwner(const Unit* u)
{
    const int32_t owner = u != nullptr ? u->GetOwner() : -1;
    return owner >= 0 && owner < kSerpentPlayers ? owner : -1;
}

// Kinds never raised: the crypt's units, heroes, horses and the serpent
// clan's own servants.
bool NeverRaised(int32_t kind)
{
    // Both ranges include their ends. The raiser's kind 104 falls in the second, and the bound and
    // raised kinds, 27 and 83, are in the switch, so a servant's body is not used again.
    if ((kind >= 31 && kind <= 33) || (kind >= 85 && kind <= 115))
        return true;
    switch (kind) {
    case 79:
    case 81:
    case 82:
    case 27:
    case 36:
    case 63:
    case 67:
    case 83:
        return true;
    default:
        return false;
    }
}

// A body whose death animation is over: it lies still, stamped with the
// time it came to rest.
bool IsFinishedCorpse(Unit* u)
{
    return u->IsDying() && u->m_DeathTime != 0;
}

// The corpse is the last unit visited that passes every test.
int32_t FindCorpse(uint32_t id, void* user)
{
    Unit* u = UnitManager::GetUnit(id);
    if (u == nullptr || !u->IsInUse() || !IsFinishedCorpse(u) || NeverRaised(u->GetKindId()) || u->IsMountedType() ||
        u->m_IsAmbient)
        return 1;
    *static_cast<Unit**>(user) = u;
    // The answer is 1 for a match and a miss alike. A later match overwrites an earlier one, so
    // the choice follows the order of the visits, not the distance; the owner plays no part.
    return 1;
}

void SpawnSerpentEffect(int32_t kind, const Z_Vector& at)
{
    if (Effect* e = EffectManager::SpawnEffect(kind, nullptr))
        e->SetPosition(at);
}

void DecayRaised()
{
    const auto* world = static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
    const float d = world != nullptr ? world->raisedUnitDecay / 100.0f : 0.0f;
    const float t = static_cast<float>(GameTurnClock().GetTurnLength());
    // The share lost this turn, as a negative number. With a turn length of 100 and a decay of 2,
    // r is -0.1 * 0.02 = -0.002; a maximum health of 100 then gives -0.2 * 65536 + 0.5, cut to
    // -13106 in 16.16 fixed point.
    const float r = (t / -1000.0f) * d;
    // A unit that dies leaves the list as it goes: walk a copy.
    const std::vector<Unit*> raised = sRaised;
    for (Unit* u : raised) {
        // Compares pointers before the unit is read, because an earlier loss of health in this
        // walk may have removed it from the list.
        bool listed = false;
        for (const Unit* v : sRaised)
            listed = listed || v == u;
        if (!listed || u->IsDead())
            continue;
        const float delta = static_cast<float>(u->GetMaxHealth()) * r * 65536.0f + 0.5f;
        u->AddHealth(static_cast<int32_t>(delta));
    }
}

// The corpse a raise or a bind took goes quietly, with the effects at the
// corpse and at the raiser.
void TakeCorpse(Unit* raiser, Unit* corpse)
{
    Order clear;
    clear.m_Kind = ORDER_CLEAR_ALL;
    corpse->m_Orders.PushOrder(clear, 1);
    corpse->m_SilentDeath = 1;
    SpawnSerpentEffect(kCorpseEffect, corpse->m_Position);
    SpawnSerpentEffect(kRaiserEffect, raiser->m_Position);
}

void Raise(Unit* raiser)
{
    Unit* corpse = nullptr;
    const Z_Vector& at = raiser->m_Position;
    // A square of side 10 centred on the raiser: at x = 20 it spans 15 to 25.
    const ProximityRect rect = {at.x - kCorpseSearchHalf, at.y - kCorpseSearchHalf, at.x + kCorpseSearchHalf,
                                at.y + kCorpseSearchHalf};
    if (gUnitProximity.IsInitialised())
        gUnitProximity.QueryRect(FindCorpse, &corpse, rect);
    // Without a corpse no stamina is spent, so the raiser searches again next turn.
    if (corpse == nullptr)
        return;
    // The raise fires once: the raised unit stands, the ability goes.
    if (MagicAbility* a = MagicAbilityManager::CreateAtOriented(SERPENT_RAISE_ABILITY, raiser->GetOwner(),
                                                                corpse->m_Position, corpse->m_Orientation, -1)) {
        a->SetActive(1);
        MagicAbilityManager::ReleaseAbility(a);
    }
    raiser->UseStamina(SERPENT_RAISE_STAMINA);
    TakeCorpse(raiser, corpse);
    ++sRaiseCount;
}

bool HasFreeBoundSlot(int32_t owner)
{
    for (const Unit* slot : sBound[owner])
        if (slot == nullptr)
            return true;
    return false;
}

}  // namespace

void SerpentManager::Reset()
{
    for (auto& slots : sBound)
        for (Unit*& u : slots)
            u = nullptr;
    for (Unit*& r : sRaisers)
        r = nullptr;
    sRaised.clear();
    sSerpentStepTime = 0;
    sRaiseCount = 0;
}

void SerpentManager::Update(uint32_t gameTime)
{
    sSerpentStepTime = gameTime;
    // Decay comes first, so a unit that joins the list during this turn's raises loses nothing
    // until the next turn.
    DecayRaised();
    for (int32_t p = 0; p < kSerpentPlayers; ++p) {
        Unit* r = sRaisers[p];
        // The raiser is read without a test for death; the slot relies on OnRaiserGone having
        // cleared it.
        if (r != nullptr && r->GetStamina() >= SERPENT_RAISE_STAMINA)
            Raise(r);
    }
}

Unit* SerpentManager::Bind(Unit* raiser, Unit* corpse)
{
    const int32_t owner = SerpentOwner(raiser);
    // The owner test comes first because it also catches a null raiser. The slot test is needed
    // here since AddBoundUnit silently leaves a unit out when the row is full.
    if (owner < 0 || sRaisers[owner] != raiser || raiser->IsDead() || corpse == nullptr || !corpse->IsInUse() ||
        !IsFinishedCorpse(corpse) || NeverRaised(corpse->GetKindId()) || corpse->IsMountedType() ||
        corpse->m_IsAmbient || !HasFreeBoundSlot(owner))
        return nullptr;
    Z_Matrix at;
    corpse->m_Orientation.ToMatrix(at);
    at.SetTranslation(corpse->m_Position);
    Unit* bound = UnitManager::CreateUnit(SERPENT_BOUND_KIND, owner, at, 0, -1);
    // The corpse is taken only after the new unit exists, so a failed creation leaves the body as
    // it was.
    if (bound == nullptr)
        return nullptr;
    TakeCorpse(raiser, corpse);
    return bound;
}

uint32_t SerpentManager::GetStepTime()
{
    return sSerpentStepTime;
}

void SerpentManager::SetRaiser(Unit* unit)
{
    const int32_t owner = SerpentOwner(unit);
    // An earlier raiser of the same owner lives on but no longer raises, and its death no longer
    // brings the servants down.
    if (owner >= 0)
        sRaisers[owner] = unit;
}

void SerpentManager::OnRaiserGone(Unit* unit)
{
    // A raiser that changed hands is forgotten by its first owner too, so
    // that no slot keeps a unit that has left the game.
    for (Unit*& r : sRaisers)
        if (unit != nullptr && r == unit && SerpentOwner(unit) != static_cast<int32_t>(&r - sRaisers))
            r = nullptr;
    // If player 2 registered the raiser and player 5 owns it now, slot 2 is already empty and
    // player 2's servants live on. The deaths below follow only if slot 5 holds the unit too.
    const int32_t owner = SerpentOwner(unit);
    if (owner < 0 || sRaisers[owner] != unit)
        return;
    for (Unit* b : sBound[owner])
        if (b != nullptr)
            b->Die();
    // Dying takes a raised unit off the list: walk a copy.
    const std::vector<Unit*> raised = sRaised;
    for (Unit* u : raised)
        if (u->GetOwner() == owner)
            u->Die();
    // Cleared last, so the slot still names the raiser while its servants die.
    sRaisers[owner] = nullptr;
}

void SerpentManager::AddRaisedUnit(Unit* unit)
{
    if (unit != nullptr)
        sRaised.push_back(unit);
}

void SerpentManager::AddBoundUnit(Unit* unit)
{
    const int32_t owner = SerpentOwner(unit);
    if (owner < 0 || unit->IsDead())
        return;
    for (Unit*& slot : sBound[owner])
        if (slot == nullptr) {
            slot = unit;
            return;
        }
}

void SerpentManager::RemoveRaisedUnit(Unit* unit)
{
    for (size_t i = 0; i < sRaised.size(); ++i)
        if (sRaised[i] == unit) {
            // Erasing keeps the order of the others but shifts them, which would upset a walk over
            // the list itself.
            sRaised.erase(sRaised.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void SerpentManager::RemoveBoundUnit(Unit* unit)
{
    // Every player's slots: the unit may have changed hands since it joined.
    for (auto& slots : sBound)
        for (Unit*& slot : slots)
            if (unit != nullptr && slot == unit)
                slot = nullptr;
}

Unit* SerpentManager::GetRaiser(int32_t player)
{
    return player >= 0 && player < kSerpentPlayers ? sRaisers[player] : nullptr;
}

Unit* SerpentManager::GetBoundUnit(int32_t player, int32_t slot)
{
    return player >= 0 && player < kSerpentPlayers && slot >= 0 && slot < SERPENT_BOUND_SLOTS ? sBound[player][slot]
                                                                                              : nullptr;
}

uint32_t SerpentManager::GetRaisedCount()
{
    return static_cast<uint32_t>(sRaised.size());
}

Unit* SerpentManager::GetRaisedUnit(uint32_t i)
{
    return i < sRaised.size() ? sRaised[i] : nullptr;
}

uint32_t SerpentManager::GetRaiseCount()
{
    return sRaiseCount;
}

// --- Saved games ---------------------------------------------------------------------------

void SerpentManager::RestoreRaiser(int32_t player, Unit* unit)
{
    // The saved player number decides the slot, not the unit's present owner, so a raiser that
    // changed hands returns to the slot it held.
    if (player >= 0 && player < kSerpentPlayers)
        sRaisers[player] = unit;
}

void SerpentManager::RestoreBoundUnit(int32_t player, int32_t slot, Unit* unit)
{
    // Writes the exact slot, where AddBoundUnit would take the first free one, so gaps in the row
    // survive a save.
    if (player >= 0 && player < kSerpentPlayers && slot >= 0 && slot < SERPENT_BOUND_SLOTS)
        sBound[player][slot] = unit;
}

void SerpentManager::RestoreRaisedUnit(Unit* unit)
{
    // Appends without looking for duplicates, so the list must be empty at the start and the calls
    // must follow the saved order.
    if (unit != nullptr)
        sRaised.push_back(unit);
}

void SerpentManager::RestoreCounters(uint32_t stepTime, uint32_t raiseCount)
{
    sSerpentStepTime = stepTime;
    sRaiseCount = raiseCount;
}
