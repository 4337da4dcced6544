/*
 * Carries out the script commands that make units and buildings strike, shoot, throw and break
 * apart. RegisterToolScriptCombatCommands binds the handlers to command numbers; a handler
 * resolves its owner, loads its arguments into a shared reader and pops them in order before it
 * acts. Strikes go through ApplyWeaponHit, which applies damage by target class, then scores
 * points and plays the effect. Weapon shots go through LaunchWeaponProjectile, which picks an aim
 * point and launches a projectile. Both read the target from the attacker's engage fields, so
 * those must be set before the command runs. Damage amounts are 16.16 fixed point, positions are
 * floats.
 */
#include "UnitsAndBuildings/ToolScriptCombatCommands.h"

#include <cfloat>
#include <cmath>

#include "UnitsAndBuildings/AreaEffect.h"
#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/DamagePackage.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/ToolScriptOwners.h"
#include "Data/DatLoader.h"
#include "Data/ToolScriptExecutor.h"
#include "Game/GameFeedback.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "models/ChildAttachment.h"
#include "models/Model.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Random.h"

namespace {

// The low 14 bits of a handle give the slot. Handle 0x4005 leads to slot 5, and the full handle is
// then compared so that another object in the same slot is not mistaken for the target.
constexpr uint32_t kTsHandleIndexMask = 0x3FFF;
// The magic object a shot or a blow of a marking unit leaves for the struck
// player to find, and the unit kinds and gear that make or hide it.
constexpr int32_t kTsMarkMagicObject = 5;
constexpr int32_t kTsMarkingStrikerKind = 23;
// Suppresses marks from both strikes and shots, while the gear below does so for shots only.
constexpr int32_t kTsHiddenMarkGear = 61;
constexpr int32_t kTsHiddenShotGear = 8;
// A raven-keeping unit spends all its ravens on a shot.
constexpr int32_t kTsRavenKind = 34;
// Break-apart: the effect spawned (mature and tame versions) and the order
// the unit is left with.
constexpr int32_t kTsBreakApartEffect = 155;
constexpr int32_t kTsBreakApartTameEffect = 188;

// The weapon in use: the second while the unit shoots, else the first.
int32_t TsWeaponSelector(const Unit* u)
{
    // Damage, range, hit effect and points all go by this choice, so one hit never mixes the two
    // weapons as long as m_RangedEngaged stays the same throughout.
    return u->m_RangedEngaged ? 1 : 0;
}

// The attacker's current target by its class and handle; null when there is
// none or it is gone.
GameObject* TsFindTarget(const Unit* u)
{
    const uint16_t handle = u->m_EngageTargetHandle;
    // 0xFFFF stands for no target, whatever m_EngageTargetClass holds, so it is tested before the
    // class is looked at.
    if (handle == 0xFFFF)
        return nullptr;
    switch (u->m_EngageTargetClass) {
    case OBJECT_CLASS_UNIT: {
        Unit* t = GetObjectByHandle(handle, 0);
        // A unit can be found by its handle and still not be in use, and such a unit counts as
        // gone.
        return t != nullptr && t->IsInUse() ? t : nullptr;
    }
    case OBJECT_CLASS_BUILDING:
        return GetBuildingFromHandle(handle, 0);
    case OBJECT_CLASS_WORLD_OBJECT: {
        WorldObject* o = ObjectManager::GetObject(handle & kTsHandleIndexMask);
        // The masked lookup finds whatever sits in the slot. Only a full handle match with a kind
        // of 0 or more proves it is the object that was targeted.
        return o != nullptr && o->GetHandle() == handle && o->m_Kind >= 0 ? o : nullptr;
    }
    case OBJECT_CLASS_STATIC_OBJECT:
        return GetStaticObjectByHandle(handle, 0);
    default:
        return nullptr;
    }
}

// The aiming range of the weapon in use.
float TsWeaponRange(const Unit* u)
{
    return TsWeaponSelector(u) == 1 ? u->GetWeaponMaxRange2() : u->GetWeaponMaxRange();
}

const DatWeaponsRow* TsWeaponRow(int32_t id)
{
    // A negative id means no weapon and skips the table lookup. Callers must be ready for null in
    // either case.
    return id >= 0 ? static_cast<const DatWeaponsRow*>(gDatLoader.FindRow(DAT_Weapons, id)) : nullptr;
}

const DatUnitsRow* TsUnitRow(const Unit* u)
{
    return static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, u->GetKindId()));
}

