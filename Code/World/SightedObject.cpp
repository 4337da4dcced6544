#include "World/SightedObject.h"

SightedObject::SightedObject()
    : m_SightHeld(0), m_SightCached(0), m_SightRadius(0.0f), m_SightCells(0)
{
}

float SightedObject::GetSightScale()
{
    return 1.0f;
}

void SightedObject::SetSightRadius(float radius)
{
    m_SightRadius = radius;
    // A radius that is no number or beyond any map gives the largest count
    // that the conversion can hold rather than an undefined one.
    const float cells = (radius + 1.0f) / 2.0f;
    if (!(cells < 2147483520.0f))
        m_SightCells = cells > 0.0f ? 2147483520 : 1;
    else
        m_SightCells = static_cast<int32_t>(cells);
    if (m_SightCells == 0)
        m_SightCells = 1;
}

void SightedObject::ClearSight()
{
    m_SightRadius = 0.0f;
    m_SightCells = 0;
}

void SightedObject::SnapshotSightPosition()
{
    if (m_SightHeld == 0)
        m_SightPosition = m_Position;
}
