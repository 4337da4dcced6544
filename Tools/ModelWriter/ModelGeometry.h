// Procedural geometry for the model writer: boxes, cylinders and spheres with
// normals and texture coordinates, gathered into one geometry (their union),
// each vertex bound rigidly to a bone; turned into mesh and skin descriptions
// whose distinct-value tables share equal values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/ModelWriter/ModelFiles.h"

struct GeomVertex
{
    Z_Vector position;
    Z_Vector normal;
    Z_Vector2 uv;
    uint32_t bone = 0;
};

struct Geometry
{
    std::vector<GeomVertex> vertices;
    std::vector<uint16_t> indices;
};

// An axis-aligned box between two corners: 24 vertices, 12 triangles.
void AddBox(Geometry& g, const Z_Vector& minCorner, const Z_Vector& maxCorner, uint32_t bone = 0);
// A cylinder standing on base along +z: segments around, rings along its
// height, capped at both ends. Its rings are shared out evenly, bottom to top,
// among the bones given (one bone when the list has one entry).
void AddCylinder(Geometry& g, const Z_Vector& base, float radius, float height, uint32_t segments, uint32_t rings,
                 const std::vector<uint32_t>& bones);
// A UV sphere: slices around, stacks from pole to pole.
void AddSphere(Geometry& g, const Z_Vector& centre, float radius, uint32_t slices, uint32_t stacks, uint32_t bone = 0);

// The mesh of a geometry: distinct tables of the positions, normals and
// texture coordinates it uses (equal values shared), no colours, and one
// still animation. False when the geometry has more vertices than a mesh
// can index.
bool BuildMesh(const Geometry& g, const std::string& name, const std::string& material, MeshDesc& out);
// The rigid skin of that mesh: each distinct position moves with the bone of
// its first vertex; the pivots are the bones' rest positions.
AuxDesc BuildRigidSkin(const Geometry& g, const MeshDesc& mesh, const std::vector<Z_Vector>& pivots);
