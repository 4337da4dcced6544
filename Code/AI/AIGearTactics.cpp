/*
 * Decides when a computer player's units and watchtowers use their special abilities, and carries
 * the decision out. The AI entry points at the end check the unit, make a short-lived
 * AIGearTactics and ask one of its rule methods, which picks an action by gear number from health,
 * stamina, attackers and the units standing near. Apply then turns that action into calls and
 * orders on the unit, so the rules themselves order nothing. Towers go a separate way, straight
 * from a count of enemies to the strike or ability. Random choices draw on the shared gAIRand.
 */
#include "AI/AIGearTactics.h"

#include <cmath>

#include "AI/AI.h"
#include "AI/AIUnitQueries.h"
#include "AI/AIWarParty.h"
#include "AI/EconomyData.h"
#include "AI/EconomyQueries.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/NamedAbilities.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Weather.h"
#include "z_standard/Z_Random.h"

namespace ED = EconomyData;
namespace EQ = EconomyQueries;
using Kind = AIGearActionKind;

namespace {

// A unit's rate values 5 and 6 (how fast it strikes and moves compared with
// its kind); the game keeps none apart from the kind's, so both are 1.
constexpr float kRateValue = 1.0f;

// Column c3 of the gear's row holds its ability id. Null comes back for an unknown gear or a
// negative id, and the callers read that differently: IsGearReady takes it as ready,
// FirstStaminaPercentage as 0.
const DatAbilitiesRow* GearAbility(int32_t gear)
{
    const DatBattleGearRow* g = BuildingData::FindBattleGear(gear);
    const int32_t ability = g != nullptr ? static_cast<int32_t>(g->c3) : -1;
    return ability >= 0 ? static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, ability)) : nullptr;
}

// Gives the id without looking up the ability's row; -1 stands for an unknown gear.
int32_t GearAbilityId(int32_t gear)
{
    const DatBattleGearRow* g = BuildingData::FindBattleGear(gear);
    return g != nullptr ? static_cast<int32_t>(g->c3) : -1;
}

// The first stamina percentage of the gear's ability (0 without one).
float FirstStaminaPercentage(int32_t gear)
{
    const DatAbilitiesRow* a = GearAbility(gear);
    return a != nullptr ? static_cast<float>(a->c22) : 0.0f;
}

// Stamina is kept in 16.16 fixed point, so a raw 3276800 is 50 points. This is the unit's own
// stamina in points, not a share of its maximum and not its mount's; StaminaFraction differs in
// both.
float PlainStamina(const Unit* u)
{
    return static_cast<float>(u->m_Stamina) / 65536.0f;
}

// Both ends count, so kind 104, which has rules of its own below, is a hero kind too.
bool IsHeroKind(int32_t kind)
{
    return kind >= 85 && kind <= 114;
}

// Either sign is enough, the riding flag or a mount pointer, and null is allowed.
bool Rides(const Unit* u)
{
    return u != nullptr && (u->m_Riding != 0 || u->GetMount() != nullptr);
}

// A zero in column c97 marks the ranged kinds. A unit without kind data counts as a melee fighter.
bool IsRangedFighter(const Unit* u)
{
    return u->m_pKindData != nullptr && u->m_pKindData->c97 == 0;
}

// How near a wild horse must graze for a lasso's wearer to throw it.
constexpr float kLassoReach = 40.0f;

// A living wild horse of the neutral player in the square of half-side r.
bool WildHorseNear(const Z_Vector& point, float r);

// Leaves out the three kinds that AIBoulders.cpp treats as horses, so loose horses do not swell
// the counts of fighters. WildHorseNear must therefore test for life and kind by itself.
bool IsTargetable(Unit* u)
{
    return AIUnitQueries::IsLiving(u) && u->m_Kind != 79 && u->m_Kind != 81 && u->m_Kind != 82;
}

// A square, not a circle, and height is ignored. With r = 5 a point 5 away on both axes is about
// 7.07 off and still inside.
bool InSquare(const Z_Vector& a, const Z_Vector& b, float r)
{
    return std::fabs(a.x - b.x) <= r && std::fabs(a.y - b.y) <= r;
}

// Visits the player's units in use inside the square, the dead among them. CountDeadUnitsNear
// depends on that, so a visitor that wants living units has to filter for itself.
template <class Visit>
void ForUnitsNear(int32_t player, const Z_Vector& point, float r, Visit visit)
{
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u; u = UnitManager::NextPlayerUnit(player, &cursor))
        if (u->IsInUse() && InSquare(u->m_Position, point, r))
            visit(u);
}

// Slot 9 is the neutral player. An earlier hit is kept by the "found ||", as the walk goes on to
// the end of the list.
bool WildHorseNear(const Z_Vector& point, float r)
{
    bool found = false;
    ForUnitsNear(9, point, r, [&](Unit* u) { found = found || (u->m_Kind == 81 && AIUnitQueries::IsLiving(u)); });
    return found;
}

// endSwing asks Apply to finish a swing order that is current once the gear has been called on, so
// that the swing does not hold the gear up.
AIGearAction Act(Kind kind, Unit* target = nullptr, bool endSwing = false)
{
    AIGearAction a;
    a.m_Kind = kind;
    a.m_Target = target;
    a.m_EndSwing = endSwing;
    return a;
}

// The same for an action aimed at a point on the ground; the target stays at its default.
AIGearAction ActAt(Kind kind, const Z_Vector& point, bool endSwing = false)
{
    AIGearAction a;
    a.m_Kind = kind;
    a.m_Point = point;
    a.m_EndSwing = endSwing;
    return a;
}

}  // namespace

// --- Quantities ---------------------------------------------------------------------------

float AIGearTactics::HealthFraction(const Unit* u)
{
    // Health is 16.16 fixed point while the maximum is a whole number: a raw 3276800 is 50 points,
    // which of 200 gives 0.25. A maximum of zero gives 0 instead of a division by zero.
    const int32_t maximum = u->GetMaxHealth();
    return maximum > 0 ? static_cast<float>(u->m_Health) / 65536.0f / static_cast<float>(maximum) : 0.0f;
}

