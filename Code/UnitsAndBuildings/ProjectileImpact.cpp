// The striking side of a projectile: what it hits between two positions,
// the damage and the row's actions by material and terrain type, the
// projectiles it emits or scatters, deflection and bouncing.
#include <cmath>

#include "UnitsAndBuildings/AreaEffect.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "World/EffectManager.h"
#include "Game/TurnClock.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/DecalManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Random.h"

namespace {

// Static object kind columns of projectile hits.
constexpr uint32_t kStaticTakesHits = 21;
constexpr uint32_t kStaticDeflects = 22;
constexpr uint32_t kStaticDeflectAngle = 23;
constexpr uint32_t kStaticHitEffect = 24;
// Used when a hit leaves a magic object dead; one that survives the hit gets neither this effect
// nor the sound below.
constexpr int32_t kMagicObjectHitEffect = 312;
constexpr int32_t kMagicObjectHitSound = 260;
constexpr int32_t kBuildingStrikeMagicObject = 5;

// A zero vector comes back unchanged instead of being divided by its zero length, so callers must
// expect a result that is either unit length or zero.
Z_Vector Normalised(Z_Vector v)
{
    if (v.LengthSquared() > 0.0f)
        v.Normalize();
    return v;
}

// The auxiliary axis of a turn about a direction.
Z_Vector SideAxisBase(const Z_Vector& d)
{
    // Near the vertical the z axis would be almost parallel to d and the cross product in
    // RandomSideAxis would shrink towards zero. A horizontal axis is taken instead, the one along
    // which d has the smaller component: d = (0, 0, 1) gives the x axis.
    if (std::fabs(d.z) > 0.99f)
        return std::fabs(d.y) >= std::fabs(d.x) ? Z_Vector(1.0f, 0.0f, 0.0f) : Z_Vector(0.0f, 1.0f, 0.0f);
    return Z_Vector(0.0f, 0.0f, 1.0f);
}

// d x u turned about d by a draw of 0..360 degrees.
Z_Vector RandomSideAxis(const Z_Vector& d)
{
    Z_Vector s;
    // The cross product is perpendicular to d but not of unit length unless d is horizontal;
    // RotatedAbout normalises it later. A zero d gives a zero axis, which RotatedAbout treats as
    // no turn.
    s.Cross(d, SideAxisBase(d));
    Z_Quaternion q;
    q.SetAxisAngleDegrees(d, static_cast<float>(gProjectileRand.NextRange(0, 360)));
    q.Rotate(s);
    return s;
}

Z_Vector RotatedAbout(Z_Vector v, const Z_Vector& axis, float degrees)
{
    // A zero axis defines no rotation, so the vector is returned unturned.
    if (axis.LengthSquared() == 0.0f)
        return v;
    Z_Quaternion q;
    q.SetAxisAngleDegrees(Normalised(axis), degrees);
    q.Rotate(v);
    return v;
}

// A point carried into an object's own frame.
Z_Vector IntoObjectFrame(const GameObject* o, const Z_Vector& p)
{
    // The conjugate undoes a unit quaternion's rotation. The position has to be subtracted before
    // rotating, because the object turns about its own position and not about the world origin.
    Z_Quaternion inverse = o->m_Orientation;
    inverse.Conjugate();
    Z_Vector local = p - o->m_Position;
    inverse.Rotate(local);
    return local;
}

// --- The object hit test's walk -----------------------------------------------------

struct HitQuery
{
    Projectile* projectile;
    Z_Vector previous, current;
    // Stays null until Record sets it. TestObjectHit reads it after each index to decide whether
    // the next one is asked at all.
    GameObject* hit = nullptr;
    Z_Vector point;
};

// The box is aligned to the world axes, so the object's orientation plays no part. The point is
// meaningful only when the result is true.
bool SegmentMeetsAabb(const HitQuery& q, const Z_Vector& centre, const Z_Vector& half, Z_Vector& at)
{
    const Z_BoundBox box(centre, half);
    return box.IntersectSegment(q.previous, q.current, at) != 0;
}

// The tests every candidate passes before its shape: not the launcher, not
// struck yet, and room left in the hit list and under the row's hit limit.
bool MayStrike(const HitQuery& q, GameObject* o, uint32_t classId)
{
    const Projectile& p = *q.projectile;
    // Handles are compared as 16 bits and only together with the class, since a unit and a
    // building may carry the same handle number.
    if (static_cast<int32_t>(classId) == p.m_SourceClass && o->GetHandle() == static_cast<uint16_t>(p.m_SourceHandle))
        return false;
    // The list lives in the projectile and not in the query, so an object it has passed through is
    // not struck again on a later step.
    for (uint32_t i = 0; i < p.m_HitCount; ++i)
        if (p.m_HitList[i] == o)
            return false;
    // With a limit of 1 the first recorded hit raises the count to 1 and every later candidate is
    // refused; a limit of 0 lets the projectile strike nothing.
    const int32_t limit = ProjectileRow(p.m_pRow).HitLimit();
    return p.m_HitCount < PROJECTILE_HIT_LIST_SIZE && static_cast<int32_t>(p.m_HitCount) < limit;
}

// Writes to the hit list without a bounds check, so it may be called only after MayStrike has
// accepted the same object.
void Record(HitQuery& q, GameObject* o, const Z_Vector& at)
{
    Projectile& p = *q.projectile;
    p.m_HitList[p.m_HitCount++] = o;
    q.hit = o;
    q.point = at;
}

// A projectile of the neutral owner spares nobody; any other owner's projectile passes through its
// allies' units and buildings.
bool SkipsAlly(const Projectile& p, int32_t owner)
{
    return p.m_Owner != UNIT_NEUTRAL_OWNER && PlayerManager::AreAllies(p.m_Owner, owner);
}

int32_t VisitUnitCandidate(uint32_t id, void* user)
{
    HitQuery& q = *static_cast<HitQuery*>(user);
    // The first unit recorded wins; later units of the same walk are turned away here without
    // using up places in the hit list.
    if (q.hit != nullptr)
        return 1;
    Unit* u = UnitManager::GetUnit(id);
    // Units inside a building cannot be struck themselves; only the building's own boxes stand in
    // the way.
    if (u == nullptr || !u->IsInUse() || IsObjectDead(u) || u->m_InBuilding)
        return 1;
    if (SkipsAlly(*q.projectile, u->GetOwner()) || !MayStrike(q, u, OBJECT_CLASS_UNIT))
        return 1;
    Z_Vector at;
    if (SegmentMeetsAabb(q, u->m_Position, u->m_BoxHalfExtents, at))
        Record(q, u, at);
    return 1;
}

int32_t VisitBuildingCandidate(uint32_t id, void* user)
{
    HitQuery& q = *static_cast<HitQuery*>(user);
    Building* b = BuildingManager::GetBuilding(id);
    if (b == nullptr || b->IsDead() || SkipsAlly(*q.projectile, b->GetOwner()) ||
        !MayStrike(q, b, OBJECT_CLASS_BUILDING))
        return 1;
    for (int32_t i = 0; i < b->GetCollisionBoxCount(); ++i) {
        Z_OrientedBox box;
        Z_Vector at;
        if (b->GetCollisionBox(i, box) && box.IntersectSegment(q.previous, q.current, at)) {
            Record(q, b, at);
            // One box is enough. Testing on could record the same building twice and spend a
            // second hit of the row's limit.
            break;
        }
    }
    return 1;
}

// World objects are tested with no regard to owner, so a projectile can strike them whoever
// launched it.
int32_t VisitWorldObjectCandidate(uint32_t id, void* user)
{
    HitQuery& q = *static_cast<HitQuery*>(user);
    WorldObject* o = ObjectManager::GetObject(id);
    if (o == nullptr || o->IsDead() || !MayStrike(q, o, OBJECT_CLASS_WORLD_OBJECT))
        return 1;
    for (uint32_t i = 0; i < o->GetCollisionBoxCount(); ++i) {
        Z_OrientedBox box;
        Z_Vector at;
        o->GetCollisionBox(box, i);
        if (box.IntersectSegment(q.previous, q.current, at)) {
            Record(q, o, at);
            break;
        }
    }
    return 1;
}

int32_t VisitStaticObjectCandidate(uint32_t id, void* user)
{
    HitQuery& q = *static_cast<HitQuery*>(user);
    StaticObject* s = StaticObjectManager::GetObject(id);
    // The kind is checked before its column is read, so a negative kind never reaches the lookup.
    // A zero in the column makes projectiles pass through every object of that kind.
    if (s == nullptr || s->GetKind() < 0 || s->IsDestroyed() || s->IsMarker() ||
        s->GetHitTestValue(kStaticTakesHits) == 0 || !MayStrike(q, s, OBJECT_CLASS_STATIC_OBJECT))
        return 1;
    Z_Vector at;
    const Z_OrientedBox& box = s->GetObstacleBox();
    // A box without positive x extent counts as absent, and the world-aligned box around the
    // object's position is tested in its place.
    const bool hasBox = box.m_HalfExtents.x > 0.0f;
    if (hasBox ? box.IntersectSegment(q.previous, q.current, at) != 0
               : SegmentMeetsAabb(q, s->m_Position, s->m_BoxHalfExtents, at))
        Record(q, s, at);
    return 1;
}

int32_t VisitMagicObjectCandidate(uint32_t id, void* user)
{
    HitQuery& q = *static_cast<HitQuery*>(user);
    MagicObject* m = MagicObjectManager::GetObject(id);
    // Alliance is asked directly here and not through SkipsAlly, so the exception for the neutral
    // owner does not apply to magic objects.
    if (m == nullptr || m->IsDead() || !m->AllowsHits() ||
        PlayerManager::AreAllies(q.projectile->m_Owner, m->GetOwner()) || !MayStrike(q, m, OBJECT_CLASS_MAGIC_OBJECT))
        return 1;
    Z_Vector at;
    if (SegmentMeetsAabb(q, m->m_Position, m->m_BoxHalfExtents, at))
        Record(q, m, at);
    return 1;
}

}  // namespace

