// The ToolScript executor of the game-data tables: the registry that maps the
// command indices of "Data_ScriptCommands" to native handlers, the dispatcher
// through which model animation events and particle emitters run a command
// record, and the argument cursor every handler takes its arguments from.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// A native command: (first argument byte, argument bytes, owner); returns 0.
typedef int32_t (*ToolScriptHandler)(const uint8_t* args, uint32_t size, void* owner);

// The native handlers occupy the command indices 0 .. 53, so the command
// table must have at least this many rows.
constexpr uint32_t TOOLSCRIPT_REQUIRED_COMMANDS = 54;

class DatLoader;
class ParticleSystem;

// Starts the executor for a level from the game data loaded at start-up (its
// "Data_ScriptCommands" rows by id); 1 on success, 0 with the registry empty
// and the reason in ToolScriptExecutor_GetLastError when the table is short.
int32_t InitToolScriptExecutor(const DatLoader& data);
// Fills the registry from a game-data file: reads its command names and
// registers the native handlers. 1 on success; 0 with the registry empty
// (the reason in ToolScriptExecutor_GetLastError) on failure.
int32_t InitToolScriptExecutorFrom(const Z_String& gameDataPath);
// Releases the command names and the handler table; safe when empty.
void ShutdownToolScriptExecutor();

// Reads the command names of the game-data file at path and allocates an
// empty handler table of as many slots; 1 on success, 0 (registry empty) on
// failure.
int32_t LoadToolScriptCommands(const Z_String& path);
// Fills the command names from the "Data_ScriptCommands" table, whose rows
// must be numbered 0, 1, 2 ... in file order; 1 or 0. What was stored before
// a failure stays until ClearToolScriptCommands.
int32_t ReadToolScriptCommandNames(const Z_String& path);
// Frees the names and the handlers; the registry is empty afterwards.
void ClearToolScriptCommands();
// Stores the handler of a command index; ignored for an index beyond the
// loaded table.
void RegisterToolScriptCommand(uint32_t index, ToolScriptHandler handler);

// Runs one command record (u32 command index, then the argument bytes; size
// counts both) for the owner: the game object whose model fired the event, or
// the particle system for particle events. Returns the handler's value; 0 and
// nothing done for a record shorter than its index, an index beyond the table
// or an index without a handler.
int32_t ExecuteToolScriptCommand(const uint8_t* record, uint32_t size, void* owner);
// The same for a particle emitter's timed event: the owner is the particle
// system, which handlers that act on game objects leave alone.
int32_t ExecuteToolScriptParticleCommand(const uint8_t* record, uint32_t size, ParticleSystem* system);
// 1 while the record being run belongs to a particle system, 0 otherwise.
int32_t ToolScriptOwnerIsParticleSystem();

// The argument cursor. SetToolScriptArgs points it at a handler's argument
// bytes (1), or empties it for no bytes (0). PopToolScriptArg copies the next
// 4 bytes (a little-endian int32 or float, as the command defines) into out
// and returns 1; with fewer than 4 bytes left it returns 0 and leaves out
// unchanged.
int32_t SetToolScriptArgs(const uint8_t* bytes, uint32_t size);
int32_t PopToolScriptArg(void* out);
// The same, read as an integer or a float.
int32_t PopToolScriptInt(int32_t& out);
int32_t PopToolScriptFloat(float& out);

// The handler that does nothing and returns 0.
int32_t ToolScriptNoOp(const uint8_t* args, uint32_t size, void* owner);

// The loaded registry (debugging aids, tests).
uint32_t ToolScriptExecutor_GetCommandCount();
// The name of a command; null beyond the table.
const Z_String* ToolScriptExecutor_GetCommandName(uint32_t index);
// The handler of a command; null beyond the table or when none is registered.
ToolScriptHandler ToolScriptExecutor_GetHandler(uint32_t index);
// Why the last InitToolScriptExecutorFrom or LoadToolScriptCommands failed; empty
// after a success.
const Z_String& ToolScriptExecutor_GetLastError();
// How many times the executor was shut down (tests).
uint32_t ToolScriptExecutor_GetShutdownCount();
