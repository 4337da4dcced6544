/*
 * Lets the world's rules query, harm and create units, buildings, magic objects and projectiles
 * without knowing their classes. Pointers arrive as base types and are cast down here, then the
 * call goes to the object or its manager. Spawning and placement hold rules of their own, while
 * most other methods only forward. Projectiles take two steps: one call creates them and a later
 * one launches them.
 */
#include "UnitsAndBuildings/UnitsAndBuildingsOccupants.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/Terrain.h"

namespace {

// The cast is unchecked, and buildings and magic objects are handed out as SightedObject too, so
// only a pointer known to be a unit may come here.
Unit* AsUnit(SightedObject* object)
{
    return static_cast<Unit*>(object);
}

}  // namespace

uint32_t UnitsAndBuildingsOccupants::GetPlayerUnitCount(int32_t player)
{
    return UnitManager::GetPlayerUnitCount(player);
}

SightedObject* UnitsAndBuildingsOccupants::GetPlayerUnit(int32_t player, uint32_t i)
{
    return UnitManager::GetPlayerUnit(player, i);
}

uint32_t UnitsAndBuildingsOccupants::GetPlayerBuildingCount(int32_t player)
{
    return BuildingManager::GetPlayerBuildingCount(player);
}

SightedObject* UnitsAndBuildingsOccupants::GetPlayerBuilding(int32_t player, uint32_t i)
{
    return BuildingManager::GetPlayerBuilding(player, i);
}

uint32_t UnitsAndBuildingsOccupants::GetPlayerMagicObjectCount(int32_t player)
{
    return MagicObjectManager::GetPlayerObjectCount(player);
}

SightedObject* UnitsAndBuildingsOccupants::GetPlayerMagicObject(int32_t player, uint32_t i)
{
    return MagicObjectManager::GetPlayerObject(player, i);
}

int32_t UnitsAndBuildingsOccupants::IgnoresSightObstacles(SightedObject* unit)
{
    return AsUnit(unit)->IgnoresSightObstacles();
}

// Units and buildings both arrive as GameObject, so the class id picks the cast. Whatever is not a
// building is treated as a unit, so no third class may be passed.
int32_t UnitsAndBuildingsOccupants::GetOwner(GameObject* unitOrBuilding)
{
    if (unitOrBuilding->GetClassId() == OBJECT_CLASS_BUILDING)
        return static_cast<Building*>(unitOrBuilding)->GetOwner();
    return static_cast<Unit*>(unitOrBuilding)->GetOwner();
}

SightedObject* UnitsAndBuildingsOccupants::GetUnit(uint32_t index)
{
    return UnitManager::GetUnit(index);
}

SightedObject* UnitsAndBuildingsOccupants::GetBuilding(uint32_t index)
{
    return BuildingManager::GetBuilding(index);
}

int32_t UnitsAndBuildingsOccupants::IsRunning(SightedObject* unit)
{
    return AsUnit(unit)->IsRunning();
}

int32_t UnitsAndBuildingsOccupants::GetSightRange(SightedObject* unit)
{
    return AsUnit(unit)->GetSightRange();
}

// Returns 1 if the unit stands in the way and 0 if it can be ignored; the first rule that matches
// decides. Take another player's unit on foot, neither ambient nor a horse, that local cannot see:
// it gives 0 when strict is 0, but 1 when strict is set.
int32_t UnitsAndBuildingsOccupants::BlocksPlacement(SightedObject* object, int32_t player, int32_t strict,
                                                    int32_t local)
{
    Unit* u = AsUnit(object);
    // The testing player's units that take orders make way, unless they pin
    // their ground.
    if (u->GetOwner() == player && u->CanBeOrdered() && !u->HasPinningAbility())
        return 0;
    // These units give way in both modes, so this test has to stay ahead of the strict check.
    if (u->IsMountedType() || u->m_IsAmbient)
        return 0;
    if (!strict) {
        const int32_t kind = u->GetKindId();
        if (kind == UNIT_KIND_HORSE || kind == UNIT_KIND_WILD_HORSE)
            return 0;
        // A hidden unit does not block here, so a refused placement does not give away its
        // position to local.
        if (!FogOfWar::IsUnitVisible(local, u))
            return 0;
    }
    return 1;
}