float AIGearTactics::StaminaFraction(const Unit* u)
{
    // A rider is judged by its mount's stamina, so every rule built on this fraction, IsGearReady
    // included, asks whether the horse is fresh enough.
    const Unit* source = (u->m_Riding && u->GetMount() != nullptr) ? u->GetMount() : u;
    const int32_t maximum = source->GetMaxStamina();
    return maximum > 0 ? static_cast<float>(source->m_Stamina) / 65536.0f / static_cast<float>(maximum) : 0.0f;
}

// The ability's row can set two stamina floors in percent, c22 and c23, and both must be met; a
// zero in c23 means there is no second one. With c22 = 40 and c23 = 60 a unit at 0.5 is refused,
// at 0.6 it is ready. Gear without an ability row is ready at once.
bool AIGearTactics::IsGearReady(const Unit* u)
{
    const DatAbilitiesRow* a = GearAbility(EQ::GearOf(u));
    if (a == nullptr)
        return true;
    const float s = StaminaFraction(u);
    if (s < static_cast<float>(a->c22) / 100.0f)
        return false;
    return a->c23 == 0 || s >= static_cast<float>(a->c23) / 100.0f;
}

// Effects on a unit are counted by ability id, so the gear number is translated first. Gear
// without an ability affects nobody, which lets its rules treat everyone as untouched.
bool AIGearTactics::HasGearEffect(const Unit* u, int32_t gear)
{
    const int32_t ability = GearAbilityId(gear);
    return ability >= 0 && u->CountGearOfKind(ability) > 0;
}

// Counts the living units of one player in the square that pass the filters asked for. A unit
// standing at the point counts as well, so a count of the player's own units around a wearer
// includes the wearer: "three or more" means two comrades.
int32_t AIGearTactics::CountUnitsNear(const Z_Vector& point, float r, int32_t player, bool meleeOnly, bool rangedOnly,
                                      int32_t gear, float healthMax, float staminaMin) const
{
    int32_t n = 0;
    ForUnitsNear(player, point, r, [&](Unit* u) {
        if (!IsTargetable(u))
            return;
        if ((meleeOnly && IsRangedFighter(u)) || (rangedOnly && !IsRangedFighter(u)))
            return;
        // Units already under this gear's effect are left out, so a use is weighed by how many it
        // would newly reach.
        if (gear != -1 && HasGearEffect(u, gear))
            return;
        // Both 0 and 1 switch this filter off. A limit of 0.5 keeps units at half health or less;
        // the stamina limit below works the other way and keeps those at or above it.
        if (healthMax != 0.0f && healthMax != 1.0f && HealthFraction(u) > healthMax)
            return;
        if (staminaMin != 0.0f && staminaMin != 1.0f && StaminaFraction(u) < staminaMin)
            return;
        ++n;
    });
    return n;
}

// Takes an ability id rather than a gear number, because a tower has an ability but no gear to
// look it up by.
int32_t AIGearTactics::CountUnaffectedUnitsNear(const Z_Vector& point, float r, int32_t player, int32_t ability) const
{
    int32_t n = 0;
    ForUnitsNear(player, point, r, [&](Unit* u) { n += IsTargetable(u) && u->CountGearOfKind(ability) == 0 ? 1 : 0; });
    return n;
}

int32_t AIGearTactics::CountHealthyUnaffectedUnitsNear(const Z_Vector& point, float r, int32_t player, float healthMin,
                                                       int32_t gear) const
{
    int32_t n = 0;
    ForUnitsNear(player, point, r, [&](Unit* u) {
        n += IsTargetable(u) && HealthFraction(u) >= healthMin && !HasGearEffect(u, gear) ? 1 : 0;
    });
    return n;
}

// Tests IsDead directly: IsTargetable asks for a living unit and would turn every body away.
int32_t AIGearTactics::CountDeadUnitsNear(const Z_Vector& point, float r, int32_t player) const
{
    int32_t n = 0;
    ForUnitsNear(player, point, r, [&](Unit* u) { n += u->IsDead() ? 1 : 0; });
    return n;
}

int32_t AIGearTactics::CountPeasantsNear(const Z_Vector& point, float r, int32_t player) const
{
    int32_t n = 0;
    ForUnitsNear(player, point, r,
                 [&](Unit* u) { n += AIUnitQueries::IsLiving(u) && ED::IsPeasantKind(u->m_Kind) ? 1 : 0; });
    return n;
}

// Looks through the lists of all ten player slots, so an object of the kind counts whoever owns
// it. The rules use this to avoid setting a second one beside the first.
int32_t AIGearTactics::CountMagicObjectsNear(const Z_Vector& point, float r, int32_t kind) const
{
    int32_t n = 0;
    for (int32_t player = 0; player < 10; ++player) {
        const uint32_t count = MagicObjectManager::GetPlayerObjectCount(player);
        for (uint32_t i = 0; i < count; ++i) {
            auto* o = static_cast<MagicObject*>(MagicObjectManager::GetPlayerObject(player, i));
            if (o != nullptr && o->GetKind() == kind && InSquare(o->m_Position, point, r))
                ++n;
        }
    }
    return n;
}

// Equal health keeps the unit met first. The asking unit can win its own search, so callers
// compare the result with it; when it does win, no comrade nearby is healthier and the gear rests.
Unit* AIGearTactics::FindHealthiestUnitNear(const Z_Vector& point, float r, int32_t player) const
{
    Unit* best = nullptr;
    float bestH = 0.0f;
    ForUnitsNear(player, point, r, [&](Unit* u) {
        if (!IsTargetable(u))
            return;
        const float h = HealthFraction(u);
        if (best == nullptr || h > bestH) {
            best = u;
            bestH = h;
        }
    });
    return best;
}

