// A computer player's units use the abilities of their battle gear without
// a human's clicks: what a unit does with its gear when it is attacked, when
// it attacks, when it takes a target on its own, when it was just fitted and
// on the computer player's periodic review; and the watchtowers' specials.
// Every rule is keyed by the unit's battle-gear id and decides one action on
// the unit's ability; the decision and its carrying out are apart, so the
// rules can be asked without acting.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class AI;
class Building;
class Unit;

enum class AIGearActionKind : int32_t {
    None,
    Activate,
    ActivateFlag,  // the activation's second form (flag 1)
    Deactivate,
    Cancel,
    Start,
    UseOn,
    UseAt,
    // The unit leaves its pathing group and the computer player's control
    // and sacrifices the target corpse.
    Sacrifice,
    // The unit leaves the computer player's control, its orders are cleared,
    // then it uses its ability at the point.
    LeaveAndUseAt,
};

struct AIGearAction
{
    AIGearActionKind m_Kind = AIGearActionKind::None;
    Unit* m_Target = nullptr;
    Z_Vector m_Point;
    // Afterwards a current finishing-swing order completes.
    bool m_EndSwing = false;
};

class AIGearTactics
{
public:
    explicit AIGearTactics(AI& ai) : m_AI(ai) {}

    // The rules by table; the unit's gear picks the row. None when no row
    // applies or its condition fails.
    AIGearAction WhenAttacked(Unit* unit, Unit* attacker);
    AIGearAction WhenAttacking(Unit* unit, Unit* targetUnit, Building* targetBuilding);
    AIGearAction WhenAutoTargeting(Unit* unit, Unit* searcher, Unit* target);
    AIGearAction WhenGearFitted(Unit* unit);
    AIGearAction WhenReviewed(Unit* unit);
    void Apply(Unit* unit, const AIGearAction& action);

    // The gate of every entry point: the current order is not a mission
    // script's and the gear's ability can be used.
    static bool PassesUnitGate(Unit* unit);
    // Every step on the review timer: the rules of table 5 for all units.
    void ReviewUnitAbilities();
    void UseTowerAbilities();

    // --- Quantities and area queries (squares of half-side r) -----------------------------
    static float HealthFraction(const Unit* u);
    static float StaminaFraction(const Unit* u);
    // The gear's ability's stamina condition (gear without an ability: 1).
    static bool IsGearReady(const Unit* u);
    static bool HasGearEffect(const Unit* u, int32_t gear);
    int32_t CountUnitsNear(const Z_Vector& point, float r, int32_t player, bool meleeOnly = false,
                           bool rangedOnly = false, int32_t gear = -1, float healthMax = 0.0f,
                           float staminaMin = 0.0f) const;
    int32_t CountUnaffectedUnitsNear(const Z_Vector& point, float r, int32_t player, int32_t ability) const;
    int32_t CountHealthyUnaffectedUnitsNear(const Z_Vector& point, float r, int32_t player, float healthMin,
                                            int32_t gear) const;
    int32_t CountDeadUnitsNear(const Z_Vector& point, float r, int32_t player) const;
    int32_t CountPeasantsNear(const Z_Vector& point, float r, int32_t player) const;
    int32_t CountMagicObjectsNear(const Z_Vector& point, float r, int32_t kind) const;
    Unit* FindHealthiestUnitNear(const Z_Vector& point, float r, int32_t player) const;
    Unit* FindNearestCorpse(const Z_Vector& point, float r) const;
    Unit* FindNearestGearlessUnit(const Z_Vector& point, float r, int32_t player, Unit* except) const;
    static bool OutmatchesOpponent(Unit* unit, Unit* opponent);

    // The raiser's staff comes before its binding of the nearest body.
    bool RaisesTheFallen(Unit* unit, int32_t gear, bool gateRow) const;

private:
    int32_t Enemy() const;
    int32_t Own() const;

    AI& m_AI;
};
