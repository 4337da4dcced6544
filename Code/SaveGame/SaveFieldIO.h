// The two directions of a record kept as one list of fields: a transfer
// function template takes either adapter and calls I (int32), U (uint32),
// F (float), V (vector), Q (quaternion) and Count for each field in order,
// so writing and reading can never drift apart.
#pragma once

#include <cstdint>

#include "SaveGame/SaveGameStream.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

struct SaveFieldsOut
{
    SaveGameWriter& out;
    void I(int32_t& v) { out.I32(v); }
    void U(uint32_t& v) { out.U32(v); }
    void F(float& v) { out.F32(v); }
    void V(Z_Vector& v) { out.Vec3(v); }
    void Q(Z_Quaternion& q) { out.Quat(q); }
    // Writes the count n of a list; the reader's bound and entry size are
    // the reader's business.
    uint32_t Count(uint32_t n, uint32_t, uint32_t)
    {
        out.U32(n);
        return n;
    }
};

// Floats must be finite; a count is checked against its bound and against
// the bytes left (minBytes per entry).
struct SaveFieldsIn
{
    SaveGameReader& in;
    void I(int32_t& v) { v = in.I32(); }
    void U(uint32_t& v) { v = in.U32(); }
    void F(float& v) { v = in.F32(); }
    void V(Z_Vector& v) { in.Vec3(v); }
    void Q(Z_Quaternion& q) { in.Quat(q); }
    uint32_t Count(uint32_t, uint32_t max, uint32_t minBytes) { return in.Count(max, minBytes); }
};
