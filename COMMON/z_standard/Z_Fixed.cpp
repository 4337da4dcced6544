// The tenth-degree trigonometric table.

#include "z_standard/Z_Fixed.h"

#include "z_standard/Z_Constants.h"
#include "z_standard/Z_MathFunc.h"

namespace {

float gTrigTable[Z_TRIG_TABLE_SIZE];
const float* gSinTable = gTrigTable;
const float* gCosTable = gTrigTable + 900;
bool gTrigTablesBuilt = false;

inline uint32_t NormaliseTenths(int32_t a)
{
    uint32_t u = static_cast<uint32_t>(a);
    if (a < 0)
        u += 3600u * ((3599u - u) / 3600u);
    else if (a >= 3600)
        u %= 3600u;
    return u;
}

} // namespace

void Z_InitTrigTables()
{
    if (gTrigTablesBuilt)
        return;
    // The angle accumulates in float; the product of the two floats is formed
    // exactly in double and its sine rounded to float, by the same rule on
    // every machine.
    int k = 0;
    float t = 0.0f;
    while (t < 450.0f && k < Z_TRIG_TABLE_SIZE) {
        double r = static_cast<double>(DEG_TO_RAD) * static_cast<double>(t);
        gTrigTable[k++] = static_cast<float>(Z_Sin(r));
        t = t + 0.1f;
    }
    gTrigTablesBuilt = true;
}

float Z_SinTenths(int32_t a)
{
    return gSinTable[NormaliseTenths(a)];
}

float Z_CosTenths(int32_t a)
{
    return gCosTable[NormaliseTenths(a)];
}

const float* Z_TrigTable()
{
    return gTrigTable;
}