// The unit is set only for a unit launcher that still resolves; a building is returned with the
// unit left null. If the launcher is gone the result is null and the owner -1, even though the
// projectile still has its own m_Owner.
GameObject* Projectile::FindAttacker(Unit** unit, int32_t* owner) const
{
    *unit = nullptr;
    *owner = -1;
    if (m_SourceClass == OBJECT_CLASS_UNIT) {
        *unit = GetObjectByHandle(static_cast<uint16_t>(m_SourceHandle), 0);
        *owner = *unit != nullptr ? (*unit)->GetOwner() : -1;
        return *unit;
    }
    if (m_SourceClass == OBJECT_CLASS_BUILDING) {
        Building* b = GetBuildingFromHandle(static_cast<uint16_t>(m_SourceHandle), 0);
        *owner = b != nullptr ? b->GetOwner() : -1;
        return b;
    }
    return nullptr;
}

// Asks the indexes in a fixed order: units, buildings, world objects, static objects, magic
// objects. A later class is asked only when the earlier ones gave nothing, so class order and not
// distance along the path decides between them. On a hit it also moves the projectile to the point
// struck.
int32_t Projectile::TestObjectHit(const Z_Vector& previous, const Z_Vector& current, Z_Vector& hit, GameObject*& object)
{
    if (previous == current)
        return 0;
    HitQuery q;
    q.projectile = this;
    q.previous = previous;
    q.current = current;
    // The rectangle only gathers candidates; the segment decides the hit. It lies around
    // m_Position with a margin of 2: at x = 10 with a half extent of 0.5 it spans 7.5 to 12.5.
    // m_Position must therefore still belong to this step when the method is called.
    const ProximityRect rect = {m_Position.x - m_BoxHalfExtents.x - 2.0f, m_Position.y - m_BoxHalfExtents.y - 2.0f,
                                m_Position.x + m_BoxHalfExtents.x + 2.0f, m_Position.y + m_BoxHalfExtents.y + 2.0f};
    if (gUnitProximity.IsInitialised())
        gUnitProximity.QueryRect(VisitUnitCandidate, &q, rect);
    if (q.hit == nullptr && gBuildingProximity.IsInitialised())
        gBuildingProximity.QueryRect(VisitBuildingCandidate, &q, rect);
    if (q.hit == nullptr && gWorldObjectProximity.IsInitialised())
        gWorldObjectProximity.QueryRect(VisitWorldObjectCandidate, &q, rect);
    if (q.hit == nullptr)
        gStaticObjectIndex.QueryRect(VisitStaticObjectCandidate, &q, rect.x0, rect.y0, rect.x1, rect.y1);
    if (q.hit == nullptr && gMagicObjectProximity.IsInitialised())
        gMagicObjectProximity.QueryRect(VisitMagicObjectCandidate, &q, rect);
    if (q.hit == nullptr)
        return 0;
    // The two stick points hold the last step in the struck object's own axes. The end is the
    // object's origin, the start lies one step behind it: for an unturned object and a step of (0,
    // 3, 0) they are (0, -3, 0) and (0, 0, 0).
    m_StickStart = IntoObjectFrame(q.hit, q.hit->m_Position - (current - previous));
    m_StickEnd = IntoObjectFrame(q.hit, q.hit->m_Position);
    // Set for every object hit, whether or not the row's action later makes the projectile stick.
    m_pStuckIn = q.hit;
    hit = q.point;
    object = q.hit;
    // Impact takes area damage, sounds and terrain lookups from m_Position, so it has to be at the
    // point of contact before Impact runs.
    m_Position = q.point;
    return 1;
}

