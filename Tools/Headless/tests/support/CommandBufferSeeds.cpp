/*
 * Builds named byte strings for command-buffer fuzzing from the objects of a running two-player
 * game. SideOf collects one player's unit and building handles into a Side. MakeCommandBufferSeeds
 * takes both sides and one world object, and writes each scenario as a lambda that Seed runs
 * against a fresh NetCommandBuffer. Handles come from the live game, so it must be set up before
 * the call, and the seeds fit only that set-up.
 */
#include "CommandBufferSeeds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "NetGame/NetCommandBuffer.h"
#include "Tools/Headless/HeadlessActions.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Quaternion.h"

namespace {

// Handles indexed by role. The scenarios read fixed positions up to units[5] and buildings[3] with
// no size check, so both the order and the padded lengths must hold.
struct Side
{
    std::vector<uint16_t> units;      // swordsman, swordsman, archer, peasant, peasant, healer
    std::vector<uint16_t> buildings;  // hut, training hall, tower, hut site
};

Side SideOf(int32_t player)
{
    Side s;
    for (Unit* u : HeadlessPlayerUnits(player))
        s.units.push_back(u->GetHandle());
    // Buildings are taken in pool slot order, so a building's role in Side follows from the slot
    // it occupies; empty and unused slots leave no gap.
    for (uint32_t i = 0; i < BUILDING_POOL_CAPACITY; ++i) {
        Building* b = BuildingManager::GetBuilding(i);
        if (b != nullptr && b->GetOwner() == player && b->m_State != BUILDING_STATE_UNUSED)
            s.buildings.push_back(b->GetHandle());
    }
    // A side that lacks something names slot 0 instead (a refused record).
    s.units.resize(6, 0);
    // Also cuts a longer list: a fifth building is dropped, while with three found, index 3
    // becomes 0.
    s.buildings.resize(4, 0);
    return s;
}

// Runs the callback at once, so lambdas may capture the caller's locals by reference. The bytes
// are copied out while the local buffer still exists; 30 bytes of records give a 31-byte seed with
// the records starting at offset 1.
CommandBufferSeed Seed(const char* name, uint8_t sender, const std::function<void(NetCommandBuffer&)>& write)
{
    NetCommandBuffer buffer;
    write(buffer);
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    // The sender's byte, then the buffer: sized once and filled in place.
    CommandBufferSeed seed{name, std::vector<uint8_t>(1 + static_cast<size_t>(size))};
    seed.bytes[0] = sender;
    std::copy(data, data + size, seed.bytes.begin() + 1);
    return seed;
}

}  // namespace

