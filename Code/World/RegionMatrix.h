// RegionMatrix: one bit per terrain cell of a pathing category, set where the
// category can pass. The level file supplies it; nothing in the game computes
// it.
#pragma once

#include <cstdint>

#include "z_standard/Z_BitArray.h"

class Z_File;

class RegionMatrix
{
public:
    RegionMatrix() = default;

    // Zeroes the record (the bits stay allocated until Free).
    void Clear();
    void Free();

    // Frees, then reads stride (u32), second dimension (u32) and the bit
    // array. False at a short read or a bit array the file cannot hold; the
    // matrix is then empty.
    bool Load(Z_File& file);

    // Non-zero when the bit column + row * stride is set. Cells outside the
    // bits answer "not passable".
    int Test(uint32_t column, uint32_t row) const { return m_Bits.IsSet(column + row * m_Stride) ? 1 : 0; }

    uint32_t GetStride() const { return m_Stride; }
    uint32_t GetSecondDimension() const { return m_SecondDimension; }
    const Z_BitArray& GetBits() const { return m_Bits; }

    // For writers and tests: a matrix of columns x rows clear cells.
    void Create(uint32_t columns, uint32_t rows);
    void SetCell(uint32_t column, uint32_t row) { m_Bits.Set(column + row * m_Stride); }

private:
    uint32_t m_Stride = 0;
    uint32_t m_SecondDimension = 0;
    Z_BitArray m_Bits;
};
