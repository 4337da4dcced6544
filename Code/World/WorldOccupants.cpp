#include "World/WorldOccupants.h"

namespace {

// A world without units, buildings, magic objects or projectiles.
class NoOccupants final : public WorldOccupants
{
public:
    uint32_t GetPlayerUnitCount(int32_t) override { return 0; }
    SightedObject* GetPlayerUnit(int32_t, uint32_t) override { return nullptr; }
    uint32_t GetPlayerBuildingCount(int32_t) override { return 0; }
    SightedObject* GetPlayerBuilding(int32_t, uint32_t) override { return nullptr; }
    uint32_t GetPlayerMagicObjectCount(int32_t) override { return 0; }
    SightedObject* GetPlayerMagicObject(int32_t, uint32_t) override { return nullptr; }
    int32_t IgnoresSightObstacles(SightedObject*) override { return 0; }
    // Minus one matches no player number from 0 up, whereas a zero here could be read as player 0.
    int32_t GetOwner(GameObject*) override { return -1; }
    SightedObject* GetUnit(uint32_t) override { return nullptr; }
    SightedObject* GetBuilding(uint32_t) override { return nullptr; }
    int32_t IsRunning(SightedObject*) override { return 0; }
    int32_t GetSightRange(SightedObject*) override { return 0; }
    int32_t BlocksPlacement(SightedObject*, int32_t, int32_t, int32_t) override { return 0; }
    void KillUnit(SightedObject*) override {}
    void HitUnit(SightedObject*, int32_t, const Z_Vector&, const Z_Vector&) override {}
    void DamageBuilding(SightedObject*, int32_t) override {}
    void SpawnAmbientCreature(int32_t, const Z_Vector&, float, float, uint32_t) override {}
    void CreateMagicObject(int32_t, int32_t, const Z_Vector&) override {}
    GameObject* CreateProjectile(int32_t, int32_t, uint16_t, uint32_t) override { return nullptr; }
    void LaunchProjectileAt(GameObject*, const Z_Vector&, const Z_Vector&) override {}
    void LaunchProjectileWithVelocity(GameObject*, const Z_Vector&, const Z_Vector&) override {}
    // Both outputs stay untouched, so a caller must test the result before reading the position or
    // orientation.
    int32_t GetUnitPose(uint16_t, Z_Vector&, Z_Quaternion&) override { return 0; }
    int32_t GetProjectilePose(uint16_t, Z_Vector&, Z_Quaternion&) override { return 0; }
};

NoOccupants sNoOccupants;
// Not owned: nothing here deletes it, so the installed object must outlive its use or be replaced
// first.
WorldOccupants* sOccupants = nullptr;

}  // namespace

WorldOccupants& Occupants()
{
    return sOccupants != nullptr ? *sOccupants : sNoOccupants;
}

void InstallWorldOccupants(WorldOccupants* occupants)
{
    // Null is allowed and brings back the empty answers.
    sOccupants = occupants;
}