float TsGroundHeight(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    // Without a terrain the ground counts as height 0, so aiming code can call this without a
    // check of its own.
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

// The owning player of a unit or building target; -1 for anything else.
int32_t TsTargetPlayer(GameObject* target)
{
    if (target == nullptr)
        return -1;
    if (target->GetClassId() == OBJECT_CLASS_UNIT)
        return static_cast<Unit*>(target)->GetOwner();
    if (target->GetClassId() == OBJECT_CLASS_BUILDING)
        return static_cast<Building*>(target)->GetOwner();
    // World and static objects have no owner here. The -1 is what keeps them from ever getting a
    // mark, since marks need a player of 0 or more.
    return -1;
}

// The material class of the target's kind row; -1 without a target or row.
int32_t TsMaterialClass(GameObject* target)
{
    if (target == nullptr)
        return -1;
    // The four tables keep the material in different columns, so the class has to be known before
    // the row can be read. The result picks a column group in TsPlayWeaponEffect.
    switch (target->GetClassId()) {
    case OBJECT_CLASS_UNIT: {
        const DatUnitsRow* row = TsUnitRow(static_cast<Unit*>(target));
        return row != nullptr ? row->materialClass : -1;
    }
    case OBJECT_CLASS_BUILDING: {
        const auto* row = static_cast<const DatBuildingsRow*>(
            gDatLoader.FindRow(DAT_Buildings, static_cast<Building*>(target)->GetKind()));
        return row != nullptr ? row->materialClass : -1;
    }
    case OBJECT_CLASS_WORLD_OBJECT: {
        const auto* row = static_cast<const DatObjectsRow*>(
            gDatLoader.FindRow(DAT_Objects, static_cast<WorldObject*>(target)->m_Kind));
        return row != nullptr ? row->c18 : -1;
    }
    case OBJECT_CLASS_STATIC_OBJECT: {
        const auto* row = static_cast<const DatStaticObjectsRow*>(
            gDatLoader.FindRow(DAT_StaticObjects, static_cast<StaticObject*>(target)->GetKind()));
        return row != nullptr ? row->c17 : -1;
    }
    default:
        return -1;
    }
}

// The target's damage factor for a damage type 0..5 (1.0 without a target);
// -1 for a type outside that range.
float TsTargetDamageFactor(GameObject* target, int32_t type)
{
    // This test comes first because the type indexes the six-entry arrays below. The -1 tells
    // TsPlayWeaponEffect to play nothing.
    if (type < 0 || type > 5)
        return -1.0f;
    if (target == nullptr)
        return 1.0f;
    switch (target->GetClassId()) {
    case OBJECT_CLASS_UNIT:
        return static_cast<Unit*>(target)->GetDamageFactor(type);
    case OBJECT_CLASS_WORLD_OBJECT: {
        const auto* row = static_cast<const DatObjectsRow*>(
            gDatLoader.FindRow(DAT_Objects, static_cast<WorldObject*>(target)->m_Kind));
        if (row == nullptr)
            return 1.0f;
        // The columns do not follow the order of the damage types, so the array maps them: type 0
        // reads c14, type 1 reads c12 and type 5 reads c13.
        const float factors[6] = {row->c14, row->c12, row->c16, row->c15, row->c17, row->c13};
        return factors[type];
    }
    case OBJECT_CLASS_STATIC_OBJECT: {
        const auto* row = static_cast<const DatStaticObjectsRow*>(
            gDatLoader.FindRow(DAT_StaticObjects, static_cast<StaticObject*>(target)->GetKind()));
        if (row == nullptr)
            return 1.0f;
        // The same mapping as for world objects with each column one lower: type 0 reads c13 and
        // type 1 reads c11.
        const float factors[6] = {row->c13, row->c11, row->c15, row->c14, row->c16, row->c12};
        return factors[type];
    }
    default:
        // Buildings end up here with a neutral factor. Their hit level comes from the weapon flag
        // instead, and ApplyWeaponHit scales their damage with a world variable.
        return 1.0f;
    }
}

// The bone's position in the model (bone < bone count) as the last game turn
// posed it; 0 when out of range.
int32_t TsModelBone(const Unit* u, int32_t bone, Z_Vector& out)
{
    const Model* m = u->m_pModel;
    if (m == nullptr || bone < 0 || static_cast<uint32_t>(bone) >= m->GetBoneCount())
        return 0;
    // The result stays in model space. TsFireAtTargetCommand adds it to the unit's position as it
    // is, while TsWorldBone also applies the owner's rotation.
    UnitModel::GetSimulatedBonePosition(m, static_cast<uint32_t>(bone), &out);
    return 1;
}

// The bone's simulated position carried through the owner's rotation and
// position.
int32_t TsWorldBone(const GameObject* owner, const Model* m, int32_t bone, Z_Vector& out)
{
    // On failure the output is left untouched, so a caller must test the result and either give up
    // or fall back to a position of its own.
    if (m == nullptr || bone < 0 || static_cast<uint32_t>(bone) >= m->GetBoneCount())
        return 0;
    UnitModel::GetSimulatedBonePosition(m, static_cast<uint32_t>(bone), &out);
    out.Transform(Z_Matrix(owner->m_Position, owner->m_Orientation));
    return 1;
}

// The start point of a shot: placement 0 the unit's position, 1 the bone
// carried through the unit's transform; 0 for any other placement or a bone
// out of range.
int32_t TsShotStart(const Unit* u, int32_t placement, int32_t bone, Z_Vector& out)
{
    if (placement == 0) {
        out = u->m_Position;
        return 1;
    }
    return placement == 1 ? TsWorldBone(u, u->m_pModel, bone, out) : 0;
}

int32_t TsGearActiveWith(const Unit* u, int32_t gearId)
{
    const BattleGearItem* gear = u->GetBattleGear();
    // Carrying the gear is not enough: it must also be active at the moment of the strike or shot.
    return gear != nullptr && gear->m_Active && gear->m_GearId == gearId ? 1 : 0;
}

// A unit whose sight range is below its kind's threshold (column 42) is not
// marked.
int32_t TsHidesFromMarks(GameObject* target)
{
    if (target == nullptr || target->GetClassId() != OBJECT_CLASS_UNIT)
        return 0;
    const Unit* t = static_cast<Unit*>(target);
    const DatUnitsRow* row = TsUnitRow(t);
    // A unit without a kind row is not treated as hiding, so it can still be marked.
    return row != nullptr && t->GetSightRange() < row->c42 ? 1 : 0;
}

void TsCreateMark(int32_t player, const Z_Vector& at)
{
    MagicObjectManager::CreateMagicObject(kTsMarkMagicObject, player, Z_Matrix(at), -1);
}

void TsPlayHitSound(int32_t event, const Z_Vector& at)
{
    // An event of -1 means the effect row has no sound for this hit. Events of a category other
    // than 0 are not played from here either.
    if (event == -1 || Feedback().SoundEventCategory(event) != 0)
        return;
    const float position[3] = {at.x, at.y, at.z};
    Feedback().PlaySoundEventAt(event, position, 0.0f, 1, -1.0f, 20.0f, 40.0f);
}

// Steps 6 to 10 of a hit: the weapon effect's sound and effect by the hit
// level on the target's material.
void TsPlayWeaponEffect(Unit* attacker, GameObject* target, const DatWeaponsRow* weapon, int32_t effectRow,
                        int32_t bone, int32_t selector)
{
    if (weapon == nullptr)
        return;
    // An effect row of -1 asks for the weapon's own row, column 30. A row named by the command
    // replaces it, but then only the sound is played and no effect is spawned.
    const bool ownEffect = effectRow == -1;
    const int32_t row = ownEffect ? weapon->c30 : effectRow;
    const int32_t material = TsMaterialClass(target);
    // A missing target has material -1 and leaves here, which is why the code further down can use
    // the target without a null check.
    if (row == -1 || material == -1)
        return;
    int32_t level;
    if (target != nullptr && target->GetClassId() == OBJECT_CLASS_BUILDING) {
        // Buildings know only the two extremes: level 2 when the weapon's flag is set, level 0
        // otherwise. Level 1 can come only from a damage factor.
        level = attacker->GetWeaponFlag(selector) ? 2 : 0;
    } else {
        const float factor = TsTargetDamageFactor(target, weapon->c15);
        if (factor < 0.0f)
            return;
        // A factor of 1.0 gives level 1, 1.5 gives level 2 and 0.25 gives level 0.
        level = WeaponHitLevel(factor);
    }
    const auto* effects = static_cast<const DatWeaponEffectsRow*>(gDatLoader.FindRow(DAT_WeaponEffects, row));
    // The material indexes a table of four groups, so a value above 3 from the data must stop
    // here.
    if (effects == nullptr || material < 0 || material > 3)
        return;
    // Each material class has a group of four: level-2 effect, level-2
    // sound, level-0 effect, level-0/1 sound.
    const int32_t columns[16] = {effects->c1,  effects->c2,  effects->c3,  effects->c4,  effects->c5,  effects->c6,
                                 effects->c7,  effects->c8,  effects->c9,  effects->c10, effects->c11, effects->c12,
                                 effects->c13, effects->c14, effects->c15, effects->c16};
    // The group starts are column numbers counted from 1, hence the subtraction below. Material 0
    // starts at 5 and so uses c5 to c8; material 1 uses c1 to c4.
    static const int32_t kTsGroupStart[4] = {5, 1, 9, 13};
    const int32_t* group = columns + (kTsGroupStart[material] - 1);
    // Level 1 has a sound but no effect. For material 0, level 2 takes effect c5 and sound c6,
    // level 0 takes effect c7 and sound c8, and level 1 takes sound c8 alone.
    const int32_t effect = level == 2 ? group[0] : (level == 0 ? group[2] : -1);
    const int32_t sound = level == 2 ? group[1] : group[3];
    if (level == 2 && attacker->m_pModel != nullptr) {
        const bool lod = gGameOptions.GetGlobalLOD() >= 2;
        // Material 0 needs both the detail setting and the maturity option before the attacker's
        // part groups 8 and 9 are shown; material 1 needs only the detail setting.
        if ((material == 0 && lod && gGameOptions.GetMaturity()) || (material == 1 && lod)) {
            attacker->m_pModel->SetPartGroupVisible(0, 8, 1);
            attacker->m_pModel->SetPartGroupVisible(0, 9, 1);
        }
    }
    TsPlayHitSound(sound, attacker->m_Position);
    // The sound has already been played at this point, so leaving here drops only the visible
    // effect.
    if (!ownEffect || effect == -1)
        return;
    Z_Vector at;
    // A negative bone puts the effect on the struck unit, at its bone 0 or else at its position. A
    // bone of 0 or more refers to the attacker's own model.
    if (bone < 0) {
        if (target->GetClassId() != OBJECT_CLASS_UNIT)
            return;
        Unit* t = static_cast<Unit*>(target);
        if (!TsWorldBone(t, t->m_pModel, 0, at))
            at = t->m_Position;
    } else if (!TsWorldBone(attacker, attacker->m_pModel, bone, at)) {
        at = attacker->m_Position;
    }
    if (Effect* e = EffectManager::SpawnEffect(effect, nullptr))
        e->SetPosition(at);
}

// The walk over a building's collision boxes for the first aim point above
// the ground, from a drawn box on.
int32_t TsAimAtBuildingBoxes(const Unit* attacker, Building* b, Z_Vector& aim)
{
    const int32_t n = b->GetCollisionBoxCount();
    // Without boxes the caller's aim point is left unchanged and the 0 sends it to its own
    // fallback.
    if (n <= 0)
        return 0;
    // The random draw spreads shots over the building. With a single box nothing is drawn and the
    // walk starts at 0.
    const int32_t start = n >= 2 ? static_cast<int32_t>(gMiscRand.NextMod(static_cast<uint32_t>(n - 1))) : 0;
    int32_t i = start;
    bool found = false;
    do {
        Z_OrientedBox box;
        Z_Vector hit;
        if (b->GetCollisionBox(i, box) && box.IntersectFromPoint(attacker->m_Position, hit)) {
            // A hit below the ground is kept as well, but the walk goes on. If no box gives a
            // point above the ground, the last hit found is the one used.
            aim = hit;
            found = true;
            if (hit.z > TsGroundHeight(hit.x, hit.y))
                break;
        }
        // The index wraps round, so each box is tried at most once: with 4 boxes and a start of 2
        // the order is 2, 3, 0, 1.
        i = i + 1 >= n ? 0 : i + 1;
    } while (i != start);
    return found ? 1 : 0;
}

void TsJitter(Z_Vector& p, float spread)
{
    // Only x and y are moved. The height stays as the caller set it.
    p.x += gMiscRand.NextFloat(-spread, spread);
    p.y += gMiscRand.NextFloat(-spread, spread);
}

// Command 0: float amount; int bone.
int32_t TsWeaponHitCommand(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    float amount = 0.0f;
    int32_t bone = -1;
    // The pop calls take no buffer, so the arguments must be loaded first, and the order of the
    // pops is the argument layout itself. One failed pop abandons the command before anything has
    // changed.
    SetToolScriptArgs(args, size);
    if (u == nullptr || !PopToolScriptFloat(amount) || !PopToolScriptInt(bone))
        return 0;
    // The -1 selects the weapon's own effect row, which also lets the effect be spawned rather
    // than just the sound played.
    ApplyWeaponHit(u, ToolScriptFixed(amount), -1, bone);
    return 0;
}

// Command 1: int effect row; float amount; int bone.
int32_t TsWeaponHitWithEffectCommand(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    int32_t effect = -1, bone = -1;
    float amount = 0.0f;
    SetToolScriptArgs(args, size);
    if (u == nullptr || !PopToolScriptInt(effect) || !PopToolScriptFloat(amount) || !PopToolScriptInt(bone))
        return 0;
    ApplyWeaponHit(u, ToolScriptFixed(amount), effect, bone);
    return 0;
}

// A unit of kind 0 without gear in use pays for a shot of its second weapon
// at full stamina: column 23 of its kind's innate ability, times its
// maximum stamina.
void TsPayShotStamina(Unit* u)
{
    // All three conditions must hold. A unit below full stamina pays nothing and still shoots.
    if (u->GetKindId() != 0 || u->GetGearAbilityInUse() != nullptr || !u->IsStaminaFull())
        return;
    const DatUnitsRow* kind = TsUnitRow(u);
    const auto* innate = kind != nullptr && kind->c93 >= 0
                             ? static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, kind->c93))
                             : nullptr;
    // The column is a whole number, so the shift turns it into a 16.16 factor. A value of 1
    // becomes 65536 and costs the whole maximum stamina.
    if (innate != nullptr)
        u->UseStamina(Z_FixedMul(innate->c23 << 16, u->GetMaxStamina()));
}