// Searches the units of all players, so a fallen enemy serves as well as a comrade. The square
// limits the search, and the squared distance ranks what lies inside it.
Unit* AIGearTactics::FindNearestCorpse(const Z_Vector& point, float r) const
{
    Unit* best = nullptr;
    float bestD = 0.0f;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::NextUnit(&cursor); u; u = UnitManager::NextUnit(&cursor)) {
        if (!u->IsInUse() || !u->IsDead() || !InSquare(u->m_Position, point, r))
            continue;
        const float d = EQ::Distance2(u->m_Position, point);
        if (best == nullptr || d < bestD) {
            best = u;
            bestD = d;
        }
    }
    return best;
}

// The test for a distance above zero passes over a unit standing exactly at the point, as the
// asker does. The exception is applied to the winner alone: when it is the nearest, the answer is
// null and not the next one.
Unit* AIGearTactics::FindNearestGearlessUnit(const Z_Vector& point, float r, int32_t player, Unit* except) const
{
    Unit* best = nullptr;
    float bestD = 0.0f;
    ForUnitsNear(player, point, r, [&](Unit* u) {
        if (!IsTargetable(u) || EQ::GearOf(u) != -1)
            return;
        const float d = EQ::Distance2(u->m_Position, point);
        if (d > 0.0f && (best == nullptr || d < bestD)) {
            best = u;
            bestD = d;
        }
    });
    return best == except ? nullptr : best;
}

bool AIGearTactics::OutmatchesOpponent(Unit* unit, Unit* opponent)
{
    if (unit == nullptr || opponent == nullptr)
        return false;
    // The sooner killer is the stronger (a side that cannot kill at all is
    // the weaker).
    const float mine = EstimateKillTime(unit, opponent, IsRangedFighter(unit) ? 1 : 0, 0);
    const float theirs = EstimateKillTime(opponent, unit, IsRangedFighter(opponent) ? 1 : 0, 0);
    // A negative time means no kill is possible. If the unit kills in 8 and the opponent in 10,
    // the unit is stronger; 8 against 8 also counts for it; -1 against 10 does not, and 8 against
    // -1 does.
    if (mine < 0.0f)
        return false;
    return theirs < 0.0f || mine <= theirs;
}

// One player, the one the AI has chosen as its enemy. Counts of enemies leave out other hostile
// players, even when the attacker at hand is one of theirs.
int32_t AIGearTactics::Enemy() const
{
    return m_AI.GetEnemyPlayer();
}

int32_t AIGearTactics::Own() const
{
    return m_AI.GetPlayer();
}

// The entry points ask this before any rule runs, since the rules read the unit freely. A unit
// under a mission script's order is left alone, so that gear does not upset the script.
bool AIGearTactics::PassesUnitGate(Unit* unit)
{
    return AIUnitQueries::IsLiving(unit) && !AIUnitQueries::IsScriptOrder(unit) && unit->IsAbilityReady();
}

// --- The rules ----------------------------------------------------------------------------

// A raiser with the raising staff (gear 29) raises two or more of its side's
// fallen around it before it binds the nearest body: two bodies within 5
// always leave one within 10, which the binding would take first, so that
// the staff's own rule could never hold.
bool AIGearTactics::RaisesTheFallen(Unit* unit, int32_t gear, bool gateRow) const
{
    return gear == 29 && gateRow && CountDeadUnitsNear(unit->m_Position, 5, Own()) > 1;
}

