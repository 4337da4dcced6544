/*
 * Keeps a flat bit array in step with the stride that maps cells onto it, whether cleared, created
 * or read from a level file.
 */
#include "World/RegionMatrix.h"

#include "z_standard/Z_File.h"

void RegionMatrix::Clear()
{
    m_Stride = 0;
    m_SecondDimension = 0;
    m_Bits.ClearAll();
}

void RegionMatrix::Free()
{
    m_Stride = 0;
    m_SecondDimension = 0;
    m_Bits.Free();
}

bool RegionMatrix::Load(Z_File& file)
{
    Free();
    uint32_t header[2];
    if (!file.Read(header, 4, 2) || !m_Bits.Load(file)) {
        Free();
        return false;
    }
    // Set only once both reads have succeeded.
    m_Stride = header[0];
    m_SecondDimension = header[1];
    return true;
}

void RegionMatrix::Create(uint32_t columns, uint32_t rows)
{
    m_Stride = columns;
    m_SecondDimension = rows;
    m_Bits.Create(columns * rows);
}
