// Stand-in for the ToolScript executor of the game-data tables: only its
// release at program shut-down. With no level ever loaded, there is nothing
// registered to release.
#pragma once

#include <cstdint>

// Releases the command names and the handler table; safe when empty.
void ShutdownToolScriptExecutor();
// How many times the executor was shut down (tests).
uint32_t ToolScriptExecutor_GetShutdownCount();