void UnitsAndBuildingsOccupants::KillUnit(SightedObject* unit)
{
    AsUnit(unit)->Die();
}

void UnitsAndBuildingsOccupants::HitUnit(SightedObject* unit, int32_t health, const Z_Vector& at,
                                         const Z_Vector& direction)
{
    AsUnit(unit)->ApplyDamage(-1, nullptr, health, 0, 0, at, direction, 0, 0, 1);
}

void UnitsAndBuildingsOccupants::DamageBuilding(SightedObject* building, int32_t amount)
{
    static_cast<Building*>(building)->TakeDamage(amount);
}

// Creates nothing if the manager returns no unit. Otherwise the creature belongs to the neutral
// player and is marked ambient, which also keeps it from blocking placement.
void UnitsAndBuildingsOccupants::SpawnAmbientCreature(int32_t kind, const Z_Vector& spawn, float facing, float lift,
                                                      uint32_t now)
{
    Unit* c = UnitManager::CreateUnit(kind, NEUTRAL_PLAYER, spawn, facing);
    if (c == nullptr)
        return;
    // Unit::Update returns early for a unit without a current order, before it reaches the ambient
    // time check, so the creature needs this order for its time limit to work.
    Order roam;
    roam.m_Kind = ORDER_ROAM;
    c->PushOrder(roam, 1);
    // The height is measured under the unit's own position after creation and replaces its z.
    // Ground at 12 with a lift of 5 gives 17; without terrain the ground counts as 0 and z is 5.
    const Terrain* t = gLevel.GetTerrain();
    const float ground = t != nullptr ? t->GetHeight(c->m_Position.x, c->m_Position.y) : 0.0f;
    c->m_Position.z = ground + lift;
    c->m_IsAmbient = 1;
    // Unit::Update calls SetDeathTime(0) on an ambient unit once more than 3000 has passed since
    // this value. Set at 10000, it first triggers at 13001, so now must come from the same clock
    // that Update is given.
    c->m_FadeTime = now;
}

void UnitsAndBuildingsOccupants::CreateMagicObject(int32_t kind, int32_t player, const Z_Vector& point)
{
    MagicObjectManager::CreateObject(kind, player, point);
}

GameObject* UnitsAndBuildingsOccupants::CreateProjectile(int32_t kind, int32_t player, uint16_t source,
                                                         uint32_t sourceClass)
{
    return ProjectileManager::CreateProjectile(kind, player, source, static_cast<int32_t>(sourceClass), 0.0f);
}

void UnitsAndBuildingsOccupants::LaunchProjectileAt(GameObject* projectile, const Z_Vector& start,
                                                    const Z_Vector& target)
{
    Projectile* p = static_cast<Projectile*>(projectile);
    // Launch receives only the start point, so the target has to be stored before it is called.
    p->SetTargetPoint(target);
    p->Launch(start);
}

void UnitsAndBuildingsOccupants::LaunchProjectileWithVelocity(GameObject* projectile, const Z_Vector& start,
                                                              const Z_Vector& velocity)
{
    static_cast<Projectile*>(projectile)->LaunchWithVelocity(start, velocity);
}

int32_t UnitsAndBuildingsOccupants::GetUnitPose(uint16_t handle, Z_Vector& position, Z_Quaternion& orientation)
{
    const Unit* unit = GetObjectByHandle(handle, 0);
    if (unit == nullptr)
        return 0;
    // Unit::Update saves this pose at the end of a full step, so movement made since then by the
    // model step does not show. A step that returns early keeps the older pose.
    position = unit->m_PrevPos;
    orientation = unit->m_PrevOrient;
    return 1;
}

int32_t UnitsAndBuildingsOccupants::GetProjectilePose(uint16_t handle, Z_Vector& position, Z_Quaternion& orientation)
{
    const Projectile* projectile = GetProjectileByHandle(handle);
    if (projectile == nullptr)
        return 0;
    // Unlike a unit, a projectile reports its current pose.
    position = projectile->m_Position;
    orientation = projectile->m_Orientation;
    return 1;
}
