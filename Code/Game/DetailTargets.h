// DetailTargets: where the options' detail levels take effect. The managers
// that draw or keep objects at a level of detail (units, buildings, their
// visual memories, projectiles, world objects, static objects, visual
// objects; particles, decals; the optional particles of the maturity
// setting) register their setter from their own source file before the entry
// point; GameOptions applies a level to every setter of its kind, in the
// order of their ranks, at once, where the option changes.
//
// A manager that a program does not link registers nothing and needs
// nothing: no object of it exists.
#pragma once

#include <cstdint>

enum DetailKind : uint32_t {
    DETAIL_OBJECTS = 0,    // object detail (the level of the detail table)
    DETAIL_PARTICLES = 1,  // particle detail, percent
    DETAIL_DECALS = 2,     // decal detail, percent
    DETAIL_MATURITY = 3,   // 0: no optional particles
    DETAIL_KIND_COUNT = 4,
};

using DetailSetter = void (*)(int32_t value);

// Registers the setter (rank: its place among the kind's setters). Returns
// true, for use in a file's static initialiser; a full table is a fatal stop.
bool RegisterDetailTarget(DetailKind kind, int32_t rank, DetailSetter setter);
// Calls every setter of the kind, in rank order, with the value.
void ApplyDetail(DetailKind kind, int32_t value);
