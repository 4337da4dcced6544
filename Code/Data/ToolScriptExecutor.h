// The ToolScript executor of the game-data tables: running the script command
// records that model animation events carry, and its release at shut-down.
#pragma once

#include <cstdint>

// Starts the executor for a level; 1 on success.
int32_t InitToolScriptExecutor();
// Releases the command names and the handler table; safe when empty.
void ShutdownToolScriptExecutor();

// How many times the executor was shut down (tests).
uint32_t ToolScriptExecutor_GetShutdownCount();

// Runs one command record (u32 command index, then the argument bytes; size
// counts both) for the owner, normally the game object whose model fired
// the event. 1 when a handler ran, 0 for an unknown command or a short record.
int32_t ExecuteToolScriptCommand(const uint8_t* record, uint32_t size, void* owner);
