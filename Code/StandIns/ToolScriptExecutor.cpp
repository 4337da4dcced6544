// Stand-in for the ToolScript executor of the game-data tables: only its
// release at program shut-down. With no level ever loaded, there is nothing
// registered to release.
#include "Data/ToolScriptExecutor.h"

namespace {
uint32_t sShutdowns = 0;
}

void ShutdownToolScriptExecutor() { ++sShutdowns; }
uint32_t ToolScriptExecutor_GetShutdownCount() { return sShutdowns; }
