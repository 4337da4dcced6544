// Building: one building of the world (construction, hit points, training,
// research, stabled horses). Owned by the building manager, which creates,
// lists and destroys them.
#pragma once

#include <cstdint>

#include "Units/BuildingFootprint.h"
#include "World/SightedObject.h"
#include "z_standard/Z_Vector.h"

class Effect;
class Unit;

constexpr int32_t BUILDING_SLOT_COUNT = 16;
#include "z_standard/Z_BoundBox.h"

class Building : public SightedObject
{
public:
    int32_t GetKind() const { return m_Kind; }
    int32_t GetOwner() const { return m_Owner; }
    // 1 once its strength is gone.
    int32_t IsDead() override { return m_Strength <= 0 ? 1 : 0; }
    int32_t IsComplete() const { return m_Complete; }
    void CompleteConstruction() { m_Complete = 1; }
    // The owner's clan's peasant hut or keep kind.
    int32_t IsPeasantHut() const;
    int32_t IsKeep() const;
    // A unit kind is set for training.
    int32_t HasTrainingOutput() const { return m_TrainingKind >= 0 ? 1 : 0; }
    // Units waiting to enter for training.
    uint32_t GetQueueCount() const { return m_QueueCount; }
    int32_t IsTraining() const { return m_TrainingKind >= 0 ? 1 : 0; }
    int32_t IsResearching() const { return m_Technique >= 0 ? 1 : 0; }
    int32_t IsBusy() const { return m_Busy; }
    // Horses (or creatures) kept in the building.
    uint32_t GetStabledCount() const { return m_Stabled; }
    // 1 when the building takes the technique up.
    int32_t StartTechnique(int32_t technique);
    void ResetTechnique() { m_Technique = -1; }
    int32_t GetStrength() const { return m_Strength; }
    // Takes damage; at no strength left the building is dead.
    void TakeDamage(int32_t amount);
    // Turns the building to the angle (radians about z) at its position and
    // recomputes its footprint from the footprint half-extents.
    void SetRotation(float rotation);
    // An attachment record of the building's model placed at the building;
    // point 6 is its collision box (line of sight, look-ahead, detours). 0
    // when the model has no such record.
    int32_t GetAttachmentTransform(int32_t point, int32_t index, Z_OrientedBox& out) const;

    // --- Kinds, fire and model points ------------------------------------------------
    int32_t IsDestroyed() const { return m_Strength <= 0 ? 1 : 0; }
    int32_t IsWell() const;
    int32_t IsStable() const;
    // Above 0 while the building burns.
    float GetFire() const { return m_Fire; }
    // Lowers the fire (not below 0).
    void ReduceFire(float amount);
    // The point of the building's footprint nearest to the position.
    void GetNearestPoint(const Z_Vector& from, Z_Vector& out) const;
    // A model point by its flag bit (2 a well's water draw point, 15 the
    // door); 0 when the model has no such point.
    int32_t GetHardpointXY(int32_t bit, float* x, float* y) const;

    // --- The visitor and stabled horses ---------------------------------------------
    // Makes the unit the building's visitor when it has none; 0 when another
    // unit already is.
    int32_t SetTrainee(Unit* unit, int32_t value);
    int32_t IsTrainee(const Unit* unit) const { return (unit != nullptr && m_pVisitor == unit) ? 1 : 0; }
    // The test SetTrainee makes, without naming the unit: 1 when the
    // building has no visitor or the unit is it.
    int32_t AcceptsVisitor(const Unit* unit) const;
    void ClearWorker() { m_pVisitor = nullptr; }
    // One horse out of a stable, as a new unit at the door; null when none.
    Unit* ReleaseStableHorse();
    uint32_t GetStableHorseCount() const { return m_Stabled; }
    // What a unit sent onto or coming out of the building does next.
    void ChooseUnitAction(Unit* unit);

