/*
 * Spreads one damage package over the objects around a point. AreaEffect turns the radius, health
 * and stamina into 16.16 fixed point, puts them in a query record on its stack and runs the same
 * square through five spatial indexes, one callback for each type of object. A callback looks its
 * object up by id, skips what must not be hit, measures the distance and applies the damage scaled
 * by it. The callbacks share the record through the user pointer and only read it. They return 1
 * for skipped and damaged objects alike.
 */
#include "UnitsAndBuildings/AreaEffect.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Fixed.h"

namespace {

struct AreaQuery
{
    Z_Vector centre;
    GameObject* excluded;
    GameObject* attacker;
    DamagePackage package;
    // Stays -1 when there is no attacker or when it is neither a unit nor a building.
    int32_t attackerOwner;
    int32_t r16, h16, s16;
};

// 1.0 at the centre, 0 at the edge (units: 0.5 at the edge).
int32_t AreaFactor(const AreaQuery& q, int32_t d16, bool unit)
{
    if (q.package.m_FullStrength)
        return 65536;
    // Halving a unit's distance halves its loss. With radius 10 and distance 4 a unit takes 0.8 of
    // the damage and anything else 0.6; at distance 10 it is 0.5 against 0. The divisor is above
    // zero because AreaEffect returns early for a radius that is not.
    const int32_t d = unit ? Z_FixedMul(d16, 32768) : d16;
    return Z_FixedDiv(q.r16 - d, q.r16);
}

// Without an attacker there is no side to spare, so everything in reach is hit whatever the
// package says about allies.
bool SparesAlly(const AreaQuery& q, int32_t owner)
{
    return q.package.m_HitsAllies == 0 && q.attacker != nullptr && PlayerManager::AreAllies(q.attackerOwner, owner);
}

// The 16.16 distance of a point from the centre, or -1 beyond the radius.
int32_t AreaDistance(const AreaQuery& q, const Z_Vector& p)
{
    const int32_t d16 = Z_ToFixedFloat(q.centre.Distance2D(p));
    // A point exactly on the radius still counts as inside. A distance cannot be negative, which
    // leaves -1 free to mean out of reach.
    return d16 > q.r16 ? -1 : d16;
}

int32_t AreaVisitUnit(uint32_t id, void* user)
{
    const AreaQuery& q = *static_cast<const AreaQuery*>(user);
    Unit* u = UnitManager::GetUnit(id);
    if (u == nullptr || !u->IsInUse() || u == q.excluded || SparesAlly(q, u->GetOwner()))
        return 1;
    const int32_t d16 = AreaDistance(q, u->m_Position);
    if (d16 < 0)
        return 1;
    // Worked out once because it scales both health and stamina; the other callbacks pass no
    // stamina on.
    const int32_t f = AreaFactor(q, d16, true);
    u->ApplyDamage(q.attackerOwner, q.attacker, Z_FixedMul(q.h16, f), Z_FixedMul(q.s16, f), q.package.m_DamageType,
                   u->m_Position, u->m_Position - q.centre, q.package.m_OverTime, q.package.m_OverTimeSeconds, 0);
    return 1;
}

int32_t AreaVisitBuilding(uint32_t id, void* user)
{
    const AreaQuery& q = *static_cast<const AreaQuery*>(user);
    Building* b = BuildingManager::GetBuilding(id);
    if (b == nullptr || b->IsDead() || SparesAlly(q, b->GetOwner()))
        return 1;
    Z_OrientedBox box;
    // Distance is measured to the point the box test returns, and to the building's position only
    // when there is no box or no such point. With radius 5, a building 8 away whose box is met at
    // 3 takes 0.4 of the damage, though its position lies out of reach.
    Z_Vector nearest = b->m_Position;
    if (b->GetAttachmentTransform(6, 0, box)) {
        Z_Vector hit;
        if (box.IntersectFromPoint(q.centre, hit))
            nearest = hit;
    }
    const int32_t d16 = AreaDistance(q, nearest);
    if (d16 < 0)
        return 1;
    b->Damage(q.attackerOwner, q.attacker, Z_FixedMul(q.h16, AreaFactor(q, d16, false)), q.package.m_Fire,
              q.package.m_DamageType, nearest, nearest - q.centre, q.package.m_OverTime);
    return 1;
}

// World objects are not checked for an owner, so the setting that spares allies has no effect on
// them.
int32_t AreaVisitWorldObject(uint32_t id, void* user)
{
    const AreaQuery& q = *static_cast<const AreaQuery*>(user);
    WorldObject* o = ObjectManager::GetObject(id);
    if (o == nullptr || o->IsDead())
        return 1;
    const int32_t d16 = AreaDistance(q, o->m_Position);
    if (d16 >= 0)
        o->ApplyDamage(Z_FixedMul(q.h16, AreaFactor(q, d16, false)), q.package.m_DamageType, q.package.m_OverTime);
    return 1;
}

int32_t AreaVisitMagicObject(uint32_t id, void* user)
{
    const AreaQuery& q = *static_cast<const AreaQuery*>(user);
    MagicObject* m = MagicObjectManager::GetObject(id);
    if (m == nullptr || m->IsDead() || SparesAlly(q, m->GetOwner()))
        return 1;
    const int32_t d16 = AreaDistance(q, m->m_Position);
    if (d16 >= 0)
        m->ApplyDamage(Z_FixedMul(q.h16, AreaFactor(q, d16, false)), q.package.m_DamageType, q.package.m_OverTime);
    return 1;
}

int32_t AreaVisitStaticObject(uint32_t id, void* user)
{
    const AreaQuery& q = *static_cast<const AreaQuery*>(user);
    StaticObject* s = StaticObjectManager::GetObject(id);
    // Empty records, destroyed objects and markers take no damage; as with world objects, no owner
    // is asked for.
    if (s == nullptr || s->GetKind() < 0 || s->IsDestroyed() || s->IsMarker())
        return 1;
    const int32_t d16 = AreaDistance(q, s->m_Position);
    if (d16 >= 0)
        s->ApplyDamage(Z_FixedMul(q.h16, AreaFactor(q, d16, false)), q.package.m_DamageType, q.package.m_OverTime);
    return 1;
}

}  // namespace