int32_t Projectile::TestGroundHit(const Z_Vector& previous, const Z_Vector& current, Z_Vector& hit)
{
    if (previous == current)
        return 0;
    const Terrain* t = gLevel.GetTerrain();
    if (t == nullptr)
        return 0;
    // The path is lowered by the offset so that contact is judged below the projectile's centre:
    // with an offset of 0.5 it touches ground of height 0 when its own z is 0.5. The reported hit
    // therefore lies on the surface, not at the centre.
    const float offset = ProjectileRow(m_pRow).GroundOffset();
    const Z_Vector a(previous.x, previous.y, previous.z - offset);
    const Z_Vector b(current.x, current.y, current.z - offset);
    float level;
    // Water is tested first and only at the end of the step. An end at z = 1 under a level of 2
    // reports a hit at height 2, even if the step also crossed the ground below.
    if (t->GetWaterLevel(b.x, b.y, &level) && level > b.z) {
        hit = Z_Vector(b.x, b.y, level);
        return 1;
    }
    Z_Vector normal;
    return t->IntersectRay(a, b, &hit, &normal) ? 1 : 0;
}

// A hit without an object takes the ground path, which picks effect, sound and action by water or
// terrain type. An object hit goes through HitObjectPart. Both paths detach the trail effect
// before returning.
void Projectile::Impact(int32_t objectFlag, const Z_Vector& hit, const Z_Vector& previous, GameObject* object)
{
    Unit* attackerUnit = nullptr;
    int32_t attackerOwner = -1;
    GameObject* attacker = FindAttacker(&attackerUnit, &attackerOwner);
    if (attackerUnit != nullptr && object != nullptr && object->GetClassId() == OBJECT_CLASS_BUILDING)
        MagicObjectManager::CreateObject(kBuildingStrikeMagicObject, attackerUnit->GetOwner(), object->m_Position);
    if (attackerUnit != nullptr) {
        Unit* struck = (objectFlag && object != nullptr && object->GetClassId() == OBJECT_CLASS_UNIT)
                           ? static_cast<Unit*>(object)
                           : nullptr;
        // The launcher is told of ground hits and of hits on other classes too, with a null unit.
        // This happens before any damage, so a struck unit is still in its state from before the
        // hit.
        attackerUnit->OnProjectileImpact(m_Position, struck);
    }
    const uint32_t now = gGameClock.GetGameTime();
    if (!objectFlag || object == nullptr) {
        const Terrain* t = gLevel.GetTerrain();
        float level;
        int32_t action = -1;
        // The water branch deals no area damage; that belongs to the land branch alone.
        if (t != nullptr && t->GetWaterLevel(hit.x, hit.y, &level)) {
            const ProjectileRow row(m_pRow);
            SpawnProjectileEffect(row.GroundEffect(PROJECTILE_WATER_SLOT), Z_Vector(hit.x, hit.y, level));
            PlayProjectileSound(row.GroundSound(PROJECTILE_WATER_SLOT), hit);
            action = row.GroundAction(PROJECTILE_WATER_SLOT);
        } else {
            // Runs before the slot is looked up, so terrain without a slot still lets the area
            // damage through.
            if (m_Damage.m_AreaRadius != 0.0f)
                AreaEffect(m_Position, nullptr, attacker, m_Damage);
            const int32_t slot =
                ProjectileTerrainSlot(t != nullptr ? t->GetTerrainTypeAt(m_Position.x, m_Position.y) : -1);
            // Without a slot there is no effect, sound or action, and the projectile's state is
            // left as it was.
            if (slot < 0) {
                DetachTrailEffect();
                return;
            }
            const ProjectileRow row(m_pRow);
            const float ground = t != nullptr ? t->GetHeight(hit.x, hit.y) : 0.0f;
            SpawnProjectileEffect(row.GroundEffect(slot), Z_Vector(hit.x, hit.y, ground + 0.2f));
            // Once two ground hits have been counted the sound is dropped, while the effect and
            // the action still follow.
            if (m_GroundHits < 2)
                PlayProjectileSound(row.GroundSound(slot), hit);
            action = row.GroundAction(slot);
        }
        ApplyImpactAction(action, 2, now, hit, previous);
        DetachTrailEffect();
        return;
    }
    if (m_Damage.m_AreaRadius != 0.0f)
        AreaEffect(m_Position, object, attacker, m_Damage);
    HitObjectPart(object, hit, previous, now);
    DetachTrailEffect();
}

