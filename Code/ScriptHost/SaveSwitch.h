// The switch that allows saving and loading games. The level start turns it
// on; a mission script may turn it off for a stretch it must not be saved in
// (and the saved games refuse to write or read while it is off).
#pragma once

#include <cstdint>

void SetSaveGameEnabled(int32_t flag);
int32_t IsSaveGameEnabled();