std::vector<CommandBufferSeed> MakeCommandBufferSeeds()
{
    const Side own = SideOf(0), enemy = SideOf(1);
    const WorldObject* boulder = ObjectManager::FindObjectAt(40.0f, 16.0f);
    // Handle 0 stands in when nothing is found at that spot, so the "peasants" seed keeps its
    // records either way.
    const uint16_t boulderHandle = boulder != nullptr ? boulder->GetHandle() : 0;
    std::vector<CommandBufferSeed> seeds;
    seeds.push_back(Seed("moves", 0, [&](NetCommandBuffer& b) {
        b.SendDeselectAllUnits();
        // The orders below pass no ordering unit, so the selection has to be written ahead of
        // them.
        for (int i = 0; i < 4; ++i)
            b.SendSelectUnit(own.units[i]);
        b.SendMove(NETKEY_LCTRL, 30.0f, 20.0f);
        b.SendMove(NETKEY_LSHIFT, 40.0f, 24.0f);
        b.SendAttackPosition(0, 60.0f, 24.0f);
        b.SendGuardPosition(0, 30.0f, 30.0f);
        b.SendTargetUnit(0, enemy.units[0], 76.0f, 20.0f);
        b.SendHold();
        b.SendStopAndScan();
        b.SendStop();
    }));
    // Player 1 names player 0's objects where it must name its own.
    seeds.push_back(Seed("enemy_selection", 1, [&](NetCommandBuffer& b) {
        b.SendSelectUnit(own.units[0]);
        b.SendSelectBuilding(own.buildings[1]);
        b.SendGuardObject(0, own.units[1], 0);
        b.SendToggleAbility(own.units[5]);
        b.SendDestroyBuilding(own.buildings[3], 1);
        b.SendCancelTraining(0, own.buildings[1]);
        b.SendToggleDesignated(own.buildings[0]);
        b.SendEjectWatchtower(own.buildings[2]);
        b.SendTargetUnit(0, own.units[2], 16.0f, 20.0f);
    }));
    // Sent by player 1, for whom the `enemy` side is its own, so these handles name the sender's
    // objects.
    seeds.push_back(Seed("groups", 1, [&](NetCommandBuffer& b) {
        for (uint16_t u : enemy.units)
            b.SendSelectUnit(u);
        b.SendSelectBuilding(enemy.buildings[1]);
        b.SendSetGroup(2);
        b.SendDeselectUnit(enemy.units[0]);
        b.SendAddToGroup(2);
        b.SendSelectGroup(2);
        // This seed fills group 2 only; group 9 is selected without having been set here.
        b.SendSelectGroup(9);
        b.SendMove(0, 70.0f, 25.0f);
    }));
    seeds.push_back(Seed("buildings", 0, [&](NetCommandBuffer& b) {
        b.SendSelectBuilding(own.buildings[1]);
        b.SendStartTechnique(1, own.buildings[1]);
        b.SendCancelTechnique(0, own.buildings[1]);
        // The placement below names no builder, so the peasant is selected first.
        b.SendSelectUnit(own.units[3]);
        b.SendPlaceBuilding(6, 44.0f, 44.0f, 0.0f, Z_Quaternion(), 2.0f, 2.0f, 0, 0);
        b.SendDestroyBuilding(own.buildings[3], 1);
        b.SendToggleDesignated(own.buildings[0]);
        b.SendDeselectBuilding();
    }));
    seeds.push_back(Seed("peasants", 0, [&](NetCommandBuffer& b) {
        b.SendDeselectAllUnits();
        b.SendSelectUnit(own.units[3]);
        b.SendSelectUnit(own.units[4]);
        b.SendTargetBuilding(0, own.buildings[3], 36.0f, 30.0f, 1);
        b.SendTargetWorldObject(0, boulderHandle, 40.0f, 16.0f, 0);
        b.SendAttackWorldObject(0, boulderHandle, 40.0f, 16.0f);
        b.SendGatherWaterAt(0, 0, 10.0f, 10.0f);
        b.SendDismount(0);
    }));
    seeds.push_back(Seed("powers", 0, [&](NetCommandBuffer& b) {
        b.SendBuyPoint();
        b.SendKeepUnit();
        b.SendStartHero(0, own.buildings[0]);
        b.SendSummonCryptUnit(1);
        b.SendBuildingPower(own.buildings[2]);
        b.SendLaunchAt(own.buildings[2], 30.0f, 30.0f);
        b.SendTowerPower(own.buildings[2]);
        b.SendUndock(0);
        // Two forms of the cast: this one passes a unit handle and a zero position, the next
        // passes 0xFFFF in the handle's place and the position 30, 30.
        b.SendCastAbility(own.units[5], own.units[0], 0, 0xFFFF, 0xFFFF, 0.0f, 0.0f);
        b.SendCastAbility(own.units[5], 0xFFFF, 3, 0xFFFF, 0xFFFF, 30.0f, 30.0f);
        b.SendAttackStaticObject(0, 0, 20.0f, 20.0f);
        b.SendLookHere(0.5f, 0.5f);
        b.SendFightHere(0.25f, 0.75f);
    }));
    // Numbers out of range and a position that is not a number: refused.
    seeds.push_back(Seed("bad", 0, [&](NetCommandBuffer& b) {
        b.SendGuardPosition(0, std::numeric_limits<float>::quiet_NaN(), 1.0f);
        b.SendSetGroup(33);
        b.SendSummonCryptUnit(9);
        b.SendSelectUnit(0x3FFF);
        b.SendAttackPosition(0, std::numeric_limits<float>::infinity(), 5.0f);
    }));
    return seeds;
}
