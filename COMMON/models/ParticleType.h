// A particle type: how a particle looks, moves and ends. The record part is
// read from a particle-system file.
#pragma once

#include <cstdint>
#include <vector>

#include "models/ParticleFormat.h"
#include "z_standard/Z_String.h"

class Z_File;

// A transform link names another particle type, a spawn link a secondary
// emitter; the key picks the link by the collision surface key, key 0 being
// the fallback. The target is an index into the system's list (-1: not
// resolved; the link is never taken).
struct ParticleLink {
    uint32_t key = 0;
    Z_String name;
    int32_t target = -1;
};

class ParticleType
{
public:
    // Reads one particle-type record of the given file version. False on a
    // short read or a count that the file cannot hold.
    bool Read(Z_File& file, uint32_t version);

    ParticleFormat::TypeBlock m_Block;
    ParticleFormat::TypeBlock2 m_Block2;
    Z_String m_Name;
    Z_String m_UVAnimationName;
    void* m_UVAnimation = nullptr;  // handle in the template cache's UV-animation cache
    bool m_StopOnChange = false;
    bool m_NewRotationOnChange = true;
    std::vector<ParticleLink> m_TransformLinks;
    std::vector<ParticleLink> m_SpawnLinks;
};
