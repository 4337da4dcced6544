// The drawing operations that meshes and skeletons use, installed by the
// renderer's side of the game.
//
// The model data loads and plays back with no graphics device: without hooks
// installed, meshes load without looking up a material and drawing calls do
// nothing. Once the renderer runs, its owner installs this table (it is
// copied) and meshes fetch their materials at load and draw through it.
#pragma once

#include <cstdint>

#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_String.h"

struct ModelRenderHooks
{
    // Passed back to every operation.
    void* user = nullptr;
    // The material of that name from the material pool, or null when it
    // cannot be found or loaded.
    void* (*findMaterial)(void* user, const Z_String& name) = nullptr;
    // Stage 0 of the material wraps its texture coordinates (address field 1,
    // colour operation left as is), marks the material changed and enables
    // the stage unless its colour operation is DISABLE.
    void (*wrapStageZero)(void* user, void* material) = nullptr;
    // Makes the material current; null selects the renderer's default one.
    void (*setMaterial)(void* user, void* material) = nullptr;
    // Draws an indexed triangle list of the given vertex format.
    void (*drawIndexedTriList)(void* user, const void* vertices, uint32_t vertexCount, uint32_t vertexFormat,
                               const uint16_t* indices, uint32_t indexCount) = nullptr;
    // Debug shapes: a bone from one matrix's origin to another's, a joint at
    // one matrix, in the colour (r, g, b); solid or wire.
    void (*drawBone)(void* user, const Z_Matrix& from, const Z_Matrix& to, float size, float r, float g, float b,
                     bool solid) = nullptr;
    void (*drawBoneAt)(void* user, const Z_Matrix& at, float size, bool solid) = nullptr;
    // The world transform of the device, and axes of the given length drawn
    // in it.
    void (*getWorldMatrix)(void* user, Z_Matrix& out) = nullptr;
    void (*setWorldMatrix)(void* user, const Z_Matrix& world) = nullptr;
    void (*drawAxes)(void* user, float length) = nullptr;
};

// Installs the table (copied), or removes it with null. Main thread only.
void ModelSetRenderHooks(const ModelRenderHooks* hooks);
// The installed table, or null while no renderer is installed.
const ModelRenderHooks* ModelGetRenderHooks();
