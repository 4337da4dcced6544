// WorldOccupants: the door from the world's own rules to the units,
// buildings, magic objects and projectiles that live in it. The fog of war
// reads their sight; a rolling boulder crushes units and hurts buildings; a
// startled forest lets creatures fly and warns the players near it; an
// exploding boulder and a burning static object throw projectiles; the
// placement grid asks which units stand in the way; an effect follows the
// unit or projectile it is attached to. Every such call goes through the
// installed door, synchronously, where the world's rule makes it, so the
// order of what happens (and of every random draw) is kept.
//
// The units and buildings (UnitManager) install their implementation as soon
// as they exist. A program that links none (the world's own tests of terrain,
// fog and objects without units) gets the answers of a world without any:
// no units, buildings or magic objects, and nothing is created.
#pragma once

#include <cstdint>

#include "World/SightedObject.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class WorldOccupants
{
public:
    virtual ~WorldOccupants() = default;

    // --- Sight sources of the fog of war ----------------------------------------------
    // A player's units, buildings and magic objects in their managers' order.
    virtual uint32_t GetPlayerUnitCount(int32_t player) = 0;
    virtual SightedObject* GetPlayerUnit(int32_t player, uint32_t i) = 0;
    virtual uint32_t GetPlayerBuildingCount(int32_t player) = 0;
    virtual SightedObject* GetPlayerBuilding(int32_t player, uint32_t i) = 0;
    virtual uint32_t GetPlayerMagicObjectCount(int32_t player) = 0;
    virtual SightedObject* GetPlayerMagicObject(int32_t player, uint32_t i) = 0;
    // 1 for a unit that sees over sight obstacles.
    virtual int32_t IgnoresSightObstacles(SightedObject* unit) = 0;
    // The owner of a unit or building.
    virtual int32_t GetOwner(GameObject* unitOrBuilding) = 0;

    // --- Units and buildings by their pool index (the proximity indexes' ids) ---------
    virtual SightedObject* GetUnit(uint32_t index) = 0;
    virtual SightedObject* GetBuilding(uint32_t index) = 0;
    // 1 for a unit that runs.
    virtual int32_t IsRunning(SightedObject* unit) = 0;
    virtual int32_t GetSightRange(SightedObject* unit) = 0;
    // 1 when the unit stands in the way of a building placed by the player
    // (strict 0: only what the local player can see and no horses count).
    virtual int32_t BlocksPlacement(SightedObject* unit, int32_t player, int32_t strict, int32_t local) = 0;

    // --- What the world's objects do to them ---------------------------------------------
    virtual void KillUnit(SightedObject* unit) = 0;
    // A hit of health (16.16) without attacker, at the point and in the
    // direction; the abilities answer.
    virtual void HitUnit(SightedObject* unit, int32_t health, const Z_Vector& at, const Z_Vector& direction) = 0;
    virtual void DamageBuilding(SightedObject* building, int32_t amount) = 0;
    // A roaming ambient creature of the unit kind for the neutral player at
    // the spawn point, lifted so much above the ground, fading in from now.
    virtual void SpawnAmbientCreature(int32_t kind, const Z_Vector& spawn, float facing, float lift, uint32_t now) = 0;
    virtual void CreateMagicObject(int32_t kind, int32_t player, const Z_Vector& point) = 0;
    // A projectile of the kind thrown by the object (handle, class), or null
    // when the pool is full; then launched at a target point or with a
    // velocity.
    virtual GameObject* CreateProjectile(int32_t kind, int32_t player, uint16_t source, uint32_t sourceClass) = 0;
    virtual void LaunchProjectileAt(GameObject* projectile, const Z_Vector& start, const Z_Vector& target) = 0;
    virtual void LaunchProjectileWithVelocity(GameObject* projectile, const Z_Vector& start,
                                              const Z_Vector& velocity) = 0;

    // --- Effects attached to them ---------------------------------------------------------
    // The drawn pose (last turn's position and orientation) of the unit of
    // the handle; 0 when the handle names no unit.
    virtual int32_t GetUnitPose(uint16_t handle, Z_Vector& position, Z_Quaternion& orientation) = 0;
    // The pose of the projectile of the handle; 0 when it names none.
    virtual int32_t GetProjectilePose(uint16_t handle, Z_Vector& position, Z_Quaternion& orientation) = 0;
};

// The installed occupants, or the answers of a world without any.
WorldOccupants& Occupants();
void InstallWorldOccupants(WorldOccupants* occupants);
