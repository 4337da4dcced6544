// The terrain's static-object marks: the vertices under the obstacle boxes of
// static objects whose kind leaves remains. Line of sight reads them.
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/Terrain.h"

#include <cfloat>
#include <cmath>

namespace {

// The box's extent in world x and y.
void BoxExtent(const Z_OrientedBox& box, Z_Vector& min, Z_Vector& max)
{
    Z_Vector corners[8];
    Z_BoxCorners(box.m_HalfExtents, box.GetMatrix(), corners);
    GetExtent(corners, 8, min, max);
}

// The first vertex index at or above a box's minimum coordinate: 0 below 0,
// else the coordinate halved and rounded up.
int64_t FirstVertex(float minimum)
{
    if (minimum < 0.0f)
        return 0;
    if (std::fmod(minimum, 2.0f) != 0.0f)
        return static_cast<int64_t>((minimum + 2.0f) / 2.0f);
    return static_cast<int64_t>(minimum / 2.0f);
}

// The last vertex index: the cell count for a box reaching past the world's
// extent, else the maximum coordinate halved and truncated.
int64_t LastVertex(float maximum, uint32_t worldExtent, uint32_t cells)
{
    if (maximum > static_cast<float>(worldExtent))
        return cells;
    if (!(maximum > -static_cast<float>(INT32_MAX)))
        return -1;
    return static_cast<int64_t>(maximum / 2.0f);
}

struct Remark
{
    Terrain* terrain;
    const StaticObject* removed;
};

int32_t RemarkNeighbour(uint32_t index, void* user)
{
    const Remark* r = static_cast<const Remark*>(user);
    const StaticObject* other = GetPooledStaticObject(index);
    if (other != nullptr && other != r->removed)
        other->MarkTerrain(*r->terrain, 1);
    return 1;
}

}  // namespace

void StaticObject::MarkTerrain(Terrain& terrain, int32_t set) const
{
    if (!m_HasRemains)
        return;
    if (!(m_ObstacleBox.m_HalfExtents.x > 0.0f) || !(m_ObstacleBox.m_HalfExtents.y > 0.0f))
        return;
    Z_Vector min, max;
    BoxExtent(m_ObstacleBox, min, max);
    const int64_t i0 = FirstVertex(min.x);
    const int64_t j0 = FirstVertex(min.y);
    const int64_t i1 = LastVertex(max.x, terrain.GetWorldWidth(), terrain.GetCellsAcross());
    const int64_t j1 = LastVertex(max.y, terrain.GetWorldHeight(), terrain.GetCellsDown());
    const int64_t across = terrain.GetVerticesAcross();
    const int64_t down = terrain.GetVerticesDown();
    for (int64_t j = j0 + 1; j <= j1 && j < down; ++j) {
        for (int64_t i = i0; i < i1 && i < across; ++i) {
            const uint32_t vertex = static_cast<uint32_t>(i + j * across);
            if (set)
                terrain.MarkVertex(vertex);
            else
                terrain.UnmarkVertex(vertex);
        }
    }
}

void Terrain::MarkStaticObjects()
{
    const uint32_t count = GetStaticObjectCount();
    for (uint32_t index = 0; index < count; ++index) {
        const StaticObject* object = GetPooledStaticObject(index);
        if (object != nullptr)
            object->MarkTerrain(*this, 1);
    }
}

void Terrain::UnmarkStaticObject(const StaticObject& object)
{
    object.MarkTerrain(*this, 0);
    if (!(object.GetObstacleBox().m_HalfExtents.x > 0.0f) || !(object.GetObstacleBox().m_HalfExtents.y > 0.0f))
        return;
    Z_Vector min, max;
    BoxExtent(object.GetObstacleBox(), min, max);
    Remark remark{this, &object};
    gStaticObjectIndex.QueryRect(&RemarkNeighbour, &remark, min.x, min.y, max.x, max.y);
}
