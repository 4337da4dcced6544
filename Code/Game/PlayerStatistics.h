// The statistics counters at the head of every player record: buildings
// created, units that entered the game, rice and water gathered, battle gear
// fitted. They only count; like any unsigned 32-bit value they wrap.
#pragma once

#include <cstdint>

class PlayerStatistics
{
public:
    static constexpr uint32_t kRowLength = 11;

    PlayerStatistics() { Reset(); }

    // Every counter back to 0.
    void Reset();

    // Every building the building manager creates for the player.
    void CountBuilding() { ++m_BuildingsCreated; }
    // Each unit of the starting army, each placed level unit (not horses),
    // each hero started at the keep, each peasant born.
    void CountUnit() { ++m_UnitsCreated; }
    // The amount actually added to the stock, after the limit cut it.
    void AddRiceGathered(uint32_t amount) { m_RiceGathered += amount; }
    void AddWaterGathered(uint32_t amount) { m_WaterGathered += amount; }
    // Each unit that came out of a building with its battle gear fitted.
    void CountGearFitted() { ++m_GearFitted; }

    uint32_t GetBuildingsCreated() const { return m_BuildingsCreated; }
    uint32_t GetUnitsCreated() const { return m_UnitsCreated; }
    uint32_t GetRiceGathered() const { return m_RiceGathered; }
    uint32_t GetWaterGathered() const { return m_WaterGathered; }
    uint32_t GetGearFitted() const { return m_GearFitted; }

    // The 27 counters in record order.
    uint32_t m_BuildingsCreated;
    uint32_t m_FirstRow[kRowLength];
    uint32_t m_UnitsCreated;
    uint32_t m_SecondRow[kRowLength];
    uint32_t m_RiceGathered;
    uint32_t m_WaterGathered;
    uint32_t m_GearFitted;
};

static_assert(sizeof(PlayerStatistics) == 108, "the statistics record is 27 counters");
