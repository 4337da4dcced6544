// PathingRegionMap: a pathing category's partition of the map into numbered
// regions. The level file supplies it (the level writer computes it); the game
// only reads it.
//
// The region index of every 2 x 2-unit cell is kept as a run-length grid: per
// row a sequence of 3-byte runs (u16 region index, 0xFFFF = none; one byte run
// length minus 1). Each region lists its neighbours (links) and, in the newer
// layout, the portal segment shared with each.
#pragma once

#include <cstdint>
#include <vector>

#include "World/LevelFormat.h"

class Z_File;

struct PathingRegionLink
{
    uint32_t m_Neighbour = 0;
    uint32_t m_Value = 0;          // not read by pathing
    std::vector<uint16_t> m_List;  // not read by pathing
};

struct PathingRegionPortal
{
    uint32_t m_Value = 0;  // not read by pathing
    float m_X1 = 0, m_Y1 = 0, m_X2 = 0, m_Y2 = 0;
};

struct PathingRegion
{
    uint32_t m_Index = REGION_NONE;
    uint32_t m_Component = REGION_NONE;
    float m_Point[3] = {0, 0, 0};
    uint8_t m_Block[20] = {};
    // Copied by the computer players. Words 1 to 4 are the region's bounding
    // cell rectangle: first column, end column, first row, end row (ends
    // excluded).
    uint32_t m_Words[5] = {0, 0, 0, 0, 0};
    std::vector<PathingRegionLink> m_Links;
    // Parallel to the links; empty in the older layout.
    std::vector<PathingRegionPortal> m_Portals;

    // Loaded in the newer layout, which carries the portals.
    bool m_NewLayout = false;

    uint32_t GetLinkCount() const { return static_cast<uint32_t>(m_Links.size()); }
    void Reset();

    // Position of the link to the neighbour; false when none matches.
    bool FindLink(uint32_t neighbour, uint32_t* position) const;
    // The midpoint of portal i (its point when both ends coincide). False when
    // the region has no portal i.
    bool GetPortalMidpoint(uint32_t i, float* x, float* y) const;
    // Where the segment a-b crosses portal i, clamped to the portal.
    bool CrossPortal(uint32_t i, float ax, float ay, float bx, float by, float* x, float* y) const;
};

class PathingRegionMap
{
public:
    static constexpr uint32_t kMaxSide = 256;

    PathingRegionMap() = default;

    // Reads a region map. False at the first short read, for a width or
    // height outside 1..256, or for counts, run rows, region indices or
    // neighbours that do not fit the map; the map is then empty.
    bool Load(Z_File& file);
    void Free();

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    uint32_t GetRegionCount() const { return static_cast<uint32_t>(m_Regions.size()); }
    const PathingRegion* GetRegion(uint32_t n) const { return n < m_Regions.size() ? &m_Regions[n] : nullptr; }
    // Component of region n; 0xFFFF when n is not a region.
    uint32_t GetRegionId(uint32_t n) const { return n < m_Regions.size() ? m_Regions[n].m_Component : REGION_NONE; }

    // Region index at a world point (with the cell-border retries), or
    // REGION_NONE. A point on the decoded grid whose cell holds a region
    // answers from the cell here; the rest take the full look-up.
    uint16_t GetRegionAt(float x, float y) const
    {
        const float hx = 0.5f * x, hy = 0.5f * y;
        if (hx >= 0.0f && hy >= 0.0f && hx < static_cast<float>(m_CellColumns) &&
            hy < static_cast<float>(m_QuickRows)) {
            const uint16_t r = m_Cells[static_cast<size_t>(static_cast<uint32_t>(hy)) * m_CellColumns +
                                       static_cast<uint32_t>(hx)];
            if (r != REGION_NONE)
                return r;
        }
        return FindRegionAt(x, y);
    }
    // The terrain's world width and height, which bound the border retries
    // (0 without a terrain); the level sets them after loading.
    void SetWorldSize(float width, float height)
    {
        m_WorldWidth = width;
        m_WorldHeight = height;
    }
    // Region index of a cell from the run grid alone; REGION_NONE outside it.
    uint16_t GetRegionOfCell(uint32_t column, uint32_t row) const;

    // Run grid as stored: the unused first word and the rows' bytes.
    uint32_t GetRunGridWord() const { return m_RunWord; }
    uint32_t GetRowCount() const { return static_cast<uint32_t>(m_RowStart.empty() ? 0 : m_RowStart.size() - 1); }
    const uint8_t* GetRow(uint32_t row, uint32_t* bytes) const;

    // For writers: replaces the map. rows holds one byte block of runs per
    // row.
    void Assign(uint32_t width, uint32_t height, std::vector<PathingRegion> regions,
                const std::vector<std::vector<uint8_t>>& rows);

private:
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    std::vector<PathingRegion> m_Regions;
    float m_WorldWidth = 0;
    float m_WorldHeight = 0;
    uint32_t m_RunWord = 0;
    std::vector<uint8_t> m_Runs;
    std::vector<uint32_t> m_RowStart;  // row count + 1 offsets into m_Runs
    // The run grid decoded, one region index a cell (m_CellColumns a row,
    // REGION_NONE past a row's runs); empty when a row runs too far.
    static constexpr uint32_t kMaxDecodedColumns = 1024;
    std::vector<uint16_t> m_Cells;
    uint32_t m_CellColumns = 0;
    // The decoded rows GetRegionAt answers from at once: all of them while
    // the map has regions, else none (a map without regions answers none).
    uint32_t m_QuickRows = 0;

    void DecodeCells();

    bool LoadRegion(Z_File& file, PathingRegion& region);
    uint16_t LookUp(float x, float y) const;
    uint16_t FindRegionAt(float x, float y) const;
};
