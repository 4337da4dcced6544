// A magic ability: a live instance of one Abilities row, carried by a unit
// (its caster), by a magic object (its host) or standing in the world, with
// an owner player, lists of target units, world objects and static objects,
// and an on/off state. Everything it does is driven by the columns of its
// row (MagicAbilityRules.h names them). The magic-ability manager pools
// them (MagicAbilityManager.h); battle gear, magic objects and a unit's own
// ability list hold them.
#pragma once

#include <cstdint>

#include "Data/DatLoader.h"
#include "World/GameObject.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Vector.h"

class MagicObject;
class StaticObject;
class Unit;
class WorldObject;

// The object class of magic abilities.
constexpr uint32_t MAGIC_ABILITY_CLASS = 10;
// The version of the saved record.
constexpr int32_t MAGIC_ABILITY_SAVE_VERSION = 102;

class MagicAbility : public GameObject
{
public:
    MagicAbility();

    int32_t IsDead() override { return 0; }
    int32_t IsHiddenFrom(int32_t) override { return 1; }
    int32_t IsAlliedWith(int32_t) override { return 0; }

    // The ability becomes live for the kind (an Abilities row id), owner and
    // caster (or none): inactive, no targets, charges from the row (plus the
    // caster's technique bonuses).
    void Init(int32_t kind, int32_t owner, Unit* caster);
    // Switches the ability on (its activation: costs tested, cast order,
    // instant abilities gather and fire) or off (targets let go); nothing
    // when the state does not change.
    void SetActive(int32_t on);
    // Stops an active ability (a caster whose gear holds it notes its gear is
    // idle, a host magic object hears of it); nothing when inactive.
    void Release();
    // Release, then back to the state of a free slot; nothing when already
    // freed. The manager's ReleaseAbility also returns the slot.
    void Free();
    // The per-turn step (the manager calls it for every live ability) and the
    // upkeep of an active ability (duration, costs per second, continuous
    // damage, gathering).
    void Update(uint32_t now);
    void Maintain(uint32_t now);
    // The fire step: chance, costs, then the effects on every target.
    void Fire();

    // Targets: unit handles. Adding one also puts the ability on the unit's
    // list of abilities acting on it; removing takes it off again.
    void AddTarget(uint16_t unitHandle);
    void RemoveTarget(uint16_t unitHandle);
    void ClearTargets();
    void AddWorldObjectTarget(uint16_t handle);
    void AddStaticObjectTarget(uint16_t handle);
    // An area ability gathers the units (and world and static objects) in
    // the square of half side radius x factor around it.
    void GatherTargets(float factor);
    // A non-area ability with a caster and no target yet acts on its caster.
    void AddCasterAsTarget();
    int32_t AcceptsTarget(Unit* unit);

    // Whether the caster and owner can pay and the limits allow a fire
    // (testOnly: only the costs are tested).
    int32_t CanFire(int32_t testOnly);
    // The ability stays on while its caster does other things.
    int32_t IsSustainedOn() const;
    // Always-ready abilities: 1; active: 0; else whether it can fire.
    int32_t IsReady();
    // The stamina cost per fire in percent of the caster's maximum, scaled
    // by the caster's technique.
    float GetStaminaCostPercent() const;
    // Its magic objects beyond the row's limit make room: the oldest goes.
    void LimitMagicObjects();
    // The damage package of the row on a unit, a world object or a static
    // object (types in the order 0, 1, 2, 5, 4, 3).
    void ApplyDamagePackage(Unit* unit);
    void ApplyDamagePackageToWorldObject(WorldObject* object);
    void ApplyDamagePackageToStaticObject(StaticObject* object);

    void SetPosition(const Z_Vector& position) { m_Position = position; }
    void SetOrientation(const Z_Quaternion& orientation) { m_Orientation = orientation; }
    void SetTargetPoint(const Z_Vector& point) { m_TargetPoint = point; }
    void SetHost(MagicObject* host) { m_pHost = host; }

