// Stand-in for the ToolScript executor of the game-data tables: its release at
// program shut-down, and command records that find no handler registered (no
// command is registered yet, so every record runs nothing).
#include "Data/ToolScriptExecutor.h"

namespace {
uint32_t sShutdowns = 0;
}

void ShutdownToolScriptExecutor() { ++sShutdowns; }
uint32_t ToolScriptExecutor_GetShutdownCount() { return sShutdowns; }

int32_t ExecuteToolScriptCommand(const uint8_t*, uint32_t, void*) { return 0; }