// The shot of a weapon (selector 1 the second, 0 the first): its projectile
// kind; a shot of the second weapon may cost stamina.
void TsFireWeapon(void* owner, const uint8_t* args, uint32_t size, int32_t selector)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    int32_t placement = 0, bone = 0;
    SetToolScriptArgs(args, size);
    if (u == nullptr || !PopToolScriptInt(placement) || !PopToolScriptInt(bone))
        return;
    const int32_t kind = u->GetWeaponProjectile(selector);
    // A weapon without a projectile stops here, before any stamina is paid.
    if (kind < 0)
        return;
    if (selector == 1)
        TsPayShotStamina(u);
    LaunchWeaponProjectile(u, placement, bone, kind);
}

// Command 18: int placement; int bone.
int32_t TsFireSecondWeaponCommand(const uint8_t* args, uint32_t size, void* owner)
{
    TsFireWeapon(owner, args, size, 1);
    return 0;
}

// Command 19: int placement; int bone.
int32_t TsFireFirstWeaponCommand(const uint8_t* args, uint32_t size, void* owner)
{
    TsFireWeapon(owner, args, size, 0);
    return 0;
}

// Command 23: int projectile kind; int placement; int bone. Fires at the
// target from the position (or the bone, not rotated).
int32_t TsFireAtTargetCommand(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    int32_t kind = 0, placement = 0, bone = 0;
    SetToolScriptArgs(args, size);
    if (u == nullptr || !PopToolScriptInt(kind) || !PopToolScriptInt(placement) || !PopToolScriptInt(bone))
        return 0;
    Z_Vector start = u->m_Position;
    if (placement == 1) {
        Z_Vector b;
        if (!TsModelBone(u, bone, b))
            return 0;
        // The bone offset is added without the unit's rotation, so the start point does not turn
        // with the unit.
        start += b;
    } else if (placement != 0) {
        return 0;
    }
    GameObject* target = TsFindTarget(u);
    Unit* targetUnit =
        target != nullptr && target->GetClassId() == OBJECT_CLASS_UNIT ? static_cast<Unit*>(target) : nullptr;
    const float height = targetUnit != nullptr ? targetUnit->m_Position.z : 0.0f;
    // The class field counts only while the handle is valid. With 0xFFFF the class becomes -1 and
    // the shot goes to a point.
    const int32_t targetClass = u->m_EngageTargetHandle == 0xFFFF ? -1 : u->m_EngageTargetClass;
    // A lost target cancels the command here, before the projectile is created, so none is left
    // without a launch.
    if ((targetClass == OBJECT_CLASS_BUILDING || targetClass == OBJECT_CLASS_WORLD_OBJECT) && target == nullptr)
        return 0;
    if (targetClass == OBJECT_CLASS_UNIT && targetUnit == nullptr)
        return 0;
    Projectile* p = ProjectileManager::CreateProjectile(kind, u->GetOwner(), u->GetHandle(), OBJECT_CLASS_UNIT, height);
    if (p == nullptr)
        return 0;
    if (targetClass == OBJECT_CLASS_BUILDING || targetClass == OBJECT_CLASS_WORLD_OBJECT) {
        Z_Vector at;
        target->GetPosition(at);
        // Buildings and world objects are handed over as the target itself along with their
        // position; the other branch gives the projectile only a point.
        p->SetTarget(target, at);
    } else {
        const Order* o = u->GetCurrentOrder();
        Z_Vector aim = u->m_EngageTargetPos;
        // An attack order whose handle is 0xFFFF is aimed at the ground, so its own coordinates
        // win even when a unit target exists. Otherwise a unit target is led, and without either
        // the stored engage position stands.
        if ((o == nullptr || o->m_Kind != ORDER_ATTACK || o->GetInt(ATTACK_HANDLE) != 0xFFFF) && targetUnit != nullptr)
            ComputeInterceptPoint(u, targetUnit, kind, aim);
        else if (o != nullptr && o->m_Kind == ORDER_ATTACK)
            aim = Z_Vector(o->GetFloat(ATTACK_X), o->GetFloat(ATTACK_Y), 0.0f);
        // Without a unit to lead, the shot goes to the target point.
        aim.z = TsGroundHeight(aim.x, aim.y);
        // The height was replaced with the terrain's just before, so the zero given to the order's
        // point above never reaches the projectile.
        p->SetTargetPoint(aim);
    }
    p->Launch(start);
    return 0;
}