// Picks the answer to a blow. The surroundings are measured at U, the wearer, or at T, the
// attacker, and which of the two a rule uses decides whether it looks for help or for a crowd to
// hit.
AIGearAction AIGearTactics::WhenAttacked(Unit* unit, Unit* attacker)
{
    const int32_t gear = EQ::GearOf(unit);
    if (gear < 0 || attacker == nullptr)
        return {};
    // A use-ability order already held closes the gate, so a second use is not stacked on the
    // first while the blows go on.
    const bool gateRow = !unit->HasOrder(ORDER_USE_ABILITY) && IsGearReady(unit);
    // Gear 66 passes with the gate shut because its rule here switches it off, which needs neither
    // stamina nor an idle ability.
    if (gear != 66 && !gateRow)
        return {};
    const float h = HealthFraction(unit), s = StaminaFraction(unit);
    const int32_t k = unit->GetAttackerCount();
    const bool melee = unit->m_MeleeEngaged != 0;
    const Z_Vector U = unit->m_Position, T = attacker->m_Position;
    const int32_t enemy = Enemy(), own = Own();
    // The action is built before the condition is weighed, so building one must have no effect of
    // its own. That is also why a null target may be put in it: the condition then throws the
    // action away.
    auto when = [](bool condition, AIGearAction action) { return condition ? action : AIGearAction(); };
    switch (gear) {
    case 2:
    case 4:
    case 13:
    case 76:
    case 78:
    case 80:
        return when(k >= 2, Act(Kind::Activate));
    case 5: {
        // Needs an enemy within 5, then weighs the comrades at half health or less, the wearer
        // included. Three hurt are enough; with the wearer itself under 0.4 a single one is, and
        // it is that one; with stamina under 0.15 it takes two.
        if (CountUnitsNear(U, 5, enemy) <= 0)
            return {};
        const int32_t w = CountUnitsNear(U, 5, own, false, false, -1, 0.5f);
        return when(w > 2 || (h < 0.4f && w > 0) || (s < 0.15f && w > 1), Act(Kind::Activate));
    }
    case 6:
        return when(CountUnitsNear(T, 5, enemy, false, false, 6) >= 2, Act(Kind::UseOn, attacker));
    case 9:
    case 95:
        return when(k >= 3, Act(Kind::Activate));
    case 10:
        return when(attacker->IsEngaged() != 0, Act(Kind::Activate));
    case 12:
        return Act(Kind::Activate);
    case 14:
        return when(h < 0.15f, Act(Kind::ActivateFlag));
    case 17:
        return when(h < 0.4f, Act(Kind::Activate));
    case 22:
        // The number is drawn only against a rider, where three draws in four say yes. The
        // computer player's step runs alike on every machine, so a draw added or dropped here
        // would shift the later ones.
        return when(Rides(attacker) && gAIRand.NextFloat(0.0f, 100.0f) < 75.0f, Act(Kind::Activate));
    case 23:
        return when(k >= 2 || (OutmatchesOpponent(unit, attacker) && melee), Act(Kind::Activate));
    case 27: {
        // Goes ahead when pressed by two attackers or when the wearer is the stronger. It then
        // needs a peasant of the attacker's owner less than 30 away, compared as squares (900),
        // and a free spot by that peasant, which becomes the point of use.
        if (!(k >= 2 || OutmatchesOpponent(unit, attacker)))
            return {};
        Unit* p = m_AI.FindNearestPeasantOf(attacker->m_Owner, U);
        if (p == nullptr || EQ::Distance2(p->m_Position, U) >= 30.0f * 30.0f)
            return {};
        Z_Vector spot;
        if (!UnitManager::FindFreeSpot(p->m_Position, 35.0f, 35, &spot))
            return {};
        return ActAt(Kind::UseAt, spot);
    }
    case 30:
    case 31:
    case 32:
    case 41:
    case 72:
        return when(h < 0.35f, Act(Kind::Activate));
    case 34:
        return when(attacker->IsEngaged() && CountUnitsNear(U, 5, own) >= 3, Act(Kind::Activate));
    case 39: {
        // Only a wearer under 0.3 health looks for a partner, and the partner must be above 0.6.
        // The healthiest one near is the right candidate: if it fails the test, the others do too.
        if (h >= 0.3f)
            return {};
        Unit* t = FindHealthiestUnitNear(U, 10, own);
        return when(t != nullptr && t != unit && HealthFraction(t) > 0.6f, Act(Kind::UseOn, t));
    }
    case 40:
        // The rate value is fixed at 1.0, so the second half does not hold and three enemies
        // around the attacker decide.
        return when(CountUnitsNear(T, 5, enemy) > 2 || kRateValue > 1.2f, Act(Kind::Activate));
    case 58:
        // Wants both sides present in strength: four enemies within 10, and three of the player's
        // own at half health or better who are not yet under the effect.
        return when(CountUnitsNear(U, 10, enemy) >= 4 && CountHealthyUnaffectedUnitsNear(U, 10, own, 0.5f, 58) >= 3,
                    Act(Kind::Activate));
    case 60:
        return when(CountUnitsNear(T, 5, enemy) >= 3, Act(Kind::Activate));
    case 65: {
        // Like gear 39 but with a wider margin: the wearer may have up to half its health, and the
        // comrade within 5 has no floor to meet except being someone else.
        if (h >= 0.5f)
            return {};
        Unit* t = FindHealthiestUnitNear(U, 5, own);
        return when(t != nullptr && t != unit, Act(Kind::UseOn, t));
    }
    case 66: {
        // Kept while the unit is locked in a melee with a living opponent
        // that still has stamina.
        const bool locked =
            melee && unit->m_RangedEngaged == 0 && AIUnitQueries::IsLiving(attacker) && attacker->m_Stamina > 0;
        return when(!locked, Act(Kind::Cancel));
    }
    case 67:
        return when(h < 0.6f && OutmatchesOpponent(unit, attacker), Act(Kind::Activate));
    case 73:
        return when(IsHeroKind(attacker->m_Kind) || (h < 0.3f && OutmatchesOpponent(unit, attacker)),
                    Act(Kind::Activate));
    case 81:
        return when(k >= 3 || (OutmatchesOpponent(unit, attacker) && h < 0.3f), Act(Kind::Activate));
    case 84:
        return when(CountUnitsNear(U, 5, own, false, false, -1, 0.5f) >= 2, Act(Kind::Activate));
    case 88:
        return when(OutmatchesOpponent(unit, attacker) || k >= 3, Act(Kind::Activate));
    case 89: {
        // Used near death, and then only by a unit that is still the stronger. It is aimed at the
        // centre of the home region, or at the wearer's own place when there is no home region.
        if (!(h < 0.2f && OutmatchesOpponent(unit, attacker)))
            return {};
        const AIRegion* home = m_AI.GetRegion(m_AI.GetHomeRegion());
        return ActAt(Kind::UseAt, home != nullptr ? home->m_Centre : U);
    }
    case 93:
        return when(k >= 3 || OutmatchesOpponent(unit, attacker), Act(Kind::UseOn, attacker));
    case 96:
        return when(CountUnitsNear(U, 5, enemy) >= 3, Act(Kind::Activate));
    case 100:
        return when(k >= 2 || (OutmatchesOpponent(unit, attacker) && melee), Act(Kind::Start));
    default:
        return {};
    }
}

