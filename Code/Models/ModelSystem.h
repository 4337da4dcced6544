// The model system as the shell starts and stops it: the model folder, its
// scratch data, the two work buffers and the shared resource names of the game
// data.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class ModelSystem
{
public:
    // Starts the model system with its folder; 1 on success.
    static int32_t Start(const Z_String& folder);
    // Its scratch data (the result is not examined by the caller).
    static int32_t StartScratch();
    static void Shutdown();
    static bool IsStarted();
    // Gives each of the two work buffers the size in bytes.
    static void SetWorkBufferSize(uint32_t bytes);
    static uint32_t GetWorkBufferSize();
    // Registers the shared texture, terrain-texture and texture-animation
    // names of the loaded game data.
    static void RegisterSharedResources();
};
