// PlacementGrid: where a building footprint may be put down. Every player
// record owns one. A footprint is an axis-aligned rectangle (centre, width
// along x, depth along y, in world units) tested against the terrain cells
// (2 units square) and the objects on the map:
//
// - MarkBlockedCells marks, cell by cell, what blocks the footprint as the
//   local player sees it (the building cursor's colours); footprints up to
//   20 units on a side (11 x 11 cells) are covered.
// - IsFootprintClear is the whole-footprint test of that view: enemy units
//   the local player cannot see do not block.
// - IsAreaClear is the strict test for computer players and the start of a
//   game: every building, world object and static object blocks, and every
//   unit but dead ones, the testing player's own orderable ones, riders and
//   ambient creatures.
// - FindPlacement looks for the smallest shift that frees a blocked cursor
//   footprint, from a 3 x 3 split of the footprint into parts.
// - FindFreeSpotSimple walks rings 2 units apart around a centre with the
//   strict test.
//
// A cell is blocked where the level's building-placement matrix does not
// allow it or water stands on its centre; a level without that matrix makes
// every test fail, and so does a footprint that leaves the map.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Vector.h"

class GameObject;

class PlacementGrid
{
public:
    static constexpr int32_t kWindow = 11;  // cells on a side of the marking window
    static constexpr int32_t kWindowBits = kWindow * kWindow;

    PlacementGrid();

    // Every player's own grid (player 0..9), new again whenever the players'
    // records are made (ResetAll, through Game/PlayerWorld.h).
    static PlacementGrid& OfPlayer(int32_t player);
    static void ResetAll();

    int32_t MarkBlockedCells(float x, float y, float z, float width, float depth, int32_t player);
    int32_t IsFootprintClear(float x, float y, float z, float width, float depth, int32_t player);
    int32_t IsAreaClear(float x, float y, float z, float width, float depth, int32_t player);
    // 1 with out[0] = the requested centre and out[1] = the shifted centre
    // when a shift frees the footprint. Callers search only after
    // MarkBlockedCells failed; the blocked cells are left as they were.
    int32_t FindPlacement(float x, float y, float z, float width, float depth, int32_t player, Z_Vector out[2]);
    // Rings 2 units apart from the centre (itself first) up to the maximum
    // distance, points 2 units apart starting on the side facing the object
    // (when given), each tested with TestPlacementAt; 1 and the spot in out.
    int32_t FindFreeSpotSimple(const Z_Vector& centre, float radius, Z_Vector* out, int32_t player,
                               const GameObject* object, float maxDistance);

    // --- Results, for the cursor drawing and tests -------------------------------
    // Bit (row - first row) * 11 + (column - first column).
    int32_t IsCellBlocked(int32_t bit) const;
    // After MarkBlockedCells: the terrain column and row of the window's bit 0.
    int32_t GetFirstColumn() const { return m_CurrentColumn; }
    int32_t GetFirstRow() const { return m_CurrentRow; }
    // After FindPlacement: parts 0..8 blocked (bit i), and whether the
    // pattern allowed no shift.
    uint32_t GetBlockedParts() const { return m_BlockedParts; }
    int32_t HasFailed() const { return m_Failed; }

private:
    struct Rect {
        float xLow, yHigh, xHigh, yLow;
    };
    enum Direction { kPlusY = 0, kMinusY = 1, kPlusX = 2, kMinusX = 3 };

    bool MapTest(float x0, float y0, float x1, float y1) const;
    bool CellsClear(float x0, float y0, float x1, float y1) const;
    void ComputeParts();
    void AddShift(int32_t direction, float shift, bool minimum);
    void CellShifts();
    void ObjectShifts(int32_t part);
    int32_t SearchPairs(int32_t outer, int32_t inner, float* limit, float* dx, float* dy);
    int32_t SearchSingles(int32_t direction, float* limit, float* dx, float* dy);
    bool Clear(float dx, float dy);
    static void Signed(int32_t direction, float amount, float* dx, float* dy);

    friend struct PlacementQuery;

    int32_t m_CurrentColumn, m_CurrentRow;
    uint32_t m_Blocked[4];
    int32_t m_BlockedFlag;
    int32_t m_Player;
    uint32_t m_SavedBlocked[4];
    int32_t m_SavedColumn, m_SavedRow, m_SavedFlag;
    Rect m_Parts[9];
    uint32_t m_BlockedParts;
    int32_t m_Failed;
    int32_t m_PlusXSide, m_MinusXSide, m_MinusYSide, m_PlusYSide;
    int32_t m_SearchPlayer;
    float m_LargestShiftY, m_LargestShiftX;
    int32_t m_CurrentPart;
    std::vector<float> m_Candidates[4];  // by Direction
    std::vector<float> m_Minimums[4];
    float m_RequestedX, m_RequestedY, m_RequestedZ;
    float m_Depth, m_Width;
};

// The player's grid, IsAreaClear at the position with width and depth
// 2 x radius; 0 for a player without a record.
int32_t TestPlacementAt(const Z_Vector& position, float radius, int32_t player);
