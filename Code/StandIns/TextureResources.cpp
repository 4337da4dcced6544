/*
 * Holds the DDS switch, the resource tag and a count of handle resets, independent of one another.
 * Both setters return the previous value so that a caller can put it back.
 */
#include "StandIns/TextureResources.h"

namespace {
bool sUseDDS = true;
uint32_t sTag = 0;
uint32_t sResets = 0;
}  // namespace

bool Z_TextureMgrSetUseDDS(bool use)
{
    const bool previous = sUseDDS;
    sUseDDS = use;
    return previous;
}

bool Z_TextureMgrGetUseDDS()
{
    return sUseDDS;
}

uint32_t SetTextureResourceTag(uint32_t tag)
{
    const uint32_t previous = sTag;
    sTag = tag;
    return previous;
}

uint32_t GetTextureResourceTag()
{
    return sTag;
}

void ResetSharedResourceHandles()
{
    ++sResets;
}

uint32_t GetSharedResourceResetCount()
{
    return sResets;
}
