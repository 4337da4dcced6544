// Stand-in for the texture side of the models-and-effects subsystem as the
// game shell calls it: the texture manager's ".dds" substitution switch, the
// tag given to textures loaded from now on, and the shared resource handles
// that are reset after a display-mode switch.
#pragma once

#include <cstdint>

// Sets the ".dds" substitution; returns the previous setting.
bool Z_TextureMgrSetUseDDS(bool use);
bool Z_TextureMgrGetUseDDS();
// Sets the tag of textures loaded from now on; returns the previous tag.
uint32_t SetTextureResourceTag(uint32_t tag);
uint32_t GetTextureResourceTag();
// Drops the shared resource handles (they are made again on next use).
void ResetSharedResourceHandles();
uint32_t GetSharedResourceResetCount();
