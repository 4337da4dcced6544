// Stand-in for the model system as the game shell calls it at start-up and
// shut-down: the model folder, its scratch data, the two work buffers, the
// dynamic vertex batches and the shared resource names of the game data.
#include "Models/ModelSystem.h"

#include <vector>

namespace {
bool sStarted = false;
std::vector<uint8_t> sWork[2];
}

int32_t ModelSystem::Start(const Z_String& folder)
{
    sStarted = !folder.IsEmpty();
    return sStarted ? 1 : 0;
}

int32_t ModelSystem::StartScratch() { return 1; }

void ModelSystem::Shutdown()
{
    sStarted = false;
    for (std::vector<uint8_t>& w : sWork)
        std::vector<uint8_t>().swap(w);
}

bool ModelSystem::IsStarted() { return sStarted; }

void ModelSystem::SetWorkBufferSize(uint32_t bytes)
{
    for (std::vector<uint8_t>& w : sWork)
        w.assign(bytes, 0);
}

uint32_t ModelSystem::GetWorkBufferSize() { return static_cast<uint32_t>(sWork[0].size()); }
void ModelSystem::RegisterSharedResources() {}