// Command 25: int projectile kind; int placement; int bone. A unit with an
// impulse, or a building, throws from a bone.
int32_t TsThrowFromBoneCommand(const uint8_t* args, uint32_t size, void* owner)
{
    GameObject* o = ToolScriptOwnerObject(owner);
    int32_t kind = 0, placement = 0, bone = 0;
    SetToolScriptArgs(args, size);
    if (o == nullptr || !PopToolScriptInt(kind) || !PopToolScriptInt(placement) || !PopToolScriptInt(bone))
        return 0;
    int32_t player;
    Model* model;
    Z_Vector direction(0.0f, 0.0f, 0.0f);
    float magnitude = 0.0f;
    if (o->GetClassId() == OBJECT_CLASS_BUILDING) {
        Building* b = static_cast<Building*>(o);
        player = b->GetOwner();
        model = b->m_pModel;
    } else if (o->GetClassId() == OBJECT_CLASS_UNIT) {
        Unit* u = static_cast<Unit*>(o);
        int32_t flag = 0;
        // For a unit the throw supplies the direction and strength, and without its flag nothing
        // is thrown. A building keeps the zero direction set above.
        u->GetThrow(&flag, &direction, &magnitude);
        if (!flag)
            return 0;
        player = u->GetOwner();
        model = u->m_pModel;
    } else {
        return 0;
    }
    // Only placement 1, the bone, is accepted. The bone is checked here, so the later TsWorldBone
    // call cannot fail and its result is not tested.
    if (placement != 1 || model == nullptr || bone < 0 || static_cast<uint32_t>(bone) >= model->GetBoneCount())
        return 0;
    Projectile* p =
        ProjectileManager::CreateProjectile(kind, player, o->GetHandle(), static_cast<int32_t>(o->GetClassId()), 0.0f);
    if (p == nullptr)
        return 0;
    // What the bone carries goes with the throw.
    for (uint32_t i = 0; i < model->GetAttachmentCount(); ++i) {
        // Attachments are hidden only once the projectile exists. If its creation fails, the model
        // keeps what it was carrying.
        const ChildAttachment* a = model->GetChildAttachmentRecord(i);
        if (a != nullptr && a->GetBindingWord(ChildAttachment::kParentKind) == 1 &&
            a->GetBindingWord(ChildAttachment::kParentBone) == static_cast<uint32_t>(bone))
            model->SetPartVisible(1, i, 0);
    }
    const float length = direction.Length();
    // The length test avoids a division by zero. For a building the direction stays zero, so the
    // projectile starts with no velocity and its target is the ground below the bone.
    Z_Vector turned = length > 0.0f ? Z_Vector(direction.x / length, direction.y / length, direction.z / length)
                                    : Z_Vector(0.0f, 0.0f, 0.0f);
    Z_Matrix turn;
    // Turns the direction about the vertical axis by a random angle of up to 30 degrees either
    // way, which leaves its upward part unchanged.
    turn.RotateAxisAngleDegrees(0.0f, 0.0f, 1.0f, gMiscRand.NextFloat(-30.0f, 30.0f));
    turned.TransformDirection(turn);
    Z_Vector start;
    TsWorldBone(o, model, bone, start);
    const float x = start.x + turned.x, y = start.y + turned.y;
    p->SetTargetPoint(Z_Vector(x, y, TsGroundHeight(x, y)));
    // A throw of magnitude 2.5 leaves the bone at speed 10. The target point lies just one
    // direction length away, so it sets the heading and not the distance.
    const float speed = magnitude * 4.0f;
    p->LaunchWithVelocity(start, Z_Vector(turned.x * speed, turned.y * speed, turned.z * speed));
    return 0;
}

