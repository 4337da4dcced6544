// Auxiliary skin files of any content are read or refused, never crash; a
// file that loads skins every position against a few bone matrices.
#include "models/ModelAuxData.h"

#include "z_standard/fuzz/FuzzAllocationBudget.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > (1u << 20))
        return 0;
    FuzzAllocationBudget budget(size, 4, 1u << 20);
    ModelAuxData aux;
    if (!aux.LoadFromMemory(bytes, static_cast<uint32_t>(size))) {
        if (aux.positionCount != 0 || !aux.bindings.empty())
            __builtin_trap();
        return 0;
    }
    Z_Matrix bones[4];
    bones[1].SetTranslation(0, 0, 1);
    float sum = 0.0f;
    for (uint32_t i = 0; i < aux.positionCount; ++i)
        sum += aux.SkinPosition(i, Z_Vector(1, 2, 3), bones, 4).z;
    (void)sum;
    return 0;
}
