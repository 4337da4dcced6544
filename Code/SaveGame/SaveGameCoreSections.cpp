#include "SaveGame/SaveGameSections.h"

namespace {

// The particles' section has no bytes either way.
const SaveSectionOps kParticles = {};

}  // namespace

const SaveSectionOps* CoreSectionOps(int32_t number)
{
    switch (number) {
    case SAVE_SECTION_PARTICLES:
        return &kParticles;
    default:
        return nullptr;
    }
}
