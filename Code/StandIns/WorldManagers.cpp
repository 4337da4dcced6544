// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "World/VisualObjectManager.h"
#include "StandIns/StandInMacros.h"

OT_LIFECYCLE_STANDIN(VisualObjectManager)
OT_OBJECT_DETAIL_STANDIN(VisualObjectManager)
