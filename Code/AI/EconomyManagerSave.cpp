// The planner's words that a saved game keeps.
#include "AI/EconomyManager.h"

#include <bit>

// A1..A5 the five words, A6 the buildings placed this step; C1, C2 the rice
// and water demand, C3 the no-water-income flag, C4 the requested count;
// B1, B2 the two floats, B3..B6 the rates and their copies; D the base
// complete flag; E0 the request depth; E1..E3 the three switches.
void EconomyManager::CaptureSavedRecord(EconomySavedRecord& out) const
{
    int32_t* w = out.words;
    for (int32_t v : m_FiveWords)
        *w++ = v;
    *w++ = m_BuildingsPlaced;
    *w++ = m_RiceDemand;
    *w++ = m_WaterDemand;
    *w++ = m_RequestedCount;
    for (float f : {m_TwoFloats[0], m_TwoFloats[1], m_RiceRate, m_WaterRate, m_RiceRateCopy, m_WaterRateCopy})
        *w++ = std::bit_cast<int32_t>(f);
    *w++ = m_NoWaterIncome;
    *w++ = m_BaseComplete;
    *w++ = m_RequestDepth;
    *w++ = m_HarvestingEnabled;
    *w++ = m_BuildingEnabled;
    *w++ = m_TrainingEnabled;
    out.base = m_RiceCentre;
    out.second = m_FrontPaddy;
    out.third = m_NearestEnemyStart;
}

void EconomyManager::RestoreSavedRecord(const EconomySavedRecord& in)
{
    const int32_t* w = in.words;
    for (int32_t& v : m_FiveWords)
        v = *w++;
    m_BuildingsPlaced = *w++;
    m_RiceDemand = *w++;
    m_WaterDemand = *w++;
    m_RequestedCount = *w++;
    for (float* f : {&m_TwoFloats[0], &m_TwoFloats[1], &m_RiceRate, &m_WaterRate, &m_RiceRateCopy, &m_WaterRateCopy})
        *f = std::bit_cast<float>(*w++);
    m_NoWaterIncome = *w++;
    m_BaseComplete = *w++;
    m_RequestDepth = *w++;
    m_HarvestingEnabled = *w++;
    m_BuildingEnabled = *w++;
    m_TrainingEnabled = *w++;
    m_RiceCentre = in.base;
    m_FrontPaddy = in.second;
    m_NearestEnemyStart = in.third;
}
