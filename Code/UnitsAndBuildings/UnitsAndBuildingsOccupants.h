// UnitsAndBuildingsOccupants: the units, buildings, magic objects and
// projectiles as the world's own rules reach them through their door
// (World/WorldOccupants.h). UnitManager installs the one instance as soon as
// it exists; each call does at once what the world's rule asked.
#pragma once

#include "World/WorldOccupants.h"

// Objects cross this interface as SightedObject or GameObject pointers and are cast down without a
// check, so the caller must pass the class each method expects, and not null where a method uses
// the object directly.
class UnitsAndBuildingsOccupants final : public WorldOccupants
{
public:
    uint32_t GetPlayerUnitCount(int32_t player) override;
    SightedObject* GetPlayerUnit(int32_t player, uint32_t i) override;
    uint32_t GetPlayerBuildingCount(int32_t player) override;
    SightedObject* GetPlayerBuilding(int32_t player, uint32_t i) override;
    uint32_t GetPlayerMagicObjectCount(int32_t player) override;
    SightedObject* GetPlayerMagicObject(int32_t player, uint32_t i) override;
    int32_t IgnoresSightObstacles(SightedObject* unit) override;
    int32_t GetOwner(GameObject* unitOrBuilding) override;
    SightedObject* GetUnit(uint32_t index) override;
    SightedObject* GetBuilding(uint32_t index) override;
    int32_t IsRunning(SightedObject* unit) override;
    int32_t GetSightRange(SightedObject* unit) override;
    // With strict nonzero the answer does not depend on local, the player whose fog of war is
    // otherwise consulted.
    int32_t BlocksPlacement(SightedObject* unit, int32_t player, int32_t strict, int32_t local) override;
    void KillUnit(SightedObject* unit) override;
    void HitUnit(SightedObject* unit, int32_t health, const Z_Vector& at, const Z_Vector& direction) override;
    void DamageBuilding(SightedObject* building, int32_t amount) override;
    void SpawnAmbientCreature(int32_t kind, const Z_Vector& spawn, float facing, float lift, uint32_t now) override;
    void CreateMagicObject(int32_t kind, int32_t player, const Z_Vector& point) override;
    // The result is what the two launch methods take: one aims at a point, the other starts with a
    // given velocity.
    GameObject* CreateProjectile(int32_t kind, int32_t player, uint16_t source, uint32_t sourceClass) override;
    void LaunchProjectileAt(GameObject* projectile, const Z_Vector& start, const Z_Vector& target) override;
    void LaunchProjectileWithVelocity(GameObject* projectile, const Z_Vector& start, const Z_Vector& velocity) override;
    // Both pose getters return 1 with the outputs filled, or 0 with them unchanged when the handle
    // finds nothing, so test the result before reading them.
    int32_t GetUnitPose(uint16_t handle, Z_Vector& position, Z_Quaternion& orientation) override;
    int32_t GetProjectilePose(uint16_t handle, Z_Vector& position, Z_Quaternion& orientation) override;
};
