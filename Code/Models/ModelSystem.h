// The game's model system: the ModelSystem of every world model, started by
// the game's start-up on the "Models" folder with the two model streams
// (entry choices of world models draw from gModelRand, which is part of the
// synchronised simulation), and the two work buffers of the start-up.
#pragma once

#include <cstdint>

#include "models/Model.h"
#include "models/ModelSystem.h"
#include "z_standard/Z_String.h"

// The world's models. Initialised by GameModels::Start.
extern ModelSystem gModelSystem;

namespace GameModels {

// Starts gModelSystem on the folder with gModelRand and gModelRand2, keeping
// shared resources until shutdown, and routes animation events to the
// ToolScript executor, and, while the renderer runs, draws models through
// it; 1 on success.
int32_t Start(const Z_String& folder);
// Makes sure the caches' scratch data exists; 1 once the system runs.
int32_t StartScratch();
void Shutdown();
bool IsStarted();
// Gives each of the two work buffers the size in bytes.
void SetWorkBufferSize(uint32_t bytes);
uint32_t GetWorkBufferSize();
uint8_t* GetWorkBuffer(uint32_t which);

}  // namespace GameModels
