// Stand-in for the object managers of units, buildings and the world as the
// game options hand them the object detail value: each keeps the last value.
#pragma once

#include <cstdint>

#define OT_OBJECT_DETAIL_STANDIN(name)             \
    class name                                     \
    {                                              \
    public:                                        \
        static void SetObjectDetail(int32_t value); \
        static int32_t GetObjectDetail();          \
    };

OT_OBJECT_DETAIL_STANDIN(UnitManager)
OT_OBJECT_DETAIL_STANDIN(BuildingManager)
OT_OBJECT_DETAIL_STANDIN(VisualBuildingManager)
OT_OBJECT_DETAIL_STANDIN(ProjectileManager)
OT_OBJECT_DETAIL_STANDIN(ObjectManager)
OT_OBJECT_DETAIL_STANDIN(StaticObjectManager)
OT_OBJECT_DETAIL_STANDIN(VisualObjectManager)

#undef OT_OBJECT_DETAIL_STANDIN
