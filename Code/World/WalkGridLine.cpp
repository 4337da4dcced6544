/*
 * Gives the inlined grid walk a function-pointer form: a lambda hands each visited cell and the
 * user pointer to the callback.
 */
#include "World/WalkGridLineWith.h"

#include "World/ObjectGridTree.h"

int32_t WalkGridLine(float x0, float y0, float x1, float y1, float cellWidth, float cellHeight,
                     GridLineCallback callback, void* user)
{
    return WalkGridLineWith(x0, y0, x1, y1, cellWidth, cellHeight,
                            [callback, user](int32_t column, int32_t row) { return callback(column, row, 1, user); });
}