// Applies the direct damage and then the row's answer to what was struck. The class id picks the
// cast in each case, so it must match the object's real type. Effects are placed at the hit point,
// while sounds come from m_Position.
void Projectile::HitObjectPart(GameObject* object, const Z_Vector& hit, const Z_Vector& previous, uint32_t now)
{
    const ProjectileRow row(m_pRow);
    Unit* attackerUnit = nullptr;
    int32_t attackerOwner = -1;
    GameObject* attacker = FindAttacker(&attackerUnit, &attackerOwner);
    const Z_Vector direction = Normalised(m_Velocity);
    const int32_t health = Z_ToFixedFloat(m_Damage.m_Health);
    switch (object->GetClassId()) {
    case OBJECT_CLASS_UNIT: {
        Unit* u = static_cast<Unit*>(object);
        if (IsObjectDead(u))
            break;
        // Only units have their damage scaled by the ability multiplier; the other classes receive
        // the plain health value. The amount returned is what the drains below work from.
        const int32_t dealt =
            u->ApplyDamage(attackerOwner, attacker, Z_ToFixedFloat(m_Damage.m_Health * u->GetAbilityDamageMultiplier()),
                           Z_ToFixedFloat(m_Damage.m_Stamina), m_Damage.m_DamageType, m_Position, direction,
                           m_Damage.m_OverTime, m_Damage.m_OverTimeSeconds, 0);
        if (attackerUnit != nullptr) {
            // The drain is a share of the damage actually dealt: 8 points dealt with a drain of
            // 0.25 give the launcher 2 points. A launcher that no longer exists, or is a building,
            // gains nothing.
            if (m_Damage.m_HealthDrain != 0.0f)
                attackerUnit->AddHealth(Z_FixedMul(dealt, Z_ToFixedFloat(m_Damage.m_HealthDrain)));
            if (m_Damage.m_StaminaDrain != 0.0f)
                attackerUnit->AddStamina(Z_FixedMul(dealt, Z_ToFixedFloat(m_Damage.m_StaminaDrain)));
        }
        const int32_t slot = ProjectileMaterialSlot(u->m_pKindData != nullptr ? u->m_pKindData->materialClass : -1);
        if (slot >= 0) {
            // A hit that dealt no damage shows no effect, but its sound and action still follow,
            // so the projectile can still stick or vanish.
            if (dealt > 0)
                SpawnProjectileEffect(row.HitEffect(slot), hit);
            PlayProjectileSound(row.HitSound(slot), m_Position);
            ApplyImpactAction(row.HitAction(slot), 0, now, hit, previous);
        }
        u->OnAttacked(attackerUnit);
        if (u->GetOwner() == PlayerManager::GetLocalPlayer())
            Feedback().AttackAlert(hit);
        break;
    }
    case OBJECT_CLASS_BUILDING: {
        Building* b = static_cast<Building*>(object);
        b->Damage(attackerOwner, attacker, health, m_Damage.m_Fire, m_Damage.m_DamageType, m_Position, direction,
                  m_Damage.m_OverTime);
        // A building destroyed by this hit triggers no action, so the projectile is not stopped
        // here; its defenders are not alerted either.
        if (b->IsDead())
            break;
        const int32_t material = b->GetMaterial();
        // Material 1 is given no slot, so such a building shows no effect and starts no action,
        // but its defenders are still alerted.
        const int32_t slot = material == 1 ? -1 : ProjectileMaterialSlot(material);
        if (slot >= 0) {
            SpawnProjectileEffect(row.HitEffect(slot), hit);
            PlayProjectileSound(row.HitSound(slot), m_Position);
            ApplyImpactAction(row.HitAction(slot), 1, now, hit, previous);
        }
        b->AlertDefenders(attackerUnit);
        break;
    }
    case OBJECT_CLASS_WORLD_OBJECT: {
        WorldObject* o = static_cast<WorldObject*>(object);
        o->ApplyDamage(health, m_Damage.m_DamageType, m_Damage.m_OverTime);
        if (o->IsDead())
            break;
        int32_t effect = -1, sound = -1, action = -1;
        // A rice paddy answers like terrain, through ground slot 5, instead of through a material.
        if (o->IsRicePaddy()) {
            effect = row.GroundEffect(5), sound = row.GroundSound(5), action = row.GroundAction(5);
        } else {
            // World objects are struck as material 2.
            effect = row.HitEffect(2), sound = row.HitSound(2), action = row.HitAction(2);
        }
        SpawnProjectileEffect(effect, hit);
        PlayProjectileSound(sound, m_Position);
        ApplyImpactAction(action, 1, now, hit, previous);
        break;
    }
    case OBJECT_CLASS_STATIC_OBJECT: {
        StaticObject* s = static_cast<StaticObject*>(object);
        // Both the row and the object's kind must allow deflection. The object is still damaged,
        // but no impact action is applied, so the projectile flies on in its new direction.
        if (row.Deflectable() != 0 && s->GetHitTestValue(kStaticDeflects) != 0) {
            // The product is the largest turn, not the turn itself: a column value of 30 and a
            // factor of 0.5 let Deflect draw between 0 and 15 degrees.
            Deflect(static_cast<float>(s->GetHitTestValue(kStaticDeflectAngle)) * row.DeflectionFactor());
            SpawnProjectileEffect(static_cast<int32_t>(s->GetHitTestValue(kStaticHitEffect)), hit);
            s->ApplyDamage(health, m_Damage.m_DamageType, m_Damage.m_OverTime);
            break;
        }
        s->ApplyDamage(health, m_Damage.m_DamageType, m_Damage.m_OverTime);
        const int32_t slot = ProjectileMaterialSlot(s->GetMaterialClass());
        // Slots 0 and 1 give static objects no effect, sound or action, although the damage above
        // has already been dealt.
        if (slot >= 2) {
            SpawnProjectileEffect(row.HitEffect(slot), hit);
            PlayProjectileSound(row.HitSound(slot), m_Position);
            ApplyImpactAction(row.HitAction(slot), 1, now, hit, previous);
        }
        break;
    }
    case OBJECT_CLASS_MAGIC_OBJECT: {
        MagicObject* m = static_cast<MagicObject*>(object);
        if (!m->AllowsHits())
            break;
        m->ApplyDamage(health, m_Damage.m_DamageType, m_Damage.m_OverTime);
        // The action of material slot 2 is applied whether or not the magic object survived the
        // damage.
        ApplyImpactAction(row.HitAction(2), 1, now, hit, previous);
        if (m->IsDead()) {
            SpawnProjectileEffect(kMagicObjectHitEffect, hit);
            PlayProjectileSound(kMagicObjectHitSound, m_Position);
        }
        break;
    }
    default:
        break;
    }
}

