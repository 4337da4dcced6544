/*
 * Keeps one pointer to the installed world and hands out a reference that is usable before any
 * installation, because an empty world answers while the pointer is null.
 */
#include "Game/PlayerWorld.h"

namespace {

// No level, no map, no fog.
class NoWorld final : public PlayerWorld
{
public:
    size_t GetStartCount() override { return 0; }
    Z_Vector GetStart(size_t) override { return Z_Vector(); }
    size_t GetPlayerSlotCount() override { return 0; }
    PlayerSlotRecord GetPlayerSlot(size_t) override { return PlayerSlotRecord(); }
    void FreePlayerSlots() override {}
    void GetWorldSize(float& width, float& height) override { width = height = 0.0f; }
    void ResetPlacementGrids() override {}
    void MarkAllSightDirty() override {}
};

NoWorld sNoWorld;
PlayerWorld* sWorld = nullptr;

}  // namespace

PlayerWorld& ThePlayerWorld()
{
    return sWorld != nullptr ? *sWorld : sNoWorld;
}

// Stores only the pointer, so the world must outlive its use; null brings the empty world back.
void InstallPlayerWorld(PlayerWorld* world)
{
    sWorld = world;
}
