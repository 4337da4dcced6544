/*
 * Turns a strike event into damage, drains and score points. Each handler loads its argument
 * bytes, pops them in order and calls ApplyWeaponHit. That looks up the target from the class and
 * handle stored in the attacker, has the attacker fill a damage package for the weapon in use, and
 * applies it according to the target's class. Amounts travel as 16.16 integers, so float factors
 * go through ToolScriptFixed before they are multiplied.
 */
#include "Buildings/ToolScriptCombatCommands.h"

#include <cmath>

#include "Buildings/AreaEffect.h"
#include "Buildings/Building.h"
#include "Buildings/DamagePackage.h"
#include "Data/DatLoader.h"
#include "Data/ToolScriptExecutor.h"
#include "Shell/GlobalObjects.h"
#include "Shell/Player.h"
#include "Shell/PlayerManager.h"
#include "Units/Unit.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"

namespace {

// The low 14 bits of a handle select the pool slot.
constexpr uint32_t kHandleIndexMask = 0x3FFF;

// The weapon in use: the second while the unit shoots, else the first.
int32_t WeaponSelector(const Unit* u)
{
    return u->m_RangedEngaged ? 1 : 0;
}

// The attacker's current target by its class and handle; null when there is
// none or it is gone.
GameObject* FindTarget(const Unit* u)
{
    const uint16_t handle = u->m_EngageTargetHandle;
    if (handle == 0xFFFF)
        return nullptr;
    switch (u->m_EngageTargetClass) {
    case OBJECT_CLASS_UNIT: {
        Unit* t = GetObjectByHandle(handle, 0);
        return t != nullptr && t->IsInUse() ? t : nullptr;
    }
    case OBJECT_CLASS_BUILDING:
        return GetBuildingFromHandle(handle, 0);
    case OBJECT_CLASS_WORLD_OBJECT: {
        WorldObject* o = ObjectManager::GetObject(handle & kHandleIndexMask);
        // The slot may hold another object by now, so the whole handle has to match, not just its
        // index bits; a negative kind also counts as no target.
        return o != nullptr && o->GetHandle() == handle && o->m_Kind >= 0 ? o : nullptr;
    }
    case OBJECT_CLASS_STATIC_OBJECT:
        return GetStaticObjectByHandle(handle, 0);
    default:
        return nullptr;
    }
}

const DatWeaponsRow* WeaponRow(int32_t id)
{
    return id >= 0 ? static_cast<const DatWeaponsRow*>(gDatLoader.FindRow(DAT_Weapons, id)) : nullptr;
}

Unit* OwnerUnit(void* owner)
{
    // The cast from void* does no check: the owner must have been passed as a GameObject pointer.
    // Objects of other classes give null, which makes the handlers do nothing.
    GameObject* o = static_cast<GameObject*>(owner);
    return o != nullptr && o->GetClassId() == OBJECT_CLASS_UNIT ? static_cast<Unit*>(o) : nullptr;
}

// Command 0: float amount; int bone.
int32_t WeaponHitCommand(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = OwnerUnit(owner);
    float amount = 0.0f;
    int32_t bone = -1;
    SetToolScriptArgs(args, size);
    // The pops must follow the argument order of the command, and the first one that fails drops
    // the whole hit.
    if (u == nullptr || !PopToolScriptFloat(amount) || !PopToolScriptInt(bone))
        return 0;
    ApplyWeaponHit(u, ToolScriptFixed(amount), -1, bone);
    return 0;
}

// Command 1: int effect row; float amount; int bone.
int32_t WeaponHitWithEffectCommand(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = OwnerUnit(owner);
    int32_t effect = -1, bone = -1;
    float amount = 0.0f;
    SetToolScriptArgs(args, size);
    if (u == nullptr || !PopToolScriptInt(effect) || !PopToolScriptFloat(amount) || !PopToolScriptInt(bone))
        return 0;
    ApplyWeaponHit(u, ToolScriptFixed(amount), effect, bone);
    return 0;
}

}  // namespace

int32_t ToolScriptFixed(float x)
{
    // 1.5 gives 98304. The half is added for negative values too, so -1.0 becomes -65535.5 and is
    // cut to -65535.
    const double v = static_cast<double>(x) * 65536.0 + 0.5;
    // The negated test also catches NaN, which ends up as INT32_MIN; casting NaN or an
    // out-of-range double to int32_t would be undefined.
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return v > 0.0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(v);
}

void RegisterToolScriptCombatCommands()
{
    RegisterToolScriptCommand(0, WeaponHitCommand);
    RegisterToolScriptCommand(1, WeaponHitWithEffectCommand);
}

