// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "Shell/PlayerProfileManager.h"
#include "StandIns/StandInMacros.h"



OT_LIFECYCLE_STANDIN(PlayerProfileManager)
