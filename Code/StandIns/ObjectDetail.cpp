/*
 * Keeps one object detail value per manager class, 0 until the first set. The macro writes a
 * private variable and its setter and getter for each class, so the managers do not influence one
 * another.
 */
#include "StandIns/ObjectDetail.h"

#define OT_OBJECT_DETAIL_STANDIN(name)                                \
    namespace {                                                       \
    int32_t s##name##Detail = 0;                                      \
    }                                                                 \
    void name::SetObjectDetail(int32_t value) { s##name##Detail = value; } \
    int32_t name::GetObjectDetail() { return s##name##Detail; }

OT_OBJECT_DETAIL_STANDIN(UnitManager)
OT_OBJECT_DETAIL_STANDIN(BuildingManager)
OT_OBJECT_DETAIL_STANDIN(VisualBuildingManager)
OT_OBJECT_DETAIL_STANDIN(ProjectileManager)
OT_OBJECT_DETAIL_STANDIN(ObjectManager)
OT_OBJECT_DETAIL_STANDIN(StaticObjectManager)
OT_OBJECT_DETAIL_STANDIN(VisualObjectManager)