// Carries out the row's action. The hit kind is 0 for units, 1 for other objects and 2 for ground
// or water; bouncing and leaving an object behind need kind 2 and otherwise do nothing. An
// unlisted action such as -1 changes nothing beyond the decal.
void Projectile::ApplyImpactAction(int32_t action, int32_t hitKind, uint32_t gameTime, const Z_Vector& hit,
                                   const Z_Vector& previous)
{
    const ProjectileRow row(m_pRow);
    // One decal per projectile, so repeated bounces leave a single mark. A hit the local player
    // cannot see does not set the flag, and a later visible one may still place it.
    if (!m_MarkPlaced && row.Decal() != -1 &&
        FogOfWar::IsPointVisible(PlayerManager::GetLocalPlayer(), m_Position.x, m_Position.y)) {
        DecalManager::SpawnDecalOnGround(row.Decal(), hit.x, hit.y);
        m_MarkPlaced = 1;
    }
    switch (action) {
    case 0: {
        m_State = PROJECTILE_STUCK;
        m_StateTime = gameTime;
        // The flying model is freed only if the remains look different. With model 7 and remains 7
        // it is kept and the load below is skipped; with remains 9 it is freed first, and the load
        // relies on FreeModel leaving m_pModel null.
        if (row.ModelKind() == 2 && m_pModel != nullptr &&
            (row.RemainsKind() == 1 || (row.RemainsKind() == 2 && row.RemainsModel() != row.ModelId())))
            FreeModel();
        if (row.RemainsKind() == 2 && m_pModel == nullptr)
            LoadModel(row.RemainsModel());
        else if (row.RemainsKind() == 1)
            m_SpriteMaterial = row.RemainsModel();
        break;
    }
    case 1:
    case 2:
        if (hitKind == 2)
            Bounce(previous);
        break;
    case 3:
        Kill();
        break;
    case 4:
        // Without an object to create the projectile is not killed either; it simply keeps its
        // state.
        if (hitKind == 2 && row.SpawnedObject() != -1) {
            const Terrain* t = gLevel.GetTerrain();
            const float ground = t != nullptr ? t->GetHeight(m_Position.x, m_Position.y) : 0.0f;
            ObjectManager::CreateObject(row.SpawnedObject(), m_Owner,
                                        Z_Matrix(Z_Vector(m_Position.x, m_Position.y, ground)), -1);
            Kill();
        }
        break;
    case 5:
        if (row.BurstType() != -1) {
            const int32_t count = gProjectileRand.NextRange(row.BurstCountMin(), row.BurstCountMax());
            Z_Vector origin = m_Position;
            const Terrain* t = gLevel.GetTerrain();
            const float ground = t != nullptr ? t->GetHeight(origin.x, origin.y) + 0.01f : 0.01f;
            // A burst point below the surface is lifted to 0.01 above it, so the new projectiles
            // do not start inside the ground: on ground of height 5, a z of 4.9 becomes 5.01.
            if (origin.z < ground)
                origin.z = ground;
            const float age = static_cast<float>(gameTime - m_StateTime) * 0.001f;
            // Launched as one shot, so the rate of 0 is never divided by and the age goes unused.
            // The burst opens upwards whatever direction the projectile came from.
            EmitProjectiles(row.BurstType(), origin, Z_Vector(0.0f, 0.0f, 1.0f), row.BurstAngle(), 0.0f,
                            row.BurstSpeedMin(), row.BurstSpeedMax(), age, count, 1);
            Kill();
        }
        break;
    case 6:
        m_State = PROJECTILE_LYING;
        m_BobPhase = static_cast<uint32_t>(gProjectileRand.NextRange(0, 1800));
        m_BobStart = gameTime;
        m_Velocity = Z_Vector();
        break;
    default:
        break;
    }
}

