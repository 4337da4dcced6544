// The ToolScript executor of the game-data tables: its release at shut-down.
#pragma once

#include <cstdint>

// Starts the executor for a level; 1 on success.
int32_t InitToolScriptExecutor();
// Releases the command names and the handler table; safe when empty.
void ShutdownToolScriptExecutor();

// How many times the executor was shut down (tests).
uint32_t ToolScriptExecutor_GetShutdownCount();