// Command 17: 6 x (int projectile kind; int bone). The unit flies apart.
int32_t TsBreakApartCommand(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    int32_t kinds[6], bones[6];
    SetToolScriptArgs(args, size);
    if (u == nullptr)
        return 0;
    // All twelve values are read before the unit is touched, so a short argument list leaves it
    // whole.
    for (int32_t i = 0; i < 6; ++i)
        if (!PopToolScriptInt(kinds[i]) || !PopToolScriptInt(bones[i]))
            return 0;
    if (Effect* e = EffectManager::SpawnEffect(
            gGameOptions.GetMaturity() ? kTsBreakApartEffect : kTsBreakApartTameEffect, nullptr))
        e->SetPosition(u->m_Position);
    int32_t flag = 0;
    Z_Vector direction;
    float magnitude = 0.0f;
    u->GetThrow(&flag, &direction, &magnitude);
    if (!flag)
        return 0;
    if (Model* m = u->m_pModel) {
        if (m->GetAttachmentCount() > 0)
            m->SetAllPartsVisible(1, 0);
        // Hiding the mesh does not remove the model. Its bones are still read below to place the
        // pieces.
        m->SetMeshVisible(0);
    }
    float speed = magnitude * 6.0f;
    // A weak throw still scatters the pieces: a magnitude of 0.2 gives 1.2, which is raised to 2.
    if (speed < 2.0f)
        speed = 2.0f;
    direction.z = std::fabs(direction.z);
    // Keeps the pieces flying upwards and the length at 0.75 or more, so the division below cannot
    // be by zero. A direction of (1, 0, 0) becomes (1, 0, 0.75) with length 1.25, so its z ends as
    // 0.6.
    direction.z = direction.z < 0.75f ? 0.75f : (direction.z > 1.0f ? 1.0f : direction.z);
    const float length = direction.Length();
    direction = Z_Vector(direction.x / length, direction.y / length, direction.z / length);
    for (int32_t i = 0; i < 6; ++i) {
        Z_Vector start;
        // A bone that is out of range loses only its own piece; the others still fly.
        if (!TsWorldBone(u, u->m_pModel, bones[i], start))
            continue;
        Projectile* p = ProjectileManager::CreateProjectile(kinds[i], u->GetOwner(), u->GetHandle(), 0, 0.0f);
        if (p == nullptr)
            continue;
        // The sideways velocity is drawn anew for each piece, while all pieces share the same
        // upward speed. With a z of 0.6 and a speed of 2 that is 1.2.
        const float vx = gMiscRand.NextFloat(-1.0f, 1.0f) * speed;
        const float vy = gMiscRand.NextFloat(-1.0f, 1.0f) * speed;
        p->LaunchWithVelocity(start, Z_Vector(vx, vy, direction.z * speed));
    }
    Order o;
    o.m_Kind = ORDER_CLEAR_ALL;
    u->AddOrder(o);
    u->SetDeathTime(0);
    return 0;
}

}  // namespace