// Launches count projectiles at once, or, when not one shot, count for each interval boundary
// passed during the last step. The origin, direction, angle and speeds serve only types that do
// not home.
void Projectile::EmitProjectiles(int32_t type, const Z_Vector& origin, const Z_Vector& direction, int32_t angle,
                                 float rate, float speedMin, float speedMax, float dt, int32_t count, int32_t oneShot)
{
    int32_t launches = count;
    if (!oneShot) {
        // Interval boundaries crossed during the last step, in whole ms.
        const uint32_t interval = static_cast<uint32_t>(1000.0f / (2.0f * rate));
        // The interval is half a period of the rate: a rate of 5 gives 100 ms. A rate above 500
        // truncates to 0 ms, which would divide by zero below, so nothing is emitted.
        if (interval == 0)
            return;
        const uint32_t step = static_cast<uint32_t>(dt * 1000.0f);
        const uint32_t age = gGameClock.GetGameTime() - m_StateTime;
        // Example: age 250, step 120, interval 100. The step began at 130, which is 30 into its
        // interval; 30 + 120 = 150 holds one whole interval, the boundary at 200. The arithmetic
        // is unsigned, so the step must not exceed the age.
        const uint32_t n = (((age - step) % interval) + step) / interval;
        launches = static_cast<int32_t>(n) * count;
    }
    for (int32_t i = 0; i < launches; ++i) {
        // The new projectile inherits owner and launcher, so its hits are credited to the original
        // attacker and MayStrike spares that launcher as well.
        Projectile* p = ProjectileManager::CreateProjectile(type, m_Owner, static_cast<uint16_t>(m_SourceHandle),
                                                            m_SourceClass, 0.0f);
        if (p == nullptr)
            continue;
        // A homing type takes over this projectile's target and starts from its position, ignoring
        // the origin and the spread.
        if (ProjectileRow(p->m_pRow).Homing() != 0) {
            p->SetTarget(m_pTarget, m_TargetPoint);
            p->Launch(m_Position);
            continue;
        }
        const float speed = speedMax > 0.0f ? gProjectileRand.NextFloat(speedMin, speedMax) : 0.0f;
        const Z_Vector d = Normalised(direction);
        const Z_Vector s = RandomSideAxis(d);
        // Tilting by up to the angle about a random perpendicular axis spreads the launches over a
        // cone: an angle of 30 gives a cone 60 degrees wide. The speed is applied last because d
        // has unit length.
        const Z_Vector v = RotatedAbout(d, s, static_cast<float>(gProjectileRand.NextRange(0, angle))) * speed;
        p->LaunchWithVelocity(origin, v);
    }
}

