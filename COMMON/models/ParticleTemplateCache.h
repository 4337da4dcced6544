// The particle template cache: every particle-system file is read once, into
// a template kept under its bare file name (no folder, no extension) with a
// use count; live systems are copies of templates. Templates stay until
// ClearParticleTemplates (shutdown).
//
// Files are read through one scratch block of ParticleFormat::kScratchBytes;
// a larger, missing, damaged or truncated file loads nothing.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class ParticleSystem;
class UVAnimationCache;

typedef uint32_t ParticleTemplateHandle;  // 0: none

// The cached template of the path's bare name (its use count raised), else
// the file is read and cached. With prefix set, the names of emitters, types
// and links get the bare file name and "_" in front. 0 when nothing loaded.
ParticleTemplateHandle LoadParticleTemplate(const Z_String& path, bool prefix);
// The template of a handle; null for a handle that is not in the cache.
ParticleSystem* GetParticleTemplate(ParticleTemplateHandle handle);
uint32_t GetParticleTemplateCount();
// Empties the cache and the UV animations its types hold.
void ClearParticleTemplates();
// The UV-animation cache the particle types load into.
UVAnimationCache& GetParticleUVAnimationCache();
// Lets model descriptors load the templates of their effect attachments.
void InstallParticleEffectLoader();