// Picks what to do as the unit strikes at something. Unlike in WhenAttacked the gate sits inside
// the when helper, so actions returned directly, the Cancel and Deactivate ones, go through with
// low stamina or a use-ability order waiting.
AIGearAction AIGearTactics::WhenAttacking(Unit* unit, Unit* targetUnit, Building* targetBuilding)
{
    const int32_t gear = EQ::GearOf(unit);
    if (gear < 0)
        return {};
    const Z_Vector U = unit->m_Position;
    const bool gateRow = !unit->HasOrder(ORDER_USE_ABILITY) && IsGearReady(unit);
    // Kind 104 looks to the dead before its gear: first raising, then the nearest body within 10.
    // With neither at hand it falls through to the ordinary gear rules.
    if (unit->m_Kind == 104) {
        if (RaisesTheFallen(unit, gear, gateRow))
            return Act(Kind::Activate);
        if (Unit* corpse = FindNearestCorpse(U, 10))
            return Act(Kind::Sacrifice, corpse);
    }
    // A building takes precedence when both targets are given, and unitTarget is then false. With
    // no target at all T falls back to the wearer's own place, so the counts around T still have a
    // point to work from.
    const bool building = targetBuilding != nullptr;
    const bool unitTarget = targetUnit != nullptr && !building;
    const Z_Vector T = building ? targetBuilding->m_Position : (targetUnit != nullptr ? targetUnit->m_Position : U);
    const float h = HealthFraction(unit), s = StaminaFraction(unit);
    const int32_t k = unit->GetAttackerCount();
    const bool melee = unit->m_MeleeEngaged != 0, engaged = unit->m_RangedEngaged != 0;
    const int32_t enemy = Enemy(), own = Own();
    auto when = [&](bool condition, AIGearAction action) { return gateRow && condition ? action : AIGearAction(); };
    switch (gear) {
    case 0:
        // On against buildings, off against units; a call without a target changes nothing.
        if (building)
            return when(true, Act(Kind::Activate, nullptr, true));
        return unitTarget ? Act(Kind::Cancel) : AIGearAction();
    case 1:
    case 56:
    case 82:
        return Act(Kind::Cancel);
    case 3:
        return when(building, Act(Kind::Activate, nullptr, true));
    case 7:
        // Counts melee enemies around the target who are not yet affected, so the use must newly
        // reach at least two of them.
        return when(unitTarget && CountUnitsNear(T, 5, enemy, true, false, 7) >= 2, Act(Kind::UseOn, targetUnit, true));
    case 9:
        return when(CountUnitsNear(T, 5, enemy) >= 3, Act(Kind::Activate, nullptr, true));
    case 11:
        // Follows the melee flag. In a melee with the gate shut the gear is left as it is, while
        // out of melee it is switched off whatever the gate says.
        return melee ? when(true, Act(Kind::Activate)) : Act(Kind::Deactivate);
    case 15:
        if (building)
            return when(true, Act(Kind::Activate));
        return unitTarget ? Act(Kind::Cancel) : AIGearAction();
    case 66:
        // Switched on with the first strike; the rule in WhenAttacked takes it off again unless
        // the wearer is held in a melee.
        return when(true, Act(Kind::Activate));
    case 21:
        return when(unitTarget, Act(Kind::Activate));
    case 24:
    case 64: {
        Unit* w = m_AI.FindNearestPeasantOf(own, U);
        // The squared 25 means a peasant within 5. The spot fits when the peasant stands nearer to
        // an enemy building than to one of its own side: squared distances of 100 and 400 pass,
        // the reverse does not. With no building of its own it fits outright.
        if (w == nullptr || EQ::Distance2(w->m_Position, U) > 25.0f)
            return {};
        Building* b1 = m_AI.FindNearestBuildingOf(own, w->m_Position);
        Building* b2 = m_AI.FindNearestEnemyBuilding(w->m_Position);
        const bool fits = b1 == nullptr || (b2 != nullptr && EQ::Distance2(b2->m_Position, w->m_Position) <
                                                                 EQ::Distance2(b1->m_Position, w->m_Position));
        return when(fits, Act(Kind::Activate, nullptr, true));
    }
    case 28:
        if (unitTarget && CountUnitsNear(T, 5, enemy) >= 3)
            return when(true, Act(Kind::Activate));
        return Act(Kind::Deactivate);
    case 35:
        // An object of kind 2 within 5 of the target holds this back; gear 36 below does the same
        // with kind 21.
        return when(unitTarget && CountMagicObjectsNear(T, 5, 2) == 0, Act(Kind::UseOn, targetUnit, true));
    case 36:
        return when(unitTarget && CountMagicObjectsNear(T, 5, 21) == 0, Act(Kind::UseOn, targetUnit, true));
    case 37:
    case 99:
        // With the rate value at 1.0 a unit target does not pass the 1.2 mark, so this gear comes
        // on against buildings and is switched off otherwise.
        if (building || (unitTarget && kRateValue > 1.2f))
            return when(true, Act(Kind::Activate));
        return Act(Kind::Deactivate);
    case 40:
        return when(unitTarget && (CountUnitsNear(T, 5, enemy) > 2 || kRateValue > 1.2f), Act(Kind::Activate));
    case 53:
    case 57:
        return when(unitTarget && !HasGearEffect(targetUnit, gear), Act(Kind::UseOn, targetUnit, true));
    case 55: {
        if (!unitTarget)
            return {};
        // The enemies not yet affected must number two and be more than one and a half times the
        // player's own units there. Three against two fails, since 3 is not above 3.0; four
        // against two passes.
        const int32_t e = CountUnitsNear(T, 5, enemy, false, false, 55);
        return when(e >= 2 && static_cast<float>(e) > 1.5f * static_cast<float>(CountUnitsNear(T, 5, own)),
                    Act(Kind::Activate, nullptr, true));
    }
    case 26:
    case 59:
        return when(true, Act(Kind::Activate, nullptr, true));
    case 60:
    case 75:
        return when(unitTarget && CountUnitsNear(T, 5, enemy) >= 3, Act(Kind::Activate, nullptr, true));
    case 61:
        return engaged ? when(true, Act(Kind::Activate, nullptr, true)) : Act(Kind::Deactivate);
    case 62:
        return when(PlainStamina(unit) >= FirstStaminaPercentage(62), Act(Kind::Activate));
    case 68:
        return when(unitTarget && EQ::GearOf(targetUnit) != -1, Act(Kind::Activate));
    case 69:
    case 70:
        return Act(Kind::Deactivate);
    case 71:
        // This use takes the unit out of its war party and clears its orders, so it asks for much:
        // gear not yet active, four of its own within 10 counting itself, and no object of kind 22
        // near.
        return when(unit->m_BattleGearActive == 0 && unitTarget && CountUnitsNear(U, 10, own) >= 4 &&
                        CountMagicObjectsNear(U, 10, 22) == 0,
                    ActAt(Kind::LeaveAndUseAt, T, true));
    case 73:
        // The health mark is 0.4 here and 0.3 in WhenAttacked, so a unit that strikes reaches for
        // this gear sooner than one that is struck.
        return when(unitTarget &&
                        (IsHeroKind(targetUnit->m_Kind) || (h < 0.4f && OutmatchesOpponent(unit, targetUnit))),
                    Act(Kind::Activate));
    case 77:
        // No unit keeps companions of its own: the count is 0.
        return when(true, Act(Kind::Activate));
    case 81:
        return when(unitTarget && (k > 2 || (OutmatchesOpponent(unit, targetUnit) && h < 0.4f)), Act(Kind::Activate));
    case 85:
        return when(CountUnitsNear(U, 5, own, false, false, 85) >= 3, Act(Kind::Activate));
    case 86:
        return when(s > 0.8f && CountUnitsNear(U, 5, own) >= 3, Act(Kind::Activate));
    case 87:
        // The rate value of 1.0 passes the 0.8 mark, which leaves the choice for a unit target to
        // its health being above half or the wearer being the stronger.
        return when(building ||
                        (unitTarget && (HealthFraction(targetUnit) > 0.5f || OutmatchesOpponent(unit, targetUnit)) &&
                         kRateValue > 0.8f),
                    Act(Kind::Activate));
    case 90:
        return when(engaged, Act(Kind::Activate, nullptr, true));
    case 91:
        return when(CountUnitsNear(U, 5, own, false, false, 91) >= 2 && CountUnitsNear(U, 5, enemy) >= 2,
                    Act(Kind::Activate));
    case 97:
        // The health limit of 0 is there to switch that filter off and reach the next one: three
        // enemies that have at least half their stamina left.
        return when(CountUnitsNear(U, 5, enemy, false, false, -1, 0.0f, 0.5f) >= 3, Act(Kind::Activate));
    default:
        return {};
    }
}

