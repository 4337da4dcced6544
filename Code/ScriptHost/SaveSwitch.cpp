/*
 * Holds one process-wide flag, on at first, stored and returned as given.
 */
#include "ScriptHost/SaveSwitch.h"

namespace {
int32_t sSaveGameEnabled = 1;
}

void SetSaveGameEnabled(int32_t flag)
{
    sSaveGameEnabled = flag;
}

int32_t IsSaveGameEnabled()
{
    return sSaveGameEnabled;
}
