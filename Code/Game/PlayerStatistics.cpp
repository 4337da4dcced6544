/*
 * Zeroes the statistics counters; the constructor relies on this, since the fields have no
 * initialisers.
 */
#include "Game/PlayerStatistics.h"

void PlayerStatistics::Reset()
{
    m_BuildingsCreated = 0;
    m_UnitsCreated = 0;
    for (uint32_t i = 0; i < kRowLength; ++i)
        m_FirstRow[i] = m_SecondRow[i] = 0;
    m_RiceGathered = 0;
    m_WaterGathered = 0;
    m_GearFitted = 0;
}
