// The dynamic vertex batches: their lifecycle.
#pragma once

#include <cstdint>

class VertexBatch
{
public:
    static int32_t Start();
    static void Shutdown();
};
