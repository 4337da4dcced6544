// The path generators of the loaded level, one per pathing category (none
// for category 1, building placement), and the pools that paths are taken
// from.
#pragma once

#include <cstdint>

#include "World/Level.h"

class PathGenerator
{
public:
    virtual ~PathGenerator() = default;
    int32_t GetCategory() const { return m_Category; }

protected:
    int32_t m_Category = -1;
};

// The grid generator over a category's region map and matrix.
class GridPathGenerator : public PathGenerator
{
public:
    GridPathGenerator(const Level& level, int32_t category);
};

extern PathGenerator* gPathGenerators[PATHING_CATEGORY_COUNT];

// Destroys the previous generators and creates one for categories 0, 2 and 3.
void CreatePathGenerators(const Level& level);
void DestroyPathGenerators();
// Level start: fills both pools; level end: empties them.
void InitPathPools();
void FreePathPools();
int32_t ArePathPoolsLive();