// Runs when a unit picks a target by itself. The gate is checked once for all cases, and the one
// action on offer is Activate, without ending a swing.
AIGearAction AIGearTactics::WhenAutoTargeting(Unit* unit, Unit* searcher, Unit* target)
{
    const int32_t gear = EQ::GearOf(unit);
    if (gear < 0 || target == nullptr || unit->HasOrder(ORDER_USE_ABILITY) || !IsGearReady(unit))
        return {};
    const Z_Vector U = unit->m_Position;
    auto when = [](bool condition) { return condition ? Act(Kind::Activate) : AIGearAction(); };
    switch (gear) {
    case 8: {
        const DatUnitsRow* row = unit->m_pKindData;
        const int32_t weapon = row != nullptr ? row->secondWeapon : -1;
        const DatWeaponsRow* w =
            weapon >= 0 ? static_cast<const DatWeaponsRow*>(gDatLoader.FindRow(DAT_Weapons, weapon)) : nullptr;
        // Holds when the target is beyond the second weapon's c8, with both sides squared. With c8
        // = 10 a target 12 away gives 144 against 100 and the gear comes on. A kind without a
        // second weapon does nothing.
        return when(w != nullptr && EQ::Distance2(U, target->m_Position) > w->c8 * w->c8);
    }
    case 9:
        return when(searcher != nullptr && CountUnitsNear(searcher->m_Position, 5, Enemy()) >= 3);
    case 22:
        return when(Rides(target) && gAIRand.NextFloat(0.0f, 100.0f) < 75.0f);
    case 34:
        return when(target->IsEngaged() && CountUnitsNear(U, 5, Own()) >= 3);
    case 84:
        return when(CountUnitsNear(U, 5, Own(), false, false, -1, 0.5f) >= 2);
    default:
        return {};
    }
}

// Only gear 65 acts on being fitted: it is used on the leader of the first active home defence
// party in index order. The search ends at that party even when it has no leader.
AIGearAction AIGearTactics::WhenGearFitted(Unit* unit)
{
    if (EQ::GearOf(unit) != 65 || unit->HasOrder(ORDER_USE_ABILITY) || !IsGearReady(unit))
        return {};
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        const AIWarParty* p = m_AI.GetWarParty(i);
        if (p->IsActive() && p->m_Mission == AI_MISSION_HOME_DEFENCE)
            return p->m_Leader != nullptr ? Act(Kind::UseOn, p->m_Leader) : AIGearAction();
    }
    return {};
}

