// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "Shell/PlayerProfileManager.h"
#include "StandIns/StandInMacros.h"



OT_LIFECYCLE_STANDIN(PlayerProfileManager)

// No profiles are stored yet.
int32_t PlayerProfileManager::GetClanPlaylist(const Z_String&, int32_t, std::vector<int32_t>*, int32_t*) { return 0; }
