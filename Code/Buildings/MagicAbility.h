// A magic ability: a live instance of one Abilities row, carried by a unit
// (its caster) or standing in the world, with an owner player, a list of
// target units and an on/off state. The magic-ability manager pools them
// (MagicAbilityManager.h); battle gear and a unit's own ability list hold
// them.
//
// Until the magic code is built its stand-in keeps the state below: Fire
// counts the fires and remembers the first target of the last one, but pays
// no cost and applies no effect; an ability switched on stays on.
#pragma once

#include <cstdint>

#include "Data/DatLoader.h"
#include "World/GameObject.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Vector.h"

class Unit;

// The object class of magic abilities.
constexpr uint32_t MAGIC_ABILITY_CLASS = 10;

class MagicAbility : public GameObject
{
public:
    MagicAbility();

    // The ability becomes live for the kind (an Abilities row id), owner and
    // caster (or none): inactive, no targets, charges from the row.
    void Init(int32_t kind, int32_t owner, Unit* caster);
    // Switches the ability on or off; nothing when the state does not change.
    void SetActive(int32_t on);
    // Stops an active ability (a caster whose gear holds it notes its gear is
    // idle); nothing when inactive.
    void Release();
    // The fire step.
    void Fire();
    // Targets: unit handles. Adding one also puts the ability on the unit's
    // list of abilities acting on it; removing takes it off again.
    void AddTarget(uint16_t unitHandle);
    void RemoveTarget(uint16_t unitHandle);
    void ClearTargets();
    void SetTargetPoint(const Z_Vector& point) { m_TargetPoint = point; }

    int32_t GetKind() const { return m_Kind; }
    const DatAbilitiesRow* GetRow() const { return m_pRow; }
    int32_t IsActive() const { return m_Active; }
    int32_t IsReleased() const { return m_Released; }
    Unit* GetCaster() const { return m_pCaster; }
    int32_t GetOwner() const { return m_Owner; }
    int32_t GetCharges() const { return m_Charges; }
    // The first target's handle; 0xFFFF without targets.
    uint16_t GetFirstTarget() const;
    uint32_t GetTargetCount() const { return m_Targets.GetCount(); }

    // Stand-in: how often the ability fired, and its first target then
    // (0xFFFF none); tests read them.
    uint32_t GetFireCount() const { return m_FireCount; }
    uint16_t GetLastFireTarget() const { return m_LastFireTarget; }

    int32_t m_Kind = -1;
    int32_t m_Active = 0;
    Unit* m_pCaster = nullptr;
    int32_t m_Owner = -1;
    int32_t m_Charges = 0;
    int32_t m_Released = 1;
    int32_t m_ProjectileInFlight = 0;
    Z_Vector m_TargetPoint;
    Z_List<uint16_t> m_Targets;
    const DatAbilitiesRow* m_pRow = nullptr;

private:
    uint32_t m_FireCount = 0;
    uint16_t m_LastFireTarget = NO_HANDLE;
};
