// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "Buildings/BuildingManager.h"
#include "Buildings/VisualBuildingManager.h"
#include "Buildings/ProjectileManager.h"
#include "Buildings/MagicObjectManager.h"
#include "Buildings/BattleGearManager.h"
#include "Buildings/MagicAbilityManager.h"

#define OT_LIFECYCLE_STANDIN(name)                   \
    namespace {                                    \
    bool s##name##Running = false;                 \
    }                                              \
    int32_t name::Init()                           \
    {                                              \
        s##name##Running = true;                   \
        return 1;                                  \
    }                                              \
    void name::Shutdown() { s##name##Running = false; }

#define OT_OBJECT_DETAIL_STANDIN(name)                                     \
    namespace {                                                        \
    int32_t s##name##Detail = 0;                                       \
    }                                                                  \
    void name::SetObjectDetail(int32_t value) { s##name##Detail = value; } \
    int32_t name::GetObjectDetail() { return s##name##Detail; }

OT_LIFECYCLE_STANDIN(BuildingManager)
OT_OBJECT_DETAIL_STANDIN(BuildingManager)
OT_LIFECYCLE_STANDIN(VisualBuildingManager)
OT_OBJECT_DETAIL_STANDIN(VisualBuildingManager)
OT_LIFECYCLE_STANDIN(ProjectileManager)
OT_OBJECT_DETAIL_STANDIN(ProjectileManager)
OT_LIFECYCLE_STANDIN(MagicObjectManager)
OT_LIFECYCLE_STANDIN(BattleGearManager)
OT_LIFECYCLE_STANDIN(MagicAbilityManager)
