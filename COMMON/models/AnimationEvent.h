// Animation events and markers of a model descriptor.
//
// An AnimationEvent fires at a position of the entry that lists it and runs
// one packed script command record of the descriptor's command block (u32
// command index, then the argument bytes; the command size counts both). An
// AnimationMarker names a position of an entry by an id that game code asks
// for.
//
// Records (little-endian): event: u32 version (100 or 101), four u32
// reserved, f32 time, u32 command size, u32 command offset, and for version
// 101 a u32 report flag (version 100 keeps 1). Marker: u32 version 100,
// three u32 reserved, string name, u32 marker id, f32 time.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class Z_File;

class AnimationEvent
{
public:
    // Resets to the defaults, reads the record; 1, or 0 for a version that is
    // not accepted or a short read.
    int Read(Z_File& file);
    void Reset() { *this = AnimationEvent(); }

    float GetTime() const { return time; }
    uint32_t GetCommandSize() const { return commandSize; }
    uint32_t GetCommandOffset() const { return commandOffset; }
    uint32_t GetReportFlag() const { return reportFlag; }

    // 1 when the event fires in the step from position b to position a at
    // playback speed s (both clamped to 0..1); a step that wrapped past an end
    // fires only when wrap is allowed. Both ends are inclusive.
    int IsInWindow(float a, float b, float speed, uint32_t wrapAllowed) const;

    uint32_t version = 101;
    uint32_t values[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    float time = 0.0f;
    uint32_t commandSize = 0;
    uint32_t commandOffset = 0;
    uint32_t reportFlag = 1;
};

class AnimationMarker
{
public:
    int Read(Z_File& file);
    void Reset() { *this = AnimationMarker(); }

    uint32_t GetId() const { return id; }
    float GetTime() const { return time; }
    const Z_String& GetName() const { return name; }

    uint32_t version = 0xFFFFFFFFu;
    uint32_t values[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Z_String name;
    uint32_t id = 0xFFFFFFFFu;
    float time = 0.0f;
};