// Turns the velocity without changing its length, so the projectile keeps its speed. A zero
// velocity stays zero.
void Projectile::Deflect(float maxAngle)
{
    const Z_Vector d = Normalised(m_Velocity);
    const Z_Vector s = RandomSideAxis(d);
    m_Velocity = RotatedAbout(m_Velocity, s, gProjectileRand.NextFloat(0.0f, maxAngle));
}

// Settles the projectile, reflects it or lets it roll, depending on the bounces already made and
// the angle of impact. Without terrain it assumes flat ground at height 0.
void Projectile::Bounce(const Z_Vector& previous)
{
    const Terrain* t = gLevel.GetTerrain();
    Z_Vector n(0.0f, 0.0f, 1.0f);
    const float h = t != nullptr ? t->GetHeightAndNormal(m_Position.x, m_Position.y, &n) : 0.0f;
    const ProjectileRow row(m_pRow);
    const float c = row.GroundOffset();
    if (m_GroundHits >= row.BounceLimit()) {
        m_Velocity = Z_Vector();
        m_AtRest = 1;
        // Resting height is ground plus offset plus 0.01: 5 and 0.2 give 5.21. TestGroundHit
        // lowers its path by the same offset, so the small gap keeps it just above the surface.
        m_Position.z = h + c + 0.01f;
        m_SpinRate = 0.0f;
        return;
    }
    const Z_Vector d = Normalised(m_Velocity);
    // The dot product is the sine of the angle between path and surface; 0.17 is roughly 10
    // degrees. Steeper impacts reflect, shallower ones fall through to rolling.
    if (d.Dot(-n) > 0.17f) {
        const float speed = m_Velocity.Length();
        // Mirrors the velocity about the surface: (3, 0, -4) on flat ground becomes (3, 0, 4). Its
        // length of 5 is then scaled, so a restitution of 0.5 leaves (1.5, 0, 2).
        Z_Vector r = m_Velocity - n * (2.0f * m_Velocity.Dot(n));
        r = Normalised(r) * (speed * row.Restitution());
        m_Velocity = r;
        // Only the horizontal part counts, so a nearly vertical drop comes to rest at once however
        // fast it rebounds. The threshold is a squared speed, about 0.32.
        if (r.x * r.x + r.y * r.y < 0.1f) {
            m_Velocity = Z_Vector();
            m_AtRest = 1;
            m_Position.z = h + c + 0.01f;
            m_SpinRate = 0.0f;
            return;
        }
        m_SpinRate *= row.Restitution();
        if (m_Position.z < h + c + 0.01f)
            m_Position.z = h + c + 0.01f;
        return;
    }
    // A glancing impact: the projectile rolls.
    Z_Vector q(m_Position.x, m_Position.y, h + 0.01f);
    const float turn = static_cast<float>(GameTurnClock().GetTurnSeconds()) * (1.0f / 65536.0f);
    // Steepness: 0 on level ground, 1 on a vertical face. It scales the downhill pull here and
    // weakens the drag further down.
    const float k = 1.0f - (n.z > 0.0f ? n.z : 0.0f);
    const Z_Vector a = Z_Vector(n.x, n.y, n.z - 1.0f) * (k * 9.8f * turn);
    const float speed = m_Velocity.Length();
    const float moved = (q - previous).Length();
    // A step longer than the speed value is cut to three quarters of that value: a move of 4 at
    // speed 2 ends 1.5 from the previous position.
    if (moved > speed && moved > 0.0f)
        q = previous + (q - previous) * (speed / moved * 0.75f);
    const Z_Vector old = m_Velocity;
    m_Velocity += a;
    // While rolling, the vertical part follows the rise or fall of this step, replacing what the
    // slope added to z.
    m_Velocity.z = q.z - previous.z;
    if (Normalised(m_Velocity).Dot(Normalised(old)) >= 0.0f) {
        if (m_StallCount > 0)
            --m_StallCount;
    } else {
        // A reversal adds 5 and each step onwards takes 1 off. One reversal alone stays within the
        // limit of 5, but a second before the count is back at 0 ends the projectile, as when it
        // rocks in a hollow.
        m_StallCount += 5;
    }
    // Drag is strongest on level ground: with a turn of 0.05 seconds the factor is 0.95 there and
    // approaches 1 as the slope steepens.
    const float f = 1.0f - (1.0f - k) * turn;
    m_Velocity *= f;
    m_SpinRate *= f;
    if (m_Velocity.Length() < 0.1f || m_StallCount > 5) {
        m_Velocity = Z_Vector();
        m_StallCount = 0;
        // A roll that runs out kills the projectile, unlike a spent bounce, which leaves it at
        // rest.
        Kill();
    }
    m_Position = q;
}