// The standing review, which chiefly puts away what the fighting rules switched on. Its when
// helper does not hold the gate, so a rule that switches gear on has to test gateRow itself, while
// switching off goes through without it.
AIGearAction AIGearTactics::WhenReviewed(Unit* unit)
{
    const Z_Vector U = unit->m_Position;
    const int32_t gear = EQ::GearOf(unit);
    const bool gateRow = !unit->HasOrder(ORDER_USE_ABILITY) && IsGearReady(unit);
    // This comes before the gear test, so a unit of kind 104 without gear still finds a body here.
    // In WhenAttacking such a unit has already been turned away.
    if (unit->m_Kind == 104) {
        if (RaisesTheFallen(unit, gear, gateRow))
            return Act(Kind::Activate);
        if (Unit* corpse = FindNearestCorpse(U, 10))
            return Act(Kind::Sacrifice, corpse);
    }
    if (gear < 0)
        return {};
    const float h = HealthFraction(unit), s = StaminaFraction(unit);
    const int32_t k = unit->GetAttackerCount();
    const bool melee = unit->m_MeleeEngaged != 0, engaged = unit->m_RangedEngaged != 0;
    // Calm needs all three: nobody attacking the unit and neither engagement flag set. A unit that
    // is shot at without answering is not calm.
    const bool calm = k == 0 && !melee && !engaged;
    const int32_t own = Own(), enemy = Enemy();
    auto when = [](bool condition, AIGearAction action) { return condition ? action : AIGearAction(); };
    switch (gear) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 11:
    case 15:
    case 21:
    case 23:
    case 59:
    case 60:
    case 61:
    case 66:
    case 68:
    case 73:
    case 75:
    case 81:
    case 87:
    case 88:
    case 90:
    case 95:
        // These gears are switched on or used by the fighting rules above. Cancel rather than
        // Deactivate also ends a use-ability order that is current.
        return when(calm, Act(Kind::Cancel));
    case 4:
    case 14:
        // Only attackers matter here, so a unit fighting someone who does not strike back still
        // puts its gear away. Gear 10 below looks at the unit's own engagement instead.
        return when(k == 0, Act(Kind::Cancel));
    case 10:
        return when(!engaged && !melee, Act(Kind::Cancel));
    case 16: {
        Unit* p = m_AI.FindNearestPeasantOf(own, U);
        return when(gateRow && PlainStamina(unit) >= 1.0f && p != nullptr &&
                        EQ::Distance2(p->m_Position, U) <= 150.0f * 150.0f,
                    Act(Kind::Activate));
    }
    case 28:
    case 37:
        return when(calm, Act(Kind::Deactivate));
    case 29:
        // The same condition as RaisesTheFallen, reached by wearers of other kinds than 104.
        return when(gateRow && CountDeadUnitsNear(U, 5, own) > 1, Act(Kind::Activate));
    case 34:
        // Enemy melee fighters within 10 keep it on; ranged ones do not count.
        return when(unit->m_BattleGearActive != 0 && CountUnitsNear(U, 10, enemy, true) == 0, Act(Kind::Cancel));
    case 39: {
        if (!gateRow || h >= 0.3f)
            return {};
        Unit* t = FindHealthiestUnitNear(U, 10, own);
        return when(t != nullptr && t != unit && HealthFraction(t) > 0.6f, Act(Kind::UseOn, t));
    }
    case 47:
        // The lasso: a wild horse grazing near becomes the player's.
        return when(gateRow && WildHorseNear(U, kLassoReach), Act(Kind::Activate));
    case 52: {
        // The gate is not asked, so the check for a waiting sacrifice order is what keeps the
        // review from pushing the same order again and again.
        if (unit->HasOrder(ORDER_SACRIFICE_UNIT) || CountUnitsNear(U, 5, enemy) != 0)
            return {};
        Unit* corpse = FindNearestCorpse(U, 10);
        return when(corpse != nullptr, Act(Kind::Sacrifice, corpse));
    }
    case 62:
        return when(gateRow && PlainStamina(unit) >= FirstStaminaPercentage(62), Act(Kind::Activate));
    case 69: {
        AIGearAction a;
        // At half health or more the gear goes off; below that it comes on if nobody attacks the
        // unit. At 0.3 health with two attackers the action stays the default one. The stamina
        // test comes last so that it overrides both.
        if (h >= 0.5f)
            a = Act(Kind::Deactivate);
        else if (k == 0 && gateRow)
            a = Act(Kind::Activate);
        if (PlainStamina(unit) < 0.2f)
            a = Act(Kind::Deactivate);
        return a;
    }
    case 70:
        return when(PlainStamina(unit) < 0.2f, Act(Kind::Deactivate));
    case 71: {
        const int32_t enemies = CountUnitsNear(U, 10, enemy);
        return when(unit->m_BattleGearActive != 0 && (enemies == 0 || CountUnitsNear(U, 10, own) == 0),
                    Act(Kind::Deactivate));
    }
    case 76:
        // Put away at every review, whatever goes on around the unit. It takes another blow with
        // two attackers to bring it back through WhenAttacked.
        return Act(Kind::Deactivate);
    case 83:
        return when(gateRow && CountPeasantsNear(U, 5, own) > 1, Act(Kind::Activate));
    case 92: {
        if (!gateRow || h <= 0.5f)
            return {};
        Unit* t = FindNearestGearlessUnit(U, 5, own, unit);
        // The distance test narrows the square to a circle of radius 5: a comrade 4 off on both
        // axes lies in the square, but 32 is not below 25 and it is refused.
        return when(t != nullptr && EQ::GearOf(t) == -1 && EQ::Distance2(t->m_Position, U) < 25.0f,
                    Act(Kind::UseOn, t));
    }
    case 94: {
        // Counts the player's living units of kind 36 over the whole map, so the use stops once
        // there are three of them.
        int32_t n = 0;
        uint32_t cursor = 0;
        for (Unit* u = UnitManager::FirstPlayerUnit(own, &cursor); u; u = UnitManager::NextPlayerUnit(own, &cursor))
            n += u->m_Kind == 36 && AIUnitQueries::IsLiving(u) ? 1 : 0;
        return when(gateRow && n < 3, Act(Kind::Activate));
    }
    case 98:
        // The stamina fraction must be exactly 1, so a unit, or its mount when it rides, that has
        // spent any stamina waits until it is full again.
        return when(gateRow && s == 1.0f && Weather::GetHumidity() < 75, Act(Kind::Activate));
    case 99:
        return when(k == 0, Act(Kind::Deactivate));
    default:
        return {};
    }
}

// --- Acting -------------------------------------------------------------------------------

void AIGearTactics::Apply(Unit* unit, const AIGearAction& action)
{
    // The link between a unit and its war party is kept on both sides, the slot and the unit's
    // party number. Both are cleared together, or the party would go on commanding a unit that no
    // longer names it.
    auto leaveControl = [&] {
        if (AIWarParty* party = m_AI.GetWarParty(unit->m_WarParty)) {
            for (AIWarPartySlot& s : party->m_Slots)
                if (s.m_Member == unit)
                    s.m_Member = nullptr;
        }
        unit->m_WarParty = -1;
    };
    switch (action.m_Kind) {
    case Kind::None:
        return;
    case Kind::Activate:
        unit->ActivateBattleGear(0);
        break;
    case Kind::ActivateFlag:
        unit->ActivateBattleGear(1);
        break;
    case Kind::Deactivate:
        unit->DeactivateBattleGear(0);
        break;
    case Kind::Cancel:
        unit->DeactivateBattleGear(0);
        // Finishes the use-ability order only when it is the current one, so another order that
        // the unit is carrying out is not cut short.
        if (EQ::CurrentOrderKind(unit) == ORDER_USE_ABILITY)
            unit->FinishOrder();
        break;
    case Kind::Start:
        unit->ToggleBattleGear(0);
        break;
    case Kind::UseOn:
        unit->UseAbilityOn(action.m_Target);
        break;
    case Kind::UseAt:
        unit->UseAbilityAt(action.m_Point.x, action.m_Point.y);
        break;
    case Kind::Sacrifice:
        // The unit leaves its party before the order is pushed, and the return passes over the
        // swing step below.
        leaveControl();
        unit->PushOrder(EQ::TargetOrder(ORDER_SACRIFICE_UNIT, action.m_Target, 0), 0);
        return;
    case Kind::LeaveAndUseAt:
        leaveControl();
        // Clearing has to come before the use, as it would otherwise sweep away any order the use
        // gives the unit.
        unit->ClearOrders();
        unit->UseAbilityAt(action.m_Point.x, action.m_Point.y);
        return;
    }
    // Checked after the gear call and only if the rule asked for it. The order is looked up afresh
    // because the call may have changed which one is current.
    if (action.m_EndSwing && EQ::CurrentOrderKind(unit) == ORDER_FINISH_SWING)
        unit->FinishOrder();
}

