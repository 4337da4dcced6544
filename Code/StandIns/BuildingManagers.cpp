// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "Buildings/VisualBuildingManager.h"
#include "StandIns/TurnStepStamp.h"
#include "StandIns/StandInMacros.h"

OT_LIFECYCLE_STANDIN(VisualBuildingManager)
OT_OBJECT_DETAIL_STANDIN(VisualBuildingManager)
