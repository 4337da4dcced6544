/*
 * Loads particle-system files into shared templates and hands out numbers for them. A load cuts
 * the path down to its bare name, looks for a template of that name, and only on a miss reads the
 * file, loads its UV animations and appends the result. A handle is the entry's index plus one,
 * which leaves 0 free to mean failure. After a clear the numbers start again from 1.
 */
#include "models/ParticleTemplateCache.h"

#include <memory>
#include <new>
#include <vector>

#include "models/ModelDescriptor.h"
#include "models/ParticleFormat.h"
#include "models/ParticleSystem.h"
#include "models/UVAnimation.h"
#include "models/Z_ModelBytes.h"
#include "z_standard/Z_File.h"

using namespace ParticleFormat;

namespace {

// Handle h is entry h - 1; cleared entries are never reused before the
// whole cache is emptied.
std::vector<std::unique_ptr<ParticleSystem>> sTemplates;
UVAnimationCache sUVAnimations;
uint8_t sScratch[kScratchBytes];

// Splits "a\b\name.ext" into the folder with its trailing separator and the
// bare name; both separators are accepted.
void SplitPath(const Z_String& path, Z_String& folder, Z_String& bare)
{
    const std::string text = path.GetUtf8();
    const size_t slash = text.find_last_of("\\/");
    const std::string folderText = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    // The folder is already cut off, so a dot in it does not count. Only the last extension goes:
    // "fx\smoke.v2.prt" gives "fx\" and "smoke.v2".
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    folder = Z_String(folderText.c_str());
    bare = Z_String(name.c_str());
}

ParticleTemplateHandle Load(const Z_String& path, bool prefix)
{
    Z_String folder, bare;
    SplitPath(path, folder, bare);
    // The match ignores folder and prefix: a second path with the same bare name gets the first
    // template, with its names as first loaded.
    for (size_t i = 0; i < sTemplates.size(); ++i)
        if (sTemplates[i]->m_Name == bare) {
            ++sTemplates[i]->m_UseCount;
            return static_cast<ParticleTemplateHandle>(i + 1);
        }

    Z_File file;
    if (!file.OpenMemory(path, sScratch, kScratchBytes))
        return 0;
    auto system = std::make_unique<ParticleSystem>();
    system->m_Name = bare;
    const bool ok = system->Load(file, prefix);
    file.Close();
    if (!ok)
        return 0;
    for (ParticleType& type : system->m_Types)
        if (type.m_UVAnimationName.GetLength() > 0) {
            // UV animation names are relative to the particle file's own folder.
            Z_String name = folder;
            name += type.m_UVAnimationName;
            type.m_UVAnimation = UVAnimation::Load(sUVAnimations, name);
        }
    sTemplates.push_back(std::move(system));
    return static_cast<ParticleTemplateHandle>(sTemplates.size());
}

uint32_t EffectLoader(const Z_String& name)
{
    return LoadParticleTemplate(name, true);
}

}  // namespace

ParticleTemplateHandle LoadParticleTemplate(const Z_String& path, bool prefix)
{
    try {
        return Load(path, prefix);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

ParticleSystem* GetParticleTemplate(ParticleTemplateHandle handle)
{
    // Testing 0 first keeps handle - 1 from wrapping. The pointer stays valid through later loads,
    // since a growing vector moves only the unique_ptrs, but not through a clear.
    if (handle == 0 || handle > sTemplates.size())
        return nullptr;
    return sTemplates[handle - 1].get();
}

uint32_t GetParticleTemplateCount()
{
    return static_cast<uint32_t>(sTemplates.size());
}

void ClearParticleTemplates()
{
    // The types hold plain pointers that no destructor gives back, so they are released while the
    // types still exist.
    for (auto& system : sTemplates)
        for (ParticleType& type : system->m_Types)
            if (type.m_UVAnimation)
                sUVAnimations.Release(type.m_UVAnimation);
    sTemplates.clear();
}

UVAnimationCache& GetParticleUVAnimationCache()
{
    return sUVAnimations;
}

void InstallParticleEffectLoader()
{
    ModelSetEffectLoader(&EffectLoader);
}