int32_t ToolScriptFixed(float x)
{
    // Works in double because a float cannot hold every 16.16 value exactly. An input of 1.5 gives
    // 98304.
    const double v = static_cast<double>(x) * 65536.0 + 0.5;
    // Converting an out-of-range double to an integer is undefined, so it is clamped first. The
    // test is written in the negative so that NaN fails it too and gives INT32_MIN.
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return v > 0.0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t WeaponHitLevel(float factor)
{
    // Both limits belong to the higher level: exactly 1.25 is level 2 and exactly 0.5 is level 1.
    if (factor >= 1.25f)
        return 2;
    return factor >= 0.5f ? 1 : 0;
}

void RegisterToolScriptCombatCommands()
{
    // The numbers are what scripts use to call the commands, so changing one redirects existing
    // scripts.
    RegisterToolScriptCommand(0, TsWeaponHitCommand);
    RegisterToolScriptCommand(1, TsWeaponHitWithEffectCommand);
    RegisterToolScriptCommand(17, TsBreakApartCommand);
    RegisterToolScriptCommand(18, TsFireSecondWeaponCommand);
    RegisterToolScriptCommand(19, TsFireFirstWeaponCommand);
    RegisterToolScriptCommand(23, TsFireAtTargetCommand);
    RegisterToolScriptCommand(25, TsThrowFromBoneCommand);
}

void ApplyWeaponHit(Unit* attacker, int32_t amount, int32_t effectRow, int32_t bone)
{
    if (attacker == nullptr)
        return;
    const DatWeaponsRow* first = TsWeaponRow(attacker->GetWeaponId(0));
    const float firstSplash = first != nullptr ? first->c17 : 0.0f;
    // A unit engaged in neither way still lands a hit when column 17 of its first weapon is not
    // zero; otherwise the command does nothing.
    if (!attacker->m_MeleeEngaged && !attacker->m_RangedEngaged && firstSplash == 0.0f)
        return;
    GameObject* target = TsFindTarget(attacker);
    // The owner is read before any damage is applied and kept for the mark at the end.
    const int32_t targetPlayer = TsTargetPlayer(target);
    Z_Vector hit = attacker->m_Position;
    // Without a target the hit lies at the attacker's own position, and that is where the area
    // effect is then centred.
    if (target != nullptr)
        target->GetPosition(hit);
    const int32_t selector = TsWeaponSelector(attacker);
    DamagePackage source;
    attacker->ComputeDamagePackage(source, selector, hit.z);
    // Amount is a 16.16 factor on the weapon's damage: 0.5 is 32768, and with a health damage of
    // 40 it gives 20, held as 1310720.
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
            // Attacker and target can share a position, so a fixed direction replaces a division
            // by zero.
            dir = length > 0.0f ? Z_Vector(dir.x / length, dir.y / length, dir.z / length) : Z_Vector(1.0f, 0.0f, 0.0f);
            const int32_t dealt = t->ApplyDamage(player, attacker, health, stamina, source.m_DamageType, hit, dir,
                                                 source.m_OverTime, source.m_OverTimeSeconds, 1);
            if (splash)
                AreaEffect(hit, t, attacker, source);
            // The drain is a share of what ApplyDamage reports as dealt, not of what was sent: 20
            // dealt with a drain of 0.25 heals the attacker by 5.
            if (source.m_HealthDrain != 0.0f)
                attacker->AddHealth(Z_FixedMul(dealt, ToolScriptFixed(source.m_HealthDrain)));
            if (source.m_StaminaDrain != 0.0f)
                attacker->AddStamina(Z_FixedMul(dealt, ToolScriptFixed(source.m_StaminaDrain)));
            // The striker's abilities that answer its strikes act on the target.
            if (!attacker->IsDead())
                attacker->FireStrikeAbilities(t);
            break;
        }
        case OBJECT_CLASS_BUILDING: {
            Building* b = static_cast<Building*>(target);
            const auto* world = static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
            // The weapon's flag chooses which world variable scales damage to buildings; without
            // the row the damage is left unscaled.
            const float v = world == nullptr ? 1.0f : (attacker->GetWeaponFlag(selector) ? world->c9 : world->c10);
            Z_Vector dir = b->m_Position - attacker->m_Position;
            const float length = dir.Length();
            dir = length > 0.0f ? Z_Vector(dir.x / length, dir.y / length, 0.0f) : Z_Vector(1.0f, 0.0f, 0.0f);
            scored = Z_FixedMul(health, ToolScriptFixed(v));
            b->Damage(player, attacker, scored, source.m_Fire, source.m_DamageType, hit, dir, source.m_OverTime);
            if (splash)
                AreaEffect(hit, b, attacker, source);
            // A building is not passed to the strike abilities, so they fire without a target.
            if (!attacker->IsDead())
                attacker->FireStrikeAbilities(nullptr);
            break;
        }
        case OBJECT_CLASS_WORLD_OBJECT: {
            WorldObject* o = static_cast<WorldObject*>(target);
            scored = health;
            o->ApplyDamage(health, source.m_DamageType, source.m_OverTime);
            if (splash)
                AreaEffect(hit, o, attacker, source);
            // A destroyed world object ends the hit here, so it gives no points and plays no hit
            // effect.
            if (o->IsDead())
                return;
            break;
        }
        default: {
            // TsFindTarget yields only four classes, so what remains here is a static object. A
            // new class added there needs its own case here.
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
    const DatWeaponsRow* weapon = TsWeaponRow(attacker->GetWeaponId(selector));
    Player* p = PlayerManager::GetPlayer(player);
    if (weapon != nullptr && p != nullptr) {
        // The score is fixed point and is divided back by 65536. A scored value of 10 with a
        // column value of 2 adds 20 points; a unit hit with amount 1.0 adds just the column value.
        if (weapon->c28 != 0)
            p->AddYinToScore(static_cast<float>(scored) * (1.0f / 65536.0f) * static_cast<float>(weapon->c28));
        if (weapon->c29 != 0)
            p->AddYangToScore(static_cast<float>(scored) * (1.0f / 65536.0f) * static_cast<float>(weapon->c29));
    }
    TsPlayWeaponEffect(attacker, target, weapon, effectRow, bone, selector);
    // A marking striker leaves its mark for the struck player.
    if (targetPlayer >= 0 && attacker->GetKindId() == kTsMarkingStrikerKind &&
        !TsGearActiveWith(attacker, kTsHiddenMarkGear) && !TsHidesFromMarks(target))
        TsCreateMark(targetPlayer, attacker->m_Position);
}

int32_t ClampToRange(const Z_Vector& origin, Z_Vector& point, float range)
{
    const Z_Vector d = point - origin;
    const float length = d.Length();
    // Returns 1 when the point was already in range and 0 when it had to be moved. A point at the
    // origin leaves here for any range of 0 or more, before the division.
    if (length <= range)
        return 1;
    // Shortens the vector but keeps its direction: from the origin, (30, 40, 0) with a range of 25
    // has length 50, is scaled by 0.5 and becomes (15, 20, 0).
    const float s = range / length;
    point = Z_Vector(origin.x + d.x * s, origin.y + d.y * s, origin.z + d.z * s);
    return 0;
}

void ComputeInterceptPoint(const Unit* shooter, const Unit* target, int32_t projectileKind, Z_Vector& out)
{
    const auto* row = static_cast<const DatProjectilesRow*>(gDatLoader.FindRow(DAT_Projectiles, projectileKind));
    // Stands in a speed of 1 when the row is missing or its speed is not positive, so the division
    // below is always valid.
    const float speed = row != nullptr && row->c6 > 0.0f ? row->c6 : 1.0f;
    const Z_Vector p0 = target->m_Position;
    const Z_Vector v = target->m_Velocity;
    const Z_Vector s = shooter->m_Position;
    const float vLength = v.Length();
    const float extent = 2.0f * target->GetFootprintRadius();
    // A target at rest is met where it stands: one step.
    const float tolerance = vLength > 0.0f ? extent / (4.0f * vLength) : FLT_MAX;
    float t = 0.0f, next = 0.0f;
    // Each step takes the flight time to where the target would be after the previous one. For a
    // target 10 away, fleeing at 2 from a shot of speed 10, the times are 1 and then 1.2, which is
    // within 0.25, so the aim is at 12.4. The limit of 20 ends the search when a fast target keeps
    // it from settling.
    for (int32_t i = 0; i < 20; ++i) {
        const Z_Vector at(p0.x + v.x * t, p0.y + v.y * t, p0.z + v.z * t);
        next = (at - s).Length() / speed;
        if (std::fabs(next - t) <= tolerance)
            break;
        t = next;
    }
    out = Z_Vector(p0.x + v.x * next, p0.y + v.y * next, p0.z + v.z * next);
    // The lead may carry the point out of reach, so it is pulled back to the range of the weapon
    // in use. The shooter's footprint is not added here.
    ClampToRange(s, out, TsWeaponRange(shooter));
}

void LaunchWeaponProjectile(Unit* attacker, int32_t placement, int32_t bone, int32_t projectileKind)
{
    if (attacker == nullptr)
        return;
    Z_Vector start;
    if (!TsShotStart(attacker, placement, bone, start))
        return;
    const int32_t targetClass = attacker->m_EngageTargetHandle == 0xFFFF ? -1 : attacker->m_EngageTargetClass;
    GameObject* target = nullptr;
    Z_Vector aim;
    float height = 0.0f, spread = 0.0f;
    // A target with a known class must still be there, or no shot is made. With no target the
    // stored engage position is used as a ground point.
    if (targetClass >= 0 && targetClass <= static_cast<int32_t>(OBJECT_CLASS_STATIC_OBJECT)) {
        target = TsFindTarget(attacker);
        if (target == nullptr)
            return;
        target->GetPosition(aim);
        height = aim.z;
    } else {
        aim = attacker->m_EngageTargetPos;
        TsJitter(aim, 0.5f);
        spread = 0.5f;
    }
    Projectile* p =
        ProjectileManager::CreateProjectile(projectileKind, attacker->GetOwner(), attacker->GetHandle(), 0, height);
    if (p == nullptr)
        return;
    // The range is measured from the edge of the attacker, so its footprint radius is added to it.
    const float reach = attacker->GetFootprintRadius() + TsWeaponRange(attacker);
    if (target == nullptr) {
        ClampToRange(attacker->m_Position, aim, reach);
        // This second scatter comes after the clamp, so a ground shot can land up to 0.5 beyond
        // its reach on each axis.
        TsJitter(aim, spread);
    } else if (target->GetClassId() == OBJECT_CLASS_UNIT) {
        Unit* t = static_cast<Unit*>(target);
        // Only a unit under a move order is led. Any other is aimed at where it stands, with its
        // own footprint added to the reach: 1 + 20 + 2 * 1.5 gives 24.
        if (t->GetCurrentOrderKind() == ORDER_MOVE)
            ComputeInterceptPoint(attacker, t, projectileKind, aim);
        else
            ClampToRange(attacker->m_Position, aim, reach + 2.0f * t->GetFootprintRadius());
    } else if (target->GetClassId() == OBJECT_CLASS_BUILDING) {
        // When no collision box is hit, the stored engage position serves as the aim point and is
        // clamped like any other.
        if (!TsAimAtBuildingBoxes(attacker, static_cast<Building*>(target), aim)) {
            aim = attacker->m_EngageTargetPos;
            ClampToRange(attacker->m_Position, aim, reach);
        }
    } else {
        ClampToRange(attacker->m_Position, aim, reach);
    }
    // The target point is set before the launch, as in the other commands that aim.
    p->SetTargetPoint(aim);
    p->Launch(start);
    const int32_t targetPlayer = TsTargetPlayer(target);
    // A shot leaves its mark at its start point, not where it lands, and either of the two gears
    // prevents it.
    if (targetPlayer >= 0 && !TsGearActiveWith(attacker, kTsHiddenShotGear) &&
        !TsGearActiveWith(attacker, kTsHiddenMarkGear) && !TsHidesFromMarks(target))
        TsCreateMark(targetPlayer, start);
    if (attacker->GetKindId() == kTsRavenKind) {
        // The count is taken after the launch, so a shot that was given up earlier costs no
        // ravens.
        const int32_t ravens = CrypManager::FindTrackedValue(attacker);
        if (ravens != 0)
            CrypManager::SpendRavens(attacker, ravens);
    }
}
