// UnitAttachment: what keeps a seated rider on its horse. Mode 0 none, 1
// fixed to another unit's transform (the offset in that unit's frame), 2
// fixed to a bone of that unit's model.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Unit;

class UnitAttachment
{
public:
    void Detach() { m_Mode = 0; }
    // Keeps the world point in the unit's local frame.
    void AttachToObject(const Z_Vector& point, const Unit* object);
    // The attached point in the world now; false (out untouched) in mode 0.
    bool GetWorldPosition(Z_Vector& out) const;

    int32_t m_Mode = 0;
    const Unit* m_pObject = nullptr;
    int32_t m_Bone = 0;
    Z_Vector m_Offset;
    int32_t m_Version = 100;
};