    int32_t GetKind() const { return m_Kind; }
    const DatAbilitiesRow* GetRow() const { return m_pRow; }
    int32_t IsActive() const { return m_Active; }
    int32_t IsReleased() const { return m_Released; }
    Unit* GetCaster() const { return m_pCaster; }
    MagicObject* GetHost() const { return m_pHost; }
    int32_t GetOwner() const { return m_Owner; }
    int32_t GetCharges() const { return m_Charges; }
    uint32_t GetStartTime() const { return m_StartTime; }
    // The first target's handle; 0xFFFF without targets.
    uint16_t GetFirstTarget() const;
    uint32_t GetTargetCount() const { return m_Targets.GetCount(); }
    uint32_t GetWorldObjectTargetCount() const { return m_WorldTargets.GetCount(); }
    uint32_t GetStaticObjectTargetCount() const { return m_StaticTargets.GetCount(); }
    uint32_t GetLinkCount() const { return m_Links.GetCount(); }
    uint32_t GetSpawnedCount() const { return m_SpawnedUnits.GetCount(); }
    uint32_t GetMagicObjectCount() const { return m_MagicObjects.GetCount(); }

    // How often the ability fired (passed its chance), and its first target
    // then (0xFFFF none).
    uint32_t GetFireCount() const { return m_FireCount; }
    uint16_t GetLastFireTarget() const { return m_LastFireTarget; }

    // --- Saved games (MagicAbilitySave.cpp) ---------------------------------------
    // Back to a free slot's state without telling casters, targets, gear or
    // host (a saved game's restore replaces them all); its effects stop and
    // its links go back.
    void ForgetForLoad();
    // After a restore: what an active ability shows on its caster (part
    // group, texture set, caster effect) and one effect link per target
    // unit of the first list.
    void RebuildVisuals();
    void RestoreFireRecord(uint32_t count, uint16_t lastTarget)
    {
        m_FireCount = count;
        m_LastFireTarget = lastTarget;
    }

    int32_t m_Kind = -1;
    int32_t m_Spare = -1;
    int32_t m_Active = 0;
    Unit* m_pCaster = nullptr;
    int32_t m_CasterDeathHandled = 0;
    MagicObject* m_pHost = nullptr;
    int32_t m_Owner = -1;
    int32_t m_Charges = 0;
    int32_t m_ActivationEffect = -1;  // effect registry entry, -1 none
    uint32_t m_StartTime = 0;
    int32_t m_Cleared = 0;
    int32_t m_Released = 1;
    int32_t m_Maintained = 0;
    int32_t m_ProjectileInFlight = 0;
    Z_Vector m_TargetPoint;
    Z_List<uint16_t> m_Targets;
    Z_List<uint16_t> m_WorldTargets;
    Z_List<uint16_t> m_StaticTargets;
    Z_List<uint16_t> m_NewTargets;
    Z_List<uint16_t> m_MagicObjects;  // handles of the magic objects it made
    Z_List<uint16_t> m_SpawnedUnits;
    Z_List<uint16_t> m_Links;  // link records of its target effects
    const DatAbilitiesRow* m_pRow = nullptr;
    int32_t m_SaveVersion = MAGIC_ABILITY_SAVE_VERSION;
    // Order of taking from the pool (the manager's walk order).
    uint32_t m_Serial = 0;

private:
    void RunActivation();
    void RunDeactivation();
    void CleanLinks();
    // Effects attached to the caster (C53) or their targets (C55) follow them.
    void FollowAttachedEffects();
    // Every list but the links emptied, their node pools kept.
    void EmptyLists();
    void ShowPartGroup(int32_t on);
    // The per-fire effects on one target unit; 0 when the target is done
    // with for this fire (it died or is protected).
    void FireOnTarget(Unit* target);
    void SpawnUnit(int32_t casterSelected);
    void LinkEffect(Unit* target);
    int32_t PayFirstTargetCost(int32_t pay);
    int32_t ConvertsFirstTarget();
    void Resurrect();
    void TameHorse();
    void CallHorses();
    void DropDeadSpawned();
    void DropDeadMagicObjects();

    uint32_t m_FireCount = 0;
    uint16_t m_LastFireTarget = NO_HANDLE;
};