    // --- Melee slots and model points -------------------------------------------------
    // Watchtower kinds (13, 39, 53, 66); with completeOnly set only a
    // complete one.
    int32_t IsWatchtower(int32_t completeOnly) const;
    // The model point carrying the flag bit (2 well draw point, 7 tower
    // entrance foot, 8 tower top, 15 door) in world space; 0 when the
    // building has none.
    int32_t GetHardpointPosition(uint32_t bit, Z_Vector& out) const;
    // The melee slots around the building: of the untaken ones the one
    // nearest the point (the first of equal distances); 1 when found.
    int32_t FindNearestFreeSlot(const Z_Vector& point, int32_t* slot, float* distance) const;
    // The ground position of melee slot 0..15; 0 for another slot.
    int32_t GetSlotPosition(int32_t slot, Z_Vector& out) const;
    void SetSlotOccupant(int32_t slot, Unit* unit);
    // Every slot the unit holds becomes free.
    void ReleaseSlotsOf(const Unit* unit);

    // --- Garrison (watchtowers) -----------------------------------------------------
    // The unit manning the tower, null for none.
    void SetGarrison(Unit* unit) { m_pGarrison = unit; }
    Unit* GetGarrison() const { return m_pGarrison; }
    // The garrison shows on the tower: it attacks, casts, stays in the
    // building or is engaged at range.
    int32_t HasArcherGarrison() const;

    // --- Weapons and the watchtowers' specials ------------------------------------
    // One hit: the attacking player and object (or -1 and null), 16.16
    // health, the fire it adds, damage type, the point struck, the direction
    // and the over-time flag.
    void Damage(int32_t attackerPlayer, GameObject* attacker, int32_t health, float fire, int32_t type,
                const Z_Vector& point, const Z_Vector& direction, int32_t overTime);
    // Its defenders turn on the attacking unit (null: nobody to turn on).
    void AlertDefenders(Unit* attacker);
    // The collision boxes of its model in the world; 0 for an index past them.
    uint32_t GetCollisionBoxCount() const;
    int32_t GetCollisionBox(uint32_t index, Z_OrientedBox& out) const;
    // The kind row's material (0..3) for projectile hits.
    int32_t GetMaterial() const;
    // The kind row's clan.
    int32_t GetClan() const;
    // Tower power, 16.16; changes are clamped at 0.
    int32_t GetTowerPower() const { return m_TowerPower; }
    void AddTowerPower(int32_t delta);
    // Tower power covers the clan's special cost.
    int32_t CanAffordSpecial() const;
    // Sends the special (lockstep 30) or the special at a point (31) when
    // the building stands and can afford it.
    void RequestSpecial();
    void RequestSpecialAt(float x, float y);
    // The clan-2 tower's lightning strike on the densest enemy group in its
    // square; it comes down 200 ms later (ResolveStrike, every turn).
    void LightningStrike();
    void ResolveStrike(uint32_t gameTime);
    // The other clans' tower ability.
    void UseTowerAbility();
    int32_t HasEnemyInRange();
    // The living enemy unit whose square of the strike radius holds the most
    // living enemies (ties: the one nearer the tower, then the first found).
    Unit* FindStrikeTarget();

    int32_t m_TowerPower = 0;
    int32_t m_StrikePending = 0;
    uint32_t m_StrikeTime = 0;
    Z_Vector m_StrikePoint;
    Effect* m_pStrikeEffect = nullptr;

    int32_t m_Kind = -1;
    int32_t m_Owner = -1;
    int32_t m_Strength = 0;
    int32_t m_Complete = 0;
    int32_t m_TrainingKind = -1;
    uint32_t m_QueueCount = 0;
    int32_t m_Technique = -1;
    int32_t m_Busy = 0;
    uint32_t m_Stabled = 0;
    float m_Rotation = 0.0f;
    BuildingFootprint m_Footprint;  // the ground rectangle after rotation
    int32_t m_Placed = 0;  // set once it stands on the map
    float m_Fire = 0.0f;
    Unit* m_pVisitor = nullptr;
    Unit* m_SlotOccupant[BUILDING_SLOT_COUNT] = {};
    Unit* m_pGarrison = nullptr;
};

// The building of a handle; null when its slot is unused or dead, or (unless
// stale handles are allowed) when the handle's generation is not the
// building's.
Building* GetBuildingFromHandle(uint16_t handle, int32_t allowStale);