void ApplyWeaponHit(Unit* attacker, int32_t amount, int32_t, int32_t)
{
    if (attacker == nullptr)
        return;
    const DatWeaponsRow* first = WeaponRow(attacker->GetWeaponId(0));
    const float firstSplash = first != nullptr ? first->c17 : 0.0f;
    // A unit engaged neither in melee nor at range goes on only when its first weapon has a
    // non-zero c17; a missing row counts as zero.
    if (!attacker->m_MeleeEngaged && !attacker->m_RangedEngaged && firstSplash == 0.0f)
        return;
    GameObject* target = FindTarget(attacker);
    // Without a target the hit point stays at the attacker, so a splash is then centred there.
    Z_Vector hit = attacker->m_Position;
    if (target != nullptr)
        target->GetPosition(hit);
    // One selector serves the damage package, the building flag and the points, so all three refer
    // to the same weapon.
    const int32_t selector = WeaponSelector(attacker);
    DamagePackage source;
    attacker->ComputeDamagePackage(source, selector, hit.z);
    // For example, amount 0.5 (32768) and a health factor of 40.0 (2621440) give 20.0 (1310720).
    const int32_t health = Z_FixedMul(amount, ToolScriptFixed(source.m_Health));
    const int32_t stamina = Z_FixedMul(amount, ToolScriptFixed(source.m_Stamina));
    const int32_t player = attacker->GetOwner();
    const bool splash = source.m_AreaRadius != 0.0f;
    // The amount the points are scored for: the command's, or what a
    // building or object took.
    int32_t scored = amount;
    if (target == nullptr) {
        if (splash)
            AreaEffect(hit, nullptr, attacker, source);
    } else {
        switch (target->GetClassId()) {
        case OBJECT_CLASS_UNIT: {
            Unit* t = static_cast<Unit*>(target);
            Z_Vector dir = t->m_Position - attacker->m_Position;
            const float length = dir.Length();
            // Attacker and target can share a position; the fixed x direction avoids a division by
            // zero.
            dir = length > 0.0f ? Z_Vector(dir.x / length, dir.y / length, dir.z / length) : Z_Vector(1.0f, 0.0f, 0.0f);
            const int32_t dealt = t->ApplyDamage(player, attacker, health, stamina, source.m_DamageType, hit, dir,
                                                 source.m_OverTime, source.m_OverTimeSeconds, 1);
            if (splash)
                AreaEffect(hit, t, attacker, source);
            // Drains scale what ApplyDamage returned, not the health amount asked for: 20.0 dealt
            // with a drain of 0.25 heals the attacker by 5.0.
            if (source.m_HealthDrain != 0.0f)
                attacker->AddHealth(Z_FixedMul(dealt, ToolScriptFixed(source.m_HealthDrain)));
            if (source.m_StaminaDrain != 0.0f)
                attacker->AddStamina(Z_FixedMul(dealt, ToolScriptFixed(source.m_StaminaDrain)));
            break;
        }
        case OBJECT_CLASS_BUILDING: {
            Building* b = static_cast<Building*>(target);
            const auto* world = static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
            // Without a world variables row the factor is 1, which leaves the health amount as it
            // is.
            const float v = world == nullptr ? 1.0f : (attacker->GetWeaponFlag(selector) ? world->c9 : world->c10);
            Z_Vector dir = b->m_Position - attacker->m_Position;
            const float length = dir.Length();
            dir = length > 0.0f ? Z_Vector(dir.x / length, dir.y / length, 0.0f) : Z_Vector(1.0f, 0.0f, 0.0f);
            scored = Z_FixedMul(health, ToolScriptFixed(v));
            b->Damage(player, attacker, scored, source.m_Fire, source.m_DamageType, hit, dir, source.m_OverTime);
            if (splash)
                AreaEffect(hit, b, attacker, source);
            break;
        }
        case OBJECT_CLASS_WORLD_OBJECT: {
            WorldObject* o = static_cast<WorldObject*>(target);
            scored = health;
            o->ApplyDamage(health, source.m_DamageType, source.m_OverTime);
            if (splash)
                AreaEffect(hit, o, attacker, source);
            // An object that is dead after the hit and its splash earns no points, because this
            // leaves before the scoring below.
            if (o->IsDead())
                return;
            break;
        }
        // FindTarget yields four classes and three have cases above, so this is the static object.
        // A class added there needs its own case here, or it would be cast to the wrong type.
        default: {
            StaticObject* s = static_cast<StaticObject*>(target);
            scored = health;
            s->ApplyDamage(health, source.m_DamageType, source.m_OverTime);
            if (splash)
                AreaEffect(hit, s, attacker, source);
            break;
        }
        }
    }
    // The weapon's yin and yang points for the hit.
    const DatWeaponsRow* weapon = WeaponRow(attacker->GetWeaponId(selector));
    Player* p = PlayerManager::GetPlayer(player);
    if (weapon != nullptr && p != nullptr) {
        // The score goes back from 16.16 to float before weighting: 20.0 scored with c28 at 3 adds
        // 60. For a unit target it is the command's amount that counts, so 0.5 adds 1.5.
        if (weapon->c28 != 0)
            p->AddYinToScore(static_cast<float>(scored) * (1.0f / 65536.0f) * static_cast<float>(weapon->c28));
        if (weapon->c29 != 0)
            p->AddYangToScore(static_cast<float>(scored) * (1.0f / 65536.0f) * static_cast<float>(weapon->c29));
    }
}
