// The harness's peasant actions (order_gather, order_build) and the part of
// each turn's checksum that the peasants' economy feeds: the peasant
// manager's sync record and every player's rice, water and limits.
#pragma once

#include <cstdint>

struct HeadlessActionTable;

extern const HeadlessActionTable gHeadlessPeasantActions;

// The footprint half-extents of a building kind (left as they are when the
// kind cannot be made).
void HeadlessBuildingHalfExtents(int32_t kind, float* hx, float* hy);
uint32_t HeadlessPeasantChecksum();