void AreaEffect(const Z_Vector& centre, GameObject* excluded, GameObject* attacker, const DamagePackage& package)
{
    AreaQuery q;
    q.centre = centre;
    q.excluded = excluded;
    q.attacker = attacker;
    q.package = package;
    q.attackerOwner = -1;
    // The class id has to be checked before each cast, since only these two classes are read for
    // an owner here.
    if (attacker != nullptr && attacker->GetClassId() == OBJECT_CLASS_UNIT)
        q.attackerOwner = static_cast<Unit*>(attacker)->GetOwner();
    else if (attacker != nullptr && attacker->GetClassId() == OBJECT_CLASS_BUILDING)
        q.attackerOwner = static_cast<Building*>(attacker)->GetOwner();
    const float r = package.m_AreaRadius;
    q.r16 = Z_ToFixedFloat(r);
    q.h16 = Z_ToFixedFloat(package.m_Health);
    q.s16 = Z_ToFixedFloat(package.m_Stamina);
    // Tested after the conversion, so a radius too small for 16.16 stops here as well. AreaFactor
    // divides by this value.
    if (q.r16 <= 0)
        return;
    // The square reaches about 1.41 times the radius at its corners; the callbacks trim it to a
    // circle through AreaDistance.
    const ProximityRect rect = {centre.x - r, centre.y - r, centre.x + r, centre.y + r};
    if (gUnitProximity.IsInitialised())
        gUnitProximity.QueryRect(AreaVisitUnit, &q, rect);
    if (gBuildingProximity.IsInitialised())
        gBuildingProximity.QueryRect(AreaVisitBuilding, &q, rect);
    if (gWorldObjectProximity.IsInitialised())
        gWorldObjectProximity.QueryRect(AreaVisitWorldObject, &q, rect);
    if (gMagicObjectProximity.IsInitialised())
        gMagicObjectProximity.QueryRect(AreaVisitMagicObject, &q, rect);
    gStaticObjectIndex.QueryRect(AreaVisitStaticObject, &q, rect.x0, rect.y0, rect.x1, rect.y1);
}
