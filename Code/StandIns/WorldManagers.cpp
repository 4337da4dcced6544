// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "World/ObjectManager.h"
#include "World/StaticObjectManager.h"
#include "World/VisualObjectManager.h"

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

OT_LIFECYCLE_STANDIN(ObjectManager)
OT_OBJECT_DETAIL_STANDIN(ObjectManager)
OT_OBJECT_DETAIL_STANDIN(StaticObjectManager)
OT_LIFECYCLE_STANDIN(VisualObjectManager)
OT_OBJECT_DETAIL_STANDIN(VisualObjectManager)
