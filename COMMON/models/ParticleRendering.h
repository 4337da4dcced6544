// The particle draw pass: every particle the system updates of a frame
// collected (ParticleDrawList) is sorted farthest first and drawn through
// one dynamic vertex buffer of 2000 vertices and one material, in batches
// of up to 500 particles broken only by a change of texture or blend.
#pragma once

#include <cstdint>

// Start-up, once the rasterizer runs: seeds the particle random source with
// 0, creates the vertex buffer "ParticleVertexBuffer" and the material
// "Particle_System_Material". False when either cannot be made (or no
// rasterizer runs).
bool InitParticleRendering();
// Releases the buffer and the material and empties the template cache.
void ShutdownParticleRendering();
// Draws and empties the draw list with the render camera's view; blend,
// z-write and lighting states are restored afterwards. Without the vertex
// buffer the list is only emptied.
void DrawParticles();

// The vertex format of the particle buffer: position, diffuse colour, one
// texture coordinate pair.
constexpr uint32_t PARTICLE_VERTEX_FORMAT = 0x142;
constexpr uint32_t PARTICLE_BUFFER_VERTICES = 2000;