void AIGearTactics::ReviewUnitAbilities()
{
    // With the fighting switch off neither units nor towers are reviewed; the entry points for
    // single units do not look at it.
    if (!m_AI.GetFightingSwitch())
        return;
    const int32_t own = Own();
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(own, &cursor); u; u = UnitManager::NextPlayerUnit(own, &cursor)) {
        if (!PassesUnitGate(u))
            continue;
        // The party hears of its member before the rule is applied, because a sacrifice would take
        // the unit out of the party. A unit without a party goes straight to its rule.
        if (AIWarParty* party = m_AI.GetWarParty(u->m_WarParty))
            party->OnMemberGearReady(u);
        Apply(u, WhenReviewed(u));
    }
}

void AIGearTactics::UseTowerAbilities()
{
    if (!m_AI.GetFightingSwitch())
        return;
    const int32_t own = Own();
    const int32_t clan = EQ::ClanOf(own);
    const int32_t towerKind = ED::ClanWatchtower(clan);
    uint32_t cursor = 0;
    for (Building* b = BuildingManager::GetFirstOfPlayer(own, &cursor); b;
         b = BuildingManager::GetNextOfPlayer(own, &cursor)) {
        // A tower qualifies when it is the clan's watchtower, is standing, can pay for its special
        // and has its garrison on duty.
        if (b->GetKind() != towerKind || b->IsDead() || !b->CanAffordSpecial() || !b->IsGarrisonOnDuty())
            continue;
        const int32_t maximum = b->GetMaxHitPoints();
        const float hp =
            maximum > 0 ? static_cast<float>(b->GetHitPoints()) / 65536.0f / static_cast<float>(maximum) : 0.0f;
        if (clan == 2) {
            // The strike itself, as the command a person sends runs it: the
            // computer player's step runs alike on every machine, so it sends
            // no command (one sent here went out as the local player's, whose
            // command for another player's tower is refused).
            const int32_t m = CountUnitsNear(b->m_Position, 10, Enemy());
            // Two enemies within 10 are enough for a sound tower, while one under half its hit
            // points strikes at a single enemy. The same measure serves the other clans below.
            if ((hp < 0.5f && m > 0) || m > 1)
                b->LightningStrike();
            continue;
        }
        const int32_t ability = TowerAbilityOfClan(clan);
        const DatAbilitiesRow* row =
            ability >= 0 ? static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, ability)) : nullptr;
        // The reach comes from the ability's own row. Without a row it is 0, and the square
        // shrinks to the tower's own position.
        const float radius = row != nullptr ? static_cast<float>(row->c11) : 0.0f;
        // Enemies already under the ability are not counted, so a tower does not spend it again on
        // units it has affected.
        const int32_t m = CountUnaffectedUnitsNear(b->m_Position, radius, Enemy(), ability);
        if ((hp < 0.5f && m > 0) || m > 1)
            b->UseTowerAbility();
    }
}

// --- The computer player's entry points ---------------------------------------------------

void AI::OnUnitAttacked(Unit* unit, Unit* attacker)
{
    // A unit that fails the gate keeps its gear as it is; the rule is not asked at all, not even
    // to switch something off.
    if (!AIGearTactics::PassesUnitGate(unit))
        return;
    AIGearTactics tactics(*this);
    tactics.Apply(unit, tactics.WhenAttacked(unit, attacker));
}

void AI::OnUnitAttacking(Unit* unit, Unit* targetUnit, Building* targetBuilding)
{
    if (!AIGearTactics::PassesUnitGate(unit))
        return;
    AIGearTactics tactics(*this);
    tactics.Apply(unit, tactics.WhenAttacking(unit, targetUnit, targetBuilding));
}

void AI::OnUnitAutoTarget(Unit* unit, Unit* searcher, Unit* target)
{
    if (!AIGearTactics::PassesUnitGate(unit))
        return;
    AIGearTactics tactics(*this);
    tactics.Apply(unit, tactics.WhenAutoTargeting(unit, searcher, target));
}

void AI::OnGearFitted(Unit* unit)
{
    // Reached through AIManager when gear is fitted, so the unit's gear number is expected to be
    // set by then.
    if (!AIGearTactics::PassesUnitGate(unit))
        return;
    AIGearTactics tactics(*this);
    tactics.Apply(unit, tactics.WhenGearFitted(unit));
}

// Leaving the computer player's control asks nothing of the gear.
void AI::OnUnitLeavesControl(Unit*)
{}

void AI::CheckMemberGear(Unit* unit)
{
    if (!AIGearTactics::PassesUnitGate(unit))
        return;
    // Sets the whole party to looking at its gear, though only this one unit was checked.
    // TryMemberGear below asks the party about the one unit.
    if (AIWarParty* party = GetWarParty(unit->m_WarParty))
        party->UseGearAbilities();
}

void AI::TryMemberGear(Unit* unit)
{
    if (!AIGearTactics::PassesUnitGate(unit))
        return;
    if (AIWarParty* party = GetWarParty(unit->m_WarParty))
        party->TryMemberGear(unit);
}

void AI::ReviewUnitAbilities()
{
    AIGearTactics(*this).ReviewUnitAbilities();
}

void AI::UseTowerAbilities()
{
    AIGearTactics(*this).UseTowerAbilities();
}
