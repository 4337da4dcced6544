/*
 * Owns the global model system and two work buffers, and ties models to the rest of the game.
 * Start initialises the system from a folder, routes model events to the tool script commands and
 * installs the drawing hooks only if the material pool is already up; Shutdown undoes this.
 */
#include "Data/ToolScriptExecutor.h"
#include "Models/ModelSystem.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "models/ModelRasterHooks.h"
#include "z_standard/Z_Random.h"

#include <vector>

ModelSystem gModelSystem;

namespace {

std::vector<uint8_t> sWork[2];

void RunEventCommand(const uint8_t* record, uint32_t size, void* owner)
{
    ExecuteToolScriptCommand(record, size, owner);
}

}  // namespace

namespace GameModels {

int32_t Start(const Z_String& folder)
{
    if (folder.IsEmpty() || !gModelSystem.Init(&gModelRand, &gModelRand2, folder, 0))
        return 0;
    ModelSetEventHandler(RunEventCommand);
    // With the renderer running, meshes fetch their materials and models draw.
    if (Z_MaterialPool::IsUp())
        ModelInstallRasterizerHooks();
    return 1;
}

int32_t StartScratch()
{
    return gModelSystem.IsInitialised() ? 1 : 0;
}

void Shutdown()
{
    // A handler that someone else has set since Start stays in place.
    if (ModelGetEventHandler() == RunEventCommand)
        ModelSetEventHandler(nullptr);
    gModelSystem.Shutdown();
    ModelRemoveRasterizerHooks();
    // Swapping with an empty vector frees the memory, which clear would keep.
    for (std::vector<uint8_t>& w : sWork)
        std::vector<uint8_t>().swap(w);
}

bool IsStarted()
{
    return gModelSystem.IsInitialised();
}

void SetWorkBufferSize(uint32_t bytes)
{
    // The buffers may move, so pointers from GetWorkBuffer must be fetched again; after a size of
    // 0 it returns null.
    for (std::vector<uint8_t>& w : sWork)
        w.assign(bytes, 0);
}

uint32_t GetWorkBufferSize()
{
    return static_cast<uint32_t>(sWork[0].size());
}

uint8_t* GetWorkBuffer(uint32_t which)
{
    return which < 2 && !sWork[which].empty() ? sWork[which].data() : nullptr;
}

}  // namespace GameModels
